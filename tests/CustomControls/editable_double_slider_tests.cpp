// The editable double slider: its two faces, the value label, allowed values, the special
// text and the debounced settled value.
#include "CustomControls/BigButtonSpinBoxDecorator.h"
#include "CustomControls/EditableDoubleSlider.h"

#include "GuiApplication.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// U+2002, the space with which the control fills up its value label.
const QChar kEnSpace(0x2002);

QString Pad(int n) { return QString(n, kEnSpace); }

// Runs the event loop until the condition holds, for a second at most.
bool Eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 1000); }

// Takes the first argument of each recorded signal, in the order sent, so that a test can compare
// the whole history with a list of numbers.
std::vector<double> Values(const QSignalSpy& spy)
{
    std::vector<double> values;
    for (const QList<QVariant>& args : spy)
        values.push_back(args.at(0).toDouble());
    return values;
}

// Each test gets a fresh control that is shown and active, with its inner widgets at hand and
// spies on its signals. A change made by the user goes out on two paths: AlwaysValueChanged at
// once, and ValueChanged together with IntValueChanged when the timer has run out without further
// changes. Setters take neither path, so tests use them freely to prepare a state and then clear
// the spies before the input they examine.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        control = std::make_unique<EditableDoubleSlider>();
        control->resize(300, 40);
        control->show();
        // Focus and key tests depend on this: a widget gets the keyboard focus only in the active
        // window.
        QApplication::setActiveWindow(control.get());
        slider = control->findChild<QSlider*>("pSlider");
        spin = control->findChild<QDoubleSpinBox*>("pSpinBox");
        label = control->findChild<QLabel*>("pValueLabel");
        // Only direct children are searched, which leaves out timers that belong to the inner
        // widgets. The one found is the timer that delays the settled value.
        for (QTimer* t : control->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            timer = t;
        auto* decorator = control->findChild<BigButtonSpinBoxDecorator*>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use these
        // pointers without checking them.
        ASSERT_TRUE(slider && spin && label && timer && decorator);
        auto* grid = qobject_cast<QGridLayout*>(decorator->layout());
        ASSERT_NE(grid, nullptr);
        // The decorator lays out one row: left button, spin box, right button, in columns 0 to 2.
        leftButton = qobject_cast<QPushButton*>(grid->itemAtPosition(0, 0)->widget());
        rightButton = qobject_cast<QPushButton*>(grid->itemAtPosition(0, 2)->widget());
        ASSERT_TRUE(leftButton && rightButton);
        EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), spin);
        always = std::make_unique<QSignalSpy>(control.get(), &EditableDoubleSlider::AlwaysValueChanged);
        settled = std::make_unique<QSignalSpy>(control.get(), &EditableDoubleSlider::ValueChanged);
        settledInt = std::make_unique<QSignalSpy>(control.get(), &EditableDoubleSlider::IntValueChanged);
    }

    void ClearSpies()
    {
        always->clear();
        settled->clear();
        settledInt->clear();
    }

    // The allowed values, read by stepping up with the arrow key from below the first one.
    std::vector<double> WalkAllowedValues(int steps)
    {
        control->SetInputMethod(false);
        // The walk starts at the range minimum, which has to lie below the first allowed value;
        // otherwise that value is already current and is never reported.
        control->SetValue(control->GetMinimum());
        ClearSpies();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(slider, Qt::Key_Up);
        std::vector<double> walked;
        // A value equal to the one before it is dropped, so steps tried beyond the end of the list
        // add nothing. Callers can ask for more steps than there are values and so notice one too
        // many.
        for (double v : Values(*always))
            if (walked.empty() || walked.back() != v)
                walked.push_back(v);
        return walked;
    }

    std::unique_ptr<EditableDoubleSlider> control;
    QSlider* slider = nullptr;
    QDoubleSpinBox* spin = nullptr;
    QLabel* label = nullptr;
    QTimer* timer = nullptr;
    QPushButton* leftButton = nullptr;
    QPushButton* rightButton = nullptr;
    // The spies are declared after the control, so they are destroyed before the object they
    // watch.
    std::unique_ptr<QSignalSpy> always;
    std::unique_ptr<QSignalSpy> settled;
    std::unique_ptr<QSignalSpy> settledInt;
};

