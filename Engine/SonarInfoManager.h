#pragma once
// Keeps the known sonar heads across runs: the value map of each head lives in the group
// "SonarInfo" of that head's per-sonar store. Static operations; each opens and closes its
// own store. A sonar id that is no safe file-name component is refused (logged) by the store
// layer and nothing is read or written for it.

#include "Engine/SonarInfo.h"

#include <QString>

#include <memory>
#include <vector>

namespace log4cpp {
class Category;
}

class SonarInfoManager {
public:
    // Writes the record's values over the stored ones (keys the record lacks stay); nothing
    // for a record without an IP address value.
    static void AddSonarToFile(const std::shared_ptr<SonarInfo>& record);
    // Merges the stored values of the id into the record; true when the store exists and
    // its group holds at least one key. Creates no store.
    static bool ReadSonarInfo(const QString& sonarId, SonarInfo* record);
    // Removes the group "SonarInfo" from the id's store (other groups stay).
    static void RemoveSonarInfo(const QString& sonarId);
    // Stores the record, then reads its id back into it: stored-only keys return.
    static bool SyncSonarInfo(const std::shared_ptr<SonarInfo>& record);
    static void StoreSonarInfos(const std::vector<std::shared_ptr<SonarInfo>>& records);
    // One new record per per-sonar store with stored values, in store order.
    static std::vector<std::shared_ptr<SonarInfo>> ReadAllSonarInfos();
    static void ReplaceAllSonarInfos(const std::vector<std::shared_ptr<SonarInfo>>& records);

    static log4cpp::Category& s_log;

private:
    static void _EreaseAllSonarInfo();
};
