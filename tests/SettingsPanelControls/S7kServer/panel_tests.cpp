// The 7k server panel and its message window against a stand-in facade that records the calls
// the panel makes and answers with the records the test sets.

#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"
#include "SettingsPanelControls/S7kServer/S7kServerPanel.h"
#include "SettingsPanelControls/S7kServer/S7kServerPanelCreator.h"

#include "facade/SelectedBathyVeduru.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelk_gui_facade;

namespace {

// The selected-sonar forwarder, unbound, with the 7k operations recorded instead of forwarded.
class RecordingBathy : public SelectedBathyVeduru {
public:
    // Hands out whatever the test stored, so a test changes info or state first and then calls
    // Announce to make the panel read it.
    S7kInfo GetS7kInfo() override { return info; }
    BathyState GetBathyState() override { return state; }
    // The bool is written as 1 or 0, so switching on is recorded as "S7kServerOn 1".
    void S7kServerOn(bool on) override { calls << QStringLiteral("S7kServerOn %1").arg(on); }
    void S7kServerSetPort(uint16_t port) override { calls << QStringLiteral("S7kServerSetPort %1").arg(port); }
    void S7kServerSetAutoStart(bool on) override { calls << QStringLiteral("S7kServerSetAutoStart %1").arg(on); }
    void S7kServerSetForcePush(bool on) override { calls << QStringLiteral("S7kServerSetForcePush %1").arg(on); }
    void SetS7kRealTimeExport(bool on) override { calls << QStringLiteral("SetS7kRealTimeExport %1").arg(on); }
    // Emits the hint only. Bits can be combined with OR to announce several changes in one signal.
    void Announce(uint64_t bits) { emit BathyChanged(BathyHint(bits)); }
    // Slot 5 of the values holds the server state: 0 stopped, 1 listening, 2 failed to listen.
    void SetServerState(int32_t state) { info.settings.values[5] = state; }

    QStringList calls;
    S7kInfo info;
    BathyState state;
};

// Turns the recorded calls into one string, so a single comparison covers their number, order and
// arguments, and a failure prints them readably.
std::string Joined(const QStringList& calls) { return calls.join(", ").toStdString(); }

template <typename T>
T* Child(QWidget& parent, const char* name)
{
    // Looks the control up by its object name, so renaming one in the panel breaks the tests here.
    // A missing control is recorded as a failure and null is returned, since a fatal assertion
    // can't be used in a function that returns a value.
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Gives the tests a shown panel already bound to a recording facade, with an empty call list.
class S7kServerPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bathy = std::make_shared<RecordingBathy>();
        panel = std::make_unique<S7kServerPanel>();
        panel->SetVeduru(bathy);
        panel->show();  // laid out, so clicks land on the controls
        // Drops anything recorded while binding and showing, so a test sees only calls it caused
        // itself.
        bathy->calls.clear();
        start = Child<QPushButton>(*panel, "StartServerButton");
        messages = Child<QPushButton>(*panel, "OpenMessageWindowButton");
        status = Child<QLabel>(*panel, "ServerStatusLabel");
        port = Child<QLineEdit>(*panel, "SetPortLineEdit");
        autoStart = Child<QCheckBox>(*panel, "AutoStartCheckBox");
        forcePush = Child<QCheckBox>(*panel, "ForcePushCheckBox");
        exportBox = Child<QCheckBox>(*panel, "exportS7kCheckBox");
        exportLabel = Child<QLabel>(*panel, "exportS7kLabel");
    }
    // Searches anew at each call, because the panel creates and destroys the window as it is
    // toggled. Null means no window exists.
    S7kServerMessageWindow* Window() const { return panel->findChild<S7kServerMessageWindow*>(); }
    static QString Text(S7kServerMessageWindow* window)
    {
        return window->findChild<QTextEdit*>(QStringLiteral("S7kLogTextEdit"))->toPlainText();
    }
    // Runs the deferred deletions.
    static void DeliverDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the panel and therefore destroyed after it, unless a test lets go of it
    // earlier.
    std::shared_ptr<RecordingBathy> bathy;
    std::unique_ptr<S7kServerPanel> panel;
    // These controls belong to the panel and are valid only as long as it lives.
    QPushButton* start = nullptr;
    QPushButton* messages = nullptr;
    QLabel* status = nullptr;
    QLineEdit* port = nullptr;
    QCheckBox* autoStart = nullptr;
    QCheckBox* forcePush = nullptr;
    QCheckBox* exportBox = nullptr;
    QLabel* exportLabel = nullptr;
};

