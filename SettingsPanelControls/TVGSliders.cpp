/*
 * Gives the three sliders their units, ranges and steps, and keeps none of the pointers; each is
 * dereferenced at once, so none may be null.
 */
#include "SettingsPanelControls/TVGSliders.h"

#include "CustomControls/EditableDoubleSlider.h"

void ConfigureTVGSliders(EditableDoubleSlider* gain, EditableDoubleSlider* spreading,
                         EditableDoubleSlider* absorption)
{
    gain->SetName(QString());
    gain->SetUnit(QStringLiteral("dB"));
    // Gain runs both ways from zero with one decimal, while the two sliders below start at 0 and
    // show whole numbers.
    gain->SetRange(-300, 300);
    gain->SetDecimals(1);
    gain->SetSingleStep(1);
    gain->SetPageStepFactor(3);

    spreading->SetName(QString());
    spreading->SetUnit(QString());
    spreading->SetRange(0, 80);
    spreading->SetDecimals(0);
    spreading->SetInputMethod(false);

    absorption->SetName(QString());
    absorption->SetUnit(QStringLiteral("dB/km"));
    absorption->SetRange(0, kMaximumAbsorption);
    absorption->SetDecimals(0);
    absorption->SetInputMethod(false);
}
