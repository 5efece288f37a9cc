// Ping sets (512-beam bathymetry and a 512 x 5120 water column, about 5 MB of 7042) built by the
// 7k server node and served to 1 and 4 loopback clients that read everything, beside a bare
// socket write of the same bytes to the same number of loopback readers. Ratios are printed at
// the end.

#include "Engine/StateManager.h"
#include "Export/server/S7kServerNode.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"

#include "bench/support/CounterReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBeams = 512;
constexpr int kSamples = 5120;
// Part of the benchmark names as well: the suffix in main spells out 24 and has to follow any
// change here.
constexpr int kIterations = 24;
std::map<std::string, double> g_rate;
// BM_BareSocketWrite takes its ping size from here, so the node benchmark must be registered
// before it.
double g_bytesPerPing = 0.0;  // what one client received per ping from the node

// The process id in the name survives execv, so the settings path set before the exec and the
// folder removed at the end are the same.
std::string Folder()
{
    static const std::string dir = [] {
        std::string d =
            (std::filesystem::temp_directory_path() / ("s7k_server_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(d);
        return d + "/";
    }();
    return dir;
}

class Manager : public StateManager {
public:
    Manager()
    {
        auto setup = std::make_shared<SonarSetup>();
        setup->GetSetupData().mode = 1;
        _SetSonarSetup(setup);
    }
};

// Writes in the machine's own byte order. The offset needs no alignment thanks to memcpy, but
// offset + 4 must lie within the buffer, as nothing checks it.
void Put32(std::vector<char>& b, size_t offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

// Builds a single frame that holds one request record. The record starts at byte 36 and its body
// at 100; the number of types is at 124 and the list begins at 128. Six types give 36 + 64 + 24 +
// 4 + 24 + 4 = 156 bytes, the last four staying zero. The total size at 12 and the type at 68 are
// the places where Reader looks in incoming frames.
std::vector<char> Subscribe(const std::vector<uint32_t>& types)
{
    std::vector<char> f(36 + 64 + 24 + 4 + 4 * types.size() + 4, 0);
    Put32(f, 12, uint32_t(f.size()));
    Put32(f, 40, 0x0000FFFF);
    Put32(f, 68, 7500);
    Put32(f, 100, 1051);
    Put32(f, 124, uint32_t(types.size()));
    for (size_t i = 0; i < types.size(); ++i) Put32(f, 128 + 4 * i, types[i]);
    return f;
}

// A loopback client on its own thread that reads everything; with frames on, it also counts the
// 7503 records, the last of each ping set.
class Reader {
public:
    // Takes over the socket: the destructor closes it, so the caller must not.
    Reader(int fd, bool frames) : m_fd(fd), m_frames(frames), m_thread([this] { Run(); }) {}
    ~Reader()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        // The shutdown before this wakes a recv that is still blocked, otherwise the join could
        // wait forever. The socket is closed only after the join, so its number cannot be reused
        // while the thread still reads from it.
        m_thread.join();
        ::close(m_fd);
    }
    uint64_t Bytes() const { return m_bytes.load(); }
    int Sets() const { return m_sets.load(); }

private:
    void Run()
    {
        std::vector<char> chunk(1 << 20);
        // The frame headers are read where they lie; only a header split across two reads is
        // gathered, so that counting costs the reader next to nothing beside the bare one.
        std::vector<char> header;
        // Bytes of the current frame body still to pass over. It lives outside the receive loop
        // because a frame may go on in the next read.
        uint64_t skip = 0;
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk.data(), chunk.size(), 0);
            // Ends the thread when the peer has closed, after the destructor's shutdown, or on an
            // error.
            if (n <= 0) return;
            if (m_frames) {
                const char* p = chunk.data();
                const char* end = p + n;
                while (p < end) {
                    // With 59928 bytes to skip and 20000 left in the chunk, p reaches the end and
                    // 39928 are carried into the next read.
                    if (skip > 0) {
                        const uint64_t take = std::min<uint64_t>(skip, uint64_t(end - p));
                        p += take;
                        skip -= take;
                        continue;
                    }
                    const char* h = p;
                    // True while a split header is being gathered or when too little is left for a
                    // whole one. If 30 bytes remain, they are stored here and the next read
                    // supplies the other 42.
                    if (!header.empty() || end - p < 72) {
                        const size_t take = std::min<size_t>(72 - header.size(), size_t(end - p));
                        header.insert(header.end(), p, p + take);
                        p += take;
                        if (header.size() < 72) continue;
                        h = header.data();
                    } else {
                        p += 72;
                    }
                    uint32_t size, sequence, type;
                    std::memcpy(&size, h + 12, 4);
                    std::memcpy(&sequence, h + 20, 4);
                    std::memcpy(&type, h + 68, 4);
                    // The type at 68 is only looked at in a frame with sequence 0, so a record
                    // that spans several frames counts once and body bytes of later frames are not
                    // taken for a type.
                    if (sequence == 0 && type == 7503) ++m_sets;
                    // The size includes the 72 bytes already consumed: a 60000-byte frame leaves
                    // 59928. The test keeps the unsigned subtraction from wrapping for a smaller
                    // size.
                    skip = size > 72 ? size - 72 : 0;
                    // Cleared only now, because h may point into this buffer.
                    header.clear();
                }
            }
            m_bytes += uint64_t(n);
        }
    }

    int m_fd;
    bool m_frames;
    std::atomic<uint64_t> m_bytes{0};
    std::atomic<int> m_sets{0};
    // Declared last on purpose: members are initialized in this order, and the thread uses the
    // socket, the flag and the counters as soon as it starts.
    std::thread m_thread;
};

