/*
 * Drives a pan/tilt rotator by hand or in automatic modes from one window. Buttons, spin boxes and
 * timers ask the formatter for a command text, and _Queue hands it to the serial link and lists
 * it. Reply texts are gathered on the serial thread in a ReplyBatch and flushed to the history,
 * while angles arrive by queued signal in _OnParsedValue, which sets the labels and wakes the
 * periodic mode. The modes are steered through their check boxes, so unticking a box is what stops
 * one. Settings are loaded before the signals are connected and saved in the destructor.
 */
#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"

#include "CustomControls/ToolWindow.h"

#include "SettingsPanelControls/PeripheralControl/Serial.h"
#include "SettingsPanelControls/PeripheralControl/SidusCommandFormatter.h"
#include "SettingsPanelControls/PeripheralControl/SidusCommandHelper.h"
#include "SettingsPanelControls/PeripheralControl/SidusParsers.h"
#include "services/SettingRange.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStringListModel>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

log4cpp::Category& RotatorTerminalLog() { return log4cpp::Category::getInstance("RotatorTerminal"); }

// One limit serves the Sent Commands List, the history and the batch of replies on its way there;
// past 100 rows the oldest go first.
constexpr int kListLimit = 100;
const QString kSentGroup = QStringLiteral("sent_commands_history");
// The sent commands as one list value: as keys, the store would read their slashes as group
// separators and fold their case.
const QString kSentListKey = QStringLiteral("commands");

// The alternating mode's index: one for the whole program.
int g_alternationIndex = 0;

// Guards g_portLister, which SetPortLister writes and ListPorts reads on a pool thread.
std::mutex g_listerMutex;
std::function<QStringList()> g_portLister;

// The function is copied under the lock and called after it is released, so a slow search for
// ports does not hold up SetPortLister. With no function set, the system's serial ports are
// listed.
QStringList ListPorts()
{
    std::function<QStringList()> lister;
    {
        std::lock_guard<std::mutex> lock(g_listerMutex);
        lister = g_portLister;
    }
    if (lister) return lister();
    return *Serial::AvailablePorts();
}

// One decimal, padded on the left to four characters with an en space: 5 gives "5.0" behind one
// space, -12.34 gives "-12.3" without padding.
QString AngleText(double degrees) { return QStringLiteral("%1").arg(degrees, 4, 'f', 1, QChar(0x2002)); }

}  // namespace

// The controls of the window, by their object names.
struct RotatorTerminalForm {
    // The pointers hold nothing usable until SetupUi has run. The widgets belong to Qt's parent
    // tree, so the form deletes none of them.
    QComboBox* comPortCombo;
    QPushButton* reloadButton;
    QPushButton* connectButton;
    QLineEdit* commandEdit;
    QPushButton* sendButton;
    QListView* sentCommandsListView;
    QListView* repliesListView;
    QLabel* sidusDefaultsLabel;
    QLabel* loadLabel;
    QLabel* tiltAngleLabel;
    QLabel* panAngleLabel;
    QTabWidget* tabWidget;
    // Angle Poll
    QCheckBox* pollForAnglesCheckBox;
    QSpinBox* angleSampleTimeSpin;
    QCheckBox* panPollCheckBox;
    QCheckBox* tiltPollCheckBox;
    QCheckBox* autoCommandFilterCheckBox;
    // Periodic
    QCheckBox* sendPeriodicCheckBox;
    QCheckBox* periodicUsePanCheckBox;
    QCheckBox* filterPeriodicCheckBox;
    QDoubleSpinBox* periodicAngleOneSpin;
    QDoubleSpinBox* periodicAngleTwoSpin;
    // Alternating
    QCheckBox* alternatingCmdSendCheckBox;
    QSpinBox* alternatingIntervalSpinBox;
    QLineEdit* alternatingCmdEdit_1;
    QLineEdit* alternatingCmdEdit_2;
    QCheckBox* alternatingCmdFilterCheckBox;
    // Stepping
    QCheckBox* sendSteppingCheckBox;
    QCheckBox* pauseSteppingCheckBox;
    QCheckBox* backndForthCheckBox;
    QSpinBox* stepWaitSpin;
    QDoubleSpinBox* startAngleSpin;
    QDoubleSpinBox* stepSizeSpin;
    QSpinBox* noStepsSpin;
    QCheckBox* steppingUsePanMotor;
    // Calculator
    QLineEdit* panAngleLineEdit;
    QLineEdit* tiltAngleLineEdit;
    QLineEdit* panCmdLineEdit;
    QLineEdit* tiltCmdLineEdit;
    // X
    QSpinBox* commandWaitBetweenSpin;
    QCheckBox* debugLoggingCheck;
    // Basic controls
    QCheckBox* tiltBrakeCheckBox;
    QCheckBox* panBrakeCheckBox;
    QComboBox* panSpeedCombo;
    QComboBox* tiltSpeedCombo;
    QPushButton* stopMotionButton;
    QPushButton* leftIncrementButton;
    QPushButton* rightIncrementButton;
    QPushButton* upIncrementButton;
    QPushButton* downIncrementButton;
    // A change of either value, typed or set by code, queues a move of that motor. The stepping
    // mode steers through these two boxes; setting the value a box already has emits no signal and
    // so sends nothing.
    QDoubleSpinBox* panPositionDoubleSpinBox;
    QDoubleSpinBox* tiltPositionDoubleSpinBox;
    QPushButton* homeButton;

    void SetupUi(QWidget* w);
};

namespace {

// The object name is what style sheets and findChild go by. The parent may be null for a tab page,
// which the tab widget adopts later.
template <class T>
T* Named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, bool ticked)
{
    auto* box = Named<QCheckBox>(parent, name);
    box->setText(QString::fromUtf8(text));
    box->setChecked(ticked);
    return box;
}

