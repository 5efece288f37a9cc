/*
 * Gives code that needs a selected playback a fixed recording to look at, with no data machine or
 * file behind it. One object is signal source, playback interface and tag recorder at once, so a
 * test can hand the same instance to each of these roles. The frame count set at construction and
 * the time-to-frame conversion are the answers that carry information; the other queries return
 * default, empty or false values, except that GetS7kExportFiles hands its path back. Commands are
 * neither noted nor reflected in later answers, so a test cannot ask this object whether one was
 * sent.
 */
#pragma once
// A selected playback facade double for the timeline: a recording of a given number of frames,
// one a second from t = 0, with no tags of its own; every other operation does nothing.

#include "RecordedSession/TagInfo.h"
#include "facade/api/IPlayback.h"
#include "facade/api/IVeduruSignals.h"

#include <cstdint>

namespace tagtest {

class FakePlayback : public zelk_gui_facade::IVeduruSignals,
                     public zelk_gui_facade::IPlayback,
                     public ITagRecorder {
public:
    explicit FakePlayback(std::int32_t frames) : IVeduruSignals(nullptr) { m_display.numberOfFrames = frames; }

    zelk_gui_facade::PlaybackInfo GetPlaybackInfo() const override { return {}; }
    zelk_gui_facade::PlaybackDisplaySettings GetDisplaySettings() const override { return m_display; }
    void SetOrientationAngleOverride(double) override {}
    void SetShowGridMode(int) override {}
    void SetOrientationOverride(bool) override {}
    void SetDisplayOption(bool) override {}
    void SetPlayBackSpeed(double) override {}
    void SetNoiseThreshold(double) override {}
    void SetBrightnessContrast(double, double) override {}
    void SetPlaying(bool) override {}
    void Step(int) override {}
    void SeekToFramenumber(int) override {}
    void HoldPlayback(bool) override {}
    void SetRepeatPlay(bool) override {}
    void SetMedianFilterMaskSize(double) override {}
    void SetGraphicalZoom(bool) override {}
    zelk_gui_facade::S7kExportStatus GetS7kExportStatus() const override { return {}; }
    void InitializeS7kExport() override {}
    void ExportToS7k(QString, int, int, bool) override {}
    void CancelS7kExport() override {}
    void InitializeImageExport() override {}
    zelk_gui_facade::MediaExportStatus GetMediaExportStatus() const override { return {}; }
    zelk_gui_facade::MediaExportStatus GetImageExportStatus() const override { return {}; }
    zelk_gui_facade::MediaExportStatus GetVideoExportStatus() const override { return {}; }
    QStringList GetS7kExportFiles(QString path) const override { return {path}; }
    QString GetRecordedFileAt(QString) const override { return {}; }
    void CancelImageExport() override {}
    void ExportImages(QString, QString, unsigned, unsigned, QSize) override {}
    void ExportCurrentPing() override {}
    QString GetCurrentPingImageFile() const override { return {}; }
    void InitializeVideoExport() override {}
    void CancelVideoExport() override {}
    void ExportVideo(QString, int, int, QSize, int) override {}
    void SetVideoStartPing(int) override {}
    void SelectVideoCodec(int) override {}
    void SeekToTaggedPing(uint64_t) override {}
    // At one frame a second the time is the frame number. The cast cuts towards zero, so 3.9 gives
    // frame 3, and there is no clamp to numberOfFrames: a time past the end gives a frame past the
    // end.
    int Time2AbsoluteFrame(double time) const override { return int(time); }

    void TagScan(TAG_INFO) override {}
    void ModifyTag(TAG_INFO) override {}
    bool DeleteTag(TAG_INFO) override { return false; }
    // Stays at time 0 and ping 0 whatever was sought before.
    ZELK_PING_TIME GetCurrentPingTime() override { return {0.0, 0}; }
    TagInfoSet GetAllTags() override { return {}; }

private:
    zelk_gui_facade::PlaybackDisplaySettings m_display;
};

}  // namespace tagtest
