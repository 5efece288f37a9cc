/*
 * Keeps a spin box, a slider and a text label on one value, with one of the two input widgets
 * shown at a time. The spin box holds the value, except while a special text is in view, when
 * storedValue does. Edits end in SetValue, which emits nothing, followed by _NotifyEdited, which
 * emits AlwaysValueChanged at once and starts a timer; when that runs out, _EmitValue sends
 * ValueChanged and IntValueChanged. A list of allowed values, when set, makes the arrows and
 * slider drags move between its entries.
 */
#include "CustomControls/EditableDoubleSlider.h"

#include "CustomControls/BigButtonSpinBoxDecorator.h"
#include "CustomControls/DoubleSliderDecorator.h"
#include "ui_EditableDoubleSlider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

log4cpp::Category& EditableDoubleSliderLog() { return log4cpp::Category::getInstance("EditableDoubleSlider"); }

// The pause after the last edit before ValueChanged goes out; every further edit starts it again.
constexpr int kEmitDelayMs = 70;
// Enough for any real list; a bigger extension comes from a bad limit and would exhaust memory.
constexpr int kMaxExtension = 100000;

// 1 for a negative x, plus the number of divisions by 10 that |x| takes until it is 0.9 or less.
int DigitCount(double x)
{
    // For -250 the sign gives 1 and the divisions to 25, 2.5 and 0.25 give 3, so the result is 4.
    int count = x < 0 ? 1 : 0;
    double a = std::fabs(x);
    for (int i = 0; i < 400 && a > 0.9; ++i) {  // bounded for infinities
        a /= 10.0;
        ++count;
    }
    return count;
}

// A limit that lies between two steps of the shown decimals moves inward to the step beside it,
// so that the limit shown is one the setting can hold (a maximum of 321.87 shown without
// decimals is 321, not 322). Limits on a step, up to rounding noise, stay where they are.
double InwardLimit(double limit, int decimals, bool upper)
{
    if (!std::isfinite(limit))
        return limit;
    const double scale = std::pow(10.0, decimals);
    const double scaled = limit * scale;
    // The scaling can overflow, as for 1e308 at 2 decimals; such a limit is returned as given.
    if (!std::isfinite(scaled))
        return limit;
    // Rounding noise must not cost a step: 0.29 * 100 comes out just below 29, and a plain floor
    // would turn a maximum of 0.29 into 0.28.
    const double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) <= 1e-6 * std::max(1.0, std::fabs(scaled)))
        return nearest / scale;
    return (upper ? std::floor(scaled) : std::ceil(scaled)) / scale;
}

}  // namespace

EditableDoubleSlider::EditableDoubleSlider(QWidget* parent) : QWidget(parent), ui(new Ui::EditableDoubleSlider)
{
    ui->setupUi(this);
    setContentsMargins(2, 1, 2, 1);

    // Held until the constructor ends, so that the set-up below cannot reach _NotifyEdited, which
    // needs the timer created near the end.
    const QSignalBlocker sliderBlocker(ui->pSlider);
    const QSignalBlocker spinBlocker(ui->pSpinBox);

    sliderDecorator = new DoubleSliderDecorator(ui->pSlider, this);
    ui->pNameLabel->hide();

    // The spin box leaves its place in the layout to the decorator widget that is built around it.
    ui->verticalLayout_4->removeWidget(ui->pSpinBox);
    bigButtons = new BigButtonSpinBoxDecorator(ui->pSpinBox, ui->pSpinboxPage);
    ui->verticalLayout_4->addWidget(bigButtons);
    // The pages hand a focus they receive on to their input widget.
    ui->pSliderPage->setFocusProxy(ui->pSlider);
    ui->pSpinboxPage->setFocusProxy(ui->pSpinBox);

    connect(ui->pWidgetStack, &QStackedWidget::currentChanged, this, &EditableDoubleSlider::_InputWidgetChanged);
    connect(sliderDecorator, &DoubleSliderDecorator::ValueChanged, this, &EditableDoubleSlider::_NewSliderValue);
    connect(ui->pSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &EditableDoubleSlider::_NewSpinboxValue);
    connect(bigButtons, &BigButtonSpinBoxDecorator::UpArrowClicked, this, &EditableDoubleSlider::_UpArrowClicked);
    connect(bigButtons, &BigButtonSpinBoxDecorator::DownArrowClicked, this,
            &EditableDoubleSlider::_DownArrowClicked);

    // eventFilter follows focus, keys and mouse buttons of both input widgets from here on.
    ui->pSlider->installEventFilter(this);
    ui->pSpinBox->installEventFilter(this);

    const QKeySequence toggle(QCoreApplication::translate("EditableDoubleSlider", "Ctrl+Alt+s", "ChangeInput"));
    for (QWidget* face : {static_cast<QWidget*>(ui->pSlider), static_cast<QWidget*>(ui->pSpinBox)}) {
        // A widget shortcut reacts only while its own widget has the focus, so each input widget
        // needs one, and several of these sliders in a window do not compete for the keys.
        auto* shortcut = new QShortcut(toggle, face, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &EditableDoubleSlider::_ToggleInputMethod);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, &EditableDoubleSlider::_ToggleInputMethod);
    }

    // Brings the spin box, the slider's scale and the limits to the same decimals before the label
    // is first written.
    SetDecimals(0);
    _UpdateValueLabel(ui->pSpinBox->value());

    emitTimer = new QTimer(this);
    emitTimer->setInterval(kEmitDelayMs);
    emitTimer->setSingleShot(true);
    connect(emitTimer, &QTimer::timeout, this, &EditableDoubleSlider::_EmitValue);

    SetInputMethod(true);
}

