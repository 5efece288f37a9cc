// The POS MV communicator against the python POS MV ports, inside the test's own network
// namespace (127.0.0.2 is the POS, 127.0.0.3 a foreign one), and the NovAtel communicator.
#include "navigation/ApplanixCommunicator.h"
#include "navigation/NovatelCommunicator.h"

#include "navigation/ApplanixOperation.h"

#include "model/SonarStatus.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/PortsSim.h"
#include "navigation/PositionLogger.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// QHostAddress gives the IPv4 value in host byte order, and this is the form the communicator's
// constructor takes for the address it listens to.
const std::uint32_t kPos = QHostAddress("127.0.0.2").toIPv4Address();

// The graph behind the parser: counts packets by type, keeps the status packets, and counts the
// group 1 records of the POS and of the foreign one (negative latitude).
class CountingNode : public ProcessPacketNodeNoChange {
public:
    // Records everything under the lock, since packets come in on the thread that runs the parser
    // while the accessors below are called from the test's thread.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[packet->GetType()];
        if (packet->GetType() == PosDataType) {
            // Other kinds of position data make this cast null, so they add to the count by type
            // but to neither of the two vessel counters.
            const auto vessel = std::dynamic_pointer_cast<ApplanixVesselPosition>(
                std::static_pointer_cast<PosDataPacket>(packet)->GetData());
            // The conditional picks the counter itself, not its value, so the increment lands in
            // the member. A latitude of exactly 0 counts as the own vessel.
            if (vessel) ++(vessel->GetLatitude() < 0 ? m_foreign : m_ownVessel);
        } else if (packet->GetType() == SonarStatusType) {
            auto status = std::static_pointer_cast<SonarStatusPacket>(packet);
            // The status is copied out of the packet, so that a later change to the packet's data
            // can't alter what was recorded.
            m_statuses.emplace_back(status->GetHint(), *status->GetData());
        }
    }
    int Count(int type) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Indexing the map inserts a 0 for a type that was not seen yet, so an unknown type reads
        // as 0 and the method can't be const.
        return m_counts[type];
    }
    int Foreign() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_foreign;
    }
    int OwnVessel() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ownVessel;
    }
    // The values of the status packets with that hint, at that byte.
    std::vector<int> Statuses(std::uint64_t hint, int index) {
        // Compares the whole hint, not single bits, and returns the values in order of arrival,
        // which lets tests check a complete sequence. The index is not range-checked, so it must
        // be a valid position in codes.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        for (const auto& s : m_statuses)
            if (s.first == hint) out.push_back(s.second.codes[index]);
        return out;
    }

private:
    std::mutex m_mutex;
    std::map<int, int> m_counts;
    int m_foreign = 0;
    int m_ownVessel = 0;
    std::vector<std::pair<std::uint64_t, SonarStatus>> m_statuses;
};

// A communicator with its graph and what it signalled, heard on the test's thread.
template <class Communicator>
struct Rig {
    // Forwards its arguments to the communicator's constructor and makes all connections before
    // the thread starts, so that no early signal is missed.
    template <class... Args>
    explicit Rig(Args&&... args) : comm(std::make_unique<Communicator>(std::forward<Args>(args)...)) {
        // A direct connection runs this on the emitting thread before the emission returns. The
        // node is therefore attached before the communicator goes on, and at shutdown the null can
        // be ordered against the parser's deletion; a queued call would lose that order.
        QObject::connect(
            comm.get(), &PositionCommunicator::ParserReady, &context,
            [this](IProcessPacketNode* parser) {
                if (parser) {
                    parser->AddOutput(&node);
                    attached = true;
                    // The signal hands over the graph interface, so the cast back to the parser
                    // type is needed to reach its QObject part. It relies on the emitted node
                    // really being a PositionDataParser. Without a context object the lambda runs
                    // directly on the thread that deletes the parser.
                    QObject::connect(static_cast<PositionDataParser*>(parser), &QObject::destroyed,
                                     [this] { parserDeleted = true; });
                } else {
                    // Still true only if the null pointer was announced before the destroyed
                    // signal, which is the order receivers depend on to let go of the parser in
                    // time.
                    nullWhileAlive = !parserDeleted;
                    heardNull = true;
                }
            },
            Qt::DirectConnection);
        // These connections are automatic and context lives on the test's thread, so signals from
        // the communicator's thread are queued. The vectors are thus filled only while the test's
        // thread handles events, and need no lock.
        QObject::connect(comm.get(), &PositionCommunicator::INSDataConnectionStatusChanged, &context,
                         [this](INSDataConnection::Status s) { statuses.push_back(int(s)); });
        QObject::connect(comm.get(), &PositionCommunicator::ConfigStatus, &context,
                         [this](uint8_t s) { configStatuses.push_back(s); });
        QObject::connect(comm.get(), &PositionCommunicator::INSSetupChanged, &context,
                         [this](std::shared_ptr<INSSetup> s, uint64_t h) { setups.emplace_back(s, h); });
        QObject::connect(comm.get(), &PositionCommunicator::INSStatusChanged, &context,
                         [this](std::shared_ptr<INSStatus> s, uint64_t h) {
                             // Only changes announced with exactly this hint count as logging
                             // news; a status change with other bits in its hint is left out, so
                             // the vector's size can serve as a progress mark.
                             if (h == 0x10) loggingBits.push_back(s->loggingStatus);
                         });
    }
    bool Start() {
        // A false result means the parser was not attached in time. Tests assert on it because
        // without the attached node no packet would be counted.
        comm->StartThread();
        return SpinUntil([this] { return attached.load(); });
    }
    // Runs f on the communicator's thread and waits for it.
    // Runs f on the communicator's thread, waits for it and takes in what it signalled.
    void OnThread(const std::function<void()>& f) {
        // The blocking call returns only after f has run behind whatever was queued before it. The
        // communicator must live on another, running thread, as Qt deadlocks on a blocking call to
        // the caller's own thread.
        QMetaObject::invokeMethod(comm.get(), f, Qt::BlockingQueuedConnection);
        // Signals emitted up to now wait as events on this thread; handling them here fills the
        // vectors. An empty f thus makes the call a barrier: after it, the recorded sequences
        // include the work queued earlier.
        QCoreApplication::processEvents();
    }
    // Looks for a set-up change whose hint contains the bit, from the given index on. Passing the
    // current size of setups as the start asks for a new change and ignores those already heard.
    bool SetupWith(std::uint64_t bit, size_t from = 0) {
        return SpinUntil([&] {
            for (size_t i = from; i < setups.size(); ++i)
                if (setups[i].second & bit) return true;
            return false;
        });
    }

