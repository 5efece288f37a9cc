// The connection dialog's "Playback" tab with the real facade: sessions of a playback area written
// here with the recording file class (one of them damaged), opened by double click, by Return on
// a selection and through the file chooser.
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "facade/PlaybackVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/GUIProtege.h"
#include "machines/playback/PlaybackFixtures.h"
#include "services/SettingsStore.h"

#include "Support.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace zelk_gui_facade;

namespace {

// Answers the next file chooser that becomes the active modal widget.
class ChooserAnswer {
public:
    // The test builds this object before it calls Browse(), because the click returns only once
    // the chooser has closed. The timer fires inside the chooser's own event loop, which is the
    // one place where the answer can be given.
    explicit ChooserAnswer(std::function<void(QFileDialog*)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        // The lambda holds the object's address, and the connection ends with m_timer, its sender.
        // An object that goes out of scope without having met a chooser therefore leaves no
        // callback behind.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser) return;
            // Stopped before the answer runs, so that one object answers one chooser even if the
            // answer lets further events through.
            m_timer.stop();
            // The caption, folder and filters are read before the answer, which may close the
            // chooser or move it to another directory.
            caption = chooser->windowTitle();
            folder = chooser->directory().absolutePath();
            filters = chooser->nameFilters();
            m_answer(chooser);
        });
        m_timer.start();
    }
    // Empty until a chooser has been answered, so a caption that is not empty also proves that a
    // chooser appeared.
    QString caption, folder;
    QStringList filters;

private:
    QTimer m_timer;
    std::function<void(QFileDialog*)> m_answer;
};

// Gives each test its own temporary playback area and a real facade. The dialog is left to Make(),
// so that a test can write sessions or change the area first. The list is filled by a click on the
// tab, so a test calls WriteSession, then Make, then ClickPlaybackTab.
class PlaybackTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a facade that was never made.
        ASSERT_TRUE(area.isValid());
        // Written before the facade and the dialog exist, so whichever of them reads the setting
        // finds this folder.
        SetPlaybackArea(area.path());
        veduru = std::make_shared<Veduru>();
    }
    void TearDown() override
    {
        // The dialog goes before the facade it was given, and the sessions are closed before the
        // last pointer held here is dropped. The pointer may already be null, since one test drops
        // the facade itself.
        dialog.reset();
        if (veduru) veduru->CloseAll();
        veduru.reset();
    }

    static void SetPlaybackArea(const QString& folder)
    {
        // The value lives in the settings store and not in the fixture. SetUp writes it anew for
        // each test, so a test may point it elsewhere without touching the next one.
        OpenGuiSettings()->setValue(QStringLiteral("playback_area"), folder);
    }
    // A session folder of the playback area; a damaged one holds bytes that are no recording.
    QString WriteSession(const QString& name, bool damaged = false)
    {
        const QString target = area.path() + QLatin1Char('/') + name;
        if (damaged) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile
            // in a function that returns a QString.
            EXPECT_TRUE(QDir().mkpath(target + "/0"));
            QFile file(target + "/0/sonarFile.zqm");
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // The file has the name and place of a real recording, so the session is still listed
            // and only opening it fails.
            file.write(QByteArray(4096, '\x5a'));
            return target;
        }
        // The helper writes into a folder of its own, which is then renamed to the session name
        // the test asked for.
        playtest::SessionFolder folder;
        std::vector<playtest::Ping> pings = playtest::Pings({100.0, 100.1, 100.2, 100.3});
        for (playtest::Ping& p : pings) p.bathy = false;
        folder.Write(pings);
        // The rename fails if the target exists, so the session names within one test have to
        // differ.
        EXPECT_TRUE(QDir().rename(folder.Path(), target)) << target.toStdString();
        return target;
    }
    void Make()
    {
        dialog = std::make_unique<ConnectionDialog>();
        dialog->SetVeduru(veduru);
        dialog->show();
        // Delivers the pending show and layout events, because the clicks below are aimed at
        // positions on the screen.
        QApplication::processEvents();
    }
    QTabWidget* Tabs() const { return dialog->findChild<QTabWidget*>("tabWidget"); }
    void ClickTab(int index)
    {
        // A real mouse click and not setCurrentIndex, since the tests are about what a click on
        // the tab does. tabRect is in the tab bar's coordinates, so the event goes to the bar and
        // not to the tab widget.
        QTabBar* bar = Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    // Finds the page by its object name, so the click still lands if the tabs change places.
    void ClickPlaybackTab() { ClickTab(Tabs()->indexOf(dialog->findChild<QWidget*>("tabPlaybackBrowser"))); }
    QListView* View() const { return dialog->GetSessionsView(); }
    int Rows() const { return View()->model()->rowCount(); }
    // The folders of the open playback proteges.
    int PlaybackProteges() const
    {
        int count = 0;
        // The comparison adds 1 for a playback protege and 0 for one of another mode.
        for (const GUIProtege& p : veduru->GetProteges()) count += p.mode == Playback;
        return count;
    }
    void Browse() { dialog->findChild<QPushButton*>("playbackOpenButton")->click(); }

    // Declared first and so destroyed last: the folder is removed after the dialog and the facade
    // that may still use its files.
    QTemporaryDir area;
    std::shared_ptr<Veduru> veduru;
    std::unique_ptr<ConnectionDialog> dialog;
};

}  // namespace

