#pragma once
// "INS Connection": the network address of the POS that the selected bathymetric sonar talks
// to, as an editable list, a button that (re)connects to the address shown, and the state of
// that link.

#include "facade/BathyBuddy.h"
#include "facade/SelectedBathyVeduru.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace zelk_gui_facade {

class Veduru;

// What both POS panels show of the one POS link at the address: "Connected" while the POS
// answers, else "Not connected: no answer from <address>".
QString PosLinkStatusText(const INSConnectionInfo& info, uint32_t address);

struct ConnectionPanelUi {
    QGroupBox* groupBox = nullptr;
    QComboBox* posIpComboBox = nullptr;
    QPushButton* reconnectButton = nullptr;
    QLabel* statusLabel = nullptr;
    void setupUi(QWidget* form);
};

class ConnectionPanel : public QWidget, public BathyBuddy<SelectedBathyVeduru> {
    Q_OBJECT
public:
    explicit ConnectionPanel(QWidget* parent = nullptr);
    ~ConnectionPanel() override;

    void SetVeduru(const std::shared_ptr<Veduru>& v);
    using BathyBuddy<SelectedBathyVeduru>::SetVeduru;

    void OnBathyStateChanged(BathyState state) override { _OnBathyStateChanged(state); }
    void OnVeduruAttached(std::shared_ptr<SelectedBathyVeduru> v) override;
    void OnINSConnectionChanged(INSConnectionInfo info) override;

private slots:
    void _OnPosServerChanged(uint32_t ip);
    void _OnPosIpEdited();
    void _ReconnectPOS();

private:
    void _OnBathyStateChanged(const BathyState& state);

    std::unique_ptr<ConnectionPanelUi> ui;
    uint32_t posAddress = 0;  // the link's address, as the facade holds it
    INSConnectionInfo connection;
    bool returnQueued = false;
};

}  // namespace zelk_gui_facade
