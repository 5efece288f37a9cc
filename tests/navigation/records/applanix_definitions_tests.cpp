/*
 * Builds raw groups byte by byte and checks how the time, accuracy, status and system-information
 * records read, store and copy them. MakeGroup starts a group of a given id and length, Put writes
 * fields at fixed offsets, and getters and stored bytes are then compared with those offsets.
 * Records of groups 2 and 10 store the group first and a 48-byte time block after it; the group 3
 * record puts the block first. The version read from the group 99 text has the same type that
 * selects the group 10 layout. Packet clones must hold records of their own.
 */
#include "navigation/GroupBytes.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/INSStatus.h"

#include "model/NodePackets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

using namespace ApplanixDataDefinitions;
using namespace testgroups;

// ---- time ----------------------------------------------------------------------------------

TEST(ApplanixTime, ToUnixTimeChoosesGpsSecondsByTimeTypes) {
    // The low four bits of timeTypes describe time1 and the next bits time2: kind 1 is GPS
    // seconds, kind 2 is UTC seconds, which need the offset u added. GPS seconds win over UTC, so
    // 18 (0x12) takes time2 although time1 is usable.
    const double t1 = 100.0, t2 = 250.0, u = 18.0;
    const std::uint32_t w = 2000;
    // Week 2000 gives 2000 * 604800 + 315964800 = 1525564800, and taking off u leaves 1525564782.
    // Type 1 then yields 1525564882; for type 2 the added u cancels the subtracted one, which
    // yields 1525564900.
    const double base = 2000.0 * 604800.0 + 315964800.0 - u;
    struct Case {
        int types;
        bool ok;
        double gps;
    };
    // Kind 0 for time1 falls through to time2, so 16 and 32 succeed. Kind 3 for time1 refuses the
    // whole value, so 19 (0x13) fails although time2 holds GPS seconds. Kind 3 for time2 matters
    // when time1 is absent: 49 and 50 pass, 48 fails. The last entry is 33 with bit 0x40 added,
    // which shows that this bit is not masked away.
    const Case cases[] = {
        {1, true, t1},       {17, true, t1},      {33, true, t1},      {49, true, t1},
        {2, true, t1 + u},   {34, true, t1 + u},  {50, true, t1 + u},  {16, true, t2},
        {18, true, t2},      {32, true, t2 + u},  {0, false, 0},       {48, false, 0},
        {3, false, 0},       {19, false, 0},      {35, false, 0},      {0x21 + 0x40, false, 0},
    };
    for (const Case& c : cases) {
        TimeDistance td;
        td.time1 = t1;
        td.time2 = t2;
        td.timeTypes = static_cast<std::uint8_t>(c.types);
        const auto result = ToUnixTime(td, w, u);
        // This check is fatal because the dereference below needs a value.
        ASSERT_EQ(result.has_value(), c.ok) << "time types " << c.types;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(*result, base + c.gps) << "time types " << c.types;
        }
    }
}

TEST(ApplanixTime, WeekSecondsAreA32BitProduct) {
    TimeDistance td;
    td.time1 = 100.0;
    td.timeTypes = 1;
    EXPECT_DOUBLE_EQ(*ToUnixTime(td, 2000, 18.0), 2000.0 * 604800 + 315964800 + 100 - 18);
    // 8000 * 604800 is 4838400000, which exceeds 32 bits and wraps to 543432704, so the expected
    // time is 859397604. Week 7101 is the last one whose product still fits. Widening the
    // multiplication would change the result from week 7102 on.
    const std::uint32_t wrapped = static_cast<std::uint32_t>(8000ull * 604800ull);
    EXPECT_DOUBLE_EQ(*ToUnixTime(td, 8000, 0.0), static_cast<double>(wrapped) + 315964800 + 100);
}

