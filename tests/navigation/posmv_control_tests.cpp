// The POS MV control link and its operations against the python control-port simulator
// (posmv_sim.py control) on 127.0.0.2:5601, inside the test's own network namespace.
#include "navigation/ApplanixConfigurator.h"
#include "navigation/ApplanixController.h"
#include "navigation/ApplanixOperations.h"
#include "navigation/INSSetup.h"
#include "model/INSSystem.h"
#include "model/ThreadName.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace {

// EXPECT_EQ(+record.field, ...): the unary plus copies a field of a packed record, so that no
// reference binds to a misaligned member.

using namespace ApplanixDataDefinitions;
using Factory = std::function<DeviceOperation*(const std::shared_ptr<ApplanixConfigurator>&)>;

// Help expected when a message is rejected or stays unacknowledged. The two connection texts below
// go with a failing link, whose failures have an empty short message.
const QString kRetryHelp = "Ensure stable connection to POS MV and retry.";
const QString kConnectionText = "Failed to connect to the POS MV control port.";
const QString kConnectionHelp =
    "Make sure POS MV is connected and no other device is connected to its control port, then try again in 30 "
    "seconds.\nIf this does not work, please reboot the POS MV.";
// Message ids of a factory restore in sending order. 50 and 54 occur twice, so an id alone does
// not name a step; step 5 is message 24 and step 14 is message 106.
const std::vector<int> kRestoreIds{50, 54, 121, 20, 24, 33, 120, 34, 135, 37, 52, 51, 61, 106, 54, 50, 90};

// Just the exact value "1" counts. If the variable is unset or holds anything else, the tests of
// the PosMvControl fixture are skipped.
bool InNamespace() {
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    return netns && std::string(netns) == "1";
}

// Copies two bytes in host byte order, which works at odd offsets such as 249 too. There is no
// bounds check, so at + 2 must lie within b. In the frames read here, offset 4 holds the id, 6 the
// length, 8 the transaction number, and the message's own fields start at 10.
std::uint16_t U16(const QByteArray& b, int at) {
    std::uint16_t v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

// One message as the simulator received it. conn tells the connections of a run apart, and sumOk
// is the simulator's own verdict on the checksum.
struct SimFrame {
    int conn = 0;
    int id = 0;
    int transaction = 0;
    bool sumOk = false;
    QByteArray bytes;
};

// The simulator as a child process; its JSON lines are read once it has ended.
class ControlPortSim {
public:
    // Covers tests that leave through a failed ASSERT or do not call Finish(). The child is ended
    // and reaped here, so that it does not keep the port from the next simulator.
    ~ControlPortSim() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for its first line (listening or refusing).
    bool Start(const QStringList& options) {
        m_process.start("/usr/bin/python3",
                        QStringList{QString(ZELK_NAV_TEST_DIR) + "/posmv_sim.py", "control"} + options);
        if (!m_process.waitForStarted(10000)) return false;
        // waitForReadyRead() may return with part of a line, hence the loop. It also ends when the
        // child exits without printing a line, since the wait then fails.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000)) return false;
        // A line that is no JSON object parses to an empty one, so a Python error message counts
        // as a failed start.
        first = QJsonDocument::fromJson(m_process.readLine()).object();
        return !first.isEmpty();
    }
    // Collects the output and sorts it into events and frames. Call it once per simulator: m_out
    // is not cleared, so a second call would add each frame and event again. It returns false if
    // the child had to be killed, but what was printed until then is still parsed.
    bool Finish() {
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended.
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(20000);
        if (!ended) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        // Appends, because WaitForOutput() may already have taken the earlier part out of the
        // process.
        m_out += m_process.readAllStandardOutput();
        for (const QByteArray& line : m_out.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            // Skips the empty piece behind the last newline and anything that is no JSON object.
            if (o.isEmpty()) continue;
            if (o.contains("event")) {
                events.push_back(o);
                if (o["event"].toString() == "connected") peers.push_back(o["peer"].toString());
                continue;
            }
            SimFrame f;
            f.conn = o["conn"].toInt();
            f.id = o["id"].toInt();
            f.transaction = o["transaction"].toInt();
            f.sumOk = o["sum_ok"].toBool();
            f.bytes = QByteArray::fromHex(o["hex"].toString().toLatin1());
            // Guards the transport through JSON: the decoded hex must have the byte count that the
            // simulator reports.
            EXPECT_EQ(f.bytes.size(), o["length"].toInt());
            frames.push_back(f);
        }
        return ended;
    }
    // Runs the event loop until the sim has printed text.
    bool WaitForOutput(const QByteArray& text, int ms = 20000) {
        // qWaitFor() keeps processing events, so signals of the operation still reach the Recorder
        // meanwhile. The output read is kept in m_out for Finish().
        return QTest::qWaitFor(
            [&] {
                m_out += m_process.readAllStandardOutput();
                return m_out.contains(text);
            },
            ms);
    }
    // Ids in order of arrival, with retries included: a message sent six times is listed six
    // times.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& f : frames) ids.push_back(f.id);
        return ids;
    }
    // Gives the first frame with the id, or null. The pointer refers into frames, so it is valid
    // until frames changes.
    const SimFrame* Frame(int id) const {
        for (const auto& f : frames)
            if (f.id == id) return &f;
        return nullptr;
    }

    QJsonObject first;
    std::vector<QJsonObject> events;
    std::vector<SimFrame> frames;
    QStringList peers;

private:
    QProcess m_process;
    QByteArray m_out;
};

// What the GUI thread sees of the operations, in arrival order.
class Recorder : public QObject {
public:
    struct Outcome {
        int completed = 0;
        std::vector<float> progress;
        std::vector<QStringList> failed;
        QStringList addresses;
        bool destroyed = false;
    };

