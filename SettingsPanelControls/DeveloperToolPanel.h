#pragma once
// The side panel's "Developer Tools" item: the command terminal window, the switches "Only File
// Activity" and "Stop GUI Wedge" (kept in the settings group "developer_tools", written on each
// change) and the INS server, the IPv4 address of the position provider. GUI thread only.

#include "services/SettingsKeys.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CommandTerminal;
class DataMachine;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace zelk_gui_facade {

class DeveloperVeduru;
class IDeveloperVeduru;

class DeveloperToolPanel : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperToolPanel(QWidget* parent = nullptr);
    ~DeveloperToolPanel() override;

    void SetVeduru(const std::shared_ptr<IDeveloperVeduru>& veduru);
    // The machine the terminal talks to; null unbinds it.
    void SetTerminalMachine(const std::shared_ptr<DataMachine>& machine);

    CommandTerminal* GetTerminal() const { return terminal; }

private slots:
    void _LaunchCommandTerminal();
    void _ToggleDataFlow(bool on);
    void _ToggleWedgeFlow(bool on);
    void _OnPOSServerChanged(int index);

private:
    void _Refresh();
    void _FillPosServers(uint32_t address);
    // Reads the stored flags, lets change alter them and writes them back.
    void _StoreFlag(bool DeveloperTools::*flag, bool on);
    void _ShowServerError(bool error);

    std::weak_ptr<DeveloperVeduru> developer;
    CommandTerminal* terminal = nullptr;
    DeveloperTools flags;
    QPushButton* cmdLaunchButton = nullptr;
    QCheckBox* dataFlow = nullptr;
    QCheckBox* wedgeFlow = nullptr;
    QComboBox* posComboBox = nullptr;
};

}  // namespace zelk_gui_facade
