/*
 * Edits an INS set-up in a wizard and sends it to the POS. The form is filled from `setup` by
 * _LoadFromSetup and written back by _UpdateSetup; in between, the change handlers show, hide and
 * enable fields and write nothing to the set-up. Apply, Save and the antenna views each start with
 * _UpdateSetup, the views on a copy. After a file load or a factory reset, _ReloadSetup replaces
 * `setup` with the one the facade reports and fills the form again. `setup` is never null, while
 * `facade` may be, and each use of it allows for that.
 */
#include "navigation/gui/ApplanixSetupWizard.h"

#include "CustomControls/DropDownGroupBox.h"
#include "CustomControls/Ipv4Address.h"
#include "CustomControls/OffsetsEdit.h"
#include "CustomControls/StyleSheets.h"
#include "facade/SelectedBathyVeduru.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"
#include "navigation/gui/AntennasPerspectiveViewService.h"
#include "navigation/gui/ApplanixConfigImportExportWidget.h"
#include "navigation/gui/ApplanixSetupWizardUi.h"
#include "navigation/gui/NavigationDialogs.h"
#include "navigation/gui/NtripClientDialog.h"
#include "services/static/Branding.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <log4cpp/Category.hh>

#include <cstring>
#include <optional>

namespace zelk_gui_facade {

using namespace ApplanixDataDefinitions;

namespace {

log4cpp::Category& ApplanixSetupWizardLog() { return log4cpp::Category::getInstance("ApplanixSetupWizard"); }

// Byte offsets in the stored messages (from the start of the header).
template <class M>
void PutByte(M& m, int at, uint8_t v)
{
    // There is no bounds check, so `at` must lie inside the message.
    RecordData(m)[at] = v;
}
template <class M>
uint8_t GetByte(const M& m, int at)
{
    return RecordData(m)[at];
}
template <class M, class T>
void PutValue(M& m, int at, T v)
{
    // Copies bytes because fields sit at odd offsets such as 17, 19 and 249, where a typed pointer
    // could be misaligned. The type of the argument sets how many bytes are written, so callers
    // cast to the field's width: uint16_t(x) writes two bytes.
    std::memcpy(RecordData(m) + at, &v, sizeof(T));
}
// T cannot be deduced from the arguments, and M stands before it, so callers spell out both:
// GetValue<BaseGPS1Setup, uint16_t>(b, 10).
template <class M, class T>
T GetValue(const M& m, int at)
{
    T v{};
    std::memcpy(&v, RecordData(m) + at, sizeof(T));
    return v;
}
// A zero-filled text field of `size` bytes; the edits keep one byte for the terminating zero.
template <class M>
void PutText(M& m, int at, int size, const QString& text)
{
    // Cuts the text to leave room for the zero: a 32-byte field takes at most 31 characters.
    QByteArray bytes = text.toLatin1().left(size - 1);
    // Clearing the whole field first removes the tail of a longer earlier text and supplies the
    // terminating zero.
    std::memset(RecordData(m) + at, 0, size);
    std::memcpy(RecordData(m) + at, bytes.constData(), bytes.size());
}
template <class M>
QString GetText(const M& m, int at, int size)
{
    const auto* p = reinterpret_cast<const char*>(RecordData(m) + at);
    // strnlen stops at the field's end, so a field filled to its last byte without a zero is still
    // read within bounds.
    return QString::fromLatin1(p, int(strnlen(p, size_t(size))));
}

INSSetup::Vector3 ToVector(const INSSystem::Vector3& v) { return {v[0], v[1], v[2]}; }

// Selects by the code stored with the item, not by position. A code that no item has gives
// findData's -1, which leaves the box with nothing selected; CurrentData then reads it back as 0.
void SelectData(QComboBox* box, int value) { box->setCurrentIndex(box->findData(value)); }

int CurrentData(const QComboBox* box) { return box->currentIndex() < 0 ? 0 : box->currentData().toInt(); }

void ShowRow(QWidget* label, QWidget* field, bool show)
{
    label->setVisible(show);
    field->setVisible(show);
}

// Entry i is the text for box kTalkerBoxes[i], so the two arrays must keep the same order: entry
// 5, GGK, goes to box 9. _UpdateTalkerLabels puts the talker in place of %1; with the talker "GP",
// the second entry reads "$GPGGA".
const std::array<const char*, 10> kTalkerTexts = {"$%1GST", "$%1GGA", "$%1HDT", "$%1ZDA", "$%1VTG",
                                                  "$%1GGK", "$%1PPS", "$%1RMC", "$%1GLL", "$%1GGAT"};
// The boxes (indices of kNmeaBits) whose text holds "xx", in the order of kTalkerTexts.
const std::array<int, 10> kTalkerBoxes = {0, 1, 2, 3, 4, 9, 11, 12, 13, 15};
// The boxes that stay visible: GGA, HDT, ZDA, VTG, PPS.
const std::array<int, 5> kVisibleNmeaBoxes = {1, 2, 3, 4, 11};

}  // namespace

// A null set-up is replaced by a default one, so the rest of the class can use `setup` without a
// test. Members are initialised in the order in which the class declares them: importExport reads
// facade_, so it must be declared before `facade`, which moves facade_ away. The pointer given to
// importExport shares ownership with facade_ and merely views it as an IINSVeduru.
ApplanixSetupWizard::ApplanixSetupWizard(const INSSystem& system_, std::shared_ptr<INSSetup> setup_,
                                         std::shared_ptr<SelectedBathyVeduru> facade_,
                                         std::weak_ptr<NtripClientDialog> ntripDialog_, QWidget* parent)
    : QWizard(parent),
      ui(std::make_unique<ApplanixSetupWizardUi>()),
      system(system_),
      setup(setup_ ? std::move(setup_) : std::make_shared<INSSetup>()),
      importExport(new ApplanixConfigImportExportWidget(
          facade_ ? std::shared_ptr<IINSVeduru>(facade_, static_cast<IINSVeduru*>(facade_.get())) : nullptr, this)),
      antennaViews(std::make_unique<AntennasPerspectiveViewService>(this)),
      facade(std::move(facade_)),
      ntripDialog(std::move(ntripDialog_))
{
    SetUnitSystem(true);
    importExport->setObjectName(QStringLiteral("importExport"));
    // This child serves for its file and progress dialogs alone; left visible, it would appear on
    // top of the wizard as an empty widget.
    importExport->hide();
    _InitForm();

    struct DownCheck {
        OffsetsEdit* editor;
        const char* sentence;
    };
    // Pairs each editor that measures down from the sonar with the sentence explaining what a
    // positive Down value would mean there. QT_TR_NOOP just marks the text for translation; the
    // lookup is the tr call in the loop.
    const DownCheck checks[] = {
        {ui->measurePointEdit, QT_TR_NOOP("This places the Sonar Ref. Point above your Measure Point.")},
        {ui->antennaBottomEdit, QT_TR_NOOP("This places the Sonar/IMU above the GNSS Antennas.")},
        {ui->auxAntennaEdit, QT_TR_NOOP("This places the Sonar/IMU above the Auxiliary Antenna.")},
        {ui->corEdit, QT_TR_NOOP("This places the Sonar/IMU above the Center of Rotation.")},
    };
    for (const DownCheck& c : checks) {
        c.editor->EnablePositiveZCheck(true);
        OffsetsEdit* editor = c.editor;
        const QString sentence = tr(c.sentence);
        // The lambda captures copies of the pointer and the sentence, because the table and the
        // loop variable are gone when the signal comes. With a direct connection the question is
        // asked before the editor's emit returns.
        connect(editor, &OffsetsEdit::PositiveZ, this, [this, editor, sentence] { _AskDownSign(editor, sentence); },
                Qt::DirectConnection);
    }
    ui->quickConnectButton->hide();
    // The order of these calls matters. The boxes are filled before the signals are connected,
    // since adding the first item to a combo box changes its index and would run the handlers too
    // early. The set-up is loaded after connecting, because the load relies on the handlers to
    // show and enable the right fields.
    _InitComboBoxes();
    _ConnectSignals();
    _InitUnits();
    _LoadFromSetup();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // After a settings file has gone to the POS, the form must follow what is now in force there.
    connect(importExport, &ApplanixConfigImportExportWidget::LoadFinished, this, &ApplanixSetupWizard::_ReloadSetup);
}

ApplanixSetupWizard::~ApplanixSetupWizard() = default;

QString ApplanixSetupWizard::_Tr(const char* text) const { return tr(text); }

// Answers from the set-up and not from the combo box, so a new choice counts once _UpdateSetup has
// stored it.
bool ApplanixSetupWizard::IsHeadingAlignmentRequested() const { return !setup->IsCustomSecondaryAntennaPoint(); }

// Finishing applies the settings without closing the wizard straight away: _Apply closes it when
// the operation reports Completed. If no operation could start, the wizard stays open with its
// contents.
void ApplanixSetupWizard::accept() { _Apply(true); }

bool ApplanixSetupWizard::IsUsableServerAddress(const QString& address)
{
    uint32_t ip = 0;
    if (!ParseIPv4Address(address, &ip))
        return false;
    return ip != 0 && ip != 0xFFFFFFFFu && (ip >> 24) != 127;
}

// ---- construction ----

void ApplanixSetupWizard::_InitForm()
{
    setStyleSheet(StyleSheets::WizardStyle());
    ui->setupUi(this);
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setView(new QListView(box));
    // The wizard's standard Help button serves as the Factory button, so its click arrives as
    // helpRequested. The three custom buttons arrive through customButtonClicked.
    setButtonText(QWizard::HelpButton, tr("Factory"));
    setButtonText(QWizard::CustomButton1, tr("Apply"));
    setButtonText(QWizard::CustomButton2, tr("Save"));
    setButtonText(QWizard::CustomButton3, tr("Load"));

    // These rows are hidden but still take part: _LoadFromSetup sets their radio buttons and
    // _UpdateSetup reads them, so the talker and the roll, pitch and heave senses of the set-up
    // are carried through.
    ShowRow(ui->talkerLabel, ui->talkerButtons, false);
    ShowRow(ui->rollLabel, ui->rollButtons, false);
    ShowRow(ui->pitchLabel, ui->pitchButtons, false);
    ShowRow(ui->heaveLabel, ui->heaveButtons, false);
    // Eleven of the sixteen sentence boxes stay out of sight. They keep their check state, and
    // _GetNmeaMask reads it, so a sentence enabled elsewhere is not switched off by applying this
    // form.
    for (int i = 0; i < 16; ++i)
        ui->nmeaCheckBoxes[i]->setVisible(std::find(kVisibleNmeaBoxes.begin(), kVisibleNmeaBoxes.end(), i) !=
                                          kVisibleNmeaBoxes.end());
    ui->antennaHeightLabel->setEnabled(false);
    ui->antennaHeightSpinBox->setEnabled(false);

    // Makes the configuration of a length editor with the same symmetric limits on all three axes.
    // SetOffsets replaces the editor's whole configuration, which is why later changes start from
    // GetOffsets.
    auto lengths = [](bool expanded, double limit, int decimals) {
        OffsetsEditConfig c(0, 0, 0, expanded, true);
        for (OffsetsEditConfig::Limits* l : {&c.xLimits, &c.yLimits, &c.zLimits}) {
            l->minimum = -limit;
            l->maximum = limit;
            l->step = 0.01;
            l->decimals = decimals;
            l->suffix = QStringLiteral("m");
        }
        return c;
    };
    ui->imuLeverArmEdit->SetOffsets(lengths(false, 100, 3));
    OffsetsEditConfig angles(0, 0, 0, false, true);
    angles.xLabel = QStringLiteral("X");
    angles.yLabel = QStringLiteral("Y");
    angles.zLabel = QStringLiteral("Z");
    for (OffsetsEditConfig::Limits* l : {&angles.xLimits, &angles.yLimits, &angles.zLimits}) {
        l->minimum = -180;
        l->maximum = 180;
        l->step = 1;
        l->decimals = 2;
        l->suffix = tr(" deg");
    }
    ui->imuMountingAnglesEdit->SetOffsets(angles);
    ui->measurePointEdit->SetOffsets(lengths(false, 100, 3));
    ui->antennaBottomEdit->SetOffsets(lengths(true, 100, 3));
    ui->baselineEdit->SetOffsets(lengths(false, 100, 3));
    ui->corEdit->SetOffsets(lengths(false, 99.99, 3));
    ui->auxAntennaEdit->SetOffsets(lengths(false, 99.99, 2));

    // Sets the starting visibility. The port groups begin hidden and are shown by the handlers of
    // the RTK, auxiliary GNSS and NMEA radio buttons once a port is given a use.
    ui->corGroup->setChecked(false);
    ui->corGroup->show();
    ui->siuGroup->setChecked(true);
    ui->siuGroup->hide();
    ui->rtkGroup->hide();
    ui->modemGroup->setChecked(true);
    ui->modemGroup->hide();
    ui->auxGroup->hide();
    ui->nmeaGroup->hide();

    if (facade) {
        // Passing `this` as the context ends the connection when the wizard is destroyed, so a
        // facade that lives longer cannot call into it.
        connect(static_cast<IVeduruSignals*>(facade.get()), &IVeduruSignals::NTRIPChanged, this,
                [this](NTRIPHint hint) { _OnNTRIPChanged(hint.bits); });
        ui->ntripClientButton->setEnabled(facade->GetNtripSettings().clientInitialized);
    } else {
        ui->ntripClientButton->setEnabled(false);
    }
    _UpdateQuickConnect();
}

void ApplanixSetupWizard::_InitComboBoxes()
{
    const QString custom = tr("Custom");
    // Position 0 is the detected system and position 1 is Custom. _IsCustomSystem, _LoadFromSetup
    // and _UpdateSetup test the position, so the order must stay.
    ui->systemComboBox->addItem(QString::fromStdString(system.GetModelName()));
    ui->systemComboBox->addItem(custom);
    // The list is in display order, with the custom type 1 last. The code goes in as item data,
    // and kIcons is indexed by code: 3 gets the 540AP icon, while 1 has none and is added without
    // one.
    for (int code : {3, 2, 4, 1}) {
        static const char* const kIcons[5] = {nullptr, nullptr, ":/Antenna_Trimble382AP", ":/Antenna_Trimble540AP",
                                              ":/Antenna_TrimbleGA830"};
        const QString name = tr(AntennaTypeName(uint8_t(code)));
        if (kIcons[code])
            ui->antennaComboBox->addItem(QIcon(QString::fromLatin1(kIcons[code])), name, code);
        else
            ui->antennaComboBox->addItem(name, code);
    }
    // As with the system box, position 1 means Custom to the code that reads this box.
    ui->measurePointComboBox->addItem(tr("Top Center of Bracket"));
    ui->measurePointComboBox->addItem(custom);
    // The item data of the next two boxes run opposite ways: here 1 means the default value, while
    // in the heading alignment box 1 means Custom. _LoadFromSetup selects by these data, but
    // _UpdateSetup goes by position.
    ui->headingThresholdComboBox->addItem(tr("Default Value"), 1);
    ui->headingThresholdComboBox->addItem(custom, 0);
    ui->headingAlignmentComboBox->addItem(tr("Heading alignment wizard"), 0);
    ui->headingAlignmentComboBox->addItem(custom, 1);
    for (int code : {0, 8, 9, 10})
        ui->sbasComboBox->addItem(tr(SbasServiceName(uint8_t(code))), code);
    for (int code : {0, 7, 2, 5, 6, 12, 15, 16, 17})
        ui->marineStarComboBox->addItem(tr(MarineStarServiceName(uint8_t(code))), code);
    for (int rate : {600, 1200, 2400})
        ui->bitRateComboBox->addItem(tr("%1 baud").arg(rate), rate);
    // The code of a baud rate is its place in this list, from 0 for 2400 to 7 for 115200.
    // _LoadFromSetup uses the stored code directly as an index, so nothing may be inserted or
    // sorted here.
    int code = 0;
    for (const char* baud : {"2400", "4800", "9600", "19200", "38400", "57600", "76800", "115200"})
        ui->baudRateComboBox->addItem(QString::fromLatin1(baud), code++);
    for (int type : {0, 1, 2, 5, 3})
        ui->comInputTypeComboBox->addItem(tr(CorrectionFormatName(uint16_t(type))), type);
    for (int type : {0, 1})
        ui->gnssInputComboBox->addItem(tr(AuxGnssTypeName(uint8_t(type))), type);
    // From 1 Hz up the code equals the rate; the two slower rates have codes of their own, 201 and
    // 202. All of them fit the one byte into which _UpdateSetup casts them.
    const std::pair<const char*, int> rates[] = {{"0.05 Hz", 202}, {"0.1 Hz", 201}, {"1 Hz", 1},
                                                 {"2 Hz", 2},      {"5 Hz", 5},     {"10 Hz", 10},
                                                 {"20 Hz", 20},    {"25 Hz", 25},   {"50 Hz", 50}};
    for (const auto& r : rates)
        ui->updateRateComboBox->addItem(tr(r.first), r.second);
}

void ApplanixSetupWizard::_InitUnits()
{
    // The limits are given in metres and converted for display, so 100 m stays the same physical
    // limit whichever length unit is shown.
    for (OffsetsEdit* e : {ui->imuLeverArmEdit, ui->measurePointEdit, ui->antennaBottomEdit, ui->baselineEdit})
        _SetEditorLengthRange(e, -100, 100);
    ui->antennaHeightSpinBox->setSuffix(QStringLiteral(" %1").arg(LengthUnit()));
    ui->antennaHeightSpinBox->setRange(ToDisplayLength(-100), ToDisplayLength(100));
}

void ApplanixSetupWizard::_ConnectSignals()
{
    // currentIndexChanged may be overloaded in Qt, so the version with the int argument is picked
    // explicitly.
    auto index = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(this, &QWizard::helpRequested, this, &ApplanixSetupWizard::_OnFactoryClicked);
    connect(this, &QWizard::customButtonClicked, this, &ApplanixSetupWizard::_OnCustomButtonClicked);
    connect(ui->systemComboBox, index, this, &ApplanixSetupWizard::_OnSystemCombobBoxSelectionChanged);
    connect(ui->antennaComboBox, index, this, &ApplanixSetupWizard::_OnAntennaCombobBoxSelectionChanged);
    connect(ui->measurePointComboBox, index, this, &ApplanixSetupWizard::_OnMeasurePointCombobBoxSelectionChanged);
    connect(ui->headingThresholdComboBox, index, this,
            &ApplanixSetupWizard::_OnHeadingThresholdComboBoxSelectionChanged);
    connect(ui->headingAlignmentComboBox, index, this,
            &ApplanixSetupWizard::_OnUpdateSecondaryAntennaPointCombobBoxSelectionChanged);
    connect(ui->planViewButton, &QPushButton::clicked, this, &ApplanixSetupWizard::_OnPlanViewButtonClicked);
    connect(ui->profileViewButton, &QPushButton::clicked, this, &ApplanixSetupWizard::_OnProfileViewButtonClicked);
    connect(ui->useCorCheckBox, &QCheckBox::toggled, this, &ApplanixSetupWizard::_OnCorToggled);
    connect(ui->marineStarComboBox, index, this, &ApplanixSetupWizard::_OnMarineStarChanged);
    // Choosing one satellite radio toggles both, so the handler can run twice. It works from the
    // current state alone, so the second run changes nothing.
    connect(ui->satelliteAutoRadio, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnSatelliteIdChanged);
    connect(ui->satelliteCustomRadio, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnSatelliteIdChanged);
    // This radio button gets two handlers: this one settles who owns the COM3 input, and the one
    // connected in the loop below updates the RTK group.
    connect(ui->rtkComPortRadio, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnCOM3PortChanged);
    for (QRadioButton* b : {ui->rtkOffRadio, ui->rtkComPortRadio, ui->rtkEthernetRadio})
        connect(b, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnRtkChanged);
    connect(ui->ntripClientButton, &QPushButton::clicked, this, &ApplanixSetupWizard::_OnNtripClientButtonClicked);
    connect(ui->quickConnectButton, &QPushButton::clicked, this, &ApplanixSetupWizard::_OnQuickConnectButtonClicked);
    connect(ui->auxComPortRadio, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnAuxChanged);
    connect(ui->nmeaComPortRadio, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnNmeaChanged);
    for (QRadioButton* b : {ui->lineSerialRadio, ui->lineModemRadio})
        connect(b, &QRadioButton::toggled, this, &ApplanixSetupWizard::_OnLineChanged);
    // buttonClicked comes from user clicks and not from setChecked. The same holds for the talker
    // group below, so _LoadFromSetup has to refresh the modem fields and the sentence texts
    // itself.
    connect(ui->modemModeGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ApplanixSetupWizard::_OnModemModeChanged);
    connect(ui->talkerGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ApplanixSetupWizard::_OnTalkerIDChanged);
    // The antenna views are closed with the wizard, whether it was accepted or cancelled.
    connect(this, &QDialog::accepted, antennaViews.get(), &AntennasPerspectiveViewService::CloseViews);
    connect(this, &QDialog::rejected, antennaViews.get(), &AntennasPerspectiveViewService::CloseViews);
}

// ---- editors ----

void ApplanixSetupWizard::_SetEditorEnabled(bool enabled, OffsetsEdit* editor)
{
    // Reads the whole configuration, changes one part and writes it back, so the values, limits
    // and labels stay as they were. The other editor helpers work the same way.
    OffsetsEditConfig c = editor->GetOffsets();
    c.enabled = enabled;
    editor->SetOffsets(c);
}

// Shows a vector held in metres, converted to the display units. _ToMetres is the way back; angles
// must go through _ShowValues and _Values, which convert nothing.
void ApplanixSetupWizard::_ShowLengths(const std::array<double, 3>& metres, OffsetsEdit* editor)
{
    std::array<double, 3> shown;
    ToDisplayVector(metres[0], metres[1], metres[2], shown[0], shown[1], shown[2]);
    _ShowValues(shown, editor);
}

void ApplanixSetupWizard::_ShowValues(const std::array<double, 3>& values, OffsetsEdit* editor)
{
    OffsetsEditConfig c = editor->GetOffsets();
    c.x = values[0];
    c.y = values[1];
    c.z = values[2];
    editor->SetOffsets(c);
}

void ApplanixSetupWizard::_SetEditorLengthRange(OffsetsEdit* editor, double minimum, double maximum)
{
    OffsetsEditConfig c = editor->GetOffsets();
    for (OffsetsEditConfig::Limits* l : {&c.xLimits, &c.yLimits, &c.zLimits}) {
        l->suffix = QStringLiteral(" %1").arg(LengthUnit());
        l->minimum = ToDisplayLength(minimum);
        l->maximum = ToDisplayLength(maximum);
    }
    editor->SetOffsets(c);
}

std::array<double, 3> ApplanixSetupWizard::_Values(const OffsetsEdit* editor) const
{
    const OffsetsEditConfig c = editor->GetOffsets();
    return {c.x, c.y, c.z};
}

std::array<double, 3> ApplanixSetupWizard::_ToMetres(const OffsetsEdit* editor) const
{
    const auto v = _Values(editor);
    std::array<double, 3> m;
    FromDisplayVector(v[0], v[1], v[2], m[0], m[1], m[2]);
    return m;
}

// Opens one of the three port groups and folds the other two, so that one at a time is expanded.
void ApplanixSetupWizard::_ExpandGroup(QWidget* group)
{
    for (DropDownGroupBox* g : {ui->rtkGroup, ui->auxGroup, ui->nmeaGroup})
        g->setChecked(g == group);
}

// ---- rules ----

bool ApplanixSetupWizard::_IsCustomSystem() const
{
    // A system with an unknown model or with IMU code 0 has no known lever arms to offer, so it
    // counts as custom whatever the box says.
    return system.GetModelName() == "Unknown" || system.GetImuCode() == 0 || ui->systemComboBox->currentIndex() == 1;
}

bool ApplanixSetupWizard::_IsCustomMeasurePoint() const
{
    return system.GetModelName() == "Unknown" || ui->measurePointComboBox->currentIndex() == 1;
}

// Makes the IMU fields editable for a custom system and read-only otherwise, then fills them from
// the set-up or from the system's own values. Values typed but not yet written to the set-up are
// lost when the selection changes.
void ApplanixSetupWizard::_OnSystemCombobBoxSelectionChanged(int)
{
    const bool custom = _IsCustomSystem();
    _SetEditorEnabled(custom, ui->imuLeverArmEdit);
    _SetEditorEnabled(custom, ui->imuMountingAnglesEdit);
    _ShowLengths(custom ? setup->GetImuLeverArm() : ToVector(system.GetLeverArm1()), ui->imuLeverArmEdit);
    _ShowValues(custom ? setup->GetImuMountingAngles() : ToVector(system.GetLeverArm2()), ui->imuMountingAnglesEdit);
}

namespace {

// The bottom-to-phase-centre height of an antenna type in metres; the custom type (1) has none.
std::optional<double> AntennaTypeHeight(int type)
{
    // The custom type gives no value instead of 0, so callers can use value_or to put in their own
    // height. A type not listed here, including the 0 read from an empty selection, counts as
    // having no height.
    switch (type) {
    case 2: return 0.066;
    case 3: return 0.058;
    case 4: return 0.0885;
    case 1: return std::nullopt;
    default: return 0.0;
    }
}

}  // namespace

void ApplanixSetupWizard::_OnAntennaCombobBoxSelectionChanged(int)
{
    const int type = CurrentData(ui->antennaComboBox);
    ui->antennaHeightLabel->setEnabled(type == 1);
    ui->antennaHeightSpinBox->setEnabled(type == 1);
    // A custom antenna takes its height from the set-up, where the offset points down and is
    // negative for a phase centre above the bottom: an offset of -0.12 m is shown as a height of
    // 0.12 m.
    const double height = AntennaTypeHeight(type).value_or(-setup->GetAntennaOffset()[2]);
    ui->antennaHeightSpinBox->setValue(ToDisplayLength(height));
}

void ApplanixSetupWizard::_OnMeasurePointCombobBoxSelectionChanged(int)
{
    const bool custom = _IsCustomMeasurePoint();
    _SetEditorEnabled(custom, ui->measurePointEdit);
    const auto v = custom ? setup->GetReferenceOffset() : ToVector(system.GetLeverArm3());
    // The editor shows the opposite direction to the stored offset, so all three signs are turned:
    // (0.1, 0.2, -0.5) is shown as (-0.1, -0.2, 0.5).
    _ShowLengths({-v[0], -v[1], -v[2]}, ui->measurePointEdit);
}

void ApplanixSetupWizard::_OnHeadingThresholdComboBoxSelectionChanged(int)
{
    // Works in any language because both this text and the item's text come from tr("Custom") in
    // the same class.
    const bool custom = ui->headingThresholdComboBox->currentText() == tr("Custom");
    ui->headingThresholdSpinBox->setEnabled(custom);
    if (custom) {
        ui->headingThresholdSpinBox->setValue(setup->GetHeadingThreshold());
    } else {
        // The default threshold depends on the system type: 0.5 for types 2, 3, 4 and 7, and 3.0
        // for the others. The set-up is left alone until _UpdateSetup stores the value in the box.
        switch (setup->GetSystemType()) {
        case 2:
        case 3:
        case 4:
        case 7: ui->headingThresholdSpinBox->setValue(0.5); break;
        default: ui->headingThresholdSpinBox->setValue(3.0); break;
        }
    }
}

void ApplanixSetupWizard::_OnUpdateSecondaryAntennaPointCombobBoxSelectionChanged(int)
{
    const bool custom = ui->headingAlignmentComboBox->currentText() == tr("Custom");
    _SetEditorEnabled(custom, ui->baselineEdit);
    // Without a custom baseline the editor is just disabled and keeps showing its last values.
    // _LoadFromSetup therefore fills it in both cases.
    if (custom)
        _ShowLengths(setup->GetGamsBaselineVector(), ui->baselineEdit);
}

void ApplanixSetupWizard::_OnCorToggled(bool on)
{
    OffsetsEditConfig c = ui->corEdit->GetOffsets();
    c.enabled = on;
    c.expanded = on;
    ui->corEdit->SetOffsets(c);
}

void ApplanixSetupWizard::_OnMarineStarChanged()
{
    ui->marineStarGroup->setVisible(CurrentData(ui->marineStarComboBox) != 0);
}

void ApplanixSetupWizard::_OnSatelliteIdChanged()
{
    const bool custom = ui->satelliteCustomRadio->isChecked();
    // Frequency and bit rate are chosen by hand just for a custom satellite, so they disappear in
    // automatic mode. Their values stay in the hidden fields.
    ShowRow(ui->frequencyLabel, ui->frequencySpinBox, custom);
    ShowRow(ui->bitRateLabel, ui->bitRateComboBox, custom);
}

// COM3 has a single input, so one use is returned. RTK corrections win over auxiliary GNSS if both
// radio buttons are checked, which _OnCOM3PortChanged keeps the user from doing.
uint16_t ApplanixSetupWizard::_ComInputType() const
{
    if (ui->rtkComPortRadio->isChecked())
        return COMPortParameters::InputRtkCorrections;
    return ui->auxComPortRadio->isChecked() ? COMPortParameters::InputAuxGnss : COMPortParameters::InputNone;
}

uint16_t ApplanixSetupWizard::_ComOutputType() const
{
    return ui->nmeaComPortRadio->isChecked() ? COMPortParameters::OutputNmea : COMPortParameters::OutputNone;
}

void ApplanixSetupWizard::_OnCOM3PortChanged()
{
    // Each of the two uses of the COM3 input blocks the other until it is switched off again. NMEA
    // is an output and can be combined with either.
    ui->rtkComPortRadio->setEnabled(!ui->auxComPortRadio->isChecked());
    ui->auxComPortRadio->setEnabled(!ui->rtkComPortRadio->isChecked());
    const bool any =
        ui->rtkComPortRadio->isChecked() || ui->auxComPortRadio->isChecked() || ui->nmeaComPortRadio->isChecked();
    // The serial settings matter as soon as COM3 has any use, as input or output; without one they
    // are hidden and the two labels need no update.
    ui->siuGroup->setVisible(any);
    if (any) {
        ui->inputValueLabel->setText(QString::fromLatin1(PortInputTypeName(_ComInputType())));
        ui->outputValueLabel->setText(QString::fromLatin1(PortOutputTypeName(_ComOutputType())));
    }
}

void ApplanixSetupWizard::_OnRtkChanged()
{
    const bool on = !ui->rtkOffRadio->isChecked();
    ui->rtkGroup->setVisible(on);
    _ExpandGroup(ui->rtkGroup);
    if (!on)
        return;
    const bool com = ui->rtkComPortRadio->isChecked();
    const bool ethernet = ui->rtkEthernetRadio->isChecked();
    ShowRow(ui->lineLabel, ui->lineButtons, com);
    // Shown for now for any COM connection; _OnLineChanged, called next, hides the group again
    // when the line is serial.
    ui->modemGroup->setVisible(com);
    if (com)
        _OnLineChanged();
    // An Ethernet connection gets its corrections by way of the NTRIP client, so the client's
    // button, status and format replace the line, modem and format choices of the COM port.
    ui->ntripClientButton->setVisible(ethernet);
    ui->ntripStatusLabel->setVisible(ethernet);
    ShowRow(ui->ethernetInputTypeLabel, ui->ethernetInputTypeValueLabel, ethernet);
    ShowRow(ui->comInputTypeLabel, ui->comInputTypeComboBox, !ethernet);
}

void ApplanixSetupWizard::_OnAuxChanged(bool on)
{
    ui->auxGroup->setVisible(on);
    if (on)
        _ExpandGroup(ui->auxGroup);
    // Has to run when the port use is switched off as well, to release the RTK radio button and
    // perhaps hide the serial settings.
    _OnCOM3PortChanged();
}

void ApplanixSetupWizard::_OnNmeaChanged(bool on)
{
    ui->nmeaGroup->setVisible(on);
    if (on)
        _ExpandGroup(ui->nmeaGroup);
    _OnCOM3PortChanged();
}

void ApplanixSetupWizard::_OnLineChanged()
{
    const bool modem = ui->lineModemRadio->isChecked();
    ui->modemGroup->setVisible(modem);
    // In command mode a free command replaces the dialling fields; automatic and manual mode both
    // show the dialling fields.
    _ShowModemFields(!ui->modeCommandRadio->isChecked());
}

void ApplanixSetupWizard::_OnModemModeChanged(QAbstractButton* button)
{
    _ShowModemFields(button != ui->modeCommandRadio);
}

void ApplanixSetupWizard::_ShowModemFields(bool show)
{
    ShowRow(ui->actionLabel, ui->actionButtons, show);
    ShowRow(ui->phoneLabel, ui->phoneLineEdit, show);
    ShowRow(ui->redialLabel, ui->redialSpinBox, show);
    ShowRow(ui->timeoutLabel, ui->timeoutSpinBox, show);
    ShowRow(ui->commandLabel, ui->commandLineEdit, !show);
}

void ApplanixSetupWizard::_OnTalkerIDChanged() { _UpdateTalkerLabels(); }

void ApplanixSetupWizard::_UpdateTalkerLabels()
{
    // The talker is taken from the caption of the checked radio button. The GP one serves when the
    // IN button is not checked.
    const QString talker = ui->talkerInRadio->isChecked() ? ui->talkerInRadio->text() : ui->talkerGpRadio->text();
    for (size_t i = 0; i < kTalkerBoxes.size(); ++i)
        ui->nmeaCheckBoxes[kTalkerBoxes[i]]->setText(tr(kTalkerTexts[i]).arg(talker));
}

// Each checked box i sets bit kNmeaBits[i], so the position of a box and its bit need not agree.
// _SetNmeaMask uses the same table in the other direction; a bit of the stored mask that belongs
// to no box is not in the result.
uint32_t ApplanixSetupWizard::_GetNmeaMask() const
{
    uint32_t mask = 0;
    for (int i = 0; i < 16; ++i)
        if (ui->nmeaCheckBoxes[i]->isChecked())
            mask |= 1u << kNmeaBits[i];
    return mask;
}

void ApplanixSetupWizard::_SetNmeaMask(uint32_t mask)
{
    for (int i = 0; i < 16; ++i)
        ui->nmeaCheckBoxes[i]->setChecked(mask & (1u << kNmeaBits[i]));
}

// ---- load ----

void ApplanixSetupWizard::_LoadFromSetup()
{
    // Fills the form from the set-up without changing the set-up. Where a combo box drives other
    // fields, its signal is blocked and its handler is called by hand: setCurrentIndex emits
    // nothing when the index stays the same, and the dependent fields must be refreshed in that
    // case too.
    const INSSetup& s = *setup;
    // 1 to 3: system, IMU lever arm, mounting angles.
    {
        QSignalBlocker block(ui->systemComboBox);
        // The set-up marks a custom system with 2; any other value selects the detected one.
        // _UpdateSetup writes 2 or 0 accordingly.
        ui->systemComboBox->setCurrentIndex(s.GetSystemSelection() == 2 ? 1 : 0);
    }
    _OnSystemCombobBoxSelectionChanged(ui->systemComboBox->currentIndex());
    // 4: antenna model and height.
    SelectData(ui->antennaComboBox, s.GetAntennaType());
    // Must follow the selection of the antenna type, whose handler writes the type's standard
    // height into this box. The stored height then replaces it.
    ui->antennaHeightSpinBox->setValue(ToDisplayLength(-s.GetAntennaOffset()[2]));
    // 5 and 6: measure point and reference offset.
    {
        QSignalBlocker block(ui->measurePointComboBox);
        ui->measurePointComboBox->setCurrentIndex(s.IsCustomMeasurePoint() ? 1 : 0);
    }
    _OnMeasurePointCombobBoxSelectionChanged(ui->measurePointComboBox->currentIndex());
    // 7: measure point to antenna bottom.
    _ShowLengths(s.GetPrimaryAntennaMeasurePoint(), ui->antennaBottomEdit);
    // 8: heading threshold.
    ui->headingThresholdSpinBox->setValue(s.GetHeadingThreshold());
    {
        QSignalBlocker block(ui->headingThresholdComboBox);
        SelectData(ui->headingThresholdComboBox, s.IsDefaultHeadingThreshold() ? 1 : 0);
    }
    // With the default selected, this replaces the stored threshold set above by the default for
    // the system type.
    _OnHeadingThresholdComboBoxSelectionChanged(ui->headingThresholdComboBox->currentIndex());
    // 9 and 10: heading alignment and baseline.
    {
        QSignalBlocker block(ui->headingAlignmentComboBox);
        SelectData(ui->headingAlignmentComboBox, s.IsCustomSecondaryAntennaPoint() ? 1 : 0);
    }
    _OnUpdateSecondaryAntennaPointCombobBoxSelectionChanged(ui->headingAlignmentComboBox->currentIndex());
    // Needed besides the handler, which fills the editor for a custom baseline alone.
    _ShowLengths(s.GetGamsBaselineVector(), ui->baselineEdit);
    // 11: centre of rotation.
    ui->corGroup->setChecked(s.HasCentreOfRotation());
    {
        QSignalBlocker block(ui->useCorCheckBox);
        ui->useCorCheckBox->setChecked(s.HasCentreOfRotation());
    }
    _OnCorToggled(ui->useCorCheckBox->isChecked());
    const auto cor = s.GetCentreOfRotationOffset();
    // A centre of rotation that equals the reference offset exactly is shown as zeros; any other
    // is shown as stored.
    _ShowLengths(cor == s.GetReferenceOffset() ? INSSetup::Vector3{0, 0, 0} : cor, ui->corEdit);
    // 12: integrated DGNSS.
    {
        const IntegratedDGPSSourceControl d = s.GetIntegratedDGPSSourceControl();
        SelectData(ui->sbasComboBox, GetByte(d, 54));
        const int star = ui->marineStarComboBox->findData(int(GetByte(d, 10)));
        // A service code that the list does not offer falls back to the first entry, code 0, for
        // which _OnMarineStarChanged hides the Marinestar group. The SBAS box above is left
        // without a selection in such a case.
        ui->marineStarComboBox->setCurrentIndex(star < 0 ? 0 : star);
        // Byte 16 holds 9 for the automatic satellite and 0 for the custom one. Another value
        // leaves the radio buttons as they are, and _UpdateSetup then writes whichever of the two
        // values matches them.
        if (GetByte(d, 16) == 9)
            ui->satelliteAutoRadio->setChecked(true);
        else if (GetByte(d, 16) == 0)
            ui->satelliteCustomRadio->setChecked(true);
        // The message holds a million times the number in the box: 1545000000 is shown as 1545.
        ui->frequencySpinBox->setValue(GetValue<IntegratedDGPSSourceControl, double>(d, 19) / 1000000.0);
        SelectData(ui->bitRateComboBox, GetValue<IntegratedDGPSSourceControl, uint16_t>(d, 17));
        const QString serial = QString::fromStdString(s.GetMarineStarSerialNumber());
        ui->serialNumberValueLabel->setText(serial.isEmpty() ? tr("Unknown") : serial);
        _OnMarineStarChanged();
        _OnSatelliteIdChanged();
    }
    // 13: COM ports.
    ui->rtkOffRadio->setChecked(true);
    // Checking the Off buttons first clears an earlier choice. In a group of exclusive radio
    // buttons setChecked(false) does not uncheck the current one, so the calls below could not
    // switch a port use off by themselves.
    ui->auxOffRadio->setChecked(true);
    ui->nmeaOffRadio->setChecked(true);
    const auto com3 = s.GetCOMPortParameters(3);
    if (com3) {
        ui->rtkComPortRadio->setChecked(com3->inputSelect == COMPortParameters::InputRtkCorrections);
        ui->auxComPortRadio->setChecked(com3->inputSelect == COMPortParameters::InputAuxGnss);
        ui->nmeaComPortRadio->setChecked(com3->outputSelect == COMPortParameters::OutputNmea);
        // The code is the position in the list, so a code above 7 leaves the box without a
        // selection.
        ui->baudRateComboBox->setCurrentIndex(com3->baudRate < 8 ? com3->baudRate : -1);
        if (com3->parity == 0)
            ui->parityNoneRadio->setChecked(true);
        else if (com3->parity == 1)
            ui->parityEvenRadio->setChecked(true);
        else if (com3->parity == 2)
            ui->parityOddRadio->setChecked(true);
        (com3->dataStopBits < 2 ? ui->data7Radio : ui->data8Radio)->setChecked(true);
        (com3->dataStopBits % 2 == 0 ? ui->stop1Radio : ui->stop2Radio)->setChecked(true);
        // Called by hand because no toggle signal comes when the radio buttons already had the
        // right state.
        _OnCOM3PortChanged();
    } else {
        ui->siuGroup->hide();
        ui->auxGroup->hide();
        ui->nmeaGroup->hide();
    }
    // Corrections over Ethernet are held as the input of port 7, next to the serial port COM3. A
    // set-up with neither port has no RTK choice to show.
    const auto com7 = s.GetCOMPortParameters(7);
    if (com7 && com7->inputSelect == COMPortParameters::InputRtkCorrections)
        ui->rtkEthernetRadio->setChecked(true);
    if (!com3 && !com7)
        ui->rtkGroup->hide();
    // 14: RTK/DGNSS.
    {
        const BaseGPS1Setup b = s.GetBaseGPS1Setup();
        // Without a facade the default settings stand in, so the status reads "Disconnected".
        const NtripSettings ntrip = facade ? facade->GetNtripSettings() : NtripSettings();
        ui->ntripStatusLabel->setText(ntrip.connectionText.isEmpty() ? tr("Disconnected") : ntrip.connectionText);
        SelectData(ui->comInputTypeComboBox, GetValue<BaseGPS1Setup, uint16_t>(b, 10));
        ui->ethernetInputTypeValueLabel->setText(QString::fromLatin1(CorrectionFormatName(ntrip.inputType)));
        (GetByte(b, 12) == 0 ? ui->lineSerialRadio : ui->lineModemRadio)->setChecked(true);
        switch (GetByte(b, 13)) {
        case 0: ui->modeAutoRadio->setChecked(true); break;
        case 1: ui->modeManualRadio->setChecked(true); break;
        case 2: ui->modeCommandRadio->setChecked(true); break;
        default: break;
        }
        // Action 3, which _UpdateSetup writes in command mode, has no radio button and leaves both
        // as they are.
        if (GetByte(b, 14) == 1)
            ui->actionConnectRadio->setChecked(true);
        else if (GetByte(b, 14) == 2)
            ui->actionHangUpRadio->setChecked(true);
        // The text fields and the redial count lie end to end: the phone number takes bytes 15 to
        // 46, the redial count byte 47 and the command bytes 48 to 111. A wrong size here would
        // reach into the neighbouring field.
        ui->phoneLineEdit->setText(GetText(b, 15, 32));
        ui->redialSpinBox->setValue(GetByte(b, 47));
        ui->timeoutSpinBox->setValue(GetValue<BaseGPS1Setup, uint16_t>(b, 240));
        ui->commandLineEdit->setText(GetText(b, 48, 64));
        _OnLineChanged();
        // _OnLineChanged sets the modem group by the line type alone, so with Ethernet it may just
        // have shown it. _OnRtkChanged puts the visibility right for the chosen connection.
        if (!ui->rtkOffRadio->isChecked())
            _OnRtkChanged();
        if (!com3 && !com7)
            ui->rtkGroup->hide();
    }
    // 15: auxiliary GNSS.
    SelectData(ui->gnssInputComboBox, s.GetAuxGnssType());
    _ShowLengths(s.GetAuxGnssLeverArm(), ui->auxAntennaEdit);
    // 16: NMEA output.
    // The output shown is what COM3 is set to output, whether or not an NMEA definition came with it.
    const auto com3Output = s.GetCOMPortParameters(3);
    ui->outputValueLabel->setText(QString::fromLatin1(
        PortOutputTypeName(com3Output ? com3Output->outputSelect : uint16_t(COMPortParameters::OutputNone))));
    const auto nmea = s.GetCom3NmeaDefinition();
    if (nmea) {
        _SetNmeaMask(nmea->sentenceMask);
        SelectData(ui->updateRateComboBox, nmea->updateRate);
        if (nmea->talker == 0)
            ui->talkerInRadio->setChecked(true);
        else if (nmea->talker == 1)
            ui->talkerGpRadio->setChecked(true);
        // Setting the radio buttons from code does not trigger the talker handler, so the sentence
        // texts are refreshed here.
        _UpdateTalkerLabels();
        (nmea->rollSense == 0 ? ui->rollPortUpRadio : ui->rollStbdUpRadio)->setChecked(true);
        (nmea->pitchSense == 0 ? ui->pitchBowUpRadio : ui->pitchSternUpRadio)->setChecked(true);
        (nmea->heaveSense == 0 ? ui->heaveUpRadio : ui->heaveDownRadio)->setChecked(true);
    } else {
        // Starting values for a set-up without an NMEA definition for COM3: the one sentence of
        // bit 1 (mask 2), at 25 Hz, with the GP talker and the senses of code 0.
        _SetNmeaMask(2);
        SelectData(ui->updateRateComboBox, 25);
        ui->talkerGpRadio->setChecked(true);
        _UpdateTalkerLabels();
        ui->rollPortUpRadio->setChecked(true);
        ui->pitchBowUpRadio->setChecked(true);
        ui->heaveUpRadio->setChecked(true);
    }
}

// ---- write back ----

void ApplanixSetupWizard::_SetRtkServerAddress(BaseGPS1Setup& message, const QString& address, uint16_t port)
{
    uint32_t ip = 0;
    // An address that does not parse changes neither the address nor the port in the message.
    if (!ParseIPv4Address(address, &ip))
        return;
    PutByte(message, 245, uint8_t(ip >> 24));
    PutByte(message, 246, uint8_t(ip >> 16));
    PutByte(message, 247, uint8_t(ip >> 8));
    PutByte(message, 248, uint8_t(ip));
    PutValue(message, 249, port);
}

// Writes the whole form into `s`, which is the wizard's own set-up or, for the antenna views, a
// copy. The messages are fetched, patched at the edited offsets and set again, so bytes without a
// field on the form keep their stored values.
void ApplanixSetupWizard::_UpdateSetup(INSSetup& s)
{
    // A result of this call besides `s`: it stays empty unless the Ethernet branch meets a server
    // address it cannot use. _Apply reads it right after the call to decide on the warning.
    unusableServerAddress.clear();
    // 1 to 3.
    s.SetSystemSelection(ui->systemComboBox->currentIndex() == 1 ? 2 : 0);
    s.SetImuLeverArm(_ToMetres(ui->imuLeverArmEdit));
    // Angles are taken as shown; the length conversion used for the lever arms must not touch
    // them.
    s.SetImuMountingAngles(_Values(ui->imuMountingAnglesEdit));
    // 4 to 6.
    s.SetAntennaType(uint8_t(CurrentData(ui->antennaComboBox)));
    s.SetCustomMeasurePoint(ui->measurePointComboBox->currentIndex() == 1);
    // A fixed type's height is applied as the type has it, not as rounded for the display.
    const double antennaHeight = AntennaTypeHeight(CurrentData(ui->antennaComboBox))
                                     .value_or(FromDisplayLength(ui->antennaHeightSpinBox->value()));
    s.SetPrimaryAntennaPosition(_ToMetres(ui->measurePointEdit), _ToMetres(ui->antennaBottomEdit),
                                float(antennaHeight));
    // 7 and 8.
    s.SetDefaultHeadingThreshold(ui->headingThresholdComboBox->currentIndex() == 0);
    // Stored for the default choice too, since the box then holds the default for the system type.
    s.SetHeadingThreshold(ui->headingThresholdSpinBox->value());
    s.SetCustomSecondaryAntennaPoint(ui->headingAlignmentComboBox->currentIndex() == 1);
    s.SetGamsBaselineVector(_ToMetres(ui->baselineEdit));
    // 9.
    if (ui->useCorCheckBox->isChecked())
        s.SetCentreOfRotation(_ToMetres(ui->corEdit));
    else
        s.ClearCentreOfRotation();
    // 10: integrated DGPS source control.
    {
        IntegratedDGPSSourceControl d = s.GetIntegratedDGPSSourceControl();
        PutByte(d, 10, uint8_t(CurrentData(ui->marineStarComboBox)));
        PutByte(d, 16, ui->satelliteAutoRadio->isChecked() ? 9 : 0);
        PutValue(d, 17, uint16_t(CurrentData(ui->bitRateComboBox)));
        // Turns the shown number back into the stored one, 1545 into 1545000000, written as an
        // eight-byte double at the offset where the load reads it.
        PutValue(d, 19, double(ui->frequencySpinBox->value() * 1000000.0));
        PutByte(d, 54, uint8_t(CurrentData(ui->sbasComboBox)));
        s.SetIntegratedDGPSSourceControl(d);
    }
    // 11: COM3.
    if (auto com3 = s.GetCOMPortParameters(3)) {
        COMPortParameters p = *com3;
        p.inputSelect = _ComInputType();
        p.outputSelect = _ComOutputType();
        // With COM3 unused as input and output, the serial settings on the form are hidden, and
        // the stored ones are kept.
        if (p.inputSelect != 0 || p.outputSelect != 0) {
            p.baudRate = uint8_t(CurrentData(ui->baudRateComboBox));
            p.parity = ui->parityNoneRadio->isChecked() ? 0 : ui->parityEvenRadio->isChecked() ? 1 : 2;
            // Packs two choices into one number: 8 data bits add 2 and 2 stop bits add 1. So 7
            // data bits with 1 stop bit give 0, 7 with 2 give 1, 8 with 1 give 2 and 8 with 2 give
            // 3. The load undoes this with a comparison and a remainder.
            p.dataStopBits = uint8_t((ui->data8Radio->isChecked() ? 2 : 0) + (ui->stop2Radio->isChecked() ? 1 : 0));
        }
        s.SetCOMPortParameters(3, p);
        if (p.inputSelect == COMPortParameters::InputRtkCorrections) {
            BaseGPS1Setup b = s.GetBaseGPS1Setup();
            PutValue(b, 10, uint16_t(CurrentData(ui->comInputTypeComboBox)));
            const bool modem = ui->lineModemRadio->isChecked();
            PutByte(b, 12, modem ? 1 : 0);
            // Only the fields of the chosen modem mode are written. A stored phone number survives
            // a change to command mode, and a stored command survives the change back.
            if (modem) {
                if (ui->modeCommandRadio->isChecked()) {
                    PutByte(b, 13, 2);
                    PutByte(b, 14, 3);
                    PutText(b, 48, 64, ui->commandLineEdit->text());
                } else {
                    PutByte(b, 13, ui->modeAutoRadio->isChecked() ? 0 : 1);
                    PutByte(b, 14, ui->actionConnectRadio->isChecked() ? 1 : 2);
                    PutText(b, 15, 32, ui->phoneLineEdit->text());
                    PutByte(b, 47, uint8_t(ui->redialSpinBox->value()));
                    PutValue(b, 240, uint16_t(ui->timeoutSpinBox->value()));
                }
            }
            // Byte 244 tells where the corrections come from: 0 here for the COM port, 1 in the
            // Ethernet branch below.
            PutByte(b, 244, 0);
            s.SetBaseGPS1Setup(b);
        } else if (p.inputSelect == COMPortParameters::InputAuxGnss) {
            s.SetAuxGnssType(uint8_t(CurrentData(ui->gnssInputComboBox)));
            s.SetAuxGnssLeverArm(_ToMetres(ui->auxAntennaEdit));
        }
        if (p.outputSelect == COMPortParameters::OutputNmea) {
            // Builds a new definition from the form, hidden fields included; the load gave those
            // the stored values or the starting ones.
            NMEAPortDefinition n;
            n.portNumber = 3;
            n.sentenceMask = _GetNmeaMask();
            n.updateRate = uint8_t(CurrentData(ui->updateRateComboBox));
            n.talker = ui->talkerInRadio->isChecked() ? 0 : 1;
            n.rollSense = ui->rollPortUpRadio->isChecked() ? 0 : 1;
            n.pitchSense = ui->pitchBowUpRadio->isChecked() ? 0 : 1;
            n.heaveSense = ui->heaveUpRadio->isChecked() ? 0 : 1;
            s.SetNmeaPortDefinition(3, n);
        }
        s.SetDefaultTimeTypes();
    }
    // 12: Ethernet correction input.
    if (auto com7 = s.GetCOMPortParameters(7)) {
        // Handled after COM3, so with Ethernet chosen the source byte and the correction format
        // written here are the ones that remain.
        COMPortParameters p = *com7;
        if (ui->rtkEthernetRadio->isChecked()) {
            p.inputSelect = COMPortParameters::InputRtkCorrections;
            s.SetCOMPortParameters(7, p);
            const NtripSettings ntrip = facade ? facade->GetNtripSettings() : NtripSettings();
            BaseGPS1Setup b = s.GetBaseGPS1Setup();
            PutByte(b, 244, 1);
            PutValue(b, 10, ntrip.inputType);
            // A server without a usable address leaves the stored address (the POS is told once
            // the server has one).
            if (IsUsableServerAddress(ntrip.rtkServerIp))
                _SetRtkServerAddress(b, ntrip.rtkServerIp, ntrip.rtkServerPort);
            else
                unusableServerAddress = ntrip.rtkServerIp.isEmpty() ? QStringLiteral("none") : ntrip.rtkServerIp;
            s.SetBaseGPS1Setup(b);
        } else {
            // Releases the Ethernet input when another source, or none, is chosen. Otherwise the
            // next load would find corrections on port 7 and select Ethernet again.
            p.inputSelect = COMPortParameters::InputNone;
            s.SetCOMPortParameters(7, p);
        }
    }
    // 13.
    if (!s.HasRtkDgnssInputPort()) {
        // No port takes corrections any more, so the source byte goes back to 0 and does not keep
        // the 1 of an earlier Ethernet set-up.
        BaseGPS1Setup b = s.GetBaseGPS1Setup();
        PutByte(b, 244, 0);
        s.SetBaseGPS1Setup(b);
    }
}

// ---- operations ----

void ApplanixSetupWizard::_Apply() { _Apply(false); }

// Stores the form in the set-up, sends it, and follows the operation in a progress dialog. With
// `close` set, the wizard closes on completion.
void ApplanixSetupWizard::_Apply(bool close)
{
    _UpdateSetup(*setup);
    // The warning informs and does not cancel: the remaining settings are sent once it is
    // answered. The stored server address was left as it was by _UpdateSetup.
    if (!unusableServerAddress.isEmpty()) {
        const QString text = tr("The correction server has no usable address (%1) yet: the POS keeps its stored RTK "
                                "server address until the NTRIP client has started.")
                                 .arg(unusableServerAddress);
        ApplanixSetupWizardLog().warn("%s", text.toStdString().c_str());
        nav_dialogs::Question q;
        q.icon = QMessageBox::Warning;
        q.parent = this;
        q.title = tr("RTK via Ethernet");
        q.text = text;
        nav_dialogs::Ask(q);
    }
    DeviceOperationProgress* progress = facade ? facade->Update(*setup) : nullptr;
    // Called with a null operation as well, since that is what brings up the error text. The test
    // for null comes after it for this reason.
    importExport->ShowOperationProgress(progress, {}, 2000);
    if (!progress)
        return;
    connect(progress, &DeviceOperationProgress::Completed, this, &ApplanixSetupWizard::Applying);
    // Calls the base class on purpose: the wizard's own accept would start another apply instead
    // of closing.
    if (close)
        connect(progress, &DeviceOperationProgress::Completed, this, [this] { QWizard::accept(); });
}

void ApplanixSetupWizard::_OnFactoryClicked()
{
    nav_dialogs::Question q;
    q.title = tr("Confirm factory settings");
    q.text = tr("Are you sure you want to restore the INS factory settings?");
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    // Anything but an explicit Yes, such as closing the box, leaves the settings alone.
    if (nav_dialogs::Ask(q) == QMessageBox::Yes)
        _RestoreFactorySettings();
}

void ApplanixSetupWizard::_RestoreFactorySettings()
{
    DeviceOperationProgress* progress = facade ? facade->RestoreFactorySettings() : nullptr;
    // The NTRIP client is reset when the POS reports completion, so it keeps its settings if the
    // restore never started.
    if (progress)
        connect(progress, &DeviceOperationProgress::Completed, this, &ApplanixSetupWizard::_ResetNtripClient);
    // The form is reloaded when the progress dialog ends. Without an operation this shows the
    // error text, and the callback is not run.
    importExport->ShowOperationProgress(progress, [this] { _ReloadSetup(); }, 2000);
}

void ApplanixSetupWizard::_ResetNtripClient()
{
    if (facade)
        facade->ResetNtripClient();
    // Runs without a facade too; the dialog then just reads its values again.
    _RefreshNtripDialog();
}

void ApplanixSetupWizard::_ReloadSetup()
{
    // The new set-up is checked before the old one is dropped, so without a connection the form
    // and `setup` stay as they are. When it succeeds, edits not yet applied are discarded.
    std::shared_ptr<INSSetup> fresh = facade ? facade->GetINSSetup() : nullptr;
    if (!fresh) {
        ApplanixSetupWizardLog().error("No POS configuration to reload: the POS is not connected");
        return;
    }
    setup = fresh;
    _LoadFromSetup();
}

void ApplanixSetupWizard::_OnCustomButtonClicked(int which)
{
    switch (which) {
    case QWizard::CustomButton1: _Apply(false); break;
    case QWizard::CustomButton2:
        // Save writes what is on screen, so the form goes into the set-up first and that set-up is
        // passed on explicitly; with a null one, the set-up in force would be saved. Nothing is
        // sent to the POS here.
        _UpdateSetup(*setup);
        importExport->SavePosSettings(setup);
        break;
    // The form is not touched yet: the load runs on, and LoadFinished brings _ReloadSetup.
    case QWizard::CustomButton3: importExport->LoadPosSettings(); break;
    default: break;
    }
}

void ApplanixSetupWizard::_OnPlanViewButtonClicked() { _ShowAntennaViews(true); }

void ApplanixSetupWizard::_OnProfileViewButtonClicked() { _ShowAntennaViews(false); }

void ApplanixSetupWizard::_ShowAntennaViews(bool plan)
{
    // Works on a copy, so looking at the antennas does not store edits that the user may still
    // cancel. Both lever arms are read after the update, so the views show the form as it stands.
    INSSetup temporary(*setup);
    _UpdateSetup(temporary);
    const auto p = temporary.GetPrimaryGnssLeverArm();
    const auto s = temporary.GetSecondaryGnssLeverArm();
    const AntennaLeverArm primary{p[0], p[1], p[2]};
    const AntennaLeverArm secondary{s[0], s[1], s[2]};
    if (plan) {
        antennaViews->SetPlanView(primary, secondary);
        antennaViews->ShowPlanView();
    } else {
        antennaViews->SetSideView(primary, secondary);
        antennaViews->ShowSideView();
    }
}

void ApplanixSetupWizard::_AskDownSign(OffsetsEdit* editor, const QString& sentence)
{
    nav_dialogs::Question q;
    q.icon = QMessageBox::Warning;
    q.parent = this;
    q.title = tr("Correct Sign of Down Value?");
    q.text = tr("A positive number has been entered into the Down field.\n") + sentence + "\n\n" +
             tr("Would you like to switch the sign of this number?");
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    // Pressing Enter keeps the entered sign; the value changes on a clear Yes alone.
    q.defaultButton = QMessageBox::No;
    q.styleSheet = StyleSheets::DialogStyle();
    q.fixedSize = true;
    if (nav_dialogs::Ask(q) != QMessageBox::Yes)
        return;
    OffsetsEditConfig c = editor->GetOffsets();
    // Turns just the Down value, for example 1.5 into -1.5, and leaves the other two axes alone.
    c.z = -c.z;
    editor->SetOffsets(c);
}

// ---- NTRIP ----

void ApplanixSetupWizard::_UpdateQuickConnect()
{
    // Quick connect needs an idle client, a server, a mount point and a format other than 0. If
    // the position is to come from the POS, a first GGA must have arrived as well; with a manual
    // position that last condition falls away.
    const NtripSettings n = facade ? facade->GetNtripSettings() : NtripSettings();
    const bool accessData = !n.server.isEmpty() && !n.mountPoint.isEmpty() && n.inputType != 0;
    ui->quickConnectButton->setEnabled(n.idle && accessData && (!n.positionFromPOS || n.firstGgaReceived));
    // The tests run from the most basic obstacle to the most specific, and the first that applies
    // gives the text. With nothing in the way, the tip stays empty.
    QString tip;
    if (n.connectionText == tr("Connected"))
        tip = tr("Connected");
    else if (!n.clientInitialized)
        tip = tr("NTRIP Client is not yet initialized");
    else if (!accessData)
        tip = tr("Missing information from user,\nplease open the NTRIP Client");
    else if (n.positionFromPOS && !n.firstGgaReceived)
        tip = tr("Information missing from POS MV.\nIf the problem persists, please select Manual Position in the "
                 "NTRIP Client.");
    ui->quickConnectButton->setToolTip(tip);
}

void ApplanixSetupWizard::_OnNTRIPChanged(quint64 hint)
{
    // Each bit of the hint names one kind of change. Several can be set at once, so the tests
    // below are independent and not an else chain. The value must stay 64 bits wide, as bits above
    // 31 are tested.
    auto has = [hint](int bit) { return (hint >> bit) & 1; };
    const NtripSettings n = facade ? facade->GetNtripSettings() : NtripSettings();
    if (has(32)) {
        _UpdateQuickConnect();
        ui->ntripClientButton->setEnabled(n.clientInitialized);
    }
    // Once the server has a usable address, it goes into the held set-up directly, since no field
    // on the form carries it. The POS gets it with the next apply.
    if (has(38) && IsUsableServerAddress(n.rtkServerIp)) {
        BaseGPS1Setup b = setup->GetBaseGPS1Setup();
        _SetRtkServerAddress(b, n.rtkServerIp, n.rtkServerPort);
        setup->SetBaseGPS1Setup(b);
    }
    if (has(35)) {
        _UpdateQuickConnect();
        ui->ntripStatusLabel->setText(n.connectionText);
    }
    if (has(0))
        _UpdateQuickConnect();
    // A new correction format changes both the label and the held set-up, so the two agree before
    // the next _UpdateSetup.
    if (has(7)) {
        _UpdateQuickConnect();
        ui->ethernetInputTypeValueLabel->setText(QString::fromLatin1(CorrectionFormatName(n.inputType)));
        BaseGPS1Setup b = setup->GetBaseGPS1Setup();
        PutValue(b, 10, n.inputType);
        setup->SetBaseGPS1Setup(b);
    }
    if (has(40))
        _UpdateQuickConnect();
}

void ApplanixSetupWizard::_OnNtripClientButtonClicked() { _OpenNtripDialog(); }

void ApplanixSetupWizard::_OnQuickConnectButtonClicked() { _StartQuickConnect(); }

// The wizard does not own the NTRIP dialog. It holds a weak pointer and locks it for each call; if
// the dialog is gone, this and the two methods below do nothing.
void ApplanixSetupWizard::_OpenNtripDialog()
{
    if (auto dialog = ntripDialog.lock())
        dialog->open();
}

void ApplanixSetupWizard::_StartQuickConnect()
{
    if (auto dialog = ntripDialog.lock())
        dialog->StartQuickConnect();
}

void ApplanixSetupWizard::_RefreshNtripDialog()
{
    if (auto dialog = ntripDialog.lock())
        dialog->RefreshAll();
}

}  // namespace zelk_gui_facade

#include "moc_ApplanixSetupWizard.cpp"
