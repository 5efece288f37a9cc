// The command terminal on a live machine connected to kestro: what it sends, what it lists and
// when it refuses; and its lists fed directly.

#include "Dialogs/CommandTerminal.h"

#include "machines/live/CommandFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QThread>

namespace {

// Reads the entries straight from the view's model. The view is found by object name and its model
// must be a QStringListModel, or a null pointer is dereferenced here.
QStringList Lines(const CommandTerminal& terminal, const char* view)
{
    return qobject_cast<QStringListModel*>(terminal.findChild<QListView*>(view)->model())->stringList();
}

// Puts a terminal beside the connected machine of the base fixture. Tests compare two sides: the
// terminal's own lists, and sent.
class TerminalOnKestro : public ConnectedKestro {
protected:
    QLineEdit* Edit() { return terminal.findChild<QLineEdit*>("commandEdit"); }
    void Type(const QString& text)
    {
        Edit()->setText(text);
        QTest::keyClick(Edit(), Qt::Key_Return);
    }
    // Waits until the machine has reported the command as sent and the terminal listed it.
    bool Listed(const QString& command)
    {
        // Matches a whole entry, and one left by an earlier identical command also counts, so a
        // test should wait on a text not listed before.
        return QTest::qWaitFor([&] { return Lines(terminal, "sentCommandsListView").contains(command); }, 10000);
    }
    void SetMachineState(int code)
    {
        SonarStateManager* state = State();
        // A blocking queued call to the current thread would deadlock, so the state is set
        // directly when it lives here.
        if (state->thread() == QThread::currentThread())
            state->SetMachineState(code);
        else
            QMetaObject::invokeMethod(state, [state, code] { state->SetMachineState(code); },
                                      Qt::BlockingQueuedConnection);
        Flush();
    }

    // Starts without a machine; each test binds it with SetMachine after Connect.
    CommandTerminal terminal;
};

}  // namespace

TEST_F(TerminalOnKestro, SendsTypedCommandsAndListsTraffic)
{
    Connect();
    // Unbound: nothing is sent.
    Type("version");
    Flush();
    EXPECT_FALSE(sent.contains("version"));

    terminal.SetMachine(machine);
    Flush();
    // State 3 is the one in which the terminal sends; the next test shows state 2 refusing.
    ASSERT_EQ(State()->GetMachineState(), 3);
    Type("version");
    ASSERT_TRUE(Listed("version"));
    // The reply arrives some time after the command is listed, so it is polled for. The trailing
    // space in the prefix asks for a reply that carries something after the word.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const QString& line : Lines(terminal, "repliesListView"))
            if (line.startsWith("version "))
                return true;
        return false;
    }, 10000)) << Lines(terminal, "repliesListView").join(" | ").toStdString();
    // The field keeps the text; the Send button does what Return does.
    EXPECT_EQ(Edit()->text(), "version");
    Edit()->setText("help");
    QTest::mouseClick(terminal.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
    ASSERT_TRUE(Listed("help"));
    // Every reply entry is one line.
    for (const QString& line : Lines(terminal, "repliesListView"))
        EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
}

TEST_F(TerminalOnKestro, SwitchUiOnlyAloneAndOnlyWhenReady)
{
    Connect();
    terminal.SetMachine(machine);
    Flush();
    // An argument, a leading space or a tab makes the text differ from the bare word, and the
    // terminal refuses it.
    for (const char* refused : {"Switch_Ui x", " Switch_Ui", "Switch_Ui\t1"})
        Type(refused);
    Type("Switch_Ui");
    ASSERT_TRUE(Listed("Switch_Ui"));
    // Trimming lets the bare word pass with a line ending, while "Switch_Ui x" would fail.
    for (const QString& c : sent)
        EXPECT_TRUE(c.trimmed() == "Switch_Ui" || !c.contains("Switch_Ui")) << c.toStdString();

    // Another machine state disables sending; ready again enables it.
    SetMachineState(2);
    Type("version");
    // Gives a command that was wrongly let through the chance to reach sent before the check.
    Flush();
    EXPECT_FALSE(sent.contains("version"));
    SetMachineState(3);
    Type("version");
    EXPECT_TRUE(Listed("version"));
}

TEST_F(TerminalOnKestro, DoubleClickFillsTheLineWithoutSending)
{
    Connect();
    terminal.SetMachine(machine);
    Flush();
    terminal.show();
    Type("version");
    ASSERT_TRUE(Listed("version"));
    Edit()->clear();
    auto* view = terminal.findChild<QListView*>("sentCommandsListView");
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
    const int before = sent.size();
    // The click needs a point inside the visible row, so the terminal is shown and the row
    // scrolled into view before its rectangle is taken. That rectangle is in viewport coordinates,
    // hence the clicks go to the viewport.
    view->scrollTo(last);
    const QPoint at = view->visualRect(last).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Edit()->text(), last.data().toString());
    Flush();
    // The count is compared, not the text, because "version" is already in sent from the first
    // Type.
    EXPECT_EQ(sent.size(), before);
}

TEST(CommandTerminal, ListsKeepFirstLinesAndTheLastHundred)
{
    CommandTerminal terminal;
    terminal.onCmdReceived("\nafter a break");
    terminal.onCmdReceived("\r\n");
    terminal.onCmdReceived("first line\r\nsecond line");
    terminal.onCmdReceived("cr only\rrest");
    terminal.onCmdReceived("   ");
    // Only the text before the first line break is kept, and an entry with nothing there is
    // dropped, which removes the first two inputs. Spaces count as text.
    EXPECT_EQ(Lines(terminal, "repliesListView"), QStringList({"first line", "cr only", "   "}));
    // Sends 101 entries, "cmd 0" to "cmd 100"; the limit of 100 pushes out the oldest, "cmd 0".
    for (int i = 0; i <= 100; ++i)
        terminal.onCmdSent(QString("cmd %1").arg(i));
    const QStringList sentLines = Lines(terminal, "sentCommandsListView");
    ASSERT_EQ(sentLines.size(), 100);
    EXPECT_EQ(sentLines.first(), "cmd 1");
    EXPECT_EQ(sentLines.last(), "cmd 100");
    // Closing only hides.
    terminal.show();
    terminal.close();
    EXPECT_FALSE(terminal.isVisible());
    EXPECT_EQ(Lines(terminal, "sentCommandsListView").size(), 100);
    EXPECT_EQ(terminal.windowTitle(), "KESTRO Terminal");
}
