// The bathymetric sub-facade against a real head: connecting, the newest ping's values, the
// recording with its component texts, the translation of its setters into head commands, and
// the time checks of the newest ping.

#include "BathyFixture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "facade/api/UserNotice.h"
#include "imaging/ProcessedData.h"
#include "model/SonarStatus.h"
#include "services/BuildRevision.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

using namespace zelk_gui_facade;
namespace fs = std::filesystem;

namespace {

TEST_F(BathyOnKestro, ConnectsAHeadAndShowsItsPingsUntilDisconnected)
{
    const int threadsBefore = MachineThreads();
    ConnectSingle();
    EXPECT_GE(enabled, 1);
    ASSERT_EQ(veduru->GetHeads().size(), 1u);
    EXPECT_FALSE(veduru->GetMultiMachine());
    EXPECT_EQ(provider.rotatorNodes, 1);  // the rotator's node enters the single head's graph
    EXPECT_FALSE(veduru->GetBathyState().dualHead);
    EXPECT_EQ(veduru->GetBathyState().sonarIds, QStringList{"62810-1-b_1234"});

    // The relay is found by the exact id only.
    auto wedge = veduru->GetWedgeVeduru("62810-1-b_1234");
    ASSERT_TRUE(wedge);
    EXPECT_FALSE(veduru->GetWedgeVeduru("62810-1-B_1234"));
    EXPECT_FALSE(wedge->GetWedgeSettings().secondaryHead);
    EXPECT_TRUE(wedge->GetWedgeSettings().bathymetricFrames);

    int wedgePings = 0;
    QObject::connect(wedge.get(), &WedgeVeduru::BathyReady, &receiver, [&] { ++wedgePings; });
    std::vector<int> pings;
    QObject::connect(veduru.get(), &IVeduruSignals::BathyChanged, &receiver, [&](BathyHint h) {
        if (h.bits == BathyHint::ImageInfoChanged)
            pings.push_back(veduru->GetDisplaySettings().imageInfo.pingNumber[0]);
    });
    veduru->SetPlaying(true);
    ASSERT_TRUE(WaitUntil([&] { return pings.size() >= 3 && wedgePings >= 3; }, 20000));
    for (size_t i = 1; i < pings.size(); ++i)
        EXPECT_GT(pings[i], pings[i - 1]);

    // The shown values are those of the machine's newest ping.
    veduru->SetPlaying(false);
    FlushAll();
    const auto bathy = veduru->GetHeads().front().machine->GetBathy();
    ASSERT_TRUE(bathy);
    const WedgeImageInfo info = veduru->GetDisplaySettings().imageInfo;
    EXPECT_EQ(info.pingNumber.at(0), bathy->ping_number);
    EXPECT_DOUBLE_EQ(info.pingRate, bathy->ping_rate);
    const float half = 0.5f * std::fabs(bathy->bandwidth);
    EXPECT_DOUBLE_EQ(info.startFrequency.at(0), double((bathy->frequency - half) / 1000.0f));
    EXPECT_DOUBLE_EQ(info.stopFrequency.at(0), double((bathy->frequency + half) / 1000.0f));

    // The machine's thread is joined by the clean-up; the system may list it a moment longer.
    veduru->Disconnect();
    EXPECT_TRUE(WaitUntil([&] { return MachineThreads() == threadsBefore; }, 5000))
        << ThreadNames().join(", ").toStdString();
}

// The state changes many times a second (the 7k server's saturation flags): the wedge hears of it
// only when what it shows from the state changed.
TEST_F(BathyOnKestro, TheWedgeHearsOfAStateChangeOnlyWhenItsSettingsDiffer)
{
    ConnectSingle();
    auto wedge = veduru->GetWedgeVeduru("62810-1-b_1234");
    ASSERT_TRUE(wedge);
    StateManager* state = veduru->GetHeads().front().machine->GetStateManager();
    ASSERT_TRUE(state);
    FlushAll();
    std::vector<int> gridModes;
    QObject::connect(wedge.get(), &IVeduruSignals::WedgeChanged, &receiver, [&](WedgeHint h) {
        if (h.Has(WedgeHint::AllChanged))
            gridModes.push_back(wedge->GetWedgeSettings().showGridMode);
    });
    const int mode = state->GetShowGridMode() == 1 ? 2 : 1;
    QMetaObject::invokeMethod(state, [state, mode] {
        for (int flip = 0; flip < 4; ++flip) {
            S7kSettings s = state->GetS7kSettings();
            s.values[7] = s.values[7] == 2 ? 1 : 2;
            state->SetS7kSettings(s);
        }
        state->SetShowGridMode(mode);
    });
    ASSERT_TRUE(WaitUntil([&] { return !gridModes.empty(); }, 10000));
    FlushAll();
    EXPECT_EQ(gridModes, std::vector<int>{mode});
}

TEST_F(BathyOnKestro, RecordsWithTheComponentTextsAndGuardsTheSecondStart)
{
    ConnectSingle();
    int64_t now = 5'000'000'000;
    veduru->SetClocks({[&] { return now; }, nullptr});
    QTemporaryDir area;
    const QString session = area.filePath("session_one");
    veduru->SetPlaying(true);
    FlushAll();

    int started = 0;
    int stopped = 0;
    QObject::connect(veduru.get(), &IVeduruSignals::BathyChanged, &receiver, [&](BathyHint h) {
        if (h.bits != BathyHint::AllChanged)
            return;
        if (veduru->GetBathyState().recording && started == 0)
            ++started;
        if (!veduru->GetBathyState().recording && started == 1)
            ++stopped;
    });
    EXPECT_TRUE(veduru->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
    now += 1'000'000'000;  // exactly one second later: refused
    EXPECT_FALSE(veduru->SetRecording(true, RecordingInfo(fs::path(area.filePath("other").toStdString()))));
    ASSERT_TRUE(WaitUntil([&] { return started == 1; }, 20000)) << errors.join(" | ").toStdString();
    EXPECT_EQ(veduru->GetBathyState().recordingFile, session + "/0/sonarFile.zqm");
    EXPECT_TRUE(veduru->GetBathyState().recordingStart.isValid());
    EXPECT_GE(veduru->GetRecordingTimeRemaining(), 0.0);

    const auto machine = veduru->GetHeads().front().machine;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > 0; }, 20000));
    EXPECT_TRUE(veduru->SetRecording(false, RecordingInfo()));
    ASSERT_TRUE(WaitUntil([&] { return stopped == 1; }, 20000));
    veduru->Disconnect();

    RecordedSession recorded;
    ASSERT_TRUE(recorded.OpenRecording(session));
    SystemComponentsInfo texts;
    recorded.ReadSystemComponentsInfo(texts);
    EXPECT_EQ(texts.Get(0), std::vector<std::string>{"Version=11.3.0 (" + GetShortCommitHash() + ")\n"});
    ASSERT_EQ(texts.Get(1).size(), 1u);
    EXPECT_NE(texts.Get(1).front().find("partno=62810-1-b\n"), std::string::npos) << texts.Get(1).front();
    EXPECT_EQ(texts.Get(2).size(), 1u);
    EXPECT_TRUE(texts.Get(3).empty());
    EXPECT_TRUE(texts.Get(4).empty());
}

