/*
 * Shows the POS fault flags, Marinestar texts and version texts in a read-only dialog. Static
 * tables describe the indicator boxes; _BuildForm turns them into disabled check boxes and files
 * each one in `indicators` under its fault number. From then on a status message is applied by
 * walking that array, without knowing which group a box sits in. The constructor builds the form
 * first, then puts every indicator in the unknown state, which lasts until the first status
 * arrives. Both update handlers expect the widgets to exist and overwrite whatever was shown
 * before.
 */
#include "navigation/gui/ApplanixFaultDetectionDialog.h"

#include "CustomControls/StyleSheets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace zelk_gui_facade;

namespace {

// One row of an indicator box. A new indicator needs just a new row: _BuildForm creates its check
// box and IndicatorName finds it.
struct Indicator {
    // Index into both `indicators` and the status's `faults`, so it must be below
    // ApplanixFaultCount. List a value once: a second row would take over the slot and the first
    // box would no longer be updated.
    int fault;
    // The Qt object name of the check box, also returned by IndicatorName.
    const char* name;
    const char* text;
};

// Each box's indicators, top to bottom.
const Indicator kPrimary[] = {
    {Fdir1Bit5, "primaryGNSS_1", "Not in Navigate Mode"},
    {Fdir1Bit6, "primaryGNSS_2", "Not Available for Alignment"},
    {Fdir1Bit7, "primaryGNSS_3", "GNSS Data Gap"},
    {Fdir1Bit8, "primaryGNSS_4", "PPS Time Gap"},
    {Fdir1Bit9, "primaryGNSS_5", "No Time Recovery Message"},
    {Fdir2Bit2, "primaryGNSS_6", "Position Exceeds Limits"},
    {Fdir2Bit1, "primaryGNSS_7", "Velocity Exceeds Limits"},
    {Fdir5Bit7, "primaryGNSS_8", "Bad GNSS Lever Arm"},
};
const Indicator kSecondary[] = {{Fdir1Bit20, "secondaryGNSS_1", "GNSS Data Gap"}};
const Indicator kAuxiliary[] = {
    {Fdir1Bit25, "auxGNSS_1", "Nav/Aligned Heading Rejected"},
    {Fdir1Bit3, "auxGNSS_2", "Position Exceeds Limits"},
};
const Indicator kImu[] = {
    {Fdir1Bit0, "imu_1", "IMU Checksum Error"},
    {Fdir1Bit1, "imu_2", "Sensor Error"},
    {Fdir1Bit2, "imu_3", "Excessive IMU Failures"},
    {Fdir5Bits0To2, "imu_4", "Accelerometer Bias error"},
    {Fdir5Bits3To5, "imu_5", "Gyro Bias Error"},
};
// The numbers in the object names are plain labels, not positions: this table goes from gams_5 to
// gams_7, and kCorrections starts with inUse_2.
const Indicator kHeading[] = {
    {Fdir1Bit26, "gams_1", "Ambiguity Resolution Failure"},
    {Fdir4Bit2, "gams_2", "Nav/Aligned Heading Rejected"},
    {Fdir5Bit6, "gams_3", "Heading Offset Exceeds Limits"},
    {Fdir1Bit10, "gams_4", "Pri. GNSS Raw Observable Data Gap"},
    {Fdir1Bit21, "gams_5", "Sec. GNSS Raw Observable Data Gap"},
    {GsbBit8Clear, "gams_7", "Invalid Installation Parameters"},
    {Fdir1Bit30, "gams_8", "IIN Wide Lane Ambiguity Error"},
    {Fdir1Bit31, "gams_9", "IIN Narrow Lane Ambiguity Error"},
};
const Indicator kAlgorithm[] = {
    {Fdir2Bit0, "algorithm_1", "Nav Speed Exceeds Limits"},
    {Fdir4Bit0, "algorithm_2", "Nav/GNSS Position Rejected"},
    {Fdir4Bit1, "algorithm_3", "Nav/GNSS Velocity Rejected"},
    {Fdir4Bit3, "algorithm_4", "Aux. GNSS Position Rejected"},
    {Fdir4Bit5, "algorithm_5", "Pri. GNSS Observable Rejected"},
    {Fdir1Bit3Again, "algorithm_6", "IIN Configuration Mismatch"},
    {Fdir5Bit10, "algorithm_7", "Position RMS Failed"},
};
// These rows report a correction type in use rather than a fault, so IsCorrection must list the
// same four values. A row added here but not there would show the fault icon while its correction
// is in use.
const Indicator kCorrections[] = {
    {GscBit7, "inUse_2", "RTCM RTK"},
    {GscBit6, "inUse_1", "RTCM Diff."},
    {GscBit8, "inUse_3", "RTCA RTK"},
    {GscBit9, "inUse_4", "CMR RTK"},
};

// Picks the flags whose set state is good news. _OnApplanixStatusChanged maps them to other check
// states than the real faults.
bool IsCorrection(int fault)
{
    return fault == GscBit6 || fault == GscBit7 || fault == GscBit8 || fault == GscBit9;
}

// Row i of this table, of kMarineStarInitial and of the `texts` array in _OnApplanixStatusChanged
// belong together. Insert or move a row in all three, and keep the count of 11 equal to the size
// of `marineStar`.
const char* const kMarineStarLabels[11] = {
    "Status", "Frequency", "Bit Rate", "SNR", "Library Active Flag", "Engine Mode used by Library",
    "Subscription Start (m/d/y)", "Subscription Expires", "Subscribed Engine Mode", "Receiver Operatoin Mode",
    "Marinestar Operation Mode"};
const char* const kMarineStarInitial[11] = {"Not Ready", "Not Ready", "Not Ready", "Not Ready",
                                            "Not Active", "Not Ready", "N/A",       "N/A",
                                            "N/A",       "N/A",       "N/A"};

// Gives each of the three check states its own icon: no fault for unchecked, fault for checked,
// not used for partially checked. The check state is therefore the whole display state of an
// indicator, and no other code sets icons or colours.
const char kIndicatorStyle[] =
    "QCheckBox:unchecked{\tcolor:gray;}QCheckBox:checked{\tcolor:white;\tfont: bold;}QCheckBox:indeterminate{\tcolor:"
    "gray;}QCheckBox::indicator {\twidth: 16px;\theight: 16px;}QCheckBox::indicator:unchecked {\timage: "
    "url(:/nofault_icon);}QCheckBox::indicator:checked {\timage: url(:/fault_icon);}QCheckBox::indicator:indeterminate "
    "{\timage: url(:/notusedfault_icon);}";

}  // namespace

