// The forward-looking sub-facade's rules without a head: the start-up actions by the head's role,
// the water-column values, the change-mask rules of its state handlers, and a request it refuses.

#include "FWDFixture.h"

#include "imaging/ProcessedData.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "facade/api/StateChangeBits.h"
#include "support/LogCapture.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zelk_gui_facade;

namespace {

// A machine that is never connected: it notes the start-up calls and hands out a set
// water-column record.
class NotingMachine : public SonarDataMachine {
public:
    using SonarDataMachine::SonarDataMachine;
    // Enum arguments are noted as plain integers, so the expected strings read like
    // "SetPingAndTriggerMode(2,2)". The base version is not called, so the call ends here as text.
    void SetPingAndTriggerMode(PingMode p, TriggerMode::Mode t) override
    {
        Note(QStringLiteral("SetPingAndTriggerMode(%1,%2)").arg(int(p)).arg(int(t)));
    }
    void AutoStartPlaying() override { Note("AutoStartPlaying"); }
    void S7kServerSetPort(uint16_t port) override { Note(QStringLiteral("S7kServerSetPort(%1)").arg(port)); }
    void S7kServerOn(bool on) override { Note(QStringLiteral("S7kServerOn(%1)").arg(on)); }
    // Null until a test sets wc, which gives the case of a machine that has no record yet.
    std::shared_ptr<ProcessedWaterColData> GetWC() override { return wc; }

    // The lock lets calls be noted on one thread while another reads the list; whoever reads calls
    // takes the same mutex, as RunActions does.
    void Note(const QString& call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
    QMutex mutex;
    QStringList calls;
    std::shared_ptr<ProcessedWaterColData> wc;
};

// Puts a NotingMachine in place of the real one by overriding _NewMachine, and makes the two state
// handlers public so that a test can pass them a mask directly, with no machine at all.
class RulesFWD : public FWDVeduru {
public:
    using FWDVeduru::FWDVeduru;
    using FWDVeduru::_OnSonarSetupChanged;
    using FWDVeduru::_OnSystemStateChanged;
    // The cast is unchecked. It holds because _NewMachine below makes nothing but NotingMachine
    // objects, and it gives null as long as no machine was created.
    NotingMachine* Noting() const { return static_cast<NotingMachine*>(m_machine.get()); }

protected:
    std::shared_ptr<SonarDataMachine> _NewMachine(const std::shared_ptr<SonarInfo>& sonar) override
    {
        return std::make_shared<NotingMachine>(sonar, nullptr);
    }
};

class FWDRules : public ::testing::Test {
protected:
    void SetUp() override { SetSonarBuilderFactory(nullptr); }
    void TearDown() override
    {
        // Tests that work on static functions only never call Make, so veduru may be null here.
        if (veduru)
            veduru->Disconnect();
        veduru.reset();
    }
    // Call this first in a test that uses veduru. The signals are connected before any machine
    // exists, so the hints of its creation are caught too. Bits are written in decimal: 0x10
    // becomes "FWD 16".
    void Make()
    {
        veduru = std::make_shared<RulesFWD>(NewProtege(4));
        QObject::connect(veduru.get(), &IVeduruSignals::FWDChanged, &context,
                         [this](FWDHint h) { lines << QStringLiteral("FWD %1").arg(h.bits); });
        QObject::connect(veduru.get(), &IVeduruSignals::TXChanged, &context,
                         [this](TXHint h) { lines << QStringLiteral("TX %1").arg(h.bits); });
        QObject::connect(veduru.get(), &IVeduruSignals::DetectionChanged, &context,
                         [this](DetectionHint h) { lines << QStringLiteral("Detection %1").arg(h.bits); });
    }

