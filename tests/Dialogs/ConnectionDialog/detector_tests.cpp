// Discovery: address ranking, reply parsing, the real virlo answering, the probe on the wire,
// probing one address, and the rebinding order over two addresses of a veth pair.
#include "Dialogs/ConnectionDialog/SonarDetector.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include "Support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// Checks sonar discovery from the ranking of local addresses and the parsing of replies to real
// traffic on the wire. Parsing is tested directly on byte arrays; the network tests need a private
// namespace and are skipped without one. There a child process plays the sonar or the listener,
// and has to be bound before the probe leaves, or the datagram is lost. Binding, reading and
// flushing are also called by name as single steps, so that the state between them can be
// examined.
TEST(SonarDetectorRank, PrefixesDecide)
{
    // A lower rank is tried first. Only the leading part of the address counts: the 172 entry lies
    // outside the private 172.16/12 block and still ranks 2. Other IPv4 addresses share rank 100,
    // and IPv6 addresses come last with 200.
    const struct {
        const char* address;
        int rank;
    } cases[] = {{"169.254.7.7", 1}, {"172.217.0.1", 2}, {"192.168.1.10", 3}, {"10.0.0.5", 4},
                 {"100.64.0.1", 100}, {"1.2.3.4", 100},   {"fe80::1", 200},      {"::1", 200}};
    for (const auto& c : cases) EXPECT_EQ(SonarDetector::_AddressRank(c.address), c.rank) << c.address;
}

