// The detection panels against stand-in facade parts: the forms, the panels disabled until the
// facade first reports, refreshes that send nothing back, one heat-map window per sonar, the
// parse rules of the alarm outputs, the serial dialog's stored values, signals from a worker.

#include "DetectionFakes.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "SettingsPanelControls/Detection/LeakageDetectionControl.h"
#include "SettingsPanelControls/Detection/MotionDetectPanel.h"
#include "SettingsPanelControls/Detection/SerialPortSetupDialog.h"
#include "SettingsPanelControls/Detection/SideLobePanel.h"
#include "imaging/Serial2.h"
#include "services/SettingsStore.h"
#include "views/ScalingGraphicsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsPixmapItem>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace detectiontest;
using zelk_gui_facade::LeakageDetectionControl;
using zelk_gui_facade::MotionDetectPanel;
using zelk_gui_facade::SideLobePanel;

namespace {

// Looks the object up by name in the whole tree below parent. A miss is recorded as a non-fatal
// failure that prints the name, and null is returned: ASSERT_NE cannot be used here, since it
// needs a function returning void.
template <class T>
T* Child(QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Flush()
{
    // Outside a running event loop, processEvents() does not carry out deleteLater(). The deferred
    // deletes are therefore delivered by hand first; without this a closed WA_DeleteOnClose window
    // would still exist and the QPointer checks would fail.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// ---- the forms

TEST(LeakageDetectionControlForm, NamesTextsSizesMasksAndFocusOrder)
{
    QWidget viewer;
    // The parent widget owns the panel and deletes it when viewer leaves scope, so the raw pointer
    // is not deleted here.
    auto* panel = new LeakageDetectionControl(&viewer);
    EXPECT_EQ(panel->minimumWidth(), 230);
    EXPECT_EQ(panel->windowTitle(), "Tune Detection");
    EXPECT_EQ(panel->styleSheet(), QString());  // labels keep the program's light text
    const struct {
        const char* name;
        const char* title;
        int minWidth, maxWidth, maxHeight;
    } boxes[] = {{"leakageDetectionGroupBox", "Leakage Detection", 220, 400, 240},
                 {"serialSetupGroupBox", "Serial Setup", 220, 400, 130},
                 {"ethernetSetupGroupBox", "Ethernet Setup", 220, 300, 130},
                 {"commandServiceSetupGroupBox", "Command Service Setup", 220, 300, 130}};
    auto* grid = Child<QGridLayout>(panel, "gridLayout");
    ASSERT_NE(grid, nullptr);
    // The table order is also the layout order: box i must sit in row i + 1 of column 0, so
    // "Leakage Detection" is in row 1 and "Command Service Setup" in row 4.
    for (int i = 0; i < 4; ++i) {
        auto* box = Child<QGroupBox>(panel, boxes[i].name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), boxes[i].title);
        // The mask keeps just the left and top bits, so both must be set while other alignment
        // bits are ignored.
        EXPECT_EQ(box->alignment() & (Qt::AlignLeft | Qt::AlignTop), Qt::AlignLeft | Qt::AlignTop);
        EXPECT_EQ(box->minimumWidth(), boxes[i].minWidth) << boxes[i].name;
        EXPECT_EQ(box->maximumWidth(), boxes[i].maxWidth) << boxes[i].name;
        EXPECT_EQ(box->maximumHeight(), boxes[i].maxHeight) << boxes[i].name;
        EXPECT_EQ(grid->itemAtPosition(i + 1, 0)->widget(), box);
    }
    const std::pair<const char*, const char*> texts[] = {
        {"enableLabel", "Enable"},           {"kernelSizeLabel", "Kernel Size"},
        {"detectionThresholdLabel", "Detection Threshold"}, {"areaThresholdLabel", "Area Threshold"},
        {"heatFactorLabel", "Heating Factor"}, {"coolingFactorLabel", "Cooling Factor"},
        {"choosePortLabel", "Choose Port"},  {"chooseBaudRateLabel", "Choose Baud Rate"},
        {"ipLabel", "IP Address:"},          {"portLabel", "Port Number:"},
        {"commandPortLabel", "Command Port:"}, {"imagePortLabel", "Image Port:"}};
    // The if around each lookup lets the loop carry on after a missing label: Child() has already
    // recorded the failure, and the remaining rows are still checked.
    for (const auto& t : texts)
        if (auto* label = Child<QLabel>(panel, t.first)) {
            EXPECT_EQ(label->text(), t.second);
        }
    for (const auto& b : {std::make_pair("serialConnectPushButton", "Connect"),
                          std::make_pair("ethernetConnectPushButton", "Connect"),
                          std::make_pair("commandServiceStartPushButton", "Start")})
        if (auto* button = Child<QPushButton>(panel, b.first)) {
            EXPECT_EQ(button->text(), b.second);
        }
    EXPECT_NE(Child<QGridLayout>(panel, "serialSetupGridLayout"), nullptr);
    EXPECT_NE(Child<QGridLayout>(panel, "ethernetSetupGridLayout"), nullptr);
    EXPECT_NE(Child<QGridLayout>(panel, "commandServerSetupGridLayout"), nullptr);
    EXPECT_EQ(Child<QCheckBox>(panel, "enableCheckBox")->text(), "");
    // No mask's blanks in the address field.
    EXPECT_EQ(Child<QLineEdit>(panel, "ipAddressLineEdit")->inputMask(), "");
    EXPECT_EQ(Child<QLineEdit>(panel, "ipAddressLineEdit")->displayText(), "");
    // In a Qt input mask a 0 is a digit that is allowed but not required, so this field takes up
    // to five digits and can also be short or empty. The range is not limited by the mask: 70000
    // can be typed.
    EXPECT_EQ(Child<QLineEdit>(panel, "portNumberLineEdit")->inputMask(), "00000");
    EXPECT_EQ(Child<QLineEdit>(panel, "commandPortLineEdit")->inputMask(), "");
    EXPECT_EQ(Child<QLineEdit>(panel, "imagePortLineEdit")->inputMask(), "");

    const struct {
        const char* name;
        double minimum, maximum;
    } controls[] = {{"kernelSizeControl", 1, 100},
                    {"heatThresholdControl", 1, 255},
                    {"areaThresholdControl", 1, 10000},
                    {"heatingFactorControl", 1, 100},
                    {"coolingFactorControl", 1, 100}};
    // These limits bound what a refresh can show, so the records used by the later tests stay
    // inside them, such as a kernel size of 12 or an area threshold of 250.
    for (const auto& c : controls)
        if (auto* control = Child<EditableDoubleSlider>(panel, c.name)) {
            EXPECT_EQ(control->GetMinimum(), c.minimum) << c.name;
            EXPECT_EQ(control->GetMaximum(), c.maximum) << c.name;
        }

    // The keyboard walks the listed controls in this order.
    const QStringList order = {"enableCheckBox",      "kernelSizeControl",      "heatThresholdControl",
                               "areaThresholdControl", "heatingFactorControl",  "coolingFactorControl",
                               "choosePortComboBox",  "chooseBaudRateComboBox", "serialConnectPushButton",
                               "ipAddressLineEdit",   "portNumberLineEdit",     "ethernetConnectPushButton"};
    QStringList walked;
    QWidget* w = Child<QWidget>(panel, "enableCheckBox");
    // The focus chain is a ring that also passes through widgets not listed, such as the inner
    // parts of the sliders. Only listed names are noted, at their first visit, and the walk ends
    // when all twelve are found. The limit of 500 steps ends it too when a name is missing, and
    // the comparison then fails.
    for (int i = 0; i < 500 && walked.size() < order.size(); ++i, w = w->nextInFocusChain())
        if (order.contains(w->objectName()) && !walked.contains(w->objectName()))
            walked << w->objectName();
    EXPECT_EQ(walked, order);
}

TEST(MotionAndSideLobeForms, GridsLabelsAndDisabledAtStart)
{
    MotionDetectPanel motion;
    EXPECT_FALSE(motion.isEnabled());
    auto* grid = qobject_cast<QGridLayout*>(motion.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_EQ(grid->horizontalSpacing(), 2);
    // The row order matters beyond the texts: MotionPanelFixture finds the check boxes by these
    // same rows, 0 for leakage, 1 for motion and 2 for sub-wedge.
    const char* labels[] = {"Leakage Detection", "Motion Detection", "Sub-Wedge"};
    for (int row = 0; row < 3; ++row) {
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), labels[row]);
        EXPECT_EQ(label->margin(), 4);
        EXPECT_EQ(label->indent(), 0);
        auto* box = qobject_cast<QCheckBox*>(grid->itemAtPosition(row, 1)->widget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "");
        EXPECT_EQ(grid->itemAtPosition(row, 1)->alignment(), Qt::AlignHCenter);
    }
    auto* button = qobject_cast<QPushButton*>(grid->itemAtPosition(3, 0)->widget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Leakage Detection Controls");
    // The same widget in both columns of row 3 shows that the button spans the full width of the
    // grid.
    EXPECT_EQ(grid->itemAtPosition(3, 1)->widget(), button);

    SideLobePanel sideLobe;
    EXPECT_FALSE(sideLobe.isEnabled());
    auto* g = qobject_cast<QGridLayout*>(sideLobe.layout());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_EQ(g->horizontalSpacing(), 2);
    EXPECT_EQ(g->verticalSpacing(), 0);
    EXPECT_EQ(qobject_cast<QLabel*>(g->itemAtPosition(0, 0)->widget())->text(), "On/Off");
    EXPECT_NE(qobject_cast<QCheckBox*>(g->itemAtPosition(0, 1)->widget()), nullptr);
    EXPECT_EQ(g->itemAtPosition(0, 1)->alignment(), Qt::AlignCenter);

    // A null Serial2 is enough here because just the form is looked at; the dialog's effect on a
    // real Serial2 is tested in SerialPortSetupDialogStore.
    SerialPortSetupDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_EQ(Child<QLabel>(&dialog, "label")->text(), "Choose Port");
    EXPECT_EQ(Child<QLabel>(&dialog, "label_2")->text(), "Choose Baud Rate");
    EXPECT_EQ(Child<QPushButton>(&dialog, "pushButton")->text(), "Done");
    EXPECT_NE(Child<QComboBox>(&dialog, "portsComboBox"), nullptr);
    EXPECT_NE(Child<QComboBox>(&dialog, "ratesComboBox"), nullptr);
}

// ---- the motion detection panel

struct MotionPanelFixture : ::testing::Test {
    void SetUp() override
    {
        part = std::make_shared<FakeDetection>(7);
        facade = std::make_shared<FakeDetectionFacade>();
        facade->current = part;
        // The part is both the current one and the one listed under id 7, so either getter returns
        // the object whose calls the test reads.
        facade->parts[7] = part;
        panel = std::make_unique<MotionDetectPanel>();
        panel->SetVeduru(facade);
        panel->show();
        // The check boxes and the button are found by their grid position, so a change of the rows
        // in the panel must be repeated here.
        auto* grid = qobject_cast<QGridLayout*>(panel->layout());
        leakage = qobject_cast<QCheckBox*>(grid->itemAtPosition(0, 1)->widget());
        motion = qobject_cast<QCheckBox*>(grid->itemAtPosition(1, 1)->widget());
        subWedge = qobject_cast<QCheckBox*>(grid->itemAtPosition(2, 1)->widget());
        button = qobject_cast<QPushButton*>(grid->itemAtPosition(3, 0)->widget());
    }
    // Lists the open heat-map windows. They are children of the panel although they are windows of
    // their own, and a closed one remains a child until its deferred delete has run, so hidden
    // ones are left out.
    std::vector<HeatMapViewer*> Viewers() const
    {
        std::vector<HeatMapViewer*> out;
        for (HeatMapViewer* v : panel->findChildren<HeatMapViewer*>())
            if (!v->isHidden())
                out.push_back(v);
        return out;
    }

    // With the test running, this part has three strong owners: this member, facade->current and
    // facade->parts. A test that wants it destroyed has to drop the facade as well as this
    // pointer.
    std::shared_ptr<FakeDetection> part;
    std::shared_ptr<FakeDetectionFacade> facade;
    std::unique_ptr<MotionDetectPanel> panel;
    // The panel owns these four widgets; the pointers are valid only while panel exists.
    QCheckBox* leakage = nullptr;
    QCheckBox* motion = nullptr;
    QCheckBox* subWedge = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(MotionPanelFixture, DisabledUntilBitZeroThenARefreshSetsTheBoxesWithoutACall)
{
    // Starts from a default record, so a flag not set below, such as leakageDetection, has its
    // default value when the panel reads it.
    part->Settings() = {};
    part->Settings().enabled = true;
    part->Settings().motionFlag = true;
    part->Settings().subWedgeFlag = true;
    EXPECT_EQ(part->reads, 0);  // no refresh at bind
    part->Report(2);            // a heat map only
    EXPECT_FALSE(panel->isEnabled());
    part->Report(1);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(motion->isChecked());
    EXPECT_TRUE(subWedge->isChecked());
    EXPECT_FALSE(leakage->isChecked());
    // Setting a box from code must not be taken for a click. Otherwise a refresh would send the
    // facade's own values back to it as commands.
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(", ").toStdString();

    // Clicks call the facade, which answers; the controls-enabled flag follows.
    QTest::mouseClick(leakage, Qt::LeftButton);
    QTest::mouseClick(motion, Qt::LeftButton);
    QTest::mouseClick(subWedge, Qt::LeftButton);
    // The refresh left leakage unchecked and the other two checked, so one click on each gives 1,
    // 0 and 0. The calls come at once and in click order, with no report from the part in between.
    EXPECT_EQ(part->calls, QStringList({"EnableLeakageDetection(1)", "EnableMotionDetection(0)", "EnableSubWedge(0)"}));
    part->Settings().enabled = false;
    part->Report(1);
    EXPECT_FALSE(panel->isEnabled());
}

TEST_F(MotionPanelFixture, OneWindowPerSonarOpenedClosedAndReopened)
{
    part->Settings().enabled = true;
    part->Report(1);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(Viewers().size(), 1u);
    // A QPointer turns null when its object is deleted, which lets the test check the deletion
    // without touching freed memory.
    QPointer<HeatMapViewer> first = Viewers().front();
    EXPECT_EQ(first->GetSonarId(), 7);
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->windowTitle(), "Leakage Detection Heat Map");
    // The one call comes from the detection controls inside the window, which switch the heat map
    // on when they are bound to the part.
    EXPECT_EQ(part->calls, QStringList({"ShowLeakageHeatMap(1)"}));

    // A second press closes it; the heat map output goes off with its controls.
    QTest::mouseClick(button, Qt::LeftButton);
    Flush();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(part->calls.last(), "ShowLeakageHeatMap(0)");

    // Closed by its frame: forgotten, and the next press opens a new one.
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<HeatMapViewer> second = Viewers().front();
    second->close();
    Flush();
    EXPECT_TRUE(second.isNull());
    // One of the two is from the second press of the button, the other from the window being
    // closed by its frame. Both ways of closing must switch the heat map off.
    EXPECT_EQ(part->calls.count("ShowLeakageHeatMap(0)"), 2);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(Viewers().size(), 1u);

    // The sonar closes (bit 2): the window closes and is deleted.
    QPointer<HeatMapViewer> third = Viewers().front();
    // Bit value 4 reports the part as closed. The fake facade still hands the part out afterwards,
    // which is why the press below can open a window again.
    part->Report(4);
    Flush();
    EXPECT_TRUE(third.isNull());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Viewers().size(), 1u);
}

TEST_F(MotionPanelFixture, WithTheFacadeGoneNothingHappens)
{
    part->Settings().enabled = true;
    part->Report(1);
    ASSERT_TRUE(panel->isEnabled());
    // The panel holds both weakly: once the facade lets go they are gone.
    std::weak_ptr<FakeDetection> gone = part;
    // Drops two of the three owners, current and parts; the line after it drops the last. Should
    // the panel keep a strong pointer, the expired() check would fail.
    facade.reset();
    part.reset();
    ASSERT_TRUE(gone.expired());
    // The casts give the list one element type; a braced list of QCheckBox and QPushButton
    // pointers has no common type that the loop could deduce.
    for (QWidget* w : {static_cast<QWidget*>(motion), static_cast<QWidget*>(leakage),
                       static_cast<QWidget*>(subWedge), static_cast<QWidget*>(button)})
        QTest::mouseClick(w, Qt::LeftButton);
    EXPECT_TRUE(Viewers().empty());
}

TEST_F(MotionPanelFixture, ASignalFromAnotherThreadArrivesQueued)
{
    part->Settings().enabled = true;
    // Qt compares the emitting thread with the receiver's thread at the time of the emit. They
    // differ here, so the slot call is posted to the main thread's queue and not run in the
    // worker. A queued call needs the hint type registered with Qt, which main() does before the
    // tests run.
    std::thread worker([this] { part->Report(1); });
    // Joining first makes sure the signal has been posted. The two checks that follow then prove
    // it is waiting, not that the worker was slow.
    worker.join();
    EXPECT_FALSE(panel->isEnabled());  // not yet delivered
    EXPECT_EQ(part->reads, 0);
    // Waiting runs the event loop, which delivers the queued call; the 5000 ms are an upper limit
    // and not a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isEnabled(); }, 5000));
}

// ---- the leakage detection controls

struct ControlFixture : ::testing::Test {
    void SetUp() override
    {
        part = std::make_shared<FakeDetection>(3);
        viewer = std::make_unique<QWidget>();
        panel = new LeakageDetectionControl(viewer.get());
        panel->SetDetectionVeduru(part);
        // Binding alone switches the heat map on, without any report. The log is cleared after
        // this check so that the tests see just the calls they cause themselves.
        EXPECT_EQ(part->calls, QStringList({"ShowLeakageHeatMap(1)"}));
        part->calls.clear();
    }
    template <class T>
    T* C(const char* name)
    {
        return Child<T>(panel, name);
    }