// The session folder renamed during the recording: the state (the recording strip's and the
// session panel's text) names where the recording now lies, and the recording goes on there.
TEST_F(BathyOnKestro, ARenamedSessionFolderIsShownWhereItNowLies)
{
    ConnectSingle();
    QTemporaryDir area;
    const QString session = area.filePath("session_one");
    veduru->SetPlaying(true);
    FlushAll();
    EXPECT_TRUE(veduru->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recording; }, 20000)) << errors.join(" | ").toStdString();
    ASSERT_EQ(veduru->GetBathyState().recordingFile, session + "/0/sonarFile.zqm");
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(session + "/0/sonarFile.zqm"); }, 20000));
    const QString renamed = area.filePath("session_renamed");
    ASSERT_TRUE(QDir().rename(session, renamed));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recordingFile == renamed + "/0/sonarFile.zqm"; }, 10000))
        << veduru->GetBathyState().recordingFile.toStdString();
    const auto machine = veduru->GetHeads().front().machine;
    const auto ping = machine->GetCurrentPingTime().second;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > ping + 3; }, 20000));
    EXPECT_TRUE(veduru->SetRecording(false, RecordingInfo()));
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetBathyState().recording; }, 20000));
    veduru->Disconnect();
    RecordedSession recorded;
    ASSERT_TRUE(recorded.OpenRecording(renamed));
    EXPECT_GT(recorded.GetNumberOfFrames(), 0u);  // read back from its new place
}

