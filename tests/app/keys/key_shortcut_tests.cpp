// The key tables of the three modes, driven through a QMainWindow with the handler installed.

#include "app/KeyShortcutHandler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace zelk_gui_facade;

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "app_keys_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// A sub-facade that keeps its values and writes each call as "Name(value)".
class FakeTarget : public KeyShortcutTarget {
public:
    std::vector<std::string> calls;
    bool recording = false;
    double upper = 10, lower = 100, angle = 90, gain = 5, brightness = 1.0, contrast = 0.5, gamma = 1.0,
           tvgGain = 20;
    Pulse pulse{400, 60, 200, 7, {200, 400, 700}};
    QStringList quick{QStringLiteral("Harbour"), QStringLiteral("Deep")};

    void Call(const std::string& name, const std::string& arg = {}) { calls.push_back(name + "(" + arg + ")"); }
    static std::string N(double v)
    {
        return QString::number(v, 'g', 10).toStdString();
    }

    bool IsRecording() override { return recording; }
    void SetPlaying(bool p) override { Call("SetPlaying", p ? "true" : "false"); }
    void SetRecording(bool on) override { Call("SetRecording", on ? "true" : "false"); }
    double GetUpperFilter() override { return upper; }
    void ChangeUpperFilter(double v) override { Call("ChangeUpperFilter", N(v)); }
    double GetLowerFilter() override { return lower; }
    void ChangeLowerFilter(double v) override { Call("ChangeLowerFilter", N(v)); }
    double GetOpeningAngle() override { return angle; }
    void ChangeOpeningAngle(double v) override { Call("ChangeOpeningAngle", N(v)); }
    double GetGain() override { return gain; }
    void SetGain(double v) override { Call("SetGain", N(v)); }
    void SetAutoGain(bool on) override { Call("SetAutoGain", on ? "true" : "false"); }
    double GetBrightness() override { return brightness; }
    double GetContrast() override { return contrast; }
    void SetBrightnessContrast(double b, double c) override { Call("SetBrightnessContrast", N(b) + "," + N(c)); }
    void SetShowSettings(bool s) override { Call("SetShowSettings", s ? "true" : "false"); }
    double GetGamma() override { return gamma; }
    void SetGammaCorrection(double g) override { Call("SetGammaCorrection", N(g)); }
    void SetColorMap(const QString& name) override { Call("SetColorMap", name.toStdString()); }
    double GetTvgGain() override { return tvgGain; }
    void SetTvgGain(double g) override { Call("SetTvgGain", N(g)); }
    void EnableTimeTrace(bool on) override { Call("EnableTimeTrace", on ? "true" : "false"); }
    Pulse GetTxPulseParameters() override { return pulse; }
    void SetFrequency(double f) override { Call("SetFrequency", N(f)); }
    void SetBandwidth(double b) override { Call("SetBandwidth", N(b)); }
    void SetSweepTime(double s) override { Call("SetSweepTime", N(s)); }
    void SetPulseAmplitude(int a) override { Call("SetPulseAmplitude", std::to_string(a)); }
    void ApplyFactory() override { Call("ApplyFactory"); }
    void ApplyPredefined(const QString& name) override { Call("ApplyPredefined", name.toStdString()); }
    QStringList GetQuickButtons() override { return quick; }
    void RequestLoadDialog() override { Call("RequestLoadDialog"); }
};

enum Mode { Bathy, Fwd, Playback };

class FakeFacade : public KeyShortcutFacade {
public:
    Mode mode = Bathy;
    bool hasTarget = true;
    std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();

    int GetCurrentProtegeId() override { return 3; }
    std::shared_ptr<KeyShortcutTarget> GetBathyVeduru(int id) override { return Pick(id, Bathy); }
    std::shared_ptr<KeyShortcutTarget> GetFWDVeduru(int id) override { return Pick(id, Fwd); }
    std::shared_ptr<KeyShortcutTarget> GetPlaybackVeduru(int id) override { return Pick(id, Playback); }

private:
    std::shared_ptr<KeyShortcutTarget> Pick(int id, Mode m)
    {
        return id == 3 && hasTarget && mode == m ? target : nullptr;
    }
};

