// Record sinks: file streams, Qt devices and TCP sockets.

#include "S7kTestSupport.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

#include <cerrno>

using namespace S7kDataDefinitions;

namespace {

// Discards everything without looking at it.
class NullBuf : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int overflow(int c) override { return c; }
};

// A device that takes at most `take` bytes per write, or fails (-1) when take < 0.
class PartialDevice : public QIODevice {
public:
    explicit PartialDevice(qint64 take) : m_take(take) { open(QIODevice::WriteOnly); }
    QByteArray bytes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        if (m_take < 0) return -1;
        const qint64 k = std::min(n, m_take);
        bytes.append(data, int(k));
        return k;
    }

private:
    qint64 m_take;
};

}  // namespace

TEST(S7kSinks, StdStreamCountsPastFourGigabytes)
{
    NullBuf buf;
    std::ostream os(&buf);
    StdS7kStream s(os);
    EXPECT_EQ(s.Write("x", 0), 0u);
    EXPECT_EQ(s.GetByteCount(), 0u);
    const std::vector<char> block(1u << 20);
    const unsigned big = 0xFFFFFFF0u;  // the null buffer never reads the bytes
    EXPECT_EQ(s.Write(block.data(), big), big);
    EXPECT_EQ(s.Write(block.data(), 1000), 1000u);
    EXPECT_EQ(s.GetByteCount(), uint64_t(big) + 1000u);
    s.ResetByteCount();
    EXPECT_EQ(s.GetByteCount(), 0u);
}

TEST(S7kSinks, StdStreamReportsAFullDisk)
{
    LogCapture log("StdS7kStream");
    const std::string path = ::testing::TempDir() + "full.s7k";
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    StdS7kStream s(f);
    TestRecord r(0, {100000});
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 250000;
    setrlimit(RLIMIT_FSIZE, &small);
    uint64_t written = 0;
    int full = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t n = WriteRecord(s, r);
        written += n;
        if (n < r.GetRecordSize()) ++full;
    }
    f.close();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_GE(full, 2);
    EXPECT_EQ(s.GetByteCount(), written);
    EXPECT_LE(written, 250000u);
    EXPECT_EQ(log.Count("Error writing to S7K file stream"), 1u);
    EXPECT_LE(std::filesystem::file_size(path), 250000u);
}

TEST(S7kSinks, QtDeviceShortAndFailedWrites)
{
    struct Case { qint64 take; unsigned asked, expect; bool logged; };
    for (Case c : {Case{1000, 100, 100, false}, Case{40, 100, 40, true}, Case{-1, 100, 0, true},
                   Case{10, 0, 0, false}}) {
        LogCapture log("QS7kStream");
        PartialDevice dev(c.take);
        QS7kStream s(&dev);
        const std::string data(c.asked, 'a');
        EXPECT_EQ(s.Write(data.data(), c.asked), c.expect) << c.take;
        const std::string line = "Error writing to S7K. Wrote " + std::to_string(c.take < 0 ? -1LL : (long long)c.expect) +
                                 " instead of " + std::to_string(c.asked);
        EXPECT_EQ(log.Count(line), c.logged ? 1u : 0u) << c.take << (log.Lines().empty() ? "" : log.Lines()[0].message);
        EXPECT_EQ(log.Lines().size(), c.logged ? 1u : 0u);
        s.Flush();
    }
    // A record through a device that takes part of each write ends after the short write.
    PartialDevice dev(30);
    QS7kStream s(&dev);
    TestRecord r(0, {500});
    EXPECT_EQ(WriteRecord(s, r), 30u);
    EXPECT_FALSE(r.WriteFragmented(s, 3));
}

namespace {
QStringList g_qtMessages;
void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) { g_qtMessages << text; }
}  // namespace

// A device that closed (a socket whose peer left) takes nothing, reported as a failed write, and Qt
// prints nothing on the console.
TEST(S7kSinks, ClosedDeviceTakesNothingAndQtStaysQuiet)
{
    QBuffer closed;
    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    for (QIODevice* dev : {static_cast<QIODevice*>(&closed), static_cast<QIODevice*>(&readOnly)}) {
        LogCapture log("QS7kStream");
        g_qtMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(KeepQtMessage);
        QS7kStream s(dev);
        TestRecord r(0, {500});
        EXPECT_FALSE(r.WriteFragmented(s, 1));
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_qtMessages.isEmpty()) << g_qtMessages.join("; ").toStdString();
        EXPECT_GE(log.Count("Error writing to S7K: the device is not open for writing"), 1u);
    }
}

TEST(S7kSinks, FragmentedRecordsCrossALoopbackSocket)
{
    TestRecord small(0, {});
    TestRecord big(1, {70000, 80000, 3});
    std::string packets;
    const std::string back = SendOverTcp(
        [&](QTcpS7kStream& s) {
            EXPECT_TRUE(big.WriteFragmented(s, 1));
            EXPECT_TRUE(small.WriteFragmented(s, 2));
            EXPECT_TRUE(big.WriteFragmented(s, 3));
        },
        &packets);
    EXPECT_TRUE(back == Serialise(big) + Serialise(small) + Serialise(big)) << packets;
    EXPECT_NE(packets.find("\"transmission\": 3"), std::string::npos) << packets;
}

// A peer that reads nothing until every record is written: the kernel takes only the start of the
// stream, the socket's buffer the rest. The bytes on the wire are the same, in the same order, as
// the packets written to a plain device.
TEST(S7kSinks, TcpStreamKeepsTheOrderWhenTheKernelTakesOnlyPart)
{
    EnsureCoreApp();
    TestRecord small(0, {});
    TestRecord big(1, {70000, 80000, 3});
    TestRecord huge(2, {900000, 1200000});
    const std::vector<std::pair<const TestRecord*, uint16_t>> sends = {
        {&big, 1}, {&small, 2}, {&huge, 3}, {&small, 4}, {&big, 5}, {&huge, 6}, {&small, 7}};

    QBuffer plain;
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    QS7kStream reference(&plain);
    for (const auto& [r, id] : sends) ASSERT_TRUE(r->WriteFragmented(reference, id));
    const QByteArray expected = plain.data();

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(socket.waitForConnected(10000));
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    const int peerFd = int(peer->socketDescriptor());
    socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16384);

    QTcpS7kStream stream(&socket);
    std::string received;
    char buf[65536];
    const size_t half = sends.size() / 2;
    for (size_t i = 0; i < half; ++i) ASSERT_TRUE(sends[i].first->WriteFragmented(stream, sends[i].second));
    EXPECT_GT(socket.bytesToWrite(), 0) << "the kernel took everything: the fallback is not exercised";
    // The kernel has room again while the socket's buffer still holds bytes: later packets must
    // queue behind those.
    for (ssize_t n; (n = ::recv(peerFd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) received.append(buf, size_t(n));
    ASSERT_GT(socket.bytesToWrite(), 0);
    for (size_t i = half; i < sends.size(); ++i) ASSERT_TRUE(sends[i].first->WriteFragmented(stream, sends[i].second));

    std::thread reader([&] {
        // Qt made the descriptor non-blocking: wait for each block.
        pollfd p{peerFd, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0) {
            const ssize_t n = ::recv(peerFd, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
            if (n > 0) received.append(buf, size_t(n));
        }
    });
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(10000);
    reader.join();
    ASSERT_EQ(received.size(), size_t(expected.size()));
    EXPECT_TRUE(received == expected.toStdString());
}
