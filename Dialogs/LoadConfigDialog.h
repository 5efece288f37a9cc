#pragma once
// Lists the stored configurations of the sonar in focus, applies or deletes one and chooses
// the quick buttons, through the predefined-settings part of a facade (held weakly). Modal; it
// ends by hiding itself (F6 too) and follows changes of the stored configurations while open.

#include <QDialog>
#include <QMetaObject>

#include <memory>

class QKeyEvent;

namespace Ui {
class LoadConfigDialog;
}

namespace zelk_gui_facade {

class PredefinedVeduru;
struct PredefinedSettings;

class LoadConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoadConfigDialog(QWidget* parent = nullptr);
    ~LoadConfigDialog() override;

    void SetVeduru(const std::shared_ptr<PredefinedVeduru>& veduru);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void _Refresh();
    void _UpdateButtons();
    void _OnDelete();
    void _OnLoad();

private:
    // The names of the rows (names) and of the rows whose quick-button box is checked
    // (visibleButtons), in row order; the folder stays empty.
    PredefinedSettings _CollectTable() const;
    bool _HasChanges() const;
    // The name of the one selected row; empty unless exactly one row is selected.
    QString _SelectedName() const;

    Ui::LoadConfigDialog* ui;
    std::weak_ptr<PredefinedVeduru> m_veduru;
    QMetaObject::Connection m_changeConnection;
};

}  // namespace zelk_gui_facade
