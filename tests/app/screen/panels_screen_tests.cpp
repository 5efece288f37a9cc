// The side panel of the real window under Xvfb as a user meets it, with the shipped panel lists:
// on the first start every header is in view; each item opened by a click on its header scrolls
// fully into view while the dock keeps its width; and what the panels open works on the sonar
// in focus (kestro for the heads, the python POS MV at 127.0.0.2 for the INS panels).
#include "facade/live/BathyFixture.h"
#include "facade/live/FWDFixture.h"
#include "facade/live/HeadQuery.h"
#include "machines/playback/PlaybackFixtures.h"
#include "navigation/PosRig.h"

#include "CustomControls/PanelItem.h"
#include "Engine/SonarInfoManager.h"
#include "Dialogs/OptionsDialog.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "app/MainWindow.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/Veduru.h"
#include "navigation/INSSetup.h"
#include "navigation/gui/NavigationDialogs.h"
#include "views/SubWedgeSelector.h"
#include "views/ScalingGraphicsView.h"
#include "views/WedgeWidget.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QWizard>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace zelk_gui_facade;

namespace {

// Answers every message box with Yes or Ok and keeps their texts.
class AnyBoxAnswerer : public QObject {
public:
    AnyBoxAnswerer()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            QAbstractButton* b =
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            if (b)
                b->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Clicks the opener of a modal dialog of class D, runs drive on the dialog once it is up, and
// closes it; false when no such dialog came.
template <class D>
bool WithModal(QAbstractButton* opener, const std::function<void(D*)>& drive)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        drive(dialog);
        dialog->reject();
    });
    timer.start();
    QTest::mouseClick(opener, Qt::LeftButton);
    WaitUntil([&] { return seen; }, 10000);
    return seen;
}

// A window of its own, shown, that belongs to owner (its parent chain reaches it).
QWidget* WindowOpenedFrom(QWidget* owner)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == owner->window())
            continue;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (p == owner)
                return w;
    }
    return nullptr;
}

// What of w can be seen: its own visible region and those of the children that paint over it
// (a widget's visible region leaves out its opaque children).
QRegion Seen(QWidget* w)
{
    QRegion seen = w->visibleRegion();
    for (QWidget* child : w->findChildren<QWidget*>())
        if (child->isVisible() && !child->isWindow())
            seen += child->visibleRegion().translated(child->mapTo(w, QPoint(0, 0)));
    return seen;
}

