/*
 * Checks a typed name, starts the save through the part and waits for its result without blocking
 * the GUI. Typing drives the save button, while pressing it records the name in m_saving and
 * subscribes to change signals. The outcome handler runs right after the request and again on each
 * finish signal, until the save is settled; m_saving is non-empty only in that time.
 */
#include "Dialogs/SaveConfigDialog.h"

#include "ui_SaveConfigDialog.h"

#include "Dialogs/ConfigDialogStyle.h"
#include "facade/api/PredefinedVeduru.h"

#include <QMessageBox>

namespace zelk_gui_facade {

SaveConfigDialog::SaveConfigDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(new Ui::SaveConfigDialog)
{
    ui->setupUi(this);
    setStyleSheet(ConfigDialogStyle());
    connect(ui->saveButton, &QPushButton::clicked, this, &SaveConfigDialog::_OnSave);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::hide);
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &SaveConfigDialog::_OnFileNameChanged);
    ui->saveButton->setEnabled(false);
}

SaveConfigDialog::~SaveConfigDialog()
{
    // The handler uses ui, and QObject would drop the connection only after this body has deleted
    // it.
    disconnect(m_outcome);
    delete ui;
}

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
    // Only an exact match blocks the button: with "Reef" stored, "reef" still enables it.
    ui->saveButton->setEnabled(!text.isEmpty() && !veduru->GetPredefined().names.contains(text, Qt::CaseSensitive));
}

void SaveConfigDialog::_OnSave()
{
    const QString name = ui->lineEdit->text();
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    if (name.isEmpty() || !veduru) {
        hide();
        return;
    }
    QString reason;
    if (!PredefinedVeduru::CheckNewPredefinedName(name, &reason)) {
        _ShowRefusal(name, reason);
        return;
    }
    m_saving = name;
    // A repeated save must not leave two handlers connected.
    disconnect(m_outcome);
    // Connected before the request, so a finish signalled during CreatePredefined is caught.
    if (veduru->signalEmitter)
        m_outcome = connect(veduru->signalEmitter, &IVeduruSignals::PredefinedChanged, this,
                            [this](PredefinedHint hint) {
                                if (hint.Has(PredefinedHint::SaveFinished))
                                    _OnSaveOutcome();
                            });
    veduru->CreatePredefined(name);
    // Covers a save already settled on return; if the signal handled it, m_saving is empty and
    // this does nothing.
    _OnSaveOutcome();
}

void SaveConfigDialog::_OnSaveOutcome()
{
    if (m_saving.isEmpty())
        return;
    const std::shared_ptr<PredefinedVeduru> veduru = m_veduru.lock();
    const PredefinedSave save = veduru ? veduru->GetLastSave() : PredefinedSave();
    if (save.name == m_saving && save.pending) {
        ui->saveButton->setEnabled(false);  // until the file is written or has failed
        return;
    }
    // Cleared before the refusal box opens, because its exec() runs an event loop in which another
    // signal could re-enter here.
    const QString name = m_saving;
    m_saving.clear();
    disconnect(m_outcome);
    if (save.name == name && !save.written) {
        // Recomputes the button state, which the pending branch had forced to disabled.
        _OnFileNameChanged(ui->lineEdit->text());
        _ShowRefusal(name, save.error);
        return;
    }
    hide();
}

void SaveConfigDialog::_ShowRefusal(const QString& name, const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, tr("Save Config"),
                    tr("The configuration \"%1\" was not saved: %2.").arg(name, reason), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("SaveConfigError"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace zelk_gui_facade

#include "moc_SaveConfigDialog.cpp"
