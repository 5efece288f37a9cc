// The "Playback Controls" panel, the recorded-session chooser and the window's open-recording
// request with the real facade playing recordings written here into the test's work area.
#include "app/GuiCreators.h"
#include "app/MainWindow.h"
#include "app/playback/ChooseRecordedSession.h"
#include "app/playback/PlaybackManagementControls.h"
#include "CustomControls/EditableDoubleSlider.h"
#include "CustomControls/OpenRecordingDialog.h"
#include "CustomControls/PanelItem.h"
#include "CustomControls/StyleSheets.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "SettingsPanelControls/VeduruPushButton.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "machines/playback/PlaybackFixtures.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/static/Branding.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelk_gui_facade;

namespace {

const QString kSession = QStringLiteral("2024-05-01-12_30_45");
// Also the number of the last ping, which the grid export dialog is expected to offer as its upper
// limit.
constexpr int kFrames = 600;  // 60 s of playback

// Keeps the event loop running while it waits, so timers, queued calls and painting go on. A
// condition that holds at once returns true before the clock is looked at; otherwise the result is
// false after limitMs.
bool PlaybackWaitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Answers the next modal widget that the predicate picks: writes down its class, parent and
// style sheet, then runs the answer (which closes it).
class ModalAnswer {
public:
    using Answer = std::function<void(QWidget*)>;
    // Build it before the action that opens the dialog: a dialog run with exec() holds its caller
    // until it closes, and this timer then fires inside the dialog's own event loop. Without a
    // predicate the first modal widget that is not ignored is taken.
    explicit ModalAnswer(Answer answer, std::function<bool(QWidget*)> picks = {})
        : m_answer(std::move(answer)), m_picks(std::move(picks))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A widget that does not fit leaves the timer running, so the look is repeated 10 ms
            // later. That lets two of these objects be armed together, each waiting for its own
            // class of dialog.
            if (!modal || modal == m_ignored || (m_picks && !m_picks(modal))) return;
            // Stopped before the answer runs, because an answer that processes events could
            // otherwise be entered again for the same widget. One object therefore answers one
            // dialog.
            m_timer.stop();
            // Class, parent and style sheet are copied before the answer, since the dialog may be
            // gone by the time the test reads them.
            className = modal->metaObject()->className();
            parent = modal->parentWidget();
            styleSheet = modal->styleSheet();
            m_answer(modal);
        });
        m_timer.start();
    }
    // A modal widget that was up before (the connection dialog of a window) is not the one.
    void Ignore(QWidget* widget) { m_ignored = widget; }
    // Stays empty when no dialog was answered, so comparing it with the expected class also proves
    // that one came up.
    QString className;
    QPointer<QWidget> parent;
    QString styleSheet;

private:
    QTimer m_timer;
    Answer m_answer;
    std::function<bool(QWidget*)> m_picks;
    QPointer<QWidget> m_ignored;
};

// Closes every message box that comes up and keeps its text.
class BoxCloser {
public:
    BoxCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The reject below is only queued, so the same box can still be active at the next
            // tick; m_last keeps its text from being stored twice.
            if (!box || box == m_last) return;
            m_last = box;
            texts << box->text();
            QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
    // A QPointer turns null when its box is destroyed, so a later box that happens to get the same
    // address is not taken for the old one.
    QPointer<QMessageBox> m_last;
};

// Queued, so the dialog closes after the calling handler has returned and not in the middle of it.
// The slot is called by name, which serves QDialog and its subclasses through a plain QWidget
// pointer.
void Reject(QWidget* w) { QMetaObject::invokeMethod(w, "reject", Qt::QueuedConnection); }

// Fits the predicate of ModalAnswer. It accepts subclasses of T as well and gives false for null.
template <typename T>
bool Is(QWidget* w) { return qobject_cast<T*>(w) != nullptr; }

