#pragma once
// The sub-facade of one opened recording: one recorded data machine, or two for the recording of
// a head pair. Every setting and playback command reaches every machine (primary first); queries,
// tags, the time trace and the image and video exports use the primary alone. It mirrors the
// primary's state, set-up and newest data into the records the panels read, announces changes
// with PlaybackChanged, and drives the exports of the recording.
//
// GUI thread. A machine operation that fails is logged at ERROR here and goes no further.
// Log category "PlaybackVeduru".

#include "facade/api/DetectionVeduru.h"
#include "facade/api/IPlayback.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/PlaybackRecords.h"
#include "facade/api/SideLobeVeduru.h"
#include "facade/api/TVGVeduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "facade/api/VeduruCommon.h"

#include "Engine/StateManager.h"
#include "RecordedSession/TagInfo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class HeldPath;

class IBranchProvider;
class ISonarSetup;
class RecordedDataMachine;
class S7kExporter;
class SystemState;

namespace zelk_gui_facade {

class IImageExportViewModel;
class IVideoExportViewModel;
class WedgeVeduru;

class PlaybackVeduru : public IVeduruSignals,
                       public VeduruCommonBase,
                       public IPlayback,
                       public ITagRecorder,
                       public TVGVeduru,
                       public SideLobeVeduru,
                       public DetectionVeduru,
                       public OptionsVeduru,
                       public TimeTraceVeduru {
    Q_OBJECT
public:
    PlaybackVeduru(std::shared_ptr<GUIProtege> protege, IBranchProvider* branchProvider);
    ~PlaybackVeduru() override;

    // Opens the recorded session at path; false leaves the sub-facade without machines.
    bool OpenRecording(QString path);
    void Close();
    std::shared_ptr<WedgeVeduru> GetWedgeVeduru(QString name) const;
    void SetCursorInfo(CursorInfo info);

    std::shared_ptr<RecordedDataMachine> GetPrimaryMachine() const { return m_primary; }
    std::shared_ptr<RecordedDataMachine> GetSecondaryMachine() const { return m_secondary; }
    // The 7k exporter of head 0 (primary) or 1; null before InitializeS7kExport.
    S7kExporter* GetS7kExporter(int head) const { return head == 0 || head == 1 ? m_s7kExporters[head].get() : nullptr; }
    // The machines the fan-out reaches, in order.
    std::vector<std::shared_ptr<RecordedDataMachine>> GetMachines() const;

    // ---- IVeduruCommon
    int GetProtegeId() override { return VeduruCommonBase::GetProtegeId(); }
    std::shared_ptr<PardoExportVeduru> CreatePardoExportVeduru() override;

    // ---- IPlayback
    PlaybackInfo GetPlaybackInfo() const override { return m_info; }
    PlaybackDisplaySettings GetDisplaySettings() const override { return m_display; }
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
    S7kExportStatus GetS7kExportStatus() const override { return m_s7kStatus; }
    void InitializeS7kExport() override;
    void ExportToS7k(QString path, int firstPing, int lastPing, bool option) override;
    void CancelS7kExport() override;
    void InitializeImageExport() override;
    MediaExportStatus GetMediaExportStatus() const override { return m_lastMediaIsVideo ? m_videoStatus : m_imageStatus; }
    MediaExportStatus GetImageExportStatus() const override { return m_imageStatus; }
    MediaExportStatus GetVideoExportStatus() const override { return m_videoStatus; }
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

    // ---- ITagRecorder (the primary machine's tag file)
    void TagScan(TAG_INFO tag) override;
    void ModifyTag(TAG_INFO tag) override;
    bool DeleteTag(TAG_INFO tag) override;
    ZELK_PING_TIME GetCurrentPingTime() override;
    TagInfoSet GetAllTags() override;

    // ---- TVGVeduru
    void ApplyTVG(bool display, bool data, double spreading, double absorption, double gain) override;
    // ---- SideLobeVeduru: the machines' switch; the primary state's flag is reported
    SideLobeSettings GetSideLobeSettings() override { return SideLobeSettings{true, m_sideLobeActive}; }
    void EnableSideLobeSuppression(bool enable) override;
    // ---- DetectionVeduru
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
    void StartCommandService(bool) override {}
    void SetCommandServiceParams(int, int) override {}
    // ---- OptionsVeduru
    void SetSonarTiming(int, QString) override {}
    void SetTriggerEdge(TriggerEdge) override {}
    void SetBottomPointSize(int size) override;
    void SetDisplayTextSize(int size) override;
    void SetWedgeDisplayPreference(WedgeDisplayPreference preference) override;
    void SetImageQuality(int quality) override;
    void SetUnitSystem(UnitSystem units) override;
    void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors) override;
    void SetColorMap(QString name) override;
    void SetGamma(double gamma) override;
    // ---- TimeTraceVeduru
    void EnableTimeTrace(bool enable) override;
    void SetSelectedChannel(int channel) override;

protected:
    // The updates from the primary machine, on the GUI thread.
    void _OnSystemStateChanged(const std::shared_ptr<SystemState>& state, uint64_t mask);
    void _OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setup);
    // The head's recorded name from its setup record, into the playback info's sonarNames.
    void _TakeSonarName(size_t head, const std::shared_ptr<ISonarSetup>& setup);
    void _OnDisplaySetupChanged(const std::shared_ptr<ISonarSetup>& setup);
    void _OnPlaybackStateChanged();
    void _UpdateFrame();
    void _UpdateBathy();
    void _UpdateWaterColumn();

