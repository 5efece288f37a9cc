// The playback sub-facade on recordings written by the test with the recording file class: a pair
// whose heads' ping numbers lie far apart, a missing recording, the system-state rule, and the
// image and video export through the view-model registry (the real view models are tested where
// they are built).

#include "machines/live/LiveFixture.h"
#include "machines/playback/PlaybackFixtures.h"

#include "Engine/PlaybackStateManager.h"
#include "facade/PlaybackVeduru.h"
#include "facade/api/ExportViewModels.h"
#include "facade/api/GUIProtege.h"
#include "machines/Builder.h"
#include "machines/RecordedDataMachine.h"
#include "views/timetrace/TimeTraceProducer.h"
#include "model/SystemState.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

using namespace zelk_gui_facade;
using namespace playtest;

namespace {

class TestPlayback : public PlaybackVeduru {
public:
    using PlaybackVeduru::PlaybackVeduru;
    using PlaybackVeduru::_OnSystemStateChanged;
};

struct Opened {
    std::shared_ptr<GUIProtege> protege = std::make_shared<GUIProtege>();
    std::shared_ptr<TestPlayback> playback = std::make_shared<TestPlayback>(protege, nullptr);
    std::vector<uint64_t> hints;
    Opened()
    {
        QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, [this](PlaybackHint h) { hints.push_back(h.bits); });
    }
    ~Opened() { playback->Close(); }
    void Settle()
    {
        for (const auto& m : playback->GetMachines())
            QMetaObject::invokeMethod(m.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        hints.clear();
    }
};

// A pair whose secondary numbers its pings from 1001: the secondary's range is shifted by 1000.
std::vector<Ping> FarApartPair()
{
    std::vector<Ping> pings;
    for (int i = 0; i < 6; ++i) {
        pings.push_back({1 + i, 100.0 + i, true, true, 0});
        pings.push_back({1001 + i, 100.0 + i + 0.01, true, true, 1});
    }
    return pings;
}

TEST(PlaybackFixture, RefusesASecondaryRangeOutsideThePingNumbers)
{
    SessionFolder folder;
    folder.Write(FarApartPair());
    Opened o;
    ASSERT_TRUE(o.playback->OpenRecording(folder.Path()));
    ASSERT_EQ(o.playback->GetMachines().size(), 2u);
    o.playback->InitializeS7kExport();
    o.Settle();
    QTemporaryDir out;
    struct Case {
        int first, last;
    } cases[] = {{5, INT_MAX - 10}, {-2000, 3}};
    for (const Case& c : cases) {
        LogCapture log("PlaybackVeduru");
        o.hints.clear();
        o.playback->ExportToS7k(out.filePath("x.s7k"), c.first, c.last, false);
        const S7kExportStatus s = o.playback->GetS7kExportStatus();
        EXPECT_FALSE(s.error.isEmpty()) << c.first << ".." << c.last;
        EXPECT_FALSE(s.exporting);
        EXPECT_EQ(o.hints, std::vector<uint64_t>{16});
        EXPECT_EQ(log.Count("outside the ping numbers"), 1u);
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << "no export started";
    }
}

TEST(PlaybackFixture, TagsAndTheTimeTraceUseThePrimaryAlone)
{
    SessionFolder folder;
    folder.Write(FarApartPair());
    Opened o;
    ASSERT_TRUE(o.playback->OpenRecording(folder.Path()));
    const auto machines = o.playback->GetMachines();
    ASSERT_EQ(machines.size(), 2u);
    o.Settle();

    auto tag = std::make_shared<TagInfo>();
    tag->SetPingNumber(3);
    o.playback->TagScan(tag);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return std::find(o.hints.begin(), o.hints.end(), uint64_t(128)) != o.hints.end();
    }, 5000)) << "the tag change is announced";
    EXPECT_EQ(o.playback->GetAllTags().size(), 1u);
    EXPECT_EQ(machines[0]->GetAllTags().size(), 1u);
    EXPECT_TRUE(machines[1]->GetAllTags().empty()) << "the secondary's tag file is never asked";

    o.hints.clear();
    o.playback->SetSelectedChannel(5);
    o.playback->EnableTimeTrace(true);
    EXPECT_EQ(o.hints, std::vector<uint64_t>{1});
    EXPECT_TRUE(o.protege->showTimeTraceDock);
    o.Settle();
    auto channel = [](RecordedDataMachine& m) { return m.GetBuilder()->GetTimeTraceProducer()->GetSelectedChannel(); };
    EXPECT_EQ(channel(*machines[0]), 5);
    EXPECT_NE(channel(*machines[1]), 5);
}

