// The open-recording dialog, the never-show-again message and the exit countdown.
#include "CustomControls/ChooseFolder.h"
#include "CustomControls/ExitDialog.h"
#include "CustomControls/OpenRecordingDialog.h"
#include "CustomControls/PersistentNeverShowAgainDialog.h"

#include "GuiApplication.h"
#include "services/SettingsStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// Fixture whose SetUp makes sure a QApplication exists, since no widget can be built without one.
// The helper creates it only once, so repeating the call before each test costs nothing. It holds
// no widgets: every test builds its own dialog on the stack, finds the parts by type, text or
// object name, and drives them with synthetic input.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

// ---------------------------------------------------------------- open-recording dialog

// Sessions as list rows: display text and path (role 256).
std::unique_ptr<QStandardItemModel> Sessions(const QStringList& paths)
{
    // The caller keeps ownership of the model, so it is declared before the dialog in the tests
    // and destroyed after it. Each item belongs to the model once its row is appended.
    auto model = std::make_unique<QStandardItemModel>();
    for (const QString& p : paths) {
        // Only the last path component is shown: "/data/run 2" appears as "run 2", while the full
        // path travels in the item's data.
        auto* item = new QStandardItem(QFileInfo(p).fileName());
        item->setData(p, Qt::UserRole);
        model->appendRow(item);
    }
    return model;
}

