// The button that runs an action on the facade's dialog part while that part lives.
#include "SettingsPanelControls/VeduruPushButton.h"
#include "facade/api/VeduruInterfaces.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the calls of each action apart, so a click that reached the wrong one would show.
class Dialogs : public zelk_gui_facade::IDialogVeduru {
public:
    virtual ~Dialogs() = default;
    void ShowConnectionDialog() override { ++shown; }
    void CloseCurrent() override { ++closed; }
    int shown = 0;
    int closed = 0;
};

TEST(VeduruPushButton, RunsItsActionOnlyWhileTheFacadeLives)
{
    auto dialogs = std::make_shared<Dialogs>();
    VeduruPushButton connection("Connection ...");
    // The action gets the part as an argument. Capturing the shared pointer instead would keep the
    // part alive and break the expiry check below.
    VeduruPushButton close("Close", [](const std::shared_ptr<zelk_gui_facade::IDialogVeduru>& v) { v->CloseCurrent(); });

    QTest::mouseClick(&connection, Qt::LeftButton);  // never given a facade
    connection.SetVeduru(dialogs);
    close.SetVeduru(dialogs);
    QTest::mouseClick(&connection, Qt::LeftButton);
    QTest::mouseClick(&close, Qt::LeftButton);
    EXPECT_EQ(dialogs->shown, 1);
    EXPECT_EQ(dialogs->closed, 1);
    EXPECT_EQ(connection.text(), "Connection ...");

    // Taken before the reset, the weak pointer watches the object without prolonging its life.
    const std::weak_ptr<Dialogs> gone = dialogs;
    dialogs.reset();
    EXPECT_TRUE(gone.expired()) << "the button keeps no strong reference";
    // No counter is left to read; these clicks must simply do nothing.
    QTest::mouseClick(&connection, Qt::LeftButton);
    QTest::mouseClick(&close, Qt::LeftButton);
}

}  // namespace
