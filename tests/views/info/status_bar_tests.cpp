// The sonar status strip and its INS row, fed with status records built here.
#include "FakeDisplay.h"

#include "views/ApplanixStatusBar.h"
#include "views/StatusBarWidget.h"

#include <QLayout>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace zelk_gui_facade;

// Feeds status records to the sonar strip and the INS row and checks what their child widgets then
// show. Both fixtures bind a bar to a FakeDisplay; a test edits display->status, which changes
// nothing by itself, then calls Refresh to emit DisplayChanged, and the bar copies the status and
// restyles its children. The colour-to-style tables come first, as the later expectations rest on
// them. HeldState is stepped through alone with explicit times, then inside the strip with a
// replaced clock and a timer fired by hand. The layout tests compare the geometry of direct
// children at several widths.
TEST(StatusColourStyles, TablesAndTheirFallbacks)
{
    struct Case {
        uint16_t colour;
        const char* frame;
        const char* label;
        const char* ins;
    };
    // The three tables fall back separately. Code 5 is gray for the frame and the INS row, but 19
    // is gray for the frame alone and #777777 for the INS row. Codes 3, 4 and 6 give a text colour
    // even when asked for a frame style, and the label table answers #AAAAAA for every background
    // code listed.
    const Case cases[] = {
        {3, "QLabel {color:#FFFFFF}", "QLabel {color:#FFFFFF}", "QFrame{background-color:#777777}"},
        {4, "QLabel {color:#AAAAAA}", "QLabel {color:#AAAAAA}", "QFrame{background-color:#777777}"},
        {5, "QFrame {background-color:gray}", "QLabel {color:#AAAAAA}", "QFrame{background-color:gray}"},
        {6, "QLabel {color:#CCCCCC}", "QLabel {color:#CCCCCC}", "QFrame{background-color:#777777}"},
        {7, "QFrame {background-color:#FF3232}", "QLabel {color:#AAAAAA}", "QFrame{background-color:#FF3232}"},
        {8, "QFrame {background-color:#00FF77}", "QLabel {color:#AAAAAA}", "QFrame{background-color:#00FF77}"},
        {12, "QFrame {background-color:#FFFF77}", "QLabel {color:#AAAAAA}", "QFrame{background-color:#FFFF77}"},
        {18, "QFrame {background-color:#FF8C00}", "QLabel {color:#AAAAAA}", "QFrame{background-color:#FF8C00}"},
        {19, "QFrame {background-color:gray}", "QLabel {color:#AAAAAA}", "QFrame{background-color:#777777}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameColourStyle(c.colour), QString::fromLatin1(c.frame)) << c.colour;
        EXPECT_EQ(LabelColourStyle(c.colour), QString::fromLatin1(c.label)) << c.colour;
        EXPECT_EQ(InsFrameStyle(c.colour), QString::fromLatin1(c.ins)) << c.colour;
    }
    // Shared constants: the comparison before each update is a pointer check.
    EXPECT_EQ(FrameColourStyle(7).constData(), FrameColourStyle(7).constData());
}

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = std::make_shared<FakeDisplay>();
        bar.SetVeduru(display);
    }
    // The slots run before emit returns, so a test can read the widgets on the next line. Passing
    // other flags shows what the bar does when the status bit is missing.
    void Refresh(uint64_t flags = DisplayHint::StatusChanged) { emit display->DisplayChanged(DisplayHint(flags)); }
    // The label colour comes before the frame colour, matching firstColour and secondColour. The
    // description is derived from the state, so "Error" yields the tooltip "Error stream". The
    // record is merely filled here; a Refresh has to follow.
    void SetStream(int group, uint16_t label, uint16_t frame, const char* state)
    {
        SonarStatusGroup& g = display->status.sonarStatus.groups[group];
        g.firstColour = label;
        g.secondColour = frame;
        g.state = QString::fromLatin1(state);
        g.description = QString::fromLatin1(state) + QStringLiteral(" stream");
    }

    std::shared_ptr<FakeDisplay> display;
    // Declared after display, so it is destroyed first and the display still exists while the bar
    // is torn down, unless a test has reset it.
    StatusBarWidget bar;
};