QSpinBox* Spin(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* spin = Named<QSpinBox>(parent, name);
    // The range comes before the value, because a spin box clamps to the range it has: 4000 set
    // under Qt's default range of 0 to 99 would become 99.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

// Angles are kept to one decimal within a full turn either way, so 12.34 becomes 12.3 and 400
// becomes 360. Commands made from these boxes have passed through that rounding.
QDoubleSpinBox* DegreeSpin(QWidget* parent, const char* name)
{
    auto* spin = Named<QDoubleSpinBox>(parent, name);
    spin->setRange(-360.0, 360.0);
    spin->setDecimals(1);
    spin->setValue(0.0);
    return spin;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text)
{
    auto* button = Named<QPushButton>(parent, name);
    button->setText(QString::fromUtf8(text));
    return button;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// A label-and-control row of a form grid.
void Row(QGridLayout* grid, int row, QWidget* label, QWidget* control)
{
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

}  // namespace

// Builds the window from top to bottom: the connection row, the command row, the lists beside the
// tabs, then the manual controls. It connects no signals, so the values set here queue no
// commands. Styles and the minimum size come last because they depend on the finished widgets.
void RotatorTerminalForm::SetupUi(QWidget* w)
{
    w->setObjectName(QStringLiteral("RotatorTerminal"));
    w->setWindowTitle(QStringLiteral("Rotator Terminal"));
    w->resize(680, 640);
    w->setMinimumSize(680, 560);
    w->setStyleSheet(QStringLiteral("background-color: black;\ncolor: yellow;"));
    // Dark enough that the yellow text on the buttons and the port box reads (7.5:1).
    const QString grey = QStringLiteral("background-color: #505050;");

    auto* top = new QVBoxLayout(w);

    auto* connectRow = new QHBoxLayout();
    connectRow->addWidget(Label(w, "Connect To Rotator "));
    comPortCombo = Named<QComboBox>(w, "comPortCombo");
    comPortCombo->setMinimumWidth(100);
    comPortCombo->setMaximumWidth(150);
    comPortCombo->setToolTip(QStringLiteral("<html><head/><body><p>Choose a COM port</p></body></html>"));
    comPortCombo->setStyleSheet(grey);
    connectRow->addWidget(comPortCombo);
    reloadButton = Named<QPushButton>(w, "reloadButton");
    reloadButton->setIcon(QIcon(QStringLiteral(":/reload")));
    reloadButton->setToolTip(QStringLiteral("<html><head/><body><p>Reload Ports</p></body></html>"));
    connectRow->addWidget(reloadButton);
    connectButton = Button(w, "connectButton", "Connect");
    connectRow->addWidget(connectButton);
    connectRow->addStretch();
    top->addLayout(connectRow);

    auto* commandRow = new QHBoxLayout();
    commandRow->addWidget(Label(w, "Enter A Command"));
    commandEdit = Named<QLineEdit>(w, "commandEdit");
    commandEdit->setFrame(false);
    commandRow->addWidget(commandEdit, 1);
    sendButton = Button(w, "sendButton", "Send");
    commandRow->addWidget(sendButton);
    top->addLayout(commandRow);

    auto* middle = new QHBoxLayout();
    auto* lists = new QVBoxLayout();
    lists->addWidget(Label(w, "Sent Commands List"));
    sentCommandsListView = Named<QListView>(w, "sentCommandsListView");
    sentCommandsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lists->addWidget(sentCommandsListView, 1);
    lists->addWidget(Label(w, "History"));
    repliesListView = Named<QListView>(w, "repliesListView");
    repliesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    repliesListView->setAutoScroll(true);
    lists->addWidget(repliesListView, 2);
    middle->addLayout(lists, 2);

    auto* right = new QVBoxLayout();
    QLabel* title = Label(w, "SIDUS Communication");
    QFont font = title->font();
    font.setPointSize(11);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    right->addWidget(title);
    sidusDefaultsLabel = Named<QLabel>(w, "sidusDefaultsLabel");
    sidusDefaultsLabel->setWordWrap(true);
    right->addWidget(sidusDefaultsLabel);
    loadLabel = Named<QLabel>(w, "loadLabel");
    loadLabel->setText(QStringLiteral("Bandwidth load"));
    right->addWidget(loadLabel);
    auto* angles = new QGridLayout();
    tiltAngleLabel = Named<QLabel>(w, "tiltAngleLabel");
    tiltAngleLabel->setText(QStringLiteral("\u2014"));  // no angle read yet
    panAngleLabel = Named<QLabel>(w, "panAngleLabel");
    panAngleLabel->setText(QStringLiteral("\u2014"));
    Row(angles, 0, Label(w, "Current Tilt Angle [°]"), tiltAngleLabel);
    Row(angles, 1, Label(w, "Current Pan Angle [°]"), panAngleLabel);
    right->addLayout(angles);

    tabWidget = Named<QTabWidget>(w, "tabWidget");
    tabWidget->setMinimumHeight(250);
    // Without scroll buttons the tabs have to fit side by side, which gives the right column its
    // least width.
    tabWidget->setUsesScrollButtons(false);

    // The pages are made without a parent; addTab below takes them over, and the tab widget then
    // deletes them.
    auto* pollTab = Named<QWidget>(nullptr, "anglePollTab");
    auto* pollGrid = new QGridLayout(pollTab);
    pollForAnglesCheckBox = Check(pollTab, "pollForAnglesCheckBox", "Poll Device For Angles", false);
    pollGrid->addWidget(pollForAnglesCheckBox, 0, 0, 1, 2);
    angleSampleTimeSpin = Spin(pollTab, "angleSampleTimeSpin", 20, 10000, 500);
    Row(pollGrid, 1, Label(pollTab, "Sampling Interval [ms]"), angleSampleTimeSpin);
    panPollCheckBox = Check(pollTab, "panPollCheckBox", "Poll Pan Angle", false);
    pollGrid->addWidget(panPollCheckBox, 2, 0, 1, 2);
    tiltPollCheckBox = Check(pollTab, "tiltPollCheckBox", "Poll Tilt Angle", false);
    pollGrid->addWidget(tiltPollCheckBox, 3, 0, 1, 2);
    autoCommandFilterCheckBox =
        Check(pollTab, "autoCommandFilterCheckBox", "Filter Auto Commands From History And Command List", true);
    pollGrid->addWidget(autoCommandFilterCheckBox, 4, 0, 1, 2);
    pollGrid->setRowStretch(5, 1);
    tabWidget->addTab(pollTab, QStringLiteral("Angle Poll"));

    auto* periodicTab = Named<QWidget>(nullptr, "periodicTab");
    auto* periodicGrid = new QGridLayout(periodicTab);
    sendPeriodicCheckBox = Check(periodicTab, "sendPeriodicCheckBox", "Send Periodic Commands", false);
    periodicGrid->addWidget(sendPeriodicCheckBox, 0, 0, 1, 2);
    periodicUsePanCheckBox = Check(periodicTab, "periodicUsePanCheckBox", "Use Pan Motor (tilt default)", false);
    periodicGrid->addWidget(periodicUsePanCheckBox, 1, 0, 1, 2);
    filterPeriodicCheckBox = Check(periodicTab, "filterPeriodicCheckBox", "Filter Commands From History", false);
    periodicGrid->addWidget(filterPeriodicCheckBox, 2, 0, 1, 2);
    QLabel* hint1 = Label(periodicTab, "Set angles to have the rotor swing between them in a periodic motion. ");
    hint1->setWordWrap(true);
    periodicGrid->addWidget(hint1, 3, 0, 1, 2);
    periodicGrid->addWidget(Label(periodicTab, "!! Make sure that angular sample rate is high enough"), 4, 0, 1, 2);
    periodicAngleOneSpin = DegreeSpin(periodicTab, "periodicAngleOneSpin");
    Row(periodicGrid, 5, Label(periodicTab, "Angle 1"), periodicAngleOneSpin);
    periodicAngleTwoSpin = DegreeSpin(periodicTab, "periodicAngleTwoSpin");
    Row(periodicGrid, 6, Label(periodicTab, "Angle 2"), periodicAngleTwoSpin);
    periodicGrid->setRowStretch(7, 1);
    tabWidget->addTab(periodicTab, QStringLiteral("Periodic"));

    auto* alternatingTab = Named<QWidget>(nullptr, "alternatingCommandTab");
    auto* altGrid = new QGridLayout(alternatingTab);
    alternatingCmdSendCheckBox = Check(alternatingTab, "alternatingCmdSendCheckBox", "Send Alternating Commands", false);
    altGrid->addWidget(alternatingCmdSendCheckBox, 0, 0, 1, 2);
    alternatingIntervalSpinBox = Spin(alternatingTab, "alternatingIntervalSpinBox", 20, 100000, 4000);
    Row(altGrid, 1, Label(alternatingTab, "Interval Between Commands [ms]"), alternatingIntervalSpinBox);
    alternatingCmdEdit_1 = Named<QLineEdit>(alternatingTab, "alternatingCmdEdit_1");
    alternatingCmdEdit_1->setFrame(false);
    // The text ends in a backslash, r, a backslash and n as four visible characters, not in a
    // carriage return and line feed. _Queue receives it in just that form.
    alternatingCmdEdit_1->setText(QStringLiteral("$AMRL0905R\\r\\n"));
    Row(altGrid, 2, Label(alternatingTab, "Command 1"), alternatingCmdEdit_1);
    alternatingCmdEdit_2 = Named<QLineEdit>(alternatingTab, "alternatingCmdEdit_2");
    alternatingCmdEdit_2->setFrame(false);
    alternatingCmdEdit_2->setText(QStringLiteral("$AMRL0905R\\r\\n"));
    Row(altGrid, 3, Label(alternatingTab, "Command 2"), alternatingCmdEdit_2);
    alternatingCmdFilterCheckBox = Check(alternatingTab, "alternatingCmdFilterCheckBox",
                                         "Filter Alternating Commands From History And Command List", false);
    altGrid->addWidget(alternatingCmdFilterCheckBox, 4, 0, 1, 2);
    altGrid->setRowStretch(5, 1);
    tabWidget->addTab(alternatingTab, QStringLiteral("Alternating"));

    auto* steppingTab = Named<QWidget>(nullptr, "steppingTab");
    auto* stepGrid = new QGridLayout(steppingTab);
    sendSteppingCheckBox = Check(steppingTab, "sendSteppingCheckBox", "Send Stepping Commands", false);
    stepGrid->addWidget(sendSteppingCheckBox, 0, 0);
    pauseSteppingCheckBox = Check(steppingTab, "pauseSteppingCheckBox", "Pause Current Process", false);
    stepGrid->addWidget(pauseSteppingCheckBox, 0, 1);
    backndForthCheckBox = Check(steppingTab, "backndForthCheckBox", "Go back And Forth", true);
    stepGrid->addWidget(backndForthCheckBox, 1, 0);
    steppingUsePanMotor = Check(steppingTab, "steppingUsePanMotor", "Use Pan Motor (tilt default)", false);
    stepGrid->addWidget(steppingUsePanMotor, 1, 1);
    stepWaitSpin = Spin(steppingTab, "stepWaitSpin", 0, 100000, 1000);
    stepWaitSpin->setSuffix(QStringLiteral(" ms"));
    Row(stepGrid, 2, Label(steppingTab, "Wait Between Steps"), stepWaitSpin);
    startAngleSpin = DegreeSpin(steppingTab, "startAngleSpin");
    Row(stepGrid, 3, Label(steppingTab, "Start Angle [deg]"), startAngleSpin);
    stepSizeSpin = DegreeSpin(steppingTab, "stepSizeSpin");
    Row(stepGrid, 4, Label(steppingTab, "Step Size [deg]"), stepSizeSpin);
    noStepsSpin = Spin(steppingTab, "noStepsSpin", 0, 720, 0);
    Row(stepGrid, 5, Label(steppingTab, "Number Of Steps"), noStepsSpin);
    stepGrid->setRowStretch(6, 1);
    tabWidget->addTab(steppingTab, QStringLiteral("Stepping"));

    auto* calculatorTab = Named<QWidget>(nullptr, "calculatorTab");
    auto* calcGrid = new QGridLayout(calculatorTab);
    panAngleLineEdit = Named<QLineEdit>(calculatorTab, "panAngleLineEdit");
    panAngleLineEdit->setFixedWidth(100);
    tiltAngleLineEdit = Named<QLineEdit>(calculatorTab, "tiltAngleLineEdit");
    tiltAngleLineEdit->setFixedWidth(100);
    panCmdLineEdit = Named<QLineEdit>(calculatorTab, "panCmdLineEdit");
    tiltCmdLineEdit = Named<QLineEdit>(calculatorTab, "tiltCmdLineEdit");
    calcGrid->addWidget(Label(calculatorTab, "Pan Angle"), 0, 0);
    calcGrid->addWidget(panAngleLineEdit, 0, 1);
    calcGrid->addWidget(Label(calculatorTab, "Pan Cmd"), 0, 2);
    calcGrid->addWidget(panCmdLineEdit, 0, 3);
    calcGrid->addWidget(Label(calculatorTab, "Tilt Angle"), 1, 0);
    calcGrid->addWidget(tiltAngleLineEdit, 1, 1);
    calcGrid->addWidget(Label(calculatorTab, "Tilt Cmd"), 1, 2);
    calcGrid->addWidget(tiltCmdLineEdit, 1, 3);
    calcGrid->setRowStretch(2, 1);
    tabWidget->addTab(calculatorTab, QStringLiteral("Calculator"));

    auto* xTab = Named<QWidget>(nullptr, "xTab");
    auto* xGrid = new QGridLayout(xTab);
    commandWaitBetweenSpin = Spin(xTab, "commandWaitBetweenSpin", 0, 10000, 0);
    Row(xGrid, 0, Label(xTab, "Wait between commands [ms]"), commandWaitBetweenSpin);
    debugLoggingCheck = Check(xTab, "debugLoggingCheck", "", false);
    Row(xGrid, 1, Label(xTab, "Enable debug logging"), debugLoggingCheck);
    xGrid->setRowStretch(2, 1);
    tabWidget->addTab(xTab, QStringLiteral("X"));
    // Index 3 is the Stepping page, counting from 0 in the order of the addTab calls; a page added
    // before it would shift the number.
    tabWidget->setCurrentIndex(3);
    right->addWidget(tabWidget, 1);
    middle->addLayout(right, 3);
    top->addLayout(middle, 1);

    auto* basic = new QGridLayout();
    basic->addWidget(Label(w, "Basic Controls:"), 0, 0, 1, 2);
    tiltBrakeCheckBox = Check(w, "tiltBrakeCheckBox", "Tilt Brake", false);
    panBrakeCheckBox = Check(w, "panBrakeCheckBox", "Pan Brake", false);
    basic->addWidget(tiltBrakeCheckBox, 1, 0);
    basic->addWidget(panBrakeCheckBox, 2, 0);
    panSpeedCombo = Named<QComboBox>(w, "panSpeedCombo");
    tiltSpeedCombo = Named<QComboBox>(w, "tiltSpeedCombo");
    basic->addWidget(Label(w, "Pan speed:"), 1, 1);
    basic->addWidget(panSpeedCombo, 1, 2);
    basic->addWidget(Label(w, "Tilt speed:"), 2, 1);
    basic->addWidget(tiltSpeedCombo, 2, 2);
    stopMotionButton = Button(w, "stopMotionButton", "E Stop");
    leftIncrementButton = Button(w, "leftIncrementButton", "Left");
    rightIncrementButton = Button(w, "rightIncrementButton", "Right");
    upIncrementButton = Button(w, "upIncrementButton", "Up");
    downIncrementButton = Button(w, "downIncrementButton", "Down");
    basic->addWidget(upIncrementButton, 0, 4);
    basic->addWidget(leftIncrementButton, 1, 3);
    basic->addWidget(stopMotionButton, 1, 4);
    basic->addWidget(rightIncrementButton, 1, 5);
    basic->addWidget(downIncrementButton, 2, 4);
    top->addLayout(basic);

    auto* absolute = new QGridLayout();
    absolute->addWidget(Label(w, "Absolute Position Control:"), 0, 0, 1, 2);
    panPositionDoubleSpinBox = DegreeSpin(w, "panPositionDoubleSpinBox");
    // The value is reported when the entry is finished, not at each key. Otherwise typing 90 would
    // first queue a move to 9 degrees.
    panPositionDoubleSpinBox->setKeyboardTracking(false);
    tiltPositionDoubleSpinBox = DegreeSpin(w, "tiltPositionDoubleSpinBox");
    tiltPositionDoubleSpinBox->setKeyboardTracking(false);
    absolute->addWidget(Label(w, "Set Pan Position Deg"), 1, 0);
    absolute->addWidget(panPositionDoubleSpinBox, 1, 1);
    absolute->addWidget(Label(w, "Set Tilt Position Deg"), 1, 2);
    absolute->addWidget(tiltPositionDoubleSpinBox, 1, 3);
    homeButton = Button(w, "homeButton", "Home");
    absolute->addWidget(homeButton, 1, 4);
    top->addLayout(absolute);
    tool_window::AddCloseButton(w, top)->setStyleSheet(grey);

    // Frameless lines and unticked boxes would vanish on the black background.
    const QString underline = QStringLiteral("border: none; border-bottom: 1px solid grey;");
    for (QLineEdit* e : {commandEdit, alternatingCmdEdit_1, alternatingCmdEdit_2}) e->setStyleSheet(underline);
    // The search reaches the boxes on the tab pages too, as the pages have joined the window by
    // now. A box created after this loop would miss the border.
    for (QCheckBox* c : w->findChildren<QCheckBox*>())
        c->setStyleSheet(QStringLiteral("QCheckBox::indicator:unchecked { border: 1px solid #CCCCCC; }"));
    for (QPushButton* b : {reloadButton, connectButton, sendButton, stopMotionButton, leftIncrementButton,
                           rightIncrementButton, upIncrementButton, downIncrementButton, homeButton})
        b->setStyleSheet(grey);

    // The lists hold whole history lines such as "Parsed to mean: PanAngle=-179.999"; the window
    // grows to hold them beside the tabs.
    const int listWidth =
        repliesListView->fontMetrics().horizontalAdvance(QStringLiteral("Parsed to mean: PanAngle=-179.999")) +
        2 * repliesListView->frameWidth() + w->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    for (QListView* list : {sentCommandsListView, repliesListView}) {
        list->setMinimumWidth(listWidth);
        list->setStyleSheet(QStringLiteral("QListView { border: 1px solid grey; }"));
    }
    // Read after the lists got their minimum width; taken earlier, the size would leave that width
    // out and the lists would be squeezed.
    const QSize least = top->totalMinimumSize();
    // Its lists take the height the window has: within a 1280 x 720 screen with a frame.
    w->setMinimumSize(std::max(680, least.width()), std::max(560, least.height()));
    // Opens at the least width, and at 640 pixels of height unless the content needs more.
    w->resize(w->minimumWidth(), std::max(w->minimumHeight(), 640));
}

// ---------------------------------------------------------------- construction

void RotatorTerminal::SetPortLister(std::function<QStringList()> lister)
{
    // The new function serves searches that start from now on; one already running keeps the copy
    // it took. An empty function brings back the system's own list.
    std::lock_guard<std::mutex> lock(g_listerMutex);
    g_portLister = std::move(lister);
}

// The SS109 formatter is a starting choice that SetUpSerial replaces when the calibration names
// another known unit. The batch learns its owner before the parser's signals are connected, since
// Add queues no flush without one. Settings are loaded while no slot is connected, so restoring a
// value starts nothing.
RotatorTerminal::RotatorTerminal(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      m_ui(std::make_unique<RotatorTerminalForm>()),
      m_serial(std::make_unique<Serial>()),
      m_sentCommands(new QStringListModel(this)),
      m_history(new QStringListModel(this)),
      m_pollTimer(new QTimer(this)),
      m_alternatingTimer(new QTimer(this)),
      m_steppingTimer(new QTimer(this)),
      m_helper(std::make_shared<SidusCommandHelper>()),
      m_formatter(std::make_unique<SidusSS109CommandFormatter>(m_helper)),
      m_replies(std::make_shared<ReplyBatch>())
{
    m_replies->owner = this;
    m_ui->SetupUi(this);
    tool_window::Manage(this);
    LoadSettings();
    ConnectSignals();
    ShowUnitInfo();
}

// The order matters: replies are cut off first, the settings are saved while the boxes still show
// the user's choice, then the modes are stopped and the link is closed. The widgets live until the
// QWidget base is destroyed, so the slots that run here can still use them.
RotatorTerminal::~RotatorTerminal()
{
    {
        // The serial thread posts no more flushes to this window.
        std::lock_guard<std::mutex> lock(m_replies->mutex);
        // Add tests the owner under the same mutex, so it either queued its flush before this, and
        // Qt drops that with the window, or finds null and queues none. The batch itself lives on
        // in the parser's connections, which share it.
        m_replies->owner = nullptr;
    }
    // Saved first, so the modes' boxes are stored as the user left them.
    SaveSettings();
    // Stopping after the save keeps the poll box from being stored as unticked.
    _DisableAllAuto();
    m_serial->Disconnect();
    // A port search still running will not deliver its result to a window that is gone, so the
    // wait cursors it would have taken back are restored here.
    for (; m_waitCursors > 0; --m_waitCursors) QApplication::restoreOverrideCursor();
}

// Closing only hides the window: the event is refused, the link stays as it is and a running mode
// goes on sending. The button of the panel brings the same window back.
void RotatorTerminal::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

SettingsPtr RotatorTerminal::OpenTerminalSettings() const { return OpenSettings(QStringLiteral("rotor_terminal")); }

// The present value of each control serves as the default, so a key that is absent leaves what
// SetupUi put there. The spin boxes clamp what they are given: a stored sample interval of 5
// becomes 20.
void RotatorTerminal::LoadSettings()
{
    SettingsPtr s = OpenTerminalSettings();
    RotatorTerminalForm& ui = *m_ui;
    ui.pollForAnglesCheckBox->setChecked(
        s->value(QStringLiteral("auto_angle_poll/poll_for_angles"), ui.pollForAnglesCheckBox->isChecked()).toBool());
    ui.angleSampleTimeSpin->setValue(
        s->value(QStringLiteral("auto_angle_poll/sample_interval_ms"), ui.angleSampleTimeSpin->value()).toInt());
    ui.panPollCheckBox->setChecked(
        s->value(QStringLiteral("auto_angle_poll/poll_pan"), ui.panPollCheckBox->isChecked()).toBool());
    ui.tiltPollCheckBox->setChecked(
        s->value(QStringLiteral("auto_angle_poll/poll_tilt"), ui.tiltPollCheckBox->isChecked()).toBool());
    ui.periodicAngleOneSpin->setValue(
        s->value(QStringLiteral("periodic_cmds/angle_1"), ui.periodicAngleOneSpin->value()).toDouble());
    ui.periodicAngleTwoSpin->setValue(
        s->value(QStringLiteral("periodic_cmds/angle_2"), ui.periodicAngleTwoSpin->value()).toDouble());
    ui.periodicUsePanCheckBox->setChecked(
        s->value(QStringLiteral("periodic_cmds/use_pan"), ui.periodicUsePanCheckBox->isChecked()).toBool());
    ui.filterPeriodicCheckBox->setChecked(
        s->value(QStringLiteral("periodic_cmds/filter_from_hist"), ui.filterPeriodicCheckBox->isChecked()).toBool());
    ui.alternatingCmdEdit_1->setText(
        s->value(QStringLiteral("alternating_cmds/cmd_1"), ui.alternatingCmdEdit_1->text()).toString());
    ui.alternatingCmdEdit_2->setText(
        s->value(QStringLiteral("alternating_cmds/cmd_2"), ui.alternatingCmdEdit_2->text()).toString());
    ui.alternatingIntervalSpinBox->setValue(
        s->value(QStringLiteral("alternating_cmds/interval_ms"), ui.alternatingIntervalSpinBox->value()).toInt());
    ui.startAngleSpin->setValue(s->value(QStringLiteral("stepping_cmds/start_angle"), ui.startAngleSpin->value()).toDouble());
    ui.stepSizeSpin->setValue(s->value(QStringLiteral("stepping_cmds/angle_step"), ui.stepSizeSpin->value()).toDouble());
    ui.noStepsSpin->setValue(s->value(QStringLiteral("stepping_cmds/num_steps"), ui.noStepsSpin->value()).toInt());
    ui.stepWaitSpin->setValue(s->value(QStringLiteral("stepping_cmds/wait"), ui.stepWaitSpin->value()).toInt());
    ui.steppingUsePanMotor->setChecked(
        s->value(QStringLiteral("stepping_cmds/use_pan"), ui.steppingUsePanMotor->isChecked()).toBool());
    ui.backndForthCheckBox->setChecked(
        s->value(QStringLiteral("stepping_cmds/back_and_forth"), ui.backndForthCheckBox->isChecked()).toBool());

    // The sent commands: the list value, then any entries stored one key each.
    s->beginGroup(kSentGroup);
    QStringList sent = s->value(kSentListKey).toStringList();
    // In the one-key form the key name is the command itself. The list's own key is skipped
    // whatever its case, as the store may change it, and a command found in both forms is taken
    // once.
    for (const QString& key : s->childKeys())
        if (key.compare(kSentListKey, Qt::CaseInsensitive) != 0 && !sent.contains(key)) sent << key;
    s->endGroup();
    // Empty entries go before the length is cut, so they take no place among the newest 100.
    sent.removeAll(QString());
    while (sent.size() > kListLimit) sent.removeFirst();
    m_sentCommands->setStringList(sent);
}

// The start boxes of the alternating, stepping and periodic modes are not stored, so a new window
// does not begin with one of them ticked. Their angles, texts and intervals are.
void RotatorTerminal::SaveSettings()
{
    SettingsPtr s = OpenTerminalSettings();
    const RotatorTerminalForm& ui = *m_ui;
    s->setValue(QStringLiteral("x/wait_between"), ui.commandWaitBetweenSpin->value());
    s->setValue(QStringLiteral("x/enable_debug_log"), ui.debugLoggingCheck->isChecked());
    s->setValue(QStringLiteral("auto_angle_poll/poll_for_angles"), ui.pollForAnglesCheckBox->isChecked());
    s->setValue(QStringLiteral("auto_angle_poll/sample_interval_ms"), ui.angleSampleTimeSpin->value());
    s->setValue(QStringLiteral("auto_angle_poll/poll_pan"), ui.panPollCheckBox->isChecked());
    s->setValue(QStringLiteral("auto_angle_poll/poll_tilt"), ui.tiltPollCheckBox->isChecked());
    s->setValue(QStringLiteral("periodic_cmds/angle_1"), ui.periodicAngleOneSpin->value());
    s->setValue(QStringLiteral("periodic_cmds/angle_2"), ui.periodicAngleTwoSpin->value());
    s->setValue(QStringLiteral("periodic_cmds/use_pan"), ui.periodicUsePanCheckBox->isChecked());
    s->setValue(QStringLiteral("periodic_cmds/filter_from_hist"), ui.filterPeriodicCheckBox->isChecked());
    s->setValue(QStringLiteral("alternating_cmds/cmd_1"), ui.alternatingCmdEdit_1->text());
    s->setValue(QStringLiteral("alternating_cmds/cmd_2"), ui.alternatingCmdEdit_2->text());
    s->setValue(QStringLiteral("alternating_cmds/interval_ms"), ui.alternatingIntervalSpinBox->value());
    s->setValue(QStringLiteral("alternating_cmds/filter_from_hist"), ui.alternatingCmdFilterCheckBox->isChecked());
    s->setValue(QStringLiteral("stepping_cmds/start_angle"), ui.startAngleSpin->value());
    s->setValue(QStringLiteral("stepping_cmds/angle_step"), ui.stepSizeSpin->value());
    s->setValue(QStringLiteral("stepping_cmds/num_steps"), ui.noStepsSpin->value());
    s->setValue(QStringLiteral("stepping_cmds/wait"), ui.stepWaitSpin->value());
    s->setValue(QStringLiteral("stepping_cmds/use_pan"), ui.steppingUsePanMotor->isChecked());
    s->setValue(QStringLiteral("stepping_cmds/back_and_forth"), ui.backndForthCheckBox->isChecked());
    QStringList sent = m_sentCommands->stringList();
    sent.removeAll(QString());
    // Clearing the whole group also drops the entries stored one key each; LoadSettings has
    // already merged them into the list written next.
    s->remove(kSentGroup);
    s->setValue(kSentGroup + QLatin1Char('/') + kSentListKey, sent);
    // QSettings may hold changes back, so they are written out before the status is asked; earlier
    // it could not tell of a failed write.
    s->sync();
    if (s->status() != QSettings::NoError) RotatorTerminalLog().error("Could not write the rotor terminal's settings");
}

// Runs once, after LoadSettings. The list views get their models here, and the five SetUp methods
// follow for the parts with wiring of their own.
void RotatorTerminal::ConnectSignals()
{
    RotatorTerminalForm& ui = *m_ui;
    ui.sentCommandsListView->setModel(m_sentCommands);
    ui.repliesListView->setModel(m_history);
    connect(ui.reloadButton, &QPushButton::clicked, this, &RotatorTerminal::_OnReloadPorts);
    // Connected before SetUpSerial starts the first search, so its result finds a receiver.
    connect(this, &RotatorTerminal::PortsReady, this, &RotatorTerminal::_OnPortsReady, Qt::QueuedConnection);
    connect(ui.sendButton, &QPushButton::clicked, this, &RotatorTerminal::_SendCommand);
    connect(ui.commandEdit, &QLineEdit::returnPressed, this, &RotatorTerminal::_SendCommand);
    connect(ui.sentCommandsListView, &QListView::doubleClicked, this, &RotatorTerminal::_restoreCommandFromHistory);
    // Every command the window sends joins the Sent Commands List.
    connect(this, &RotatorTerminal::SendCmd, this, &RotatorTerminal::_AppendSentCommands);
    connect(ui.pollForAnglesCheckBox, &QCheckBox::toggled, this, &RotatorTerminal::_AutoSamplingCheckBoxChanged);
    connect(ui.alternatingCmdSendCheckBox, &QCheckBox::stateChanged, this,
            &RotatorTerminal::_AlternatingCmdCheckBoxChanged);
    connect(ui.sendSteppingCheckBox, &QCheckBox::stateChanged, this, &RotatorTerminal::_SteppingCmdsCheckBoxChanged);
    connect(ui.pauseSteppingCheckBox, &QCheckBox::stateChanged, this, &RotatorTerminal::_PauseSteppingCheckBoxChanged);
    connect(ui.sendPeriodicCheckBox, &QCheckBox::toggled, this, &RotatorTerminal::_SendPeriodicCheckBoxChanged);
    connect(ui.panPositionDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &RotatorTerminal::_SetPanAngleDeg);
    connect(ui.tiltPositionDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &RotatorTerminal::_SetTiltAngleDeg);
    SetUpSerial();
    SetUpCalculator();
    SetUpBasicControls();
    SetUpPolling();
    SetUpPeriodic();
}

void RotatorTerminal::SetUpSerial()
{
    RotatorTerminalForm& ui = *m_ui;
    // The search at startup shows no wait cursor, since the user did not ask for it.
    ReloadPorts(false);
    // The port name follows the box, whether the user or _OnPortsReady changes it. Clearing the
    // box reports index -1, whose text is empty, so the name is empty until ports are filled in.
    connect(ui.comPortCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_serial->SetPortName(m_ui->comPortCombo->itemText(index)); });
    connect(ui.connectButton, &QPushButton::clicked, m_serial.get(), &Serial::ConnectSerial);
    connect(m_serial.get(), &Serial::ConnectionChanged, this, &RotatorTerminal::_ConnectionChanged);
    connect(m_serial.get(), &Serial::BandLoad, this, &RotatorTerminal::_OnLoadReport);
    // A port that does not open is shown in the history.
    connect(m_serial.get(), &Serial::ErrorMessage, this, &RotatorTerminal::_OnSerialErrorMessage);

    // Parser and formatter are changed as a pair, as commands and replies must be of the same
    // unit. For another type, such as the default "Unknown", the link keeps the parser it came
    // with and the formatter stays the SS109 one.
    const QString type = m_helper->GetRotatorType();
    if (type == QLatin1String("SS350")) {
        m_serial->SetParser(std::make_shared<SidusSS350Parser>());
        m_formatter = std::make_unique<SidusSS350CommandFormatter>(m_helper);
    } else if (type == QLatin1String("SS109")) {
        m_serial->SetParser(std::make_shared<SidusSS109Parser>());
        m_formatter = std::make_unique<SidusSS109CommandFormatter>(m_helper);
    }
    // Fetched after the choice above: connected earlier, the slots would hang on a parser that
    // SetParser has since replaced.
    ICommunicationParser* parser = m_serial->GetParser().get();
    // Reply lines come from the serial thread, one signal each: they are gathered there and reach
    // the history in batches, one queued flush at a time, so a burst cannot flood the window.
    const std::shared_ptr<ReplyBatch> batch = m_replies;
    // The direct connection runs the lambda on the thread that emits. It therefore captures the
    // batch and no window, and touches no widget; the batch has its own mutex.
    connect(parser, &ICommunicationParser::SuccessfulParse, this,
            [batch](QString context, QString data, QString message) {
                batch->Add({QStringLiteral("Sent: ") + context, QStringLiteral("Received ") + data,
                            QStringLiteral("Parsed to mean: ") + message});
            },
            Qt::DirectConnection);
    connect(parser, &ICommunicationParser::UnSuccessFulParse, this,
            [batch](QString context, QString data) {
                batch->Add({QStringLiteral("Sent: ") + context, QStringLiteral("Could not parse: ") + data});
            },
            Qt::DirectConnection);
    // The same two rows as for a failed parse, with a wording that tells the two apart in the
    // history.
    connect(parser, &ICommunicationParser::UnfinishedParse, this,
            [batch](QString context, QString data) {
                batch->Add({QStringLiteral("Sent: ") + context, QStringLiteral("Could not split: ") + data});
            },
            Qt::DirectConnection);
    // Queued, because the slot writes to labels and may send the next periodic move, both of which
    // belong on the GUI thread.
    connect(parser, &ICommunicationParser::ParsedValue, this, &RotatorTerminal::_OnParsedValue, Qt::QueuedConnection);

    connect(ui.debugLoggingCheck, &QCheckBox::stateChanged, this, [this](int) {
        // One box switches the extra logging of the link and of the parser in use at that moment.
        const bool debug = m_ui->debugLoggingCheck->isChecked();
        m_serial->SetVerbose(debug);
        m_serial->GetParser()->SetDebug(debug);
    });

    SettingsPtr s = OpenTerminalSettings();
    // A refused value (logged) gives the default: no time-out shorter than one read wait, no
    // command re-sent for ever, no queue without end.
    const int timeout = int(BoundedInteger(*s, QStringLiteral("communication/read_timeout"), 70, 10, 60000));
    const int retries = int(BoundedInteger(*s, QStringLiteral("communication/send_retries"), 30, 0, 100));
    const int maxQueue = int(BoundedInteger(*s, QStringLiteral("communication/max_queue"), 15, 1, 1000));
    // Writing the values back puts the three keys into the store even when they were absent, where
    // they can be found and edited, and replaces a refused value by the default in use.
    s->setValue(QStringLiteral("communication/read_timeout"), timeout);
    s->setValue(QStringLiteral("communication/send_retries"), retries);
    s->setValue(QStringLiteral("communication/max_queue"), maxQueue);
    m_serial->replyTimeoutMs = timeout;
    m_serial->retryLimit = retries;
    m_serial->overflowThreshold = maxQueue;
}

// The return key converts in the direction of the field it was pressed in. Filling the partner
// field by setText emits no returnPressed, so the two do not call each other in a circle.
void RotatorTerminal::SetUpCalculator()
{
    RotatorTerminalForm& ui = *m_ui;
    connect(ui.panAngleLineEdit, &QLineEdit::returnPressed, this, &RotatorTerminal::_CalculatePanCmdFromAngle);
    connect(ui.panCmdLineEdit, &QLineEdit::returnPressed, this, &RotatorTerminal::_CalculatePanAngleFromCmd);
    connect(ui.tiltAngleLineEdit, &QLineEdit::returnPressed, this, &RotatorTerminal::_CalculateTiltCmdFromAngle);
    connect(ui.tiltCmdLineEdit, &QLineEdit::returnPressed, this, &RotatorTerminal::_CalculateTiltAngleFromCmd);
}

void RotatorTerminal::SetUpBasicControls()
{
    RotatorTerminalForm& ui = *m_ui;
    // The speed is stored as item data beside its text, and the slots read the data. The shown
    // text could change without changing the command.
    for (int speed = 1; speed <= 9; ++speed) {
        ui.panSpeedCombo->addItem(QString::number(speed), speed);
        ui.tiltSpeedCombo->addItem(QString::number(speed), speed);
    }
    // activated reports a choice by the user, not a change made by code, so filling the boxes
    // queues no speed command.
    connect(ui.tiltSpeedCombo, QOverload<int>::of(&QComboBox::activated), this,
            &RotatorTerminal::_OnTiltMotorSpeedChange);
    connect(ui.panSpeedCombo, QOverload<int>::of(&QComboBox::activated), this,
            &RotatorTerminal::_OnPanMotorSpeedChange);
    connect(ui.panBrakeCheckBox, &QCheckBox::toggled, this, &RotatorTerminal::_EnablePanMotorBrake);
    connect(ui.tiltBrakeCheckBox, &QCheckBox::toggled, this, &RotatorTerminal::_EnableTiltMotorBrake);
    // The arrow buttons move while held: pressing starts a jog and releasing stops that axis. Left
    // and right belong to pan, up and down to tilt.
    connect(ui.leftIncrementButton, &QPushButton::pressed, this, &RotatorTerminal::_OnMoveLeftPreessed);
    connect(ui.leftIncrementButton, &QPushButton::released, this, &RotatorTerminal::_StopPan);
    connect(ui.rightIncrementButton, &QPushButton::pressed, this, &RotatorTerminal::_OnMoveRightPressed);
    connect(ui.rightIncrementButton, &QPushButton::released, this, &RotatorTerminal::_StopPan);
    connect(ui.upIncrementButton, &QPushButton::pressed, this, &RotatorTerminal::_OnMoveUpPressed);
    connect(ui.upIncrementButton, &QPushButton::released, this, &RotatorTerminal::_StopTilt);
    connect(ui.downIncrementButton, &QPushButton::pressed, this, &RotatorTerminal::_OnMoveDownPressed);
    connect(ui.downIncrementButton, &QPushButton::released, this, &RotatorTerminal::_StopTilt);
    connect(ui.stopMotionButton, &QPushButton::released, this, &RotatorTerminal::_OnStopPressed);
    connect(ui.homeButton, &QPushButton::clicked, this, &RotatorTerminal::_Home);
}

// The poll and periodic modes connect their timer or signal when they start.
void RotatorTerminal::SetUpPolling() {}
void RotatorTerminal::SetUpPeriodic() {}

// The place numbers follow the arguments, not the order in the text, and the degree sign fills
// both places marked 4. The default calibration gives "type: Unknown; Inputsteps/degree=11.375 ;
// Pan Motor 0°@4095 ; Tilt Motor 0°@4095".
void RotatorTerminal::ShowUnitInfo()
{
    m_ui->sidusDefaultsLabel->setText(
        QStringLiteral("type: %5; Inputsteps/degree=%1 ; Pan Motor 0%4@%2 ; Tilt Motor 0%4@%3")
            .arg(m_helper->GetCmdPerDeg(), 5, 'f', 3, QChar(0x2002))
            .arg(m_helper->GetPanZero())
            .arg(m_helper->GetTiltZero())
            .arg(QChar(0x00B0))
            .arg(m_helper->GetRotatorType()));
}

// The search runs on a pool thread, because asking the system for its ports can take long enough
// to freeze the window. The result comes back through PortsReady to _OnPortsReady.
void RotatorTerminal::ReloadPorts(bool waitCursor)
{
    if (waitCursor) {
        // Override cursors form a stack in Qt, so each one pushed needs its own restore; the
        // counter remembers how many this window still owes.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_waitCursors;
    }
    // The guarded pointer turns null when the window is destroyed. The pool thread just carries it
    // along, and it is tested on the GUI thread, where the window cannot vanish between the test
    // and the signal.
    QPointer<RotatorTerminal> self(this);
    QThreadPool::globalInstance()->start([self] {
        const QStringList ports = ListPorts();
        // Delivered on the GUI thread, where the window is known to be alive or gone.
        QMetaObject::invokeMethod(
            qApp, [self, ports] { if (self) emit self->PortsReady(ports); }, Qt::QueuedConnection);
    });
}

// Called when a connection comes up, so the stored name is that of a port that opened, not one
// merely picked in the box.
void RotatorTerminal::SaveComPort()
{
    OpenTerminalSettings()->setValue(QStringLiteral("communication/comport"), m_serial->GetPortName());
}

// ---------------------------------------------------------------- sending

bool RotatorTerminal::_Overflow() const { return m_serial->IsOverflow(); }
bool RotatorTerminal::_LinkUp() const { return m_serial->IsConnected(); }

// Commands typed, clicked or sent by a mode all pass through here. One that is refused or not
// queued leaves a "Not sent" row in the history; one that is queued is announced by SendCmd, which
// adds it to the Sent Commands List.
void RotatorTerminal::_Queue(const QString& command)
{
    // Tested before Send, so a command the unit does not support does not reach the link.
    if (IsUnsupportedSidusCommand(command)) {
        _AppendCommandHistory(QStringLiteral("Not sent: ") + command);
        return;
    }
    // A command the link does not queue (it is down) is not listed as sent.
    if (m_serial->Send(command) <= 0) {
        _AppendCommandHistory(QStringLiteral("Not sent: ") + command);
        return;
    }
    emit SendCmd(command);
}

// The text goes out as it stands in the field, and the field keeps it, so it can be sent again or
// altered.
void RotatorTerminal::_SendCommand() { _Queue(m_ui->commandEdit->text()); }
// Throughout the window motor 0 is pan and motor 1 is tilt. Left and down are the backward
// directions, right and up the forward ones.
void RotatorTerminal::_OnMoveLeftPreessed() { _Queue(m_formatter->JogBackward(0)); }
void RotatorTerminal::_OnMoveRightPressed() { _Queue(m_formatter->JogForward(0)); }
void RotatorTerminal::_OnMoveUpPressed() { _Queue(m_formatter->JogForward(1)); }
void RotatorTerminal::_OnMoveDownPressed() { _Queue(m_formatter->JogBackward(1)); }

// The query is queued behind the stop, so the label gets an angle for the stopped motor even when
// polling is off.
void RotatorTerminal::_StopPan()
{
    _Queue(m_formatter->Stop(0));
    _Queue(m_formatter->QueryAngle(0));
}

void RotatorTerminal::_StopTilt()
{
    _Queue(m_formatter->Stop(1));
    _Queue(m_formatter->QueryAngle(1));
}

// The moving modes are switched off first; otherwise their next tick or angle could queue a fresh
// move behind the two stops. Angle polling goes on, as it moves nothing.
void RotatorTerminal::_OnStopPressed()
{
    _DisengageAutoMotion();
    _StopPan();
    _StopTilt();
}

// Tilt is sent home before pan, as two separate commands in the queue.
void RotatorTerminal::_Home()
{
    _Queue(m_formatter->Home(1));
    _Queue(m_formatter->Home(0));
}

void RotatorTerminal::_OnPanMotorSpeedChange(int index)
{
    // The item data is the speed from 1 to 9, whereas the index counts from 0: index 4 stands for
    // speed 5.
    _Queue(m_formatter->SetSpeed(0, m_ui->panSpeedCombo->itemData(index).toInt()));
}

void RotatorTerminal::_OnTiltMotorSpeedChange(int index)
{
    _Queue(m_formatter->SetSpeed(1, m_ui->tiltSpeedCombo->itemData(index).toInt()));
}

// Ticked engages the brake and unticked releases it. The box shows what was asked for; no reply
// sets it.
void RotatorTerminal::_EnablePanMotorBrake(bool enable)
{
    _Queue(enable ? m_formatter->EngageBrake(0) : m_formatter->ReleaseBrake(0));
}

void RotatorTerminal::_EnableTiltMotorBrake(bool enable)
{
    _Queue(enable ? m_formatter->EngageBrake(1) : m_formatter->ReleaseBrake(1));
}

// Reached through the position box, whose value is already rounded to a tenth and held within -360
// to 360.
void RotatorTerminal::_SetPanAngleDeg(double panAngleDeg) { _Queue(m_formatter->MoveToAngle(0, panAngleDeg)); }
void RotatorTerminal::_SetTiltAngleDeg(double tiltAngleDeg) { _Queue(m_formatter->MoveToAngle(1, tiltAngleDeg)); }

// ---------------------------------------------------------------- replies and lists

void RotatorTerminal::_OnSerialErrorMessage(QString msg) { _AppendCommandHistory(msg); }

void RotatorTerminal::_OnSerialError()
{
    _DisableAllAuto();
    _AppendCommandHistory(QStringLiteral("# Serial overload: Shutting down"));
}

// The angle is stored in full and rounded for the label alone, so the periodic mode compares the
// exact value. _NewAngles comes after the store, because its slot reads the members.
void RotatorTerminal::_OnParsedValue(QString hint, QVariant value)
{
    if (hint == QLatin1String("TiltAngle")) {
        m_tiltAngle = value.toDouble();
        m_ui->tiltAngleLabel->setText(AngleText(m_tiltAngle));
    } else if (hint == QLatin1String("PanAngle")) {
        m_panAngle = value.toDouble();
        m_ui->panAngleLabel->setText(AngleText(m_panAngle));
    } else {
        // Other values, such as the speeds of the SS350, have no label here and must not wake the
        // periodic mode.
        return;
    }
    emit _NewAngles();
}

// Called on the thread that parses. The rows of one reply go in under a single lock, so they stay
// together. A burst of 60 replies with 3 rows each makes 180 rows: the oldest 80 are dropped, 100
// wait, and one flush brings them over.
void RotatorTerminal::ReplyBatch::Add(std::initializer_list<QString> rows)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const QString& row : rows) lines.push_back(row);
    // The history keeps no more rows than this: older ones would be dropped at once.
    while (lines.size() > size_t(kListLimit)) lines.pop_front();
    // While a flush is queued it will take these rows as well, so no second one is needed.
    if (flushQueued || !owner) return;
    flushQueued = true;
    RotatorTerminal* terminal = owner;
    // Queued while the mutex is held: the destructor has to wait for it before it clears the
    // owner, so the pointer is still good here.
    QMetaObject::invokeMethod(terminal, [terminal] { terminal->_FlushReplies(); }, Qt::QueuedConnection);
}

