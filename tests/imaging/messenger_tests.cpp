// Leakage alarm messengers: sentences, ticks, the serial line budget, and the TCP messenger
// with python3 clients on port 9200 and a python3 modem, inside the test's network namespace.

#include "Engine/LinkPeers.h"
#include "imaging/LeakageDetectionMessengers.h"
#include "imaging/MotionDetectProcessor.h"
#include "imaging/Serial2.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Drives the leakage alarm path from batches of detections through ticks and sentences to a serial
// queue or a TCP peer. Ticks and sends are called directly where timing would get in the way,
// while the Ethernet tests use real sockets with python3 processes at the other end. The tests
// share the "Leakage" settings, so a key is written before the step that depends on it and removed
// afterwards; an invalid QVariant does the removing. Ports 9200 and 9301 are fixed, which is why
// those tests require a private network.
void SetLeakage(const QString& key, const QVariant& value) {
    SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
    s->beginGroup(QStringLiteral("leakage_detection_messenger"));
    if (value.isValid())
        s->setValue(key, value);
    else
        s->remove(key);
}

LeakageDetectionPoints Points(std::initializer_list<LeakageDetectionPoint> p) {
    return std::make_shared<std::vector<LeakageDetectionPoint>>(p);
}

// Makes _Tick callable so a test decides when a tick happens, and records what would have been
// sent.
class RecordingMessenger : public LeakageDetectionMessengerBase {
public:
    using LeakageDetectionMessengerBase::_Tick;
    // One entry per _Send call, including calls with no messages, so its size also counts the
    // ticks.
    std::vector<std::vector<std::string>> sent;

protected:
    void _Send(std::vector<std::string> messages) override { sent.push_back(messages); }
};

// Exposes _Send so the budget can be tested with a chosen batch, without collecting detections
// first.
class BudgetSerial : public LeakageDetectionSerialMessenger {
public:
    using LeakageDetectionSerialMessenger::_Send;
};

// A python3 peer; its output is read when it ends.
struct Peer {
    QProcess p;
    // Returns once the script has printed "ready" or the wait runs out. It peeks rather than
    // reads, so those bytes stay in the buffer and Output must drop them.
    explicit Peer(const char* script, QStringList args = {}) {
        p.start("python3", QStringList{"-c", script} + args);
        p.waitForStarted(5000);
        WaitUntil([&] {
            p.waitForReadyRead(20);
            return p.peek(64).startsWith("ready\n");
        });
    }
    QString Output() {
        WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000);
        // Skips the six characters of "ready\n". Reading waits for the process to end because the
        // scripts print their results late.
        return QString::fromLatin1(p.readAllStandardOutput().mid(6));
    }
};

// Connects to 127.0.0.1:9200, sends junk, prints what arrives until want bytes or the peer closes.
const char* kClient = R"(
import socket, sys, time
s = socket.create_connection(("127.0.0.1", 9200))
print("ready", flush=True)
s.sendall(b"junk from the client\n" * 100)
want = int(sys.argv[1]); data = b""; s.settimeout(10)
while len(data) < want:
    d = s.recv(4096)
    if not d: break
    data += d
sys.stdout.write(data.decode())
)";

// A modem on 127.0.0.1:9301 that answers "OK\r\n" to each line (or stays silent), for n connections.
const char* kModem = R"(
import socket, sys
answer = sys.argv[1] == "answer"; n = int(sys.argv[2])
srv = socket.socket(); srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 9301)); srv.listen(5)
print("ready", flush=True)
for i in range(n):
    c, _ = srv.accept(); c.settimeout(5); buf = b""; lines = []
    while True:
        try: d = c.recv(4096)
        except socket.timeout: break
        if not d: break
        buf += d
        while b"\n" in buf:
            line, buf = buf.split(b"\n", 1); lines.append(line.decode())
            if answer: c.sendall(b"OK\r\n")
    print("|".join(lines), flush=True)
)";

}  // namespace