TEST(ApplanixTime, TimeDistanceFieldsAndHeaderOffsets) {
    // The time fields start at byte 8 whichever group carries them; group 10 merely serves as the
    // carrier here. Each field gets a different value, so a swapped offset shows up.
    auto g = MakeGroup(10, 68);
    Put<double>(g, 8, 11.5);
    Put<double>(g, 16, 22.5);
    Put<double>(g, 24, 33.5);
    g[32] = 0x21;
    g[33] = 4;
    const TimeDistance td = TimeDistance::FromGroup(g.data());
    EXPECT_EQ(td.time1, 11.5);
    EXPECT_EQ(td.time2, 22.5);
    EXPECT_EQ(td.distanceTag, 33.5);
    EXPECT_EQ(td.timeTypes, 0x21);
    EXPECT_EQ(td.distanceType, 4);
}

// ---- group 3 -------------------------------------------------------------------------------

namespace {

std::vector<std::uint8_t> Group3(std::uint8_t channels, std::uint32_t week, double utcOffset) {
    // A group 3 has 38 bytes up to the channels, 20 per channel and 46 after them, so its length
    // follows from the count: 84 bytes with no channels, 144 with three, 324 with twelve.
    const std::size_t length = 84 + 20u * channels;
    auto g = MakeGroup(3, length);
    g[34] = 2;         // solution status
    g[35] = channels;  // channel entries
    for (std::size_t i = 0; i < channels; ++i) {
        // Numbers the channel bytes consecutively from 1, so a value tells which entry and byte it
        // came from. Twelve channels end at 240; from the thirteenth on the numbers would wrap
        // past 255.
        for (std::size_t b = 0; b < 20; ++b) g[38 + 20 * i + b] = static_cast<std::uint8_t>(i * 20 + b + 1);
    }
    // The fields behind the channels move with the channel count. With twelve channels the tail
    // starts at 278, the week lies at 292 and the UTC offset at 296.
    const std::size_t tail = 38 + 20u * channels;
    Put<std::uint32_t>(g, tail + 14, week);
    Put<double>(g, tail + 18, utcOffset);
    return g;
}

// Sets just the two times. The serialisation test expects the other 32 bytes of the block to be
// zero, so they rely on the block's own defaults.
TimeStampBlock Stamps(double t, double t2) {
    TimeStampBlock b;
    b.time = t;
    b.receiveTime = t2;
    return b;
}

}  // namespace

TEST(PrimaryGNSSStatus, TwelveChannelsSerialiseAsBlockThenGroup) {
    const auto g = Group3(12, 2250, 18.0);
    ASSERT_EQ(g.size(), 324u);
    PrimaryGNSS_Status status(Stamps(5.0, 6.0), g.data(), g.size());
    EXPECT_EQ(status.GetSize(), 372u);
    ASSERT_EQ(status.GetChannels().size(), 12u);
    // Channel 11 starts with 11 * 20 + 1 = 221. Valid indexes run from 0 to 11, so 12 must throw
    // rather than read into the tail.
    EXPECT_EQ(status.GetChannel(11)[0], 221);
    EXPECT_THROW(status.GetChannel(12), std::out_of_range);
    EXPECT_EQ(status.GetGpsWeek(), 2250u);
    EXPECT_EQ(status.GetUtcOffset(), 18.0);
    EXPECT_EQ(status.GetTimeDistance()->time, 5.0);
    EXPECT_EQ(status.GetHead()[35], 12);

    // The size is 48 + 324 = 372: times at 0 and 8, zeros from 16 to 47, group bytes from 48. This
    // order is the reverse of the group 2 and group 10 stored forms, so offsets cannot be carried
    // over from one to the other.
    const std::vector<std::uint8_t> bytes = status.Serialize();
    ASSERT_EQ(bytes.size(), 372u);
    EXPECT_EQ(Get<double>(bytes.data(), 0), 5.0);
    EXPECT_EQ(Get<double>(bytes.data(), 8), 6.0);
    for (int i = 16; i < 48; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 48, g.data(), g.size()));

    // Serialize has to use the current stamps, not bytes kept from construction.
    status.SetTimeStamps(Stamps(7.0, 8.0));
    EXPECT_EQ(Get<double>(status.Serialize().data(), 0), 7.0);
}

