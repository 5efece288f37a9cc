#pragma once
// The image and video export view models the playback sub-facade drives: each owns one exporter
// over the playback's recording, turns ping ranges into frames, and reports through the signals of
// its facade base. An operation that cannot run (no machine, an empty path, a folder that cannot
// be made) reports ExportError and leaves the status idle.
// GUI thread only; the machine queries wait for the machine thread. Log category "ExportViewModel".

#include "facade/api/ExportViewModels.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class ImageRecordedSessionExporter;
class RecordedDataMachine;
class VideoRecordedSessionExporter;

class VideoExportViewModel : public zelk_gui_facade::IVideoExportViewModel {
    Q_OBJECT
public:
    // std::logic_error "Cannot export without playing back" without a machine that plays a recording.
    explicit VideoExportViewModel(std::shared_ptr<RecordedDataMachine> machine);
    ~VideoExportViewModel() override;

    void Initialize() override;
    void Export(QString file, int firstPing, int lastPing, QSize size, int codec) override;
    void Cancel() override;
    void SetStartPing(int ping) override;
    void SelectCodec(int codecId) override;

    VideoRecordedSessionExporter* GetExporter() const { return exporter.get(); }

public slots:
    void OnUpdateProgress(int current);
    void OnFinished();
    void OnExportError(QString message);

private:
    QString _DefaultFile(const QString& extension) const;

    std::weak_ptr<RecordedDataMachine> machine;
    std::unique_ptr<VideoRecordedSessionExporter> exporter;
    uint32_t startPing = 0;
    int codecId = 0;
};

class ImageExportViewModel : public zelk_gui_facade::IImageExportViewModel {
    Q_OBJECT
public:
    // std::logic_error "Cannot export without playing back" without a machine that plays a recording.
    explicit ImageExportViewModel(std::shared_ptr<RecordedDataMachine> machine);
    ~ImageExportViewModel() override;

    void Initialize() override;
    void Export(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size) override;
    // One 1920 × 1080 PNG of the ping into the default folder (its frame in the recording).
    void ExportCurrentPing(int pingNumber) override;
    // "<recording folder>/export/<ping, five digits>.PNG"
    QString CurrentPingFile(int pingNumber) const override;
    void Cancel() override;

    ImageRecordedSessionExporter* GetExporter() const { return exporter.get(); }

public slots:
    void OnUpdateProgress(int current);
    void OnFinished();
    void OnExportError(QString message);

private:
    // "<recording folder>/export"; "/export" without a machine.
    QString _DefaultFolder() const;

    std::weak_ptr<RecordedDataMachine> machine;
    std::unique_ptr<ImageRecordedSessionExporter> exporter;
};