// A window that counts the key presses normal key processing brings it.
class Window : public QMainWindow {
public:
    int presses = 0;

protected:
    // QTest presses the modifier keys too: those are not counted.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            ++presses;
        QMainWindow::keyPressEvent(e);
    }
};

class KeyShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        facade = std::make_shared<FakeFacade>();
        window = std::make_unique<Window>();
        window->installEventFilter(new KeyShortcutHandler(facade, window.get()));
    }

    // Presses the key; true when the handler consumed it.
    bool Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        facade->target->calls.clear();
        const int before = window->presses;
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
        return window->presses == before;
    }

    std::shared_ptr<FakeFacade> facade;
    std::unique_ptr<Window> window;
};

struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    // The call each mode makes; "-" not handled, "" handled without a call.
    const char* bathy;
    const char* fwd;
    const char* playback;
};

const Qt::KeyboardModifiers NoMod = Qt::NoModifier, Shift = Qt::ShiftModifier, Ctrl = Qt::ControlModifier,
                            Alt = Qt::AltModifier, Keypad = Qt::KeypadModifier;

// With the fake's values: upper 10, lower 100, angle 90, gain 5, brightness factor 1 (playback:
// 1 dB), contrast 0.5, gamma 1, TVG gain 20, frequency 400 of 200/400/700, bandwidth 60, sweep
// 200, amplitude 7, quick presets Harbour and Deep; not recording.
const Row kRows[] = {
    {Qt::Key_Q, NoMod, "SetPlaying(true)", "SetPlaying(true)", "-"},
    {Qt::Key_W, NoMod, "SetPlaying(false)", "SetPlaying(false)", "-"},
    {Qt::Key_X, NoMod, "SetRecording(true)", "SetRecording(true)", "-"},
    {Qt::Key_C, NoMod, "", "", "-"},
    {Qt::Key_E, NoMod, "ChangeUpperFilter(11)", "ChangeUpperFilter(11)", "-"},
    {Qt::Key_D, NoMod, "ChangeUpperFilter(9)", "ChangeUpperFilter(9)", "-"},
    {Qt::Key_E, Shift, "SetBrightnessContrast(1.122018454,0.5)", "SetBrightnessContrast(1.122018454,0.5)",
     "SetBrightnessContrast(2,0.5)"},
    {Qt::Key_D, Shift, "SetBrightnessContrast(0.8912509381,0.5)", "SetBrightnessContrast(0.8912509381,0.5)",
     "SetBrightnessContrast(0,0.5)"},
    {Qt::Key_R, NoMod, "ChangeLowerFilter(120)", "ChangeLowerFilter(120)", "-"},
    {Qt::Key_F, NoMod, "ChangeLowerFilter(80)", "ChangeLowerFilter(80)", "-"},
    {Qt::Key_R, Shift, "SetGammaCorrection(1.25)", "SetGammaCorrection(1.25)", "SetGammaCorrection(1.25)"},
    {Qt::Key_F, Shift, "SetGammaCorrection(0.75)", "SetGammaCorrection(0.75)", "SetGammaCorrection(0.75)"},
    {Qt::Key_R, Ctrl, "ApplyFactory()", "ApplyFactory()", "-"},
    {Qt::Key_A, NoMod, "ChangeOpeningAngle(100)", "ChangeOpeningAngle(100)", "-"},
    {Qt::Key_S, NoMod, "ChangeOpeningAngle(80)", "ChangeOpeningAngle(80)", "-"},
    {Qt::Key_Z, NoMod, "SetFrequency(700)", "SetFrequency(700)", "-"},
    {Qt::Key_T, NoMod, "SetBandwidth(70)", "SetBandwidth(70)", "-"},
    {Qt::Key_G, NoMod, "SetBandwidth(50)", "SetBandwidth(50)", "-"},
    {Qt::Key_T, Shift, "SetTvgGain(21)", "SetTvgGain(21)", "SetTvgGain(21)"},
    {Qt::Key_G, Shift, "SetTvgGain(19)", "SetTvgGain(19)", "SetTvgGain(19)"},
    {Qt::Key_Y, NoMod, "SetSweepTime(250)", "SetSweepTime(250)", "-"},
    {Qt::Key_H, NoMod, "SetSweepTime(150)", "SetSweepTime(150)", "-"},
    {Qt::Key_I, NoMod, "SetPulseAmplitude(8)", "SetPulseAmplitude(8)", "-"},
    {Qt::Key_K, NoMod, "SetPulseAmplitude(6)", "SetPulseAmplitude(6)", "-"},
    {Qt::Key_M, NoMod, "-", "SetAutoGain(true)", "-"},
    {Qt::Key_N, NoMod, "-", "SetAutoGain(false)", "-"},
    {Qt::Key_U, NoMod, "-", "SetGain(6)", "-"},
    {Qt::Key_J, NoMod, "-", "SetGain(4)", "-"},
    {Qt::Key_F1, NoMod, "EnableTimeTrace(true)", "EnableTimeTrace(true)", "EnableTimeTrace(true)"},
    {Qt::Key_F2, NoMod, "SetShowSettings(true)", "SetShowSettings(true)", "SetShowSettings(true)"},
    {Qt::Key_F3, NoMod, "RequestLoadDialog()", "RequestLoadDialog()", "-"},
    {Qt::Key_F4, NoMod, "EnableTimeTrace(false)", "EnableTimeTrace(false)", "EnableTimeTrace(false)"},
    {Qt::Key_F5, NoMod, "SetShowSettings(false)", "SetShowSettings(false)", "SetShowSettings(false)"},
    {Qt::Key_V, NoMod, "SetColorMap(rust1)", "SetColorMap(rust1)", "SetColorMap(rust1)"},
    {Qt::Key_B, NoMod, "SetColorMap(blue_to_yellow)", "SetColorMap(blue_to_yellow)",
     "SetColorMap(blue_to_yellow)"},
    {Qt::Key_1, Alt, "ApplyPredefined(Harbour)", "ApplyPredefined(Harbour)", "-"},
    {Qt::Key_2, Alt, "ApplyPredefined(Deep)", "ApplyPredefined(Deep)", "-"},
    {Qt::Key_3, Alt, "", "", "-"},
    // Only the exact modifier set matches.
    {Qt::Key_Q, Shift, "-", "-", "-"},
    {Qt::Key_Q, Keypad, "-", "-", "-"},
    {Qt::Key_E, Ctrl, "-", "-", "-"},
    {Qt::Key_V, Alt, "-", "-", "-"},
    {Qt::Key_R, Ctrl | Shift, "-", "-", "-"},
    {Qt::Key_1, NoMod, "-", "-", "-"},
    {Qt::Key_6, Alt, "-", "-", "-"},
    {Qt::Key_L, NoMod, "-", "-", "-"},
};

