// Telegram texts of every command, the data-digit field, counts and degrees, and reply matching
// with its one resynchronisation.
#include "RotatorTestSupport.h"

#include "SettingsPanelControls/PeripheralControl/Command.h"
#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <gtest/gtest.h>

#include <cstring>

using rotatortest::ErrorText;

namespace {

std::string Text(const Command& c) { return c.GetTelegram().ToString(); }

// Checks whole telegram texts: start character, address, three-letter mnemonic, six data
// characters, direction letter, then carriage return and line feed, 14 bytes in all.
TEST(Telegram, CommandTexts)
{
    const char* expected[14] = {"#AMST000000W", "#AMMF000000W", "#AMMB000000W", "#AMSP000000W", "#AMRS000000R",
                                "#AMBS000000W", "#AMBR000000W", "#AMRK000000R", "#AMBP000000W", "#AMRP000000R",
                                "#AMML000000W", "#AMRL000000R", "#AGST000000W", "#AMFR000000W"};
    // Ids count from 1 while the array counts from 0, so id 12 is compared with expected[11],
    // "#AMRL000000R".
    for (int id = 1; id <= 14; ++id)
        EXPECT_EQ(TelegramStruct(id).ToString(), std::string(expected[id - 1]) + "\r\n") << id;
    // Covers both sides of the valid range 1 to 14. The constructor has to throw, so the line
    // after it runs only when an id was wrongly accepted.
    for (int id : {0, 15, -1}) {
        try {
            TelegramStruct t(id);
            ADD_FAILURE() << id;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "A case is missing when constructing Telegram Command");
        }
    }
    // A digit is not taken as an address and gives way to 'A', while 'B' and the start character
    // '$' in the next check are kept.
    EXPECT_EQ(TelegramStruct(12, '#', '7').address, 'A');
    EXPECT_EQ(TelegramStruct(12, '$', 'B').ToString(), "$BMRL000000R\r\n");
    // The default telegram has zero bytes for mnemonic and direction, so the length 14 is passed
    // explicitly; otherwise the string would end at the first zero byte. The literal is split
    // because the digits after "\0" would be read as part of an octal escape.
    EXPECT_EQ(TelegramStruct().ToString(), std::string("#A\0\0\0" "000000\0\r\n", 14));