// Runs on the GUI thread. The rows are swapped out under the lock and shown after it, so the
// serial thread waits for the swap and not for the redraw.
void RotatorTerminal::_FlushReplies()
{
    std::deque<QString> lines;
    {
        std::lock_guard<std::mutex> lock(m_replies->mutex);
        lines.swap(m_replies->lines);
        // Cleared together with the swap: a row added right after it then queues a flush of its
        // own and is not left behind.
        m_replies->flushQueued = false;
    }
    // Nothing is left when _AppendCommandHistory emptied the batch ahead of the queued flush.
    if (lines.empty()) return;
    QStringList rows = m_history->stringList();
    for (QString& line : lines) rows.append(std::move(line));
    // 130 rows lose the first 30. The model is then set once for the whole batch, which spares the
    // view one update per row.
    if (rows.size() > kListLimit) rows.erase(rows.begin(), rows.end() - kListLimit);
    m_history->setStringList(rows);
    m_ui->repliesListView->scrollToBottom();
}

// For rows that start on the GUI thread, such as errors and commands not sent. Emptying the batch
// first keeps the history in the order of events.
void RotatorTerminal::_AppendCommandHistory(QString cmd)
{
    _FlushReplies();  // the replies gathered so far come first
    const int row = m_history->rowCount();
    m_history->insertRows(row, 1);
    m_history->setData(m_history->index(row), cmd);
    if (m_history->rowCount() > kListLimit) m_history->removeRows(0, m_history->rowCount() - kListLimit);
    m_ui->repliesListView->scrollToBottom();
}

