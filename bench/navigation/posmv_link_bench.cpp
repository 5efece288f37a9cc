// The POS MV links inside a private network namespace, against the python POS MV ports:
// - the data port: groups 1, 102 and 111 at 200 Hz each and 2, 3 and 10 at 1 Hz for 10 s into a
//   running ApplanixCommunicator whose parser feeds a counting node (datagrams/s, process CPU ms per
//   second, p50/p99 latency from the sender's clock to the packet), beside a bare QUdpSocket read
//   loop of the same datagrams on one thread;
// - the logging port: ApplanixLogger recording 200 MB sent at full speed (MB/s), beside
//   `socat -u TCP:127.0.0.2:5603 OPEN:<file>` on the same stream.
#include "navigation/ApplanixCommunicator.h"
#include "navigation/ApplanixLogger.h"
#include "navigation/PortsSim.h"
#include "navigation/records/ApplanixPositions.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"
#include "bench/support/PrivateHome.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Length of the rate run in seconds, and the logged volume in MiB; the second value of each
// applies to the short run.
const double kSeconds = SmokeOr(10.0, 1.0);
const int kMegabytes = SmokeOr(200, 8);

// Wall clock rather than a steady one, because the result is compared with a time stamped by the
// sender, another process.
double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// User plus system time of the whole process, so the work of the communicator's threads is
// included.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Latency of a group 1 whose latitude is its send time modulo 1000 s.
double LatencyMs(double sentModulo) {
    // Both times are taken modulo 1000 s, so the difference jumps when the clock wraps in between.
    // Sent at 999.9 and received at 0.1 gives -999.8, which the next line turns into 0.2 s, or 200
    // ms.
    double d = std::fmod(Now(), 1000.0) - sentModulo;
    if (d < -500) d += 1000.0;
    return d * 1000.0;
}

// Results of one benchmark. Each benchmark fills the fields it measures and the others stay 0.
struct Figures {
    double datagramsPerSecond = 0;
    double cpuMsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    double megabytesPerSecond = 0;
};
// Each benchmark overwrites its own entry per iteration and copies it to the counters after the
// loop; main reads the counters.
Figures g_link, g_bare, g_logger, g_socat;

// Takes the values by copy because it sorts them. With no values the figures stay as they were.
void Percentiles(std::vector<double> v, Figures& f) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    f.p50 = v[v.size() / 2];
    // For 2000 values, p50 is index 1000 and p99 index 1980 of the sorted list.
    f.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// Receives what the parser puts out, counts it and notes latencies. The mutex covers both members,
// since packets can arrive on another thread while the benchmark reads them.
class CountingNode : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Counts packet types from PosDataType to ApplanixInfoType and drops the rest, so the
        // result depends on the order of the type values.
        if (packet->GetType() < PosDataType || packet->GetType() > ApplanixInfoType) return;
        ++count;
        if (packet->GetType() != PosDataType) return;
        // The cast gives null for position data of another kind, which is counted but has no send
        // time to compare.
        const auto vessel =
            std::dynamic_pointer_cast<ApplanixVesselPosition>(std::static_pointer_cast<PosDataPacket>(packet)->GetData());
        // The sender puts its clock into the latitude as degrees and the packet holds radians, so
        // it is converted back before the comparison.
        if (vessel) latencies.push_back(LatencyMs(vessel->GetLatitude() * 180.0 / M_PI));
    }
    std::mutex mutex;
    long count = 0;
    std::vector<double> latencies;
};

// Runs the event loop (blocking, not spinning) until the sim reports the end of the rate run.
QJsonObject RunRate(PortsSim& sim) {
    sim.Send("rate " + std::to_string(kSeconds));
    QJsonObject done;
    QEventLoop loop;
    QTimer poll;
    // Asks every 100 ms whether the run is over, so its end is noticed up to that much late.
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        done = sim.Wait("rate_done", 0);
        if (!done.isEmpty()) loop.quit();
    });
    poll.start();
    loop.exec();
    // What is still on its way.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    return done;
}