EditableDoubleSlider::~EditableDoubleSlider()
{
    // No pending ValueChanged may go out once destruction has begun.
    emitTimer->stop();
    disconnect(emitTimer, nullptr, this, nullptr);
    // Frees only the struct of pointers; the widgets are children of this one and are deleted by
    // the base class.
    delete ui;
}

double EditableDoubleSlider::GetValue() const
{
    // While the special text is shown the spin box sits at its minimum, which is not the value.
    return specialTextShown ? storedValue : ui->pSpinBox->value();
}

namespace {
int RoundToInt(double value)
{
    const double v = std::round(value);
    if (std::isnan(v))
        return 0;
    // Clamped while still a double, because the cast is undefined outside the range of int. Halves
    // round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::max(double(INT_MIN), std::min(double(INT_MAX), v)));
}
}  // namespace

int EditableDoubleSlider::GetIntValue() const { return RoundToInt(GetValue()); }

double EditableDoubleSlider::GetMinimum() const { return ui->pSpinBox->minimum(); }

double EditableDoubleSlider::GetMaximum() const { return ui->pSpinBox->maximum(); }

void EditableDoubleSlider::SetRange(double minimum, double maximum)
{
    requestedMinimum = minimum;
    requestedMaximum = maximum;
    ApplyLimits();
    // Counted from the limits as requested, so that the label is wide enough for the longer of the
    // two.
    integerWidth = std::max(DigitCount(minimum), DigitCount(maximum));
    RefreshValueLabel();
}

// Starts from the requested limits each time, not from the ones in force: a maximum of 321.87 that
// became 321 at 0 decimals is 321.87 again at 2.
void EditableDoubleSlider::ApplyLimits()
{
    double minimum = InwardLimit(requestedMinimum, decimals, false);
    double maximum = InwardLimit(requestedMaximum, decimals, true);
    if (minimum > maximum) {
        // No step lies between them: the spin box rounds both to the nearest step.
        minimum = requestedMinimum;
        maximum = requestedMaximum;
    }
    {
        const QSignalBlocker blocker(ui->pSpinBox);
        // Changing the range can move the value, and the blocker keeps that from looking like an
        // edit by the user.
        ui->pSpinBox->setRange(minimum, maximum);
        if (specialTextShown)
            ui->pSpinBox->setValue(ui->pSpinBox->minimum());  // keeps the special text in view
    }
    // Taken from the spin box, which has rounded the limits to its decimals, so that both widgets
    // end at the same numbers.
    sliderDecorator->SetRange(ui->pSpinBox->minimum(), ui->pSpinBox->maximum());
    // The new limits may have clamped the spin box's value: the slider keeps the same one.
    sliderDecorator->SetValue(specialTextShown ? storedValue : ui->pSpinBox->value());
}

void EditableDoubleSlider::SetMinimum(double minimum) { SetRange(minimum, GetMaximum()); }

void EditableDoubleSlider::SetMaximum(double maximum) { SetRange(GetMinimum(), maximum); }

void EditableDoubleSlider::SetDecimals(int decimals_)
{
    {
        const QSignalBlocker blocker(ui->pSpinBox);
        ui->pSpinBox->setDecimals(decimals_);
    }
    // The spin box bounds the count; the label and the slider scale follow the same one.
    decimals = ui->pSpinBox->decimals();
    sliderDecorator->SetDecimals(decimals);
    // The limits on the steps of the new decimals.
    ApplyLimits();
}