// A command already in the list is not added again, so polling puts one row per query there and
// not one per tick. The order is therefore that of the first sending.
void RotatorTerminal::_AppendSentCommands(QString cmd)
{
    if (!m_sentCommands->stringList().contains(cmd)) {
        const int row = m_sentCommands->rowCount();
        m_sentCommands->insertRows(row, 1);
        m_sentCommands->setData(m_sentCommands->index(row), cmd);
        if (m_sentCommands->rowCount() > kListLimit)
            m_sentCommands->removeRows(0, m_sentCommands->rowCount() - kListLimit);
    }
    m_ui->sentCommandsListView->scrollToBottom();
}

// A double click copies the command into the edit field without sending it, so it can be changed
// first.
void RotatorTerminal::_restoreCommandFromHistory(QModelIndex index)
{
    m_ui->commandEdit->setText(m_sentCommands->data(m_sentCommands->index(index.row()), Qt::DisplayRole).toString());
}

// The user asked for this search, so the wait cursor shows until the list arrives.
void RotatorTerminal::_OnReloadPorts() { ReloadPorts(true); }

// Fills the box anew and returns to the port of the last connection when it is still present.
void RotatorTerminal::_OnPortsReady(QStringList ports)
{
    const QString stored = OpenTerminalSettings()->value(QStringLiteral("communication/comport")).toString();
    // At zero no cursor was pushed, as with the search at startup, and restoring one would take
    // away a cursor set elsewhere.
    if (m_waitCursors > 0) {
        --m_waitCursors;
        QApplication::restoreOverrideCursor();
    }
    m_ui->comPortCombo->clear();
    // Filling the empty box selects its first entry, which already becomes the port name through
    // the box's signal.
    m_ui->comPortCombo->insertItems(0, ports);
    // The index is -1 when the stored port is gone; the first port in the list then stays
    // selected.
    const int index = m_ui->comPortCombo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!stored.isEmpty() && index >= 0) m_ui->comPortCombo->setCurrentIndex(index);
}

