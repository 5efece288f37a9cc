#pragma once
// Settings stores: short-lived QSettings objects in the program's INI format, one per call.
//
// Qt keeps key names case-sensitive on Linux whatever a format asks for, so SettingsStore
// resolves every group and key name against the spellings the store already holds:
// "mountPoint" reads the entry written as "mountpoint", and "GUI" enters the group "Gui".
// Use a store through SettingsStore (not through a QSettings pointer), or the base class's
// case-sensitive lookups apply. Closing a store writes it (Save); a failed write is told with
// file and cause (SetSettingsSaveFailureHandler).

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class SettingsStore : public QSettings
{
public:
    // A user store of the organisation "Kavden" with the given application name.
    explicit SettingsStore(const QString& applicationName);
    // An INI file at a path.
    SettingsStore(const QString& fileName, QSettings::Format format);
    ~SettingsStore() override;

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    // Removes the key (and its sub-keys) in every spelling.
    void remove(const QString& key);
    void beginGroup(const QString& prefix);
    int beginReadArray(const QString& prefix);
    void beginWriteArray(const QString& prefix, int size = -1);

    // The spelling under which the key (relative to the current group) is stored, or the
    // key itself with its groups resolved when it is not stored yet.
    QString ResolveKey(const QString& key) const;

    // Writes the changes and checks the result. A failed write (a full disk, a read-only folder)
    // gives false, *cause (when given) says why, and when tell is true it is told as
    // ReportSettingsSaveFailure does. What the caller holds in memory is untouched, so the next
    // save writes it again. A store without changes or without a file gives true.
    bool Save(QString* cause = nullptr, bool tell = true);

private:
    // Drops the file's failed save when what it meant to write is in the file now (written
    // through Qt's cache of the file by this store's sync).
    void ForgetFailureIfWritten();
    // The spelling of a child group of the current group.
    QString ResolveGroup(const QString& name) const;

    bool m_changed = false;  // setValue or remove was called since the last Save
    bool m_saved = false;    // Save ran (the destructor does not tell its result again)
};

using SettingsPtr = std::unique_ptr<SettingsStore>;

// ---- openers (each call gets a store of its own)

SettingsPtr OpenSettings(const QString& name);
SettingsPtr OpenGuiSettings();
SettingsPtr OpenNtripSettings();
// name + ".ini" in the configuration folder beside the program.
SettingsPtr OpenConfigIni(const QString& name);
SettingsPtr OpenFactorySettings();
SettingsPtr OpenRotatorSettings();
// An INI file at any path (presets, a recording run's settings, a session's description).
SettingsPtr OpenIniFile(const QString& path);
// The store of a sonar id when it exists or create is true; null otherwise, and null for
// an id that is no single file-name component (logged).
SettingsPtr OpenSonarSettings(const QString& sonarId, bool create);
// The sonar-kind factory file: kind 0 "halvmark_..." with the rotator flag or "bathy_...",
// kind 1 "fwd_...", any other kind an empty store.
SettingsPtr OpenSonarKindFactorySettings(int modelKind, bool rotatorFlag);
template <class Head>
SettingsPtr OpenSonarKindFactorySettings(const Head& head)
{
    return OpenSonarKindFactorySettings(head.GetModelKind(), head.rotatorFlag);
}

// ---- failed saves

// Why a file in a settings folder could not be written: the store says only that it failed, so
// the file and its folder are tried directly, whose errors name the cause (a full disk, a
// read-only folder, no permission).
QString SettingsWriteFailureCause(const QString& path);
// Tells a failed save ("Settings not saved to <file>: <cause>"): logged, one line on stderr and
// the handler, once per file and cause until a save succeeds again. From any thread.
void ReportSettingsSaveFailure(const QString& file, const QString& cause);
// Forgets the causes told (a save succeeded: the next failure is told again).
void ClearSettingsSaveFailures();
// A failed save that is told is also kept in a small marker outside the settings folder (the
// user's state folder, else the runtime folder), until a save of that file succeeds; the marker
// outlives the run, so the next start can say what the last run could not save.
// ForgetSettingsSaveFailure: the file was saved (Save calls it).
void ForgetSettingsSaveFailure(const QString& file);
// The files and causes of the saves that failed in an earlier run and were not written since,
// once: the marker keeps only this run's own failures afterwards.
std::vector<std::pair<QString, QString>> TakeLastRunSettingsSaveFailures();
// Keeps what a store meant to write into a file whose save failed (every key of the file), for
// RetryFailedSettingsSaves; a later save of that file that succeeds drops it. Save calls it.
void KeepUnsavedSettings(const QString& file, const QVariantMap& values);
// What KeepUnsavedSettings holds for the file, if anything.
bool KeptUnsavedSettings(const QString& file, QVariantMap* values);
// At exit: writes every file whose save failed once more from what was kept. A save that fails
// again is told as any (once per cause) and stays in the marker for the next start; when no
// marker could be written either, that is said on stderr. Gives the files still unsaved.
QStringList RetryFailedSettingsSaves();
// The handler of failed saves (the facade turns them into notices); called on the saving thread.
// An empty handler leaves the log and stderr.
using SettingsSaveFailureHandler = std::function<void(const QString& file, const QString& cause)>;
void SetSettingsSaveFailureHandler(SettingsSaveFailureHandler handler);

// ---- generic access

QVariant ReadSetting(const QString& group, const QString& key, const QVariant& defaultValue);
QVariant ReadSetting(const QString& group, const QString& key);
void WriteSetting(const QString& group, const QString& key, const QVariant& value);
QVariant ReadSonarKindFactorySetting(int modelKind, bool rotatorFlag, const QString& group, const QString& key,
                                     const QVariant& defaultValue);
template <class Head>
QVariant ReadSonarKindFactorySetting(const Head& head, const QString& group, const QString& key,
                                     const QVariant& defaultValue)
{
    return ReadSonarKindFactorySetting(head.GetModelKind(), head.rotatorFlag, group, key, defaultValue);
}
QVariant ReadBathyFactorySetting(const QString& group, const QString& key, const QVariant& defaultValue);

// ---- per-sonar stores

QString GetSonarSettingsPrefix();
QStringList ListSonarSettingsStores();
QStringList ListSonarSettingsFiles();
// How often the per-sonar stores were listed so far (each listing reads the settings folder).
int SonarSettingsFolderListings();
QString GetSettingsFileName(const QString& name);

// ---- names that become part of a path

// True when the name can be one file-name component inside its folder: not empty, not
// "." or "..", no '/', '\\', NUL or other control character. Everything else, '#' and
// blanks included, is kept. On refusal *reason (when given) says why.
bool IsSafePathComponent(const QString& name, QString* reason = nullptr);
// IsSafePathComponent, logging a refusal as "Refused <what> "<name>": <reason>".
bool CheckPathComponent(const QString& name, const char* what);
