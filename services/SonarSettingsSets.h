#pragma once
// Which INI file a head's setup and system state come from and go to: its last settings
// (per-sonar store), the factory settings of its kind, or a named preset; the system-state
// copy in a user store; and the multi-frequency (MSB) presets.

#include "model/SonarSetupData.h"

#include <QString>
#include <QStringList>

class ISonarSetup;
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
bool SaveLastSonarSettings(const QString& sonarId, const ISonarSetup* setup, const SystemState* state);
bool SonarSettingsHaveConfig(const QString& sonarId);

void LoadPredefinedSettings(const QString& name, const HeadSettingsKey& head, ISonarSetup* setup,
                            SystemState* state);
template <class Head>
void LoadPredefinedSettings(const QString& name, const Head& head, ISonarSetup* setup, SystemState* state)
{
    LoadPredefinedSettings(name, HeadSettingsKeyOf(head), setup, state);
}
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