    // Context and node are declared before comm and so are destroyed after it. The parser keeps a
    // plain pointer to node, so the node must outlive the communicator.
    QObject context;
    CountingNode node;
    std::unique_ptr<Communicator> comm;
    // Both flags are set on whichever thread emits the signal and are read from the test's thread,
    // hence atomic.
    std::atomic<bool> attached{false};
    std::atomic<bool> parserDeleted{false};
    bool heardNull = false;
    bool nullWhileAlive = false;
    std::vector<int> statuses;
    std::vector<int> configStatuses;
    // Each entry pairs the announced set-up with its hint, a mask of bits telling what changed.
    std::vector<std::pair<std::shared_ptr<INSSetup>, uint64_t>> setups;
    std::vector<int> loggingBits;
};

// UDP ports held in the namespace, from `ss -lun`.
bool Holds(int port) {
    // Asks the system rather than the communicator, so the check doesn't depend on the code under
    // test. If ss can't run, its output is empty and every port reads as free.
    QProcess ss;
    ss.start("ss", {"-lunH"});
    ss.waitForFinished(5000);
    const QString out = QString::fromUtf8(ss.readAllStandardOutput());
    // The colon before and the blank after make the match exact: 5600 matches ":5600 " but neither
    // ":15600 " nor ":56001 ".
    return out.contains(QStringLiteral(":%1 ").arg(port));
}

// How many lines a counter that logs when it was `every` before an increment, then restarts at
// `restart`, gives over n increments.
int Lines(int n, int every, int restart) {
    // With every = 50 and restart = 1 the first line comes at increment 51, when the counter reads
    // 50, and the next at 101, since counting resumes from 1. With every = 30 and restart = 0 the
    // lines come at 31 and 62.
    int counter = 0, lines = 0;
    for (int i = 0; i < n; ++i) {
        if (counter++ == every) {
            ++lines;
            counter = restart;
        }
    }
    return lines;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave only the helper and the test would run on.
#define REQUIRE_NAMESPACE() \
    if (!InPrivateNetwork()) GTEST_SKIP() << "no private network namespace"

TEST(ApplanixCommunicator, DataLinkFeedsTheGraphFromThePosOnly) {
    REQUIRE_NAMESPACE();
    LogCapture log("ApplanixCommunicator");
    // Small limits let a short run reach the watchdog and both periodic log lines.
    ApplanixCommunicator::Parameters p;
    p.watchdogIntervalMs = 400;
    p.ownDatagramsPerLog = 50;
    p.foreignDatagramsPerWarning = 30;
    Rig<ApplanixCommunicator> rig(kPos, p);
    ASSERT_TRUE(rig.Start());
    EXPECT_TRUE(Holds(5600));
    EXPECT_FALSE(Holds(5602)) << "the data port waits for PreparePOSServer";

    PortsSim own({"--host", "127.0.0.2"});
    // The foreign simulator sends from another address and tags its positions with a negative
    // latitude, so a record of it that slipped through would show up in Foreign().
    PortsSim foreign({"--host", "127.0.0.3", "--tag", "-33"});
    ASSERT_TRUE(own.Started() && foreign.Started()) << own.Errors() << foreign.Errors();

    rig.comm->PreparePOSServer();
    // Waiting for the first status makes sure the port is bound before the second call, which must
    // then find it open. A second binding would show as an extra 0x5 in the sequence checked
    // below.
    ASSERT_TRUE(SpinUntil([&] { return !rig.statuses.empty(); }));
    rig.comm->PreparePOSServer();  // already bound: nothing new
    EXPECT_TRUE(Holds(5602));

    // The simulator answers with what it sent: a map from packet type to count, and the number of
    // datagrams. The expectations are computed from this answer, not written down here.
    const QJsonObject sent = own.Command("data 20", "data");
    const QJsonObject other = foreign.Command("data 20", "data");
    const QJsonObject expected = sent["packets"].toObject();
    // Waits for at least the sent number of each type. The exact comparison comes after the port
    // is closed, when surplus packets would have had time to show.
    ASSERT_TRUE(SpinUntil([&] {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (rig.node.Count(it.key().toInt()) < it.value().toInt()) return false;
        return true;
    })) << "packets of type 14 " << rig.node.Count(14);
    // No more data is sent, so after the 400 ms interval the status must fall to 0x9. The limit of
    // 5000 ms leaves room for a slow machine.
    ASSERT_TRUE(SpinUntil([&] { return rig.statuses.back() == 0x9; }, 5000)) << "the watchdog expires";
    // One more round after the expiry must bring the status back to 0x3 without the port being
    // opened again.
    const QJsonObject more = own.Command("data 1", "data");
    ASSERT_TRUE(SpinUntil([&] { return rig.statuses.back() == 0x3; }));
    rig.comm->StopPOSData();
    ASSERT_TRUE(SpinUntil([&] { return rig.statuses.back() == 0; }));
    // Barrier: takes in whatever was still queued, so that the sequence compared next is complete
    // and not merely long enough.
    rig.OnThread([] {});

    // In order: port open, data arriving, watchdog expired, data again, port closed. Comparing the
    // whole vector also catches repeated or extra states.
    EXPECT_EQ(rig.statuses, (std::vector<int>{0x5, 0x3, 0x9, 0x3, 0x0}));
    EXPECT_FALSE(Holds(5602)) << "StopPOSData releases the data port";
    EXPECT_TRUE(Holds(5600));
    const QJsonObject last = more["packets"].toObject();
    // Each type must match exactly the sum of both rounds. Duplicates would pass the wait above
    // but fail here.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(rig.node.Count(it.key().toInt()), it.value().toInt() + last[it.key()].toInt()) << "type " << it.key().toStdString();
    EXPECT_EQ(rig.node.Foreign(), 0);
    // The first command ran 20 rounds and the second 1, which gives 21.
    EXPECT_EQ(rig.node.OwnVessel(), 21) << "one group 1 a round";
    // The graph hears 2 when the port opens and 3 when it closes. The three changes in between,
    // data arriving, expiry and data again, reach only the signal.
    EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationDataBit, SonarStatus::NavigationData), (std::vector<int>{2, 3}));

    // One line in all, although the stream broke off and resumed after the watchdog.
    EXPECT_EQ(log.Count("Data from correct POS server arriving"), 1u);
    const int ownDatagrams = sent["datagrams"].toInt() + more["datagrams"].toInt();
    // The counter runs on across the pause, so the lines follow from the total of both commands
    // and not from each command alone.
    EXPECT_EQ(log.Count("Streaming from correct POS server ongoing"), size_t(Lines(ownDatagrams, 50, 1)));
    // Keeps the comparison above from passing as zero equals zero if the simulator sent too few
    // datagrams.
    EXPECT_GE(Lines(ownDatagrams, 50, 1), 1);
    EXPECT_EQ(log.Count("Receiving numerous POS data from other POS providers"),
              size_t(Lines(other["datagrams"].toInt(), 30, 0)));
    EXPECT_GE(Lines(other["datagrams"].toInt(), 30, 0), 1);
}

