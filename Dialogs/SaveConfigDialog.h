#pragma once
// Stores the settings of the sonar in focus under a new name, through the predefined-settings
// part of a facade (held weakly). Modal; it ends by hiding itself.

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
    Ui::SaveConfigDialog* ui;
    std::weak_ptr<PredefinedVeduru> m_veduru;
};

}  // namespace zelk_gui_facade
