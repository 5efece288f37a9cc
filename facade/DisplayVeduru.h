#pragma once
// What one sonar view area sees of the facade: bound to one sub-facade (bathymetric,
// forward-looking or playback), it keeps copies of what the views draw, refreshes them on the
// sub-facade's change signals, re-announces them with its own DisplayChanged bits, and forwards
// the views' few edits to the sub-facade. It holds the sub-facade weakly: once that is dropped
// the copies keep their last values and every edit does nothing.
//
// A QObject without widgets, GUI thread only; owned by a std::shared_ptr (the wedge relays it
// hands out keep a weak reference to it).

#include "facade/api/BathyRecords.h"
#include "facade/api/DisplaySettings.h"
#include "facade/api/IApplanixStatusVeduru.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/OptionsVeduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "model/SystemStateRecords.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct ProcessedSideScanData;

namespace zelk_gui_facade {

class BathyVeduru;
class FWDVeduru;
class PlaybackVeduru;
class WedgeVeduru;
struct GUIProtege;

struct DisplayLayout {
    bool live = false;
    bool recording = false;
    bool bathyFlag1 = false;
    bool bathyFlag2 = false;
    bool sidescanShown = false;
    bool bathyFlag3 = false;
    bool playbackFlag = false;
    bool modelFeatureA = false;
    double sidescanLength = 0.0;
    QString recordingFile;
    std::vector<QString> sonarIds;
    std::vector<QString> nickNames;
    std::vector<QString> headTexts;
    // The views show the logo area (the main window clears it for the pop-out views).
    bool showLogo = true;
};

// The status bars' and the notification widget's record; only a bathymetric binding fills it.
struct StatusBarInfo {
    S7kInfo s7kInfo;
    SonarStatusInfo sonarStatus;
    INSConnectionInfo insConnection;
    INSStatusInfo insStatus;
    ApplanixStatusInfo applanixStatus;
    WedgeImageInfo imageInfo;
};

class DisplayVeduru : public IVeduruSignals, public std::enable_shared_from_this<DisplayVeduru> {
    Q_OBJECT
public:
    explicit DisplayVeduru(QObject* parent = nullptr);
    ~DisplayVeduru() override;

    // Exactly one binding per display veduru, chosen by the protege's mode. Emits nothing; an
    // empty pointer binds nothing.
    void BindBathy(const std::shared_ptr<BathyVeduru>& veduru);
    void BindFWD(const std::shared_ptr<FWDVeduru>& veduru);
    void BindPlayback(const std::shared_ptr<PlaybackVeduru>& veduru);

    // The views read and request through these; virtual so a stand-in can feed them records.
    virtual DisplayLayout GetDisplayLayout() const { return m_layout; }
    virtual DisplaySettings GetDisplaySettings() const { return m_displaySettings; }
    virtual StatusBarInfo GetStatusBarInfo() const { return m_status; }
    virtual OptionsSettings GetOptions() const { return m_options; }
    uint32_t GetProtegeId() const { return m_protegeId; }
    // The bound sub-facade's protege; empty when none is bound or it is gone.
    std::shared_ptr<GUIProtege> GetProtege() const;
    // The bound sub-facade's time-trace settings; all zero when none is bound or it is gone.
    TimeTraceSettings GetTimeTraceSettings() const;
    // Bathymetric binding only: the newest sidescan image of its machines.
    virtual std::shared_ptr<ProcessedSideScanData> GetSS() const;
    // The bound sub-facade's wedge relay of that sonar, bound to this object; empty when the
    // sub-facade does not know the id, none is bound, or this object is not owned by a
    // std::shared_ptr (logged).
    virtual std::shared_ptr<WedgeVeduru> GetWedgeVeduruForSonar(const QString& sonarId);

    // The views' edits, forwarded to the bound sub-facade (see the .cpp for which kind takes which);
    // the wedge tools' edits are virtual so a stand-in can record them.
    void SetCursorInfo(CursorInfo cursor);
    virtual void SetSectorParameters(double start, double stop, double direction, double open);
    virtual void RestoreSectorParameters(double start, double stop, double direction, double open);
    void ChangeUpperFilter(double value);
    void ChangeLowerFilter(double value);
    virtual void SetSubWedgeParams(SubWedgeParams params);
    virtual void EnableGraphicalZoom(int32_t enable);
    void SetProtegeFlag(bool poppedOut);
    virtual void RequestNotification();
    virtual void SetNotificationFlag(bool pending);

    // Whether the views show the logo area (not announced).
    void SetShowLogo(bool show) { m_layout.showLogo = show; }

signals:
    void SSReady();
    void ShowNotification();

private:
    void _OnBathyChanged(BathyHint hint);
    void _OnFWDChanged(FWDHint hint);
    void _OnPlaybackChanged(PlaybackHint hint);
    void _OnINSChanged(INSHint hint);
    void _OnApplanixChanged(ApplanixHint hint);
    void _OnOptionsChanged(OptionsHint hint);
    void _ConnectTimeTrace(IVeduruSignals* source);

    DisplayLayout m_layout;
    DisplaySettings m_displaySettings;
    StatusBarInfo m_status;
    OptionsSettings m_options;
    std::weak_ptr<BathyVeduru> m_bathy;
    std::weak_ptr<FWDVeduru> m_fwd;
    std::weak_ptr<PlaybackVeduru> m_playback;
    uint32_t m_protegeId = 0;
};

}  // namespace zelk_gui_facade