    std::shared_ptr<FakeDetection> part;
    std::unique_ptr<QWidget> viewer;
    // Owned by viewer as its child, so it is not deleted here.
    LeakageDetectionControl* panel = nullptr;
};

TEST_F(ControlFixture, ARefreshShowsEveryValueAndSendsNothing)
{
    // A reference into the part's own record: later edits through d reach the panel at the next
    // Report(), with no need to set the record again.
    DetectionSettings& d = part->Settings();
    d.leakageDetection = true;
    // The order is that of LeakageDetectionParameters: kernel size, heat threshold, size
    // threshold, heating factor, cooling factor. The third is shown by the control named
    // areaThresholdControl. The five values differ, so a mix-up of two controls would be noticed.
    d.leakageValues = {12, 80.5, 250.0, 7.5, 2.5};
    d.serialMessenger = 1;
    d.serialBaud = 19200;
    d.ethernetMessenger = 1;
    // The first octet is in the highest byte: C0 is 192, A8 is 168, 01 is 1 and 0A is 10, shown as
    // 192.168.1.10.
    d.ethernetAddress = 0xC0A8010A;
    d.ethernetPort = 9200;
    d.machineCreated = true;
    d.commandService = false;
    d.commandPort = 9201;
    d.imagePort = 9202;
    part->Report(1);
    // Controls changed by the refresh: the 70 ms settle of the sliders passes with no send.
    QTest::qWait(150);
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(", ").toStdString();
    EXPECT_TRUE(C<QCheckBox>("enableCheckBox")->isChecked());
    EXPECT_EQ(C<EditableDoubleSlider>("kernelSizeControl")->GetIntValue(), 12);
    EXPECT_DOUBLE_EQ(C<EditableDoubleSlider>("heatThresholdControl")->GetValue(), 80.5);
    EXPECT_DOUBLE_EQ(C<EditableDoubleSlider>("areaThresholdControl")->GetValue(), 250.0);
    EXPECT_DOUBLE_EQ(C<EditableDoubleSlider>("heatingFactorControl")->GetValue(), 7.5);
    EXPECT_DOUBLE_EQ(C<EditableDoubleSlider>("coolingFactorControl")->GetValue(), 2.5);
    EXPECT_EQ(C<QComboBox>("chooseBaudRateComboBox")->currentText(), "19200");
    EXPECT_EQ(C<QPushButton>("serialConnectPushButton")->text(), "Disconnect");
    EXPECT_EQ(C<QLineEdit>("ipAddressLineEdit")->text(), "192.168.1.10");
    EXPECT_EQ(C<QLineEdit>("portNumberLineEdit")->text(), "9200");
    EXPECT_EQ(C<QPushButton>("ethernetConnectPushButton")->text(), "Disconnect");
    EXPECT_TRUE(C<QGroupBox>("commandServiceSetupGroupBox")->isEnabled());
    EXPECT_EQ(C<QLineEdit>("commandPortLineEdit")->text(), "9201");
    EXPECT_EQ(C<QLineEdit>("imagePortLineEdit")->text(), "9202");

    // A baud rate no entry shows leaves nothing current: the box never shows a rate not held.
    d.serialBaud = 12345;
    part->Report(1);
    EXPECT_EQ(C<QComboBox>("chooseBaudRateComboBox")->currentIndex(), -1);

    // The disconnect buttons act on their text.
    QTest::mouseClick(C<QPushButton>("serialConnectPushButton"), Qt::LeftButton);
    QTest::mouseClick(C<QPushButton>("ethernetConnectPushButton"), Qt::LeftButton);
    QTest::mouseClick(C<QCheckBox>("enableCheckBox"), Qt::LeftButton);
    // The refresh showed all three as on, so the calls carry 0. Serial disconnect works although
    // no baud rate is current at this point: a rate is needed to connect, not to let go.
    EXPECT_EQ(part->calls, QStringList({"EnableSerialMessenger(0)", "EnableEthernetMessenger(0)",
                                        "EnableLeakageDetection(0)"}));
}

TEST_F(ControlFixture, MovingOneControlSendsAllFiveValues)
{
    part->Settings().leakageValues = {5, 60.0, 20.0, 3.0, 1.5};
    part->Report(1);
    // Changes the spin box inside the slider, as an edit by the user would. The slider reports
    // after a short settling time, hence the wait below for the first call.
    auto* spin = C<EditableDoubleSlider>("areaThresholdControl")->findChild<QDoubleSpinBox*>();
    ASSERT_NE(spin, nullptr);
    spin->setValue(123.4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part->calls.isEmpty(); }, 5000));
    // One call carries the whole set: 123.4 is new, and the other four are those last reported.
    // QString prints 60.0 as 60 and 3.0 as 3, so the expected text has no trailing zeros.
    EXPECT_EQ(part->calls, QStringList({"SetLeakageDetectionPars(5,60,123.4,3,1.5)"}));
}