TEST_F(S7kServerPanelTest, ShowsTheFacadesSettingsWithoutSendingAnythingBack)
{
    // One row holds the facade's values and the two texts they must produce.
    struct Case {
        int32_t state;
        bool autoStart, forcePush, realTime;
        uint16_t port;
        const char* button;
        const char* status;
    };
    // Only state 1 counts as running. State 2 looks the same as stopped, so the user can correct
    // the port and try again. Ports 0 and 65535 cover both ends of the 16-bit range.
    const Case cases[] = {
        {1, true, false, true, 7011, "Stop Server", "Server Started"},
        {0, false, true, false, 65535, "Start Server", "Server Stopped"},
        {2, true, true, true, 7012, "Start Server", "Server Stopped"},  // failed to listen
        {1, false, false, false, 0, "Stop Server", "Server Started"},
    };
    for (const Case& c : cases) {
        bathy->SetServerState(c.state);
        bathy->info.settings.auto_start = c.autoStart;
        bathy->info.settings.force_push = c.forcePush;
        bathy->info.settings.real_time_export = c.realTime;
        bathy->info.settings.port = c.port;
        // Setting the fields changes nothing on screen; the panel reads them when this hint
        // arrives.
        bathy->Announce(BathyHint::S7kChanged);
        SCOPED_TRACE(c.state);
        EXPECT_EQ(start->text(), c.button);
        EXPECT_EQ(status->text(), c.status);
        // The port can be edited only while the server is not listening.
        EXPECT_EQ(port->isEnabled(), c.state != 1);
        EXPECT_EQ(port->text(), QString::number(c.port));
        EXPECT_EQ(autoStart->isChecked(), c.autoStart);
        EXPECT_EQ(forcePush->isChecked(), c.forcePush);
        EXPECT_EQ(exportBox->isChecked(), c.realTime);
    }
    // Filling in the boxes and the port from code must not count as user input. A panel that
    // reacted to its own updates would echo the facade's settings back as commands, and they would
    // show up here.
    EXPECT_TRUE(bathy->calls.isEmpty()) << Joined(bathy->calls);

    // The general change bit re-reads only the export lock; both bits may come in one word.
    bathy->state.recording = true;
    // The state is changed but only the general bit is announced, so the button must keep "Stop
    // Server" from the last row, whose state was 1. Recording, in contrast, takes effect and
    // disables the export box and its label.
    bathy->SetServerState(0);
    bathy->Announce(BathyHint::AllChanged);
    EXPECT_FALSE(exportBox->isEnabled());
    EXPECT_FALSE(exportLabel->isEnabled());
    EXPECT_EQ(start->text(), "Stop Server");
    bathy->state.recording = false;
    // Both bits have to be handled in one pass: the export box is released and the button catches
    // up with state 0.
    bathy->Announce(BathyHint::AllChanged | BathyHint::S7kChanged);
    EXPECT_TRUE(exportBox->isEnabled());
    EXPECT_EQ(start->text(), "Start Server");
    EXPECT_TRUE(bathy->calls.isEmpty()) << Joined(bathy->calls);
}