// Keeps the button's text in step with the link and passes the news on under the window's own
// signal, to which the panel listens.
void RotatorTerminal::_ConnectionChanged(bool connected)
{
    if (connected) {
        m_ui->connectButton->setText(QStringLiteral("Disconnect"));
        SaveComPort();
    } else {
        m_ui->connectButton->setText(QStringLiteral("Connect"));
        // Polling cannot go on without a link. Unticking the box runs RunAnglePolling(false),
        // which stops the timer and frees the interval box.
        m_ui->pollForAnglesCheckBox->setChecked(false);
    }
    emit ConnectionChanged(connected);
}

void RotatorTerminal::_OnLoadReport(double load, int queueDepth)
{
    m_ui->loadLabel->setText(QStringLiteral("Serial bus load: %1 %   QueueDepth: %2").arg(load).arg(queueDepth));
}

// ---------------------------------------------------------------- calculator

void RotatorTerminal::_CalculatePanCmdFromAngle()
{
    m_ui->panCmdLineEdit->setText(QString::number(m_helper->PanAngleToCmd(m_ui->panAngleLineEdit->text().toDouble())));
}

void RotatorTerminal::_CalculatePanAngleFromCmd()
{
    // The field takes whole counts; anything else, a fraction included, is read as 0.
    m_ui->panAngleLineEdit->setText(AngleText(m_helper->PanCmdToAngle(m_ui->panCmdLineEdit->text().toInt())));
}