TEST_F(StatusBarTest, ConstructedBlackWithHiddenSquaresAndUnknownFirmware)
{
    EXPECT_EQ(Text(&bar, "versionLabel"), QStringLiteral("Version: 11.3.0   FW: Unknown"));
    EXPECT_TRUE(bar.autoFillBackground());
    EXPECT_EQ(bar.palette().color(QPalette::Window), QColor(Qt::black));
    // The bar is never shown in this test, so isVisible would be false for all its children.
    // isHidden is true just for a child that was hidden explicitly, which is what has to be told
    // apart here.
    for (const char* hidden : {"bathymetryFrame", "sideScanFrame", "waterColumnFrame", "snippetFrame",
                               "bathyPointQuality", "applanixStatusBar", "POS_Status", "bathymetryStatus"})
        EXPECT_TRUE(Child(&bar, hidden)->isHidden()) << hidden;
    EXPECT_EQ(Child(&bar, "s7kWCFrame")->size(), QSize(15, 15));
    // Replaces the firmware half of the text and leaves the program version before it as it was.
    bar.SetVersion(QStringLiteral("4.2.45"));
    EXPECT_EQ(Text(&bar, "versionLabel"), QStringLiteral("Version: 11.3.0   FW: 4.2.45"));
}

TEST_F(StatusBarTest, StreamStatesColourTheNamesAndSquares)
{
    SetStream(SonarStatusInfo::Bathymetry, 3, 7, "Error");
    SetStream(SonarStatusInfo::Sidescan, 6, 18, "Timeout");
    SetStream(SonarStatusInfo::WaterColumn, 5, 8, "Normal");
    // Neither code has an entry of its own in the label table's coloured part: 19 as a label falls
    // back to #AAAAAA, while 5 as a frame gives gray.
    SetStream(SonarStatusInfo::Snippets, 19, 5, "None");
    // The sidescan entry is the one S7K stream filled in. The bathymetry entry keeps its default
    // values, for which a gray square is expected at the end.
    display->status.s7kInfo.streams[S7kInfo::Sidescan] = {true, true, QStringLiteral("S7K Stream Saturated"), 7};

    Refresh(1 | 2 | 4);  // no status bit: nothing changes
    // The initial style has a leading dot and no space, unlike the table's "QLabel
    // {color:#AAAAAA}". Even a refresh that wrote the same colour would therefore be noticed.
    EXPECT_EQ(Style(&bar, "bathymetryLabel"), QStringLiteral(".QLabel{color:#AAAAAA}"));
    // The hint has to be tested before the status is fetched, so that a signal about something
    // else costs no copy.
    EXPECT_EQ(display->statusCopies, 0);

    Refresh();
    // An exact count: a new refresh step that fetches the status for itself raises it, and this
    // number has to follow.
    EXPECT_EQ(display->statusCopies, 5);  // one copy per refresh step, one for the INS row
    EXPECT_EQ(Style(&bar, "bathymetryLabel"), QStringLiteral("QLabel {color:#FFFFFF}"));
    EXPECT_EQ(Style(&bar, "bathymetryFrame"), QStringLiteral("QFrame {background-color:#FF3232}"));
    // This label was hidden at construction, yet its text is kept up to date.
    EXPECT_EQ(Text(&bar, "bathymetryStatus"), QStringLiteral("Error"));
    EXPECT_EQ(Child(&bar, "bathymetryFrame")->toolTip(), QStringLiteral("Error stream"));
    EXPECT_EQ(Style(&bar, "sideScanLabel"), QStringLiteral("QLabel {color:#CCCCCC}"));
    EXPECT_EQ(Style(&bar, "waterColumnLabel"), QStringLiteral("QLabel {color:#AAAAAA}"));
    EXPECT_EQ(Style(&bar, "snippetLabel"), QStringLiteral("QLabel {color:#AAAAAA}"));
    EXPECT_EQ(Style(&bar, "snippetFrame"), QStringLiteral("QFrame {background-color:gray}"));
    EXPECT_EQ(Style(&bar, "s7kSSFrame"), QStringLiteral("QFrame {background-color:#FF3232}"));
    EXPECT_EQ(Child(&bar, "s7kSSFrame")->toolTip(), QStringLiteral("S7K Stream Saturated"));
    EXPECT_EQ(Style(&bar, "s7kBathyFrame"), QStringLiteral("QFrame {background-color:gray}"));
}

