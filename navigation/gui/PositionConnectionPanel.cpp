/*
 * Builds the form for one POS link and keeps it in step with the facade, which is held by weak
 * pointer. Facade signals lead to _Refresh, which reads the state afresh and sets the labels,
 * buttons, address field and provider from it. The two buttons send a request to the facade and
 * leave the widgets alone, so the new state shows when the facade signals it. The one text written
 * outside that path after construction is the message for an address that does not parse.
 */
#include "navigation/gui/PositionConnectionPanel.h"

#include "CustomControls/Ipv4Address.h"
#include "navigation/gui/ConnectionPanel.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zelk_gui_facade {

// The widgets and layouts end up owned by form through Qt's parent links, so this struct holds
// plain pointers and deletes nothing.
void PositionConnectionPanelUi::setupUi(QWidget* form)
{
    form->setWindowTitle(QStringLiteral("Form"));
    form->resize(376, 143);
    auto* outer = new QGridLayout(form);
    auto* grid = new QGridLayout;
    statusLabel = new QLabel(QStringLiteral("SomeStatus"), form);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // Plain text keeps a status that contains markup characters from being drawn as rich text.
    statusLabel->setTextFormat(Qt::PlainText);
    ipAddressLineEdit = new QLineEdit(form);
    ipAddressLineEdit->setObjectName(QStringLiteral("ipAddressLineEdit"));
    providerComboBox = new QComboBox(form);
    providerComboBox->setObjectName(QStringLiteral("providerComboBox"));
    // The state ("Not connected: no answer from <address>") on a row of its own, across both
    // columns, so that it never widens the panel.
    grid->addWidget(new QLabel(QStringLiteral("Connection Status:"), form), 0, 0);
    grid->addWidget(statusLabel, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Ip Address:"), form), 2, 0);
    grid->addWidget(ipAddressLineEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Connection Type:"), form), 3, 0);
    grid->addWidget(providerComboBox, 3, 1);
    outer->addLayout(grid, 0, 0);
    connectButton = new QPushButton(QStringLiteral("Connect"), form);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    disconnectButton = new QPushButton(QStringLiteral("Disconnect"), form);
    disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    outer->addWidget(connectButton, 1, 0);
    outer->addWidget(disconnectButton, 2, 0);
}

PositionConnectionPanel::PositionConnectionPanel(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<PositionConnectionPanelUi>())
{
    setObjectName(QStringLiteral("PositionConnectionPanel"));
    ui->setupUi(this);
    SetIPv4Field(ui->ipAddressLineEdit);
    ui->statusLabel->setText(QStringLiteral("Not Connected"));
    // The second argument is item data; _Refresh finds entries by their visible text, so that text
    // has to match the provider name exactly.
    ui->providerComboBox->addItem(QStringLiteral("Applanix"), QStringLiteral("applanix_provider"));
    ui->providerComboBox->addItem(QStringLiteral("Novatel"), QStringLiteral("novatel_provider"));
    ui->providerComboBox->setCurrentIndex(0);
    // It shows the facade's provider; nothing reads a choice made here.
    ui->providerComboBox->setEnabled(false);
    ui->disconnectButton->hide();
    connect(ui->connectButton, &QPushButton::clicked, this, &PositionConnectionPanel::_Connect);
    connect(ui->disconnectButton, &QPushButton::clicked, this, &PositionConnectionPanel::_Disconnect);
}

PositionConnectionPanel::~PositionConnectionPanel() = default;

// Moves the panel to another facade, or to none when v is null. The widgets keep their contents
// until the new facade signals a change.
void PositionConnectionPanel::SetVeduru(const std::shared_ptr<IBathyVeduru>& v)
{
    // Without this an old facade that is still alive would go on refreshing the panel, and setting
    // the same one twice would refresh it twice per signal.
    if (const auto old = bathy.lock())
        disconnect(old.get(), nullptr, this, nullptr);
    const std::shared_ptr<SelectedBathyVeduru> b = v ? v->GetBathy() : nullptr;
    bathy = b;
    if (!b)
        return;
    // Passing this as the context ends the connection with the panel, so the captured pointer is
    // not used after that.
    connect(b.get(), &IVeduruSignals::BathyChanged, this, [this](BathyHint h) {
        if (h.Has(BathyHint::AllChanged))
            _Refresh();
    });
    // The link's state comes with the INS changes.
    connect(b.get(), &IVeduruSignals::INSChanged, this, [this](INSHint h) {
        if (h.Has(INSHint::ConnectionChanged))
            _Refresh();
    });
}

void PositionConnectionPanel::_Connect()
{
    uint32_t address = 0;
    // The text is checked before the facade is looked up, so a bad address is reported even with
    // no facade set.
    if (!ParseIPv4Address(ui->ipAddressLineEdit->text(), &address)) {
        ui->statusLabel->setText(QStringLiteral("Ip address not valid"));
        return;
    }
    const auto b = bathy.lock();
    if (!b)
        return;
    // The one POS link goes to the typed address, whatever was sent before, with its data port.
    static_cast<IBathy&>(*b).SetPositionProviderAddress(address);
}

void PositionConnectionPanel::_Disconnect()
{
    if (const auto b = bathy.lock())
        b->SetPosConnected(false);
}

void PositionConnectionPanel::_Refresh()
{
    const auto b = bathy.lock();
    if (!b)
        return;
    const BathyState state = b->GetBathyState();
    const INSConnectionInfo info = b->GetConnectionInfo();
    const uint32_t link = state.positionProvider.providerAddress;
    const bool connected = info.posAnswering;
    ui->statusLabel->setText(PosLinkStatusText(info, link));
    ui->connectButton->setVisible(!connected);
    // An answering POS leaves Disconnect alone, and no link at all leaves Connect alone. With the
    // data link open but no answer both show, so the user can try another address or give up.
    ui->disconnectButton->setVisible(connected || info.insDataConnected);
    ui->ipAddressLineEdit->setEnabled(!connected);
    // The flag lets the first refresh write the field even when the link is 0, which equals the
    // initial shownLinkAddress.
    if (!linkAddressShown || link != shownLinkAddress) {
        SetIPv4Text(ui->ipAddressLineEdit, QHostAddress(link).toString());
        shownLinkAddress = link;
        linkAddressShown = true;
    }
    const QString provider = state.positionProvider.providerName;
    // An empty name leaves the current entry selected.
    if (!provider.isEmpty()) {
        int i = ui->providerComboBox->findText(provider, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A name not in the list is appended once; the next refresh finds it by its text.
        if (i < 0) {
            ui->providerComboBox->addItem(provider);
            i = ui->providerComboBox->count() - 1;
        }
        ui->providerComboBox->setCurrentIndex(i);
    }
}

}  // namespace zelk_gui_facade

#include "moc_PositionConnectionPanel.cpp"
