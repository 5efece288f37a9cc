// The TVG panel against the real TVG part (pivot rule included) whose applied values come back
// as the next state: rows enabled by the state's switches, what "Apply TVG" and the sliders
// send, the static gain the pivot rule gives, and absorption per mile in imperial units.

#include "FWDPanelFixture.h"

#include "SettingsPanelControls/TVGControlPanel.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

using namespace zelk_gui_facade;

namespace {

class TVGPanelTest : public PanelFixture<TVGControlPanel, panel_doubles::TVGPanelFacade> {
protected:
    void Show(const TVGSettings& t)
    {
        facade->tvg->Announce(t);
        EXPECT_EQ(Sent(), "") << "the refresh sent commands";
    }
    // A click on the check box's indicator (the box fills its column).
    void ClickBox()
    {
        QCheckBox* box = Box("useTvgDisplay");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    static TVGSettings State(bool display, bool data, bool metric = true)
    {
        TVGSettings t;
        t.enabled = false;  // the panel does not look at it
        t.metric = metric;
        t.display = display;
        t.data = data;
        t.spreading = 20;
        t.absorption = 60;
        t.gain = 0;
        return t;
    }
};

const char* const kTvgValueRows[] = {"label_5", "staticGain", "label", "spreadingSlider", "label_2", "absorptionSlider"};

TEST_F(TVGPanelTest, ApplyTVGSwitchesTheValueRowsButNotItself)
{
    EXPECT_EQ(std::string(tvgPanelKey), "tvg_control");
    EXPECT_EQ(std::string(tvgPanelTitle), "TVG Controls");
    EXPECT_EQ(Get<QLabel>("label_3")->toolTip(), "Removes Sonar TVG and\nApplies Topside TVG");
    const struct {
        bool display, data, rows;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& c : cases) {
        Show(State(c.display, c.data));
        EXPECT_TRUE(panel->isEnabled());
        EXPECT_TRUE(Usable("useTvgDisplay"));
        EXPECT_TRUE(Usable("label_3"));
        EXPECT_EQ(Box("useTvgDisplay")->isChecked(), c.display);
        for (const char* row : kTvgValueRows)
            EXPECT_EQ(Usable(row), c.rows) << row << " display " << c.display << " data " << c.data;
    }
}

TEST_F(TVGPanelTest, CheckingApplyTVGSendsBothSwitchesWithTheShownValues)
{
    Show(State(false, false));
    ClickBox();
    // Spreading and absorption unchanged: the pivot rule keeps the gain.
    EXPECT_EQ(Sent(), "ApplyTVG(1, 1, 20, 60, 0)");
    for (const char* row : kTvgValueRows)
        EXPECT_TRUE(Usable(row)) << row << " after the answer";
}

TEST_F(TVGPanelTest, SpreadingChangeShowsTheGainOfThePivotRule)
{
    Show(State(true, true));
    TypeValue(Slider("spreadingSlider"), QStringLiteral("30"));
    // 0 - log10(15) * (30 - 20) = -11.76, rounded.
    EXPECT_EQ(Sent(), "ApplyTVG(1, 1, 30, 60, -12)");
    EXPECT_EQ(Slider("staticGain")->GetValue(), -12);
    EXPECT_EQ(Slider("spreadingSlider")->GetValue(), 30);
}

TEST_F(TVGPanelTest, ImperialAbsorptionIsShownPerMileAndSentPerKilometre)
{
    Show(State(true, true, false));
    EditableDoubleSlider* absorption = Slider("absorptionSlider");
    EXPECT_EQ(SpinOf(absorption)->suffix(), " dB/mi");
    EXPECT_EQ(absorption->GetValue(), 97);  // 60 * 1.609344, no decimals
    EXPECT_EQ(absorption->GetMaximum(), 321);  // 321.87 dB/mi: the last whole one within 200 dB/km

    // A value beyond the per-kilometre limit is not clamped to it.
    TVGSettings high = State(true, true, false);
    high.absorption = 150;
    Show(high);
    EXPECT_EQ(absorption->GetValue(), 241);

    TypeValue(absorption, QStringLiteral("100"));
    EXPECT_EQ(facade->log.calls.size(), 1);
    Sent();
    EXPECT_DOUBLE_EQ(facade->tvg->lastAbsorption, 100 / 1.609344);

    TVGSettings metric = State(true, true, true);
    Show(metric);
    EXPECT_EQ(SpinOf(absorption)->suffix(), " dB/km");
    EXPECT_EQ(absorption->GetMaximum(), 200);
    EXPECT_EQ(absorption->GetValue(), 60);
}

TEST_F(TVGPanelTest, StaticGainSendsAtEveryStep)
{
    Show(State(true, true));
    EditableDoubleSlider* gain = Slider("staticGain");
    StepUp(gain);
    StepUp(gain);
    // SetGain applies the gain as shown, the new reference of the pivot rule.
    EXPECT_EQ(Sent(), "ApplyTVG(1, 1, 20, 60, 1) | ApplyTVG(1, 1, 20, 60, 2)");
    TypeValue(Slider("spreadingSlider"), QStringLiteral("30"));
    EXPECT_EQ(Sent(), "ApplyTVG(1, 1, 30, 60, -10)");
}

TEST_F(TVGPanelTest, NoTVGPartNoCallsAndNoRefresh)
{
    Show(State(true, true));
    auto tvg = facade->tvg;
    facade->tvg.reset();
    panel->SetVeduru(facade);  // GetTVG now gives none
    tvg->Announce(State(false, false));
    EXPECT_TRUE(Box("useTvgDisplay")->isChecked()) << "a part no longer bound refreshed the panel";
    ClickBox();
    EXPECT_EQ(Sent(), "");
}

}  // namespace
