#include "SettingsPanelControls/AlgorithmView.h"

#include "ui_AlgorithmView.h"

#include "Dialogs/OptionsDialog.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>

#include <log4cpp/Category.hh>

#include <cmath>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& AlgorithmViewLog() { return log4cpp::Category::getInstance("AlgorithmView"); }

constexpr double kMinSoundSpeed = 1300;  // m/s
constexpr double kMaxSoundSpeed = 1700;
constexpr double kRollTiltLimit = 80;  // degrees

void SetUpSlider(EditableDoubleSlider* slider, const char* identifier, const QString& unit, double minimum,
                 double maximum, int decimals)
{
    slider->SetIdentifier(QString::fromLatin1(identifier));
    slider->SetName(QString());
    slider->SetUnit(unit);
    slider->SetRange(minimum, maximum);
    slider->SetDecimals(decimals);
}

}  // namespace

AlgorithmView::AlgorithmView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui(new Ui::Advanced)
{
    ui->setupUi(this);
    _Setup();
    _SetControlsEnabled(false);
    _HideMultidetectRows();
}

AlgorithmView::~AlgorithmView() { delete ui; }

void AlgorithmView::SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    const std::shared_ptr<SelectedBathyVeduru> bathy = veduru ? veduru->GetBathy() : nullptr;
    m_bathy = bathy;
    if (!bathy)
        return;
    m_connections.push_back(connect(bathy.get(), &IVeduruSignals::BathyChanged, this, [this](BathyHint hint) {
        // The 7k server's state, repeated while its streams run, holds only the multidetect
        // point boxes of this view.
        if (hint.Has(BathyHint::AllChanged))
            _UpdateFromState();
        else if (hint.Has(BathyHint::S7kChanged))
            _UpdateMultidetectPoints();
    }));
    m_connections.push_back(connect(bathy.get(), &IVeduruSignals::TXChanged, this, [this](TXHint hint) {
        if (hint.Has(TXHint::AllChanged))
            _UpdateFromState();
    }));
    m_connections.push_back(connect(bathy.get(), &IVeduruSignals::OptionsChanged, this, [this](OptionsHint hint) {
        if (hint.Has(OptionsHint::AllChanged))
            _UpdateUnits();
    }));
}

void AlgorithmView::_Setup()
{
    QComboBox* gates = ui->adaptiveGatesControl;
    gates->clear();
    gates->addItem(QStringLiteral("Off"), QVariant::fromValue(AdaptiveGatesOff));
    gates->addItem(QStringLiteral("Manual - Normal"), QVariant::fromValue(AdaptiveGatesManualNormal));
    gates->addItem(QStringLiteral("Manual - Wide"), QVariant::fromValue(AdaptiveGatesManualWide));
    gates->addItem(QStringLiteral("Manual - Narrow"), QVariant::fromValue(AdaptiveGatesManualNarrow));
    connect(gates, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &AlgorithmView::_AdaptiveGatingChanged);

    SetUpSlider(ui->soundVelocityControl, "Alg_SoundVel", QStringLiteral("m/s"), kMinSoundSpeed, kMaxSoundSpeed, 1);
    connect(ui->soundVelocityControl, &EditableDoubleSlider::ValueChanged, this, &AlgorithmView::_SoundVelChanged);
    connect(ui->automaticSoundVelCheckBox, &QCheckBox::toggled, this, &AlgorithmView::_AutoSoundVelChanged);

    connect(ui->rollCheckBox, &QCheckBox::toggled, this, &AlgorithmView::_RollChanged);
    connect(ui->pitchCheckBox, &QCheckBox::toggled, this, &AlgorithmView::_TogglePitchStabilization);

    SetUpSlider(ui->pulseAmplitudeControl, "TxP_PulseAmp", QString(), 0, 15, 0);
    connect(ui->pulseAmplitudeControl, &EditableDoubleSlider::IntValueChanged, this,
            &AlgorithmView::_PulseAmplitudeChanged);

    connect(ui->beamDistributionCombo, QOverload<int>::of(&QComboBox::activated), this,
            &AlgorithmView::_BeamDistributionChanged);

    SetUpSlider(ui->sonarOrientationControl, "AdvOrientation", QStringLiteral("°"), -90, 90, 1);
    connect(ui->sonarOrientationControl, &EditableDoubleSlider::ValueChanged, this,
            &AlgorithmView::_SonarOrientationChanged);

    connect(ui->multiDetectCheckBox, &QCheckBox::toggled, this, &AlgorithmView::_MultidetectChanged);
    EditableDoubleSlider* sensitivity = ui->multiDetectSensitivity;
    sensitivity->SetName(QString());
    sensitivity->SetInputMethod(false);
    sensitivity->SetValueLabelVisible(false);
    sensitivity->SetRange(0, 1);
    sensitivity->SetSingleStep(0.01);
    sensitivity->SetDecimals(2);
    connect(sensitivity, &EditableDoubleSlider::ValueChanged, this, &AlgorithmView::_MultiDetectSensitivityChanged);

    connect(ui->mdPointsUpper, &QCheckBox::toggled, this, &AlgorithmView::_OnUpperMdPointsToggled);
    connect(ui->mdPointsLower, &QCheckBox::toggled, this, &AlgorithmView::_OnLowerMdPointsToggled);
    connect(ui->optionsButton, &QPushButton::clicked, this, &AlgorithmView::_OpenOptionsDialog);
}