TEST(PrimaryGNSSStatus, IncompleteGroupKeepsOnlyTheBlock) {
    auto full = Group3(3, 2000, 17.0);  // 144 bytes
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto lying = full;
    // 200 entries would need 84 + 20 * 200 = 4084 bytes, while 144 exist.
    lying[35] = 200;  // promises far more channels than the bytes hold
    auto countTooBig = full;
    // The byte count at offset 6 leaves out the first eight bytes, so 400 announces a group of 408
    // bytes.
    Put<std::uint16_t>(countTooBig, 6, 400);
    const Case cases[] = {
        {"37 bytes", std::vector<std::uint8_t>(full.begin(), full.begin() + 37)},
        {"one byte short", std::vector<std::uint8_t>(full.begin(), full.end() - 1)},
        {"channel count beyond the bytes", lying},
        {"byte count beyond the bytes", countTooBig},
    };
    for (const Case& c : cases) {
        // An exactly sized heap copy, so any read past it is caught under AddressSanitizer.
        std::vector<std::uint8_t> exact(c.bytes);
        // Incomplete input raises no exception. The record keeps its stamps and behaves like a
        // group with zero channels and zeroed fields, so its size is 48 + 84 = 132. Callers have
        // to look at the contents to tell that the group was dropped.
        PrimaryGNSS_Status status(Stamps(1.0, 2.0), exact.data(), exact.size());
        EXPECT_TRUE(status.GetChannels().empty()) << c.what;
        EXPECT_EQ(status.GetSize(), 132u) << c.what;
        EXPECT_EQ(status.GetTimeDistance()->time, 1.0) << c.what;
        EXPECT_EQ(status.GetGpsWeek(), 0u) << c.what;
        EXPECT_EQ(status.GetHead()[0], 0) << c.what;
    }
    PrimaryGNSS_Status complete(Stamps(1.0, 2.0), full.data(), full.size());
    EXPECT_EQ(complete.GetChannels().size(), 3u);
    EXPECT_EQ(complete.GetUtcOffset(), 17.0);
}

// ---- group 2 -------------------------------------------------------------------------------

TEST(NavigationAccuracy, GroupFieldsTimesAndStoredForm) {
    auto g = MakeGroup(2, 88);
    // Twelve consecutive floats fill bytes 34 to 81. Value i + 0.5 identifies position i, for
    // instance 8.5 for the heading error at byte 66, and is exact in a float, so plain equality
    // works.
    for (int i = 0; i < 12; ++i) Put<float>(g, 34 + 4 * i, 0.5f + i);
    NavigationAccuracy acc(g.data(), 1234.5, 1235.5);
    ASSERT_EQ(acc.GetSize(), 136u);
    const auto& m = acc.GetVesselNavPerfMetrics();
    EXPECT_EQ(m->group.GetNorthPositionRmsError(), 0.5f);
    EXPECT_EQ(m->group.GetEastPositionRmsError(), 1.5f);
    EXPECT_EQ(m->group.GetDownPositionRmsError(), 2.5f);
    EXPECT_EQ(m->group.GetRollRmsError(), 6.5f);
    EXPECT_EQ(m->group.GetHeadingRmsError(), 8.5f);
    EXPECT_EQ(m->group.GetErrorEllipsoidOrientation(), 11.5f);
    EXPECT_EQ(acc.GetTime(), 1234.5);

    // The stored form: 88 group bytes, then the block at offset 88.
    std::vector<std::uint8_t> stored(136);
    // Copies the object as raw memory, which works because its members lie in stored order without
    // gaps. Padding between group and block would move the times away from 88 and 96.
    std::memcpy(stored.data(), m.get(), stored.size());
    EXPECT_EQ(0, std::memcmp(stored.data(), g.data(), 88));
    EXPECT_EQ(Get<double>(stored.data(), 88), 1234.5);
    EXPECT_EQ(Get<double>(stored.data(), 96), 1235.5);
    for (int i = 104; i < 136; ++i) EXPECT_EQ(stored[i], 0);

    // Rebuilding takes both times from the stored block, so none are passed in. One byte too few
    // or a null pointer is refused before anything is used.
    NavigationAccuracy back(stored.data(), stored.size());
    EXPECT_EQ(back.GetVesselNavPerfMetrics()->group.GetDownVelocityRmsError(), 5.5f);
    EXPECT_EQ(back.GetTime(), 1234.5);
    EXPECT_THROW(NavigationAccuracy(stored.data(), 135), std::invalid_argument);
    EXPECT_THROW(NavigationAccuracy(nullptr, 136), std::invalid_argument);

    NavigationAccuracy copy(acc);
    EXPECT_NE(copy.GetVesselNavPerfMetrics(), acc.GetVesselNavPerfMetrics()) << "copies are deep";
    EXPECT_EQ(0, std::memcmp(copy.GetVesselNavPerfMetrics().get(), m.get(), 136));
}

