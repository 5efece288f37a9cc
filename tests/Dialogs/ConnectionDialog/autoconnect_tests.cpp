// The automatic connection on seeded "last_used_sonars" and per-sonar stores: the request it
// builds, the one result per start, emitted from its own thread, and the model a head reports.
#include "Dialogs/ConnectionDialog/AutoConnector.h"
#include "Dialogs/ConnectionDialog/SonarDetector.h"
#include "Engine/SonarInfoManager.h"
#include "services/SettingsStore.h"
#include "services/SettingsKeys.h"

#include "Support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Checks how remembered heads become a connection request, and how the connector delivers that
// request from its own thread. Seed writes the per-sonar stores and the remembered list that an
// AutoConnector reads, so it has to run before the connector is created. BuildRequest turns the
// list into primary, secondary and unlinked heads, AsReported corrects the model by a discovery
// reply, and Start runs the process in the background and ends in one AutoConnect signal.
struct Stored {
    const char* part;
    const char* serial;
    const char* ip;  // empty: stored without an address; nullptr: no store at all
};

// Part number and serial joined by an underscore, the form GetSonarId returns as well. The same
// text names the store and the entry in the remembered list, so the two must match for a head to
// be found.
QString IdOf(const Stored& s) { return QString::fromLatin1(s.part) + "_" + QString::fromLatin1(s.serial); }

// The two vectors run in parallel: privileges[i] belongs to heads[i], so privileges must be at
// least as long as heads.
void Seed(const std::vector<Stored>& heads, const std::vector<int>& privileges)
{
    // Stores from an earlier case are removed first. Otherwise a head meant to have no store could
    // still find the one a previous row wrote under the same id.
    for (const QString& file : ListSonarSettingsFiles()) QFile::remove(file);
    std::vector<LastUsedSonar> remembered;
    for (size_t i = 0; i < heads.size(); ++i) {
        const Stored& h = heads[i];
        if (h.ip) {
            auto record = std::make_shared<SonarInfo>(QString::fromLatin1(h.ip));
            record->SetValue(SonarInfo::PartNumber, QString::fromLatin1(h.part));
            record->SetValue(SonarInfo::Serial, QString::fromLatin1(h.serial));
            // The first character is tested, not the pointer, which is known to be non-null here:
            // an empty address takes the other branch.
            if (*h.ip) {
                SonarInfoManager::AddSonarToFile(record);
            } else {  // a store with values but an empty address
                SettingsPtr store = OpenSonarSettings(IdOf(h), true);
                store->setValue("SonarInfo/partno", QString::fromLatin1(h.part));
                store->setValue("SonarInfo/ip_address", QString());
                // The values are written out before the connector under test opens the store for
                // itself.
                store->sync();
            }
        }
        // A head is remembered even when it has no store; that is how a row produces an entry
        // whose data is gone.
        remembered.push_back({IdOf(h), privileges[i]});
    }
    WriteLastUsedSonars(remembered);
}

// The dash marks a missing head and keeps it distinct from a head whose address is empty.
QString Ip(const std::shared_ptr<SonarInfo>& s) { return s ? s->GetIpAddress() : QStringLiteral("-"); }

}  // namespace

