#include "services/SettingsStore.h"

#include "services/FilePath.h"
#include "services/IniFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// Functions, not globals: stores are opened during static initialisation.
QString Organisation() { return QStringLiteral("Kavden"); }
QString SonarPrefix() { return QStringLiteral("settings_sonarid_"); }

log4cpp::Category& SettingsStoreLog()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("Settings");
    return category;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A FIFO would block the opener in open(), a device gives endless bytes, and a save would put a
// regular file in place of the node a link names: only a regular file (or none) is a store.
// Refused once, logged once per path.
bool RefusedStoreFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return false;
    // Said once on the console, and logged once as soon as there is a log (the first stores are
    // opened before the log is set up).
    static std::mutex lock;
    static QSet<QString> printed, logged;
    const std::lock_guard<std::mutex> guard(lock);
    const QByteArray text = QStringLiteral("Settings file %1 is not a regular file (a FIFO, device or folder): it is "
                                           "neither read nor written, its settings take their defaults")
                                .arg(QDir::toNativeSeparators(path))
                                .toLocal8Bit();
    if (!printed.contains(path)) {
        printed.insert(path);
        std::fprintf(stderr, "%s\n", text.constData());
    }
    const bool logging = !SettingsStoreLog().getAllAppenders().empty() || !log4cpp::Category::getRoot().getAllAppenders().empty();
    if (logging && !logged.contains(path)) {
        logged.insert(path);
        SettingsStoreLog().error("%s", text.constData());
    }
    return true;
}

// The file of the user store of that name, as QSettings places it (found once: QSettings keeps
// its user folder for the whole run as well).
QString UserStoreFile(const QString& name)
{
    static const QStringList parts = [] {
        const QString probe = QStringLiteral("Dont care");
        const QFileInfo file(SettingsStore(probe).fileName());
        return QStringList{file.absolutePath() + QLatin1Char('/'), file.fileName().mid(probe.size())};
    }();
    return parts[0] + name + parts[1];
}

}  // namespace

// ---------------------------------------------------------------- SettingsStore

SettingsStore::SettingsStore(const QString& applicationName)
    : QSettings(ini_format::Format(), QSettings::UserScope, Organisation(), applicationName)
{
}

SettingsStore::SettingsStore(const QString& fileName, QSettings::Format format) : QSettings(fileName, format) {}

SettingsStore::~SettingsStore()
{
    if (m_changed && !m_saved) {
        Save();
        return;
    }
    if (m_saved)
        return;
    sync();
    const Status s = status();
    // A store without a file (a refused one among them) reads as empty and writes nothing.
    if (fileName().isEmpty())
        return;
    if (s == NoError) {
        ForgetFailureIfWritten();
        return;
    }
    if (SettingsStoreLog().isErrorEnabled()) {
        if (s == AccessError)
            SettingsStoreLog().error("Could not read or write settings file: %s",
                        QDir::toNativeSeparators(fileName()).toLocal8Bit().constData());
        else
            SettingsStoreLog().error("Settings file is not valid INI, its unreadable lines are ignored: %s",
                        QDir::toNativeSeparators(fileName()).toLocal8Bit().constData());
    }
}

bool SettingsStore::Save(QString* cause, bool tell)
{
    m_saved = true;
    const bool changed = m_changed;
    m_changed = false;
    sync();
    if (fileName().isEmpty())
        return true;
    if (status() == NoError || !changed) {
        if (changed) {
            ClearSettingsSaveFailures();
            ForgetSettingsSaveFailure(fileName());
        } else if (status() == NoError) {
            ForgetFailureIfWritten();
        }
        return true;
    }
    const QString why = status() == AccessError ? SettingsWriteFailureCause(fileName())
                                                : QStringLiteral("the file is not valid INI and was not rewritten");
    if (cause)
        *cause = why;
    if (tell) {
        ReportSettingsSaveFailure(fileName(), why);
        // What this store meant to write, for one more attempt at exit (a file the disk refused,
        // not one whose lines could not be read).
        if (status() == AccessError && group().isEmpty()) {
            QVariantMap values;
            for (const QString& key : allKeys())
                values.insert(key, QSettings::value(key));
            KeepUnsavedSettings(fileName(), values);
        }
    }
    return false;
}

