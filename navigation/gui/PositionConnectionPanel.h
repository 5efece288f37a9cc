#pragma once
// "Position Connection Settings": the POS link of the selected bathymetric sonar, its status,
// address and provider, with buttons that connect and disconnect it.

#include <QWidget>

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelk_gui_facade {

class IBathyVeduru;
class SelectedBathyVeduru;

struct PositionConnectionPanelUi {
    QLabel* statusLabel = nullptr;
    QLineEdit* ipAddressLineEdit = nullptr;
    QComboBox* providerComboBox = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* disconnectButton = nullptr;
    void setupUi(QWidget* form);
};

class PositionConnectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit PositionConnectionPanel(QWidget* parent = nullptr);
    ~PositionConnectionPanel() override;

    void SetVeduru(const std::shared_ptr<IBathyVeduru>& v);

private:
    void _Connect();
    void _Disconnect();
    void _Refresh();

    std::weak_ptr<SelectedBathyVeduru> bathy;
    std::unique_ptr<PositionConnectionPanelUi> ui;
    // The link's address last shown: a refresh writes the field only when the link moves, so
    // what the user types stays until Connect.
    uint32_t shownLinkAddress = 0;
    bool linkAddressShown = false;
};

}  // namespace zelk_gui_facade