TEST_F(KeyShortcutTest, KeyTableOfEachMode)
{
    for (Mode mode : {Bathy, Fwd, Playback}) {
        facade->mode = mode;
        for (const Row& row : kRows) {
            const char* expected = mode == Bathy ? row.bathy : mode == Fwd ? row.fwd : row.playback;
            const bool handled = Press(row.key, row.modifiers);
            const std::string what = "mode " + std::to_string(mode) + " key " +
                                     QKeySequence(row.key | int(row.modifiers)).toString().toStdString();
            if (std::string(expected) == "-") {
                EXPECT_FALSE(handled) << what;
                EXPECT_TRUE(facade->target->calls.empty()) << what;
            } else {
                EXPECT_TRUE(handled) << what;
                const std::vector<std::string> calls =
                    *expected ? std::vector<std::string>{expected} : std::vector<std::string>{};
                EXPECT_EQ(facade->target->calls, calls) << what;
            }
        }
    }
}

TEST_F(KeyShortcutTest, RecordingGuardsStopAndStop)
{
    for (Mode mode : {Bathy, Fwd}) {
        facade->mode = mode;
        facade->target->recording = true;
        EXPECT_TRUE(Press(Qt::Key_W));  // consumed, still pinging
        EXPECT_TRUE(facade->target->calls.empty());
        EXPECT_TRUE(Press(Qt::Key_C));
        EXPECT_EQ(facade->target->calls, std::vector<std::string>{"SetRecording(false)"});
        facade->target->recording = false;
    }
}

