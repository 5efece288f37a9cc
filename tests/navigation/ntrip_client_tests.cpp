// NTRIP client against a python caster and rtklib's str2str on loopback, with the POS MV's RTK
// client (posmv_sim.py) connecting to the relay from the POS address 127.0.0.2.

#include "navigation/NtripClient.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A macro from the build names the folder that holds ntrip_caster.py and posmv_sim.py.
const QString kDir = QStringLiteral(ZELK_NAV_TEST_DIR);
const QString kHost = QStringLiteral("127.0.0.1");
// 5 + 3 + 300 + 65535 + 200000 + 1 MiB chunked, 100 + 3000 + 70000 plain.
constexpr qint64 kChunkedBytes = 5 + 3 + 300 + 65535 + 200000 + (1 << 20);
// 73100 bytes here and 1314419 for the chunked stream. Both count payload only, without chunk size
// lines, and must equal what ntrip_caster.py sends, because RunStream compares the caster's own
// record with them.
constexpr qint64 kPlainBytes = 100 + 3000 + 70000;
// The time has a fraction, so a test can tell the normalised sentence from the one handed in.
const char* const kPosGga = "$GPGGA,101530.25,5954.0000,N,01045.0000,E,4,12,0.8,12.5,M,38.0,M,1.0,0000*47\r\n";

// Tests that use fixed ports, 127.0.0.x peers or add an address to the loopback device skip
// themselves unless this holds.
bool InNamespace()
{
    const char* v = std::getenv("ZELK_TEST_NETNS");
    return v && std::string(v) == "1";
}

// Keeps the event loop running while it polls, because the client's signals arrive queued on this
// thread; a plain sleep would never see them. The condition is evaluated once more at the end, so
// one that turns true at the deadline still counts.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Removes what an earlier run or loop round left under the same name. The source table test uses
// one name twice and expects exactly one recorded request each time.
std::string TempPath(const std::string& name)
{
    const std::string path = ::testing::TempDir() + name;
    std::remove(path.c_str());
    return path;
}

// A file that cannot be opened reads as empty, so callers may poll before the peer has created it.
QByteArray ReadFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A peer program whose stdout lines the test waits for.
class Peer {
public:
    Peer(const QString& program, const QStringList& args)
    {
        // Merging stderr into the output puts a Python traceback into the text that failed checks
        // print. It has to be set before the start.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, args);
    }
    // The program must be gone before the next test starts, since several tests open a caster on
    // the same port. Waiting after the kill makes sure of that.
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Output is accumulated, so a text split over two reads is found, and one that came before the
    // call counts at once. The wait on the process does not run the event loop; processEvents lets
    // the client's signals through meanwhile.
    bool WaitFor(const QByteArray& text, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_output.contains(text) && t.elapsed() < ms) {
            m_process.waitForReadyRead(50);
            m_output += m_process.readAll();
            QCoreApplication::processEvents();
        }
        return m_output.contains(text);
    }
    bool Finish(int ms = 10000) { return m_process.waitForFinished(ms); }
    QByteArray Output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Returns once the caster prints READY, so a test can connect right away. The check is an EXPECT
// because ASSERT needs a function returning void.
std::unique_ptr<Peer> StartCaster(QStringList args, uint16_t port = 2101)
{
    args.prepend(kDir + QStringLiteral("/ntrip_caster.py"));
    args << QStringLiteral("--port") << QString::number(port);
    auto caster = std::make_unique<Peer>(QStringLiteral("python3"), args);
    EXPECT_TRUE(caster->WaitFor("READY")) << caster->Output().toStdString();
    return caster;
}

