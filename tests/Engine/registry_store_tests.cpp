// Sonar registry store: head values in the "SonarInfo" group of each per-sonar store.
#include "Engine/SonarInfoManager.h"
#include "QtTestApp.h"
#include "services/SettingsStore.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<SonarInfo> Head(const QString& ip, const QString& part, const QString& serial) {
    auto h = std::make_shared<SonarInfo>(ip);
    if (!part.isEmpty()) h->SetValue(SonarInfo::PartNumber, part);
    if (!serial.isEmpty()) h->SetValue(SonarInfo::Serial, serial);
    return h;
}

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        SonarInfoManager::ReplaceAllSonarInfos({});  // start from no stored heads
    }
    static QStringList Ids() {
        QStringList ids;
        for (const auto& r : SonarInfoManager::ReadAllSonarInfos()) ids << r->GetSonarId();
        return ids;
    }
};

}  // namespace

TEST_F(RegistryStoreTest, StoreReadAndTheIdentityThatNamesTheStore) {
    SonarInfoManager::AddSonarToFile(Head("", "P-100", "7"));  // no address: nothing stored
    EXPECT_FALSE(ListSonarSettingsStores().contains("P-100_7"));
    SonarInfoManager::AddSonarToFile(Head("10.0.0.9", "", ""));  // named by its address
    auto full = Head("10.0.0.5", "P-100", "42");
    full->values["extra_element"] = "from the reply";
    SonarInfoManager::AddSonarToFile(full);
    EXPECT_EQ(Ids(), (QStringList{"10.0.0.9", "P-100_42"}));

    const auto all = SonarInfoManager::ReadAllSonarInfos();
    ASSERT_EQ(all.size(), 2u);
    const SonarInfo& back = *all[1];
    EXPECT_EQ(back.values, full->values);
    EXPECT_FALSE(back.online);
    EXPECT_EQ(back.lastSeen, 0);
    EXPECT_EQ(back.GetPrivilege(), 0);

    // Reading merges: keys the store lacks stay in the record.
    SonarInfo target("10.0.0.5");
    target.values["local_only"] = "x";
    EXPECT_TRUE(SonarInfoManager::ReadSonarInfo("P-100_42", &target));
    EXPECT_EQ(target.values["local_only"], "x");
    EXPECT_EQ(target.values["extra_element"], "from the reply");
}

TEST_F(RegistryStoreTest, NickNameSurvivesADiscoveryWithoutOne) {
    auto known = Head("10.0.0.5", "P-100", "42");
    known->SetNickName("Port head");
    SonarInfoManager::AddSonarToFile(known);
    auto fresh = Head("10.0.0.77", "P-100", "42");  // new address, no nick name
    EXPECT_TRUE(SonarInfoManager::SyncSonarInfo(fresh));
    EXPECT_EQ(fresh->GetNickName(), "Port head");
    EXPECT_EQ(fresh->GetIpAddress(), "10.0.0.77");
    SonarInfo stored;
    SonarInfoManager::ReadSonarInfo("P-100_42", &stored);
    EXPECT_EQ(stored.GetIpAddress(), "10.0.0.77");
}

TEST_F(RegistryStoreTest, MissingAndRemovedGroupsAreSkipped) {
    SonarInfo none;
    const QStringList before = ListSonarSettingsStores();
    EXPECT_FALSE(SonarInfoManager::ReadSonarInfo("P-9_nothing", &none));
    EXPECT_EQ(ListSonarSettingsStores(), before);  // no file made by reading
    SonarInfoManager::RemoveSonarInfo("P-9_nothing");  // may leave an empty store behind
    EXPECT_FALSE(Ids().contains("P-9_nothing"));

    SonarInfoManager::AddSonarToFile(Head("10.0.0.5", "P-100", "42"));
    {
        SettingsPtr s = OpenSonarSettings("P-100_42", false);
        ASSERT_TRUE(s);
        s->beginGroup("Other");
        s->setValue("kept", 1);
    }
    SonarInfoManager::RemoveSonarInfo("P-100_42");
    EXPECT_FALSE(Ids().contains("P-100_42"));
    SettingsPtr s = OpenSonarSettings("P-100_42", false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->value("Other/kept").toInt(), 1);

    SonarInfoManager::StoreSonarInfos({Head("10.0.0.1", "A", "1"), Head("10.0.0.2", "B", "2")});
    SonarInfoManager::ReplaceAllSonarInfos({Head("10.0.0.3", "C", "3")});
    EXPECT_EQ(Ids(), QStringList{"C_3"});
}

TEST_F(RegistryStoreTest, IdsThatAreNoFileNameAreRefused) {
    // The id comes from a network reply; it must stay one name inside the settings folder.
    auto evil = Head("10.0.0.5", "../../escape", "1");
    SonarInfoManager::AddSonarToFile(evil);
    EXPECT_FALSE(SonarInfoManager::ReadSonarInfo(evil->GetSonarId(), evil.get()));
    EXPECT_TRUE(Ids().isEmpty());
    // Real ids with '#' and blanks are kept.
    auto hashed = Head("10.0.0.6", "P 200", "SN#12");
    SonarInfoManager::AddSonarToFile(hashed);
    EXPECT_EQ(Ids(), QStringList{"P 200_SN#12"});
}