// Picks the row of the session in the open-recording dialog and presses "Open".
void ChooseIn(QWidget* w, const QString& name)
{
    auto* dialog = qobject_cast<OpenRecordingDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListView*>();
    ASSERT_TRUE(list && list->model());
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, 0);
        // Rows are compared by their displayed text. When no row has the name, the dialog's
        // current row stays as it was and is what gets accepted.
        if (index.data().toString() == name) list->setCurrentIndex(index);
    }
    dialog->accept();
}

// A test takes one of two ways: OpenWithPanel makes a facade and a lone panel, MakeWindow makes
// the whole window and borrows its facade. Either way veduru is the facade under test, so the
// helpers below work for both.
class PlaybackGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(area.isValid());
        // As the window does first: the panel creators and the export view models of the facade.
        RegisterGuiCreators();
        // The recording area and the stored setting both point to the temporary folder. The work
        // area test relies on this: it expects the setting to be unchanged after a cancel.
        SetRecordingArea(area.path());
        OpenGuiSettings()->setValue(QStringLiteral("playback_area"), area.path());
    }
    void TearDown() override
    {
        // Panel and window go first, so neither is still there when CloseAll ends the recording.
        // Tests that never made a facade, or dropped it, arrive here with a null veduru.
        panel.reset();
        window.reset();
        if (veduru) veduru->CloseAll();
        veduru.reset();
    }

    QString SessionPath(const QString& name = kSession) const { return area.path() + QLatin1Char('/') + name; }
    // A session of the work area with pings 1 to kFrames, 100 ms apart; a damaged one holds bytes
    // that are no recording.
    QString WriteSession(const QString& name = kSession, bool damaged = false)
    {
        const QString target = SessionPath(name);
        if (damaged) {
            EXPECT_TRUE(QDir().mkpath(target + "/0"));
            QFile file(target + "/0/sonarFile.zqm");
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, '\x5a'));
            return target;
        }
        std::vector<double> stamps;
        // Stamps run from 100.0 for i = 0 to 159.9 for i = 599.
        for (int i = 0; i < kFrames; ++i) stamps.push_back(100.0 + 0.1 * i);
        playtest::SessionFolder folder;
        folder.Write(playtest::Pings(stamps), true);
        // The fixture writes to a folder of its own, which is then moved to the wanted name. The
        // move fails if that name is already taken, so a test can write each session name once.
        EXPECT_TRUE(QDir().rename(folder.Path(), target)) << target.toStdString();
        return target;
    }
    // The facade with the session open and a panel bound to it.
    void OpenWithPanel()
    {
        WriteSession();
        veduru = std::make_shared<Veduru>();
        ASSERT_TRUE(veduru->OpenRecording(SessionPath()));
        panel = std::make_unique<PlaybackManagementControls>();
        panel->SetVeduru(veduru);
        panel->show();
        // Opening does not yet mean that the play state is known. Waiting for it here lets the
        // tests start from a settled state before they look at the buttons.
        ASSERT_TRUE(PlaybackWaitUntil([&] { return veduru->GetPlayback()->GetPlaybackInfo().stateReceived; }));
    }
    // Null when the panel has no button of that name; the panel must exist.
    QPushButton* Button(const char* name) const { return panel->findChild<QPushButton*>(name); }
    std::vector<QPushButton*> ExportButtons() const
    {
        std::vector<QPushButton*> buttons;
        for (const char* name : {"pExport", "pExportCurrentPing", "pExportVideo", "export2S7kPushButton",
                                 "export2GridDbPushButton"})
            buttons.push_back(Button(name));
        return buttons;
    }
    // True only if all five buttons are found and are in the asked state. With three enabled and
    // two disabled both ExportEnabled(true) and ExportEnabled(false) are false, so one is not the
    // negation of the other.
    bool ExportEnabled(bool enabled) const
    {
        for (QPushButton* b : ExportButtons())
            if (!b || b->isEnabled() != enabled) return false;
        return true;
    }
    void MakeWindow()
    {
        // No recording is named in the arguments, so a playback counted later comes from what the
        // test did.
        window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The connection dialog comes up once the event loop runs: out of the way.
        ASSERT_TRUE(PlaybackWaitUntil([&] { return window->GetConnectionDialog()->isVisible(); }));
        window->GetConnectionDialog()->hide();
        veduru = window->GetVeduru();
    }
    int PlaybackProteges() const
    {
        int count = 0;
        for (const GUIProtege& p : veduru->GetProteges()) count += p.mode == Playback;
        return count;
    }
    QString PlaybackTitle(const QString& folder) const
    {
        return Branding::GetFullApplicationName() + " - Playback: " + QDir::toNativeSeparators(folder);
    }

    QTemporaryDir area;
    std::shared_ptr<Veduru> veduru;
    std::unique_ptr<PlaybackManagementControls> panel;
    std::unique_ptr<MainWindow> window;
};

}  // namespace

