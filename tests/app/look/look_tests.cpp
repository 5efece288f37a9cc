// Every window as a person sees it under Xvfb at 1600 x 1000, with the program's style sheet: at
// its opening size, on each tab, and at its smallest. A text over a text, a cut text or too little
// contrast on the grab is a finding; every finding fails. ZELK_LOOK_DIR receives the grabs,
// texts.tsv and findings.tsv.
#include "LookCheck.h"
#include "LookWaterColumn.h"

#include "facade/live/BathyFixture.h"
#include "facade/live/FWDFixture.h"
#include "RecordedSession/RecordingInfo.h"

#include "CustomControls/ExitDialog.h"
#include "CustomControls/OpenRecordingDialog.h"
#include "CustomControls/PersistentNeverShowAgainDialog.h"
#include "Dialogs/CommandTerminal.h"
#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"
#include "Dialogs/ConnectionDialog/ConnectionDialog.h"
#include "Dialogs/ConnectionDialog/SystemLog.h"
#include "Dialogs/LoadConfigDialog.h"
#include "facade/api/PredefinedVeduru.h"
#include "Dialogs/OperationProgressDialog.h"
#include "Dialogs/OptionsDialog.h"
#include "navigation/DeviceOperation.h"
#include "Dialogs/SaveConfigDialog.h"
#include "Export/S7kExport/GridDbExportDialog.h"
#include "Export/S7kExport/ImageExportDialog.h"
#include "Export/S7kExport/S7kExportDialog.h"
#include "Export/S7kExport/VideoExportDialog.h"
#include "Export/sessions/ExportImageAndInfoView.h"
#include "Export/sessions/ExportViewModels.h"
#include "Export/sessions/RecordedSessionExporter.h"
#include "machines/RecordedDataMachine.h"
#include "imaging/ProcessedData.h"
#include "model/SonarSetup.h"
#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "SettingsPanelControls/Detection/SerialPortSetupDialog.h"
#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"
#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"
#include "Tags/FrameTagDialog.h"
#include "imaging/Serial2.h"
#include "navigation/gui/AntennasPerspectiveView.h"
#include "navigation/AliCaliMan.h"
#include "navigation/ConvergenceMonitor.h"
#include "navigation/gui/ApplanixAliCaliWizard.h"
#include "navigation/gui/ApplanixSetupWizard.h"
#include "navigation/gui/ScriptedSelected.h"
#include "navigation/gui/ApplanixFaultDetectionDialog.h"
#include "navigation/gui/NtripClientDialog.h"
#include "navigation/gui/SkyPlotDialog.h"
#include "navigation/gui/Tss1SetupDialog.h"
#include "views/BathBottomQualityLegend.h"
#include "views/ColorMapLegendView.h"
#include "views/ScalingGraphicsView.h"
#include "views/ImageAndInfoView.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"
#include "views/ZoomViewWidget.h"

#include "BottomPanelControls/BottomPanel.h"
#include "BottomPanelControls/PlaybackControlsView.h"
#include "CustomControls/PanelItem.h"
#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"
#include "SettingsPanelControls/SettingsPanel.h"
#include "SettingsPanelControls/SidePanel.h"
#include "app/MainWindow.h"
#include "app/MultiSonarView.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "machines/playback/PlaybackFixtures.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDockWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QWizard>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

using namespace zelk_gui_facade;

// No line item's pixel inside a text of a window's wedges (look_lines_tests.cpp).
void CheckLinesClearOfTexts(QWidget* window, const QString& name);

namespace {

// DISPLAY alone is not enough: the platform plugin Qt really loaded has to be xcb too. Tests that
// need exposed windows, clicks and key presses skip when this is false.
bool OnXcb() { return std::getenv("DISPLAY") && QGuiApplication::platformName() == "xcb"; }

// Handling one event can post more, such as a layout request that leads to a resize and then a
// paint, hence several passes. It waits for nothing that comes later, from a timer, a thread or
// another process; for that the tests use WaitUntil.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Makes a tab's text fit for a file name by dropping spaces, punctuation and the "&" of a
// shortcut: "&Time / Sync" becomes "TimeSync". Tabs that differ just in punctuation get the same
// name, and a text without letters or digits gives an empty one.
QString TabName(const QString& text)
{
    QString name;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            name += c;
    return name;
}

// Looks at windows and fails on each finding.
class Looker {
public:
    // scene: adds the texts the window's scenes paint, before each look.
    using Scene = std::function<void(look::Look&)>;

    // Settles first, so that the scene callback reads text rectangles from the finished layout,
    // and has them in m_look before Check measures the window. A finding is a non-fatal failure,
    // so the windows that follow are still looked at.
    void Once(QWidget* window, const QString& name, const Scene& scene = {})
    {
        Settle();
        // The default scene is an empty std::function, and calling one throws
        // std::bad_function_call.
        if (scene)
            scene(m_look);
        for (const look::Finding& f : m_look.Check(window, name))
            ADD_FAILURE() << f.png.toStdString() << ": " << f.what.toStdString();
        // Counted with or without findings; the dialog test holds the total against the number of
        // its windows.
        ++m_grabs;
    }

    // At the size it opens with and at its smallest, on every tab of its tab widgets.
    void AtBothSizes(QWidget* window, const QString& name, const Scene& scene = {})
    {
        if (!window->isVisible())
            window->show();
        // An expectation, not an assertion: a window that is not exposed in time fails the test,
        // but the looks at it still run.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << name.toStdString();
        EachTab(window, name, scene);
        // QSize::isEmpty() is true when either side is zero or less. A window with just a minimum
        // width, say 400 x 0, therefore takes both sides from the layout's hint.
        QSize least = window->minimumSize();
        if (least.isEmpty())
            least = window->minimumSizeHint();
        // A window that already opened at its smallest is not grabbed a second time. A widget
        // without a layout can report an invalid hint, which is left out as well.
        if (least.isValid() && !least.isEmpty() && least != window->size()) {
            window->resize(least);
            Settle();
            EachTab(window, name, scene);
        }
    }

