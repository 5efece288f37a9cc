// The 7k server node with real clients on loopback, in the test program's private network
// namespace: the python client against fixture pings, listen address and ports, removal and
// subscriber counts, and the cap on a client's unsent bytes.

#include "Export/S7kPingFixtures.h"
#include "support/LogCapture.h"

#include "Engine/StateManager.h"
#include "Export/server/S7kServerNode.h"
#include "model/SystemState.h"
#include "navigation/records/S7kINS_Data.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "app/messagefilter/RequrringMessageFilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool InNamespace()
{
    const char* v = std::getenv("ZELK_TEST_NETNS");
    return v && std::string(v) == "1";
}

#define REQUIRE_NAMESPACE() \
    if (!InNamespace()) GTEST_SKIP() << "no private network namespace"

bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void PutU32(QByteArray& b, int offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

QByteArray Subscribe(const std::vector<uint32_t>& types)
{
    QByteArray f(36 + 64 + 24 + 4 + int(4 * types.size()) + 4, '\0');
    PutU32(f, 12, uint32_t(f.size()));
    PutU32(f, 40, 0x0000FFFF);
    PutU32(f, 68, 7500);
    PutU32(f, 100, 1051);
    PutU32(f, 124, uint32_t(types.size()));
    for (size_t i = 0; i < types.size(); ++i) PutU32(f, 128 + int(4 * i), types[i]);
    return f;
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

class Collector : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override { types.push_back(p->GetType()); }
    std::vector<int> types;
};

void InstallCalibration()
{
    const QString target = GetCalibrationFilePath();
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(CalibrationFile("server_cal.xml", FixtureCalibrationXml()), target));
}

// The node between a state manager, whose changes reach it as system-state packets (as the graph
// delivers them), and a collector of what it forwards.
struct Served {
    explicit Served(int messageIntervalMs = 5000, int64_t maxUnsent = int64_t(64) << 20)
        : node(messageIntervalMs, maxUnsent)
    {
        node.SetStateManager(&manager);
        node.AddOutput(&out);
        QObject::connect(&manager, &StateManager::SystemStateChanged, &node,
                         [this](std::shared_ptr<SystemState> s, uint64_t hint) {
                             node.ProcessPacket(std::make_shared<SystemStatePacket>(std::move(s), hint));
                         });
        QObject::connect(&node, &S7kServerNode::Send_Message, &node, [this](QString m) { messages << m; });
    }
    ~Served() { node.RemoveOutput(&out); }

    bool Start(int port)
    {
        node.SetPort(port);
        return node.StartListening(S7kInstallationInfo("fw 1.2", 3, 4, 5, "r6", 0.0, 0.0, 0.0, 0.0));
    }
    void Setup(int frequencyKHz)
    {
        auto s = FixtureSetup();
        s->GetSetupData().frequency = frequencyKHz;
        node.ProcessPacket(std::make_shared<SonarSetupPacket>(s, SonarSetupPacket::kAllChanged));
    }
    // B bathymetry, W water column, S side-scan, K backscatter, N snippets.
    void Ping(const std::string& kinds, FixturePing f, int beams = 8, int samples = 64)
    {
        for (char k : kinds) {
            switch (k) {
            case 'B': node.ProcessPacket(std::make_shared<BathyPointsPacket>(FixtureBathy(f))); break;
            case 'W': node.ProcessPacket(std::make_shared<SonarScanPacket>(FixtureScan(f, beams, samples))); break;
            case 'S': node.ProcessPacket(std::make_shared<SideScanPacket>(FixtureSideScan(f))); break;
            case 'N': node.ProcessPacket(std::make_shared<SnippetScanPacket>(FixtureSnippets(f))); break;
            case 'K': node.ProcessPacket(std::make_shared<SnippetScanBSPacket>(FixtureBackscatter(f))); break;
            }
        }
    }
    void Navigation()
    {
        auto d = std::make_shared<S7kINS_Data>();
        node.ProcessPacket(std::make_shared<S7kINSDataPacket>(d, uint32_t(S7kINSDataPacket::Position), 0u));
    }
    int Count(int i) const { return manager.GetS7kSettings().values[i]; }
    bool HasMessage(const QString& text) const
    {
        for (const QString& m : messages)
            if (m.contains(text)) return true;
        return false;
    }