// Fixes the object names and defaults that the other tests and the fixture rely on. The page step
// of 5 is the single step of 1 times the default page factor.
TEST_F(SliderTest, StartsWithTheFormAndDefaults)
{
    for (const char* name : {"pFrame", "pNameLabel", "pWidgetStack", "pSliderPage", "pSpinboxPage"})
        EXPECT_NE(control->findChild<QWidget*>(name), nullptr) << name;
    for (const char* name : {"verticalLayout", "verticalLayout_2", "horizontalLayout", "horizontalLayout_2",
                             "verticalLayout_4"})
        EXPECT_NE(control->findChild<QLayout*>(name), nullptr) << name;
    EXPECT_EQ(control->objectName(), "EditableDoubleSlider");
    EXPECT_EQ(control->windowTitle(), "Form");
    // Read from a new control that has never been shown, because the margins drop to 0 while a
    // control has the focus.
    EXPECT_EQ(EditableDoubleSlider().contentsMargins(), QMargins(2, 1, 2, 1));
    EXPECT_EQ(control->findChild<QWidget*>("pSliderPage")->toolTip(), "Use Ctrl+Alt+s to change to a spinbox");
    EXPECT_EQ(control->findChild<QWidget*>("pSpinboxPage")->toolTip(), "Use Ctrl+Alt+s to change to a slider");
    EXPECT_TRUE(control->findChild<QLabel*>("pNameLabel")->isHidden());

    EXPECT_TRUE(control->IsSpinBoxShown());
    EXPECT_EQ(control->GetMinimum(), 0.0);
    EXPECT_EQ(control->GetMaximum(), 100.0);
    EXPECT_EQ(control->GetValue(), 0.0);
    EXPECT_EQ(spin->decimals(), 0);
    // Without keyboard tracking the spin box reports a typed number when it is committed, not
    // after each key.
    EXPECT_FALSE(spin->keyboardTracking());
    EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 5);
    EXPECT_EQ(label->text(), Pad(1) + "0");
    EXPECT_FALSE(leftButton->icon().pixmap(16, 16).isNull());
    EXPECT_FALSE(rightButton->icon().pixmap(16, 16).isNull());
    // A click on a big button must not take the focus away from the spin box or slider.
    EXPECT_EQ(leftButton->focusPolicy(), Qt::NoFocus);

    control->SetName("Gain");
    EXPECT_FALSE(control->findChild<QLabel*>("pNameLabel")->isHidden());
    EXPECT_EQ(control->findChild<QLabel*>("pNameLabel")->text(), "Gain");
    // An empty name hides the label again instead of leaving an empty one in the layout.
    control->SetName("");
    EXPECT_TRUE(control->findChild<QLabel*>("pNameLabel")->isHidden());
}

// The pad width is that of the longest integer part among the limits, with the minus sign counted.
// For -1000 to 10 that is 5 characters; "-3" uses 2, so 3 en spaces go in front. Decimals do not
// count: 5 and 5.0 get the same pad in a range up to 100. The control puts its own space before
// the unit, so " dB" ends up with two.
TEST_F(SliderTest, ValueLabelIsPaddedToTheIntegerWidthWithEnSpaces)
{
    const struct {
        double minimum, maximum;
        int decimals;
        const char* unit;
        double value;
        QString text;
    } cases[] = {
        {-30, 100, 0, nullptr, 5, Pad(2) + "5"},
        {-30, 100, 1, nullptr, 5, Pad(2) + "5.0"},
        {0, 100, 0, " dB", 7, Pad(2) + "7  dB"},
        {0, 0.95, 2, "m", 0.5, "0.50 m"},
        {-1000, 10, 0, "m", -3, Pad(3) + "-3 m"},
        {0, 9, 0, nullptr, 3, "3"},
        {0, 0.5, 0, nullptr, 0, "0"},
        {0, 1000, 1, "ms", 999.94, Pad(1) + "999.9 ms"},
    };
    for (const auto& c : cases) {
        // A new control for each case, so that no unit, range or value is carried over from the
        // one before.
        EditableDoubleSlider s;
        auto* l = s.findChild<QLabel*>("pValueLabel");
        s.SetDecimals(c.decimals);
        s.SetRange(c.minimum, c.maximum);
        if (c.unit)
            s.SetUnit(c.unit);
        s.SetValue(c.value);
        EXPECT_EQ(l->text(), c.text) << c.minimum << ".." << c.maximum << " value " << c.value;
    }
}

