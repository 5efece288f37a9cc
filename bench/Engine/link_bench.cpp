// The head link against kestro on loopback, in a private network namespace (kestro's ports are
// fixed): command round trips through SonarCommunication and Communicator beside a bare POSIX
// socket on a second control connection, and water-column read throughput through Communicator
// beside a bare POSIX socket reading the same stream on a second 2211 connection at the same time.
// Prints the rates and the ratios at the end.
//
// kestro is taken from ZELK_KESTRO or from beside this program; ZELK_BENCH_PING_HZ sets its
// simulated ping clock (default 200), ZELK_BENCH_WINDOW_MB the stream window of one iteration
// (default 16). Every wait is bounded and a watchdog ends a stuck run.

#include "Engine/Communicator.h"
#include "Engine/SonarCommunication.h"
#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <log4cpp/Category.hh>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kCommandIterations = SmokeOr(2000, 50);
const int kStreamIterations = SmokeOr(8, 1);
constexpr int kRunLimitSecs = 300;

// ---- private network namespace

void EnterPrivateNetwork(char** argv) {
    if (std::getenv("ZELK_BENCH_NETNS")) return;
    setenv("ZELK_BENCH_NETNS", "1", 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return;
    self[n] = 0;
    std::vector<char*> args = {const_cast<char*>("unshare"), const_cast<char*>("-rn"), const_cast<char*>("sh"),
                               const_cast<char*>("-c"),
                               const_cast<char*>("ip link set lo up && exec \"$0\" \"$@\""), self};
    for (char** a = argv + 1; *a; ++a) args.push_back(*a);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    std::fprintf(stderr, "link_bench: cannot enter a private network namespace (unshare -rn): %s\n",
                 std::strerror(errno));
    std::exit(2);
}

// ---- event loop and POSIX socket helpers

bool WaitUntil(const std::function<bool()>& cond, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!cond()) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    return true;
}

int ConnectLoopback(quint16 port, int limitMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
    while (Clock::now() < until) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            return fd;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Reads into out until done(out) holds; false on time-out, close or error.
bool RecvUntil(int fd, std::string& out, const std::function<bool(const std::string&)>& done, int limitMs) {
    const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
    char buf[4096];
    while (!done(out)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) return false;
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) return false;
        out.append(buf, size_t(n));
    }
    return true;
}

bool EndsWithLine(const std::string& s) { return !s.empty() && s.back() == '\n'; }

// ---- kestro

std::atomic<pid_t> g_kestroPid{0};

class Kestro {
public:
    bool Start(const QString& program, const QString& pingHz) {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath("sim/mnt")) return false;
        m_proc.setWorkingDirectory(m_dir.path());
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        // The household task at 25 ms lets "on" be taken soon after boot.
        m_proc.start(program, {"-D", m_dir.filePath("sim"), "-L", m_dir.filePath("kestro.log"), "-F", pingHz, "-H",
                               "25"});
        if (!m_proc.waitForStarted(5000)) return false;
        g_kestroPid = pid_t(m_proc.processId());
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains("Starting periodic household process")) {
            if (clock.elapsed() > 15000 || m_proc.state() == QProcess::NotRunning) {
                std::fprintf(stderr, "link_bench: kestro did not boot:\n%s\n", out.constData());
                return false;
            }
            m_proc.waitForReadyRead(200);
            out += m_proc.readAll();
        }
        return true;
    }
    void Stop() {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
        g_kestroPid = 0;
    }
    ~Kestro() { Stop(); }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};

// Ends a run that got stuck anyway: kills kestro and leaves.
void StartWatchdog() {
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kRunLimitSecs));
        std::fprintf(stderr, "link_bench: run exceeded %d s, giving up\n", kRunLimitSecs);
        if (const pid_t pid = g_kestroPid.load()) kill(pid, SIGKILL);
        std::_Exit(3);
    }).detach();
}

// ---- the run's shared state

SonarCommunication* g_sc = nullptr;
int g_bareControl = -1;
std::string g_setupError;