    Manager manager;
    S7kServerNode node;
    Collector out;
    QStringList messages;
};

// Connects and waits until the node holds the connection (or the connection failed).
bool Connect(Served& s, QTcpSocket& c, const QString& host, int port, size_t listeners)
{
    c.connectToHost(host, quint16(port));
    return WaitFor([&] { return s.node.GetListenerCount() == listeners || c.state() == QAbstractSocket::UnconnectedState; },
                   5000) &&
           s.node.GetListenerCount() == listeners;
}

// True when a connection to host:port is refused (nothing listens there).
bool Refused(const QString& host, int port)
{
    QTcpSocket c;
    c.connectToHost(host, quint16(port));
    const bool connected = c.waitForConnected(3000);
    return !connected && c.error() == QAbstractSocket::ConnectionRefusedError;
}

}  // namespace

// The python client, written from the wire format alone, subscribes to every ping group and
// 7030, asks for 7001, and gets a whole ping set in the server's order, its large 7042 in
// fragments, and a new 7030 when the frequency changes; its counts go when it leaves.
TEST(S7kServerNode, PythonClientReceivesPingSetsInOrder)
{
    REQUIRE_NAMESPACE();
    InstallCalibration();
    LogCapture bundleLog("S7kBundle"), nodeLog("S7kServerNode");
    Served s(50);
    s.Setup(400);
    ASSERT_TRUE(s.Start(7000));
    QProcess client;
    client.start("/usr/bin/python3",
                 {QString(ZELK_S7KSERVER_TEST_DIR) + "/s7k_client.py", "127.0.0.1", "7000", "14",
                  "sub:7000,7004,7006,7027,7028,7058,7007,7042,7503,7030", "single:7001"});
    // Pings follow once both requests are answered (the subscription is then complete).
    QString out;
    ASSERT_TRUE(WaitFor([&] {
        out += QString::fromUtf8(client.readAllStandardOutput());
        return out.contains("7001 4\n") || client.state() == QProcess::NotRunning;
    })) << client.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return s.Count(0) == 2 && s.Count(1) == 1 && s.Count(2) == 1 && s.Count(3) == 2;
    })) << out.toStdString() << s.Count(0) << s.Count(1) << s.Count(2) << s.Count(3);
    FixturePing f;
    s.Ping("BWSKN", f, 64, 1024);  // 64 x 1024 two-byte samples: a 7042 of three network frames
    s.Setup(200);
    ASSERT_TRUE(WaitFor([&] { return client.state() == QProcess::NotRunning; }, 20000));
    // Every record was built.
    for (LogCapture* log : {&bundleLog, &nodeLog})
        for (const auto& l : log->Lines())
            if (l.priority <= log4cpp::Priority::WARN) ADD_FAILURE() << l.message;
    const QString err = QString::fromUtf8(client.readAllStandardError());
    out += QString::fromUtf8(client.readAllStandardOutput());
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(client.exitCode(), 0) << err.toStdString() << lines.join("\n").toStdString();
    ASSERT_EQ(lines.size(), 14) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "7501 1 ticket 100");
    EXPECT_TRUE(lines[1].startsWith("7030 2 frequency ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "7501 3 ticket 101");
    EXPECT_EQ(lines[3], "7001 4");
    const char* order[] = {"7000", "7004", "7006", "7027", "7028", "7058", "7007", "7042", "7503"};
    for (int i = 0; i < 9; ++i) {
        const QStringList w = lines[4 + i].split(' ');
        EXPECT_EQ(w[0], order[i]) << lines.join("\n").toStdString();
        EXPECT_EQ(w[1].toInt(), 5 + i);
        if (w[0] != "7004") {
            EXPECT_TRUE(lines[4 + i].contains(" ping 10")) << lines[4 + i].toStdString();
        }
    }
    EXPECT_TRUE(lines[11].contains(" fragments ")) << lines[11].toStdString();
    // The held settings then are the ping's, at its frequency; the change brings the new one.
    EXPECT_EQ(lines[13], "7030 14 frequency 200000") << lines[13].toStdString();
    // Every packet went on to the outputs: two setups and the five of the ping, besides states.
    EXPECT_EQ(std::count(s.out.types.begin(), s.out.types.end(), int(SonarSetupType)), 2);
    // The client has gone: its connection and its counts with it.
    EXPECT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return s.Count(0) == 0 && s.Count(1) == 0 && s.Count(2) == 0 && s.Count(3) == 0; }));
    // The per-packet lines came through the throttle, counted.
    EXPECT_TRUE(WaitFor([&] { return s.HasMessage("Got Sonar Scan, Beams: 64, Samples: 1024, Byte Depth: 2(1 times)"); }));
}

