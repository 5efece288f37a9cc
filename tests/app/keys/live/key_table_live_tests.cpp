// The key tables as the program installs them: a KeyShortcutHandler over a real Veduru on a plain
// QMainWindow, a kestro head on 127.0.0.1 connected through a connection request (bathymetric,
// then forward-looking), and a recording made by the bathymetric run opened for playback. What the
// head got is read back by a command client of its own; what the display got, from the facade's
// records.

#include "app/KeyShortcutHandler.h"
#include "facade/FWDVeduru.h"
#include "facade/PlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/live/FWDFixture.h"
#include "facade/live/HeadQuery.h"
#include "machines/RecordedDataMachine.h"
#include "services/FilePath.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace zelk_gui_facade;

namespace {

enum Mode { BathyMode, FwdMode, PlaybackMode };
const char* const kModeNames[] = {"bathymetric", "forward-looking", "playback"};

// What the head reports, and what the focused sub-facade's records say.
struct Snapshot {
    // Head: set_tx (kHz, kHz, amplitude, µs), opening_angle (degrees), set_gain (dB).
    double frequency = NAN, bandwidth = NAN, amplitude = NAN, sweepTime = NAN, sector = NAN, gain = NAN;
    // Records.
    std::vector<int> frequencies;
    double txBandwidth = 0, txAmplitude = 0, txSweepTime = 0;
    double upper = 0, lower = 0, openingAngle = 0, recordGain = 0;
    double brightness = 0, contrast = 0;  // live: factor and fraction; playback: dB and percent
    double gamma = 0, tvgGain = 0;
    QString colorMap;
    bool timeTrace = false, showSettings = false, autoGain = false, recording = false;

    void SetTx(const TXState& tx)
    {
        frequencies = tx.frequencyPresets;
        txBandwidth = tx.bandwidth;
        txAmplitude = tx.pulseAmplitude;
        txSweepTime = tx.sweepTime;
    }
};

// The sub-facade in focus, as the test reads and sets it.
struct Focus {
    Mode mode = BathyMode;
    std::shared_ptr<Veduru> veduru;
    std::shared_ptr<BathyVeduru> bathy;
    std::shared_ptr<FWDVeduru> fwd;
    std::shared_ptr<PlaybackVeduru> playback;
    HeadQuery* head = nullptr;