void AlgorithmView::_SetControlsEnabled(bool enabled)
{
    if (!enabled)
        ui->soundVelocityControl->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->rollCheckBox, ui->pitchCheckBox, ui->adaptiveGatesControl,
                                                      ui->automaticSoundVelCheckBox, ui->pulseAmplitudeControl,
                                                      ui->beamDistributionCombo, ui->sonarOrientationControl,
                                                      ui->multiDetectCheckBox})
        w->setEnabled(enabled);
}

void AlgorithmView::_HideMultidetectRows()
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labelMdSensitivity, ui->multiDetectSensitivity,
                                                      ui->labelMdPoints, ui->mdPointsUpper, ui->mdPointsLower})
        w->hide();
}

void AlgorithmView::_ShowMultidetectRows(double sensitivity)
{
    {
        const QSignalBlocker blocker(ui->multiDetectSensitivity);
        ui->multiDetectSensitivity->SetValue(sensitivity);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ui->labelMdSensitivity, ui->multiDetectSensitivity,
                                                      ui->labelMdPoints, ui->mdPointsUpper, ui->mdPointsLower})
        w->show();
}

void AlgorithmView::_UpdateFromState()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    const BathyState s = bathy->GetBathyState();

    _SetControlsEnabled(s.controlsEnabled);
    {
        // Auto is no entry: then none is selected.
        QComboBox* gates = ui->adaptiveGatesControl;
        const QSignalBlocker blocker(gates);
        int match = -1;
        for (int i = 0; i < gates->count() && match < 0; ++i) {
            const QVariant data = gates->itemData(i);
            if (data.userType() == qMetaTypeId<AdaptiveGates>() && data.value<AdaptiveGates>() == s.autoGateMode)
                match = i;
        }
        gates->setCurrentIndex(match);
    }
    {
        EditableDoubleSlider* speed = ui->soundVelocityControl;
        const QSignalBlocker blocker(speed);
        if (s.manualSoundVelocity)
            speed->SetValue(ToDisplayLength(s.soundVelocity));
        speed->setEnabled(s.controlsEnabled && s.manualSoundVelocity);
        speed->SetSpecialText(s.soundVelocityText);
    }
    {
        const QSignalBlocker blocker(ui->automaticSoundVelCheckBox);
        ui->automaticSoundVelCheckBox->setChecked(s.automaticSoundVelocity);
    }
    const bool roll = s.rollCompensationSetting > 0;
    {
        const QSignalBlocker blocker(ui->rollCheckBox);
        ui->rollCheckBox->setChecked(roll);
        ui->rollCheckBox->setEnabled(s.controlsEnabled && s.singleBand);
    }
    {
        const QSignalBlocker blocker(ui->sonarOrientationControl);
        const double limit = roll ? kRollTiltLimit : 90;
        ui->sonarOrientationControl->SetRange(-limit, limit);
    }
    {
        // Filling reports nothing: the box reports activations only.
        QComboBox* beams = ui->beamDistributionCombo;
        beams->clear();
        for (const auto& [label, kind] : s.beamDistributions)
            beams->addItem(label, kind);
        const QSignalBlocker blocker(beams);
        beams->setCurrentIndex(beams->findData(s.sonarType.GetKind()));
    }
    ui->sonarOrientationControl->SetValue(s.tilt);
    _CheckOrientation();

    const bool md = s.operationMode == 7;
    {
        const QSignalBlocker blocker(ui->multiDetectCheckBox);
        ui->multiDetectCheckBox->setEnabled(s.controlsEnabled && s.singleBandCopy);
        ui->multiDetectCheckBox->setChecked(md);
    }
    if (md)
        _ShowMultidetectRows(s.multidetectSensitivity);
    else
        _HideMultidetectRows();

    const TXState t = bathy->GetTXState();
    ui->pulseAmplitudeControl->SetValue(t.pulseAmplitude);
    ui->pulseAmplitudeControl->setEnabled(s.controlsEnabled && !s.sonarType.GetFlag());
    {
        QCheckBox* pitch = ui->pitchCheckBox;
        const QSignalBlocker blocker(pitch);
        pitch->setVisible(t.vexaPresent);
        pitch->setEnabled(s.controlsEnabled && !t.vexaActive);
        pitch->setToolTip(t.vexaActive ? QStringLiteral("Vexa in use") : QString());
        pitch->setChecked(s.pitchCompensation);
    }
    _UpdateMultidetectPoints();
}

