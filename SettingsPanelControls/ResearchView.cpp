#include "SettingsPanelControls/ResearchView.h"

#include "ui_ResearchView.h"

#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <cmath>

namespace zelk_gui_facade {

namespace {

constexpr double kFullBlend = 65535;

// The blend as the head stores it (0 to 65535) from a percentage, and back; halves round up.
int32_t AmpPhaseFromPercent(int percent) { return int32_t(std::floor(percent * kFullBlend / 100 + 0.5)); }
int PercentFromAmpPhase(int32_t value) { return int(std::floor(value / kFullBlend * 100 + 0.5)); }

void SetUpSlider(EditableDoubleSlider* slider, const char* identifier, const QString& unit, double maximum)
{
    slider->SetIdentifier(QString::fromLatin1(identifier));
    slider->SetName(QString());
    slider->SetUnit(unit);
    slider->SetRange(0, maximum);
    slider->SetDecimals(0);
}

}  // namespace

ResearchView::ResearchView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui(new Ui::ResearchView)
{
    ui->setupUi(this);
    _Setup();
    _SetControlsEnabled(false);
}

ResearchView::~ResearchView() { delete ui; }

void ResearchView::SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru)
{
    disconnect(m_connection);
    const std::shared_ptr<SelectedBathyVeduru> bathy = veduru ? veduru->GetBathy() : nullptr;
    m_bathy = bathy;
    if (!bathy)
        return;
    m_connection = connect(bathy.get(), &IVeduruSignals::BathyChanged, this, [this](BathyHint hint) {
        if (hint.Has(BathyHint::AllChanged))
            _UpdateFromState();
    });
}

void ResearchView::_Setup()
{
    SetUpSlider(ui->apmpPhaseControl, "Alg_AmpPhase", QStringLiteral("%"), 100);
    ui->apmpPhaseControl->SetInputMethod(false);
    connect(ui->apmpPhaseControl, &EditableDoubleSlider::IntValueChanged, this, &ResearchView::_AmpPhaseChanged);
    SetUpSlider(ui->intensityControl, "Alg_AmpThresh", QString(), 1000);
    connect(ui->intensityControl, &EditableDoubleSlider::IntValueChanged, this, &ResearchView::_AmpThresholdChanged);
    SetUpSlider(ui->colinearityControl, "Alg_DiffLimit", QStringLiteral("‰"), 1000);
    connect(ui->colinearityControl, &EditableDoubleSlider::IntValueChanged, this, &ResearchView::_DiffLimitChanged);
    SetUpSlider(ui->groupSizeControl, "Alg_GroupThresh", QStringLiteral("beams"), 1024);
    connect(ui->groupSizeControl, &EditableDoubleSlider::IntValueChanged, this,
            &ResearchView::_GroupThresholdChanged);
}

void ResearchView::_SetControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->apmpPhaseControl, ui->intensityControl,
                                                      ui->colinearityControl, ui->groupSizeControl})
        w->setEnabled(enabled);
}

void ResearchView::_SendStatThresholds()
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeStatThreshold(ui->groupSizeControl->GetIntValue(), ui->colinearityControl->GetIntValue(),
                                   ui->intensityControl->GetIntValue());
}

void ResearchView::_UpdateFromState()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    const BathyState s = bathy->GetBathyState();
    _SetControlsEnabled(s.controlsEnabled);
    // The setters report nothing.
    ui->apmpPhaseControl->SetValue(PercentFromAmpPhase(s.ampPhase));
    ui->groupSizeControl->SetValue(s.groupSize);
    ui->colinearityControl->SetValue(s.colinearityLimit);
    ui->intensityControl->SetValue(s.intensityLimit);
}

void ResearchView::_AmpPhaseChanged(int percent)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetBathyAmpPhase(AmpPhaseFromPercent(percent));
}

void ResearchView::_AmpThresholdChanged(int) { _SendStatThresholds(); }

void ResearchView::_DiffLimitChanged(int) { _SendStatThresholds(); }

void ResearchView::_GroupThresholdChanged(int) { _SendStatThresholds(); }

}  // namespace zelk_gui_facade

#include "moc_ResearchView.cpp"
