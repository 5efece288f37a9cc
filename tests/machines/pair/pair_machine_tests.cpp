// The head pair over two live machines without heads: what each head is asked to do (recorded
// where the pair calls it), the geometry and transmit split as they reach the heads, the
// refused operations, the 7k ports and the time-trace merger.

#include "PairFixture.h"

#include "Engine/SonarStateManager.h"
#include "machines/Builder.h"
#include "machines/MultiMachine.h"
#include "model/SystemState.h"
#include "machines/MultiTimeTrace.h"
#include "support/LogCapture.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QThread>

#include <stdexcept>

using zelk_gui_facade::MultiMachine;

namespace {

// A live machine that notes every call the pair makes on it (on the caller's thread), then
// runs it as usual.
class NotingHead : public SonarDataMachine {
public:
    using SonarDataMachine::SonarDataMachine;

    QStringList Calls() {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QStringList CallsOf(const QString& name) {
        QStringList out;
        for (const QString& c : Calls())
            if (c.startsWith(name + QLatin1Char('('))) out << c;
        return out;
    }
    void Forget() {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

    void ChangeDirection(double d) override {
        Note(QStringLiteral("ChangeDirection(%1)").arg(d));
        SonarDataMachine::ChangeDirection(d);
    }
    void ChangeOpeningAngle(double o) override {
        Note(QStringLiteral("ChangeOpeningAngle(%1)").arg(o));
        SonarDataMachine::ChangeOpeningAngle(o);
    }
    void SetGateTilt(double t) override {
        Note(QStringLiteral("SetGateTilt(%1)").arg(t));
        SonarDataMachine::SetGateTilt(t);
    }
    void ChangeTxSettings(TxPulseSettings tx) override {
        Note(QStringLiteral("ChangeTxSettings(%1,%2)").arg(tx.frequency).arg(tx.bandwidth));
        SonarDataMachine::ChangeTxSettings(tx);
    }
    void ChangePingRate(float r) override {
        Note(QStringLiteral("ChangePingRate(%1)").arg(r));
        SonarDataMachine::ChangePingRate(r);
    }
    void ChangeMaxPingRate(float r) override {
        Note(QStringLiteral("ChangeMaxPingRate(%1)").arg(r));
        SonarDataMachine::ChangeMaxPingRate(r);
    }
    void SetPingAndTriggerMode(PingMode p, TriggerMode::Mode t) override {
        Note(QStringLiteral("SetPingAndTriggerMode(%1,%2)").arg(int(p)).arg(int(t)));
        SonarDataMachine::SetPingAndTriggerMode(p, t);
    }
    void SetTriggerEdge(TriggerEdge e) override {
        Note(QStringLiteral("SetTriggerEdge(%1)").arg(int(e)));
        SonarDataMachine::SetTriggerEdge(e);
    }
    void S7kServerSetPort(uint16_t port) override {
        Note(QStringLiteral("S7kServerSetPort(%1)").arg(port));
        SonarDataMachine::S7kServerSetPort(port);
    }
    void ApplyPredefined(QString name) override {
        Note(QStringLiteral("ApplyPredefined(%1)").arg(name));
    }
    void ChangeLowerFilter(double v) override {
        Note(QStringLiteral("ChangeLowerFilter(%1)").arg(v));
        SonarDataMachine::ChangeLowerFilter(v);
    }
    void ChangeMsbSettings(MsbSettings m) override {
        Note(QStringLiteral("ChangeMsbSettings()"));
        SonarDataMachine::ChangeMsbSettings(m);
    }
    void ChangeMsbSpecificSettings(bool on) override {
        Note(QStringLiteral("ChangeMsbSpecificSettings(%1)").arg(on));
        SonarDataMachine::ChangeMsbSpecificSettings(on);
    }
    void SetMsbDisplayedData(MsbDisplayedFrequency f) override {
        Note(QStringLiteral("SetMsbDisplayedData()"));
        SonarDataMachine::SetMsbDisplayedData(f);
    }
    void ChangeSoundVelocity(float v) override {
        Note(QStringLiteral("ChangeSoundVelocity(%1)").arg(v));
        SonarDataMachine::ChangeSoundVelocity(v);
    }

private:
    void Note(const QString& call) {
        if (QThread::currentThread() == thread()) return;  // the machine's own queued re-entry
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }
    QMutex m_mutex;
    QStringList m_calls;
};

class PairMachine : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);
        primary = std::make_shared<NotingHead>(HeadAt("127.0.0.1", "1234", 0), nullptr);
        secondary = std::make_shared<NotingHead>(HeadAt("127.0.0.2", "1235", 1), nullptr);
        pair = std::make_unique<MultiMachine>(primary, std::vector<std::shared_ptr<SonarDataMachine>>{secondary});
        primary->Forget();
        secondary->Forget();
    }
    void TearDown() override {
        pair.reset();
        for (auto& m : {primary, secondary})
            if (m) m->Cleanup();
    }
    std::shared_ptr<NotingHead> primary;
    std::shared_ptr<NotingHead> secondary;
    std::unique_ptr<MultiMachine> pair;
};