// Arrival record of one stream reader: cumulative bytes after each chunk and when it came.
class Arrivals {
public:
    void Add(int64_t bytes) {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_total += bytes;
        m_marks.push_back({m_total, now});
    }
    int64_t Total() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }
    // Time of the first chunk that brought the total to at least offset.
    bool TimeAt(int64_t offset, Clock::time_point& t) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& m : m_marks)
            if (m.total >= offset) {
                t = m.time;
                return true;
            }
        return false;
    }

private:
    struct Mark {
        int64_t total;
        Clock::time_point time;
    };
    std::mutex m_mutex;
    int64_t m_total = 0;
    std::vector<Mark> m_marks;
};

// A bare reader of a data link on a thread of its own: blocking recv, bytes counted.
class BareStreamReader {
public:
    bool Open(quint16 port) {
        m_fd = ConnectLoopback(port, 5000);
        if (m_fd < 0) return false;
        timeval tv{0, 200000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
        m_thread = std::thread([this] {
            std::vector<char> buf(size_t(1) << 20);
            while (!m_stop) {
                const ssize_t n = recv(m_fd, buf.data(), buf.size(), 0);
                if (n > 0)
                    arrivals.Add(n);
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    break;
            }
            m_closed = true;
        });
        return true;
    }
    bool Closed() const { return m_closed; }
    ~BareStreamReader() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) close(m_fd);
    }
    Arrivals arrivals;

private:
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
};

// The receiving end of Communicator's water-column signal.
class CountingReceiver : public QObject {
public:
    void OnData(const QByteArray& data) { arrivals.Add(data.size()); }
    Arrivals arrivals;
};

std::unique_ptr<BareStreamReader> g_bareStream;
std::unique_ptr<CountingReceiver> g_receiver;
int64_t g_windowBytes = 0;

// ---- command round trips

void BM_CommandSonarCommunication(benchmark::State& state) {
    if (!g_setupError.empty()) return state.SkipWithError(g_setupError.c_str());
    int64_t n = 0;
    for (auto _ : state) {
        const QString reply = g_sc->SendCommand(QStringLiteral("version"));
        if (!reply.startsWith(QLatin1String("version "))) {
            state.SkipWithError("no \"version\" reply");
            break;
        }
        ++n;
    }
    state.SetItemsProcessed(n);
}

void BM_CommandCommunicator(benchmark::State& state) {
    if (!g_setupError.empty()) return state.SkipWithError(g_setupError.c_str());
    Communicator* c = g_sc->GetCommunicator();
    int64_t n = 0;
    for (auto _ : state) {
        const QByteArray reply = c->SendCommandResponseQuiet(QStringLiteral("version"));
        if (!reply.startsWith("version ")) {
            state.SkipWithError("no \"version\" reply");
            break;
        }
        ++n;
    }
    state.SetItemsProcessed(n);
}

// Baseline: the same command on a second control connection, blocking POSIX calls.
void BM_CommandBareSocket(benchmark::State& state) {
    if (!g_setupError.empty()) return state.SkipWithError(g_setupError.c_str());
    int64_t n = 0;
    std::string reply;
    for (auto _ : state) {
        reply.clear();
        if (send(g_bareControl, "version", 7, MSG_NOSIGNAL) != 7 || !RecvUntil(g_bareControl, reply, EndsWithLine, 3000) ||
            reply.compare(0, 8, "version ") != 0) {
            state.SkipWithError("no \"version\" reply on the bare socket");
            break;
        }
        ++n;
    }
    state.SetItemsProcessed(n);
}

// ---- water-column stream