// A shown window with that title.
QWidget* WindowTitled(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

// The files and questions of the navigation dialogs, answered as a user would.
struct NavDialogAnswers {
    NavDialogAnswers()
    {
        using namespace zelk_gui_facade::nav_dialogs;
        auto file = [this](QWidget*, const QString&, const QString&, const QString&) { return path; };
        SetOpenFileAsker(file);
        SetSaveFileAsker(file);
        SetMessageAsker([](const Question&) { return QMessageBox::Yes; });
    }
    ~NavDialogAnswers()
    {
        using namespace zelk_gui_facade::nav_dialogs;
        SetOpenFileAsker({});
        SetSaveFileAsker({});
        SetMessageAsker({});
    }
    QString path;
};

bool Covered(QWidget* w) { return w->isVisible() && (QRegion(w->rect()) - Seen(w)).isEmpty(); }

// The parts of w out of view, as x,y wxh.
std::string Hidden(QWidget* w)
{
    std::string text;
    for (const QRect& r : QRegion(w->rect()) - Seen(w))
        text += " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                std::to_string(r.height());
    return text;
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

PanelItem* Item(SettingsPanel* page, const QString& key)
{
    for (const QPointer<PanelItem>& item : page->GetItems())
        if (item && item->GetKey() == key)
            return item;
    return nullptr;
}

QPushButton* ButtonIn(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Opens an item by its header (scrolled to first) and brings its body into view.
void OpenItem(QScrollArea* scroll, PanelItem* item)
{
    auto* header = item->findChild<QPushButton*>("expanderButton");
    scroll->ensureWidgetVisible(header, 0, 0);
    Settle();
    if (!item->IsExpanded())
        QTest::mouseClick(header, Qt::LeftButton);
    Settle();
    scroll->ensureWidgetVisible(item->findChild<QFrame*>("panelFrame"), 0, 0);
    Settle();
}

// The timing page of the options dialog: NTP, Apply.
void ApplyNtp(OptionsDialog* dialog)
{
    auto* tabs = dialog->findChild<QTabWidget*>("tabWidget");
    ASSERT_NE(tabs, nullptr);
    const int timing = tabs->indexOf(dialog->findChild<QWidget*>("tabTiming"));
    ASSERT_GE(timing, 0);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(timing).center());
    Settle();
    auto* ntp = dialog->findChild<QRadioButton*>("radioButtonNTP");
    ASSERT_NE(ntp, nullptr);
    ASSERT_TRUE(ntp->isVisible());
    QTest::mouseClick(ntp, Qt::LeftButton, {}, QPoint(8, ntp->height() / 2));
    ASSERT_TRUE(ntp->isChecked());
    auto* apply = dialog->findChild<QPushButton*>("applyTimingButton");
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
}

// The item's Options button opens the options dialog; its NTP choice reaches the head.
void ExpectNtpReachesTheHead(SettingsPanel* page, QScrollArea* scroll, const QString& key)
{
    PanelItem* item = Item(page, key);
    ASSERT_NE(item, nullptr);
    OpenItem(scroll, item);
    auto* options = item->findChild<QPushButton*>("optionsButton");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(WithModal<OptionsDialog>(options, [](OptionsDialog* d) { ApplyNtp(d); }));
    HeadQuery query;
    ASSERT_TRUE(query.Open("127.0.0.1"));
    EXPECT_TRUE(WaitUntil([&] { return query.Line("set_time_source").startsWith("set_time_source 1 "); }, 20000))
        << query.Line("set_time_source").toStdString();
}

class PanelsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no X display (xvfb-run)";
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
    }
    void TearDown() override
    {
        if (window)
            Close();
        if (virlo.state() != QProcess::NotRunning) {
            virlo.kill();
            virlo.waitForFinished();
        }
        // The next test of the program starts with no head stored.
        WritePositionProviderSettings({});
        SonarInfoManager::ReplaceAllSonarInfos({});
        WriteLastUsedSonars({});
    }
    // The head stored as the run command stores it (remembered: the window connects it at start).
    void StoreHead(const QString& address, const QString& part, const QString& serial)
    {
        QProcess setup;
        setup.start(QDir(QCoreApplication::applicationDirPath()).filePath("simhead_setup"),
                    {address, part, serial, "5.5.93", "7141-master-1187-3f2c9e1"});
        ASSERT_TRUE(setup.waitForFinished(30000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
        virlo.setProcessChannelMode(QProcess::MergedChannels);
        virlo.start(QDir(QCoreApplication::applicationDirPath()).filePath("virlo"),
                    {"-R", "0", "-r",
                     "<zelk><partno>" + part + "</partno><serial>" + serial +
                         "</serial><fw_dsp>5.5.93</fw_dsp><fw_fpga>7141-master-1187-3f2c9e1</fw_fpga></zelk>"});
        ASSERT_TRUE(virlo.waitForStarted());
    }
    void Open(const QStringList& arguments = {"zelkgui"})
    {
        window = std::make_unique<MainWindow>(nullptr, arguments);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        dock = window->GetSettingsDock();
        scroll = qobject_cast<QScrollArea*>(dock->widget());
        ASSERT_NE(scroll, nullptr);
    }
    void Close()
    {
        window->close();
        QMetaObject::invokeMethod(window.get(), "_OnAboutToQuit");
        window.reset();
        QCoreApplication::processEvents();
    }
    // The page of that kind once it is in front and the dock shows it.
    SettingsPanel* WaitForPage(PanelItemGroup group)
    {
        SidePanel* side = window->GetSidePanel();
        WaitUntil([&] {
            return side->GetPage(group) && side->GetStack()->currentWidget() == side->GetPage(group) &&
                   dock->isVisible();
        }, 30000);
        Settle();
        return side->GetPage(group);
    }
    void Shoot(const char* variable)
    {
        if (const char* png = std::getenv(variable))
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(png));
    }
    // As first shown every header is in view; then each item opened by its header (the others
    // left open) scrolls fully into view, at the dock's first width.
    void CheckPage(SettingsPanel* page, size_t items, const char* shot = nullptr)
    {
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->GetItems().size(), items);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
        for (const QPointer<PanelItem>& item : page->GetItems())
            EXPECT_TRUE(Covered(item->findChild<QPushButton*>("expanderButton")))
                << item->GetKey().toStdString() << " header out of view on the first start";
        if (shot)
            Shoot(shot);
        const int width = dock->width();
        const int viewport = scroll->viewport()->height();
        for (const QPointer<PanelItem>& item : page->GetItems()) {
            OpenItem(scroll, item);
            ASSERT_TRUE(item->IsExpanded()) << item->GetKey().toStdString();
            auto* body = item->findChild<QFrame*>("panelFrame");
            EXPECT_LE(body->height(), viewport) << item->GetKey().toStdString();
            EXPECT_TRUE(Covered(body)) << item->GetKey().toStdString() << ": "
                                       << Seen(body).boundingRect().width() << " x "
                                       << Seen(body).boundingRect().height() << " of " << body->width()
                                       << " x " << body->height() << " px in view, out of view:" << Hidden(body);
            EXPECT_EQ(dock->width(), width) << item->GetKey().toStdString();
        }
    }

    KestroAt head;
    QProcess virlo;
    std::unique_ptr<MainWindow> window;
    QDockWidget* dock = nullptr;
    QScrollArea* scroll = nullptr;
};

