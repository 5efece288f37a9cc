#pragma once
// Switches the TSS1 motion input of the selected bathymetric sonar on or off and chooses its
// serial port and baud rate.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;

namespace zelk_gui_facade {

class IINSVeduru;

class Tss1SetupDialog : public QDialog {
public:
    // A serial port as offered: name and description.
    using PortList = QList<std::pair<QString, QString>>;
    using PortLister = std::function<PortList()>;

    Tss1SetupDialog(std::shared_ptr<IINSVeduru> ins, QWidget* parent = nullptr);
    ~Tss1SetupDialog() override;

    // The ports the computer has (Qt's serial-port information); tests replace it.
    static void SetPortLister(PortLister lister);
    static PortList AvailablePorts();
    // The port number of a name the TSS1 input can open ("COM<n>" or "ttyS<n>"), or -1.
    static int PortNumber(const QString& name);

private:
    void _Apply();
    void _UpdateOkButton();

    std::shared_ptr<IINSVeduru> ins;
    QCheckBox* useCheckBox = nullptr;
    QComboBox* portComboBox = nullptr;
    QComboBox* baudRateComboBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

}  // namespace zelk_gui_facade