// Connects both readers of 2211, applies the stream settings and switches the head on.
std::string StartStreaming() {
    g_receiver.reset(new CountingReceiver);
    Communicator* c = g_sc->GetCommunicator();
    QObject::connect(c, &Communicator::SonarWaterData, g_receiver.get(), &CountingReceiver::OnData);
    c->EnableWaterColumnData(true);
    c->StartReading();
    g_bareStream.reset(new BareStreamReader);
    if (!g_bareStream->Open(Communicator::kWaterColumnPort)) return "bare socket cannot connect to 2211";
    // Until the household task has read the input voltage, the head keeps off: retry on its beat.
    QString reply;
    for (int i = 0; i < 100; ++i) {
        reply = g_sc->SendCommand(QStringLiteral("on"));
        if (reply.startsWith(QLatin1String("on #Turning Tx and ADCs on"))) break;
        WaitUntil([] { return false; }, 25);
    }
    if (!reply.startsWith(QLatin1String("on #Turning Tx and ADCs on")))
        return "kestro keeps off: " + reply.trimmed().toStdString();
    // Both readers see the stream before measuring.
    if (!WaitUntil([] { return g_receiver->arrivals.Total() > 0 && g_bareStream->arrivals.Total() > 0; }, 10000))
        return "no water-column data from kestro";
    return std::string();
}

// Each iteration: the next window of the stream (the same bytes for both readers, which are
// connected from its start); time of each reader from its crossing of the window's start to the
// crossing of its end. The iteration time is Communicator's.
void BM_WaterColumnRead(benchmark::State& state) {
    if (!g_setupError.empty()) return state.SkipWithError(g_setupError.c_str());
    static std::string streamError = StartStreaming();
    if (!streamError.empty()) return state.SkipWithError(streamError.c_str());
    Arrivals& comm = g_receiver->arrivals;
    Arrivals& bare = g_bareStream->arrivals;
    double commSeconds = 0, bareSeconds = 0, lagSeconds = 0;
    int64_t bytes = 0, windows = 0;
    for (auto _ : state) {
        const int64_t start = comm.Total();
        const int64_t end = start + g_windowBytes;
        if (!WaitUntil([&] { return comm.Total() >= end; }, 30000)) {
            state.SkipWithError("Communicator stream stalled");
            break;
        }
        if (!WaitUntil([&] { return bare.Total() >= end || g_bareStream->Closed(); }, 30000) || bare.Total() < end) {
            state.SkipWithError("bare socket stream stalled");
            break;
        }
        Clock::time_point c0, c1, b0, b1;
        if (!comm.TimeAt(start, c0) || !comm.TimeAt(end, c1) || !bare.TimeAt(start, b0) || !bare.TimeAt(end, b1)) {
            state.SkipWithError("stream marks missing");
            break;
        }
        const double commSecs = std::chrono::duration<double>(c1 - c0).count();
        state.SetIterationTime(commSecs);
        commSeconds += commSecs;
        bareSeconds += std::chrono::duration<double>(b1 - b0).count();
        lagSeconds += std::chrono::duration<double>(c1 - b1).count();
        bytes += end - start;
        ++windows;
    }
    state.SetBytesProcessed(bytes);
    if (commSeconds > 0 && bareSeconds > 0) {
        state.counters["comm_MBps"] = double(bytes) / commSeconds / 1e6;
        state.counters["bare_MBps"] = double(bytes) / bareSeconds / 1e6;
        state.counters["lag_ms"] = lagSeconds / double(windows) * 1e3;
        state.counters["MB"] = double(bytes) / 1e6;
        state.counters["windows"] = double(windows);
    }
}

BENCHMARK(BM_CommandSonarCommunication)->Iterations(kCommandIterations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandCommunicator)->Iterations(kCommandIterations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandBareSocket)->Iterations(kCommandIterations)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaterColumnRead)->Iterations(kStreamIterations)->UseManualTime()->Unit(benchmark::kMillisecond);

