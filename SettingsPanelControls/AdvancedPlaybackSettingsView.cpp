#include "SettingsPanelControls/AdvancedPlaybackSettingsView.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/api/VeduruHints.h"
#include "facade/api/VeduruInterfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace zelk_gui_facade {

namespace {

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedHeight(20);
    return label;
}

}  // namespace

AdvancedPlaybackSettingsView::AdvancedPlaybackSettingsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvancedPlaybackSettingsView"));
    setWindowTitle(QStringLiteral("Form"));
    setMinimumSize(200, 30);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    grid->addWidget(MakeLabel("label", QStringLiteral("Show Grid"), this), 0, 0);
    gridCombo = new QComboBox(this);
    gridCombo->setObjectName(QStringLiteral("gridCombo"));
    gridCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(gridCombo, 0, 1);

    orientationLabel = MakeLabel("OrientationSpinboxLabel", QStringLiteral("Sonar Orientation"), this);
    orientationLabel->setToolTip(QStringLiteral("Adds a constant to the orientation used during the recording."));
    grid->addWidget(orientationLabel, 1, 0);
    orientationControl = new EditableDoubleSlider(this);
    orientationControl->setObjectName(QStringLiteral("orientationControl"));
    grid->addWidget(orientationControl, 1, 1);

    overrideImageFlipLabel = MakeLabel("overrideImageFlipLabel", QStringLiteral("Override Image Flip"), this);
    grid->addWidget(overrideImageFlipLabel, 2, 0);
    overrideImageFlipCheckBox = new QCheckBox(this);
    overrideImageFlipCheckBox->setObjectName(QStringLiteral("overrideImageFlipCheckBox"));
    grid->addWidget(overrideImageFlipCheckBox, 2, 1, Qt::AlignCenter);

    {
        const QSignalBlocker blocker(gridCombo);
        const char* items[] = {"None", "Arcs", "Radial Lines", "Arcs And Radial"};
        for (int i = 0; i < 4; ++i)
            gridCombo->addItem(QLatin1String(items[i]), i);
    }
    connect(gridCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AdvancedPlaybackSettingsView::_ScanGridToggledChanged);

    orientationControl->SetIdentifier(QStringLiteral("AdvPlayOrientation"));
    orientationControl->SetUnit(QStringLiteral("\u00B0"));
    orientationControl->SetRange(0.0, 360.0);
    orientationControl->SetDecimals(1);
    orientationControl->SetSingleStep(1.0);
    connect(orientationControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            [this](double value) { _OrientationOverrideSpinboxValueChanged(float(value)); });

    connect(overrideImageFlipCheckBox, &QCheckBox::toggled, this,
            &AdvancedPlaybackSettingsView::_ToggleOverridImageFlip);
    setEnabled(false);
}

void AdvancedPlaybackSettingsView::SetVeduru(const std::shared_ptr<IPlaybackVeduru>& veduru)
{
    const std::shared_ptr<SelectedPlaybackVeduru> part = veduru ? veduru->GetPlayback() : nullptr;
    playback = part ? std::shared_ptr<IPlayback>(part, static_cast<IPlayback*>(part.get())) : nullptr;
    if (!part)
        return;
    // The selection's state comes with the burst that follows a selection.
    connect(part.get(), &IVeduruSignals::PlaybackChanged, this, [this](PlaybackHint hint) {
        if (hint.Has(1))
            _Refresh();
    });
}

void AdvancedPlaybackSettingsView::_ScanGridToggledChanged(int index)
{
    if (const auto p = playback.lock())
        p->SetShowGridMode(index);
}

void AdvancedPlaybackSettingsView::_OrientationOverrideSpinboxValueChanged(float degrees)
{
    if (const auto p = playback.lock())
        p->SetOrientationAngleOverride(degrees);
}

void AdvancedPlaybackSettingsView::_ToggleOverridImageFlip(bool on)
{
    if (const auto p = playback.lock())
        p->SetOrientationOverride(on);
}

void AdvancedPlaybackSettingsView::_Refresh()
{
    const auto p = playback.lock();
    if (!p)
        return;
    const PlaybackInfo info = p->GetPlaybackInfo();
    setEnabled(info.stateReceived);
    orientationLabel->setVisible(info.singleHead);
    orientationControl->setVisible(info.singleHead);
    overrideImageFlipLabel->setVisible(info.singleHead2);
    overrideImageFlipCheckBox->setVisible(info.singleHead2);
    {
        const QSignalBlocker blocker(gridCombo);
        gridCombo->setCurrentIndex(gridCombo->findData(int(info.showGridMode)));
    }
    {
        const QSignalBlocker blocker(overrideImageFlipCheckBox);
        overrideImageFlipCheckBox->setChecked(info.orientationOverride);
    }
    {
        const QSignalBlocker blocker(orientationControl);
        orientationControl->SetValue(info.orientationAngleOverride);
    }
}

}  // namespace zelk_gui_facade

#include "moc_AdvancedPlaybackSettingsView.cpp"
