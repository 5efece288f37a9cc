/*
 * Keeps the real-valued settings and writes them to the slider as scaled integers through the
 * Apply methods, which block the slider's signals. A change of the slider from elsewhere, such as
 * a drag, comes back through _NewSliderValue as ValueChanged. The slider is used but not owned.
 */
#include "CustomControls/DoubleSliderDecorator.h"

#include <QSignalBlocker>
#include <QSlider>

#include <climits>
#include <cmath>

namespace {

// Rounds half away from zero and keeps the result inside the range of int.
int ClampedRound(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::round(x);
    // Clamped before the cast, since converting a double outside the range of int is undefined;
    // 1e12 gives INT_MAX.
    if (r >= double(INT_MAX))
        return INT_MAX;
    if (r <= double(INT_MIN))
        return INT_MIN;
    return int(r);
}

}  // namespace

DoubleSliderDecorator::DoubleSliderDecorator(QSlider* slider_, QObject* parent)
    : QObject(parent), slider(slider_)
{
    // The range goes first, or the slider would clamp the value to its old limits.
    ApplyRange();
    ApplySteps();
    ApplyTickInterval();
    ApplyValue();
    sliderConnection = connect(slider, &QSlider::valueChanged, this, &DoubleSliderDecorator::_NewSliderValue);
}

void DoubleSliderDecorator::SetRange(double minimum_, double maximum_)
{
    minimum = minimum_;
    maximum = maximum_;
    ApplyRange();
}

void DoubleSliderDecorator::SetMinimum(double minimum_)
{
    minimum = minimum_;
    ApplyRange();
}

void DoubleSliderDecorator::SetMaximum(double maximum_)
{
    maximum = maximum_;
    ApplyRange();
}

void DoubleSliderDecorator::SetDecimals(int decimals_)
{
    // The order matters here too: going from 2 to 3 decimals turns a value of 50 into position
    // 50000, beyond the old maximum of 10000.
    decimals = decimals_;
    ApplyRange();
    ApplySteps();
    ApplyTickInterval();
    ApplyValue();
}

void DoubleSliderDecorator::SetSingleStep(double step)
{
    singleStep = step;
    ApplySteps();
}

void DoubleSliderDecorator::SetPageStepFactor(double factor)
{
    // The fraction is cut off, so 2.7 counts as 2.
    pageStepFactor = ClampedRound(std::trunc(factor));
    ApplySteps();
}

void DoubleSliderDecorator::SetTickInterval(double interval)
{
    tickInterval = interval;
    ApplyTickInterval();
}

void DoubleSliderDecorator::SetValue(double value_)
{
    // Holds what was last set here, not where the user has moved the slider since; GetValue reads
    // the slider itself.
    value = value_;
    ApplyValue();
}

double DoubleSliderDecorator::GetValue() const { return FromPosition(slider->value()); }

void DoubleSliderDecorator::_NewSliderValue(int position) { emit ValueChanged(FromPosition(position)); }

// At 2 decimals 1.239 goes to position 124, which reads back as 1.24.
int DoubleSliderDecorator::ToPosition(double x) const { return ClampedRound(x * std::pow(10.0, decimals)); }

double DoubleSliderDecorator::FromPosition(int position) const { return position / std::pow(10.0, decimals); }

void DoubleSliderDecorator::ApplyRange()
{
    const QSignalBlocker blocker(slider);
    slider->setRange(ToPosition(minimum), ToPosition(maximum));
}

void DoubleSliderDecorator::ApplySteps()
{
    const QSignalBlocker blocker(slider);
    const int step = ToPosition(singleStep);
    slider->setSingleStep(step);
    // A single step of 1 at 2 decimals is 100 positions, and a factor of 5 makes the page step
    // 500.
    slider->setPageStep(ClampedRound(double(step) * pageStepFactor));
}

void DoubleSliderDecorator::ApplyTickInterval()
{
    const QSignalBlocker blocker(slider);
    slider->setTickInterval(ToPosition(tickInterval));
}

void DoubleSliderDecorator::ApplyValue()
{
    const QSignalBlocker blocker(slider);
    slider->setValue(ToPosition(value));
}

#include "moc_DoubleSliderDecorator.cpp"
