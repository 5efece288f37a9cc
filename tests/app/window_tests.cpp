// The main window offscreen with the real facade: geometry across starts, titles, the frames of
// the sonar view layout for two heads on kestro (borders, pop out and in, the recording label),
// the connection-dialog shortcut, closing while recording, and the notice area.
#include "facade/live/BathyFixture.h"
#include "facade/live/FWDFixture.h"
#include "support/LogCapture.h"

#include "CustomControls/PersistentNeverShowAgainDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/FirmwareUpdater.h"
#include "services/FilePath.h"
#include "app/Application.h"
#include "facade/api/ExportViewModels.h"
#include "machines/RecordedDataMachine.h"
#include "app/MainWindow.h"
#include "app/NoticeArea.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "app/MultiSonarView.h"
#include "views/TimeTracePanel.h"
#include "facade/DisplayVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/UserNotice.h"
#include "facade/api/VeduruHints.h"
#include "services/SonarSettingsSets.h"
#include "views/ImageAndInfoView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTcpServer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QComboBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Answers the next modal dialog of that object name (or any QMessageBox when empty) with the
// button of that role, as a user would.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer(const QString& name, QMessageBox::StandardButton button) : m_name(name), m_button(button)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || (!m_name.isEmpty() && modal->objectName() != m_name))
                return;
            seen << modal->objectName();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (QAbstractButton* b = box->button(m_button))
                    b->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                m_button == QMessageBox::Yes || m_button == QMessageBox::Ok ? dialog->accept() : dialog->reject();
            }
            m_timer.stop();
        });
        m_timer.start();
    }
    QStringList seen;

private:
    QString m_name;
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

QString FrameStyle(SonarLayoutItem* item) { return item->GetLayoutFrame()->styleSheet(); }

SonarLayoutItem* ItemAt(MultiSonarView* view, int index)
{
    return qobject_cast<SonarLayoutItem*>(view->GetSplitter()->widget(index));
}

void AboutToQuit(MainWindow& window) { QMetaObject::invokeMethod(&window, "_OnAboutToQuit"); }

TEST(MainWindowAlone, FirstStartIsMaximisedAndTheGeometryIsKeptAcrossARestart)
{
    QRect saved;
    {
        LogCapture log("MainWindow");
        MainWindow window(nullptr, {"zelkgui"});
        EXPECT_TRUE(log.Has("Main Window Geometry for key: N7 is Invalid"));
        EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(window.objectName(), "MainWindow");
        EXPECT_EQ(window.minimumSize(), QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight));
        // No sonar yet: the bathymetric title.
        EXPECT_EQ(window.windowTitle(), "Kavden ZELK GUI - Bathymetric Mode");
        EXPECT_EQ(window.GetSonarViewLayout()->GetSplitter()->count(), 0);
        window.setWindowState(Qt::WindowNoState);
        window.setGeometry(40, 50, 900, 640);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        saved = window.geometry();
        // A dock shown when the window quits is stored so.
        window.GetTimeTraceDock()->show();
        AboutToQuit(window);
        EXPECT_FALSE(window.GetVeduru()) << "the facade goes at about-to-quit";
    }
    LogCapture log("MainWindow");
    MainWindow again(nullptr, {"zelkgui"});
    EXPECT_FALSE(log.Has("is Invalid"));
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.geometry().size(), saved.size());
    // Without a source the time-trace dock stays hidden whatever the stored state says.
    EXPECT_TRUE(again.GetTimeTraceDock()->isHidden());
}

// The window installs the export view models the playback facade makes; without a machine that
// plays a recording they refuse to be made.
// The time trace dragged (or set) wider than the window allows stops where the view keeps its
// floor, with the settings dock beside it or without.
TEST(MainWindowAlone, TheTimeTraceStopsWhereTheViewKeepsItsFloor)
{
    MainWindow window(nullptr, {"zelkgui"});
    window.setWindowState(Qt::WindowNoState);
    window.setGeometry(0, 0, 1280, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDockWidget* dock = window.GetTimeTraceDock();
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "with the settings dock" : "alone");
        window.GetSettingsDock()->setVisible(settings);
        dock->show();
        window.resizeDocks({dock}, {1100}, Qt::Horizontal);
        EXPECT_TRUE(WaitUntil([&] { return window.centralWidget()->width() >= MainWindow::kCentralMinimumWidth; }, 3000))
            << "the view is " << window.centralWidget()->width() << " px wide beside a time trace of " << dock->width();
        EXPECT_GT(dock->width(), 0);
    }
    AboutToQuit(window);
}