void EditableDoubleSlider::SetSingleStep(double step)
{
    {
        const QSignalBlocker blocker(ui->pSpinBox);
        ui->pSpinBox->setSingleStep(step);
    }
    sliderDecorator->SetSingleStep(step);
}

void EditableDoubleSlider::SetPageStepFactor(int n)
{
    // A factor below 1 is ignored and the earlier one stays.
    if (n < 1)
        return;
    // Kept here as well, for the page keys that eventFilter handles on the spin box.
    pageStepFactor = n;
    sliderDecorator->SetPageStepFactor(n);
}

void EditableDoubleSlider::SetTickInterval(double interval) { sliderDecorator->SetTickInterval(interval); }

void EditableDoubleSlider::SetUnit(const QString& unit)
{
    unitSuffix = QLatin1Char(' ') + unit;
    {
        const QSignalBlocker blocker(ui->pSpinBox);
        ui->pSpinBox->setSuffix(unitSuffix);
    }
    RefreshValueLabel();
}

void EditableDoubleSlider::SetName(const QString& name)
{
    if (name.isEmpty()) {
        ui->pNameLabel->hide();
        return;
    }
    ui->pNameLabel->setText(name);
    ui->pNameLabel->show();
}

void EditableDoubleSlider::SetIdentifier(const QString& identifier_) { identifier = identifier_; }

void EditableDoubleSlider::SetValueLabelVisible(bool visible) { ui->pValueLabel->setVisible(visible); }

// Page 1 of the stack holds the spin box and page 0 the slider.
void EditableDoubleSlider::SetInputMethod(bool spinBox) { ui->pWidgetStack->setCurrentIndex(spinBox ? 1 : 0); }

bool EditableDoubleSlider::IsSpinBoxShown() const { return ui->pWidgetStack->currentIndex() == 1; }

void EditableDoubleSlider::SetInverted(bool inverted_)
{
    // Read by eventFilter to swap the arrow keys when there are allowed values.
    inverted = inverted_;
    bigButtons->SetInverted(inverted);
}

void EditableDoubleSlider::SetAllowedValues(const std::vector<double>& values)
{
    std::vector<double> sorted;
    sorted.reserve(values.size());
    // A NaN has no place in an order, so it would break the sort and the binary searches in
    // UpperAllowed and LowerAllowed.
    std::copy_if(values.begin(), values.end(), std::back_inserter(sorted), [](double v) { return !std::isnan(v); });
    if (sorted.size() != values.size())
        EditableDoubleSliderLog().warn("Allowed values that are no number are dropped");
    if (sorted.empty()) {
        // An empty list lifts the restriction, and stepping goes by the single step again.
        allowedValues.reset();
        return;
    }
    std::sort(sorted.begin(), sorted.end());
    allowedValues = std::make_unique<std::vector<double>>(std::move(sorted));
}

void EditableDoubleSlider::SetAllowedValues(const std::vector<double>& values, double step, double end)
{
    // Written as a negation so that a NaN step is refused too.
    if (values.empty() || !(step > 0)) {
        EditableDoubleSliderLog().warn("Allowed values of %s not changed: the list to extend is empty or the step %g is not positive",
                   identifier.toStdString().c_str(), step);
        return;
    }
    std::vector<double> list = values;
    const double last = values.back();
    for (int k = 1;; ++k) {
        // Each value is computed from the last given one, so rounding errors do not add up. The
        // list 1, 2 with step 2 and end 7 gains 4 and 6; 8 is past the end, and 7 itself is
        // appended after the loop.
        const double v = last + k * step;
        if (!(v < end))
            break;
        if (k > kMaxExtension) {
            EditableDoubleSliderLog().warn("Allowed values of %s: extension stopped after %d values below %g",
                       identifier.toStdString().c_str(), kMaxExtension, end);
            break;
        }
        list.push_back(v);
    }
    if (end > list.back())
        list.push_back(end);
    SetAllowedValues(list);
}

void EditableDoubleSlider::SetSpecialText(const QString& text)
{
    if (!text.isEmpty()) {
        // Must be read before the flag is set. When one special text replaces another, GetValue
        // returns storedValue and the value survives.
        storedValue = GetValue();
        specialTextShown = true;
        const QSignalBlocker blocker(ui->pSpinBox);
        ui->pSpinBox->setSpecialValueText(text);
        // The spin box shows its special text only at the minimum.
        ui->pSpinBox->setValue(ui->pSpinBox->minimum());
        ui->pValueLabel->setText(text);
        return;
    }
    const QSignalBlocker blocker(ui->pSpinBox);
    if (specialTextShown) {
        // Cleared first, so that the value counts as shown again from here on.
        specialTextShown = false;
        ui->pSpinBox->setValue(storedValue);
        // While the text was shown, SetValue changed storedValue alone, so the slider may still
        // stand at an older value.
        sliderDecorator->SetValue(storedValue);  // the slider face shows the value too
        _UpdateValueLabel(ui->pSpinBox->value());
    }
    ui->pSpinBox->setSpecialValueText(QString());
}

