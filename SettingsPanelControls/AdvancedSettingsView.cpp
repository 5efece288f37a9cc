#include "SettingsPanelControls/AdvancedSettingsView.h"

#include "ui_AdvancedSettingsView.h"

#include "CustomControls/ChooseFolder.h"
#include "Dialogs/OptionsDialog.h"
#include "Engine/Resolution.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/api/VeduruInterfaces.h"
#include "services/FilePath.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

namespace zelk_gui_facade {

namespace {

constexpr double kMaximumDistance = 600;  // metres: focus distance and the ranges' form limit
constexpr double kMinimumSoundSpeed = 1300;
constexpr double kMaximumSoundSpeed = 1700;

void SetUpSlider(EditableDoubleSlider* slider, const char* identifier, const QString& unit, double minimum,
                 double maximum, int decimals)
{
    slider->SetIdentifier(QString::fromLatin1(identifier));
    slider->SetName(QString());
    slider->SetUnit(unit);
    slider->SetRange(minimum, maximum);
    slider->SetDecimals(decimals);
    slider->SetInputMethod(true);
}

QString ChooseFolderWithDialog(QWidget* parent, const QString& title, const QString& start)
{
    return ChooseDataFolder(parent, title, start);
}

}  // namespace

AdvancedSettingsView::AdvancedSettingsView(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(new Ui::AdvancedSettingsView), m_chooseFolder(ChooseFolderWithDialog)
{
    ui->setupUi(this);
    m_connectionButton = ui->connect;
    m_connectionButtonStyle = ui->connect->styleSheet();
    _Setup();
    _SetControlsEnabled(false);
}

AdvancedSettingsView::~AdvancedSettingsView() { delete ui; }

void AdvancedSettingsView::SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    const std::shared_ptr<SelectedFWDVeduru> fwd = veduru ? veduru->GetFWD() : nullptr;
    m_fwd = fwd;
    if (!fwd)
        return;
    IVeduruSignals* emitter = fwd.get();
    m_connections.push_back(connect(emitter, &IVeduruSignals::FWDChanged, this, [this](FWDHint hint) {
        if (hint.Has(FWDHint::AllChanged))
            _UpdateFromState();
    }));
    m_connections.push_back(connect(emitter, &IVeduruSignals::OptionsChanged, this, [this](OptionsHint hint) {
        if (hint.Has(OptionsHint::AllChanged))
            _UpdateUnits();
    }));
}

void AdvancedSettingsView::SetConnectionButton(QPushButton* button)
{
    if (!button)
        return;
    // The shown button (the placeholder or a button given earlier) is held by a guard: it may be
    // gone already, and only the placeholder's style sheet is used.
    if (m_connectionButton) {
        ui->gridLayout->removeWidget(m_connectionButton);
        m_connectionButton->hide();
        m_connectionButton->deleteLater();
    }
    button->setMinimumHeight(22);
    button->setStyleSheet(m_connectionButtonStyle);
    ui->gridLayout->addWidget(button, ui->gridLayout->rowCount() - 1, 1);
    m_connectionButton = button;
}

void AdvancedSettingsView::SetFolderChooser(FolderChooser chooser)
{
    m_chooseFolder = chooser ? std::move(chooser) : FolderChooser(ChooseFolderWithDialog);
}

void AdvancedSettingsView::_Setup()
{
    SetUpSlider(ui->offsetControl, "AdvOffset", LengthUnit(), 0, kMaximumDistance, 0);
    connect(ui->offsetControl, &EditableDoubleSlider::ValueChanged, this, &AdvancedSettingsView::_OffsetChanged);
    SetUpSlider(ui->rangeControl, "AdvRange", LengthUnit(), 0, kMaximumDistance, 0);
    connect(ui->rangeControl, &EditableDoubleSlider::ValueChanged, this, &AdvancedSettingsView::_RangeChanged);
    SetUpSlider(ui->openingAngleControl, "AdvOpening", QStringLiteral("°"), 1, 360, 1);
    ui->openingAngleControl->SetSingleStep(30);
    connect(ui->openingAngleControl, &EditableDoubleSlider::ValueChanged, this,
            &AdvancedSettingsView::_OpeningAngleChanged);
    SetUpSlider(ui->directionControl, "AdvdirectionAngle", QStringLiteral("°"), -90, 90, 0);
    connect(ui->directionControl, &EditableDoubleSlider::ValueChanged, this,
            &AdvancedSettingsView::_DirectionChanged);
    SetUpSlider(ui->focusDistanceControl, "AdvFocusDist", LengthUnit(), 0, kMaximumDistance, 0);
    connect(ui->focusDistanceControl, &EditableDoubleSlider::ValueChanged, this,
            &AdvancedSettingsView::_FocusDistanceChanged);

    SetUpSlider(ui->soundVelocityControl, "AdvSoundVel", QStringLiteral("m/s"), kMinimumSoundSpeed,
                kMaximumSoundSpeed, 1);
    connect(ui->soundVelocityControl, &EditableDoubleSlider::ValueChanged, this,
            &AdvancedSettingsView::_SoundVelocityChanged);
    SetUpSlider(ui->sonarOrientationControl, "AdvOrientation", QStringLiteral("°"), -400, 400, 1);
    connect(ui->sonarOrientationControl, &EditableDoubleSlider::ValueChanged, this,
            &AdvancedSettingsView::_SonarOrientationChanged);

    for (int level = Resolution::Highest; level <= Resolution::Lowest; ++level) {
        const Resolution r(level);
        ui->comboResolution->addItem(r.ToString(), r.ToIndex());
    }
    connect(ui->comboResolution, QOverload<int>::of(&QComboBox::activated), this,
            &AdvancedSettingsView::_ResolutionChanged);
    ui->gridComboBox->addItem(QStringLiteral("None"), 0);
    ui->gridComboBox->addItem(QStringLiteral("Arcs"), 1);
    ui->gridComboBox->addItem(QStringLiteral("Radial Lines"), 2);
    ui->gridComboBox->addItem(QStringLiteral("Arcs And Radial"), 3);
    connect(ui->gridComboBox, QOverload<int>::of(&QComboBox::activated), this, &AdvancedSettingsView::_GridChanged);

    connect(ui->flipImageCheckBox, &QCheckBox::toggled, this, &AdvancedSettingsView::_FlipSonarImage);
    connect(ui->temporalMedianCheckBox, &QCheckBox::toggled, this, &AdvancedSettingsView::_ToggleTemporalMedian);
    connect(ui->optionsButton, &QPushButton::clicked, this, &AdvancedSettingsView::_OnOpenOptionsDialog);
    connect(ui->setRecordingArea, &QPushButton::clicked, this, &AdvancedSettingsView::_OnSetRecordingArea);
}

void AdvancedSettingsView::_SetControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->offsetControl, ui->rangeControl, ui->openingAngleControl,
                                                      ui->directionControl, ui->focusDistanceControl,
                                                      ui->soundVelocityControl, ui->comboResolution})
        w->setEnabled(enabled);
    ui->sonarOrientationControl->setEnabled(true);
    ui->gridComboBox->setEnabled(true);
    ui->flipImageCheckBox->setEnabled(true);
}

