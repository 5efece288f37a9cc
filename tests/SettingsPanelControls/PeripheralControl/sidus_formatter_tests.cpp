// The Sidus command texts per model and motor, and the calibration they are made from.

#include "SettingsPanelControls/PeripheralControl/SidusCommandFormatter.h"
#include "SettingsPanelControls/PeripheralControl/SidusCommandHelper.h"
#include "SidusTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One row runs the same call on both formatters, so the maker takes their common interface. The
// last two fields hold the text expected from the SS109 and from the SS350.
struct TextCase {
    const char* name;
    std::function<QString(const ICommandFormatter&)> make;
    const char* ss109;
    const char* ss350;
};

TEST(SidusFormatter, CommandTextsPerModelAndMotor)
{
    // The folder has to exist before the helper is built, since the calibration is settled when
    // the helper is constructed.
    sidustest::AppFolder folder;  // no calibration file: the built-in calibration
    auto helper = std::make_shared<SidusCommandHelper>();
    SidusSS109CommandFormatter ss109(helper);
    SidusSS350CommandFormatter ss350(helper);
    // In the raw strings \r\n is four characters, a backslash and a letter twice, and not the
    // line-end bytes; the serial worker puts in the real bytes when it sends. Numbers are padded
    // to four digits but not cut to four, so 700 degrees gives the five digits 12058.
    const TextCase cases[] = {
        {"jog+ pan", [](auto& f) { return f.JogForward(0); }, R"(#AMMF0000W\r\n)", R"(/1P0000R\r\n)"},
        {"jog- pan", [](auto& f) { return f.JogBackward(0); }, R"(#AMMB0000W\r\n)", R"(/1D0000R\r\n)"},
        {"stop pan", [](auto& f) { return f.Stop(0); }, R"(#AMST0000W\r\n)", R"(/1T\r\n)"},
        {"stop tilt", [](auto& f) { return f.Stop(1); }, R"($AMST0000W\r\n)", R"(/2T\r\n)"},
        {"move 0 pan", [](auto& f) { return f.MoveToAngle(0, 0.0); }, R"(#AMML4095W\r\n)", R"(/1A4095R\r\n)"},
        {"move -90 tilt", [](auto& f) { return f.MoveToAngle(1, -90.0); }, R"($AMML3072W\r\n)", R"(/2A3072R\r\n)"},
        {"move -315 pan", [](auto& f) { return f.MoveToAngle(0, -315.0); }, R"(#AMML0513W\r\n)", R"(/1A0513R\r\n)"},
        {"move 360 pan", [](auto& f) { return f.MoveToAngle(0, 360.0); }, R"(#AMML8190W\r\n)", R"(/1A8190R\r\n)"},
        {"move -400 pan", [](auto& f) { return f.MoveToAngle(0, -400.0); }, R"(#AMML-454W\r\n)",
         R"(/1A4294966842R\r\n)"},
        {"five digits", [](auto& f) { return f.MoveToAngle(1, 700.0); }, R"($AMML12058W\r\n)", R"(/2A12058R\r\n)"},
        {"query pan", [](auto& f) { return f.QueryAngle(0); }, R"(#AMRL0000R\r\n)", R"(/1?8\r\n)"},
        {"query tilt", [](auto& f) { return f.QueryAngle(1); }, R"($AMRL0000R\r\n)", R"(/2?8\r\n)"},
        {"speed 5", [](auto& f) { return f.SetSpeed(0, 5); }, R"(#AMSP0005W\r\n)", R"(/1V0005R\r\n)"},
        {"query speed", [](auto& f) { return f.QuerySpeed(1); }, R"($AMRS0000R\r\n)", R"(/2?2\r\n)"},
        {"brake on", [](auto& f) { return f.EngageBrake(0); }, R"(#AMBS0000W\r\n)", "Command not Implemented \r\n"},
        {"brake off", [](auto& f) { return f.ReleaseBrake(1); }, R"($AMBR0000W\r\n)", "Command not Implemented \r\n"},
        {"home pan", [](auto& f) { return f.Home(0); }, "No Home for ss109", R"(/1Z10000R\r\n)"},
        {"home tilt", [](auto& f) { return f.Home(1); }, "No Home for ss109", R"(/2Z10000R\r\n)"},
        // Motor 2 is no motor: empty, but for the motor-independent texts.
        {"jog motor 2", [](auto& f) { return f.JogForward(2); }, "", ""},
        {"stop motor 2", [](auto& f) { return f.Stop(2); }, "", ""},
        {"move motor 2", [](auto& f) { return f.MoveToAngle(2, 1.0); }, "", ""},
        {"query motor 2", [](auto& f) { return f.QueryAngle(2); }, "", ""},
        {"brake motor 2", [](auto& f) { return f.EngageBrake(2); }, "", "Command not Implemented \r\n"},
        {"home motor 2", [](auto& f) { return f.Home(2); }, "No Home for ss109", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.make(ss109), QString::fromLatin1(c.ss109)) << c.name;
        EXPECT_EQ(c.make(ss350), QString::fromLatin1(c.ss350)) << c.name;
    }
    // Ten frame characters plus the four of the escaped line end make 14.
    EXPECT_EQ(ss109.JogForward(0).size(), 14);
    // This text ends in a real CR and LF instead: 24 characters plus 2 make 26.
    EXPECT_EQ(QString::fromLatin1(kSidusNotImplementedText).size(), 26);
    // A refusal comes back as an ordinary string, so a caller needs this check to tell it from a
    // command that can go on the line. It has to know both the SS109 home text and the SS350 brake
    // text.
    EXPECT_TRUE(IsUnsupportedSidusCommand(ss109.Home(0)));
    EXPECT_TRUE(IsUnsupportedSidusCommand(ss350.EngageBrake(0)));
    EXPECT_FALSE(IsUnsupportedSidusCommand(ss350.Home(0)));
}