TEST(MainWindowAlone, InstallsTheImageAndVideoExportViewModels)
{
    zelk_gui_facade::SetExportViewModelFactories({}, {});
    MainWindow window(nullptr, {"zelkgui"});
    const auto& image = zelk_gui_facade::GetImageExportViewModelFactory();
    const auto& video = zelk_gui_facade::GetVideoExportViewModelFactory();
    ASSERT_TRUE(image);
    ASSERT_TRUE(video);
    const auto idle = std::make_shared<RecordedDataMachine>();  // no recording open
    for (const std::function<void()>& make : std::vector<std::function<void()>>{
             [&] { image(nullptr); }, [&] { video(nullptr); }, [&] { video(idle); }}) {
        try {
            make();
            ADD_FAILURE() << "made without a playing machine";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Cannot export without playing back");
        }
    }
    idle->Cleanup();
}

TEST(MainWindowAlone, ControlOAsksForTheConnectionDialogAndAMissingRecordingIsLogged)
{
    LogCapture log("MainWindow");
    MainWindow window(nullptr, {"zelkgui", "-OpenRecording", "/no/such/session"});
    EXPECT_TRUE(log.Has("Could not open the recording /no/such/session"));
    // "-OpenRecording" as the last word opens nothing.
    MainWindow plain(nullptr, {"zelkgui", "-OpenRecording"});
    EXPECT_EQ(plain.GetVeduru()->GetProteges().size(), 0u);

    std::vector<uint64_t> hints;
    QObject receiver;
    QObject::connect(window.GetVeduru().get(), &IVeduruSignals::VeduruChanged, &receiver,
                     [&](VeduruHint h) { hints.push_back(h.bits); });
    window.show();
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), VeduruHint::ConnectionDialogRequested);
}

// Every notice goes to the window's one notice area beside the view: one card per notice, its
// text plain, a notice ticked never to show again stays hidden, a text already shown is not added.
TEST(MainWindowAlone, NoticesStackInTheNoticeAreaBesideTheView)
{
    MainWindow window(nullptr, {"zelkgui"});
    window.resize(1400, 900);
    window.show();
    InstallGuiNoticeHandler();
    NoticeArea* area = window.GetNoticeArea();
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->isVisible()) << "no notice, no column";
    const auto texts = [area] {
        QStringList shown;
        for (QFrame* card : area->Cards())
            shown << card->findChild<QLabel*>("noticeText")->text();
        return shown;
    };
    const auto ok = [](QFrame* card) { card->findChild<QPushButton*>("noticeOkButton")->click(); };

    UserNotice notice;
    notice.key = "UnsupportedINSFirmware";
    notice.title = "INS";
    notice.text = "The INS firmware <b>is</b> not supported";
    notice.neverShowAgain = true;
    PostUserNotice(notice);
    ASSERT_EQ(area->Cards().size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a notice does not block the window";
    QFrame* card = area->Cards().front();
    EXPECT_EQ(card->findChild<QLabel*>("noticeText")->textFormat(), Qt::PlainText);
    card->findChild<QCheckBox*>("disableMessageCheckBox")->setChecked(true);
    ok(card);
    QApplication::processEvents();
    EXPECT_TRUE(area->Cards().isEmpty());
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(IsMessageEnabled("UnsupportedINSFirmware"));
    PostUserNotice(notice);
    EXPECT_TRUE(area->Cards().isEmpty()) << "switched off for good";

    UserNotice plain;
    plain.title = "NTRIP";
    plain.text = "No <i>access</i> data";
    PostUserNotice(plain);
    PostUserNotice(plain);
    UserNotice other = plain;
    other.text = "Caster unreachable";
    PostUserNotice(other);
    PostChangeNotTaken("Gain: 2 dB not taken, the head holds 1 dB");
    QApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList{"No <i>access</i> data", "Caster unreachable",
                                    "Gain: 2 dB not taken, the head holds 1 dB"}));
    // Beside the view, each card below the one before, none over another.
    ASSERT_TRUE(area->isVisible());
    const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    EXPECT_FALSE(global(area).intersects(global(window.GetSonarViewLayout())));
    const QVector<QFrame*> cards = area->Cards();
    for (int i = 1; i < cards.size(); ++i)
        EXPECT_GE(global(cards[i]).top(), global(cards[i - 1]).bottom()) << i;

    // The smallest window with both docks: the column still fits beside the view, clear of the docks.
    window.GetTimeTraceDock()->show();
    window.GetSettingsDock()->show();
    window.showNormal();
    window.resize(window.minimumSize());
    QApplication::processEvents();
    QApplication::processEvents();
    for (QDockWidget* dock : {window.GetTimeTraceDock(), window.GetSettingsDock()})
        EXPECT_FALSE(global(dock).intersects(global(window.centralWidget()))) << dock->objectName().toStdString();
    EXPECT_TRUE(global(window.centralWidget()).contains(global(area)));
    EXPECT_FALSE(global(area).intersects(global(window.GetSonarViewLayout())));
    EXPECT_GT(window.GetSonarViewLayout()->width(), 300);

    ok(cards[0]);
    QApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList{"Caster unreachable", "Gain: 2 dB not taken, the head holds 1 dB"}));
    // Closed: the text may come again, as the newest.
    PostUserNotice(plain);
    EXPECT_EQ(texts().last(), "No <i>access</i> data");
    for (QFrame* c : area->Cards())
        ok(c);
    QApplication::processEvents();
    EXPECT_FALSE(area->isVisible());
    SetUserNoticeHandler(nullptr);
}