    void Watch(DeviceOperation* op, const QString& tag) {
        // The slots keep this pointer. A std::map does not move its entries when others are added,
        // so several operations can be watched, but clearing outcomes while a watched operation is
        // alive would leave the slots with a dangling pointer.
        Outcome* o = &outcomes[tag];
        // With this as the context object, the slots run in the Recorder's thread even if the
        // signal comes from the operator's thread. Outcomes and events therefore need no lock, but
        // they fill only while the event loop runs.
        connect(op, &DeviceOperation::Completed, this, [=] {
            ++o->completed;
            events << tag + ":Completed";
        });
        connect(op, &DeviceOperation::ProgressChanged, this, [=](float p) {
            o->progress.push_back(p);
            events << tag + ":Progress";
        });
        // Failed is overloaded, so the version with four strings has to be picked explicitly. They
        // are kept as long message, short message, help and details.
        connect(op, QOverload<QString, QString, QString, QString>::of(&DeviceOperation::Failed), this,
                [=](QString l, QString s, QString h, QString d) {
                    o->failed.push_back({l, s, h, d});
                    events << tag + ":Failed";
                });
        connect(op, &QObject::destroyed, this, [=] {
            o->destroyed = true;
            events << tag + ":destroyed";
        });
        // This signal exists in just one operation type; for the others the cast gives null and
        // nothing is connected.
        if (auto* local = qobject_cast<ApplanixGetLocalIpAddressOperation*>(op))
            connect(local, &ApplanixGetLocalIpAddressOperation::LocalIpAddress, this, [=](QString ip) {
                o->addresses << ip;
                events << tag + ":LocalIpAddress";
            });
    }
    // Destruction serves as the end mark because it comes after the final signal. A tag that was
    // not watched gets an empty outcome and runs into the timeout.
    bool WaitDestroyed(const QString& tag, int ms = 30000) {
        return QTest::qWaitFor([&] { return outcomes[tag].destroyed; }, ms);
    }

    std::map<QString, Outcome> outcomes;
    QStringList events;
};

class PosMvControl : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() keeps the test body from running, so no body meets a null
        // configurator.
        if (!InNamespace()) GTEST_SKIP() << "no private network namespace";
        configurator = std::make_shared<ApplanixConfigurator>();
    }
    // The defaults keep runs short with a 5 ms pause between messages, while 20 s for an
    // acknowledgement leaves room for a slow machine.
    std::unique_ptr<ApplanixDeviceOperator> MakeOperator(int acknowledgeMs = 20000, int pauseMs = 5) {
        auto op = std::make_unique<ApplanixDeviceOperator>(QHostAddress("127.0.0.2").toIPv4Address(), 5601, configurator,
                                                           "Applanix Communicator Thread");
        // The first value limits the connection attempt, the second the wait for an
        // acknowledgement, the third is the pause between messages.
        op->SetTimings(5000, acknowledgeMs, pauseMs);
        return op;
    }
    // Runs one operation against a simulator started with the options.
    Recorder::Outcome Run(DeviceOperation* op, const QStringList& simOptions, ControlPortSim& sim,
                          int acknowledgeMs = 20000, int pauseMs = 5) {
        // The simulator must be listening before the request, or the connection would be refused.
        // EXPECT is used since ASSERT cannot stand in a function that returns a value; a failure
        // here is reported and the run goes on.
        EXPECT_TRUE(sim.Start(simOptions));
        auto device = MakeOperator(acknowledgeMs, pauseMs);
        // Connected before the request, so that no signal of the operation is missed.
        recorder.Watch(op, "op");
        device->RequestOperation(op);
        EXPECT_TRUE(recorder.WaitDestroyed("op")) << recorder.events.join(" ").toStdString();
        // Only now are sim.frames and sim.peers filled; callers may read them once Run() has
        // returned.
        EXPECT_TRUE(sim.Finish());
        // Returns a copy, so the caller's outcome survives the clearing of the recorder before the
        // next run.
        return recorder.outcomes["op"];
    }

    std::shared_ptr<ApplanixConfigurator> configurator;
    Recorder recorder;
};

// A system whose IMU code and lever arm differ from zero, so that settings derived from them can
// be recognised in the sent messages.
INSSystem System() {
    INSSystem system("P-1", false, 1, {0.0, 180.0, -90.0}, {0.0, 0.0, 0.0});
    system.SetImuCode(3);
    system.SetLeverArm1({0.5, -1.25, 2.0});
    return system;
}

// Every frame checksummed; a new message takes the next number, a retry repeats its bytes. The
// terminate message that follows a rejection is numbered when it is sent.
void ExpectNumbering(const std::vector<SimFrame>& frames, bool rejected = false) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // After a rejection the last frame must be message 90. Its number is not compared with the
        // one before: the steps that were skipped had already taken theirs when the operation was
        // built.
        if (rejected && i + 1 == frames.size()) {
            EXPECT_EQ(frames[i].id, 90);
            EXPECT_EQ(U16(frames[i].bytes, 10), 1);
            EXPECT_TRUE(frames[i].sumOk);
            continue;
        }
        EXPECT_TRUE(frames[i].sumOk) << "frame " << i;
        // The length field leaves out the first 8 bytes. A message of 92 bytes carries 84 there.
        EXPECT_EQ(U16(frames[i].bytes, 6) + 8, frames[i].bytes.size()) << "frame " << i;
        // The first frame of a connection has no predecessor to compare with. The starting number
        // itself is left open, since the configurator may have handed out numbers before.
        if (i == 0 || frames[i].conn != frames[i - 1].conn) continue;
        // An equal number marks a retry, which must match byte for byte. Otherwise the number goes
        // up by one in 16 bits, so 65535 is followed by 0.
        if (frames[i].transaction == frames[i - 1].transaction)
            EXPECT_EQ(frames[i].bytes, frames[i - 1].bytes) << "retry " << i;
        else
            EXPECT_EQ(frames[i].transaction, (frames[i - 1].transaction + 1) & 0xFFFF) << "frame " << i;
    }
}

