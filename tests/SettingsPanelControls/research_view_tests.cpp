// The research panel against the recording stand-in of the selected bathymetric facade: the
// amplitude/phase blend in percent against the head's 0 to 65535, and the flyer filter's three
// parameters, which always travel together.

#include "BathyPanelFixture.h"

#include "SettingsPanelControls/BathyPanelsCreator.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/ResearchView.h"
#include "SettingsPanelControls/ViewField.h"

using namespace zelk_gui_facade;

namespace {

// Feeds the research panel a BathyState and compares the calls it makes back as text. Show pushes
// a state in, after which the sliders are read; TypeValue edits a slider the way an operator
// would. Edits within a test build on the values earlier ones left, so their order matters. The
// last test makes the view, algorithm and research panels through their creator functions and
// announces one state to all three.
class ResearchViewTest : public BathyPanelFixture<ResearchView> {
protected:
    static BathyState Connected()
    {
        BathyState s;
        s.controlsEnabled = true;
        s.ampPhase = 32768;
        s.groupSize = 7;
        s.colinearityLimit = 150;
        s.intensityLimit = 300;
        return s;
    }
};

const char* const kControls[] = {"apmpPhaseControl", "intensityControl", "colinearityControl", "groupSizeControl"};

TEST_F(ResearchViewTest, ShowsTheStateOnlyWhileConnected)
{
    for (const char* control : kControls)
        EXPECT_FALSE(Usable(control)) << control;
    Show(Connected());
    for (const char* control : kControls)
        EXPECT_TRUE(Usable(control)) << control;
    EXPECT_EQ(Slider("groupSizeControl")->GetValue(), 7);
    EXPECT_EQ(Slider("colinearityControl")->GetValue(), 150);
    EXPECT_EQ(Slider("intensityControl")->GetValue(), 300);
    EXPECT_EQ(Slider("groupSizeControl")->GetMaximum(), 1024);
    EXPECT_EQ(SpinOf(Slider("colinearityControl"))->suffix(), " ‰");

    // The shown percentage is stored * 100 / 65535, rounded to the nearest whole number. 655 gives
    // 0.9995 and shows 1, and 32767 gives 49.999 and shows 50; cutting off the fraction would show
    // 0 and 49.
    const struct {
        int32_t stored;
        int shown;
    } blends[] = {{32768, 50}, {655, 1}, {65535, 100}, {0, 0}, {32767, 50}};
    for (const auto& b : blends) {
        BathyState s = Connected();
        s.ampPhase = b.stored;
        Show(s);
        EXPECT_EQ(Slider("apmpPhaseControl")->GetIntValue(), b.shown) << b.stored;
    }
    BathyState off = Connected();
    off.controlsEnabled = false;
    Show(off);
    for (const char* control : kControls)
        EXPECT_FALSE(Usable(control)) << control;
    EXPECT_EQ(std::string(researchPanelKey), "research");
    EXPECT_EQ(std::string(researchPanelTitle), "Research");
}

TEST_F(ResearchViewTest, BlendPercentRoundsHalvesUp)
{
    Show(Connected());
    // The way back is percent * 65535 / 100: 1 gives 655.35 and sends 655, while 50 gives exactly
    // 32767.5 and must send 32768.
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {{"100", "SetBathyAmpPhase(65535)"}, {"1", "SetBathyAmpPhase(655)"}, {"50", "SetBathyAmpPhase(32768)"}};
    for (const auto& c : cases) {
        TypeValue(Slider("apmpPhaseControl"), c.typed);
        EXPECT_EQ(SentOnce(1), c.sent) << c.typed;
    }
}

TEST_F(ResearchViewTest, FlyerParametersTravelTogetherInTheirOrder)
{
    Show(Connected());
    // Group size, distance limit, SNR threshold: distinct values, so the order shows.
    TypeValue(Slider("colinearityControl"), "20");
    EXPECT_EQ(SentOnce(1), "ChangeStatThreshold(7, 20, 300)");
    // No new state is shown between the edits, so the 20 in this call proves that the earlier edit
    // is kept and not replaced by the 150 first shown.
    TypeValue(Slider("intensityControl"), "450");
    EXPECT_EQ(SentOnce(1), "ChangeStatThreshold(7, 20, 450)");
    TypeValue(Slider("groupSizeControl"), "12");
    EXPECT_EQ(SentOnce(1), "ChangeStatThreshold(12, 20, 450)");

    // Gone facade: nothing is called, nothing breaks.
    std::weak_ptr<panel_doubles::RecordingBathy> gone = facade->bathy;
    facade.reset();
    ASSERT_TRUE(gone.expired());
    TypeValue(Slider("groupSizeControl"), "13");
    EXPECT_EQ(Slider("groupSizeControl")->GetIntValue(), 13);
}

// The factory's road: each panel made bound, following its facade from the first change on.
TEST(BathyPanelsCreator, MakesTheThreePanelsBound)
{
    auto facade = std::make_shared<panel_doubles::BathyPanelFacade>();
    const std::unique_ptr<ViewField> view = CreateViewField(facade);
    const std::unique_ptr<AlgorithmView> algorithm = CreateAlgorithmView(facade);
    const std::unique_ptr<ResearchView> research = CreateResearchView(facade);
    auto usable = [](QWidget* panel, const char* name) {
        return panel->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled();
    };
    EXPECT_FALSE(usable(view.get(), "swathControl"));
    BathyState s;
    s.controlsEnabled = true;
    facade->bathy->Announce(s);
    EXPECT_TRUE(usable(view.get(), "swathControl"));
    EXPECT_TRUE(usable(algorithm.get(), "adaptiveGatesControl"));
    EXPECT_TRUE(usable(research.get(), "groupSizeControl"));
    // Filling the controls from a state must not count as an edit, or each refresh would send
    // values back to the head.
    EXPECT_EQ(facade->log.Take(), "");
}

}  // namespace