// Finds a button by its exact text, at any depth below the widget, and returns the first match, or
// null when there is none. A changed label therefore shows up as a null pointer here, not as a
// compile error.
QPushButton* ButtonNamed(QWidget& w, const QString& text)
{
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// With no rows there is nothing to select, so Open must stay disabled although it is the default
// button. Cancel then rejects the dialog and leaves the selected path empty.
TEST_F(Dialogs, OpenRecordingOnAnEmptyListCancelsWithoutAPath)
{
    auto model = Sessions({});
    OpenRecordingDialog dialog;
    dialog.setModel(model.get());
    dialog.show();
    QPushButton* open = ButtonNamed(dialog, "Open");
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(open->isDefault());
    // show() leaves the modality as the dialog has set it, whereas exec() would make it modal by
    // itself, so this checks the dialog's own setting.
    EXPECT_FALSE(dialog.isModal());
    QTest::mouseClick(ButtonNamed(dialog, "Cancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.GetSelectedPath().isEmpty());
}

// The selection is changed through the selection model, not with the mouse, so the dialog need not
// be shown and combinations that a click could not produce can be tried.
TEST_F(Dialogs, OpenFollowsTheSelection)
{
    auto model = Sessions({"/data/a", "/data/b", "/data/c"});
    OpenRecordingDialog dialog;
    dialog.setModel(model.get());
    auto* list = dialog.findChild<QListView*>();
    QPushButton* open = ButtonNamed(dialog, "Open");
    ASSERT_TRUE(list && open);

    list->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(open->isEnabled());
    list->selectionModel()->clearSelection();
    EXPECT_FALSE(open->isEnabled());
    // Two separate rows newly selected at once are no single choice.
    QItemSelection two;
    // Rows 0 and 2 are not adjacent, so the selection keeps two ranges, and both arrive in one
    // selectionChanged signal. Selecting them one after the other would send a signal for each row
    // and test a different path.
    two.select(model->index(0, 0), model->index(0, 0));
    two.select(model->index(2, 0), model->index(2, 0));
    list->selectionModel()->select(two, QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(open->isEnabled());
}

TEST_F(Dialogs, DoubleClickAcceptsWithThePath)
{
    auto model = Sessions({"/data/a", "/data/run 2"});
    OpenRecordingDialog dialog;
    dialog.setModel(model.get());
    dialog.show();
    auto* list = dialog.findChild<QListView*>();
    QSignalSpy chosen(&dialog, &OpenRecordingDialog::playRecordedSession);
    // A list view lays out its items lazily. Forcing the layout now gives the row a real
    // rectangle, so the click position computed from it hits the second row.
    list->doItemsLayout();
    const QRect rect = list->visualRect(model->index(1, 0));
    ASSERT_TRUE(rect.isValid());
    const QPoint row = rect.center();
    // A person's double click: a click, then the double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Exactly one signal: the plain click that comes first must not choose a session, and the
    // double click must not report it twice.
    ASSERT_EQ(chosen.size(), 1);
    // On Windows the native form is "\data\run 2", elsewhere the path stays as it is. Building the
    // expectation with the same conversion lets the test hold on both.
    EXPECT_EQ(chosen[0][0].toString(), QDir::toNativeSeparators("/data/run 2"));
    EXPECT_EQ(dialog.GetSelectedPath(), QDir::toNativeSeparators("/data/run 2"));
}

// The path is whatever text the role's variant converts to. The number 42 becomes "42", while an
// unset value and a list have no text form and give an empty path.
TEST_F(Dialogs, ChosenPathComesFromRole256AsText)
{
    const struct {
        const char* what;
        QVariant data;
        QString path;
    } cases[] = {
        {"text", QString("/x/y"), "/x/y"},
        {"number", 42, "42"},
        {"nothing", QVariant(), ""},
        {"a list", QVariantList{1, 2}, ""},
    };
    for (const auto& c : cases) {
        // Declared before the dialog, so the model is still there while the dialog is destroyed.
        QStandardItemModel model;
        auto* item = new QStandardItem("s");
        item->setData(c.data, Qt::UserRole);
        model.appendRow(item);
        OpenRecordingDialog dialog;
        dialog.setModel(&model);
        // The slot is called directly, so the case needs neither a visible list nor a click.
        dialog.onRecordedSessionChosen(model.index(0, 0));
        EXPECT_EQ(dialog.GetSelectedPath(), QDir::toNativeSeparators(c.path)) << c.what;
    }
}

// Fails only when the path role is read. Display data still works, so the list can hold and select
// the row, and the exception first appears when the dialog asks for the path. The message carries
// a tag and a line break to show how both are turned into rich text.
class ThrowingModel : public QStandardItemModel {
public:
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::UserRole)
            throw std::runtime_error("bad <b>session</b>\nsecond line");
        return QStandardItemModel::data(index, role);
    }
};

TEST_F(Dialogs, FailingModelShowsTheErrorEscapedAndStillAccepts)
{
    ThrowingModel model;
    model.appendRow(new QStandardItem("s"));
    OpenRecordingDialog dialog;
    dialog.setModel(&model);
    // Gives accept() a current row; its path is what the model refuses to deliver.
    dialog.findChild<QListView*>()->setCurrentIndex(model.index(0, 0));

    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    // The message box runs its own event loop inside dialog.accept(), so the timer must be set up
    // before that call. It fires within that loop, notes what the box shows and closes it; without
    // it accept() would wait for a user. The captured variables are locals that outlive the call.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                title = box->windowTitle();
                text = box->text();
                format = box->textFormat();
                box->accept();
            }
    });
    dialog.accept();

    EXPECT_EQ(title, "Export Error");
    EXPECT_EQ(format, Qt::RichText);
    // Only the start, the function's name and the end of the text are compared; what surrounds the
    // name is left open.
    EXPECT_TRUE(text.startsWith("<FONT COLOR=BLACK>Error in ")) << qPrintable(text);
    EXPECT_TRUE(text.contains("onRecordedSessionChosen")) << qPrintable(text);
    // As the box shows rich text, the tag in the message has to arrive as &lt;b&gt; to be read
    // literally, and the line break as <br> to be kept.
    EXPECT_TRUE(text.endsWith(":<br><br>bad &lt;b&gt;session&lt;/b&gt;<br>second line</FONT>")) << qPrintable(text);
    // A failed read does not stop the dialog from being accepted, so code that uses the result has
    // to expect an empty path even after Accepted.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.GetSelectedPath().isEmpty());
}

// ---------------------------------------------------------------- never-show-again message

