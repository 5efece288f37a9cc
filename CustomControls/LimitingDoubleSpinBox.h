#pragma once
// The spin box of the editable double slider: while typing it takes any number, also one
// beyond its limits or with more decimals than it shows; Enter or the loss of the focus then
// holds the number to the limits and rounds it to the shown decimals. A plain QDoubleSpinBox
// refuses the keystroke that would leave the limits, so "90" under a limit of 80 stays "9".

#include <QDoubleSpinBox>

class LimitingDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    // The number in the text without prefix, suffix and group separators; ok false when none.
    double Number(const QString& text, bool* ok) const;
};
