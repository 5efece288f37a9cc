// Records rebuilt from stored bytes and the small records of the recording file.
#include "RecordedSession/ImageStreamFile.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "RecordedSession/TagInfo.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "navigation/records/Tss1Position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(PanRotationRecord, AnglesAndTelegrams)
{
    // Zero pan is stored as counter 500000. The angle is (500000 - counter) * 0.0009375 degrees,
    // returned in radians.
    auto zero = PanRotationNoTilt::FromPanAngle(5.0, 0.0f);
    EXPECT_EQ(zero->GetRawSize(), 77);
    EXPECT_EQ(zero->GetRawData()[18], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zero->GetRawData()) + 19, 12), "#AMRL500000R");
    EXPECT_EQ(zero->GetPanAngle(), 0.0);
    EXPECT_EQ(zero->GetTiltAngle(), 0.0);
    EXPECT_EQ(zero->GetTiltTelegram(), PanRotationNoTilt::Telegram{});
    PanRotationNoTilt::Telegram t{};
    // Counter 489333 is 10667 below the zero position: 10667 * 0.0009375 = 10.0003 degrees, or
    // 0.1745384 rad. The 14 bytes include the CR and LF.
    std::memcpy(t.data(), "#AMRL489333R\r\n", 14);
    auto ten = std::make_shared<PanRotationNoTilt>(7.0, t);
    EXPECT_NEAR(ten->GetPanAngle(), 0.1745384, 5e-8);
    EXPECT_EQ(ten->GetTime(), 7.0);
    EXPECT_TRUE(ten->GetPanTilt());
    auto copy = ten->Clone();
    // Byte 24 is the first counter digit: the telegram starts at 19 and "#AMRL" takes five bytes.
    // The clone must hold its own bytes to keep the old angle.
    const_cast<std::uint8_t*>(ten->GetRawData())[24] = '0';
    EXPECT_NEAR(std::dynamic_pointer_cast<PanRotationNoTilt>(copy)->GetPanAngle(), 0.1745384, 5e-8);
    // Letters in place of digits do not throw. The counter then reads as 0, so the angle is 500000
    // * 0.0009375 = 468.75 degrees, or 8.1812309 rad.
    std::memcpy(t.data() + 5, "abcdef", 6);
    EXPECT_NEAR(PanRotationNoTilt(0.0, t).GetPanAngle(), 8.1812309, 5e-8);
    std::vector<std::uint8_t> shortRaw(76);
    EXPECT_THROW(PanRotationNoTilt(shortRaw.data(), shortRaw.size()), std::invalid_argument);
}

TEST(Tss1Record, StoredBytesAndAspects)
{
    auto r = std::make_shared<Tss1Position>(-1.5, 2.0, 0.0383, -0.000625, 0.25, 'F', 100.5, 101.0);
    const std::uint8_t* raw = r->GetRawData();
    double v;
    // Offset 41 is not aligned for a double, so the value is copied out instead of read through a
    // cast pointer.
    std::memcpy(&v, raw + 41, 8);
    EXPECT_EQ(v, 100.5);
    EXPECT_EQ(raw[40], 'F');
    for (int i = 57; i < 81; ++i) EXPECT_EQ(raw[i], 0);
    auto back = Tss1Position(raw, 81);
    EXPECT_EQ(back.GetTime(), 100.5);
    // Roll changes its sign as well as its unit: -1.5 degrees in gives +1.5 degrees in radians.
    // Pitch keeps its sign.
    EXPECT_NEAR(r->GetRoll(), 1.5 * M_PI / 180, 1e-12);
    EXPECT_NEAR(r->GetPitch(), 2.0 * M_PI / 180, 1e-12);
    const std::shared_ptr<IPosData> asPos = r;
    ASSERT_TRUE(asPos->GetHeave());
    EXPECT_FLOAT_EQ(asPos->GetHeave()->GetHeave(), 0.25f);
    EXPECT_TRUE(r->GetAttitude());
    EXPECT_FALSE(r->GetPosition());
    EXPECT_EQ(int(r->GetDataType()), 2);
}

TEST(SmallRecords, SystemComponentsTagsAndHalfFloats)
{
    SystemComponentsInfo info;
    info.Add(0, "abc");
    EXPECT_EQ(info.Serialize(), "ZELK GUI Info:\nabc\n");
    EXPECT_THROW(info.Get(6), std::runtime_error);
    EXPECT_EQ(SystemComponentsTypeFromName("Primary Sonar Xml"), 2u);
    EXPECT_EQ(SystemComponentsTypeFromName("other"), 255u);

    TagInfoSet set;
    auto a = std::make_shared<TagInfo>(TagInfo::CreateNew()), b = std::make_shared<TagInfo>(TagInfo::CreateNew());
    a->SetPingNumber(3);
    b->SetPingNumber(3);
    EXPECT_TRUE(set.insert(a).second);
    // The pointers and the tags differ, so the refusal comes from the equal ping number.
    EXPECT_FALSE(set.insert(b).second);
    TagInfo e;
    e.SetDescription("");
    for (std::size_t i = 28; i < 2076; ++i) ASSERT_EQ(e.GetData()[i], 0);

    // These values survive the round trip exactly. The last three are the edges of the half
    // format: its largest finite value, smallest normal and smallest subnormal.
    for (float f : {0.0f, 1.0f, -2.5f, 65504.0f, 6.1035156e-05f, 5.9604645e-08f})
        EXPECT_EQ(HalfToFloat(FloatToHalf(f)), f) << f;
    // Halves just above 1 are 1/1024 = 0.000977 apart, so rounding to nearest would give 1.000977
    // here.
    EXPECT_EQ(HalfToFloat(FloatToHalf(1.0009f)), 1.0f);  // rounds toward zero
    EXPECT_EQ(HalfToFloat(FloatToHalf(-1.0009f)), -1.0f);
}

TEST(SmallRecords, LongDescriptionEndsAtAWholeCharacter)
{
    // 2047 ASCII bytes, then one character of the given length that would straddle the limit;
    // and texts that end exactly at it.
    const std::string pad(2047, 'a');
    struct Case {
        std::string text;
        std::string stored;
    } cases[] = {
        {pad + "\xC3\xA9", pad},                              // 2-byte character cut after its lead byte
        {std::string(2046, 'a') + "\xE2\x82\xAC", std::string(2046, 'a')},  // 3-byte character cut
        {std::string(2045, 'a') + "\xF0\x9F\x90\x9F", std::string(2045, 'a')},  // 4-byte character cut
        {std::string(2044, 'a') + "\xF0\x9F\x90\x9F" + "b", std::string(2044, 'a') + "\xF0\x9F\x90\x9F"},
        {pad + "b" + "c", pad + "b"},                         // plain ASCII keeps all 2048 bytes
    };
    for (const Case& c : cases) {
        TagInfo t;
        t.SetTime(5.0);
        // Filling the field to its last byte first makes any leftover 'z' behind a shorter text
        // visible.
        t.SetDescription(std::string(2048, 'z'));  // a previous text is cleared
        t.SetDescription(c.text);
        // The length is given explicitly because a full field has no terminating zero.
        const std::string field(reinterpret_cast<const char*>(t.GetData() + TagInfo::kDescriptionOffset),
                                TagInfo::kDescriptionSize);
        EXPECT_EQ(field.substr(0, c.stored.size()), c.stored);
        EXPECT_EQ(field.find_first_not_of('\0', c.stored.size()), std::string::npos) << c.text.size();
        EXPECT_EQ(t.GetTime(), 5.0);  // the next field is untouched
    }
}