// A state offered sooner than the hold after the last change waits; the newest one offered
// meanwhile is shown when the hold has passed, unless it is what is shown already.
TEST(HeldState, ShowsTheNewestStateOnceTheHoldHasPassed)
{
    struct Step {
        int64_t at;
        // Negative values are taken for the timer, so the states offered in the cases must be zero
        // or above.
        int offer;  // -1: the hold timer fires
        bool changes;
        int shown;
        // Milliseconds until the waiting state may be shown, or -1 when nothing waits.
        int64_t dueIn;
    };
    // With a hold of 1000, state 2 offered at 300 has 700 left. State 3 at 600 replaces it but
    // does not restart the hold, so 400 are left. Offering the shown state again drops whatever
    // waits. The limit is inclusive: an offer at exactly 1000 shows at once and starts a new hold,
    // so one at 1500 waits 500.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"first state at once, again nothing", {{0, 1, true, 1, -1}, {10, 1, false, 1, -1}}},
        {"newest of two waiting states", {{0, 1, true, 1, -1}, {300, 2, false, 1, 700}, {600, 3, false, 1, 400},
                                           {1000, -1, true, 3, -1}}},
        {"back to the shown state: nothing waits", {{0, 1, true, 1, -1}, {300, 2, false, 1, 700},
                                                     {600, 1, false, 1, -1}, {1000, -1, false, 1, -1}}},
        {"after the hold at once", {{0, 1, true, 1, -1}, {1000, 2, true, 2, -1}, {1500, 1, false, 2, 500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, since the time of the last change carries over from step to
        // step.
        HeldState<int> held(1000);
        for (const Step& s : c.steps) {
            const bool changed = s.offer < 0 ? held.TakeDue(s.at) : held.Offer(s.offer, s.at);
            EXPECT_EQ(changed, s.changes) << s.at;
            EXPECT_EQ(held.Shown(), s.shown) << s.at;
            EXPECT_EQ(held.DueIn(s.at), s.dueIn) << s.at;
        }
    }
}

// The water-column square of a head whose saturation flips with every ping at 2.5 Hz for 15 s:
// it changes at most once a second, and ends on the last state.
TEST_F(StatusBarTest, S7kSquaresHoldEachStateForASecond)
{
    int64_t now = 0;
    // The strip reads the local variable by reference, so advancing now moves its time and 15
    // seconds pass without any waiting.
    bar.SetClock([&now] { return now; });
    auto* timer = bar.findChild<QTimer*>("s7kHoldTimer");
    ASSERT_NE(timer, nullptr);
    // A reference into the display's record, so edits made in the loop are what the next Refresh
    // delivers.
    S7kStreamEntry& wc = display->status.s7kInfo.streams[S7kInfo::WaterColumn];
    QString shown = Style(&bar, "s7kWCFrame");
    std::vector<int64_t> changes;
    // Has to be called after every event that may restyle the square; a change seen late would be
    // stamped with the wrong time.
    const auto look = [&] {
        if (Style(&bar, "s7kWCFrame") != shown) {
            shown = Style(&bar, "s7kWCFrame");
            changes.push_back(now);
        }
    };
    // The hold timer fires when the clock reaches the time it was last started for.
    int64_t due = -1;
    // No event loop runs in this test, so the timer cannot fire by itself. Its interval is turned
    // into a time on the test's clock instead.
    const auto started = [&] { due = timer->isActive() ? now + timer->interval() : -1; };
    // Steps of 50 meet every multiple of 400 exactly and deliver a timer shot at most 50 ms late.
    // The last ping falls at 14800, where 14800 / 400 = 37 is odd, so the run ends on the
    // unsaturated state.
    for (now = 0; now <= 15000; now += 50) {
        // The timer goes before a ping of the same step, so a state whose hold is over is shown
        // before a newer one is offered.
        if (due >= 0 && now >= due) {
            // timeout is a private signal that code outside QTimer cannot emit directly, so it is
            // invoked by name.
            QMetaObject::invokeMethod(timer, "timeout");
            look();
            started();
        }
        // With a hold of 1000 ms, red shown at 0 makes green at 400 wait. Red at 800 withdraws it,
        // and green at 1200 is past the hold and shows at once, so the changes come 1200 ms apart
        // although the input flips every 400.
        if (now % 400 == 0) {
            const bool saturated = (now / 400) % 2 == 0;
            wc.colour = saturated ? 7 : 8;
            wc.text = saturated ? QStringLiteral("S7K Stream Saturated") : QStringLiteral("S7K Stream OK");
            Refresh();
            look();
            started();
        }
    }
    // Without enough changes the loop over the gaps would have little or nothing to compare and
    // would pass for a square that never moves.
    ASSERT_GE(changes.size(), 5u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i] - changes[i - 1], StatusBarWidget::kS7kHoldMs) << "change at " << changes[i];
    // The last state offered is shown once its hold is over.
    now += StatusBarWidget::kS7kHoldMs;
    // An inactive timer means that nothing waits and the last state is on show already.
    if (timer->isActive())
        QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(Style(&bar, "s7kWCFrame"), FrameColourStyle(wc.colour));
    EXPECT_EQ(Child(&bar, "s7kWCFrame")->toolTip(), wc.text);
}

TEST_F(StatusBarTest, InsRowFollowsTheEnabledFlagAndPositionLabelKeepsItsText)
{
    INSStatusPart& pos = display->status.insStatus.dataStatus;
    // Filled by position: tooltip, a word not checked here, the mode shown as the label, then
    // label colour 6 and frame colour 8. Reordering the struct's members would shift these values.
    pos = {QStringLiteral("Roll and pitch received"), QStringLiteral("OK"), QStringLiteral("Roll/Pitch Stab"), 6, 8,
           QString(), QStringList()};
    display->status.insConnection.statusBarEnabled = true;
    Refresh();
    EXPECT_FALSE(bar.GetInsStatusBar()->isHidden());
    EXPECT_EQ(Text(&bar, "POS_Label"), QStringLiteral("Roll/Pitch Stab"));
    EXPECT_EQ(Style(&bar, "POS_Label"), QStringLiteral("QLabel {color:#CCCCCC}"));
    // The row's position square takes the strip's frame style, with a space before the brace, and
    // not the InsFrameStyle one.
    EXPECT_EQ(Style(&bar, "POS_Frame"), QStringLiteral("QFrame {background-color:#00FF77}"));
    EXPECT_EQ(Child(&bar, "POS_Frame")->toolTip(), QStringLiteral("Roll and pitch received"));

    display->status.insConnection.statusBarEnabled = false;
    // The mode is emptied in the same update that hides the row; the label must keep its last text
    // and not go blank.
    pos.mode.clear();
    Refresh();
    EXPECT_TRUE(bar.GetInsStatusBar()->isHidden());
    EXPECT_EQ(Text(&bar, "POS_Label"), QStringLiteral("Roll/Pitch Stab"));
}

TEST_F(StatusBarTest, ClickAsksForTheNotificationsOnlyWhileBound)
{
    // The size puts the clicked point (300, 10) inside the strip.
    bar.resize(600, 39);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    EXPECT_EQ(display->notificationRequests, 1);

    // Never given a display. There is nothing to count here; the click merely has to return
    // without touching a null facade.
    StatusBarWidget unbound;
    unbound.resize(600, 39);
    QTest::mouseClick(&unbound, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    display.reset();  // a gone facade: the click does nothing either
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
}

class ApplanixBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = std::make_shared<FakeDisplay>();
        bar.SetVeduru(display);
    }
    // Overwrites all three fields, so leaving out the word clears one set earlier. The row is used
    // directly as an index into parts and has to lie within it.
    void SetRow(int row, const char* tip, uint16_t colour, const char* word = "")
    {
        ApplanixStatusPart& p = display->status.applanixStatus.parts[size_t(row)];
        p.text = QString::fromLatin1(tip);
        p.text2 = QString::fromLatin1(word);
        p.colour = colour;
    }
    void Refresh(uint64_t flags = DisplayHint::StatusChanged) { emit display->DisplayChanged(DisplayHint(flags)); }

    std::shared_ptr<FakeDisplay> display;
    ApplanixStatusBar bar;
};