void RotatorTerminal::_CalculateTiltCmdFromAngle()
{
    m_ui->tiltCmdLineEdit->setText(
        QString::number(m_helper->TiltAngleToCmd(m_ui->tiltAngleLineEdit->text().toDouble())));
}

void RotatorTerminal::_CalculateTiltAngleFromCmd()
{
    m_ui->tiltAngleLineEdit->setText(AngleText(m_helper->TiltCmdToAngle(m_ui->tiltCmdLineEdit->text().toInt())));
}

// ---------------------------------------------------------------- automatic modes

void RotatorTerminal::_DisengageAutoMotion()
{
    // Each box runs its mode's stop slot when it changes, and one already unticked emits nothing,
    // so this can be called at any time. Polling is left alone.
    m_ui->alternatingCmdSendCheckBox->setChecked(false);
    m_ui->sendSteppingCheckBox->setChecked(false);
    m_ui->sendPeriodicCheckBox->setChecked(false);
}

// Polling goes first. The moving modes are unticked right after, so the periodic mode does not
// stay on without angles.
void RotatorTerminal::_DisableAllAuto()
{
    m_ui->pollForAnglesCheckBox->setChecked(false);
    _DisengageAutoMotion();
}

// Less than half a degree apart counts as arrived: 89.6 is close to 90, 89.5 is not.
bool RotatorTerminal::_CheckIfClose(double measured, double limit) { return std::fabs(measured - limit) < 0.5; }

