// zelkgui as a user meets it, beside a bare empty QMainWindow program (this binary with
// --bare-window): the time from start until the window is mapped (xdotool search --sync), and
// the CPU seconds per minute while the live wedge runs on kestro at 20 pings per second, beside the
// bare window and beside kestro producing the pings (an idle window stays below the clock tick). Runs itself inside a private network namespace and under
// xvfb-run; the programs get a settings home and temporary folder of their own.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

QString Beside(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// CPU seconds (user + system) the process has used so far.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0.0;
    return (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Program {
    QString path;
    QStringList arguments;
    QString windowName;
};

class Home {
public:
    Home()
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.remove("QT_QPA_PLATFORM");
        for (const char* sub : {"home", "config", "tmp"})
            QDir().mkpath(dir.filePath(sub));
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

void Stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
}

// Seconds from start until a window of the name is mapped.
double TimeToWindow(const Program& program, Home& home)
{
    QProcess p;
    p.setProcessEnvironment(home.env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    p.start(program.path, program.arguments);
    // xdotool's own --sync polls every half second: poll more finely here.
    for (int i = 0; i < 6000; ++i) {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", program.windowName});
        search.waitForFinished(10000);
        if (!search.readAllStandardOutput().trimmed().isEmpty())
            break;
        QThread::msleep(5);
    }
    const auto mapped = std::chrono::steady_clock::now();
    Stop(p);
    return Seconds(start, mapped);
}

// CPU seconds per minute of the program over the given time once it runs.
double CpuPerMinute(QProcess& p, double measureSeconds)
{
    const double before = CpuSeconds(p.processId());
    const auto start = std::chrono::steady_clock::now();
    QThread::msleep(static_cast<unsigned long>(measureSeconds * 1000));
    const double used = CpuSeconds(p.processId()) - before;
    return used / Seconds(start, std::chrono::steady_clock::now()) * 60.0;
}

double g_bareStart = 0.0;
double g_bareCpu = 0.0;

void BM_BareWindowMapped(benchmark::State& state)
{
    Home home;
    const Program bare{QCoreApplication::applicationFilePath(), {"--bare-window"}, "Bare Window"};
    double total = 0.0;
    for (auto _ : state) {
        const double s = TimeToWindow(bare, home);
        total += s;
        state.SetIterationTime(s);
    }
    g_bareStart = total / double(state.iterations());
    state.counters["start_s"] = g_bareStart;
}

void BM_ZelkguiWindowMapped(benchmark::State& state)
{
    Home home;
    const Program zelkgui{Beside("zelkgui"), {}, "Kavden ZELK GUI"};
    double total = 0.0;
    for (auto _ : state) {
        const double s = TimeToWindow(zelkgui, home);
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = total / double(state.iterations());
    state.counters["start_s"] = mean;
    if (g_bareStart > 0.0)
        state.counters["ratio_to_bare"] = mean / g_bareStart;
}

void BM_BareWindowCpu(benchmark::State& state)
{
    Home home;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(home.env);
        p.start(QCoreApplication::applicationFilePath(), {"--bare-window"});
        p.waitForStarted();
        QThread::msleep(1000);
        g_bareCpu = CpuPerMinute(p, 10.0);
        Stop(p);
        state.SetIterationTime(10.0);
    }
    state.counters["cpu_s_per_min"] = g_bareCpu;
}

// kestro at 20 pings per second, its connection data stored, zelkgui connecting by itself.
void BM_LiveWedgeCpu(benchmark::State& state)
{
    Home home;
    QTemporaryDir headDir;
    QDir(headDir.path()).mkpath("sim");
    QProcess kestro;
    kestro.setProcessChannelMode(QProcess::MergedChannels);
    kestro.start(Beside("kestro"), {"-B", "127.0.0.1", "-F", "20", "-D", headDir.filePath("sim"), "-L",
                                    headDir.filePath("kestro.log")});
    QByteArray out;
    while (!out.contains("Starting periodic household process") && kestro.waitForReadyRead(10000))
        out += kestro.readAll();
    QProcess setup;
    setup.setProcessEnvironment(home.env);
    setup.start(Beside("simhead_setup"), {"127.0.0.1", "62810-x", "Simulator", "5.5.93", "7141-master-1187-3f2c9e1"});
    setup.waitForFinished();
    double cpu = 0.0;
    double kestroCpu = 0.0;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(home.env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(Beside("zelkgui"), QStringList());
        p.waitForStarted();
        // Connected and pinging well before the measurement starts.
        QThread::msleep(8000);
        const double kestroBefore = CpuSeconds(kestro.processId());
        const auto from = std::chrono::steady_clock::now();
        cpu = CpuPerMinute(p, 20.0);
        kestroCpu = (CpuSeconds(kestro.processId()) - kestroBefore) /
                    Seconds(from, std::chrono::steady_clock::now()) * 60.0;
        Stop(p);
        state.SetIterationTime(20.0);
    }
    kestro.kill();
    kestro.waitForFinished();
    state.counters["cpu_s_per_min"] = cpu;
    state.counters["kestro_cpu_s_per_min"] = kestroCpu;
    if (kestroCpu > 0.0)
        state.counters["ratio_to_kestro"] = cpu / kestroCpu;
}

BENCHMARK(BM_BareWindowMapped)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZelkguiWindowMapped)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveWedgeCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void ReRunUnder(const std::vector<std::string>& prefix, const char* marker, int argc, char** argv)
{
    if (std::getenv(marker))
        return;
    setenv(marker, "1", 1);
    std::vector<char*> args;
    for (const std::string& p : prefix)
        args.push_back(const_cast<char*>(p.c_str()));
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return;
    self[n] = 0;
    args.push_back(self);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-window") {
        QApplication app(argc, argv);
        QMainWindow window;
        window.setWindowTitle("Bare Window");
        window.resize(800, 600);
        window.show();
        std::signal(SIGTERM, [](int) { std::_Exit(0); });
        return app.exec();
    }
    ReRunUnder({"unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""}, "ZELK_BENCH_NETNS", argc,
               argv);
    ReRunUnder({"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24"}, "ZELK_BENCH_XVFB", argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bareStart = reporter.RealSeconds("BM_BareWindowMapped");
    const double start = reporter.RealSeconds("BM_ZelkguiWindowMapped");
    if (bareStart > 0 && start > 0)
        std::printf("window mapped: zelkgui %.2f s, bare window %.2f s, ratio %.1f\n", start, bareStart,
                    start / bareStart);
    // An idle bare window uses less than the clock tick (10 ms) in the same time.
    const double cpu = reporter.Counter("BM_LiveWedgeCpu", "cpu_s_per_min");
    const double kestroCpu = reporter.Counter("BM_LiveWedgeCpu", "kestro_cpu_s_per_min");
    if (reporter.Has("BM_LiveWedgeCpu"))
        std::printf("live wedge at 20 pings/s: zelkgui %.2f CPU s per minute, the head (kestro) producing it %.2f, "
                    "ratio %.1f; bare window %.3f\n",
                    cpu, kestroCpu, kestroCpu > 0.0 ? cpu / kestroCpu : 0.0,
                    reporter.Counter("BM_BareWindowCpu", "cpu_s_per_min"));
    benchmark::Shutdown();
    return 0;
}