    SonarDataMachine* Machine() const
    {
        if (bathy)
            return bathy->GetHeads().front().machine.get();
        return fwd ? fwd->GetMachine().get() : nullptr;
    }
    IVeduruSignals* Signals() const
    {
        if (bathy)
            return bathy.get();
        if (fwd)
            return fwd.get();
        return playback.get();
    }
    Snapshot Take() const
    {
        QCoreApplication::processEvents();
        Snapshot s;
        if (head && mode != PlaybackMode) {
            const QList<double> tx = head->Ask(QStringLiteral("set_tx"));
            if (tx.size() >= 4) {
                s.frequency = tx[0];
                s.bandwidth = tx[1];
                s.amplitude = tx[2];
                s.sweepTime = tx[3];
            }
            s.sector = head->Ask(QStringLiteral("opening_angle")).value(0, NAN);
            s.gain = head->Ask(QStringLiteral("set_gain")).value(0, NAN);
        }
        OptionsSettings options;
        TVGSettings tvg;
        TimeTraceSettings trace;
        if (bathy) {
            const BathyState b = bathy->GetBathyState();
            s.SetTx(bathy->GetTXState());
            s.upper = b.gateStart;
            s.lower = b.gateStop;
            s.openingAngle = b.openingAngle;
            s.brightness = b.brightness;
            s.contrast = b.contrast;
            s.recording = b.recording;
            options = bathy->GetOptions();
            tvg = bathy->GetTVGSettings();
            trace = bathy->GetTimeTraceSettings();
        } else if (fwd) {
            const FWDState f = fwd->GetFWDState();
            s.SetTx(fwd->GetTXState());
            s.upper = f.startRange;
            s.lower = f.stopRange;
            s.openingAngle = f.viewingSector;
            s.recordGain = f.gain;
            s.autoGain = f.autoGain;
            s.brightness = f.brightness;
            s.contrast = f.contrast;
            s.recording = f.recording;
            options = fwd->GetOptions();
            tvg = fwd->GetTVGSettings();
            trace = fwd->GetTimeTraceSettings();
        } else {
            const PlaybackInfo p = playback->GetPlaybackInfo();
            s.brightness = p.brightnessDb;
            s.contrast = p.contrastPercent;
            options = playback->GetOptions();
            tvg = playback->GetTVGSettings();
            trace = playback->GetTimeTraceSettings();
        }
        s.gamma = options.gamma;
        s.colorMap = options.colorMap;
        s.tvgGain = tvg.gain;
        s.timeTrace = trace.enabled;
        s.showSettings = veduru->GetCurrentProtege().showSettingsDock;
        return s;
    }
    void SetFrequency(double f) const { bathy ? bathy->SetFrequency(f) : fwd->SetFrequency(f); }
    void SetGamma(double g) const
    {
        bathy ? bathy->SetGamma(g) : fwd ? fwd->SetGamma(g) : playback->SetGamma(g);
    }
    void SetBrightness(double b) const
    {
        const Snapshot s = Take();
        if (bathy)
            bathy->SetBrightnessContrast(b, s.contrast);
        else if (fwd)
            fwd->SetBrightnessContrast(b, s.contrast);
        else
            playback->SetBrightnessContrast(b, s.contrast);
    }
    // Waits until the machine thread has run what is queued and its signals are delivered.
    void Flush() const
    {
        QObject* machine = Machine();
        if (!machine && playback)
            machine = playback->GetPrimaryMachine().get();
        for (int round = 0; round < 3; ++round) {
            if (machine)
                QMetaObject::invokeMethod(machine, [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
};

bool Near(double a, double b, double tolerance = 1e-6) { return std::abs(a - b) <= tolerance; }

// Counts the presses that normal key processing brings (QTest's own modifier presses left out).
class Window : public QMainWindow {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control && e->key() != Qt::Key_Alt)
            ++presses;
        QMainWindow::keyPressEvent(e);
    }
};

using Check = std::function<bool(const Snapshot& before, const Snapshot& after)>;

struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* modes;  // the modes that handle it: 'b'athymetric, 'f'orward-looking, 'p'layback
    // What follows in a mode that handles it; waited for. Null: nothing to read back.
    std::function<Check(Mode)> follows;
    // Run before the press (a value to step from, a state to be in).
    std::function<void(const Focus&)> prepare = nullptr;
    // Head commands the press may send: false for a press that must send none.
    bool sends = true;
};

const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                            alt = Qt::AltModifier;

std::function<Check(Mode)> Same(Check check)
{
    return [check](Mode) { return check; };
}

// The live brightness factor one decibel up, and the bounds of the steps. The machines keep the
// display values in single precision.
const double kDb = 1.1220185;
const double kMinFactor = std::pow(10.0, -1.5), kMaxFactor = 1e5;

// Frequencies of the record's list.
// Entry i of the record's frequency list, counted from its end when negative.
int Entry(const Snapshot& s, int i)
{
    return s.frequencies.at(size_t(i < 0 ? int(s.frequencies.size()) + i : i));
}

// A value after the press that is a value before it plus the step.
std::function<Check(Mode)> Steps(double Snapshot::*after, double Snapshot::*before, double step,
                                 double tolerance = 1e-6)
{
    return Same([=](const Snapshot& b, const Snapshot& a) { return Near(a.*after, b.*before + step, tolerance); });
}

std::function<Check(Mode)> Becomes(bool Snapshot::*flag, bool value)
{
    return Same([=](const Snapshot&, const Snapshot& a) { return a.*flag == value; });
}

// One decibel up or down: the live factor times or over 10^0.05, the played decibels plus or
// minus 1; the contrast unchanged.
std::function<Check(Mode)> OneDecibel(int direction)
{
    return [direction](Mode m) -> Check {
        return [=](const Snapshot& b, const Snapshot& a) {
            const double expected =
                m == PlaybackMode ? b.brightness + direction : b.brightness * std::pow(kDb, direction);
            return Near(a.brightness, expected, 1e-6 * std::max(1.0, std::abs(expected))) &&
                   a.contrast == b.contrast;
        };
    };
}

// The brightness at a bound: a live factor, or played decibels.
std::function<Check(Mode)> BrightnessAt(double liveFactor, double playbackDb)
{
    return [=](Mode m) -> Check {
        const double bound = m == PlaybackMode ? playbackDb : liveFactor;
        return [=](const Snapshot&, const Snapshot& a) { return Near(a.brightness, bound, 1e-6 * std::abs(bound)); };
    };
}

std::function<Check(Mode)> ColourMap(const char* name)
{
    return Same([=](const Snapshot&, const Snapshot& a) { return a.colorMap == name; });
}

std::vector<Row> KeyTable(int* predefinedDialogs)
{
    const auto headFrequency = [](std::function<int(const Snapshot&)> expected) {
        return Same([expected](const Snapshot& b, const Snapshot& a) { return Near(a.frequency, expected(b)); });
    };
    const auto setFrequency = [](std::function<double(const Snapshot&)> value) {
        return [value](const Focus& f) {
            const double v = value(f.Take());
            f.SetFrequency(v);
            EXPECT_TRUE(WaitUntil([&] { return Near(f.Take().frequency, v); })) << "frequency " << v << " not set";
        };
    };
    const auto setGamma = [](double g) {
        return [g](const Focus& f) {
            f.SetGamma(g);
            EXPECT_TRUE(WaitUntil([&] { return Near(f.Take().gamma, g); })) << "gamma " << g << " not set";
        };
    };
    const auto setBrightness = [](double live, double playbackDb) {
        return [=](const Focus& f) {
            const double b = f.mode == PlaybackMode ? playbackDb : live;
            f.SetBrightness(b);
            EXPECT_TRUE(WaitUntil([&] { return Near(f.Take().brightness, b, 1e-6 * std::abs(b)); }))
                << "brightness " << b << " not set";
        };
    };
    const auto waitForPings = [](const Focus& f) {
        SonarDataMachine* m = f.Machine();
        const uint64_t first = m->GetCurrentPingTime().second;
        EXPECT_TRUE(WaitUntil([&] { return m->GetCurrentPingTime().second > first + 1; }, 20000)) << "no pings";
    };
    // A forward-looking head stays off when "on" came before its data links were open.
    const auto powerOn = [](const Focus& f) {
        if (f.fwd) {
            EXPECT_TRUE(PowerOn(f.Machine()));
        }
    };
    return {
        // Pinging and recording, in this order: W while recording is consumed and pinging goes
        // on; C while not recording does nothing.
        {Qt::Key_Q, none, "bf", nullptr},
        {Qt::Key_X, none, "bf", Becomes(&Snapshot::recording, true), powerOn},
        {Qt::Key_W, none, "bf", Becomes(&Snapshot::recording, true), waitForPings, false},
        {Qt::Key_C, none, "bf", Becomes(&Snapshot::recording, false)},
        {Qt::Key_C, none, "bf", Becomes(&Snapshot::recording, false), nullptr, false},
        {Qt::Key_W, none, "bf", nullptr},
        // Head side, read back from the head; each steps from the record.
        {Qt::Key_A, none, "bf", Steps(&Snapshot::sector, &Snapshot::openingAngle, 10, 0.05)},
        {Qt::Key_S, none, "bf", Steps(&Snapshot::sector, &Snapshot::openingAngle, -10, 0.05)},
        {Qt::Key_G, none, "bf", Steps(&Snapshot::bandwidth, &Snapshot::txBandwidth, -10, 0.005)},
        {Qt::Key_T, none, "bf", Steps(&Snapshot::bandwidth, &Snapshot::txBandwidth, 10, 0.005)},
        {Qt::Key_Y, none, "bf", Steps(&Snapshot::sweepTime, &Snapshot::txSweepTime, 50, 0.05)},
        {Qt::Key_H, none, "bf", Steps(&Snapshot::sweepTime, &Snapshot::txSweepTime, -50, 0.05)},
        {Qt::Key_K, none, "bf", Steps(&Snapshot::amplitude, &Snapshot::txAmplitude, -1)},
        {Qt::Key_I, none, "bf", Steps(&Snapshot::amplitude, &Snapshot::txAmplitude, 1)},
        // Z: the entry after the current frequency; after the last, or off the list, the first.
        {Qt::Key_Z, none, "bf", headFrequency([](const Snapshot& b) { return Entry(b, 0); }),
         setFrequency([](const Snapshot& s) { return Entry(s, -1); })},
        {Qt::Key_Z, none, "bf", headFrequency([](const Snapshot& b) { return Entry(b, -1); }),
         setFrequency([](const Snapshot& s) { return Entry(s, -2); })},
        {Qt::Key_Z, none, "bf", headFrequency([](const Snapshot& b) { return Entry(b, 0); }),
         setFrequency([](const Snapshot& s) { return (Entry(s, 0) + Entry(s, 1)) / 2.0; })},
        {Qt::Key_Z, none, "bf", headFrequency([](const Snapshot& b) { return Entry(b, 1); })},
        {Qt::Key_U, none, "f", Steps(&Snapshot::gain, &Snapshot::recordGain, 1, 0.5)},
        {Qt::Key_J, none, "f", Steps(&Snapshot::gain, &Snapshot::recordGain, -1, 0.5)},
        {Qt::Key_M, none, "f", Becomes(&Snapshot::autoGain, true)},
        {Qt::Key_N, none, "f", Becomes(&Snapshot::autoGain, false)},
        // Gates: the head's answer comes back into the record.
        {Qt::Key_E, none, "bf", Steps(&Snapshot::upper, &Snapshot::upper, 1)},
        {Qt::Key_D, none, "bf", Steps(&Snapshot::upper, &Snapshot::upper, -1)},
        {Qt::Key_R, none, "bf", Steps(&Snapshot::lower, &Snapshot::lower, 20)},
        {Qt::Key_F, none, "bf", Steps(&Snapshot::lower, &Snapshot::lower, -20)},
        // Display side: the records.
        {Qt::Key_E, shift, "bfp", OneDecibel(1), nullptr, false},
        {Qt::Key_D, shift, "bfp", OneDecibel(-1), nullptr, false},
        // The steps stay within the controls' ranges: brightness −30 to 100 dB, gamma 0.25 to 4.
        {Qt::Key_E, shift, "bfp", BrightnessAt(kMaxFactor, 100), setBrightness(kMaxFactor / 1.05, 99.5), false},
        {Qt::Key_D, shift, "bfp", BrightnessAt(kMinFactor, -30), setBrightness(kMinFactor * 1.05, -29.5), false},
        {Qt::Key_R, shift, "bfp", Steps(&Snapshot::gamma, &Snapshot::gamma, 0.25), setGamma(1.0), false},
        {Qt::Key_F, shift, "bfp", Steps(&Snapshot::gamma, &Snapshot::gamma, -0.25), nullptr, false},
        {Qt::Key_F, shift, "bfp", Same([](const Snapshot&, const Snapshot& a) { return Near(a.gamma, 0.25); }),
         setGamma(0.4), false},
        {Qt::Key_R, shift, "bfp", Same([](const Snapshot&, const Snapshot& a) { return Near(a.gamma, 4.0); }),
         setGamma(3.9), false},
        {Qt::Key_T, shift, "bfp", Steps(&Snapshot::tvgGain, &Snapshot::tvgGain, 1), nullptr, false},
        {Qt::Key_G, shift, "bfp", Steps(&Snapshot::tvgGain, &Snapshot::tvgGain, -1), nullptr, false},
        {Qt::Key_V, none, "bfp", ColourMap("rust1"), nullptr, false},
        {Qt::Key_B, none, "bfp", ColourMap("blue_to_yellow"), nullptr, false},
        {Qt::Key_F1, none, "bfp", Becomes(&Snapshot::timeTrace, true)},
        {Qt::Key_F4, none, "bfp", Becomes(&Snapshot::timeTrace, false)},
        {Qt::Key_F5, none, "bfp", Becomes(&Snapshot::showSettings, false), nullptr, false},
        {Qt::Key_F2, none, "bfp", Becomes(&Snapshot::showSettings, true), nullptr, false},
        // Named configurations: the load dialog is asked for through the facade's signal.
        {Qt::Key_F3, none, "bf",
         [predefinedDialogs](Mode) -> Check {
             const int before = *predefinedDialogs;
             return [=](const Snapshot&, const Snapshot&) { return *predefinedDialogs == before + 1; };
         },
         nullptr, false},
        // Fewer quick presets than the key's number (none yet): consumed, nothing applied.
        {Qt::Key_1, alt, "bf", nullptr, nullptr, false},
        // Not in the tables: normal key processing gets them.
        {Qt::Key_Q, shift, "", nullptr},
        {Qt::Key_Q, Qt::KeypadModifier, "", nullptr},
        {Qt::Key_E, ctrl, "", nullptr},
        {Qt::Key_V, alt, "", nullptr},
        {Qt::Key_R, ctrl | shift, "", nullptr},
        {Qt::Key_1, none, "", nullptr},
        {Qt::Key_6, alt, "", nullptr},
        {Qt::Key_L, none, "", nullptr},
    };
}

class KeyTableOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        SetRecordingArea(area.path());
        veduru = std::make_shared<Veduru>();
        window.installEventFilter(new KeyShortcutHandler(veduru, &window));
    }
    void TearDown() override
    {
        focus = Focus();
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
    }

