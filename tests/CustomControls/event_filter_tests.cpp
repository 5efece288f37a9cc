// The callback event filter and the dock factory.

#include "CustomControls/DockWidget.h"
#include "CustomControls/EventFilter.h"

#include "GuiApplication.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A widget that counts the key presses it gets (QTest presses the modifier keys too: those
// are left out).
class KeyCounter : public QWidget {
public:
    // Rises only for presses that get past the installed filter, so the test reads it as the count
    // of keys not consumed.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_Shift && e->key() != Qt::Key_Control)
            ++presses;
    }
};

TEST(EventFilter, CallbackDecidesWhatIsConsumed)
{
    EnsureGuiApplication();
    KeyCounter widget;
    QObject* seen = nullptr;
    int calls = 0;
    auto* filter = new EventFilter(
        [&](QObject* watched, QEvent* event) {
            // keyClick sends a release after each press. Releases and other events must leave
            // here, both to keep calls exact and because the cast below is valid for key events
            // only.
            if (event->type() != QEvent::KeyPress)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control)
                return false;
            ++calls;
            seen = watched;
            // The modifier is tested as a bit, so Ctrl+Shift+O is consumed as well as Ctrl+O,
            // while plain O and Ctrl+P return false and reach the widget.
            return key->key() == Qt::Key_O && (key->modifiers() & Qt::ControlModifier);
        },
        &widget);
    widget.installEventFilter(filter);

    QTest::keyClick(&widget, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(widget.presses, 0);
    QTest::keyClick(&widget, Qt::Key_O);
    QTest::keyClick(&widget, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(widget.presses, 2);
    // The consumed press counts here too: 3 calls, of which 1 was swallowed and 2 arrived.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(seen, &widget);
}

TEST(CreateDockWidget, MovableFloatableNotClosableLeftOrRight)
{
    EnsureGuiApplication();
    QMainWindow window;
    QDockWidget* dock = CreateDockWidget(QStringLiteral("Sonar Settings"), &window, 230);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->parent(), &window);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Sonar Settings"));
    // QMainWindow saves and restores dock positions by object name, so this name has to be set.
    EXPECT_EQ(dock->objectName(), QStringLiteral("Sonar Settings"));
    EXPECT_EQ(dock->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // An exact match on the flags: adding DockWidgetClosable would fail here.
    EXPECT_EQ(dock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(dock->maximumWidth(), 230);
}

}  // namespace