    int Grabs() const { return m_grabs; }

private:
    // Grabs the window as it stands, then goes through the enabled tabs of its visible tab
    // widgets, then through the pages if it is a wizard. The visibility test runs when a tab
    // widget's turn comes, after the ones before it are back on their own tab.
    void EachTab(QWidget* window, const QString& name, const Scene& scene)
    {
        Once(window, name, scene);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible())
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                // The current tab is in the grab taken at the top, and a user cannot reach a
                // disabled one.
                if (i == was || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                Once(window, name + "-" + TabName(tabs->tabText(i)), scene);
            }
            // Back to the tab the window opened on, so that the pass at the smallest size starts
            // from the same state. Cases that pick a tab in their factory count on this.
            tabs->setCurrentIndex(was);
        }
        if (auto* wizard = qobject_cast<QWizard*>(window)) {
            // Setting the start page and restarting jumps straight to a page, where going there
            // with Next would have to pass the checks of the pages before it. The wizard stays on
            // the last page visited, and the pass at the smallest size begins there.
            for (int id : wizard->pageIds()) {
                if (id == wizard->currentId())
                    continue;
                wizard->setStartId(id);
                wizard->restart();
                Once(window, name + "-page" + QString::number(id), scene);
            }
        }
    }

    // One Look serves all the windows of a Looker, so whatever it gathers is shared between them.
    look::Look m_look;
    int m_grabs = 0;
};

// An operation of a device, half done.
class HalfDone : public DeviceOperationProgress {
public:
    QString GetName() const override { return QStringLiteral("Uploading the POS configuration"); }
};

// Three stored presets, one of them on a quick button.
class ThreePresets : public IVeduruSignals, public PredefinedVeduru {
public:
    // Base classes are constructed in the order they are listed, so the IVeduruSignals part
    // already exists when "this" is handed to PredefinedVeduru. Swapping the two bases would pass
    // on a pointer to an object not yet constructed.
    ThreePresets() : PredefinedVeduru(this)
    {
        m_predefined.names = QStringList{"Deep", "Harbour", "Shallow"};
        m_predefined.visibleButtons = QStringList{"Shallow"};
        m_predefined.folder = QStringLiteral("/data/PredefinedSonarSettings/Bathy/");
    }
    // The commands do nothing, so the presets stay as the constructor set them, whatever a dialog
    // calls during a look.
    void CreatePredefined(QString) override {}
    void RemovePredefined(QString) override {}
    void ApplyFactory() override {}
    void ApplyPredefined(QString) override {}
    void SetVisibleButtons(QStringList) override {}
};

// A window to look at, given as a factory, so that it is built when its turn comes and not with
// the list. The name is a bare pointer: its characters must outlive the case. The painted callback
// gets a plain QWidget and may cast it to the type its own factory made.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    // The texts the window paints itself, if any.
    std::function<void(QWidget*, look::Look&)> painted = {};
};

