// The command service with socat as its client, a small test executor, and test peers standing
// in for the image modem and the local image source. The wedge image is checked with djpeg.

#include "Engine/CommandService.h"
#include "Engine/ICommandService.h"
#include "services/SettingsStore.h"

#include "LinkPeers.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Resident memory of this process, in kB, from its own status.
qint64 ResidentKb() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A hostile peer in a process of its own, so that what it sends is not held in this one.
// "client PORT N": connects, sends N bytes without a line end, then "\nhelp\r\n".
// "listener N": prints its port, accepts, waits for the modem set-up, then sends the same.
// "stall PORT": connects and never reads. Each prints "ok" once the help reply came back.
const char* const kHostilePeer = R"(
import socket, sys, time
def flood(s, n):
    chunk = b'a' * 65536
    while n > 0:
        s.sendall(chunk[:min(n, len(chunk))])
        n -= len(chunk)
    s.sendall(b'\nhelp\r\n')
    got = b''
    while b'send_wedge_image' not in got:
        d = s.recv(65536)
        if not d: break
        got += d
    print('ok' if b'send_wedge_image' in got else 'no reply', flush=True)
mode = sys.argv[1]
if mode == 'client':
    s = socket.create_connection(('127.0.0.1', int(sys.argv[2])))
    flood(s, int(sys.argv[3]))
elif mode == 'listener':
    srv = socket.socket()
    srv.bind(('127.0.0.1', 0))
    srv.listen(1)
    print(srv.getsockname()[1], flush=True)
    s, _ = srv.accept()
    got = b''
    while b'+++AT!RT500' not in got:
        got += s.recv(4096)
    time.sleep(0.3)
    flood(s, int(sys.argv[2]))
else:
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(('127.0.0.1', int(sys.argv[2])))
    print('connected', flush=True)
    sys.stdin.read()
)";

struct HostilePeer {
    QProcess p;
    QByteArray out;
    explicit HostilePeer(const QStringList& args) {
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [this] { out += p.readAllStandardOutput(); });
        p.start("python3", QStringList{"-c", kHostilePeer} + args);
        p.waitForStarted();
    }
    ~HostilePeer() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
};

class TestExecutor : public ICommandService {
public:
    QString ExecuteCommand(const QString& text) override {
        received << text;
        if (text.trimmed() == "help") return "--- MISC ---\r\nsend_wedge_image";
        return "Unknown command: " + text.trimmed();
    }
    QStringList received;
};

void ConfigurePeers(quint16 imagePort, quint16 listenerPort) {
    auto s = OpenSettings("Leakage");
    s->setValue("ImageHost/host", "127.0.0.1");
    s->setValue("ImageHost/port", imagePort);
    s->setValue("CommandListener/host", "127.0.0.1");
    s->setValue("CommandListener/port", listenerPort);
}

// Collects everything received on the connections of one server.
struct Sink {
    QTcpServer server;
    QList<QTcpSocket*> clients;
    QByteArray all;
    bool closed = false;
    Sink() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                clients << s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { all += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this] { closed = true; });
            }
        });
    }
};

// socat as a command client: sends its input, collects what the service writes.
struct SocatClient {
    QProcess p;
    QByteArray out;
    explicit SocatClient(quint16 port) {
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [this] { out += p.readAllStandardOutput(); });
        p.start("socat", {"-t", "0.1", "-", QStringLiteral("TCP:127.0.0.1:%1").arg(port)});
        p.waitForStarted();
    }
    ~SocatClient() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
};

class CommandServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("socat").isEmpty()) GTEST_FAIL() << "socat is not installed";
        CommandService::Timing t;
        t.modemReplyWaitMs = 50;
        t.listenerIdleMs = 50;
        timing = t;
    }
    CommandService::Timing timing;
    TestExecutor executor;
};

