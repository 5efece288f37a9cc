// The gain panel against the recording stand-in of the selected forward-looking facade: the
// state enables the panel and checks automatic gain without sending it back, and a typed gain
// reaches the head's gain setter (not the TVG's) within the slider's limits.

#include "FWDPanelFixture.h"

#include "SettingsPanelControls/GainControlPanel.h"

#include <QSignalSpy>
#include <QSlider>

using namespace zelk_gui_facade;

namespace {

class GainPanelTest : public PanelFixture<GainControlPanel, panel_doubles::FWDPanelFacade> {
protected:
    void Show(const FWDState& s)
    {
        facade->fwd->Announce(s);
        EXPECT_EQ(Sent(), "") << "the refresh sent commands";
    }
    static FWDState Connected(bool autoGain = false, double gain = 10)
    {
        FWDState s;
        s.controlsEnabled = true;
        s.autoGain = autoGain;
        s.gain = gain;
        return s;
    }
};

TEST_F(GainPanelTest, StateEnablesThePanelAndShowsAutomaticGainWithoutSendingIt)
{
    EXPECT_TRUE(panel->isEnabled()) << "enabled until the first state";
    EXPECT_EQ(std::string(gainPanelKey), "gain_controls");
    EXPECT_EQ(std::string(gainPanelTitle), "Gain Controls");

    FWDState off = Connected(true, 20);
    off.controlsEnabled = false;
    Show(off);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_TRUE(Box("autoGainCheckBox")->isChecked());
    EXPECT_EQ(Slider("gainSlider")->GetValue(), 20);

    Show(Connected(false, 30));
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_FALSE(Box("autoGainCheckBox")->isChecked());
    EXPECT_TRUE(Usable("gainSlider")) << "the gain stays usable beside automatic gain";

    QTest::mouseClick(Box("autoGainCheckBox"), Qt::LeftButton);
    EXPECT_EQ(Sent(), "SetAutoGain(1)");
}

TEST_F(GainPanelTest, TypedGainGoesToTheHeadWithinItsLimits)
{
    Show(Connected());
    EditableDoubleSlider* gain = Slider("gainSlider");
    // A number beyond a limit is held to it on Enter: what is shown is what is sent.
    const struct {
        const char* typed;
        double sent;
    } cases[] = {{"35", 35}, {"90", 80}, {"-20", -10}};
    for (const auto& c : cases) {
        TypeValue(gain, QString::fromLatin1(c.typed));
        EXPECT_EQ(SentOnce(1), "SetHeadGain(" + QString::number(c.sent).toStdString() + ")") << c.typed;
        EXPECT_EQ(gain->GetValue(), c.sent) << c.typed;
    }
    // The slider face's far end is the limit.
    gain->SetInputMethod(false);
    QTest::keyClick(gain->findChild<QSlider*>(QStringLiteral("pSlider")), Qt::Key_End);
    EXPECT_EQ(SentOnce(1), "SetHeadGain(80)");
    EXPECT_EQ(gain->GetValue(), 80);
}

TEST_F(GainPanelTest, NothingIsSentOnceTheFacadeIsGone)
{
    Show(Connected());
    facade->fwd.reset();  // the panel held it weakly: it is gone
    QTest::mouseClick(Box("autoGainCheckBox"), Qt::LeftButton);
    QSignalSpy settled(Slider("gainSlider"), &EditableDoubleSlider::ValueChanged);
    TypeValue(Slider("gainSlider"), QStringLiteral("40"));
    ASSERT_TRUE(Eventually([&] { return settled.count() == 1; }));
    EXPECT_EQ(Sent(), "");
}

}  // namespace
