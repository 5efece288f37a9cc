#pragma once
// Which INI file a head's setup and system state come from and go to: its last settings
// (per-sonar store), the factory settings of its kind, or a named preset; the system-state
// copy in a user store; and the multi-frequency (MSB) presets.

#include "model/SonarSetupData.h"

#include <QString>
#include <QStringList>

#include <functional>

class ISonarSetup;
class SettingsStore;
class SystemState;
class SessionInfo;

// What these operations need to know of a head (a SonarInfo gives it).
struct HeadSettingsKey
{
    QString sonarId;
    QString partNumber;
    int modelKind = 0;
    bool dualHead = false;
    bool rotatorFlag = false;
};
template <class Head>
HeadSettingsKey HeadSettingsKeyOf(const Head& head)
{
    return {head.GetSonarId(), head.GetPartNumber(), head.GetModelKind(), head.IsDualHead(), head.rotatorFlag};
}

extern const char* const kFactoryPreset;  // "FACTORY"
// How a preset file named "FACTORY.ini" is listed, loaded and removed: "FACTORY (saved)".
extern const char* const kSavedFactoryPreset;
extern const int kMaxFileNameBytes;       // of one file name, in the local 8-bit encoding

void LoadLastSonarSettings(const HeadSettingsKey& head, ISonarSetup* setup, SystemState* state);
template <class Head>
void LoadLastSonarSettings(const Head& head, ISonarSetup* setup, SystemState* state)
{
    LoadLastSonarSettings(HeadSettingsKeyOf(head), setup, state);
}
// False (logged) when the id is refused as a file name.
// `amend` changes what was written before the file is saved.
bool SaveLastSonarSettings(const QString& sonarId, const ISonarSetup* setup, const SystemState* state,
                           const std::function<void(SettingsStore*)>& amend = nullptr);
bool SonarSettingsHaveConfig(const QString& sonarId);

// The factory settings of the head's kind over setup and state, except the time source and NTP
// server: they stay as setup holds them (a settings reset never moves the head's clock).
void LoadFactorySettingsKeepingClock(const HeadSettingsKey& head, ISonarSetup* setup, SystemState* state);
template <class Head>
void LoadFactorySettingsKeepingClock(const Head& head, ISonarSetup* setup, SystemState* state)
{
    LoadFactorySettingsKeepingClock(HeadSettingsKeyOf(head), setup, state);
}
// "FACTORY" loads as LoadFactorySettingsKeepingClock. A named preset keeps the time source and
// server setup holds unless takeTimeSource is set and the preset holds a time source.
void LoadPredefinedSettings(const QString& name, const HeadSettingsKey& head, ISonarSetup* setup,
                            SystemState* state, bool takeTimeSource = false);
template <class Head>
void LoadPredefinedSettings(const QString& name, const Head& head, ISonarSetup* setup, SystemState* state,
                            bool takeTimeSource = false)
{
    LoadPredefinedSettings(name, HeadSettingsKeyOf(head), setup, state, takeTimeSource);
}
// The time source the kind's preset of that name was saved with; -1 for "FACTORY", a refused or
// missing name, or a preset that holds none.
int PresetTimeSource(int modelKind, const QString& name);
// ".ini" is appended unless the path ends with it. False (logged, *error says why) for an empty
// path, a file name longer than kMaxFileNameBytes or a file that could not be written.
bool SavePredefinedSettings(const QString& filePath, const ISonarSetup* setup, const SystemState* state,
                            QString* error = nullptr);
QStringList ListPredefinedSettings(int sonarKind);
// A missing file is no error; false only for a refused name or a file that stays.
bool RemovePredefinedSettingsFile(int sonarKind, const QString& name);

void ApplyModelDefaults(const QString& partNumber, ISonarSetup* setup, SystemState* state);
void LoadSystemState(const QString& storeName, SystemState* state);
void SaveSystemState(const QString& storeName, const SystemState* state);
void ReadSonarSettingsFile(const QString& path, ISonarSetup* setup, SystemState* state);
void WriteSessionInfoFile(const QString& path, const SessionInfo* session);

MsbSettings GetMsbPreset(int mode);
int GetMsbMode(const MsbSettings& settings);
