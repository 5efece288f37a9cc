#pragma once
// Lets an integer QSlider carry real values: a value x sits at the position
// round(x * 10^decimals), a position p stands for p * 10^-decimals.

#include <QMetaObject>
#include <QObject>

class QSlider;

class DoubleSliderDecorator : public QObject
{
    Q_OBJECT
public:
    DoubleSliderDecorator(QSlider* slider, QObject* parent);

    // Each setter stores its value and updates the slider with the slider's signals blocked.
    void SetRange(double minimum, double maximum);
    void SetMinimum(double minimum);
    void SetMaximum(double maximum);
    // Re-applies range, single and page step, tick interval and value for the new scale.
    void SetDecimals(int decimals);
    void SetSingleStep(double step);
    void SetPageStepFactor(double factor);
    void SetTickInterval(double interval);
    void SetValue(double value);
    // The slider's position converted back.
    double GetValue() const;

signals:
    void ValueChanged(double value);

private slots:
    void _NewSliderValue(int value);

private:
    int ToPosition(double value) const;
    double FromPosition(int position) const;
    void ApplyRange();
    void ApplySteps();
    void ApplyTickInterval();
    void ApplyValue();

    QSlider* slider;
    double minimum = 0.0;
    double maximum = 100.0;
    int decimals = 2;
    double singleStep = 1.0;
    int pageStepFactor = 5;
    double value = 0.0;
    double tickInterval = 0.0;
    QMetaObject::Connection sliderConnection;
};
