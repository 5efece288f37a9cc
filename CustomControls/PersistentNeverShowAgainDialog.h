#pragma once
// An information message with "I never want to see this message again"; the choice is kept per
// message key in the GUI's settings (group "MessagesEnabled"). GUI thread only.

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLabel;

// The stored choice for the key; true when none is stored.
bool IsMessageEnabled(const QString& key);
// Stores that the message of the key is never shown again.
void DisableMessage(const QString& key);

class PersistentNeverShowAgainDialog : public QDialog
{
    Q_OBJECT
public:
    PersistentNeverShowAgainDialog(const QString& key, const QString& message, bool disableChecked,
                                   QWidget* parent = nullptr);

    // Shows the message (modal, returns at once) unless it is switched off for the key. A dialog
    // that has been closed once has forgotten its key and shows nothing again.
    void ShowIfEnabled();

public slots:
    // Stores the ticked box for the key, then closes.
    void accept() override;
    // Closes without storing anything.
    void reject() override;

private:
    void _ForgetKey();

    QString m_key;
    QString m_message;
    QLabel* m_messageLabel;
    QCheckBox* m_disableMessageCheckBox;
    QDialogButtonBox* m_buttonBox;
};