TEST(S7kServerNode, ListensOnTheConfiguredAddressAndAnyPort)
{
    REQUIRE_NAMESPACE();
    LogCapture log("S7kServerNode");
    {
        // Default: loopback only; every accepted peer is logged.
        Served s;
        ASSERT_TRUE(s.Start(7000));
        EXPECT_TRUE(Refused("10.9.9.9", 7000));
        QTcpSocket c;
        ASSERT_TRUE(Connect(s, c, "127.0.0.1", 7000, 1));
        EXPECT_TRUE(log.Has("Accepted 7k client 127.0.0.1:" + std::to_string(c.localPort())));
        // Starting again on the same port: already listening. Another port: refused, still on 7000.
        EXPECT_TRUE(s.node.StartListening(S7kInstallationInfo()));
        EXPECT_TRUE(log.Has("Already listening on correct port"));
        s.node.SetPort(5000);
        EXPECT_FALSE(s.node.StartListening(S7kInstallationInfo()));
        EXPECT_TRUE(Refused("127.0.0.1", 5000));
        EXPECT_TRUE(s.HasMessage("Was not able to start listening on port 5000"));
        // Stopping drops the connection.
        s.node.StopListening();
        EXPECT_EQ(s.node.GetListenerCount(), 0u);
        EXPECT_TRUE(Refused("127.0.0.1", 7000));
    }
    {
        // Configured: the second address is served, loopback refused.
        WriteS7kServerListenAddress("10.9.9.9");
        Served s;
        ASSERT_TRUE(s.Start(7000));
        EXPECT_TRUE(Refused("127.0.0.1", 7000));
        QTcpSocket c;
        ASSERT_TRUE(Connect(s, c, "10.9.9.9", 7000, 1));
        EXPECT_TRUE(log.Has("Accepted 7k client 10.9.9.9:"));
        WriteS7kServerListenAddress("not an address");
        s.node.StopListening();
        EXPECT_FALSE(s.Start(7000));
        EXPECT_TRUE(log.Has("\"not an address\" is not an IP address"));
        WriteS7kServerListenAddress("127.0.0.1");
    }
    struct Case {
        int port;
        bool listens;
        const char* message;
    } cases[] = {
        {65535, true, "Setting listening port as: 65535"},
        {40000, true, "Setting listening port as: 40000"},
        {-1, false, "Listening port is uninitialized"},
        {65536, false, "Listening port is uninitialized"},
    };
    for (const Case& k : cases) {
        Served s;
        log.Clear();
        EXPECT_EQ(s.Start(k.port), k.listens) << k.port;
        EXPECT_TRUE(s.HasMessage(k.message)) << k.port;
        if (k.listens) {
            QTcpSocket c;
            EXPECT_TRUE(Connect(s, c, "127.0.0.1", k.port, 1)) << k.port;
        } else {
            EXPECT_TRUE(log.Has("Listening Port Not yet initialized")) << k.port;
        }
    }
}

