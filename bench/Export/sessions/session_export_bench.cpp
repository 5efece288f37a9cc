// Recording exports, one run each, on the same frames: the PNG export at 1280 × 720 (graph,
// off-screen render, save) beside a bare QImage::save of a frame of that size; the video writer
// per codec beside the ffmpeg program encoding the same raw BGRA frames with the same settings;
// the PGM export beside a plain write of the same bytes. Prints each pair and its ratio, and for
// the videos the PSNR of both encodings against the source frames.
#include "Export/sessions/FFMpegWrapper.h"
#include "Export/sessions/RecordedSessionExporter.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "machines/RecordedDataMachine.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"
#include "bench/support/SyntheticScan.h"
#include "bench/support/PrivateHome.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

// The first two shape the synthetic recording, the last three the picture. One BGRA frame is 1280
// × 720 × 4 = 3,686,400 bytes.
constexpr int kBeams = 256, kSamples = 400;
const int kFrames = SmokeOr(30, 5);
constexpr int kWidth = 1280, kHeight = 720, kFps = 25;

// Total size of the files left by the latest PGM export. BM_PlainWrite takes its block size from
// it and main its MB/s amount, so the PGM export has to run before both; until then it is 0.
double g_pgmBytes = 0.0;

// A function-local static, so the folder is made at the first call and removed with its contents
// at program exit. Every run writes below it, which puts an export and its baseline on the same
// disk.
QTemporaryDir& Area()
{
    static QTemporaryDir dir;
    return dir;
}

// The path doubles as the "already written" mark: the first call writes the recording, later calls
// return the same folder.
QString Session()
{
    static QString path;
    if (path.isEmpty()) {
        path = Area().filePath("session");
        WriteSyntheticSession(path, kBeams, kSamples, kFrames, 1);
    }
    return path;
}

// The frames every video run encodes: rendered-looking BGRA images that change per frame.
const std::vector<std::vector<uint8_t>>& Frames()
{
    // Built at the first call and kept to the end of the program; 30 frames hold about 110 MB.
    static std::vector<std::vector<uint8_t>> frames;
    if (frames.empty()) {
        for (int i = 0; i < kFrames; ++i) {
            std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = &px[(size_t(y) * kWidth + size_t(x)) * 4];
                    // The wedge narrows downwards around the middle column. Row 0 has a half-width
                    // of 720 * 3 / 4 = 540, so x runs from 101 to 1179; in row 719 integer
                    // division gives 1 * 3 / 4 = 0 and no pixel is inside.
                    const bool inWedge = std::abs(x - kWidth / 2) < (kHeight - y) * 3 / 4;
                    // Bytes lie in B, G, R, A order, as ffmpeg's bgra input expects. The mask
                    // wraps the pattern: for x = 640, y = 0, i = 1, blue is 4485 & 0xFF = 133 and
                    // green is 651 & 0xFF = 139. Blue and green move with i, so consecutive frames
                    // differ; red depends on the row alone.
                    p[0] = inWedge ? uint8_t((x * 7 + y * 3 + i * 5) & 0xFF) : 0;
                    p[1] = inWedge ? uint8_t((x + i * 11) & 0xFF) : 0;
                    p[2] = inWedge ? uint8_t((y * 2) & 0xFF) : 0;
                    p[3] = 255;
                }
            frames.push_back(std::move(px));
        }
    }
    return frames;
}

// The file's existence marks it as written. The frames follow each other with no header, so each
// ffmpeg command that reads it must state pixel format, size and rate itself.
QString RawFrames()
{
    const QString path = Area().filePath("frames.bgra");
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (const auto& frame : Frames())
            f.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()));
    }
    return path;
}

