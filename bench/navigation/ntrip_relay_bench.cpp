// Correction relay: a python caster sends chunked corrections at 2 MB/s for 10 s through the NTRIP
// client to an RTK client connecting from the POS address, beside rtklib's str2str relaying the
// same bytes (unframed) from a TCP source to one TCP client. Prints the relay rate and the CPU
// share of the relaying thread (str2str: its process) for both, and their ratios.

#include "navigation/NtripClient.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/CounterReporter.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The directory is a string literal defined at build time and joined to the file name by the
// compiler.
const QString kCaster = QStringLiteral(ZELK_NAV_TEST_DIR "/ntrip_caster.py");
// Relay rate by benchmark name, handed to the CounterReporter and read by main once the benchmarks
// have run.
std::map<std::string, double> g_values;

// Runs the main thread's events until done() holds or ms have passed. It does not tell the two
// apart, so callers look at their own state afterwards, such as a port that is still 0.
void Pump(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// utime + stime in seconds from a /proc stat file.
double CpuSeconds(const QString& statPath)
{
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray stat = f.readAll();
    // The command name stands in parentheses and may itself hold spaces or brackets, so splitting
    // starts after the last ')'. Index 0 is then the third field of the stat line, and indexes 11
    // and 12 are fields 14 and 15, utime and stime.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    // The kernel counts in clock ticks: at 100 ticks per second, 250 ticks are 2.5 s.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Finds a thread of this process by its name and returns its CPU time so far, or 0 if no thread
// has that name. Linux cuts thread names to 15 characters, so a longer name would not match.
double ThreadCpuSeconds(const QString& name)
{
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8())
            return CpuSeconds(QStringLiteral("/proc/self/task/%1/stat").arg(task));
    }
    return 0.0;
}

// Reads a relay's output from 127.0.0.2 and times the first and last byte.
struct Sink {
    QTcpSocket socket;
    QElapsedTimer clock;
    qint64 bytes = 0;
    // Milliseconds since Open at which the first and the latest data arrived; -1 means that
    // nothing has come yet.
    qint64 first = -1;
    qint64 last = -1;

    bool Open(const QString& host, quint16 port)
    {
        clock.start();
        // Runs in the event loop, so bytes are counted while Pump is running. Reading everything
        // at once keeps the sink from holding up the relay.
        QObject::connect(&socket, &QIODevice::readyRead, [this] {
            const qint64 n = socket.readAll().size();
            if (n > 0 && first < 0)
                first = clock.elapsed();
            bytes += n;
            last = clock.elapsed();
        });
        socket.bind(QHostAddress(QStringLiteral("127.0.0.2")));
        socket.connectToHost(host, port);
        return socket.waitForConnected(5000);
    }
    // Until the stream has been idle for idleMs after it began.
    void Drain(int limitMs, int idleMs = 600)
    {
        // Before the first byte only the limit ends the wait. If the last byte came at 10100 ms,
        // the wait ends shortly after 10700 ms; the idle time stays out of the rate, which stops
        // at last.
        Pump([&] { return first >= 0 && clock.elapsed() - last > idleMs; }, limitMs);
    }
    double MegabytesPerSecond() const
    {
        // 20 million bytes between 100 and 10100 ms give 2.0 MB/s. Data from a single moment has
        // no duration and gives 0.
        return last > first ? double(bytes) / 1e6 / (double(last - first) / 1000.0) : 0.0;
    }
};

// A child process tied to a scope: the destructor kills it and waits for its end, so the early
// returns of the benchmarks leave no caster or relay running.
struct Process {
    QProcess p;
    Process(const QString& program, const QStringList& args)
    {
        // Standard error is merged in so that WaitFor sees text from either channel.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForStarted(5000);
    }
    ~Process()
    {
        p.kill();
        p.waitForFinished(5000);
    }
    bool WaitFor(const QByteArray& text)
    {
        // Output is collected over up to 200 waits of 50 ms, about ten seconds, so a text split
        // between two reads is still found.
        QByteArray out;
        for (int i = 0; i < 200 && !out.contains(text); ++i) {
            p.waitForReadyRead(50);
            out += p.readAll();
        }
        return out.contains(text);
    }
};

// How long the caster streams: ten seconds, one in the short run.
QString CasterSeconds() { return SmokeOr(QStringLiteral("10"), QStringLiteral("1")); }