// Settings the last run could not save: told at the start in a card of the notice area, file and
// cause whole in its text at the smallest window, and only once.
TEST(MainWindowAlone, TheStartTellsTheSettingsTheLastRunCouldNotSave)
{
    const QString file = QDir::homePath() + "/.config/Kavden/settings_sonarid_62840-1_#9.ini";
    const QString cause = "the file could not be written: No space left on device";
    // What a run that could not save leaves (SettingsStore's marker in the user's state folder).
    const QString state = QDir::homePath() + "/.local/state/Kavden";
    ASSERT_TRUE(QDir().mkpath(state));
    QFile marker(state + "/settings-not-saved.json");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(QJsonDocument(QJsonArray{QJsonObject{{"file", file}, {"cause", cause}}}).toJson());
    marker.close();

    MainWindow window(nullptr, {"zelkgui"});
    window.show();
    window.resize(window.minimumSize());
    InstallGuiNoticeHandler();
    PostLastRunSettingsSaveFailures();
    PostLastRunSettingsSaveFailures();
    QApplication::processEvents();
    NoticeArea* area = window.GetNoticeArea();
    ASSERT_EQ(area->Cards().size(), 1);
    QLabel* text = area->Cards().front()->findChild<QLabel*>("noticeText");
    EXPECT_EQ(text->text(), "The settings of the last run could not be saved to " + file + ": " + cause);
    // Wrapped, not cut: the label is as high as its text needs at its width, inside the column.
    EXPECT_TRUE(text->wordWrap());
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    EXPECT_GE(global(text).left(), global(area).left());
    EXPECT_LE(global(text).right(), global(area).right());
    EXPECT_FALSE(marker.exists());
    SetUserNoticeHandler(nullptr);
}

