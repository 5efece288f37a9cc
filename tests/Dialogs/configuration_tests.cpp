// The named-configuration dialogs: the button rules against a recording stand-in of the
// predefined-settings part, and saving and deleting through a real bathymetric sub-facade on
// kestro.

#include "Dialogs/LoadConfigDialog.h"
#include "Dialogs/SaveConfigDialog.h"

#include "facade/live/BathyFixture.h"

#include "facade/api/PredefinedVeduru.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zelk_gui_facade;

namespace {

// The object is its own signal source: IVeduruSignals stands first in the base list, so it is
// already constructed when its pointer goes to PredefinedVeduru. Keep that order.
class RecordingPredefined : public IVeduruSignals, public PredefinedVeduru {
public:
    RecordingPredefined() : PredefinedVeduru(this)
    {
        // The tests address table rows by this order: row 0 is Deep, row 1 Harbour, row 2 Shallow.
        // Only Shallow starts with a quick button.
        m_predefined.names = QStringList{"Deep", "Harbour", "Shallow"};
        m_predefined.visibleButtons = QStringList{"Shallow"};
        m_predefined.folder = QStringLiteral("/data/PredefinedSonarSettings/Bathy/");
    }
    // Records the request and leaves the list of names alone, so a test that saves here sees the
    // dialog's reaction to the call and not to a changed list.
    void CreatePredefined(QString name) override { calls << "create " + name; }
    void RemovePredefined(QString name) override
    {
        // The name leaves the list before the signal goes out, so a listener that reads the names
        // again already finds it missing.
        calls << "remove " + name;
        m_predefined.names.removeAll(name);
        emit PredefinedChanged(PredefinedHint::AllChanged);
    }
    void ApplyFactory() override { calls << "factory"; }
    void ApplyPredefined(QString name) override { calls << "apply " + name; }
    // The names are joined into one entry, so ticks on Deep and Shallow read as "buttons
    // Deep,Shallow" and their order is checked too.
    void SetVisibleButtons(QStringList names) override { calls << "buttons " + names.join(','); }
    QStringList calls;
};

// Answers every message box that opens while it lives, keeping object name and text.
class BoxAnswer {
public:
    // A message box run modally blocks the click that opened it, so the answer has to come from a
    // timer that fires inside the box's own event loop. Create the object before the step that may
    // open a box.
    BoxAnswer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Accepting a box hides it. Skipping hidden ones keeps a later tick from recording the
            // same box twice.
            if (!box || box->isHidden())
                return;
            // Name and text are copied before the box is accepted, because the box need not
            // outlive its event loop.
            names << box->objectName();
            texts << box->text();
            box->accept();
        });
        m_timer.start();
    }
    QStringList names, texts;

private:
    QTimer m_timer;
};

// A missing child is reported under its name and returned as null. The check is an EXPECT because
// a fatal gtest assertion cannot be used in a function that returns a value.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class LoadDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.SetVeduru(part);
        dialog.show();
        table = Child<QTableWidget>(&dialog, "tableWidget");
        ok = Child<QPushButton>(&dialog, "loadButton");
        remove = Child<QPushButton>(&dialog, "deleteButton");
    }
    // Qt counts a row here only when all its columns are selected, so a single selected cell would
    // give 0.
    int SelectedRows() const { return table->selectionModel()->selectedRows().size(); }
    void ClickRow(int row)
    {
        // The click goes to the viewport because visualItemRect gives viewport coordinates. Column
        // 0 is used so that the click selects the row without touching the check box in column 1.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(row, 0)).center());
        QCoreApplication::processEvents();  // the queued button update
        QCoreApplication::processEvents();
    }

    // Declared before the dialog, so it is destroyed after it and the dialog never outlives the
    // fixture's part.
    std::shared_ptr<RecordingPredefined> part = std::make_shared<RecordingPredefined>();
    LoadConfigDialog dialog;
    QTableWidget* table = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* remove = nullptr;
};

}  // namespace

TEST(SaveConfigDialog, SaveFollowsTheNameAndEnterNeedsOne)
{
    auto part = std::make_shared<RecordingPredefined>();
    SaveConfigDialog dialog;
    // Until a part is set the label still holds the text it was built with; SetVeduru replaces it
    // with the part's folder.
    EXPECT_EQ(Child<QLabel>(&dialog, "folderLabel")->text(), "folder path");
    dialog.SetVeduru(part);
    EXPECT_EQ(Child<QLabel>(&dialog, "folderLabel")->text(), "/data/PredefinedSonarSettings/Bathy/");
    dialog.show();
    auto* name = Child<QLineEdit>(&dialog, "lineEdit");
    auto* save = Child<QPushButton>(&dialog, "saveButton");
    // The name is compared whole and with its case: "Harbour" is taken and disables the button,
    // while "harbour", "HARBOUR" and "Harbour 2" are free. An empty name disables it as well.
    const struct {
        const char* typed;
        bool enabled;
    } cases[] = {{"Harbour", false}, {"harbour", true}, {"", false}, {"Harbour 2", true}, {"HARBOUR", true}};
    for (const auto& c : cases) {
        name->setText(c.typed);
        EXPECT_EQ(save->isEnabled(), c.enabled) << c.typed;
    }
    name->clear();
    name->setFocus();
    // Return on an empty name must neither save nor close the dialog, so the key follows the same
    // rule as the button.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(part->calls.isEmpty());
    QTest::keyClicks(name, "Night survey");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(part->calls, QStringList{"create Night survey"});
}