// Reports are meant for changes made by the user. If a setter reported too, a program that
// refreshes the control from its own state would get that state back as an edit. The calls include
// those that alter the value as a side effect, by clamping or rounding it.
TEST_F(SliderTest, SettersReportNothing)
{
    control->SetValue(42);
    control->SetRange(0, 30);  // clamps the value
    control->SetDecimals(2);
    control->SetValue(12.345);
    control->SetDecimals(1);  // rounds it
    control->SetMinimum(-5);
    control->SetMaximum(20);
    control->SetSingleStep(0.5);
    control->SetPageStepFactor(3);
    control->SetTickInterval(2);
    control->SetUnit("m");
    control->SetName("Range");
    control->SetIdentifier("Range");
    control->SetValueLabelVisible(false);
    control->SetInverted(true);
    control->SetInputMethod(false);
    control->SetAllowedValues({0, 5, 10});
    control->SetAllowedValues({0, 5}, 5, 20);
    control->SetSpecialText("AUTO");
    control->SetValue(7);
    control->SetSpecialText("");
    control->SetValue(-5);
    control->SetInputMethod(true);
    control->SetAllowedValues({});
    // Lets anything queued be delivered before the counts are read. The idle timer checked below
    // shows that no settled value is still to come either.
    QCoreApplication::processEvents();
    EXPECT_EQ(always->count(), 0);
    EXPECT_EQ(settled->count(), 0);
    EXPECT_EQ(settledInt->count(), 0);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(control->GetValue(), -5.0);
}

// The slider counts in whole units of the last shown decimal, so its numbers are the real ones
// times 10 to the power of the decimals. With 2 decimals 0.25 to 4.0 becomes 25 to 400, the step
// 0.05 becomes 5 and the page 5 x 5 = 25. Changing the decimals must rescale all of these
// together, or the same position would mean another value.
TEST_F(SliderTest, DecimalsRescaleTheSliderWithoutMovingTheValue)
{
    control->SetRange(0.25, 4.0);
    control->SetDecimals(2);
    control->SetSingleStep(0.05);
    control->SetValue(1.0);
    EXPECT_EQ(slider->minimum(), 25);
    EXPECT_EQ(slider->maximum(), 400);
    EXPECT_EQ(slider->singleStep(), 5);
    EXPECT_EQ(slider->pageStep(), 25);
    EXPECT_EQ(slider->value(), 100);

    control->SetDecimals(1);
    EXPECT_EQ(slider->minimum(), 3);  // 2.5 rounds away from zero
    EXPECT_EQ(slider->maximum(), 40);
    // 0.05 is only half a unit at one decimal; the slider still needs a step of 1 to move at all.
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->value(), 10);
    control->SetDecimals(3);
    EXPECT_EQ(slider->value(), 1000);
    // 250 is 5 x 0.05 x 1000, so the step given earlier was kept as 0.05 and not replaced by the
    // coarser one shown at one decimal.
    EXPECT_EQ(slider->pageStep(), 250);
    EXPECT_EQ(control->GetValue(), 1.0);

    // Factors of zero or less are ignored and leave the page step as it was.
    control->SetPageStepFactor(0);
    control->SetPageStepFactor(-2);
    EXPECT_EQ(slider->pageStep(), 250);
    control->SetPageStepFactor(2);
    EXPECT_EQ(slider->pageStep(), 100);
}

// A dragged slider changes the value only when it is more than 60 % of the way to an allowed
// neighbour. From 10 towards 20 the mark is 16: position 16 keeps 10, position 17 gives 20.
// Downwards from 20 it is 14, which keeps 20, while 13 gives 10. A longer drag can pass several
// values: from 10 to 35 ends on 30.
TEST_F(SliderTest, SliderSnapsToAnAllowedValuePast60PercentOfTheWay)
{
    const struct {
        double start;
        int position;
        double value;
        bool reported;
    } cases[] = {
        {10, 16, 10, false}, {10, 17, 20, true}, {20, 13, 10, true}, {20, 14, 20, false},
        {10, 35, 30, true},  {30, 0, 0, true},   {10, 3, 0, true},   {10, 4, 10, false},
    };
    // Given out of order on purpose: the neighbours are still found by size.
    control->SetAllowedValues({30, 0, 20, 10});
    control->SetInputMethod(false);
    for (const auto& c : cases) {
        control->SetValue(c.start);
        ClearSpies();
        slider->setValue(c.position);
        EXPECT_EQ(control->GetValue(), c.value) << c.start << " -> " << c.position;
        // One report for each change taken, even though the slider is then moved again to the
        // allowed value; none when the position falls short.
        EXPECT_EQ(always->count(), c.reported ? 1 : 0) << c.start << " -> " << c.position;
        if (c.reported) {
            EXPECT_EQ(always->at(0).at(0).toDouble(), c.value);
            EXPECT_EQ(slider->value(), int(c.value)) << "the slider sits on the allowed value";
        } else {
            EXPECT_EQ(slider->value(), c.position) << "the slider stays where it was dragged";
        }
    }
}

