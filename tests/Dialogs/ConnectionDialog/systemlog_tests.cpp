// The system log dialog with the real log4cpp: the program's appending file appender writes
// SystemLog.log in the logs folder, the dialog loads it, shows NOTICE and above live, clears the
// file and copies the whole view.
#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "services/FilePath.h"

#include "Support.h"

#include <QClipboard>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <log4cpp/Category.hh>
#include <log4cpp/FileAppender.hh>
#include <log4cpp/PatternLayout.hh>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The folder and the name are joined with no separator, so GetLogsFolder() has to return a path
// that ends in one.
QString LogPath() { return GetLogsFolder() + QStringLiteral("SystemLog.log"); }

// A file that cannot be opened reads as an empty array, so size 0 here means empty or absent.
QByteArray ReadFile()
{
    QFile f(LogPath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The ASSERT leaves only this helper, not the test that called it. The bytes are flushed when f
// goes out of scope, so a dialog built after the call sees the whole file.
void WriteFile(const QByteArray& bytes)
{
    QFile f(LogPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The program's file log: a root appender that appends to SystemLog.log.
class SystemLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(LogPath());
        // SystemLogProbe gets no priority of its own and inherits this one. An info message
        // therefore passes the category, and what keeps it out of the view is the dialog's own
        // threshold.
        root.setPriority(log4cpp::Priority::DEBUG);
    }
    void AttachFileLog()
    {
        // The last argument opens the file for appending: each write goes to the current end of
        // the file, not to a remembered offset. The clear test depends on this.
        file = new log4cpp::FileAppender("SystemLogFile", LogPath().toStdString(), true);
        auto* layout = new log4cpp::PatternLayout;
        // Only the message and a newline reach the file, so its content can be compared exactly.
        // The view's live lines carry their own longer format.
        layout->setConversionPattern("%m%n");
        file->setLayout(layout);
        root.addAppender(file);  // owned by the root category
    }
    void TearDown() override
    {
        // Removing an owned appender also deletes it, which closes the file before it is removed
        // below. Tests that never call AttachFileLog leave the pointer null.
        if (file) root.removeAppender(file);
        root.setPriority(old);
        QFile::remove(LogPath());
    }
    // Callers log first and join their worker thread, so whatever that posted is already queued.
    // The further passes pick up events that handlers of an earlier pass posted.
    void Deliver()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    log4cpp::Category& root = log4cpp::Category::getRoot();
    // Read while the fixture is constructed, before SetUp raises the root to DEBUG, so TearDown
    // can restore the earlier level.
    log4cpp::Priority::Value old = log4cpp::Category::getRoot().getPriority();
    log4cpp::FileAppender* file = nullptr;
};

}  // namespace

TEST_F(SystemLogTest, LoadsFileThenShowsNoticeAndAboveLive)
{
    WriteFile("first line\n<b>second</b> line\n");
    SystemLog dialog(nullptr, Qt::Dialog);
    QTextEdit* view = dialog.findChild<QTextEdit*>("systemLogTextEdit");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System Log"));
    EXPECT_EQ(view->document()->blockCount(), 3);  // two lines and one empty paragraph
    // The tags come back literally, which shows that the file is loaded as plain text and not as
    // HTML.
    EXPECT_EQ(view->toPlainText(), QStringLiteral("first line\n<b>second</b> line\n"));

    log4cpp::Category& category = log4cpp::Category::getInstance("SystemLogProbe");
    category.info("not shown");
    // The message is logged off the GUI thread. The join guarantees that logging has finished
    // before Deliver runs the events.
    std::thread worker([&] { category.warn("from a worker %d", 7); });
    worker.join();
    Deliver();
    const QString text = view->toPlainText();
    EXPECT_FALSE(text.contains(QStringLiteral("not shown")));
    // The bracketed field may hold anything except a closing bracket. The newline and end anchor
    // require the warning to be the last line of the view.
    const QRegularExpression line(
        QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}   WARN \\[[^\\]]*\\] SystemLogProbe - from a "
                       "worker 7\n$"));
    EXPECT_TRUE(line.match(text).hasMatch()) << text.toStdString();
}

