#pragma once
// The side panel's "Peripheral Controls" item: a button that opens and hides the rotator
// terminal window, which the panel owns for its whole life.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class RotatorTerminal;

namespace zelk_gui_facade {

class IFWDVeduru;

inline constexpr char peripheralPanelKey[] = "peripheral_controls";
inline constexpr char peripheralPanelTitle[] = "Peripheral Controls";

class PeripheralToolPanel : public QWidget {
    Q_OBJECT
public:
    explicit PeripheralToolPanel(QWidget* parent = nullptr);
    ~PeripheralToolPanel() override;

    // The panel uses no facade.
    void SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru);

    RotatorTerminal* GetTerminal() const { return m_terminal; }

private slots:
    void _RotorConnected(bool connected);
    void _LaunchCommandTerminal();

private:
    QLabel* m_comPortLabel;
    QPushButton* m_terminalLaunchButton;
    RotatorTerminal* m_terminal;
};

}  // namespace zelk_gui_facade