void EditableDoubleSlider::SetValue(double value)
{
    if (specialTextShown) {
        // The special text stays in view; the new value appears when the text is taken away.
        storedValue = value;
        return;
    }
    // Both are compared because after an edit one widget already has the value while the other has
    // yet to follow.
    if (ui->pSpinBox->value() == value && sliderDecorator->GetValue() == value)
        return;
    const QSignalBlocker blocker(ui->pSpinBox);
    ui->pSpinBox->setValue(value);
    sliderDecorator->SetValue(value);
    // The slider's value is used for the label, so it is already rounded to the decimals and kept
    // within the limits.
    _UpdateValueLabel(sliderDecorator->GetValue());
}

void EditableDoubleSlider::_UpArrowClicked()
{
    QDoubleSpinBox* spin = ui->pSpinBox;
    if (HasAllowedValues()) {
        const double a = UpperAllowed(GetValue());
        {
            // With 20 as the next allowed value and a single step of 1, the spin box goes silently
            // to 20 and down to 19; the stepUp after the block then returns to 20 and emits, which
            // leads to _NewSpinboxValue.
            const QSignalBlocker blocker(spin);
            spin->setValue(a);
            spin->stepDown();
        }
        if (spin->value() != a)
            spin->stepUp();  // reports a
    } else {
        spin->stepUp();
    }
    spin->setFocus(Qt::OtherFocusReason);
}

void EditableDoubleSlider::_DownArrowClicked()
{
    QDoubleSpinBox* spin = ui->pSpinBox;
    if (HasAllowedValues()) {
        // Mirrors the up arrow: past the allowed value upward in silence, then a step down that is
        // reported.
        const double a = LowerAllowed(GetValue());
        {
            const QSignalBlocker blocker(spin);
            spin->setValue(a);
            spin->stepUp();
        }
        if (spin->value() != a)
            spin->stepDown();  // reports a
    } else {
        spin->stepDown();
    }
    spin->setFocus(Qt::OtherFocusReason);
}

bool EditableDoubleSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->pSlider || watched == ui->pSpinBox) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The margins move from this widget to the frame and back on FocusOut, so the contents
            // hardly shift when the frame appears.
            setContentsMargins(0, 0, 0, 0);
            ui->pFrame->setFrameShape(QFrame::Box);
            ui->pFrame->setContentsMargins(2, 1, 2, 1);
            break;
        case QEvent::FocusOut:
            ui->pFrame->setFrameShape(QFrame::NoFrame);
            ui->pFrame->setContentsMargins(0, 0, 0, 0);
            setContentsMargins(2, 1, 2, 1);
            // The release may go to another widget after the focus is lost; a flag left set would
            // make _EmitValue wait on and on.
            keyHeld = false;
            mouseHeld = false;
            break;
        case QEvent::KeyPress: {
            keyHeld = true;
            if (!HasAllowedValues())
                break;
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Down:
                // Returning true keeps the key from the input widget, whose own single step could
                // land between two allowed values.
                inverted ? _StepToUpperAllowed() : _StepToLowerAllowed();
                return true;
            case Qt::Key_Up:
            case Qt::Key_Right:
                inverted ? _StepToLowerAllowed() : _StepToUpperAllowed();
                return true;
            case Qt::Key_PageUp:
                if (IsSpinBoxShown()) {
                    // Moves by that many single steps; the spin box's change signal reports the
                    // edit. On the slider page the key goes on to the slider and its own page
                    // step.
                    ui->pSpinBox->stepBy(pageStepFactor);
                    return true;
                }
                break;
            case Qt::Key_PageDown:
                if (IsSpinBoxShown()) {
                    ui->pSpinBox->stepBy(-pageStepFactor);
                    return true;
                }
                break;
            default:
                break;
            }
            break;
        }
        case QEvent::KeyRelease:
            keyHeld = false;
            break;
        case QEvent::MouseButtonPress:
            mouseHeld = true;
            break;
        case QEvent::MouseButtonRelease:
            mouseHeld = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditableDoubleSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The page passes the focus on through its proxy, set in the constructor, to the slider or
    // spin box.
    if (QWidget* page = ui->pWidgetStack->currentWidget())
        page->setFocus(Qt::OtherFocusReason);
}

