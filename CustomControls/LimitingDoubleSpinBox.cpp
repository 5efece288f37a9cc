#include "CustomControls/LimitingDoubleSpinBox.h"

#include <algorithm>
#include <cmath>

double LimitingDoubleSpinBox::Number(const QString& text, bool* ok) const
{
    QString t = text;
    if (!prefix().isEmpty() && t.startsWith(prefix()))
        t.remove(0, prefix().size());
    if (!suffix().isEmpty() && t.endsWith(suffix()))
        t.chop(suffix().size());
    t = t.trimmed();
    if (locale().groupSeparator() != locale().decimalPoint())
        t.remove(locale().groupSeparator());
    bool parsed = false;
    const double v = locale().toDouble(t, &parsed);
    *ok = parsed && std::isfinite(v);
    return v;
}

QValidator::State LimitingDoubleSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    // A whole number the limits or the decimals refuse is still being typed: fixup settles it.
    bool ok = false;
    Number(input, &ok);
    return ok ? QValidator::Intermediate : QValidator::Invalid;
}

void LimitingDoubleSpinBox::fixup(QString& input) const
{
    bool ok = false;
    const double v = Number(input, &ok);
    if (!ok) {
        QDoubleSpinBox::fixup(input);
        return;
    }
    // The limits as shown: the spin box holds them rounded to its decimals.
    const double held = std::clamp(v, minimum(), maximum());
    input = prefix() + textFromValue(held) + suffix();
}

#include "moc_LimitingDoubleSpinBox.cpp"
