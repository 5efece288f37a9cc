/*
 * Wraps an OperationProgressWidget in a styled window, hands it the operation and the finish
 * delay, and turns the widget's Finished into closing the dialog.
 */
#include "Dialogs/OperationProgressDialog.h"

#include "ui_OperationProgressDialog.h"

#include "CustomControls/StyleSheets.h"
#include "services/static/Branding.h"

#include <QIcon>

OperationProgressDialog::OperationProgressDialog(DeviceOperationProgress* operation, int finishDelayMs, QWidget* parent)
    : QDialog(parent), ui(new Ui::OperationProgressDialog)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    setStyleSheet(StyleSheets::DialogStyle());
    ui->operationProgressWidget->SetOperation(operation);
    ui->operationProgressWidget->SetFinishDelay(finishDelayMs);
    connect(ui->operationProgressWidget, &OperationProgressWidget::Finished, this, [this] {
        // Closed before the signal goes out, so receivers called directly find the dialog already
        // closed.
        close();
        emit Finished();
    });
}

OperationProgressDialog::~OperationProgressDialog() { delete ui; }

#include "moc_OperationProgressDialog.cpp"