// A disk that fills while recording: the recording ends and the facade tells the user, naming the
// file and the cause (an error notice; logged as an error without a window). What was written
// before stays readable.
TEST_F(BathyOnKestro, AFullDiskWhileRecordingIsAnErrorNoticeNamingTheFile)
{
    const QString disk = qEnvironmentVariable("ZELK_TEST_SMALL_DISK");
    if (disk.isEmpty())
        GTEST_SKIP() << "no small tmpfs of the test's own (unshare -rnm)";
    std::vector<UserNotice> notices;
    SetUserNoticeHandler([&](const UserNotice& n) { notices.push_back(n); });
    ConnectSingle();
    veduru->SetPlaying(true);
    FlushAll();
    const QString session = disk + "/full_session";
    ASSERT_TRUE(veduru->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
    const auto machine = veduru->GetHeads().front().machine;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > 0; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recording; }, 20000));
    // A ping in the file before the disk fills: the writer takes its packets at its own pace.
    ASSERT_TRUE(WaitUntil(
        [&] {
            RecordedSession written;
            return written.OpenRecording(session) && written.GetNumberOfFrames() > 0;
        },
        20000));
    // The rest of the disk taken, but a little.
    {
        QFile filler(disk + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QFile::resize(disk + "/filler", QFileInfo(disk + "/filler").size() - 128 * 1024);
    // The recording's own file; the 7k file beside it may fail first and have a notice of its own.
    const QString file = session + "/0/sonarFile.zqm";
    const auto told = [&] {
        return std::find_if(notices.begin(), notices.end(), [&](const UserNotice& n) { return n.text.contains(file); });
    };
    ASSERT_TRUE(WaitUntil([&] { return told() != notices.end(); }, 60000)) << errors.join(" | ").toStdString();
    const UserNotice notice = *told();
    SetUserNoticeHandler(nullptr);
    EXPECT_TRUE(notice.error);
    EXPECT_EQ(notice.title, "Recording error");
    EXPECT_TRUE(notice.text.contains("No space left on device")) << notice.text.toStdString();
    for (const UserNotice& n : notices)
        EXPECT_TRUE(n.text.contains(file) || n.text.startsWith("The 7k file could not be written: " + session))
            << n.text.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !veduru->GetBathyState().recording; }, 20000));
    veduru->Disconnect();
    QFile::remove(disk + "/filler");
    RecordedSession recorded;
    ASSERT_TRUE(recorded.OpenRecording(session));
    EXPECT_GT(recorded.GetNumberOfFrames(), 0u);
}