bool StoredEnabled(const QString& key)
{
    // Reads the stored entry directly instead of going through IsMessageEnabled. A missing entry
    // counts as enabled, so true means either stored as enabled or never written.
    return OpenSettings("zelkgui")->value("MessagesEnabled/" + key, true).toBool();
}

// Follows one key through its life: shown, ticked, confirmed, stored as disabled, and then
// suppressed in a second dialog with the same key. The first dialog lives in its own block so that
// it is gone before the second is made.
TEST_F(Dialogs, MessageTickedAndConfirmedIsNeverShownAgain)
{
    {
        PersistentNeverShowAgainDialog first("TickedKey", "The firmware is old.", false);
        first.ShowIfEnabled();
        ASSERT_TRUE(first.isVisible());
        EXPECT_TRUE(first.isModal());
        EXPECT_FALSE(first.windowIcon().isNull());
        EXPECT_FALSE(first.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(first.findChild<QLabel*>("messageLabel")->text(), "The firmware is old.");
        QTest::mouseClick(first.findChild<QCheckBox*>("disableMessageCheckBox"), Qt::LeftButton);
        // Confirms that the click really landed on the check box; otherwise the later checks would
        // fail for a misleading reason.
        ASSERT_TRUE(first.findChild<QCheckBox*>("disableMessageCheckBox")->isChecked());
        QTest::mouseClick(first.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
        EXPECT_EQ(first.result(), QDialog::Accepted);
        // Closed once, the dialog has forgotten its key.
        first.ShowIfEnabled();
        // The same object stays hidden when asked again, apart from what the settings say.
        EXPECT_FALSE(first.isVisible());
    }
    EXPECT_FALSE(StoredEnabled("TickedKey"));
    EXPECT_FALSE(IsMessageEnabled("tickedkey")) << "keys compare without regard to case";
    PersistentNeverShowAgainDialog second("TickedKey", "The firmware is old.", false);
    second.ShowIfEnabled();
    EXPECT_FALSE(second.isVisible());
    // A key that was never stored is enabled, and disabling one key leaves the others alone.
    EXPECT_TRUE(IsMessageEnabled("OtherKey"));
}

// The choice is stored as disabled only when the box is ticked and OK is pressed. Here one half is
// missing each time: OK with a clear box, then Escape with a ticked one.
TEST_F(Dialogs, MessageStaysOnWhenClearedOrEscaped)
{
    {
        PersistentNeverShowAgainDialog cleared("ClearedKey", "m", false);
        cleared.ShowIfEnabled();
        QTest::mouseClick(cleared.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }
    {
        // The third argument is the initial state of the check box. Starting ticked makes Escape
        // the only reason for the message to stay enabled.
        PersistentNeverShowAgainDialog escaped("EscapedKey", "m", true);
        escaped.ShowIfEnabled();
        ASSERT_TRUE(escaped.findChild<QCheckBox*>("disableMessageCheckBox")->isChecked());
        QTest::keyClick(&escaped, Qt::Key_Escape);
        EXPECT_EQ(escaped.result(), QDialog::Rejected);
        EXPECT_FALSE(escaped.isVisible());
    }
    for (const char* key : {"ClearedKey", "EscapedKey"}) {
        EXPECT_TRUE(StoredEnabled(key)) << key;
        PersistentNeverShowAgainDialog again(key, "m", false);
        again.ShowIfEnabled();
        EXPECT_TRUE(again.isVisible()) << key;
    }
}

// ---------------------------------------------------------------- exit countdown

// A tick interval long enough never to fire during a test; ticks are sent by hand.
constexpr int kNoTimer = 3600 * 1000;

// Calls the slot by its name through the meta-object system, so the name is looked up at run time
// and renaming the slot still compiles. The direct connection runs each tick before the call
// returns, so the labels can be read at once.
void TickTimes(ExitDialog& d, int n)
{
    for (int i = 0; i < n; ++i)
        QMetaObject::invokeMethod(&d, "_Tick", Qt::DirectConnection);
}

QString Countdown(ExitDialog& d) { return d.findChild<QLabel*>("countdownLabel")->text(); }
int Bar(ExitDialog& d, const char* name) { return d.findChild<QProgressBar*>(name)->value(); }
// Builds the expected sentence. The numbers are not padded: 90 s reads "1 minutes and 30 seconds".
QString Exit(int minutes, int seconds)
{
    return QString("The application will automatically exit in %1 minutes and %2 seconds.").arg(minutes).arg(seconds);
}

// INS logging needs 300 s, a recording the time given, and the longer one sets the countdown. The
// expected recording bars fit a scale of 150 s: 90 s left gives 100 - 60 = 40, 12.5 s gives 91.67,
// cut to 91, and 200 s would be negative, so 0. A wait that does not apply has its bar at 100 and
// hidden. 12.5 s needs 13 ticks; after 12 of them half a second is left, which shows as 0 seconds.
TEST_F(Dialogs, ExitCountdownFollowsTheLongerWait)
{
    const struct {
        const char* what;
        bool ins;
        double recording;
        bool insShown, recShown;
        int insBar, recBar;
        QString countdown;
        int ticksToExit;
        QString lastCountdown;  // before the last tick
    } cases[] = {
        {"INS only", true, 0.0, true, false, 0, 100, Exit(5, 0), 300, Exit(0, 1)},
        {"recording 90 s", false, 90.0, false, true, 100, 40, Exit(1, 30), 90, Exit(0, 1)},
        {"both", true, 90.0, true, true, 0, 40, Exit(5, 0), 300, Exit(0, 1)},
        {"recording 200 s, bar kept at 0", false, 200.0, false, true, 100, 0, Exit(3, 20), 200, Exit(0, 1)},
        {"recording 12.5 s", false, 12.5, false, true, 100, 91, Exit(0, 12), 13, Exit(0, 0)},
    };
    for (const auto& c : cases) {
        ExitDialog dialog(c.ins, c.recording, nullptr, kNoTimer);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // The dialog is never shown here, so isVisible() would be false for all its children.
        // isHidden() tells whether a child was hidden on purpose.
        EXPECT_EQ(!dialog.findChild<QLabel*>("insLabel")->isHidden(), c.insShown) << c.what;
        EXPECT_EQ(!dialog.findChild<QProgressBar*>("insProgressBar")->isHidden(), c.insShown) << c.what;
        EXPECT_EQ(!dialog.findChild<QLabel*>("recLabel")->isHidden(), c.recShown) << c.what;
        EXPECT_EQ(!dialog.findChild<QProgressBar*>("recProgressBar")->isHidden(), c.recShown) << c.what;
        EXPECT_EQ(Bar(dialog, "insProgressBar"), c.insBar) << c.what;
        EXPECT_EQ(Bar(dialog, "recProgressBar"), c.recBar) << c.what;
        EXPECT_EQ(Countdown(dialog), c.countdown) << c.what;

        // Stops one tick short of the end, so that both the last text and the dialog still being
        // open can be checked.
        TickTimes(dialog, c.ticksToExit - 1);
        EXPECT_EQ(finished.size(), 0) << c.what;
        EXPECT_EQ(Countdown(dialog), c.lastCountdown) << c.what;
        TickTimes(dialog, 1);
        ASSERT_EQ(finished.size(), 1) << c.what;
        EXPECT_EQ(finished[0][0].toInt(), int(QDialog::Accepted)) << c.what;
        EXPECT_EQ(Bar(dialog, c.ins ? "insProgressBar" : "recProgressBar"), 100) << c.what;
        TickTimes(dialog, 5);
        EXPECT_EQ(finished.size(), 1) << c.what << ": a tick after the end does nothing";
    }
}

TEST_F(Dialogs, ExitDialogTextsAndButtons)
{
    ExitDialog dialog(true, 30.0, nullptr, kNoTimer);
    EXPECT_EQ(dialog.windowTitle(), "Ongoing Data Collection");
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.findChild<QLabel*>("insLabel")->text(),
              "INS logging is ongoing. It should ideally be continued for 5 minutes after ending the survey.");
    auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    // The box's standard Ignore button carries the text "Exit now". It is fetched by its standard
    // role, so a changed text fails the next check and not the lookup.
    QPushButton* exitNow = buttons->button(QDialogButtonBox::Ignore);
    EXPECT_EQ(exitNow->text(), "Exit now");
    EXPECT_TRUE(exitNow->isDefault());

    dialog.show();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Abort), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The spy is attached after the abort, so the signal sent by the abort itself is not counted.
    // The 400 ticks that follow exceed the 300 s wait and would have ended a running countdown.
    QSignalSpy finished(&dialog, &QDialog::finished);
    TickTimes(dialog, 400);
    EXPECT_EQ(finished.size(), 0) << "an aborted countdown stays stopped";

    // The first dialog is finished, so Exit now is tried on a fresh one.
    ExitDialog other(true, 0.0, nullptr, kNoTimer);
    other.show();
    QTest::mouseClick(other.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ignore),
                      Qt::LeftButton);
    EXPECT_EQ(other.result(), QDialog::Accepted);
}