TEST_F(ControlFixture, SerialConnectWaitsForTheFacadeAndRefusesABaudThatIsNoNumber)
{
    auto* rates = C<QComboBox>("chooseBaudRateComboBox");
    auto* ports = C<QComboBox>("choosePortComboBox");
    auto* connectButton = C<QPushButton>("serialConnectPushButton");
    ASSERT_GT(rates->count(), 0);
    // Without a stored port and rate nothing is current, and Connect has nothing to send.
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_EQ(rates->currentIndex(), -1);
    EXPECT_FALSE(connectButton->isEnabled());
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(", ").toStdString();
    if (ports->count() == 0)
        ports->addItem("ttyUSB7", "ttyUSB7");  // a host without serial ports
    // Port and rate are picked one after the other to show that the button needs both.
    ports->setCurrentIndex(0);
    EXPECT_FALSE(connectButton->isEnabled()) << "a port without a rate";
    rates->setCurrentIndex(rates->findText("9600"));
    EXPECT_TRUE(connectButton->isEnabled());
    QTest::mouseClick(connectButton, Qt::LeftButton);
    const QString port = ports->currentText();
    // The parameters must go out before the messenger is enabled, so that it does not start with
    // the old port and rate.
    EXPECT_EQ(part->calls, QStringList({QString("SetSerialParams(%1,9600)").arg(port), "EnableSerialMessenger(1)"}));
    // The text follows the facade's record and not the click, so it stays "Connect" until the part
    // reports serialMessenger as set.
    EXPECT_EQ(connectButton->text(), "Connect");
    part->Settings().serialMessenger = 1;
    part->Report(1);
    EXPECT_EQ(connectButton->text(), "Disconnect");

    part->Settings().serialMessenger = 0;
    part->Report(1);
    part->calls.clear();
    // Emptying the list after the port was chosen leaves a port but no rate text, so the click has
    // nothing it can read as a number.
    rates->clear();  // no rate: the text is no number
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(", ").toStdString();
}

