/*
 * Moves a sonar head's setup and system state between memory and settings stores. A load opens a
 * store, lets ConfigurationFiles read it into the caller's objects and, depending on the path,
 * corrects some fields afterwards: defaults by part number, the timing source, or one limit from
 * the factory store. A value that must survive a load is therefore fetched before the read and set
 * again after it. Stores are opened and dropped within a call, so callers share only the files.
 * The MSB functions use no store: one builds a preset from a mode number, the other finds the mode
 * again.
 */
#include "services/SonarSettingsSets.h"

#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/ConfigurationFiles.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/SonarModelCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <log4cpp/Category.hh>

// A const object at namespace scope is private to its file by default; the extern declarations in
// the header are what make these three visible to other files.
const char* const kFactoryPreset = "FACTORY";
const char* const kSavedFactoryPreset = "FACTORY (saved)";
const int kMaxFileNameBytes = 255;

namespace {

log4cpp::Category& SonarSettingsSetsLog()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("Settings");
    return category;
}

// Lays the part number's defaults over the factory settings of the head's kind. ApplyModelDefaults
// has to come last, or the kind's values would replace the model's own. The timing source is not
// held back here; callers that must keep it do so themselves.
void LoadFactorySettings(const HeadSettingsKey& head, ISonarSetup* setup, SystemState* state)
{
    {
        SettingsPtr store = OpenSonarKindFactorySettings(head.modelKind, head.rotatorFlag);
        ConfigurationFiles::_ReadSettings(store.get(), setup, state, head.dualHead);
    }
    ApplyModelDefaults(head.partNumber, setup, state);
}

// The file of a listed preset name: a file "FACTORY.ini" (kept from earlier versions) is listed as
// "FACTORY (saved)", since "FACTORY" names the factory settings themselves.
QString PresetFile(int sonarKind, const QString& name)
{
    // Plain "FACTORY" leads to the same file as "FACTORY (saved)", so loading and PresetTimeSource
    // deal with that name before they come here.
    return GetPredefinedSettingsFile(
        sonarKind, name == QLatin1String(kSavedFactoryPreset) ? QString::fromLatin1(kFactoryPreset) : name);
}

}  // namespace

void LoadLastSonarSettings(const HeadSettingsKey& head, ISonarSetup* setup, SystemState* state)
{
    // Without a "Config" group the store counts as holding no setup, and the factory settings are
    // used instead. On that path the timing source comes from the factory load too.
    if (SonarSettingsHaveConfig(head.sonarId)) {
        SettingsPtr store = OpenSonarSettings(head.sonarId, false);
        if (store) {
            ConfigurationFiles::_ReadSettings(store.get(), setup, state, false);
            return;
        }
    }
    LoadFactorySettings(head, setup, state);
}

bool SaveLastSonarSettings(const QString& sonarId, const ISonarSetup* setup, const SystemState* state,
                           const std::function<void(SettingsStore*)>& amend)
{
    SettingsPtr store = OpenSonarSettings(sonarId, true);
    if (!store)
        return false;
    ConfigurationFiles::_WriteSettings(store.get(), setup, state);
    // Runs after the setup is written, so a value set by amend wins over the one from setup or
    // state. It is not called when the store was refused.
    if (amend)
        amend(store.get());
    // A failed write is told with file and cause; the settings stay with the caller for the
    // next save.
    return store->Save();
}

bool SonarSettingsHaveConfig(const QString& sonarId)
{
    // Looks the id up in the list first, so asking about an unknown sonar opens no store.
    if (!ListSonarSettingsStores().contains(sonarId))
        return false;
    SettingsPtr store = OpenSonarSettings(sonarId, false);
    return store && store->childGroups().contains(QStringLiteral("Config"));
}

void LoadFactorySettingsKeepingClock(const HeadSettingsKey& head, ISonarSetup* setup, SystemState* state)
{
    TimingSource held;
    setup->GetTimingSource(held);
    LoadFactorySettings(head, setup, state);
    setup->SetTimingSource(held);
}