TEST_F(PairMachine, NeedsASecondary) {
    EXPECT_THROW(MultiMachine(primary, {}), std::invalid_argument);
}

TEST_F(PairMachine, GateTiltAboveZeroTiltsTheHeadsApartAndWidensBoth) {
    pair->SetGateTilt(20);
    pair->ChangeOpeningAngle(120);  // with a tilt above 0: stored, each head the value plus twice the tilt
    EXPECT_EQ(primary->CallsOf("ChangeOpeningAngle").last(), "ChangeOpeningAngle(160)");
    EXPECT_EQ(secondary->CallsOf("ChangeOpeningAngle").last(), "ChangeOpeningAngle(160)");
    primary->Forget();
    secondary->Forget();
    pair->ChangeOpeningAngle(120);  // the same value again sends nothing
    EXPECT_TRUE(primary->Calls().isEmpty());

    pair->SetGateTilt(20);
    EXPECT_EQ(primary->Calls(), QStringList({"SetGateTilt(20)", "ChangeDirection(0)", "ChangeOpeningAngle(160)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"SetGateTilt(-20)", "ChangeDirection(0)", "ChangeOpeningAngle(160)"}));
    EXPECT_EQ(primary->GetSonarStateManager()->GetSystemState()->GetDualTilt(), 20.0);
}

TEST_F(PairMachine, GateTiltBelowZeroSteersEachHeadToItsHalf) {
    const double ov = primary->GetSonarStateManager()->GetWedgeOverlap();
    pair->SetGateTilt(-37.5);
    const double f = (310.0 / 2 + ov / 2) / 2;
    EXPECT_EQ(primary->Calls(),
              QStringList({"SetGateTilt(-37.5)", QStringLiteral("ChangeDirection(%1)").arg(37.5 - 155 + f)}));
    EXPECT_EQ(secondary->Calls(),
              QStringList({"SetGateTilt(37.5)", QStringLiteral("ChangeDirection(%1)").arg(-37.5 + 155 - f)}));
    primary->Forget();
    pair->ChangeDirection(10);
    EXPECT_EQ(primary->Calls(), QStringList({QStringLiteral("ChangeDirection(%1)").arg(10 + 37.5 - 155 + f)}));
    EXPECT_EQ(pair->GetPairDirection(), 10.0);
}

TEST_F(PairMachine, TransmitSplitGivesThePrimaryTheLowerBand) {
    TxPulseSettings tx;
    tx.requested_frequency = 400;
    tx.frequency = 400;
    tx.bandwidth = 80;
    tx.frequency_separation = -1;
    tx.sweep_time = 300;
    pair->ChangeTxSettings(tx);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangeTxSettings(365.625,68.75)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ChangeTxSettings(434.375,-68.75)"}));
    tx.sweep_time = 0;
    pair->ChangeTxSettings(tx);
    EXPECT_EQ(primary->Calls().size(), 1);
    EXPECT_EQ(secondary->Calls().size(), 1);
}

TEST_F(PairMachine, RateTriggerAndPortsReachTheHeadsTheyBelongTo) {
    pair->ChangePingRate(10);
    pair->SetPingAndTriggerMode(PingMode(3), TriggerMode::Mode(0));
    pair->SetTriggerEdge(TriggerEdgeFalling);
    pair->S7kServerSetPort(7000);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangePingRate(10)", "SetPingAndTriggerMode(3,2)", "S7kServerSetPort(7000)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ChangeMaxPingRate(10)", "SetTriggerEdge(1)", "S7kServerSetPort(7001)"}));

    LogCapture log("MultiMachine");
    primary->Forget();
    secondary->Forget();
    pair->S7kServerSetPort(65535);  // no port above the last one: the secondary keeps its own
    EXPECT_EQ(primary->Calls(), QStringList({"S7kServerSetPort(65535)"}));
    EXPECT_TRUE(secondary->Calls().isEmpty());
    EXPECT_EQ(log.Count("S7kServerSetPort"), 1u);
}

TEST_F(PairMachine, FactoryPresetReachesEveryHeadAnyOtherThePrimary) {
    pair->ApplyPredefined("FACTORY");
    pair->ApplyPredefined("factory");
    pair->ApplyPredefined("Survey 1");
    EXPECT_EQ(primary->Calls(),
              QStringList({"ApplyPredefined(FACTORY)", "ApplyPredefined(factory)", "ApplyPredefined(Survey 1)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ApplyPredefined(FACTORY)"}));
}

TEST_F(PairMachine, MultiSectorOperationsAreRefused) {
    LogCapture log("MultiMachine");
    pair->ChangeMsbSettings(MsbSettings());
    pair->ChangeMsbSpecificSettings(true);
    pair->SetMsbDisplayedData(MsbDisplayedFrequency());
    EXPECT_TRUE(primary->Calls().isEmpty());
    EXPECT_TRUE(secondary->Calls().isEmpty());
    EXPECT_EQ(log.Count("MSB mode is not allowed in a dual-head!"), 3u);
    EXPECT_TRUE(log.Has("zelk_gui_facade::MultiMachine::SetMsbDisplayedDataMSB mode is not allowed in a dual-head!"));
    EXPECT_THROW(pair->AddExternalNode(nullptr, "x"), std::logic_error);
}

TEST_F(PairMachine, AGoneSecondaryIsSkippedAndStopsTheLowerFilter) {
    LogCapture log("MultiMachine");
    secondary->Cleanup();
    secondary.reset();
    pair->ChangePingRate(5);
    pair->SetTriggerEdge(TriggerEdgeRising);
    pair->ChangeLowerFilter(50);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangePingRate(5)"}));
    EXPECT_TRUE(log.Has("Master or Salve Missing"));
}

std::shared_ptr<TimeTraceData> Trace(int channel, int count) {
    auto t = std::make_shared<TimeTraceData>();
    t->channel = channel;
    t->beamCount = count;
    return t;
}

int SelectedChannel(SonarDataMachine& m) {
    Drain(&m);
    return m.GetBuilder()->GetTimeTraceProducer()->GetSelectedChannel();
}

TEST_F(PairMachine, TimeTracesShareOneChannelSpace) {
    std::vector<std::shared_ptr<TimeTraceData>> out;
    QObject::connect(pair.get(), &MultiMachine::TimeTraceReady, pair.get(),
                     [&](std::shared_ptr<TimeTraceData> t) { out.push_back(t); });
    EXPECT_EQ(SelectedChannel(*primary), -1);  // followed from the start, nothing selected

    // Before any trace every channel falls back to the primary's channel 0.
    pair->SetSelectedChannel(300);
    EXPECT_EQ(SelectedChannel(*primary), 0);

    emit secondary->TimeTraceReady(Trace(5, 256));
    EXPECT_TRUE(out.empty());  // only the followed head's traces leave
    emit primary->TimeTraceReady(Trace(0, 256));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->channel, 0);
    EXPECT_EQ(out[0]->beamCount, 512);

    struct Case {
        int channel;
        int primary, secondary;  // selected afterwards (-1: none)
    };
    const Case cases[] = {{300, -1, 44}, {256, -1, 0}, {255, 255, -1}, {600, 0, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        pair->SetSelectedChannel(c.channel);
        EXPECT_EQ(SelectedChannel(*primary), c.primary) << c.channel;
        if (c.secondary >= 0) {
            EXPECT_EQ(SelectedChannel(*secondary), c.secondary) << c.channel;
        }
    }

    pair->SetSelectedChannel(300);
    out.clear();
    emit primary->TimeTraceReady(Trace(7, 256));
    emit secondary->TimeTraceReady(Trace(44, 256));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->channel, 300);
    EXPECT_EQ(out[0]->beamCount, 512);
}

}  // namespace