// The axis is read from the box at each call; the box is locked while the mode runs, so both ends
// of the swing go to the same motor.
void RotatorTerminal::_PeriodicSendMotorToPos(double angle)
{
    _Queue(m_formatter->MoveToAngle(m_ui->periodicUsePanCheckBox->isChecked() ? 0 : 1, angle));
}

void RotatorTerminal::_AutoSamplingCheckBoxChanged(bool checked) { RunAnglePolling(checked); }

// Starts or stops the timer that queries the angles. With the link down, the box is unticked
// again, which calls this method a second time with false, and that call leaves the timer stopped
// and the interval box enabled.
void RotatorTerminal::RunAnglePolling(bool run)
{
    if (run && !_LinkUp()) {
        m_ui->pollForAnglesCheckBox->setChecked(false);
        return;
    }
    if (run) {
        // Removing the connection before making it keeps it single. A second start without a stop
        // would otherwise give two calls per tick and double the queries.
        disconnect(m_pollTimer, &QTimer::timeout, this, &RotatorTerminal::_SampleAngles);
        connect(m_pollTimer, &QTimer::timeout, this, &RotatorTerminal::_SampleAngles);
        // The interval is read once, at the start, so its box is locked until the mode stops.
        m_ui->angleSampleTimeSpin->setEnabled(false);
        m_pollTimer->start(m_ui->angleSampleTimeSpin->value());
    } else {
        disconnect(m_pollTimer, &QTimer::timeout, this, &RotatorTerminal::_SampleAngles);
        m_pollTimer->stop();
        m_ui->angleSampleTimeSpin->setEnabled(true);
    }
}

// When the link's queue is too long, the tick is skipped, which lets the queue drain; the timer
// repeats and tries again after the next interval.
void RotatorTerminal::_SampleAngles()
{
    if (_Overflow()) return;
    if (m_ui->panPollCheckBox->isChecked()) _Queue(m_formatter->QueryAngle(0));
    if (m_ui->tiltPollCheckBox->isChecked()) _Queue(m_formatter->QueryAngle(1));
    // Restarting counts the interval anew from here, after the queries were queued.
    m_pollTimer->start();
}

void RotatorTerminal::_AlternatingCmdCheckBoxChanged(int) { RunAlternating(m_ui->alternatingCmdSendCheckBox->isChecked()); }