TEST_F(ControlFixture, EthernetConnectParsesAddressAndPortStrictly)
{
    const struct {
        const char* typed;  // keys typed into the masked address field
        const char* port;
        const char* call;   // "" when nothing may be sent
    } cases[] = {
        {"192.168.1.10", "9200", "SetEthernetParams(0xc0a8010a,9200)"},
        {"192.168.053.100", "1", "SetEthernetParams(0xc0a83564,1)"},  // leading zero: decimal
        {"10.0.0.1", "0", "SetEthernetParams(0x0a000001,0)"},          // port 0 is valid
        {"10.0.0.1", "65535", "SetEthernetParams(0x0a000001,65535)"},
        {"10.0.0.1", "70000", ""},
        {"10.0.0.1", "", ""},
        {"0.0.0.0", "9200", ""},
        {"", "9200", ""},
        {"1.2.3", "9200", ""},
        {"256.1.1.1", "9200", ""},
    };
    auto* ip = C<QLineEdit>("ipAddressLineEdit");
    auto* portEdit = C<QLineEdit>("portNumberLineEdit");
    auto* button = C<QPushButton>("ethernetConnectPushButton");
    for (const auto& c : cases) {
        part->calls.clear();
        ip->clear();
        ip->setCursorPosition(0);
        QTest::keyClicks(ip, c.typed);
        portEdit->clear();
        // The port field has an input mask, so typed keys fill the mask from the cursor on.
        // Starting at 0 makes the digits land in the first places in each round.
        portEdit->setCursorPosition(0);
        QTest::keyClicks(portEdit, c.port);
        QTest::mouseClick(button, Qt::LeftButton);
        // An empty call string marks a refusal. Nothing at all may be sent then, not even the
        // enable call for the part of the input that was valid.
        const QStringList expected =
            *c.call ? QStringList({c.call, "EnableEthernetMessenger(1)"}) : QStringList();
        EXPECT_EQ(part->calls, expected) << c.typed << " / " << c.port << " shown " << ip->displayText().toStdString()
                                         << " port " << portEdit->text().toStdString();
        // The fake part sends no report in this loop, so the button text must not change, whether
        // the input was accepted or not.
        EXPECT_EQ(button->text(), "Connect");
    }
}

