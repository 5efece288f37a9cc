/*
 * Stores each sonar's values in a settings file of its own, found by sonar id, under one group.
 * Each operation lists the settings folder, picks the file for an id from that listing and then
 * reads or writes the group through Read and Write. Nothing is cached between calls, so the files
 * are the only state. Writing merges into what a file already holds, and removing takes out the
 * group but leaves the file.
 */
#include "Engine/SonarInfoManager.h"

#include "services/SettingsStore.h"

#include <QFileInfo>
#include <QHash>

#include <log4cpp/Category.hh>

#include <utility>
#include <vector>

log4cpp::Category& SonarInfoManager::s_log = log4cpp::Category::getInstance("SonarInfoManager");

namespace {
const QString kGroup = QStringLiteral("SonarInfo");

// The per-sonar files by sonar id, from one listing of the settings folder: each operation lists
// the folder once, however many heads it reads or writes.
struct StoreListing {
    std::vector<std::pair<QString, QString>> files;  // id, file; in listing order
    QHash<QString, QString> byId;
};

StoreListing StoreFiles()
{
    StoreListing listing;
    const int prefix = GetSonarSettingsPrefix().size();
    // The id is the file name without the prefix and the last four characters, the length of an
    // extension such as ".ini". qMin keeps the cut within names that have fewer left.
    for (const QString& file : ListSonarSettingsFiles()) {
        const QString name = QFileInfo(file).fileName();
        const QString id = name.mid(prefix).chopped(qMin(4, name.size() - prefix));
        listing.files.emplace_back(id, file);
        // When two files give the same id, the one listed first is used; a plain insert would let
        // the last one win.
        if (!listing.byId.contains(id)) listing.byId.insert(id, file);
    }
    return listing;
}

// The id's store, from the listing; a new one when create is set; null for a refused id.
SettingsPtr OpenStore(const StoreListing& listing, const QString& sonarId, bool create)
{
    // The id becomes part of a file name, so it is checked before anything is opened.
    if (!CheckPathComponent(sonarId, "sonar id")) return nullptr;
    const auto it = listing.byId.constFind(sonarId);
    if (it != listing.byId.constEnd()) return OpenIniFile(it.value());
    // Plain reads stop here, so asking for an unknown sonar creates no file.
    if (!create) return nullptr;
    return OpenSettings(GetSonarSettingsPrefix() + sonarId);
}

void Write(const StoreListing& files, const std::shared_ptr<SonarInfo>& record)
{
    if (!record || !record->HasIpAddress()) return;
    SettingsPtr store = OpenStore(files, record->GetSonarId(), true);
    if (!store) return;  // refused id, logged by the store layer
    store->beginGroup(kGroup);
    // Only the record's own keys are written; other keys already in the group keep their values.
    for (const auto& entry : record->values) {
        store->setValue(entry.first, entry.second);
        if (SonarInfoManager::s_log.isPriorityEnabled(log4cpp::Priority::INFO))
            SonarInfoManager::s_log.infoStream() << "Setting: " << entry.first.toStdString() << " : "
                                                 << entry.second.toStdString();
    }
    store->endGroup();
}

bool Read(SettingsStore* store, SonarInfo* record)
{
    if (!store) return false;
    store->beginGroup(kGroup);
    const QStringList keys = store->allKeys();
    // Without a record the call only tells whether anything is stored. Stored values replace those
    // of the same key, and other keys of the record stay.
    if (record)
        for (const QString& key : keys) record->values[key] = store->value(key).toString();
    store->endGroup();
    return !keys.isEmpty();
}
}  // namespace

void SonarInfoManager::AddSonarToFile(const std::shared_ptr<SonarInfo>& record) {
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("SonarInfoManager::AddSonarToFile");
    // Write tests the same, but testing here saves listing the folder for nothing.
    if (!record || !record->HasIpAddress()) return;
    Write(StoreFiles(), record);
}

bool SonarInfoManager::ReadSonarInfo(const QString& sonarId, SonarInfo* record) {
    SettingsPtr store = OpenStore(StoreFiles(), sonarId, false);
    return Read(store.get(), record);
}

void SonarInfoManager::RemoveSonarInfo(const QString& sonarId) {
    SettingsPtr store = OpenSonarSettings(sonarId, true);
    // Removes only this group; other settings in the sonar's file remain.
    if (store) store->remove(kGroup);
}

bool SonarInfoManager::SyncSonarInfo(const std::shared_ptr<SonarInfo>& record) {
    if (!record) return false;
    // Writing before reading lets the record's values win, while keys found only in the file are
    // added to the record. If the file alone has a nick name, the record has it afterwards. A
    // record without an address is not written, only filled.
    if (record->HasIpAddress()) Write(StoreFiles(), record);
    // The file may be new: list again to find it.
    SettingsPtr store = OpenStore(StoreFiles(), record->GetSonarId(), false);
    return Read(store.get(), record.get());
}

void SonarInfoManager::StoreSonarInfos(const std::vector<std::shared_ptr<SonarInfo>>& records) {
    if (records.empty()) return;
    // One listing serves the whole batch; null records and those without an address are skipped by
    // Write.
    const StoreListing files = StoreFiles();
    for (const auto& r : records) Write(files, r);
}

std::vector<std::shared_ptr<SonarInfo>> SonarInfoManager::ReadAllSonarInfos() {
    std::vector<std::shared_ptr<SonarInfo>> out;
    for (const auto& entry : StoreFiles().files) {
        if (!IsSafePathComponent(entry.first)) continue;
        auto record = std::make_shared<SonarInfo>();
        SettingsPtr store = OpenIniFile(entry.second);
        // A file whose group is empty or absent yields no record.
        if (Read(store.get(), record.get())) out.push_back(std::move(record));
    }
    return out;
}

void SonarInfoManager::_EreaseAllSonarInfo() {
    if (s_log.isPriorityEnabled(log4cpp::Priority::INFO)) s_log.info("SonarInfoManager::_EreaseAllSonarInfo");
    // Goes through the files rather than the ids, so that two files with the same id are both
    // emptied.
    for (const auto& entry : StoreFiles().files) OpenIniFile(entry.second)->remove(kGroup);
}

void SonarInfoManager::ReplaceAllSonarInfos(const std::vector<std::shared_ptr<SonarInfo>>& records) {
    // Erasing must come first, or it would remove the new records too. An empty list leaves no
    // sonar stored.
    _EreaseAllSonarInfo();
    StoreSonarInfos(records);
}
