// Exports of fixture recordings opened by a real recorded machine: numbered PNG and JPG files read
// by PIL, raw PGM files read by numpy for 8- and 16-bit samples, video files read by ffprobe; the
// progress, the ways an export ends (done, cancel, end of stream, a failing step, a file that
// cannot be written), and the playback left alone while the exporter reads its own session.
#include "ExportTestSupport.h"
#include "machines/playback/PlaybackFixtures.h"

#include "Engine/PlaybackStateManager.h"
#include "Export/sessions/ExportImageAndInfoView.h"
#include "Export/sessions/FFMpegWrapper.h"
#include "Export/sessions/RecordedSessionExporter.h"
#include "facade/api/UserNotice.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"
#include "RecordedSession/RecordedSession.h"
#include "machines/PlaybackBuilder.h"
#include "machines/RecordedDataMachine.h"
#include "model/NodePackets.h"
#include "model/SystemState.h"
#include "support/RunPython.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <functional>
#include <memory>

using namespace playtest;
using exporttest::Probe;
using exporttest::ProbeVideo;

namespace {

// Makes one ping for each number, 0.2 apart in the second value. Exports address frames by index
// from 0 while files are named after the ping number, so tests use numbers that differ from the
// indices: {7, 8, 123456} are frames 0 to 2. Format 1 holds 8-bit samples and format 2 16-bit
// samples.
std::vector<Ping> Fixture(const std::vector<int>& pingNumbers, int format = 2, bool bathy = true, int beams = 32,
                          int samples = 64)
{
    std::vector<Ping> out;
    for (size_t i = 0; i < pingNumbers.size(); ++i) {
        Ping p{pingNumbers[i], 1000.0 + 0.2 * double(i)};
        p.bathy = bathy;
        p.beams = beams;
        p.samples = samples;
        p.format = format;
        out.push_back(p);
    }
    return out;
}

// A recording in a folder of its own, opened by a real machine. The folder is declared first and
// so is destroyed last, after the destructor has had the machine clean up.
struct Playback {
    SessionFolder folder;
    std::shared_ptr<RecordedDataMachine> machine = std::make_shared<RecordedDataMachine>();

    explicit Playback(const std::vector<Ping>& pings, bool positions = false)
    {
        folder.Write(pings, positions);
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor. The test goes on with a machine that has no recording.
        EXPECT_TRUE(machine->OpenRecording(folder.Path()));
    }
    ~Playback() { machine->Cleanup(); }

    // Runs work on the machine thread, as the playback's own changes happen.
    void OnMachine(std::function<void()> work) { machine->_RunOnMachineThread("test", work); }
};

// Records the three signals an export reports with. Create it after the exporter and before
// Initialize or StartExport, so that no early error or progress is lost.
struct Signals {
    QSignalSpy progress, errors, finished;
    explicit Signals(RecordedSessionExporter& e)
        : progress(&e, &RecordedSessionExporter::updateProgress),
          errors(&e, &RecordedSessionExporter::exportImageError),
          finished(&e, &RecordedSessionExporter::Finished)
    {
    }
    // Runs the event loop until the export has ended. An ASSERT in a helper returns only from the
    // helper: after a timeout the test goes on, and its later checks fail too.
    void Wait()
    {
        // Looks at the list before waiting, as the export may have ended already and wait() would
        // then sit out the full 60 seconds for a signal that does not come again.
        while (finished.isEmpty())
            ASSERT_TRUE(finished.wait(60000)) << "the export did not end";
    }
    std::vector<int> Progress() const
    {
        std::vector<int> out;
        for (const QList<QVariant>& a : progress)
            out.push_back(a.at(0).toInt());
        return out;
    }
    QStringList Errors() const
    {
        QStringList out;
        for (const QList<QVariant>& a : errors)
            out << a.at(0).toString();
        return out;
    }
};

// Bare names in sorted order, so a test can compare them with a written list and also notices
// files that should not be there.
QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Runs a script that prints one JSON object. If it prints something else, the failure shows that
// output and the caller gets an empty object, whose values read as 0, false or an empty string.
QJsonObject RunJson(const std::string& script, const char* name)
{
    const std::string out = RunPython(script, name);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    EXPECT_TRUE(doc.isObject()) << out;
    return doc.object();
}

// PIL's view of every image in a folder: size, mode and the PNG text entries.
QJsonObject ReadImages(const QString& folder)
{
    // load() in the script matters: Image.open reads only the header, while load() decodes every
    // pixel, so a truncated image ends the script with an error instead of being listed. The text
    // entries stay empty for formats without them.
    const std::string script = "FOLDER = '" + folder.toStdString() + R"('
import json, os
from PIL import Image
out = {}
for name in sorted(os.listdir(FOLDER)):
    im = Image.open(os.path.join(FOLDER, name))
    im.load()
    text = {k: str(v) for k, v in getattr(im, 'text', {}).items()}
    out[name] = {'w': im.size[0], 'h': im.size[1], 'mode': im.mode, 'format': im.format, 'text': text}
print(json.dumps(out))
)";
    return RunJson(script, "read_images.py");
}