// The caster writes one JSON object per line. A last line that is only half written parses to an
// empty object, so the file can be read while the caster still appends to it.
std::vector<QJsonObject> Requests(const std::string& recordPath)
{
    std::vector<QJsonObject> out;
    for (const QByteArray& line : ReadFile(recordPath).split('\n'))
        if (!line.isEmpty())
            out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

// What the caster received after the request lines (GGA uploads).
QString MoreOf(const std::vector<QJsonObject>& records)
{
    QString more;
    for (const QJsonObject& r : records)
        more += r.value(QStringLiteral("more")).toString();
    return more;
}

// One received status, copied at that moment, with the bits that say what changed. Tests search
// this history for states that passed between two looks.
struct Emission {
    NtripStatus status;
    uint32_t hint;
};

class Rig : public QObject {
public:
    // A rig that keeps no data takes no payloads either: queued to this thread, each would be held
    // until the test's loop runs.
    explicit Rig(NtripClient::Intervals intervals = {}, bool keepData = true)
    {
        client = new NtripClient(intervals);
        listenAddress = client->SetRtkServerPeer(QStringLiteral("127.0.0.2"));
        connect(client, &NtripClient::NtripStatusChanged, this,
                [this](std::shared_ptr<NtripStatus> s, NtripStatusHint::Hint h) { emissions.push_back({*s, h}); });
        connect(client, &NtripClient::SourceTableReceived, this, [this](NtripSourceList l) { tables.push_back(l); });
        connect(client, &NtripClient::NtripClientLostConnection, this, [this] { ++lost; });
        if (keepData)
            connect(client, &NtripClient::_GNSSData, this, [this](QByteArray d) { data += d; });
        // Started only after the signals are connected, so that the first status is not missed.
        // The wait below also fills emissions, which Last() depends on.
        client->Start();
        EXPECT_TRUE(WaitStatus([](const NtripStatus& s) { return s.initialized && s.rtkServerRunning; }));
    }
    // Deleted in the destructor's body, while the members that the slots write to are still alive.
    ~Rig() override { delete client; }

    // Needs at least one emission; the constructor's wait provides it. The reference does not
    // survive the next emission, which may move the vector's storage.
    const NtripStatus& Last() const { return emissions.back().status; }
    // Looks at the latest status only. A state that comes and goes while events are processed can
    // be missed; FindError and WaitDisconnectedSince search the history for that reason.
    bool WaitStatus(const std::function<bool(const NtripStatus&)>& pred, int ms = 10000)
    {
        return WaitUntil([&] { return !emissions.empty() && pred(Last()); }, ms);
    }
    // True at once if the latest status is still the disconnected one from before, so call it only
    // after some sign that the new connection began.
    bool WaitDisconnected()
    {
        return WaitStatus([](const NtripStatus& s) { return s.connectionState == 0; });
    }
    // The first emission since `from` that set the error text to `text`.
    const Emission* FindError(std::size_t from, const std::string& text) const
    {
        // Each emission carries the whole status, so an old error text can reappear in later ones.
        // The hint bit picks the emission that really set it. The returned pointer is valid until
        // the next emission is stored.
        for (std::size_t i = from; i < emissions.size(); ++i)
            if (emissions[i].status.errorText == text && (emissions[i].hint & NtripStatusHint::Error))
                return &emissions[i];
        return nullptr;
    }
    // Waits for a change to "disconnected" after emission `from`.
    bool WaitDisconnectedSince(std::size_t from, int ms = 10000)
    {
        return WaitUntil([&] {
            for (std::size_t i = from; i < emissions.size(); ++i)
                if (emissions[i].status.connectionState == 0 && (emissions[i].hint & NtripStatusHint::ConnectionState))
                    return true;
            return false;
        }, ms);
    }
    bool HasMessage(const std::string& text, std::size_t from = 0) const
    {
        // The status message puts " - " before its text. Including it ties the match to the start
        // of the text, so "Connected." is not found inside another sentence.
        for (std::size_t i = from; i < emissions.size(); ++i)
            if (emissions[i].status.statusMessage.find(" - " + text) != std::string::npos)
                return true;
        return false;
    }

    NtripClient* client;
    QHostAddress listenAddress;
    std::vector<Emission> emissions;
    std::vector<NtripSourceList> tables;
    QByteArray data;
    int lost = 0;
};

// Builds an entry without fetching a table. Input type 5 is what ClassifyNtripFormat gives for
// "RTCM 3.2".
NtripSource Source(const QString& mountpoint)
{
    return NtripSource{mountpoint, mountpoint + QStringLiteral(" - RTCM 3.2 - Id1, NOR"), 5};
}

TEST(NtripFormatTest, ClassificationAndSourceList)
{
    struct Case {
        const char* format;
        const char* details;
        const char* name;
        uint16_t type;
    };
    // For RTCM 2.1 the message list decides: messages 1 and 3 give type 1, while 18 and 19 give
    // type 2. An underscore counts as a space, and matching is case-sensitive. Type 0 with an
    // empty name marks a format that cannot be used.
    const std::vector<Case> cases = {
        {"RTCM 3.2", "1004(1),1005(10)", "RTCM 3.2", 5}, {"RTCM3", "", "RTCM 3", 5},
        {"RTCM 2.3", "1(1),3(10)", "RTCM 2.3", 2},       {"RTCM 2.1", "1(1),3(10)", "RTCM 2.1", 1},
        {"RTCM 2.1", "18(1),19(1)", "RTCM 2.1", 2},      {"RTCM_2", "3(1),19", "RTCM 2", 2},
        {"RTCM", "", "", 0},                             {"RTCM 1", "", "", 0},
        {"RAW", "", "", 0},                              {"CMR+", "", "CMR+", 3},
        {"CMRx", "", "CMR", 3},                          {"rtcm 3", "", "", 0},
    };
    for (const Case& c : cases) {
        const NtripFormat f = ClassifyNtripFormat(c.format, c.details);
        EXPECT_EQ(f.name.toStdString(), c.name) << c.format << " " << c.details;
        EXPECT_EQ(f.inputType, c.type) << c.format << " " << c.details;
    }

    // Starts at -1 so that the 0 checked below must have been written by the parser.
    int lines = -1;
    EXPECT_TRUE(ParseNtripSourceTable("SOURCETABLE 200 OK\r\n\r\n\r\n\r\nENDSOURCETABLE\r\n", &lines).IsEmpty());
    EXPECT_EQ(lines, 0);
    // All four STR lines are counted, but two are left out of the list: the second has no mount
    // point and the third ends after seven fields. The first has an empty country, so its
    // description ends without one.
    const NtripSourceList list = ParseNtripSourceTable(
        "STR;A;I;RTCM 3;;2;GPS;N;;0;0\r\nSTR;;I;RTCM 3;;2;GPS;N;NOR;0\r\nSTR;B;I;RTCM 3;;2;GPS\r\n"
        "STR;A;J;CMR;;2;GPS;N;SWE;0\r\n",
        &lines);
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(list.Descriptions(), QStringList({"A - RTCM 3 - I", "A - CMR - J, SWE"}));
    // Both entries share the mount point A, so only the description tells them apart. If neither
    // index nor description fits, the result is an empty source of type 0.
    EXPECT_EQ(list.Find(1, "A - CMR - J, SWE").inputType, 3);
    EXPECT_EQ(list.Find(0, "A - CMR - J, SWE").inputType, 3);  // wrong index: found by description
    EXPECT_EQ(list.Find(7, "nothing").inputType, 0);
    EXPECT_TRUE(list.Find(7, "nothing").mountpoint.isEmpty());
}

TEST(NtripClientTest, RelayListensOnTheRouteToThePosNeverOnAnyAddress)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    // The second half lets a repeated run in the same namespace pass, where the address exists and
    // adding it again fails.
    ASSERT_EQ(std::system("ip addr add 10.9.0.1/24 dev lo 2>/dev/null || ip addr show dev lo | grep -q 10.9.0.1"), 0);
    const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> cases = {
        {{"10.9.0.7", ""}, "10.9.0.1"},             // the local end of the route to the POS
        {{"10.9.0.7", "127.0.0.5"}, "127.0.0.5"},   // the configured address
        {{"10.9.0.7", "not-an-address"}, "10.9.0.1"},
        {{"10.9.0.7", "0.0.0.0"}, "127.0.0.1"},     // never any address
        {{"192.0.2.1", ""}, "127.0.0.1"},           // no route: loopback
        {{"", ""}, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        NtripClient client;
        EXPECT_EQ(client.SetRtkServerPeer(c.first.first, c.first.second).toString().toStdString(), c.second)
            << c.first.first << " " << c.first.second;
    }
}

TEST(NtripClientTest, SourceTableFromTheCaster)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    // The two rounds vary together: the version 2 caster gets a fixed position, the version 1
    // caster none.
    for (const bool v1 : {false, true}) {
        SCOPED_TRACE(v1 ? "version 1 caster, no position" : "version 2 caster, fixed position");
        const std::string recordPath = TempPath("ntrip_table_requests.jsonl");
        QStringList args = {"--record", QString::fromStdString(recordPath)};
        if (v1)
            args << "--v1";
        auto caster = StartCaster(args);
        Rig rig;
        rig.client->FetchSources(kHost, 2101, !v1, 59.9, 10.75);
        ASSERT_TRUE(WaitUntil([&] { return !rig.tables.empty(); }));
        const NtripSourceList& list = rig.tables[0];
        EXPECT_EQ(list.Descriptions(),
                  QStringList({"MP1 - RTCM 3.2 - Id1, NOR", "MP2 - RTCM 2.3 - Id2, SWE", "MP3 - CMR+ - Id3"}));
        ASSERT_EQ(list.sources.size(), 3u);
        EXPECT_EQ(list.sources[0].mountpoint, "MP1");
        EXPECT_EQ(list.sources[0].inputType, 5);
        EXPECT_EQ(list.sources[1].inputType, 2);
        EXPECT_EQ(list.sources[2].inputType, 3);
        EXPECT_TRUE(rig.HasMessage("Downloaded the source table."));
        EXPECT_TRUE(rig.HasMessage(v1 ? "NTRIP version: 1" : "NTRIP version: 2"));
        ASSERT_TRUE(rig.WaitDisconnected());

        const auto requests = Requests(recordPath);
        // One request must do, whichever version the caster speaks.
        ASSERT_EQ(requests.size(), 1u);
        const QString raw = requests[0].value("raw").toString();
        // The same head is expected in both rounds, since the client learns the caster's version
        // only from the reply.
        const QString expectedHead = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nNtrip-Version: Ntrip/2.0\r\n"
                                     "User-Agent: NTRIP ZELK-GUI/10.4\r\n";
        EXPECT_TRUE(raw.startsWith(expectedHead)) << raw.toStdString();
        EXPECT_TRUE(raw.endsWith("Connection: close")) << raw.toStdString();
        EXPECT_FALSE(raw.contains("Authorization"));
        if (v1) {
            // No GGA text: no header at all, not an unterminated one.
            EXPECT_EQ(raw, expectedHead + "Connection: close");
            EXPECT_TRUE(rig.HasMessage("Warning: No position received from POS."));
        } else {
            // The fixed position 59.9, 10.75 becomes 59 degrees 54 minutes and 10 degrees 45
            // minutes. Time and checksum vary with the clock, so only their form is matched.
            EXPECT_TRUE(raw.contains(QRegularExpression("\r\nNtrip-GGA: \\$GPGGA,\\d{6},5954\\.0+,N,01045\\.0+,E,"
                                                        "[^\r\n]*\\*[0-9A-F]{2}\r\nConnection: close$")))
                << raw.toStdString();
        }
    }
}

