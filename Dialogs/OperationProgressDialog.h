#pragma once
// A small dialog around an OperationProgressWidget: it closes, and says Finished, when the user
// is done with the operation.

#include <QDialog>

class DeviceOperationProgress;

namespace Ui {
class OperationProgressDialog;
}

class OperationProgressDialog : public QDialog {
    Q_OBJECT
public:
    OperationProgressDialog(DeviceOperationProgress* operation, int finishDelayMs, QWidget* parent = nullptr);
    ~OperationProgressDialog() override;

signals:
    void Finished();

private:
    Ui::OperationProgressDialog* ui;
};