// A file-size limit for the process while it lives (a disk that takes no more than that per file):
// writes beyond it fail with EFBIG instead of raising SIGXFSZ.
struct FileSizeLimit {
    // The limit and the signal handler found at the start; both are put back at the end.
    rlimit saved{};
    void (*previous)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Ignored before the limit is set: by default SIGXFSZ ends the process, and the test run
        // with it.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, since a process without privileges
        // could not raise it again and the destructor would fail to restore it.
        small.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~FileSizeLimit()
    {
        // The limit goes first and the handler after it. The other way round, a write on another
        // thread could meet the small limit with the default handler back in place.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
};

// Counts what reaches the graph's input beside the graph.
class Counter : public CollectorNode {};

}  // namespace

TEST(RecordedSessionExporter, ProgressIsTruncatedAndASingleFrameReportsAHundred)
{
    // The percentage is the fraction times 100, cut to a whole number. In double 0.29 * 100 is
    // slightly below 29, hence 28 for 29 of 100, and likewise 56 for 57. An empty span, 5 to 5,
    // gives 100 instead of a division by zero, and the last row shows that the product does not
    // overflow 32 bits.
    struct Case {
        uint32_t begin, current, end;
        int percent;
    } cases[] = {
        {0, 0, 100, 0},   {0, 28, 100, 28}, {0, 29, 100, 28}, {0, 57, 100, 56}, {0, 58, 100, 57},
        {0, 100, 100, 100}, {5, 5, 5, 100}, {10, 11, 12, 50}, {0, 4294967295u, 4294967295u, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordedSessionExporter::Percent(c.begin, c.current, c.end), c.percent) << c.current;

    // Drops the sign, cuts to a whole number and gives at least 1: 12.7 becomes 12, -25.5 becomes
    // 25, and 0.4, 0.0 and NaN all become 1, since a video needs a positive frame rate.
    struct Rate {
        double ping;
        int fps;
    } rates[] = {{0.4, 1}, {12.7, 12}, {0.0, 1}, {-25.5, 25}, {1.0, 1}, {std::nan(""), 1}};
    for (const Rate& r : rates)
        EXPECT_EQ(VideoRecordedSessionExporter::FrameRateFor(r.ping), r.fps) << r.ping;
}

TEST(ImageRecordedSessionExporter, NumberedRenderedImagesAtTheExportSize)
{
    // The numbers show both sides of the padding: 7 is filled up to five digits, while 123456
    // keeps its six. The format string is used as the file's extension just as it was given.
    Playback playback(Fixture({7, 8, 123456}));
    QTemporaryDir out;
    struct Case {
        const char* format;
        QStringList files;
        const char* pilFormat;
    } cases[] = {
        {"PNG", {"00007.PNG", "00008.PNG", "123456.PNG"}, "PNG"},
        {"JPG", {"00007.JPG", "00008.JPG", "123456.JPG"}, "JPEG"},
        // Only "PGM" exactly takes the raw samples: this one is rendered and saved by name.
        {"pgm", {"00007.pgm", "00008.pgm", "123456.pgm"}, "PPM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString folder = out.filePath(c.format);
        // The exporter does not create its folder; a later test relies on the failure this gives.
        QDir().mkpath(folder);
        ImageRecordedSessionExporter exporter(playback.machine);
        Signals s(exporter);
        ASSERT_TRUE(exporter.Initialize(folder, c.format, QSize(320, 240)));
        // Both ends of the range are included: 0 to 2 exports three frames.
        ASSERT_TRUE(exporter.StartExport(0, 2));
        s.Wait();
        EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
        // Frames 0, 1 and 2 of a span of 2: 0, 50 and 100 percent.
        EXPECT_EQ(s.Progress(), (std::vector<int>{0, 50, 100}));
        EXPECT_EQ(s.finished.size(), 1);
        EXPECT_EQ(Files(folder), c.files);
        const QJsonObject images = ReadImages(folder);
        for (const QString& name : c.files) {
            const QJsonObject im = images.value(name).toObject();
            EXPECT_EQ(im.value("w").toInt(), 320) << name.toStdString();
            EXPECT_EQ(im.value("h").toInt(), 240) << name.toStdString();
            EXPECT_EQ(im.value("format").toString(), c.pilFormat) << name.toStdString();
        }
        if (QString(c.format) == "PNG") {
            // 32-bit frames with the wedge drawn: the centre is not all background.
            const QImage frame(folder + "/00008.PNG");
            // Counts over the centre half of the frame, 160 x 120 pixels, leaving out a quarter on
            // each side. The alpha byte is masked off, so opaque black is not counted.
            int lit = 0;
            for (int y = 60; y < 180; ++y)
                for (int x = 80; x < 240; ++x)
                    lit += (frame.pixel(x, y) & 0xFFFFFF) != 0;
            EXPECT_GT(lit, 100);
        }
    }
}

TEST(ImageRecordedSessionExporter, ScanIndexedRecordingAndCropMode)
{
    // Without bathymetry the session is indexed by its scans, which the view shows by having no
    // quality legend.
    Playback playback(Fixture({3, 4}, 2, false));
    // The playback's graphical zoom with a region: every frame is the cropped product, 8-bit.
    playback.OnMachine([&] {
        // Set in the playback's own state and before the exporter is made: the exporter's view has
        // the region right after construction, without an Initialize.
        SystemState& state = *playback.machine->GetPlaybackStateManager()->GetSystemState();
        state.SetGraphicalZoom(true);
        state.SetPitchSubWedge(ZoomRecord{0.25, 0.5, 0.5, 0.25});
    });
    QTemporaryDir out;
    ImageRecordedSessionExporter exporter(playback.machine);
    ASSERT_TRUE(exporter.GetSession()->IsScanIndexed());
    EXPECT_EQ(exporter.GetExportView()->GetQualityLegend(), nullptr);
    ASSERT_NE(exporter.GetExportView()->GetZoomRegion(), nullptr);
    Signals s(exporter);
    exporter.Initialize(out.path(), "PNG", QSize(320, 240));
    exporter.StartExport(0, 1);
    s.Wait();
    EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
    ASSERT_EQ(Files(out.path()), (QStringList{"00003.PNG", "00004.PNG"}));
    const QJsonObject im = ReadImages(out.path()).value("00003.PNG").toObject();
    // 8-bit: PIL reads a grey palette as "L".
    EXPECT_TRUE(QStringList({"P", "L"}).contains(im.value("mode").toString())) << im.value("mode").toString().toStdString();
    const QJsonObject text = im.value("text").toObject();
    // The entries are written for cropped frames; the values of roll, pitch and yaw are checked in
    // the view's own test.
    for (const char* key : {"Roll", "Pitch", "Yaw", "Rotation", "SonarFlipped", "PixPerMeter"})
        EXPECT_TRUE(text.contains(key)) << key;
    EXPECT_EQ(text.value("SonarFlipped").toString(), "false");
}

TEST(ImageRecordedSessionExporter, PgmFilesHoldTheRawSamples)
{
    // Samples are stored in the file with their high byte first, as the PGM format asks for 16
    // bits, and the header's maximum tells the sample size.
    struct Case {
        int format;
        const char* dtype;
        int maxValue;
    } cases[] = {{1, "u1", 255}, {2, ">u2", 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // 24 beams by 40 samples, so the header must read "24 40" and 960 samples must follow.
        // Different sides make an exchange of the two visible.
        Playback playback(Fixture({417, 418}, c.format, true, 24, 40));
        QTemporaryDir out;
        ImageRecordedSessionExporter exporter(playback.machine);
        Signals s(exporter);
        exporter.Initialize(out.path(), "PGM", QSize(320, 240));
        exporter.StartExport(0, 1);
        s.Wait();
        EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
        // Unlike the rendered images, a raw file carries the ping number twice and without
        // padding.
        ASSERT_EQ(Files(out.path()), (QStringList{"417-417.PGM", "418-418.PGM"}));

        // The fixture's sample bytes are (i * 7 + ping) & 0xFF, 16-bit samples little-endian.
        const std::string script = "FOLDER = '" + out.path().toStdString() + "'\nDTYPE = '" + c.dtype +
                                   "'\nMAXV = " + std::to_string(c.maxValue) + "\nB = " +
                                   std::to_string(c.format == 1 ? 1 : 2) + R"(
import json, numpy as np
res = {}
for ping in (417, 418):
    data = open('%s/%d-%d.PGM' % (FOLDER, ping, ping), 'rb').read()
    lines = data.split(b'\n', 3)
    ok = lines[0] == b'P5' and lines[1] == b'24 40' and lines[2] == str(MAXV).encode()
    samples = np.frombuffer(lines[3], dtype=DTYPE)
    raw = np.array([(i * 7 + ping) & 0xFF for i in range(24 * 40 * B)], dtype=np.uint8)
    want = raw if B == 1 else raw.view('<u2')
    res[str(ping)] = bool(ok) and samples.shape == (24 * 40,) and bool(np.array_equal(samples, want))
print(json.dumps(res))
)";
        // The script splits at three line ends at most, because a sample byte may have the value
        // of a line end itself. Both arrays are compared by value, so the byte order is checked as
        // well: ping 417 starts with the bytes 161 and 168, little-endian 43169, and the file must
        // hold 168 before 161.
        const QJsonObject r = RunJson(script, "read_pgm.py");
        EXPECT_TRUE(r.value("417").toBool());
        EXPECT_TRUE(r.value("418").toBool());
    }
}

TEST(ImageRecordedSessionExporter, ExportsEndWithFinished)
{
    // Six pings numbered 1 to 6 are frames 0 to 5, so each file's number is one more than its
    // frame's index.
    Playback playback(Fixture({1, 2, 3, 4, 5, 6}));
    QTemporaryDir out;
    // This folder is not created, which makes every write into it fail.
    const QString missing = out.filePath("missing");
    // onFirstProgress runs once, during the first progress report, and ends the export from
    // outside. The frame in hand is still written and no other follows: file 00001.PNG and
    // progress 0. For frames 4 to 9 the session has only 4 and 5, reported as 0 / 5 and 1 / 5,
    // thus 0 and 20, before frame 6 fails.
    struct Case {
        const char* what;
        QString folder;
        QString format;
        uint32_t first, last;
        std::function<void(RecordedSessionExporter&)> onFirstProgress;
        QStringList files;
        std::vector<int> progress;
        QString error;
    } cases[] = {
        {"first after last", out.filePath("a"), "PNG", 5, 3, {}, {}, {}, {}},
        {"single frame", out.filePath("b"), "PNG", 2, 2, {}, {"00003.PNG"}, {100}, {}},
        {"cancel", out.filePath("c"), "PNG", 0, 5, [](RecordedSessionExporter& e) { e.cancelExport(); },
         {"00001.PNG"}, {0}, {}},
        {"end of stream", out.filePath("d"), "PNG", 0, 5,
         [](RecordedSessionExporter& e) { emit e.GetSession()->endOfStream(); }, {"00001.PNG"}, {0}, {}},
        {"a frame the session does not have", out.filePath("e"), "PNG", 4, 9, {}, {"00005.PNG", "00006.PNG"},
         {0, 20}, "Error in RecordedSessionExporter::_ProcessImage:\n\n"},
        {"image not saved", missing, "PNG", 0, 5, {}, {}, {0},
         "Error in ImageRecordedSessionExporter::OnWaterColumnDataReady\nPing: 1"},
        {"PGM not written", missing, "PGM", 1, 5, {}, {}, {0}, "Error in ImageRecordedSessionExporter::_ExportFrame\nPing: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder != missing)
            QDir().mkpath(c.folder);
        ImageRecordedSessionExporter exporter(playback.machine);
        Signals s(exporter);
        // Signals was connected first and Qt calls slots in the order of connection, so the spy
        // has already counted the report when this lambda runs: size 1 means the first one.
        if (c.onFirstProgress)
            QObject::connect(&exporter, &RecordedSessionExporter::updateProgress, [&](int) {
                if (s.progress.size() == 1)
                    c.onFirstProgress(exporter);
            });
        exporter.Initialize(c.folder, c.format, QSize(160, 120));
        exporter.StartExport(c.first, c.last);
        s.Wait();
        // However the export ends, Finished comes exactly once; callers may rely on it to release
        // what they hold.
        EXPECT_EQ(s.finished.size(), 1);
        EXPECT_FALSE(exporter.IsExporting());
        EXPECT_EQ(s.Progress(), c.progress);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
        } else {
            // Only the start of the message is compared, as further text on the cause may follow
            // it.
            ASSERT_EQ(s.errors.size(), 1);
            EXPECT_TRUE(s.Errors().front().startsWith(c.error)) << s.Errors().front().toStdString();
        }
        if (c.folder != missing) {
            EXPECT_EQ(Files(c.folder), c.files);
        }
        // The exporter's session is back where it was.
        EXPECT_EQ(exporter.GetSession()->GetCurrentFramenumber(), 0);
    }
}

TEST(ImageRecordedSessionExporter, ThePlaybackIsLeftAloneAndItsSeeksChangeNoFrame)
{
    Playback playback(Fixture({1, 2, 3, 4, 5}));
    // Moved off frame 0, where a freshly opened recording might stand anyway, so that a change by
    // the exporter would show.
    playback.machine->SeekToFramenumber(1);
    ASSERT_EQ(playback.machine->GetCurrentFramenumber(), 1);
    QTemporaryDir out;
    // Exports all five frames, with or without seeks of the playback in between. Every progress
    // report causes one seek, so the two sides are mixed frame by frame.
    const auto run = [&](const QString& folder, bool seek) {
        QDir().mkpath(folder);
        ImageRecordedSessionExporter exporter(playback.machine);
        Signals s(exporter);
        if (seek)
            QObject::connect(&exporter, &RecordedSessionExporter::updateProgress, [&](int) {
                // The reports count 1 to 5, so the seeks go to frames 1, 2, 3, 4 and 0. The
                // playback ends at frame 0, which is checked after the second run.
                playback.machine->SeekToFramenumber(int(s.progress.size()) % 5);
                playback.machine->GetCurrentFramenumber();  // the seek has run
            });
        exporter.Initialize(folder, "PNG", QSize(200, 150));
        exporter.StartExport(0, 4);
        s.Wait();
        EXPECT_TRUE(s.errors.isEmpty());
    };
    run(out.filePath("quiet"), false);
    // Still at frame 1: the quiet export did not move the playback.
    EXPECT_EQ(playback.machine->GetCurrentFramenumber(), 1);
    run(out.filePath("seeking"), true);
    EXPECT_EQ(playback.machine->GetCurrentFramenumber(), 0);

    const QStringList files = Files(out.filePath("quiet"));
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(Files(out.filePath("seeking")), files);
    for (const QString& name : files) {
        const QImage a(out.filePath("quiet/" + name)), b(out.filePath("seeking/" + name));
        // Compared as pixels in one format, so a difference in how the files are stored does not
        // count.
        EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32))
            << name.toStdString();
    }
}