void SettingsStore::ForgetFailureIfWritten()
{
    // A store that wrote nothing of its own still writes what an earlier store of that file left
    // unsaved in the process's cache of the file: once its content is what the failed save meant
    // to write, that failure is over.
    if (!group().isEmpty())
        return;
    QVariantMap kept;
    if (!KeptUnsavedSettings(fileName(), &kept))
        return;
    QVariantMap values;
    for (const QString& key : allKeys())
        values.insert(key, QSettings::value(key));
    if (values == kept)
        ForgetSettingsSaveFailure(fileName());
}

QString SettingsStore::ResolveKey(const QString& key) const
{
    if (QSettings::contains(key))
        return key;
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return key;
    const QStringList keys = allKeys();
    QStringList resolved;
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        QString match;
        for (const QString& k : keys) {
            const QStringList kp = k.split(QLatin1Char('/'));
            if (kp.size() < i + 1 || (last ? kp.size() != i + 1 : kp.size() == i + 1))
                continue;
            bool prefixEqual = true;
            for (int j = 0; j < i && prefixEqual; ++j)
                prefixEqual = kp[j] == resolved[j];
            if (prefixEqual && SameName(kp[i], parts[i])) {
                match = kp[i];
                if (match == parts[i])
                    break;  // the exact spelling wins
            }
        }
        resolved.append(match.isEmpty() ? parts[i] : match);
    }
    return resolved.join(QLatin1Char('/'));
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    return QSettings::value(ResolveKey(key), defaultValue);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    m_changed = true;
    QSettings::setValue(ResolveKey(key), value);
}

bool SettingsStore::contains(const QString& key) const { return QSettings::contains(ResolveKey(key)); }

void SettingsStore::remove(const QString& key)
{
    m_changed = true;
    if (key.isEmpty()) {
        QSettings::remove(key);
        return;
    }
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString normal = parts.join(QLatin1Char('/'));
    QStringList spellings;
    for (const QString& k : allKeys()) {
        const QStringList kp = k.split(QLatin1Char('/'));
        if (kp.size() < parts.size())
            continue;
        const QString prefix = QStringList(kp.mid(0, parts.size())).join(QLatin1Char('/'));
        if (SameName(prefix, normal) && !spellings.contains(prefix))
            spellings.append(prefix);
    }
    if (spellings.isEmpty())
        spellings.append(normal);
    for (const QString& s : spellings)
        QSettings::remove(s);
}

void SettingsStore::beginGroup(const QString& prefix)
{
    const QStringList parts = prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        QSettings::beginGroup(ResolveGroup(part));
    if (parts.isEmpty())
        QSettings::beginGroup(prefix);
}

QString SettingsStore::ResolveGroup(const QString& name) const
{
    const QStringList groups = childGroups();
    if (groups.contains(name))
        return name;
    for (const QString& g : groups)
        if (SameName(g, name))
            return g;
    return name;
}

int SettingsStore::beginReadArray(const QString& prefix) { return QSettings::beginReadArray(ResolveGroup(prefix)); }

void SettingsStore::beginWriteArray(const QString& prefix, int size)
{
    QSettings::beginWriteArray(ResolveGroup(prefix), size);
}

// ---------------------------------------------------------------- failed saves

