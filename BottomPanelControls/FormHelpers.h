#pragma once
// Small builders shared by the control bars' forms: the fixed-size buttons, the expanding
// spacers, the en-space padding of the bars' value labels and silent check-state updates.

#include <QAbstractButton>
#include <QIcon>
#include <QSignalBlocker>
#include <QPushButton>
#include <QSize>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QString>

namespace zelk_gui_facade {
namespace bars {

// Sets a button's check state from the facade without emitting its signals (a redraw never sends).
inline void SetCheckedSilently(QAbstractButton* button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// A push button with a fixed size, an object name and, when given, an icon without text.
inline QPushButton* MakeButton(QWidget* parent, const char* objectName, int side, bool checkable,
                               const QString& icon = QString(), int iconSide = 24)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFixedSize(side, side);
    button->setCheckable(checkable);
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(iconSide, iconSide));
    }
    return button;
}

// The horizontal spacer of the forms: 1 x 20, Expanding horizontally, Minimum vertically.
inline QSpacerItem* MakeSpacer() { return new QSpacerItem(1, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

// The number right-aligned in a field of the given width, padded with the en space (U+2002).
inline QString EnPadded(const QString& number, int width)
{
    return number.rightJustified(width, QChar(0x2002));
}

}  // namespace bars
}  // namespace zelk_gui_facade