// Two heads of kestro connected one after the other through the window's facade.
class MainWindowOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        SettingsPtr factory = OpenSonarKindFactorySettings(KestroHeadInfo()->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        for (const char* id : {"62810-1-b_1234", "62810-1-b_1235"}) {
            SettingsPtr sonar = OpenSonarSettings(QString::fromLatin1(id), true);
            sonar->setValue("Config/trigger_mode", 0);
            sonar->setValue("Gui/use_passive_connection", false);
            sonar->sync();
        }
        ASSERT_TRUE(first.Start("127.0.0.1", "1234"));
        ASSERT_TRUE(second.Start("127.0.0.2", "1235"));
        window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
        window->setWindowState(Qt::WindowNoState);
        window->resize(1200, 800);
        window->show();
    }
    void TearDown() override
    {
        if (window) {
            AboutToQuit(*window);
            window.reset();
        }
    }
    std::shared_ptr<BathyVeduru> Connect(const QString& address, const QString& serial)
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(RequestHead(address, serial, 0));
        window->GetVeduru()->Connect(request);
        auto bathy = window->GetVeduru()->GetBathyVeduru(window->GetVeduru()->GetCurrentProtege().id);
        EXPECT_TRUE(bathy);
        if (bathy) {
            EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000));
        }
        return bathy;
    }

    KestroAt first;
    KestroAt second;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowOnKestro, TwoHeadsGetTwoFramesThatPopOutAndBackIn)
{
    const auto one = Connect("127.0.0.1", "1234");
    ASSERT_TRUE(one);
    MultiSonarView* view = window->GetSonarViewLayout();
    ASSERT_EQ(view->GetSplitter()->count(), 1);
    EXPECT_EQ(window->windowTitle(), "Kavden ZELK GUI - Bathymetric Mode");
    const auto two = Connect("127.0.0.2", "1235");
    ASSERT_TRUE(two);
    ASSERT_EQ(view->GetSplitter()->count(), 2);
    SonarLayoutItem* left = ItemAt(view, 0);
    SonarLayoutItem* right = ItemAt(view, 1);
    EXPECT_EQ(left->GetProtegeId(), one->GetProtegeId());
    EXPECT_EQ(right->GetProtegeId(), two->GetProtegeId());
    // The one in focus (the newest) has the white border.
    EXPECT_TRUE(FrameStyle(right).contains("border-color: white")) << FrameStyle(right).toStdString();
    EXPECT_TRUE(FrameStyle(left).contains("border-color: black"));
    EXPECT_EQ(left->GetLayoutFrame()->objectName(), "LayoutFrame");
    ASSERT_NE(left->GetView(), nullptr);

    // A click on the left frame brings it into focus.
    QTest::mouseClick(left, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(window->GetVeduru()->GetCurrentProtege().id, one->GetProtegeId());
    EXPECT_TRUE(FrameStyle(left).contains("border-color: white"));
    EXPECT_TRUE(FrameStyle(right).contains("border-color: black"));

    // Live frames carry the recording labels, hidden while not recording.
    ASSERT_NE(left->GetRecordingLabel(), nullptr);
    EXPECT_EQ(left->GetRecordingLabel()->text(), "[RECORDING]");
    EXPECT_TRUE(left->GetRecordingLabel()->isHidden());

    // Pop out the left frame: a 600 x 450 window, the splitter keeps the other.
    left->SetPoppedOut(true);
    ASSERT_TRUE(WaitUntil([&] { return view->GetPoppedOut(one->GetProtegeId()) != nullptr; }, 5000));
    PoppedOutSonarItem* popped = view->GetPoppedOut(one->GetProtegeId());
    EXPECT_EQ(popped->size(), QSize(600, 450));
    EXPECT_TRUE(popped->isWindow());
    EXPECT_EQ(popped->GetItem(), left);
    EXPECT_EQ(view->GetSplitter()->count(), 1);
    EXPECT_EQ(ItemAt(view, 0), right);

    // Closing its window brings the frame back at the right end.
    popped->close();
    ASSERT_TRUE(WaitUntil([&] { return view->GetSplitter()->count() == 2; }, 5000));
    EXPECT_EQ(ItemAt(view, 1), left);
    EXPECT_EQ(ItemAt(view, 0), right);
    EXPECT_EQ(view->GetPoppedOut(one->GetProtegeId()), nullptr);

    // A source the facade drops loses its frame, also when popped out.
    left->SetPoppedOut(true);
    ASSERT_TRUE(WaitUntil([&] { return view->GetPoppedOut(one->GetProtegeId()) != nullptr; }, 5000));
    QPointer<PoppedOutSonarItem> gone = view->GetPoppedOut(one->GetProtegeId());
    window->GetVeduru()->Close(one->GetProtegeId());
    ASSERT_TRUE(WaitUntil([&] { return gone.isNull(); }, 5000));
    EXPECT_EQ(view->GetSplitter()->count(), 1);
}

// The share of pixels in the upper middle of the frame (inside the wedge where its gate lies,
// clear of the legends and the text overlay) that take the colour map's warm colours: the
// water-column image. A head on the adaptive rate pings only as far as the gate needs.
double WaterColumnShare(QWidget* frame)
{
    const QImage image = frame->grab().toImage();
    int warm = 0, total = 0;
    for (int y = image.height() / 4; y < image.height() * 9 / 20; y += 2)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 2) {
            const QRgb c = image.pixel(x, y);
            ++total;
            if (qRed(c) >= 96 && qRed(c) > qGreen(c) + 24 && qGreen(c) >= qBlue(c))
                ++warm;
        }
    return total ? double(warm) / total : 0.0;
}