TEST(ImageRecordedSessionExporter, EveryExportSendsItsPositionsAgain)
{
    Playback playback(Fixture({1, 2, 3}), true);
    QTemporaryDir out;
    ImageRecordedSessionExporter exporter(playback.machine);
    Counter counter;
    // Attached to the source node beside the exporter's own graph, so it counts what the session
    // sends and not what the graph makes of it.
    exporter.GetBuilder()->GetSourceNode()->AddOutput(&counter);
    Signals s(exporter);
    exporter.Initialize(out.path(), "PNG", QSize(160, 120));
    std::vector<size_t> positions;
    // The same exporter runs twice without a new Initialize, since anything remembered as already
    // sent would have to carry over from the first run to show.
    for (int run = 0; run < 2; ++run) {
        counter.Clear();
        // Without this the second Wait would find the first run's signal and return before the
        // second export has ended.
        s.finished.clear();
        exporter.StartExport(0, 2);
        // StartExport returns while the export is still running. Until it ends, both a second
        // start and a new Initialize are refused without effect: the files checked last are all
        // PNG.
        EXPECT_FALSE(exporter.StartExport(0, 2));  // one export at a time
        EXPECT_FALSE(exporter.Initialize(out.path(), "JPG", QSize(10, 10)));
        s.Wait();
        positions.push_back(counter.CountOf(PosDataType));
        EXPECT_EQ(counter.CountOf(SonarScanType), 3u);
    }
    // The node keeps a pointer to the counter, which is destroyed before the exporter because it
    // was declared later.
    exporter.GetBuilder()->GetSourceNode()->RemoveOutput(&counter);
    EXPECT_GT(positions[0], 0u);
    // The same count in both runs; positions sent only the first time would make the second
    // smaller.
    EXPECT_EQ(positions[1], positions[0]);
    EXPECT_EQ(Files(out.path()), (QStringList{"00001.PNG", "00002.PNG", "00003.PNG"}));
}