TEST_F(KeyShortcutTest, NextFrequency)
{
    struct Case {
        double current;
        std::vector<int> list;
        const char* sent;  // null: not handled
    };
    const Case cases[] = {
        {700, {200, 400, 700}, "SetFrequency(200)"}, {550, {200, 400, 700}, "SetFrequency(200)"},
        {200, {200, 400, 700}, "SetFrequency(400)"}, {400.5, {200, 400, 700}, "SetFrequency(200)"},
        {400, {400}, "SetFrequency(400)"},           {400, {}, nullptr},
    };
    for (const Case& c : cases) {
        facade->target->pulse.frequency = c.current;
        facade->target->pulse.frequencies = c.list;
        const bool handled = Press(Qt::Key_Z);
        EXPECT_EQ(handled, c.sent != nullptr) << c.current;
        const std::vector<std::string> sent = c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{};
        EXPECT_EQ(facade->target->calls, sent) << c.current;
    }
}

TEST_F(KeyShortcutTest, DisplayStepsStayWithinTheControlsRanges)
{
    FakeTarget& t = *facade->target;
    struct Case {
        Mode mode;
        int key;
        Qt::KeyboardModifiers modifiers;
        double gamma, brightness;
        const char* sent;
    };
    const Case cases[] = {
        {Bathy, Qt::Key_F, Shift, 0.25, 1, "SetGammaCorrection(0.25)"},
        {Bathy, Qt::Key_F, Shift, 0.4, 1, "SetGammaCorrection(0.25)"},
        {Playback, Qt::Key_R, Shift, 4.0, 1, "SetGammaCorrection(4)"},
        {Fwd, Qt::Key_E, Shift, 1, 100000, "SetBrightnessContrast(100000,0.5)"},
        {Bathy, Qt::Key_D, Shift, 1, std::pow(10.0, -1.5), "SetBrightnessContrast(0.0316227766,0.5)"},
        {Bathy, Qt::Key_E, Shift, 1, 0.0, "SetBrightnessContrast(0.0316227766,0.5)"},
        {Playback, Qt::Key_E, Shift, 1, 100, "SetBrightnessContrast(100,0.5)"},
        {Playback, Qt::Key_D, Shift, 1, -30, "SetBrightnessContrast(-30,0.5)"},
    };
    for (const Case& c : cases) {
        facade->mode = c.mode;
        t.gamma = c.gamma;
        t.brightness = c.brightness;
        EXPECT_TRUE(Press(c.key, c.modifiers)) << c.sent;
        EXPECT_EQ(t.calls, std::vector<std::string>{c.sent});
    }
}

TEST_F(KeyShortcutTest, NoSubFacadeOrNoFacadeLeavesEveryKeyAlone)
{
    facade->hasTarget = false;
    EXPECT_FALSE(Press(Qt::Key_Q));
    EXPECT_FALSE(Press(Qt::Key_F1));
    facade->hasTarget = true;
    std::shared_ptr<FakeTarget> target = facade->target;
    facade.reset();  // the handler held it only weakly
    const int before = window->presses;
    QTest::keyClick(window.get(), Qt::Key_Q);
    EXPECT_EQ(window->presses, before + 1);
    EXPECT_TRUE(target->calls.empty());
}

}  // namespace