TEST(NtripClientTest, SourceTableLargerThanTheCapEndsTheExchange)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    auto caster = StartCaster({"--big-table"}, 2102);
    Rig rig;
    rig.client->FetchSources(kHost, 2102, true, 0.0, 0.0);
    const std::string text = "NTRIP error: The source table is larger than 4 MiB; download stopped.";
    ASSERT_TRUE(rig.WaitStatus([&](const NtripStatus& s) { return s.errorText == text; }));
    ASSERT_TRUE(rig.WaitDisconnected());
    // The part received before the cap is discarded, not delivered as a shorter table.
    EXPECT_TRUE(rig.tables.empty());
}

TEST(NtripClientTest, CasterRepliesGiveTheirTexts)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    auto caster = StartCaster({"--user", "u", "--password", "p"});
    LogCapture log("NtripClient");
    Rig rig;
    rig.client->FetchSources(kHost, 2101, true, 59.9, 10.75);  // learns version 2
    ASSERT_TRUE(WaitUntil([&] { return !rig.tables.empty(); }));
    ASSERT_TRUE(rig.WaitDisconnected());

    struct Case {
        const char* mountpoint;
        const char* password;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"R401", "p", "NTRIP error: Login failed! Wrong username or password."},
        {"MP1", "wrong", "NTRIP error: Login failed! Wrong username or password."},
        {"R403", "p", "NTRIP error: Forbidden (Code: 403)"},
        {"R404", "p", "NTRIP error: Requested source (mountpoint) not found."},
        {"R409", "p", "NTRIP error: Source (mountpoint) already in use."},
        {"R503", "p", "NTRIP error: Service unavailable. (E.g. NTRIP Caster overload or bandwidth issues.)"},
        {"TABLE", "p", "NTRIP error: Invalid request or error in NTRIP caster."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mountpoint);
        // Marks where this case begins. The first two cases expect the same text, so without the
        // mark the second would be satisfied by the first one's error.
        const std::size_t from = rig.emissions.size();
        rig.client->QuickConnect(kHost, 2101, Source(c.mountpoint), "u", c.password, true, 59.9, 10.75);
        ASSERT_TRUE(WaitUntil([&] { return rig.FindError(from, c.text) != nullptr; }));
        // Exactly the Error bit: the message has its own emission, apart from the change to
        // disconnected that follows.
        EXPECT_EQ(rig.FindError(from, c.text)->hint, uint32_t(NtripStatusHint::Error));
        ASSERT_TRUE(rig.WaitDisconnected());
        // The body of a refusal must never be taken for correction data.
        EXPECT_TRUE(rig.data.isEmpty());
        // A refused login shows its error only, never "Connected.".
        EXPECT_FALSE(rig.HasMessage("Connected.", from));
    }
    EXPECT_EQ(rig.lost, 0);  // a rejected reply is not retried

    // 302 passes the check: the stream stays open until it is ended.
    const std::size_t firstData = log.Count("first data after connection");
    const std::size_t firstData302 = rig.emissions.size();
    rig.client->QuickConnect(kHost, 2101, Source("R302"), "u", "p", true, 59.9, 10.75);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("first data after connection") > firstData; }));
    EXPECT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.connectionState == 2 && s.errorText.empty(); }));
    EXPECT_FALSE(rig.HasMessage("Connected.", firstData302));  // a redirection is no accepted login

    const std::vector<std::pair<NtripSource, std::string>> refused = {
        {Source("MP1"), "NTRIP error: Trying to connect to NTRIP caster when not disconnected! Please try again."},
        {NtripSource{"MP9", "MP9 - RAW - x", 0}, ""},
    };
    std::size_t from = rig.emissions.size();
    // The R302 stream is still open here. A second Connect must report an error without disturbing
    // it, which the unchanged state 2 below confirms.
    rig.client->Connect(Source("MP1"), "u", "p", true, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return rig.FindError(from, refused[0].second) != nullptr; }));
    EXPECT_EQ(rig.Last().connectionState, 2);  // left alone
    rig.client->Disconnect();
    ASSERT_TRUE(rig.WaitDisconnected());
    from = rig.emissions.size();
    // Input type 0 means an unusable format, so the source is refused and the state stays 0.
    rig.client->Connect(NtripSource{"MP9", "MP9 - RAW - x", 0}, "u", "p", true, 0, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return rig.FindError(from, "NTRIP error: Invalid source selected! Please fetch the sources again."); }));
    EXPECT_EQ(rig.Last().connectionState, 0);
    EXPECT_EQ(rig.lost, 0);
}