void LoadPredefinedSettings(const QString& name, const HeadSettingsKey& head, ISonarSetup* setup,
                            SystemState* state, bool takeTimeSource)
{
    if (name == QLatin1String(kFactoryPreset)) {
        LoadFactorySettingsKeepingClock(head, setup, state);
        return;
    }
    TimingSource held;
    setup->GetTimingSource(held);
    const QString path = PresetFile(head.modelKind, name);
    // A refused name reads as a missing file: every key takes its default.
    SettingsPtr store = OpenIniFile(path);
    ConfigurationFiles::_ReadSettings(store.get(), setup, state, head.dualHead);
    // Puts the held clock back unless the caller asked for the preset's and the preset has a
    // usable one. Without takeTimeSource the first test decides and the file is not opened a
    // second time.
    if (!takeTimeSource || PresetTimeSource(head.modelKind, name) < 0)
        setup->SetTimingSource(held);
}

int PresetTimeSource(int modelKind, const QString& name)
{
    if (name == QLatin1String(kFactoryPreset))
        return -1;
    const QString path = PresetFile(modelKind, name);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return -1;
    SettingsPtr store = OpenIniFile(path);
    if (!store)
        return -1;
    const QVariant value = store->value(QStringLiteral("Advanced/timing_source"));
    bool ok = false;
    const int source = value.toInt(&ok);
    // A missing or non-numeric value fails the conversion and a negative one is refused: "2" gives
    // 2, "0" gives 0, "abc" and "-3" give -1.
    return ok && source >= 0 ? source : -1;
}

bool SavePredefinedSettings(const QString& filePath, const ISonarSetup* setup, const SystemState* state,
                            QString* error)
{
    // Shared exit for each failure: logs path and cause, hands the cause to the caller if error is
    // set, and returns false so that it can be returned directly.
    const auto fail = [error](const QString& path, const QString& cause) {
        if (SonarSettingsSetsLog().isErrorEnabled())
            SonarSettingsSetsLog().error("Preset not saved to %s: %s", QDir::toNativeSeparators(path).toLocal8Bit().constData(),
                        cause.toLocal8Bit().constData());
        if (error)
            *error = cause;
        return false;
    };
    // Must come before the suffix is added, since an empty path would otherwise turn into a file
    // called ".ini".
    if (filePath.isEmpty())
        return fail(filePath, QStringLiteral("the name is no file name"));
    QString path = filePath;
    if (!path.endsWith(QLatin1String(".ini")))
        path += QStringLiteral(".ini");
    // Measured in bytes and with the suffix included: 251 one-byte characters plus ".ini" make 255
    // and pass, 252 make 256 and are refused. Characters that take several bytes reach the limit
    // sooner.
    if (QFileInfo(path).fileName().toLocal8Bit().size() > kMaxFileNameBytes)
        return fail(path, QStringLiteral("the file name is too long"));
    SettingsPtr store = OpenIniFile(path);
    ConfigurationFiles::_WriteSettings(store.get(), setup, state);
    // Told by the caller (the preset dialog), not as a settings notice.
    QString cause;
    if (!store->Save(&cause, false))
        return fail(path, cause);
    // A save that reported success still counts as failed if no regular file is found at the path.
    if (!QFileInfo(path).isFile())
        return fail(path, SettingsWriteFailureCause(path));
    return true;
}