TEST(LookOfWindows, DialogsAndToolWindows)
{
    if (!OnXcb())
        GTEST_SKIP() << "no X display (xvfb-run)";
    REQUIRE_PRIVATE_NETWORK();
    // The factories capture serial and operation by reference, so both are declared ahead of the
    // windows and outlive them. The two shared pointers are captured by value.
    Serial2 serial;
    HalfDone operation;
    const auto insFacade = std::make_shared<ScriptedSelected>();
    const auto presets = std::make_shared<ThreePresets>();
    const std::vector<WindowCase> windows = {
        {"ApplanixSetupWizard",
         [insFacade] {
             return std::make_unique<ApplanixSetupWizard>(INSSystem(), std::make_shared<INSSetup>(), insFacade,
                                                          std::weak_ptr<NtripClientDialog>());
         }},
        {"OperationProgressDialog",
         [&operation] {
             auto dialog = std::make_unique<OperationProgressDialog>(&operation, 0);
             // Sent after the dialog is built, since a signal reaches just the connections that
             // exist when it is emitted.
             emit operation.ProgressChanged(0.5f);
             return dialog;
         }},
        {"ConnectionDialog", [] { return std::make_unique<ConnectionDialog>(); }},
        {"OptionsDialog", [] { return std::make_unique<OptionsDialog>(); }},
        {"OptionsDialog-ppsTiming",
         [] {
             // With 1PPS+ZDA timing the NTP server's label and list are disabled: dimmed, still legible.
             auto dialog = std::make_unique<OptionsDialog>();
             // The label is found by its exact text. A new wording on the page has to be repeated
             // here, or the loop disables nothing and the case shows the ordinary page.
             for (QLabel* label : dialog->findChildren<QLabel*>())
                 if (label->text() == "NTP Server:")
                     label->setEnabled(false);
             // The opening grab then shows this tab; the other tabs are visited after it and the
             // dialog returns here.
             if (auto* tabs = dialog->findChild<QTabWidget*>())
                 tabs->setCurrentIndex(1);
             return dialog;
         }},
        {"OptionsDialog-heldTimeSource",
         [] {
             // A source the page does not offer: checked under the head's name, read-only.
             auto dialog = std::make_unique<OptionsDialog>();
             // As the page loads it: no pending change.
             const QSignalBlocker block(dialog->findChild<QButtonGroup*>("timingButtonGroup"));
             // The blocker silences the button group until the factory returns, so checking the
             // button does not reach the group's listeners. It accepts a null pointer if no such
             // group is found. Setting the button visible before the dialog is shown makes it
             // appear together with the dialog.
             if (auto* held = dialog->findChild<QRadioButton*>("radioButtonHeldSource")) {
                 held->setText("ZDA+PPS pos");
                 held->setVisible(true);
                 held->setChecked(true);
             }
             if (auto* tabs = dialog->findChild<QTabWidget*>())
                 tabs->setCurrentIndex(1);
             return dialog;
         }},
        {"LoadConfigDialog",
         [presets] {
             auto dialog = std::make_unique<LoadConfigDialog>();
             dialog->SetVeduru(presets);
             return dialog;
         }},
        {"SaveConfigDialog", [] { return std::make_unique<SaveConfigDialog>(); }},
        {"ConnectManuallyDialog", [] { return std::make_unique<ConnectManuallyDialog>(); }},
        {"ConnectManuallyDialog-address",
         [] {
             auto dialog = std::make_unique<ConnectManuallyDialog>();
             dialog->SetIpAddress(QStringLiteral("192.168.53.100"));
             return dialog;
         }},
        {"SystemLog", [] { return std::make_unique<SystemLog>(nullptr, Qt::Dialog); }},
        {"Tss1SetupDialog", [] { return std::make_unique<Tss1SetupDialog>(nullptr); }},
        {"NtripClientDialog", [] { return std::make_unique<NtripClientDialog>(nullptr); }},
        {"SkyPlotDialog", [] { return std::make_unique<SkyPlotDialog>(); }},
        {"AntennasPerspectiveViewDialog",
         [] {
             // Seen from above: the primary antenna 1.5 m forward, 0.8 m to port, the secondary 2 m
             // starboard of it.
             auto dialog = std::make_unique<AntennasPerspectiveViewDialog>();
             PerspectiveViewDescription top;
             top.title = "Top View";
             top.horizontalAxisName = "Y";
             top.verticalAxisName = "X";
             // Starboard and forward are positive. The secondary antenna lies 2 m to starboard of
             // the primary: -0.8 + 2.0 = 1.2, at the same 1.5 m forward.
             top.primaryH = -0.8;
             top.primaryV = 1.5;
             top.secondaryH = 1.2;
             top.secondaryV = 1.5;
             dialog->SetView(top);
             return dialog;
         },
         [](QWidget* window, look::Look& look) {
             // The numbered antenna discs as the view paints them.
             const AntennasPerspectiveView* view = static_cast<AntennasPerspectiveViewDialog*>(window)->View();
             // The positions come from the view itself and not from the values set in the factory,
             // so the rectangles follow what the view holds at the moment of the look.
             const PerspectiveViewDescription& d = view->GetView();
             const double scale = view->GetScale();
             // Written as a negated comparison so that NaN is turned away along with zero and
             // negative values; the scale is a divisor below.
             if (!(scale > 0))
                 return;
             for (const auto& [h, v, n] : {std::make_tuple(d.primaryH, d.primaryV, "1"),
                                           std::make_tuple(d.secondaryH, d.secondaryV, "2")}) {
                 // The scale is in metres per pixel, and widget y grows downwards while the plot's
                 // vertical axis grows upwards, hence the minus. At 0.01 m per pixel the primary
                 // antenna (-0.8, 1.5) lands 80 pixels left of the origin and 150 above it.
                 const QPointF at = view->GetOrigin() + QPointF(h / scale, -v / scale);
                 // A square of 24 pixels centred on the disc. toAlignedRect() rounds outwards, so
                 // a fractional centre does not cut the number's rectangle.
                 look.AddSceneText(view, QRectF(at - QPointF(12, 12), QSizeF(24, 24)).toAlignedRect(), n);
             }
         }},
        {"ApplanixFaultDetectionDialog", [] { return std::make_unique<ApplanixFaultDetectionDialog>(); }},
        {"OpenRecordingDialog", [] { return std::make_unique<OpenRecordingDialog>(); }},
        {"ExitDialog", [] { return std::make_unique<ExitDialog>(false, 100.0); }},
        {"PersistentNeverShowAgainDialog",
         [] {
             return std::make_unique<PersistentNeverShowAgainDialog>(
                 "lookCheck", "The head restarts after the update. Keep it powered until it answers again.", false);
         }},
        {"FrameTagDialog", [] { return std::make_unique<FrameTagDialog>(std::weak_ptr<ITagRecorder>()); }},
        {"S7kExportDialog", [] { return std::make_unique<S7kExportDialog>(); }},
        {"ImageExportDialog", [] { return std::make_unique<ImageExportDialog>(); }},
        {"ExportCurrentPingDialog", [] { return std::make_unique<ExportCurrentPingDialog>(); }},
        {"GridDbExportDialog", [] { return std::make_unique<GridDbExportDialog>(); }},
        {"VideoExportDialog", [] { return std::make_unique<VideoExportDialog>(); }},
        {"VideoExportDialog-exporting",
         [] {
             // Half way through an export: the progress shows its percentage.
             auto dialog = std::make_unique<VideoExportDialog>();
             dialog->OnUpdateProgress(50);
             return dialog;
         }},
        {"SerialPortSetupDialog", [&serial] { return std::make_unique<SerialPortSetupDialog>(&serial); }},
        {"CommandTerminal", [] { return std::make_unique<CommandTerminal>(); }},
        {"HeatMapViewer", [] { return std::make_unique<HeatMapViewer>(); }},
        {"S7kServerMessageWindow", [] { return std::make_unique<S7kServerMessageWindow>(); }},
        {"RotatorTerminal",
         [] {
             // With a history: a command sent, its reply and what it was read to mean.
             auto terminal = std::make_unique<RotatorTerminal>();
             // Called by name through the meta-object, which the compiler does not check:
             // invokeMethod returns false when the slot or its argument types do not match, and
             // the expectation makes a renamed slot show. The doubled backslashes put the visible
             // characters \r\n into the text, not a line end.
             EXPECT_TRUE(QMetaObject::invokeMethod(terminal.get(), "_AppendSentCommands",
                                                   Q_ARG(QString, "$AMRL0905R\\r\\n")));
             // The lines go in as the exchange would run, the sent command before its reply and
             // the meaning, so the history has lines of different lengths to lay out.
             for (const char* line : {"Sent: $AMRL0905R", "Received $AMRL0905R,PAN,0905A,TILT,0000A",
                                      "Parsed to mean: PanAngle=90.022"})
                 EXPECT_TRUE(QMetaObject::invokeMethod(terminal.get(), "_AppendCommandHistory",
                                                       Q_ARG(QString, QString::fromLatin1(line))));
             return terminal;
         }},
        {"ZoomViewWidget",
         [] {
             auto zoom = std::make_unique<ZoomViewWidget>(nullptr, Qt::Dialog);
             zoom->SetupZoomWedge();
             zoom->setWindowTitle("Graphical Zoom View");
             return zoom;
         }},
    };
    // The list above is const, so the wizard's pages are added to a copy of it.
    std::vector<WindowCase> all = windows;
    // The heading alignment wizard on each of its pages, as its manager reports them (the
    // cancellation page closes the wizard at once and is left out).
    static const std::vector<std::string> alignmentPages = [] {
        std::vector<std::string> names;
        // Page 8 is the number left out of this list.
        for (int page : {1, 2, 3, 4, 5, 6, 7, 9})
            names.push_back("ApplanixAliCaliWizard-page" + std::to_string(page));
        return names;
    }();
    // The cases keep just a pointer to the characters of the name, so this must be a reference
    // into the static vector. A copy made for a turn of the loop would be gone before the case is
    // used.
    for (const std::string& name : alignmentPages) {
        // Reads the page back from the name's last character, "...-page9" giving 9. This holds for
        // one-digit pages: a page 10 would be read as 0.
        const int page = name.back() - '0';
        all.push_back({name.c_str(), [page] {
                           auto manager = std::make_unique<ApplanixAliCaliMan>(
                               OffsetsVector{1.25, -0.5, 0.02}, 1.35, new ConvergenceMonitor(0.5, 0.1, 30.0));
                           // Taken before the manager is moved into the wizard. Moving a
                           // unique_ptr leaves the object where it is, so the pointer stays good
                           // for as long as the wizard keeps the manager.
                           AliCaliMan* man = manager.get();
                           auto wizard = std::make_unique<ApplanixAliCaliWizard>(std::move(manager));
                           AliCaliState state;
                           state.page = uint8_t(page);
                           state.headingRms = 0.734;
                           state.progress = 40;
                           state.gamsStatus = 0x70;
                           // The warning state is set for page 3 alone, though the warning text is
                           // filled in for all the pages.
                           state.rmsIncreasing = page == 3;
                           state.warningText =
                               "Heading RMS error increasing - check lever arms, antenna connections etc.";
                           state.failureText = "The POS refused the new heading baseline.";
                           state.initialBaseline = OffsetsVector{1.25, -0.5, 0.02};
                           state.initialSeparation = 1.35;
                           // The separation agrees with the length of the baseline: the root of
                           // 1.262² + 0.487² + 0.019² is about 1.353. The initial pair agrees in
                           // the same way, 1.346 being given as 1.35. Change the two together.
                           state.baseline = OffsetsVector{1.262, -0.487, 0.019};
                           state.separation = 1.353;
                           // The wizard has to exist by now to receive the state. The state is a
                           // local variable passed by address, so the pointer is good just while
                           // the emit runs; a receiver that kept it or was called later through a
                           // queue would read a dead object.
                           emit man->StateChanged(&state);
                           return wizard;
                       }});
    }
    Looker looker;
    for (const WindowCase& c : all) {
        SCOPED_TRACE(c.name);
        // Built, looked at and destroyed within one turn, so the windows of this list do not
        // overlap on the screen.
        std::unique_ptr<QWidget> window = c.make();
        Looker::Scene painted;
        // The wrapper refers to the case and the window of this turn, and both outlive the looks
        // below. Without a painted callback it stays empty and Once leaves the step out.
        if (c.painted)
            painted = [&c, &window](look::Look& look) { c.painted(window.get(), look); };
        looker.AtBothSizes(window.get(), c.name, painted);
        // Hidden and settled before it is destroyed, so that the events of closing are handled
        // while the window still exists.
        window->hide();
        Settle();
    }
    // A window normally gives one grab at its opening size and one at its smallest; tabs and
    // wizard pages add to that. The bound is on the sum, not on each window: 40 cases need at
    // least 80 grabs.
    EXPECT_GE(looker.Grabs(), int(2 * all.size()));
}

