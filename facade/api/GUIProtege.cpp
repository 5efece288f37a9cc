/*
 * Merges connection reports into a protege's list of heads and manages the registry of proteges.
 * Creating one only issues its id; lookups, the mode filters and saving see it once it has been
 * appended to the list. Removal also clears a matching current id.
 */
#include "facade/api/GUIProtege.h"

#include "Engine/ConnectionStatus.h"
#include "Engine/SonarInfo.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <climits>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& GUIProtegeLog() { return log4cpp::Category::getInstance("GUIProtegeRegistry"); }
}  // namespace

void GUIProtege::UpdateSonarStatus(const SonarInfo& sonar, const std::shared_ptr<ConnectionStatus>& status)
{
    if (!status)
        return;
    for (SonarEntry& entry : sonars) {
        if (entry.first && entry.first->IsSameSonar(sonar)) {
            // An entry may have been listed without a status; it gets one here so the merge has a
            // target.
            if (!entry.second)
                entry.second = std::make_shared<ConnectionStatus>();
            entry.second->Merge(*status);
            return;
        }
    }
    // The entry gets its own status object instead of the caller's pointer, because later reports
    // are merged into it.
    auto merged = std::make_shared<ConnectionStatus>();
    merged->Merge(*status);
    sonars.emplace_back(std::make_shared<SonarInfo>(sonar), merged);
}

std::shared_ptr<ConnectionStatus> GUIProtege::GetSonarStatus(const SonarInfo& sonar) const
{
    for (const SonarEntry& entry : sonars)
        if (entry.first && entry.first->IsSameSonar(sonar))
            return entry.second;
    return nullptr;
}

std::shared_ptr<GUIProtege> GUIProtegeRegistry::NewProtege()
{
    // Checked before the increment, which would overflow at INT_MAX. Ids start at 1, and removal
    // does not lower the counter: after ids 1 and 2, removing 2 still makes the next one 3.
    if (lastId == INT_MAX) {
        GUIProtegeLog().error("The number of vedurus is too damn high");
        return nullptr;
    }
    auto protege = std::make_shared<GUIProtege>();
    protege->id = ++lastId;
    return protege;
}

std::shared_ptr<GUIProtege> GUIProtegeRegistry::Find(int id) const
{
    for (const auto& p : proteges)
        if (p && p->id == id)
            return p;
    return nullptr;
}

void GUIProtegeRegistry::Remove(int id)
{
    // A removed protege is current no more; the owner selects another.
    if (currentId == id)
        currentId = -1;
    // The remaining proteges keep their order, and empty pointers stay in the list.
    proteges.erase(std::remove_if(proteges.begin(), proteges.end(),
                                  [id](const std::shared_ptr<GUIProtege>& p) { return p && p->id == id; }),
                   proteges.end());
}

std::vector<std::shared_ptr<GUIProtege>> GUIProtegeRegistry::GetLiveProteges() const
{
    std::vector<std::shared_ptr<GUIProtege>> live;
    for (const auto& p : proteges)
        if (p && (p->mode == Bathy || p->mode == FWD))
            live.push_back(p);
    return live;
}

std::vector<std::shared_ptr<GUIProtege>> GUIProtegeRegistry::GetPlaybackProteges() const
{
    std::vector<std::shared_ptr<GUIProtege>> playback;
    for (const auto& p : proteges)
        if (p && p->mode == Playback)
            playback.push_back(p);
    return playback;
}

void GUIProtegeRegistry::SaveLastUsedSonars() const
{
    std::vector<LastUsedSonar> sonars;
    for (const auto& p : GetLiveProteges())
        for (const GUIProtege::SonarEntry& entry : p->sonars)
            if (entry.first)
                sonars.push_back({entry.first->GetSonarId(), entry.first->GetPrivilege()});
    // Written even when no live protege has a sonar, so the list passed on may be empty. A sonar
    // held by two proteges appears twice.
    WriteLastUsedSonars(sonars);
}

}  // namespace zelk_gui_facade