// The extension goes on from the last given value in equal steps and closes with the end value
// itself. {1, 2, 5} with step 10 up to 40 adds 15, 25, 35 and then 40. When a step lands exactly
// on the end, as 30 does in the second case, it appears once.
TEST_F(SliderTest, ExtendedAllowedValues)
{
    const struct {
        std::vector<double> given;
        double step, end;
        std::vector<double> allowed;
    } cases[] = {
        {{1, 2, 5}, 10, 40, {1, 2, 5, 15, 25, 35, 40}},
        {{0}, 10, 30, {0, 10, 20, 30}},
        {{5, 1, 2}, 10, 40, {1, 2, 5, 12, 22, 32, 40}},  // extended from the last given value
        {{30, 60, 100}, 200, 550, {30, 60, 100, 300, 500, 550}},
        {{10, 20}, 5, 15, {10, 20}},                       // end below the list: nothing added
    };
    // The minimum of -1 is below the first allowed value of every case, as the walk requires.
    control->SetRange(-1, 1000);
    for (const auto& c : cases) {
        control->SetAllowedValues(c.given, c.step, c.end);
        // Two steps more than there are values, so an unexpected value at the upper end would be
        // seen.
        EXPECT_EQ(WalkAllowedValues(int(c.allowed.size()) + 2), c.allowed) << c.given.size();
    }
}