// The whole exchange of one stream: the request, the relay to the POS, the foreign peer, the GGA
// upload and the log, which never shows the password.
void RunStream(bool v1)
{
    const std::string password = "s3cr3t-Pw";
    const std::string recordPath = TempPath("ntrip_stream_requests.jsonl");
    const std::string sentPath = TempPath("ntrip_stream_sent.bin");
    const std::string posPath = TempPath("ntrip_stream_pos.bin");
    QStringList args = {"--user", "u", "--password", QString::fromStdString(password), "--record",
                        QString::fromStdString(recordPath), "--data", QString::fromStdString(sentPath)};
    if (v1)
        args << "--v1";
    auto caster = StartCaster(args);
    LogCapture log("NtripClient");
    NtripClient::Intervals fast;
    // Short enough for the repeated GGA upload to be seen at least twice during the wait further
    // down.
    fast.ggaMs = 50;
    Rig rig(fast);
    ASSERT_TRUE(rig.listenAddress.isLoopback());
    const QString relayPort = QString::number(rig.Last().rtkServerPort);
    const qint64 total = v1 ? kPlainBytes : kChunkedBytes;

    Peer pos("python3", {kDir + "/posmv_sim.py", "rtk", rig.listenAddress.toString(), relayPort,
                         QString::fromStdString(posPath), QString::number(total)});
    ASSERT_TRUE(pos.WaitFor("RTK CONNECTED")) << pos.Output().toStdString();
    ASSERT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.rtkClientCount == 1; }));

    // Any other host is refused and logged; the count stays.
    Peer foreign("socat", {"-u", "TCP:" + rig.listenAddress.toString() + ":" + relayPort + ",bind=127.0.0.3", "-"});
    ASSERT_TRUE(WaitUntil([&] { return log.Has("Refused RTK server connection from 127.0.0.3"); }));
    for (const auto& l : log.Lines()) {
        if (l.message.find("Refused RTK") != std::string::npos) {
            EXPECT_EQ(l.priority, log4cpp::Priority::WARN);
        }
    }

    // This request becomes requests[0] and the stream's becomes requests[1] below.
    rig.client->FetchSources(kHost, 2101, false, 0, 0);  // learns the version
    ASSERT_TRUE(WaitUntil([&] { return !rig.tables.empty(); }));
    ASSERT_TRUE(rig.WaitDisconnected());
    // Handed over before the stream is requested, so that the first request can already carry it.
    // The version 1 round gets no position, to show what is sent without one.
    if (!v1)
        rig.client->UpdateNmeaGGA(std::make_shared<NmeaGGA>(kPosGga));
    const std::size_t beforeLogin = rig.emissions.size();
    rig.client->QuickConnect(kHost, 2101, Source("MP1"), "u", QString::fromStdString(password), false, 0, 0);

    ASSERT_TRUE(pos.WaitFor("RTK DONE " + QByteArray::number(total), 30000)) << pos.Output().toStdString();
    EXPECT_TRUE(rig.client->IsReceivingCorrections());
    // "Connected." follows the caster's "ICY 200 OK" or "HTTP/1.1 200 OK", after the version is known.
    EXPECT_TRUE(rig.HasMessage("Connected.", beforeLogin));
    const QByteArray sent = ReadFile(sentPath);
    ASSERT_EQ(sent.size(), total);
    const QByteArray relayed = ReadFile(posPath);
    // Finds the first differing byte for the message. Comparing with EXPECT_EQ would print more
    // than a megabyte of binary data on failure.
    int mismatch = 0;
    while (mismatch < std::min(relayed.size(), sent.size()) && relayed[mismatch] == sent[mismatch])
        ++mismatch;
    EXPECT_TRUE(relayed == sent) << "the relay is not byte-exact: " << relayed.size() << " bytes, first difference at "
                                 << mismatch;
    // The counter covers payload only: for the chunked stream it reaches the total without the
    // size lines.
    ASSERT_TRUE(rig.WaitStatus([&](const NtripStatus& s) { return s.bytesReceived == total; }));
    EXPECT_TRUE(WaitUntil([&] { return rig.data.size() == total; }));
    EXPECT_TRUE(rig.Last().errorText.empty());
    // The POS stand-in leaves once it has everything: it is removed from the relay.
    EXPECT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.rtkClientCount == 0; }));

    // GGA placement in the data request, and the upload.
    const auto requests = Requests(recordPath);
    ASSERT_GE(requests.size(), 2u);
    const QJsonObject request = requests[1];
    EXPECT_EQ(request.value("line").toString(), "GET /MP1 HTTP/1.1");
    const QJsonObject headers = request.value("headers").toObject();
    // Basic authentication is the base64 form of "user:password".
    const QString credentials = QByteArray("u:" + QByteArray::fromStdString(password)).toBase64();
    EXPECT_EQ(headers.value("Authorization").toString(), "Basic " + credentials);
    const QString normalized = QString::fromStdString(NormalizeGga(NmeaGGA(kPosGga)));
    if (v1) {
        EXPECT_FALSE(headers.contains("Ntrip-GGA"));
        EXPECT_EQ(request.value("body").toString(), "");  // no position yet: nothing after the empty line
        EXPECT_TRUE(request.value("raw").toString().endsWith("Authorization: Basic " + credentials +
                                                             "\r\nConnection: close"));
    } else {
        EXPECT_EQ(headers.value("Ntrip-GGA").toString() + "\r\n", normalized);
        // The normalised sentence brings its own CR LF, which also ends the header line.
        // Authorization therefore follows directly, with no empty line that would end the headers
        // early.
        EXPECT_TRUE(request.value("raw").toString().contains("\r\nNtrip-GGA: " + normalized + "Authorization: "));
        EXPECT_EQ(request.value("body").toString(), "");
        // The file is read again on each poll, as the caster keeps adding uploads to it. Two
        // copies prove that the upload repeats.
        ASSERT_TRUE(WaitUntil([&] { return MoreOf(Requests(recordPath)).count(normalized) >= 2; }));
    }

    rig.client->Disconnect();
    ASSERT_TRUE(rig.WaitDisconnected());
    EXPECT_FALSE(rig.client->IsReceivingCorrections());
    EXPECT_EQ(rig.lost, 0);

    // Three spellings are searched for: the plain password, the encoded user and password pair,
    // and the password encoded alone.
    const std::vector<std::string> secrets = {password, credentials.toStdString(),
                                              QByteArray::fromStdString(password).toBase64().toStdString()};
    for (const std::string& secret : secrets) {
        EXPECT_FALSE(log.Has(secret)) << secret;
        for (const Emission& e : rig.emissions) {
            EXPECT_EQ(e.status.statusMessage.find(secret), std::string::npos);
            EXPECT_EQ(e.status.errorText.find(secret), std::string::npos);
        }
    }
    // Also shows that the log was captured at all; otherwise the searches for absent texts would
    // prove nothing.
    EXPECT_TRUE(log.Has("Sending data request: GET /MP1 HTTP/1.1"));  // the request is logged, without them
}