// A closed connection is removed once, whether the send path or its signal finds it first; its
// counts are released on removal, on stopping and when the node goes.
TEST(S7kServerNode, ConnectionsAreRemovedOnceAndReleaseTheirCounts)
{
    REQUIRE_NAMESPACE();
    LogCapture log("S7kServerNode");
    {
        Served s;
        ASSERT_TRUE(s.Start(7000));
        QTcpSocket c;
        ASSERT_TRUE(Connect(s, c, "127.0.0.1", 7000, 1));
        c.write(Subscribe({7006, 7027, 1003}));
        ASSERT_TRUE(WaitFor([&] { return s.Count(0) == 2 && s.Count(4) == 1; }));
        c.disconnectFromHost();
        // Records keep coming without the event loop: the send path finds the connection closing.
        QElapsedTimer t;
        t.start();
        while (s.node.GetListenerCount() != 0 && t.elapsed() < 5000) s.Navigation();
        ASSERT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 0 && s.Count(0) == 0 && s.Count(4) == 0; }));
        // Its own request to be removed, when it went out before the send path cut the listener
        // off (the two race on the listener's thread), is queued by now and finds nothing.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (s.HasMessage("Removing listener on Socket Descriptor: ")) {
            EXPECT_TRUE(log.Has("from listeners. Couldn't find it"));
        }
        EXPECT_EQ(log.Count("Removing S7k Listener with socket descriptor"), 1u);
    }
    {
        Served s;
        ASSERT_TRUE(s.Start(7000));
        QTcpSocket a, b;
        ASSERT_TRUE(Connect(s, a, "127.0.0.1", 7000, 1));
        ASSERT_TRUE(Connect(s, b, "127.0.0.1", 7000, 2));
        a.write(Subscribe({7042}));
        b.write(Subscribe({7042, 7007}));
        ASSERT_TRUE(WaitFor([&] { return s.Count(1) == 2 && s.Count(2) == 1; }));
        s.node.StopListening();
        EXPECT_EQ(s.Count(1), 0);
        EXPECT_EQ(s.Count(2), 0);
        EXPECT_EQ(s.node.GetListenerCount(), 0u);
    }
    Manager outlives;
    {
        Served s;
        s.node.SetStateManager(&outlives);
        ASSERT_TRUE(s.Start(7000));
        QTcpSocket c;
        ASSERT_TRUE(Connect(s, c, "127.0.0.1", 7000, 1));
        c.write(Subscribe({7028, 7058}));
        ASSERT_TRUE(WaitFor([&] { return outlives.GetS7kSettings().values[3] == 2; }));
    }
    EXPECT_EQ(outlives.GetS7kSettings().values[3], 0);
}

TEST(S7kServerNode, ManyConcurrentSubscriptionsEndWithExactCounts)
{
    REQUIRE_NAMESPACE();
    Served s;
    ASSERT_TRUE(s.Start(7000));
    constexpr int kClients = 24;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(Connect(s, *clients.back(), "127.0.0.1", 7000, size_t(i + 1)));
    }
    for (auto& c : clients) c->write(Subscribe({7006, 7027, 7042, 7007, 1003, 1015}));
    ASSERT_TRUE(WaitFor([&] {
        return s.Count(0) == 2 * kClients && s.Count(1) == kClients && s.Count(2) == kClients &&
               s.Count(4) == 2 * kClients;
    })) << s.Count(0) << " " << s.Count(1) << " " << s.Count(2) << " " << s.Count(4);
    for (int i = 0; i < kClients; i += 2) clients[size_t(i)]->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == kClients / 2; }));
    EXPECT_TRUE(WaitFor([&] { return s.Count(0) == kClients && s.Count(1) == kClients / 2; }));
    for (auto& c : clients) c->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 0; }));
    EXPECT_TRUE(WaitFor([&] {
        return s.Count(0) == 0 && s.Count(1) == 0 && s.Count(2) == 0 && s.Count(4) == 0;
    })) << s.Count(0) << " " << s.Count(1) << " " << s.Count(2) << " " << s.Count(4);
}

// A client that stops reading is closed once more than the cap waits for it; the others go on.
TEST(S7kServerNode, ClientBeyondTheUnsentCapIsClosed)
{
    REQUIRE_NAMESPACE();
    LogCapture log("S7kListener");
    Served s(5000, 1 << 20);
    s.Setup(400);
    ASSERT_TRUE(s.Start(7000));
    // A plain socket with a small receive buffer that never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(7000);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const QByteArray request = Subscribe({7042});
    ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), 0), request.size());
    ASSERT_TRUE(WaitFor([&] { return s.Count(1) == 1; }));
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    const std::string name = "Client 127.0.0.1:" + std::to_string(ntohs(local.sin_port));
    FixturePing f;
    QElapsedTimer t;
    t.start();
    while (!log.Has(name) && t.elapsed() < 20000) {
        s.Ping("W", f, 256, 1024);  // half a megabyte a ping
        ++f.ping;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(log.Has(name + " (descriptor "));
    bool warned = false;
    for (const auto& l : log.Lines())
        if (l.message.find(name) != std::string::npos && l.priority == log4cpp::Priority::WARN) warned = true;
    EXPECT_TRUE(warned);
    s.Navigation();
    EXPECT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 0 && s.Count(1) == 0; }));
    ::close(fd);
}

