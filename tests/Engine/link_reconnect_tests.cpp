// Reconnection and unsolicited control text of the text-command layer, against the scripted head
// and against kestro (both on the fixed head ports of the private network namespace).

#include "Engine/SonarCommunication.h"
#include "Engine/SonarPacketDecoder.h"
#include "Engine/SonarStateManager.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"

#include "LinkPeers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the command layer through a first connection, a loss of the link and its return, once
// with a scripted peer in the test process and once with a real server process. A signal spy
// records the status objects, and the tests poll the texts drawn from them until the expected one
// appears, so a spy has to exist before the connection is started. Each loss is awaited before the
// peer is brought back; otherwise the wait for the return could begin before the loss was noticed.
// The short retry times set here keep those waits brief.
SonarCommunication::Timing Fast() {
    SonarCommunication::Timing t;
    t.firstRetryMs = 20;
    t.retryMs = 100;
    t.link.initialReplyWaitSecs = 2.0;
    t.link.minReplyWaitSecs = 0.5;
    t.link.dataReconnectMs = 50;
    return t;
}

// Rebuilds the whole history, oldest first, on each call, so a polled condition also sees texts
// that came between two polls. The list's contains() compares entire strings: "Reconnected" does
// not satisfy a search for "Connected".
QStringList Messages(const QSignalSpy& spy) {
    QStringList out;
    for (const auto& a : spy) out << a[0].value<std::shared_ptr<ConnectionStatus>>()->statusText;
    return out;
}

class Reconnection : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        // The spies store signal arguments as QVariant, which needs this pointer type known to
        // Qt's meta-type system under the name used in the signal.
        qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
    }
};

TEST_F(Reconnection, LostLinkIsReopenedAndStreamsFollow) {
    ScriptedHead head("Welcome\r\nDSP Version: 2.4.1\r\nFPGA Version: 7.7\r\n");
    ASSERT_TRUE(head.Listen());
    SonarStateManager state("head-1");
    SonarCommunication sc(nullptr, nullptr, Fast());
    sc.SetStateManager(&state);
    QSignalSpy status(&sc, &SonarCommunication::ConnectionStatusChanged);
    QSignalSpy replies(&sc, &SonarCommunication::ReceivingCommandReply);
    sc.ConnectToHost("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return Messages(status).contains("Connected"); }));
    EXPECT_EQ(Messages(status).first(), QString());  // the snapshot made when the link opens
    EXPECT_EQ(state.GetDspVersion(), QString("2.4.1"));  // line end trimmed
    EXPECT_EQ(state.GetFirmwareVersion(), QString("7.7"));
    ASSERT_GE(replies.count(), 1);
    EXPECT_EQ(replies[0][0].toString(), QString("FW Version: 2.4.1"));
    EXPECT_TRUE(head.Commands().isEmpty());  // nothing sent on a first connection

    sc.EnableSideScanData(true);
    sc.StartReading();
    // Side scan is the one stream enabled here, yet two links are awaited: StartReading opens port
    // 2211 without an enable call.
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2211) == 1 && head.OpenClients(2212) == 1; }));

    // The head goes away and comes back.
    head.Close();
    ASSERT_TRUE(WaitUntil([&] { return sc.IsReconnecting(); }));
    head.ClearCommands();
    ASSERT_TRUE(head.Listen());
    ASSERT_TRUE(WaitUntil([&] { return Messages(status).contains("Reconnected"); }));
    EXPECT_FALSE(sc.IsReconnecting());
    // "Reconnected" may be told before the head has accepted the data links, so both are awaited
    // before the event list is read.
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2211) == 1 && head.OpenClients(2212) == 1; }));
    const QList<QByteArray> events = head.Events();
    const int mode = events.indexOf("command set_sidescan_mode 9");
    // indexOf gives -1 for a missing entry. Without this check a mode command that was never sent
    // would pass the order test below, as an accept at index 0 is greater than -1. A missing
    // accept fails by itself, since -1 is not above a mode index of 0 or more.
    ASSERT_GE(mode, 0);
    for (const char* link : {"accept 2211", "accept 2212"}) EXPECT_GT(events.indexOf(link), mode) << link;

    // A deliberate disconnection stops the reconnection attempts.
    sc.DisconnectFromHost();
    EXPECT_EQ(sc.GetConnectionState(), SonarCommunication::Closed);
    EXPECT_FALSE(sc.IsReconnecting());
}