namespace {

std::mutex& SaveFailureLock()
{
    static std::mutex lock;
    return lock;
}

// Files and causes told since the last save that succeeded.
QSet<QString>& ToldSaveFailures()
{
    static QSet<QString> told;
    return told;
}

SettingsSaveFailureHandler& SaveFailureHandler()
{
    static SettingsSaveFailureHandler handler;
    return handler;
}

// The files whose last save failed, with the cause, kept in a marker outside the settings folder
// so that the next start can say so once the run has ended: this run's own failures, and those
// an earlier run (or another program of this user) left that were not told yet.
using SaveFailureList = std::vector<std::pair<QString, QString>>;

struct PendingSaveFailure {
    QString cause;
    bool kept = false;   // values holds what the store meant to write (retried at exit)
    QVariantMap values;  // every key of the file, its groups included
};

std::map<QString, PendingSaveFailure>& PendingSaveFailures()
{
    static std::map<QString, PendingSaveFailure> pending;
    return pending;
}

// Why the last marker could not be written; empty once one was.
QString& LastSaveFailureMarkerError()
{
    static QString error;
    return error;
}

struct InheritedFailures {
    bool read = false;
    SaveFailureList entries;
};

InheritedFailures& InheritedSaveFailures()
{
    static InheritedFailures inherited;
    return inherited;
}

const char kSaveFailureMarkerName[] = "settings-not-saved.json";
const int kMaxSaveFailureMarkerBytes = 256 * 1024;

// Where the marker may lie: the user's state folder, else the runtime folder (a tmpfs as a rule,
// so it has room when the home disk is full or read-only).
QStringList SaveFailureMarkerFolders()
{
    QStringList folders;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    folders << state + QLatin1Char('/') + Organisation();
    // Only the user's own runtime folder (no shared /tmp fallback).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isAbsolute() && info.isDir() && info.ownerId() == ::getuid())
        folders << runtime + QLatin1Char('/') + Organisation();
    return folders;
}

QString SaveFailureMarkerPath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kSaveFailureMarkerName);
}

// Adds the entries the markers hold (at most a bounded read each; anything that is no list of
// file and cause is ignored), once unless read is reset. Called with SaveFailureLock held, as
// the two below.
void ReadInheritedSaveFailures()
{
    InheritedFailures& inherited = InheritedSaveFailures();
    if (inherited.read)
        return;
    inherited.read = true;
    for (const QString& folder : SaveFailureMarkerFolders()) {
        QFile file(SaveFailureMarkerPath(folder));
        if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
            continue;
        const QJsonArray entries = QJsonDocument::fromJson(file.read(kMaxSaveFailureMarkerBytes)).array();
        for (const QJsonValue& value : entries) {
            const std::pair<QString, QString> entry{value.toObject().value(QStringLiteral("file")).toString(),
                                                    value.toObject().value(QStringLiteral("cause")).toString()};
            if (!entry.first.isEmpty() &&
                std::find(inherited.entries.begin(), inherited.entries.end(), entry) == inherited.entries.end())
                inherited.entries.push_back(entry);
        }
    }
}

// Writes the inherited and pending failures into the first folder that takes them and removes
// the markers elsewhere (every marker when nothing is left). Gives the cause when no folder took
// them.
QString WriteSaveFailureMarker()
{
    ReadInheritedSaveFailures();
    QJsonArray entries;
    const auto add = [&entries](const QString& file, const QString& cause) {
        entries.append(QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("cause"), cause}});
    };
    for (const auto& entry : InheritedSaveFailures().entries)
        if (PendingSaveFailures().count(entry.first) == 0)
            add(entry.first, entry.second);
    for (const auto& entry : PendingSaveFailures())
        add(entry.first, entry.second.cause);
    const QByteArray content = QJsonDocument(entries).toJson();
    QString written, failure;
    for (const QString& folder : SaveFailureMarkerFolders()) {
        const QString path = SaveFailureMarkerPath(folder);
        if (!entries.isEmpty() && written.isEmpty()) {
            QSaveFile file(path);
            QString why;
            if (!QDir().mkpath(folder))
                why = QStringLiteral("the folder cannot be made");
            else if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
                written = path;
            else
                why = file.errorString();
            if (!written.isEmpty())
                continue;
            if (failure.isEmpty())
                failure = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        }
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
    LastSaveFailureMarkerError() = entries.isEmpty() || !written.isEmpty() ? QString() : failure;
    return LastSaveFailureMarkerError();
}

}  // namespace