TEST_F(S7kServerPanelTest, BindingShowsTheCurrentValuesAtOnce)
{
    // The values differ from what an unbound panel shows, so the checks after binding can't pass
    // by accident.
    auto other = std::make_shared<RecordingBathy>();
    other->SetServerState(1);
    other->info.settings.port = 7123;
    other->info.settings.auto_start = false;
    other->state.recording = true;
    S7kServerPanel fresh;
    // An unbound panel still shows its placeholder texts.
    EXPECT_EQ(Child<QLabel>(fresh, "ServerStatusLabel")->text(), "SomeStatus");
    EXPECT_EQ(Child<QLineEdit>(fresh, "SetPortLineEdit")->text(), "7000");
    // Binding reads the settings and the recording state without waiting for a hint; nothing is
    // announced here.
    fresh.SetVeduru(other);
    EXPECT_EQ(Child<QLabel>(fresh, "ServerStatusLabel")->text(), "Server Started");
    EXPECT_EQ(Child<QLineEdit>(fresh, "SetPortLineEdit")->text(), "7123");
    EXPECT_FALSE(Child<QCheckBox>(fresh, "AutoStartCheckBox")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(fresh, "exportS7kCheckBox")->isEnabled());
    EXPECT_TRUE(other->calls.isEmpty());

    // Rebinding leaves the first facade: its changes no longer reach the panel.
    fresh.SetVeduru(bathy);
    other->SetServerState(0);
    other->Announce(BathyHint::S7kChanged);
    EXPECT_EQ(Child<QLabel>(fresh, "ServerStatusLabel")->text(), "Server Stopped");  // bathy's state 0
    bathy->SetServerState(1);
    bathy->Announce(BathyHint::S7kChanged);
    // The first facade still holds state 0, so a panel that took its values from there would fall
    // back to "Server Stopped".
    other->Announce(BathyHint::S7kChanged);
    EXPECT_EQ(Child<QLabel>(fresh, "ServerStatusLabel")->text(), "Server Started");
}

TEST_F(S7kServerPanelTest, EachControlSendsItsCommand)
{
    // Pairs a user action with the exact calls it must cause, in order.
    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"start while stopped", [&] { QTest::mouseClick(start, Qt::LeftButton); }, {"S7kServerOn 1"}},
        {"stop while listening",
         [&] {
             // The click sends the opposite of the state shown, so the panel must first learn that
             // the server is listening.
             bathy->SetServerState(1);
             bathy->Announce(BathyHint::S7kChanged);
             QTest::mouseClick(start, Qt::LeftButton);
         },
         {"S7kServerOn 0"}},
        {"start after a failed start",
         [&] {
             // A failed start counts as not running, so the click asks for a start again rather
             // than a stop.
             bathy->SetServerState(2);
             bathy->Announce(BathyHint::S7kChanged);
             QTest::mouseClick(start, Qt::LeftButton);
         },
         {"S7kServerOn 1"}},
        {"auto start twice",
         [&] {
             QTest::mouseClick(autoStart, Qt::LeftButton);
             QTest::mouseClick(autoStart, Qt::LeftButton);
         },
         {"S7kServerSetAutoStart 1", "S7kServerSetAutoStart 0"}},
        {"force push", [&] { QTest::mouseClick(forcePush, Qt::LeftButton); }, {"S7kServerSetForcePush 1"}},
        {"real-time export", [&] { QTest::mouseClick(exportBox, Qt::LeftButton); }, {"SetS7kRealTimeExport 1"}},
        {"partly checked boxes",
         [&] {
             // The third state is neither on nor off, so no command may be sent for it.
             for (QCheckBox* box : {autoStart, forcePush, exportBox})
                 box->setCheckState(Qt::PartiallyChecked);
         },
         {}},
    };
    for (const Case& c : cases) {
        // The cases share one panel, so the values are reset: without this, the state 1 set by the
        // stop case would carry over. Auto start and export are set to false so that the first
        // click on either box checks it and sends 1.
        bathy->info = S7kInfo();
        bathy->info.settings.auto_start = false;
        bathy->info.settings.real_time_export = false;
        bathy->Announce(BathyHint::S7kChanged);
        // Cleared after the announcement and just before the action, so only calls from the action
        // are compared.
        bathy->calls.clear();
        c.act();
        EXPECT_EQ(Joined(bathy->calls), Joined(c.expected)) << c.name;
    }
}