TEST_F(PlaybackGui, PanelFormAndWithoutFacadeTheButtonsDoNothing)
{
    panel = std::make_unique<PlaybackManagementControls>();
    EXPECT_EQ(panel->objectName(), "PlaybackManagementControls");
    const struct {
        const char* name;
        const char* text;
    } form[] = {{"pPreferences", "UI Preferences..."},       {"pExport", "Export ..."},
                {"pExportCurrentPing", "Export Current Ping"}, {"pExportVideo", "Export Video ..."},
                {"export2S7kPushButton", "Export to s7k ..."}, {"export2GridDbPushButton", "Export to grid DB ..."},
                {"pSetWorkarea", "Set Workarea ..."}};
    for (const auto& f : form) {
        QPushButton* b = Button(f.name);
        ASSERT_NE(b, nullptr) << f.name;
        EXPECT_EQ(b->text(), f.text);
    }
    // The panel has not been shown yet, so isVisible() would be false for each button. isHidden()
    // tells the one that was hidden on purpose.
    EXPECT_TRUE(Button("pSetWorkarea")->isHidden());
    panel->show();

    // Never bound, then bound to a facade that goes: nothing opens, the buttons stay enabled.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            veduru = std::make_shared<Veduru>();
            panel->SetVeduru(veduru);
            // Drops the reference held by the fixture after binding, so the clicks below reach a
            // panel whose facade is gone.
            veduru.reset();
        }
        EXPECT_TRUE(ExportEnabled(true)) << round;
        QString opened;
        // No predicate here: whatever modal dialog opens is noted and rejected, so a failure
        // reports its class instead of leaving the test stuck in it.
        ModalAnswer answer([&](QWidget* w) {
            opened = w->metaObject()->className();
            Reject(w);
        });
        for (QPushButton* b : ExportButtons()) b->click();
        Button("pPreferences")->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
    }
}

TEST_F(PlaybackGui, PlayingDisablesTheExportButtonsAndPausingEnablesThemAtTheNextChange)
{
    OpenWithPanel();
    EXPECT_TRUE(ExportEnabled(true));
    veduru->GetPlayback()->SetPlaying(true);
    ASSERT_TRUE(PlaybackWaitUntil([&] { return ExportEnabled(false); }));
    EXPECT_TRUE(Button("pPreferences")->isEnabled());
    veduru->GetPlayback()->SetPlaying(false);
    ASSERT_TRUE(PlaybackWaitUntil([&] { return ExportEnabled(true); }));

    // A change without bit 0x1 leaves the buttons; the next one with it updates them.
    veduru->GetPlayback()->SetPlaying(true);
    // Both the facade's state and the first panel must show playing before the second panel is
    // bound; otherwise its enabled button would prove nothing.
    ASSERT_TRUE(PlaybackWaitUntil([&] { return veduru->GetPlayback()->GetPlaybackInfo().playing && ExportEnabled(false); }));
    auto fresh = std::make_unique<PlaybackManagementControls>();
    fresh->SetVeduru(veduru);
    auto* grid = fresh->findChild<QPushButton*>("export2GridDbPushButton");
    EXPECT_TRUE(grid->isEnabled()) << "binding alone updates nothing";
    // The hints are emitted by hand and checked at once. No events are processed after the
    // binding, so a queued change from the running playback cannot update the new panel and blur
    // the result.
    emit veduru->GetPlayback()->PlaybackChanged(PlaybackHint(PlaybackHint::CursorChanged));
    EXPECT_TRUE(grid->isEnabled());
    emit veduru->GetPlayback()->PlaybackChanged(PlaybackHint(0x1));
    EXPECT_FALSE(grid->isEnabled());
    veduru->GetPlayback()->SetPlaying(false);
}