TEST_F(SystemLogTest, SizeLimit)
{
    // The limit is inclusive: a file of exactly kMaxLogSize bytes loads, and one byte more is
    // refused with a box and an empty view.
    const struct {
        qint64 size;
        bool loaded;
    } cases[] = {{SystemLog::kMaxLogSize, true}, {SystemLog::kMaxLogSize + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray bytes(int(c.size), 'x');
        // Breaks the block into lines of 100 bytes, with newlines at offsets 99, 199 and so on.
        for (int i = 99; i < bytes.size(); i += 100) bytes[i] = '\n';
        bytes[bytes.size() - 1] = '\n';
        // Four bytes replace four, so the size under test does not change. With 1000 bytes, LAST
        // would fill offsets 995 to 998 and the newline set above stays at 999.
        bytes.replace(bytes.size() - 5, 4, "LAST");
        WriteFile(bytes);
        // The watcher has to exist before the dialog, because the box comes up while the dialog is
        // being constructed.
        BoxWatcher boxes;
        SystemLog dialog(nullptr, Qt::Dialog);
        const QString text = dialog.findChild<QTextEdit*>("systemLogTextEdit")->toPlainText();
        if (c.loaded) {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_TRUE(text.endsWith(QStringLiteral("LAST\n")));
        } else {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, QStringLiteral("SystemLog is to big, can't read it."));
            EXPECT_EQ(boxes.seen[0].title, QStringLiteral("System Log"));
            EXPECT_TRUE(text.isEmpty());
        }
    }
}

TEST_F(SystemLogTest, MissingFileStartsEmpty)
{
    SystemLog dialog(nullptr, Qt::Dialog);
    QTextEdit* view = dialog.findChild<QTextEdit*>("systemLogTextEdit");
    // An empty text document still has one block, so 1 is the count for no text at all.
    EXPECT_EQ(view->document()->blockCount(), 1);
    EXPECT_TRUE(view->toPlainText().isEmpty());
}

TEST_F(SystemLogTest, ClearEmptiesTheAppendedFileWithoutAHole)
{
    AttachFileLog();
    log4cpp::Category& category = log4cpp::Category::getInstance("SystemLogProbe");
    // Ten lines of 11 bytes and ten of 12 make 230 bytes, which is why the size check below can
    // ask for more than 200.
    for (int i = 0; i < 20; ++i) category.notice("old line %d", i);
    ASSERT_GT(ReadFile().size(), 200);
    // Built after the lines were logged, so they can reach the view only by being loaded from the
    // file.
    SystemLog dialog(nullptr, Qt::Dialog);
    QTextEdit* view = dialog.findChild<QTextEdit*>("systemLogTextEdit");
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("old line 19")));

    QTest::mouseClick(dialog.findChild<QPushButton*>("clearLogButton"), Qt::LeftButton);
    // The appender still has the file open here; the clear empties it underneath the writer.
    EXPECT_EQ(ReadFile().size(), 0);
    EXPECT_EQ(view->document()->blockCount(), 1);
    EXPECT_TRUE(view->toPlainText().isEmpty());

    category.notice("fresh");
    Deliver();
    // The appending writer's next line lands at offset 0.
    EXPECT_EQ(ReadFile(), QByteArray("fresh\n"));
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("old line")));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("NOTICE [")));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("SystemLogProbe - fresh")));
}

TEST_F(SystemLogTest, CopyTakesTheWholeView)
{
    WriteFile("alpha\nbeta\n");
    SystemLog dialog(nullptr, Qt::Dialog);
    QTextEdit* view = dialog.findChild<QTextEdit*>("systemLogTextEdit");
    log4cpp::Category::getInstance("SystemLogProbe").error("gamma");
    Deliver();
    QTextCursor part = view->textCursor();
    // Selects only "lp" out of "alpha". The copy must ignore this selection and still take the
    // whole text.
    part.setPosition(1);
    part.setPosition(3, QTextCursor::KeepAnchor);
    view->setTextCursor(part);
    QApplication::clipboard()->clear();
    QTest::mouseClick(dialog.findChild<QPushButton*>("copyLogButton"), Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, view->toPlainText());
    EXPECT_TRUE(copied.startsWith(QStringLiteral("alpha\nbeta\n")));
    EXPECT_TRUE(copied.contains(QStringLiteral("SystemLogProbe - gamma")));
}

TEST_F(SystemLogTest, ClosedDialogTakesNoMoreEvents)
{
    {
        // The inner scope destroys the dialog before any events are run, so the warning is still
        // undelivered when the dialog goes away.
        SystemLog dialog(nullptr, Qt::Dialog);
        log4cpp::Category::getInstance("SystemLogProbe").warn("queued while it closes");
    }
    // Logs once more after the dialog is gone, from another thread. The test passes if neither
    // this call nor Deliver reaches the destroyed dialog.
    std::thread worker([] { log4cpp::Category::getInstance("SystemLogProbe").warn("after"); });
    worker.join();
    Deliver();
    SUCCEED();
}