TEST_F(ControlFixture, CommandServiceFollowsTheFacade)
{
    auto* group = C<QGroupBox>("commandServiceSetupGroupBox");
    auto* command = C<QLineEdit>("commandPortLineEdit");
    auto* image = C<QLineEdit>("imagePortLineEdit");
    auto* button = C<QPushButton>("commandServiceStartPushButton");
    // Without a live head the group is off.
    part->Settings().machineCreated = false;
    part->Report(1);
    EXPECT_FALSE(group->isEnabled());

    part->Settings().machineCreated = true;
    part->Report(1);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(command->isEnabled());
    const struct {
        const char* command;
        const char* image;
        bool sent;
    } cases[] = {{"9201", "9202", true}, {"0", "65535", true}, {"-1", "9202", false},
                 {"9201", "", false},    {"65536", "1", false}, {"x", "1", false}};
    // Both ports must be valid before anything is sent: in "9201" with an empty image port, the
    // good command port alone causes no call. The limits 0 and 65535 are accepted, while -1, 65536
    // and "x" are refused.
    for (const auto& c : cases) {
        part->calls.clear();
        command->setText(c.command);
        image->setText(c.image);
        QTest::mouseClick(button, Qt::LeftButton);
        const QStringList expected =
            c.sent ? QStringList({QString("SetCommandServiceParams(%1,%2)").arg(c.command, c.image),
                                  "StartCommandService(1)"})
                   : QStringList();
        EXPECT_EQ(part->calls, expected) << c.command << " / " << c.image;
        EXPECT_EQ(button->text(), "Start");
    }

    // Running: "Stop", both fields disabled, and the button stops it.
    part->Settings().commandService = true;
    part->Report(1);
    EXPECT_EQ(button->text(), "Stop");
    // The ports cannot be edited while the service runs, since a change would show values other
    // than those in use.
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(image->isEnabled());
    part->calls.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(part->calls, QStringList({"StartCommandService(0)"}));
}

