// The automatic connection on seeded "last_used_sonars" and per-sonar stores: the request it
// builds, and the one result per start, emitted from its own thread.
#include "Dialogs/ConnectionDialog/AutoConnector.h"
#include "Engine/SonarInfoManager.h"
#include "services/SettingsStore.h"
#include "services/SettingsKeys.h"

#include "Support.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Stored {
    const char* part;
    const char* serial;
    const char* ip;  // empty: stored without an address; nullptr: no store at all
};

QString IdOf(const Stored& s) { return QString::fromLatin1(s.part) + "_" + QString::fromLatin1(s.serial); }

void Seed(const std::vector<Stored>& heads, const std::vector<int>& privileges)
{
    for (const QString& file : ListSonarSettingsFiles()) QFile::remove(file);
    std::vector<LastUsedSonar> remembered;
    for (size_t i = 0; i < heads.size(); ++i) {
        const Stored& h = heads[i];
        if (h.ip) {
            auto record = std::make_shared<SonarInfo>(QString::fromLatin1(h.ip));
            record->SetValue(SonarInfo::PartNumber, QString::fromLatin1(h.part));
            record->SetValue(SonarInfo::Serial, QString::fromLatin1(h.serial));
            if (*h.ip) {
                SonarInfoManager::AddSonarToFile(record);
            } else {  // a store with values but an empty address
                SettingsPtr store = OpenSonarSettings(IdOf(h), true);
                store->setValue("SonarInfo/partno", QString::fromLatin1(h.part));
                store->setValue("SonarInfo/ip_address", QString());
                store->sync();
            }
        }
        remembered.push_back({IdOf(h), privileges[i]});
    }
    WriteLastUsedSonars(remembered);
}

QString Ip(const std::shared_ptr<SonarInfo>& s) { return s ? s->GetIpAddress() : QStringLiteral("-"); }

}  // namespace

TEST(AutoConnectorTest, RequestFromRememberedHeads)
{
    const Stored a{"62810-01-ABCDEF", "A1", "10.0.0.1"};
    const Stored b{"62810-01-ABCDEF", "B2", "10.0.0.2"};
    const Stored c{"62810-01-ABCDEF", "C3", "10.0.0.3"};
    const Stored gone{"62810-01-ABCDEF", "G0", nullptr};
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
        ASSERT_EQ(connector.GetRememberedSonars().size(), c.heads.size());
        const auto request = AutoConnector::BuildRequest(connector.GetRememberedSonars());
        ASSERT_EQ(request == nullptr, c.null);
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
    QObject::connect(connector, &AutoConnector::AutoConnect, connector,
                     [&](std::shared_ptr<ConnectionRequest>) {
                         threadName = QThread::currentThread()->objectName();
                         ++direct;
                     },
                     Qt::DirectConnection);
    std::vector<std::shared_ptr<ConnectionRequest>> delivered;
    QObject::connect(connector, &AutoConnector::AutoConnect, &context,
                     [&](std::shared_ptr<ConnectionRequest> r) { delivered.push_back(r); }, Qt::QueuedConnection);
    connector->Start();
    connector->Start();  // a second show request starts nothing more
    ASSERT_TRUE(WaitFor([&] { return delivered.size() == 1; }));
    EXPECT_EQ(direct.load(), 1);
    EXPECT_EQ(threadName, QStringLiteral("AutoConnectorThread"));
    ASSERT_TRUE(delivered[0]);
    EXPECT_EQ(Ip(delivered[0]->GetPrimary()), QStringLiteral("10.0.0.1"));
    connector->StopThread();
    delete connector;
}
