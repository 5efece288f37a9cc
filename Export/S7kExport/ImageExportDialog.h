#pragma once
// The modal dialog "Export Image Session" (folder, ping range, resolution and format of an image
// export of the played recording) and the frameless popup that exports the current ping as one
// picture. Both talk to the playback facade only and follow the facade's media export record
// (change bit 0x20). GUI thread.

#include "Export/S7kExport/ExportForm.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QComboBox;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace zelk_gui_facade {

class SelectedPlaybackVeduru;

class ImageExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImageExportDialog(QWidget* parent = nullptr);
    ~ImageExportDialog() override;

    // Held weakly; follows its changes and makes the facade's image export view model.
    void SetVeduru(std::shared_ptr<SelectedPlaybackVeduru> veduru);

public slots:
    void OnCancel();
    void OnExport();
    void OnExportStatus(bool exporting);
    void OnUpdateProgress(int i);
    void OnChooseImageFileFolder();
    void OnStartPingNumber(uint32_t start);
    void OnStopPingNumber(uint32_t stop);
    void OnImageFileFolder(QString imageFile);
    void OnExportError(QString message);

    // Escape and the window's close: on a running export, asks whether to cancel it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _Refresh();
    void _ShowOutcome();

    std::weak_ptr<SelectedPlaybackVeduru> veduru;
    ExportForm ui;
    PathFollower proposedFolder;
    // The outcome of this dialog's last export, kept until the next one starts.
    bool canceled = false;
    bool failed = false;
    QComboBox* resolution = nullptr;
    QComboBox* imageFormat = nullptr;
    PingRangeFollower pings;
    ErrorOnce errors;
};

// Shown, it exports the ping the view paints as a 1920 × 1080 PNG into the recording's "export"
// folder and closes once the export has gone on; "Cancel" only closes it. A file of that name is
// replaced only when the user says so (otherwise nothing is exported); once it is written,
// ImageWritten names it.
class ExportCurrentPingDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportCurrentPingDialog(QWidget* parent = nullptr);
    ~ExportCurrentPingDialog() override;

    void SetVeduru(std::shared_ptr<SelectedPlaybackVeduru> veduru);

signals:
    void ImageWritten(QString file);

public slots:
    void OnExportStatus(bool exporting);
    void OnUpdateProgress(int i);
    void OnExportError(QString message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _Refresh();

    std::weak_ptr<SelectedPlaybackVeduru> veduru;
    QString m_file;       // what the export started here writes
    bool m_started = false;
    bool m_told = false;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    ErrorOnce errors;
};

}  // namespace zelk_gui_facade