// The stored port is shown when the host has it; otherwise nothing is current.
TEST_F(ControlFixture, TheStoredPortIsCurrentOnlyWhenListed)
{
    auto* ports = C<QComboBox>("choosePortComboBox");
    if (ports->count() == 0)
        ports->addItem("ttyUSB7", "ttyUSB7");
    // The last entry is taken, so a box that simply stays on its first entry is noticed on a host
    // with several ports.
    const QString listed = ports->itemText(ports->count() - 1);
    part->Settings().serialPort = listed.toStdString();
    part->Settings().serialBaud = 9600;
    part->Report(1);
    EXPECT_EQ(ports->currentText(), listed);
    EXPECT_TRUE(C<QPushButton>("serialConnectPushButton")->isEnabled());
    // The rate of 9600 is still listed, so losing the port alone must be enough to disable the
    // button.
    part->Settings().serialPort = "ttyGONE9";
    part->Report(1);
    EXPECT_EQ(ports->currentIndex(), -1);
    EXPECT_FALSE(C<QPushButton>("serialConnectPushButton")->isEnabled());
}

// A closed detection part (its sonar disconnected) leaves every control disabled, and nothing
// is sent; a new part enables them again.
TEST_F(ControlFixture, AClosedPartDisablesTheControls)
{
    part->Settings().machineCreated = true;
    part->Settings().serialMessenger = 1;
    part->Report(1);
    EXPECT_TRUE(C<QCheckBox>("enableCheckBox")->isEnabled());
    part->Report(DetectionHint::Closed);
    for (const char* name : {"enableCheckBox", "kernelSizeControl", "choosePortComboBox", "chooseBaudRateComboBox",
                             "serialConnectPushButton", "ethernetConnectPushButton", "commandServiceSetupGroupBox"})
        EXPECT_FALSE(C<QWidget>(name)->isEnabled()) << name;
    part->calls.clear();
    // Presses every button of the panel, not just the ones named above, so a button that stays
    // active after the close shows up as a call.
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(C<QCheckBox>("enableCheckBox"), Qt::LeftButton);
    EXPECT_TRUE(part->calls.isEmpty()) << part->calls.join(", ").toStdString();
    // A later refresh of the closed part does not bring them back.
    part->Report(1);
    EXPECT_FALSE(C<QCheckBox>("enableCheckBox")->isEnabled());

    auto other = std::make_shared<FakeDetection>(4);
    other->Settings().machineCreated = true;
    // Binding a different part is what ends the closed state. The new part sends no report here,
    // so the controls must be enabled by the bind itself, and the group by machineCreated in the
    // new record.
    panel->SetDetectionVeduru(other);
    EXPECT_TRUE(C<QCheckBox>("enableCheckBox")->isEnabled());
    EXPECT_TRUE(C<QGroupBox>("commandServiceSetupGroupBox")->isEnabled());
}

