#pragma once
// The modal dialog "Export s7k Session": the 7k file, ping range and crop option of a 7k export of
// the played recording (both heads of a pair), its start and stop, and its progress. It talks to
// the playback facade only and follows the facade's 7k export record (change bit 0x10). GUI thread.

#include "Export/S7kExport/ExportForm.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLabel;
class QShowEvent;

namespace zelk_gui_facade {

class SelectedPlaybackVeduru;

class S7kExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit S7kExportDialog(QWidget* parent = nullptr);
    ~S7kExportDialog() override;

    // Held weakly; follows its changes and prepares the facade's 7k export (a running one goes on).
    void SetPlayback(std::shared_ptr<SelectedPlaybackVeduru> playback);
    // Applies the facade's whole 7k export record.
    void UpdateFromExportInfo();

public slots:
    void OnCancel();
    void OnExport();
    void OnExportStatus(bool exporting);
    void OnUpdateProgress(uint32_t i);
    void OnStartPingNumber(uint32_t start);
    void OnStopPingNumber(uint32_t stop);
    void OnFollowBDA(bool followBDA);
    void OnS7KFile(QString s7kFile);
    void OnChooseFileLocation();
    void OnExportError(QString message);
    void OnDone();
    void OnExportInfo(QString info);

    // Escape and the window's close: on a running export, asks whether to cancel it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::weak_ptr<SelectedPlaybackVeduru> playback;
    QString extension;
    ExportForm ui;
    QCheckBox* checkBoxFollowBDA = nullptr;
    QLabel* infoLabel = nullptr;
    PingRangeFollower pings;
    ErrorOnce errors;
    PathFollower proposedPath;
    QMetaObject::Connection connection;
    // The outcome of this dialog's last export, kept until the next one starts.
    bool canceled = false;
    bool failed = false;
};

}  // namespace zelk_gui_facade