// Takes the port in host byte order and returns a connected socket that the caller owns. A failed
// connection ends the program, since no measurement is possible without it.
int ConnectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// Waits until done() is true. With events on it runs the Qt event loop between checks, which the
// setup steps need so that the node can handle connections and requests on this thread. With
// events off it merely yields, so whatever is awaited must progress on other threads.
template <typename F>
void Spin(F done, bool events)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // A condition that is never met ends the program after 60 seconds instead of hanging it.
        if (t.elapsed() > 60000) {
            std::fprintf(stderr, "benchmark stalled\n");
            std::exit(1);
        }
        if (events) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        else std::this_thread::yield();
    }
}

PingHeader Header()
{
    PingHeader p{};
    p.sound_velocity = 1500.0f;
    // The same rate as the bathymetry header below, so detection indexes and water-column samples
    // count alike; the largest detection, 4000 + 511 = 4511, lies inside the 5120 samples.
    p.sample_rate = 78125.0f;
    p.beam_count = kBeams;
    p.sample_count = kSamples;
    p.sample_format = 3;
    p.tx_frequency = 400000.0f;
    p.bandwidth = 80000.0f;
    p.pulse_length = 0.0001f;
    p.ping_time = 1700000000.0;
    return p;
}

void BM_ServerNode(benchmark::State& state)
{
    const int clients = int(state.range(0));
    Manager manager;
    S7kServerNode node;
    node.SetStateManager(&manager);
    // Feeds state changes from the manager back to the node as packets. With the node as context
    // object, Qt drops the connection when the node is destroyed, which happens before the manager
    // goes.
    QObject::connect(&manager, &StateManager::SystemStateChanged, &node,
                     [&node](std::shared_ptr<SystemState> s, uint64_t hint) {
                         node.ProcessPacket(std::make_shared<SystemStatePacket>(std::move(s), hint));
                     });
    node.ProcessPacket(std::make_shared<SonarSetupPacket>(std::make_shared<SonarSetup>(), SonarSetupPacket::kAllChanged));
    // Port 0 lets the system choose a free one, so the real number is asked for after listening
    // has started.
    node.SetPort(0);
    if (!node.StartListening(S7kInstallationInfo())) std::exit(1);
    std::vector<std::unique_ptr<Reader>> readers;
    const std::vector<char> request = Subscribe({7000, 7004, 7006, 7027, 7042, 7503});
    for (int i = 0; i < clients; ++i) {
        const int fd = ConnectTo(node.GetServerPort());
        // connect can succeed before the node has accepted, so events run until the node counts
        // this client; only then is the request sent.
        Spin([&] { return node.GetListenerCount() == size_t(i + 1); }, true);
        ::send(fd, request.data(), request.size(), 0);
        readers.push_back(std::make_unique<Reader>(fd, true));
    }
    // The timed loop waits for a 7503 at every client, so it may start only once the subscriptions
    // show in the manager's settings. With four clients the two values must be 8 and 4.
    Spin([&] {
        const S7kSettings s = manager.GetS7kSettings();
        return s.values[0] == 2 * clients && s.values[1] == clients;
    }, true);

    auto bathy = std::make_shared<BathyPoints>();
    bathy->header.sound_velocity = 1500.0f;
    bathy->header.sample_rate = 78125.0f;
    auto scan = std::make_shared<SonarScan>();
    scan->header.ping = Header();
    scan->samples.resize(size_t(kBeams) * kSamples * 2);
    for (size_t i = 0; i < scan->samples.size(); ++i) scan->samples[i] = uint8_t(i * 31);
    for (int b = 0; b < kBeams; ++b) {
        const float a = -1.1f + 2.2f * float(b) / (kBeams - 1);
        BathyPoint p{};
        p.sample = uint32_t(4000 + b);
        p.angle = a;
        p.quality = 3;
        bathy->AddPoint(p);
        scan->beam_angles.push_back(a);
    }
    const auto scanPacket = std::make_shared<SonarScanPacket>(scan);
    const auto bathyPacket = std::make_shared<BathyPointsPacket>(bathy);
    // Taken after the setup, so that bytes received earlier do not count towards the pings.
    const uint64_t before = readers[0]->Bytes();
    int n = 0;
    for (auto _ : state) {
        // Number and time are changed in place, and the packets made above are sent again. This is
        // done only after the previous ping has been counted by all readers.
        bathy->header.ping_number = n;
        scan->header.ping.ping_number = n;
        bathy->header.ping_time = scan->header.ping.ping_time = 1700000000.0 + 0.05 * n;
        ++n;
        node.ProcessPacket(scanPacket);
        node.ProcessPacket(bathyPacket);
        // n was already raised, so ping number 0 waits for one complete set. The iteration lasts
        // until the slowest client has its set.
        for (auto& r : readers) Spin([&] { return r->Sets() >= n; }, false);
    }
    g_bytesPerPing = double(readers[0]->Bytes() - before) / n;
    // Total over all clients, estimated from the first one: 5.3 MB a ping, 24 pings and 4 clients
    // make 508.8 MB.
    const double bytes = g_bytesPerPing * n * clients;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    // Disconnects the clients and joins their threads before the node stops listening.
    readers.clear();
    node.StopListening();
}
// Wall time is needed because the receiving happens on other threads while this one waits; it also
// adds the real_time part to the name.
BENCHMARK(BM_ServerNode)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