    QObject context;
    std::shared_ptr<RulesFWD> veduru;
    QStringList lines;
};

// The actions in list order, run on a machine that notes them.
QStringList RunActions(const std::list<FWDVeduru::StartUpAction>& actions, NotingMachine& m)
{
    for (const auto& a : actions)
        a(&m);
    // The returned copy is made before the lock is released.
    QMutexLocker lock(&m.mutex);
    return m.calls;
}

// Whole lists are compared, so a changed order fails as well as a missing call. The port has to be
// set before the server is switched on.
TEST_F(FWDRules, StartUpActionsFollowTheHeadsRole)
{
    struct Case {
        int privilege;
        size_t unlinked;
        QStringList expected;
    };
    const QStringList tail = {"AutoStartPlaying", "S7kServerSetPort(7001)", "S7kServerOn(1)"};
    // Privilege 0 gets mode 2,2 whatever the unlinked count. Privilege 1 gets 4,4 with one
    // unlinked head and no mode call with none, which leaves just the common tail.
    const std::vector<Case> cases = {
        {0, 0, QStringList{"SetPingAndTriggerMode(2,2)"} + tail},
        {0, 2, QStringList{"SetPingAndTriggerMode(2,2)"} + tail},
        {1, 1, QStringList{"SetPingAndTriggerMode(4,4)"} + tail},
        {1, 0, tail},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, since the noted calls would otherwise add up from one
        // case to the next.
        NotingMachine m(FWDHeadInfo("127.0.0.1", "1234", c.privilege), nullptr);
        EXPECT_EQ(RunActions(FWDVeduru::StartUpActions(c.privilege, c.unlinked, 7001), m), c.expected)
            << "privilege " << c.privilege << ", unlinked " << c.unlinked;
    }
}

TEST_F(FWDRules, WaterColumnValuesFromTheNewestRecord)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float centre, bandwidth;
        double start, stop;
    };
    // The edges are centre minus and plus half the absolute bandwidth, in thousands: 400000 with
    // -80000 gives 360 and 440, the same as with +80000. In the third case 300000 - 15000.5 gives
    // 284.9995, which a float can't hold exactly, so the expected value is rounded to float in the
    // same way before the exact comparison.
    for (const Case& c : std::vector<Case>{{400000.0f, -80000.0f, 360.0, 440.0},
                                           {400000.0f, 80000.0f, 360.0, 440.0},
                                           {300000.0f, 30001.0f, double(float(284.9995)), double(float(315.0005))}}) {
        ProcessedWaterColData r;
        r.frequency = c.centre;
        r.bandwidth = c.bandwidth;
        WedgeImageInfo w;
        FWDVeduru::ApplyWaterColumn(w, r);
        EXPECT_EQ(w.startFrequency.at(0), c.start) << c.centre << " " << c.bandwidth;
        EXPECT_EQ(w.stopFrequency.at(0), c.stop) << c.centre << " " << c.bandwidth;
        // The sign ignored for the edges is kept in the bandwidth itself.
        EXPECT_EQ(w.bandwidth, double(c.bandwidth));
    }
    ProcessedWaterColData r;
    r.frequency = nan;
    r.bandwidth = 80000.0f;
    r.pulse_length = 0.0005f;  // seconds
    r.ping_number = 17;
    r.time = 1.5e9;
    r.ping_rate = 12.0;
    r.range_resolution = 2.5;
    r.header_values[0] = 1.0f;
    r.header_values[1] = 2.0f;
    r.header_values[2] = 3.0f;
    r.tx_direction = -7.0f;
    WedgeImageInfo w;
    // Set beforehand, so that a call which cleared the flag would show in the last check.
    w.attitudeValid = true;
    FWDVeduru::ApplyWaterColumn(w, r);
    // NaN never equals itself, so both edges are tested with isnan and not with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(w.startFrequency.at(0)) && std::isnan(w.stopFrequency.at(0)));
    // Seconds become microseconds, about 500 here. The product is taken in float on purpose,
    // because a double product could differ in the last digits.
    EXPECT_EQ(w.sweepTime, double(0.0005f * 1000000.0f));
    EXPECT_EQ(w.pingNumber.at(0), 17);
    EXPECT_EQ(w.time.at(0), 1.5e9);
    EXPECT_EQ(w.frameRate, 12.0);
    EXPECT_EQ(w.resolution, 2.5);
    EXPECT_EQ(std::vector<double>({w.roll, w.pitch, w.yaw}), std::vector<double>({1.0, 2.0, 3.0}));
    EXPECT_EQ(w.steeringAngle, -7.0);
    EXPECT_TRUE(w.attitudeValid);  // from the system state only
}

TEST_F(FWDRules, TheMachinesNewestWaterColumnIsShownWithHint16)
{
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
    veduru->_CreateMachine(request);
    NotingMachine* m = veduru->Noting();
    ASSERT_TRUE(m);
    // Without a record nothing is announced.
    emit m->WCReady();
    // Lets a queued handler run first; without this the check below could pass merely because
    // nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(lines.contains("FWD 16"));
    // The signal carries no data and the handler fetches the record through GetWC, so wc must be
    // filled before the signal is emitted.
    m->wc = std::make_shared<ProcessedWaterColData>();
    m->wc->frequency = 400000.0f;
    m->wc->bandwidth = -80000.0f;
    m->wc->ping_number = 5;
    emit m->WCReady();
    QCoreApplication::processEvents();
    EXPECT_EQ(lines.filter("FWD 16").size(), 1);
    const WedgeImageInfo info = veduru->GetDisplaySettings().imageInfo;
    EXPECT_EQ(info.startFrequency.at(0), 360.0);
    EXPECT_EQ(info.stopFrequency.at(0), 440.0);
    EXPECT_EQ(info.pingNumber.at(0), 5);
}