    // Angles count down from 500000 in steps of 0.0009375 degrees: 10 degrees is 10666.67 steps,
    // giving 489333 after rounding, and -10 gives 510667. Speeds are sent doubled, so 12.25
    // becomes 24.5 and is rounded to 25.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {Text(SetAngle(10.0)), "#AMML489333W\r\n"},
        {Text(SetAngle(0.0)), "#AMML500000W\r\n"},
        {Text(SetAngle(-10.0)), "#AMML510667W\r\n"},
        {Text(SetMotorSpeed(25.0)), "#AMSP000050W\r\n"},
        {Text(SetMotorSpeed(12.25)), "#AMSP000025W\r\n"},
        {Text(SetMotorBrakePower(100)), "#AMBP000100W\r\n"},
        {Text(SetMotorBrakePower(65535)), "#AMBP065535W\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Telegram, DataDigitsAndCounts)
{
    // The field holds exactly six characters. A longer number keeps its leading ones, so 1000000
    // becomes "100000", and zeros are padded in front of a minus sign, as in "0000-5".
    struct Digits {
        long long value;
        const char* data;
    } digits[] = {{0, "000000"}, {42, "000042"}, {999999, "999999"}, {1000000, "100000"}, {-5, "0000-5"}};
    for (const Digits& d : digits) {
        TelegramStruct t(11);
        t.SetData(d.value);
        EXPECT_EQ(t.Data(), d.data) << d.value;
    }

    // Conversion reads the leading digits and stops at the first other character: "12a456" counts
    // as 12 and "abcdef" as 0. The degrees alone therefore can't reveal bad data, which is why
    // DataIsDigits is checked beside them.
    struct Counts {
        const char* data;
        double degrees;
        bool digitsOnly;
    } counts[] = {{"500000", 0.0, true},
                  {"000000", 468.75, true},
                  {"999999", -468.7490625, true},
                  {"489333", 10.0003125, true},
                  {"12a456", (12 - 500000) * -0.0009375, false},
                  {"abcdef", 468.75, false}};
    for (const Counts& c : counts) {
        TelegramStruct t(12);
        // Copies exactly the six field bytes without a terminator; SetData takes a number and
        // could not place letters there.
        std::memcpy(t.data, c.data, 6);
        EXPECT_NEAR(Rotator::CountsToDegrees(Rotator::TelegramCounts(t)), c.degrees, 1e-9) << c.data;
        EXPECT_EQ(t.DataIsDigits(), c.digitsOnly) << c.data;
    }
    EXPECT_EQ(Rotator::DegreesToCounts(10.0), 489333);
    EXPECT_EQ(Rotator::DegreesToCounts(-0.00046875), 500001);  // a half count, away from zero
    EXPECT_EQ(Rotator::DegreesToCounts(468.75), 0);
}

// Feeds a command its reply bytes and reports what its callback got.
struct Fed {
    Rotator::CallbackParams params;
    int calls = 0;
};

// The callback holds a reference to fed, so fed has to be alive whenever the command calls back.
Rotator::Callback Recorder(Fed& fed)
{
    return Rotator::Callback([&fed](const Rotator::CallbackParams& p) {
        fed.params = p;
        ++fed.calls;
    });
}

TEST(Command, ReplyMatching)
{
    // A reply is judged once 14 bytes have gathered, however they were split, by mnemonic,
    // direction and digits. Its data need not equal what was sent.
    struct Case {
        const char* name;
        int id;
        std::vector<std::string> segments;
        // With permission, a first mismatch drops the bytes before the next '#' and goes on
        // collecting. In the last case "#AMRL" stays behind, the next segment fills it to
        // "#AMRLxx#AMBS00", and this second mismatch ends in the error.
        bool resync;
        bool finished;
        std::string error;
        std::string reply;  // data of the matched reply
    } cases[] = {
        {"whole echo", 11, {"#AMML489333W\r\n"}, false, true, "", "489333"},
        {"split over segments", 12, {"#AMR", "L5001", "23R\r", "\n"}, false, true, "", "500123"},
        {"other data matches", 12, {"#AMRL500123R\r\n"}, false, true, "", "500123"},
        {"bytes after 14 ignored", 12, {"#AMRL500000R\r\n#AM"}, false, true, "", "500000"},
        {"other mnemonic", 12, {"#AMML500000W\r\n"}, false, true, "Failed parsing response", ""},
        {"other direction", 12, {"#AMRL500000W\r\n"}, false, true, "Failed parsing response", ""},
        {"data not digits", 12, {"#AMRL12a456R\r\n"}, false, true, "Failed parsing response", ""},
        {"late reply in front, resynchronised", 12, {"#AMML489333W\r\n#AMRL489333R\r\n"}, true, true, "", "489333"},
        {"resynchronised tail waits for more", 12, {"#AMML489333W\r\n#AMRL48"}, true, false, "", ""},
        {"resynchronised tail completes", 12, {"#AMML489333W\r\n#AMRL48", "9333R\r\n"}, true, true, "", "489333"},
        {"no start character: emptied", 12, {"xxxxxxxxxxxxxxx"}, true, false, "", ""},
        {"only one resynchronisation", 12, {"#AMML489333W\r\n#AMRL", "xx#AMBS000000W\r\n"}, true, true,
         "Failed parsing response", ""},
    };
    for (const Case& c : cases) {
        Command command(c.id);
        if (c.resync) command.PermitResynchronisation();
        Fed fed;
        command.SetCallback(Recorder(fed));
        bool finished = false;
        for (const std::string& s : c.segments) {
            // No segment may follow a finished reply, so a command that finishes too early fails
            // here.
            EXPECT_FALSE(finished) << c.name;
            finished = command.OnResponse(s);
        }
        EXPECT_EQ(finished, c.finished) << c.name;
        EXPECT_EQ(fed.calls, c.finished ? 1 : 0) << c.name;
        // An unfinished command has not called back, so there are no params to check.
        if (!c.finished) continue;
        EXPECT_EQ(ErrorText(fed.params), c.error) << c.name;
        if (c.error.empty()) {
            ASSERT_TRUE(fed.params.telegram) << c.name;
            EXPECT_EQ(fed.params.telegram->Data(), c.reply) << c.name;
        } else {
            EXPECT_FALSE(fed.params.telegram) << c.name;
        }
    }
}

TEST(Command, ElapsedAndDisarmedCallback)
{
    Command command(12);
    // Times are in nanoseconds and the result in milliseconds. Without a send time the elapsed
    // time is 0, not the raw clock value.
    EXPECT_EQ(command.ElapsedMs(5'000'000'000), 0.0);  // not written
    command.SetSendTime(1'000'000'000);
    EXPECT_DOUBLE_EQ(command.ElapsedMs(1'200'500'000), 200.5);

    Fed fed;
    command.SetCallback(Recorder(fed));
    // Disarming through the weak handle silences the callback, yet OnResponse still returns true:
    // completing a reply does not depend on anyone listening.
    Rotator::Callback::Disarm(command.GetCallback().GetWeak());
    EXPECT_TRUE(command.OnResponse("#AMRL500000R\r\n"));
    EXPECT_EQ(fed.calls, 0);
}

}  // namespace