TEST(NtripClientTest, ChunkedStreamRelayedByteExactToThePos)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    RunStream(false);
}

TEST(NtripClientTest, PlainStreamRelayedByteExactToThePos)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    RunStream(true);
}

TEST(NtripClientTest, SizeLineAboveTheLimitIsDropped)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    auto caster = StartCaster({});
    LogCapture log("NtripClient");
    Rig rig;
    rig.client->QuickConnect(kHost, 2101, Source("HUGE"), "", "", true, 1.0, 2.0);
    // The parser drops the bad size line and goes on: the chunk after it still arrives, and
    // nothing of the dropped line is in the data.
    ASSERT_TRUE(WaitUntil([&] { return rig.data == "HELLO"; })) << rig.data.toStdString();
    EXPECT_TRUE(log.Has("Could not parse chunked data. Wrong chunk size. 8 bytes removed."));
    rig.client->Disconnect();
    ASSERT_TRUE(rig.WaitDisconnected());
}

long MaxResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB. It is a peak that never falls, so callers take a reading
    // just before the load and look at the growth.
    return usage.ru_maxrss / 1024;
}

// Replies split over reads are checked whole; a chunked stream holds at most one chunk unparsed,
// and its last chunk ends it as a lost connection; a mount point cannot change the request.
TEST(NtripClientTest, HostileCasterReplies)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    auto caster = StartCaster({});
    LogCapture log("NtripClient");
    Rig rig;
    {
        const std::size_t from = rig.emissions.size();
        rig.client->QuickConnect(kHost, 2101, Source("SPLIT401"), "", "", true, 1.0, 2.0);
        const std::string text = "NTRIP error: Login failed! Wrong username or password.";
        ASSERT_TRUE(WaitUntil([&] { return rig.FindError(from, text) != nullptr; }));
        // Searches from the mark on, as the latest status may still be the disconnected one from
        // before this connection.
        ASSERT_TRUE(rig.WaitDisconnectedSince(from));
        EXPECT_TRUE(rig.data.isEmpty()) << "the rest of the reply went to the POS";
    }
    {
        rig.client->QuickConnect(kHost, 2101, Source("SPLITOK"), "", "", true, 1.0, 2.0);
        ASSERT_TRUE(WaitUntil([&] { return rig.data.size() >= 5; })) << rig.data.toStdString();
        EXPECT_EQ(rig.data, "HELLO") << "only the chunk's payload is relayed";
        rig.client->Disconnect();
        ASSERT_TRUE(rig.WaitDisconnected());
    }
    const long before = MaxResidentMiB();
    for (const char* mountpoint : {"NOCRLF", "TAIL"}) {
        SCOPED_TRACE(mountpoint);
        rig.data.clear();
        // The counter runs through the whole test, so each round expects exactly one loss more
        // than it started with.
        const int lost = rig.lost;
        rig.client->QuickConnect(kHost, 2101, Source(mountpoint), "", "", true, 1.0, 2.0);
        ASSERT_TRUE(WaitUntil([&] { return rig.lost == lost + 1; }, 30000)) << "the stream is not ended";
        // TAIL delivers its one chunk before it ends. NOCRLF never completes a size line, so
        // nothing may be passed on.
        EXPECT_EQ(rig.data, std::string(mountpoint) == "TAIL" ? QByteArray("HELLO") : QByteArray());
        rig.client->Disconnect();
        ASSERT_TRUE(rig.WaitDisconnected());
    }
    EXPECT_TRUE(rig.HasMessage("The NTRIP caster ended the correction stream."));
    EXPECT_TRUE(rig.HasMessage("NTRIP error: The chunked stream holds more than"));
    EXPECT_LT(MaxResidentMiB() - before, 64) << "8 MiB of junk were kept";

    const std::size_t from = rig.emissions.size();
    // Copied unchanged into the request, these line breaks would end the request line early and
    // begin a header and a second request. The state stays 0 because the source is refused.
    rig.client->QuickConnect(kHost, 2101, Source("MP1 HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /MP1"), "", "", true, 1.0,
                             2.0);
    ASSERT_TRUE(WaitUntil([&] {
        return rig.FindError(from, "NTRIP error: Invalid source selected! The mount point contains control characters.");
    }));
    EXPECT_EQ(rig.Last().connectionState, 0);
}