// ---- group 10 ------------------------------------------------------------------------------

namespace {

// Fills a group 10 in its short (68 bytes) or long (72 bytes) layout. Each status value has its
// own leading and trailing digit, so a wrong offset or a lost half is noticed.
std::vector<std::uint8_t> Group10(std::size_t length) {
    auto g = MakeGroup(10, length);
    Put<std::uint32_t>(g, 34, 0xA0000001u);
    Put<std::uint32_t>(g, 38, 0xB0000002u);
    Put<std::uint32_t>(g, 42, 0xC0000003u);
    Put<std::uint32_t>(g, 46, 0xD0000004u);
    Put<std::uint16_t>(g, 50, 0x1005);
    Put<std::uint16_t>(g, 52, 0x2006);
    Put<std::uint16_t>(g, 54, 0x3007);
    Put<std::uint16_t>(g, 56, 0x4008);
    Put<std::uint16_t>(g, 58, 0x5009);
    Put<std::uint32_t>(g, 60, 0xE000000Au);
    // The long layout has one more status word at 64. In the short one these four bytes are the
    // footer, and writing them would destroy it.
    if (length > 68) Put<std::uint32_t>(g, 64, 0xF000000Bu);
    // The checksum sits four bytes before the end, at 64 or 68 depending on the layout.
    Put<std::uint16_t>(g, length - 4, 0xBEEF);
    return g;
}

}  // namespace

TEST(ApplanixGroup10, FirmwareVersionChoosesLayout) {
    // The constructor gets no length, so the version alone decides how much is read. The long
    // group has enough bytes for both layouts.
    const auto g72 = Group10(72);
    struct Case {
        Version v;
        bool refused;
        std::size_t size;
    };
    // Three outcomes are covered. Versions below 9.0 or above 11.2 are refused; 9.0 to 9.2 use 68
    // + 48 = 116 bytes and 9.8 to 11.2 use 72 + 48 = 120; 9.3 to 9.7 are accepted without a layout
    // and have size 0.
    const Case cases[] = {
        {{8, 9, 0}, true, 0},    {{11, 3, 0}, true, 0},   {{12, 0, 0}, true, 0},   {{0, 0, 0}, true, 0},
        {{9, 0, 0}, false, 116}, {{9, 2, 5}, false, 116}, {{9, 8, 0}, false, 120}, {{10, 5, 0}, false, 120},
        {{11, 2, 0}, false, 120}, {{11, 0, 0}, false, 120}, {{9, 3, 0}, false, 0}, {{9, 7, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.v.major) + "." + std::to_string(c.v.minor));
        if (c.refused) {
            // Written out instead of using EXPECT_THROW so that the message text can be compared
            // too.
            try {
                ApplanixGroup10 rec(c.v, g72.data(), 1.0, 2.0);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "ApplanixGroup10: Unsupported Applanix firmware version!");
            }
            continue;
        }
        ApplanixGroup10 rec(c.v, g72.data(), 1.0, 2.0);
        EXPECT_EQ(rec.GetSize(), c.size);
        EXPECT_EQ(rec.GetVersion(), c.v);
        EXPECT_EQ(rec.HasDecoder(), c.size != 0);
    }
}