TEST_F(MainWindowOnKestro, AHeadConnectedForTheFirstTimeShowsItsWaterColumn)
{
    // No settings of its own yet: it starts from the factory settings of its kind.
    KestroAt fresh;
    ASSERT_TRUE(fresh.Start("127.0.0.3", "1237"));
    ASSERT_FALSE(SonarSettingsHaveConfig("62810-1-b_1237"));
    const auto bathy = Connect("127.0.0.3", "1237");
    ASSERT_TRUE(bathy);
    EXPECT_TRUE(bathy->GetBathyState().displayWaterColumn);
    SonarLayoutItem* item = ItemAt(window->GetSonarViewLayout(), 0);
    ASSERT_NE(item, nullptr);
    double share = 0.0;
    EXPECT_TRUE(WaitUntil([&] {
        share = WaterColumnShare(item->GetLayoutFrame());
        return bathy->GetBathyState().playing && share >= 0.01;
    }, 20000)) << share << " of the wedge's middle in the colour map's colours";
}

TEST_F(MainWindowOnKestro, TheTitleFollowsTheModeOfTheSourceInFocus)
{
    PrepareFWDSettings({"1236"});
    KestroAt fls;
    ASSERT_TRUE(fls.Start("127.0.0.3", "1236", kFWDPartNumber));
    const auto bathy = Connect("127.0.0.1", "1234");
    ASSERT_TRUE(bathy);
    EXPECT_EQ(window->windowTitle(), "Kavden ZELK GUI - Bathymetric Mode");
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHeadInfo("127.0.0.3", "1236", 0));
    window->GetVeduru()->Connect(request);
    EXPECT_EQ(window->windowTitle(), "Kavden ZELK GUI - FLS Mode");
    ASSERT_EQ(window->GetSonarViewLayout()->GetSplitter()->count(), 2);
    window->GetVeduru()->Select(bathy->GetProtegeId());
    EXPECT_EQ(window->windowTitle(), "Kavden ZELK GUI - Bathymetric Mode");
}

TEST_F(MainWindowOnKestro, TheTimeTraceDockFollowsTheSourceInFocus)
{
    QDockWidget* dock = window->GetTimeTraceDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), "TimeTraceDock");
    EXPECT_EQ(dock->windowTitle(), "Time Trace");
    EXPECT_EQ(dock->widget(), static_cast<QWidget*>(window->GetTimeTracePanel()));
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(dock->isHidden());

    const auto one = Connect("127.0.0.1", "1234");
    ASSERT_TRUE(one);
    one->SetDisplayWaterColumn(true);
    ASSERT_TRUE(WaitUntil([&] { return one->GetBathyState().waterColumnStreaming; }, 10000));
    EXPECT_TRUE(dock->isHidden());
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(window->GetTimeTracePanel()->isEnabled());
    EXPECT_TRUE(one->GetTimeTraceSettings().enabled);

    // A second head takes the focus without a time trace; the first brings its dock back.
    const auto two = Connect("127.0.0.2", "1235");
    ASSERT_TRUE(two);
    EXPECT_TRUE(dock->isHidden());
    window->GetVeduru()->Select(one->GetProtegeId());
    EXPECT_TRUE(dock->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F4);
    EXPECT_TRUE(dock->isHidden());
    EXPECT_FALSE(one->GetTimeTraceSettings().enabled);

    // Without water-column streaming the facade keeps the dock hidden.
    one->SetDisplayWaterColumn(false);
    ASSERT_TRUE(WaitUntil([&] { return !one->GetBathyState().waterColumnStreaming; }, 10000));
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_TRUE(one->GetTimeTraceSettings().enabled);
    EXPECT_TRUE(dock->isHidden());
}