// A flood on the data port is read in budgets: no read takes more than its datagrams, and all
// of them arrive.
TEST(ApplanixCommunicator, DataPortFloodIsReadInBudgets) {
    REQUIRE_NAMESPACE();
    LogCapture log("ApplanixCommunicator");
    ApplanixCommunicator::Parameters p;
    // A budget far below the 200 datagrams to come, so that the backlog needs at least 13 reads.
    p.datagramsPerRead = 16;
    // The line appears when the counter already reads 199, so its presence proves that all 200
    // datagrams were received; 199 would give none.
    p.ownDatagramsPerLog = 199;  // a line at the 200th datagram
    Rig<ApplanixCommunicator> rig(kPos, p);
    ASSERT_TRUE(rig.Start());
    rig.comm->PreparePOSServer();
    // PreparePOSServer can return before the port is bound, so the flood must wait for the binding
    // or its first datagrams would have no receiver.
    ASSERT_TRUE(SpinUntil([&] { return Holds(5602); }));
    // The communicator's thread waits while the flood arrives, so that it piles up.
    std::atomic<bool> go{false};
    // Queued, so that the call returns at once while the communicator's event loop is held inside
    // the lambda. It refers to the local go, which must stay alive until the loop has seen it
    // become true.
    QMetaObject::invokeMethod(rig.comm.get(), [&go] { while (!go.load()) QThread::yieldCurrentThread(); },
                              Qt::QueuedConnection);
    QUdpSocket pos;
    // Binding to the POS address makes the datagrams count as the POS's own; port 0 lets the
    // system choose the sending port.
    ASSERT_TRUE(pos.bind(QHostAddress("127.0.0.2"), 0));
    // The content is no valid message. Counting goes by sender, so the log line still tells how
    // many datagrams came in.
    const QByteArray junk(100, 'j');
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(pos.writeDatagram(junk, QHostAddress::LocalHost, ApplanixCommunicator::kDataPort), junk.size());
    go = true;
    ASSERT_TRUE(SpinUntil([&] { return log.Has("Streaming from correct POS server ongoing"); }))
        << "not every datagram arrived";
    // Equality checks both sides: no read went over the budget, and at least one found enough
    // waiting to use it up. A smaller value would mean that no backlog had formed and the limit
    // was not tested.
    EXPECT_EQ(rig.comm->LargestRead(), 16);
    rig.comm->StopPOSData();
    rig.OnThread([] {});
}

TEST(ApplanixCommunicator, BusyPortsAreReportedAndRetried) {
    REQUIRE_NAMESPACE();
    LogCapture log("ApplanixCommunicator");
    QUdpSocket display, data;
    // Exclusive binding makes the communicator's own attempts on these ports fail.
    ASSERT_TRUE(display.bind(QHostAddress::Any, 5600, QUdpSocket::DontShareAddress));
    ASSERT_TRUE(data.bind(QHostAddress::Any, 5602, QUdpSocket::DontShareAddress));
    Rig<ApplanixCommunicator> rig(kPos);
    ASSERT_TRUE(rig.Start());
    rig.comm->PreparePOSServer();
    ASSERT_TRUE(SpinUntil([&] { return !rig.statuses.empty(); }));
    rig.OnThread([] {});
    // The failed data port gives 0x11 instead of the 0x5 of a successful opening.
    EXPECT_EQ(rig.statuses.back(), 0x11);
    EXPECT_TRUE(log.Has("Unable to bind to port 5602"));
    EXPECT_EQ(log.Count("Unable to bind to port 5600"), 2u) << "at thread start and again in PreparePOSServer";

    // Frees both ports, so that the next PreparePOSServer can succeed with the same communicator
    // and no restart of its thread.
    display.close();
    data.close();
    rig.comm->StopPOSData();
    rig.comm->PreparePOSServer();
    ASSERT_TRUE(SpinUntil([&] { return rig.statuses.back() == 0x5; }));
    rig.OnThread([] {});
    // Failure, stop, success: the retry leaves no trace of the earlier failure in the last status.
    EXPECT_EQ(rig.statuses, (std::vector<int>{0x11, 0x0, 0x5}));
    // The same three steps as the graph hears them: 4 goes with 0x11, 3 with 0x0 and 2 with 0x5.
    EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationDataBit, SonarStatus::NavigationData),
              (std::vector<int>{4, 3, 2}));
    // One value per attempt on the display port: failed at thread start, failed again in
    // PreparePOSServer, then bound.
    EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationConfigWarningBit, SonarStatus::NavigationConfigWarning),
              (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(Holds(5600) && Holds(5602));
}