    // Connects the head on 127.0.0.1 through the facade core; its sub-facade is then in focus.
    void ConnectHead(const std::shared_ptr<SonarInfo>& info)
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(info);
        veduru->Connect(request);
        const int id = veduru->GetCurrentProtege().id;
        focus.veduru = veduru;
        focus.bathy = veduru->GetBathyVeduru(id);
        focus.fwd = veduru->GetFWDVeduru(id);
        focus.mode = focus.bathy ? BathyMode : FwdMode;
        ASSERT_TRUE(focus.bathy || focus.fwd);
        ASSERT_TRUE(WaitUntil([&] {
            return focus.bathy ? focus.bathy->GetBathyState().controlsEnabled
                               : focus.fwd->GetFWDState().controlsEnabled;
        }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return focus.Machine()->IsConnected(); }, 30000));
        QObject::connect(focus.Machine(), &SonarDataMachine::SendingCommand, &context,
                         [this](QString c) { commands << c; });
        ASSERT_TRUE(query.Open("127.0.0.1"));
        focus.head = &query;
        Watch();
        focus.Flush();
    }
    void Watch()
    {
        QObject::connect(focus.Signals(), &IVeduruSignals::PredefinedChanged, &context, [this](PredefinedHint h) {
            if (h.bits == PredefinedHint::DialogRequested)
                ++predefinedDialogs;
        });
    }

    // Runs every row of the table in the focused mode.
    void RunTable()
    {
        const char letter = "bfp"[focus.mode];
        for (const Row& r : KeyTable(&predefinedDialogs)) {
            const std::string what = std::string(kModeNames[focus.mode]) + " " +
                                     QKeySequence(r.key | int(r.modifiers)).toString().toStdString();
            const bool handles = std::strchr(r.modes, letter) != nullptr;
            if (r.prepare && handles)
                r.prepare(focus);
            focus.Flush();
            const Snapshot before = focus.Take();
            const Check follows = handles && r.follows ? r.follows(focus.mode) : Check();
            const int presses = window.presses;
            const int from = commands.size();
            QTest::keyClick(&window, Qt::Key(r.key), r.modifiers);
            focus.Flush();
            EXPECT_EQ(window.presses == presses, handles) << what;
            const QStringList sent = commands.mid(from);
            if (!handles || !r.sends) {
                EXPECT_TRUE(sent.isEmpty()) << what << ": " << sent.join(" | ").toStdString();
            }
            if (follows) {
                EXPECT_TRUE(WaitUntil([&] { return follows(before, focus.Take()); }, 20000))
                    << what << " not followed; sent " << sent.join(" | ").toStdString();
            }
            if (r.key == Qt::Key_Q && handles) {
                EXPECT_TRUE(sent.contains("on")) << what << ": " << sent.join(" | ").toStdString();
            }
            if (r.key == Qt::Key_W && handles && r.sends) {
                EXPECT_TRUE(sent.contains("off")) << what << ": " << sent.join(" | ").toStdString();
            }
        }
    }

    // Two quick presets of different sectors: Alt+1 and Alt+2 apply them, Alt+3 nothing.
    void RunQuickPresets(PredefinedVeduru& predefined, const std::function<void(double)>& setSector)
    {
        for (const auto& [name, sector] : {std::pair<QString, double>{"Harbour", 60}, {"Deep", 100}}) {
            setSector(sector);
            ASSERT_TRUE(WaitUntil([&] { return Near(focus.Take().sector, sector, 0.05); })) << name.toStdString();
            focus.Flush();
            predefined.CreatePredefined(name);
            focus.Flush();
        }
        predefined.SetVisibleButtons({"Harbour", "Deep"});
        setSector(80);
        ASSERT_TRUE(WaitUntil([&] { return Near(focus.Take().sector, 80, 0.05); }));
        for (const auto& [key, sector] : {std::pair<int, double>{Qt::Key_1, 60}, {Qt::Key_2, 100}, {Qt::Key_3, 100}}) {
            focus.Flush();
            const int presses = window.presses;
            const int from = commands.size();
            QTest::keyClick(&window, Qt::Key(key), alt);
            focus.Flush();
            EXPECT_EQ(window.presses, presses) << "Alt+" << key - Qt::Key_0;
            if (key == Qt::Key_3) {
                EXPECT_TRUE(commands.mid(from).isEmpty())
                    << "Alt+3 sent " << commands.mid(from).join(" | ").toStdString();
            }
            EXPECT_TRUE(WaitUntil([&] { return Near(focus.Take().sector, sector, 0.05); }))
                << "Alt+" << key - Qt::Key_0 << ": sector " << focus.Take().sector;
        }
        // Ctrl+R: the factory settings go to the head.
        const int from = commands.size();
        const int presses = window.presses;
        QTest::keyClick(&window, Qt::Key_R, ctrl);
        focus.Flush();
        EXPECT_EQ(window.presses, presses);
        EXPECT_TRUE(WaitUntil([&] { return commands.size() > from; })) << "Ctrl+R sent nothing";
    }

    QTemporaryDir area;
    KestroAt head;  // outlives the facade
    std::shared_ptr<Veduru> veduru;
    Window window;
    QObject context;
    Focus focus;
    HeadQuery query;
    QStringList commands;
    int predefinedDialogs = 0;
};