TEST_F(S7kServerPanelTest, APortIsSentOnceAndOnlyWhenItConverts)
{
    // Sends the focus event straight to the field, so the test does not depend on which widget or
    // window really has the focus.
    auto leave = [&] {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(port, &out);
    };
    port->clear();
    QTest::keyClicks(port, "7011");
    // Return and leaving the field both finish the edit in a QLineEdit, so the same port is
    // reported twice; only the first may reach the facade.
    QTest::keyClick(port, Qt::Key_Return);
    leave();
    EXPECT_EQ(Joined(bathy->calls), "S7kServerSetPort 7011");

    // Leaving the field unchanged, or after the facade showed its value, sends nothing.
    bathy->calls.clear();
    leave();
    // A value shown by the facade counts as already sent. After 7013 appears, neither leaving nor
    // Return may send it back.
    bathy->info.settings.port = 7013;
    bathy->Announce(BathyHint::S7kChanged);
    leave();
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_TRUE(bathy->calls.isEmpty()) << Joined(bathy->calls);

    // An empty field, and anything beyond 65535, sends nothing; the text stays in range.
    port->selectAll();
    QTest::keyClick(port, Qt::Key_Backspace);
    QTest::keyClick(port, Qt::Key_Return);
    leave();
    QTest::keyClicks(port, "99999");
    QTest::keyClick(port, Qt::Key_Return);
    leave();
    QTest::keyClicks(port, "-5");
    QTest::keyClick(port, Qt::Key_Return);
    leave();
    // The test leaves open how excess input is refused: the field may be empty or keep a shortened
    // number, but it may not show one above 65535.
    bool ok = false;
    const uint shown = port->text().toUInt(&ok);
    EXPECT_TRUE(port->text().isEmpty() || (ok && shown <= 65535)) << port->text().toStdString();
    for (const QString& call : bathy->calls)
        EXPECT_LE(call.section(' ', 1).toUInt(), 65535u) << call.toStdString();

    // The highest port goes through whole.
    bathy->calls.clear();
    // 65535 is the largest value the 16-bit port can hold, so neither the input limit nor the
    // conversion may cut it.
    port->clear();
    QTest::keyClicks(port, "65535");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(Joined(bathy->calls), "S7kServerSetPort 65535");
}

TEST_F(S7kServerPanelTest, AFacadeThatIsGoneIsNotKeptAndGetsNothing)
{
    // The weak pointer expires only if the test held the last owning reference, which proves that
    // the panel does not keep the facade alive.
    std::weak_ptr<RecordingBathy> watch = bathy;
    bathy.reset();
    EXPECT_TRUE(watch.expired());
    // The controls still work without a facade: clicks and typing must neither crash nor change
    // the start button's text.
    QTest::mouseClick(start, Qt::LeftButton);
    QTest::mouseClick(autoStart, Qt::LeftButton);
    QTest::keyClicks(port, "1");
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(start->text(), "Start Server");
}

TEST_F(S7kServerPanelTest, TheMessageWindowTogglesAndShowsTheLinesWhileOpen)
{
    emit bathy->S7kMessage("before any window\n");
    // The same button opens and closes the window. The line sent before this click must not appear
    // in it.
    QTest::mouseClick(messages, Qt::LeftButton);
    S7kServerMessageWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Data Server Message Window");
    EXPECT_TRUE(window->windowFlags() & Qt::Dialog);
    // The window is a child of the panel although it is a dialog of its own, so Window() can find
    // it and it is destroyed with the panel.
    EXPECT_EQ(window->parentWidget(), panel.get());
    EXPECT_TRUE(Text(window).isEmpty());

    emit bathy->S7kMessage("2026-12-17T12:00:00 - Start listening on port: 7000\n");
    // Lines are plain text. If this one were taken as markup, the tags would be missing from the
    // text read back.
    emit bathy->S7kMessage("<b>not bold</b>\n");
    EXPECT_EQ(Text(window), "2026-12-17T12:00:00 - Start listening on port: 7000\n<b>not bold</b>\n");

    // The button closes it; lines meanwhile are not kept.
    QPointer<S7kServerMessageWindow> first = window;
    QTest::mouseClick(messages, Qt::LeftButton);
    DeliverDeletes();
    EXPECT_TRUE(first.isNull());
    emit bathy->S7kMessage("while closed\n");

    // Closing by the frame forgets it too; the next click opens a fresh, empty one.
    QTest::mouseClick(messages, Qt::LeftButton);
    QPointer<S7kServerMessageWindow> second = Window();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(Text(second).isEmpty());
    second->close();
    DeliverDeletes();
    EXPECT_TRUE(second.isNull());
    // The panel must have noticed that the window was closed by other means; if it still counted
    // it as open, this click would not bring up a new one.
    QTest::mouseClick(messages, Qt::LeftButton);
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Text(Window()).isEmpty());
    emit bathy->S7kMessage("after reopening\n");
    EXPECT_EQ(Text(Window()), "after reopening\n");
}