TEST(VideoRecordedSessionExporter, VideoOfEveryFrameAtTheGivenSize)
{
    Playback playback(Fixture({1, 2, 3, 4}));
    QTemporaryDir out;
    VideoRecordedSessionExporter exporter(playback.machine);
    ASSERT_EQ(exporter.GetCodecs().size(), 3u);
    EXPECT_EQ(exporter.GetCodecs().front().name, "VP8");
    Signals s(exporter);

    // A writer with an open file is finished before it is replaced: the first file stays valid.
    ASSERT_TRUE(exporter.Initialize(out.filePath("replaced.mkv"), QSize(320, 240), FFMpegWrapper::kFFV1));
    ASSERT_TRUE(exporter.Initialize(out.filePath("a.webm"), QSize(320, 240), FFMpegWrapper::kVP8));
    // Checked before the export starts. The file has a header and a trailer but no frame, so it
    // needs this check rather than ffprobe.
    EXPECT_TRUE(exporttest::IsFinishedEmptyMatroska(out.filePath("replaced.mkv"), "V_MS/VFW/FOURCC"));
    EXPECT_EQ(exporter.GetFrameRate(), 1);
    exporter.StartExport(0, 3);
    // Refused while the export runs, and before a file is opened: the last line of the test finds
    // no b.webm.
    EXPECT_FALSE(exporter.Initialize(out.filePath("b.webm"), QSize(320, 240), FFMpegWrapper::kVP8));
    s.Wait();
    EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
    const Probe p = ProbeVideo(out.filePath("a.webm"));
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.codec, "vp8");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    EXPECT_EQ(p.readFrames, 4);
    ASSERT_EQ(p.times.size(), 4u);
    // At one frame per second, frame i has to stand at i seconds.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(p.times[i], double(i), 1e-3);  // 1 frame per second: the setup has no ping rate
    EXPECT_FALSE(QFileInfo::exists(out.filePath("b.webm")));
}

