#pragma once
// Playback of one opened recording: the player, the display settings of the played pings, the
// exports to 7k files, images and video, and seeking by tag and time.

#include "facade/api/PlaybackRecords.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zelk_gui_facade {

class IPlayback {
public:
    virtual PlaybackInfo GetPlaybackInfo() const = 0;
    virtual PlaybackDisplaySettings GetDisplaySettings() const = 0;
    virtual void SetOrientationAngleOverride(double degrees) = 0;
    virtual void SetShowGridMode(int mode) = 0;
    virtual void SetOrientationOverride(bool flip) = 0;
    virtual void SetDisplayOption(bool on) = 0;
    virtual void SetPlayBackSpeed(double speed) = 0;
    // Percent of full scale.
    virtual void SetNoiseThreshold(double percent) = 0;
    virtual void SetBrightnessContrast(double brightnessDb, double contrastPercent) = 0;
    virtual void SetPlaying(bool play) = 0;
    virtual void Step(int frames) = 0;
    virtual void SeekToFramenumber(int frame) = 0;
    // Pauses and resumes a running playback around a slider drag; the playing flag stays.
    virtual void HoldPlayback(bool hold) = 0;
    virtual void SetRepeatPlay(bool repeat) = 0;
    virtual void SetMedianFilterMaskSize(double size) = 0;
    virtual void SetGraphicalZoom(bool on) = 0;
    virtual S7kExportStatus GetS7kExportStatus() const = 0;
    virtual void InitializeS7kExport() = 0;
    virtual void ExportToS7k(QString path, int firstPing, int lastPing, bool option) = 0;
    virtual void CancelS7kExport() = 0;
    virtual void InitializeImageExport() = 0;
    // The record of the image or video export that changed last.
    virtual MediaExportStatus GetMediaExportStatus() const = 0;
    // Each export's own record: one never changes the other's.
    virtual MediaExportStatus GetImageExportStatus() const = 0;
    virtual MediaExportStatus GetVideoExportStatus() const = 0;
    // The files a 7k export to path writes: path itself, or the M_ and S_ files of a head pair.
    virtual QStringList GetS7kExportFiles(QString path) const = 0;
    // The file the played session recorded that path names or links to; empty when none.
    virtual QString GetRecordedFileAt(QString path) const = 0;
    virtual void CancelImageExport() = 0;
    virtual void ExportImages(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size) = 0;
    // Writes the ping the view paints (GetCurrentPingImageFile); the caller asks before replacing.
    virtual void ExportCurrentPing() = 0;
    // The file "Export Current Ping" writes now; empty when nothing can be exported.
    virtual QString GetCurrentPingImageFile() const = 0;
    virtual void InitializeVideoExport() = 0;
    virtual void CancelVideoExport() = 0;
    virtual void ExportVideo(QString file, int firstPing, int lastPing, QSize size, int format) = 0;
    virtual void SetVideoStartPing(int ping) = 0;
    // A codec identifier of MediaExportStatus::availableCodecs.
    virtual void SelectVideoCodec(int identifier) = 0;
    // The leading 8 bytes of a tag: a unique ping number, then 32 unused bits.
    virtual void SeekToTaggedPing(uint64_t ping) = 0;
    virtual int Time2AbsoluteFrame(double time) const = 0;

protected:
    ~IPlayback() = default;
};

}  // namespace zelk_gui_facade