void AdvancedSettingsView::_UpdateRanges()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock();
    if (!fwd)
        return;
    const FWDState s = fwd->GetFWDState();
    // Limits before values: a value set under the previous limits (narrower ones, or ones in the
    // other unit) would stay clamped to them. A value outside the new limits is clamped without
    // being reported.
    ui->rangeControl->SetRange(ToDisplayLength(s.startRange), ToDisplayLength(s.modelValueA));
    ui->rangeControl->SetValue(ToDisplayLength(s.stopRange));
    ui->offsetControl->SetRange(0, ToDisplayLength(s.stopRange));
    ui->offsetControl->SetValue(ToDisplayLength(s.startRange));
    ui->focusDistanceControl->SetRange(0, ToDisplayLength(kMaximumDistance));
    ui->focusDistanceControl->SetValue(ToDisplayLength(s.focus));
    ui->soundVelocityControl->SetRange(ToDisplayLength(kMinimumSoundSpeed), ToDisplayLength(kMaximumSoundSpeed));
    // A speed below 0 is the head's own (measured) one: shown as AUTO, never as a clamped value.
    if (s.soundVelocity < 0.0) {
        ui->soundVelocityControl->SetSpecialText(QStringLiteral("AUTO"));
    } else {
        ui->soundVelocityControl->SetSpecialText(QString());
        ui->soundVelocityControl->SetValue(ToDisplayLength(s.soundVelocity));
    }
}