TEST(SaveConfigDialog, WithoutItsPartSavesNothingAndStillHides)
{
    auto part = std::make_shared<RecordingPredefined>();
    SaveConfigDialog dialog;
    dialog.SetVeduru(part);
    dialog.show();
    Child<QLineEdit>(&dialog, "lineEdit")->setText("Night");
    // Gives up the test's own reference while the dialog is open with a valid name typed. The
    // click that follows must still end in a hidden dialog.
    part.reset();
    QTest::mouseClick(Child<QPushButton>(&dialog, "saveButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

// Names the program keeps for itself or that make no file are refused in the dialog, which stays.
TEST(SaveConfigDialog, ReservedAndTooLongNamesAreRefusedWithAMessage)
{
    auto part = std::make_shared<RecordingPredefined>();
    SaveConfigDialog dialog;
    dialog.SetVeduru(part);
    dialog.show();
    auto* name = Child<QLineEdit>(&dialog, "lineEdit");
    // Each name must leave the button enabled, since a click on a disabled one would open no box.
    // "FACTORY" in capitals shows that this reserved name is not saved by a change of case, and
    // 300 letters exceed the permitted length.
    const struct {
        QString typed;
        const char* said;
    } cases[] = {
        {"FACTORY", "kept for the factory settings"},
        {"PrePipeModeSettings_3", "kept for the program's own settings"},
        {QString(300, 'n'), "too long"},
        {"Harbour/Deep", "path separator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // A fresh recorder for each case starts its count at zero, so the size of 1 below means
        // one box for this name alone. The click returns only after the box was answered, which is
        // why no wait is needed.
        BoxAnswer answer;
        name->setText(c.typed);
        QTest::mouseClick(Child<QPushButton>(&dialog, "saveButton"), Qt::LeftButton);
        ASSERT_EQ(answer.texts.size(), 1);
        EXPECT_EQ(answer.names.first(), "SaveConfigError");
        EXPECT_TRUE(answer.texts.first().contains(c.said)) << answer.texts.first().toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    // Checked once after the loop: none of the four names reached the part.
    EXPECT_TRUE(part->calls.isEmpty());
}

TEST_F(LoadDialogTest, TableShowsNamesAndQuickButtons)
{
    EXPECT_EQ(Child<QLabel>(&dialog, "folderPathLabel")->text(), "/data/PredefinedSonarSettings/Bathy/");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(1, 0)->text(), "Harbour");
    EXPECT_EQ(table->item(1, 1)->checkState(), Qt::Unchecked);
    // Column 1 carries the quick-button tick. Shallow is the one name in the part's
    // visibleButtons, so row 2 is ticked and row 1 is not.
    EXPECT_EQ(table->item(2, 1)->checkState(), Qt::Checked);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(LoadDialogTest, SecondSelectedRowFallsBackToTheCurrentOne)
{
    ClickRow(0);
    EXPECT_EQ(SelectedRows(), 1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    ClickRow(2);
    // The return to a single row does not happen within the click, so it is waited for. The row
    // that stays is the one clicked last, 2 and not 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return SelectedRows() == 1; }, 2000));
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 2);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    // Loading applies the selected name first and then stores the quick buttons, even though no
    // tick was changed here.
    EXPECT_EQ(part->calls, QStringList({"apply Shallow", "buttons Shallow"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(LoadDialogTest, QuickButtonTickWithoutSelectionStoresOnlyTheButtons)
{
    // Setting the state in code selects no row, unlike a click. That separates the two reasons for
    // enabling the load button: a selected row or a changed tick.
    table->item(0, 1)->setCheckState(Qt::Checked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 2000));
    EXPECT_FALSE(remove->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(part->calls, QStringList{"buttons Deep,Shallow"});
    // Unticking it again leaves nothing to store.
    dialog.show();
    table->item(0, 1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ok->isEnabled(); }, 2000));
}

TEST_F(LoadDialogTest, DeleteShrinksTheTableWithoutAsking)
{
    ClickRow(1);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(part->calls, QStringList{"remove Harbour"});
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), "Shallow");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);  // no question was asked
}

TEST_F(LoadDialogTest, EnterPressesCancelAndF6Hides)
{
    ClickRow(0);
    // A row is selected, so loading would be possible, yet Return must close the dialog without
    // applying anything.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(part->calls.isEmpty());
    dialog.show();
    // F6 counts only without a modifier: with Shift held the dialog stays open.
    QTest::keyClick(&dialog, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_F6);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(part->calls.isEmpty());
}

TEST_F(LoadDialogTest, ChangesMadeElsewhereRebuildTheTable)
{
    ClickRow(0);
    part->SetVisibleButtonsEntry(0, {"Deep"});  // the facade's own store, as the presets panel does
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->item(0, 1)->checkState() == Qt::Checked; }, 2000));
    // The new list replaces the old one and is not added to it, so Shallow loses its tick when
    // Deep gains one.
    EXPECT_EQ(table->item(2, 1)->checkState(), Qt::Unchecked);
}

using ConfigurationsOnKestro = BathyOnKestro;

TEST_F(ConfigurationsOnKestro, SaveWritesAndDeleteRemovesTheFile)
{
    ConnectSingle();
    std::shared_ptr<PredefinedVeduru> part = veduru;
    const QString folder = part->GetPredefined().folder;
    ASSERT_TRUE(folder.endsWith("PredefinedSonarSettings/Bathy/")) << folder.toStdString();
    // A file left over from before would satisfy the wait after saving without anything having
    // been written.
    ASSERT_FALSE(QFile::exists(folder + "Harbour 1.ini"));

    SaveConfigDialog save;
    save.SetVeduru(part);
    save.show();
    Child<QLineEdit>(&save, "lineEdit")->setText("Harbour 1");
    QTest::mouseClick(Child<QPushButton>(&save, "saveButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder + "Harbour 1.ini"); }, 5000));
    // Written on the machine's thread; the list follows once it has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return part->GetPredefined().names.contains("Harbour 1"); }, 5000));

    LoadConfigDialog load;
    load.SetVeduru(part);
    load.show();
    auto* table = Child<QTableWidget>(&load, "tableWidget");
    // The row of the new name is looked up only once the table has caught up with the part's list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowCount() == part->GetPredefined().names.size(); }, 5000));
    const QList<QTableWidgetItem*> found = table->findItems("Harbour 1", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The row count is taken now and compared as rows - 1 at the end, so the test does not depend
    // on how many other configurations there are.
    const int rows = table->rowCount();
    table->selectRow(found.first()->row());
    // Lets the queued button update run; otherwise the click could meet a delete button that is
    // still disabled.
    QCoreApplication::processEvents();
    QTest::mouseClick(Child<QPushButton>(&load, "deleteButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(folder + "Harbour 1.ini"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->rowCount() == rows - 1; }, 5000));
}

// A write that fails on the machine's thread reaches the dialog with its cause; the dialog stays
// and no file is left. A name that can be written afterwards closes it.
TEST_F(ConfigurationsOnKestro, FailedSaveIsSaidInTheDialogWithItsCause)
{
    ConnectSingle();
    std::shared_ptr<PredefinedVeduru> part = veduru;
    const QString folder = part->GetPredefined().folder;
    // A directory with the file's name stands in the way, so "Blocked.ini" cannot be opened for
    // writing and the save fails on its own, without a faked error.
    ASSERT_TRUE(QDir().mkpath(folder + "Blocked.ini"));

    SaveConfigDialog save;
    save.SetVeduru(part);
    save.show();
    auto* saveButton = Child<QPushButton>(&save, "saveButton");
    {
        BoxAnswer answer;
        Child<QLineEdit>(&save, "lineEdit")->setText("Blocked");
        QTest::mouseClick(saveButton, Qt::LeftButton);
        // The refused names get their box within the click, but this failure comes back from
        // another thread, so the box has to be waited for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answer.texts.isEmpty(); }, 5000));
        EXPECT_TRUE(answer.texts.first().contains("\"Blocked\" was not saved")) << answer.texts.first().toStdString();
        EXPECT_TRUE(answer.texts.first().contains("no file")) << answer.texts.first().toStdString();
        EXPECT_TRUE(save.isVisible());
        // The button must be usable again after the failure, because the next save goes through
        // the same open dialog.
        EXPECT_TRUE(saveButton->isEnabled());
        EXPECT_FALSE(part->GetPredefined().names.contains("Blocked"));
    }
    Child<QLineEdit>(&save, "lineEdit")->setText("Written");
    QTest::mouseClick(saveButton, Qt::LeftButton);
    // The dialog hides once the save has gone through. The file is therefore checked right
    // afterwards without a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !save.isVisible(); }, 5000));
    EXPECT_TRUE(QFile::exists(folder + "Written.ini"));
}