// A transmitter-only setup change refreshes the transmitter and the steering flag alone; all ones
// refreshes the record as well.
TEST_F(FWDRules, SetupMaskTellsWhatIsRefreshed)
{
    Make();
    auto setup = std::make_shared<SonarSetup>();
    setup->SetStopRange(42.0);
    setup->GetSetupData().bandwidth = 123;
    TxSettings tx;
    setup->GetTxSettings(tx);
    tx.beams = 3;
    setup->SetTxSettings(tx);
    veduru->_OnSonarSetupChanged(setup, setup_bits::kBandwidth);
    // The setup already holds 42, but this mask does not cover the record, so the old value stays.
    EXPECT_EQ(veduru->GetFWDState().stopRange, 0.0);
    EXPECT_TRUE(veduru->GetDisplaySettings().imageInfo.showSteeringAngle);
    EXPECT_FALSE(lines.contains("FWD 1"));
    lines.clear();
    veduru->_OnSonarSetupChanged(setup, ~uint64_t(0));
    EXPECT_EQ(veduru->GetFWDState().stopRange, 42.0);
    EXPECT_TRUE(lines.contains("FWD 1"));
    // An unclaimed mask refreshes the record only.
    setup->SetStopRange(43.0);
    lines.clear();
    veduru->_OnSonarSetupChanged(setup, 0x8000000);
    EXPECT_EQ(veduru->GetFWDState().stopRange, 43.0);
    // Comparing the whole list also proves that no transmitter hint was sent.
    EXPECT_EQ(lines, QStringList{"FWD 1"});
}

TEST_F(FWDRules, SystemStateMaskTellsWhatIsRefreshed)
{
    Make();
    auto state = std::make_shared<SystemState>();
    state->SetShowGridMode(2);
    state->SetCompensationSwitch(true);
    veduru->_OnSystemStateChanged(state, state_bits::kPingMode);
    // The state holds 2 by now; the ping mode bit alone must not copy it.
    EXPECT_EQ(veduru->GetFWDState().showGridMode, 0);
    EXPECT_FALSE(lines.contains("Detection 1"));
    veduru->_OnSystemStateChanged(state, ~uint64_t(0));
    EXPECT_EQ(veduru->GetFWDState().showGridMode, 2);
    EXPECT_TRUE(lines.contains("FWD 1") && lines.contains("Detection 1"));
    EXPECT_TRUE(veduru->GetDisplaySettings().imageInfo.attitudeValid);
    EXPECT_TRUE(lines.contains("FWD 16"));
}

TEST_F(FWDRules, ARequestWithOtherThanOneSonarMakesNothing)
{
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
    request->SetSecondary(FWDHeadInfo("127.0.0.2", "1235", 1));
    veduru->_CreateMachine(request);
    // A null request is refused in the same way as one with two sonars.
    veduru->_CreateMachine(nullptr);
    EXPECT_FALSE(veduru->GetMachine());
    EXPECT_TRUE(veduru->GetFWDState().sonarIds.empty());
    EXPECT_FALSE(veduru->GetDetectionSettings().machineCreated);

    // Without a machine every operation is harmless; three of them say so.
    LogCapture log("FWDVeduru");
    IFWD& fwd = *veduru;
    fwd.ChangeLowerFilter(10.0);
    fwd.SetShowGridMode(1);
    fwd.NotifySystemStateChange(0);
    // A start can't succeed without a machine, while a stop has nothing left to do and reports
    // success.
    EXPECT_FALSE(fwd.SetRecording(true));
    EXPECT_TRUE(fwd.SetRecording(false));
    EXPECT_FALSE(veduru->DeleteTag(nullptr));
    EXPECT_TRUE(veduru->GetAllTags().empty());
    veduru->FinishConnection(*FWDHeadInfo("127.0.0.1", "1234", 0));
    veduru->RetrieveLogs();
    veduru->StopPlaying();
    // The shorter text begins the longer one, so the three lines counted below include these two.
    EXPECT_EQ(log.Count("No SonarDataMachine with id: "), 2u);
    EXPECT_EQ(log.Count("No SonarDataMachine"), 3u);
}

}  // namespace
