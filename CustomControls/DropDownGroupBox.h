#pragma once
// A group box whose check indicator is an up or down arrow and which folds its content away when
// unchecked.

#include <QGroupBox>

class DropDownGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit DropDownGroupBox(QWidget* parent = nullptr);

    // Makes the box fold `content` (a child the caller placed in it); the box starts checked.
    void SetContent(QWidget* content);
};
