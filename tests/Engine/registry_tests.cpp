// Sonar registry records: heads and connection requests.
#include "Engine/SonarInfo.h"
#include "protocol/SonarModels.h"
#include "services/SettingsKeys.h"

#include <QSequentialIterable>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<SonarInfo> Head(const QString& part, const QString& serial, const QString& ip = "10.0.0.1")
{
    auto h = std::make_shared<SonarInfo>(ip);
    h->SetValue(SonarInfo::PartNumber, part);
    h->SetValue(SonarInfo::Serial, serial);
    return h;
}

QString Bathy() { return QString::fromLatin1(sonar_models::PartNumberText(sonar_models::Cedar)) + "-1"; }
QString Fwd() { return QString::fromLatin1(sonar_models::PartNumberText(sonar_models::Alder)) + "-1"; }

TEST(SonarInfo, IdentityAndIdNumber)
{
    SonarInfo noSerial("10.0.0.7");
    noSerial.SetValue(SonarInfo::PartNumber, Bathy());
    EXPECT_EQ(noSerial.GetSonarId(), "10.0.0.7");
    EXPECT_EQ(SonarInfo().GetSonarId(), "");

    struct Case {
        QString serial;
        int number;
    };
    const Case cases[] = {{"#12", 12},   {"Bathy Simulator", 0}, {"#x1", 0},          {"#1 #34", 34},
                          {"# 7", 7},    {"#-3abc", -3},         {"#99999999999", 0}, {"", 0}};
    for (const Case& c : cases) {
        SonarInfo h("10.0.0.1");
        h.SetValue(SonarInfo::PartNumber, Bathy());
        h.SetValue(SonarInfo::Serial, c.serial);
        EXPECT_EQ(h.GetIdNumber(), c.number) << c.serial.toStdString();
    }

    const auto a = Head(Bathy(), "#5", "10.0.0.1");
    const auto b = Head(Bathy(), "#5", "10.0.0.2");
    EXPECT_TRUE(a->IsSameSonar(*Head(Bathy(), "#5", "10.0.0.1")));
    EXPECT_FALSE(a->IsSameSonar(*b));
}