// Declared ahead because the export test below uses it before its definition.
void WedgeTexts(QWidget* window, look::Look& look);

// The export view fed a product directly at the video sizes, a 140 degree swath down to 300 m: its
// depth labels drawn, each clear of the overlay, the legends and the other texts, legible on the
// frame's pixels.
TEST(LookOfWindows, ExportedFrames)
{
    for (const auto& [name, size] : {std::make_pair("720p", QSize(1280, 720)), std::make_pair("1080p", QSize(1920, 1080))}) {
        SCOPED_TRACE(name);
        ExportImageAndInfoView view(true);
        std::shared_ptr<ProcessedWaterColData> frame;
        // Connected before any data goes in. The frame is read right after the calls that feed the
        // view, with no event loop between them, so the signal has to arrive while those calls
        // run.
        QObject::connect(&view, &ExportImageAndInfoView::ExportDataReady,
                         [&frame](std::shared_ptr<ProcessedWaterColData> d) { frame = std::move(d); });
        auto setup = std::make_shared<SonarSetup>();
        setup->SetStartRange(1.0);
        setup->SetStopRange(300.0);
        setup->GetSetupData().start_angle = 20.0f;
        setup->GetSetupData().end_angle = 160.0f;
        setup->GetSetupData().focus = 12.5f;
        // strcpy checks no length: the id and its closing zero, 15 bytes here, must fit into the
        // setup's array.
        std::strcpy(setup->GetSetupData().sonar_id, "62810-1-b_1234");
        view.OnDisplaySetupChanged(setup, ~uint64_t(0));
        view.SetExportSize(size);
        // Sparse echoes on a dark water column, as a head sees it.
        QImage echoes(256, 400, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before single pixels are set.
        echoes.fill(Qt::black);
        // A fixed pattern in place of random noise, so that each run gives the same frame. As 31
        // and 97 share no factor, one pixel in any 97 neighbours of a row is lit: in row 0 those
        // at x = 0, 97 and 194.
        for (int y = 0; y < echoes.height(); ++y)
            for (int x = 0; x < echoes.width(); ++x)
                if ((x * 31 + y * 17) % 97 == 0)
                    echoes.setPixel(x, y, qRgb(220, 220, 220));
        const auto data = look::WaterColumnPing(echoes);
        data->range_resolution = 2.5;
        // Each frame that becomes ready replaces the one before, so the checks below look at the
        // latest.
        view.OnWaterColumnDataReady(data);
        view.OnWaterColumnDataReady(data);
        // Fatal, because the next lines read through the pointer.
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->image.size(), size);
        look::Look look;
        // The test does not show the view, and WedgeTexts repaints visible wedges only. The labels
        // it adds are then the ones painted for the exported frame.
        WedgeTexts(&view, look);
        EXPECT_GT(view.GetExportWedge()->GetDrawnRangeLabels().size(), 3) << "depth labels drawn";
        // Each label a depth below the head, whole inside the frame, clear of the overlay's lines.
        QWidget* viewport = view.GetExportWedge()->GetView()->viewport();
        // Leaves a margin of two pixels on each side: at 1280 x 720 a label has to lie within the
        // 1276 x 716 pixels that start at (2, 2).
        const QRect inside = QRect(QPoint(0, 0), size).adjusted(2, 2, -2, -2);
        const QHash<QString, QRect> labels = view.GetExportWedge()->GetDrawnRangeLabels();
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            // Labels come in the coordinates of the wedge's viewport, while the frame and the
            // widgets over it are measured in those of the whole view.
            const QRect r(viewport->mapTo(&view, it.value().topLeft()), it.value().size());
            EXPECT_FALSE(it.key().startsWith('-')) << it.key().toStdString() << ": a negative depth";
            EXPECT_TRUE(inside.contains(r)) << it.key().toStdString() << ": at the frame's edge";
            // The casts give both legends one common type for the list. Either pointer may be
            // null, which the loop below checks.
            std::vector<const QWidget*> over{static_cast<const QWidget*>(view.GetColourLegend()),
                                             static_cast<const QWidget*>(view.GetQualityLegend())};
            for (const QLabel* line : view.GetTextOverlay()->findChildren<QLabel*>())
                if (!line->text().isEmpty())
                    over.push_back(line);
            for (const QWidget* w : over) {
                // isVisibleTo() asks whether the widget would show if the view did. isVisible()
                // would be false for the children of a view that is not on the screen, and the
                // overlap check would pass without comparing anything.
                if (w && w->isVisibleTo(&view)) {
                    EXPECT_FALSE(QRect(w->mapTo(&view, QPoint(0, 0)), w->size()).intersects(r))
                        << it.key().toStdString() << " under " << w->metaObject()->className();
                }
            }
        }
        // Judged on the pixels of the exported image, with the label rectangles WedgeTexts has
        // added to this Look.
        for (const look::Finding& f : look.CheckRendered(&view, frame->image, QStringLiteral("ExportView-") + name))
            ADD_FAILURE() << f.png.toStdString() << ": " << f.what.toStdString();
        // Left to the end because it recolours the lines and grabs the viewport again, which
        // paints the labels anew.
        CheckLinesClearOfTexts(&view, QStringLiteral("ExportView-") + name);
    }
}

