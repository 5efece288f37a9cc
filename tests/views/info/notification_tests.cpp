// The notification panel: its message built from status records, closing, reopening and the
// acknowledgement of clock problems.
#include "FakeDisplay.h"

#include "views/NotificationWidget.h"

#include <QPushButton>
#include <QTest>

using namespace zelk_gui_facade;

// Each test gets a fresh display and panel. The usual course is to set status fields, call Refresh
// and read the label or the panel's visibility.
class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = std::make_shared<FakeDisplay>();
        panel.SetVeduru(display);
    }
    // The panel is expected to have redrawn by the time emit returns, since the tests check it on
    // the next line without running an event loop.
    void Refresh() { emit display->DisplayChanged(DisplayHint(DisplayHint::StatusChanged)); }
    // This is the label's raw string with its tags, so the expected texts spell out colours,
    // breaks and escapes.
    QString Message() const { return Text(&panel, "label"); }
    void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(&panel, button), Qt::LeftButton); }

    std::shared_ptr<FakeDisplay> display;
    NotificationWidget panel;
};

TEST(NotificationBuilders, TitledListEscapesTextButKeepsItemLineBreaks)
{
    // With no items the title still gets its line break, and no " - " follows.
    EXPECT_EQ(ColouredTitledList(QStringLiteral("Title"), {}, QStringLiteral("#AAAAAA")),
              QStringLiteral("<font color=\"#AAAAAA\">Title<br/></font>"));
    // Each item is put after " - " and joined by a break. Of the markup in the items, <br/>
    // survives while <b> becomes &lt;b&gt;; the title is escaped too.
    EXPECT_EQ(ColouredTitledList(QStringLiteral("POS <i>"), {QStringLiteral("a<br/>b"), QStringLiteral("<b>x</b>")},
                                 QStringLiteral("#AAAAAA")),
              QStringLiteral("<font color=\"#AAAAAA\">POS &lt;i&gt;<br/> - a<br/>b - &lt;b&gt;x&lt;/b&gt;</font>"));
}

TEST_F(NotificationTest, PartsInOrderSeparatedOnceAndEscaped)
{
    // Five parts are filled and four double breaks are expected between them. The status groups
    // left empty must add neither text nor a separator. The server failure comes first, in the
    // warning colour.
    display->status.s7kInfo.failureText = QStringLiteral("S7k Server Failure: Port");
    display->status.sonarStatus.groups[SonarStatusInfo::BottomSearch].description =
        QStringLiteral("Bottom search in operation");
    display->status.insStatus.message = QStringLiteral("<b>x</b>");
    display->status.insStatus.controlStatus.header = QStringLiteral("POS server configuration:");
    display->status.insStatus.controlStatus.lines = QStringList{QStringLiteral("Not started")};
    display->status.applanixStatus.parts[ApplanixStatusInfo::RtkCorrections].text2 = QStringLiteral("No corrections");
    Refresh();
    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(Message(), QStringLiteral("<font color=\"#FF6347\">S7k Server Failure: Port</font><br/><br/>"
                                        "<font color=\"#AAAAAA\">Bottom search in operation</font><br/><br/>"
                                        "<font color=\"#AAAAAA\">&lt;b&gt;x&lt;/b&gt;</font><br/><br/>"
                                        "<font color=\"#AAAAAA\">POS server configuration:<br/> - Not started</font>"
                                        "<br/><br/><font color=\"#AAAAAA\">No corrections</font>"));
    // The device's markup is shown as text, not rendered.
    panel.show();
    // The label does render markup, so the escaping in the message is what keeps the device's tags
    // visible as text.
    EXPECT_EQ(Child<QLabel>(&panel, "label")->textFormat(), Qt::RichText);
}

TEST_F(NotificationTest, NothingToTellHidesAnOpenPanel)
{
    display->status.insStatus.message = QStringLiteral("POS failed");
    Refresh();
    EXPECT_FALSE(panel.isHidden());
    display->status.insStatus.message.clear();
    Refresh();
    EXPECT_TRUE(panel.isHidden());
    // Hiding for lack of text is not the same as the user closing the panel, so the closed state
    // must stay unset.
    EXPECT_FALSE(panel.IsClosed());
}

TEST_F(NotificationTest, ClockProblemsKeepThePanelUntilDismissed)
{
    display->status.imageInfo.staleTime = true;
    display->status.imageInfo.timeMismatch = true;
    // The two flags above supply the lines of text; this one makes the panel stay after a close
    // click.
    display->status.imageInfo.notificationPending = true;
    Refresh();
    EXPECT_EQ(Message(), QStringLiteral("<font color=\"#FF6347\">Sonar time is incorrect</font><br/><br/>"
                                        "<font color=\"#FF6347\">Sonar time discrepancy for primary and secondary "
                                        "head</font>"));

    Click("buttonClose");  // pending: the panel stays
    EXPECT_TRUE(panel.IsClosed());
    EXPECT_FALSE(panel.isHidden());

    Click("dismissButton");
    // The fake clears the pending flag without a signal, so the panel has to hide in response to
    // the click itself, with no Refresh.
    EXPECT_EQ(display->notificationFlags, std::vector<bool>{false});
    EXPECT_TRUE(Child(&panel, "dismissButton")->isHidden());
    EXPECT_TRUE(panel.isHidden());  // it was closed and nothing is pending any more

    // A request through the strip reopens it while there is something to tell.
    display->RequestNotification();
    // The request clears the closed state through ShowNotification. Both clock flags are still
    // set, so there is text to show and the dismiss button returns although nothing is pending.
    EXPECT_FALSE(panel.IsClosed());
    EXPECT_FALSE(panel.isHidden());
    EXPECT_FALSE(Child(&panel, "dismissButton")->isHidden());  // the clock lines are still listed

    // The same click that left the panel open earlier now hides it, because the pending flag is
    // false.
    Click("buttonClose");
    EXPECT_TRUE(panel.isHidden());
}

TEST_F(NotificationTest, WithoutADisplayTheButtonsChangeNothingVisible)
{
    NotificationWidget unbound;
    // A top-level widget counts as hidden until it is shown, so without this the last check could
    // not pass.
    unbound.show();
    QTest::mouseClick(Child<QPushButton>(&unbound, "dismissButton"), Qt::LeftButton);
    EXPECT_FALSE(Child(&unbound, "dismissButton")->isHidden());
    QTest::mouseClick(Child<QPushButton>(&unbound, "buttonClose"), Qt::LeftButton);
    // The click is remembered as closed, but with no display bound the panel does not hide.
    EXPECT_TRUE(unbound.IsClosed());
    EXPECT_FALSE(unbound.isHidden());
}