TEST_F(PlaybackGui, EachButtonOpensItsDialogBoundToThePlayedRecording)
{
    OpenWithPanel();
    struct Row {
        const char* button;
        const char* dialog;
        bool childOfPanel;
    };
    // The preferences dialog is the one not expected to have the panel as its parent, and its
    // style sheet is therefore left unchecked.
    const Row rows[] = {
        {"pPreferences", "zelk_gui_facade::OptionsDialog", false},
        {"export2GridDbPushButton", "zelk_gui_facade::GridDbExportDialog", true},
        {"pExport", "zelk_gui_facade::ImageExportDialog", true},
        {"pExportCurrentPing", "zelk_gui_facade::ExportCurrentPingDialog", true},
        {"pExportVideo", "zelk_gui_facade::VideoExportDialog", true},
        {"export2S7kPushButton", "zelk_gui_facade::S7kExportDialog", true},
    };
    // Closes message boxes that would otherwise hold up a click, and remembers their texts; the
    // list must still be empty after the last row.
    BoxCloser boxes;
    for (const Row& row : rows) {
        // The value -1 means that the dialog has no such slider. For the grid export they must
        // become 1 and 600, the first and last ping of the session.
        int spinFrom = -1, spinTo = -1;
        ModalAnswer answer(
            [&](QWidget* w) {
                if (auto* from = w->findChild<EditableDoubleSlider*>("spinFrom")) spinFrom = int(from->GetValue());
                if (auto* to = w->findChild<EditableDoubleSlider*>("spinTo")) spinTo = int(to->GetValue());
                // Queued, and placed after the sliders have been read, so the dialog is still
                // whole while its values are taken.
                Reject(w);
            },
            [&](QWidget* w) { return QString(w->metaObject()->className()) == row.dialog; });
        // The checks follow without a wait because the click returns only after the modal dialog
        // has been answered and closed.
        Button(row.button)->click();
        EXPECT_EQ(answer.className, row.dialog) << row.button;
        EXPECT_EQ(answer.parent == panel.get(), row.childOfPanel) << row.button;
        if (row.childOfPanel) {
            EXPECT_EQ(answer.styleSheet, StyleSheets::DialogStyle()) << row.button;
        }
        if (QString(row.button) == "export2GridDbPushButton") {
            EXPECT_EQ(spinFrom, 1) << "the grid export reads the played recording";
            EXPECT_EQ(spinTo, kFrames);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(panel->findChildren<QDialog*>().isEmpty()) << row.button << ": destroyed once closed";
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();
}

TEST_F(PlaybackGui, WorkAreaChooserStoresOnlyAnExistingChosenFolder)
{
    panel = std::make_unique<PlaybackManagementControls>();
    const QString chosen = area.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(chosen));
    const auto stored = [] { return OpenGuiSettings()->value("playback_area"); };

    // Cancelled: the setting stays as it was.
    {
        ModalAnswer answer([](QWidget* w) { Reject(w); }, Is<QFileDialog>);
        // Called by name because its button is hidden in this panel and cannot be clicked by a
        // user.
        QMetaObject::invokeMethod(panel.get(), "_SetWorkarea");
        EXPECT_EQ(answer.className, "QFileDialog");
        EXPECT_EQ(stored().toString(), area.path());
    }
    // A start folder that does not exist gives the home folder; a chosen folder is stored.
    OpenGuiSettings()->setValue("playback_area", area.path() + "/gone");
    {
        QString caption, start;
        ModalAnswer answer(
            [&](QWidget* w) {
                auto* chooser = qobject_cast<QFileDialog*>(w);
                caption = chooser->windowTitle();
                // Read before setDirectory, which would replace the start folder with the chosen
                // one.
                start = chooser->directory().absolutePath();
                chooser->setDirectory(chosen);
                // accept() is protected in QFileDialog but public in QDialog. The cast makes the
                // call possible, and being virtual it still runs the file dialog's own version.
                static_cast<QDialog*>(chooser)->accept();
            },
            Is<QFileDialog>);
        QMetaObject::invokeMethod(panel.get(), "_SetWorkarea");
        EXPECT_EQ(caption, "Select data directory");
        EXPECT_EQ(start, QDir(QDir::homePath()).absolutePath());
        // Both sides go through QDir, so a trailing slash or another separator style does not
        // count as a difference.
        EXPECT_EQ(QDir(stored().toString()).absolutePath(), QDir(chosen).absolutePath());
    }
}

TEST_F(PlaybackGui, ChooserGivesTheNativePathOrNothing)
{
    WriteSession();
    // A second entry beside the good one, so the right path depends on the row that was chosen and
    // not on there being just one.
    WriteSession("2024-05-02-08_00_00", true);
    {
        ModalAnswer answer([](QWidget* w) { ChooseIn(w, kSession); }, Is<OpenRecordingDialog>);
        EXPECT_EQ(ChooseRecordedSession(), QDir::toNativeSeparators(SessionPath()));
    }
    {
        ModalAnswer answer([](QWidget* w) { Reject(w); }, Is<OpenRecordingDialog>);
        EXPECT_EQ(ChooseRecordedSession(), QString());
    }
}

TEST_F(PlaybackGui, RequestOpensTheChosenSessionAndItsPanelClosesIt)
{
    WriteSession();
    MakeWindow();
    {
        ModalAnswer answer([](QWidget* w) { ChooseIn(w, kSession); }, Is<OpenRecordingDialog>);
        // The request is handled within the emit, chooser included, so the answer is armed
        // beforehand and the playback is counted right after it without a wait.
        emit veduru->VeduruChanged(VeduruHint(VeduruHint::OpenRecordingRequested));
        EXPECT_EQ(answer.className, "OpenRecordingDialog");
    }
    ASSERT_EQ(PlaybackProteges(), 1);
    EXPECT_EQ(window->windowTitle(), PlaybackTitle(SessionPath()));

    // The side panel's playback page holds the panel with the two facade buttons below it.
    SettingsPanel* page = nullptr;
    // The lambda assigns page as it tests it, so once the wait succeeds page holds the panel that
    // was found.
    ASSERT_TRUE(PlaybackWaitUntil([&] { return (page = window->GetSidePanel()->GetPage(PlaybackPanelGroup)) != nullptr; }));
    PanelItem* item = nullptr;
    for (const QPointer<PanelItem>& i : page->GetItems())
        if (i && i->GetKey() == "playback_controls") item = i;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetTitle(), "Playback Controls");
    auto* controls = item->findChild<PlaybackManagementControls*>();
    ASSERT_NE(controls, nullptr);
    VeduruPushButton *connection = nullptr, *close = nullptr;
    for (VeduruPushButton* b : controls->findChildren<VeduruPushButton*>()) {
        if (b->text() == "Connection ...") connection = b;
        if (b->text() == "Close") close = b;
    }
    ASSERT_TRUE(connection && close);

    std::vector<uint64_t> hints;
    // Serves as the context of the connection. Being declared after hints it is destroyed first,
    // which ends the connection before the vector that the lambda fills goes away.
    QObject receiver;
    QObject::connect(veduru.get(), &IVeduruSignals::VeduruChanged, &receiver,
                     [&](VeduruHint h) { hints.push_back(h.bits); });
    connection->click();
    ASSERT_FALSE(hints.empty());
    // Compares the whole bit set, so the last hint must carry this request and nothing else.
    EXPECT_EQ(hints.back(), VeduruHint::ConnectionDialogRequested);
    window->GetConnectionDialog()->hide();
    close->click();
    EXPECT_EQ(PlaybackProteges(), 0) << "Close closes the recording";
}

