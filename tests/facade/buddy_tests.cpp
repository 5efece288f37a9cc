// The buddies bound to real sub-facades: the Applanix buddy fills at once, the INS buddy waits for
// its two hints, an unbound or rebound buddy hears nothing of its old target (also when the old
// sub-facade is gone but its emitter lives on), and the bathy buddy's detach and attach.

#include "facade/ApplanixStatusVeduru.h"
#include "facade/ApplanixVeduru.h"
#include "facade/BathyBuddy.h"
#include "facade/INSVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/Buddy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// Stores one entry per delivery, so the size of the list is the number of calls and the entry
// shows which record came.
struct Applanix : ApplanixBuddy {
    void OnApplanixGUIChanged(const ApplanixGUI& gui) override { seen.push_back(gui.firmwareVersion); }
    std::vector<QString> seen;
};
struct Status : ApplanixStatusBuddy {
    void OnApplanixStatusChanged(const ApplanixStatusInfo&) override { ++calls; }
    int calls = 0;
};
// Writes 1 for a connection change and 2 for a status change, so a test can check both the order
// and the number of calls.
struct Ins : INSBuddy {
    void OnINSConnectionChanged(const INSConnectionInfo&) override { events.push_back(1); }
    void OnINSStatusInfoChanged(const INSStatusInfo&) override { events.push_back(2); }
    std::vector<int> events;
};

TEST(Buddies, ApplanixFillsAtOnceAndAnUnboundBuddyHearsNothing)
{
    IVeduruSignals emitter;
    auto veduru = std::make_shared<ApplanixVeduru>(&emitter);
    Applanix buddy;
    buddy.SetVeduru(veduru);
    EXPECT_EQ(buddy.seen, std::vector<QString>{veduru->GetApplanixGUI().firmwareVersion});
    EXPECT_EQ(buddy.GetVeduru(), veduru);
    // Both Applanix records signal through the same emitter signal and differ only in the hint
    // bit, so the buddy has to filter.
    emit emitter.ApplanixChanged(ApplanixHint(ApplanixHint::StatusChanged));
    EXPECT_EQ(buddy.seen.size(), 1u) << "the settings buddy ignores the status bit";
    emit emitter.ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged));
    EXPECT_EQ(buddy.seen.size(), 2u);

    buddy.SetVeduru(nullptr);
    EXPECT_EQ(buddy.seen.size(), 2u) << "binding to nothing only detaches";
    emit emitter.ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged));
    EXPECT_EQ(buddy.seen.size(), 2u);
    EXPECT_FALSE(buddy.GetVeduru());

    Status status;
    auto statusVeduru = std::make_shared<ApplanixStatusVeduru>(&emitter);
    status.SetVeduru(statusVeduru);
    EXPECT_EQ(status.calls, 1);
}

TEST(Buddies, AnOldTargetWhoseEmitterLivesOnIsNotHeardAfterRebinding)
{
    IVeduruSignals first, second;
    Applanix buddy;
    auto a = std::make_shared<ApplanixVeduru>(&first);
    buddy.SetVeduru(a);
    // This was the only owner, so the buddy's empty GetVeduru below shows that it does not keep
    // its target alive.
    a.reset();  // the sub-facade is gone, its emitter is not
    EXPECT_FALSE(buddy.GetVeduru());
    emit first.ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged));
    // One call came from binding, the second from the emission just made. The connection belongs
    // to the emitter, so it still delivers after the sub-facade is gone.
    EXPECT_EQ(buddy.seen.size(), 2u) << "a gone sub-facade gives the default record";
    // The new sub-facade has no other owner and is gone after this statement. What counts is that
    // binding moved the connection from the first emitter to the second.
    buddy.SetVeduru(std::make_shared<ApplanixVeduru>(&second));
    const size_t bound = buddy.seen.size();
    emit first.ApplanixChanged(ApplanixHint(ApplanixHint::GuiChanged));
    EXPECT_EQ(buddy.seen.size(), bound);
}

TEST(Buddies, InsRefreshesOnlyOnItsTwoHints)
{
    IVeduruSignals emitter;
    auto veduru = std::make_shared<INSVeduru>(&emitter);
    Ins buddy;
    buddy.SetVeduru(veduru);
    EXPECT_TRUE(buddy.events.empty()) << "the all-bits call of binding is no refresh";
    // Hint 3 carries the bits of both 1 and 2, yet it delivers nothing: the buddy compares the
    // whole value and does not test single bits. That is also why the all-bits call of binding has
    // no effect.
    for (uint64_t hint : {uint64_t(1), uint64_t(2), uint64_t(3), uint64_t(4)})
        emit emitter.INSChanged(INSHint(hint));
    EXPECT_EQ(buddy.events, (std::vector<int>{1, 2}));
}