TEST(SidusFormatter, BuiltInCalibrationConversions)
{
    sidustest::AppFolder folder;
    SidusCommandHelper helper;
    EXPECT_EQ(helper.GetRotatorType(), "Unknown");
    EXPECT_EQ(helper.PanAngleToCmd(0.0), 4095);
    // Half a step is added before the fraction is cut: 90 * 11.375 = 1023.75, plus 0.5 is 1024.25,
    // cut to 1024, and 4095 + 1024 = 5119.
    EXPECT_EQ(helper.PanAngleToCmd(90.0), 5119);
    // The half step is added for negative angles too: -1023.75 + 0.5 = -1023.25, cut to -1023,
    // which gives 3072.
    EXPECT_EQ(helper.TiltAngleToCmd(-90.0), 3072);
    EXPECT_EQ(helper.PanAngleToCmd(-1.0), 4085);  // -10.875 truncates toward zero
    EXPECT_EQ(helper.PanAngleToCmd(360.0), 8190);
    // The way back is a plain division, (5119 - 4095) / 11.375, so a move to 90 degrees reads back
    // as about 90.022 and not as 90.
    EXPECT_DOUBLE_EQ(helper.PanCmdToAngle(5119), 90.02197802197803);
    EXPECT_DOUBLE_EQ(helper.TiltCmdToAngle(0), -360.0);
    // The built-in speed multiplier is 1, so speeds pass unchanged both ways.
    EXPECT_EQ(helper.SpeedToCmd(7), 7);
    EXPECT_EQ(helper.CmdToSpeed(7), 7);
}

TEST(SidusFormatter, CalibrationFileIsTakenWholeOrNotAtAll)
{
    // The scale decides whether a file counts at all. A file with a usable scale but no rotator
    // type reports "missing", while a rejected file reports the built-in "Unknown". The last field
    // is the command expected for speed 3.
    struct Case {
        const char* body;
        const char* type;
        int panZero, tiltZero;
        double perDeg;
        int speed3;
    } cases[] = {
        {"pan_motor_zero_deg_cmd=100\ntilt_motor_zero_deg_cmd=200\ncmd_per_deg=10\nrotator_type=SS350\n"
         "speed_cmd_mult=2.5\n",
         "SS350", 100, 200, 10.0, 7},
        // Only the scale: the other keys take their defaults.
        {"cmd_per_deg=2\n", "missing", 0, 0, 2.0, 3},
        // No usable scale: the whole built-in calibration holds.
        {"pan_motor_zero_deg_cmd=100\ncmd_per_deg=0\nrotator_type=SS109\nspeed_cmd_mult=4\n", "Unknown", 4095, 4095,
         11.375, 3},
        {"cmd_per_deg=abc\nrotator_type=SS109\n", "Unknown", 4095, 4095, 11.375, 3},
    };
    for (const Case& c : cases) {
        sidustest::AppFolder folder;
        // The file is written before the helper is built, and a new folder per row keeps one row's
        // calibration out of the next.
        folder.Calibrate(c.body);
        auto helper = std::make_shared<SidusCommandHelper>();
        EXPECT_EQ(helper->GetRotatorType(), c.type) << c.body;
        EXPECT_EQ(helper->GetPanZero(), c.panZero) << c.body;
        EXPECT_EQ(helper->GetTiltZero(), c.tiltZero) << c.body;
        EXPECT_DOUBLE_EQ(helper->GetCmdPerDeg(), c.perDeg) << c.body;
        // Speeds are cut without the half step that angles get: 3 * 2.5 = 7.5 gives 7, not 8.
        EXPECT_EQ(helper->SpeedToCmd(3), c.speed3) << c.body;
    }
    sidustest::AppFolder folder;
    folder.Calibrate("cmd_per_deg=1\nspeed_cmd_mult=2.5\n");
    auto helper = std::make_shared<SidusCommandHelper>();
    EXPECT_EQ(SidusSS350CommandFormatter(helper).SetSpeed(0, 3), R"(/1V0007R\r\n)");
    EXPECT_EQ(SidusSS109CommandFormatter(helper).SetSpeed(0, 3), R"(#AMSP0003W\r\n)");  // no multiplier
    // Dividing cuts as well: 7 / 2.5 = 2.8 gives 2, so speed 3 does not survive the round trip
    // with this multiplier.
    EXPECT_EQ(helper->CmdToSpeed(7), 2);
}

}  // namespace