// An extension needs a list to start from and a positive step. An empty list, zero, a negative
// step or NaN is refused with one warning, and the list set before stays in force. An empty list
// without an extension is valid and lifts the restriction.
TEST_F(SliderTest, ImpossibleExtensionKeepsTheListAndEmptyListAllowsEverything)
{
    LogCapture log("EditableDoubleSlider");
    control->SetRange(-1, 100);
    control->SetAllowedValues({0, 50});
    const struct {
        std::vector<double> given;
        double step;
    } refused[] = {
        {{}, 10},
        {{1, 2}, 0},
        {{1, 2}, -5},
        {{1, 2}, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : refused) {
        // Cleared each time, so the line count below belongs to this call alone.
        log.Clear();
        control->SetAllowedValues(c.given, c.step, 40);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.step;
        EXPECT_EQ(lines[0].priority, log4cpp::Priority::WARN);
        EXPECT_EQ(WalkAllowedValues(4), (std::vector<double>{0, 50})) << c.step;
    }

    control->SetAllowedValues({});
    control->SetInputMethod(false);
    control->SetValue(10);
    ClearSpies();
    QTest::keyClick(slider, Qt::Key_Right);
    slider->setValue(37);
    // Without a list the key moves by the plain step, 10 to 11, and position 37 is taken as it is,
    // with no snapping.
    EXPECT_EQ(Values(*always), (std::vector<double>{11, 37}));
}

// A step of 1 up to 1e12 would ask for a million million values. The control stops adding and logs
// it, which bounds memory and time.
TEST_F(SliderTest, AMuchTooLongExtensionIsCut)
{
    LogCapture log("EditableDoubleSlider");
    control->SetRange(0, 1e12);
    control->SetAllowedValues({0}, 1, 1e12);
    EXPECT_TRUE(log.Has("extension stopped"));
    control->SetValue(1e12 - 1);
    control->SetInputMethod(false);
    ClearSpies();
    // One step down from near the top of the range lands on the largest allowed value, which shows
    // where the list was cut: at 100000.
    QTest::keyClick(slider, Qt::Key_Down);
    EXPECT_EQ(Values(*always), (std::vector<double>{100000}));
}

// Arrow keys go to the next allowed value on both faces, and inversion swaps their direction. Page
// keys differ. On the spin box they move by the page factor, 10 to 15, without regard to the list.
// On the slider 15 is only half the way to 20, short of the 60 % needed, so the value stays 10 and
// nothing is reported.
TEST_F(SliderTest, KeysStepAsTheFaceAndTheAllowedValuesSay)
{
    const struct {
        const char* what;
        bool allowed;
        bool inverted;
        bool spinFace;
        Qt::Key key;
        double value;
    } cases[] = {
        {"slider's own step", false, false, false, Qt::Key_Right, 11},
        {"spin box's own step", false, false, true, Qt::Key_Up, 11},
        {"spin box's own page", false, false, true, Qt::Key_PageUp, 20},
        {"upper neighbour", true, false, false, Qt::Key_Right, 20},
        {"upper neighbour", true, false, true, Qt::Key_Up, 20},
        {"lower neighbour", true, false, false, Qt::Key_Down, 0},
        {"lower neighbour", true, false, true, Qt::Key_Left, 0},
        {"inverted up", true, true, false, Qt::Key_Up, 0},
        {"inverted right", true, true, true, Qt::Key_Right, 0},
        {"inverted left", true, true, false, Qt::Key_Left, 20},
        {"inverted down", true, true, true, Qt::Key_Down, 20},
        {"page factor on the spin box", true, false, true, Qt::Key_PageUp, 15},
        {"page factor on the spin box", true, false, true, Qt::Key_PageDown, 5},
        {"slider page short of 60 %", true, false, false, Qt::Key_PageUp, 10},
    };
    for (const auto& c : cases) {
        control->SetAllowedValues(c.allowed ? std::vector<double>{0, 10, 20, 30} : std::vector<double>{});
        control->SetInverted(c.inverted);
        control->SetInputMethod(c.spinFace);
        control->SetValue(10);
        ClearSpies();
        // The key goes to the face that is shown. The casts give both branches of the choice one
        // common type.
        QTest::keyClick(c.spinFace ? static_cast<QWidget*>(spin) : static_cast<QWidget*>(slider), c.key);
        EXPECT_EQ(control->GetValue(), c.value) << c.what;
        EXPECT_EQ(Values(*always), c.value == 10 ? std::vector<double>{} : std::vector<double>{c.value}) << c.what;
    }
}

TEST_F(SliderTest, StepsPassAllowedValuesThatShowAsTheCurrentValue)
{
    // Metre values converted to feet: 5 m is 16.404 ft, shown 16.4 at one decimal; a step from
    // there must reach the next value, in both directions and on both faces.
    control->SetDecimals(1);
    control->SetRange(0, 100);
    // These are about 16.404, 32.808 and 65.617 ft. From the shown 16.4 the nearest larger value
    // is 16.404, which again shows as 16.4, so a step that took it would never get away from
    // there.
    control->SetAllowedValues({5 / 0.3048, 10 / 0.3048, 20 / 0.3048});
    for (bool spinFace : {false, true}) {
        control->SetInputMethod(spinFace);
        QWidget* face = spinFace ? static_cast<QWidget*>(spin) : static_cast<QWidget*>(slider);
        control->SetValue(16.4);
        QTest::keyClick(face, Qt::Key_Up);
        // The result is compared with the rounded 32.8 and not with 32.808, because the control
        // holds the value as shown.
        EXPECT_DOUBLE_EQ(control->GetValue(), 32.8) << spinFace;
        control->SetValue(32.8);
        QTest::keyClick(face, Qt::Key_Down);
        EXPECT_DOUBLE_EQ(control->GetValue(), 16.4) << spinFace;
    }
}

// The right button steps up and the left one down; inversion swaps them. Without a list the step
// is 1, and at the maximum of 100 nothing changes and nothing is reported. With a list the step
// goes to the neighbour even from a value between two entries: from 13 up to 20 or down to 10.
TEST_F(SliderTest, BigButtonsStepToTheNeighbours)
{
    const struct {
        bool allowed;
        bool inverted;
        bool left;
        double start;
        double value;
        bool reported;
    } cases[] = {
        {false, false, false, 10, 11, true}, {false, false, true, 10, 9, true},
        {false, true, true, 10, 11, true},   {false, true, false, 10, 9, true},
        {false, false, false, 100, 100, false},
        {true, false, false, 10, 20, true},  {true, false, true, 10, 0, true},
        {true, false, false, 13, 20, true},  {true, false, true, 13, 10, true},
        {true, true, true, 10, 20, true},
        // At the ends of the list the step is taken back and forth, and the end reported again.
        {true, false, false, 30, 30, true},  {true, false, true, 0, 0, true},
    };
    for (const auto& c : cases) {
        control->SetAllowedValues(c.allowed ? std::vector<double>{0, 10, 20, 30} : std::vector<double>{});
        control->SetInverted(c.inverted);
        // A setter is not held to the list, which is how a start value such as 13 comes about.
        control->SetValue(c.start);
        ClearSpies();
        QTest::mouseClick(c.left ? leftButton : rightButton, Qt::LeftButton);
        const auto what = testing::Message() << "allowed " << c.allowed << " inverted " << c.inverted << " left "
                                             << c.left << " from " << c.start;
        EXPECT_EQ(control->GetValue(), c.value) << what;
        EXPECT_EQ(Values(*always), c.reported ? std::vector<double>{c.value} : std::vector<double>{}) << what;
        // The spin box is the face shown here, and the hidden slider has to follow it.
        EXPECT_EQ(slider->value(), int(c.value)) << what;
    }

    // The decorator's signals name the direction of the step, not the side of the button:
    // inverted, the left button sends the up signal.
    auto* decorator = control->findChild<BigButtonSpinBoxDecorator*>();
    QSignalSpy up(decorator, &BigButtonSpinBoxDecorator::UpArrowClicked);
    QSignalSpy down(decorator, &BigButtonSpinBoxDecorator::DownArrowClicked);
    control->SetInverted(true);
    QTest::mouseClick(leftButton, Qt::LeftButton);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(down.count(), 0);
    control->SetInverted(false);
    QTest::mouseClick(leftButton, Qt::LeftButton);
    EXPECT_EQ(up.count(), 1);
    EXPECT_EQ(down.count(), 1);
}

// A QDoubleSpinBox shows its special text only while it stands at its minimum. The spin box's own
// value therefore says nothing while AUTO is displayed, and the real value has to be read from
// GetValue, which also takes new values meanwhile.
TEST_F(SliderTest, SpecialTextStandsInForTheValue)
{
    control->SetRange(0, 100);
    control->SetValue(42);
    control->SetSpecialText("AUTO");
    EXPECT_EQ(spin->text(), "AUTO");
    EXPECT_EQ(label->text(), "AUTO");
    EXPECT_EQ(control->GetValue(), 42.0);
    EXPECT_EQ(control->GetIntValue(), 42);

    control->SetValue(50);
    EXPECT_EQ(control->GetValue(), 50.0);
    EXPECT_EQ(spin->text(), "AUTO");
    // The new range moves the minimum, the very value at which the spin box shows the text, so the
    // text would vanish if the spin box did not follow.
    control->SetRange(-10, 100);  // a range or unit change keeps the text in view
    control->SetUnit("m/s");
    EXPECT_EQ(spin->text(), "AUTO");
    EXPECT_EQ(label->text(), "AUTO");

    control->SetSpecialText("");
    EXPECT_EQ(control->GetValue(), 50.0);
    EXPECT_EQ(spin->value(), 50.0);
    EXPECT_EQ(spin->text(), "50 m/s");
    EXPECT_EQ(label->text(), Pad(1) + "50 m/s");
    EXPECT_EQ(slider->value(), 50);
    EXPECT_TRUE(spin->specialValueText().isEmpty());
    // At the minimum a leftover special text would show again, so this proves that it is really
    // gone.
    control->SetValue(-10);
    EXPECT_EQ(spin->text(), "-10 m/s") << "the minimum shows as a number again";
    EXPECT_EQ(always->count(), 0);
}

// While the mouse button is down each step is still reported at once, but the timer starts over
// when it runs out, so the settled value waits for the release.
TEST_F(SliderTest, HeldMouseDefersTheSettledValueUntilRelease)
{
    control->SetInputMethod(false);
    control->SetValue(0);  // the handle at the left end, under the press
    ClearSpies();
    QSignalSpy moved(slider, &QSlider::valueChanged);
    QSignalSpy expired(timer, &QTimer::timeout);
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, y));
    QPoint at;
    for (int x : {40, 41, 60, 120}) {  // drag the handle with the button held
        at = QPoint(x, y);
        // A move has no button that caused it, hence NoButton, but it must name the left one as
        // held, as in a real drag.
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    // Three of the four positions are enough, because 40 and 41 are so close that they may give
    // the same slider value.
    ASSERT_GE(moved.count(), 3);
    EXPECT_EQ(always->count(), moved.count()) << "every step is reported at once";
    EXPECT_EQ(Values(*always).back(), double(slider->value()));
    // Two expiries show that the timer was started again after the first one and did not just take
    // long.
    ASSERT_TRUE(Eventually([&] { return expired.count() >= 2; }));
    EXPECT_EQ(settled->count(), 0) << "nothing settles while the button is held";
    EXPECT_TRUE(timer->isActive());

    // Released where the last move ended, so the release itself does not change the value.
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(Eventually([&] { return settled->count() == 1; }));
    ASSERT_EQ(settledInt->count(), 1);
    EXPECT_EQ(settled->at(0).at(0).toDouble(), control->GetValue());
    EXPECT_EQ(control->GetValue(), double(slider->value()));
    EXPECT_EQ(settledInt->at(0).at(0).toInt(), control->GetIntValue());
    // Once the timer has stopped, a count still at 1 shows that the value was not sent a second
    // time.
    ASSERT_TRUE(Eventually([&] { return !timer->isActive(); }));
    EXPECT_EQ(settled->count(), 1);
}