// Each setter's head commands, as the machine writes them.
TEST_F(BathyOnKestro, TranslatesTheSettersIntoTheirHeadCommands)
{
    ConnectSingle();
    struct Case {
        const char* name;
        std::function<void(TestBathyVeduru&)> call;
        QStringList expected;  // the words of the lines, in order
    };
    const std::vector<Case> cases = {
        {"SetAutoGateMode(3)", [](TestBathyVeduru& v) { v.SetAutoGateMode(3); }, {"set_autogate_preset"}},
        {"SetAutoGateMode(1)", [](TestBathyVeduru& v) { v.SetAutoGateMode(1); }, {}},
        {"SetAutoGateMode(7)", [](TestBathyVeduru& v) { v.SetAutoGateMode(7); }, {"set_autogate_preset"}},
        {"SetPingMode(3)", [](TestBathyVeduru& v) { v.SetPingMode(PingMode(3)); }, {"set_trigger_mode"}},
        {"SetMsbMode(1)", [](TestBathyVeduru& v) { v.SetMsbMode(1); }, {}},
        {"SetBandMode outside 1-4", [](TestBathyVeduru& v) { v.SetBandMode(BandMode(0, 10.0)); }, {}},
    };
    for (const Case& c : cases) {
        const QStringList lines = Through(c.call);
        EXPECT_EQ(Words(lines), c.expected) << c.name << ": " << lines.join(" | ").toStdString();
    }
    // Presets by mode: 3 sends preset 1, 7 preset 0.
    EXPECT_EQ(Through([](TestBathyVeduru& v) { v.SetAutoGateMode(3); }), QStringList{"set_autogate_preset 1"});
    EXPECT_EQ(Through([](TestBathyVeduru& v) { v.SetAutoGateMode(7); }), QStringList{"set_autogate_preset 0"});

    // Ping mode 2 also sends the gate stop as the lower filter.
    veduru->State().gateStop = 42.0;
    const QStringList ping2 = Through([](TestBathyVeduru& v) { v.SetPingMode(PingMode(2)); });
    ASSERT_FALSE(ping2.isEmpty());
    EXPECT_TRUE(ping2.front().startsWith("set_trigger_mode 2")) << ping2.join(" | ").toStdString();
    EXPECT_GT(ping2.size(), 1) << ping2.join(" | ").toStdString();

    // Roll compensation asked for while no POS answers goes to the head as off.
    const QStringList noPos = Through([](TestBathyVeduru& v) { v.RollCompensate(true); });
    EXPECT_TRUE(noPos.contains("set_resample 1")) << noPos.join(" | ").toStdString();
    // Roll compensation caps a wide opening angle to the type's maximum (120 for a multi-band
    // type with roll compensation): after the compensation's own opening change comes the capped one.
    BathyState& b = veduru->State();
    b.rollCompensationSetting = 1;
    b.sonarType = SonarTypeInfo(1, 0, true);
    ASSERT_TRUE(b.sonarType.GetFlag());
    ASSERT_EQ(BathyVeduru::MaxOpeningAngle(b), 120.0);
    b.openingAngle = 150.0;
    const QStringList roll = Through([](TestBathyVeduru& v) { v._SendRollCompensate(true); });
    // No POS answers here: once the head shows roll on, it is switched off again (its gate
    // closes first); the cap comes before that.
    const int heldOff = roll.indexOf("set_gate_opening_angle 0");
    ASSERT_GE(heldOff, 0) << roll.join(" | ").toStdString();
    EXPECT_TRUE(roll.mid(heldOff).contains("set_resample 1")) << roll.join(" | ").toStdString();
    const QStringList openings = roll.mid(0, heldOff).filter(QRegularExpression("^opening_angle "));
    ASSERT_EQ(openings.size(), 2) << roll.join(" | ").toStdString();
    EXPECT_LT(openings[1].section(' ', 1).toDouble(), openings[0].section(' ', 1).toDouble());

    // Multi-band modes: 0 clears both sets, 2 sends its preset, 1 (custom) nothing.
    const QStringList off = Through([](TestBathyVeduru& v) { v.SetMsbMode(0); });
    const QStringList named = Through([](TestBathyVeduru& v) { v.SetMsbMode(2); });
    EXPECT_EQ(off.value(0), "set_msb2 0 0 0 0") << off.join(" | ").toStdString();
    EXPECT_TRUE(named.contains("set_msb1 370 80 15 300") && named.contains("set_msb2 190 80 15 300"))
        << named.join(" | ").toStdString();
}

// The time checks of the newest ping and the sound velocity fed back from it.
TEST(BathyVeduruTimes, StaleAndMismatchedTimesRaiseTheNotification)
{
    const double now = 1.7e9;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double t0;
        double t1;  // NaN in `second` false: one head only
        bool second;
        bool stale;
        bool mismatch;
    };
    const Case cases[] = {
        {"current", now, 0.0, false, false, false},
        {"exactly 2.0 s apart", now, now - 2.0, true, false, false},
        {"more than 2.0 s apart", now, now - 2.5, true, false, true},
        {"negative time", -1.0, 0.0, false, true, false},
        {"NaN time", nan, 0.0, false, true, false},
        {"future time", now + 3600.0, 0.0, false, false, false},
        {"older than a day", now - 86401.0, 0.0, false, true, false},
    };
    for (const Case& c : cases) {
        TestBathyVeduru v(std::make_shared<GUIProtege>(), nullptr);
        v.SetClocks({nullptr, [now] { return now; }});
        QSignalSpy spy(&v, &IVeduruSignals::BathyChanged);
        ProcessedBathyData b;
        b.time = c.t0;
        v._UpdateBathyInfo(0, b);
        if (c.second) {
            b.time = c.t1;
            v._UpdateBathyInfo(1, b);
        }
        const WedgeImageInfo info = v.GetDisplaySettings().imageInfo;
        EXPECT_EQ(info.staleTime, c.stale) << c.name;
        EXPECT_EQ(info.timeMismatch, c.mismatch) << c.name;
        EXPECT_EQ(info.notificationPending, c.stale || c.mismatch) << c.name;
        EXPECT_EQ(spy.count(), (c.stale || c.mismatch) ? 1 : 0) << c.name;
    }
}

