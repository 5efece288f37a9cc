/*
 * Turns a group box into a folding one by styling its check indicator and tying the toggled signal
 * to the content's visibility.
 */
#include "CustomControls/DropDownGroupBox.h"

DropDownGroupBox::DropDownGroupBox(QWidget* parent) : QGroupBox(parent)
{
    setStyleSheet(styleSheet() +
                  QStringLiteral("QGroupBox::indicator:checked { image: url(:/spinbox_up_arrow); }\n"
                                 "QGroupBox::indicator:unchecked { image: url(:/spinbox_down_arrow); }\n"
                                 "QGroupBox:unchecked { border: 0; }\n"));
}

void DropDownGroupBox::SetContent(QWidget* content)
{
    if (!content)
        return;
    setCheckable(true);
    // A checkable group box disables its children when unchecked; here they fold instead.
    disconnect(this, &QGroupBox::toggled, this, &QWidget::setEnabled);
    connect(this, &QGroupBox::toggled, content, &QWidget::setVisible);
    setChecked(true);
    // Shown explicitly, because setChecked emits no toggled signal when the box is already
    // checked.
    content->setVisible(true);
}

#include "moc_DropDownGroupBox.cpp"
