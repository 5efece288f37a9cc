// The view field, algorithm and research panels on a real head: what the operator sets in them
// reaches kestro (read back by a second command client), and what the facade is told shows in
// the panels.

#include "PanelOnKestro.h"

#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/PanelInput.h"
#include "SettingsPanelControls/ResearchView.h"
#include "SettingsPanelControls/ViewField.h"
#include "facade/SelectedBathyVeduru.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace zelk_gui_facade;

namespace {

// Types values into three settings panels and waits until a real head reports them back. A value
// travels from the slider through the facade to the head; the tests then look for it in the reply
// to a separate query client, in the facade's state and in the slider again. Bind comes first in
// each test, and its caller has to check for a fatal failure, because an ASSERT ends only the
// function it stands in. The head answers in its own time, so results are polled with a time
// limit.
class BathyPanelsOnKestro : public PanelOnKestro {
protected:
    void TearDown() override
    {
        // The panels go before the base class closes and releases the facade they are bound to.
        view.reset();
        algorithm.reset();
        research.reset();
        PanelOnKestro::TearDown();
    }
    void Bind()
    {
        Connect(kKestroPartNumber, [&] {
            view = std::make_unique<ViewField>();
            algorithm = std::make_unique<AlgorithmView>();
            research = std::make_unique<ResearchView>();
            for (QWidget* panel : {static_cast<QWidget*>(view.get()), static_cast<QWidget*>(algorithm.get()),
                                   static_cast<QWidget*>(research.get())}) {
                panel->resize(320, 480);
                panel->show();
            }
            view->SetVeduru(veduru);
            algorithm->SetVeduru(veduru);
            research->SetVeduru(veduru);
        });
        // An ASSERT that fails in Connect returns only from Connect. The callback may not have run
        // by then, which would leave the panels null for the waits below.
        if (HasFatalFailure())
            return;
        // The connection being up does not mean that the panels have taken its state, so one
        // control in each of two panels is awaited. The algorithm panel is not; the test that
        // types into it checks its slider first.
        ASSERT_TRUE(WaitUntil([&] { return Slider(view.get(), "lowerDepthControl")->isEnabled(); }, 20000));
        ASSERT_TRUE(WaitUntil([&] { return Slider(research.get(), "colinearityControl")->isEnabled(); }, 20000));
    }
    static EditableDoubleSlider* Slider(QWidget* panel, const char* name)
    {
        auto* w = panel->findChild<EditableDoubleSlider*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::unique_ptr<ViewField> view;
    std::unique_ptr<AlgorithmView> algorithm;
    std::unique_ptr<ResearchView> research;
};

TEST_F(BathyPanelsOnKestro, GateFlyerLimitAndTiltReachTheHead)
{
    Bind();
    if (HasFatalFailure())
        return;
    auto* range = view->findChild<QRadioButton*>(QStringLiteral("rangeRadioButton"));
    // Clicking a radio button that is already checked changes nothing, so the switch and its wait
    // run only when needed. Gate mode 0 is what the facade reports for range mode.
    if (!range->isChecked()) {
        range->click();
        ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().guiGateMode == 0; }, 20000));
    }

    // The lower gate, typed in range mode: the head's stop range, then shown by the panel.
    QApplication::setActiveWindow(view.get());
    EditableDoubleSlider* lower = Slider(view.get(), "lowerDepthControl");
    // A typed number beyond the maximum could not arrive as typed, so the limit is checked first.
    ASSERT_GE(lower->GetMaximum(), 80);
    TypeValue(lower, "80");
    QString reply;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Sections count from zero, so the third word is compared: a reply that begins "range
            // 0.0 80.0" would pass.
            reply = query.Line("range");
            return reply.startsWith("range ") && reply.section(' ', 2, 2) == "80.0";
        },
        20000))
        << reply.toStdString() << "; sent " << commands.join(" | ").toStdString();
    EXPECT_TRUE(reply.endsWith("# in meter")) << reply.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().gateStop == 80; }, 20000));
    EXPECT_EQ(lower->GetValue(), 80);

    // The flyer distance limit: the second of the head's statistics thresholds.
    QApplication::setActiveWindow(research.get());
    TypeValue(Slider(research.get(), "colinearityControl"), "20");
    // value(1) gives 0 for a list that is too short, so an incomplete reply keeps the wait going
    // instead of failing an index check.
    EXPECT_TRUE(WaitUntil([&] { return query.Ask("stat_threshold").value(1) == 20.0; }, 20000))
        << query.Line("stat_threshold").toStdString() << "; sent " << commands.join(" | ").toStdString();

    // The sonar tilt, with its ERROR line.
    LogCapture log("AlgorithmView");
    QApplication::setActiveWindow(algorithm.get());
    EditableDoubleSlider* tilt = Slider(algorithm.get(), "sonarOrientationControl");
    ASSERT_TRUE(tilt->isEnabled());
    TypeValue(tilt, "10");
    // Only the size of the head's angle is compared, which leaves its sign open; the facade must
    // report plain 10 below.
    EXPECT_TRUE(WaitUntil([&] { return std::abs(query.Ask("set_gate_tilt").value(0)) == 10.0; }, 20000))
        << query.Line("set_gate_tilt").toStdString() << "; sent " << commands.join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().tilt == 10; }, 20000)) << bathy->GetBathyState().tilt;
    EXPECT_EQ(tilt->GetValue(), 10);
    EXPECT_EQ(log.Count("zelk_gui_facade::AlgorithmView::_SonarOrientationChangedMultiMachine mechanism missing "
                        "and/or needs revision!"),
              1u);
}

TEST_F(BathyPanelsOnKestro, SwathSetOnTheFacadeShowsInTheViewField)
{
    Bind();
    if (HasFatalFailure())
        return;
    EditableDoubleSlider* swath = Slider(view.get(), "swathControl");
    // The target has to differ from the value shown, or both waits would pass without any change:
    // a slider at 90 gives 100, and any other value gives 90.
    const double target = swath->GetValue() == 90 ? 100 : 90;
    ASSERT_GE(bathy->GetBathyState().maxOpeningAngle, target);
    // Goes through the facade and not the slider, so this covers the way back, from the head's
    // state to the panel.
    veduru->GetBathy()->ChangeOpeningAngle(target);
    EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().openingAngle == target; }, 20000))
        << bathy->GetBathyState().openingAngle << "; sent " << commands.join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return swath->GetValue() == target; }, 20000)) << swath->GetValue();
}

}  // namespace