namespace {

// The program's resident memory in MiB, as the system counts it.
double ResidentMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1.0;
}

// A plain socket with a small receive buffer, subscribed to the given types, that never reads.
int SilentClient(const std::vector<uint32_t>& types)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(7000);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray request = Subscribe(types);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, request.constData(), size_t(request.size()), 0) != request.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// 32 clients (the most served at once) that subscribe and never read: the bound over all clients
// together closes the one with the most unsent bytes, logged, so the program's memory stays near
// where it began, and it is given back once they left.
TEST(S7kServerNode, ClientsThatNeverReadCannotTogetherTakeTheMemory)
{
    REQUIRE_NAMESPACE();
    // The program's memory is measured in a run of its own: what the other tests of this program
    // allocated and freed would count too.
    if (qEnvironmentVariableIsEmpty("ZELK_TEST_MEMORY_RUN")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZELK_TEST_MEMORY_RUN", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=S7kServerNode.ClientsThatNeverReadCannotTogetherTakeTheMemory"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return;
    }
    LogCapture log("S7kListener");
    Served s;  // the shipped limits: 64 MiB per client, 128 MiB for all together
    s.Setup(400);
    ASSERT_TRUE(s.Start(7000));
    ASSERT_EQ(s.node.GetMaxClients(), 32);
    FixturePing f;
    s.Ping("W", f, 256, 1024);  // the first ping's buffers are part of the baseline
    ++f.ping;
    const double before = ResidentMiB();
    ASSERT_GT(before, 0.0);
    std::vector<int> clients;
    for (int i = 0; i < 32; ++i) {
        const int fd = SilentClient({7042});
        ASSERT_GE(fd, 0) << std::strerror(errno);
        clients.push_back(fd);
    }
    ASSERT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 32 && s.Count(1) == 32; }));
    // Half a megabyte a ping to each: 32 × 60 pings would be 960 MB unsent.
    double peak = before;
    for (int i = 0; i < 60; ++i) {
        s.Ping("W", f, 256, 1024);
        ++f.ping;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        peak = std::max(peak, ResidentMiB());
    }
    EXPECT_TRUE(WaitFor([&] { return log.Has("while all clients together have"); }));
    EXPECT_LT(peak - before, 300.0) << "before " << before << " MiB, peak " << peak << " MiB";
    for (int fd : clients) ::close(fd);
    s.Navigation();
    ASSERT_TRUE(WaitFor([&] {
        s.Navigation();
        return s.node.GetListenerCount() == 0 && s.Count(1) == 0;
    }, 20000));
    EXPECT_TRUE(WaitFor([&] { return ResidentMiB() - before < 100.0; }))
        << "before " << before << " MiB, after " << ResidentMiB() << " MiB";
}

namespace {

// Whole single-frame records as a client receives them: type and bytes.
struct FrameReader {
    explicit FrameReader(QTcpSocket& socket) : socket(socket) {}
    bool WaitFor(size_t count)
    {
        return ::WaitFor([&] {
            buffer += socket.readAll();
            while (buffer.size() >= 72) {
                uint32_t size;
                std::memcpy(&size, buffer.constData() + 12, 4);
                if (uint32_t(buffer.size()) < size) break;
                uint32_t type;
                std::memcpy(&type, buffer.constData() + 68, 4);
                frames.push_back({type, buffer.left(int(size))});
                buffer.remove(0, int(size));
            }
            return frames.size() >= count;
        });
    }
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> t;
        for (const auto& f : frames) t.push_back(f.first);
        return t;
    }
    // f32 of a record's type header.
    float Float(size_t frame, int offset) const
    {
        float v;
        std::memcpy(&v, frames[frame].second.constData() + 36 + 64 + offset, 4);
        return v;
    }

    QTcpSocket& socket;
    QByteArray buffer;
    std::vector<std::pair<uint32_t, QByteArray>> frames;
};

}  // namespace