TEST_F(CommandServiceTest, BannerCommandsAndExitOverSocat) {
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;  // any free port on loopback
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));

    SocatClient client(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return client.out == CommandService::Banner().toLocal8Bit(); }));
    client.out.clear();
    // Two lines in one write are two commands; "EXIT" is not the built-in word.
    client.p.write("help\r\nEXIT\r\n");
    ASSERT_TRUE(WaitUntil([&] { return client.out.endsWith("Unknown command: EXIT\r\n"); })) << client.out.data();
    EXPECT_EQ(client.out, QByteArray("--- MISC ---\r\nsend_wedge_image\r\nUnknown command: EXIT\r\n"));
    EXPECT_EQ(executor.received, (QStringList{"help\r\n", "EXIT\r\n"}));
    // A line split over two writes is assembled.
    client.p.write("hel");
    client.p.write("p\r\n");
    ASSERT_TRUE(WaitUntil([&] { return executor.received.size() == 3; }));
    EXPECT_EQ(executor.received.last(), QString("help\r\n"));
    // Its reply arrives before the next check starts from an empty output.
    ASSERT_TRUE(WaitUntil([&] {
        return client.out.endsWith("Unknown command: EXIT\r\n--- MISC ---\r\nsend_wedge_image\r\n");
    })) << client.out.data();
    // exit closes without a reply.
    client.out.clear();
    client.p.write("exit\r\n");
    ASSERT_TRUE(WaitUntil([&] { return client.p.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(client.out.isEmpty());

    // The listener link: modem set-up lines, then commands with or without a line end.
    ASSERT_TRUE(WaitUntil([&] { return listener.all.contains("+++AT!RT500\n"); }));
    EXPECT_EQ(listener.all, QByteArray("+++AT@ZU0\n+++ATZ4\n+++AT!RC5\n+++AT!RT500\n"));
    listener.all.clear();
    WaitUntil([] { return false; }, 300);  // the last set-up line's reply wait (50 ms) ends
    listener.clients.first()->write("help");             // no line end
    ASSERT_TRUE(WaitUntil([&] { return listener.all.endsWith("send_wedge_image\r\n"); }));
    EXPECT_EQ(executor.received.last(), QString("help"));
}

TEST_F(CommandServiceTest, StartFailsWhenTheCommandPortIsTaken) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = taken.serverPort();
    p.image_port = 0;
    service.SetParams(p);
    EXPECT_FALSE(service.Start(true));
    EXPECT_EQ(service.ImagePort(), 0);  // not tried
}

TEST_F(CommandServiceTest, FailedStartClosesTheCommandServerItOpened) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QTcpServer free;
    ASSERT_TRUE(free.listen(QHostAddress::LocalHost, 0));
    const quint16 commandPort = free.serverPort();
    free.close();
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = commandPort;
    p.image_port = taken.serverPort();
    service.SetParams(p);
    EXPECT_FALSE(service.Start(true));
    EXPECT_EQ(service.CommandPort(), 0);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, commandPort);
    EXPECT_FALSE(probe.waitForConnected(1000));  // nobody listens on the command port

    // Once the image port is free, a new start opens both.
    taken.close();
    EXPECT_TRUE(service.Start(true));
    EXPECT_EQ(service.CommandPort(), commandPort);
    EXPECT_EQ(service.ImagePort(), p.image_port);
}

TEST_F(CommandServiceTest, WedgeImageReachesTheImageHostAsJpeg) {
    const QString djpeg = QStandardPaths::findExecutable("djpeg");
    if (djpeg.isEmpty()) GTEST_FAIL() << "djpeg (libjpeg-turbo-progs) is not installed";
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));
    SocatClient client(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return !client.out.isEmpty(); }));

    // Before any product: the failure text.
    client.p.write("send_wedge_image\r\n");
    ASSERT_TRUE(WaitUntil([&] { return image.closed; }));
    EXPECT_EQ(image.all, QByteArray("Failed to save image"));

    auto wedge = std::make_shared<QImage>(64, 32, QImage::Format_RGB32);
    wedge->fill(qRgb(200, 40, 10));
    service.SetWedgeData(wedge);
    image.all.clear();
    image.closed = false;
    client.p.write("send_wedge_image\r\n");
    ASSERT_TRUE(WaitUntil([&] { return image.closed; }));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("wedge.jpg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image.all);
    f.close();
    QProcess decode;
    decode.start(djpeg, {"-pnm", path});
    ASSERT_TRUE(decode.waitForFinished(10000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().data();
    const QByteArray pnm = decode.readAllStandardOutput();
    EXPECT_TRUE(pnm.startsWith("P6\n64 32\n255\n")) << pnm.left(20).data();
    EXPECT_TRUE(executor.received.isEmpty());
}

TEST_F(CommandServiceTest, WholeImageIsForwardedUnchanged) {
    REQUIRE_PRIVATE_NETWORK();  // the image source's fixed port
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    QTcpServer source;
    ASSERT_TRUE(source.listen(QHostAddress::Any, 9199));
    const QByteArray picture = QByteArray(300000, 'x') + "end";
    QObject::connect(&source, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = source.nextPendingConnection();
        s->write(picture);
        s->disconnectFromHost();
    });
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));
    QTcpSocket viewer;
    viewer.connectToHost("127.0.0.1", service.ImagePort());
    ASSERT_TRUE(WaitUntil([&] { return viewer.state() == QAbstractSocket::ConnectedState; }));
    SocatClient client(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return !client.out.isEmpty(); }));
    client.p.write("send_whole_image\r\n");
    QByteArray seen;
    ASSERT_TRUE(WaitUntil([&] {
        seen += viewer.readAll();
        return seen.size() >= picture.size() && image.closed;
    }));
    EXPECT_EQ(seen, picture);
    EXPECT_EQ(image.all, QByteArray("+++AT@ZU0\n+++ATZ4\n+++AT@ZL100000\n+++AT!RC5\n+++AT!RT500\n") + picture);
}