TEST_F(ApplanixBarTest, RowsReachTheirSquares)
{
    SetRow(ApplanixStatusInfo::Navigation, "Nav: Full", 8);
    SetRow(ApplanixStatusInfo::GnssPage, "Status table", 12);
    SetRow(ApplanixStatusInfo::Faults, "No faults", 8);
    SetRow(ApplanixStatusInfo::Logging, "Logging off", 5);
    SetRow(ApplanixStatusInfo::AttitudePage, "Accuracy table", 0);
    SetRow(ApplanixStatusInfo::HeadingAlignment, "", 18);
    SetRow(ApplanixStatusInfo::GamsA, "", 7);
    SetRow(ApplanixStatusInfo::GamsB, "", 4);
    // For the satellite rows the word is what appears as text in the row, and the tooltip text is
    // left empty.
    SetRow(ApplanixStatusInfo::PrimarySatellites, "", 8, "12");
    SetRow(ApplanixStatusInfo::SecondarySatellites, "", 6, "9");
    SetRow(ApplanixStatusInfo::NtripClient, "NTRIP connected", 8);

    Refresh(1 | 4);
    // The leading dot marks the style set at construction, so this proves that a hint without the
    // status bit wrote nothing.
    EXPECT_EQ(Style(&bar, "insHealthFrame"), QStringLiteral(".QFrame{background-color:#777777}"));

    Refresh();
    EXPECT_EQ(Child(&bar, "insHealth")->toolTip(), QStringLiteral("Nav: Full"));  // row 0: "Health"
    EXPECT_EQ(Style(&bar, "insHealthFrame"), QStringLiteral("QFrame{background-color:#00FF77}"));
    EXPECT_EQ(Child(&bar, "insMode")->toolTip(), QStringLiteral("Status table"));  // row 2: "Status"
    EXPECT_EQ(Style(&bar, "insModeFrame"), QStringLiteral("QFrame{background-color:#FFFF77}"));
    EXPECT_EQ(Child(&bar, "insFaultDetection")->toolTip(), QStringLiteral("No faults"));
    EXPECT_EQ(Child(&bar, "insLogging")->toolTip(), QStringLiteral("Logging off"));
    EXPECT_EQ(Style(&bar, "insLoggingFrame"), QStringLiteral("QFrame{background-color:gray}"));
    EXPECT_EQ(Child(&bar, "accuracy")->toolTip(), QStringLiteral("Accuracy table"));
    // The square names differ from the row names: HeadingAlignment colours headingFrame, GamsA
    // attitudeFrame and GamsB positionFrame. Codes 18 and 7 have INS colours, while 4 has none and
    // gives #777777.
    EXPECT_EQ(Style(&bar, "headingFrame"), QStringLiteral("QFrame{background-color:#FF8C00}"));
    EXPECT_EQ(Style(&bar, "attitudeFrame"), QStringLiteral("QFrame{background-color:#FF3232}"));
    EXPECT_EQ(Style(&bar, "positionFrame"), QStringLiteral("QFrame{background-color:#777777}"));
    EXPECT_EQ(Text(&bar, "primaryGNSSStatus"), QStringLiteral("12"));
    EXPECT_EQ(Text(&bar, "secondaryGNSSStatus"), QStringLiteral("9"));
    EXPECT_EQ(Style(&bar, "secondaryGNSSFrame"), QStringLiteral("QFrame{background-color:#777777}"));
    EXPECT_EQ(Child(&bar, "ntripClient")->toolTip(), QStringLiteral("NTRIP connected"));
    for (const char* hidden : {"rtkServer", "insModeStatus", "insHealthStatus", "ntripClientStatus"})
        EXPECT_TRUE(Child(&bar, hidden)->isHidden()) << hidden;
}

