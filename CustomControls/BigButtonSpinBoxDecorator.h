#pragma once
// Replaces the small arrows of a spin box with two big push buttons, one on each side:
// down button, spin box, up button.

#include <QMetaObject>
#include <QWidget>

class QAbstractSpinBox;
class QPushButton;

class BigButtonSpinBoxDecorator : public QWidget
{
    Q_OBJECT
public:
    BigButtonSpinBoxDecorator(QAbstractSpinBox* spinBox, QWidget* parent);

    // Inverted, the down button reports UpArrowClicked and the up button DownArrowClicked.
    void SetInverted(bool inverted);

signals:
    void UpArrowClicked(bool checked);
    void DownArrowClicked(bool checked);

private:
    QAbstractSpinBox* spinBox;
    QPushButton* upButton;
    QPushButton* downButton;
    QMetaObject::Connection upConnection;
    QMetaObject::Connection downConnection;
};