TEST(PlaybackFixture, AMissingRecordingLeavesNoMachineAndNoRelay)
{
    QTemporaryDir dir;
    Opened o;
    EXPECT_FALSE(o.playback->OpenRecording(dir.filePath("none")));
    EXPECT_TRUE(o.playback->GetMachines().empty());
    EXPECT_FALSE(o.playback->GetPrimaryMachine());
    EXPECT_TRUE(o.playback->GetPlaybackInfo().headNames.empty());
    // Operations without a recording do nothing.
    o.playback->SetPlaying(true);
    o.playback->Step(1);
    o.playback->InitializeS7kExport();
    o.playback->InitializeImageExport();
    EXPECT_EQ(o.playback->Time2AbsoluteFrame(1.0), 0);
    EXPECT_FALSE(o.playback->GetS7kExporter(0));
}

TEST(PlaybackFixture, SystemStateFillsTheRecordsOnlyForAWholeOrForeignChange)
{
    SessionFolder folder;
    folder.Write(Pings({100.0, 100.1, 100.2}));
    Opened o;
    ASSERT_TRUE(o.playback->OpenRecording(folder.Path()));
    EXPECT_TRUE(o.playback->GetPlaybackInfo().singleHead);
    o.Settle();

    auto state = std::make_shared<SystemState>();
    state->SetBrightness(1.0f);
    state->SetContrast(0.75f);
    state->SetMedianFilterMaskSize(3);
    o.playback->_OnSystemStateChanged(state, ~uint64_t(0));
    PlaybackInfo info = o.playback->GetPlaybackInfo();
    EXPECT_EQ(info.brightnessDb, 0.0);
    EXPECT_DOUBLE_EQ(info.contrastPercent, 75.0);
    EXPECT_EQ(info.medianFilterMaskSize, 3.0);
    EXPECT_EQ(o.hints, std::vector<uint64_t>{1});

    // A change of options alone touches neither record.
    o.hints.clear();
    state->SetContrast(0.5f);
    o.playback->_OnSystemStateChanged(state, OptionsVeduru::kOptionsChangeMask);
    EXPECT_DOUBLE_EQ(o.playback->GetPlaybackInfo().contrastPercent, 75.0);
    EXPECT_TRUE(o.hints.empty());
}

TEST(PlaybackFixture, SideLobeSwitchReachesTheMachinesAndIsReportedFromTheirState)
{
    SessionFolder folder;
    folder.Write(Pings({100.0, 100.1, 100.2}));
    Opened o;
    ASSERT_TRUE(o.playback->OpenRecording(folder.Path()));
    o.Settle();
    int announced = 0;
    QObject context;
    QObject::connect(o.playback.get(), &IVeduruSignals::SideLobeChanged, &context, [&](SideLobeHint) { ++announced; });
    for (bool on : {true, false}) {
        o.playback->EnableSideLobeSuppression(on);
        o.Settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(o.playback->GetSideLobeSettings().active, on);
        bool held = !on;
        const auto machine = o.playback->GetMachines().front();
        QMetaObject::invokeMethod(
            machine.get(), [&] { held = machine->GetPlaybackStateManager()->IsSLSEnabled(); },
            Qt::BlockingQueuedConnection);
        EXPECT_EQ(held, on);
    }
    EXPECT_EQ(announced, 2);
}

// A view model that records what the facade asked of it.
class FakeVideo : public IVideoExportViewModel {
public:
    void Initialize() override { emit AvailableCodecs({{"VP8", 145}, {"x264", 28}}); }
    void Export(QString, int, int, QSize, int) override { emit ExportStatus(true); }
    void Cancel() override { ++cancels; }
    void SetStartPing(int ping) override { emit VideoFile(QString("/v/export_%1.webm").arg(ping)); }
    void SelectCodec(int identifier) override { selected = identifier; }
    int cancels = 0;
    int selected = 0;
};
class FakeImage : public IImageExportViewModel {
public:
    void Initialize() override { emit StartPingNumber(3); }
    void Export(QString folder, QString, unsigned, unsigned, QSize) override { emit ImageFileFolder(folder); }
    void ExportCurrentPing(int) override {}
    QString CurrentPingFile(int) const override { return {}; }
    void Cancel() override {}
};

