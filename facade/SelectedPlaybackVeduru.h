#pragma once
// The one object through which the GUI talks to the selected recording: it carries every
// interface of the playback sub-facade, forwards each operation to the sub-facade it is pointed
// at and relays its change signals as its own. It never keeps a sub-facade alive: once the
// selected one is gone, it answers with default values and changes nothing. GUI thread.

#include "facade/api/DetectionVeduru.h"
#include "facade/api/IPlayback.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "facade/api/VeduruCommon.h"

#include "RecordedSession/TagInfo.h"

#include <QMetaObject>

#include <memory>
#include <vector>

namespace zelk_gui_facade {

class PlaybackVeduru;

class SelectedPlaybackVeduru : public IVeduruSignals,
                               public IVeduruCommon,
                               public IPlayback,
                               public ITagRecorder,
                               public TVGVeduru,
                               public SideLobeVeduru,
                               public DetectionVeduru,
                               public TimeTraceVeduru,
                               public OptionsVeduru {
    Q_OBJECT
public:
    SelectedPlaybackVeduru();
    ~SelectedPlaybackVeduru() override;

    // Points the forwarder at the sub-facade, relays its signals and announces the switch with
    // a burst of change signals (also when it is the one already selected).
    void SetVeduru(const std::shared_ptr<PlaybackVeduru>& veduru);
    // The two halves of SetVeduru: point and relay without a word, then the burst. The top
    // facade announces a new selection between them, so that what it makes or binds in
    // answer already hears the burst.
    void PointAt(const std::shared_ptr<PlaybackVeduru>& veduru);
    void Announce();
    std::shared_ptr<PlaybackVeduru> GetVeduru() const { return m_veduru.lock(); }

    // ---- IVeduruCommon
    int GetProtegeId() override;
    std::shared_ptr<GUIProtege> GetProtege() override;
    std::shared_ptr<PardoExportVeduru> CreatePardoExportVeduru() override;

    // ---- IPlayback
    PlaybackInfo GetPlaybackInfo() const override;
    PlaybackDisplaySettings GetDisplaySettings() const override;
    void SetOrientationAngleOverride(double degrees) override;
    void SetShowGridMode(int mode) override;
    void SetOrientationOverride(bool flip) override;
    void SetDisplayOption(bool on) override;
    void SetPlayBackSpeed(double speed) override;
    void SetNoiseThreshold(double percent) override;
    void SetBrightnessContrast(double brightnessDb, double contrastPercent) override;
    void SetPlaying(bool play) override;
    void Step(int frames) override;
    void SeekToFramenumber(int frame) override;
    void HoldPlayback(bool hold) override;
    void SetRepeatPlay(bool repeat) override;
    void SetMedianFilterMaskSize(double size) override;
    void SetGraphicalZoom(bool on) override;
    S7kExportStatus GetS7kExportStatus() const override;
    void InitializeS7kExport() override;
    void ExportToS7k(QString path, int firstPing, int lastPing, bool option) override;
    void CancelS7kExport() override;
    void InitializeImageExport() override;
    MediaExportStatus GetMediaExportStatus() const override;
    MediaExportStatus GetImageExportStatus() const override;
    MediaExportStatus GetVideoExportStatus() const override;
    QStringList GetS7kExportFiles(QString path) const override;
    QString GetRecordedFileAt(QString path) const override;
    void CancelImageExport() override;
    void ExportImages(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size) override;
    void ExportCurrentPing() override;
    QString GetCurrentPingImageFile() const override;
    void InitializeVideoExport() override;
    void CancelVideoExport() override;
    void ExportVideo(QString file, int firstPing, int lastPing, QSize size, int format) override;
    void SetVideoStartPing(int ping) override;
    void SelectVideoCodec(int identifier) override;
    void SeekToTaggedPing(uint64_t ping) override;
    int Time2AbsoluteFrame(double time) const override;

    // ---- ITagRecorder
    void TagScan(TAG_INFO tag) override;
    void ModifyTag(TAG_INFO tag) override;
    bool DeleteTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    TagInfoSet GetAllTags() override;

    // ---- TVGVeduru (ApplyTVG is empty: the selected sub-facade applies its own curve)
    TVGSettings GetTVGSettings() override;
    void SetGain(double gain) override;
    void SetTVG(bool display, bool data, double spreading, double absorption) override;
    void ApplyTVG(bool, bool, double, double, double) override {}
    // ---- SideLobeVeduru
    SideLobeSettings GetSideLobeSettings() override;
    void EnableSideLobeSuppression(bool enable) override;
    // ---- DetectionVeduru
    DetectionSettings GetDetectionSettings() override;
    void EnableMotionDetection(bool enable) override;
    void EnableSubWedge(bool enable) override;
    void SetSubWedgeParams(SubWedgeParams params) override;
    void EnableLeakageDetection(bool enable) override;
    void ShowLeakageHeatMap(bool show) override;
    void SetLeakageDetectionPars(LeakageDetectionParameters parameters) override;
    void EnableSerialMessenger(bool enable) override;
    void SetSerialParams(std::string port, int baudRate) override;
    void EnableEthernetMessenger(bool enable) override;
    void SetEthernetParams(uint32_t address, int port) override;
    void StartCommandService(bool start) override;
    void SetCommandServiceParams(int commandPort, int imagePort) override;
    // ---- TimeTraceVeduru
    TimeTraceSettings GetTimeTraceSettings() override;
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;
    // ---- OptionsVeduru
    OptionsSettings GetOptions() override;
    void SetSonarTiming(int source, QString server) override;
    void SetTriggerEdge(TriggerEdge edge) override;
    void SetBottomPointSize(int size) override;
    void SetDisplayTextSize(int size) override;
    void SetWedgeDisplayPreference(WedgeDisplayPreference preference) override;
    void SetImageQuality(int quality) override;
    void SetUnitSystem(UnitSystem units) override;
    void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors) override;
    void SetColorMap(QString name) override;
    void SetGamma(double gamma) override;

private:
    std::weak_ptr<PlaybackVeduru> m_veduru;
    std::vector<QMetaObject::Connection> m_relays;
};

}  // namespace zelk_gui_facade