void ForgetSettingsSaveFailure(const QString& file)
{
    // An earlier run's failure stays until it is told: its values are lost all the same.
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    if (PendingSaveFailures().erase(file) > 0)
        WriteSaveFailureMarker();
}

void KeepUnsavedSettings(const QString& file, const QVariantMap& values)
{
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    const auto pending = PendingSaveFailures().find(file);
    if (pending == PendingSaveFailures().end())
        return;
    pending->second.kept = true;
    pending->second.values = values;
}

bool KeptUnsavedSettings(const QString& file, QVariantMap* values)
{
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    const auto pending = PendingSaveFailures().find(file);
    if (pending == PendingSaveFailures().end() || !pending->second.kept)
        return false;
    *values = pending->second.values;
    return true;
}

QStringList RetryFailedSettingsSaves()
{
    std::vector<std::pair<QString, QVariantMap>> retries;
    {
        const std::lock_guard<std::mutex> guard(SaveFailureLock());
        for (const auto& entry : PendingSaveFailures())
            if (entry.second.kept)
                retries.emplace_back(entry.first, entry.second.values);
    }
    for (const auto& retry : retries) {
        SettingsStore store(retry.first, ini_format::Format());
        store.remove(QString());
        for (auto value = retry.second.begin(); value != retry.second.end(); ++value)
            store.setValue(value.key(), value.value());
        QString cause;
        if (store.Save(&cause, false)) {
            if (SettingsStoreLog().isNoticeEnabled())
                SettingsStoreLog().notice("Settings saved to %s at the last attempt",
                                          QDir::toNativeSeparators(retry.first).toLocal8Bit().constData());
        } else {
            ReportSettingsSaveFailure(retry.first, cause);
        }
    }
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    QStringList unsaved;
    for (const auto& entry : PendingSaveFailures())
        unsaved << entry.first;
    if (!unsaved.isEmpty() && !LastSaveFailureMarkerError().isEmpty()) {
        std::fprintf(stderr, "Settings not saved to %s, and the next start cannot be told either: %s\n",
                     QDir::toNativeSeparators(unsaved.join(QStringLiteral(", "))).toLocal8Bit().constData(),
                     LastSaveFailureMarkerError().toLocal8Bit().constData());
        std::fflush(stderr);
    }
    return unsaved;
}

std::vector<std::pair<QString, QString>> TakeLastRunSettingsSaveFailures()
{
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    // Read again: another run may have ended since.
    InheritedSaveFailures().read = false;
    ReadInheritedSaveFailures();
    SaveFailureList failures;
    // A failure of this run is told already.
    for (const auto& entry : InheritedSaveFailures().entries)
        if (PendingSaveFailures().count(entry.first) == 0)
            failures.push_back(entry);
    // Told once: what stays is this run's own.
    InheritedSaveFailures().entries.clear();
    if (!failures.empty())
        WriteSaveFailureMarker();
    return failures;
}

void ClearSettingsSaveFailures()
{
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    ToldSaveFailures().clear();
}

QString SettingsWriteFailureCause(const QString& path)
{
    const QFileInfo info(path);
    if (info.fileName().toLocal8Bit().size() > 255)
        return QStringLiteral("the file name is too long");
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
    if (info.exists() && !info.isFile())
        return QStringLiteral("something that is no file (a folder?) stands at that name");
    if (info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
            return QStringLiteral("the file cannot be written: %1").arg(file.errorString());
    }
    QTemporaryFile probe(folder + QStringLiteral("/.write_probe_XXXXXX"));
    if (!probe.open())
        return QStringLiteral("the folder cannot be written: %1").arg(probe.errorString());
    const qint64 size = std::max<qint64>(64 * 1024, info.exists() ? info.size() * 2 : 0);
    const QByteArray block(int(std::min<qint64>(size, 16 * 1024 * 1024)), '\0');
    if (probe.write(block) != block.size() || !probe.flush())
        return QStringLiteral("the file could not be written: %1").arg(probe.errorString());
    return QStringLiteral("the file could not be written");
}

