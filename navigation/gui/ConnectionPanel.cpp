/*
 * Lets the user choose the POS address and shows whether the POS answers. The address in use is
 * kept in posAddress: it changes when a bathy state reports another one or when the user sends
 * one, and the status text and button caption are worked out against it. Typing only changes the
 * caption; the button or the Return key sends the address.
 */
#include "navigation/gui/ConnectionPanel.h"

#include "CustomControls/Ipv4Address.h"
#include "facade/Veduru.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace zelk_gui_facade {

// An answering POS wins over the address check, so "Connected" is shown even when the address is
// still 0.
QString PosLinkStatusText(const INSConnectionInfo& info, uint32_t address)
{
    if (info.posAnswering)
        return QStringLiteral("Connected");
    if (address == 0)
        return QStringLiteral("Not connected: no POS address");
    return QStringLiteral("Not connected: no answer from %1").arg(QHostAddress(address).toString());
}

void ConnectionPanelUi::setupUi(QWidget* form)
{
    form->setWindowTitle(QStringLiteral("Form"));
    form->resize(276, 90);
    auto* outer = new QGridLayout(form);
    groupBox = new QGroupBox(QStringLiteral("POS Server"), form);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    outer->addWidget(groupBox, 0, 0);
    auto* grid = new QGridLayout(groupBox);
    posIpComboBox = new QComboBox(groupBox);
    posIpComboBox->setObjectName(QStringLiteral("posIpComboBox"));
    posIpComboBox->setEditable(true);
    posIpComboBox->setMinimumWidth(130);
    reconnectButton = new QPushButton(QStringLiteral("Reconnect"), groupBox);
    reconnectButton->setObjectName(QStringLiteral("reconnectButton"));
    grid->addWidget(posIpComboBox, 0, 0);
    grid->addWidget(reconnectButton, 0, 1);
    statusLabel = new QLabel(QStringLiteral("Not Connected"), groupBox);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Plain text makes the label show its text literally, never as markup.
    statusLabel->setTextFormat(Qt::PlainText);
    grid->addWidget(statusLabel, 1, 0, 1, 2);
}

ConnectionPanel::ConnectionPanel(QWidget* parent) : QWidget(parent), ui(std::make_unique<ConnectionPanelUi>())
{
    setObjectName(QStringLiteral("ConnectionPanel"));
    ui->setupUi(this);
    ui->posIpComboBox->clear();
    ui->posIpComboBox->addItem(QStringLiteral("192.168.53.100"));
    ui->posIpComboBox->addItem(QStringLiteral("127.0.0.1"));
    // Connected after the items are added, so filling the list does not run the slot.
    connect(ui->posIpComboBox, &QComboBox::editTextChanged, this, &ConnectionPanel::_OnPosIpEdited);
    connect(ui->posIpComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ConnectionPanel::_OnPosIpEdited);
    // The combo box hands an unhandled Return to its line edit once more: one press, one send.
    connect(ui->posIpComboBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // The flag stays set until the queued call runs from the event loop, so a second signal
        // from the same key press ends here.
        if (returnQueued)
            return;
        returnQueued = true;
        QTimer::singleShot(0, this, [this] {
            returnQueued = false;
            _ReconnectPOS();
        });
    });
    connect(ui->reconnectButton, &QPushButton::clicked, this, &ConnectionPanel::_ReconnectPOS);
}

ConnectionPanel::~ConnectionPanel() = default;

void ConnectionPanel::SetVeduru(const std::shared_ptr<Veduru>& v)
{
    // A null v passes null on, which detaches the panel from its former source.
    BathyBuddy<SelectedBathyVeduru>::SetVeduru(v ? v->GetBathy() : nullptr);
}

void ConnectionPanel::OnVeduruAttached(std::shared_ptr<SelectedBathyVeduru> v)
{
    if (v)
        OnINSConnectionChanged(v->GetConnectionInfo());
}

void ConnectionPanel::OnINSConnectionChanged(INSConnectionInfo info)
{
    connection = info;
    ui->statusLabel->setText(PosLinkStatusText(connection, posAddress));
}

void ConnectionPanel::_OnBathyStateChanged(const BathyState& state)
{
    // The box is rewritten only when the address differs from the known one; otherwise each state
    // update would overwrite what the user is typing.
    if (state.positionProvider.providerAddress != posAddress)
        _OnPosServerChanged(state.positionProvider.providerAddress);
    ui->statusLabel->setText(PosLinkStatusText(connection, posAddress));
}

void ConnectionPanel::_OnPosServerChanged(uint32_t ip)
{
    // Changing the box from code would otherwise run _OnPosIpEdited as if the user had edited it.
    const QSignalBlocker blocker(ui->posIpComboBox);
    posAddress = ip;
    const QString text = QHostAddress(ip).toString();
    const int found = ui->posIpComboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) {
        ui->posIpComboBox->setCurrentIndex(found);
    } else if (!text.isEmpty()) {
        // A new address goes to the top of the list; the search above prevents duplicates.
        ui->posIpComboBox->insertItem(0, text);
        ui->posIpComboBox->setCurrentIndex(0);
    }
}

void ConnectionPanel::_OnPosIpEdited()
{
    uint32_t typed = 0;
    // Incomplete text counts as 0, so with a non-zero posAddress the button reads "Connect" while
    // the user is typing.
    if (!ParseIPv4Address(ui->posIpComboBox->currentText(), &typed))
        typed = 0;
    ui->reconnectButton->setText(typed == posAddress ? tr("Reconnect") : tr("Connect"));
}

void ConnectionPanel::_ReconnectPOS()
{
    uint32_t typed = 0;
    // Only a whole address is sent; anything else would move the POS link to 0.0.0.0.
    if (!ParseIPv4Address(ui->posIpComboBox->currentText(), &typed))
        return;
    ui->reconnectButton->setText(tr("Reconnect"));
    // Stored before sending, so a state that reports this address matches and leaves the box
    // alone. With nothing attached, the address is kept but not sent.
    posAddress = typed;
    if (const auto bathy = GetVeduru())
        static_cast<IBathy&>(*bathy).SetPositionProviderAddress(typed);
}

}  // namespace zelk_gui_facade

#include "moc_ConnectionPanel.cpp"