TEST(S7kServerMessageWindow, KeepsTheUsersSelectionAndABoundedNumberOfLines)
{
    S7kServerMessageWindow window;
    auto* edit = window.findChild<QTextEdit*>(QStringLiteral("S7kLogTextEdit"));
    ASSERT_NE(edit, nullptr);
    window.WriteToMessageWindow("first line\n");
    window.WriteToMessageWindow("second line\n");
    // A new cursor starts at the beginning of the document, so extending it to the end of the
    // block selects exactly "first line".
    QTextCursor selection(edit->document());
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit->setTextCursor(selection);
    ASSERT_EQ(edit->textCursor().selectedText(), "first line");
    // Writing must not move the user's cursor or replace the selection, yet the new line still has
    // to go to the end.
    window.WriteToMessageWindow("third line\n");
    EXPECT_EQ(edit->textCursor().selectedText(), "first line");
    EXPECT_TRUE(edit->toPlainText().endsWith("third line\n"));

    // Writes 50 lines more than the limit, so the oldest must drop out, among them "third line".
    // The last number written is maximumLines + 49.
    for (int i = 0; i < S7kServerMessageWindow::maximumLines + 50; ++i)
        window.WriteToMessageWindow(QStringLiteral("line %1\n").arg(i));
    // The text after the final newline is an empty block of its own and counts towards the limit
    // too.
    EXPECT_LE(edit->document()->blockCount(), S7kServerMessageWindow::maximumLines);
    EXPECT_FALSE(edit->toPlainText().contains("third line"));
    EXPECT_TRUE(edit->toPlainText().endsWith(QStringLiteral("line %1\n").arg(S7kServerMessageWindow::maximumLines + 49)));

    // Closing must be announced exactly once, since a listener uses the signal to learn that the
    // window is gone.
    QSignalSpy closing(&window, &S7kServerMessageWindow::IsClosing);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closing.count(), 1);
}

TEST(S7kServerPanelCreator, BindsThePanelAndPutsTheButtonBelowItsControls)
{
    auto bathy = std::make_shared<RecordingBathy>();
    // Port 7222 appears in the field only if the creator also binds the panel.
    bathy->info.settings.port = 7222;
    // Created without a parent; the creator places it in the panel, which then owns and deletes
    // it. The panel itself has no parent and belongs to the caller.
    auto* button = new QPushButton(QStringLiteral("Sonar Connection"));
    std::unique_ptr<S7kServerPanel> panel = CreateS7kServerPanel(bathy, button);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_EQ(button->parentWidget(), panel.get());
    EXPECT_EQ(panel->findChild<QLineEdit*>(QStringLiteral("SetPortLineEdit"))->text(), "7222");
    auto* grid = panel->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    ASSERT_NE(grid, nullptr);
    // The position is returned through these variables. If the button is not in the grid they keep
    // their start values, and the row check fails.
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(button), &row, &column, &rows, &columns);
    // The button must sit in the last row, here row 6, and span both columns.
    EXPECT_EQ(row, grid->rowCount() - 1);
    EXPECT_EQ(row, 6);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(std::string(s7kServerPanelKey), "s7k_server_controls");
}

}  // namespace