TEST_F(SliderTest, SettledValueIsRoundedAndComesOncePerPause)
{
    control->SetRange(-10, 10);
    control->SetDecimals(1);
    control->SetSingleStep(0.5);
    control->SetValue(2.0);
    control->SetInputMethod(true);
    ClearSpies();
    QTest::keyClick(spin, Qt::Key_Up);
    // The second key comes within the pause, so 2.5 is reported at once but only 3.0 settles.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(Values(*always), (std::vector<double>{2.5, 3.0}));
    ASSERT_TRUE(Eventually([&] { return settled->count() == 1; }));
    EXPECT_EQ(settled->at(0).at(0).toDouble(), 3.0);

    control->SetValue(-2.0);
    QTest::keyClick(spin, Qt::Key_Down);
    ASSERT_TRUE(Eventually([&] { return settled->count() == 2; }));
    EXPECT_EQ(settled->at(1).at(0).toDouble(), -2.5);
    // The integer signal rounds the settled value: -2.5 becomes -3, not -2.
    EXPECT_EQ(settledInt->at(1).at(0).toInt(), -3) << "half away from zero";
}

// The settled signal stands for what the user did. The key makes 3 out of 2, and 3 is what must
// arrive, although the control has been set to -4 before the timer ran out. The value therefore
// has to be remembered at the edit and not read when the timer ends.
TEST_F(SliderTest, ARefreshDuringThePauseDoesNotReplaceTheReportedEdit)
{
    control->SetRange(-10, 10);
    control->SetValue(2.0);
    control->SetInputMethod(true);
    ClearSpies();
    QTest::keyClick(spin, Qt::Key_Up);
    ASSERT_TRUE(timer->isActive());
    control->SetValue(-4.0);  // a state refresh arriving inside the pause
    ASSERT_TRUE(Eventually([&] { return settled->count() == 1; }));
    EXPECT_EQ(settled->at(0).at(0).toDouble(), 3.0);
    EXPECT_EQ(settledInt->at(0).at(0).toInt(), 3);
}

