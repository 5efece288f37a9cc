#pragma once
// A push button that drops its graphics effect whenever it is pressed, toggled on or disabled,
// with creation functions for text and icon buttons.

#include <QPushButton>

class QIcon;

class Button : public QPushButton
{
    Q_OBJECT
public:
    Button(const QString& text, QWidget* parent = nullptr);
    explicit Button(QWidget* parent = nullptr);

    using QObject::disconnect;
    // QObject::disconnect on this button, after which the button's own connections are made
    // again, so that a sweeping disconnect never cuts them. Returns the disconnect's result.
    bool disconnect(const char* signal = nullptr, const QObject* receiver = nullptr,
                    const char* method = nullptr) const;

public slots:
    virtual void setEnabled(bool e);
    virtual void setDisabled(bool d);
    void onPressed();
    void onReleased();
    void onToggled(bool checked);

private:
    void _ConnectOwnSignals() const;
    // With false the graphics effect is removed (and deleted); with true nothing changes.
    void _ApplyEffect(bool keep);
};

// A button with the text and no parent, checkable as asked, enabled through Button::setEnabled.
Button* CreateButton(const QString& text, bool enabled, bool checkable);
// The same without text, with the icon.
Button* CreateIconButton(const QIcon& icon, bool enabled, bool checkable);