// Searches the tables one after another and returns the object name of the first row with this
// fault, or null when no box shows it. It reads just the static tables, so it works without a
// dialog.
const char* ApplanixFaultDetectionDialog::IndicatorName(int fault)
{
    auto find = [fault](const Indicator* b, const Indicator* e) -> const char* {
        for (const Indicator* i = b; i != e; ++i)
            if (i->fault == fault)
                return i->name;
        return nullptr;
    };
    // std::begin and std::end turn the arrays, which differ in length, into plain pointers. All
    // pairs then have one type and can stand in one initializer list.
    for (const auto& range : {std::make_pair(std::begin(kPrimary), std::end(kPrimary)),
                              std::make_pair(std::begin(kSecondary), std::end(kSecondary)),
                              std::make_pair(std::begin(kAuxiliary), std::end(kAuxiliary)),
                              std::make_pair(std::begin(kImu), std::end(kImu)),
                              std::make_pair(std::begin(kHeading), std::end(kHeading)),
                              std::make_pair(std::begin(kAlgorithm), std::end(kAlgorithm)),
                              std::make_pair(std::begin(kCorrections), std::end(kCorrections))}) {
        if (const char* name = find(range.first, range.second))
            return name;
    }
    return nullptr;
}

ApplanixFaultDetectionDialog::ApplanixFaultDetectionDialog(QWidget* parent) : QDialog(parent)
{
    // Has to come first: _ResetIndicators writes to noBadIMUFrames and the connection below uses
    // closeButton, both of which are null until the form is built.
    _BuildForm();
    // The indicator rules are appended to the common dialog style, because a second setStyleSheet
    // call would replace the first.
    setStyleSheet(StyleSheets::DialogStyle() + QString::fromLatin1(kIndicatorStyle));
    _ResetIndicators();
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

ApplanixFaultDetectionDialog::~ApplanixFaultDetectionDialog() = default;

void ApplanixFaultDetectionDialog::_BuildForm()
{
    setObjectName(QStringLiteral("ApplanixFaultDetectionDialog"));
    setWindowTitle(QStringLiteral("Applanix System Status"));
    resize(909, 622);
    auto* grid = new QGridLayout(this);

    // Builds one group from the rows b to e (e excluded) and returns it with its layout, so that
    // the caller can add more below the indicators before the closing stretch. The IMU group uses
    // this for its frame counter.
    auto box = [this](const char* name, const char* title, const Indicator* b, const Indicator* e) {
        auto* g = new QGroupBox(QString::fromLatin1(title), this);
        g->setObjectName(QString::fromLatin1(name));
        auto* v = new QVBoxLayout(g);
        for (const Indicator* i = b; i != e; ++i) {
            auto* c = new QCheckBox(QString::fromLatin1(i->text), g);
            c->setObjectName(QString::fromLatin1(i->name));
            c->setTristate(true);
            // Indicators only: a click must not change what a fault shows.
            c->setEnabled(false);
            v->addWidget(c);
            // Files the check box under its fault number. Faults without a row keep the null
            // pointer from the array's initialisation, which is why the loops over `indicators`
            // test for null.
            indicators[size_t(i->fault)] = c;
        }
        return std::make_pair(g, v);
    };
    // The stretch takes up the spare height, so the indicators stay together at the top when a
    // taller neighbour sets the height of the grid row.
    auto finish = [](QVBoxLayout* v) { v->addStretch(1); };

    auto primary = box("primaryGNSSGroupBox", "Primary GNSS", std::begin(kPrimary), std::end(kPrimary));
    finish(primary.second);
    auto secondary = box("secondaryGNSSGroupBox", "Secondary GNSS", std::begin(kSecondary), std::end(kSecondary));
    finish(secondary.second);
    auto auxiliary = box("auxiliaryGNSSGroupBox", "Auxiliary GNSS", std::begin(kAuxiliary), std::end(kAuxiliary));
    finish(auxiliary.second);
    // Kept as a member because _OnApplanixGUIChanged shows and hides this group.
    auxiliaryGNSSGroupBox = auxiliary.first;
    auto imu = box("imuGroupBox", "IMU", std::begin(kImu), std::end(kImu));
    imu.second->addSpacing(10);
    auto* frames = new QHBoxLayout;
    frames->addWidget(new QLabel(QStringLiteral("Bad IMU Frames:"), imu.first));
    noBadIMUFrames = new QLabel(imu.first);
    noBadIMUFrames->setObjectName(QStringLiteral("noBadIMUFrames"));
    QFont f = noBadIMUFrames->font();
    f.setFamily(QStringLiteral("Segoe UI"));
    noBadIMUFrames->setFont(f);
    frames->addWidget(noBadIMUFrames, 1);
    imu.second->addLayout(frames);
    finish(imu.second);
    auto heading = box("headingAlignmentGroupBox", "Heading Alignment", std::begin(kHeading), std::end(kHeading));
    heading.first->setMaximumHeight(280);
    finish(heading.second);
    auto algorithm = box("algorithmStatusGroupBox", "Algorithm Status", std::begin(kAlgorithm), std::end(kAlgorithm));
    finish(algorithm.second);
    auto corrections =
        box("correctionsGroupBox", "GNSS Corrections in Use", std::begin(kCorrections), std::end(kCorrections));
    finish(corrections.second);

    auto* marine = new QGroupBox(QStringLiteral("Marinestar Status"), this);
    marine->setObjectName(QStringLiteral("marinestarGroupBox"));
    auto* form = new QFormLayout(marine);
    for (int i = 0; i < 11; ++i) {
        marineStar[size_t(i)] = new QLabel(marine);
        marineStar[size_t(i)]->setObjectName(QStringLiteral("marineStar_%1").arg(i + 1));
        // Texts from the POS are shown as they are.
        marineStar[size_t(i)]->setTextFormat(Qt::PlainText);
        marineStar[size_t(i)]->setText(QString::fromLatin1(kMarineStarInitial[i]));
        // Room for the longer texts that follow, so the column keeps its width.
        marineStar[size_t(i)]->setMinimumWidth(marineStar[size_t(i)]->fontMetrics().horizontalAdvance(
            QStringLiteral("Not Available, 00/00/0000")));
        form->addRow(new QLabel(QString::fromLatin1(kMarineStarLabels[i]), marine), marineStar[size_t(i)]);
    }

    auto* version = new QGroupBox(QStringLiteral("Version"), this);
    version->setObjectName(QStringLiteral("versionGroupBox"));
    auto* vv = new QVBoxLayout(version);
    posVersionLabel = new QLabel(QStringLiteral("POS Version"), version);
    posVersionLabel->setObjectName(QStringLiteral("posVersionLabel"));
    posVersionLabel->setTextFormat(Qt::PlainText);
    // Makes a read-only line edit: the text can be selected and copied but not changed.
    auto line = [version](const char* name) {
        auto* l = new QLineEdit(version);
        l->setObjectName(QString::fromLatin1(name));
        l->setReadOnly(true);
        return l;
    };
    posVersionLine = line("posVersionLine");
    primaryGNSSLine = line("primaryGNSSLine");
    optionsLine = line("optionsLine");
    vv->addWidget(posVersionLabel);
    vv->addWidget(posVersionLine);
    vv->addWidget(new QLabel(QStringLiteral("Primary GNSS Receiver"), version));
    vv->addWidget(primaryGNSSLine);
    vv->addWidget(new QLabel(QStringLiteral("Options"), version));
    vv->addWidget(optionsLine);

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));

    grid->addWidget(primary.first, 0, 0);
    grid->addWidget(heading.first, 0, 1);
    grid->addWidget(algorithm.first, 0, 2);
    grid->addWidget(marine, 0, 3);
    grid->addWidget(secondary.first, 1, 0);
    grid->addWidget(corrections.first, 1, 1);
    grid->addWidget(imu.first, 1, 2);
    grid->addWidget(auxiliary.first, 1, 3);
    // The version group spans the first three columns of the last row, which leaves the fourth for
    // the Close button.
    grid->addWidget(version, 2, 0, 1, 3);
    grid->addWidget(closeButton, 2, 3, Qt::AlignRight | Qt::AlignBottom);
}

