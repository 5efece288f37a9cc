#pragma once
// The GUI's one facade object. It connects the heads of a connection request and opens
// recordings, each into a sub-facade named by a GUI protege; it keeps the proteges and the
// current one, points the three forwarders at the current protege's sub-facades and hands out
// their parts through the feature interfaces. It owns the rotator, the web service and the
// branch-provider proxy it lends to the sub-facades, and remembers the last used sonars.
//
// GUI thread only; no lock. Emits nothing while it is being constructed.

#include "facade/api/GUIProtege.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/VeduruInterfaces.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class BranchProviderProxy;
class ConnectionRequest;
class IRotator;
class WebService;

namespace zelk_gui_facade {

class BathyVeduru;
class FWDVeduru;
class LiveVeduruEntries;
class PlaybackVeduru;

class Veduru : public IVeduruSignals,
               public IDetectionVeduru,
               public ISideLobeVeduru,
               public IPlaybackVeduru,
               public IFWDVeduru,
               public IBathyVeduru,
               public IDeveloperVeduru,
               public IPredefinedVeduru,
               public ITVGVeduru,
               public ITXVeduru,
               public IDialogVeduru,
               public ITimeTraceVeduru {
    Q_OBJECT
public:
    Veduru();
    ~Veduru() override;

    // Connects a pair (bathymetric or forward-looking) or the primary alone, then every unlinked
    // head on its own. Returns the number of unlinked heads of the request.
    int Connect(std::shared_ptr<ConnectionRequest> request);
    // Opens a recording into a new playback protege and selects it. A failure still uses an id.
    bool OpenRecording(QString path);
    // OpenRecording, saying to the user why a recording did not open (missing, empty, damaged,
    // or the error raised); empty when it opened.
    QString OpenRecordingOrSayWhy(const QString& path);
    void Select(int protegeId);
    void Close(int protegeId);
    void CloseAll();
    // Closes the bathymetric and forward-looking proteges; playback ones stay.
    void CloseLive();
    void RetrieveLogs();
    void RequestConnectionDialog();
    // Asks the window to let the user choose a recorded session to open (VeduruChanged bit 0x4).
    void RequestOpenRecording();
    // Off: the facade never writes the list of last used sonars (a console run). On by default.
    void SetRemembersLastUsedSonars(bool remember) { m_remembersLastUsed = remember; }

    std::shared_ptr<BathyVeduru> GetBathyVeduru(int protegeId) const;
    std::shared_ptr<FWDVeduru> GetFWDVeduru(int protegeId) const;
    std::shared_ptr<PlaybackVeduru> GetPlaybackVeduru(int protegeId) const;
    std::vector<GUIProtege> GetProteges() const;
    std::optional<GUIProtege> GetProtege(int protegeId) const;
    // The current protege; while none has the current id, a default one with that id (mode
    // Bathy, settings dock shown).
    GUIProtege GetCurrentProtege() const;

    // The rotator (never null once constructed) and the web service (null when it could not
    // be made).
    IRotator* GetRotator() const { return m_rotator.get(); }
    WebService* GetWebService() const { return m_webService.get(); }

    // ---- feature interfaces
    std::shared_ptr<SelectedBathyVeduru> GetBathy() override;
    LiveRecordingActivity GetLiveRecordingActivity() override;
    void StopAllRecordings() override;
    std::shared_ptr<SelectedFWDVeduru> GetFWD() override;
    std::shared_ptr<SelectedPlaybackVeduru> GetPlayback() override;
    std::shared_ptr<TVGVeduru> GetTVG() override;
    std::shared_ptr<TXVeduru> GetTX() override;
    std::shared_ptr<SideLobeVeduru> GetSideLobe() override;
    std::shared_ptr<DetectionVeduru> GetDetection(int protegeId) override;
    std::shared_ptr<DetectionVeduru> GetDetection() override;
    std::shared_ptr<DeveloperVeduru> GetDeveloper() override;
    std::shared_ptr<PredefinedVeduru> GetPredefined() override;
    std::shared_ptr<TimeTraceVeduru> GetTimeTrace() override;
    void ShowConnectionDialog() override;
    void CloseCurrent() override;

private:
    bool _HasBathy(int id) const { return m_bathy.count(id) != 0; }
    bool _HasFWD(int id) const { return m_fwd.count(id) != 0; }
    bool _HasPlayback(int id) const { return m_playback.count(id) != 0; }

    void _ConnectSonar(const std::shared_ptr<ConnectionRequest>& request);
    void _ConnectBathy(const std::shared_ptr<ConnectionRequest>& request);
    void _ConnectFWD(const std::shared_ptr<ConnectionRequest>& request);
    // A connected head's welcome names another model than its record: a head connected alone is
    // connected again as the model it reports (its stored or factory settings, its clock kept);
    // one of a pair is told and left alone.
    void _OnHeadReportsOtherModel(int protegeId, const std::shared_ptr<SonarInfo>& record, const QString& part,
                                  const QString& serial, bool alone);
    void _ConnectMultiFWD(const std::shared_ptr<ConnectionRequest>& request);
    void _WatchFWD(const std::shared_ptr<FWDVeduru>& veduru);
    void _CloseBathy(const std::shared_ptr<BathyVeduru>& veduru);
    void _CloseFWD(const std::shared_ptr<FWDVeduru>& veduru);
    void _ClosePlayback(const std::shared_ptr<PlaybackVeduru>& veduru);
    void _CloseMaps(bool playbackToo);
    void _SaveLastUsedSonars() const;
    void _ProtegesChanged();
    // After a close: where the current protege is gone, selects a remaining one (a live one first).
    void _SelectRemaining();
    // Relays a sub-facade's change as ProtegesChanged only when it changed the connections or
    // what the proteges list holds since the last relay (system-state changes come at ping rate).
    void _RelayIfProtegesDiffer(bool connectionChanged);

    // What listeners of ProtegesChanged read from the registry, as last relayed.
    struct RelayedProtege {
        int id = 0;
        int mode = 0;
        bool showSettingsDock = false;
        bool showTimeTraceDock = false;
        bool systemStateFlag = false;
        bool poppedOut = false;
        std::vector<const void*> sonars;
        bool operator==(const RelayedProtege& o) const
        {
            return id == o.id && mode == o.mode && showSettingsDock == o.showSettingsDock &&
                   showTimeTraceDock == o.showTimeTraceDock && systemStateFlag == o.systemStateFlag &&
                   poppedOut == o.poppedOut && sonars == o.sonars;
        }
    };
    std::vector<RelayedProtege> _RelayedRecord() const;

    GUIProtegeRegistry m_registry;
    std::vector<RelayedProtege> m_relayed;
    int m_relayedCurrent = -2;
    bool m_remembersLastUsed = true;
    std::map<int, std::shared_ptr<BathyVeduru>> m_bathy;
    std::map<int, std::shared_ptr<FWDVeduru>> m_fwd;
    std::map<int, std::shared_ptr<PlaybackVeduru>> m_playback;
    std::shared_ptr<SelectedBathyVeduru> m_selectedBathy;
    std::shared_ptr<SelectedFWDVeduru> m_selectedFWD;
    std::shared_ptr<SelectedPlaybackVeduru> m_selectedPlayback;
    // The read-only entries of the bathymetric sub-facades the web service reads from its thread.
    std::shared_ptr<LiveVeduruEntries> m_liveEntries;
    // Owned here alone (shared pointers only so that this header names the types incompletely).
    std::shared_ptr<IRotator> m_rotator;
    std::shared_ptr<WebService> m_webService;
    std::shared_ptr<BranchProviderProxy> m_proxy;
};

}  // namespace zelk_gui_facade
