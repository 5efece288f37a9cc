// The system log dialog offscreen: loading a 10 MB SystemLog.log (the dialog's construction,
// which reads the file into its view) beside QPlainTextEdit::setPlainText of the same file, and
// the longest stall of the GUI thread while a worker logs 5000 WARN lines a second with the
// dialog open. Prints both load times, their ratio and the stall. Runs with a private HOME and
// XDG configuration folder.

#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "bench/support/BenchTiming.h"
#include "bench/support/MedianReporter.h"
#include "services/FilePath.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <log4cpp/Category.hh>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

// A decimal 10 MB, not 10 * 1024 * 1024. WriteLog stops a little short of it, so the file on disk
// is slightly smaller.
constexpr qint64 kLogBytes = 10000000;
constexpr int kLinesPerSecond = 5000;
constexpr int kLogSeconds = 2;

// Nothing is put between folder and name, so this relies on GetLogsFolder() ending in a separator.
// The writer, the plain-text baseline and the clean-up share this one path.
QString LogPath() { return GetLogsFolder() + QStringLiteral("SystemLog.log"); }

void WriteLog()
{
    QFile file(LogPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray all;
    all.reserve(int(kLogBytes));
    // A line is a little over 100 bytes, so stopping once 200 bytes or fewer remain keeps the last
    // line whole and the array within its reserved size. The running number makes the lines
    // differ.
    for (int i = 0; all.size() < kLogBytes - 200; ++i)
        all += "2026-12-17 10:00:00,000   INFO [1234] SonarDataMachine - line " + QByteArray::number(i) +
               " of the system log with some text after it\n";
    file.write(all);
}

// Construction and destruction of the dialog both fall inside the timed loop. The baseline below
// likewise times the teardown of its editor.
void BM_SystemLogLoad(benchmark::State& state)
{
    for (auto _ : state) {
        SystemLog dialog(nullptr, Qt::Dialog);
        benchmark::DoNotOptimize(dialog.View()->document()->blockCount());
    }
}

// The timed part covers opening, reading and UTF-8 decoding as well as setPlainText, so that both
// sides of the ratio start from the file on disk.
void BM_PlainTextEditSetPlainText(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(LogPath());
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        QPlainTextEdit edit;
        edit.setPlainText(QString::fromUtf8(file.readAll()));
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
}

// The GUI thread ticks every millisecond while the worker logs; the longest gap is the stall.
void BM_LiveLogStall(benchmark::State& state)
{
    // This deletes the file the two load benchmarks read, which is why this benchmark is
    // registered after them.
    QFile::remove(LogPath());
    log4cpp::Category& root = log4cpp::Category::getRoot();
    // BenchWorker sets no priority of its own and inherits this one from the root, so its WARN
    // lines pass the level check.
    root.setPriority(log4cpp::Priority::DEBUG);
    double stallMs = 0;
    for (auto _ : state) {
        SystemLog dialog(nullptr, Qt::Dialog);
        dialog.show();
        std::atomic<bool> done{false};
        std::thread worker([&] {
            log4cpp::Category& category = log4cpp::Category::getInstance("BenchWorker");
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kLinesPerSecond * kLogSeconds; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / kLinesPerSecond));
                category.warn("worker line %d", i);
            }
            done = true;
        });
        double last = NowUs();
        double worst = 0;
        WaitFor([&] {
            const double now = NowUs();
            worst = std::max(worst, now - last);
            last = now;
            return done.load();
        }, 60000);
        // The thread holds references to locals of this iteration, so it must end before they go
        // out of scope, even if the wait above ran out of time.
        worker.join();
        WaitFor([] { return false; }, 100);  // deliver the rest
        // The gaps are in microseconds, hence the division. The 100 ms drain just above is not
        // part of the measured stall.
        stallMs = worst / 1000.0;
        state.counters["blocks"] = double(dialog.View()->document()->blockCount());
    }
    state.counters["max_stall_ms"] = stallMs;
}

BENCHMARK(BM_SystemLogLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainTextEditSetPlainText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiveLogStall)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/bench_connectiondialog.XXXXXX";
    if (!mkdtemp(folder)) return 1;
    // The variables are set before QApplication is constructed, because Qt picks its platform
    // plugin there, and before WriteLog asks for the logs folder.
    setenv("HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WriteLog();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double stallMs = reporter.Counter("BM_LiveLogStall", "max_stall_ms");
    std::printf("longest GUI-thread stall with %d WARN lines/s logged into the open view: %.2f ms\n", kLinesPerSecond,
                stallMs);
    const double load = reporter.RealSeconds("BM_SystemLogLoad") * 1e3;
    const double bare = reporter.RealSeconds("BM_PlainTextEditSetPlainText") * 1e3;
    // If the baseline has no time, for example because a filter left it out, the ratio prints as
    // 0.00 instead of dividing by zero.
    std::printf("10 MB SystemLog.log: system log load %.1f ms, QPlainTextEdit::setPlainText %.1f ms, ratio %.2f\n", load,
                bare, bare > 0 ? load / bare : 0.0);
    benchmark::Shutdown();
    QFile::remove(LogPath());
    return 0;
}
