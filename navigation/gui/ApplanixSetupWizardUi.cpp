/*
 * Builds the widget tree of a four-page QWizard in one pass and stores pointers to the widgets a
 * caller needs in the struct's members. Small helpers create a widget, name it and translate its
 * text; setupUi then places the results in grid and box layouts, page by page. Nothing here
 * connects a signal, fills a combo box or reads a value back, so behaviour has to be added once
 * setupUi has returned. Qt parentage owns what is created, so the stored pointers are usable only
 * while the wizard lives.
 */
#include "navigation/gui/ApplanixSetupWizardUi.h"

#include "CustomControls/DropDownGroupBox.h"
#include "CustomControls/OffsetsEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

// Hands back the same pointer with its exact type, so that creating a widget, naming it and
// assigning it to a typed member fit in one expression. The name is what findChild and style sheet
// selectors match, so changing it can break a lookup without a compile error.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The text is looked up in the QWizard translation context, like the other translated strings in
// this builder, so a translation filed under another context is not found.
QLabel* Label(const char* text, QWidget* parent, const char* name)
{
    return Named(new QLabel(QWizard::tr(text), parent), name);
}

// A row of exclusive radio buttons in a container of its own; the first is checked.
QWidget* Radios(QWidget* parent, const char* name,
                std::initializer_list<std::pair<QRadioButton**, const char*>> buttons,
                QButtonGroup** groupOut = nullptr)
{
    // The buttons and their group are children of this box, so one pointer is enough to show, hide
    // or disable the whole row, and deleting the box frees them all.
    auto* box = Named(new QWidget(parent), name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* group = new QButtonGroup(box);
    // Exclusivity lets a caller preset another choice with a single setChecked(true): checking the
    // second button unchecks the first one by itself.
    group->setExclusive(true);
    int i = 0;
    for (const auto& b : buttons) {
        auto* r = new QRadioButton(QWizard::tr(b.second), box);
        // The index serves as both name suffix and group id: a row named "parity" yields parity0,
        // parity1 and parity2 with ids 0, 1 and 2. Reordering the list therefore changes names and
        // ids as well as the layout.
        r->setObjectName(QString::fromLatin1(name) + QString::number(i));
        group->addButton(r, i);
        row->addWidget(r);
        *b.first = r;
        // The comparison sees the index before it is incremented, so it holds on the first pass
        // alone; with three buttons i goes 0, 1, 2 and ends at 3.
        if (i++ == 0)
            r->setChecked(true);
    }
    // The stretch takes up the spare width, which keeps the buttons packed at the left.
    row->addStretch();
    // Callers that need the checked id ask for the group; the others work with the individual
    // radio buttons.
    if (groupOut)
        *groupOut = group;
    return box;
}

// The title passes through the same translation context as the labels. The minimum height keeps
// the editor from being squeezed to nothing when a page runs short of room.
OffsetsEdit* Offsets(const char* title, QWidget* parent, const char* name)
{
    auto* e = new OffsetsEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setTitle(QWizard::tr(title));
    e->setMinimumHeight(20);
    return e;
}

// A collapsible group with a content widget holding a grid.
DropDownGroupBox* Collapsible(const char* title, QWidget* parent, const char* name, QGridLayout** grid)
{
    // The grid reaches the caller through the out parameter, and its parentWidget() is the content
    // widget, not this box. Widgets meant to fold away with the group have to be created with that
    // content widget as parent.
    auto* box = Named(new DropDownGroupBox(parent), name);
    box->setTitle(QWizard::tr(title));
    auto* outer = new QVBoxLayout(box);
    auto* content = new QWidget(box);
    // The content's name is derived from the group's: "corGroup" gives "corGroupContent". The
    // second page relies on this suffix to find its content widget.
    content->setObjectName(QString::fromLatin1(name) + "Content");
    outer->addWidget(content);
    *grid = new QGridLayout(content);
    (*grid)->setContentsMargins(0, 0, 0, 0);
    box->SetContent(content);
    return box;
}

// The line gets no object name and no member because it only separates rows; its parent deletes
// it.
QFrame* Line(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// Expects a non-null wizard that has not been through here before: a second call would append four
// more pages and point the members at the new widgets. The pages are created first because the
// blocks below use them as parents, and the second page's tab order needs the combo box made on
// the first.
void ApplanixSetupWizardUi::setupUi(QWizard* wizard)
{
    wizard->setObjectName(QStringLiteral("ApplanixSetupWizard"));
    wizard->setWindowTitle(QWizard::tr("INS Setup Wizard"));
    // Changing the modality of a window that is already visible has no effect, so this has to
    // happen before the wizard is shown.
    wizard->setWindowModality(Qt::ApplicationModal);
    wizard->setModal(true);
    // Within a 1280 x 720 screen with a window manager's frame.
    wizard->resize(520, 640);
    // The starting size of 520 x 640 lies above this floor, so the minimum does not alter it.
    wizard->setMinimumSize(450, 600);
    wizard->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    wizard->setWizardStyle(QWizard::ModernStyle);
    // setOptions replaces the whole set, so an option left out here is off. With IndependentPages,
    // QWizard does not clean a page up when the user goes back, so entries survive moving between
    // pages.
    wizard->setOptions(QWizard::IndependentPages | QWizard::HaveHelpButton | QWizard::HaveCustomButton1 |
                       QWizard::HaveCustomButton2 | QWizard::HaveCustomButton3);
    // The order of the addPage calls is the order in which the pages are shown. The index counts
    // from 0 but the name from 1, so pages[0] is "page1" and pages[3] is "page4".
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWizardPage(wizard);
        pages[i]->setObjectName(QStringLiteral("page%1").arg(i + 1));
        wizard->addPage(pages[i]);
    }

    // Page 1: the IMU.
    {
        QWidget* p = pages[0];
        auto* grid = new QGridLayout(p);
        systemLabel = Label("System", p, "systemLabel");
        systemComboBox = Named(new QComboBox(p), "systemComboBox");
        grid->addWidget(systemLabel, 0, 0);
        grid->addWidget(systemComboBox, 0, 1);
        imuLeverArmEdit = Offsets("Sonar Ref. Point to IMU Ref. Point", p, "imuLeverArmEdit");
        imuMountingAnglesEdit = Offsets("IMU Mounting Angles", p, "imuMountingAnglesEdit");
        // The editors span both columns, since they carry their own title and need no label beside
        // them.
        grid->addWidget(imuLeverArmEdit, 3, 0, 1, 2);
        grid->addWidget(imuMountingAnglesEdit, 4, 0, 1, 2);
        // The empty row 5 takes the spare height, which keeps the rows above it at the top of the
        // page.
        grid->setRowStretch(5, 1);
    }

    // Page 2: antennas, heading, centre of rotation.
    {
        QWidget* p = pages[1];
        auto* outer = new QVBoxLayout(p);
        // The frame gives the antenna fields a grid of their own, so their column widths do not
        // affect the view buttons and the CoR group stacked below in the outer layout.
        auto* frame = Named(new QFrame(p), "antennaFrame");
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(frame);
        antennaComboBox = Named(new QComboBox(frame), "antennaComboBox");
        grid->addWidget(Label("Primary Antenna", frame, "antennaLabel"), 0, 0);
        grid->addWidget(antennaComboBox, 0, 1);
        antennaHeightLabel = Label("Ant. Bottom to Phase Center", frame, "antennaHeightLabel");
        // 140 at least, and never narrower than its text.
        antennaHeightLabel->setMinimumWidth(std::max(140, antennaHeightLabel->sizeHint().width()));
        antennaHeightSpinBox = Named(new QDoubleSpinBox(frame), "antennaHeightSpinBox");
        antennaHeightSpinBox->setDecimals(4);  // 0.1 mm, and finer in feet
        // One arrow press moves the value by 0.001, that is 1 mm while the suffix is metres; the
        // fourth decimal can be reached by typing.
        antennaHeightSpinBox->setSingleStep(0.001);
        antennaHeightSpinBox->setRange(-100, 100);
        antennaHeightSpinBox->setSuffix(QStringLiteral(" m"));
        // Label and spin box start disabled as a pair, so code that opens the height for entry has
        // to enable both.
        antennaHeightLabel->setEnabled(false);
        antennaHeightSpinBox->setEnabled(false);
        grid->addWidget(antennaHeightLabel, 1, 0);
        grid->addWidget(antennaHeightSpinBox, 1, 1);
        measurePointComboBox = Named(new QComboBox(frame), "measurePointComboBox");
        measurePointComboBox->setWhatsThis(QWizard::tr("The point from which the distance to the antenna is measured. "
                                                       "By default, this is the Top Center of ZELK Bracket (TCB)."));
        grid->addWidget(Label("Measure Point", frame, "measurePointLabel"), 2, 0);
        grid->addWidget(measurePointComboBox, 2, 1);
        measurePointEdit = Offsets("Sonar Ref. Point to Measure Point", frame, "measurePointEdit");
        antennaBottomEdit = Offsets("Measure Point to Antenna Bottom", frame, "antennaBottomEdit");
        grid->addWidget(measurePointEdit, 3, 0, 1, 2);
        grid->addWidget(antennaBottomEdit, 4, 0, 1, 2);
        grid->addWidget(Line(frame), 5, 0, 1, 2);
        grid->addWidget(Label("Heading Threshold", frame, "headingThresholdLabel"), 6, 0);
        headingThresholdComboBox = Named(new QComboBox(frame), "headingThresholdComboBox");
        headingThresholdSpinBox = Named(new QDoubleSpinBox(frame), "headingThresholdSpinBox");
        headingThresholdSpinBox->setDecimals(1);
        // Steps of 0.5 fit into the single decimal, so a stepped value such as 12.5 is shown
        // without rounding.
        headingThresholdSpinBox->setSingleStep(0.5);
        headingThresholdSpinBox->setRange(-90, 90);
        headingThresholdSpinBox->setSuffix(QWizard::tr(" deg"));
        grid->addWidget(headingThresholdComboBox, 7, 1);
        grid->addWidget(headingThresholdSpinBox, 8, 1);
        headingAlignmentComboBox = Named(new QComboBox(frame), "headingAlignmentComboBox");
        grid->addWidget(Label("Heading Alignment", frame, "headingAlignmentLabel"), 9, 0);
        grid->addWidget(headingAlignmentComboBox, 9, 1);
        baselineEdit = Offsets("Primary to Secondary Antenna Baseline Vector", frame, "baselineEdit");
        grid->addWidget(baselineEdit, 10, 0, 1, 2);

        // Created without a parent because addLayout below hands the row to the page's layout. The
        // buttons in it already belong to the page.
        auto* views = new QHBoxLayout();
        planViewButton = Named(new QPushButton(QWizard::tr("Plan View"), p), "planViewButton");
        profileViewButton = Named(new QPushButton(QWizard::tr("Profile View"), p), "profileViewButton");
        views->addWidget(planViewButton);
        views->addWidget(profileViewButton);
        outer->addLayout(views);
        outer->addWidget(Line(p));

        QGridLayout* cor = nullptr;
        corGroup = Collapsible("Center of Rotation (CoR)", p, "corGroup", &cor);
        // The helper returns the box and the grid but not the content widget, so it is looked up
        // by its derived name. If the group were renamed without changing this string, corContent
        // would be null.
        corContent = corGroup->findChild<QWidget*>(QStringLiteral("corGroupContent"));
        corCaution = Named(new QPlainTextEdit(corContent), "corCaution");
        corCaution->setPlainText(
            QWizard::tr("CAUTION!\nIncorrectly entered CoR offset cannot be corrected in post processing."));
        corCaution->setReadOnly(true);
        // With both scroll bars off and the height capped at 60 below, the caution has to stay
        // short enough to fit; a longer text needs a larger cap.
        corCaution->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        corCaution->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        corCaution->document()->setDocumentMargin(9);
        // Must follow setReadOnly, which replaces the interaction flags with its own choice; set
        // earlier, the keyboard selection asked for here would be lost.
        corCaution->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        corCaution->setMaximumHeight(60);
        useCorCheckBox = Named(new QCheckBox(QWizard::tr("Use CoR Offset"), corContent), "useCorCheckBox");
        corEdit = Offsets("Measure Point to Center of Rotation (CoR)", corContent, "corEdit");
        cor->addWidget(corCaution, 0, 0);
        cor->addWidget(useCorCheckBox, 1, 0);
        cor->addWidget(corEdit, 2, 0);
        outer->addWidget(corGroup);
        outer->addStretch();
        // Each call puts its second widget right after its first, so the calls have to run in
        // chain order. The chain starts on the first page, which works because both pages already
        // sit in the same wizard window.
        QWidget::setTabOrder(systemComboBox, antennaComboBox);
        QWidget::setTabOrder(antennaComboBox, antennaHeightSpinBox);
        QWidget::setTabOrder(antennaHeightSpinBox, measurePointComboBox);
        QWidget::setTabOrder(measurePointComboBox, headingThresholdSpinBox);
        QWidget::setTabOrder(headingThresholdSpinBox, planViewButton);
        QWidget::setTabOrder(planViewButton, profileViewButton);
    }

    // Page 3: SBAS and MarineStar.
    {
        QWidget* p = pages[2];
        auto* outer = new QVBoxLayout(p);
        auto* dgnss = Named(new QGroupBox(QWizard::tr("Integrated DGNSS"), p), "integratedDgnssGroup");
        auto* g = new QGridLayout(dgnss);
        sbasComboBox = Named(new QComboBox(dgnss), "sbasComboBox");
        marineStarComboBox = Named(new QComboBox(dgnss), "marineStarComboBox");
        g->addWidget(Label("SBAS", dgnss, "sbasLabel"), 0, 0);
        g->addWidget(sbasComboBox, 0, 1);
        g->addWidget(Label("MarineStar", dgnss, "marineStarLabel"), 1, 0);
        g->addWidget(marineStarComboBox, 1, 1);
        outer->addWidget(dgnss);
        marineStarGroup = Named(new QGroupBox(QWizard::tr("MarineStar"), p), "marineStarGroup");
        auto* m = new QGridLayout(marineStarGroup);
        auto* satellite = Label("Satellite ID", marineStarGroup, "satelliteIdLabel");
        // The first column is as wide as its widest label, so this minimum sets where the value
        // column starts for the whole group.
        satellite->setMinimumWidth(183);
        m->addWidget(satellite, 0, 0);
        m->addWidget(Radios(marineStarGroup, "satelliteId",
                            {{&satelliteAutoRadio, "Auto"}, {&satelliteCustomRadio, "Custom"}}),
                     0, 1);
        frequencyLabel = Label("Frequency", marineStarGroup, "frequencyLabel");
        frequencySpinBox = Named(new QDoubleSpinBox(marineStarGroup), "frequencySpinBox");
        frequencySpinBox->setDecimals(4);
        // Moving the range also moves the value: the spin box starts at 0, which lies below 1500,
        // so it is clamped to 1500 here.
        frequencySpinBox->setRange(1500, 1600);
        frequencySpinBox->setSuffix(QStringLiteral(" MHz"));
        m->addWidget(frequencyLabel, 1, 0);
        m->addWidget(frequencySpinBox, 1, 1);
        bitRateLabel = Label("Bit Rate", marineStarGroup, "bitRateLabel");
        bitRateComboBox = Named(new QComboBox(marineStarGroup), "bitRateComboBox");
        m->addWidget(bitRateLabel, 2, 0);
        m->addWidget(bitRateComboBox, 2, 1);
        // The text stands until a caller replaces it with a real serial number.
        serialNumberValueLabel = Label("Unknown", marineStarGroup, "serialNumberValueLabel");
        m->addWidget(Label("Serial Number", marineStarGroup, "serialNumberLabel"), 3, 0);
        m->addWidget(serialNumberValueLabel, 3, 1);
        outer->addWidget(marineStarGroup);
        outer->addStretch();
    }

    // Page 4: COM3 and Ethernet inputs, NMEA output.
    {
        QWidget* p = pages[3];
        auto* outer = new QVBoxLayout(p);
        auto* io = Named(new QGroupBox(QWizard::tr("GNSS Input/Output"), p), "gnssIoGroup");
        auto* g = new QGridLayout(io);
        auto* rtkLabel = Label("RTK/DGNSS Input", io, "rtkInputLabel");
        rtkLabel->setMinimumWidth(130);
        g->addWidget(rtkLabel, 0, 0);
        // Off comes first in this list and in the two below, so the inputs and the NMEA output
        // start switched off.
        g->addWidget(Radios(io, "rtkInput",
                            {{&rtkOffRadio, "Off"}, {&rtkComPortRadio, "COM Port"}, {&rtkEthernetRadio, "Ethernet"}}),
                     0, 1);
        g->addWidget(Label("Aux. GNSS Input", io, "auxInputLabel"), 1, 0);
        g->addWidget(Radios(io, "auxInput", {{&auxOffRadio, "Off"}, {&auxComPortRadio, "COM Port"}}), 1, 1);
        g->addWidget(Label("NMEA Output", io, "nmeaOutputLabel"), 2, 0);
        g->addWidget(Radios(io, "nmeaOutput", {{&nmeaOffRadio, "Off"}, {&nmeaComPortRadio, "COM Port"}}), 2, 1);
        outer->addWidget(io);

        QGridLayout* s = nullptr;
        siuGroup = Collapsible("SIU COM Port", p, "siuGroup", &s);
        // The grid was installed on the content widget, so its parentWidget() gives the right
        // parent for the fields without a lookup by name.
        QWidget* sc = s->parentWidget();
        // Both bracketed texts are placeholders that a caller overwrites.
        inputValueLabel = Label("[ input ]", sc, "inputValueLabel");
        outputValueLabel = Label("[ output ]", sc, "outputValueLabel");
        baudRateComboBox = Named(new QComboBox(sc), "baudRateComboBox");
        s->addWidget(Label("Input", sc, "inputLabel"), 0, 0);
        s->addWidget(inputValueLabel, 0, 1);
        s->addWidget(Label("Output", sc, "outputLabel"), 1, 0);
        s->addWidget(outputValueLabel, 1, 1);
        s->addWidget(Label("Baud Rate", sc, "baudRateLabel"), 2, 0);
        s->addWidget(baudRateComboBox, 2, 1);
        s->addWidget(Label("Parity", sc, "parityLabel"), 3, 0);
        s->addWidget(Radios(sc, "parity",
                            {{&parityNoneRadio, "None"}, {&parityEvenRadio, "Even"}, {&parityOddRadio, "Odd"}}),
                     3, 1);
        // Radios has checked None by now, and it has also filled parityEvenRadio, so this line
        // cannot move above the call. The group's exclusivity then clears None.
        parityEvenRadio->setChecked(true);
        s->addWidget(Label("Data Bits", sc, "dataBitsLabel"), 4, 0);
        s->addWidget(Radios(sc, "dataBits", {{&data7Radio, "7 Bits"}, {&data8Radio, "8 Bits"}}), 4, 1);
        // Overrides the first entry, 7 Bits. Stop bits are left at their first entry, so the group
        // starts as even parity, 8 data bits and 1 stop bit.
        data8Radio->setChecked(true);
        s->addWidget(Label("Stop Bits", sc, "stopBitsLabel"), 5, 0);
        s->addWidget(Radios(sc, "stopBits", {{&stop1Radio, "1 Bit"}, {&stop2Radio, "2 Bits"}}), 5, 1);
        outer->addWidget(siuGroup);

        QGridLayout* r = nullptr;
        rtkGroup = Collapsible("RTK/DGNSS", p, "rtkGroup", &r);
        QWidget* rc = r->parentWidget();
        ntripClientButton = Named(new QPushButton(QWizard::tr("NTRIP Client"), rc), "ntripClientButton");
        ntripClientButton->setToolTip(QWizard::tr("Open the NTRIP Client Dialog"));
        quickConnectButton = Named(new QPushButton(QWizard::tr("Quick Connect"), rc), "quickConnectButton");
        quickConnectButton->setToolTip(QWizard::tr("Connect to the NTRIP Client using settings from last session"));
        ntripStatusLabel = Label("Disconnected", rc, "ntripStatusLabel");
        ntripStatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* buttons = new QHBoxLayout();
        buttons->addWidget(ntripClientButton);
        buttons->addWidget(quickConnectButton);
        // The stretch factor gives the status label the rest of the row, and its right alignment
        // puts the text at the far edge.
        buttons->addWidget(ntripStatusLabel, 1);
        r->addLayout(buttons, 0, 0, 1, 2);
        // The COM port and Ethernet variants each have a row of their own with the same caption.
        // Both are built here and neither is hidden, so choosing between them is left to the
        // caller.
        comInputTypeLabel = Label("Input Type", rc, "comInputTypeLabel");
        comInputTypeComboBox = Named(new QComboBox(rc), "comInputTypeComboBox");
        r->addWidget(comInputTypeLabel, 1, 0);
        r->addWidget(comInputTypeComboBox, 1, 1);
        ethernetInputTypeLabel = Label("Input Type", rc, "ethernetInputTypeLabel");
        ethernetInputTypeValueLabel = Label("TextLabel", rc, "ethernetInputTypeValueLabel");
        ethernetInputTypeValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r->addWidget(ethernetInputTypeLabel, 2, 0);
        r->addWidget(ethernetInputTypeValueLabel, 2, 1);
        lineLabel = Label("Line", rc, "lineLabel");
        // The container is kept next to its label so that the whole row can be shown or hidden
        // through two pointers instead of one for each button.
        lineButtons = Radios(rc, "line", {{&lineSerialRadio, "Serial"}, {&lineModemRadio, "Modem"}});
        r->addWidget(lineLabel, 3, 0);
        r->addWidget(lineButtons, 3, 1);

        QGridLayout* md = nullptr;
        // The parent is the RTK/DGNSS content, not the page, so the modem settings fold away
        // together with the group around them.
        modemGroup = Collapsible("Modem Settings", rc, "modemGroup", &md);
        QWidget* mc = md->parentWidget();
        md->addWidget(Label("Mode", mc, "modeLabel"), 0, 0);
        // The group is kept here so that the mode can be read as one number through checkedId():
        // Auto is 0, Manual 1 and Command 2.
        md->addWidget(Radios(mc, "mode",
                             {{&modeAutoRadio, "Auto"}, {&modeManualRadio, "Manual"}, {&modeCommandRadio, "Command"}},
                             &modemModeGroup),
                      0, 1);
        actionLabel = Label("Action", mc, "actionLabel");
        actionButtons = Radios(mc, "action", {{&actionConnectRadio, "Connect"}, {&actionHangUpRadio, "Hang-up"}});
        md->addWidget(actionLabel, 1, 0);
        md->addWidget(actionButtons, 1, 1);
        phoneLabel = Label("Phone Number", mc, "phoneLabel");
        phoneLineEdit = Named(new QLineEdit(mc), "phoneLineEdit");
        // The limit also holds for text set from code: setText cuts a longer string to 31
        // characters.
        phoneLineEdit->setMaxLength(31);
        md->addWidget(phoneLabel, 2, 0);
        md->addWidget(phoneLineEdit, 2, 1);
        redialLabel = Label("Redial Attempts", mc, "redialLabel");
        redialSpinBox = Named(new QSpinBox(mc), "redialSpinBox");
        redialSpinBox->setRange(0, 127);
        md->addWidget(redialLabel, 3, 0);
        md->addWidget(redialSpinBox, 3, 1);
        timeoutLabel = Label("Data Timeout (sec)", mc, "timeoutLabel");
        timeoutSpinBox = Named(new QSpinBox(mc), "timeoutSpinBox");
        // setValue clamps to this range, so a stored 300 would appear as 255.
        timeoutSpinBox->setRange(0, 255);
        md->addWidget(timeoutLabel, 4, 0);
        md->addWidget(timeoutSpinBox, 4, 1);
        commandLabel = Label("Command String", mc, "commandLabel");
        commandLineEdit = Named(new QLineEdit(mc), "commandLineEdit");
        commandLineEdit->setMaxLength(63);
        md->addWidget(commandLabel, 5, 0);
        md->addWidget(commandLineEdit, 5, 1);
        r->addWidget(modemGroup, 4, 0, 1, 2);
        outer->addWidget(rtkGroup);

        QGridLayout* a = nullptr;
        auxGroup = Collapsible("Auxiliary GNSS", p, "auxGroup", &a);
        QWidget* ac = a->parentWidget();
        gnssInputComboBox = Named(new QComboBox(ac), "gnssInputComboBox");
        a->addWidget(Label("GNSS Input", ac, "gnssInputLabel"), 0, 0);
        a->addWidget(gnssInputComboBox, 0, 1);
        a->addWidget(Label("NMEA Messages", ac, "nmeaMessagesLabel"), 1, 0);
        a->addWidget(Label("GGA, GSV, GST and GSA", ac, "nmeaMessagesValueLabel"), 1, 1);
        // Parented to the auxiliary group's content, so the antenna offsets fold away with the
        // input they belong to.
        auxAntennaEdit = Offsets("Sonar Ref. Point to Auxiliary Antenna", ac, "auxAntennaEdit");
        a->addWidget(auxAntennaEdit, 2, 0, 1, 2);
        outer->addWidget(auxGroup);

        QGridLayout* n = nullptr;
        nmeaGroup = Collapsible("NMEA", p, "nmeaGroup", &n);
        QWidget* nc = n->parentWidget();
        // Aligned to the top because the list beside it can be up to 100 pixels tall and the label
        // would otherwise be centred against it.
        n->addWidget(Label("Output", nc, "nmeaOutputsLabel"), 0, 0, Qt::AlignTop | Qt::AlignLeft);
        auto* scroll = Named(new QScrollArea(nc), "nmeaScrollArea");
        scroll->setMaximumHeight(100);
        // Lets the list follow the width of the viewport; when the boxes need more height than the
        // area has, it scrolls.
        scroll->setWidgetResizable(true);
        auto* list = new QWidget(scroll);
        auto* column = new QVBoxLayout(list);
        // These texts run in step with kNmeaBits, so an entry added or moved here has to be added
        // or moved there too. The repeated $PASHR and $PRDID entries differ only in position and
        // bit: the two $PASHR boxes at 5 and 6 carry bits 7 and 8.
        static const char* const kTexts[16] = {"$xxGST", "$xxGGA", "$xxHDT", "$xxZDA", "$xxVTG", "$PASHR",
                                               "$PASHR", "$PRDID", "$PRDID", "$xxGGK", "$UTC",   "$xxPPS",
                                               "$xxRMC", "$xxGLL", "$UTCT",  "$xxGGAT"};
        for (int i = 0; i < 16; ++i) {
            nmeaCheckBoxes[i] = new QCheckBox(QWizard::tr(kTexts[i]), list);
            // The name carries the bit, not the index: at i = 4 the text is $xxVTG and the name
            // "nmeaBit6", because bits 4 and 5 have no box.
            nmeaCheckBoxes[i]->setObjectName(QStringLiteral("nmeaBit%1").arg(kNmeaBits[i]));
            column->addWidget(nmeaCheckBoxes[i]);
        }
        // Handed over once its layout is filled, after which the scroll area owns the list.
        scroll->setWidget(list);
        n->addWidget(scroll, 0, 1);
        updateRateComboBox = Named(new QComboBox(nc), "updateRateComboBox");
        n->addWidget(Label("Update Rate", nc, "updateRateLabel"), 1, 0);
        n->addWidget(updateRateComboBox, 1, 1);
        talkerLabel = Label("Talker ID", nc, "talkerLabel");
        talkerButtons = Radios(nc, "talker", {{&talkerInRadio, "IN"}, {&talkerGpRadio, "GP"}}, &talkerGroup);
        // IN comes first and was checked by Radios; GP, with id 1, is the default instead.
        talkerGpRadio->setChecked(true);
        n->addWidget(talkerLabel, 2, 0);
        n->addWidget(talkerButtons, 2, 1);
        rollLabel = Label("Roll Positive Sense", nc, "rollLabel");
        // This row and the two below keep their first entries as defaults: Port Up, Bow Up and
        // Heave Up.
        rollButtons = Radios(nc, "roll", {{&rollPortUpRadio, "Port Up"}, {&rollStbdUpRadio, "Stbd Up"}});
        n->addWidget(rollLabel, 3, 0);
        n->addWidget(rollButtons, 3, 1);
        pitchLabel = Label("Pitch Positive Sense", nc, "pitchLabel");
        pitchButtons = Radios(nc, "pitch", {{&pitchBowUpRadio, "Bow Up"}, {&pitchSternUpRadio, "Stern Up"}});
        n->addWidget(pitchLabel, 4, 0);
        n->addWidget(pitchButtons, 4, 1);
        heaveLabel = Label("Heave Positive Sense", nc, "heaveLabel");
        heaveButtons = Radios(nc, "heave", {{&heaveUpRadio, "Heave Up"}, {&heaveDownRadio, "Heave Down"}});
        n->addWidget(heaveLabel, 5, 0);
        n->addWidget(heaveButtons, 5, 1);
        outer->addWidget(nmeaGroup);
        // Takes the height left over, so the groups stay at the top when some of them are folded.
        outer->addStretch();
    }
}

}  // namespace zelk_gui_facade