TEST(ApplanixCommunicator, FirmwareGate) {
    // The rows sit around the limits: 9.0.0 is in and 8.9.0 out, 11.2.9 is in and 11.3.0 out.
    // Version 0.0.0 is refused too, so a version that was never set doesn't pass.
    const struct {
        Version v;
        bool supported;
    } cases[] = {{{9, 0, 0}, true},  {{10, 9, 3}, true}, {{11, 0, 0}, true}, {{11, 2, 9}, true},
                 {{11, 3, 0}, false}, {{8, 9, 0}, false}, {{12, 0, 0}, false}, {{0, 0, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ApplanixCommunicator::IsFirmwareSupported(c.v), c.supported) << c.v.major << "." << c.v.minor;
}

// Group 99 on the display port: the firmware, the version log, the serial number and the
// sonar-specific file, once per thread start.
TEST(ApplanixCommunicator, Group99WorkRunsOncePerThreadStart) {
    REQUIRE_NAMESPACE();
    // Supported firmware raises no configuration status; unsupported firmware raises a single 1.
    const struct {
        const char* firmware;
        std::vector<int> configStatus;
    } cases[] = {{"10.2.1", {}}, {"11.3.0", {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        LogCapture log("ApplanixCommunicator");
        LogCapture settings("ApplanixSettings");
        const QString info = GetLogsFolder() + "ApplanixInfo.log";
        // The log file is appended to the checks below by count, so lines of an earlier run or of
        // the previous case must be gone first.
        QFile::remove(info);
        Rig<ApplanixCommunicator> rig(kPos);
        ASSERT_TRUE(rig.Start());
        PortsSim sim({"--host", "127.0.0.2", "--firmware", c.firmware});
        ASSERT_TRUE(sim.Started()) << sim.Errors();
        sim.Command("display", "display");
        ASSERT_TRUE(rig.SetupWith(0x80000));
        // Marks the end of the changes heard so far, so that the next wait can't be satisfied by
        // the first serial number.
        const size_t seen = rig.setups.size();
        // A second group 99 with another serial number. It must be parsed, but must not start the
        // once-only work again.
        sim.Command("display 4321", "display");
        ASSERT_TRUE(rig.SetupWith(0x80000, seen)) << "the second serial number is parsed";
        rig.OnThread([] {});

        EXPECT_EQ(rig.configStatuses, c.configStatus);
        EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationConfigStatusBit, SonarStatus::NavigationConfigStatus),
                  c.configStatus);
        // Two serial numbers came in, yet loading was tried once, and for the first of them.
        EXPECT_EQ(log.Count("Failed to load ZELK specific INS settings:\nfile "), 1u);
        EXPECT_TRUE(log.Has("ZelkSpecificSettings_POS-SN1234.dat doesn't exist"));
        // The settings keep the first serial number, 1234, even after 4321 was parsed.
        EXPECT_EQ(rig.comm->GetSettings().posSerialNumber, 1234);
        // The major number is the text before the first dot: "11.3.0" gives 11.
        EXPECT_EQ(rig.comm->GetFirmwareVersion().major, std::uint16_t(QString(c.firmware).section('.', 0, 0).toInt()));
        QFile file(info);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_EQ(text.count(" Connected to POS "), 1);
        EXPECT_TRUE(text.contains("S/N1234"));
        EXPECT_TRUE(text.contains("Total runs:             12\n")) << text.toStdString();
        // The configuration warning of the display bind reached the graph.
        EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationConfigWarningBit, SonarStatus::NavigationConfigWarning),
                  (std::vector<int>{0}));
    }
}

TEST(ApplanixCommunicator, ParserGoesAwayAfterItsReceiversHeard) {
    REQUIRE_NAMESPACE();
    LogCapture info("ApplanixLog");
    // Held by pointer and destroyed in two steps: the communicator goes first while the rig stays,
    // so that its flags can be read afterwards.
    auto rig = std::make_unique<Rig<ApplanixCommunicator>>(kPos);
    ASSERT_TRUE(rig->Start());
    EXPECT_TRUE(Holds(5600));
    // Destroying the communicator must end its thread, announce the null parser, delete the parser
    // and free the port, all before the destructor returns; the checks below don't wait.
    rig->comm.reset();
    EXPECT_TRUE(rig->heardNull);
    EXPECT_TRUE(rig->nullWhileAlive) << "ParserReady(nullptr) came after the node was deleted";
    EXPECT_TRUE(rig->parserDeleted);
    EXPECT_FALSE(Holds(5600));
    EXPECT_EQ(info.Count(" POS Statistics "), 1u) << "the statistics are logged at shutdown";
}

// The logging port through the communicator: numbered files that add up to the stream, roll-over,
// a new set after silence, reconnection after a close, none after a refusal.
TEST(ApplanixCommunicator, RecordsTheLoggingPort) {
    REQUIRE_NAMESPACE();
    QTemporaryDir dir;
    QTemporaryDir work;
    QByteArray stream(12000, '\0');
    // The first term repeats every 256 bytes; adding i / 256 shifts each block by one, so byte 0
    // is 0 and byte 256 is 1. No two of the 256-byte blocks in the 12000 bytes are alike, and a
    // lost, repeated or swapped block shows in the comparison.
    for (int i = 0; i < stream.size(); ++i) stream[i] = char((i * 7919 + i / 256) & 0xFF);
    const QString streamFile = work.filePath("stream.bin");
    {
        QFile f(streamFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stream);
    }
    // The limits are written before the communicator is built. A size of 3000 makes files roll
    // over after two chunks of 2000, and 1500 ms of silence counts as a lost stream.
    WriteSetting("applanix_logging", "logfile_max_size", 3000);
    WriteSetting("applanix_logging", "timeout_msec", 1500);
    WriteSetting("applanix_logging", "logfile_folder", dir.path() + "/");
    // Removes the settings group on every way out, including a failed assertion. Being declared
    // before the rig, it is destroyed after it, so the settings last as long as the communicator.
    struct Forget {
        ~Forget() { OpenGuiSettings()->remove("applanix_logging"); }
    } forget;
    Rig<ApplanixCommunicator> rig(kPos);
    ASSERT_TRUE(rig.Start());
    PortsSim sim({"--host", "127.0.0.2", "--log-file", streamFile});
    ASSERT_TRUE(sim.Started()) << sim.Errors();
    // The listening must be confirmed before logging starts, or the first connection could be
    // refused, and a refusal ends the attempts.
    sim.Command("log_listen", "log_listening");

    // File names start with date and time and end with the running number, so order by name is
    // order of writing.
    auto names = [&] { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); };
    // Reads and joins all files anew at each call, so it can be polled while the logger is still
    // writing.
    auto recorded = [&] {
        QByteArray all;
        for (const QString& n : names()) {
            QFile f(dir.filePath(n));
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        return all;
    };
    auto recordedReaches = [&](int total) { return SpinUntil([&] { return recorded().size() >= total; }); };

    EXPECT_FALSE(rig.comm->IsLogging());
    rig.comm->StartLogging();
    ASSERT_FALSE(sim.Wait("log_connected").isEmpty());
    EXPECT_TRUE(SpinUntil([&] { return rig.comm->IsLogging(); }));
    for (int i = 0; i < 4; ++i) {
        // Each chunk is read before the next goes out, so the limit is crossed more than once.
        const size_t before = rig.loggingBits.size();
        // Four chunks of 2000 give 8000 bytes. If they arrived as one, a single file could take
        // them all and there would be no roll-over to check.
        sim.Command("log_send 2000", "log_sent");
        // A new logging status shows that data of this chunk was taken in. The total is checked
        // later by recordedReaches, as one chunk can arrive in pieces.
        ASSERT_TRUE(SpinUntil([&] { return rig.loggingBits.size() > before; }));
    }

    // Silence: the logger closes its file, reconnects and starts a new set.
    ASSERT_EQ(sim.Wait("log_connected", 10000)["conn"].toInt(), 2);
    // Waits on content, not only on the connection, since the list of the first set is taken right
    // after this.
    ASSERT_TRUE(recordedReaches(8000)) << recorded().size();
    const QStringList firstSet = names();
    ASSERT_GE(firstSet.size(), 2);
    EXPECT_TRUE(firstSet[0].endsWith(".000") && firstSet[1].endsWith(".001"));
    // The last file is left out, because silence closed it and not its size.
    for (int i = 0; i + 1 < firstSet.size(); ++i)
        EXPECT_GT(QFileInfo(dir.filePath(firstSet[i])).size(), 3000) << "a file closes only past the limit";
    // Goes into the new set on the second connection and brings the total to 8000 + 1000 = 9000.
    sim.Command("log_send 1000", "log_sent");

    // The POS closes: restart.
    sim.Command("log_close", "log_closed");
    ASSERT_EQ(sim.Wait("log_connected", 10000)["conn"].toInt(), 3);
    ASSERT_TRUE(recordedReaches(9000));
    const QStringList afterSilence = names();
    ASSERT_GT(afterSilence.size(), firstSet.size());
    // The new names carry a later time and sort behind the first set, so the entry at the old
    // count is the first file of the new set.
    const QString second = afterSilence[firstSet.size()];
    EXPECT_TRUE(second.endsWith(".000")) << second.toStdString();
    // The first 15 characters are the date-time part shared by the files of one set.
    EXPECT_NE(second.left(15), firstSet[0].left(15)) << "a new date-time set";

    // A refusal: no reconnection, the error bit stays.
    sim.Command("log_send 500", "log_sent");
    sim.Command("log_refuse", "log_refusing");
    // Both conditions are needed: the error bit alone could be seen while the old connection is
    // still marked as up.
    ASSERT_TRUE(SpinUntil([&] {
        if (rig.loggingBits.empty()) return false;
        const int bits = rig.loggingBits.back();
        return (bits & PositionLogger::LogConnectionError) && !(bits & PositionLogger::LogConnected);
    }));
    // The 500 bytes sent just before the refusal must still be on disk: 9000 + 500 = 9500.
    ASSERT_TRUE(recordedReaches(9500));

    rig.comm->StopLogging();
    // Stopping on request clears all bits, the error bit included.
    ASSERT_TRUE(SpinUntil([&] { return !rig.comm->IsLogging() && rig.loggingBits.back() == 0; }));
    const QString joined = work.filePath("joined.bin");
    {
        QFile f(joined);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(recorded());
    }
    // Only 8000 + 1000 + 500 = 9500 of the 12000 bytes were sent, so the source is cut to that
    // length before the comparison.
    QFile::resize(streamFile, 9500);
    QProcess cmp;
    // Exit code 0 means the files are identical byte for byte: nothing was lost or doubled at
    // roll-overs and reconnections.
    cmp.start("cmp", {streamFile, joined});
    ASSERT_TRUE(cmp.waitForFinished(5000));
    EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().toStdString();
}