TEST_F(Dialogs, ExitDialogRunByItsTimerEnds)
{
    // Ticks of 0 ms: the real timer drives the countdown of a modal run to its end.
    ExitDialog recording(false, 3.0, nullptr, 0);
    // exec() runs the event loop in which the timer ticks. Three ticks use up the 3 s, and the
    // accepted result ends the loop.
    EXPECT_EQ(recording.exec(), int(QDialog::Accepted));
    // Nothing to wait for: the first tick ends the run instead of leaving it open.
    for (double none : {0.0, -4.0, std::nan(""), HUGE_VAL}) {
        // Zero, a negative number, NaN and infinity all count as no recording wait: the countdown
        // reads 0 and the recording label is hidden.
        ExitDialog nothing(false, none, nullptr, 0);
        EXPECT_EQ(Countdown(nothing), Exit(0, 0)) << none;
        EXPECT_TRUE(nothing.findChild<QLabel*>("recLabel")->isHidden()) << none;
        EXPECT_EQ(nothing.exec(), int(QDialog::Accepted)) << none;
    }
}

}  // namespace

// The folder dialog's detail columns fit their titles ("Date Modified" whole) and stay inside
// the view, the name column taking the rest.
TEST(ChooseDataFolder, TheColumnsFitTheirTitles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Gives the view one row to list, with a name in the form of a time stamp.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("2024-05-01-12_30_45")));
    QFileDialog dialog(nullptr, QStringLiteral("Select data directory"), folder.path());
    dialog.setFileMode(QFileDialog::Directory);
    // Only Qt's own dialog is made of child widgets; a native one would have no "treeView" to
    // find.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // Called before the dialog is resized and shown, so the fit has to hold through both.
    FitFolderDialogColumns(dialog);
    dialog.resize(520, 400);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QHeaderView* header = view->header();
    // Column 0, the name, is skipped because it takes the space that is left, and hidden columns
    // do not count. The others must be at least as wide as their size hint.
    const auto fits = [&] {
        for (int c = 1; c < header->count(); ++c)
            if (!header->isSectionHidden(c) && header->sectionSize(c) < header->sectionSizeHint(c))
                return false;
        return true;
    };
    // The columns get their widths while events are processed, so this polls for up to 200 x 10 ms
    // and stops as soon as they fit. If they never do, the checks below report which title is cut.
    for (int i = 0; i < 200 && !fits(); ++i)
        QTest::qWait(10);
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QString title = header->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title)) << title.toStdString();
    }
    // The columns together may be no wider than the view, with one pixel of tolerance, or the last
    // ones would be pushed out of sight.
    EXPECT_LE(header->length(), header->viewport()->width() + 1);
}
