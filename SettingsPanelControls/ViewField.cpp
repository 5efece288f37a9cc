/*
 * Shows the depth gates, swath, direction and bottom tracking of the bathymetric part and sends
 * changes back to it. BathyChanged refreshes the controls from one state snapshot; OptionsChanged
 * switches the length unit first and then runs the same refresh. The gates are converted to the
 * display unit on the way in and back again on the way out, so the facade never receives display
 * lengths. The handlers lock a weak pointer and do nothing without a bathymetric part.
 */
#include "SettingsPanelControls/ViewField.h"

#include "ui_ViewField.h"

#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

// Both lists are converted together with the gates on a refresh, so they must stay in the unit of
// the state.
const std::vector<double> kUpperGates{0, 1, 2, 3, 5, 7, 10, 15, 20, 25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 400, 500};
const std::vector<double> kLowerGates{5, 10, 20, 25, 50, 100, 150, 200, 250, 300, 400, 600};
constexpr double kGateStep = 200;  // metres, beyond the lists

// The properties common to the four sliders. The callers add what differs, such as allowed values,
// inversion and step sizes.
void SetUpSlider(EditableDoubleSlider* slider, const char* identifier, const QString& unit, double minimum,
                 double maximum)
{
    slider->SetIdentifier(QString::fromLatin1(identifier));
    slider->SetName(QString());
    slider->SetUnit(unit);
    slider->SetRange(minimum, maximum);
    slider->SetDecimals(1);
    slider->SetInputMethod(true);
}

}  // namespace

// The controls start disabled and are enabled by a state that allows it. Nothing is bound yet, so
// signals raised during the set-up find no receiver.
ViewField::ViewField(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui(new Ui::ViewField)
{
    ui->setupUi(this);
    _Setup();
    _SetControlsEnabled(false);
}

// The form object is owned here by a raw pointer; the widgets it points to are children of this
// widget and are deleted by Qt.
ViewField::~ViewField() { delete ui; }

// Binds to another bathymetric part. With null the old one is let go, and the controls keep what
// they last showed. Nothing is read now; the first signal does that.
void ViewField::SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru)
{
    // Without this a second call would leave the view following the old part as well.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    const std::shared_ptr<SelectedBathyVeduru> bathy = veduru ? veduru->GetBathy() : nullptr;
    m_bathy = bathy;
    if (!bathy)
        return;
    m_connections.push_back(connect(bathy.get(), &IVeduruSignals::BathyChanged, this, [this](BathyHint hint) {
        if (hint.Has(BathyHint::AllChanged))
            _UpdateFromState();
    }));
    m_connections.push_back(connect(bathy.get(), &IVeduruSignals::OptionsChanged, this, [this](OptionsHint hint) {
        if (hint.Has(OptionsHint::AllChanged))
            _UpdateUnits();
    }));
}

void ViewField::_Setup()
{
    // The ids are the gate mode numbers: _UpdateFromState looks up a button by guiGateMode, and
    // _GateModeChanged sends the id unchanged.
    ui->buttonGroup->setId(ui->rangeRadioButton, 0);
    ui->buttonGroup->setId(ui->depthRadioButton, 1);
    ui->buttonGroup->setId(ui->mixedRadioButton, 2);
    connect(ui->buttonGroup, &QButtonGroup::idToggled, this,
            &ViewField::_GateModeChanged);

    EditableDoubleSlider* upper = ui->upperDepthControl;
    // The starting limits keep the upper gate at least 1 below the end of the lower one's scale;
    // the first refresh replaces them with limits from the state.
    SetUpSlider(upper, "ViewField_startdepth", LengthUnit(), 0, 599);
    upper->SetInverted(true);
    upper->SetAllowedValues(kUpperGates);
    connect(upper, &EditableDoubleSlider::ValueChanged, this, &ViewField::_StartDepthChanged);

    EditableDoubleSlider* lower = ui->lowerDepthControl;
    SetUpSlider(lower, "ViewField_stopdepth", LengthUnit(), 1, 600);
    lower->SetInverted(true);
    lower->SetAllowedValues(kLowerGates);
    connect(lower, &EditableDoubleSlider::ValueChanged, this, &ViewField::_StopDepthChanged);

    EditableDoubleSlider* swath = ui->swathControl;
    SetUpSlider(swath, "ViewField_openingAngle", QStringLiteral("°"), 5, 360);
    swath->SetSingleStep(10);
    swath->SetPageStepFactor(3);
    connect(swath, &EditableDoubleSlider::ValueChanged, this, &ViewField::_OpeningAngleChanged);

    EditableDoubleSlider* direction = ui->directionControl;
    SetUpSlider(direction, "ViewField_directionAngle", QStringLiteral("°"), -90, 90);
    direction->SetSingleStep(5);
    connect(direction, &EditableDoubleSlider::ValueChanged, this, &ViewField::_DirectionChanged);

    connect(ui->followBottomCheckBox, &QCheckBox::toggled, this, &ViewField::_FollowingBottomChanged);
}