// A POS that stops reading: the relay keeps at most its cap queued and says so once.
TEST(NtripClientTest, RelayToAPosThatDoesNotReadIsBounded)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    // The flood has to be far larger than the 1 MiB queue; the check below asks for more than 20
    // MiB received.
    auto caster = StartCaster({"--rate", "40000000", "--seconds", "1"});
    LogCapture log("NtripClient");
    Rig rig({}, false);
    EXPECT_EQ(rig.client->RtkMaxQueuedBytes(), 1 << 20);
    const QString relayPort = QString::number(rig.Last().rtkServerPort);
    // The script never reads its socket. The small receive buffer, set before connecting, lets the
    // kernel absorb little, and the read on stdin, which stays open, keeps the connection up until
    // the Peer is destroyed.
    Peer pos("/usr/bin/python3",
             {"-c",
              "import socket,sys,time\n"
              "s=socket.socket()\n"
              "s.setsockopt(socket.SOL_SOCKET,socket.SO_RCVBUF,4096)\n"
              "s.bind(('127.0.0.2',0))\n"
              "s.connect((sys.argv[1],int(sys.argv[2])))\n"
              "print('STALLED',flush=True)\n"
              "sys.stdin.read()\n",
              rig.listenAddress.toString(), relayPort});
    ASSERT_TRUE(pos.WaitFor("STALLED"));
    ASSERT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.rtkClientCount == 1; }));
    const long before = MaxResidentMiB();
    rig.client->QuickConnect(kHost, 2101, Source("FLOOD"), "", "", true, 1.0, 2.0);
    ASSERT_TRUE(caster->WaitFor("SENT", 30000));
    ASSERT_TRUE(WaitUntil([&] { return log.Has("The POS does not read the corrections"); }, 30000));
    // Checked after the stream has ended, so the counts below are final.
    ASSERT_TRUE(WaitUntil([&] { return rig.lost == 1; }, 30000));  // the caster closed after its flood
    EXPECT_EQ(log.Count("The POS does not read the corrections"), 1u);
    // Bytes the relay had to drop still count as received. More than 20 MiB came in while the peak
    // memory grew by less than 32 MiB.
    EXPECT_GT(rig.Last().bytesReceived, uint64_t(20) << 20);
    EXPECT_LT(MaxResidentMiB() - before, 32) << "the relay kept the stream";
}