// Starts the caster, then the client, then the sink, and asks for the stream last, so that the
// sink is in place before the first correction is relayed.
void BM_NtripClientRelay(benchmark::State& state)
{
    for (auto _ : state) {
        Process caster(QStringLiteral("python3"), {kCaster, "--port", "2101", "--rate", "2000000", "--seconds", CasterSeconds()});
        if (!caster.WaitFor("READY")) {
            state.SkipWithError("caster did not start");
            return;
        }
        auto client = std::make_unique<NtripClient>();
        const QHostAddress relay = client->SetRtkServerPeer(QStringLiteral("127.0.0.2"));
        uint16_t port = 0;
        QObject context;
        // The context object lives on the main thread, so a status sent from another thread is
        // queued and handled inside Pump. That is why port needs no lock.
        QObject::connect(client.get(), &NtripClient::NtripStatusChanged, &context,
                         [&](std::shared_ptr<NtripStatus> s, NtripStatusHint::Hint) { port = s->rtkServerPort; });
        client->Start();
        Pump([&] { return port != 0; }, 5000);
        Sink sink;
        if (!sink.Open(relay.toString(), port)) {
            state.SkipWithError("relay refused the POS stand-in");
            return;
        }
        // Taken after the sink has connected, so starting the client and accepting the connection
        // do not count as relaying.
        const double cpuBefore = ThreadCpuSeconds(QStringLiteral("NTRIP Thread"));
        client->QuickConnect("127.0.0.1", 2101, NtripSource{"FLOOD", "FLOOD - RTCM 3.2 - x", 5}, "", "", true, 59.9,
                             10.7);
        sink.Drain(30000);
        const double cpu = ThreadCpuSeconds(QStringLiteral("NTRIP Thread")) - cpuBefore;
        // Time from first to last byte, without the connection setup before it and the idle wait
        // after it.
        const double wall = double(sink.last - sink.first) / 1000.0;
        // If nothing arrived, a millisecond stands in so that the manual time is not zero.
        state.SetIterationTime(wall > 0 ? wall : 1e-3);
        state.counters["relay_MB_per_s"] = sink.MegabytesPerSecond();
        // CPU time as a share of the streaming time: 0.5 s over 10 s is 5 %.
        state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
        state.counters["MB"] = double(sink.bytes) / 1e6;
    }
}

// The same measurement with str2str between caster and sink. The caster sends without chunk
// framing here, and on a port of its own.
void BM_Str2strRelay(benchmark::State& state)
{
    for (auto _ : state) {
        Process caster(QStringLiteral("python3"),
                       {kCaster, "--port", "2102", "--raw", "--rate", "2000000", "--seconds", CasterSeconds()});
        if (!caster.WaitFor("READY")) {
            state.SkipWithError("caster did not start");
            return;
        }
        // Bytes that str2str relays before the sink is connected are not counted.
        Process str2str(QStringLiteral("str2str"), {"-in", "tcpcli://127.0.0.1:2102", "-out", "tcpsvr://:9003"});
        Sink sink;
        bool open = false;
        // str2str needs a moment before it listens, so connecting is tried up to 100 times. The
        // abort puts the socket back to unconnected for the next try.
        for (int i = 0; i < 100 && !open; ++i) {
            open = sink.Open(QStringLiteral("127.0.0.1"), 9003);
            if (!open)
                sink.socket.abort();
        }
        if (!open) {
            state.SkipWithError("str2str did not listen");
            return;
        }
        // The stat file of a process sums all its threads, so this covers the whole of str2str,
        // while the client's figure covers one thread.
        const QString stat = QStringLiteral("/proc/%1/stat").arg(str2str.p.processId());
        const double cpuBefore = CpuSeconds(stat);
        sink.Drain(30000);
        const double cpu = CpuSeconds(stat) - cpuBefore;
        const double wall = double(sink.last - sink.first) / 1000.0;
        state.SetIterationTime(wall > 0 ? wall : 1e-3);
        state.counters["relay_MB_per_s"] = sink.MegabytesPerSecond();
        state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
        state.counters["MB"] = double(sink.bytes) / 1e6;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes before QCoreApplication and the benchmarks, so that their fixed ports are opened
    // inside the private network.
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The name carries the streaming time, for example /2MBps_10s, which keeps results of the
    // short run apart from full ones.
    const std::string stream = "/2MBps_" + CasterSeconds().toStdString() + "s";
    benchmark::RegisterBenchmark(("NtripClientRelay" + stream).c_str(), BM_NtripClientRelay)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark(("Str2strRelay" + stream).c_str(), BM_Str2strRelay)->Iterations(1)->UseManualTime();
    CounterReporter reporter("relay_MB_per_s", g_values);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians over the repetitions.
    double client = 0.0, str2str = 0.0, clientCpu = 0.0, str2strCpu = 0.0;
    // The library adds run options to the registered names, so entries are recognised by their
    // beginning; rfind with position 0 tests just the start.
    for (const auto& v : g_values) {
        if (v.first.rfind("NtripClientRelay/", 0) == 0) {
            client = v.second;
            clientCpu = reporter.Counter(v.first, "cpu_percent");
        } else if (v.first.rfind("Str2strRelay/", 0) == 0) {
            str2str = v.second;
            str2strCpu = reporter.Counter(v.first, "cpu_percent");
        }
    }
    if (str2strCpu > 0)
        std::printf("CPU ratio NtripClient/str2str: %.3f\n", clientCpu / str2strCpu);
    std::printf("relay: NtripClient %.3f MB/s at %.2f %% CPU, str2str %.3f MB/s at %.2f %% CPU, rate ratio "
                "NtripClient/str2str %.3f\n",
                client, clientCpu, str2str, str2strCpu, str2str > 0 ? client / str2str : 0.0);
    return 0;
}