void AlgorithmView::_UpdateMultidetectPoints()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    // Both boxes at once, sending nothing: a half-updated pair would reach the 7k server.
    const S7kSettings k = bathy->GetS7kInfo().settings;
    const QSignalBlocker upper(ui->mdPointsUpper);
    const QSignalBlocker lower(ui->mdPointsLower);
    ui->mdPointsUpper->setChecked(k.md_enable_upper);
    ui->mdPointsLower->setChecked(k.md_enable_lower);
}

void AlgorithmView::_CheckOrientation()
{
    if (m_bathy.expired())
        return;
    const bool over = std::fabs(ui->sonarOrientationControl->GetValue()) > kRollTiltLimit;
    const QSignalBlocker blocker(ui->rollCheckBox);
    QString tip;
    if (over) {
        ui->testpoint_label_3->setEnabled(false);
        ui->rollCheckBox->setEnabled(false);
        tip = QStringLiteral("Sonar orientation must be within -80° to 80°.\n");
    } else {
        ui->testpoint_label_3->setEnabled(true);
    }
    ui->rollCheckBox->setToolTip(tip);
    ui->testpoint_label_3->setToolTip(tip);
}

void AlgorithmView::_UpdateUnits()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    SetUnitSystem(bathy->GetOptions().metric);
    ui->soundVelocityControl->SetUnit(SpeedUnit());
    ui->soundVelocityControl->SetRange(ToDisplayLength(kMinSoundSpeed), ToDisplayLength(kMaxSoundSpeed));
    // The new range has clamped the shown speed: the state's speed, converted, is shown again.
    _UpdateFromState();
}

void AlgorithmView::_AdaptiveGatingChanged(int index)
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    const QVariant data = ui->adaptiveGatesControl->itemData(index);
    bathy->SetAutoGateMode(data.canConvert<AdaptiveGates>() ? data.value<AdaptiveGates>() : AdaptiveGatesOff);
}

void AlgorithmView::_SoundVelChanged(double value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeSoundVelocity(FromDisplayLength(value));
}

void AlgorithmView::_AutoSoundVelChanged(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeAutoSoundVelocity(checked);
}

void AlgorithmView::_SonarOrientationChanged(double value)
{
    if (AlgorithmViewLog().isInfoEnabled())
        AlgorithmViewLog().info("zelk_gui_facade::AlgorithmView::_SonarOrientationChanged"
                    "MultiMachine mechanism missing and/or needs revision!");
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetGateTilt(value);
    _CheckOrientation();
}

void AlgorithmView::_RollChanged()
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->RollCompensate(ui->rollCheckBox->isChecked());
}

void AlgorithmView::_TogglePitchStabilization()
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetPitchStabilization(ui->pitchCheckBox->isChecked());
}

void AlgorithmView::_PulseAmplitudeChanged(int value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetPulseAmplitude(value);
}

void AlgorithmView::_BeamDistributionChanged(int index)
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy || index < 0)
        return;
    SonarTypeInfo type;
    type.SetFromKind(ui->beamDistributionCombo->itemData(index).toInt());
    bathy->ChangeBeamDistribution(type);
}

void AlgorithmView::_MultidetectChanged(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeOperation(checked ? 7 : 1);
}

void AlgorithmView::_MultiDetectSensitivityChanged(double value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetMultiDetectSensitivity(value);
}

void AlgorithmView::_OpenOptionsDialog()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    OptionsDialog dialog;
    dialog.SetVeduru(std::shared_ptr<OptionsVeduru>(bathy, static_cast<OptionsVeduru*>(bathy.get())));
    dialog.exec();
}

void AlgorithmView::_OnUpperMdPointsToggled(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->S7kServerSetMultiDetectPoints(checked, ui->mdPointsLower->isChecked());
}

void AlgorithmView::_OnLowerMdPointsToggled(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->S7kServerSetMultiDetectPoints(ui->mdPointsUpper->isChecked(), checked);
}

}  // namespace zelk_gui_facade

#include "moc_AlgorithmView.cpp"