TEST_F(PlaybackGui, ControlShiftOOpensAChosenSessionAndControlOStillAsksForTheDialog)
{
    WriteSession();
    const QString damaged = WriteSession("2024-05-02-08_00_00", true);
    MakeWindow();
    std::vector<uint64_t> hints;
    QObject receiver;
    QObject::connect(veduru.get(), &IVeduruSignals::VeduruChanged, &receiver,
                     [&](VeduruHint h) { hints.push_back(h.bits); });

    {
        ModalAnswer answer([](QWidget* w) { Reject(w); }, Is<OpenRecordingDialog>);
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(answer.className, "OpenRecordingDialog");
    }
    EXPECT_EQ(PlaybackProteges(), 0) << "cancelled";
    ASSERT_FALSE(hints.empty());
    // Looks at the first hint, as further ones may follow the request.
    EXPECT_EQ(hints.front(), VeduruHint::OpenRecordingRequested);

    // A session that does not open is said in a box; the window stays without it.
    {
        QString text;
        // Two answers are armed for one key press: the chooser comes first, then the error box.
        // Each picks its own class, so the order in which they were made does not matter.
        ModalAnswer box(
            [&](QWidget* w) {
                text = qobject_cast<QMessageBox*>(w)->text();
                EXPECT_EQ(w->objectName(), "OpenRecordingError");
                // Plain text shows the folder path as it is, with no part of it read as markup.
                EXPECT_EQ(qobject_cast<QMessageBox*>(w)->textFormat(), Qt::PlainText);
                Reject(w);
            },
            Is<QMessageBox>);
        ModalAnswer answer([](QWidget* w) { ChooseIn(w, "2024-05-02-08_00_00"); }, Is<OpenRecordingDialog>);
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(damaged))) << text.toStdString();
        EXPECT_EQ(PlaybackProteges(), 0);
    }

    {
        ModalAnswer answer([](QWidget* w) { ChooseIn(w, kSession); }, Is<OpenRecordingDialog>);
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    }
    ASSERT_EQ(PlaybackProteges(), 1);
    EXPECT_EQ(window->windowTitle(), PlaybackTitle(SessionPath()));

    // Forgets the hints of the earlier key presses, so the loop at the end tests Ctrl+O alone: it
    // must not ask for a recording as well.
    hints.clear();
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), VeduruHint::ConnectionDialogRequested);
    for (uint64_t h : hints) EXPECT_NE(h, VeduruHint::OpenRecordingRequested);
}

// "Export Current Ping" from the panel: once the image is written the panel names its file.
TEST_F(PlaybackGui, TheCurrentPingExportNamesTheFileWritten)
{
    OpenWithPanel();
    BoxCloser boxes;
    auto* note = panel->findChild<QLabel*>("currentPingFileLabel");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());
    Button("pExportCurrentPing")->click();
    // The label becoming visible is the sign that the export has finished, so the file is looked
    // for only after this wait.
    ASSERT_TRUE(PlaybackWaitUntil([&] { return note->isVisible(); }));
    const QString file = note->toolTip();
    // The suffix is compared with case, so ".png" would not pass.
    EXPECT_TRUE(file.startsWith(SessionPath() + "/export/") && file.endsWith(".PNG")) << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    QString shown = note->text();
    // The label's text may hold zero-width spaces, which let a long path wrap. They are taken out
    // before the comparison, while the tool tip is used as the exact path.
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, "Written to " + file);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();
}
