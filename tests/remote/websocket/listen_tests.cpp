// Where the services listen, a port already taken, messages above the size limit, and the client cap.

#include "WsTestSupport.h"

#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QTcpServer>

#include <log4cpp/Priority.hh>

namespace {

// Tries a TCP connection from outside the process with nc: -z sends no data and -w 5 gives up
// after five seconds.
bool Open(const char* address, int port)
{
    const std::string command = std::string("nc -z -w 5 ") + address + " " + std::to_string(port) + " >/dev/null 2>&1";
    // False covers every way the command can fail: a refused connection, a timeout, or no nc to
    // run.
    return std::system(command.c_str()) == 0;
}

std::string Plan(int clients, const QJsonArray& steps)
{
    return QJsonDocument(QJsonObject{{"clients", clients}, {"steps", steps}}).toJson(QJsonDocument::Compact).toStdString();
}

// An unknown method is answered at once with -32601, so the probe shows that a connection is
// served without touching the rotator.
const QJsonObject kProbe{{"text", R"({"method": "probe"})"}, {"expect", 1}};

// One and the same line must have both the priority and the text.
bool HasLine(LogCapture& log, int priority, const std::string& text)
{
    for (const LogCapture::Line& l : log.Lines())
        if (l.priority == priority && l.message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(ServicesTest, ListensOnLoopbackByDefaultAndOnlyOnceStarted)
{
    REQUIRE_PRIVATE_NETWORK();
    // Creates the services without starting them, so that the closed ports can be checked first.
    StartServices(false);
    EXPECT_FALSE(Open("127.0.0.1", 40804));
    EXPECT_FALSE(Open("127.0.0.1", 40803));
    LogCapture log("ZELKWebSocketServer");
    // Start runs on the service's own thread, and RunOn returns once it is done, so the ports can
    // be tried right after.
    RunOn(status, [this] { status->Start(); });
    RunOn(control, [this] { control->Start(); });
    EXPECT_TRUE(Open("127.0.0.1", 40804));
    EXPECT_TRUE(Open("127.0.0.1", 40803));
    EXPECT_FALSE(Open("127.0.0.2", 40804));
    EXPECT_FALSE(Open("10.9.9.9", 40804));
    EXPECT_FALSE(HasLine(log, log4cpp::Priority::WARN, "not a loopback address"));
}

TEST_F(ServicesTest, ListenAddressComesFromTheSettings)
{
    REQUIRE_PRIVATE_NETWORK();
    // Written before StartServices, since the address is read when the services start.
    WriteSetting("remote_services", "listen_address", "10.9.9.9");
    LogCapture log("ZELKWebSocketServer");
    StartServices();
    EXPECT_TRUE(Open("10.9.9.9", 40804));
    // The setting replaces the loopback address and does not add to it.
    EXPECT_FALSE(Open("127.0.0.1", 40804));
    EXPECT_TRUE(HasLine(log, log4cpp::Priority::WARN, "ZELKControl listens on 10.9.9.9, which is not a loopback address"));
    EXPECT_TRUE(HasLine(log, log4cpp::Priority::WARN, "ZELKStatus listens on 10.9.9.9"));

    // The services must stop and start again for the new value to count. The log capture spans
    // both starts.
    StopServices();
    WriteSetting("remote_services", "listen_address", "every host");
    StartServices();
    EXPECT_TRUE(HasLine(log, log4cpp::Priority::ERROR, "ZELKControl cannot listen on port 40804: \"every host\" is not an IP address"));
    // Starts out true, so that the check below fails if the lambda never ran.
    bool listening = true;
    RunOn(control, [&] { listening = control->IsListening(); });
    EXPECT_FALSE(listening);
}

TEST_F(ServicesTest, APortTakenLeavesThatServiceSilentAndTheOtherWorking)
{
    REQUIRE_PRIVATE_NETWORK();
    QTcpServer other;
    // Takes the control port before the services start; without it the test would prove nothing,
    // hence the assertion.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 40804));
    LogCapture log("ZELKWebSocketServer");
    StartServices();
    EXPECT_TRUE(HasLine(log, log4cpp::Priority::ERROR,
                        "ZELKControl cannot listen on 127.0.0.1 port 40804: " + other.errorString().toStdString()));
    EXPECT_TRUE(log.Has("port 40804: The bound address is already in use"));
    // Each flag starts with the opposite of what is expected, so neither check can pass by
    // default.
    bool controlListening = true, statusListening = false;
    RunOn(control, [&] { controlListening = control->IsListening(); });
    RunOn(status, [&] { statusListening = status->IsListening(); });
    EXPECT_FALSE(controlListening);
    EXPECT_TRUE(statusListening);
    EXPECT_TRUE(Open("127.0.0.1", 40803));
}

TEST_F(ServicesTest, AMessageAboveTheLimitClosesOnlyItsClient)
{
    REQUIRE_PRIVATE_NETWORK();
    // The default comes first because a written setting stays in force for the rounds after it.
    for (int limit : {0, 4096}) {  // 0: the default of 1 MiB
        SCOPED_TRACE(limit);
        if (limit) WriteSetting("remote_services", "max_message_bytes", limit);
        const int size = limit ? limit : 1 << 20;
        StartServices();
        // The limit is inclusive. In the second round client 0 sends 4097 bytes and is closed,
        // while client 1 sends 4096 and is answered.
        const QJsonArray steps{QJsonObject{{"client", 0}, {"size", size + 1}, {"expect_close", true}},
                               QJsonObject{{"client", 1}, {"size", size}, {"expect", 1}},
                               QJsonObject{{"client", 1}, {"text", R"({"method": "probe"})"}, {"expect", 1}}};
        const std::vector<ClientEvent> events = RunClient(40804, Plan(2, steps));
        ASSERT_EQ(events.size(), 3u);
        // The WebSocket close code for a message too big to process.
        EXPECT_EQ(events[0].closed, 1009);
        EXPECT_EQ(events[1].client, 1);
        // A parse error shows that the message of exactly the limit got through to the parser.
        EXPECT_TRUE(events[1].data.contains("-32700"));
        EXPECT_LT(events[1].data.size(), 4096);  // only the start of the message came back as the source
        EXPECT_TRUE(events[2].data.contains("-32601"));
        StopServices();
    }
}

// Clients count from 0, so with a cap of 3 clients 0 to 2 are served and client 3 is the one
// closed.
TEST_F(ServicesTest, ClientsBeyondTheCapAreClosedWithTryAgainLater)
{
    REQUIRE_PRIVATE_NETWORK();
    for (int cap : {0, 3}) {  // 0: the default of 64
        SCOPED_TRACE(cap);
        if (cap) WriteSetting("remote_services", "max_clients", cap);
        const int clients = cap ? cap : 64;
        // New in each round, so a line logged in the first cannot satisfy the check of the second.
        LogCapture log("ZELKWebSocketServer");
        StartServices();
        QJsonArray steps{QJsonObject{{"client", clients}, {"expect_close", true}}};
        QJsonObject first = kProbe, last = kProbe, again = kProbe;
        first.insert("client", 0);
        // The last client within the cap, to show that the limit does not cut in one too early.
        last.insert("client", clients - 1);
        again.insert("client", 0);
        again.insert("reopen", true);  // a place freed is taken again
        steps.append(first);
        steps.append(last);
        steps.append(again);
        const std::vector<ClientEvent> events = RunClient(40804, Plan(clients + 1, steps));
        ASSERT_EQ(events.size(), 4u);
        // The WebSocket close code for "try again later".
        EXPECT_EQ(events[0].closed, 1013);
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(events[i].data.contains("-32601")) << events[i].data.toStdString();
        EXPECT_TRUE(log.Has("clients already connected"));
        StopServices();
    }
}
