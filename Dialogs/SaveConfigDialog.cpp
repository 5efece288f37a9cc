#include "Dialogs/SaveConfigDialog.h"

#include "ui_SaveConfigDialog.h"

#include "Dialogs/ConfigDialogStyle.h"
#include "facade/api/PredefinedVeduru.h"

namespace zelk_gui_facade {

SaveConfigDialog::SaveConfigDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint), ui(new Ui::SaveConfigDialog)
{
    ui->setupUi(this);
    setStyleSheet(ConfigDialogStyle());
    connect(ui->saveButton, &QPushButton::clicked, this, &SaveConfigDialog::_OnSave);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &SaveConfigDialog::_OnFileNameChanged);
    ui->saveButton->setEnabled(false);
}

SaveConfigDialog::~SaveConfigDialog() { delete ui; }

void SaveConfigDialog::SetVeduru(const std::shared_ptr<PredefinedVeduru>& veduru)
{
    m_veduru = veduru;
    if (veduru)
        ui->folderLabel->setText(veduru->GetPredefined().folder);
}

void SaveConfigDialog::_OnFileNameChanged(const QString& text)
{
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    ui->saveButton->setEnabled(!text.isEmpty() && !veduru->GetPredefined().names.contains(text, Qt::CaseSensitive));
}

void SaveConfigDialog::_OnSave()
{
    const QString name = ui->lineEdit->text();
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    if (!name.isEmpty() && veduru)
        veduru->CreatePredefined(name);
    hide();
}

}  // namespace zelk_gui_facade