void ReportSettingsSaveFailure(const QString& file, const QString& cause)
{
    SettingsSaveFailureHandler handler;
    QString markerFailure;
    {
        const std::lock_guard<std::mutex> guard(SaveFailureLock());
        // Once per file and cause: a save that fails again the same way is only logged.
        const QString key = file + QLatin1Char('\n') + cause;
        const bool told = ToldSaveFailures().contains(key);
        ToldSaveFailures().insert(key);
        PendingSaveFailure& pending = PendingSaveFailures()[file];
        if (pending.cause != cause) {
            pending.cause = cause;
            markerFailure = WriteSaveFailureMarker();
        }
        if (told) {
            if (SettingsStoreLog().isWarnEnabled())
                SettingsStoreLog().warn("Settings not saved to %s: %s",
                                        QDir::toNativeSeparators(file).toLocal8Bit().constData(),
                                        cause.toLocal8Bit().constData());
            return;
        }
        handler = SaveFailureHandler();
    }
    const QByteArray text = QStringLiteral("Settings not saved to %1: %2")
                                .arg(QDir::toNativeSeparators(file), cause)
                                .toLocal8Bit();
    // The log may lie on the same full disk: the console line comes first.
    std::fprintf(stderr, "%s\n", text.constData());
    if (!markerFailure.isEmpty())
        std::fprintf(stderr, "The next start cannot be told either: %s\n", markerFailure.toLocal8Bit().constData());
    std::fflush(stderr);
    if (SettingsStoreLog().isErrorEnabled())
        SettingsStoreLog().error("%s", text.constData());
    if (handler)
        handler(file, cause);
}

void SetSettingsSaveFailureHandler(SettingsSaveFailureHandler handler)
{
    const std::lock_guard<std::mutex> guard(SaveFailureLock());
    SaveFailureHandler() = std::move(handler);
}

// ---------------------------------------------------------------- names in paths

bool IsSafePathComponent(const QString& name, QString* reason)
{
    auto refuse = [reason](const char* why) {
        if (reason)
            *reason = QString::fromLatin1(why);
        return false;
    };
    if (name.isEmpty())
        return refuse("the name is empty");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return refuse("\".\" and \"..\" name no file");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return refuse("it holds a path separator ('/' or '\\')");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return refuse("it holds a control character");
    }
    return true;
}

bool CheckPathComponent(const QString& name, const char* what)
{
    QString reason;
    if (IsSafePathComponent(name, &reason))
        return true;
    if (SettingsStoreLog().isErrorEnabled()) {
        QString shown = name;
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.category() == QChar::Other_Control)
                c = QLatin1Char('?');
        SettingsStoreLog().error("Refused %s \"%s\": %s", what, shown.toLocal8Bit().constData(),
                    reason.toLocal8Bit().constData());
    }
    return false;
}

// ---------------------------------------------------------------- openers

SettingsPtr OpenSettings(const QString& name)
{
    if (RefusedStoreFile(UserStoreFile(name)))
        return std::make_unique<SettingsStore>(QString(), ini_format::Format());
    return std::make_unique<SettingsStore>(name);
}
SettingsPtr OpenGuiSettings() { return OpenSettings(QStringLiteral("zelkgui")); }
SettingsPtr OpenNtripSettings() { return OpenSettings(QStringLiteral("ntrip")); }