TEST(BathyVeduruTimes, FeedsTheMeasuredSoundVelocityOrFifteenHundred)
{
    TestBathyVeduru v(std::make_shared<GUIProtege>(), nullptr);
    v.SetClocks({nullptr, [] { return 1.7e9; }});
    v.State().automaticSoundVelocity = true;
    v.SetSoundVelocitySourceForTest(BathyVeduru::PrimarySource);
    ProcessedBathyData b;
    b.time = 1.7e9;
    for (double sv : {1487.5, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        b.sound_velocity = sv;
        v._UpdateBathyInfo(0, b);
    }
    b.sound_velocity = 1490.0;
    v._UpdateBathyInfo(1, b);  // the secondary's is not the primary source
    EXPECT_EQ(v.fed, (std::vector<float>{1487.5f, 1500.0f, 1500.0f}));
}

// Status packets by hint bit: which group each byte feeds, unknown values left alone, and the
// roll-compensated flag announced only when it changes.
TEST(BathyVeduruStatus, StatusBytesFillTheirGroupsByHintBit)
{
    TestBathyVeduru v(std::make_shared<GUIProtege>(), nullptr);
    std::vector<uint64_t> hints;
    QObject::connect(&v, &IVeduruSignals::BathyChanged, [&](BathyHint h) { hints.push_back(h.bits); });
    auto status = std::make_shared<SonarStatus>();
    status->codes[SonarStatus::BathyPointStatus] = 2;
    status->codes[SonarStatus::BathyStream] = 1;
    status->codes[SonarStatus::WaterColumnStream] = 3;
    status->codes[SonarStatus::SideScanStream] = 4;
    status->codes[SonarStatus::SnippetStream] = 2;
    v._OnSonarStatusChanged(status, 0x2F);
    SonarStatusInfo info = v.GetSonarStatusInfo();
    EXPECT_EQ(info.groups[0].state, "Searching");
    EXPECT_EQ(info.groups[0].description, "Bottom search in operation");
    EXPECT_EQ(info.groups[0].secondColour, 12);
    struct Row {
        int group;
        const char* state;
        uint16_t first, second;
    };
    // Group 2 is fed by the sidescan byte, group 3 by the water-column byte.
    for (const Row& r : {Row{1, "Normal", 5, 8}, Row{2, "Error", 3, 7}, Row{3, "Timeout", 6, 18}, Row{4, "Waiting", 5, 12}}) {
        EXPECT_EQ(info.groups[r.group].state, r.state) << r.group;
        EXPECT_EQ(info.groups[r.group].firstColour, r.first) << r.group;
        EXPECT_EQ(info.groups[r.group].secondColour, r.second) << r.group;
    }
    EXPECT_EQ(hints, std::vector<uint64_t>{8});

    // A value outside 0..4 leaves its group as it was; the roll flag alone announces 4, once.
    status->codes[SonarStatus::BathyStream] = 9;
    v._OnSonarStatusChanged(status, 0x2);
    EXPECT_EQ(v.GetSonarStatusInfo().groups[1].state, "Normal");
    hints.clear();
    v.State().rollCompensationSetting = 1;
    v._OnSonarStatusChanged(status, 0x10);
    v._OnSonarStatusChanged(status, 0x10);
    EXPECT_EQ(hints, std::vector<uint64_t>{4});
    EXPECT_TRUE(v.GetDisplaySettings().rollCompensated);
}

}  // namespace
