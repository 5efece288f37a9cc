/*
 * Places a spin box between two large arrow buttons and reports their clicks as signals. It does
 * not step the spin box itself; whoever uses it connects the signals to do that.
 */
#include "CustomControls/BigButtonSpinBoxDecorator.h"

#include <QAbstractSpinBox>
#include <QGridLayout>
#include <QIcon>
#include <QPushButton>

namespace {

QPushButton* MakeArrowButton(const QString& icon, int maximumHeight, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(QIcon(icon));
    button->setMaximumHeight(maximumHeight);
    // Clicking an arrow leaves the keyboard focus where it was, for instance in the spin box.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("border:1px solid gray; padding: 0px 0px 0px 0px;"));
    return button;
}

}  // namespace

BigButtonSpinBoxDecorator::BigButtonSpinBoxDecorator(QAbstractSpinBox* spinBox_, QWidget* parent)
    : QWidget(parent), spinBox(spinBox_)
{
    spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Measured after the spin box's own arrows are removed.
    const int height = spinBox->sizeHint().height() + 2;
    downButton = MakeArrowButton(QStringLiteral(":/spinbox_down_arrow"), height, this);
    upButton = MakeArrowButton(QStringLiteral(":/spinbox_up_arrow"), height, this);
    // Makes the first connections, so both buttons must already exist.
    SetInverted(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(downButton, 0, 0);
    grid->addWidget(spinBox, 0, 1);
    grid->addWidget(upButton, 0, 2);
    grid->setColumnStretch(1, 1);
}

void BigButtonSpinBoxDecorator::SetInverted(bool inverted)
{
    // Without this, a button would report both directions after a switch. The arrows keep their
    // places and icons.
    disconnect(upConnection);
    disconnect(downConnection);
    QPushButton* reportsUp = inverted ? downButton : upButton;
    QPushButton* reportsDown = inverted ? upButton : downButton;
    upConnection = connect(reportsUp, &QPushButton::clicked, this, &BigButtonSpinBoxDecorator::UpArrowClicked);
    downConnection = connect(reportsDown, &QPushButton::clicked, this, &BigButtonSpinBoxDecorator::DownArrowClicked);
}

#include "moc_BigButtonSpinBoxDecorator.cpp"
