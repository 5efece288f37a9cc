// The ping-mode button: its menu, what each choice emits, the typed rate and its range, and the
// text of a mode set from outside.
#include "CustomControls/MenuPushButton.h"

#include "GuiApplication.h"
#include "MenuDriver.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a real MenuPushButton through its popup menu and checks what its Selected signal carries.
// Each test gets a fresh control with fixed rates of 1, 2, 5 and 10 Hz, a typed range of 1 to 100,
// and a spy on Selected. Entries are reached by their visible text through ChooseFromMenu, and a
// typed rate goes through TypeRate, which builds on it. The spy accumulates signals, so a test
// that makes several choices clears it in between. The last test leaves the fixture aside and
// checks IntegerAction alone.
class MenuPushButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        // QSignalSpy stores signal arguments as QVariant, so the type is registered before the spy
        // exists; the tests then read it back with value<PingMode>().
        qRegisterMetaType<PingMode>("PingMode");
        control = std::make_unique<MenuPushButton>();
        // Rates and limits go in before BuildMenu, because the menu test expects them in the
        // entries and in the tool tip of the edit.
        control->SetFixedValues({1, 2, 5, 10});
        control->SetCustomMinimum(1);
        control->SetCustomMaximum(100);
        control->BuildMenu();
        control->show();
        QApplication::setActiveWindow(control.get());
        button = control->findChild<QPushButton*>();
        // A fatal failure here makes gtest skip the test body, so no test goes on to use a null
        // button or menu.
        ASSERT_TRUE(button && button->menu());
        selected = std::make_unique<QSignalSpy>(control.get(), &MenuPushButton::Selected);
    }
    // Opens Fixed > Edit, types the text into the edit and presses Enter.
    bool TypeRate(const QString& text)
    {
        return ChooseFromMenu(button, {"Fixed", "Edit"}, [&](QMenu* edit) {
            auto* line = edit->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            line->clear();
            QTest::keyClicks(line, text);
            QTest::keyClick(line, Qt::Key_Return);
            // Read inside the callback, straight after Enter, so it tells what the key press
            // closed and not what happens once the callback has returned.
            menuClosedByEnter = !edit->isVisible() && !button->menu()->isVisible();
        });
    }

    // Declared before the spy and therefore destroyed after it; the raw button pointer belongs to
    // this control.
    std::unique_ptr<MenuPushButton> control;
    QPushButton* button = nullptr;
    std::unique_ptr<QSignalSpy> selected;
    bool menuClosedByEnter = false;
};

TEST_F(MenuPushButtonTest, MenuHoldsTheFixedRatesWithEditThenTheThreeModes)
{
    QMenu* menu = button->menu();
    EXPECT_EQ(EntryTexts(menu), (QStringList{"Fixed", "Full Range", "Adaptive", "Ext. Trigger"}));
    QMenu* fixed = menu->actions().value(0)->menu();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(EntryTexts(fixed), (QStringList{"1 Hz", "2 Hz", "5 Hz", "10 Hz", "Edit"}));
    auto* edit = fixed->actions().last()->menu()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->toolTip(), "1 - 100 Hz");
}

TEST_F(MenuPushButtonTest, EachChoiceEmitsItsModeAndRate)
{
    const struct {
        QStringList path;
        int mode;
        // The modes other than Fixed have no rate of their own and send -1.
        double rate;
    } cases[] = {
        {{"Fixed", "5 Hz"}, 1, 5.0},
        {{"Fixed", "10 Hz"}, 1, 10.0},
        {{"Full Range"}, 2, -1.0},
        {{"Adaptive"}, 3, -1.0},
        {{"Ext. Trigger"}, 4, -1.0},
    };
    for (const auto& c : cases) {
        selected->clear();
        ASSERT_TRUE(ChooseFromMenu(button, c.path)) << c.path.join(" > ").toStdString();
        ASSERT_EQ(selected->count(), 1) << c.path.join(" > ").toStdString();
        EXPECT_EQ(selected->at(0).at(0).value<PingMode>(), PingMode(c.mode));
        EXPECT_EQ(selected->at(0).at(1).toDouble(), c.rate);
        // A popup left open would also get in the way of the next case, which starts again from
        // the button.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(MenuPushButtonTest, TypedRateWithinTheRangeIsSentOnEnterOnly)
{
    ASSERT_TRUE(TypeRate("12.5"));
    ASSERT_EQ(selected->count(), 1);
    EXPECT_EQ(selected->at(0).at(0).value<PingMode>(), PingModeFixed);
    EXPECT_EQ(selected->at(0).at(1).toDouble(), 12.5);
    EXPECT_TRUE(menuClosedByEnter);

    // Outside 1 to 100: no acceptable input, Enter emits nothing.
    selected->clear();
    ASSERT_TRUE(TypeRate("150"));
    EXPECT_EQ(selected->count(), 0);
    // Opening the menu again and leaving it over an earlier rate sends nothing either.
    ASSERT_TRUE(TypeRate("20"));
    ASSERT_EQ(selected->count(), 1);
    selected->clear();
    ASSERT_TRUE(ChooseFromMenu(button, {"Fixed", "Edit"}, [](QMenu*) {}));
    EXPECT_EQ(selected->count(), 0);
}

TEST_F(MenuPushButtonTest, SelectionSetsTheTextAndEmitsNothing)
{
    const struct {
        int mode;
        double value;
        const char* text;
    } cases[] = {
        {1, 12.5, "Fixed: 12.5 Hz"}, {1, 15.0, "Fixed: 15 Hz"}, {2, -1, "Full Range"},
        {3, -1, "Adaptive"},         {4, -1, "Ext. Trigger"},   {0, -1, ""},
        {7, 3, ""},
    };
    // A whole rate is shown without decimals (15.0 gives "Fixed: 15 Hz"), and a mode without a
    // name, such as 0 or 7, clears the text even when a value comes with it.
    for (const auto& c : cases) {
        control->SetSelection(PingMode(c.mode), c.value);
        EXPECT_EQ(button->text(), c.text) << c.mode;
    }
    EXPECT_EQ(selected->count(), 0);
}

TEST(IntegerActionTest, TextCarriesTheSuffixAndTriggerTheInteger)
{
    EnsureGuiApplication();
    // Outlives both actions, which are declared later; they are destroyed first and leave its
    // child list, so nothing is deleted twice.
    QObject parent;
    IntegerAction plain(7, &parent, QString());
    IntegerAction rate(50, &parent, QStringLiteral("Hz"));
    EXPECT_EQ(plain.text(), "7");
    EXPECT_EQ(rate.text(), "50 Hz");
    // This signal carries the integer first and the checked flag second, unlike
    // QAction::triggered, which has the flag alone.
    QSignalSpy spy(&rate, &IntegerAction::triggered);
    rate.trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 50);
    EXPECT_FALSE(spy.at(0).at(1).toBool());
}

}  // namespace
