// The selected forward-looking forwarder: unbound answers, the switch burst with the developer
// hint, relays that never double, the shared and split overrides, a head of a pair as the target
// and a target destroyed under it.

#include "facade/MultiFWDVeduru.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/api/GUIProtege.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace zelk_gui_facade;

namespace {

// Fills in the id alone and leaves every other field at the default of GUIProtege, so a mode read
// back later is not chosen here.
std::shared_ptr<GUIProtege> Protege(int id)
{
    auto p = std::make_shared<GUIProtege>();
    p->id = id;
    return p;
}

// A sub-facade without a machine that notes what reaches it.
template <class Base>
class Noted : public Base {
public:
    // The overrides below note the call and do not go on to Base, so an entry in calls stands for
    // one arrival, and a call relayed twice would show as two entries.
    explicit Noted(int id) : Base(Protege(id)) {}
    void ChangePingRate(double rate) override { calls << QStringLiteral("ChangePingRate %1").arg(rate); }
    void ApplyTVG(bool, bool, double, double, double gain) override
    {
        // Of the five arguments only the gain is kept. QString prints a double in its shortest
        // form, so 4.0 is noted as "4".
        calls << QStringLiteral("ApplyTVG %1").arg(gain);
    }
    void SetUnitSystem(UnitSystem units) override { calls << QStringLiteral("SetUnitSystem %1").arg(int(units)); }
    QStringList calls;

protected:
    // Protected, so the tests cannot call it directly; it is reached through the gain setter of
    // the IFWD side, where SetGain(7.0) ends as "SetHeadGain 7".
    void SetHeadGain(double gain) override { calls << QStringLiteral("SetHeadGain %1").arg(gain); }
};
using NotedFWD = Noted<FWDVeduru>;

// Every change signal of the object as "<signal> <hint>", in order.
class SignalLog : public QObject {
public:
    // The log is the context object of the connections, so they end with it. Sender and log live
    // in the same thread, so a line is added while the emit is still running and no event loop is
    // needed before reading lines.
    explicit SignalLog(IVeduruSignals* o)
    {
        // Makes one slot for each signal name. The name is kept as a bare pointer, which holds
        // because the callers pass string literals.
        auto add = [this](const char* name) {
            return [this, name](HintWord h) { lines << QStringLiteral("%1 %2").arg(name).arg(h.bits); };
        };
        connect(o, &IVeduruSignals::FWDChanged, this, add("FWD"));
        connect(o, &IVeduruSignals::TVGChanged, this, add("TVG"));
        connect(o, &IVeduruSignals::TXChanged, this, add("TX"));
        connect(o, &IVeduruSignals::SideLobeChanged, this, add("SideLobe"));
        connect(o, &IVeduruSignals::DetectionChanged, this, add("Detection"));
        connect(o, &IVeduruSignals::DeveloperChanged, this, add("Developer"));
        connect(o, &IVeduruSignals::PredefinedChanged, this, add("Predefined"));
        connect(o, &IVeduruSignals::TimeTraceChanged, this, add("TimeTrace"));
        connect(o, &IVeduruSignals::OptionsChanged, this, add("Options"));
    }
    QStringList lines;
};

// Lists are compared in full and in order, so a missing signal, a doubled one or a changed
// sequence in the switch all fail the comparison.
const QStringList kBurst = {"FWD 1",         "TVG 1",        "TX 1",          "SideLobe 1", "Detection 1",
                            "Developer 1",   "Predefined 1", "TimeTrace 1",   "Options 1"};

TEST(SelectedFWDVeduru, UnboundAnswersDefaultsAndChangesNothing)
{
    SelectedFWDVeduru selected;
    SignalLog log(&selected);
    // SetGain exists on both the IFWD and the TVG side with different effects, so the calls below
    // go through a reference of the wanted base.
    IFWD& fwd = selected;
    EXPECT_FALSE(fwd.SetRecording(true));
    EXPECT_FALSE(selected.DeleteTag(nullptr));
    // The unbound ping number is the largest 64-bit value, which keeps it apart from a ping
    // numbered 0.
    EXPECT_EQ(selected.GetCurrentPingTime(), ZELK_PING_TIME(0.0, ~uint64_t(0)));
    EXPECT_TRUE(selected.GetAllTags().empty());
    // Two answers for the same unbound state: this getter gives 0, while the protege record below
    // carries -1.
    EXPECT_EQ(selected.GetProtegeId(), 0);
    EXPECT_FALSE(selected.GetSideLobeSettings().enabled || selected.GetSideLobeSettings().active);
    EXPECT_TRUE(selected.GetFWDState().sonarIds.empty());
    EXPECT_TRUE(selected.GetOptions().colorMap.isEmpty());
    const auto protege = selected.GetProtege();
    EXPECT_EQ(protege->id, -1);
    EXPECT_EQ(protege->mode, Bathy);
    EXPECT_TRUE(protege->showSettingsDock);
    EXPECT_FALSE(protege->showTimeTraceDock || protege->systemStateFlag || protege->poppedOut);
    // The first record is still held here, so its address cannot be reused and unequal pointers do
    // mean a second object.
    EXPECT_NE(selected.GetProtege(), protege);

    // Without a target these setters have to return quietly: no crash, and no signal that would
    // make a panel read its values again.
    fwd.ChangeLowerFilter(20.0);
    fwd.SetGain(3.0);
    static_cast<TVGVeduru&>(selected).SetGain(3.0);
    selected.EnableTimeTrace(true);
    selected.SetMsbMode(2);
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(", ").toStdString();
    selected.RequestPredefinedDialog();
    EXPECT_EQ(log.lines, QStringList{"Predefined 2"});
}

TEST(SelectedFWDVeduru, SwitchingBurstsAndRelaysOnlyTheSelected)
{
    SelectedFWDVeduru selected;
    auto a = std::make_shared<NotedFWD>(5);
    auto b = std::make_shared<NotedFWD>(6);
    SignalLog log(&selected);
    selected.SetVeduru(a);
    selected.SetVeduru(a);  // again: the burst again, the relays still single
    EXPECT_EQ(log.lines, kBurst + kBurst);
    EXPECT_EQ(selected.GetProtegeId(), 5);
    // Pointers are compared: a bound forwarder hands out the sub-facade's own record, not a copy,
    // unlike the fresh one it makes when unbound.
    EXPECT_EQ(selected.GetProtege(), a->GetProtege());
    EXPECT_EQ(selected.GetProtege()->mode, FWD);

    log.lines.clear();
    // SetVeduru(a) ran twice above. Had the second call added its connections to the first ones,
    // "FWD 8" would appear twice.
    a->SetCursorInfo(CursorInfo());  // FWDChanged 8
    // Developer is part of the switch burst, yet a later change on the sub-facade does not pass
    // through.
    emit a->DeveloperChanged(DeveloperHint(1));  // not relayed
    emit b->FWDChanged(FWDHint(1));              // not selected
    EXPECT_EQ(log.lines, QStringList{"FWD 8"});

    selected.SetVeduru(b);
    // The switch to b has just logged its own burst; it is cleared so that what follows can come
    // only from a.
    log.lines.clear();
    emit a->FWDChanged(FWDHint(1));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(selected.GetProtegeId(), 6);
}

TEST(SelectedFWDVeduru, SharedAndSplitOverridesReachTheSubFacadeOnce)
{
    SelectedFWDVeduru selected;
    auto v = std::make_shared<NotedFWD>(5);
    selected.SetVeduru(v);
    // The TX side's SetPingRate and the IFWD side's ChangePingRate meet in one override of the
    // sub-facade, so the values 4 and 6 are both noted as ChangePingRate.
    static_cast<TXVeduru&>(selected).SetPingRate(4.0);
    static_cast<IFWD&>(selected).ChangePingRate(6.0);
    static_cast<IFWD&>(selected).SetGain(7.0);   // the head's gain
    static_cast<OptionsVeduru&>(selected).SetUnitSystem(UnitSystem(1));
    // Leaves no entry: five calls are made on the forwarder and four are expected in the list.
    selected.ApplyTVG(true, true, 1.0, 2.0, 99.0);  // empty here
    EXPECT_EQ(v->calls, (QStringList{"ChangePingRate 4", "ChangePingRate 6", "SetHeadGain 7", "SetUnitSystem 1"}));
    // The TVG panel's gain is the TVG part's own: its curve is applied by the sub-facade.
    v->calls.clear();
    static_cast<TVGVeduru&>(selected).SetGain(2.0);
    // Asserted before front() is used, which must not be called on an empty list. Just the prefix
    // is compared, so the gain that reaches the curve is left open.
    ASSERT_EQ(v->calls.size(), 1);
    EXPECT_TRUE(v->calls.front().startsWith("ApplyTVG ")) << v->calls.front().toStdString();
}

TEST(SelectedFWDVeduru, AHeadOfAPairServesItselfAndAGoneTargetUnbinds)
{
    SelectedFWDVeduru selected;
    auto head = std::make_shared<Noted<MultiFWDVeduru>>(8);
    head->SetRangeOffset(1.0);
    selected.SetVeduru(head);
    EXPECT_EQ(selected.GetFWDState().stopRange, 1.0);  // the pair head's own record
    static_cast<TXVeduru&>(selected).SetPingRate(2.0);
    EXPECT_EQ(head->calls, QStringList{"ChangePingRate 2"});

    // Attached after the binding, so the switch burst is not in it and a line could come only from
    // the target's end.
    SignalLog log(&selected);
    // This destroys the head only because the forwarder holds no owning reference. If it held one,
    // the id would still read 8 below.
    head.reset();
    EXPECT_EQ(selected.GetProtege()->id, -1);
    EXPECT_EQ(selected.GetProtegeId(), 0);
    EXPECT_FALSE(static_cast<IFWD&>(selected).SetRecording(true));
    EXPECT_TRUE(log.lines.isEmpty());
}

}  // namespace