// The bathymetric table on a live head, then the playback table on the recording its X and C
// made.
TEST_F(KeyTableOnKestro, BathymetricHeadThenItsRecording)
{
    PrepareHeadSettings(kKestroPartNumber, KestroHeadInfo()->GetModelKind(), {"1234"});
    ASSERT_TRUE(head.Start("127.0.0.1", "1234"));
    ASSERT_NO_FATAL_FAILURE(ConnectHead(RequestHead("127.0.0.1", "1234", 0)));
    ASSERT_TRUE(focus.bathy);
    RunTable();
    const QString file = focus.bathy->GetBathyState().recordingFile;
    ASSERT_NO_FATAL_FAILURE(RunQuickPresets(*focus.bathy, [this](double s) { focus.bathy->ChangeOpeningAngle(s); }));

    // The recording X made in the recording area, opened through the facade core, is in focus.
    ASSERT_TRUE(file.startsWith(area.path() + "/") && file.endsWith("/0/sonarFile.zqm")) << file.toStdString();
    const QString session = file.left(file.size() - QStringLiteral("/0/sonarFile.zqm").size());
    ASSERT_TRUE(veduru->OpenRecording(session));
    focus.bathy.reset();
    focus.playback = veduru->GetPlaybackVeduru(veduru->GetCurrentProtege().id);
    ASSERT_TRUE(focus.playback);
    focus.mode = PlaybackMode;
    ASSERT_TRUE(WaitUntil([&] { return focus.playback->GetPlaybackInfo().stateReceived; }, 20000));
    Watch();
    const int dialogs = predefinedDialogs;
    RunTable();
    EXPECT_EQ(predefinedDialogs, dialogs);
    // No head, no named configurations.
    const int presses = window.presses;
    QTest::keyClick(&window, Qt::Key_R, ctrl);
    QTest::keyClick(&window, Qt::Key_2, alt);
    EXPECT_EQ(window.presses, presses + 2);
}

// The forward-looking table, head gain and automatic gain included.
TEST_F(KeyTableOnKestro, ForwardLookingHead)
{
    PrepareFWDSettings({"1236"});
    ASSERT_TRUE(head.Start("127.0.0.1", "1236", kFWDPartNumber));
    ASSERT_NO_FATAL_FAILURE(ConnectHead(FWDHeadInfo("127.0.0.1", "1236", 0)));
    ASSERT_TRUE(focus.fwd);
    BathyClient clock("127.0.0.1");
    RunTable();
    ASSERT_NO_FATAL_FAILURE(RunQuickPresets(*focus.fwd, [this](double s) { focus.fwd->ChangeOpeningAngle(s); }));
}

// The handler holds the facade only for a key press: a facade without proteges, and a facade
// gone, leave every key to normal processing.
TEST_F(KeyTableOnKestro, NoSubFacadeOrNoFacade)
{
    QTest::keyClick(&window, Qt::Key_Q);
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(window.presses, 2);
    veduru.reset();
    QTest::keyClick(&window, Qt::Key_V);
    EXPECT_EQ(window.presses, 3);
}

}  // namespace