// The two command texts are read at each tick and may be edited while the mode runs. The interval
// is read here alone, hence the lock on its box.
void RotatorTerminal::RunAlternating(bool run)
{
    if (run) {
        if (!_LinkUp()) return;
        disconnect(m_alternatingTimer, &QTimer::timeout, this, &RotatorTerminal::_SendNextAlternatingCmd);
        connect(m_alternatingTimer, &QTimer::timeout, this, &RotatorTerminal::_SendNextAlternatingCmd);
        m_ui->alternatingIntervalSpinBox->setEnabled(false);
        m_alternatingTimer->start(m_ui->alternatingIntervalSpinBox->value());
    } else {
        disconnect(m_alternatingTimer, &QTimer::timeout, this, &RotatorTerminal::_SendNextAlternatingCmd);
        m_alternatingTimer->stop();
        m_ui->alternatingIntervalSpinBox->setEnabled(true);
    }
}

// A tick skipped for a long queue leaves the index as it is, so the command that was due goes out
// at the next tick and the alternation keeps its order.
void RotatorTerminal::_SendNextAlternatingCmd()
{
    if (_Overflow()) return;
    const QString command =
        g_alternationIndex == 0 ? m_ui->alternatingCmdEdit_1->text() : m_ui->alternatingCmdEdit_2->text();
    _Queue(command);
    // The index is not reset at a start: stopping after command 1 and starting again continues
    // with command 2.
    g_alternationIndex = g_alternationIndex == 0 ? 1 : 0;
    m_alternatingTimer->start();
}

void RotatorTerminal::_SteppingCmdsCheckBoxChanged(int) { UpdateStepping(); }

// The start box ends here in both directions: it runs or stops the timer and locks or frees the
// settings.
void RotatorTerminal::UpdateStepping()
{
    const bool run = m_ui->sendSteppingCheckBox->isChecked();
    RunStepping(run);
    // Each tick computes its angle from these values, so a change in mid-course would make the
    // motor jump. The back-and-forth box stays free, as it is consulted at the ends alone.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->stepWaitSpin, m_ui->stepSizeSpin, m_ui->startAngleSpin,
                                                      m_ui->noStepsSpin, m_ui->steppingUsePanMotor})
        w->setEnabled(!run);
}

void RotatorTerminal::_PauseSteppingCheckBoxChanged(int)
{
    const bool paused = m_ui->pauseSteppingCheckBox->isChecked();
    RunStepping(!paused);
    // While paused the start box is locked, so the pause box is the way on.
    m_ui->sendSteppingCheckBox->setEnabled(!paused);
}

// The wait is read once, at the start. Moves are made at the timeouts, so the first one comes a
// full wait after the start, 1000 ms with the default.
void RotatorTerminal::RunStepping(bool run)
{
    if (run) {
        if (!_LinkUp()) return;
        if (!m_ui->pauseSteppingCheckBox->isChecked()) m_stepIndex = 0;
        disconnect(m_steppingTimer, &QTimer::timeout, this, &RotatorTerminal::_SendNextSteppingCmd);
        connect(m_steppingTimer, &QTimer::timeout, this, &RotatorTerminal::_SendNextSteppingCmd);
        m_steppingTimer->start(m_ui->stepWaitSpin->value());
    } else {
        disconnect(m_steppingTimer, &QTimer::timeout, this, &RotatorTerminal::_SendNextSteppingCmd);
        m_steppingTimer->stop();
    }
}

// The index runs from 0 to the number of steps, both included. Start 10, step 5 and 3 steps give
// 10, 15, 20 and 25 degrees. Back and forth, the indices run 0, 1, 2, 3, 3, 2, 1, 0, 0, 1: the end
// index comes twice, but the position box then keeps its value and queues nothing, so the motor
// rests one more wait at each end.
void RotatorTerminal::_SendNextSteppingCmd()
{
    if (_Overflow()) return;
    const int n = m_ui->noStepsSpin->value();
    int i = m_stepIndex;
    bool proceed = true;
    if (i < 0 || i > n) {
        if (m_ui->backndForthCheckBox->isChecked()) {
            m_steppingForward = !m_steppingForward;
            // The index had run one past the end, so a step in the new direction brings it back:
            // with 3 steps 4 becomes 3, and at the lower end -1 becomes 0.
            i = m_steppingForward ? i + 1 : i - 1;
        } else {
            proceed = false;
            i = m_steppingForward ? i + 1 : i - 1;
        }
    }
    m_stepIndex = i;
    // Restarted before the work below, because at the end of a one-way run unticking the box has
    // to stop the timer; a start after that would set it going again.
    m_steppingTimer->start();
    if (proceed) {
        // The angle goes through the position box, which rounds it to a tenth, holds it within
        // -360 to 360 and queues the move when its value changes.
        const double angle = i * m_ui->stepSizeSpin->value() + m_ui->startAngleSpin->value();
        if (m_ui->steppingUsePanMotor->isChecked())
            m_ui->panPositionDoubleSpinBox->setValue(angle);
        else
            m_ui->tiltPositionDoubleSpinBox->setValue(angle);
    } else {
        // A one-way run ends by unticking its own box, which stops the timer and frees the locked
        // settings through UpdateStepping.
        m_ui->sendSteppingCheckBox->setChecked(false);
    }
    // Prepared for the next tick; the test at the top then finds out whether the end was passed.
    m_stepIndex = m_steppingForward ? i + 1 : i - 1;
}

void RotatorTerminal::_SendPeriodicCheckBoxChanged(bool checked) { _StartPeriodicMotion(checked); }

// This mode has no timer: each new angle from the polling drives it, so both the link and the poll
// box must be on. The angles and the axis are locked while it runs, since they are read again at
// each reply.
void RotatorTerminal::_StartPeriodicMotion(bool start)
{
    RotatorTerminalForm& ui = *m_ui;
    if (start && _LinkUp() && ui.pollForAnglesCheckBox->isChecked()) {
        disconnect(this, &RotatorTerminal::_NewAngles, this, &RotatorTerminal::_CheckPositionForPeriodic);
        connect(this, &RotatorTerminal::_NewAngles, this, &RotatorTerminal::_CheckPositionForPeriodic);
        ui.periodicAngleOneSpin->setEnabled(false);
        ui.periodicAngleTwoSpin->setEnabled(false);
        ui.periodicUsePanCheckBox->setEnabled(false);
        // The first move goes to angle 2 wherever the motor stands, and the flag records that
        // heading. From then on the replies decide.
        _PeriodicSendMotorToPos(ui.periodicAngleTwoSpin->value());
        m_headingToAngle2 = true;
    } else if (start) {
        // Unticking the box calls this method again with false, which frees the controls.
        ui.sendPeriodicCheckBox->setChecked(false);
    } else {
        disconnect(this, &RotatorTerminal::_NewAngles, this, &RotatorTerminal::_CheckPositionForPeriodic);
        ui.periodicAngleOneSpin->setEnabled(true);
        ui.periodicAngleTwoSpin->setEnabled(true);
        ui.periodicUsePanCheckBox->setEnabled(true);
    }
}

// Runs after each new angle of either axis. With angles 0 and 90 the motor heads for 90; a reading
// of 89.6 sends it to 0, later readings near 90 send nothing, and 0.3 sends it to 90 again.
void RotatorTerminal::_CheckPositionForPeriodic()
{
    RotatorTerminalForm& ui = *m_ui;
    const bool usePan = ui.periodicUsePanCheckBox->isChecked();
    // An angle can still come in after polling was switched off, for instance from a stop button's
    // query. Without polling no further one would follow, so the mode ends here.
    if (!ui.pollForAnglesCheckBox->isChecked()) {
        _DisengageAutoMotion();
        return;
    }
    // The turn is put off, not lost: heading and angles stay as they are, and the next reply
    // repeats the check.
    if (_Overflow()) return;
    // Without polling of its own axis the stored angle would no longer follow the motor, and the
    // arrival would go unnoticed.
    if ((usePan && !ui.panPollCheckBox->isChecked()) || (!usePan && !ui.tiltPollCheckBox->isChecked())) {
        _DisengageAutoMotion();
        return;
    }
    const double current = usePan ? m_panAngle : m_tiltAngle;
    const double a1 = ui.periodicAngleOneSpin->value();
    const double a2 = ui.periodicAngleTwoSpin->value();
    if (_CheckIfClose(current, a1)) {
        // The flag makes each turn happen once. Readings that stay within half a degree of the end
        // would otherwise queue the same move again at each reply.
        if (!m_headingToAngle2) {
            _PeriodicSendMotorToPos(a2);
            m_headingToAngle2 = true;
        }
    } else if (_CheckIfClose(current, a2) && m_headingToAngle2) {
        _PeriodicSendMotorToPos(a1);
        m_headingToAngle2 = false;
    }
}

#include "moc_RotatorTerminal.cpp"