// Brings up simulator, node and communicator, waits until data can flow, and then measures one
// rate run.
void BM_CommunicatorDataPort(benchmark::State& state) {
    for (auto _ : state) {
        PortsSim sim({"--host", "127.0.0.2"});
        CountingNode node;
        ApplanixCommunicator comm(QHostAddress("127.0.0.2").toIPv4Address());
        std::atomic<bool> attached{false};
        // Connected before StartThread so that the signal is not missed. The direct connection
        // runs the handler in the emitting thread, which adds the output before that thread goes
        // on; hence attached is atomic.
        QObject::connect(
            &comm, &PositionCommunicator::ParserReady, &comm,
            [&](IProcessPacketNode* p) {
                if (p) p->AddOutput(&node);
                attached = p != nullptr;
            },
            Qt::DirectConnection);
        comm.StartThread();
        SpinUntil([&] { return attached.load(); });
        comm.PreparePOSServer();
        // The measurement starts only with a data connection in place, so connecting costs neither
        // time nor CPU in the figures.
        SpinUntil([&] { return comm.GetINSDataConnectionStatus() != 0; });
        const double wall = Now(), cpu = CpuSeconds();
        RunRate(sim);
        // Includes the late notice and the extra wait in RunRate: 6030 datagrams over 10.3 s would
        // show as about 585 per second. The bare socket is timed in the same way, so the two
        // remain comparable.
        const double seconds = Now() - wall, used = CpuSeconds() - cpu;
        // The communicator is still running here and may deliver more packets.
        std::lock_guard<std::mutex> lock(node.mutex);
        g_link.datagramsPerSecond = double(node.count) / seconds;
        g_link.cpuMsPerSecond = 1000.0 * used / seconds;
        Percentiles(node.latencies, g_link);
        state.SetIterationTime(seconds);
    }
    state.counters["datagrams/s"] = g_link.datagramsPerSecond;
    state.counters["cpu_ms/s"] = g_link.cpuMsPerSecond;
    state.counters["p50_ms"] = g_link.p50;
    state.counters["p99_ms"] = g_link.p99;
}

// Lower bound for the data port: the same rate run read by a plain socket on the main thread, with
// no parsing beyond group number and latitude.
void BM_BareUdpSocket(benchmark::State& state) {
    for (auto _ : state) {
        PortsSim sim({"--host", "127.0.0.2"});
        QUdpSocket socket;
        socket.bind(QHostAddress::Any, 5602, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        long count = 0;
        std::vector<double> latencies;
        QObject::connect(&socket, &QUdpSocket::readyRead, [&] {
            // Reads until nothing is pending, because one readyRead can stand for several
            // datagrams.
            while (socket.hasPendingDatagrams()) {
                const QByteArray d = socket.receiveDatagram().data();
                ++count;
                std::uint16_t group = 0;
                // 42 bytes are needed for the latitude, which takes 8 bytes from offset 34. A
                // shorter datagram leaves the group at 0 and is counted without a latency. The
                // copies avoid unaligned reads.
                if (d.size() >= 42) std::memcpy(&group, d.constData() + 4, 2);
                if (group == 1) {
                    double latitude = 0;
                    std::memcpy(&latitude, d.constData() + 34, 8);
                    latencies.push_back(LatencyMs(latitude));
                }
            }
        });
        const double wall = Now(), cpu = CpuSeconds();
        RunRate(sim);
        const double seconds = Now() - wall, used = CpuSeconds() - cpu;
        g_bare.datagramsPerSecond = double(count) / seconds;
        g_bare.cpuMsPerSecond = 1000.0 * used / seconds;
        Percentiles(latencies, g_bare);
        state.SetIterationTime(seconds);
    }
    state.counters["datagrams/s"] = g_bare.datagramsPerSecond;
    state.counters["cpu_ms/s"] = g_bare.cpuMsPerSecond;
    state.counters["p50_ms"] = g_bare.p50;
    state.counters["p99_ms"] = g_bare.p99;
}

// Adds up the files directly in the folder, so the total holds even if the recording is spread
// over several files.
qint64 FolderBytes(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) total += f.size();
    return total;
}

