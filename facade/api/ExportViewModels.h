#pragma once
// The image and video export view models as the playback sub-facade drives them. They render
// through the views, which sit above the facade, so the facade knows only these bases and asks
// the factories that the program installs at start-up for the real ones.

#include "facade/api/PlaybackRecords.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class RecordedDataMachine;

namespace zelk_gui_facade {

class IImageExportViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IImageExportViewModel() override = default;

    virtual void Initialize() = 0;
    virtual void Export(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size) = 0;
    // One image of that ping (the one the view paints) into the default folder; replaces a file
    // there without asking: the caller asks first.
    virtual void ExportCurrentPing(int pingNumber) = 0;
    // The file ExportCurrentPing writes for that ping.
    virtual QString CurrentPingFile(int pingNumber) const = 0;
    virtual void Cancel() = 0;

signals:
    void ExportStatus(bool exporting);
    void UpdateProgress(int progress);
    void StartPingNumber(int ping);
    void StopPingNumber(int ping);
    void ImageFileFolder(QString folder);
    void ExportError(QString message);
};

class IVideoExportViewModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IVideoExportViewModel() override = default;

    virtual void Initialize() = 0;
    virtual void Export(QString file, int firstPing, int lastPing, QSize size, int format) = 0;
    virtual void Cancel() = 0;
    // The ping in the proposed file name; emits VideoFile.
    virtual void SetStartPing(int ping) = 0;
    // Selects the codec of that identifier; emits SelectedFormat and VideoFile.
    virtual void SelectCodec(int identifier) = 0;

signals:
    void ExportStatus(bool exporting);
    void UpdateProgress(int progress);
    void StartPingNumber(int ping);
    void StopPingNumber(int ping);
    void VideoFile(QString file);
    void ExportError(QString message);
    void AvailableCodecs(zelk_gui_facade::VideoCodecList codecs);
    void SelectedFormat(QString name);
};

// A view model for the primary machine of a recording; may throw std::exception (for example
// when the machine has no recording to export).
using ImageExportViewModelFactory =
    std::function<std::unique_ptr<IImageExportViewModel>(std::shared_ptr<RecordedDataMachine>)>;
using VideoExportViewModelFactory =
    std::function<std::unique_ptr<IVideoExportViewModel>(std::shared_ptr<RecordedDataMachine>)>;

// Installs the factories (an empty one removes it). GUI thread.
void SetExportViewModelFactories(ImageExportViewModelFactory image, VideoExportViewModelFactory video);
const ImageExportViewModelFactory& GetImageExportViewModelFactory();
const VideoExportViewModelFactory& GetVideoExportViewModelFactory();

}  // namespace zelk_gui_facade

Q_DECLARE_METATYPE(zelk_gui_facade::VideoCodecList)
