// The telnet client: its negotiation against a raw peer socket, and one-shot commands against
// busybox's telnetd on port 23 (private network namespace).

#include "Engine/Communicator.h"
#include "Engine/qttelnet.h"

#include "LinkPeers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray B(std::initializer_list<int> list) {
    QByteArray out;
    for (int c : list) out.append(char(c));
    return out;
}
constexpr int IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254, SB = 250, SE = 240;

class TelnetNegotiation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        telnet.openConnection("127.0.0.1", server.serverPort());
        ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
        ASSERT_TRUE(WaitUntil([&] { return telnet.isConnectionOpen(); }));
        // The opening offers.
        const QByteArray offers = B({IAC, WILL, 37, IAC, DO, 3, IAC, WILL, 34, IAC, DO, 5});
        ASSERT_TRUE(WaitUntil([&] {
            received += peer->readAll();
            return received.size() >= offers.size();
        }));
        EXPECT_EQ(received, offers);
        received.clear();
    }
    // Sends input followed by a probe (DO of an unknown option, answered WONT) and returns what the
    // client wrote before the probe's answer.
    QByteArray Exchange(const QByteArray& input) {
        const int probe = nextProbe++;
        peer->write(input + B({IAC, DO, probe}));
        const QByteArray end = B({IAC, WONT, probe});
        if (!WaitUntil([&] {
                received += peer->readAll();
                return received.endsWith(end);
            }))
            return "no probe answer";
        QByteArray out = received.left(received.size() - end.size());
        received.clear();
        return out;
    }

    QTcpServer server;
    QtTelnet telnet;
    QTcpSocket* peer = nullptr;
    QByteArray received;
    int nextProbe = 100;
};

TEST_F(TelnetNegotiation, OptionAnswers) {
    struct Case {
        const char* what;
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"WILL SGA confirms our DO SGA", B({IAC, WILL, 3}), ""},
        {"DO TERMINAL-TYPE", B({IAC, DO, 24}), B({IAC, WILL, 24})},
        {"terminal type asked", B({IAC, SB, 24, 1, IAC, SE}), B({IAC, SB, 24, 0}) + "UNKNOWN" + B({IAC, SE})},
        {"DO ECHO refused", B({IAC, DO, 1}), B({IAC, WONT, 1})},
        {"second DO ECHO not answered", B({IAC, DO, 1}), ""},
        {"WILL ECHO refused", B({IAC, WILL, 1}), B({IAC, DONT, 1})},
        {"second WILL ECHO matches the answer just sent", B({IAC, WILL, 1}), ""},
        {"third WILL ECHO answered again", B({IAC, WILL, 1}), B({IAC, DONT, 1})},
        {"DO NAWS without a size", B({IAC, DO, 31}), B({IAC, WONT, 31})},
        {"null authentication", B({IAC, SB, 37, 1, 1, 0, IAC, SE}), B({IAC, SB, 37, 0, 0, 0, IAC, SE})},
        {"unknown sub-negotiation skipped", B({IAC, SB, 99, 1, 2, IAC, SE}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Exchange(c.in).toHex(' '), c.out.toHex(' ')) << c.what;
}

TEST_F(TelnetNegotiation, TextRunsAndTwoByteCommands) {
    QSignalSpy messages(&telnet, &QtTelnet::message);
    // A zero byte ends a run; GA and NOP are consumed; IAC IAC is the data byte 255; a command
    // after text is still interpreted.
    const QByteArray in = QByteArray("abcdefg") + '\0' + "h" + B({IAC, 249}) + "i" + B({IAC, 241}) + "j" +
                          B({IAC, IAC}) + "k" + B({IAC, DO, 24});
    EXPECT_EQ(Exchange(in).toHex(' '), B({IAC, WILL, 24}).toHex(' '));
    QStringList texts;
    for (const auto& a : messages) texts << a[0].toString();
    EXPECT_EQ(texts.join('|'), QString("abcdefg|h|i|") + QString::fromLocal8Bit("j\xff" "k"));

    // An incomplete sub-negotiation waits for its end.
    peer->write(B({IAC, SB, 24, 1}));
    peer->flush();
    EXPECT_EQ(Exchange(B({IAC, SE})).toHex(' '), (B({IAC, SB, 24, 0}) + "UNKNOWN" + B({IAC, SE})).toHex(' '));
}

// A megabyte of one-byte tokens: each is parsed where it lies, so the parser copies about what
// arrived, not the rest of the buffer per token.
TEST_F(TelnetNegotiation, ManyTokensCopyOnlyWhatArrived) {
    QSignalSpy messages(&telnet, &QtTelnet::message);
    QByteArray zeros(1 << 20, '\0');
    QByteArray runs;
    for (int i = 0; i < (1 << 19); ++i) runs += QByteArray("a", 2);  // "a" and its zero byte
    const qint64 before = telnet.parserCopiedBytes();
    EXPECT_EQ(Exchange(zeros + runs + "end" + B({IAC, 241})).toHex(' '), QByteArray());
    EXPECT_LE(telnet.parserCopiedBytes() - before, qint64(zeros.size() + runs.size()));
    ASSERT_GE(messages.count(), 2);
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("end"));
    EXPECT_EQ(messages.count(), (1 << 19) + 1);
}