TEST(ApplanixGroup10, FieldsOfBothLayouts) {
    const auto g68 = Group10(68);
    const auto g72 = Group10(72);
    ApplanixGroup10 v90({9, 0, 0}, g68.data(), 100.25, 101.5);
    ApplanixGroup10 v98({9, 8, 0}, g72.data(), 200.25, 201.5);
    // Everything up to byte 63 has the same offsets in both layouts, so one loop can check both
    // records. The differences follow below it.
    for (const ApplanixGroup10* r : {&v90, &v98}) {
        EXPECT_EQ(r->GetGeneralStatusA(), 0xA0000001u);
        EXPECT_EQ(r->GetGeneralStatusB(), 0xB0000002u);
        EXPECT_EQ(r->GetGeneralStatusC(), 0xC0000003u);
        EXPECT_EQ(r->GetFdirLevel1Status(), 0xD0000004u);
        EXPECT_EQ(r->GetFdirLevel1ImuFailures(), 0x1005);
        EXPECT_EQ(r->GetFdirLevel2Status(), 0x2006);
        EXPECT_EQ(r->GetFdirLevel3Status(), 0x3007);
        EXPECT_EQ(r->GetFdirLevel4Status(), 0x4008);
        EXPECT_EQ(r->GetFdirLevel5Status(), 0x5009);
        EXPECT_EQ(r->GetExtendedStatus(), 0xE000000Au);
        EXPECT_EQ(r->GetHeader().GetGroupId(), 10);
        EXPECT_EQ(r->GetFooter().GetChecksum(), 0xBEEF);
        EXPECT_TRUE(r->GetFooter().HasEndMark());
        EXPECT_TRUE(r->GetReservedVersion().IsZero());
    }
    // The short layout has no such word, and its getter answers 0 instead of reading the footer.
    EXPECT_EQ(v90.GetExtendedStatus2(), 0u);
    EXPECT_EQ(v98.GetExtendedStatus2(), 0xF000000Bu);
    EXPECT_EQ(v90.GetHeader().GetByteCount(), 60);
    EXPECT_EQ(v90.GetTime(), 100.25);
    EXPECT_EQ(v98.GetTime2(), 201.5);

    // Stored form: group, then time and receive time, then 32 zero bytes.
    const std::uint8_t* d = v98.GetData();
    EXPECT_EQ(0, std::memcmp(d, g72.data(), 72));
    EXPECT_EQ(Get<double>(d, 72), 200.25);
    EXPECT_EQ(Get<double>(d, 80), 201.5);
    for (int i = 88; i < 120; ++i) EXPECT_EQ(d[i], 0);
    EXPECT_EQ(Get<double>(v90.GetData(), 68), 100.25);
}

TEST(ApplanixGroup10, StoredBytesAndCopies) {
    const auto g68 = Group10(68);
    ApplanixGroup10 original({9, 1, 0}, g68.data(), 3.0, 4.0);
    std::vector<std::uint8_t> stored(original.GetData(), original.GetData() + original.GetSize());

    // The constructor with a size expects the whole stored form, group and time block, and does
    // not take separate times.
    ApplanixGroup10 rebuilt({9, 1, 0}, stored.data(), stored.size());
    EXPECT_EQ(rebuilt.GetSize(), 116u);
    EXPECT_EQ(0, std::memcmp(rebuilt.GetData(), stored.data(), 116));
    EXPECT_THROW(ApplanixGroup10({9, 1, 0}, stored.data(), 115), std::invalid_argument);
    EXPECT_THROW(ApplanixGroup10({9, 8, 0}, stored.data(), 116), std::invalid_argument) << "9.8 needs 120 bytes";
    EXPECT_THROW(ApplanixGroup10({9, 1, 0}, nullptr, 116), std::invalid_argument);
    EXPECT_THROW(ApplanixGroup10({7, 0, 0}, stored.data(), 116), std::invalid_argument);

    ApplanixGroup10 copy(original);
    EXPECT_EQ(copy.GetVersion(), original.GetVersion());
    EXPECT_NE(copy.GetData(), original.GetData());
    EXPECT_EQ(0, std::memcmp(copy.GetData(), original.GetData(), 116));

    // No layout for 9.3 to 9.7: nothing fails, everything answers zero.
    ApplanixGroup10 none({9, 5, 0}, g68.data(), 3.0, 4.0);
    // The source bytes carry group id 10, yet the header reports 0 because a record without a
    // layout keeps no bytes. Copying has to cope with its null data.
    ApplanixGroup10 noneCopy(none);
    EXPECT_EQ(noneCopy.GetSize(), 0u);
    EXPECT_EQ(noneCopy.GetData(), nullptr);
    EXPECT_EQ(noneCopy.GetGeneralStatusB(), 0u);
    EXPECT_EQ(noneCopy.GetTime(), 0.0);
    EXPECT_EQ(noneCopy.GetHeader().GetGroupId(), 0);

    // Assignment must replace the version's layout together with the bytes, both when going to an
    // empty record and when coming back from one.
    copy = none;
    EXPECT_FALSE(copy.HasDecoder());
    copy = original;
    EXPECT_EQ(copy.GetExtendedStatus(), 0xE000000Au);
}

