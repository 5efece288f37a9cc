#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"

#include "CustomControls/Ipv4Address.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QModelIndex>
#include <QPushButton>
#include <QVBoxLayout>

ConnectManuallyDialog::ConnectManuallyDialog(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Manually enter IP address"));
    auto* layout = new QVBoxLayout(this);
    auto* fieldRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("IP address:"), this);  // the dialog's light text on its dark base
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("ipAddressEdit"));
    SetIPv4Field(m_field);
    // The whole address stays in view at the dialog's smallest (frame and margins besides).
    m_field->setMinimumWidth(m_field->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) + 12);
    fieldRow->addWidget(label);
    fieldRow->addWidget(m_field);
    layout->addLayout(fieldRow);

    auto* buttonRow = new QHBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("Add"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addWidget(m_addButton);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);

    connect(m_addButton, &QPushButton::clicked, this, &ConnectManuallyDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &ConnectManuallyDialog::cancel);
    connect(m_field, &QLineEdit::returnPressed, this, &ConnectManuallyDialog::accept);
}

void ConnectManuallyDialog::SetIpAddress(const QString& text) { SetIPv4Text(m_field, text); }

int ConnectManuallyDialog::exec() { return QDialog::exec(); }

void ConnectManuallyDialog::ipSelected(const QModelIndex& index) { m_addButton->setEnabled(index.isValid()); }

void ConnectManuallyDialog::cancel() { reject(); }

void ConnectManuallyDialog::accept()
{
    m_ipAddress = m_field->text();
    QDialog::accept();
}

#include "moc_ConnectManuallyDialog.cpp"