// Writes that fail (a file-size limit standing in for a full disk): the image and the video
// export stop at the first failed write, tell the file and the system's cause, and leave neither a
// torn image nor an unfinished video.
TEST(RecordedSessionExporter, AFailedWriteStopsTheExportNamingFileAndCauseAndLeavesNoTornFile)
{
    std::vector<int> numbers;
    for (int i = 1; i <= 30; ++i)
        numbers.push_back(i);
    // Thirty pings, so that there are plenty of frames left after the failing one and an export
    // that went on regardless would show in its progress.
    Playback playback(Fixture(numbers, 2, true, 64, 256));
    QTemporaryDir out;
    {
        SCOPED_TRACE("PNG");
        const QString folder = out.filePath("images");
        QDir().mkpath(folder);
        ImageRecordedSessionExporter exporter(playback.machine);
        Signals s(exporter);
        ASSERT_TRUE(exporter.Initialize(folder, "PNG", QSize(320, 240)));
        // Set after Initialize, and lifted before the exporter is destroyed because it was
        // declared after it. 2048 bytes are too few for even the first image.
        const FileSizeLimit limit(2048);
        ASSERT_TRUE(exporter.StartExport(0, 29));
        s.Wait();
        ASSERT_FALSE(s.errors.isEmpty());
        // The cause is the system's text for EFBIG, the error a write beyond the limit returns
        // once the signal is ignored.
        EXPECT_TRUE(s.Errors().front().contains("The file " + folder + "/00001.PNG cannot be written: File too large"))
            << s.Errors().join("|").toStdString();
        EXPECT_LT(s.Progress().back(), 50);
        // The file had been started when the write failed, so an empty folder shows that the
        // exporter removed it.
        EXPECT_EQ(Files(folder), QStringList());
    }
    {
        SCOPED_TRACE("video");
        const QString file = out.filePath("survey.mkv");
        VideoRecordedSessionExporter exporter(playback.machine);
        Signals s(exporter);
        ASSERT_TRUE(exporter.Initialize(file, QSize(320, 240), FFMpegWrapper::kFFV1));
        // The file is already open when the limit comes into force. 96 KiB let the video begin and
        // then run out, so the failure comes in the middle of writing and not when the file is
        // opened.
        const FileSizeLimit limit(96 * 1024);
        exporter.StartExport(0, 29);
        s.Wait();
        ASSERT_FALSE(s.errors.isEmpty());
        EXPECT_TRUE(s.Errors().front().contains("The file " + file + " cannot be written: File too large"))
            << s.Errors().join("|").toStdString();
        // The last report stays well short of 100: the frames after the failure are not processed.
        EXPECT_LT(s.Progress().back(), 90);
        EXPECT_EQ(s.finished.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST(VideoRecordedSessionExporter, CroppedFramesAreScaledToTheVideoSize)
{
    Playback playback(Fixture({1, 2, 3}, 2, false));
    playback.OnMachine([&] {
        SystemState& state = *playback.machine->GetPlaybackStateManager()->GetSystemState();
        state.SetGraphicalZoom(true);
        // Half the width and half the height of each product. An image export would keep that
        // size; a video has one fixed size, so each crop is scaled to the 256 x 192 given below.
        state.SetPitchSubWedge(ZoomRecord{0.1, 0.1, 0.5, 0.5});
    });
    QTemporaryDir out;
    VideoRecordedSessionExporter exporter(playback.machine);
    Signals s(exporter);
    ASSERT_TRUE(exporter.Initialize(out.filePath("crop.mkv"), QSize(256, 192), FFMpegWrapper::kX264));
    exporter.StartExport(0, 2);
    s.Wait();
    EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
    const Probe p = ProbeVideo(out.filePath("crop.mkv"));
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.height, 192);
    EXPECT_EQ(p.readFrames, 3);
}

TEST(VideoRecordedSessionExporter, AFileThatCannotBeOpenedGetsNoFrames)
{
    Playback playback(Fixture({1, 2}));
    QTemporaryDir out;
    VideoRecordedSessionExporter exporter(playback.machine);
    Signals s(exporter);
    // The folder does not exist. Initialize reports the error itself and returns false, before an
    // export has been started.
    EXPECT_FALSE(exporter.Initialize(out.filePath("missing/a.mkv"), QSize(160, 120), FFMpegWrapper::kX264));
    ASSERT_EQ(s.errors.size(), 1);
    EXPECT_TRUE(s.Errors().front().startsWith("Error in VideoRecordedSessionExporter::Initialize:\n\n"));
    // Started all the same: the export takes its first frame, finds no open video, reports the
    // second error and ends, instead of leaving a caller waiting for Finished.
    exporter.StartExport(0, 1);
    s.Wait();
    ASSERT_EQ(s.errors.size(), 2);
    EXPECT_EQ(s.Errors().back(), "Error in VideoRecordedSessionExporter::OnWaterColumnDataReady\nPing: 1");
    EXPECT_EQ(s.Progress(), (std::vector<int>{0}));
    EXPECT_EQ(s.finished.size(), 1);
}

TEST(VideoRecordedSessionExporter, VideoFramesKeepTheRenderedColours)
{
    Playback playback(Fixture({5}));
    QTemporaryDir out;
    // The same single frame goes out twice, once as PNG for reference and once as video. FFV1
    // itself loses nothing, so what differs comes from the conversion of the colours.
    ImageRecordedSessionExporter images(playback.machine);
    Signals si(images);
    images.Initialize(out.path(), "PNG", QSize(320, 240));
    images.StartExport(0, 0);
    si.Wait();
    VideoRecordedSessionExporter video(playback.machine);
    Signals sv(video);
    ASSERT_TRUE(video.Initialize(out.filePath("v.mkv"), QSize(320, 240), FFMpegWrapper::kFFV1));
    video.StartExport(0, 0);
    sv.Wait();
    ASSERT_TRUE(si.errors.isEmpty() && sv.errors.isEmpty());

    QProcess ffmpeg;
    // Takes the first frame of the video back out as a PNG, overwriting an older one, so both
    // sides can be read with QImage.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", out.filePath("v.mkv"), "-frames:v", "1", out.filePath("v.png")});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    // Mean red and blue over the frame: the same within the loss of 4:2:0 (a swapped byte order
    // would trade them).
    const auto means = [](const QImage& image, double& red, double& blue) {
        red = blue = 0.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                red += qRed(image.pixel(x, y));
                blue += qBlue(image.pixel(x, y));
            }
        red /= double(image.width()) * image.height();
        blue /= double(image.width()) * image.height();
    };
    double r1, b1, r2, b2;
    means(QImage(out.filePath("00005.PNG")), r1, b1);
    means(QImage(out.filePath("v.png")), r2, b2);
    // Makes sure the comparison can fail: with the means more than 5 apart, an exchange of red and
    // blue would miss the tolerance of 3 below.
    EXPECT_GT(std::fabs(r1 - b1), 5.0);  // the frame tells the channels apart
    EXPECT_NEAR(r2, r1, 3.0);
    EXPECT_NEAR(b2, b1, 3.0);
}

TEST(ImageRecordedSessionExporter, WithoutARecordingEveryExportEndsWithAnError)
{
    QTemporaryDir out;
    // An exporter without a machine can be built and used. It has no session, and the error comes
    // with the first frame to process, through the same signals as any other failure.
    ImageRecordedSessionExporter exporter(nullptr);
    EXPECT_EQ(exporter.GetSession(), nullptr);
    Signals s(exporter);
    exporter.Initialize(out.path(), "PNG", QSize(160, 120));
    exporter.StartExport(0, 3);
    s.Wait();
    ASSERT_EQ(s.errors.size(), 1);
    EXPECT_EQ(s.Errors().front(), "Error in RecordedSessionExporter::_ProcessImage:\n\nNo recording open");
    EXPECT_EQ(s.finished.size(), 1);
    EXPECT_TRUE(Files(out.path()).isEmpty());
}

namespace {

// The farthest range of the bottom line the wedge draws (metres; -1 without a line).
double BottomRange(zelk_gui_facade::ExportWedgeWidget& wedge)
{
    // Takes the first bottom line found in the scene. A line without points gives 0 and no line at
    // all gives -1, so a test that asks for growing ranges fails in both cases.
    for (QGraphicsItem* item : wedge.GetView()->scene()->items())
        if (auto* line = dynamic_cast<zelk_gui_facade::BottomLineItem*>(item)) {
            double range = 0.0;
            for (const Polyline& part : line->GetLines())
                for (const Vector2D& p : part)
                    range = std::max(range, std::hypot(p.x, p.y));
            return range;
        }
    return -1.0;
}

}  // namespace

// Each ping 2 % deeper than the one before: every image and video frame shows its own ping's
// number and "Nadir Depth", and the wedge its own ping's bottom, however the frames are paced.
TEST(RecordedSessionExporter, EveryFrameShowsItsOwnPingsBottom)
{
    std::vector<int> numbers;
    for (int i = 0; i < 27; ++i)
        numbers.push_back(1000 + i);
    std::vector<Ping> pings = Fixture(numbers);
    // Starts at sample 160 and grows by 2 % each time, up to 268 for the last of the 27 pings.
    double sample = 160.0;
    for (Ping& p : pings) {
        // Each step is at least 3.2 samples before rounding (160, 163.2, ...), so rounding cannot
        // give two neighbouring pings the same bottom.
        p.bottomSample = uint32_t(std::lround(sample));
        sample *= 1.02;
    }
    Playback playback(pings);
    QTemporaryDir out;
    // Takes the base class, so images and video go through the same checks.
    const auto check = [&](RecordedSessionExporter& exporter, const char* kind) {
        SCOPED_TRACE(kind);
        zelk_gui_facade::ExportImageAndInfoView* view = exporter.GetExportView();
        QStringList pingTexts, depthTexts;
        std::vector<double> bottoms;
        // Texts and bottom are read inside the signal, while the view still shows the frame it
        // sends. After the export only the last ping could be read.
        QObject::connect(view, &zelk_gui_facade::ExportImageAndInfoView::ExportDataReady, view, [&] {
            pingTexts << view->GetExportTextOverlay()->GetLine(zelk_gui_facade::TextOverlay::PingNumber)->text();
            depthTexts << view->GetExportTextOverlay()->GetLine(zelk_gui_facade::TextOverlay::NadirDepth)->text();
            bottoms.push_back(BottomRange(*view->GetExportWedge()));
        });
        Signals s(exporter);
        ASSERT_TRUE(exporter.StartExport(0, uint32_t(numbers.size() - 1)));
        s.Wait();
        EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
        // One entry for each ping. The loop below takes entry i of all three lists as the frame of
        // ping i, so a skipped or doubled frame must stop the check here.
        ASSERT_EQ(pingTexts.size(), int(numbers.size()));
        for (int i = 0; i < pingTexts.size(); ++i) {
            EXPECT_TRUE(pingTexts[i].contains(QString::number(numbers[size_t(i)]))) << pingTexts[i].toStdString();
            // Deeper with every ping: an earlier ping's depth or bottom would repeat one before it.
            if (i > 0) {
                EXPECT_NE(depthTexts[i].toStdString(), depthTexts[i - 1].toStdString()) << "frame " << i;
                EXPECT_GT(bottoms[size_t(i)], bottoms[size_t(i) - 1]) << "frame " << i;
            }
        }
    };
    {
        ImageRecordedSessionExporter exporter(playback.machine);
        ASSERT_TRUE(exporter.Initialize(out.path(), "PNG", QSize(320, 240)));
        check(exporter, "images");
    }
    {
        // The image exporter is gone by now; the video starts with an exporter and a view of its
        // own, so nothing can be left over from the first run.
        VideoRecordedSessionExporter exporter(playback.machine);
        ASSERT_TRUE(exporter.Initialize(out.filePath("v.webm"), QSize(320, 240), FFMpegWrapper::kVP8));
        check(exporter, "video");
    }
}

// A recording whose reception times lie an hour ahead of this computer's clock, roll compensation
// on: every frame has its own ping's bottom, with attitude for part of the pings or for none, and
// the closing message counts the pings that had no attitude.
TEST(RecordedSessionExporter, ARecordingAheadOfTheClockShowsEveryPingsBottom)
{
    // The note counts the difference: 75 pings with attitude for 60 leave 15, and 20 with none
    // leave 20.
    struct Case {
        int pings, withAttitude;
        const char* note;
    } cases[] = {
        {75, 60, "15 pings without attitude, not roll-compensated"},
        {20, 0, "20 pings without attitude, not roll-compensated"},
    };
    QStringList notices;
    // The handler serves the whole process and holds notices by reference, so the last line of the
    // test takes it out again before the list is destroyed.
    zelk_gui_facade::SetUserNoticeHandler([&](const zelk_gui_facade::UserNotice& n) { notices << n.text; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        notices.clear();
        SessionFolder folder;
        WriteAheadOfTheClock(folder, c.pings, c.withAttitude);
        // Opened by hand and not through Playback, as this folder is filled by another writer. The
        // inner block ends the exporter before the machine is cleaned up.
        auto machine = std::make_shared<RecordedDataMachine>();
        ASSERT_TRUE(machine->OpenRecording(folder.Path()));
        QTemporaryDir out;
        {
            ImageRecordedSessionExporter exporter(machine);
            ASSERT_TRUE(exporter.Initialize(out.path(), "PNG", QSize(320, 240)));
            zelk_gui_facade::ExportImageAndInfoView* view = exporter.GetExportView();
            QStringList depthTexts;
            // Collected frame by frame as the frames are sent, because the overlay keeps only the
            // latest ping.
            QObject::connect(view, &zelk_gui_facade::ExportImageAndInfoView::ExportDataReady, view, [&] {
                depthTexts << view->GetExportTextOverlay()->GetLine(zelk_gui_facade::TextOverlay::NadirDepth)->text();
            });
            Signals s(exporter);
            ASSERT_TRUE(exporter.StartExport(0, uint32_t(c.pings - 1)));
            s.Wait();
            EXPECT_TRUE(s.errors.isEmpty()) << s.Errors().join("|").toStdString();
            EXPECT_EQ(Files(out.path()).size(), c.pings);
            ASSERT_EQ(depthTexts.size(), c.pings);
            // "N/A" would mean that the frame was sent without its ping's bathymetry.
            for (int i = 0; i < depthTexts.size(); ++i)
                EXPECT_FALSE(depthTexts[i].contains("N/A")) << "frame " << i << ": " << depthTexts[i].toStdString();
            EXPECT_EQ(exporter.GetClosingNote(), c.note);
            // Comparing the whole list shows that the user gets exactly one notice, with the same
            // text as the closing note, and none for single pings.
            EXPECT_EQ(notices, QStringList{c.note});
        }
        machine->Cleanup();
    }
    zelk_gui_facade::SetUserNoticeHandler({});
}
