#pragma once
// The real-valued input of the setting panels: a slider face (slider and value label) and a
// spin-box face (spin box between two big step buttons), switched with Ctrl+Alt+s. It works
// with a fixed number of decimals, can be held to a sorted list of allowed values, can show a
// text such as "AUTO" in place of the value, and reports a user change twice: at once
// (AlwaysValueChanged) and, 70 ms after the last change and once mouse and keys are released,
// as the settled value (ValueChanged with IntValueChanged). Setters never emit these signals.
// The spin box takes any number while it is typed; Enter or the loss of the focus holds it to
// the limits as shown, and that value is shown and reported.
// GUI thread only.

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class BigButtonSpinBoxDecorator;
class DoubleSliderDecorator;
class QTimer;

namespace Ui {
class EditableDoubleSlider;
}

class EditableDoubleSlider : public QWidget
{
    Q_OBJECT
public:
    explicit EditableDoubleSlider(QWidget* parent = nullptr);
    ~EditableDoubleSlider() override;

    // The stored value while a special text is shown, else the spin box's value.
    double GetValue() const;
    // GetValue rounded half away from zero.
    int GetIntValue() const;
    double GetMinimum() const;
    double GetMaximum() const;

    // A limit between two steps of the shown decimals moves inward to the step beside it.
    void SetRange(double minimum, double maximum);
    void SetMinimum(double minimum);
    void SetMaximum(double maximum);
    void SetDecimals(int decimals);
    void SetSingleStep(double step);
    // Ignored unless n >= 1: the slider's page step and PageUp/PageDown become n single steps.
    void SetPageStepFactor(int n);
    void SetTickInterval(double interval);
    // The spin box's suffix and the text after the number in the value label: a blank and unit.
    void SetUnit(const QString& unit);
    // A non-empty name is shown above the control; an empty one hides the name label.
    void SetName(const QString& name);
    void SetIdentifier(const QString& identifier);
    void SetValueLabelVisible(bool visible);
    // true: the spin-box face; false: the slider face.
    void SetInputMethod(bool spinBox);
    bool IsSpinBoxShown() const;
    // Arrow keys and big buttons work the other way round.
    void SetInverted(bool inverted);
    // An ascending copy (duplicates kept); an empty list allows every value of the range.
    void SetAllowedValues(const std::vector<double>& values);
    // Extends the list from its last value in steps up to end (end itself included), then
    // sorts it. An empty list or a step that is not positive is refused (logged).
    void SetAllowedValues(const std::vector<double>& values, double step, double end);
    // Shows text in place of the value; an empty text shows the value again.
    void SetSpecialText(const QString& text);

signals:
    void AlwaysValueChanged(double value);
    void ValueChanged(double value);
    void IntValueChanged(int value);

public slots:
    void SetValue(double value);

protected slots:
    virtual void _UpArrowClicked();
    virtual void _DownArrowClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private slots:
    void _NewSliderValue(double value);
    void _NewSpinboxValue(double value);
    void _ToggleInputMethod();
    void _InputWidgetChanged(int idx);
    void _EmitValue();

private:
    void _UpdateValueLabel(double value);
    void _NotifyEdited();
    void _StepToUpperAllowed();
    void _StepToLowerAllowed();
    // The label refresh of the setters: the special text while it is shown, else the spin box.
    void RefreshValueLabel();
    // Puts the requested limits, moved inward onto the shown steps, into spin box and slider.
    void ApplyLimits();
    bool HasAllowedValues() const;
    // Half of the last shown decimal: values closer than that show alike.
    double HalfDecimalUnit() const;
    // The first allowed value above x (the last one when none is); the list must not be empty.
    double UpperAllowed(double x) const;
    // The last allowed value below x (the first one when none is); the list must not be empty.
    double LowerAllowed(double x) const;

    Ui::EditableDoubleSlider* ui;
    DoubleSliderDecorator* sliderDecorator;
    BigButtonSpinBoxDecorator* bigButtons;
    std::unique_ptr<std::vector<double>> allowedValues;
    int integerWidth = 2;
    QString unitSuffix;
    bool keyHeld = false;
    bool mouseHeld = false;
    QTimer* emitTimer;
    double editedValue = 0.0;  // the last edit, reported when the pause ends
    int decimals = 0;
    double storedValue = 0.0;
    double requestedMinimum = 0.0;  // the limits as the owner gave them
    double requestedMaximum = 100.0;
    bool specialTextShown = false;
    int pageStepFactor = 5;
    bool inverted = false;
    QString identifier = QStringLiteral("Unset");
};