TEST(SonarDetectorParse, RepliesAsTheyCome)
{
    // Still small enough for one UDP datagram, so a reply of this size could really arrive.
    const QByteArray big(60 * 1024, 'x');
    QByteArray many = "<zelk>";
    for (int i = 0; i < 100; ++i) many += "<k" + QByteArray::number(i) + ">v</k" + QByteArray::number(i) + ">";
    many += "</zelk>";
    const struct {
        const char* name;
        // A QByteArray made from a plain literal ends at the first zero byte, so the zero-byte row
        // gives its length: 31 characters, the zero, 18 more characters and the literal's own
        // terminator make 51.
        QByteArray datagram;
        bool valid;
        std::map<QString, QString> expected;  // values that must be there
        // Keys that must be missing show where parsing ends. A child inside a child stops it, so
        // the serial after it is lost while the part number before it stays; an oversized value
        // costs only its own key. Of the 100 elements k0 to k30 survive: 31 values, next to the
        // ip_address entry.
        std::vector<QString> absent;
    } cases[] = {
        {"plain", "<zelk><partno>P</partno><serial>S</serial></zelk>", true,
         {{"ip_address", "10.0.0.5"}, {"partno", "P"}, {"serial", "S"}}, {}},
        {"second serial wins", "<zelk><serial>A</serial><serial>B</serial></zelk>", true, {{"serial", "B"}}, {}},
        {"sender address wins", "<zelk><ip_address>6.6.6.6</ip_address><partno>P</partno></zelk>", true,
         {{"ip_address", "10.0.0.5"}, {"partno", "P"}}, {}},
        {"zero byte ends the text", QByteArray("<zelk><partno>P</partno></zelk>\0<serial>Z</serial>", 51), true,
         {{"partno", "P"}}, {"serial"}},
        {"unclosed root keeps its children", "<zelk><partno>P</partno><serial>S</serial>", true,
         {{"partno", "P"}, {"serial", "S"}}, {}},
        {"child in child stops", "<zelk><partno>P</partno><a><b>1</b></a><serial>S</serial></zelk>", true,
         {{"partno", "P"}}, {"a", "b", "serial"}},
        {"root differing in case", "<Zelk><partno>P</partno></Zelk>", false, {}, {}},
        {"other root", "<sonar><partno>P</partno></sonar>", false, {}, {}},
        {"no XML", "[zelkgui] detect sonar", false, {}, {}},
        {"empty", "", false, {}, {}},
        {"60 KB value dropped", "<zelk><partno>P</partno><serial>" + big + "</serial></zelk>", true, {{"partno", "P"}},
         {"serial"}},
        {"100 elements", many, true, {{"k0", "v"}, {"k30", "v"}}, {"k31", "k99"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the sender's address. It becomes ip_address and wins over an
        // address the reply claims for itself.
        const auto info = SonarDetector::_ParseReply(c.datagram, QStringLiteral("10.0.0.5"));
        ASSERT_EQ(info != nullptr, c.valid);
        if (!info) continue;
        EXPECT_TRUE(info->online);
        EXPECT_GT(info->lastSeen, 0);
        // The raw reply is kept whole, including what follows a zero byte and values that parsing
        // dropped.
        EXPECT_EQ(info->GetRawReply(), c.datagram);
        // The size is checked before the lookups below, because operator[] on a map inserts a key
        // it does not find and would change the count.
        EXPECT_LE(info->values.size(), size_t(SonarDetector::kMaxPairs));
        for (const auto& kv : c.expected) EXPECT_EQ(info->values[kv.first], kv.second) << kv.first.toStdString();
        for (const auto& key : c.absent) EXPECT_EQ(info->values.count(key), 0u) << key.toStdString();
    }
    const auto plain = SonarDetector::_ParseReply("<zelk><partno>P</partno><serial>S</serial></zelk>", "10.0.0.5");
    EXPECT_EQ(plain->GetSonarId(), QStringLiteral("P_S"));
}

TEST(SonarDetectorParse, RefusedAddressAndBadRootAreLogged)
{
    LogCapture log("SonarDetector");
    SonarDetector::_ParseReply("<zelk><ip_address>6.6.6.6</ip_address></zelk>", "10.0.0.5");
    SonarDetector::_ParseReply("<Zelk/>", "10.0.0.6");
    // The flags collect over the captured lines, so further messages in between do no harm. An
    // address that contradicts the sender gives a warning but the reply still counts; a root that
    // differs in case is a failure, logged with the sender's address.
    bool warned = false, failed = false;
    for (const auto& line : log.Lines()) {
        warned |= line.priority == 400 && line.message.find("6.6.6.6") != std::string::npos;
        failed |= line.priority == 300 && line.message == "Failed to parse packet from sonar found at 10.0.0.6";
    }
    EXPECT_TRUE(warned);
    EXPECT_TRUE(failed);
}

// A detector on its own thread, as the management view runs it.
struct RunningDetector {
    explicit RunningDetector(int broadcastMs = 100, int rebindMs = 5500) : detector(new SonarDetector(broadcastMs, rebindMs))
    {
        // An object can only be moved to another thread while it has no parent, so the detector is
        // created without one and has to be deleted explicitly.
        detector->moveToThread(&thread);
        thread.start();
    }
    ~RunningDetector()
    {
        // The detector belongs to the other thread, so its deletion is requested there instead of
        // being done from this one. The wait is needed because destroying a QThread that is still
        // running aborts the program.
        QMetaObject::invokeMethod(detector, "deleteLater");
        thread.quit();
        thread.wait();
    }
    SonarDetector* detector;
    QThread thread;
};

TEST(SonarDetectorNetwork, VirloAnswersTheBroadcast)
{
    REQUIRE_NAMESPACE();
    Peer virlo;
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r", "<zelk><partno>62810-x</partno><serial>Sim</serial></zelk>", "-R", "0"}));
    RunningDetector running;
    std::vector<std::shared_ptr<SonarInfo>> found;
    QObject::connect(running.detector, &SonarDetector::SonarFound, qApp,
                     [&](std::shared_ptr<SonarInfo> s) { found.push_back(s); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(running.detector, "Detect", Qt::QueuedConnection);
    // With a broadcast interval of 100 ms about thirty probes fit into the 3 s, so three answers
    // leave a wide margin.
    ASSERT_TRUE(WaitFor([&] { return found.size() >= 3; }, 3000)) << "virlo answers every probe";
    EXPECT_EQ(found[0]->GetIpAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found[0]->GetSonarId(), QStringLiteral("62810-x_Sim"));
    EXPECT_TRUE(found[0]->online);
}

TEST(SonarDetectorNetwork, ProbeIsTheBareTextFromPort45454)
{
    REQUIRE_NAMESPACE();
    QTemporaryDir dir;
    const QString out = dir.filePath("probe.txt");
    const QString script = dir.filePath("listen.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script prints ready only after bind, and the test waits for that output before it starts
    // the detector. It ends after writing the length, the sender's port and the bytes in hex, so
    // the file is complete once the process has stopped.
    f.write("import socket,sys\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('0.0.0.0',7000))\n"
            "print('ready',flush=True)\n"
            "d,a=s.recvfrom(65536)\n"
            "open(sys.argv[1],'w').write('%d %d %s' % (len(d), a[1], d.hex()))\n");
    f.close();
    Peer listener;
    ASSERT_TRUE(listener.Start("python3", {script, out}));
    ASSERT_TRUE(listener.process.waitForReadyRead(5000));
    RunningDetector running;
    QMetaObject::invokeMethod(running.detector, "Detect", Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return listener.process.state() == QProcess::NotRunning; }));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // The text has 22 characters, so the length also proves that neither a terminator nor a line
    // break is sent with it.
    EXPECT_EQ(result.readAll(), "22 45454 " + QByteArray("[zelkgui] detect sonar").toHex());
}

TEST(SonarDetectorNetwork, ProbeAddressTakesOnlyTheWantedHeadOnPort7000)
{
    REQUIRE_NAMESPACE();
    // Nothing answers: empty after the time-out.
    EXPECT_EQ(SonarDetector::ProbeAddress(QHostAddress("127.0.0.1"), 200), nullptr);

    // The responder first answers from another port (ignored), then from 7000.
    QTemporaryDir dir;
    const QString script = dir.filePath("twoports.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Both replies go to the same socket, the one from port 7001 first. A probe that accepted any
    // sender port would therefore return Wrong.
    f.write("import socket\n"
            "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "s.bind(('0.0.0.0',7000))\n"
            "o=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
            "o.bind(('127.0.0.1',7001))\n"
            "print('ready',flush=True)\n"
            "d,a=s.recvfrom(65536)\n"
            "o.sendto(b'<zelk><serial>Wrong</serial></zelk>',a)\n"
            "s.sendto(b'<zelk><serial>Right</serial></zelk>',a)\n");
    f.close();
    Peer responder;
    ASSERT_TRUE(responder.Start("python3", {script}));
    ASSERT_TRUE(responder.process.waitForReadyRead(5000));
    LogCapture log("SonarDetector");
    const auto info = SonarDetector::ProbeAddress(QHostAddress("127.0.0.1"), 3000);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->values["serial"], QStringLiteral("Right"));
    // 2130706433 is 0x7F000001, the loopback address as a number. Both replies come from that
    // address, so a count of one shows that the reply from the other port was dropped before this
    // message.
    EXPECT_EQ(log.Count("Sender Addrs: Int2130706433 Str: 127.0.0.1"), 1u);
}

// The bound local address of port 45454 as /proc/net/udp shows it.
QString BoundInProc()
{
    QFile f(QStringLiteral("/proc/net/udp"));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        // The second column holds address and port in hex, and B18E is 45454. The first matching
        // row is returned, so an old socket that is still open could hide the new one.
        if (cols.size() < 2 || !cols[1].endsWith(":B18E")) continue;
        const quint32 raw = cols[1].left(8).toUInt(nullptr, 16);  // little-endian hex
        // On a little-endian machine the loopback address appears as 0100007F; swapping the bytes
        // gives 0x7F000001, the host order QHostAddress expects.
        return QHostAddress(qFromBigEndian(raw)).toString();
    }
    return QString();
}

TEST(SonarDetectorNetwork, BindsByRankAndWrapsAround)
{
    REQUIRE_NAMESPACE();
    // A veth pair supplies an interface without hardware. With addrgenmode none the kernel adds no
    // IPv6 link-local addresses, so just the two addresses given here are there to bind.
    const char* setup =
        "ip link add zd0 type veth peer name zd1 && ip link set zd0 addrgenmode none && ip link set zd1 addrgenmode none"
        " && ip addr add 192.168.1.10/24 dev zd0 && ip addr add 169.254.7.7/16 dev zd0"
        " && ip link set zd0 up && ip link set zd1 up";
    ASSERT_EQ(std::system(setup), 0);
    ASSERT_TRUE(WaitFor([] { return SonarDetector::_ListBindableAddresses().size() == 2; }, 5000));
    SonarDetector detector;
    // The link-local address was added second but is bound first, so rank decides and not the
    // order on the interface. The third step returns to the first address because the list has
    // only two entries.
    const char* expected[] = {"169.254.7.7", "192.168.1.10", "169.254.7.7"};
    for (const char* address : expected) {
        bool bound = false;
        // The direct connection runs the method at once on this thread; a queued call could not
        // deliver a return value.
        ASSERT_TRUE(QMetaObject::invokeMethod(&detector, "_BindToNextAddress", Qt::DirectConnection, Q_RETURN_ARG(bool, bound)));
        EXPECT_TRUE(bound);
        EXPECT_EQ(detector.BoundAddress().toString(), QString(address));
        QCoreApplication::processEvents();  // the old socket goes
        // The detector's own answer is compared with the kernel's table, which shows that the
        // socket really moved.
        EXPECT_EQ(BoundInProc(), QString(address));
    }
    // Deleting one end of a veth pair removes the other end with it.
    std::system("ip link del zd0");
}

// A reply flood: one read takes at most the budget of datagrams, replies are kept per sonar id
// (the latest wins, at most the cap of ids) and reach the receiver once per flush.
TEST(SonarDetectorNetwork, ReplyFloodIsReadInBudgetsAndCoalescedById)
{
    REQUIRE_NAMESPACE();
    // The limits are set before a detector exists. In the first phase the cap of 5 ids lies below
    // the 8 datagrams of one read; in the second a cap of 100 is out of reach for 20 ids.
    WriteSetting(QStringLiteral("sonar_detector"), QStringLiteral("datagrams_per_read"), 8);
    WriteSetting(QStringLiteral("sonar_detector"), QStringLiteral("max_pending_sonars"), 5);
    LogCapture log("SonarDetector");
    auto flood = [](QUdpSocket& sender, int count) {
        for (int i = 0; i < count; ++i) {
            // Reply i carries serial i % 20 and its own number as seq, so 100 replies cover 20
            // sonars five times each, and the last reply of a sonar has a seq from 80 to 99.
            const QByteArray reply = "<zelk><partno>P</partno><serial>" + QByteArray::number(i % 20) + "</serial><seq>" +
                                     QByteArray::number(i) + "</seq></zelk>";
            sender.writeDatagram(reply, QHostAddress::LocalHost, SonarDetector::kLocalPort);
        }
    };
    QUdpSocket sender;
    for (int phase = 0; phase < 2; ++phase) {
        SCOPED_TRACE(phase);
        if (phase == 1) WriteSetting(QStringLiteral("sonar_detector"), QStringLiteral("max_pending_sonars"), 100);
        SonarDetector detector;
        bool bound = false;
        ASSERT_TRUE(QMetaObject::invokeMethod(&detector, "_BindToNextAddress", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, bound)));
        ASSERT_TRUE(bound);
        QCoreApplication::processEvents();  // the constructor's socket goes
        QUdpSocket* socket = nullptr;
        // The socket from the constructor may still be among the children, so the one in the bound
        // state is chosen.
        for (QUdpSocket* s : detector.findChildren<QUdpSocket*>())
            if (s->state() == QAbstractSocket::BoundState) socket = s;
        ASSERT_NE(socket, nullptr);
        QSignalSpy found(&detector, &SonarDetector::SonarFound);
        flood(sender, 100);  // within the socket's receive buffer
        // WaitFor tests its condition before it runs the event loop. With datagrams already queued
        // it returns at once, and the explicit call below makes the first read.
        ASSERT_TRUE(WaitFor([&] { return socket->pendingDatagramSize() > 0; }));
        QMetaObject::invokeMethod(&detector, "_ReadPendingDatagrams", Qt::DirectConnection);
        EXPECT_TRUE(socket->hasPendingDatagrams()) << "one read stops at the budget";
        EXPECT_EQ(found.count(), 0) << "replies wait for the flush";
        if (phase == 0) {
            QMetaObject::invokeMethod(&detector, "_FlushFound", Qt::DirectConnection);
            // The first eight datagrams carry the serials 0 to 7, eight different ids, of which
            // the cap lets five through to the flush.
            EXPECT_EQ(found.count(), 5) << "eight replies of eight sonars, five kept";
            EXPECT_EQ(log.Count("More than 8 replies at once"), 1u);
            EXPECT_EQ(log.Count("Replies of more than 5 sonars at once"), 1u);
            continue;
        }
        // After the first read 92 datagrams are left, which take 12 more reads of at most 8. The
        // guard ends the loop should reading ever stop making progress.
        for (int guard = 0; guard < 1000 && socket->hasPendingDatagrams(); ++guard)
            QMetaObject::invokeMethod(&detector, "_ReadPendingDatagrams", Qt::DirectConnection);
        QMetaObject::invokeMethod(&detector, "_FlushFound", Qt::DirectConnection);
        ASSERT_EQ(found.count(), 20) << "one signal per sonar id";
        for (const QList<QVariant>& args : found) {
            const auto info = args.at(0).value<std::shared_ptr<SonarInfo>>();
            // Serial 0, for example, arrives with seq 0, 20, 40, 60 and 80, and only 80 may
            // remain; keeping the first reply instead would give 0.
            EXPECT_GE(info->values["seq"].toInt(), 80) << "the latest reply of each sonar";
        }
        // The capture spans both phases: one message from each detector, although the second one
        // went over its budget on many reads.
        EXPECT_EQ(log.Count("More than 8 replies at once"), 2u) << "logged once per detector";
    }
    // Both limits are removed again, so detectors created later in the same run do not pick up
    // these small values.
    OpenGuiSettings()->remove(QStringLiteral("sonar_detector"));
}

}  // namespace
