// Angle reads against the python rotator stand-in on 127.0.0.1: round trips per second of
// RotatorCommunicator::ReadAngle beside a bare QTcpSocket write-and-read of the same 14 bytes, in
// the same run; and the latency from a reply's 14 bytes in hand to the provider's packet at a
// sink (reply matching, the pan update, the record and the packet). The poll needs 5 reads a
// second.
#include "SettingsPanelControls/PeripheralControl/Command.h"
#include "SettingsPanelControls/PeripheralControl/RotatorCommunicator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "SettingsPanelControls/PeripheralControl/RotatorState.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_standIn = -1;
int g_port = 0;

// Starts the python program with its standard output on a pipe and takes the port from the first
// line it prints. Returns false if no positive number arrives, which covers a failed fork or exec
// too.
bool StartStandIn()
{
    int out[2];
    if (pipe(out) != 0) return false;
    g_standIn = fork();
    if (g_standIn == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execlp("python3", "python3", ZELK_ROTATOR_STANDIN, static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit ends the child without flushing the stdio buffers it
        // inherited from the parent.
        _exit(127);
    }
    // The parent must give up its copy of the write end; otherwise fgets would wait forever,
    // instead of seeing the end of the file, if the child died without printing.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[64] = {0};
    if (f && std::fgets(line, sizeof line, f)) g_port = std::atoi(line);
    if (f) std::fclose(f);
    return g_port > 0;
}

void StopStandIn()
{
    // A failed fork leaves -1, and kill(-1) would signal every process the user may signal, so the
    // test is essential. waitpid then clears the ended child from the process table.
    if (g_standIn > 0) {
        kill(g_standIn, SIGKILL);
        waitpid(g_standIn, nullptr, 0);
    }
}

double g_rate[2];  // round trips per second: [communicator, bare socket]

// Sends one request at a time and waits for its reply, so the rate counts round trips and gains
// nothing from overlapping requests.
void BM_ReadAngle(benchmark::State& state)
{
    RotatorCommunicator link;
    bool up = false;
    // The wait below needs the connection up and the queue empty, so that requests queued while
    // connecting are not part of the measured time. Processing events is what lets the socket and
    // the callbacks run.
    link.Connect("127.0.0.1", g_port, Rotator::Callback([&](const Rotator::CallbackParams& p) { up = !p.error; }));
    while (!up || link.QueuedCount() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::size_t done = 0;
    const auto t = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::size_t before = done;
        // Only a callback that carries a telegram raises done, and the loop below waits for that.
        link.ReadAngle(Rotator::Callback([&](const Rotator::CallbackParams& p) { done += p.telegram ? 1 : 0; }));
        while (done == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    g_rate[0] = double(done) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    state.counters["trips/s"] = g_rate[0];
}

void BM_BareSocket(benchmark::State& state)
{
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(g_port));
    if (!socket.waitForConnected(5000)) {
        state.SkipWithError("no stand-in");
        return;
    }
    const char telegram[] = "#AMRL000000R\r\n";
    std::size_t done = 0;
    const auto t = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The length is given because the array also holds a terminating zero, which must not be
        // sent. waitForReadyRead below also pushes out the buffered bytes.
        socket.write(telegram, 14);
        // TCP may deliver the reply in pieces, so they are joined until 14 bytes are there. A wait
        // that fails or passes 5 seconds ends the loop, and the trip is not counted.
        QByteArray reply;
        while (reply.size() < 14 && socket.waitForReadyRead(5000)) reply += socket.readAll();
        done += reply.size() >= 14 ? 1 : 0;
    }
    g_rate[1] = double(done) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    state.counters["trips/s"] = g_rate[1];
}

// Takes the time when a position packet arrives.
class Sink : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>&) override { at = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::time_point at;
};

double g_latencyUs = 0;

// Measures the path from reply to packet without a socket: the command matches the reply, its
// callback updates the pan angle and passes the telegram to the provider, and the provider sends a
// packet to the sink.
void BM_ReplyToPacket(benchmark::State& state)
{
    Rotator::ObservedState observed;
    RotatorDataProvider provider;
    provider.SetTimeSyncer(std::make_shared<TimeSyncer>());
    Sink sink;
    // The provider gets the address of a local object, which has to stay alive while packets are
    // sent.
    provider.AddOutput(&sink);
    auto input = provider.GetInputCallback();
    const std::string reply = "#AMRL489333R\r\n";
    double total = 0;
    for (auto _ : state) {
        // A new command for each reply, set up before the clock starts. The latency counter
        // therefore leaves out this cost, while the benchmark's own time column includes it.
        Command read(12);
        read.SetCallback(Rotator::Callback([&](const Rotator::CallbackParams& p) {
            observed.ApplyPan(Rotator::CountsToDegrees(Rotator::TelegramCounts(*p.telegram)));
            (*input)(*p.telegram);
        }));
        const auto t = std::chrono::steady_clock::now();
        read.OnResponse(reply);
        // Relies on the packet reaching the sink before OnResponse returns; otherwise sink.at
        // would still hold the time of an earlier packet.
        total += std::chrono::duration<double, std::micro>(sink.at - t).count();
    }
    g_latencyUs = total / double(state.iterations());
    state.counters["latency_us"] = g_latencyUs;
}

// Equal fixed counts make both link benchmarks attempt 2,000 round trips per run.
BENCHMARK(BM_ReadAngle)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSocket)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplyToPacket)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    if (!StartStandIn()) {
        std::fprintf(stderr, "the rotator stand-in did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    StopStandIn();
    // Medians over the repetitions.
    const double readAngle = reporter.Counter("BM_ReadAngle", "trips/s");
    const double bare = reporter.Counter("BM_BareSocket", "trips/s");
    // The counter names must match the strings set in the benchmarks.
    std::printf("reply in hand to the provider's packet: %.2f us\n", reporter.Counter("BM_ReplyToPacket", "latency_us"));
    if (readAngle > 0 && bare > 0)
        std::printf("ReadAngle %.0f round trips/s | bare QTcpSocket %.0f round trips/s | bare/ReadAngle ratio %.2f | "
                    "%.0f times the 5 reads/s the poll needs\n",
                    readAngle, bare, bare / readAngle, readAngle / 5.0);
    benchmark::Shutdown();
    return 0;
}