// The fields are range, bearing and value times 100, with one decimal each. The bearing is 0 along
// +im and negative towards +re: (3, 4) gives range 5 and -atan(3/4) = -36.9 degrees. Straight
// ahead must print 0.0, not -0.0, and straight behind 180.0.
TEST(LeakageMessengers, SentencesTable) {
    struct Case {
        double value, re, im;
        const char* sentence;
    } cases[] = {
        {0.75, 3, 4, "$FLLDT,5.0,-36.9,75.0\r\n"}, {0.01, 0, 1, "$FLLDT,1.0,0.0,1.0\r\n"},
        {1.0, -1, 0, "$FLLDT,1.0,90.0,100.0\r\n"}, {1.0, 1, 0, "$FLLDT,1.0,-90.0,100.0\r\n"},
        {0.567, 0, -1, "$FLLDT,1.0,180.0,56.7\r\n"}, {0.004, 0.3, 0.4, "$FLLDT,0.5,-36.9,0.4\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeakageDetectionMessengerBase::FormatSentence({c.value, {c.re, c.im}}), c.sentence);
}

TEST(LeakageMessengers, TickSendsFiveLargestPausesAndSkipsTwoBatches) {
    SetLeakage("md_sleep_interval", QVariant());
    // The clock handed to the motion detector stays at 0 throughout the test.
    int64_t now = 0;
    MotionDetectProcessor motion([&] { return now; });
    motion.EnableMotionDetection(true);
    RecordingMessenger m;
    m.SetMotionDetector(&motion);

    m._Tick();  // nothing collected
    // A tick with nothing collected still calls _Send, with an empty list, but must neither set an
    // alarm text nor pause motion detection.
    ASSERT_EQ(m.sent.size(), 1u);
    EXPECT_TRUE(m.sent[0].empty());
    EXPECT_TRUE(m.GetLastAlarmText().isEmpty());
    EXPECT_TRUE(motion.IsDetectionEnabled());

    // The two batches are pooled before sorting: the seven values 0.01 to 0.07 leave 0.07 down to
    // 0.03, and the two smallest are dropped.
    m.AddDetections(Points({{0.01, {0, 1}}, {0.07, {0, 1}}, {0.03, {0, 1}}}));
    m.AddDetections(Points({{0.05, {0, 1}}, {0.02, {0, 1}}, {0.06, {0, 1}}, {0.04, {0, 1}}}));
    m._Tick();
    ASSERT_EQ(m.sent.back().size(), 1u);
    // The five sentences form one message, and only the last keeps its line ending.
    EXPECT_EQ(m.sent.back()[0], "$FLLDT,1.0,0.0,7.0$FLLDT,1.0,0.0,6.0$FLLDT,1.0,0.0,5.0$FLLDT,1.0,0.0,4.0"
                                "$FLLDT,1.0,0.0,3.0\r\n");
    EXPECT_FALSE(motion.IsDetectionEnabled()) << "paused for md_sleep_interval";
    const QString text = m.GetLastAlarmText();
    // The text for display differs from the message sent: it starts with the time and puts each
    // sentence on its own line.
    EXPECT_TRUE(QRegExp("\\d\\d:\\d\\d:\\d\\d\n\n\\$FLLDT,1\\.0,0\\.0,7\\.0\n\\$.*\r\n\n").exactMatch(text))
        << text.toStdString();

    // The next two batches are ignored, the third is collected.
    for (int i = 0; i < 3; ++i) m.AddDetections(Points({{0.01 * (i + 1), {0, 2}}}));
    m._Tick();
    ASSERT_EQ(m.sent.back().size(), 1u);
    // Only the third batch remains, 0.01 * 3 = 0.03 at range 2.
    EXPECT_EQ(m.sent.back()[0], "$FLLDT,2.0,0.0,3.0\r\n");

    // md_sleep_interval 0: no pause, nothing ignored; no motion detector set: nothing paused.
    SetLeakage("md_sleep_interval", 0);
    m.AddDetections(Points({{0.01, {0, 1}}}));  // second batch after the last alarm: still skipped
    m.AddDetections(Points({{0.02, {0, 1}}}));
    m._Tick();
    m.AddDetections(Points({{0.03, {0, 1}}}));
    m._Tick();
    // Only the last tick is checked. The value 0.03 must arrive alone, so nothing from the earlier
    // batches may still be waiting.
    EXPECT_EQ(m.sent.back()[0], "$FLLDT,1.0,0.0,3.0\r\n");
    SetLeakage("md_sleep_interval", QVariant());
}

// Bytes already queued count against the budget, and only whole sentences are accepted. At 9600
// baud 6 + 20 = 26 bytes fit but 7 + 20 = 27 do not; at 115200 baud 15 * 20 = 300 fit but 320 do
// not.
TEST(LeakageMessengers, SerialLineBudget) {
    struct Case {
        int baud, queued;
        size_t messages, sent;
    } cases[] = {{9600, 7, 1, 0}, {9600, 6, 1, 1}, {9600, 0, 3, 1}, {115200, 0, 20, 15}, {115200, 345, 2, 0}};
    for (const Case& c : cases) {
        BudgetSerial m;
        m.SetBaudRate(c.baud);
        if (c.queued) m.GetWorker().Send(std::string(size_t(c.queued), 'x'));
        m._Send(std::vector<std::string>(c.messages, "$FLLDT,1.0,0.0,1.0\r\n"));
        // Each sentence is 20 bytes with its line ending, so the growth beyond the prefilled bytes
        // shows how many were accepted.
        EXPECT_EQ(size_t(m.GetWorker().GetQueuedBytes() - c.queued), c.sent * 20) << c.baud << " " << c.queued;
    }
    // Not connected: batches are dropped.
    BudgetSerial m;
    m.AddDetections(Points({{1.0, {0, 1}}}));
    m._Send({});
    EXPECT_EQ(m.GetWorker().GetQueuedBytes(), 0);
}

TEST(LeakageMessengers, EthernetClientsListenAddressAndPeers) {
    REQUIRE_PRIVATE_NETWORK();
    SetLeakage("leakage_interval", 20);
    LogCapture log("LeakageDetectionEithernetMessenger");
    auto m = std::make_unique<LeakageDetectionEithernetMessenger>(50, 50);
    ASSERT_TRUE(m->IsListening());
    EXPECT_TRUE(log.Has("127.0.0.1 port 9200"));

    // A second messenger cannot listen on the same port: a warning with address, port and cause.
    {
        // The port is still held by the first messenger. Construction must complete all the same
        // and report the failure through IsListening.
        LeakageDetectionEithernetMessenger second(50, 50);
        EXPECT_FALSE(second.IsListening());
        bool warned = false;
        for (const auto& l : log.Lines())
            warned |= l.priority == log4cpp::Priority::WARN && l.message.find("127.0.0.1 port 9200: ") != std::string::npos;
        EXPECT_TRUE(warned);
    }

    // If this batch were kept, its 50.0 would show up in the client's output below, which must
    // hold the 25.0 sentence alone.
    m->AddDetections(Points({{0.5, {0, 1}}}));  // no link, no client: dropped
    // The sentence expected is 21 bytes long, so receiving it whole passes the limit of 20 and the
    // client exits.
    Peer client(kClient, {"20"});
    // A TCP connect can complete before the messenger accepts it, so "ready" from the client does
    // not yet mean it is counted.
    ASSERT_TRUE(WaitUntil([&] { return m->ClientCount() == 1; }));
    EXPECT_TRUE(log.Has("Alarm client connected from 127.0.0.1 port "));
    EXPECT_TRUE(m->IsTimerRunning()) << "the first client starts the timer while the link is down";
    m->AddDetections(Points({{0.25, {0, 3}}}));
    EXPECT_EQ(client.Output(), "$FLLDT,3.0,0.0,25.0\r\n");
    ASSERT_TRUE(WaitUntil([&] { return m->ClientCount() == 0; }));
    EXPECT_FALSE(m->IsTimerRunning()) << "the last client leaving stops it";

    // Another listen address from the settings.
    m.reset();
    // Must be set before the next messenger is constructed, because listening has already begun
    // when the constructor returns.
    SetLeakage("listen_address", "127.0.0.2");
    LeakageDetectionEithernetMessenger other(50, 50);
    EXPECT_TRUE(other.IsListening());
    EXPECT_TRUE(log.Has("Listening for alarm clients on 127.0.0.2 port 9200"));
    SetLeakage("listen_address", QVariant());
    SetLeakage("leakage_interval", QVariant());
}

TEST(LeakageMessengers, EthernetModemStringsAndLinkRules) {
    REQUIRE_PRIVATE_NETWORK();
    LogCapture log("LeakageDetectionEithernetMessenger");
    LeakageDetectionEithernetMessenger m(100, 100);
    LeakageEthernetMessengerParameters on;
    on.enabled = true;
    on.address = QHostAddress("127.0.0.1").toIPv4Address();
    on.port = 9301;
    LeakageEthernetMessengerParameters off = on;
    off.enabled = false;

    // Nothing listens yet: the failed connection is logged with address, port and cause.
    m.ApplySettings(on);
    ASSERT_TRUE(WaitUntil([&] { return log.Has("Alarm link to 127.0.0.1 port 9301: Connection refused"); }));
    // Switched off before the modem starts, leaving the modem's three connections to the loop
    // below.
    m.ApplySettings(off);

    for (const char* mode : {"answer", "silent"}) {
        // The modem ends after three connections and prints one line for each. An extra connection
        // from the repeated request would use up a slot and shift the lines.
        Peer modem(kModem, {mode, "3"});
        for (int i = 0; i < 3; ++i) {
            m.ApplySettings(on);
            m.ApplySettings(on);  // a second request keeps the first connection
            ASSERT_TRUE(WaitUntil([&] { return m.IsLinkConnected(); })) << mode;
            if (i == 2) {
                // Let the set-up end, then reset the modem.
                QElapsedTimer t;
                t.start();
                WaitUntil([&] { return t.elapsed() > 700; }, 2000);
                m.ResetModem();
                // The timer is not restarted, so this leaves about 400 ms after the reset for its
                // command to reach the modem.
                WaitUntil([&] { return t.elapsed() > 1100; }, 2000);
            } else {
                // The condition is never true, which makes this a plain 600 ms wait for the set-up
                // commands to go out.
                WaitUntil([] { return false; }, 600);
            }
            // Closing the link ends the modem's read loop, so it prints the commands of this
            // connection and accepts the next.
            m.ApplySettings(off);
            EXPECT_FALSE(m.IsLinkConnected());
        }
        const QStringList lines = modem.Output().split('\n', Qt::SkipEmptyParts);
        // The same text is expected in both modes, so the set-up must not depend on replies. The
        // modem splits at the newline only, so a carriage return before it would break the match.
        const QString setup = "+++AT@ZU0|+++ATZ4|+++AT!RC5|+++AT!RT500";
        ASSERT_EQ(lines.size(), 3) << mode;
        EXPECT_EQ(lines[0], setup) << mode;
        EXPECT_EQ(lines[1], setup) << mode;
        EXPECT_EQ(lines[2], setup + "|+++ATZ4") << mode;
    }
}