// The sonar-specific settings file of POS serial 1234.
TEST(ApplanixCommunicator, SonarSpecificSettingsFile) {
    REQUIRE_NAMESPACE();
    LogCapture log("ApplanixCommunicator");
    Rig<ApplanixCommunicator> rig(kPos);
    ASSERT_TRUE(rig.Start());
    PortsSim sim({"--host", "127.0.0.2"});
    ASSERT_TRUE(sim.Started()) << sim.Errors();
    sim.Command("display", "display");
    ASSERT_TRUE(rig.SetupWith(0x80000));
    rig.OnThread([] {});
    const QString name = GetApplanixSettingsFolder() + "ZelkSpecificSettings_POS-SN1234.dat";
    const QString backup = GetApplanixSettingsFolder() + "ZelkSpecificSettings_POS-SN1234.org";
    EXPECT_EQ(rig.comm->GetSettings().GetSpecificSettingsFileName(), name);
    // A file left by an earlier run would be backed up or read back and spoil the checks below.
    QFile::remove(name);
    QFile::remove(backup);
    // A missing file reads as an empty array, which then fails the comparison with the expected
    // record.
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Counts how often a sonar-specific record reached the parser; the total grows by one with
    // each successful save, load or import below.
    auto sonarSpecificChanges = [&] {
        size_t n = 0;
        for (const auto& s : rig.setups) n += (s.second & 0x40000) ? 1 : 0;
        return n;
    };

    // The factory record, checked with the python message model.
    INSSystem system("400-0001", false, 1, {0, 0, 0}, {0.25, -0.5, 1.5});
    system.SetImuCode(69);
    const QByteArray factory = rig.comm->BuildFactorySpecificRecord(system);
    // Runs on the communicator's thread, where the parser that receives the record lives.
    rig.OnThread([&] { rig.comm->SaveSpecificSettings(factory); });
    const QByteArray saved = read(name);
    ASSERT_EQ(saved.size(), 4096);
    EXPECT_EQ(saved, factory);
    EXPECT_EQ(saved[71], 1);
    std::uint16_t used = 0, imu = 0;
    std::int32_t serial = 0;
    double reference[3];
    // memcpy, because the fields don't all lie at aligned offsets: the doubles start at byte 46,
    // so the third, checked below as 1.5, is at byte 62.
    std::memcpy(&used, saved.constData() + 10, 2);
    std::memcpy(&serial, saved.constData() + 12, 4);
    std::memcpy(&imu, saved.constData() + 18, 2);
    std::memcpy(reference, saved.constData() + 46, 24);
    EXPECT_EQ(used, 75);
    EXPECT_EQ(serial, 1234);
    EXPECT_EQ(imu, 69);
    EXPECT_EQ(saved[73], 1);
    EXPECT_EQ(reference[2], 1.5);
    // An independent check by the python model: the 16-bit words sum to 0 and the frame begins and
    // ends with its markers.
    const std::string sum = RunPython("import sys; sys.path.insert(0, '" ZELK_NAV_TEST_DIR "')\n"
                                      "import posmv_messages as m\n"
                                      "f = open('" + name.toStdString() + "', 'rb').read()\n"
                                      "print(m.words_sum(f), f[:4].decode(), f[-2:].decode())\n",
                                      "specific_sum.py");
    EXPECT_EQ(sum, "0 $MSG $#\n");
    EXPECT_TRUE(SpinUntil([&] { return sonarSpecificChanges() == 1; })) << "the saved record reached the parser";

    // Loading hands the file to the parser again.
    rig.OnThread([&] { rig.comm->LoadSpecificSettings(); });
    EXPECT_TRUE(SpinUntil([&] { return sonarSpecificChanges() == 2; }));

    // Imports: a companion that is not one message 30000 frame is refused and nothing is written.
    QByteArray badSum = factory;
    // Changes one content byte without adapting the checksum.
    badSum[100] = char(badSum[100] + 1);
    QByteArray notSpecific = factory;
    // Alters the message id. The checksum no longer fits either, yet the reason logged must name
    // the message id.
    notSpecific[4] = 20;
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } refused[] = {{"short", factory.left(100), "not 4096"},
                   {"checksum", badSum, "checksum"},
                   {"message id", notSpecific, "not one message 30000"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        // Cleared for each case, so that a reason logged for an earlier one can't satisfy this
        // one.
        log.Clear();
        rig.OnThread([&] { rig.comm->ImportSpecificSettings(r.bytes); });
        EXPECT_TRUE(log.Has("Failed to import ZELK specific INS settings\nReason: "));
        EXPECT_TRUE(log.Has(r.reason));
        EXPECT_EQ(read(name), factory);
        EXPECT_FALSE(QFile::exists(backup));
    }
    // None of the three refusals passed anything to the parser, so the count still stands at the
    // save and the load.
    EXPECT_EQ(sonarSpecificChanges(), 2u);

    // A valid companion replaces the file and keeps the old one as .org.
    INSSystem other("400-0002", false, 1, {0, 0, 0}, {1, 2, 3});
    const QByteArray imported = rig.comm->BuildFactorySpecificRecord(other);
    rig.OnThread([&] { rig.comm->ImportSpecificSettings(imported); });
    EXPECT_EQ(read(name), imported);
    EXPECT_EQ(read(backup), factory);
    EXPECT_TRUE(SpinUntil([&] { return sonarSpecificChanges() == 3; }));

    // Onto a POS without an earlier file: written and handed on, no failure.
    QFile::remove(name);
    QFile::remove(backup);
    log.Clear();
    rig.OnThread([&] { rig.comm->ImportSpecificSettings(imported); });
    EXPECT_EQ(read(name), imported);
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_FALSE(log.Has("Failed to import"));
    EXPECT_TRUE(SpinUntil([&] { return sonarSpecificChanges() == 4; }));
    QFile::remove(name);
}