TEST(NtripClientTest, LostConnectionOnlyWhileWantedAndDataAge)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    auto caster = StartCaster({});
    NtripClient::Intervals quick;
    // Shortens the 5 and 10 second data-age timers to 100 and 200 ms.
    quick.noData5sMs = 100;
    quick.noData10sMs = 200;
    Rig rig(quick);

    rig.client->QuickConnect(kHost, 2101, Source("CLOSE"), "", "", true, 1.0, 2.0);
    ASSERT_TRUE(WaitUntil([&] { return rig.lost == 1; }, 30000));
    EXPECT_EQ(rig.Last().connectionState, 0);
    EXPECT_EQ(rig.data.size(), kChunkedBytes);

    // The stream stays open without data: both data-age flags, then a disconnect clears them.
    rig.client->QuickConnect(kHost, 2101, Source("MP1"), "", "", true, 1.0, 2.0);
    // The caster's output is kept from the start: the first STREAMED belongs to the CLOSE stream
    // and the second to this one.
    ASSERT_TRUE(caster->WaitFor("STREAMED\nSTREAMED", 30000));
    ASSERT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.noDataFor5s && s.noDataFor10s; }));
    EXPECT_FALSE(rig.client->IsReceivingCorrections());
    int ageHints = 0;
    for (const Emission& e : rig.emissions)
        ageHints += (e.hint & NtripStatusHint::DataAge) ? 1 : 0;
    // At least one emission for each of the two flags, which are raised at different times.
    EXPECT_GE(ageHints, 2);
    EXPECT_EQ(rig.Last().connectionState, 2);
    rig.client->Disconnect();
    ASSERT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.connectionState == 0; }));
    EXPECT_FALSE(rig.Last().noDataFor5s);
    EXPECT_FALSE(rig.Last().noDataFor10s);
    EXPECT_EQ(rig.lost, 1);  // ended by the user: no loss announced
}

