#pragma once
// A combo box that remembers the previous selection, so that a choice can be taken back after
// asking the user.

#include <QComboBox>

class CancellableComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CancellableComboBox(QWidget* parent = nullptr);

    // Selects the index recorded before the current one, without emitting; nothing when none was.
    void CancelSelection();

    int CurrentRecordedIndex() const { return currentIndex_; }
    int PreviousIndex() const { return previousIndex_; }

signals:
    void currentIndexChanged(int index);

public slots:
    void setCurrentIndex(int index);

private slots:
    void _OnCurrentIndexChanged(int index);

private:
    int currentIndex_ = -1;
    int previousIndex_ = -1;
};