TEST(ApplanixCommunicator, SettingsFileNeedsTheSerialNumber) {
    LogCapture log("ApplanixCommunicator");
    LogCapture settings("ApplanixSettings");
    ApplanixCommunicator comm(kPos);  // no thread: the calls run here
    EXPECT_EQ(comm.GetSettings().GetSpecificSettingsFileName(), QString());
    // With no serial number the file name is empty, so the save fails on opening the file and the
    // load finds nothing. Both are logged, and no stray file appears in the folder.
    comm.SaveSpecificSettings(comm.BuildFactorySpecificRecord(INSSystem()));
    comm.LoadSpecificSettings();
    EXPECT_TRUE(settings.Has("Serial Number of POS MV not yet known - cannot determine settings file name!"));
    EXPECT_TRUE(log.Has("Failed to save ZELK specific INS settings: unable to open file "));
    EXPECT_TRUE(log.Has("Failed to load ZELK specific INS settings:\nfile  doesn't exist"));
    // Expects a folder without files, which is why the tests that write a settings file there
    // delete it at the end.
    EXPECT_TRUE(QDir(GetApplanixSettingsFolder()).entryList(QDir::Files).isEmpty());
}

TEST(NovatelCommunicator, ReportsItsSetupOnceAfterTheDelay) {
    Rig<NovatelCommunicator> rig(kPos, 50);
    EXPECT_EQ(rig.comm->GetProviderType(), 2);
    ASSERT_TRUE(rig.Start());
    // The configuration status arrives after the delay of 50 given above. The barrier behind it
    // then shows whether the set-up was announced more than once.
    ASSERT_TRUE(SpinUntil([&] { return !rig.configStatuses.empty(); }));
    rig.OnThread([] {});
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.setups.size(), 1u);
    EXPECT_EQ(rig.setups[0].second, 0x200000u);
    EXPECT_EQ(rig.setups[0].first->GetInsType(), 2);
    // This communicator reports a fixed 99.0.0, as no device is asked in this test.
    EXPECT_EQ(rig.setups[0].first->GetFirmwareVersion(), (Version{99, 0, 0}));
    EXPECT_EQ(rig.configStatuses, (std::vector<int>{1}));
    EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationConfigStatusBit, SonarStatus::NavigationConfigStatus),
              (std::vector<int>{1}));
    // Control requests return null here, and callers must cope with that instead of expecting an
    // operation object.
    EXPECT_EQ(rig.comm->InitializeControlAndConfigure(), nullptr);
    EXPECT_EQ(rig.comm->Load(QByteArray(10, 'x'), QByteArray()), nullptr);
    EXPECT_FALSE(rig.comm->IsLogging());
    rig.comm.reset();
    EXPECT_TRUE(rig.nullWhileAlive);
}