// Opens the program's link and the bare control connection; empty on success.
std::string Connect() {
    SonarCommunication::Timing timing;
    timing.link.initialReplyWaitSecs = 5.0;
    timing.link.minReplyWaitSecs = 2.0;
    qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
    g_sc = new SonarCommunication(nullptr, nullptr, timing);
    g_sc->GetCommunicator()->EnableWaterColumnData(false);  // no data link until the stream benchmark
    g_sc->ConnectToHost(QStringLiteral("127.0.0.1"));
    if (!WaitUntil([] { return g_sc->GetConnectionState() == SonarCommunication::Established; }, 10000))
        return "SonarCommunication did not connect to kestro";
    g_bareControl = ConnectLoopback(Communicator::kControlPort, 5000);
    if (g_bareControl < 0) return "bare socket cannot connect to 2209";
    std::string greeting;
    if (!RecvUntil(g_bareControl, greeting, [](const std::string& s) { return s.find("Welcome") != std::string::npos && EndsWithLine(s); }, 5000))
        return "no greeting on the bare control connection";
    // The rest of the greeting, if it came in parts.
    RecvUntil(g_bareControl, greeting, [](const std::string&) { return false; }, 100);
    return std::string();
}

}  // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Link logging goes nowhere in this run; its calls stay in the measured path.
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::ERROR);
    StartWatchdog();

    QString program = qEnvironmentVariable("ZELK_KESTRO");
    if (program.isEmpty()) program = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "link_bench: kestro not found at %s (set ZELK_KESTRO)\n", program.toLocal8Bit().constData());
        return 2;
    }
    const QString pingHz = qEnvironmentVariable("ZELK_BENCH_PING_HZ", QStringLiteral("200"));
    g_windowBytes = qEnvironmentVariableIntValue("ZELK_BENCH_WINDOW_MB") > 0
                        ? int64_t(qEnvironmentVariableIntValue("ZELK_BENCH_WINDOW_MB")) << 20
                        : int64_t(SmokeOr(16, 1)) << 20;

    int rc = 0;
    {
        Kestro kestro;
        if (!kestro.Start(program, pingHz)) return 2;
        g_setupError = Connect();
        if (!g_setupError.empty()) std::fprintf(stderr, "link_bench: %s\n", g_setupError.c_str());
        MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);

        // Median time of one command round trip, as a rate.
        const auto rate = [&reporter](const char* name) {
            const double t = reporter.RealSeconds(name);
            return t > 0 ? 1.0 / t : 0.0;
        };
        const double viaSc = rate("BM_CommandSonarCommunication"), viaComm = rate("BM_CommandCommunicator");
        const double viaBare = rate("BM_CommandBareSocket");
        if (viaBare > 0)
            std::printf("command round trip (\"version\"): SonarCommunication %.0f cmd/s, Communicator %.0f cmd/s, "
                        "bare socket %.0f cmd/s; Communicator/bare %.2f, SonarCommunication/bare %.2f\n",
                        viaSc, viaComm, viaBare, viaComm / viaBare, viaSc / viaBare);
        const double commMBps = reporter.Counter("BM_WaterColumnRead", "comm_MBps");
        const double bareMBps = reporter.Counter("BM_WaterColumnRead", "bare_MBps");
        if (commMBps > 0 && bareMBps > 0) {
            std::printf("water column (2211, %.1f MB in %.0f windows, kestro -F %s): Communicator %.1f MB/s, "
                        "bare socket %.1f MB/s, Communicator/bare %.3f, mean lag behind bare socket at window end "
                        "%.2f ms\n",
                        reporter.Counter("BM_WaterColumnRead", "MB"), reporter.Counter("BM_WaterColumnRead", "windows"),
                        pingHz.toLocal8Bit().constData(), commMBps, bareMBps, commMBps / bareMBps,
                        reporter.Counter("BM_WaterColumnRead", "lag_ms"));
        } else {
            rc = 1;
        }
        if (!g_setupError.empty()) rc = 1;

        g_bareStream.reset();
        if (g_sc) {
            g_sc->SetClosing(true);
            g_sc->DisconnectFromHost();
            delete g_sc;
            g_sc = nullptr;
        }
        g_receiver.reset();
        if (g_bareControl >= 0) close(g_bareControl);
        kestro.Stop();
    }
    benchmark::Shutdown();
    return rc;
}