TEST(MainWindowAlone, TheSettingsDockHoldsTheSidePanelWithTheBathymetricPage)
{
    MainWindow window(nullptr, {"zelkgui"});
    QDockWidget* dock = window.GetSettingsDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Sonar Settings");
    EXPECT_EQ(dock->objectName(), "SettingsDock");
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    // Before any page the dock keeps to the narrow empty panel.
    EXPECT_EQ(dock->minimumWidth(), dock->maximumWidth());
    EXPECT_LE(dock->maximumWidth(), 230);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // No sonar: the default protege shows the dock, and its first announcement the bathymetric page.
    EXPECT_TRUE(dock->isVisible());
    emit window.GetVeduru()->VeduruChanged(VeduruHint(1));
    SidePanel* side = window.GetSidePanel();
    ASSERT_NE(side, nullptr);
    ASSERT_NE(side->GetPage(BathyPanelGroup), nullptr);
    EXPECT_EQ(side->GetStack()->currentWidget(), side->GetPage(BathyPanelGroup));
    EXPECT_FALSE(side->GetPage(BathyPanelGroup)->GetItems().empty()) << "the shipped bathymetric list";
    // The dock follows the page's width (every item as if open), scroll bar beside it, so nothing
    // is cut at the right.
    EXPECT_GE(side->width(), side->GetPage(BathyPanelGroup)->sizeHint().width());
    EXPECT_EQ(dock->minimumWidth(), dock->maximumWidth());
    EXPECT_GE(dock->maximumWidth(), side->width());
}

// Each item of the shipped bathymetric page opened by its header scrolls fully into the dock,
// and the dock keeps its width while items open and close.
TEST(MainWindowAlone, EveryOpenedSettingsItemScrollsIntoViewAndTheDockKeepsItsWidth)
{
    MainWindow window(nullptr, {"zelkgui"});
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    emit window.GetVeduru()->VeduruChanged(VeduruHint(1));
    QCoreApplication::processEvents();
    QDockWidget* dock = window.GetSettingsDock();
    auto* scroll = qobject_cast<QScrollArea*>(dock->widget());
    ASSERT_NE(scroll, nullptr);
    SidePanel* side = window.GetSidePanel();
    SettingsPanel* page = side->GetPage(BathyPanelGroup);
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->GetItems().size(), 6u);
    const int dockWidth = dock->width();
    const int sideWidth = side->width();
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    auto covered = [](QWidget* w) { return (QRegion(w->rect()) - w->visibleRegion()).isEmpty(); };
    for (int pass = 0; pass < 2; ++pass) {
        // First every item opens in turn, the others left as they are; then each one alone.
        for (const QPointer<PanelItem>& item : page->GetItems()) {
            ASSERT_TRUE(item);
            auto* header = item->findChild<QPushButton*>("expanderButton");
            auto* body = item->findChild<QFrame*>("panelFrame");
            if (pass == 1)
                for (const QPointer<PanelItem>& other : page->GetItems())
                    other->SetExpanded(false);
            settle();
            scroll->ensureWidgetVisible(header, 0, 0);
            settle();
            ASSERT_TRUE(covered(header)) << item->GetKey().toStdString();
            if (!item->IsExpanded())
                QTest::mouseClick(header, Qt::LeftButton);
            settle();
            ASSERT_TRUE(item->IsExpanded()) << item->GetKey().toStdString();
            scroll->ensureWidgetVisible(body, 0, 0);
            settle();
            EXPECT_GT(body->height(), 0) << item->GetKey().toStdString();
            EXPECT_TRUE(covered(body)) << item->GetKey().toStdString() << " pass " << pass << ": "
                                       << body->visibleRegion().boundingRect().height() << " of "
                                       << body->height() << " px shown";
            EXPECT_EQ(side->height(), page->sizeHint().height());
            EXPECT_EQ(dock->width(), dockWidth) << item->GetKey().toStdString();
            EXPECT_EQ(side->width(), sideWidth) << item->GetKey().toStdString();
        }
    }
}

