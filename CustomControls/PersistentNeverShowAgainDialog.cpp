/*
 * Ties a message to a stored yes or no per key: ShowIfEnabled reads it, and accept writes it when
 * the box is ticked. The key is also the dialog's one-time mark, since closing it either way
 * clears the key and an empty key shows nothing. The store is opened anew for each read or write,
 * so no choice is cached here.
 */
#include "CustomControls/PersistentNeverShowAgainDialog.h"

#include "CustomControls/StyleSheets.h"
#include "services/SettingsStore.h"
#include "services/static/Branding.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>

namespace {

const char kGroup[] = "MessagesEnabled";

SettingsPtr OpenMessagesEnabled()
{
    SettingsPtr store = OpenSettings(QStringLiteral("zelkgui"));
    // The store is returned with the group still open, so a key "x" is read and written as
    // "MessagesEnabled/x".
    store->beginGroup(QLatin1String(kGroup));
    return store;
}

}  // namespace

bool IsMessageEnabled(const QString& key) { return OpenMessagesEnabled()->value(key, true).toBool(); }

// Only false is written; nothing in this code switches a message on again.
void DisableMessage(const QString& key) { OpenMessagesEnabled()->setValue(key, false); }

PersistentNeverShowAgainDialog::PersistentNeverShowAgainDialog(const QString& key, const QString& message,
                                                               bool disableChecked, QWidget* parent)
    : QDialog(parent), m_key(key), m_message(message)
{
    setObjectName(QStringLiteral("PersistentNeverShowAgainDialog"));
    setWindowTitle(tr("Message"));
    resize(355, 144);
    setModal(true);
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setStyleSheet(StyleSheets::DialogStyle());

    auto* layout = new QGridLayout(this);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setWordWrap(true);
    // Markup in a message is shown as typed and not rendered.
    m_messageLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_messageLabel, 0, 0);

    m_disableMessageCheckBox = new QCheckBox(tr("I never want to see this message again"), this);
    m_disableMessageCheckBox->setObjectName(QStringLiteral("disableMessageCheckBox"));
    m_disableMessageCheckBox->setChecked(disableChecked);
    layout->addWidget(m_disableMessageCheckBox, 1, 0);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setCenterButtons(true);
    layout->addWidget(m_buttonBox, 2, 0);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &PersistentNeverShowAgainDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &PersistentNeverShowAgainDialog::reject);
}

void PersistentNeverShowAgainDialog::ShowIfEnabled()
{
    if (m_key.isEmpty() || !IsMessageEnabled(m_key))
        return;
    m_messageLabel->setText(m_message);
    show();
}

void PersistentNeverShowAgainDialog::accept()
{
    // This has to run before _ForgetKey, which clears the key it needs. An unticked box writes
    // nothing and so leaves an earlier choice as it was.
    if (m_disableMessageCheckBox->isChecked() && !m_key.isEmpty())
        DisableMessage(m_key);
    _ForgetKey();
    QDialog::accept();
}

// Escape and the title bar's close button end here too, so a ticked box has no effect unless OK is
// pressed.
void PersistentNeverShowAgainDialog::reject()
{
    _ForgetKey();
    QDialog::reject();
}

void PersistentNeverShowAgainDialog::_ForgetKey() { m_key.clear(); }

#include "moc_PersistentNeverShowAgainDialog.cpp"
