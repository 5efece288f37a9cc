/*
 * Extends QPushButton so that pressing, checking or disabling it removes its graphics effect. The
 * button listens to its own signals, and every path ends in _ApplyEffect.
 */
#include "CustomControls/Button.h"

#include <QIcon>

Button::Button(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    _ConnectOwnSignals();
    _ApplyEffect(true);
}

Button::Button(QWidget* parent) : QPushButton(parent)
{
    _ConnectOwnSignals();
    _ApplyEffect(true);
}

bool Button::disconnect(const char* signal, const QObject* receiver, const char* method) const
{
    // A broad disconnect also cuts the button's own slots, so they are connected again at once.
    const bool result = QObject::disconnect(signal, receiver, method);
    _ConnectOwnSignals();
    return result;
}

void Button::setEnabled(bool e)
{
    // QWidget::setEnabled is not virtual: a call through a QWidget pointer bypasses this method
    // and leaves the effect alone.
    QWidget::setEnabled(e);
    _ApplyEffect(e);
}

void Button::setDisabled(bool d)
{
    QWidget::setDisabled(d);
    _ApplyEffect(!d);
}

void Button::onPressed() { _ApplyEffect(false); }

void Button::onReleased()
{
    if (!isChecked())
        _ApplyEffect(true);
}

void Button::onToggled(bool checked) { _ApplyEffect(!checked); }

void Button::_ConnectOwnSignals() const
{
    // Unique, so that a partial disconnect followed by the reconnection never doubles them.
    const auto type = Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection);
    connect(this, SIGNAL(pressed()), this, SLOT(onPressed()), type);
    connect(this, SIGNAL(released()), this, SLOT(onReleased()), type);
    connect(this, SIGNAL(toggled(bool)), this, SLOT(onToggled(bool)), type);
}

void Button::_ApplyEffect(bool keep)
{
    // Qt deletes the effect it removes. With keep true nothing happens, so a removed effect does
    // not return.
    if (!keep)
        setGraphicsEffect(nullptr);
}

Button* CreateButton(const QString& text, bool enabled, bool checkable)
{
    // Created without a parent, so the caller must give it one or delete it.
    auto* button = new Button(text);
    button->setCheckable(checkable);
    button->setEnabled(enabled);
    return button;
}

Button* CreateIconButton(const QIcon& icon, bool enabled, bool checkable)
{
    auto* button = new Button();
    button->setCheckable(checkable);
    button->setEnabled(enabled);
    button->setIcon(icon);
    return button;
}

#include "moc_Button.cpp"