// The same bytes per ping written with plain blocking sends, in frames of the node's size, to
// the same number of loopback readers.
void BM_BareSocketWrite(benchmark::State& state)
{
    const int clients = int(state.range(0));
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(server, 8) != 0) std::exit(1);
    socklen_t length = sizeof a;
    // The port was left at zero for bind, so the address is read back to learn which one the
    // system assigned.
    getsockname(server, reinterpret_cast<sockaddr*>(&a), &length);
    std::vector<int> writers;
    std::vector<std::unique_ptr<Reader>> readers;
    for (int i = 0; i < clients; ++i) {
        // The listen backlog completes the connection before accept is called on this same thread.
        // One client at a time is connected and accepted, so writer and reader of the same index
        // belong together.
        const int fd = ConnectTo(ntohs(a.sin_port));
        writers.push_back(::accept(server, nullptr, nullptr));
        readers.push_back(std::make_unique<Reader>(fd, false));
    }
    // Holds the average of the latest node run, cut to whole bytes, or a fixed size if none ran.
    const size_t perPing = size_t(g_bytesPerPing > 0 ? g_bytesPerPing : 5.3e6);
    std::vector<char> bytes(perPing, 'x');
    constexpr size_t kFrame = 36 + 59964;
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (int fd : writers) {
            // send may take fewer bytes than offered, so the position advances by its result. If
            // every send is complete, 5.3e6 bytes go out as 88 frames of 60000 and one of 20000.
            for (size_t at = 0; at < bytes.size();) {
                const ssize_t w = ::send(fd, bytes.data() + at, std::min(kFrame, bytes.size() - at), 0);
                if (w <= 0) std::exit(1);
                at += size_t(w);
            }
        }
        // Byte counts run on over the whole benchmark, hence the comparison with n times the ping
        // size.
        for (auto& r : readers) Spin([&] { return r->Bytes() >= uint64_t(n) * perPing; }, false);
    }
    const double total = double(perPing) * n * clients;
    state.SetBytesProcessed(int64_t(total));
    state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
    // Closing the sending ends lets the readers see the end of the stream; clearing them then
    // joins the threads.
    for (int fd : writers) ::close(fd);
    readers.clear();
    ::close(server);
}
BENCHMARK(BM_BareSocketWrite)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // A private settings folder: the node reads its listen address (loopback by default) and its
    // calibration tables there (settings paths are fixed before main, hence the exec).
    if (!std::getenv("ZELK_BENCH_PRIVATE_HOME")) {
        setenv("XDG_CONFIG_HOME", (Folder() + "config").c_str(), 1);
        setenv("HOME", Folder().c_str(), 1);
        setenv("ZELK_BENCH_PRIVATE_HOME", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    // Created before any benchmark runs, because the node's connections depend on Qt's event
    // processing.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("MB/s", g_rate);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(Folder());
    const char* suffix = "/iterations:24/real_time";
    for (int clients : {1, 4}) {
        // Looking up a benchmark that was filtered out yields 0, and that client count is then not
        // printed.
        const double node = g_rate["BM_ServerNode/" + std::to_string(clients) + suffix];
        const double bare = g_rate["BM_BareSocketWrite/" + std::to_string(clients) + suffix];
        if (node > 0 && bare > 0)
            std::printf("7k server, %d client%s: %.1f MB/s (%.0f bytes a ping each), bare socket write of the same "
                        "bytes %.1f MB/s: %.2fx the bare write's time\n",
                        clients, clients == 1 ? "" : "s", node, g_bytesPerPing, bare, bare / node);
    }
    return 0;
}