TEST(AutoConnectorTest, RequestFromRememberedHeads)
{
    const Stored a{"62810-01-ABCDEF", "A1", "10.0.0.1"};
    const Stored b{"62810-01-ABCDEF", "B2", "10.0.0.2"};
    const Stored c{"62810-01-ABCDEF", "C3", "10.0.0.3"};
    const Stored gone{"62810-01-ABCDEF", "G0", nullptr};
    // Privilege 0 makes a head primary, 1 secondary and 2 unlinked; 5 fits no role, which leaves a
    // request without heads and not automatic. That differs from a null request, which comes from
    // an empty list or from a remembered head that cannot be resolved. In the row with the lost
    // store the primary is intact, yet the whole request is null.
    const struct {
        const char* name;
        std::vector<Stored> heads;
        std::vector<int> privileges;
        bool null;
        bool automatic;
        const char* primary;
        const char* secondary;
        size_t unlinked;
    } cases[] = {
        {"nothing remembered", {}, {}, true, false, "", "", 0},
        {"primary and secondary", {a, b}, {0, 1}, false, true, "10.0.0.1", "10.0.0.2", 0},
        {"an unlinked head joins", {a, b, c}, {0, 1, 2}, false, true, "10.0.0.1", "10.0.0.2", 1},
        {"the second head's store is gone", {a, gone}, {0, 1}, true, false, "", "", 0},
        {"privilege 5 gives an empty request", {a}, {5}, false, false, "-", "-", 0},
        {"two primaries: the later wins", {a, b}, {0, 0}, false, true, "10.0.0.2", "-", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(c.heads, c.privileges);
        AutoConnector connector;
        // The list keeps its full length even when a store is gone; it is BuildRequest that gives
        // up on such a head.
        ASSERT_EQ(connector.GetRememberedSonars().size(), c.heads.size());
        const auto request = AutoConnector::BuildRequest(connector.GetRememberedSonars());
        ASSERT_EQ(request == nullptr, c.null);
        // In rows that expect null the remaining columns are placeholders and are not compared.
        if (!request) continue;
        EXPECT_EQ(request->autoConnect, c.automatic);
        EXPECT_EQ(Ip(request->GetPrimary()), QString::fromLatin1(c.primary));
        EXPECT_EQ(Ip(request->GetSecondary()), QString::fromLatin1(c.secondary));
        EXPECT_EQ(request->UnlinkedCount(), c.unlinked);
        if (request->GetSecondary()) {
            EXPECT_EQ(request->GetSecondary()->GetPrivilege(), 1);
        }
    }
}

TEST(AutoConnectorTest, HeadStoredWithoutAddressIsNotFound)
{
    const Stored a{"62810-01-ABCDEF", "A1", "10.0.0.1"};
    const Stored blank{"62810-01-ABCDEF", "N0", ""};
    // The store exists here but holds an empty address. The good primary beside it does not rescue
    // the request: one head without an address makes it null.
    Seed({a, blank}, {0, 1});
    AutoConnector connector;
    EXPECT_EQ(AutoConnector::BuildRequest(connector.GetRememberedSonars()), nullptr);
}

TEST(AutoConnectorTest, OneResultPerStartFromItsThread)
{
    Seed({{"62810-01-ABCDEF", "A1", "10.0.0.1"}}, {0});
    auto* connector = new AutoConnector;
    QObject context;
    std::atomic<int> direct{0};
    QString threadName;
    // A direct connection runs the slot in the emitting thread, which is how the thread's name is
    // caught. It is connected before the queued one, and Qt calls slots in connection order, so
    // threadName is written before the queued event is posted. The main thread reads it only after
    // that event has arrived.
    QObject::connect(connector, &AutoConnector::AutoConnect, connector,
                     [&](std::shared_ptr<ConnectionRequest>) {
                         threadName = QThread::currentThread()->objectName();
                         ++direct;
                     },
                     Qt::DirectConnection);
    std::vector<std::shared_ptr<ConnectionRequest>> delivered;
    // The queued connection hands the result to the thread of context, so delivered is touched on
    // the test's thread only, while WaitFor runs the event loop.
    QObject::connect(connector, &AutoConnector::AutoConnect, &context,
                     [&](std::shared_ptr<ConnectionRequest> r) { delivered.push_back(r); }, Qt::QueuedConnection);
    connector->Start();
    connector->Start();  // a second show request starts nothing more
    ASSERT_TRUE(WaitFor([&] { return delivered.size() == 1; }));
    EXPECT_EQ(direct.load(), 1);
    EXPECT_EQ(threadName, QStringLiteral("AutoConnectorThread"));
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(Ip(delivered[0]->GetPrimary()), QStringLiteral("10.0.0.1"));
    // The thread is ended before the connector is deleted and before the locals that the slots
    // capture by reference go out of scope.
    connector->StopThread();
    delete connector;
}

// A remembered head whose discovery reply names its serial under another part number (the head
// was exchanged, or the simulator runs as another model) is connected as what it reports.
TEST(AutoConnectorTest, HeadIsConnectedAsTheModelItReports)
{
    const auto head = [](const char* part, const char* serial, const char* ip, int privilege) {
        auto record = std::make_shared<SonarInfo>(QString::fromLatin1(ip));
        record->SetValue(SonarInfo::PartNumber, QString::fromLatin1(part));
        record->SetValue(SonarInfo::Serial, QString::fromLatin1(serial));
        record->SetPrivilege(privilege);
        return record;
    };
    // The serial decides whether a reply comes from the remembered head. With S1 and another part
    // number the head becomes 62801-1-b_S1 and replacedPartNumber keeps the old 62810-x. With S2
    // the reply belongs to a different head and is ignored, as if none had come.
    // replacedPartNumber stays empty unless the part number changed.
    const struct {
        const char* name;
        const char* replyPart;  // nullptr: no reply
        const char* replySerial;
        const char* connectedAs;
        const char* replaced;
    } cases[] = {
        {"another part number", "62801-1-b", "S1", "62801-1-b_S1", "62810-x"},
        {"the same part number", "62810-x", "S1", "62810-x_S1", ""},
        {"another serial is another head", "62801-1-b", "S2", "62810-x_S1", ""},
        {"no reply", nullptr, "", "62810-x_S1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = std::make_shared<ConnectionRequest>(true);
        auto remembered = head("62810-x", "S1", "10.0.0.1", 1);
        remembered->SetNickName(QStringLiteral("Bow"));
        request->SetSecondary(remembered);
        QStringList probed;
        // The probe is passed in as a function, so this test needs no network. Recording the
        // addresses shows that the head is asked once, at its stored address.
        const auto result = AutoConnector::AsReported(request, [&](const QString& address) {
            probed << address;
            return c.replyPart ? head(c.replyPart, c.replySerial, "10.0.0.1", 0) : nullptr;
        });
        ASSERT_TRUE(result && result->GetSecondary());
        EXPECT_EQ(probed, QStringList{"10.0.0.1"});
        EXPECT_EQ(result->GetSecondary()->GetSonarId(), QString::fromLatin1(c.connectedAs));
        EXPECT_EQ(result->GetSecondary()->replacedPartNumber, QString::fromLatin1(c.replaced));
        // The reply carries privilege 0 and no nickname, so a result with privilege 1 and the name
        // Bow shows that both come from the remembered head even when the model comes from the
        // reply.
        EXPECT_EQ(result->GetSecondary()->GetPrivilege(), 1) << "the role stays";
        EXPECT_EQ(result->GetSecondary()->GetNickName(), QStringLiteral("Bow"));
    }
    // A null request passes through as null, so the caller need not test what BuildRequest
    // returned.
    EXPECT_EQ(AutoConnector::AsReported(nullptr, [](const QString&) { return nullptr; }), nullptr);
}

// Through the discovery probe on the connector's thread (with room for a loaded machine): a
// responder that reports another model makes the connection of that model.
TEST(AutoConnectorTest, RealProbeFindsTheReportedModel)
{
    REQUIRE_NAMESPACE();
    // The stored part number differs on purpose from the one virlo is told to report, while the
    // serial is the same; only then is the head taken over under its new model.
    Seed({{"62810-x", "V1", "127.0.0.1"}}, {0});
    Peer virlo;
    ASSERT_TRUE(virlo.Start(ZELK_VIRLO, {"-r", "<zelk><partno>62801-1-b</partno><serial>V1</serial></zelk>", "-R", "0"}));
    auto* connector = new AutoConnector;
    // virlo binds a new socket for every poll and loses what arrives between two (a loaded
    // machine widens the gap), so the probe asks again until it is answered.
    connector->SetProbe([](const QString& address) {
        QElapsedTimer clock;
        clock.start();
        std::shared_ptr<SonarInfo> reply;
        // The last attempt may start just before the 10 s are over and then takes up to 500 ms, so
        // the probe ends after roughly 10.5 s. That stays within the 20 s the test waits for the
        // result.
        while (!reply && clock.elapsed() < 10000)
            reply = SonarDetector::ProbeAddress(QHostAddress(address), 500);
        return reply;
    });
    QObject context;
    std::shared_ptr<ConnectionRequest> delivered;
    QObject::connect(connector, &AutoConnector::AutoConnect, &context,
                     [&](std::shared_ptr<ConnectionRequest> r) { delivered = r; }, Qt::QueuedConnection);
    // virlo answers once it runs: the connector starts when it does.
    ASSERT_TRUE(WaitFor([&] { return SonarDetector::ProbeAddress(QHostAddress("127.0.0.1"), 200) != nullptr; }));
    connector->Start();
    ASSERT_TRUE(WaitFor([&] { return delivered != nullptr; }, 20000));
    ASSERT_TRUE(delivered->GetPrimary());
    EXPECT_EQ(delivered->GetPrimary()->GetSonarId(), QStringLiteral("62801-1-b_V1"));
    EXPECT_EQ(delivered->GetPrimary()->replacedPartNumber, QStringLiteral("62810-x"));
    connector->StopThread();
    delete connector;
}
