// Clients that stop reading: answers, pongs and broadcasts to them are bounded by the queue cap,
// a client stalled for the stall time is closed with 1008, and an unparsable message's answer
// echoes only the start of it.

#include "WsTestSupport.h"

#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QProcess>

#include <sys/resource.h>

namespace {

long MaxResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QJsonObject ReadLine(QProcess& client)
{
    while (!client.canReadLine())
        if (!client.waitForReadyRead(60000)) return {};
    return QJsonDocument::fromJson(client.readLine()).object();
}

// The program runs under AddressSanitizer: these sources are compiled once, and the instrumented
// copy links its runtime (which defines __asan_init) with them.
extern "C" void __asan_init() __attribute__((weak));
bool UnderAddressSanitizer()
{
    return &__asan_init != nullptr;
}

// Far above normal use; AddressSanitizer keeps freed blocks in its quarantine (256 MiB).
const long kGrowthBoundMiB = UnderAddressSanitizer() ? 600 : 200;

}  // namespace

TEST_F(ServicesTest, ClientsThatDoNotReadAreBoundedAndClosed)
{
    REQUIRE_PRIVATE_NETWORK();
    struct Case {
        const char* what;
        int port;
        const char* load;
        int count;
        bool closed;  // by the server, for not reading
    } cases[] = {
        // Each error answer echoes at most 256 bytes: 100 answers fit in the socket buffers.
        {"unparsable messages", 40804, "unparsable", 100, false},
        {"ping flood", 40804, "ping", 400000, true},
        {"status broadcasts", 40803, "none", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSetting("remote_services", "max_queued_bytes", 1 << 20);
        WriteSetting("remote_services", "stalled_client_close_ms", 300);
        LogCapture log("ZELKWebSocketServer");
        StartServices();
        ZELKWebSocketServer* service = c.port == 40803 ? static_cast<ZELKWebSocketServer*>(status) : control;
        const long before = MaxResidentMiB();
        QProcess client;
        client.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(ZELK_WS_TEST_DIR "/stalled_client.py"), QString::number(c.port),
                      QString::fromLatin1(c.load), QString::number(c.count), QString::number(c.closed ? 0 : c.count)});
        ASSERT_TRUE(client.waitForStarted());
        ASSERT_TRUE(WaitForClients(service, 1));
        if (c.port == 40803) {
            // 40 MiB of broadcasts to a client that reads none of them.
            for (int i = 0; i < 400000; ++i) status->SendBucketPosition(59.9 + i * 1e-9, 10.7);
        }
        EXPECT_TRUE(ReadLine(client).value("sent").toBool());
        if (c.closed) {
            EXPECT_TRUE(WaitForClients(service, 0)) << "the stalled client is still open";
        }
        client.write("\n");
        const QJsonObject result = ReadLine(client);
        EXPECT_TRUE(client.waitForFinished(60000));
        ASSERT_FALSE(result.isEmpty()) << client.readAllStandardError().toStdString();
        const double read = result.value("read").toDouble();
        EXPECT_LT(read, 16.0 * (1 << 20)) << "bytes queued for the client";
        EXPECT_LT(MaxResidentMiB() - before, kGrowthBoundMiB);
        if (c.closed) {
            // A ping flood may pass twice the cap before the stall is seen: then it is closed at once.
            EXPECT_LE(log.Count("does not read"), 1u);
            EXPECT_EQ(log.Count("closes the client"), 1u);
        } else {
            EXPECT_EQ(result.value("frames").toInt(), c.count);
            EXPECT_LT(read, c.count * 4096.0) << "each answer echoes only the start of its message";
            EXPECT_FALSE(log.Has("does not read"));
        }
        StopServices();
    }
}

// A websockets client that pings and never reads is closed once its pongs pass the cap, long
// before the stall time; the program's memory stays bounded and a second client is answered.
TEST_F(ServicesTest, APingingClientThatNeverReadsIsClosedAndOthersAreServed)
{
    REQUIRE_PRIVATE_NETWORK();
    WriteSetting("remote_services", "max_queued_bytes", 1 << 20);
    WriteSetting("remote_services", "stalled_client_close_ms", 600000);
    LogCapture log("ZELKWebSocketServer");
    StartServices();
    const long before = MaxResidentMiB();
    QProcess pinger;
    pinger.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZELK_WS_TEST_DIR "/silent_pinger.py"), QStringLiteral("40804"), QStringLiteral("4000000")});
    ASSERT_TRUE(pinger.waitForStarted());
    ASSERT_TRUE(ReadLine(pinger).value("ready").toBool()) << pinger.readAllStandardError().toStdString();

    // Served while the flood runs.
    const std::vector<ClientEvent> events =
        RunClient(40804, R"({"steps": [{"text": "not json", "expect": 1}]})");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].data.contains("Parse error")) << events[0].data.toStdString();

    const QJsonObject result = ReadLine(pinger);
    EXPECT_TRUE(pinger.waitForFinished(60000));
    ASSERT_FALSE(result.isEmpty()) << pinger.readAllStandardError().toStdString();
    EXPECT_FALSE(result.value("error").isNull()) << "the server never dropped the client";
    EXPECT_LT(result.value("pings").toDouble(), 4000000.0);
    EXPECT_EQ(log.Count("closes the client 127.0.0.1:"), 1u);
    // The address sanitizer's shadow and quarantine make the resident size no measure of the queue.
    if (!UnderAddressSanitizer()) {
        EXPECT_LT(MaxResidentMiB() - before, 64);
    }
}
