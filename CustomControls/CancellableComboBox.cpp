#include "CustomControls/CancellableComboBox.h"

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& CancellableComboBoxLog() { return log4cpp::Category::getInstance("CancellableComboBox"); }
}  // namespace

CancellableComboBox::CancellableComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(static_cast<QComboBox*>(this), qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CancellableComboBox::_OnCurrentIndexChanged);
}

void CancellableComboBox::_OnCurrentIndexChanged(int index)
{
    previousIndex_ = currentIndex_;
    currentIndex_ = index;
    emit currentIndexChanged(index);
}

void CancellableComboBox::setCurrentIndex(int index)
{
    // The base class's signal records a real change itself; recording here too would make the
    // previous index equal the current one, and a later CancelSelection would go nowhere.
    const bool recordedByBase = !signalsBlocked() && index != QComboBox::currentIndex();
    if (!recordedByBase)
        _OnCurrentIndexChanged(index);
    QComboBox::setCurrentIndex(index);
}

void CancellableComboBox::CancelSelection()
{
    if (previousIndex_ < 0)
        return;
    CancellableComboBoxLog().info("Item selection is cancelled");
    const bool wasBlocked = blockSignals(true);
    QComboBox::setCurrentIndex(previousIndex_);
    currentIndex_ = previousIndex_;
    blockSignals(wasBlocked);
}

#include "moc_CancellableComboBox.cpp"
