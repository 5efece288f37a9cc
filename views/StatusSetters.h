#pragma once
// Compare-before-set helpers of the status views: a text, tool tip or style sheet is written
// only when it differs from what the widget shows, so an unchanged status costs no re-layout or
// style recomputation.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace zelk_gui_facade {

inline void SetTextIfChanged(QLabel* label, const QString& text)
{
    if (label && label->text() != text)
        label->setText(text);
}

inline void SetToolTipIfChanged(QWidget* widget, const QString& tip)
{
    if (widget && widget->toolTip() != tip)
        widget->setToolTip(tip);
}

inline void SetStyleIfChanged(QWidget* widget, const QString& style)
{
    if (widget && widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

}  // namespace zelk_gui_facade