// The wheel over a combo box of the page that the user has not chosen scrolls the dock and
// leaves the box's value; once chosen, the box takes the wheel.
TEST(MainWindowAlone, TheWheelOverAnUnchosenControlScrollsTheSettingsDock)
{
    MainWindow window(nullptr, {"zelkgui"});
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    emit window.GetVeduru()->VeduruChanged(VeduruHint(1));
    QCoreApplication::processEvents();
    auto* scroll = qobject_cast<QScrollArea*>(window.GetSettingsDock()->widget());
    ASSERT_NE(scroll, nullptr);
    SettingsPanel* page = window.GetSidePanel()->GetPage(BathyPanelGroup);
    ASSERT_NE(page, nullptr);
    for (const QPointer<PanelItem>& item : page->GetItems())
        item->SetExpanded(true);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    QComboBox* box = nullptr;
    for (QComboBox* b : page->findChildren<QComboBox*>())
        if (b->isVisible() && b->isEnabled() && b->count() > 1 && !box)
            box = b;
    ASSERT_NE(box, nullptr);
    scroll->ensureWidgetVisible(box);
    QCoreApplication::processEvents();
    box->setCurrentIndex(0);
    auto wheel = [&] {
        const QPoint at = box->rect().center();
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    };
    const int before = scroll->verticalScrollBar()->value();
    wheel();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->value(), before);
    QApplication::setActiveWindow(&window);
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    wheel();
    EXPECT_EQ(box->currentIndex(), 1);
}

TEST_F(MainWindowOnKestro, TheSettingsDockFollowsTheFocusAndF2F5)
{
    QDockWidget* dock = window->GetSettingsDock();
    SidePanel* side = window->GetSidePanel();
    PrepareFWDSettings({"1236"});
    KestroAt fls;
    ASSERT_TRUE(fls.Start("127.0.0.3", "1236", kFWDPartNumber));
    const auto bathy = Connect("127.0.0.1", "1234");
    ASSERT_TRUE(bathy);
    ASSERT_TRUE(dock->isVisible());
    SettingsPanel* bathyPage = side->GetPage(BathyPanelGroup);
    ASSERT_NE(bathyPage, nullptr);
    EXPECT_EQ(side->GetStack()->currentWidget(), bathyPage);
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_TRUE(WaitUntil([&] { return dock->isHidden(); }, 10000));
    QTest::keyClick(window.get(), Qt::Key_F2);
    EXPECT_TRUE(WaitUntil([&] { return dock->isVisible(); }, 10000));

    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHeadInfo("127.0.0.3", "1236", 0));
    window->GetVeduru()->Connect(request);
    ASSERT_NE(side->GetPage(FwdPanelGroup), nullptr);
    EXPECT_EQ(side->GetStack()->currentWidget(), side->GetPage(FwdPanelGroup));
    window->GetVeduru()->Select(bathy->GetProtegeId());
    EXPECT_EQ(side->GetStack()->currentWidget(), bathyPage);
    EXPECT_EQ(side->GetPage(BathyPanelGroup), bathyPage) << "a page is built once";
}