TEST_F(TelnetNegotiation, LoginPromptAfterNullAuthenticationAndLogout) {
    QSignalSpy messages(&telnet, &QtTelnet::message);
    QSignalSpy loginRequired(&telnet, &QtTelnet::loginRequired);
    QSignalSpy loggedOut(&telnet, &QtTelnet::loggedOut);
    Exchange(B({IAC, SB, 37, 1, 1, 0, IAC, SE}));
    EXPECT_EQ(Exchange("head login: "), QByteArray());  // the login is empty: nothing written
    EXPECT_EQ(loginRequired.count(), 1);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), QString("head login: "));

    // Controls: 1 is IP followed by the urgent sync byte (not in the normal stream); 10 is nothing.
    telnet.sendControl(10);
    telnet.sendControl(1);
    ASSERT_TRUE(WaitUntil([&] {
        received += peer->readAll();
        return received.size() >= 2;
    }));
    EXPECT_EQ(received.left(2).toHex(' '), B({IAC, 244}).toHex(' '));
    received.clear();

    // WONT LOGOUT closes without an answer.
    peer->write(B({IAC, WONT, 18}));
    ASSERT_TRUE(WaitUntil([&] { return loggedOut.count() == 1; }));
    EXPECT_FALSE(telnet.isConnectionOpen());
    ASSERT_TRUE(WaitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(peer->readAll().isEmpty());
}

// busybox's telnetd with a shell on port 23.
class TelnetServer : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        const QString busybox = QStandardPaths::findExecutable("busybox");
        if (busybox.isEmpty()) GTEST_FAIL() << "busybox (busybox-static) is not installed";
        ASSERT_TRUE(dir.isValid());
        telnetd.setWorkingDirectory(dir.path());
        telnetd.start(busybox, {"telnetd", "-F", "-p", "23", "-l", "/bin/sh"});
        ASSERT_TRUE(telnetd.waitForStarted());
        ASSERT_TRUE(WaitUntil([] {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", 23);
            return probe.waitForConnected(200);
        })) << "telnetd does not listen";
    }
    void TearDown() override {
        if (telnetd.state() != QProcess::NotRunning) {
            telnetd.kill();
            telnetd.waitForFinished();
        }
    }
    QTemporaryDir dir;
    QProcess telnetd;
};

TEST_F(TelnetServer, ShellAnswersThroughTheClient) {
    QtTelnet telnet;
    QString all;
    QObject::connect(&telnet, &QtTelnet::message, [&](const QString& m) { all += m; });
    telnet.openConnection("127.0.0.1", 23);
    ASSERT_TRUE(WaitUntil([&] { return !all.isEmpty(); }));  // banner or prompt
    telnet.sendData("echo hi$((40+2))\r\n");
    ASSERT_TRUE(WaitUntil([&] { return all.contains("hi42"); })) << all.toStdString();
}

TEST_F(TelnetServer, SendTelnetCommandRunsOneCommand) {
    Communicator c;
    c.ConnectToHost("127.0.0.1");  // stores the host; nobody needs to answer on 2209
    const QString marker = QDir(dir.path()).filePath("marker");
    c.SendTelnetCommand("echo done > " + marker);
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }));
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("done\n"));
}

}  // namespace
