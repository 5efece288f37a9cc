// The sonar compatibility test, Button and the spin boxes that announce clicks.
#include "CustomControls/Button.h"
#include "CustomControls/EditSpinBox.h"
#include "CustomControls/IsCompatibleSonar.h"

#include "GuiApplication.h"

#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Checks which sonar identifiers count as compatible, when a Button loses its graphics effect,
// which connections survive a disconnect, and when the spin boxes announce a click. Tests that
// build widgets use this fixture, because a QWidget needs an application object before it is
// constructed; the identifier test works on plain text and does without it. Button's slots are
// observed through the graphics effect: its disappearance shows that the slot ran.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

TEST(IsCompatibleSonar, SixthOptionLetterDecides)
{
    // The sixth character after the second dash decides, in either case: H, N, R or V there makes
    // the head incompatible. In ABCDEFH the sixth is F, so the H behind it does not count. An
    // identifier too short to have a sixth letter, an address or an empty text is compatible, and
    // a leading # or a serial suffix does not change the result.
    const struct {
        const char* identifier;
        bool compatible;
    } cases[] = {
        {"12345-01-ABCDEH", false},        {"12345-01-ABCDEN", false},     {"12345-01-ABCDER", false},
        {"12345-01-ABCDEV", false},        {"12345-01-abcder", false},     {"#12345-01-ABCDEN_#2217", false},
        {"12345-01-ABCDEF", true},         {"12345-01-ABCDEB", true},      {"12345-01-ABCDEFH", true},
        {"12345-01-ABCD", true},           {"12345-01", true},             {"192.168.1.10", true},
        {"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCompatibleSonar(c.identifier), c.compatible) << c.identifier;
}

TEST_F(Widgets, EffectIsDroppedWhenPressedDisabledOrToggledOn)
{
    // The actions take a Button rather than a QWidget: setEnabled and setDisabled are not virtual
    // in QWidget, so a call through the base type would bypass versions declared by Button.
    const struct {
        const char* what;
        std::function<void(Button&)> act;
        bool effectKept;
    } cases[] = {
        {"press", [](Button& b) { QTest::mousePress(&b, Qt::LeftButton); }, false},
        {"Button::setEnabled(false)", [](Button& b) { b.setEnabled(false); }, false},
        {"Button::setDisabled(true)", [](Button& b) { b.setDisabled(true); }, false},
        {"toggle on", [](Button& b) { b.setChecked(true); }, false},
        {"release unchecked", [](Button& b) { QMetaObject::invokeMethod(&b, "onReleased"); }, true},
        {"Button::setEnabled(true)", [](Button& b) { b.setEnabled(true); }, true},
        {"toggle off", [](Button& b) { b.setChecked(true); b.setGraphicsEffect(new QGraphicsOpacityEffect);
                                       // Checking the button has already dropped the first effect,
                                       // so a new one is set before unchecking; otherwise the case
                                       // could not show that toggling off keeps it.
                                       b.setChecked(false); }, true},
    };
    for (const auto& c : cases) {
        Button button("Go");
        button.setCheckable(true);
        button.resize(80, 30);
        // The button takes ownership of the effect. The QPointer turns null when the effect is
        // destroyed, which tells deletion apart from mere removal from the button.
        QPointer<QGraphicsEffect> effect = new QGraphicsOpacityEffect;
        button.setGraphicsEffect(effect);
        c.act(button);
        if (c.effectKept) {
            EXPECT_NE(button.graphicsEffect(), nullptr) << c.what;
        } else {
            EXPECT_EQ(button.graphicsEffect(), nullptr) << c.what;
            EXPECT_TRUE(effect.isNull()) << c.what << ": the effect is deleted";
        }
    }
}

TEST_F(Widgets, SweepingDisconnectKeepsTheButtonsOwnConnections)
{
    Button button("Go");
    button.resize(80, 30);
    QObject receiver;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, &receiver, [&] { ++clicks; });

    // QObject's disconnect without arguments cuts whatever is connected to the object's signals,
    // and that would include the link from pressed to onPressed. The button has to end up with
    // that link in place while the outside receiver is gone.
    EXPECT_TRUE(button.disconnect());
    // The effect serves as a probe: onPressed removes it, so finding none after the click proves
    // that the slot was reached.
    button.setGraphicsEffect(new QGraphicsOpacityEffect);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0) << "the outside connection is gone";
    EXPECT_EQ(button.graphicsEffect(), nullptr) << "the press still reaches onPressed";

    // A partial disconnect followed by the reconnection leaves one connection per signal.
    button.disconnect(SIGNAL(clicked()));
    EXPECT_TRUE(QObject::disconnect(&button, SIGNAL(pressed()), &button, SLOT(onPressed())));
    EXPECT_FALSE(QObject::disconnect(&button, SIGNAL(pressed()), &button, SLOT(onPressed())));
}

TEST_F(Widgets, CreationFunctions)
{
    // The second argument sets enabled and the third checkable. The result has no parent, so the
    // caller owns it and the unique_ptr must delete it.
    std::unique_ptr<Button> open(CreateButton("Open", false, false));
    EXPECT_EQ(open->text(), "Open");
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(open->isCheckable());
    EXPECT_EQ(open->parent(), nullptr);

    std::unique_ptr<Button> cancel(CreateButton("Cancel", true, false));
    EXPECT_TRUE(cancel->isEnabled());

    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    std::unique_ptr<Button> icon(CreateIconButton(QIcon(pixmap), true, true));
    EXPECT_TRUE(icon->text().isEmpty());
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_TRUE(icon->isCheckable());
    EXPECT_TRUE(icon->isEnabled());
    EXPECT_EQ(icon->parent(), nullptr);
}

// One MousePressed per click, sent after the spin box has handled the click on its up arrow.
template <class SpinBox>
void ExpectOneSignalAfterTheStep()
{
    SpinBox box;
    box.setRange(0, 100);
    box.setValue(5);
    box.resize(120, 30);
    box.show();
    std::vector<double> valuesSeen;
    // The value is read inside the slot, at the moment of the signal: a signal sent before the
    // base class had handled the press would record 5 instead of 6. The cast lets one template
    // serve integer and floating-point boxes.
    QObject::connect(&box, &SpinBox::MousePressed, [&] { valuesSeen.push_back(double(box.value())); });

    // In a box of 120 by 30 this is the point (116, 7), near the right edge and in the upper half,
    // where the up arrow is drawn.
    const QPoint upArrow(box.width() - 4, box.height() / 4);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, upArrow);
    ASSERT_EQ(valuesSeen.size(), 1u);
    EXPECT_EQ(valuesSeen[0], 6.0);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, upArrow);
    EXPECT_EQ(valuesSeen.size(), 2u);
}

TEST_F(Widgets, EditSpinBoxAnnouncesAClickAfterHandlingIt) { ExpectOneSignalAfterTheStep<EditSpinBox>(); }

TEST_F(Widgets, DoubleEditSpinBoxAnnouncesAClickAfterHandlingIt)
{
    ExpectOneSignalAfterTheStep<QDoubleEditSpinBox>();
}

}  // namespace
