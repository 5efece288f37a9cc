#pragma once
// Picks the serial port and baud rate of a Serial2 and keeps them in the "Leakage" store (group
// "serial"): read when made, the Serial2's values written back when destroyed.

#include <QDialog>

#include <memory>

namespace Ui {
class SerialPortSetupDialog;
}
class Serial2;

class SerialPortSetupDialog : public QDialog {
    Q_OBJECT
public:
    // serial: edited, not owned; it must outlive the dialog.
    explicit SerialPortSetupDialog(Serial2* serial, QWidget* parent = nullptr);
    ~SerialPortSetupDialog() override;

private:
    std::unique_ptr<Ui::SerialPortSetupDialog> m_ui;
    Serial2* m_serial;
};