SettingsPtr OpenIniFile(const QString& path)
{
    return std::make_unique<SettingsStore>(RefusedStoreFile(path) ? QString() : path, ini_format::Format());
}

SettingsPtr OpenConfigIni(const QString& name) { return OpenIniFile(GetConfigFolder() + name + QStringLiteral(".ini")); }
SettingsPtr OpenFactorySettings() { return OpenConfigIni(QStringLiteral("factory_zelkgui")); }
SettingsPtr OpenRotatorSettings() { return OpenConfigIni(QStringLiteral("rotator")); }

SettingsPtr OpenSonarSettings(const QString& sonarId, bool create)
{
    if (!CheckPathComponent(sonarId, "sonar id"))
        return nullptr;
    const QStringList ids = ListSonarSettingsStores();
    const int index = ids.indexOf(sonarId);
    if (index >= 0)
        return OpenIniFile(ListSonarSettingsFiles().value(index));
    if (!create)
        return nullptr;
    return OpenSettings(SonarPrefix() + sonarId);
}

SettingsPtr OpenSonarKindFactorySettings(int modelKind, bool rotatorFlag)
{
    switch (modelKind) {
    case 0:
        return OpenIniFile(GetConfigFolder() + (rotatorFlag ? QStringLiteral("halvmark_sonar_factorysettings.ini")
                                                            : QStringLiteral("bathy_sonar_factorysettings.ini")));
    case 1:
        return OpenIniFile(GetConfigFolder() + QStringLiteral("fwd_sonar_factorysettings.ini"));
    default:
        // No file: reads as empty, never writes.
        return OpenIniFile(QString());
    }
}

// ---------------------------------------------------------------- generic access

QVariant ReadSetting(const QString& group, const QString& key, const QVariant& defaultValue)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(group);
    QVariant v = s->value(key, defaultValue);
    s->endGroup();
    return v;
}

QVariant ReadSetting(const QString& group, const QString& key) { return ReadSetting(group, key, QVariant()); }

void WriteSetting(const QString& group, const QString& key, const QVariant& value)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(group);
    s->setValue(key, value);
    s->endGroup();
}

QVariant ReadSonarKindFactorySetting(int modelKind, bool rotatorFlag, const QString& group, const QString& key,
                                     const QVariant& defaultValue)
{
    SettingsPtr s = OpenSonarKindFactorySettings(modelKind, rotatorFlag);
    s->beginGroup(group);
    QVariant v = s->value(key, defaultValue);
    s->endGroup();
    return v;
}

QVariant ReadBathyFactorySetting(const QString& group, const QString& key, const QVariant& defaultValue)
{
    return ReadSonarKindFactorySetting(0, false, group, key, defaultValue);
}

// ---------------------------------------------------------------- per-sonar stores

QString GetSonarSettingsPrefix() { return SonarPrefix(); }

namespace {

std::atomic<int> s_sonarStoreListings{0};

QStringList SonarStoreEntries()
{
    ++s_sonarStoreListings;
    QDir dir(GetSettingsFolder());
    return dir.entryList(QStringList{SonarPrefix() + QStringLiteral("*")}, QDir::Files,
                         QDir::Name | QDir::IgnoreCase);
}

}  // namespace

int SonarSettingsFolderListings() { return s_sonarStoreListings.load(); }

QStringList ListSonarSettingsStores()
{
    QStringList ids;
    for (const QString& entry : SonarStoreEntries()) {
        const QString id = entry.mid(SonarPrefix().size()).chopped(qMin(4, entry.size() - SonarPrefix().size()));
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QStringList ListSonarSettingsFiles()
{
    const QString folder = GetSettingsFolder();
    QStringList files;
    for (const QString& entry : SonarStoreEntries()) {
        if (entry.size() - SonarPrefix().size() > 4)
            files.append(folder + entry);
    }
    return files;
}

QString GetSettingsFileName(const QString& name) { return OpenSettings(name)->fileName(); }
