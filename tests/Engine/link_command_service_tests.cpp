// The command service with socat as its client, a small test executor, and test peers standing
// in for the image modem and the local image source. The wedge image is checked with djpeg.

#include "Engine/CommandService.h"
#include "Engine/ICommandService.h"
#include "services/SettingsStore.h"

#include "LinkPeers.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

}  // namespace