TEST_F(PlaybackTab, FormSitsThirdAndStaysUsableWithoutHeads)
{
    Make();
    QTabWidget* tabs = Tabs();
    ASSERT_EQ(tabs->count(), 6);
    EXPECT_EQ(tabs->widget(1)->objectName(), "tabConnectionState");
    EXPECT_EQ(tabs->widget(2)->objectName(), "tabPlaybackBrowser");
    EXPECT_EQ(tabs->tabText(2), "Playback");
    EXPECT_EQ(tabs->widget(3)->objectName(), "tabKestroLog");
    EXPECT_TRUE(tabs->isTabEnabled(2)) << "recordings open without a head";
    EXPECT_FALSE(tabs->isTabEnabled(1));
    auto* label = dialog->findChild<QLabel*>("selectRecordingLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Double click to open a record or select many and press enter/return.\n"
                             "Alternatively, use the browse button below.");
    auto* browse = dialog->findChild<QPushButton*>("playbackOpenButton");
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), "Browse...");
    EXPECT_TRUE(tabs->widget(2)->isAncestorOf(View()));
    EXPECT_EQ(View()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(Rows(), 0) << "empty until the tab is clicked";
}

TEST_F(PlaybackTab, DoubleClickOpensTheSessionAndCloses)
{
    const QString session = WriteSession("2024-05-01-12_30_45");
    const QString damaged = WriteSession("2024-05-02-12_30_45", true);
    Make();
    ClickPlaybackTab();
    ASSERT_EQ(Rows(), 2);
    // visualRect is in viewport coordinates, so the events go to the viewport. The plain click
    // comes first, as with a real double click, and makes the row the pressed one.
    const auto doubleClick = [&](int row) {
        const QPoint at = View()->visualRect(View()->model()->index(row, 0)).center();
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, at);
    };
    // The damaged session does not open: the dialog says so, as every other road does, and stays.
    {
        // The watcher lives for this block only, so its count covers the damaged session alone.
        // The rows follow the names: row 1 is the session of 05-02, the damaged one.
        BoxWatcher boxes;
        doubleClick(1);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Error opening file");
        EXPECT_TRUE(boxes.seen[0].text.startsWith("The recording ")) << boxes.seen[0].text.toStdString();
        // dirName() is the last part of the path, here 2024-05-02-12_30_45. What stands between
        // "The recording " and that name is left open.
        EXPECT_TRUE(boxes.seen[0].text.contains(QDir(damaged).dirName() + " could not be opened: it is incomplete or "
                                                                          "damaged"))
            << boxes.seen[0].text.toStdString();
    }
    EXPECT_EQ(PlaybackProteges(), 0);
    EXPECT_TRUE(dialog->isVisible());
    // The same dialog is used again, which shows that a failed attempt does not keep it from
    // opening the next session.
    doubleClick(0);
    EXPECT_EQ(PlaybackProteges(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(veduru->GetPlayback());
    // Both sides are made absolute, so a different spelling of the same folder does not count as a
    // difference.
    EXPECT_EQ(QDir(veduru->GetPlayback()->GetPlaybackInfo().folderPath).absolutePath(), QDir(session).absolutePath());
}

TEST_F(PlaybackTab, ReturnTriesEverySelectedSessionAndStaysOpenAfterAFailure)
{
    WriteSession("2024-05-01-12_30_45");
    WriteSession("2024-05-02-12_30_45", true);
    WriteSession("2024-05-03-12_30_45");
    Make();
    ClickPlaybackTab();
    ASSERT_EQ(Rows(), 3);
    // The damaged session is the middle one of three. Two open proteges and one box then show that
    // the failure did not end the loop over the selection.
    View()->selectAll();
    {
        BoxWatcher boxes;
        QTest::keyClick(View(), Qt::Key_Return);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains("could not be opened: it is incomplete or damaged"));
    }
    EXPECT_EQ(PlaybackProteges(), 2) << "the first and the third open";
    EXPECT_TRUE(dialog->isVisible());

    // Enter on the good ones alone closes the dialog.
    View()->clearSelection();
    View()->selectionModel()->select(View()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(View(), Qt::Key_Enter);
    // Row 0 is already open from the first round and is opened once more: 2 + 1 = 3.
    EXPECT_EQ(PlaybackProteges(), 3);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(PlaybackTab, ReturnWithoutSelectionIsConsumedAndOpensNothing)
{
    WriteSession("2024-05-01-12_30_45");
    Make();
    ClickPlaybackTab();
    ASSERT_EQ(Rows(), 1);
    // NoUpdate makes the row current without selecting it. A list view activates its current row
    // on Return, so this is the state in which a key that got through would show up in the spy.
    View()->selectionModel()->setCurrentIndex(View()->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(View()->selectionModel()->selectedRows().isEmpty());
    QSignalSpy activated(View(), &QAbstractItemView::activated);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(View(), key);
    EXPECT_EQ(activated.count(), 0) << "the key reached the list view";
    EXPECT_EQ(PlaybackProteges(), 0);
    EXPECT_TRUE(dialog->isVisible());

    // Without a facade a selected session opens nothing either, and the key is still consumed.
    View()->selectAll();
    veduru->CloseAll();
    veduru.reset();
    // Now a row is selected as well as current, so a key passed on to the view would again be
    // counted by the spy.
    QTest::keyClick(View(), Qt::Key_Return);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PlaybackTab, BrowseCancelledStaysOpen)
{
    WriteSession("2024-05-01-12_30_45");
    Make();
    ChooserAnswer answer([](QFileDialog* chooser) { chooser->reject(); });
    Browse();
    EXPECT_EQ(answer.caption, "Select one or more files to open");
    EXPECT_EQ(answer.folder, QDir(area.path()).absolutePath());
    EXPECT_EQ(answer.filters, QStringList{"ZELK (*.zqm)"});
    EXPECT_EQ(PlaybackProteges(), 0);
    EXPECT_TRUE(dialog->isVisible()) << "a cancelled chooser opened nothing";
}

TEST_F(PlaybackTab, TwoFilesOfOneRunOpenTheSessionTwice)
{
    const QString session = WriteSession("2024-05-01-12_30_45");
    // Both files lie in the same run folder, so the two paths chosen below lead to one session.
    ASSERT_TRUE(QFile::copy(session + "/0/sonarFile.zqm", session + "/0/copy.zqm"));
    Make();
    ChooserAnswer answer([&](QFileDialog* chooser) {
        chooser->setDirectory(session + "/0");
        // This is the name field of Qt's own chooser; a native chooser has no such child.
        auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        // Several names are typed in quotes with a space between them, the form Qt's chooser
        // itself uses for a multiple selection.
        edit->setText("\"sonarFile.zqm\" \"copy.zqm\"");
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // override still runs.
        static_cast<QDialog*>(chooser)->accept();  // QFileDialog::accept checks the typed names
    });
    Browse();
    ASSERT_FALSE(answer.caption.isEmpty());
    // Each chosen file opens a playback of its own; the two are not merged although they belong to
    // one session.
    EXPECT_EQ(PlaybackProteges(), 2);
    EXPECT_FALSE(dialog->isVisible());
    for (const GUIProtege& p : veduru->GetProteges()) {
        const auto playback = veduru->GetPlaybackVeduru(p.id);
        ASSERT_TRUE(playback);
        EXPECT_EQ(QDir(playback->GetPlaybackInfo().folderPath).absolutePath(), QDir(session).absolutePath());
    }
}

TEST_F(PlaybackTab, MissingPlaybackAreaListsNothingAndBrowseStillStartsThere)
{
    const QString missing = area.path() + "/gone";
    // Replaces the folder set in SetUp, and has to come before Make() so that the dialog starts
    // with the missing one.
    SetPlaybackArea(missing);
    Make();
    ClickPlaybackTab();
    EXPECT_EQ(Rows(), 0);
    ChooserAnswer answer([](QFileDialog* chooser) { chooser->reject(); });
    Browse();
    EXPECT_EQ(answer.caption, "Select one or more files to open");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(PlaybackTab, ListChangesOnlyAtATabClick)
{
    WriteSession("2024-05-01-12_30_45");
    Make();
    ClickPlaybackTab();
    EXPECT_EQ(Rows(), 1);
    // Added while the tab is open, so the list on screen is now one session behind the folder.
    WriteSession("2024-05-02-12_30_45");
    ClickTab(0);
    EXPECT_EQ(Rows(), 1) << "another tab rescans nothing";
    // Gives a rescan that was merely queued the chance to run, so the second check also rules out
    // a late update.
    QApplication::processEvents();
    EXPECT_EQ(Rows(), 1);
    ClickPlaybackTab();
    EXPECT_EQ(Rows(), 2);
}