void AdvancedSettingsView::_UpdateFromState()
{
    _UpdateRanges();
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock();
    if (!fwd)
        return;
    const FWDState s = fwd->GetFWDState();
    _SetControlsEnabled(s.controlsEnabled);
    ui->openingAngleControl->SetValue(s.viewingSector);
    ui->sonarOrientationControl->SetValue(s.orientationAngle);
    ui->directionControl->SetValue(s.direction);
    {
        const QSignalBlocker blocker(ui->flipImageCheckBox);
        ui->flipImageCheckBox->setChecked(s.flipImage);
    }
    {
        const QSignalBlocker blocker(ui->comboResolution);
        ui->comboResolution->setCurrentIndex(s.resolution.ToIndex());
    }
    // The box reports activations only.
    ui->gridComboBox->setCurrentIndex(s.showGridMode);
    {
        const QSignalBlocker blocker(ui->temporalMedianCheckBox);
        ui->temporalMedianCheckBox->setChecked(s.temporalMedian);
    }
}

void AdvancedSettingsView::_UpdateUnits()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock();
    if (!fwd)
        return;
    SetUnitSystem(fwd->GetOptions().metric);
    ui->soundVelocityControl->SetUnit(SpeedUnit());
    ui->rangeControl->SetUnit(LengthUnit());
    ui->offsetControl->SetUnit(LengthUnit());
    ui->focusDistanceControl->SetUnit(LengthUnit());
    _UpdateRanges();
}

void AdvancedSettingsView::_OffsetChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->ChangeUpperFilter(FromDisplayLength(value));
}

void AdvancedSettingsView::_RangeChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->ChangeLowerFilter(FromDisplayLength(value));
}

void AdvancedSettingsView::_OpeningAngleChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->ChangeOpeningAngle(value);
}

void AdvancedSettingsView::_DirectionChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->ChangeDirection(value);
}

void AdvancedSettingsView::_FocusDistanceChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->ChangeFocusDistance(FromDisplayLength(value));
}

void AdvancedSettingsView::_SoundVelocityChanged(double value)
{
    // The head keeps the speed in single precision.
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->ChangeSoundVelocity(FromDisplayLength(double(float(value))));
}

void AdvancedSettingsView::_ResolutionChanged(int index)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->SetResolution(Resolution::FromIndex(ui->comboResolution->itemData(index).toInt()));
}

void AdvancedSettingsView::_GridChanged(int index)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->SetShowGridMode(ui->gridComboBox->itemData(index).toInt());
}

void AdvancedSettingsView::_SonarOrientationChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->SetOrientationAngle(value);
}

void AdvancedSettingsView::_FlipSonarImage(bool checked)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->SetFlipImage(checked);
}

void AdvancedSettingsView::_ToggleTemporalMedian(bool checked)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->SetTemporalMedian(checked);
}

void AdvancedSettingsView::_OnOpenOptionsDialog()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock();
    if (!fwd)
        return;
    OptionsDialog dialog;
    dialog.SetVeduru(std::shared_ptr<OptionsVeduru>(fwd));
    dialog.exec();
}

void AdvancedSettingsView::_OnSetRecordingArea()
{
    // GetRecordingArea makes a missing folder again; one that cannot be made starts at home.
    QString start = GetRecordingArea();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString folder = m_chooseFolder(this, QStringLiteral("Select data directory"), start);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    SetRecordingArea(folder);
}

}  // namespace zelk_gui_facade

#include "moc_AdvancedSettingsView.cpp"