// The share of a rectangle's pixels of a frame that are lit (brighter than the black water).
double LitShare(const QImage& frame, const QRect& rect)
{
    // Cut to the frame, so that no pixel outside the image is read. QRect's bottom() and right()
    // are the last row and column inside, hence the <= in the loops.
    const QRect r = rect & frame.rect();
    int lit = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            lit += qGray(frame.pixel(x, y)) > 40;
    // A rectangle wholly outside the frame counts as dark, which also avoids dividing zero by
    // zero. A row of 1280 pixels with 128 of them lit gives 0.1.
    return r.isEmpty() ? 0.0 : double(lit) / (double(r.width()) * r.height());
}

// Straight grey lines across a frame (a depth line drawn at half strength): rows of which a third
// or more is mid grey; neighbouring rows count as one line.
int GreyLines(const QImage& frame)
{
    int lines = 0;
    bool previous = false;
    for (int y = 0; y < frame.height(); ++y) {
        int grey = 0;
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb c = frame.pixel(x, y);
            // A pixel counts when it is of middling brightness and nearly neutral. (100, 104, 98)
            // passes; (60, 120, 60) has a grey value of 90 but is turned away for its green.
            const int g = qGray(c);
            grey += g >= 70 && g <= 140 && std::abs(qRed(c) - qGreen(c)) < 10 && std::abs(qGreen(c) - qBlue(c)) < 10;
        }
        // Multiplied instead of divided, so nothing is lost to rounding: a row of 1280 pixels
        // needs 427 grey ones, a row of 1920 needs 640.
        const bool line = grey * 3 >= frame.width();
        // Counts a row just when the one above it was no line, so a line three rows thick adds
        // one.
        lines += line && !previous;
        previous = line;
    }
    return lines;
}

// kestro's bathymetric head recorded through the facade, as the record key records it.
class KestroRecording : public VeduruHarness {
public:
    // Records a few pings with the water column into the session folder.
    void Record(const QString& session)
    {
        SetSonarBuilderFactory(nullptr);
        PrepareHeadSettings(kKestroPartNumber, KestroHeadInfo()->GetModelKind(), {"1234"});
        // A failed ASSERT leaves this method and not the test that called it; the caller wraps the
        // call in ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_TRUE(m_head.Start("127.0.0.1", "1234"));
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(RequestHead("127.0.0.1", "1234", 0));
        ConnectRequest(request);
        ASSERT_TRUE(veduru);
        veduru->SetDisplayWaterColumn(true);
        veduru->SetPlaying(true);
        // Recording starts once the water column is streaming, so that the session holds it from
        // its first pings. The display switch and the playing state above are what bring the
        // stream up.
        ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().waterColumnStreaming; }, 20000));
        ASSERT_TRUE(veduru->SetRecording(true, RecordingInfo(std::filesystem::path(session.toStdString()))));
        ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recording; }, 20000));
        const auto machine = veduru->GetHeads().front().machine;
        // Taken after the recording state is confirmed, so the pings waited for next fall within
        // the recording: the value has to rise by more than four.
        const auto from = machine->GetCurrentPingTime().second;
        ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > from + 4; }, 20000));
        ASSERT_TRUE(veduru->SetRecording(false, RecordingInfo()));
        // Waits until the head's state says the recording has ended before the veduru is dropped.
        ASSERT_TRUE(WaitUntil([&] { return !veduru->GetBathyState().recording; }, 20000));
        DropVeduru();
    }

private:
    // Members are destroyed before the base class. Record drops the veduru as its last step, so
    // after a full run the connection is gone before the head is.
    KestroAt m_head;
};