TEST(PlaybackFixture, ImageAndVideoExportThroughTheInstalledViewModels)
{
    SessionFolder folder;
    folder.Write(Pings({100.0, 100.1, 100.2}));
    Opened o;
    ASSERT_TRUE(o.playback->OpenRecording(folder.Path()));
    o.Settle();

    // Without factories: an error in the status record, never a crash.
    SetExportViewModelFactories({}, {});
    {
        LogCapture log("PlaybackVeduru");
        o.playback->InitializeImageExport();
        o.playback->InitializeVideoExport();
        EXPECT_EQ(o.playback->GetMediaExportStatus().error, "export not available");
        EXPECT_EQ(o.hints, (std::vector<uint64_t>{32, 64}));
        EXPECT_EQ(log.Count("no image export view model"), 1u);
        o.playback->ExportVideo("/v/x.webm", 1, 2, QSize(64, 64), 145);  // nothing to drive: no effect
    }

    // A view model that refuses to be made.
    o.hints.clear();
    SetExportViewModelFactories({}, [](std::shared_ptr<RecordedDataMachine>) -> std::unique_ptr<IVideoExportViewModel> {
        throw std::runtime_error("Cannot export without playing back");
    });
    o.playback->InitializeVideoExport();
    EXPECT_EQ(o.playback->GetMediaExportStatus().error, "Cannot export without playing back");
    EXPECT_EQ(o.hints, std::vector<uint64_t>{64});

    // Real bases: each export keeps its own record; the flag word tells which one changed.
    FakeVideo* video = nullptr;
    std::shared_ptr<RecordedDataMachine> givenMachine;
    SetExportViewModelFactories(
        [](std::shared_ptr<RecordedDataMachine>) { return std::make_unique<FakeImage>(); },
        [&](std::shared_ptr<RecordedDataMachine> m) {
            givenMachine = m;
            auto v = std::make_unique<FakeVideo>();
            video = v.get();
            return v;
        });
    o.hints.clear();
    o.playback->InitializeImageExport();
    o.playback->ExportImages("/img", "png", 1, 3, QSize(10, 10));
    o.playback->InitializeVideoExport();
    EXPECT_EQ(givenMachine, o.playback->GetPrimaryMachine());
    o.playback->SetVideoStartPing(7);
    o.playback->SelectVideoCodec(28);
    o.playback->CancelVideoExport();
    const MediaExportStatus image = o.playback->GetImageExportStatus();
    EXPECT_EQ(image.startPing, 3);
    EXPECT_EQ(image.imageFolder, "/img");
    EXPECT_TRUE(image.videoFile.isEmpty());
    EXPECT_TRUE(image.availableCodecs.isEmpty());
    const MediaExportStatus s = o.playback->GetVideoExportStatus();
    EXPECT_EQ(s.startPing, 0);
    EXPECT_TRUE(s.imageFolder.isEmpty());
    EXPECT_EQ(s.videoFile, "/v/export_7.webm");
    EXPECT_EQ(s.codec, 28);
    EXPECT_EQ(o.playback->GetMediaExportStatus().videoFile, s.videoFile) << "the one changed last";
    EXPECT_EQ(s.availableCodecs, (VideoCodecList{{"VP8", 145}, {"x264", 28}}));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->selected, 28);
    EXPECT_EQ(video->cancels, 1);
    EXPECT_EQ(o.hints, (std::vector<uint64_t>{32, 32, 64, 64}));

    // While the video export runs, playing is refused.
    o.playback->ExportVideo("/v/x.webm", 1, 2, QSize(64, 64), 145);
    EXPECT_TRUE(o.playback->GetVideoExportStatus().exporting);
    EXPECT_FALSE(o.playback->GetImageExportStatus().exporting);
    o.playback->SetPlaying(true);
    EXPECT_FALSE(o.playback->GetPlaybackInfo().playing);
    SetExportViewModelFactories({}, {});
}

}  // namespace
