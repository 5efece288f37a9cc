#pragma once
// Stores the settings of the sonar in focus under a new name, through the predefined-settings
// part of a facade (held weakly). Modal; it ends by hiding itself once the configuration is
// written. A refused name or a failed write is said in a box, and the dialog stays.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class SaveConfigDialog;
}

namespace zelk_gui_facade {

class PredefinedVeduru;

class SaveConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit SaveConfigDialog(QWidget* parent = nullptr);
    ~SaveConfigDialog() override;

    void SetVeduru(const std::shared_ptr<PredefinedVeduru>& veduru);

private slots:
    void _OnFileNameChanged(const QString& text);
    void _OnSave();

private:
    // Hides when the save of m_saving is written; otherwise says why and stays.
    void _OnSaveOutcome();
    void _ShowRefusal(const QString& name, const QString& reason);

    Ui::SaveConfigDialog* ui;
    std::weak_ptr<PredefinedVeduru> m_veduru;
    QString m_saving;  // the name whose save runs
    QMetaObject::Connection m_outcome;
};

}  // namespace zelk_gui_facade