TEST(LeakageDetectionControlParse, ParsePortTable)
{
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"0", true, 0},     {"65535", true, 65535}, {"9200", true, 9200}, {"65536", false, 0},
                 {"70000", false, 0}, {"-1", false, 0},       {"", false, 0},       {"12a", false, 0},
                 {"0x10", false, 0},  {"99999999999", false, 0}};
    for (const auto& c : cases) {
        // -7 can be no port, so finding it again after a refusal proves that ParsePort left the
        // output alone. For "70000" the result is false and value is still -7; for "0" it is true
        // and value is 0.
        int value = -7;
        EXPECT_EQ(LeakageDetectionControl::ParsePort(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
    }
}

TEST(LeakageDetectionControlLifetime, AGonePartIsNeverCalled)
{
    auto part = std::make_shared<FakeDetection>(3);
    QStringList calls;
    {
        QWidget viewer;
        auto* panel = new LeakageDetectionControl(&viewer);
        panel->SetDetectionVeduru(part);
        // The log is copied because it is destroyed together with the part on the next line.
        calls = part->calls;
        // This was the last strong owner, as the control keeps the part weakly. The clicks below
        // and the control's destructor must each notice that it is gone.
        part.reset();
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QCheckBox*>("enableCheckBox"), Qt::LeftButton);
    }  // the destructor finds no part either
    EXPECT_EQ(calls, QStringList({"ShowLeakageHeatMap(1)"}));
}

// ---- the heat-map viewer

TEST(HeatMapViewerWindow, FollowsHeatMapUpdatesOnlyAndKeepsAValidViewSize)
{
    auto part = std::make_shared<FakeDetection>(5);
    QWidget owner;
    auto* viewer = new HeatMapViewer(&owner);
    // The window deletes itself when it closes, so guard is what the test asks at the end; viewer
    // itself dangles from then on.
    QPointer<HeatMapViewer> guard = viewer;
    viewer->SetDetectionVeduru(part);
    EXPECT_EQ(viewer->size(), QSize(800, 550));
    EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose));
    auto* view = viewer->findChild<ScalingGraphicsView*>("Heat Maps Scaling Graphics View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->scene()->backgroundBrush(), QBrush(Qt::black, Qt::SolidPattern));
    QGraphicsPixmapItem* picture = nullptr;
    // Takes the first pixmap item in the scene and skips items of other kinds; picture stays null
    // when there is none, which the check below reports.
    for (QGraphicsItem* item : view->scene()->items())
        picture = picture ? picture : dynamic_cast<QGraphicsPixmapItem*>(item);
    ASSERT_NE(picture, nullptr);
    auto* caption = view->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    // Before data: no placeholder text.
    EXPECT_TRUE(caption->text().isEmpty());
    EXPECT_TRUE(caption->isHidden());
    EXPECT_TRUE(picture->pixmap().isNull());

    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    part->Settings().image = image;
    part->Settings().text = "3 leaks";
    // The image and text are already in the record, but bit value 1 announces the controls alone,
    // so the picture must stay empty until bit value 2 arrives.
    part->Report(1);  // the controls only
    EXPECT_TRUE(picture->pixmap().isNull());
    part->Report(2);
    EXPECT_EQ(picture->pixmap().size(), QSize(64, 32));
    EXPECT_EQ(caption->text(), "3 leaks");
    EXPECT_FALSE(caption->isHidden());
    // The view's rectangle follows the size of the picture, 64 by 32, and is not fixed by the
    // window.
    EXPECT_EQ(view->preTransformRect(), QRectF(0, 0, 64, 32));

    // An empty heat map changes nothing.
    part->Settings().image = QImage();
    part->Settings().text = "none";
    part->Report(2);
    // An empty image must leave the caption alone too, so that the text on screen still belongs to
    // the picture it was sent with.
    EXPECT_EQ(picture->pixmap().size(), QSize(64, 32));
    EXPECT_EQ(caption->text(), "3 leaks");

    // Shrunk below the controls' width: the view never gets an invalid size.
    viewer->resize(100, 100);
    QApplication::processEvents();
    EXPECT_TRUE(view->size().isValid());
    viewer->resize(800, 550);
    QApplication::processEvents();
    auto* controls = viewer->findChild<LeakageDetectionControl*>();
    ASSERT_NE(controls, nullptr);
    // The controls keep their width and the view gets the rest of the 800.
    EXPECT_EQ(view->width(), 800 - controls->width());

    // The part closes: so does the window.
    part->Report(4);
    Flush();
    EXPECT_TRUE(guard.isNull());
    // The part heard exactly two calls in its life with the window: on at the bind and off at the
    // close. The updates and the resizing in between sent nothing.
    EXPECT_EQ(part->calls, QStringList({"ShowLeakageHeatMap(1)", "ShowLeakageHeatMap(0)"}));
    // A viewer that was never given a part has sonar id 0.
    EXPECT_EQ(HeatMapViewer().GetSonarId(), 0);
}