TEST_F(Reconnection, RefusedFirstConnectionIsRetriedAndCountsAsFirst) {
    // Not listening yet, so the first attempt finds no open port.
    ScriptedHead head;
    SonarCommunication sc(nullptr, nullptr, Fast());
    QSignalSpy status(&sc, &SonarCommunication::ConnectionStatusChanged);
    sc.ConnectToHost("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return Messages(status).contains("Communication Error \n Resetting Connection"); }));
    EXPECT_TRUE(sc.IsReconnecting());
    ASSERT_TRUE(head.Listen());
    ASSERT_TRUE(WaitUntil([&] { return Messages(status).contains("Connected"); }));
    EXPECT_FALSE(Messages(status).contains("Reconnected"));
    EXPECT_FALSE(sc.IsReconnecting());
}

// kestro, the real head-side server, on its fixed ports.
class KestroLink : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
        kestro = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
        // The skip leaves SetUp before Start, but TearDown still runs; Stop therefore has to cope
        // with a null proc.
        if (!QFile::exists(kestro)) GTEST_SKIP() << "kestro is not built beside the test binary";
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("sim/mnt");
        Start();
    }
    void TearDown() override { Stop(); }
    void Start() {
        proc.reset(new QProcess);
        proc->setWorkingDirectory(dir.path());
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(kestro, {"-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S", "#1234", "-N",
                             "62810-1-b"});
        ASSERT_TRUE(proc->waitForStarted());
        QByteArray out;
        // A started process is not yet a ready one. The output is gathered over the polls because
        // the awaited line may arrive in pieces, and it is printed if the wait fails.
        ASSERT_TRUE(WaitUntil([&] {
            out += proc->readAll();
            return out.contains("Starting periodic household process");
        })) << out.data();
    }
    void Stop() {
        if (proc && proc->state() != QProcess::NotRunning) {
            proc->kill();
            // The next Start uses the same fixed ports, so the old process must be gone before
            // this returns.
            proc->waitForFinished();
        }
    }
    QString kestro;
    // Declared before proc and so destroyed after it: the process object goes before its working
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<QProcess> proc;
};

TEST_F(KestroLink, StreamsReconnectionAndDataLinksReopened) {
    SonarStateManager state("kestro-1");
    SonarCommunication sc(nullptr, nullptr, Fast());
    sc.SetStateManager(&state);
    QSignalSpy status(&sc, &SonarCommunication::ConnectionStatusChanged);
    QSignalSpy sending(&sc, &SonarCommunication::SendingCommand);
    sc.ConnectToHost("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return Messages(status).contains("Connected"); }));
    // Start passes the serial as "#1234"; the reply carries it without the "#".
    EXPECT_EQ(sc.SendCommand("serial"), QString("serial 1234\r\n"));

    // All five links, the head switched on, packets decoded from the streams.
    Communicator* c = sc.GetCommunicator();
    QByteArray bathy, wc;
    QObject::connect(c, &Communicator::SonarBathyData, [&](const QByteArray& d) { bathy += d; });
    QObject::connect(c, &Communicator::SonarWaterData, [&](const QByteArray& d) { wc += d; });
    sc.EnableBathyData(true);
    sc.EnableSnippetData(true);
    sc.EnableSideScanData(true);
    sc.StartReading();
    sc.SetPower(true);
    SonarPacketDecoder decoder;
    std::vector<std::shared_ptr<BathyPoints>> points;
    std::vector<std::shared_ptr<SonarScan>> scans;
    // Polled until both lists hold something. They keep what earlier polls decoded, so the two
    // kinds need not arrive together.
    auto decoded = [&] {
        size_t used = 0;
        if (!bathy.isEmpty()) {
            decoder.SplitBathy(points, reinterpret_cast<const uint8_t*>(bathy.constData()), size_t(bathy.size()), used);
            // A chunk may end inside a packet. With 1500 bytes held and 1200 used, the last 300
            // stay at the front for the next chunk to complete.
            bathy.remove(0, int(used));
        }
        if (!wc.isEmpty()) {
            decoder.SplitWaterColumn(scans, reinterpret_cast<const uint8_t*>(wc.constData()), size_t(wc.size()), used);
            wc.remove(0, int(used));
        }
        return !points.empty() && !scans.empty();
    };
    ASSERT_TRUE(WaitUntil(decoded, 20000)) << "no bathymetry and water-column packets from kestro";

    // kestro dies and is started again.
    Stop();
    ASSERT_TRUE(WaitUntil([&] { return sc.IsReconnecting(); }));
    // Cleared after the loss and before the restart, so a mode command sent earlier cannot pass
    // the check below and the repeated one is not missed.
    sending.clear();
    Start();
    ASSERT_TRUE(WaitUntil([&] { return Messages(status).contains("Reconnected"); }, 20000));
    QStringList sent;
    for (const auto& a : sending) sent << a[0].toString();
    EXPECT_TRUE(sent.contains("set_sidescan_mode 9")) << sent.join(", ").toStdString();
    // The data links are open again: the new kestro's streams arrive once it is switched on.
    points.clear();
    // With old points and scans left in place, decoded would return true at once without a single
    // new packet.
    scans.clear();
    bathy.clear();
    wc.clear();
    // The old stream may have broken off inside a packet; neither its bytes nor the decoder's
    // state may run on into the new stream.
    decoder.Reset();
    sc.SetPower(true);
    ASSERT_TRUE(WaitUntil(decoded, 20000)) << "no packets after the reconnection";
    sc.DisconnectFromHost();
}

}  // namespace