// A recording of kestro exported as images by the program's export engine at the video sizes, as
// the Export dialog exports it.
TEST(LookOfWindows, ExportedFramesOfARecording)
{
    REQUIRE_PRIVATE_NETWORK();
    if (!QFile::exists(KestroProcess::Program()))
        GTEST_SKIP() << "kestro is not built beside the test binary";
    // Declared first and so removed last, after the machine that reads the session from it.
    QTemporaryDir area;
    const QString session = area.filePath("2024-05-01-12_30_45");
    {
        // The inner scope ends the head and the connection before the session is opened for
        // playback.
        KestroRecording recording;
        ASSERT_NO_FATAL_FAILURE(recording.Record(session));
    }
    auto machine = std::make_shared<RecordedDataMachine>();
    ASSERT_TRUE(machine->OpenRecording(session));
    {
        // The model gets a scope of its own so that it is gone before the machine is cleaned up at
        // the end.
        ImageExportViewModel model(machine);
        // The spies are set up before Initialize(), because the number of the first ping is
        // expected as soon as that call returns.
        QSignalSpy status(&model, &ImageExportViewModel::ExportStatus);
        QSignalSpy errors(&model, &ImageExportViewModel::ExportError);
        QSignalSpy first(&model, &ImageExportViewModel::StartPingNumber);
        model.Initialize();
        ASSERT_FALSE(first.isEmpty());
        // Two pings after the first; the frame looked at is the last one rendered.
        const unsigned from = first.first().at(0).toUInt() + 1;
        for (const auto& [name, size] :
             {std::make_pair("720p", QSize(1280, 720)), std::make_pair("1080p", QSize(1920, 1080))}) {
            SCOPED_TRACE(name);
            QTemporaryDir out;
            // Without this, the closing status of the first size would still be the last entry,
            // and the loop below would end before the second export had begun.
            status.clear();
            model.Export(out.path(), "PNG", from, from + 1, size);
            // The status carries true while the export runs and false when it ends; an error ends
            // the wait too. The 60 seconds apply to each status signal, not to the whole export.
            while ((status.isEmpty() || status.last().at(0).toBool()) && errors.isEmpty())
                ASSERT_TRUE(status.wait(60000)) << "the export did not end";
            ASSERT_TRUE(errors.isEmpty()) << errors.first().at(0).toString().toStdString();
            // Sorted by name, so the last entry stands for the last ping. The check relies on the
            // export giving names that sort in ping order, since the labels read from the view
            // below have to belong to this file.
            const QStringList files = QDir(out.path()).entryList({"*.PNG"}, QDir::Files, QDir::Name);
            ASSERT_FALSE(files.isEmpty());
            // A file that cannot be read gives a null image, and the size check after it catches
            // that.
            QImage frame(out.filePath(files.last()));
            ASSERT_EQ(frame.size(), size) << files.last().toStdString();
            frame = frame.convertToFormat(QImage::Format_RGB32);
            const QString png = QStringLiteral("ExportFrame-") + name;
            EXPECT_GE(GreyLines(frame), 5) << png.toStdString() << ": depth lines drawn across the wedge";
            // No frame round the image: no row or column near an edge lit along much of its length.
            for (int i = 0; i < 6; ++i) {
                // Looks at the six outermost rows and columns on each side one at a time, so that
                // a thin line is not averaged away. In a row of 1280 pixels at most 255 may be
                // lit.
                const int w = size.width(), h = size.height();
                for (const QRect& line : {QRect(0, i, w, 1), QRect(0, h - 1 - i, w, 1), QRect(i, 0, 1, h), QRect(w - 1 - i, 0, 1, h)})
                    EXPECT_LT(LitShare(frame, line), 0.2) << png.toStdString() << ": a line along the edge at "
                                                          << line.x() << "," << line.y();
            }
            // Above the sector's edges, in the corner the overlay and the legends leave free,
            // nothing is drawn: no line into the corner.
            const int corner = size.height() / 10;
            // The corner is a tenth of the frame's height each way, 72 pixels at 720p and 108 at
            // 1080p. Not one lit pixel is allowed in it.
            EXPECT_EQ(LitShare(frame, QRect(0, 0, corner, corner)), 0.0) << png.toStdString() << ": drawn into the corner";
            // The depth labels: drawn, each a depth below the head, whole, legible and clear of the
            // overlay's lines and the legends, measured on the frame's pixels.
            ExportImageAndInfoView* view = model.GetExporter()->GetExportView();
            // Read from the exporter's own view, which still holds the labels of its latest paint,
            // and ahead of the line check, which paints again.
            const QHash<QString, QRect> labels = view->GetExportWedge()->GetDrawnRangeLabels();
            EXPECT_GE(labels.size(), 4) << png.toStdString() << ": depth labels drawn";
            QWidget* viewport = view->GetExportWedge()->GetView()->viewport();
            for (auto it = labels.begin(); it != labels.end(); ++it) {
                EXPECT_FALSE(it.key().startsWith('-')) << it.key().toStdString() << ": a negative depth";
                // Moves the label from viewport coordinates to those of the view, which are also
                // the pixels of the exported file.
                const QRect r(viewport->mapTo(view, it.value().topLeft()), it.value().size());
                for (const QWidget* legend : {static_cast<const QWidget*>(view->GetColourLegend()),
                                              static_cast<const QWidget*>(view->GetQualityLegend())})
                    if (legend && legend->isVisibleTo(view)) {
                        EXPECT_FALSE(QRect(legend->mapTo(view, QPoint(0, 0)), legend->size()).intersects(r))
                            << it.key().toStdString() << " under " << legend->metaObject()->className();
                    }
            }
            look::Look look;
            WedgeTexts(view, look);
            for (const look::Finding& f : look.CheckRendered(view, frame, png))
                ADD_FAILURE() << f.png.toStdString() << ": " << f.what.toStdString();
            // Comes after the checks on the exported file, as it takes a grab of its own from the
            // view.
            CheckLinesClearOfTexts(view, png);
        }
    }
    machine->Cleanup();
}

