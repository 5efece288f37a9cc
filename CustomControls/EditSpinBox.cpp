/*
 * Lets the base class finish with the mouse release before emitting, so that slots run after it.
 */
#include "CustomControls/EditSpinBox.h"

void EditSpinBox::mouseReleaseEvent(QMouseEvent* event)
{
    QSpinBox::mouseReleaseEvent(event);
    emit MousePressed();
}

void QDoubleEditSpinBox::mouseReleaseEvent(QMouseEvent* event)
{
    QDoubleSpinBox::mouseReleaseEvent(event);
    emit MousePressed();
}

#include "moc_EditSpinBox.cpp"