// Progress 1/n ... 1 over the n messages, then 1 again.
void ExpectProgress(const std::vector<float>& progress, int n) {
    // One message gives {1, 1}, two give {0.5, 1, 1}. The ASSERT leaves this helper only, but it
    // keeps the loop below from reading past the end.
    ASSERT_EQ(progress.size(), std::size_t(n + 1));
    for (int k = 1; k <= n; ++k) EXPECT_FLOAT_EQ(progress[std::size_t(k - 1)], float(k) / float(n));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
}

// One row of the table below. make is a factory because each run needs an operation of its own,
// which is gone when the run ends. ids lists the expected frames with retries.
struct Scenario {
    const char* name;
    Factory make;
    QStringList sim;
    std::vector<int> ids;
    QStringList failure;  // empty: completes; else longMsg, shortMsg, help and a part of the details
    int acknowledgeMs = 20000;
};

TEST_F(PosMvControl, OperationsEndAsTheSimulatorAnswers) {
    const auto restore = [](const std::shared_ptr<ApplanixConfigurator>& c) {
        return new ApplanixRestoreFactorySettingsOperation(c, System());
    };
    const auto persist = [](const std::shared_ptr<ApplanixConfigurator>& c) {
        return new ApplanixPersistSettingsOperation(c);
    };
    const auto initCalibration = [](const std::shared_ptr<ApplanixConfigurator>& c) {
        return new ApplanixInitCalibrationOperation(c, 0.5);
    };
    const auto update = [](const std::shared_ptr<ApplanixConfigurator>& c) {
        return new ApplanixUpdateOperation(INSSetup(), c, false);
    };
    const QString step5 = "Restore Kavden user accuracy factory settings";
    // A rejection ends the steps at once but still sends message 90, even for the persist
    // operation, which sends no 90 when it succeeds. An unacknowledged message goes out six times
    // in all, and then the operation fails without a 90. The muted case lowers the wait to 150 ms,
    // so its six attempts take about 0.9 s instead of the 120 s that 20 s each would need.
    const std::vector<Scenario> scenarios = {
        {"split acknowledgements", restore, {"--split"}, kRestoreIds, {}},
        {"parameter rejected",
         restore,
         {"--reject", "24:4:ABC"},
         {50, 54, 121, 20, 24, 90},
         {"Restore POS Kavden factory settings operation failed: " + step5, step5, kRetryHelp,
          "Message 24 rejected by POS MV, with response code 4 (ABC)."}},
        {"rejected without a name",
         persist,
         {"--reject", "54:2"},
         {54, 90},
         {"POS operation failed: Save POS settings to NVM", "Save POS settings to NVM", kRetryHelp,
          "Message 54 rejected by POS MV, with response code 2."}},
        {"stale six times",
         persist,
         {"--stale", "54:6"},
         {54, 54, 54, 54, 54, 54},
         {"POS operation failed: Save POS settings to NVM", "Save POS settings to NVM", kRetryHelp,
          "POS MV is taking too long to process message 54."}},
        {"stale once", persist, {"--stale", "54:1"}, {54, 54}, {}},
        {"muted",
         initCalibration,
         {"--mute", "21"},
         {50, 21, 21, 21, 21, 21, 21},
         {"Init POS calibration operation failed: Reset heading alignment parameters",
          "Reset heading alignment parameters", kRetryHelp, "POS MV is taking too long to process message 21."},
         150},
        {"refused", persist, {"--refuse"}, {}, {kConnectionText, "", kConnectionHelp, "refused connection!"}},
        {"closed by the POS",
         update,
         {"--close-after", "34"},
         {41, 34},
         {kConnectionText, "", kConnectionHelp, "Applanix POS MV control connection closed!"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // Each run uses the tag "op", so an old outcome would add its counts to the new one.
        // Clearing is allowed here because Run() has waited for the previous operation to be
        // destroyed.
        recorder.outcomes.clear();
        ControlPortSim sim;
        const Recorder::Outcome o = Run(s.make(configurator), s.sim, sim, s.acknowledgeMs);
        EXPECT_EQ(sim.Ids(), s.ids);
        // The rejected cases are told by their details text. Only they have a closing message
        // outside the usual numbering.
        ExpectNumbering(sim.frames, s.failure.size() == 4 && s.failure[3].contains("rejected"));
        if (s.failure.isEmpty()) {
            EXPECT_EQ(o.completed, 1);
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(o.failed.empty()) << o.failed.front().join(" | ").toStdString();
            // Counts messages, not frames. In "stale once" message 54 arrives twice under one
            // number, so progress is expected for a single message: {1, 1}.
            std::set<int> distinct;
            for (const auto& f : sim.frames) distinct.insert(f.transaction);
            ExpectProgress(o.progress, int(distinct.size()));
            continue;
        }
        EXPECT_EQ(o.completed, 0);
        // The list must hold exactly one failure before its texts are read. As an ASSERT in the
        // test body, a mismatch ends the remaining scenarios too.
        ASSERT_EQ(o.failed.size(), 1u);
        EXPECT_EQ(o.failed[0][0], s.failure[0]);
        EXPECT_EQ(o.failed[0][1], s.failure[1]);
        EXPECT_EQ(o.failed[0][2], s.failure[2]);
        // Only a part is compared, because the details can hold more, such as the message in
        // flight with a transaction number that differs from run to run.
        EXPECT_TRUE(o.failed[0][3].contains(s.failure[3])) << o.failed[0][3].toStdString();
    }
}

TEST_F(PosMvControl, ClosedConnectionNamesTheMessageInFlight) {
    ControlPortSim sim;
    const Recorder::Outcome o = Run(new ApplanixPersistSettingsOperation(configurator), {"--close-after", "54"}, sim);
    ASSERT_EQ(o.failed.size(), 1u);
    ASSERT_EQ(sim.frames.size(), 1u);
    // The number is taken from the frame that the simulator received, which ties the text to what
    // was really sent.
    EXPECT_TRUE(o.failed[0][3].startsWith(
        QString("While sending message 54 with transaction no. %1:\n").arg(sim.frames[0].transaction)))
        << o.failed[0][3].toStdString();
}

TEST_F(PosMvControl, UnansweredConnectionTimesOut) {
    ControlPortSim sim;
    // Finish() is not called in this test, so the simulator's destructor ends the child.
    ASSERT_TRUE(sim.Start({"--unanswered", "--idle", "30"}));
    auto device = MakeOperator();
    // Replaces the 5 s connection limit set by MakeOperator() with 300 ms. It must come before the
    // request, as that may start the connection attempt.
    device->SetTimings(300, 20000, 5);
    auto* op = new ApplanixPersistSettingsOperation(configurator);
    recorder.Watch(op, "op");
    device->RequestOperation(op);
    ASSERT_TRUE(recorder.WaitDestroyed("op"));
    const Recorder::Outcome& o = recorder.outcomes["op"];
    ASSERT_EQ(o.failed.size(), 1u);
    EXPECT_EQ(o.failed[0][0], kConnectionText);
    EXPECT_EQ(o.failed[0][1], "");
    EXPECT_TRUE(o.failed[0][3].contains("Connection attempt to the Applanix POS MV control timed out!"))
        << o.failed[0][3].toStdString();
    EXPECT_EQ(o.completed, 0);
}

TEST_F(PosMvControl, FactoryRestoreSendsItsSeventeenStepsInTime) {
    ControlPortSim sim;
    QElapsedTimer clock;
    clock.start();
    // The operation's real default replaces the 5 ms of the other tests, so that the time limit
    // below applies to the pause used in production.
    const int pause = ApplanixOperation::kDefaultSendPauseMs;
    const Recorder::Outcome o =
        Run(new ApplanixRestoreFactorySettingsOperation(configurator, System()), {}, sim, 20000, pause);
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(sim.Ids(), kRestoreIds);
    ExpectNumbering(sim.frames);
    EXPECT_EQ(o.completed, 1);
    EXPECT_TRUE(o.failed.empty());
    ExpectProgress(o.progress, 17);
    // Allows 100 ms per message on top of the pause, 1.7 s in all. The clock started before Run(),
    // so the start and the end of the simulator come out of the same allowance.
    EXPECT_LT(elapsed, 17 * (pause + 100));
    // Step 14 follows the IMU, step 4 the lever arm of the system.
    const SimFrame* heave = sim.Frame(106);
    ASSERT_NE(heave, nullptr);
    float corner;
    // The first field of the message follows 8 header bytes and the 2 of the transaction number,
    // hence offset 10.
    std::memcpy(&corner, heave->bytes.constData() + 10, 4);
    EXPECT_FLOAT_EQ(corner, 120.0f);
}

TEST_F(PosMvControl, MessagesCarryTheirSettings) {
    auto setup = std::make_shared<INSSetup>();
    // A port record that the operations must either keep or adapt: the RTK case expects a new
    // input on COM7, the NMEA case expects the record unchanged.
    COMPortParameters com7;
    com7.baudRate = 7;
    com7.outputSelect = COMPortParameters::OutputBinary;
    setup->SetCOMPortParameters(7, com7);
    EventDiscreteSetup events;
    // Marks a byte that the PPS operation has no business with. If it were reset to a default, the
    // comparison with the stored message would show it. body[5] of the base set-up below serves
    // the same end.
    events.body[0] = 9;
    events.ppsOutputMode = 3;
    events.ppsOutputPulse = 7;
    setup->SetEventDiscreteSetup(events);
    BaseGPS1Setup base;
    base.inputType = 6;
    base.body[5] = 0x55;
    setup->SetBaseGPS1Setup(base);
    const QByteArray storedEvents(reinterpret_cast<const char*>(RecordData(events)), sizeof events);
    const QByteArray storedBase(reinterpret_cast<const char*>(RecordData(base)), sizeof base);

    // Bytes where a frame differs from the stored message.
    const auto differing = [](const QByteArray& a, const QByteArray& b) {
        // Compares the common length only; the positions count from the start of the frame.
        std::vector<int> at;
        for (int i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) at.push_back(i);
        return at;
    };

    // One successful operation with the ids it must send and an optional look at their contents.
    struct Case {
        const char* name;
        std::function<DeviceOperation*()> make;
        std::vector<int> ids;
        std::function<void(const ControlPortSim&, const Recorder::Outcome&)> check;
    };
    // The set-up is copied for each operation that takes one, so nothing an operation writes into
    // it reaches a later case. The checks rely on the loop having compared the ids first, which is
    // why they use Frame() without a null test.
    const std::vector<Case> cases = {
        {"RTK via Ethernet",
         [&] { return new ApplanixSetRtkViaEthernetOperation(std::make_shared<INSSetup>(*setup), "10.0.0.5", 2101, 4,
                                                             configurator); },
         {34, 37, 52, 135, 54, 90},
         [](const ControlPortSim& sim, const Recorder::Outcome&) {
             const QByteArray f = sim.Frame(37)->bytes;
             // The 4 passed to the operation replaces the stored input type 6. The base GNSS 1
             // case, which passes none, must keep the 6.
             EXPECT_EQ(U16(f, 10), 4);
             EXPECT_EQ(f.mid(244, 5), QByteArray("\x01\x0a\x00\x00\x05", 5));
             EXPECT_EQ(U16(f, 249), 2101);
             const QByteArray ports = sim.Frame(34)->bytes;
             EXPECT_EQ(U16(ports, 10), 2);
             // The records start at 12 and are 8 bytes long. The second therefore starts at 20,
             // and its input field, 4 bytes in, is at 24.
             EXPECT_EQ(U16(ports, 12 + 4 + 8), COMPortParameters::InputRtkCorrections);  // COM7 input
             // The word behind the two records: 12 + 2 * 8 = 28. 132 has bits 2 and 7 set.
             EXPECT_EQ(U16(ports, 28), 132);
         }},
        {"PPS output",
         [&] { return new ApplanixConfigurePPSOutputOperation(std::make_shared<INSSetup>(*setup), configurator); },
         {33, 54, 90},
         [&](const ControlPortSim& sim, const Recorder::Outcome&) {
             const QByteArray f = sim.Frame(33)->bytes;
             // Changes are allowed only in the transaction number (8, 9), the PPS fields (28 to
             // 30) and the checksum (32, 33). A difference anywhere else means that a stored
             // setting was lost.
             for (int i : differing(f, storedEvents))
                 EXPECT_TRUE(i == 8 || i == 9 || (i >= 28 && i <= 30) || i == 32 || i == 33) << i;
             EXPECT_EQ(f[28], 0);
             EXPECT_EQ(U16(f, 29), 1);
         }},
        {"base GNSS 1 server",
         [&] { return new ApplanixBaseGPS1SetupOperation(configurator, std::make_shared<INSSetup>(*setup), "10.0.0.5",
                                                         2101); },
         {37, 54, 90},
         [&](const ControlPortSim& sim, const Recorder::Outcome&) {
             const QByteArray f = sim.Frame(37)->bytes;
             // Beside the transaction number and the checksum (252, 253), only the address (245 to
             // 248) and the port (249, 250) may change. Byte 244 is not in the list, so it must
             // stay as stored.
             for (int i : differing(f, storedBase))
                 EXPECT_TRUE(i == 8 || i == 9 || (i >= 245 && i <= 250) || i == 252 || i == 253) << i;
             EXPECT_EQ(f.mid(245, 4), QByteArray("\x0a\x00\x00\x05", 4));
             EXPECT_EQ(U16(f, 249), 2101);
             EXPECT_EQ(U16(f, 10), 6);
         }},
        {"NMEA outputs",
         [&] { return new ApplanixConfigureNmeaOperation(std::make_shared<INSSetup>(*setup), configurator); },
         {34, 135, 54, 90},
         [&](const ControlPortSim& sim, const Recorder::Outcome&) {
             const QByteArray ports = sim.Frame(34)->bytes;
             // An ASSERT inside this lambda leaves only the lambda, but it comes before the reads
             // that depend on the number of records.
             ASSERT_EQ(U16(ports, 10), 3);  // COM2, COM4 and the stored COM7
             const QByteArray nmeaOut("\x02\x00\x02\x00\x00\x00\x01\x00", 8);
             EXPECT_EQ(ports.mid(12, 8), nmeaOut);
             EXPECT_EQ(ports.mid(20, 8), nmeaOut);
             EXPECT_EQ(ports.mid(28, 8),
                       QByteArray(reinterpret_cast<const char*>(&com7), sizeof com7));
             const QByteArray nmea = sim.Frame(135)->bytes;
             // Byte 19 holds the number of entries. They start at 20 and 30, ten bytes apart, each
             // with its port number first.
             ASSERT_EQ(std::uint8_t(nmea[19]), 2);
             EXPECT_EQ(nmea[20], 2);
             EXPECT_EQ(nmea[21], 2);
             EXPECT_EQ(nmea[30], 4);
             EXPECT_EQ(nmea[31], 8);
         }},
        {"configure", [&] { return new ApplanixConfigureOperation(std::make_shared<INSSetup>(*setup), configurator); },
         {51, 52, 61, 50, 90}, nullptr},
        {"calibration", [&] { return new ApplanixCalibrationOperation(1, configurator); }, {58, 90},
         [](const ControlPortSim& sim, const Recorder::Outcome&) { EXPECT_EQ(sim.Frame(58)->bytes[10], 1); }},
        {"persist", [&] { return new ApplanixPersistSettingsOperation(configurator); }, {54},
         [](const ControlPortSim& sim, const Recorder::Outcome&) { EXPECT_EQ(sim.Frame(54)->bytes[10], 1); }},
        {"local address", [&] { return new ApplanixGetLocalIpAddressOperation(configurator); }, {90},
         [&](const ControlPortSim& sim, const Recorder::Outcome& o) {
             ASSERT_EQ(sim.peers.size(), 1);
             // The address reported by the operation must be the one the simulator saw as the peer
             // of the connection.
             EXPECT_EQ(o.addresses, QStringList{sim.peers[0]});
             // The address has to arrive before the first progress, so a listener knows it by the
             // time the operation completes.
             EXPECT_LT(recorder.events.indexOf("op:LocalIpAddress"), recorder.events.indexOf("op:Progress"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.outcomes.clear();
        // indexOf() finds the first match, so events left from an earlier case would falsify the
        // order check.
        recorder.events.clear();
        ControlPortSim sim;
        const Recorder::Outcome o = Run(c.make(), {}, sim);
        EXPECT_EQ(o.completed, 1);
        EXPECT_TRUE(o.failed.empty());
        // An ASSERT, because the checks dereference the frames they look up; a missing frame would
        // give them a null pointer.
        ASSERT_EQ(sim.Ids(), c.ids);
        ExpectNumbering(sim.frames);
        if (c.check) c.check(sim, o);
    }
}

// Frames of the set-up's settings stream, by id.
std::map<int, QByteArray> SettingsFrames() {
    const std::vector<std::uint8_t> bytes = INSSetup().Serialize();
    const QByteArray all(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    std::map<int, QByteArray> frames;
    // A frame is read only if its 8 header bytes are there, since the id and the length come from
    // them.
    for (int at = 0; at + 8 <= all.size();) {
        // The length field does not count the header: 36 there means a frame of 44 bytes.
        const int length = U16(all, at + 6) + 8;
        frames[U16(all, at + 4)] = all.mid(at, length);
        at += length;
    }
    return frames;
}

TEST_F(PosMvControl, BufferSendsOnlyItsSettingsFrames) {
    auto frames = SettingsFrames();
    // QByteArray copies the 16 bytes within this statement, so the message need not outlive it.
    const QByteArray stop(reinterpret_cast<const char*>(RecordData(configurator->PrepareTerminateConnectionMessage())), 16);
    const QByteArray save(reinterpret_cast<const char*>(RecordData(configurator->PrepareSaveParametersMessage())), 16);
    // Junk after a frame, and frames that are no settings: all stay on the workstation.
    const QByteArray buffer = frames[20] + "junk" + save + frames[21] + stop + frames[24];
    auto* op = new ApplanixBufferOperation("help", buffer, configurator);
    // Counts the settings taken from the buffer: 20, 21 and 24. The junk, the 54 and the 90 in it
    // are left out, as are the messages that the operation adds itself.
    EXPECT_EQ(op->GetName(), "Applanix buffer operation with 3 messages");
    ControlPortSim sim;
    const Recorder::Outcome o = Run(op, {}, sim);
    EXPECT_EQ(o.completed, 1);
    // The settings are framed by the operation's own messages: 50 before them, then 54, 50 and 90.
    // The buffer's 54 and 90 stood between the settings, so if they had been sent, they would show
    // up there.
    ASSERT_EQ(sim.Ids(), (std::vector<int>{50, 20, 21, 24, 54, 50, 90}));
    ExpectNumbering(sim.frames);
    // Index 0 is the leading 50, so the settings start at 1. Exact sizes show that the junk behind
    // message 20 was not sent along with it.
    EXPECT_EQ(sim.frames[1].bytes.size(), 92);
    EXPECT_EQ(sim.frames[2].bytes.size(), 44);
    EXPECT_EQ(sim.frames[3].bytes.size(), 32);
}

// Needs no link, so it runs outside the namespace too. The check is stricter than the operation:
// what the operation drops silently, such as a message 90 or bytes between frames, is refused here
// with a reason.
TEST(PosMvBufferCheck, NamesTheFirstOffendingFrame) {
    auto frames = SettingsFrames();
    ApplanixConfigurator c;
    const QByteArray stop(reinterpret_cast<const char*>(RecordData(c.PrepareTerminateConnectionMessage())), 16);
    const std::vector<std::uint8_t> saved = INSSetup().Serialize();
    QByteArray broken = frames[21];
    // Spoils the last byte of the "$#" end mark and leaves the length intact, so the frame is
    // still found but does not end properly.
    broken[broken.size() - 1] = 'x';
    // Frames are counted from 1 and bytes from 0. Message 20 takes 92 bytes, so whatever follows
    // it starts at byte 92 and is frame 2. Cutting message 21 to 30 bytes leaves its length field
    // announcing 44.
    const struct {
        const char* name;
        QByteArray buffer;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"saved settings", QByteArray(reinterpret_cast<const char*>(saved.data()), int(saved.size())), ""},
        {"empty", QByteArray(), "no message"},
        {"message 90", frames[20] + stop, "Message 90 (frame 2 at byte 92) is no settings message."},
        {"bytes between frames", frames[20] + "xy" + frames[21], "Bytes 92 to"},
        {"cut short", frames[20] + frames[21].left(30), "announces 44 bytes, 30 are there"},
        {"no end mark", frames[20] + broken, "does not end in \"$#\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString reason;
        const bool ok = ApplanixBufferOperation::CheckBuffer(c.buffer, reason);
        EXPECT_EQ(ok, std::string(c.reason).empty());
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
    }
}

// COM3 adds steps of its own: an input selects the aux GNSS step, an output the NMEA step, both in
// that order. Changed installation data puts its five steps, from "Standby" to "Navigate", in
// front of the rest.
TEST(PosMvOperations, UpdateStepsFollowInstallationAndCom3) {
    const QStringList tail{"Save POS settings to NVM", "Terminate control port connection"};
    const QStringList core{"Update DGPS source setup parameters", "Update COM port setup parameters",
                           "Update base GPS1 setup parameters"};
    const QStringList installation{"Standby", "Update general installation parameters",
                                   "Update heading alignment installation parameters", "Update sensor parameters",
                                   "Navigate"};
    const struct {
        bool changed;
        int com3;  // -1 no record, else input * 10 + output
        QStringList steps;
    } cases[] = {
        {false, -1, core + tail},
        {false, 10, core + QStringList{"Update aux GNSS setup parameters"} + tail},
        {false, 1, core + QStringList{"Update NMEA port setup parameters"} + tail},
        {true, 11,
         installation + core + QStringList{"Update aux GNSS setup parameters", "Update NMEA port setup parameters"} +
             tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.com3);
        INSSetup setup;
        GAMSInstallationParams gams;
        gams.antennaSeparation = 2.5f;
        gams.maxHeadingErrorRms = 0.75f;
        setup.SetGAMSInstallationParams(gams);
        // 10 splits into input 1 and output 0, 1 into input 0 and output 1, and 11 sets both. With
        // -1 the set-up gets no COM3 record at all.
        if (c.com3 >= 0) {
            COMPortParameters p;
            p.inputSelect = std::uint16_t(c.com3 / 10);
            p.outputSelect = std::uint16_t(c.com3 % 10);
            setup.SetCOMPortParameters(3, p);
        }
        // A new configurator for each case, so the numbering below starts at 1 again.
        auto configurator = std::make_shared<ApplanixConfigurator>();
        // The operation is not started. Its messages and their numbers exist as soon as it is
        // constructed.
        ApplanixUpdateOperation op(setup, configurator, c.changed);
        QStringList steps;
        int transaction = 0;
        for (const auto& m : op.GetMessages()) {
            steps << m->GetDescription();
            const QByteArray b = m->GetBytes();
            EXPECT_EQ(U16(b, 8), ++transaction) << m->GetDescription().toStdString();
            if (U16(b, 4) == GAMSInstallationParams::kId) {
                GAMSInstallationParams sent;
                std::memcpy(RecordData(sent), b.constData(), sizeof sent);
                // The stored separation of 2.5 must go out as 0, while the heading error limit
                // beside it keeps its 0.75.
                EXPECT_EQ(+sent.antennaSeparation, 0.0f);
                EXPECT_EQ(+sent.maxHeadingErrorRms, 0.75f);
            }
        }
        EXPECT_EQ(steps, c.steps);
    }
}

// Acknowledgements from a POS stand-in on loopback: one with a wrong checksum or end counts for
// nothing, and a message acknowledged again and again succeeds once.
TEST(PosMvController, AcknowledgementsAreCheckedAndCountOnce) {
    QTcpServer pos;
    // Port 0 lets the system choose a free one, so the test needs no fixed port and no namespace.
    ASSERT_TRUE(pos.listen(QHostAddress::LocalHost, 0));
    auto configurator = std::make_shared<ApplanixConfigurator>();
    ApplanixController controller(QHostAddress(QHostAddress::LocalHost).toIPv4Address(), pos.serverPort(), configurator);
    QSignalSpy ok(&controller, &ApplanixController::MessageSentSuccessfully);
    QSignalSpy failed(&controller, &ApplanixController::MessageFailed);
    QSignalSpy connected(&controller, &ApplanixController::Connected);
    controller.Connect();
    ASSERT_TRUE(pos.waitForNewConnection(10000));
    // The socket belongs to the server, which deletes it.
    QTcpSocket* peer = pos.nextPendingConnection();
    // The controller lives in this thread, so its connection is reported only while the event loop
    // runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }));

    const auto message = configurator->PrepareNavigationModeMessage(2);
    controller.SendMessage(message);
    // Waits for the whole message. Its acknowledgement must match the message in flight, whose
    // number and id are read from the controller next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= qint64(sizeof message); }));
    peer->readAll();
    Acknowledge ack;
    ack.header.transactionNumber = std::uint16_t(controller.GetCurrentTransactionNo());
    ack.messageId = std::uint16_t(controller.GetCurrentMessageId());
    ack.responseCode = Acknowledge::kAccepted;
    // Must come after the last field is set, since the checksum covers them.
    UpdateRecordChecksum(ack);
    const QByteArray good(reinterpret_cast<const char*>(RecordData(ack)), int(sizeof ack));
    QByteArray badSum = good;
    // One bit is flipped after the checksum was made, so the two no longer agree.
    badSum[12] = char(badSum[12] ^ 0x40);
    QByteArray badEnd = good;
    badEnd[51] = '!';
    // The bad ones are dropped, the good one is the outcome, its 19999 repeats count for nothing;
    // the last bad one marks the end of what was sent.
    QByteArray bytes = badSum + badEnd;
    for (int i = 0; i < 20000; ++i) bytes += good;
    bytes += badSum;
    // Set up before the bytes are written, so that the first dropped acknowledgement is counted
    // too.
    LogCapture log("ApplanixController");
    peer->write(bytes);
    // TCP keeps the order, so the third drop is logged only after all 20000 valid acknowledgements
    // have been handled. The counts below are final then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.Count("Dropped an acknowledgement") == 3; }, 30000))
        << log.Count("Dropped an acknowledgement");
    EXPECT_EQ(ok.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    // The first of the 20000 ends the wait for the message; the other 19999 find nothing waiting.
    EXPECT_EQ(log.Count("no message is waiting for one"), 19999u);
}

TEST(PosMvOperations, DescriptionsNamesAndRefusedAddresses) {
    auto configurator = std::make_shared<ApplanixConfigurator>();
    const QByteArray save(reinterpret_cast<const char*>(RecordData(configurator->PrepareSaveParametersMessage())), 16);
    EXPECT_EQ(ApplanixBufferControlMessage(save, "").GetDescription(), "Message 54");
    EXPECT_EQ(ApplanixControlMessage<SaveRestoreParametersControl>(configurator->PrepareSaveParametersMessage(), "")
                  .GetDescription(),
              "Message: 54");
    EXPECT_EQ(ApplanixRestoreFactorySettingsOperation(configurator, System()).GetName(),
              "Restore POS Kavden factory settings operation");
    // With no settings, the four framing messages remain: 50, 54, 50 and 90.
    EXPECT_EQ(ApplanixBufferOperation("h", QByteArray(), configurator).GetMessages().size(), 4u);

    // Two operations one after the other take consecutive numbers.
    ApplanixCalibrationOperation first(1, configurator);
    ApplanixInitCalibrationOperation second(configurator, 0.5);
    // Numbers are taken at construction from the shared configurator, so the order in which
    // operations are built decides them.
    EXPECT_EQ(U16(second.GetMessages().front()->GetBytes(), 8), U16(first.GetMessages().back()->GetBytes(), 8) + 1);

    auto setup = std::make_shared<INSSetup>();
    // A malformed address is refused by the constructor, before any link exists. "10.0.x.5" has a
    // part that is no number, and 300 below exceeds the 255 of an octet.
    EXPECT_THROW(ApplanixBaseGPS1SetupOperation(configurator, setup, "10.0.x.5", 2101), std::invalid_argument);
    EXPECT_THROW(ApplanixSetRtkViaEthernetOperation(setup, "10.0.0.300", 2101, 4, configurator), std::invalid_argument);
}

TEST_F(PosMvControl, BackToBackOperationsRunOneAfterTheOther) {
    ControlPortSim sim;
    // Each operation opens a connection of its own, so the simulator has to serve two before it
    // ends.
    ASSERT_TRUE(sim.Start({"--connections", "2"}));
    auto device = MakeOperator();
    // Requested at once, before the operator's thread may have started.
    auto* first = new ApplanixPersistSettingsOperation(configurator);
    auto* second = new ApplanixCalibrationOperation(1, configurator);
    recorder.Watch(first, "A");
    recorder.Watch(second, "B");
    device->RequestOperation(first);
    device->RequestOperation(second);
    ASSERT_TRUE(recorder.WaitDestroyed("A"));
    ASSERT_TRUE(recorder.WaitDestroyed("B")) << recorder.events.join(" ").toStdString();
    ASSERT_TRUE(sim.Finish());

    // No event of B may come before A is destroyed. A has one message and thus two progress
    // signals; B has two messages, 58 and 90, and thus three.
    EXPECT_EQ(recorder.events,
              QStringList({"A:Progress", "A:Progress", "A:Completed", "A:destroyed", "B:Progress", "B:Progress",
                           "B:Progress", "B:Completed", "B:destroyed"}));
    ASSERT_EQ(sim.frames.size(), 3u);
    EXPECT_EQ(sim.frames[0].conn, 1);
    EXPECT_EQ(sim.frames[1].conn, 2);

    std::string name;
    // Runs in the thread the operator lives in and blocks until done, so name can be read right
    // after. Called from that same thread, it would deadlock.
    QMetaObject::invokeMethod(device.get(), [&] { name = CurrentThreadName(); }, Qt::BlockingQueuedConnection);
    // Linux keeps 15 characters of a thread name, which cuts "Applanix Communicator Thread" here.
    // GetThreadName() below gives it in full.
    EXPECT_EQ(name, "Applanix Commun");
    EXPECT_EQ(device->GetThreadName(), "Applanix Communicator Thread");
}

TEST_F(PosMvControl, OperatorDestructionDiscardsRunningAndQueuedOperations) {
    ControlPortSim sim;
    // Without an acknowledgement for 54, the first operation stays in flight and the second stays
    // in the queue.
    ASSERT_TRUE(sim.Start({"--mute", "54"}));
    auto device = MakeOperator();
    auto* running = new ApplanixPersistSettingsOperation(configurator);
    auto* queued = new ApplanixPersistSettingsOperation(configurator);
    recorder.Watch(running, "A");
    recorder.Watch(queued, "B");
    device->RequestOperation(running);
    device->RequestOperation(queued);
    // Waits until the message has reached the simulator, so the operator is destroyed in the
    // middle of an exchange. The text must match the simulator's JSON, including the space.
    ASSERT_TRUE(sim.WaitForOutput("\"id\": 54"));
    device.reset();
    EXPECT_TRUE(recorder.WaitDestroyed("A"));
    EXPECT_TRUE(recorder.WaitDestroyed("B"));
    QStringList events = recorder.events;  // no final signal, in either order
    events.sort();
    // Each operation is deleted, and neither reports progress, completion or failure. Sorting
    // makes the order of the two deletions irrelevant.
    EXPECT_EQ(events, QStringList({"A:destroyed", "B:destroyed"}));
    ASSERT_TRUE(sim.Finish());  // the connection went with the running operation
    // Only the running operation sent its message, and only once; the queued one did not reach the
    // link.
    EXPECT_EQ(sim.Ids(), std::vector<int>{54});
}

TEST(PosMvOperations, LinkFailureBeforeAnyMessageEndsOnce) {
    auto configurator = std::make_shared<ApplanixConfigurator>();
    ApplanixPersistSettingsOperation op(configurator);
    // Nothing listens on this port (even outside a namespace the refusal comes from loopback).
    auto controller = std::make_unique<ApplanixController>(QHostAddress("127.0.0.1").toIPv4Address(), 9, configurator);
    // Kept because ownership moves to the operation below, while the test still emits a signal
    // through the controller.
    ApplanixController* link = controller.get();
    QSignalSpy refused(link, &ApplanixController::ConnectionFailed);
    op.SetController(std::move(controller));
    int failed = 0;
    QStringList texts;
    QObject::connect(&op, QOverload<QString, QString, QString, QString>::of(&DeviceOperation::Failed),
                     [&](QString l, QString s, QString h, QString d) {
                         ++failed;
                         texts = QStringList{l, s, h, d};
                     });
    op.Start();
    // Comes before the event loop has run, so ahead of the refused connection. With no message
    // sent yet, it has to be reported as a connection failure.
    emit link->MessageFailed(0, 0, "stray", false);
    // The refusal is the second failure of the same operation. It must arrive before the counts
    // are checked, or the test would prove nothing about it.
    EXPECT_TRUE(refused.wait(10000));
    EXPECT_EQ(failed, 1);
    // The details are still "stray", so the first cause is the one reported and the later refusal
    // changed nothing.
    EXPECT_EQ(texts, QStringList({kConnectionText, "", kConnectionHelp, "stray"}));
    EXPECT_FALSE(op.IsRunning());
    EXPECT_EQ(op.GetMessages().size(), 1u);
}

}  // namespace

namespace {

// Ends the moment it starts.
class InstantOperation : public DeviceOperation {
public:
    // Keeps a reference, so the flag must outlive the operation's use of it. It is atomic because
    // Start() may run in the operator's thread while the test reads it.
    explicit InstantOperation(std::atomic<bool>& started) : DeviceOperation(QString(), {}), m_started(started) {}
    QString GetName() const override { return QStringLiteral("instant"); }
    void Start() override {
        m_started = true;
        // Emitted inside Start(), which leaves no time afterwards to connect: whoever is not
        // connected before the start misses the end.
        emit Completed();
    }
    void SendMessage(std::shared_ptr<DeviceMessage>) override {}

private:
    std::atomic<bool>& m_started;
};

}  // namespace

// A caller that connects right after the request, as every caller of the POS operations does,
// hears the end even of an operation that ends at once.
TEST(PosMvOperations, ConnectingRightAfterTheRequestHearsTheEnd) {
    DeviceOperator device("Instant Operator Thread");
    // The operator's thread has run its start-up.
    QMetaObject::invokeMethod(&device, [] {}, Qt::BlockingQueuedConnection);
    std::atomic<bool> started{false};
    auto* op = new InstantOperation(started);
    device.RequestOperation(op);
    // Whatever the operator's thread had queued has run.
    QMetaObject::invokeMethod(&device, [] {}, Qt::BlockingQueuedConnection);
    // The event loop of this thread has not run since the request, because the blocking call above
    // only waits. The operation must still be held back at this point.
    ASSERT_FALSE(started) << "started before the requester could connect";
    bool completed = false;
    // Lives in this thread, so Completed is delivered here through the event loop, and the plain
    // bool is touched by one thread only.
    QObject context;
    QObject::connect(op, &DeviceOperationProgress::Completed, &context, [&] { completed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return completed; }, 10000));
}
