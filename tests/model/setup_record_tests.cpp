/*
 * Checks the setup record as a block of bytes: its defaults, field offsets, bounded text fields,
 * loading from raw memory, and copying from another setup. GetSetupData returns a reference to the
 * setup's own record, so writes through it change the setup directly. SetSetupData and
 * SetSetupDataFromBytes load a record and choose the version object that fits its number. The
 * timing source and the old scan gate are kept beside the record, so comparing records does not
 * cover them.
 */
#include "model/SonarSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(SonarSetupRecord, DefaultSetup)
{
    SonarSetup s;
    const SonarSetupData& d = s.GetSetupData();
    EXPECT_EQ(typeid(s.GetVersionObject()), typeid(SonarSetup_V016));
    EXPECT_EQ(d.version, 16);
    EXPECT_EQ(d.tp_range, -1.0);
    EXPECT_EQ(s.GetOldStartScan(), 0.0);
    EXPECT_EQ(s.GetOldStopScan(), 0.0);
    EXPECT_FALSE(s.HasMsb());
    // Filled beforehand to prove that the getter overwrites both members.
    TimingSource t{5, "x"};
    s.GetTimingSource(t);
    EXPECT_EQ(t.source, 0);
    EXPECT_TRUE(t.server.empty());

    // Zero-filled apart from version and tp_range; the MSB sets of the record are therefore zero.
    SonarSetupData expected;
    std::memset(&expected, 0, sizeof expected);
    expected.version = 16;
    expected.tp_range = -1.0;
    EXPECT_EQ(std::memcmp(&expected, &d, sizeof d), 0);
    MsbSettings msb;
    s.GetMsbSettings(msb);
    EXPECT_EQ(msb.set1.frequency, 0.0f);
    EXPECT_EQ(msb.set2.sweep_time, 0.0f);
    EXPECT_EQ(s.GetMaxViewingSector(), 180.0);  // roll_margin 0
}

TEST(SonarSetupRecord, FieldsAtTheirOffsets)
{
    // A few fields written through the struct land at their little-endian byte offsets.
    SonarSetup s;
    SonarSetupData& d = s.GetSetupData();
    d.test_point = 0x11223344;
    d.sonar_kind = 20;
    d.msb2.sweep_time = 1.0f;
    d.roll_margin = 10.0;
    const auto* b = reinterpret_cast<const unsigned char*>(&d);
    // 0x11223344 has its lowest byte 0x44 first, at offset 51, and its highest byte 0x11 at 54.
    EXPECT_EQ(b[51], 0x44);
    EXPECT_EQ(b[54], 0x11);
    EXPECT_EQ(b[130], 16);
    EXPECT_EQ(b[321], 20);
    float f;
    // These offsets are not multiples of the value sizes, so the bytes are copied out instead of
    // read through a cast pointer.
    std::memcpy(&f, b + 377 + 12, 4);
    EXPECT_EQ(f, 1.0f);
    double r;
    std::memcpy(&r, b + 325, 8);
    EXPECT_EQ(r, 10.0);
    // The margin counts on both sides: 180 - 2 x 10 = 160.
    EXPECT_EQ(s.GetMaxViewingSector(), 160.0);
}

TEST(SonarSetupRecord, TextFieldsStayTerminated)
{
    SonarSetup s;
    SetSonarId(s.GetSetupData(), std::string(80, 'A'));
    EXPECT_EQ(GetSonarId(s.GetSetupData()), std::string(50, 'A'));
    // The field has 51 bytes, the last kept for the terminator, so 50 of the 80 characters remain.
    EXPECT_EQ(s.GetSetupData().sonar_id[50], '\0');
    SetSonarId(s.GetSetupData(), "#50131-2 ES");
    EXPECT_EQ(GetSonarId(s.GetSetupData()), "#50131-2 ES");
    SetDspVersion(s.GetSetupData(), "1.2.3.4.5.6.7.8.9.10.11");
    // The text has 23 characters, but the 20-byte field holds 19 and the terminator.
    EXPECT_EQ(GetDspVersion(s.GetSetupData()).size(), 19u);

    // A text without terminator (from a foreign record) reads up to the field end only.
    std::memset(s.GetSetupData().dsp_version, 'x', sizeof s.GetSetupData().dsp_version);
    EXPECT_EQ(GetDspVersion(s.GetSetupData()), std::string(20, 'x'));
}