// A welcome's part number and a record's name the same model by their model number alone.
TEST(SonarInfo, PartNumbersOfOneModel)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"62810-x", "62810-1-acdbca", true}, {"62801-1-b", "#62801-1-agdafa", true}, {"62810-x", "62801-1-b", false},
        {"", "62801-1-b", true},  // no part number to compare: as before
        {"62810", "062810-2", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameSonarModel(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(ShortSonarPartNumber("62801-1-bxxxxx"), "62801-1-b");
    EXPECT_EQ(ShortSonarPartNumber("62810-0-xxxxxx"), "62810-0");
    EXPECT_EQ(ShortSonarPartNumber("62801-1-agdafa"), "62801-1-agdafa");
}

TEST(SonarInfo, DescriptionsAndCopies)
{
    auto h = Head(Bathy(), "#5");
    EXPECT_EQ(h->ToString(), "Sonar Id: " + (Bathy() + "_#5").toUtf8() + " Ip Address: 10.0.0.1");
    h->SetNickName("Port head");
    EXPECT_TRUE(h->ToString().startsWith("Nick Name: Port head Sonar Id: "));
    h->SetValue(SonarInfo::FwDsp, "5.5.93");
    EXPECT_EQ(h->GetFirmwareString(), "fw_dsp=5.5.93;fw_fpga=");

    SonarInfo target = *h;
    target.SetPrivilege(2);
    target.rotatorFlag = true;
    SonarInfo fresh("10.0.0.9");
    fresh.online = true;
    fresh.lastSeen = 1234;
    target.CopyFrom(fresh);
    EXPECT_EQ(target.GetNickName(), "");  // the whole value map is taken
    EXPECT_EQ(target.GetIpAddress(), "10.0.0.9");
    EXPECT_TRUE(target.online);
    EXPECT_EQ(target.lastSeen, 1234);
    EXPECT_EQ(target.GetPrivilege(), 2);
    EXPECT_TRUE(target.rotatorFlag);

    EXPECT_EQ(Head(Fwd(), "#1")->GetModelKind(), 1);
    EXPECT_EQ(Head(Bathy(), "#1")->GetFrequencyLimits(), (std::vector<int>{100, 900}));
}

TEST(ConnectionRequest, EmptyRequest)
{
    ConnectionRequest r;
    EXPECT_EQ(r.GetFirstSonar(), nullptr);
    EXPECT_EQ(r.GetModelKind(), 2);
    EXPECT_EQ(r.PrimaryOnly(), nullptr);
    EXPECT_EQ(r.SecondaryOnly(), nullptr);
    EXPECT_EQ(r.PairOnly(0), nullptr);
    EXPECT_EQ(r.UnlinkedOnly(0), nullptr);
    EXPECT_TRUE(r.GetAllSonars().empty());
    EXPECT_EQ(r.ToString(), "");
}

TEST(ConnectionRequest, PairsSubRequestsAndPorts)
{
    WriteS7kServerPort(7000);
    ConnectionRequest plain;
    auto p = Head(Bathy(), "#1");
    plain.SetPrimary(p);
    EXPECT_EQ(p->connectionTime.tm_year, 0);  // default request: all zero

    ConnectionRequest r(false);
    EXPECT_GE(r.time.tm_year, 2000);
    auto secondary = Head(Fwd(), "#2", "10.0.0.2");
    auto loose = Head(Bathy(), "#3", "10.0.0.3");
    r.SetPrimary(p);
    r.SetSecondary(secondary);
    r.AddUnlinked(loose);
    EXPECT_FALSE(r.IsPair(0));
    EXPECT_FALSE(r.IsPair(1));
    EXPECT_EQ(r.GetAllSonars(), (std::vector<std::shared_ptr<SonarInfo>>{p, secondary, loose}));
    EXPECT_EQ(r.ToString(), "Primary: " + p->GetSonarId().toUtf8() + " Secondary: " +
                                secondary->GetSonarId().toUtf8() + " Unlinked: " + loose->GetSonarId().toUtf8() + " ");

    auto a = r.PrimaryOnly();
    auto b = r.UnlinkedOnly(0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetPrimary(), p);
    EXPECT_EQ(b->UnlinkedCount(), 1u);
    EXPECT_EQ(a->NextS7kServerPort(), 7000);
    EXPECT_EQ(b->NextS7kServerPort(), 7001);
    EXPECT_EQ(r.NextS7kServerPort(), 7002);
    *r.s7kPortCounter = 65535;
    EXPECT_EQ(a->NextS7kServerPort(), 65535);
    EXPECT_EQ(b->NextS7kServerPort(), 0);

    r.SetSecondary(Head(Bathy(), "#4", "10.0.0.4"));
    auto pair = r.PairOnly(0);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->GetModelKind(), 0);
    r.SetPassiveConnection(true);
    EXPECT_TRUE(loose->IsPassiveConnection());
    r.SetRotatorFlag(true);
    EXPECT_TRUE(p->rotatorFlag);
}

TEST(ConnectionRequest, MetaTypesAreRegisteredByName)
{
    EXPECT_NE(QMetaType::type("std::shared_ptr<SonarInfo>"), 0);
    EXPECT_NE(QMetaType::type("std::shared_ptr<ConnectionRequest>"), 0);
    EXPECT_NE(QMetaType::type("ConnectionRequest"), 0);
    std::vector<std::shared_ptr<SonarInfo>> heads{Head(Bathy(), "#1"), Head(Fwd(), "#2")};
    const QVariant v = QVariant::fromValue(heads);
    EXPECT_EQ(v.userType(), QMetaType::type("std::vector<std::shared_ptr<SonarInfo>>"));
    ASSERT_TRUE(v.canConvert<QVariantList>());
    EXPECT_EQ(v.value<QSequentialIterable>().size(), 2);
}

}  // namespace
