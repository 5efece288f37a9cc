#pragma once
// The modal dialog "Export to grid DB": the ping range and grid size of a grid-database export
// of the played recording, its start and stop, and its progress. The export runs inside the
// Export button's handler (events are processed meanwhile); while it runs the window does not
// close. GUI thread.

#include <QDialog>

#include <memory>

class EditableDoubleSlider;
class QCloseEvent;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zelk_gui_facade {

class IPardoExportVeduru;

class GridDbExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridDbExportDialog(QWidget* parent = nullptr);
    ~GridDbExportDialog() override;

    // Held weakly; the dialog follows its PardoExportChanged and refreshes at once.
    void SetExportVeduru(std::shared_ptr<IPardoExportVeduru> veduru);

public slots:
    void OnCancel();
    void OnExport();
    void OnExportStatus(bool exporting);
    void OnUpdateProgress(int progress);
    void OnStartPingNumber(int ping);
    void OnStopPingNumber(int ping);
    void OnDone();
    // Rejecting (Esc, the window's close) is ignored while an export runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _Refresh();
    void _OnlyClose();
    // A warning box "Export Error" with the handler's name and the failure.
    void _ShowError(const char* handler, const char* what);

    std::weak_ptr<IPardoExportVeduru> m_veduru;
    QMetaObject::Connection m_connection;
    bool m_inExport = false;
    bool m_emptyRange = false;
    EditableDoubleSlider* m_from;
    EditableDoubleSlider* m_to;
    QComboBox* m_gridSize;
    QProgressBar* m_progress;
    QLabel* m_info;
    QString m_shownWaiting;  // the wait text the label shows, if any
    QPushButton* m_close;
    QPushButton* m_cancel;
    QPushButton* m_export;
};

}  // namespace zelk_gui_facade