// Logs the hooks in order, with the address of the target where one is passed. The address serves
// as identity only and is not followed.
struct Bathy : BathyBuddy<SelectedBathyVeduru> {
    void OnVeduruAttached(std::shared_ptr<SelectedBathyVeduru> v) override { log.push_back({"attached", v.get()}); }
    void OnVeduruDetached(std::shared_ptr<SelectedBathyVeduru> v) override { log.push_back({"detached", v.get()}); }
    void OnBathyStateChanged(BathyState) override { log.push_back({"state", nullptr}); }
    void OnSonarStatusInfoChanged(SonarStatusInfo) override { log.push_back({"status", nullptr}); }
    void OnOptionsChanged(OptionsSettings) override { log.push_back({"options", nullptr}); }
    std::vector<std::pair<std::string, void*>> log;
};

TEST(Buddies, ABathyBuddyRebindsWithDetachAndAttach)
{
    auto a = std::make_shared<SelectedBathyVeduru>();
    auto b = std::make_shared<SelectedBathyVeduru>();
    Bathy buddy;
    buddy.SetVeduru(a);
    buddy.SetVeduru(b);
    using Entry = std::pair<std::string, void*>;
    // The first binding has nothing to detach. On the second, the old target is detached before
    // the new one is attached, so a hook never sees two targets at once.
    EXPECT_EQ(buddy.log, (std::vector<Entry>{{"attached", a.get()}, {"detached", a.get()}, {"attached", b.get()}}));

    // The old target's burst reaches nothing; the new one's reaches the hooks inside the emission.
    buddy.log.clear();
    a->SetVeduru(nullptr);
    EXPECT_TRUE(buddy.log.empty());
    // One emission with two bits calls two hooks, state before status. The cursor hint further
    // down matches no hook of this buddy and leaves no entry.
    emit b->BathyChanged(BathyHint(BathyHint::AllChanged | BathyHint::StatusChanged));
    emit b->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    emit b->BathyChanged(BathyHint(BathyHint::CursorChanged));
    EXPECT_EQ(buddy.log, (std::vector<Entry>{{"state", nullptr}, {"status", nullptr}, {"options", nullptr}}));

    // A destroyed target leaves the buddy empty and silent.
    buddy.log.clear();
    b.reset();
    EXPECT_FALSE(buddy.GetVeduru());
    // No "detached" entry comes this time, because the previous target no longer exists and there
    // is nothing to pass to the hook.
    buddy.SetVeduru(a);
    EXPECT_EQ(buddy.log, (std::vector<Entry>{{"attached", a.get()}}));
}

TEST(Buddies, TheStatusBuddyDeliversOnTheStatusBitOnlyAndRebindingKeepsOneSetOfConnections)
{
    IVeduruSignals emitter;
    auto veduru = std::make_shared<ApplanixStatusVeduru>(&emitter);
    Status buddy;
    buddy.SetVeduru(veduru);
    ASSERT_EQ(buddy.calls, 1);
    const struct {
        uint64_t bits;
        int delivered;
    } cases[] = {{ApplanixHint::GuiChanged, 0},
                 {ApplanixHint::StatusChanged, 1},
                 {ApplanixHint::GuiChanged | ApplanixHint::StatusChanged, 1}};
    for (const auto& c : cases) {
        // Counting the difference keeps the rows independent. The last row sets both bits and must
        // still deliver once.
        const int before = buddy.calls;
        emit emitter.ApplanixChanged(ApplanixHint(c.bits));
        EXPECT_EQ(buddy.calls - before, c.delivered) << "hint " << c.bits;
    }

    // Binding the same sub-facade again fills once more but does not double the connections.
    buddy.SetVeduru(veduru);
    buddy.SetVeduru(veduru);
    const int bound = buddy.calls;
    // Three calls so far (one from binding, one each from the two hints with the status bit) plus
    // one fill for each of the two repeated bindings.
    EXPECT_EQ(bound, 3 + 2);
    emit emitter.ApplanixChanged(ApplanixHint(ApplanixHint::StatusChanged));
    // After three bindings to the same target, one emission must arrive once; leftover connections
    // would make it two or three.
    EXPECT_EQ(buddy.calls, bound + 1);
}

}  // namespace