// Works on the single controls and not on the widget itself, so the direction can be held back
// separately after this call.
void ViewField::_SetControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->rangeRadioButton, ui->depthRadioButton,
                                                      ui->mixedRadioButton, ui->upperDepthControl,
                                                      ui->lowerDepthControl, ui->swathControl,
                                                      ui->directionControl, ui->followBottomCheckBox})
        w->setEnabled(enabled);
}

// Copies one snapshot into the controls. Limits are set before values, and the check box and
// button group are blocked because they would report the change.
void ViewField::_UpdateFromState()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    const BathyState s = bathy->GetBathyState();

    _SetControlsEnabled(s.controlsEnabled);
    {
        // Blocked: the facade's mode is shown, not sent back (a newer mode chosen elsewhere
        // would be overwritten by this one).
        const QSignalBlocker blocker(ui->buttonGroup);
        // A mode without a button gives null and leaves the current choice on show.
        if (QAbstractButton* button = ui->buttonGroup->button(s.guiGateMode))
            button->setChecked(true);
    }
    // The sliders' setters report nothing.
    ui->swathControl->SetRange(5, s.maxOpeningAngle);
    ui->swathControl->SetValue(s.openingAngle);
    ui->directionControl->SetValue(s.direction);
    // After the general enabling above, which would otherwise switch the direction on even when
    // the band weight is 0.
    ui->directionControl->setEnabled(s.controlsEnabled && s.bandWeight != 0);
    {
        const QSignalBlocker blocker(ui->followBottomCheckBox);
        ui->followBottomCheckBox->setChecked(s.followingBottom);
    }
    // The gates limit each other, so that they cannot cross. With a start of 10, a stop of 60 and
    // a model value of 300, the upper slider runs from 0 to 60 and the lower from 10 to 300.
    const double upperLimit = std::min(s.gateStop, s.modelValueA);
    ui->upperDepthControl->SetRange(0, ToDisplayLength(upperLimit));
    // List, step and limit are all converted, since the slider works in display units throughout.
    ui->upperDepthControl->SetAllowedValues(ToDisplayLengths(kUpperGates), ToDisplayLength(kGateStep),
                                            ToDisplayLength(upperLimit));
    ui->lowerDepthControl->SetRange(ToDisplayLength(s.gateStart), ToDisplayLength(s.modelValueA));
    ui->lowerDepthControl->SetAllowedValues(ToDisplayLengths(kLowerGates), ToDisplayLength(kGateStep),
                                            ToDisplayLength(s.modelValueA));
    // The gates after their limits: a value set under the previous, narrower limits would
    // stay clamped to them. A value outside the new limits is clamped without being reported.
    ui->upperDepthControl->SetValue(ToDisplayLength(s.gateStart));
    ui->lowerDepthControl->SetValue(ToDisplayLength(s.gateStop));
}

// Only the two gates are lengths; the swath and direction stay in degrees.
void ViewField::_UpdateUnits()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    // Must come first: the unit text and the conversions take no unit argument and follow this
    // setting.
    SetUnitSystem(bathy->GetOptions().metric);
    ui->upperDepthControl->SetUnit(LengthUnit());
    ui->lowerDepthControl->SetUnit(LengthUnit());
    // The numbers on show still belong to the old unit, so limits, lists and gates are converted
    // again from the state.
    _UpdateFromState();
}

// An exclusive group reports two toggles for one choice, the button left and the button entered.
void ViewField::_GateModeChanged(int id, bool checked)
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    // Only the newly checked button is sent. The range button stands for the whole view here, as
    // _SetControlsEnabled switches all the buttons together, so a toggle while they are disabled
    // is ignored.
    if (bathy && checked && ui->rangeRadioButton->isEnabled())
        bathy->ChangeGateMode(id);
}

// The slider's value is in the display unit and is converted back before it is sent.
void ViewField::_StartDepthChanged(double value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeUpperFilter(FromDisplayLength(value));
}

void ViewField::_StopDepthChanged(double value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeLowerFilter(FromDisplayLength(value));
}

// Angles need no conversion and are passed on as they are.
void ViewField::_OpeningAngleChanged(double value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeOpeningAngle(value);
}

void ViewField::_DirectionChanged(double value)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeDirection(value);
}

void ViewField::_FollowingBottomChanged(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->ChangeFollowingBottom(checked);
}

}  // namespace zelk_gui_facade

#include "moc_ViewField.cpp"