// The squares of rows 2, 0, 10 and 6 follow their text: a state that turns red under an unchanged
// text keeps showing its old colour until the text changes too.
// Narrower than one row of its groups, the INS row wraps them onto further rows, each group whole.
TEST_F(ApplanixBarTest, TheRowWrapsItsGroupsWholeWhenNarrow)
{
    bar.show();
    const int oneRow = bar.heightForWidth(3000);
    int widest = 0;
    // Direct children are the groups themselves. Deeper widgets lie inside their group and would
    // count as overlaps further down.
    for (QWidget* w : bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            widest = std::max(widest, w->sizeHint().width());
    // The narrowest width is never below the widest group, as a group that cannot fit on a row of
    // its own could not stay whole.
    for (const int width : {3000, 700, std::max(widest, 260)}) {
        // No parent layout manages the bar, so the test gives it the height it asks for at this
        // width.
        bar.resize(width, bar.heightForWidth(width));
        // Places the children now; otherwise the layout would wait for an event that is not
        // processed here.
        bar.layout()->activate();
        std::vector<QRect> groups;
        for (QWidget* w : bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isHidden())
                continue;
            EXPECT_TRUE(bar.rect().contains(w->geometry())) << width << " " << w->objectName().toStdString();
            EXPECT_GE(w->width(), w->sizeHint().width()) << width << " " << w->objectName().toStdString();
            // Each group is compared with those before it, which covers every pair once.
            for (const QRect& other : groups)
                EXPECT_FALSE(other.intersects(w->geometry())) << width << " " << w->objectName().toStdString();
            groups.push_back(w->geometry());
        }
        EXPECT_GE(groups.size(), 5u) << width;
        if (width == 3000)
            EXPECT_EQ(bar.height(), oneRow);
        else
            EXPECT_GT(bar.height(), oneRow) << width;
    }
}

