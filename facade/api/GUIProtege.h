#pragma once
// A GUI protege names one sub-facade (a connected sonar, a sonar pair or an opened recording) to
// the GUI: its id, its mode, the display flags and its heads with their connection status. The
// registry issues the ids and keeps the proteges in order. GUI thread only.

#include <memory>
#include <utility>
#include <vector>

class ConnectionStatus;
class SonarInfo;

namespace zelk_gui_facade {

enum ProtegeMode : int { Bathy = 0, FWD = 1, Playback = 2 };

struct GUIProtege {
    using SonarEntry = std::pair<std::shared_ptr<SonarInfo>, std::shared_ptr<ConnectionStatus>>;

    int id = 0;
    std::vector<SonarEntry> sonars;
    bool showSettingsDock = false;
    bool showTimeTraceDock = false;
    bool systemStateFlag = false;
    bool poppedOut = false;
    ProtegeMode mode = Bathy;

    // Merges the status into the entry of that sonar, or appends an entry for a new sonar (with a
    // copy of its description). An empty status changes nothing; entries are never removed.
    void UpdateSonarStatus(const SonarInfo& sonar, const std::shared_ptr<ConnectionStatus>& status);
    // The status of the first entry of the same sonar; empty when none.
    std::shared_ptr<ConnectionStatus> GetSonarStatus(const SonarInfo& sonar) const;
};

class GUIProtegeRegistry {
public:
    // A protege with the next id, not yet in the list (the facade core appends it once its
    // sub-facade exists); empty (logged) once the ids are used up.
    std::shared_ptr<GUIProtege> NewProtege();
    std::shared_ptr<GUIProtege> Find(int id) const;
    // Erases every protege with that id.
    void Remove(int id);
    std::vector<std::shared_ptr<GUIProtege>> GetLiveProteges() const;
    std::vector<std::shared_ptr<GUIProtege>> GetPlaybackProteges() const;
    // The sonars of the live proteges, as the last used ones.
    void SaveLastUsedSonars() const;

    int currentId = -1;
    std::vector<std::shared_ptr<GUIProtege>> proteges;
    int lastId = 0;
};

}  // namespace zelk_gui_facade