// The immediate report is out before the control is disabled, but the settled value still pending
// is dropped when the timer ends.
TEST_F(SliderTest, DisabledControlSendsNoSettledValue)
{
    QTest::keyClick(spin, Qt::Key_Up);
    ASSERT_EQ(always->count(), 1);
    control->setEnabled(false);
    ASSERT_TRUE(Eventually([&] { return !timer->isActive(); }));
    EXPECT_EQ(settled->count(), 0);
    EXPECT_EQ(settledInt->count(), 0);
}

TEST_F(SliderTest, FocusLossEndsAHold)
{
    control->SetInputMethod(false);
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    // The focus is shown by a frame around the control. The margins go to 0 with it and come back
    // when the focus leaves.
    EXPECT_EQ(control->findChild<QFrame*>("pFrame")->frameShape(), QFrame::Box);
    EXPECT_EQ(control->contentsMargins(), QMargins(0, 0, 0, 0));
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(2, slider->height() / 2));
    slider->setValue(60);
    // No release event follows the press. If the loss of focus did not end the hold, the settled
    // value would be put off for ever.
    slider->clearFocus();  // the release is lost with the focus
    EXPECT_EQ(control->findChild<QFrame*>("pFrame")->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(control->contentsMargins(), QMargins(2, 1, 2, 1));
    ASSERT_TRUE(Eventually([&] { return settled->count() == 1; }));
    EXPECT_EQ(settled->at(0).at(0).toDouble(), 60.0);
}