// ---- the side-lobe panel

TEST(SideLobePanelBinding, FollowsEnabledSetsTheBoxSilentlyAndCallsOnClick)
{
    auto facade = std::make_shared<FakeSideLobe>();
    // The fake hands itself out through GetSideLobe(), so it needs this link before the panel is
    // bound; until then the getter returns null.
    facade->part = facade;
    SideLobePanel panel;
    panel.SetVeduru(facade);
    panel.show();
    auto* box = panel.findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(panel.isEnabled());
    // The first value enables the panel and the second is the state of the box. Opposite values
    // are used in both rounds, so a swap of the two would be noticed: disabled but checked here,
    // enabled but unchecked below.
    facade->settings = {false, true};
    facade->Report(1);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_TRUE(box->isChecked());
    facade->settings = {true, false};
    facade->Report(1);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(facade->calls.isEmpty());
    QTest::mouseClick(box, Qt::LeftButton);
    // The box was unchecked by the last report, so the click asks for 1. It is the first call in
    // the log, as both refreshes were silent.
    EXPECT_EQ(facade->calls, QStringList({"EnableSideLobeSuppression(1)"}));

    // Gone: clicks and refreshes reach nothing.
    std::weak_ptr<FakeSideLobe> gone = facade;
    facade.reset();
    // Proves that the panel holds the facade weakly; the click that follows then has no object to
    // reach.
    ASSERT_TRUE(gone.expired());
    QTest::mouseClick(box, Qt::LeftButton);
    // No signal tells the panel that the facade has gone, so it stays enabled and its click
    // handler has to check for itself.
    EXPECT_TRUE(panel.isEnabled());
}

// ---- the serial port dialog

TEST(SerialPortSetupDialogStore, StoredValuesAreKeptWhetherOrNotListed)
{
    const std::vector<int> rates = Serial2::GetStandardBaudRates();
    ASSERT_FALSE(rates.empty());
    // Writes the values and calls sync(), so that they are in the store before the dialog opens
    // its own settings object.
    const auto store = [](const QVariant& port, const QVariant& baud) {
        SettingsPtr s = OpenSettings("Leakage");
        s->setValue("serial/port_name", port);
        s->setValue("serial/baud_rate", baud);
        s->sync();
    };
    // Reads through a newly opened settings object, so the result is what was stored and not
    // something held by the dialog.
    const auto stored = [] {
        SettingsPtr s = OpenSettings("Leakage");
        return std::make_pair(s->value("serial/port_name").toString(), s->value("serial/baud_rate").toInt());
    };

    // Neither listed: the boxes stay unselected, the Serial2 keeps the stored values.
    store("ttyNOSUCH", 12345);
    {
        // Declared before the dialog and so destroyed after it: the dialog holds a pointer to it
        // for its whole life. The block ends before the store is read, since the values are
        // written on close.
        Serial2 serial;
        SerialPortSetupDialog dialog(&serial);
        EXPECT_EQ(dialog.findChild<QComboBox*>("ratesComboBox")->currentIndex(), -1);
        EXPECT_EQ(dialog.findChild<QComboBox*>("portsComboBox")->currentIndex(), -1);
        EXPECT_EQ(serial.GetBaudRate(), 12345);
        EXPECT_EQ(serial.GetPortName(), "ttyNOSUCH");
    }
    EXPECT_EQ(stored(), std::make_pair(QString("ttyNOSUCH"), 12345));

    // A listed rate is selected; a pick reaches the Serial2 at once and is stored on close.
    const int last = rates.back();
    // The first standard rate is stored, which must select index 0. The port is left unlisted, to
    // show that changing the rate does not lose it.
    store("ttyNOSUCH", rates.front());
    {
        Serial2 serial;
        SerialPortSetupDialog dialog(&serial);
        auto* box = dialog.findChild<QComboBox*>("ratesComboBox");
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_EQ(serial.GetBaudRate(), rates.front());
        box->setCurrentIndex(box->count() - 1);
        // Checked before the dialog is closed: the pick must reach the Serial2 through the box's
        // change signal, not through the Done button.
        EXPECT_EQ(serial.GetBaudRate(), last);
        QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored(), std::make_pair(QString("ttyNOSUCH"), last));

    // Nothing stored yet: the defaults.
    OpenSettings("Leakage")->remove("serial");
    {
        Serial2 serial;
        SerialPortSetupDialog dialog(&serial);
        // Removing "serial" deletes both the port name and the baud rate, so these two values come
        // from the fallbacks and not from an earlier block.
        EXPECT_EQ(serial.GetBaudRate(), 9600);
        EXPECT_EQ(serial.GetPortName(), "COM4");
    }
}

}  // namespace
