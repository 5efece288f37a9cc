#pragma once
// The modal dialog "Export Video Session": file, ping range, resolution and codec of a video
// export of the played recording, its start and stop, and its progress. It talks to the playback
// facade only and follows the export through the facade's media export record (change bit 0x40).
// GUI thread.

#include "Export/S7kExport/ExportForm.h"
#include "facade/api/PlaybackRecords.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QComboBox;
class QShowEvent;

namespace zelk_gui_facade {

class SelectedPlaybackVeduru;

class VideoExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoExportDialog(QWidget* parent = nullptr);
    ~VideoExportDialog() override;

    // Held weakly; follows its changes and makes the facade's video export view model.
    void SetVeduru(std::shared_ptr<SelectedPlaybackVeduru> veduru);

public slots:
    void OnCancel();
    void OnExport();
    void OnExportStatus(bool exporting);
    void OnUpdateProgress(int i);
    void OnChooseVideoFile();
    void OnStartPingNumber(uint32_t start);
    void OnStopPingNumber(uint32_t stop);
    void OnVideoFile(QString videoFile);
    void OnExportError(QString message);
    void OnAvailableCodecs(zelk_gui_facade::VideoCodecList codecs);
    void OnCurrentIndexChanged(QString codec);
    void OnSelectedFormat(QString format);

    // Escape and the window's close: on a running export, asks whether to cancel it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _Refresh();
    void _ShowOutcome();

    std::weak_ptr<SelectedPlaybackVeduru> veduru;
    ExportForm ui;
    QString format;
    QComboBox* resolution = nullptr;
    QComboBox* compression = nullptr;
    PingRangeFollower pings;
    ErrorOnce errors;
    PathFollower proposedPath;
    int refreshes = 0;
    // The outcome of this dialog's last export, kept until the next one starts.
    bool canceled = false;
    bool failed = false;
};

}  // namespace zelk_gui_facade
