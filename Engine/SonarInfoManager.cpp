#include "Engine/SonarInfoManager.h"

#include "services/SettingsStore.h"

#include <log4cpp/Category.hh>

log4cpp::Category& SonarInfoManager::s_log = log4cpp::Category::getInstance("SonarInfoManager");

namespace {
const QString kGroup = QStringLiteral("SonarInfo");
}

void SonarInfoManager::AddSonarToFile(const std::shared_ptr<SonarInfo>& record) {
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("SonarInfoManager::AddSonarToFile");
    if (!record || !record->HasIpAddress()) return;
    SettingsPtr store = OpenSonarSettings(record->GetSonarId(), true);
    if (!store) return;  // refused id, logged by the store layer
    store->beginGroup(kGroup);
    for (const auto& entry : record->values) {
        store->setValue(entry.first, entry.second);
        if (s_log.isPriorityEnabled(log4cpp::Priority::INFO))
            s_log.infoStream() << "Setting: " << entry.first.toStdString() << " : " << entry.second.toStdString();
    }
    store->endGroup();
}

bool SonarInfoManager::ReadSonarInfo(const QString& sonarId, SonarInfo* record) {
    SettingsPtr store = OpenSonarSettings(sonarId, false);
    if (!store) return false;
    store->beginGroup(kGroup);
    const QStringList keys = store->allKeys();
    if (record)
        for (const QString& key : keys) record->values[key] = store->value(key).toString();
    store->endGroup();
    return !keys.isEmpty();
}

void SonarInfoManager::RemoveSonarInfo(const QString& sonarId) {
    SettingsPtr store = OpenSonarSettings(sonarId, true);
    if (store) store->remove(kGroup);
}

bool SonarInfoManager::SyncSonarInfo(const std::shared_ptr<SonarInfo>& record) {
    if (!record) return false;
    AddSonarToFile(record);
    return ReadSonarInfo(record->GetSonarId(), record.get());
}

void SonarInfoManager::StoreSonarInfos(const std::vector<std::shared_ptr<SonarInfo>>& records) {
    for (const auto& r : records) AddSonarToFile(r);
}

std::vector<std::shared_ptr<SonarInfo>> SonarInfoManager::ReadAllSonarInfos() {
    std::vector<std::shared_ptr<SonarInfo>> out;
    for (const QString& id : ListSonarSettingsStores()) {
        auto record = std::make_shared<SonarInfo>();
        if (ReadSonarInfo(id, record.get())) out.push_back(std::move(record));
    }
    return out;
}

void SonarInfoManager::_EreaseAllSonarInfo() {
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("SonarInfoManager::_EreaseAllSonarInfo");
    for (const QString& id : ListSonarSettingsStores()) RemoveSonarInfo(id);
}

void SonarInfoManager::ReplaceAllSonarInfos(const std::vector<std::shared_ptr<SonarInfo>>& records) {
    _EreaseAllSonarInfo();
    StoreSonarInfos(records);
}
