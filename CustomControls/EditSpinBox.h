#pragma once
// Spin boxes that announce a click into them (MousePressed, after their own release handling).

#include <QDoubleSpinBox>
#include <QSpinBox>

class EditSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

signals:
    void MousePressed();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class QDoubleEditSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    using QDoubleSpinBox::QDoubleSpinBox;

signals:
    void MousePressed();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
