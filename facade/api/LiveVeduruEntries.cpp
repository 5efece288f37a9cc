/*
 * Guards a map of entries with one mutex and hands out copies, so no reference into the map
 * outlives the lock.
 */
#include "facade/api/LiveVeduruEntries.h"

namespace zelk_gui_facade {

void LiveVeduruEntries::Insert(const LiveVeduruEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[entry.protegeId] = entry;
}

void LiveVeduruEntries::Remove(int protegeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An id that is not in the map is ignored.
    m_entries.erase(protegeId);
}

std::optional<LiveVeduruEntry> LiveVeduruEntries::First() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty()) return std::nullopt;
    // The copy holds weak references, so it keeps no sub-facade alive.
    return m_entries.begin()->second;
}

std::vector<LiveVeduruEntry> LiveVeduruEntries::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LiveVeduruEntry> all;
    all.reserve(m_entries.size());
    for (const auto& e : m_entries) all.push_back(e.second);
    return all;
}

}  // namespace zelk_gui_facade