TEST(NavigationMetaTypes, CommunicatorTypesAreRegistered) {
    // Queued signals copy their arguments through the meta-type system. With an unregistered type
    // Qt drops the queued call with a warning, so a missing name here would silence signals
    // between threads.
    RegisterNavigationMetaTypes();
    for (const char* name : {"INSDataConnection::Status", "LoggingStatus", "Version", "INSSystem", "uint8_t"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}

}  // namespace

namespace {

using namespace ApplanixDataDefinitions;

// The control port of posmv_sim.py on 127.0.0.2:5601; its frames are read once it has ended.
class ControlSim {
public:
    explicit ControlSim(const QStringList& options = {}) {
        // Adds an idle limit of 20 unless the caller gives one, so that the script ends by itself
        // even if nobody connects.
        m_process.start("/usr/bin/python3", QStringList{QString(ZELK_NAV_TEST_DIR) + "/posmv_sim.py", "control"} +
                                                (options.contains("--idle") ? options : options + QStringList{"--idle", "20"}));
        // The first output tells that the script is running, which is a stronger sign than a
        // started process.
        m_started = m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000);
    }
    ~ControlSim() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool Started() const { return m_started; }
    // The message ids it received, once the connection is over.
    std::vector<int> Ids() {
        // Gathers output until the script reports that the connection closed or that it gave up
        // waiting, so a call can block for the idle time. On a timeout the lines received so far
        // are still evaluated.
        SpinUntil([&] {
            m_out += m_process.readAllStandardOutput();
            return m_out.contains("\"closed\"") || m_out.contains("\"idle\"");
        });
        std::vector<int> ids;
        for (const QByteArray& line : m_out.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            // Lines with an "event" key are notices of the script; the others describe one
            // received frame each. Empty or partial lines parse to an empty object and are
            // skipped.
            if (!o.isEmpty() && !o.contains("event")) ids.push_back(o["id"].toInt());
        }
        return ids;
    }

private:
    QProcess m_process;
    QByteArray m_out;
    bool m_started = false;
};

// Follows one operation to its end. The lambdas hold a pointer to this object, so it has to stay
// in place while the operation runs.
struct Outcome {
    explicit Outcome(DeviceOperationProgress* op) {
        // A null operation connects nothing, so Ended() then waits out its 20 seconds and returns
        // false.
        if (!op) return;
        QObject::connect(op, &DeviceOperationProgress::Completed, &context, [this] { completed = true; });
        QObject::connect(op, &DeviceOperationProgress::Failed, &context, [this](QString m) { failed = m; });
    }
    // A failure is recognised by its text, so an empty message would not count as an end.
    bool Ended() { return SpinUntil([this] { return completed || !failed.isEmpty(); }, 20000); }
    QObject context;
    bool completed = false;
    QString failed;
};

TEST(ApplanixCommunicator, InstallationChangeTable) {
    const INSSetup base;
    // Each row starts from a fresh copy of the base and changes one thing, so a wrong result
    // points to that field.
    auto with = [&](const std::function<void(INSSetup&)>& f) {
        INSSetup s(base);
        f(s);
        return s;
    };
    const struct {
        const char* what;
        INSSetup next;
        bool changed;
    } cases[] = {
        {"same", base, false},
        {"NMEA output only", with([](INSSetup& s) {
             NMEAPortDefinition d;
             d.portNumber = 2;
             d.sentenceMask = 0x2;
             s.SetNmeaPortDefinition(2, d);
         }),
         false},
        {"IMU lever arm", with([](INSSetup& s) {
             auto g = s.GetGeneralInstallationParameters();
             g.referenceToImuLeverArm.y = 0.5f;
             s.SetGeneralInstallationParameters(g);
         }),
         true},
        {"autostart byte", with([](INSSetup& s) {
             auto g = s.GetGeneralInstallationParameters();
             g.autostart = 1;
             s.SetGeneralInstallationParameters(g);
         }),
         true},
        {"NaN mounting angle", with([](INSSetup& s) {
             auto g = s.GetGeneralInstallationParameters();
             g.imuToReferenceMountingAngles.x = std::nanf("");
             s.SetGeneralInstallationParameters(g);
         }),
         true},
        {"GAMS baseline", with([](INSSetup& s) {
             auto g = s.GetGAMSInstallationParams();
             g.baselineVector.x = 2.0f;
             s.SetGAMSInstallationParams(g);
         }),
         true},
        {"centre of rotation", with([](INSSetup& s) { s.SetCentreOfRotation({0.0, 0.0, 1.0}); }), true},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplanixCommunicator::IsInstallationChanged(c.next, base), c.changed) << c.what;
}

TEST(ApplanixCommunicator, RtkViaEthernetChecks) {
    // Builds a set-up that meets every condition, so that each later call differs from success in
    // one known way.
    INSSetup ready;
    COMPortParameters com7;
    com7.inputSelect = COMPortParameters::InputRtkCorrections;
    ready.SetCOMPortParameters(7, com7);
    COMPortParameters com2;
    com2.outputSelect = COMPortParameters::OutputNmea;
    ready.SetCOMPortParameters(2, com2);
    BaseGPS1Setup base;
    base.inputType = 5;
    base.ethernetProtocol = 1;
    const std::uint8_t address[4] = {10, 0, 0, 5};
    std::memcpy(base.address, address, 4);
    base.port = 2101;
    ready.SetBaseGPS1Setup(base);
    NMEAPortDefinition nmea;
    nmea.portNumber = 2;
    nmea.sentenceMask = 0x2;
    nmea.talker = 1;
    ready.SetNmeaPortDefinition(2, nmea);
    RealTimeDataPortControlMessage realtime;
    realtime.AddGroups({1, 3, 102, 112});
    // The set-up takes the group list in the serialized form of the control message, not as an
    // object.
    const std::vector<std::uint8_t> frame = realtime.Serialize();
    ready.SetRealTimeDataPortControl(frame.data(), frame.size());

    EXPECT_TRUE(ApplanixCommunicator::RtkViaEthernetFailures(ready, "10.0.0.5", 2101, 5).empty());
    // Only the port differs, 2102 against 2101, so exactly one entry comes back, naming the
    // requested value.
    EXPECT_EQ(ApplanixCommunicator::RtkViaEthernetFailures(ready, "10.0.0.5", 2102, 5),
              (std::vector<std::string>{"[Port number: 2102] "}));
    // A default set-up meets none of what was prepared above; the function collects all eight
    // failures and doesn't stop at the first.
    EXPECT_EQ(ApplanixCommunicator::RtkViaEthernetFailures(INSSetup(), "10.0.0.5", 2101, 5).size(), 8u);
}

// A factory restore through the control port leaves the factory record of the POS in the
// settings folder.
TEST(ApplanixCommunicator, FactoryRestoreWritesTheSpecificRecord) {
    REQUIRE_NAMESPACE();
    ControlSim control({"--connections", "1"});
    ASSERT_TRUE(control.Started());
    Rig<ApplanixCommunicator> rig(kPos);
    rig.comm->GetDeviceOperator()->SetTimings(5000, 5000, 0);
    ASSERT_TRUE(rig.Start());
    PortsSim sim({"--host", "127.0.0.2"});
    sim.Command("display", "display");
    // The serial number has to be known before the restore, as the file name is made from it.
    ASSERT_TRUE(rig.SetupWith(0x80000));
    const QString name = GetApplanixSettingsFolder() + "ZelkSpecificSettings_POS-SN1234.dat";
    QFile::remove(name);

    INSSystem system("400-0001", false, 1, {0, 0, 0}, {0.0, 0.0, 0.75});
    system.SetImuCode(69);
    Outcome outcome(rig.comm->RestoreFactorySettings(system));
    ASSERT_TRUE(outcome.Ended());
    EXPECT_TRUE(outcome.completed) << outcome.failed.toStdString();
    // The file may be written after the operation reports its end, so this waits. A new QFileInfo
    // at each poll avoids a cached size, and a missing file has size 0.
    ASSERT_TRUE(SpinUntil([&] { return QFileInfo(name).size() == 4096; }));
    const std::string check = RunPython("import sys, struct; sys.path.insert(0, '" ZELK_NAV_TEST_DIR "')\n"
                                        "import posmv_messages as m\n"
                                        "f = open('" + name.toStdString() + "', 'rb').read()\n"
                                        "print(len(f), f[71], struct.unpack_from('<H', f, 10)[0], m.words_sum(f))\n",
                                        "factory_check.py");
    // Length 4096, byte 71 set to 1, 75 in the two bytes at offset 10, and a word sum of 0.
    EXPECT_EQ(check, "4096 1 75 0\n");
    EXPECT_FALSE(control.Ids().empty());
    QFile::remove(name);
}

// An update with a changed lever arm and COM3 with aux GNSS and NMEA: twelve steps at the POS;
// the sonar-specific block is saved first.
TEST(ApplanixCommunicator, UpdateSendsTheInstallationSteps) {
    REQUIRE_NAMESPACE();
    ControlSim control({"--connections", "1"});
    ASSERT_TRUE(control.Started());
    Rig<ApplanixCommunicator> rig(kPos);
    rig.comm->GetDeviceOperator()->SetTimings(5000, 5000, 0);
    ASSERT_TRUE(rig.Start());
    PortsSim sim({"--host", "127.0.0.2"});
    sim.Command("display", "display");
    ASSERT_TRUE(rig.SetupWith(0x80000));
    rig.OnThread([] {});

    // Starts from the set-up the POS reported, so that Update sees only the differences made
    // below.
    INSSetup next = *rig.comm->GetParser()->GetINSSetup();
    auto general = next.GetGeneralInstallationParameters();
    general.referenceToImuLeverArm.x = 1.25f;
    next.SetGeneralInstallationParameters(general);
    COMPortParameters com3;
    com3.inputSelect = COMPortParameters::InputAuxGnss;
    com3.outputSelect = COMPortParameters::OutputNmea;
    next.SetCOMPortParameters(3, com3);
    next.SetAntennaType(3);
    Outcome outcome(rig.comm->Update(next));
    ASSERT_TRUE(outcome.Ended());
    EXPECT_TRUE(outcome.completed) << outcome.failed.toStdString();
    EXPECT_EQ(control.Ids().size(), 12u);
    // Work still queued on the communicator's thread is finished before the file is opened.
    rig.OnThread([] {});
    const QString name = GetApplanixSettingsFolder() + "ZelkSpecificSettings_POS-SN1234.dat";
    QFile saved(name);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    ASSERT_EQ(bytes.size(), 4096);
    EXPECT_EQ(bytes[21], 3) << "the antenna model of the new set-up";
    QFile::remove(name);
}

// Refused inputs on the GUI thread: null and ControlError, never an exception.
TEST(ApplanixCommunicator, RefusedRequestsReportTheReason) {
    // The thread isn't started, so the requests and their ControlError signals run on this thread
    // and errors is filled when each call returns.
    Rig<ApplanixCommunicator> rig(kPos);
    std::vector<QString> errors;
    QObject::connect(rig.comm.get(), &PositionCommunicator::ControlError, [&](QString m) { errors.push_back(m); });
    // An octet of 300 is out of range; the next call has a letter in the address instead. Both
    // must end as a message, not as an exception.
    EXPECT_EQ(rig.comm->SetRTKServer("10.0.300.1", 2101), nullptr);
    EXPECT_EQ(rig.comm->EnsureRtkViaEthernet("10.0.x.1", 2101, 5), nullptr);
    EXPECT_EQ(rig.comm->Load(QByteArray("not a settings buffer"), QByteArray()), nullptr);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors[0].startsWith("SetRTKServer: "));
    EXPECT_TRUE(errors[1].startsWith("EnsureRtkViaEthernet: "));
    EXPECT_TRUE(errors[2].startsWith("Load: "));
    // Unknown firmware is refused before anything is queued.
    EXPECT_EQ(rig.comm->InitializeControlAndConfigure(), nullptr);
    // Cancelling with no calibration under way must simply return.
    rig.comm->CancelCalibration();
}

}  // namespace