void BM_ApplanixLogger(benchmark::State& state) {
    // The megabytes are MiB: 200 << 20 is 209715200 bytes.
    const qint64 expected = qint64(kMegabytes) << 20;
    for (auto _ : state) {
        const QString folder = QDir::homePath() + "/logger_bench";
        // Files left from an earlier run would count towards the expected size and end the wait
        // too soon.
        QDir(folder).removeRecursively();
        PortsSim sim({"--host", "127.0.0.2"});
        // The simulator has to listen before the logger starts, so that the logger's connection
        // finds an open port.
        sim.Command("log_listen", "log_listening");
        ApplanixLogger logger(QHostAddress("127.0.0.2").toIPv4Address(), 5603, folder, 0x80000000LL, 60000);
        logger.StartLogging();
        sim.Wait("log_connected");
        // The clock starts once the connection stands and just before the data is asked for, so
        // connecting is not timed.
        const auto t = std::chrono::steady_clock::now();
        sim.Send("log_blast " + std::to_string(kMegabytes));
        // The POS closing ends the file; then every byte is on disk.
        SpinUntil([&] { return FolderBytes(folder) >= expected; }, 120000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        logger.StopLogging(true);
        g_logger.megabytesPerSecond = kMegabytes / seconds;
        state.SetIterationTime(seconds);
        QDir(folder).removeRecursively();
    }
    state.counters["MB/s"] = g_logger.megabytesPerSecond;
}

void BM_Socat(benchmark::State& state) {
    for (auto _ : state) {
        const QString file = QDir::homePath() + "/socat_bench.bin";
        PortsSim sim({"--host", "127.0.0.2"});
        sim.Command("log_listen", "log_listening");
        QProcess socat;
        // Copies one way, from the socket to the file, which is created or emptied first.
        socat.start("socat", {"-u", "TCP:127.0.0.2:5603", "OPEN:" + file + ",creat,trunc"});
        socat.waitForStarted(5000);
        sim.Wait("log_connected");
        const auto t = std::chrono::steady_clock::now();
        sim.Send("log_blast " + std::to_string(kMegabytes));
        // socat exits when the sender closes the connection, so its end marks the end of the copy.
        socat.waitForFinished(120000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        // Uses the size the file really has, in MiB, so a copy that was cut short does not pass
        // for a full one.
        g_socat.megabytesPerSecond = double(QFileInfo(file).size()) / double(1 << 20) / seconds;
        state.SetIterationTime(seconds);
        QFile::remove(file);
    }
    state.counters["MB/s"] = g_socat.megabytesPerSecond;
}

}  // namespace

int main(int argc, char** argv) {
    // The communicator reads and writes settings and logs: a home of its own (fixed before main,
    // hence the exec).
    if (!EnterPrivateHome("posmv_link_bench", argv))
        return 1;
    EnterPrivateNetwork(argc, argv);
    if (!InPrivateNetwork()) {
        std::fprintf(stderr, "no private network namespace (unshare -rn)\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    RegisterNavigationMetaTypes();
    benchmark::Initialize(&argc, argv);
    // Manual time makes the reported duration the one each benchmark measured itself, without
    // starting the simulator and the connections.
    benchmark::RegisterBenchmark("CommunicatorDataPort", BM_CommunicatorDataPort)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BareUdpSocket", BM_BareUdpSocket)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    // The volume is part of the name, for example /200MB, so short and full runs can be told
    // apart.
    const std::string size = "/" + std::to_string(kMegabytes) + "MB";
    benchmark::RegisterBenchmark(("ApplanixLogger" + size).c_str(), BM_ApplanixLogger)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark(("socat" + size).c_str(), BM_Socat)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians over the repetitions.
    const auto link = [&reporter](const char* counter) { return reporter.Counter("CommunicatorDataPort", counter); };
    const auto bare = [&reporter](const char* counter) { return reporter.Counter("BareUdpSocket", counter); };
    const double logger = reporter.Counter("ApplanixLogger", "MB/s"), socat = reporter.Counter("socat", "MB/s");
    // This ratio is socat over logger, so above 1 means that socat was faster.
    std::printf("logging port: ApplanixLogger %.0f MB/s | socat %.0f MB/s | socat/logger ratio %.2f\n", logger, socat,
                logger > 0 ? socat / logger : 0.0);
    // These ratios are communicator over bare socket, so above 1 means more CPU time or a longer
    // latency than the plain read. A missing bare figure gives 0 instead of a division by zero.
    std::printf("data port: communicator %.0f datagrams/s, %.1f CPU ms/s, p50 %.3f ms, p99 %.3f ms | bare QUdpSocket %.0f "
                "datagrams/s, %.1f CPU ms/s, p50 %.3f ms, p99 %.3f ms | CPU ratio %.2f, p99 ratio %.2f\n",
                link("datagrams/s"), link("cpu_ms/s"), link("p50_ms"), link("p99_ms"), bare("datagrams/s"),
                bare("cpu_ms/s"), bare("p50_ms"), bare("p99_ms"),
                bare("cpu_ms/s") > 0 ? link("cpu_ms/s") / bare("cpu_ms/s") : 0.0,
                bare("p99_ms") > 0 ? link("p99_ms") / bare("p99_ms") : 0.0);
    benchmark::Shutdown();
    return 0;
}