// The bathymetric page with a head on kestro and the POS at 127.0.0.2.
TEST_F(PanelsOnScreen, BathymetricPageItemsAndWhatTheyOpen)
{
    ControlPort control{{}, QStringLiteral("127.0.0.2"), 120};
    PortsSim ports{{"--host", "127.0.0.2"}};
    ASSERT_TRUE(control.Started());
    ASSERT_TRUE(ports.Started());
    WritePositionProviderSettings({QStringLiteral("POS MV"), QHostAddress("127.0.0.2").toIPv4Address()});
    ASSERT_TRUE(head.Start("127.0.0.1", "1234"));
    ASSERT_NO_FATAL_FAILURE(StoreHead("127.0.0.1", kKestroPartNumber, "1234"));
    AnyBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto bathy = window->GetVeduru()->GetBathy();
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000))
        << boxes.texts.join("|").toStdString();
    SettingsPanel* page = WaitForPage(BathyPanelGroup);
    ASSERT_NO_FATAL_FAILURE(CheckPage(page, 11, "ZELK_PANELS_BATHY_PNG"));

    // The real wheel over a combo box the user has not chosen scrolls the dock; the box keeps
    // its value and gets no focus.
    {
        scroll->verticalScrollBar()->setValue(0);
        Settle();
        QComboBox* box = nullptr;
        for (QComboBox* b : page->findChildren<QComboBox*>())
            if (!box && b->isEnabled() && b->count() > 1 && Covered(b) && b->currentIndex() + 1 < b->count())
                box = b;
        ASSERT_NE(box, nullptr);
        const int index = box->currentIndex();
        // A click on a label first, as a user's click makes the window the active one.
        QLabel* label = nullptr;
        for (QLabel* l : page->findChildren<QLabel*>())
            if (!label && Covered(l) && !l->text().isEmpty())
                label = l;
        ASSERT_NE(label, nullptr);
        const QPoint on = label->mapToGlobal(label->rect().center());
        QProcess::execute("xdotool", {"mousemove", QString::number(on.x()), QString::number(on.y()), "click", "1"});
        WaitUntil([&] { return window->isActiveWindow(); }, 5000);
        const QPoint at = box->mapToGlobal(box->rect().center());
        QProcess::execute("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "5"});
        EXPECT_TRUE(WaitUntil([&] { return scroll->verticalScrollBar()->value() > 0; }, 5000));
        Settle();
        EXPECT_EQ(box->currentIndex(), index) << box->objectName().toStdString();
        EXPECT_FALSE(box->hasFocus());
        scroll->verticalScrollBar()->setValue(0);
    }

    // Connection: the messages window.
    PanelItem* connection = Item(page, "s7k_server_controls");
    ASSERT_NE(connection, nullptr);
    OpenItem(scroll, connection);
    QPushButton* messages = connection->findChild<QPushButton*>("OpenMessageWindowButton");
    ASSERT_NE(messages, nullptr);
    QTest::mouseClick(messages, Qt::LeftButton);
    QWidget* messageWindow = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (messageWindow = WindowOpenedFrom(connection)) != nullptr; }, 5000));
    if (messageWindow)
        messageWindow->close();

    // Developer Tools: the terminal talks to the head.
    PanelItem* developer = Item(page, "developer_tools");
    ASSERT_NE(developer, nullptr);
    OpenItem(scroll, developer);
    QPushButton* terminalButton = ButtonIn(developer, "KESTRO Terminal");
    ASSERT_NE(terminalButton, nullptr);
    QTest::mouseClick(terminalButton, Qt::LeftButton);
    QWidget* terminal = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "CommandTerminal" && w->isVisible())
                terminal = w;
        return terminal != nullptr;
    }, 5000));
    auto* command = terminal->findChild<QLineEdit*>("commandEdit");
    auto* replies = terminal->findChild<QListView*>("repliesListView");
    ASSERT_TRUE(command && replies);
    command->setText("range");
    QTest::keyClick(command, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] {
        QAbstractItemModel* m = replies->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().startsWith("range"))
                return true;
        return false;
    }, 10000));
    terminal->close();

    // Advanced > Options > Timing: NTP reaches the head.
    ASSERT_NO_FATAL_FAILURE(ExpectNtpReachesTheHead(page, scroll, "bathy_algorithm"));

    // Presets: both dialogs open.
    PanelItem* presets = Item(page, "predefinded_panel");
    ASSERT_NE(presets, nullptr);
    OpenItem(scroll, presets);
    for (const char* name : {"loadConfigButton", "saveConfigButton"}) {
        auto* b = presets->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(WithModal<QDialog>(b, [](QDialog*) {})) << name;
    }

    // The connection panels show the POS address of the settings.
    PanelItem* insConnection = Item(page, "ins_connection");
    ASSERT_NE(insConnection, nullptr);
    OpenItem(scroll, insConnection);
    auto* posBox = insConnection->findChild<QComboBox*>("posIpComboBox");
    ASSERT_NE(posBox, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return posBox->currentText() == "127.0.0.2"; }, 10000))
        << posBox->currentText().toStdString();
    PanelItem* position = Item(page, "position_connection_panel");
    ASSERT_NE(position, nullptr);
    OpenItem(scroll, position);
    auto* posEdit = position->findChild<QLineEdit*>("ipAddressLineEdit");
    ASSERT_NE(posEdit, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return posEdit->text().remove(' ') == "127.0.0.2"; }, 10000))
        << posEdit->text().toStdString();

    // INS Tools: the six buttons once the POS reports; its dialogs open.
    PanelItem* tools = Item(page, "ins_tools");
    ASSERT_NE(tools, nullptr);
    OpenItem(scroll, tools);
    auto* setupButton = tools->findChild<QPushButton*>("setupWizardButton");
    ASSERT_NE(setupButton, nullptr);
    for (int i = 0; i < 40 && !setupButton->isEnabled(); ++i) {
        ports.Command("display", "display");
        WaitUntil([&] { return setupButton->isEnabled(); }, 500);
    }
    const char* const buttons[] = {"setupWizardButton", "alignmentWizardButton", "skyPlotButton",
                                   "systemStatusButton", "ntripClientButton",     "tss1Button"};
    for (const char* name : buttons) {
        auto* b = tools->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_TRUE(WaitUntil([&] { return b->isEnabled(); }, 10000)) << name;
    }
    // The POS's whole set-up, as the setup wizard wants it.
    const uint64_t needed = 0x223 | INSSetup::BaseGps1 | INSSetup::NmeaPorts | INSSetup::BinaryPorts;
    for (int i = 0; i < 20 && (bathy->GetChanges() & needed) != needed; ++i) {
        ports.Command("setup", "setup");
        WaitUntil([&] { return (bathy->GetChanges() & needed) == needed; }, 500);
    }
    ASSERT_EQ(bathy->GetChanges() & needed, needed);
    // Setup Wizard: Save writes the POS's settings to the file, Load sends them back to the POS
    // under the progress dialog, and both antenna views open.
    {
        NavDialogAnswers answers;
        QTemporaryDir files;
        answers.path = files.filePath("pos.nvm");
        QTest::mouseClick(setupButton, Qt::LeftButton);
        QWizard* wizard = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* z = qobject_cast<QWizard*>(w); z && z->isVisible())
                    wizard = z;
            return wizard != nullptr;
        }, 5000));
        QTest::mouseClick(wizard->button(QWizard::CustomButton2), Qt::LeftButton);  // Save
        QFile saved(answers.path);
        ASSERT_TRUE(WaitUntil([&] { return saved.exists() && saved.size() > 8; }, 5000));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        uint16_t first = 0;
        std::memcpy(&first, bytes.constData() + 4, 2);
        EXPECT_EQ(first, 20) << "the file begins with the POS's general parameters";
        const size_t before = control.All().size();
        QTest::mouseClick(wizard->button(QWizard::CustomButton3), Qt::LeftButton);  // Load
        bool progress = false;
        EXPECT_TRUE(WaitUntil([&] {
            progress = progress || WindowTitled("Operation progress");
            const auto& all = control.All();
            for (size_t i = before; i + 1 < all.size(); ++i)
                if (all[i].first == 50 && all[i + 1].first == 20)
                    return progress;
            return false;
        }, 30000)) << "progress dialog seen: " << progress;
        WaitUntil([&] { return !WindowTitled("Operation progress"); }, 30000);
        for (const char* name : {"planViewButton", "profileViewButton"}) {
            auto* view = wizard->findChild<QPushButton*>(name);
            ASSERT_NE(view, nullptr) << name;
            view->click();
            QWidget* shown = nullptr;
            EXPECT_TRUE(WaitUntil([&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->objectName() == "AntennasPerspectiveViewDialog")
                        shown = w;
                return shown != nullptr;
            }, 5000)) << name;
            if (shown)
                shown->close();
        }
        wizard->reject();
        Settle();
    }
    // Alignment Wizard and NTRIP Client open.
    for (const char* name : {"alignmentWizardButton", "ntripClientButton"}) {
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown << w;
        QTest::mouseClick(tools->findChild<QPushButton*>(name), Qt::LeftButton);
        QWidget* opened = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !shown.contains(w) && qobject_cast<QDialog*>(w))
                    opened = w;
            return opened != nullptr;
        }, 5000)) << name;
        if (opened)
            qobject_cast<QDialog*>(opened)->reject();
        Settle();
    }
    // Sky Plot: two GPS satellites reported.
    QTest::mouseClick(tools->findChild<QPushButton*>("skyPlotButton"), Qt::LeftButton);
    QLabel* gps = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                if (auto* plot = w->findChild<QWidget*>("primarySkyPlot"))
                    gps = plot->findChild<QLabel*>("gpsCountLabel");
        return gps != nullptr;
    }, 5000));
    EXPECT_TRUE(WaitUntil([&] {
        ports.Command("status primary=5,12", "status");
        return gps->text() == "GPS: 2";
    }, 20000)) << gps->text().toStdString();
    gps->window()->close();
    // System Status and TSS1 open as windows of their own.
    for (const char* name : {"systemStatusButton", "tss1Button"}) {
        QTest::mouseClick(tools->findChild<QPushButton*>(name), Qt::LeftButton);
        QWidget* opened = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (opened = WindowOpenedFrom(tools)) != nullptr; }, 5000)) << name;
        if (opened)
            opened->close();
        Settle();
    }
    if (window)
        Shoot("ZELK_PANELS_BATHY_OPEN_PNG");
}