// ---- group 99 ------------------------------------------------------------------------------

TEST(ApplanixFirmwareVersion, ReadFromSystemVersionText) {
    // The parser takes up to five characters after "SW", stopping at a '-'. From "10.21" it reads
    // "10", "2" and "1", which gives 10.2.1. Anything shorter, or a part without a number, gives
    // 0.0.0 instead of an error.
    struct Case {
        const char* text;
        Version expected;
    };
    const Case cases[] = {
        {"MV-320,VER5,S/N1234,HW2.9-7,SW10.21-Jun21,ICD10.2", {10, 2, 1}},
        {"POS SW09.20", {9, 2, 0}},
        {"no version here", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"SW9.2", {0, 0, 0}},          // fewer than five characters
        {"SW11.2-x", {0, 0, 0}},       // the '-' ends it after four
        {"SWab.cd", {0, 0, 0}},        // no digits
        {"SW10.x1", {0, 0, 0}},        // one failed part discards the others
        {"SW 9.20", {9, 2, 0}},        // leading white space
        {"SW+9.31", {9, 3, 1}},        // sign accepted
        {"S W10.21 SW09.80", {9, 8, 0}},  // the first "SW" counts
        {"SW10.21", {10, 2, 1}},       // runs to the end of the text
        {"SW1a.21", {1, 2, 1}},        // conversion stops at the first non-digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadFirmwareVersion(c.text), c.expected) << c.text;
    }
}

TEST(ApplanixInfo, GroupRangesVersionAndStoredForm) {
    auto g = MakeGroup(99, 420);
    // The letters make every field non-zero, so a wrong source offset or a copied gap is visible.
    for (std::size_t i = 34; i < 416; ++i) g[i] = static_cast<std::uint8_t>('A' + i % 26);
    const std::string versionText = "MV-320,VER5,SW10.50-Mar22";
    // Clears the letters from the text field first, so that the version text ends at its last
    // character.
    std::memset(g.data() + 34, 0, 120);
    PutText(g, 34, versionText);

    const ApplanixInfo info = ApplanixInfo::FromGroup(g.data());
    const std::uint8_t* d = info.GetData();
    // The 512 bytes are 6 zeros, three 16-bit version parts, the 120-byte text at 12, three
    // 80-byte fields at 132, 212 and 292, and zeros from 372 on.
    ASSERT_EQ(info.GetSize(), 512u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], 0);
    EXPECT_EQ(Get<std::uint16_t>(d, 6), 10);
    EXPECT_EQ(Get<std::uint16_t>(d, 8), 5);
    EXPECT_EQ(Get<std::uint16_t>(d, 10), 0);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(info.GetVersion(), (Version{10, 5, 0}));
    EXPECT_EQ(info.GetSystemVersionText(), versionText);
    EXPECT_EQ(0, std::memcmp(d + 12, g.data() + 34, 120));
    EXPECT_EQ(0, std::memcmp(d + 132, g.data() + 154, 80));
    EXPECT_EQ(0, std::memcmp(d + 212, g.data() + 234, 80));
    EXPECT_EQ(0, std::memcmp(d + 292, g.data() + 334, 80));  // bytes 314 to 333 are skipped
    for (int i = 372; i < 512; ++i) EXPECT_EQ(d[i], 0);

    std::vector<std::uint8_t> stored(d, d + 512);
    const ApplanixInfo back(stored.data(), stored.size());
    EXPECT_EQ(back.GetVersion(), info.GetVersion());
    EXPECT_EQ(0, std::memcmp(back.GetData(), d, 512));
    EXPECT_THROW(ApplanixInfo(stored.data(), 511), std::invalid_argument);

    // A text filling all 120 bytes without a NUL stays inside its field.
    std::memset(g.data() + 34, 'x', 120);
    // The field is followed by the letter 'Y' (154 % 26 = 24), so reading on to the next NUL would
    // return more than 120 characters.
    EXPECT_EQ(ApplanixInfo::FromGroup(g.data()).GetSystemVersionText(), std::string(120, 'x'));
}

