#pragma once
// The INI layout of one sonar's settings (setup and system state), of a recorded session's
// description, and the factory panel lists. The operations take an open store; they never
// open, create or delete files themselves (except the panel-list reader, which opens its
// factory file).

#include "services/SettingsStore.h"

#include <QByteArray>
#include <QString>

#include <vector>

class ISonarSetup;
class SystemState;
class SessionInfo;

class ConfigurationFiles
{
public:
    static void _ReadSettings(SettingsStore* store, ISonarSetup* setup, SystemState* state, bool dualHead);
    static void _WriteSettings(SettingsStore* store, const ISonarSetup* setup, const SystemState* state);
    static void _ReadSonarSettings(SettingsStore* store, ISonarSetup* setup, bool dualHead);
    static void _WriteSonarSettings(SettingsStore* store, const ISonarSetup* setup);
    static void _ReadSystemState(SettingsStore* store, SystemState* state);
    static void _WriteSystemState(SettingsStore* store, const SystemState* state);
    static void _WriteSessionInfo(SettingsStore* store, const SessionInfo* session);
    // Absent keys read as empty texts.
    static void _ReadSessionInfo(SettingsStore* store, SessionInfo* session);
};

// ---- factory panel lists
enum PanelItemGroup { BathyPanelGroup = 0, FwdPanelGroup = 1, PlaybackPanelGroup = 2 };

struct PanelListEntry
{
    QByteArray key;  // the panel key
    bool expanded = false;
    bool shown = true;
};

SettingsPtr OpenPanelListSettings(PanelItemGroup group);
// "basic_" or "advanced_" (by UserMode/user_mode, default 1) followed by the group's base name.
QString GetPanelListGroupName(PanelItemGroup group, SettingsStore* store);
// Every key of the current group in store order; entries with fewer than two items are skipped.
std::vector<PanelListEntry> ReadPanelListEntries(SettingsStore* store);
bool IsTrueText(const QString& text);
std::vector<PanelListEntry> ReadPanelList(PanelItemGroup group);