// The templates follow the sonar setup and the TVG switch; a setup with the same frequency sends
// no 7030; repeated per-packet lines come out once with their count.
TEST(S7kServerNode, TemplatesFollowSetupAndTvg)
{
    REQUIRE_NAMESPACE();
    Served s(60000);
    s.Setup(400);
    ASSERT_TRUE(s.Start(7000));
    QTcpSocket c;
    ASSERT_TRUE(Connect(s, c, "127.0.0.1", 7000, 1));
    FrameReader r(c);
    c.write(Subscribe({7000, 7503, 7030, 7042}));
    ASSERT_TRUE(r.WaitFor(2));
    ASSERT_TRUE(WaitFor([&] { return s.Count(1) == 1; }));
    s.Setup(400);  // same frequency: no 7030
    FixturePing f;
    struct Case {
        bool tvgData;
        float absorption, spreading;
    } cases[] = {{false, 120.0f, 0.0f}, {true, 30.0f, 20.0f}};
    for (const Case& k : cases) {
        s.manager.SetTVG(true, k.tvgData, 30.0f, 20.0f, 1.0f);
        const size_t before = r.frames.size();
        s.Ping("W", f);
        ++f.ping;
        ASSERT_TRUE(r.WaitFor(before + 3));
        EXPECT_EQ(r.frames[before].first, 7000u);
        EXPECT_EQ(r.Float(before, 142), k.absorption) << k.tvgData;  // 7000 absorption
        EXPECT_EQ(r.Float(before, 150), k.spreading) << k.tvgData;   // 7000 spreading
        EXPECT_EQ(r.frames[before + 2].first, 7503u);
        EXPECT_EQ(r.Float(before + 2, 136), k.absorption) << k.tvgData;  // 7503 absorption
        EXPECT_EQ(r.Float(before + 2, 144), k.spreading) << k.tvgData;
    }
    EXPECT_EQ(r.Types(), (std::vector<uint32_t>{7501, 7030, 7000, 7042, 7503, 7000, 7042, 7503}));
    auto* filter = s.node.findChild<RequrringMessageFilter*>();
    QMetaObject::invokeMethod(filter, "Flush");
    s.messages.clear();
    for (int i = 0; i < 10; ++i) {
        s.Ping("W", f);
        ++f.ping;
    }
    QMetaObject::invokeMethod(filter, "Flush");
    EXPECT_TRUE(s.HasMessage(" - Got Sonar Scan, Beams: 8, Samples: 64, Byte Depth: 2(10 times)\n"))
        << s.messages.join("").toStdString();
}

// Clients beyond the "max_clients" setting are refused with a log line; the ones served go on,
// and a place that frees up is taken by the next client.
TEST(S7kServerNode, ClientsBeyondTheCapAreRefused)
{
    REQUIRE_NAMESPACE();
    LogCapture log("S7kServerNode");
    WriteS7kServerMaxClients(3);
    Served s;
    ASSERT_TRUE(s.Start(7000));
    WriteS7kServerMaxClients(32);
    EXPECT_EQ(s.node.GetMaxClients(), 3);
    std::vector<std::unique_ptr<QTcpSocket>> served;
    for (size_t i = 1; i <= 3; ++i) {
        served.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(Connect(s, *served.back(), "127.0.0.1", 7000, i));
    }
    QTcpSocket refused;
    refused.connectToHost("127.0.0.1", 7000);
    ASSERT_TRUE(WaitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(s.node.GetListenerCount(), 3u);
    EXPECT_EQ(log.Count("refused: 3 clients are connected, the most served at once"), 1u);

    FrameReader first(*served[0]);
    served[0]->write(Subscribe({7006}));
    ASSERT_TRUE(first.WaitFor(1));
    EXPECT_EQ(first.Types(), (std::vector<uint32_t>{7501}));

    served[1]->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 2; }));
    QTcpSocket next;
    ASSERT_TRUE(Connect(s, next, "127.0.0.1", 7000, 3));
    FrameReader reader(next);
    next.write(Subscribe({7042}));
    ASSERT_TRUE(reader.WaitFor(1));
    EXPECT_EQ(reader.Types(), (std::vector<uint32_t>{7501}));
}

