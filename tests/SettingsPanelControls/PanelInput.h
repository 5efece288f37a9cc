#pragma once
// What an operator does to a panel's controls, for the panel tests: typing into an editable
// double slider, and waiting (event loop running) for the slider's settled value to arrive.

#include "CustomControls/EditableDoubleSlider.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QTest>

#include <functional>

// Types text over the value of the slider's spin-box face (the operator's Ctrl+Alt+s face) and
// presses Enter (the spin box takes a typed value on Enter or when it loses the focus).
inline void TypeValue(EditableDoubleSlider* slider, const QString& text)
{
    slider->SetInputMethod(true);
    auto* spin = slider->findChild<QDoubleSpinBox*>(QStringLiteral("pSpinBox"));
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// One step up on the slider face (the next allowed value where the slider has a list).
inline void StepUp(EditableDoubleSlider* slider)
{
    slider->SetInputMethod(false);
    QTest::keyClick(slider->findChild<QSlider*>(QStringLiteral("pSlider")), Qt::Key_Up);
}

// The spin box that holds the slider's range, step and decimals.
inline const QDoubleSpinBox* SpinOf(const EditableDoubleSlider* slider)
{
    return slider->findChild<QDoubleSpinBox*>(QStringLiteral("pSpinBox"));
}

// Runs the event loop until the condition holds (the slider's settled value comes 70 ms after
// the last change), for three seconds at most.
inline bool Eventually(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 3000); }
