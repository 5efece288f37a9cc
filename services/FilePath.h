#pragma once
// Folders and file paths of the program. Every folder path ends with "/"; per-user folders
// are created when asked for. Log category "FilePath".

#include <QString>
#include <QStringList>

#include "services/SettingsStore.h"

#include <filesystem>

// ---- installation folders (beside the program file)
// The program's folder, or the folder ZELK_APPLICATION_FOLDER names (every test program runs
// with one of its own).
QString GetApplicationFolder();
// Makes the application folder the given folder instead of the program's own (tests, tools);
// an empty text goes back to the program's folder (or the one of the environment).
void OverrideApplicationFolder(const QString& folder);
QString GetConfigFolder();
QString GetColourMapsFolder();
QString GetEmulatorFolder();
QString GetFirmwareFolder();
QString GetUserManualPath();

// ---- per-user folders (beside the user settings stores)
QString GetSettingsFolder();
QString GetLogsFolder();
QString GetApplanixSettingsFolder();
QString GetCalibrationFilePath();
QString GetPredefinedSettingsFolder(int sonarKind);
// Folder of the kind + name + ".ini"; empty (and logged) when the name is no single
// file-name component.
QString GetPredefinedSettingsFile(int sonarKind, const QString& name);
QString GetPrePipeModeSettingsName(unsigned idNumber, const QString& text);

// ---- recording area
QString GetDefaultRecordingArea();
QString GetRecordingArea();
std::filesystem::path GetRecordingAreaPath();
void SetRecordingArea(const QString& folder);
QString GetApplanixLogFolder();

// ---- helpers
QStringList GetPovrayFiles();
QString MakeDateTimeName();
QString GetGrandparentFolderName(const QString& filePath);
// Makes the folder and its parents (logging a failure) and returns the path ending in a
// separator.
QString EnsureFolder(const QString& path);
