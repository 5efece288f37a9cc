// Serial worker against a socat pseudo-terminal pair, the far end read by python3.

#include "Engine/LinkPeers.h"
#include "imaging/Serial2.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"

#include <QDir>
#include <QSerialPort>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>

#include <mutex>

#include <gtest/gtest.h>

namespace {

// Prints "ready" once the port is open, then collects argv[2] bytes and writes them out in one
// piece. The 0.2 s select keeps the 10 s limit effective when nothing arrives, so a lost message
// ends in a short output, not a hang. O_NOCTTY keeps the pseudo-terminal from becoming the
// script's controlling terminal.
const char* kReader = R"(
import os, select, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY)
want = int(sys.argv[2])
print("ready", flush=True)
data = b""
end = time.time() + 10
while len(data) < want and time.time() < end:
    r, _, _ = select.select([fd], [], [], 0.2)
    if r:
        data += os.read(fd, 4096)
sys.stdout.write(data.decode("ascii", "replace"))
)";

// Starts the python reader on path for want bytes; returns once it has the port open.
bool StartReader(QProcess& reader, const QString& path, int want) {
    reader.start("python3", {"-c", kReader, path, QString::number(want)});
    return reader.waitForStarted(5000) && WaitUntil([&] {
               reader.waitForReadyRead(50);
               // peek leaves the six bytes of "ready\n" in the buffer; ReadAll relies on finding
               // them there and cuts them off.
               return reader.peek(64).startsWith("ready\n");
           });
}

// Collects the Qt warnings issued while it lives (from any thread).
struct QtWarnings {
    // Static because a handler passed to qInstallMessageHandler is a plain function pointer: its
    // lambda can capture nothing, so it reaches the list and the mutex through these functions.
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    QtWarnings() {
        Lines().clear();
        // The message type is ignored, so debug and info texts are collected as well, and nothing
        // is passed on to the previous handler meanwhile.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard<std::mutex> lock(Lock());
            Lines() << text;
        });
    }
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QStringList Taken() {
        std::lock_guard<std::mutex> lock(Lock());
        return Lines();
    }
    QtMessageHandler m_previous;
};

QString ReadAll(QProcess& reader) {
    // 15 s outlasts the script's own 10 s limit, so a short read still returns what did arrive.
    // mid(6) drops "ready\n".
    reader.waitForFinished(15000);
    return QString::fromLatin1(reader.readAllStandardOutput().mid(6));
}

}  // namespace

TEST(Serial2, FreshDisconnectLogsNothingAndQueuedMessagesLeaveInOrder) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok);
    LogCapture log("Serial2");
    Serial2 serial;
    serial.Disconnect();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(serial.IsConnected());
    EXPECT_EQ(serial.GetBaudRate(), 9600);

    EXPECT_TRUE(serial.Send("$FLLDT,1.0,2.0,3.0\r\n"));
    EXPECT_TRUE(serial.Send(""));  // counted as 0 bytes, skipped
    EXPECT_TRUE(serial.Send("two\r\n"));
    EXPECT_TRUE(serial.Send("three\r\n"));
    // 20 + 5 + 7 = 32 bytes with the line ends counted, the number the reader below waits for; it
    // finishes as soon as the last one arrives.
    EXPECT_EQ(serial.GetQueuedBytes(), 20 + 5 + 7);

    QProcess reader;
    ASSERT_TRUE(StartReader(reader, pty.b, 32));
    serial.SetPortName(pty.a.toStdString());
    QtWarnings qt;
    ASSERT_TRUE(serial.Connect());
    EXPECT_EQ(ReadAll(reader), "$FLLDT,1.0,2.0,3.0\r\ntwo\r\nthree\r\n");
    // The port lives on a thread Qt started: its notifiers raise no warning.
    EXPECT_FALSE(qt.Taken().join('\n').contains("QSocketNotifier")) << qt.Taken().join('\n').toStdString();
    EXPECT_EQ(serial.GetQueuedBytes(), 0);
    EXPECT_TRUE(serial.IsConnected());

    // A second Connect joins the running thread first and opens the port again.
    log.Clear();
    QProcess again;
    ASSERT_TRUE(StartReader(again, pty.b, 6));
    ASSERT_TRUE(serial.Connect());
    EXPECT_TRUE(log.Has("Waiting for thread to  join"));
    EXPECT_TRUE(log.Has("Thread joined 0"));
    serial.Send("again\n");
    EXPECT_EQ(ReadAll(again), "again\n");
    serial.Disconnect();
    EXPECT_FALSE(serial.IsConnected());
}

TEST(Serial2, MissingPortIsReportedAndACorrectedNameConnects) {
    LogCapture log("Serial2");
    QTemporaryDir dir;
    const std::string missing = dir.filePath("nothing-here").toStdString();
    Serial2 serial;
    serial.SetPortName(missing);
    // Connect succeeds although the port does not exist: the failure to open shows only
    // afterwards, hence the waits for the state and for the log line.
    ASSERT_TRUE(serial.Connect());
    EXPECT_TRUE(WaitUntil([&] { return !serial.IsConnected(); }));
    EXPECT_TRUE(WaitUntil([&] { return log.Has("Could not open serial port, exiting messaging thread"); }));
    const std::string expected =
        "Can't open " + missing + ", error code " + std::to_string(int(QSerialPort::DeviceNotFoundError));
    ASSERT_TRUE(log.Has(expected));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.priority, log4cpp::Priority::WARN) << line.message;
    // Sent with no connection, so it can reach the reader only if the queue survives until the
    // second Connect.
    serial.Send("kept\n");

    PtyPair pty;
    ASSERT_TRUE(pty.ok);
    QProcess reader;
    ASSERT_TRUE(StartReader(reader, pty.b, 5));
    serial.SetPortName(pty.a.toStdString());
    serial.SetBaudRate(115200);
    ASSERT_TRUE(serial.Connect());
    EXPECT_EQ(ReadAll(reader), "kept\n") << "the queue outlives a failed connection";
    EXPECT_TRUE(serial.IsConnected());
}