// The forward-looking page of a forward-looking head on kestro (no bathymetry client).
TEST_F(PanelsOnScreen, ForwardLookingPageItemsAndWhatTheyOpen)
{
    PrepareFWDSettings({"1236"});
    ASSERT_TRUE(head.Start("127.0.0.1", "1236", kFWDPartNumber));
    ASSERT_NO_FATAL_FAILURE(StoreHead("127.0.0.1", kFWDPartNumber, "1236"));
    AnyBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Open());
    SettingsPanel* page = WaitForPage(FwdPanelGroup);
    ASSERT_NO_FATAL_FAILURE(CheckPage(page, 10, "ZELK_PANELS_FWD_PNG"));

    ASSERT_NO_FATAL_FAILURE(ExpectNtpReachesTheHead(page, scroll, "advanced_settings"));

    // Motion Detection > Sub-Wedge: the selector on the sonar's wedge.
    PanelItem* detection = Item(page, "motion_detection");
    ASSERT_NE(detection, nullptr);
    OpenItem(scroll, detection);
    QList<WedgeWidget*> wedges = window->findChildren<WedgeWidget*>();
    ASSERT_EQ(wedges.size(), 1);
    EXPECT_EQ(wedges.first()->GetSubWedgeSelector(), nullptr);
    QList<QCheckBox*> boxes3 = detection->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes3.size(), 3);
    QCheckBox* subWedge = boxes3.at(2);
    QTest::mouseClick(subWedge, Qt::LeftButton, {}, QPoint(subWedge->width() / 2, subWedge->height() / 2));
    EXPECT_TRUE(WaitUntil([&] { return wedges.first()->GetSubWedgeSelector() != nullptr; }, 10000));
    if (SubWedgeSelector* selector = wedges.first()->GetSubWedgeSelector()) {
        EXPECT_NE(selector->scene(), nullptr);
    }

    // Peripheral Controls and Motion Detection open their windows.
    const std::pair<const char*, const char*> openers[] = {{"peripheral_controls", "Open Rotator Controller"},
                                                           {"motion_detection", "Leakage Detection Controls"}};
    for (const auto& [key, text] : openers) {
        PanelItem* item = Item(page, key);
        ASSERT_NE(item, nullptr) << key;
        OpenItem(scroll, item);
        QPushButton* b = ButtonIn(item, text);
        ASSERT_NE(b, nullptr) << text;
        QTest::mouseClick(b, Qt::LeftButton);
        QWidget* opened = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (opened = WindowOpenedFrom(item)) != nullptr; }, 5000)) << text;
        if (opened)
            opened->close();
        Settle();
    }
}

// The playback page of a recorded session opened at start.
TEST_F(PanelsOnScreen, PlaybackPageItems)
{
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    SetRecordingArea(area.path());
    WriteLastUsedSonars({});
    const QString session = area.filePath("2024-05-01-12_30_45");
    ASSERT_NO_FATAL_FAILURE(playtest::WriteSmallSession(session, 200));
    AnyBoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Open({"zelkgui", "-OpenRecording", session}));
    SettingsPanel* page = WaitForPage(PlaybackPanelGroup);
    ASSERT_NO_FATAL_FAILURE(CheckPage(page, 6, "ZELK_PANELS_PLAYBACK_PNG"));
}

}  // namespace