TEST(NtripClientTest, AgainstStr2str)
{
    if (!InNamespace())
        GTEST_SKIP() << "no private network namespace";
    const QString str = "Id1;RTCM 3.2;1004(1),1005(10);2;GPS;Net;NOR;59.90;10.75;1;0;sNTRIP;none;B;N;5000;";
    // str2str takes bytes on TCP port 9000 and serves them as mount point MP1 on port 2110, with
    // str as its entry in the source table.
    Peer caster("str2str", {"-in", "tcpsvr://:9000", "-out", "ntripc://u:p@:2110/MP1:" + str});
    LogCapture log("NtripClient");
    Rig rig;
    // The caster is up once it lists its mount point (refused attempts end at once: bound them by time).
    QElapsedTimer starting;
    starting.start();
    while (rig.tables.empty() && starting.elapsed() < 30000) {
        // Taken anew for each attempt, so the wait ends with this attempt's own disconnect and not
        // an earlier one.
        const std::size_t from = rig.emissions.size();
        rig.client->FetchSources(kHost, 2110, true, 59.9, 10.75);
        rig.WaitDisconnectedSince(from);
    }
    ASSERT_FALSE(rig.tables.empty()) << caster.Output().toStdString();
    ASSERT_FALSE(rig.tables[0].IsEmpty());
    EXPECT_EQ(rig.tables[0].sources[0].description, "MP1 - RTCM 3.2 - Id1, NOR");
    EXPECT_EQ(rig.tables[0].sources[0].inputType, 5);
    EXPECT_TRUE(rig.HasMessage("NTRIP version: 1"));

    std::size_t from = rig.emissions.size();
    rig.client->Connect(rig.tables[0].sources[0], "u", "wrong", true, 59.9, 10.75);
    ASSERT_TRUE(WaitUntil([&] { return rig.FindError(from, "NTRIP error: Login failed! Wrong username or password."); }));
    ASSERT_TRUE(rig.WaitDisconnected());

    // Read before connecting, because the refused login may have logged the same line.
    const std::size_t replies = log.Count("first data after connection");
    rig.client->Connect(rig.tables[0].sources[0], "u", "p", true, 59.9, 10.75);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("first data after connection") > replies; }));
    ASSERT_TRUE(rig.WaitStatus([](const NtripStatus& s) { return s.connectionState == 2; }));
    EXPECT_TRUE(rig.Last().errorText.empty()) << rig.Last().errorText;
    // str2str answers "ICY 200 OK" at once; feed bytes only after the client took the stream.
    const std::string feedPath = TempPath("ntrip_str2str_feed.bin");
    QByteArray feed;
    // 37 is odd, so the pattern passes through all 256 byte values before it repeats, CR, LF and
    // zero included. It begins 11, 48, 85.
    for (int i = 0; i < 4000; ++i)
        feed.append(char((i * 37 + 11) & 0xFF));
    {
        QFile f(QString::fromStdString(feedPath));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(feed);
    }
    for (int attempt = 0; attempt < 50 && rig.data.size() < feed.size(); ++attempt) {
        // The feed is sent again only while nothing at all has arrived: a second copy during a
        // transfer would mix with the first. 50 attempts of up to 300 ms bound the waiting to
        // about 15 seconds, besides the feeder's own run time.
        if (rig.data.isEmpty()) {
            Peer feeder("socat", {"-u", "FILE:" + QString::fromStdString(feedPath), "TCP:127.0.0.1:9000"});
            feeder.Finish();
        }
        WaitUntil([&] { return rig.data.size() >= feed.size(); }, 300);
    }
    // Compares the end only, since a repeated feed can leave other bytes in front of the complete
    // copy.
    EXPECT_TRUE(rig.data.endsWith(feed)) << rig.data.size();
    rig.client->Disconnect();
    ASSERT_TRUE(rig.WaitDisconnected());
    EXPECT_EQ(rig.lost, 0);
}

}  // namespace
