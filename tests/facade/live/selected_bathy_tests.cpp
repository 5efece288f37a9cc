// The selected-bathy forwarder: unbound answers, the switch burst, relays that never double,
// the shared overrides reaching the sub-facade once, and a target destroyed under it.

#include "facade/BathyVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/GUIProtege.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace zelk_gui_facade;

namespace {

// A sub-facade without machines that notes what reaches it.
class NotedBathy : public BathyVeduru {
public:
    explicit NotedBathy(int id) : BathyVeduru(Protege(id), nullptr) {}
    static std::shared_ptr<GUIProtege> Protege(int id)
    {
        auto p = std::make_shared<GUIProtege>();
        p->id = id;
        return p;
    }
    void ChangeUnitSystem(UnitSystem units) override { calls << QStringLiteral("ChangeUnitSystem %1").arg(int(units)); }
    void SetMatchFilter(bool on) override { calls << QStringLiteral("SetMatchFilter %1").arg(on); }
    void ApplyTVG(bool, bool, double, double, double gain) override { calls << QStringLiteral("ApplyTVG %1").arg(gain); }
    QStringList calls;
};

// Every change signal of the object as "<signal> <hint>", in order.
class SignalLog : public QObject {
public:
    explicit SignalLog(IVeduruSignals* o)
    {
        auto add = [this](const char* name) { return [this, name](HintWord h) { lines << QStringLiteral("%1 %2").arg(name).arg(h.bits); }; };
        connect(o, &IVeduruSignals::BathyChanged, this, add("Bathy"));
        connect(o, &IVeduruSignals::TVGChanged, this, add("TVG"));
        connect(o, &IVeduruSignals::TXChanged, this, add("TX"));
        connect(o, &IVeduruSignals::DeveloperChanged, this, add("Developer"));
        connect(o, &IVeduruSignals::PredefinedChanged, this, add("Predefined"));
        connect(o, &IVeduruSignals::INSChanged, this, add("INS"));
        connect(o, &IVeduruSignals::ApplanixChanged, this, add("Applanix"));
        connect(o, &IVeduruSignals::TimeTraceChanged, this, add("TimeTrace"));
        connect(o, &IVeduruSignals::OptionsChanged, this, add("Options"));
        connect(o, &IVeduruSignals::NTRIPChanged, this, add("NTRIP"));
    }
    QStringList lines;
};

const QStringList kBurst = {"Bathy 1",      "Bathy 128",  "TVG 1",       "TX 1",      "Developer 1", "Predefined 1",
                            "INS 1",        "Applanix 1", "TimeTrace 1", "Options 1", "NTRIP 511"};

TEST(SelectedBathyVeduru, UnboundAnswersDefaultsAndChangesNothing)
{
    SelectedBathyVeduru selected;
    SignalLog log(&selected);
    EXPECT_EQ(selected.GetRecordingTimeRemaining(), 0.0);
    EXPECT_FALSE(selected.SetRecording(true, RecordingInfo()));
    EXPECT_FALSE(selected.GetBathyState().recording);
    EXPECT_EQ(selected.GetBathyState().msbDisplayedData, 1);
    const TXState tx = selected.GetTXState();
    ASSERT_EQ(tx.msbModes.size(), 1u);
    EXPECT_EQ(tx.msbModes.front(), std::make_pair(QStringLiteral("190-370 kHz"), 2));
    EXPECT_TRUE(selected.GetOptions().colorMap.isEmpty());
    const auto protege = selected.GetProtege();
    EXPECT_EQ(protege->id, -1);
    EXPECT_TRUE(protege->showSettingsDock);
    EXPECT_FALSE(protege->showTimeTraceDock || protege->systemStateFlag || protege->poppedOut);
    EXPECT_NE(selected.GetProtege(), protege);  // a new one on each call

    selected.SetProtegeFlag(true);
    selected.SetGain(3.0);
    selected.EnableTimeTrace(true);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(", ").toStdString();
    // The dialog request is the forwarder's own, also unbound.
    selected.RequestPredefinedDialog();
    EXPECT_EQ(log.lines, QStringList{"Predefined 2"});
}

TEST(SelectedBathyVeduru, RelaysTheSelectedSubFacadeOnlyAndOnce)
{
    SelectedBathyVeduru selected;
    SignalLog log(&selected);
    auto first = std::make_shared<NotedBathy>(3);
    auto second = std::make_shared<NotedBathy>(4);

    selected.SetVeduru(first);
    selected.SetVeduru(first);
    EXPECT_EQ(log.lines, kBurst + kBurst);
    EXPECT_EQ(selected.GetProtege()->id, 3);

    log.lines.clear();
    first->SetProtegeFlag(true);  // emits BathyChanged(1) on the sub-facade
    EXPECT_EQ(log.lines, QStringList{"Bathy 1"});
    EXPECT_TRUE(selected.GetProtege()->poppedOut);

    selected.SetVeduru(second);
    log.lines.clear();
    first->SetProtegeFlag(false);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(", ").toStdString();

    // The shared overrides reach the sub-facade's bathy operation once, by either name.
    selected.SetUnitSystem(Imperial);
    selected.ChangeUnitSystem(Metric);
    static_cast<TXVeduru&>(selected).SetMatchFilter(true);
    // The forwarder's own TVG curve is not applied; the sub-facade applies its own.
    selected.ApplyTVG(true, true, 20.0, 40.0, 9.0);
    selected.SetGain(6.0);
    EXPECT_EQ(second->calls, (QStringList{"ChangeUnitSystem 1", "ChangeUnitSystem 0", "SetMatchFilter 1", "ApplyTVG 6"}));
    EXPECT_TRUE(first->calls.isEmpty());

    // Once the selected sub-facade is gone the forwarder is unbound again, silently.
    log.lines.clear();
    second.reset();
    EXPECT_EQ(selected.GetProtege()->id, -1);
    EXPECT_FALSE(selected.SetRecording(true, RecordingInfo()));
    selected.SetProtegeFlag(true);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(", ").toStdString();
}

}  // namespace