// Puts the dialog in the state "nothing known yet": partially checked indicators and a question
// mark for the frame count. The Marinestar labels have their own starting texts from _BuildForm.
void ApplanixFaultDetectionDialog::_ResetIndicators()
{
    for (QCheckBox* c : indicators)
        if (c)
            c->setCheckState(Qt::PartiallyChecked);
    noBadIMUFrames->setText(QStringLiteral("?"));
}

void ApplanixFaultDetectionDialog::_OnApplanixGUIChanged(const ApplanixGUI& gui)
{
    // The auxiliary GNSS group makes sense just while COM3 takes auxiliary GNSS input, so it is
    // hidden otherwise. Its indicators are still updated while hidden and are current when the
    // group comes back.
    auxiliaryGNSSGroupBox->setVisible(gui.com3InputAuxGnss);
    posVersionLabel->setText(QStringLiteral("POS Version (%1)").arg(gui.firmwareVersion));
    posVersionLine->setText(gui.systemVersion);
    primaryGNSSLine->setText(gui.primaryGnssVersion);
    optionsLine->setText(gui.secondaryGnssVersion);
}

void ApplanixFaultDetectionDialog::_OnApplanixStatusChanged(const ApplanixStatusInfo& status)
{
    // Walks the fault numbers rather than the tables, so the position of an indicator on screen
    // does not matter here.
    for (int fault = 0; fault < ApplanixFaultCount; ++fault) {
        QCheckBox* c = indicators[size_t(fault)];
        if (!c)
            continue;
        // A set fault becomes checked (fault icon) and a clear one unchecked (no-fault icon). A
        // set correction becomes unchecked and a clear one partially checked. With GscBit7 = 1 and
        // GscBit6 = 0, "RTCM RTK" shows the no-fault icon and "RTCM Diff." the not-used icon.
        const bool set = status.faults[size_t(fault)] != 0;
        if (IsCorrection(fault))
            c->setCheckState(set ? Qt::Unchecked : Qt::PartiallyChecked);
        else
            c->setCheckState(set ? Qt::Checked : Qt::Unchecked);
    }
    noBadIMUFrames->setText(QStringLiteral("%1").arg(status.imuFailures));
    // The order must be that of kMarineStarLabels, since the loop below pairs text i with label i.
    const QString texts[11] = {status.lbandStatus,
                               status.lbandFrequency,
                               status.lbandBitRate,
                               status.lbandSnr,
                               status.lbandLibraryActive,
                               status.lbandEngineMode,
                               status.lbandSubscriptionStart,
                               status.lbandSubscriptionExpiry,
                               status.lbandSubscribedEngineMode,
                               status.lbandReceiverOperationMode,
                               status.lbandMarineStarOperationMode};
    for (int i = 0; i < 11; ++i)
        marineStar[size_t(i)]->setText(texts[i]);
    update();
}