// Answers every message box with Yes or Ok.
class BoxAnswerer : public QObject {
public:
    // A modal message box blocks the code that opened it but runs an event loop of its own, in
    // which this timer goes on firing. That is how a box gets answered while the test waits inside
    // the call. It has to exist before a box can open.
    BoxAnswerer()
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Yes goes before Ok when a box has both. A box with neither button is left open.
            QAbstractButton* b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            if (b)
                b->click();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The share of a frame's pixels that are neither the window background nor black.
double Lit(QWidget* frame)
{
    // Samples every third pixel in both directions and leaves out a border of two pixels. A 300 x
    // 300 frame gives 99 x 99 = 9801 samples, so a share of 0.02 takes 197 lit ones.
    const QImage image = frame->grab().toImage();
    int lit = 0, total = 0;
    for (int y = 2; y < image.height() - 2; y += 3)
        for (int x = 2; x < image.width() - 2; x += 3) {
            const QRgb c = image.pixel(x, y);
            ++total;
            const bool black = qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16;
            // The background is grey 0x33, that is 51; values from 46 to 56 in all three channels
            // count as background.
            const bool background = std::abs(qRed(c) - 0x33) < 6 && std::abs(qGreen(c) - 0x33) < 6 &&
                                    std::abs(qBlue(c) - 0x33) < 6;
            lit += !black && !background;
        }
    // A frame too small to sample counts as unlit, so the tests that wait for a picture go on
    // waiting.
    return total ? double(lit) / total : 0.0;
}

// The range labels the wedges of a window painted last.
void WedgeTexts(QWidget* window, look::Look& look)
{
    for (WedgeWidget* wedge : window->findChildren<WedgeWidget*>()) {
        if (!wedge->isVisibleTo(window) || !wedge->GetView())
            continue;
        QWidget* viewport = wedge->GetView()->viewport();
        // repaint() paints at once, where update() would leave it to a later event, so the labels
        // read next match the window's present state. A wedge that is not on the screen keeps the
        // labels of its last paint.
        if (wedge->isVisible())
            viewport->repaint();
        const QHash<QString, QRect> labels = wedge->GetDrawnRangeLabels();
        // The two sources are laid out differently: here the key is the text and the value its
        // rectangle, while the ruler labels are pairs with the text first. Both rectangles are in
        // viewport coordinates, so the viewport is passed along.
        for (auto it = labels.begin(); it != labels.end(); ++it)
            look.AddSceneText(viewport, it.value(), it.key());
        for (const auto& label : wedge->GetDrawnRulerLabels())
            look.AddSceneText(viewport, label.second, label.first);
    }
}

// The main window with its docks: as it opens, with each item of the side panel's page opened and
// scrolled into view, with the time-trace dock, and at its smallest.
void LookAtMainWindow(Looker& looker, MainWindow& window, const QString& name)
{
    // Runs before each look, since the labels move with the window's size and the docks.
    const Looker::Scene scene = [&window](look::Look& look) { WedgeTexts(&window, look); };
    looker.Once(&window, name, scene);
    CheckLinesClearOfTexts(&window, name);
    if (QDockWidget* dock = window.GetSettingsDock(); dock && dock->isVisible()) {
        auto* scroll = dock->findChild<QScrollArea*>("SettingsScrollArea");
        auto* page = qobject_cast<SettingsPanel*>(window.GetSidePanel()->GetStack()->currentWidget());
        if (scroll && page) {
            // The items are held by QPointer, which turns null when an item is deleted, hence the
            // check before use.
            for (const QPointer<PanelItem>& item : page->GetItems()) {
                if (!item || !item->isVisible())
                    continue;
                const bool was = item->IsExpanded();
                item->SetExpanded(true);
                // The panel has to take its new height first; scrolling before that would aim at
                // the item's old place.
                Settle();
                scroll->ensureWidgetVisible(item, 0, 0);
                looker.Once(&window, name + "-" + item->GetKey(), scene);
                // Folded back to how it was, so that the next grab shows one newly opened item and
                // not a growing stack of them.
                item->SetExpanded(was);
            }
            scroll->verticalScrollBar()->setValue(0);
        }
    }
    QDockWidget* trace = window.GetTimeTraceDock();
    // The keys are shortcuts of the main window, which needs to be the active window for them to
    // work.
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_TRUE(WaitUntil([&] { return trace->isVisible(); }, 5000)) << "F1 shows the time trace";
    Settle();
    looker.Once(&window, name + "-timetrace", scene);
    // Kept so that the caller, which may go on with this window, gets it back at the size it had.
    const QSize opened = window.size();
    window.resize(window.minimumSize());
    Settle();
    looker.Once(&window, name + "-timetrace", scene);
    CheckLinesClearOfTexts(&window, name + "-timetrace-smallest");
    // The trace dock as wide as the user can drag it: the view at its narrowest, whatever width
    // an earlier window left stored.
    window.resizeDocks({trace}, {window.width()}, Qt::Horizontal);
    // The dock was asked for the window's full width; the layout grants what the other widgets'
    // minimum sizes leave over.
    Settle();
    looker.Once(&window, name + "-timetrace-widest", scene);
    QTest::keyClick(&window, Qt::Key_F4);
    WaitUntil([&] { return !trace->isVisible(); }, 5000);
    Settle();
    // The same window without the trace dock, still at its smallest size.
    looker.Once(&window, name, scene);
    window.resize(opened);
    Settle();
}

void CloseWindow(std::unique_ptr<MainWindow>& window)
{
    // close() returns false when the window refuses to close, for example after a question
    // answered with no. A BoxAnswerer has to be alive here to answer such a question.
    EXPECT_TRUE(window->close());
    // The application runs on to the next test and does not quit between windows, so the slot for
    // quitting is called here by name, while the window still exists.
    QMetaObject::invokeMethod(window.get(), "_OnAboutToQuit");
    window.reset();
    QCoreApplication::processEvents();
}

// A live head on kestro, found by discovery (virlo) and connected as a user connects it.
class LiveHead : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    // Writes the settings first, then starts the head and its announcement, so that both the head
    // and the window find the settings in place. A skip or a failed assertion here leaves out the
    // test's body, but TearDown still runs.
    void SetUp() override
    {
        if (!OnXcb())
            GTEST_SKIP() << "no X display (xvfb-run)";
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        const QString part = QString::fromLatin1(GetParam().first);
        SetSonarBuilderFactory(nullptr);
        SonarInfo probe;
        probe.SetValue(SonarInfo::PartNumber, part);
        const bool fwd = QString::fromLatin1(GetParam().second) == "fwd";
        // A forward-looking head takes the settings of kind 1; for the other the kind is worked
        // out from its part number.
        SettingsPtr factory = OpenSonarKindFactorySettings(fwd ? 1 : probe.GetModelKind(), false);
        // The version and the start of the FPGA name agree with what virlo announces below. Change
        // them together.
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        // The settings of a single head go by part number and serial, for example
        // "62810-1-b_1234".
        SettingsPtr sonar = OpenSonarSettings(part + "_" + Serial(), true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        if (fwd) {
            sonar->setValue("Config/gui_gate_mode", 0);
            sonar->setValue("Gui/display_watercol", true);
        }
        // Written out now, because the objects that read these settings open them on their own.
        sonar->sync();
        // With no head used before, the window opens its connection dialog, and the test waits for
        // that dialog.
        WriteLastUsedSonars({});
        ASSERT_TRUE(head.Start("127.0.0.1", Serial(), part));
        virlo.setProcessChannelMode(QProcess::MergedChannels);
        // Announces the same part number and serial as the head started above; the test finds its
        // row in the dialog by that serial.
        virlo.start(QDir(QCoreApplication::applicationDirPath()).filePath("virlo"),
                    {"-R", "0", "-r",
                     "<zelk><partno>" + part + "</partno><serial>" + Serial() + "</serial><fw_dsp>5.5.93</fw_dsp>"
                     "<fw_fpga>7141-master-1187-3f2c9e1</fw_fpga></zelk>"});
        ASSERT_TRUE(virlo.waitForStarted());
    }
    void TearDown() override
    {
        // After a skip virlo was never started, so there is nothing to stop. Otherwise the wait
        // makes sure the process is gone before the next head's test starts its own.
        if (virlo.state() != QProcess::NotRunning) {
            virlo.kill();
            virlo.waitForFinished();
        }
    }

    // A serial of each head's own: the heads of earlier tests stay in the known list.
    QString Serial() const { return QString::fromLatin1(GetParam().second) == "fwd" ? "5678" : "1234"; }

    KestroAt head;
    QProcess virlo;
};

TEST_P(LiveHead, MainWindowWithItsDocks)
{
    // Created before the window and so destroyed after it, which lets it answer boxes that come up
    // while the window closes.
    BoxAnswerer boxes;
    Looker looker;
    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui"});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* dialog = qobject_cast<ConnectionDialog*>(window->GetConnectionDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }, 10000));
    ConnectionManagementView* view = dialog->GetManagementView();
    int row = -1;
    // Takes the row that has both this serial and the local address. The row number starts at -1,
    // so the wait goes on until discovery has brought such an entry.
    ASSERT_TRUE(WaitUntil([&] {
        for (int r = 0; r < view->Model()->rowCount(); ++r)
            if (view->Model()->index(r, AvailableSonarsModel::SerialColumn).data().toString() == Serial() &&
                view->Model()->index(r, AvailableSonarsModel::IpColumn).data().toString() == "127.0.0.1")
                row = r;
        return row >= 0;
    }, 20000));
    // Only this head is the primary: the heads of earlier tests stay known, unticked.
    for (int r = 0; r < view->Model()->rowCount(); ++r)
        if (r != row)
            view->Model()->setData(view->Model()->index(r, AvailableSonarsModel::PrimaryColumn), Qt::Unchecked,
                                   Qt::CheckStateRole);
    Settle();
    looker.Once(dialog, "ConnectionDialog-found");
    auto* table = view->findChild<QTableView*>("pSonarListView");
    // visualRect() gives viewport coordinates, so the click goes to the table's viewport and not
    // to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(view->Model()->index(row, AvailableSonarsModel::IpColumn)).center());
    QTest::mouseClick(view->findChild<QPushButton*>("connectButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }, 30000));
    auto* item = qobject_cast<SonarLayoutItem*>(window->GetSonarViewLayout()->GetSplitter()->widget(0));
    ASSERT_NE(item, nullptr);
    // kestro numbers a forward-looking head's scans only while a bathymetry client is connected.
    std::unique_ptr<BathyClient> client;
    // The pointer is declared outside the condition so that the client stays connected until the
    // end of the test.
    if (QString::fromLatin1(GetParam().second) == "fwd")
        client = std::make_unique<BathyClient>("127.0.0.1");
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Q);
    // The pings run: the overlay shows their numbers.
    ASSERT_TRUE(WaitUntil([&] {
        // Asks for two signs at once: a visible ping number line, and a picture in which at least
        // 2 % of the sampled pixels are neither black nor background.
        const QLabel* line = item->GetView()->GetTextOverlay()->GetLine(TextOverlay::PingNumber);
        return line && line->isVisible() && Lit(item->GetLayoutFrame()) >= 0.02;
    }, 20000));
    // The water column shown as well (the time trace follows it).
    if (const auto bathy = window->GetVeduru()->GetBathyVeduru(item->GetProtegeId())) {
        // Just a head with a bathymetric veduru gets here; for the others the pointer is null and
        // the step is left out.
        bathy->SetDisplayWaterColumn(true);
        EXPECT_TRUE(WaitUntil([&] { return bathy->GetBathyState().waterColumnStreaming; }, 10000));
    }
    LookAtMainWindow(looker, *window, QStringLiteral("MainWindow-") + GetParam().second);
    // X starts a recording and C ends it; the label over the view shows and hides with the
    // recording. The look is taken while the label is up.
    QTest::keyClick(window.get(), Qt::Key_X);
    if (WaitUntil([&] { return item->GetRecordingLabel() && item->GetRecordingLabel()->isVisible(); }, 20000)) {
        looker.Once(window.get(), QStringLiteral("MainWindow-") + GetParam().second + "-recording",
                    [&](look::Look& look) { WedgeTexts(window.get(), look); });
        QTest::keyClick(window.get(), Qt::Key_C);
        WaitUntil([&] { return item->GetRecordingLabel()->isHidden(); }, 20000);
    }
    CloseWindow(window);
}

// The second value of the pair names the test, as in Heads/LiveHead.MainWindowWithItsDocks/fwd,
// and also picks the serial and the settings above. GoogleTest takes letters, digits and
// underscores in such names.
INSTANTIATE_TEST_SUITE_P(Heads, LiveHead,
                         ::testing::Values(std::make_pair("62810-1-b", "bathy"), std::make_pair("62801-1-b", "fwd")),
                         [](const auto& info) { return std::string(info.param.second); });

// A recorded session played back.
TEST(LookOfWindows, MainWindowInPlayback)
{
    if (!OnXcb())
        GTEST_SKIP() << "no X display (xvfb-run)";
    REQUIRE_PRIVATE_NETWORK();
    QTemporaryDir area;
    ASSERT_TRUE(area.isValid());
    SetRecordingArea(area.path());
    WriteLastUsedSonars({});
    const QString session = area.filePath("2024-05-01-12_30_45");
    ASSERT_NO_FATAL_FAILURE(playtest::WriteSmallSession(session, 600));
    BoxAnswerer boxes;
    Looker looker;
    auto window = std::make_unique<MainWindow>(nullptr, QStringList{"zelkgui", "-OpenRecording", session});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* stack = window->GetBottomPanel()->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return qobject_cast<PlaybackControlsView*>(stack->currentWidget()) != nullptr; }, 5000));
    // The button is found by its tooltip, so a changed tooltip ends the test at the assertion
    // below.
    QPushButton* play = nullptr;
    for (QPushButton* b : stack->currentWidget()->findChildren<QPushButton*>())
        if (b->toolTip() == "Play")
            play = b;
    ASSERT_NE(play, nullptr);
    // The button becomes usable some time after the controls appear; a click on a disabled button
    // would do nothing.
    ASSERT_TRUE(WaitUntil([&] { return play->isEnabled(); }, 20000));
    // The connection dialog a start without a head opens goes: the playback is looked at.
    if (QWidget* dialog = window->GetConnectionDialog(); dialog && dialog->isVisible())
        qobject_cast<QDialog*>(dialog)->reject();
    auto* item = qobject_cast<SonarLayoutItem*>(window->GetSonarViewLayout()->GetSplitter()->widget(0));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Lit(item->GetLayoutFrame()) >= 0.01; }, 20000));
    // Paused once a picture is there, so that the frame does not change between reading the labels
    // and grabbing the window.
    window->GetVeduru()->GetPlayback()->SetPlaying(false);
    LookAtMainWindow(looker, *window, QStringLiteral("MainWindow-playback"));
    CloseWindow(window);
}

}  // namespace
