// The head log by FTP when the control link is down: the password only from the credential
// store and only once, the download cap, the time-out, and a head without a stored password.

#include "LiveFixture.h"
#include "support/SilentCredentialStore.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <atomic>

namespace {

// The folder and the password come in as arguments. "ready" is printed once the server's socket is
// open, and flushed, because output to a pipe would otherwise stay buffered while serve_forever
// runs. A failed login is answered without the usual delay, so the wrong-password test need not
// wait for it.
const char* kServer = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, password = sys.argv[1], sys.argv[2]
authorizer = DummyAuthorizer()
authorizer.add_user("root", password, root, perm="elr")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 21), FTPHandler)
print("ready", flush=True)
server.serve_forever()
)";

// Each test here occupies port 21 of the loopback address, with the python server or with a plain
// QTcpServer, so two of them cannot run side by side in one network.
class HeadLogByFtp : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        UseParserGraph();
        store = std::make_shared<MemoryCredentialStore>();
        SetCredentialStore(store);
    }
    void TearDown() override {
        // The machine goes first, while the FTP process, the credential store and the graph
        // factory it was built with are still in place. It is null when a test ended before Make.
        if (machine) machine->Cleanup();
        machine.reset();
        if (ftp.state() != QProcess::NotRunning) {
            ftp.kill();
            // Waiting for the end of the process frees port 21 before the next test listens on it.
            ftp.waitForFinished();
        }
        SetCredentialStore(nullptr);
        SetSonarBuilderFactory(nullptr);
    }
    void StartServer(const QByteArray& log, const QString& password) {
        if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
        // The temporary folder is the FTP root, so the client sees this file as
        // /var/log/kestro.log.
        QDir(dir.path()).mkpath("var/log");
        QFile file(dir.filePath("var/log/kestro.log"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(log);
        file.close();
        ftp.setProcessChannelMode(QProcess::MergedChannels);
        ftp.start("/usr/bin/python3", {"-c", kServer, dir.path(), password});
        QByteArray out;
        // Output is gathered over the polls, since "ready" may arrive in pieces. A process that
        // ends early also ends the wait, and the text then tells a server that runs from one that
        // failed.
        ASSERT_TRUE(WaitUntil([&] {
            out += ftp.readAll();
            return out.contains("ready") || ftp.state() == QProcess::NotRunning;
        }));
        if (!out.contains("ready")) GTEST_SKIP() << "pyftpdlib did not start: " << out.constData();
    }
    std::shared_ptr<SonarDataMachine> Make(SonarDataMachine::Parameters p = {}) {
        auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
        machine = std::make_shared<SonarDataMachine>(head, nullptr, p);
        // An emission from another thread is queued to the thread of context, the test's own, so
        // statuses needs no lock.
        QObject::connect(machine.get(), &SonarDataMachine::ConnectionStatusChanged, &context,
                         [this](std::shared_ptr<ConnectionStatus> s) { statuses.push_back(s); });
        return machine;
    }
    // The log record once the retrieval has ended.
    SonarLogReport Retrieve() {
        // The result is the first status whose log is no longer pending. As statuses is not
        // cleared, a second call in the same test would find the first call's report again.
        machine->RetrieveLogs();
        EXPECT_TRUE(WaitUntil([&] {
            for (const auto& s : statuses)
                if (s->sonarLog && !s->sonarLog->pending) return true;
            return false;
        }, 15000));
        for (const auto& s : statuses)
            if (s->sonarLog && !s->sonarLog->pending) return *s->sonarLog;
        // Reached only when the wait above has failed; the empty report lets the caller's checks
        // run on.
        return SonarLogReport();
    }

    QTemporaryDir dir;
    QProcess ftp;
    QObject context;
    std::shared_ptr<MemoryCredentialStore> store;
    std::shared_ptr<SonarDataMachine> machine;
    std::vector<std::shared_ptr<ConnectionStatus>> statuses;
};

TEST_F(HeadLogByFtp, StoredPasswordFetchesTheLogFile) {
    StartServer("kestro started\nbit ok\n", "Sekret7");
    store->secrets[SonarDataMachine::HeadLogPasswordKey()] = "Sekret7";
    Make();
    const SonarLogReport log = Retrieve();
    EXPECT_FALSE(log.failed) << log.text.toStdString();
    EXPECT_EQ(log.text, "kestro started\nbit ok\n");
    EXPECT_TRUE(log.requestedByUser);
}

TEST_F(HeadLogByFtp, WrongPasswordEndsInAnErrorThatDoesNotShowIt) {
    StartServer("x", "Sekret7");
    store->secrets[SonarDataMachine::HeadLogPasswordKey()] = "Wrong99";
    Make();
    const SonarLogReport log = Retrieve();
    EXPECT_TRUE(log.failed);
    // An empty text would pass the next check without proving anything.
    EXPECT_FALSE(log.text.isEmpty());
    EXPECT_FALSE(log.text.contains("Wrong99")) << log.text.toStdString();
}

TEST_F(HeadLogByFtp, DownloadAboveTheCapIsAbortedNamingTheCap) {
    // The file is 200 times the cap of 1000 bytes. It holds only the letter a, so the digits
    // looked for in the error cannot come from the log itself.
    StartServer(QByteArray(200000, 'a'), "Sekret7");
    store->secrets[SonarDataMachine::HeadLogPasswordKey()] = "Sekret7";
    SonarDataMachine::Parameters p;
    p.headLogMaxBytes = 1000;
    Make(p);
    const SonarLogReport log = Retrieve();
    EXPECT_TRUE(log.failed);
    EXPECT_TRUE(log.text.contains("1000")) << log.text.toStdString();
}

TEST_F(HeadLogByFtp, SilentServerTimesOut) {
    QTcpServer silent;
    // The system completes the connection, but no FTP greeting follows, so the request can end
    // only by its own time-out of 300 ms, far below the 15 s that Retrieve waits.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 21));
    store->secrets[SonarDataMachine::HeadLogPasswordKey()] = "Sekret7";
    SonarDataMachine::Parameters p;
    p.ftpTimeoutMs = 300;
    Make(p);
    const SonarLogReport log = Retrieve();
    EXPECT_TRUE(log.failed);
    EXPECT_FALSE(log.text.isEmpty());
}

TEST_F(HeadLogByFtp, WithoutAStoredPasswordNothingIsTried) {
    // This listener only shows whether somebody connects: a missing password has to end the
    // request before that.
    QTcpServer watcher;
    ASSERT_TRUE(watcher.listen(QHostAddress::LocalHost, 21));
    Make();
    const SonarLogReport log = Retrieve();
    EXPECT_TRUE(log.failed);
    EXPECT_TRUE(log.text.contains("password")) << log.text.toStdString();
    EXPECT_FALSE(watcher.hasPendingConnections());
}

// A credential store that does not answer (a locked keyring): the password is asked off the
// machine's thread, which goes on serving meanwhile; the download starts once the store answers.
TEST_F(HeadLogByFtp, ASilentPasswordStoreNeverHoldsTheMachineThread) {
    StartServer("kestro started\n", "Sekret7");
    auto silent = std::make_shared<SilentStore>();
    silent->secrets[SonarDataMachine::HeadLogPasswordKey()] = "Sekret7";
    SetCredentialStore(silent);
    Make();
    machine->RetrieveLogs();
    // Only now is the question known to be with the store; checked earlier, the machine's thread
    // might not have been put to the test yet.
    ASSERT_TRUE(WaitUntil([&] { return silent->waited.load() == 1; }));
    std::atomic<bool> served{false};
    QElapsedTimer clock;
    clock.start();
    // With the machine as context object the lambda runs in the machine's event loop, which a
    // blocked thread would not reach.
    QMetaObject::invokeMethod(machine.get(), [&served] { served = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return served.load(); }));
    EXPECT_LT(clock.elapsed(), 1000) << "the machine's thread waited for the store";
    silent->Answer();
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& s : statuses)
            if (s->sonarLog && !s->sonarLog->pending) return true;
        return false;
    }, 15000));
    for (const auto& s : statuses)
        if (s->sonarLog && !s->sonarLog->pending) {
            EXPECT_FALSE(s->sonarLog->failed) << s->sonarLog->text.toStdString();
            EXPECT_EQ(s->sonarLog->text, "kestro started\n");
            break;
        }
}

}  // namespace