// A client that never ends its line: the line is dropped with one warning once over the cap, what
// follows its end is served, and the flood is not kept.
TEST_F(CommandServiceTest, OverlongLinesAreDroppedOnBothTextLinks) {
    constexpr int kFlood = 40 << 20;
    LogCapture log("CommandService");
    HostilePeer listenerPeer({"listener", QString::number(kFlood)});
    ASSERT_TRUE(WaitUntil([&] { return listenerPeer.out.endsWith('\n'); }));
    const quint16 listenerPort = quint16(listenerPeer.out.trimmed().toUInt());
    listenerPeer.out.clear();
    Sink image;
    ConfigurePeers(image.server.serverPort(), listenerPort);
    const qint64 before = ResidentKb();
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));

    HostilePeer client({"client", QString::number(service.CommandPort()), QString::number(kFlood)});
    SocatClient good(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return client.out == "ok\n" && listenerPeer.out == "ok\n"; }, 60000))
        << client.out.data() << " / " << listenerPeer.out.data();
    EXPECT_LT(ResidentKb() - before, 16 * 1024);
    EXPECT_EQ(log.Count("Command line of more than 65536 bytes from 127.0.0.1:"), 2u);
    EXPECT_EQ(executor.received, (QStringList{"help\r\n", "help\r\n"}));

    // A well-behaved client beside them is served as usual.
    good.p.write("help\r\n");
    ASSERT_TRUE(WaitUntil([&] { return good.out.endsWith("send_wedge_image\r\n"); }));
}

// A line just under the cap still runs; one just over it is dropped and the next line runs.
TEST_F(CommandServiceTest, LineCapIsAConstructorParameter) {
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    timing.maxLineBytes = 16;
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));
    SocatClient client(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return !client.out.isEmpty(); }));
    client.p.write("0123456789abcdef\n");   // 16 bytes: runs
    client.p.write("0123456789abcdefg");     // 17 without an end: dropped,
    client.p.write("hij\nhelp\n");            // its rest as well
    ASSERT_TRUE(WaitUntil([&] { return executor.received.size() == 2; }));
    EXPECT_EQ(executor.received, (QStringList{"0123456789abcdef\n", "help\n"}));
}

// An image client that never reads gets no new image while its backlog is over the bound; a
// reading client beside it gets every image.
TEST_F(CommandServiceTest, ImageClientThatDoesNotReadIsCapped) {
    REQUIRE_PRIVATE_NETWORK();  // the image source's fixed port
    constexpr int kImages = 32;
    const QByteArray picture(1 << 20, 'p');
    LogCapture log("CommandService");
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    QTcpServer source;
    ASSERT_TRUE(source.listen(QHostAddress::Any, 9199));
    QObject::connect(&source, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = source.nextPendingConnection();
        s->write(picture);
        s->disconnectFromHost();
    });
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));
    HostilePeer stalled({"stall", QString::number(service.ImagePort())});
    ASSERT_TRUE(WaitUntil([&] { return stalled.out.contains("connected"); }));
    QTcpSocket viewer;
    viewer.connectToHost("127.0.0.1", service.ImagePort());
    ASSERT_TRUE(WaitUntil([&] { return viewer.state() == QAbstractSocket::ConnectedState; }));
    SocatClient client(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return !client.out.isEmpty(); }));

    const qint64 before = ResidentKb();
    qint64 seen = 0;
    for (int i = 0; i < kImages; ++i) {
        client.p.write("send_whole_image\r\n");
        const qint64 want = qint64(i + 1) * picture.size();
        ASSERT_TRUE(WaitUntil([&] {
            seen += viewer.readAll().size();
            image.all.clear();
            return seen >= want;
        })) << i;
    }
    EXPECT_EQ(seen, qint64(kImages) * picture.size());
    EXPECT_LT(ResidentKb() - before, 20 * 1024);
    EXPECT_EQ(log.Count("images skipped until it takes them"), 1u);
}

// An image source that accepts and closes without data leaves no socket behind.
TEST_F(CommandServiceTest, EmptyImageSourceLeavesNothingBehind) {
    REQUIRE_PRIVATE_NETWORK();
    LogCapture log("CommandService");
    Sink image, listener;
    ConfigurePeers(image.server.serverPort(), listener.server.serverPort());
    QTcpServer source;
    ASSERT_TRUE(source.listen(QHostAddress::Any, 9199));
    QObject::connect(&source, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = source.nextPendingConnection()) {
            s->disconnectFromHost();
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    CommandService service(&executor, timing);
    CommandServiceParams p;
    p.command_port = 0;
    p.image_port = 0;
    service.SetParams(p);
    ASSERT_TRUE(service.Start(true));
    SocatClient client(service.CommandPort());
    ASSERT_TRUE(WaitUntil([&] { return !client.out.isEmpty(); }));
    const int baseline = service.findChildren<QTcpSocket*>().size();
    QByteArray batch;
    for (int i = 0; i < 20; ++i) batch += "send_whole_image\r\n";
    for (size_t done = 20; done <= 200; done += 20) {  // in batches, within the source's backlog
        client.p.write(batch);
        ASSERT_TRUE(WaitUntil([&] { return log.Count("Image source closed without sending an image") == done; }))
            << log.Count("Image source closed without sending an image") << " of " << done;
    }
    EXPECT_TRUE(WaitUntil([&] { return service.findChildren<QTcpSocket*>().size() <= baseline; }))
        << service.findChildren<QTcpSocket*>().size();
}

}  // namespace