void EditableDoubleSlider::_NewSliderValue(double x)
{
    if (!HasAllowedValues()) {
        SetValue(x);
        _NotifyEdited();
        return;
    }
    const double c = GetValue();
    const double up = UpperAllowed(x);
    const double down = LowerAllowed(x);
    const double d = x - c;
    if (d > 0) {
        // The value jumps once a drag has covered more than 0.6 of the way to the next allowed
        // value. With 20 and 50 allowed and 20 current, the threshold is 18: a drag to 39 gives
        // 50, while at 35 the value stays 20 and the handle stays where it is.
        if (d > 0.6 * (up - c)) {
            SetValue(up);
            _NotifyEdited();
        }
    } else if (d < 0.6 * (down - c)) {
        SetValue(down);
        _NotifyEdited();
    }
}

void EditableDoubleSlider::_NewSpinboxValue(double x)
{
    // The spin box already has x; this brings the slider and the label along.
    SetValue(x);
    _NotifyEdited();
}

void EditableDoubleSlider::_ToggleInputMethod() { SetInputMethod(!IsSpinBoxShown()); }

void EditableDoubleSlider::_InputWidgetChanged(int) {}

void EditableDoubleSlider::_EmitValue()
{
    // An edit still waiting when the widget is disabled is dropped, not kept for later.
    if (!isEnabled())
        return;
    // While a key or button is held the edit may go on, so the wait starts over.
    if (mouseHeld || keyHeld) {
        emitTimer->start();
        return;
    }
    // The user's edit, even when a refresh has replaced the shown value during the pause.
    emit ValueChanged(editedValue);
    emit IntValueChanged(RoundToInt(editedValue));
}

void EditableDoubleSlider::_UpdateValueLabel(double value)
{
    // The extra 1 is for the decimal point. With an integer width of 3 and 2 decimals the width is
    // 6, so 5.25 gets two en spaces in front and the label keeps its length.
    const int width = decimals == 0 ? integerWidth : integerWidth + decimals + 1;
    const QString number = QStringLiteral("%1").arg(value, width, 'f', decimals, QChar(0x2002));
    ui->pValueLabel->setText(QStringLiteral("%1%2").arg(number, unitSuffix));
}

void EditableDoubleSlider::_NotifyEdited()
{
    // Call this after SetValue, since it takes the value to be reported from GetValue.
    editedValue = GetValue();
    emitTimer->start();
    emit AlwaysValueChanged(GetValue());
}

void EditableDoubleSlider::_StepToUpperAllowed()
{
    if (!HasAllowedValues())
        return;
    // At the end of the list UpperAllowed returns the last entry again, and the edit is still
    // reported.
    SetValue(UpperAllowed(GetValue()));
    _NotifyEdited();
}

void EditableDoubleSlider::_StepToLowerAllowed()
{
    if (!HasAllowedValues())
        return;
    SetValue(LowerAllowed(GetValue()));
    _NotifyEdited();
}

void EditableDoubleSlider::RefreshValueLabel()
{
    if (specialTextShown)
        ui->pValueLabel->setText(ui->pSpinBox->specialValueText());
    else
        _UpdateValueLabel(ui->pSpinBox->value());
}

// Half of the last shown digit: 0.5 without decimals, 0.005 with 2.
double EditableDoubleSlider::HalfDecimalUnit() const { return 0.5 * std::pow(10.0, -decimals); }

// Must hold before UpperAllowed or LowerAllowed is called, as both use the list unchecked.
bool EditableDoubleSlider::HasAllowedValues() const { return allowedValues && !allowedValues->empty(); }

double EditableDoubleSlider::UpperAllowed(double x) const
{
    // An allowed value that shows as x at the slider's decimals is no step (a converted value
    // such as 16.404 shows as 16.4, and a step from there would land on it again).
    const auto it = std::upper_bound(allowedValues->begin(), allowedValues->end(), x + HalfDecimalUnit());
    // Past the last entry the last one is returned. With 10, 16.404 and 25 at 1 decimal, 16.4
    // searches above 16.45 and gives 25.
    return it == allowedValues->end() ? allowedValues->back() : *it;
}

double EditableDoubleSlider::LowerAllowed(double x) const
{
    // Finds the first entry not below x less half a unit; the one before it is the step down. In
    // the list 10, 16.404, 25 at 1 decimal, 16.4 searches from 16.35, finds 16.404 and gives 10.
    const auto it = std::lower_bound(allowedValues->begin(), allowedValues->end(), x - HalfDecimalUnit());
    return it == allowedValues->begin() ? allowedValues->front() : *(it - 1);
}

#include "moc_EditableDoubleSlider.cpp"