TEST_F(MainWindowOnKestro, ClosingWhileRecordingAsksFirstAndNoKeepsRecording)
{
    const auto bathy = Connect("127.0.0.1", "1234");
    ASSERT_TRUE(bathy);
    SonarLayoutItem* item = ItemAt(window->GetSonarViewLayout(), 0);
    ASSERT_NE(item, nullptr);
    QTest::keyClick(window.get(), Qt::Key_Q);
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().playing; }, 10000));
    // The recording area of a fresh home does not exist yet.
    QTest::keyClick(window.get(), Qt::Key_X);
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().recording; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return !item->GetRecordingLabel()->isHidden(); }, 5000));
    EXPECT_FALSE(item->GetFileLabel()->text().isEmpty());
    EXPECT_FALSE(item->GetFileLabel()->isHidden());
    // The two have a row of their own: nothing of the view (overlay, notification panel) lies
    // under them.
    QApplication::processEvents();
    const auto inItem = [item](const QWidget* w) { return QRect(w->mapTo(item, QPoint(0, 0)), w->size()); };
    const QRect frame = inItem(item->GetLayoutFrame());
    EXPECT_FALSE(inItem(item->GetRecordingLabel()).intersects(frame));
    EXPECT_FALSE(inItem(item->GetFileLabel()).intersects(frame));
    EXPECT_FALSE(inItem(item->GetRecordingLabel()).intersects(inItem(item->GetFileLabel())));

    {
        ModalAnswerer no("StopRecordingQuestion", QMessageBox::No);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(no.seen, QStringList{"StopRecordingQuestion"});
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(bathy->GetBathyState().recording) << "nothing stopped unasked";

    ModalAnswerer yes("StopRecordingQuestion", QMessageBox::Yes);
    ModalAnswerer exitNow("ExitDialog", QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(yes.seen, QStringList{"StopRecordingQuestion"});
    EXPECT_TRUE(WaitUntil([&] { return !bathy->GetBathyState().recording; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return item->GetRecordingLabel()->isHidden(); }, 5000));
    EXPECT_TRUE(item->GetFileLabel()->isHidden());
}

// While firmware goes to a head (here: a web interface that accepts the upload and never
// answers), closing asks first; No keeps the window and the update.
TEST_F(MainWindowOnKestro, ClosingAsksWhileFirmwareIsUploaded)
{
    QTemporaryDir app;
    ASSERT_TRUE(QDir(app.path()).mkpath("Firmware"));
    QFile package(app.filePath("Firmware/zelk-fw.tar.gz"));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write(QByteArray(200000, 'z'));
    package.close();
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress("127.0.0.4"), 80));
    auto* dialog = qobject_cast<ConnectionDialog*>(window->GetConnectionDialog());
    ASSERT_NE(dialog, nullptr);
    FirmwareUpdater* updater = dialog->GetFirmwareUpdater();
    SonarInfo head(QStringLiteral("127.0.0.4"));
    head.SetValue(SonarInfo::PartNumber, QStringLiteral("62810-1-b"));
    head.SetValue(SonarInfo::Serial, QStringLiteral("1299"));
    OverrideApplicationFolder(app.path() + "/");
    updater->UpdateFirmware(head);
    ASSERT_TRUE(updater->IsActive());
    // The updater's progress dialog may come up over the question: look for the question itself.
    QStringList seen;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (box->isVisible() && box->objectName() == "FirmwareUpdateQuestion") {
                    seen << box->objectName();
                    box->button(answer)->click();
                }
    });
    answerer.start();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(seen, QStringList{"FirmwareUpdateQuestion"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(updater->IsActive());
    answer = QMessageBox::Yes;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(seen.size(), 2);
    OverrideApplicationFolder(QString());
}

// A forward-looking head that records while the bathymetric head is selected: closing asks, No
// keeps the window and the recording (its file goes on growing), Yes stops it.
TEST_F(MainWindowOnKestro, ClosingAsksWhileAnUnselectedForwardLookingHeadRecords)
{
    PrepareFWDSettings({"1236"});
    KestroAt fls;
    ASSERT_TRUE(fls.Start("127.0.0.3", "1236", kFWDPartNumber));
    BathyClient clock("127.0.0.3");
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHeadInfo("127.0.0.3", "1236", 0));
    window->GetVeduru()->Connect(request);
    const auto fwd = window->GetVeduru()->GetFWDVeduru(window->GetVeduru()->GetCurrentProtege().id);
    ASSERT_TRUE(fwd);
    ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled; }, 30000));
    ASSERT_TRUE(PowerOn(fwd->GetMachine().get()));
    ASSERT_TRUE(fwd->SetRecording(true));
    ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().recording; }, 20000));
    const QString file = fwd->GetFWDState().recordingFile;
    const auto bathy = Connect("127.0.0.1", "1234");
    ASSERT_TRUE(bathy);
    ASSERT_EQ(window->GetVeduru()->GetCurrentProtege().id, bathy->GetProtegeId());
    ASSERT_FALSE(bathy->GetBathyState().recording);
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(file).size() > 0; }, 20000)) << file.toStdString();

    {
        ModalAnswerer no("StopRecordingQuestion", QMessageBox::No);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(no.seen, QStringList{"StopRecordingQuestion"});
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(fwd->GetFWDState().recording);
    const qint64 size = QFileInfo(file).size();
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(file).size() > size; }, 20000)) << "the recording goes on";

    ModalAnswerer yes("StopRecordingQuestion", QMessageBox::Yes);
    ModalAnswerer exitNow("ExitDialog", QMessageBox::Yes);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(yes.seen, QStringList{"StopRecordingQuestion"});
    EXPECT_TRUE(WaitUntil([&] { return !fwd->GetFWDState().recording; }, 10000));
}

}  // namespace