// ---- packets and status snapshot -----------------------------------------------------------

TEST(ApplanixRecords, PacketClonesCopyTheRecords) {
    const auto g10 = Group10(72);
    auto group10 = std::make_shared<ApplanixGroup10>(Version{10, 1, 0}, g10.data(), 5.0, 6.0);
    GeneralStatusPacket statusPacket(group10);
    // Clone returns a base pointer. The cast gives null if the copy has another class, hence the
    // fatal check before it is used.
    auto statusClone = std::dynamic_pointer_cast<GeneralStatusPacket>(statusPacket.Clone());
    ASSERT_NE(statusClone, nullptr);
    EXPECT_NE(statusClone->GetData(), group10);
    EXPECT_EQ(statusClone->GetData()->GetVersion(), group10->GetVersion());
    EXPECT_EQ(0, std::memcmp(statusClone->GetData()->GetData(), group10->GetData(), 120));

    auto g99 = MakeGroup(99, 420);
    PutText(g99, 34, "SW09.20");
    auto info = std::make_shared<ApplanixInfo>(ApplanixInfo::FromGroup(g99.data()));
    ApplanixInfoPacket infoPacket(info);
    auto infoClone = std::dynamic_pointer_cast<ApplanixInfoPacket>(infoPacket.Clone());
    ASSERT_NE(infoClone, nullptr);
    EXPECT_NE(infoClone->GetData(), info);
    EXPECT_EQ(infoClone->GetData()->GetVersion(), (Version{9, 2, 0}));

    auto g2 = MakeGroup(2, 88);
    auto acc = std::make_shared<NavigationAccuracy>(g2.data(), 1.0, 2.0);
    NavigationAccuracyPacket accPacket(acc);
    auto accClone = std::dynamic_pointer_cast<NavigationAccuracyPacket>(accPacket.Clone());
    ASSERT_NE(accClone, nullptr);
    // Compares the inner metrics, since a new outer record could still share them with the
    // original.
    EXPECT_NE(accClone->GetData()->GetVesselNavPerfMetrics(), acc->GetVesselNavPerfMetrics());
}

TEST(INSStatus, StartsEmptyWithUnknownValues) {
    INSStatus s;
    EXPECT_EQ(s.insSystemType, 0);
    // NaN marks a value as unknown. It does not equal itself, so an equality check could not test
    // for it.
    EXPECT_TRUE(std::isnan(s.latitude) && std::isnan(s.latitudeRms) && std::isnan(s.headingRms));
    EXPECT_EQ(s.group10, nullptr);
    EXPECT_TRUE(s.loggingStatusText.empty());
    s.insSystemType = INSStatus::kInsSystemPosMv;
    s.primaryChannels.push_back(ChannelStatus{});
    const INSStatus copy(s);
    EXPECT_EQ(copy.insSystemType, 1);
    EXPECT_EQ(copy.primaryChannels.size(), 1u);
}