namespace {

// Configuration ends the configuration phase: logging starts, the data port opens, the graph
// hears configuration status 1. Unsupported firmware queues nothing.
TEST(ApplanixCommunicator, ConfigurationFollowsTheFirmwareGate) {
    REQUIRE_NAMESPACE();
    const struct {
        const char* firmware;
        bool configures;
    } cases[] = {{"9.0.0", true}, {"11.3.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        // Without a peer the sim gives up after a second.
        ControlSim control({"--connections", "1", "--idle", c.configures ? "20" : "1"});
        ASSERT_TRUE(control.Started());
        Rig<ApplanixCommunicator> rig(kPos);
        rig.comm->GetDeviceOperator()->SetTimings(5000, 5000, 0);
        bool completed = false;
        // Using the rig's context has the signal handled on the test's thread, where completed is
        // read.
        QObject::connect(rig.comm.get(), &PositionCommunicator::InitAndConfigCompleted, &rig.context,
                         [&] { completed = true; });
        ASSERT_TRUE(rig.Start());
        PortsSim sim({"--host", "127.0.0.2", "--firmware", c.firmware});
        sim.Command("display", "display");
        // The firmware comes with the same group as the serial number, so the request below is
        // decided on a known version.
        ASSERT_TRUE(rig.SetupWith(0x80000));
        rig.OnThread([] {});
        DeviceOperationProgress* op = rig.comm->InitializeControlAndConfigure();
        if (!c.configures) {
            EXPECT_EQ(op, nullptr);
            // Ids() returns after the script's one second of idling, so the empty list covers that
            // whole time.
            EXPECT_TRUE(control.Ids().empty()) << "nothing reached the control port";
            EXPECT_EQ(rig.configStatuses, (std::vector<int>{1})) << "from the firmware check alone";
            continue;
        }
        ASSERT_NE(op, nullptr);
        Outcome outcome(op);
        ASSERT_TRUE(outcome.Ended());
        EXPECT_TRUE(outcome.completed) << outcome.failed.toStdString();
        // The data port status may come separately from the completion signal, so both are awaited
        // before the sequences are compared.
        ASSERT_TRUE(SpinUntil([&] { return completed && !rig.statuses.empty(); }));
        rig.OnThread([] {});
        // The port was opened by the configuration itself, as the test never calls
        // PreparePOSServer.
        EXPECT_EQ(rig.statuses, (std::vector<int>{0x5}));
        // For 9.0.0 the firmware check raises nothing, so this single 1 stems from the completed
        // configuration.
        EXPECT_EQ(rig.configStatuses, (std::vector<int>{1}));
        EXPECT_EQ(rig.node.Statuses(SonarStatus::kNavigationConfigStatusBit, SonarStatus::NavigationConfigStatus),
                  (std::vector<int>{1}));
        EXPECT_TRUE(rig.comm->IsLogging()) << "auto_start is on by default";
        EXPECT_FALSE(control.Ids().empty());
    }
}

}  // namespace