TEST(SonarSetupRecord, OutsideBytesAreCheckedAndCopied)
{
    // Seven bytes more than a record: longer input is accepted, while one byte too few is refused
    // below.
    std::vector<unsigned char> raw(sizeof(SonarSetupData) + 7, 0);
    int32_t version = 12;
    std::memcpy(raw.data() + 130, &version, 4);
    raw[78] = 0x7F;  // flip_image, not a valid bool byte
    float tilt = 3.0f;
    std::memcpy(raw.data() + 304, &tilt, 4);

    SonarSetup s;
    EXPECT_FALSE(s.SetSetupDataFromBytes(raw.data(), sizeof(SonarSetupData) - 1));
    EXPECT_EQ(typeid(s.GetVersionObject()), typeid(SonarSetup_V016));  // unchanged
    EXPECT_FALSE(s.SetSetupDataFromBytes(nullptr, raw.size()));

    // Unaligned start inside a larger buffer.
    std::vector<unsigned char> shifted(raw.size() + 1);
    std::memcpy(shifted.data() + 1, raw.data(), raw.size());
    ASSERT_TRUE(s.SetSetupDataFromBytes(shifted.data() + 1, raw.size()));
    EXPECT_EQ(typeid(s.GetVersionObject()), typeid(SonarSetup_V012));
    EXPECT_EQ(s.GetTiltAngle(), 3.0f);
    EXPECT_TRUE(s.GetSetupData().flip_image);
    // The flag byte 0x7F is stored as 1, since reading another value than 0 or 1 as a bool is
    // undefined.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&s.GetSetupData())[78], 1);
}

TEST(SonarSetupRecord, ConvertingCopy)
{
    auto source = std::make_shared<SonarSetup>();
    SonarSetupData& d = source->GetSetupData();
    d.version = 9;
    d.start_scan = 4;
    d.stop_scan = 44;
    // Passes a temporary copy, because d refers to the very record being replaced.
    source->SetSetupData(SonarSetupData(d));
    source->SetTimingSource({2, "server"});

    // Old start and stop scan of 0 are not copied: the copy keeps the record's gate.
    source->SetOldStartScan(0);
    source->SetOldStopScan(0);
    // The cast to the interface pointer selects the converting constructor.
    SonarSetup copy(std::static_pointer_cast<ISonarSetup>(source));
    EXPECT_EQ(typeid(copy.GetVersionObject()), typeid(SonarSetup_V09));
    EXPECT_EQ(copy.GetOldStartScan(), 4.0);
    EXPECT_EQ(copy.GetOldStopScan(), 44.0);
    EXPECT_EQ(std::memcmp(&copy.GetSetupData(), &source->GetSetupData(), sizeof(SonarSetupData)), 0);
    TimingSource t;
    copy.GetTimingSource(t);
    EXPECT_EQ(t.source, 0);  // not part of the record
    EXPECT_TRUE(t.server.empty());

    source->SetOldStartScan(7);
    source->SetOldStopScan(70);
    SonarSetup positive(std::static_pointer_cast<ISonarSetup>(source));
    EXPECT_EQ(positive.GetOldStartScan(), 7.0);
    EXPECT_EQ(positive.GetOldStopScan(), 70.0);

    // Independent: changing the copy leaves the source untouched.
    positive.SetPingRate(9);
    EXPECT_NE(source->GetPingRate(), 9.0f);

    // An empty pointer gives a default setup.
    SonarSetup fromNothing{std::shared_ptr<ISonarSetup>()};
    EXPECT_EQ(fromNothing.GetSetupData().version, 16);
}