TEST_F(ApplanixBarTest, TextFollowingSquaresKeepTheirColourWhileTheTextStays)
{
    for (int row : {0, 2, 6, 10})
        SetRow(row, "same text", 8);
    // The text differs from the initial one, so this first update also brings the green of code 8.
    Refresh();
    // Text unchanged, colour from 8 to 7: the squares must stay green through the next refresh.
    for (int row : {0, 2, 6, 10})
        SetRow(row, "same text", 7);
    Refresh();
    for (const char* frame : {"insHealthFrame", "insModeFrame", "insLoggingFrame", "insFaultDetectionFrame"})
        EXPECT_EQ(Style(&bar, frame), QStringLiteral("QFrame{background-color:#00FF77}")) << frame;

    // The colour is still 7; the new text alone lets the red through.
    for (int row : {0, 2, 6, 10})
        SetRow(row, "new text", 7);
    Refresh();
    for (const char* frame : {"insHealthFrame", "insModeFrame", "insLoggingFrame", "insFaultDetectionFrame"})
        EXPECT_EQ(Style(&bar, frame), QStringLiteral("QFrame{background-color:#FF3232}")) << frame;
}

// However narrow the view beside the docks, every status text keeps its whole width: the items
// wrap into lines, none over another, all inside the strip; with room they stand in one line.
TEST_F(StatusBarTest, ItemsWrapWholeAtEveryWidth)
{
    bar.SetVersion(QStringLiteral("5.5.93"));
    bar.show();
    const int oneLine = bar.heightForWidth(1600);
    for (const int width : {1600, 900, 608, 490, 320, 200}) {
        bar.resize(width, bar.heightForWidth(width));
        bar.layout()->activate();
        std::vector<QRect> items;
        for (QWidget* w : bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The strip is shown, so isVisible can be used. The INS row is left out because it
            // wraps its own groups and is covered by its own tests.
            if (!w->isVisible() || w == bar.GetInsStatusBar())
                continue;
            EXPECT_TRUE(bar.rect().contains(w->geometry())) << width << " " << w->objectName().toStdString();
            for (const QRect& other : items)
                EXPECT_FALSE(other.intersects(w->geometry())) << width << " " << w->objectName().toStdString();
            items.push_back(w->geometry());
        }
        EXPECT_GE(items.size(), 6u) << width;
        // Searches all depths, unlike the loop above, so labels nested inside an item are measured
        // too.
        for (QLabel* label : bar.findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // A label narrower than its text's advance would cut the text off.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << width << " \"" << label->text().toStdString() << "\"";
        }
        // Widths 608 and 490 fall between the branches: there the items must be whole and apart,
        // but the number of lines is left open, since it depends on the font.
        if (width >= 900) {
            EXPECT_EQ(bar.height(), oneLine) << width;
        } else if (width <= 320) {
            EXPECT_GT(bar.height(), oneLine) << width;
        }
    }
}