// Clients that subscribe and leave at once, while records keep coming without the event loop (so
// the send path removes them before their raised counts have run): the counts end at zero, with
// one client at a time as with many together.
TEST(S7kServerNode, CountsReturnToZeroAfterClientsThatLeaveAtOnce)
{
    REQUIRE_NAMESPACE();
    const std::vector<uint32_t> types{7006, 7027, 7042, 7007, 7028, 7058, 1003, 1012, 1013, 1015, 1017};
    struct Case {
        int rounds;
        int together;
    } cases[] = {{6, 1}, {2, 16}};
    for (const Case& k : cases) {
        Served s;
        ASSERT_TRUE(s.Start(7000));
        for (int round = 0; round < k.rounds; ++round) {
            std::vector<std::unique_ptr<QTcpSocket>> clients;
            for (int i = 0; i < k.together; ++i) {
                clients.push_back(std::make_unique<QTcpSocket>());
                ASSERT_TRUE(Connect(s, *clients.back(), "127.0.0.1", 7000, size_t(i + 1)));
                ASSERT_TRUE(clients.back()->waitForConnected(5000));
            }
            for (auto& c : clients) {
                c->write(Subscribe(types));
                c->flush();
                c->disconnectFromHost();
            }
            QElapsedTimer t;
            t.start();
            while (s.node.GetListenerCount() != 0 && t.elapsed() < 5000) s.Navigation();
            ASSERT_EQ(s.node.GetListenerCount(), 0u) << k.together;
        }
        // Every queued count change runs; the counts are then zero.
        EXPECT_TRUE(WaitFor([&] {
            QCoreApplication::sendPostedEvents();
            for (int i = 0; i < 5; ++i)
                if (s.Count(i) != 0) return false;
            return true;
        }, 1000)) << k.together << ": " << s.Count(0) << " " << s.Count(1) << " " << s.Count(2) << " " << s.Count(3)
                  << " " << s.Count(4);
    }
}

// With the process out of descriptors the server refuses the clients it cannot serve (instead of
// aborting as a client thread fails to make its event loop), and serves again once they leave.
TEST(S7kServerNode, KeepsServingWhenDescriptorsRunOut)
{
    REQUIRE_NAMESPACE();
    LogCapture log("S7kServerNode");
    Served s;
    ASSERT_TRUE(s.Start(7000));
    // The hostile peer lives in a process of its own: 40 connections, held until told.
    QProcess hostile;
    hostile.start("python3", {"-c",
                              "import socket, sys\n"
                              "sys.stdin.readline()\n"
                              "c = [socket.create_connection(('127.0.0.1', 7000)) for _ in range(40)]\n"
                              "print('open', flush=True)\n"
                              "sys.stdin.readline()\n"
                              "for x in c: x.close()\n"
                              "print('closed', flush=True)\n"
                              "sys.stdin.readline()\n"});
    ASSERT_TRUE(hostile.waitForStarted());
    QByteArray said;
    QObject::connect(&hostile, &QProcess::readyReadStandardOutput, [&] { said += hostile.readAllStandardOutput(); });

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const rlim_t open = rlim_t(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    rlimit tight = old;
    tight.rlim_cur = open + 12;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{old};

    hostile.write("go\n");
    ASSERT_TRUE(WaitFor([&] { return said.contains("open"); }));
    ASSERT_TRUE(WaitFor([&] { return log.Count("refused: no descriptor left") + s.node.GetListenerCount() == 40; }))
        << log.Count("refused: no descriptor left") << " " << s.node.GetListenerCount();
    EXPECT_GT(s.node.GetListenerCount(), 0u);
    EXPECT_LT(s.node.GetListenerCount(), 40u);

    hostile.write("close\n");
    ASSERT_TRUE(WaitFor([&] { return said.contains("closed"); }));
    s.Navigation();  // the send path finds the closed ones
    ASSERT_TRUE(WaitFor([&] { return s.node.GetListenerCount() == 0; }));

    QTcpSocket good;
    ASSERT_TRUE(Connect(s, good, "127.0.0.1", 7000, 1));
    FrameReader reader(good);
    good.write(Subscribe({7006}));
    ASSERT_TRUE(reader.WaitFor(1));
    EXPECT_EQ(reader.Types(), (std::vector<uint32_t>{7501}));
    hostile.write("end\n");
    hostile.waitForFinished(5000);
}