// Gives the seconds from StartExport until Finished has ended the event loop. Building and
// initializing the exporter happen before the clock starts and are not counted.
double Run(std::shared_ptr<RecordedDataMachine> machine, const QString& folder, const QString& format)
{
    // Files of an earlier run must go, because BM_PgmExport adds up everything it finds in the
    // folder.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ImageRecordedSessionExporter exporter(machine);
    exporter.Initialize(folder, format, QSize(kWidth, kHeight));
    QEventLoop loop;
    // Finished is what ends loop.exec(), so it has to be connected before the export starts; a
    // quit that comes before exec() is lost.
    QObject::connect(&exporter, &RecordedSessionExporter::Finished, &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    // Frame numbers start at 0 and both ends are included: 30 frames are 0 to 29.
    exporter.StartExport(0, kFrames - 1);
    loop.exec();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The PNG and PGM exports share this one open recording. It is passed to Run as an argument, so
// opening it is finished before Run starts its clock. main calls Cleanup on it while the
// QApplication still exists.
std::shared_ptr<RecordedDataMachine> Machine()
{
    static std::shared_ptr<RecordedDataMachine> machine;
    if (!machine) {
        machine = std::make_shared<RecordedDataMachine>();
        machine->OpenRecording(Session());
    }
    return machine;
}

void BM_PngExport(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(Run(Machine(), Area().filePath("png"), "PNG"));
}

void BM_BareSave(benchmark::State& state)
{
    // The image wraps the pixel buffer without copying it, which works because Frames() keeps its
    // vectors alive. Rows are 1280 × 4 = 5120 bytes, a multiple of four, as this constructor
    // requires.
    QImage image(reinterpret_cast<const uchar*>(Frames()[0].data()), kWidth, kHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The same picture is saved under kFrames names, so the baseline encodes and writes as
        // many files as the export. QImage takes the format from the file suffix.
        for (int i = 0; i < kFrames; ++i)
            image.save(Area().filePath(QStringLiteral("bare%1.PNG").arg(i)));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_PgmExport(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(Run(Machine(), Area().filePath("pgm"), "PGM"));
    // Starting from 0 keeps a repeated run from adding to the previous total. The sizes are read
    // after the timed loop and cost the result nothing.
    g_pgmBytes = 0.0;
    for (const QFileInfo& f : QDir(Area().filePath("pgm")).entryInfoList(QDir::Files))
        g_pgmBytes += double(f.size());
}

void BM_PlainWrite(benchmark::State& state)
{
    // Each file gets the mean size of an exported one. The division is cut to a whole number, and
    // the extra byte makes up for that and keeps the block from being empty: 3,000,000 bytes over
    // 30 frames give 100,001.
    const std::vector<char> block(size_t(g_pgmBytes / kFrames) + 1, 'x');
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            // The stream is destroyed at the end of each pass, so flushing and closing every file
            // falls within the measured time.
            std::ofstream f(Area().filePath(QStringLiteral("plain%1.bin").arg(i)).toStdString(),
                            std::ios::binary | std::ios::trunc);
            f.write(block.data(), std::streamsize(block.size()));
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// One codec as both sides need it: id goes to FFMpegWrapper, ffmpegArgs to the ffmpeg command
// line. The name becomes part of the benchmark names and of the g_psnr keys, so it must be unique;
// the extension ends both output file names.
struct Codec {
    int id;
    const char* name;
    const char* extension;
    QStringList ffmpegArgs;
};

// For 1280 × 720 the rate is 921,600 * 3 / 2 * 10 = 13,824,000 bits per second. The table is built
// at the first call, and later calls return the same one.
const std::vector<Codec>& Codecs()
{
    // The writer's settings: bit rate 10 × the YUV 4:2:0 picture bytes, group of 120 pictures.
    const QString rate = QString::number(int64_t(kWidth) * kHeight * 3 / 2 * 10);
    static const std::vector<Codec> codecs = {
        {FFMpegWrapper::kVP8, "VP8", "webm", {"-c:v", "libvpx", "-b:v", rate, "-g", "120"}},
        {FFMpegWrapper::kX264, "x264", "mkv", {"-c:v", "libx264", "-b:v", rate, "-g", "120", "-qmin", "11", "-qmax", "51"}},
        {FFMpegWrapper::kFFV1, "FFV1", "mkv", {"-c:v", "ffv1", "-b:v", rate, "-g", "1"}},
    };
    return codecs;
}

// Quality of each encoding: the mean PSNR (dB, over Y, U and V) of its decoded frames against the
// source frames, both in YUV 4:2:0, as the ffmpeg program's psnr filter gives it; 0 when unknown.
std::map<std::string, double> g_psnr;

double Psnr(const QString& file)
{
    QProcess ffmpeg;
    // The encoded file is the first input and the raw source the second, whose format has to be
    // given before its -i. The psnr filter reports its summary as an info message on standard
    // error, so the log level must stay at info; -nostats leaves out the progress lines.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "info", "-nostats", "-i", file, "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                  QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-r", QString::number(kFps), "-i", RawFrames(),
                  "-lavfi", "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr", "-f", "null", "-"});
    // The limit is ten minutes. A program that can't be started, runs too long or ends with an
    // error gives 0.
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return 0.0;
    const QString out = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    // The summary comes at the end, hence the search from the back. "average:" has 8 characters:
    // from "average:41.25 min:39.10" the text after it up to the first space is 41.25.
    const int at = out.lastIndexOf(QStringLiteral("average:"));
    return at < 0 ? 0.0 : out.mid(at + 8).section(QLatin1Char(' '), 0, 0).toDouble();
}

void BM_Writer(benchmark::State& state, const Codec& codec)
{
    const std::string file = Area().filePath(QStringLiteral("writer.%1").arg(codec.extension)).toStdString();
    for (auto _ : state) {
        // The writer prints a line per step: keep the report readable.
        std::fflush(stdout);
        // Keeps a second descriptor for the real standard output while stdout points to /dev/null.
        // The flush before it sends text already buffered to the report.
        const int saved = dup(1);
        FILE* null = std::freopen("/dev/null", "w", stdout);
        // Opening and finishing the file are timed along with the frames, because the ffmpeg
        // program's time also runs from its start to its exit.
        const auto start = std::chrono::steady_clock::now();
        FFMpegWrapper writer;
        writer.Open(file, kWidth, kHeight, kFps, codec.id);
        for (int i = 0; i < kFrames; ++i)
            writer.WriteFrame(Frames()[size_t(i)].data(), double(i) / kFps);
        writer.Finish();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The writer's buffered lines must leave while descriptor 1 still points to /dev/null;
        // after dup2 they would land in the report.
        std::fflush(stdout);
        if (null)
            dup2(saved, 1);
        // Closed in each iteration, or every run would leave one more descriptor open.
        close(saved);
    }
    // Measured after the loop, so decoding isn't part of the writer's time. The key equals the
    // benchmark name, by which main looks it up.
    g_psnr[std::string("Writer/") + codec.name] = Psnr(QString::fromStdString(file));
}

void BM_FFmpegProgram(benchmark::State& state, const Codec& codec)
{
    // Fetched before the loop to keep the writing of the raw file out of the time. Reading it,
    // like starting the process, does count.
    const QString raw = RawFrames();
    const QString file = Area().filePath(QStringLiteral("program.%1").arg(codec.extension));
    QStringList args = {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                        QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-r", QString::number(kFps), "-i", raw,
                        "-pix_fmt", "yuv420p", "-sws_flags", "bicubic"};
    args << codec.ffmpegArgs << file;
    for (auto _ : state) {
        QProcess ffmpeg;
        const auto start = std::chrono::steady_clock::now();
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        // Returning here leaves g_psnr without an entry for this program, and main then prints no
        // PSNR line for the codec.
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    g_psnr[std::string("FFmpegProgram/") + codec.name] = Psnr(file);
}

// Rates and the time ratio of a benchmark and its baseline, from the medians of their repetitions.
void Pair(const MedianReporter& reporter, const char* what, const std::string& a, const std::string& b, const char* unit,
          double amount)
{
    const double ta = reporter.RealSeconds(a), tb = reporter.RealSeconds(b);
    // Without two positive times no line is printed, which also keeps the divisions below from a
    // zero time.
    if (ta <= 0.0 || tb <= 0.0)
        return;
    // A ratio above 1 means that a is slower than b: 30 frames in 1.5 s beside 1.0 s print 20.0
    // and 30.0 frames/s and a ratio of 1.50.
    std::printf("%-32s %8.1f %-8s beside %-12s %8.1f %-8s ratio %.2f\n", what, amount / ta, unit, b.c_str(), amount / tb, unit,
                ta / tb);
}

}  // namespace

int main(int argc, char** argv)
{
    // The machine saves its playback state when it ends: a settings folder of its own.
    if (!EnterPrivateHome("session_export_bench", argv))
        return 1;
    // The graphs' leakage nodes listen on their fixed alarm port.
    EnterPrivateNetwork(argc, argv);
    // Has to be set before the QApplication is built, which picks its platform plugin then; with
    // offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterMetaTypes();
    benchmark::Initialize(&argc, argv);
    // One iteration is enough since each already handles kFrames frames. Manual time makes the
    // library use the value given to SetIterationTime, leaving out preparation and clean-up.
    const auto once = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    };
    once(benchmark::RegisterBenchmark("PngExport", BM_PngExport));
    once(benchmark::RegisterBenchmark("BareQImageSave", BM_BareSave));
    for (const Codec& c : Codecs()) {
        once(benchmark::RegisterBenchmark((std::string("Writer/") + c.name).c_str(), BM_Writer, c));
        once(benchmark::RegisterBenchmark((std::string("FFmpegProgram/") + c.name).c_str(), BM_FFmpegProgram, c));
    }
    // Registered ahead of PlainWrite, which needs the byte total this run leaves behind.
    once(benchmark::RegisterBenchmark("PgmExport", BM_PgmExport));
    once(benchmark::RegisterBenchmark("PlainWrite", BM_PlainWrite));
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%d frames of %d x %d; rates per second, ratio = time / baseline time\n", kFrames, kWidth, kHeight);
    Pair(reporter, "PNG export (graph+render+save)", "PngExport", "BareQImageSave", "frames/s", kFrames);
    for (const Codec& c : Codecs()) {
        const std::string writer = std::string("Writer/") + c.name, program = std::string("FFmpegProgram/") + c.name;
        Pair(reporter, (std::string("FFMpegWrapper ") + c.name).c_str(), writer, program, "frames/s", kFrames);
        // count() looks without inserting; reading a missing key with [] would add a 0 dB entry.
        if (g_psnr.count(writer) && g_psnr.count(program))
            std::printf("%-32s %8.2f dB     beside %-12s %8.2f dB\n", (std::string("  PSNR ") + c.name).c_str(),
                        g_psnr[writer], program.c_str(), g_psnr[program]);
    }
    Pair(reporter, "PGM export", "PgmExport", "PlainWrite", "MB/s", g_pgmBytes / 1.0e6);

    if (std::shared_ptr<RecordedDataMachine> m = Machine())
        m->Cleanup();
    // The folder is deleted when HOME carries this program's own prefix under /tmp, so a user's
    // real home directory is never removed.
    const QString home = QString::fromLocal8Bit(std::getenv("HOME"));
    if (home.startsWith(QStringLiteral("/tmp/session_export_bench.")))
        QDir(home).removeRecursively();
    return 0;
}