private:
    // Runs call on every machine of the list that still exists, in order.
    void _ForEach(const char* name, const std::function<void(RecordedDataMachine&)>& call);
    // Runs a write into every machine's state manager on that machine's thread.
    void _ForEachState(const char* name, std::function<void(StateManager&)> write);
    void _Refresh();
    // After the playback stopped by itself: refreshes the current frame until the water-column
    // picture is that frame's, at most m_standingFrameTries times.
    void _ShowStandingFrame();
    // The primary machine's operation; nothing (logged) without one or when it throws.
    void _Primary(const char* name, const std::function<void(RecordedDataMachine&)>& call) const;
    void _Guard(const char* name, const std::function<void()>& body) const;
    void _ConnectPrimary();
    std::shared_ptr<WedgeVeduru> _AddWedge(const std::shared_ptr<RecordedDataMachine>& machine, const QString& name);
    void _ConnectExporter(S7kExporter* exporter, int index);
    bool _ExportRunning() const;
    // Stops a running playback before an export reads the session.
    void _StopPlaybackForExport();
    void _S7kFailed(const QString& message);
    // The ping number of the primary head's frame the view paints; -1 before any.
    int _PaintedPing() const;

    PlaybackInfo m_info;
    // The session folder as opened, held to find it after a rename.
    std::unique_ptr<HeldPath> m_heldFolder;
    PlaybackDisplaySettings m_display;
    S7kExportStatus m_s7kStatus;
    // Each media export keeps its own record; GetMediaExportStatus gives the one changed last.
    MediaExportStatus m_imageStatus;
    MediaExportStatus m_videoStatus;
    bool m_lastMediaIsVideo = false;
    std::map<QString, std::shared_ptr<WedgeVeduru>> m_wedges;
    std::shared_ptr<RecordedDataMachine> m_primary;
    std::shared_ptr<RecordedDataMachine> m_secondary;
    std::unique_ptr<std::vector<std::weak_ptr<RecordedDataMachine>>> m_machines;
    std::unique_ptr<S7kExporter> m_s7kExporters[2];
    std::unique_ptr<IImageExportViewModel> m_imageExport;
    std::unique_ptr<IVideoExportViewModel> m_videoExport;
    IBranchProvider* m_branchProvider;
    std::vector<int32_t> m_s7kProgress;
    // Per head: its exporter runs; the record says exporting while either does.
    bool m_s7kRunning[2] = {false, false};
    bool m_scanIndexed = false;
    bool m_closed = false;
    // Playback paused by HoldPlayback(true): the release resumes it, and the paused machines'
    // state does not clear the playing flag meanwhile.
    bool m_held = false;
    int m_standingFrameTries = 0;
    bool m_sideLobeActive = false;  // the primary machine's suppression switch
};

}  // namespace zelk_gui_facade
