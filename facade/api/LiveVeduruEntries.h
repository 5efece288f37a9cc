#pragma once
// The live bathymetric sub-facades as the remote services may see them: one read-only entry per
// sub-facade, keyed by GUI protege id. The facade changes the set on the GUI thread; the web
// service and the rotator's callbacks read copies from their own threads.

#include "facade/api/LiveVeduruEntry.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace zelk_gui_facade {

class LiveVeduruEntries {
public:
    // Adds or replaces the entry of entry.protegeId.
    void Insert(const LiveVeduruEntry& entry);
    void Remove(int protegeId);

    // The entry with the lowest protege id; none when the set is empty.
    std::optional<LiveVeduruEntry> First() const;
    // Every entry, in protege id order.
    std::vector<LiveVeduruEntry> All() const;

private:
    mutable std::mutex m_mutex;
    std::map<int, LiveVeduruEntry> m_entries;
};

}  // namespace zelk_gui_facade