// A typed number is rounded to the shown decimals and held to the range -10 to 80 before it is
// reported, so display, value and both signals agree. 90 gives 80, and 79.96 at one decimal gives
// 80.0. Each entry is reported exactly once, whether Enter or the loss of focus ends it.
TEST_F(SliderTest, TypedNumberBeyondALimitIsHeldToTheLimitAsShown)
{
    control->SetRange(-10, 80);
    control->SetUnit(QStringLiteral("dB"));
    control->SetValue(20);
    // Enter or focus loss ends the typing; what is shown then is what is reported.
    const struct {
        const char* typed;
        bool enter;
        int decimals;
        double shown;
    } cases[] = {
        {"90", true, 0, 80},   {"-20", true, 0, -10},  {"35", true, 0, 35},    {"800000", true, 0, 80},
        {"90", false, 0, 80}, {"-20", false, 0, -10}, {"79.96", true, 1, 80}, {"12.345", true, 1, 12.3},
    };
    for (const auto& c : cases) {
        control->SetDecimals(c.decimals);
        // The start value must differ from the expected one, or the commit would change nothing
        // and send no report. The 21 serves a case that expects 20.
        control->SetValue(c.shown == 20 ? 21 : 20);
        spin->setFocus();
        // With everything selected, the typed characters replace the old number instead of being
        // added to it.
        spin->selectAll();
        QTest::keyClicks(spin, QString::fromLatin1(c.typed));
        // Cleared after the typing, so that the count covers only what the commit reports.
        ClearSpies();
        if (c.enter)
            QTest::keyClick(spin, Qt::Key_Return);
        else
            spin->clearFocus();
        EXPECT_EQ(control->GetValue(), c.shown) << c.typed;
        EXPECT_EQ(spin->text(), QString::number(c.shown, 'f', c.decimals) + QStringLiteral(" dB")) << c.typed;
        EXPECT_EQ(Values(*always), std::vector<double>{c.shown}) << c.typed;
        ASSERT_TRUE(Eventually([&] { return settled->count() == 1; })) << c.typed;
        EXPECT_EQ(settled->at(0).at(0).toDouble(), c.shown) << c.typed;
    }
    // Text that is no number changes nothing.
    control->SetDecimals(0);
    control->SetValue(20);
    spin->setFocus();
    spin->selectAll();
    // Neither a letter nor a lone minus sign makes a number, so Enter falls back to 20 without a
    // report.
    QTest::keyClicks(spin, QStringLiteral("x-"));
    ClearSpies();
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(control->GetValue(), 20);
    EXPECT_EQ(always->count(), 0);
}

// The limits are held to steps that can be shown, never outside the range given: the minimum is
// rounded up and the maximum down. 321.8688 without decimals becomes 321, and -4.35 to 4.35 at one
// decimal becomes -4.3 to 4.3. For 0.3 to 0.7 without decimals that would give a minimum of 1
// above a maximum of 0, so the nearest steps 0 and 1 are used.
TEST_F(SliderTest, LimitsBetweenTwoShownStepsMoveInward)
{
    const struct {
        double minimum, maximum;
        int decimals;
        double heldMinimum, heldMaximum;
    } cases[] = {
        {0, 321.8688, 0, 0, 321},         // 200 dB/km per mile
        {0, 1968.503937, 0, 0, 1968},     // 600 m in feet
        {-4.35, 4.35, 1, -4.3, 4.3},      // inward on both sides
        {1300, 1700, 1, 1300, 1700},      // on a step
        {0.1, 600, 1, 0.1, 600},          // on a step, up to rounding noise
        {4265.091863, 5577.427822, 1, 4265.1, 5577.4},
        {0.3, 0.7, 0, 0, 1},              // no step between them: the nearest ones
    };
    for (const auto& c : cases) {
        control->SetDecimals(c.decimals);
        control->SetRange(c.minimum, c.maximum);
        EXPECT_DOUBLE_EQ(control->GetMinimum(), c.heldMinimum) << c.maximum;
        EXPECT_DOUBLE_EQ(control->GetMaximum(), c.heldMaximum) << c.maximum;
    }
    // Decimals given after the range put the limits on the new steps.
    control->SetDecimals(2);
    control->SetRange(0, 321.8688);
    EXPECT_DOUBLE_EQ(control->GetMaximum(), 321.86);
    // Fewer decimals mean coarser steps, so the limit moves inward again, from 321.86 to 321.
    control->SetDecimals(0);
    EXPECT_DOUBLE_EQ(control->GetMaximum(), 321);
    // The slider's far end is the held limit.
    control->SetInputMethod(false);
    control->SetValue(0);
    ClearSpies();
    // End jumps to the slider's maximum, so the report shows the held limit and not a rounded-up
    // 322.
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(Values(*always), std::vector<double>{321});
}

// The shortcut works from either face and hands the focus to the one that appears, so the keyboard
// user can go on at once. Changing the face is no change of value and sends no report.
TEST_F(SliderTest, CtrlAltSTogglesTheFace)
{
    ASSERT_TRUE(control->IsSpinBoxShown());
    spin->setFocus();
    ASSERT_TRUE(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(control->IsSpinBoxShown());
    ASSERT_TRUE(slider->hasFocus());
    QTest::keyClick(slider, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(control->IsSpinBoxShown());
    EXPECT_EQ(always->count(), 0);

    spin->clearFocus();
    control->setFocus();  // the control hands its focus to the face
    EXPECT_TRUE(spin->hasFocus());
}

}  // namespace