QStringList ListPredefinedSettings(int sonarKind)
{
    QStringList names = QDir(GetPredefinedSettingsFolder(sonarKind)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Anchored and followed by ".*", the pattern hides names that begin with the pre-pipe-mode
    // name, whatever comes after it.
    const QRegularExpression hidden(
        QRegularExpression::anchoredPattern(GetPrePipeModeSettingsName(0, QString()) + QStringLiteral(".*")));
    QStringList result;
    for (QString& n : names) {
        n.remove(QStringLiteral(".ini"), Qt::CaseInsensitive);
        // Renamed so that the user's file can be told from the built-in factory settings;
        // PresetFile turns the listed name back into the file's.
        if (n == QLatin1String(kFactoryPreset))
            result.append(QString::fromLatin1(kSavedFactoryPreset));
        else if (!hidden.match(n).hasMatch())
            result.append(n);
    }
    return result;
}

bool RemovePredefinedSettingsFile(int sonarKind, const QString& name)
{
    const QString path = PresetFile(sonarKind, name);
    if (path.isEmpty())
        return false;
    // A file that is already gone counts as removed, so removing a preset twice succeeds both
    // times.
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    if (SonarSettingsSetsLog().isErrorEnabled())
        SonarSettingsSetsLog().error("Could not remove preset file: %s", QDir::toNativeSeparators(path).toLocal8Bit().constData());
    return false;
}

// Overwrites only the fields that depend on the model; everything else in setup and state stays as
// loaded. The frequency goes to both objects so that the setup and the requested value agree.
void ApplyModelDefaults(const QString& partNumber, ISonarSetup* setup, SystemState* state)
{
    SonarSetupData& d = setup->GetSetupData();
    const int f = GetDefaultFrequency(partNumber);
    d.frequency = f;
    state->SetRequestedFrequency(double(f));
    int sweep = 0, bandwidth = 0;
    GetDefaultSweepAndBandwidth(partNumber, sweep, bandwidth);
    d.sweep_time = sweep;
    d.bandwidth = bandwidth;
    // The record is packed: the field goes through a local, never by reference.
    double stopScan = d.stop_scan;
    ApplyStopScanDefault(partNumber, stopScan);
    d.stop_scan = stopScan;
    double spreading = 0, absorption = 0, gain = 0;
    // When the lookup returns false, spreading, absorption and gain in state keep their loaded
    // values instead of the zeros above.
    if (GetTvgDefaults(partNumber, spreading, absorption, gain)) {
        state->SetTvgSpreading(float(spreading));
        state->SetTvgAbsorption(float(absorption));
        state->SetTvgGain(float(gain));
    }
}

void LoadSystemState(const QString& storeName, SystemState* state)
{
    {
        SettingsPtr store = OpenSettings(storeName);
        ConfigurationFiles::_ReadSystemState(store.get(), state);
    }
    SystemState factory;
    {
        SettingsPtr store = OpenFactorySettings();
        ConfigurationFiles::_ReadSystemState(store.get(), &factory);
    }
    // limit_7042 is always taken from the factory store, so a value saved in the user's store has
    // no effect after loading. The struct is fetched, changed and set back whole to keep its other
    // fields.
    S7kSettings s7k = state->GetS7kSettings();
    s7k.limit_7042 = factory.GetS7kSettings().limit_7042;
    state->SetS7kSettings(s7k);
}

void SaveSystemState(const QString& storeName, const SystemState* state)
{
    SettingsPtr store = OpenSettings(storeName);
    ConfigurationFiles::_WriteSystemState(store.get(), state);
}

void ReadSonarSettingsFile(const QString& path, ISonarSetup* setup, SystemState* state)
{
    SettingsPtr store = OpenIniFile(path);
    ConfigurationFiles::_ReadSettings(store.get(), setup, state, false);
}

void WriteSessionInfoFile(const QString& path, const SessionInfo* session)
{
    SettingsPtr store = OpenIniFile(path);
    ConfigurationFiles::_WriteSessionInfo(store.get(), session);
}

MsbSettings GetMsbPreset(int mode)
{
    const float second[] = {190, 430, 500, 570, 660};  // modes 2 to 6
    // Any mode outside 3 to 6 becomes 2, which keeps the index mode - 2 within 0 to 4. Mode 4
    // pairs 370 with 500, mode 5 pairs 430 with 570.
    if (mode < 3 || mode > 6)
        mode = 2;
    MsbSettings m;
    m.set1 = MsbSet{mode >= 5 ? 430.0f : 370.0f, 80.0f, 15, 300.0f};
    m.set2 = MsbSet{second[mode - 2], 80.0f, 15, 300.0f};
    return m;
}

// Reverse of GetMsbPreset: 2 to 6 for an exact preset, 0 when the second set has no sweep time, 1
// for any other combination.
int GetMsbMode(const MsbSettings& s)
{
    if (s.set2.sweep_time == 0.0f)
        return 0;
    // Starts at 2 because GetMsbPreset answers 0 and 1 with the preset of mode 2. Exact float
    // comparison works as long as the values were copied from a preset; changing one field gives
    // 1.
    for (int mode = 2; mode <= 6; ++mode) {
        const MsbSettings p = GetMsbPreset(mode);
        if (p.set1.frequency == s.set1.frequency && p.set1.bandwidth == s.set1.bandwidth &&
            p.set1.pulse_amplitude == s.set1.pulse_amplitude && p.set1.sweep_time == s.set1.sweep_time &&
            p.set2.frequency == s.set2.frequency && p.set2.bandwidth == s.set2.bandwidth &&
            p.set2.pulse_amplitude == s.set2.pulse_amplitude && p.set2.sweep_time == s.set2.sweep_time)
            return mode;
    }
    return 1;
}
