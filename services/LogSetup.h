#pragma once
// Start-up of the system log: rotation of the previous log, log4cpp configuration and
// the first lines of the new log.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>

struct LogLocations {
    QString settingsFolder;  // per-user settings folder, trailing "/"
    QString logsFolder;      // settings folder + "Logs/"
    QString configFolder;    // folder that holds "logger.conf", trailing "/"

    // The folders of a normal start: the folder of the organisation's user stores,
    // its "Logs/" folder, and "config/" beside the program.
    static LogLocations Default();
};

// The system log's file name and the prefix of its backups.
extern const char* const kSystemLogName;        // "SystemLog.log"
extern const char* const kSystemLogBackupGlob;  // "SystemLog Backup *"

// "v11.3.0 (" + the first seven characters of the build revision + ")".
std::string GetVersionString();

// Backup name for a start at the given local time: "SystemLog Backup 2021-03-02T14.05.09.log".
QString LogBackupName(const QDateTime& start);

// Renames the previous log to a dated backup, keeps the ten newest backups, creates the
// folders, sets FILLOCATION, configures log4cpp from logger.conf and logs the banner.
// Also points the crash logger at the system log file.
void ConfigureLogging();
void ConfigureLogging(const LogLocations& where, const QDateTime& start);

// The text of a logger.conf with every conversion pattern whose field widths exceed 1024 replaced
// by the default pattern, each said on stderr; *changed tells whether one was replaced.
QByteArray CheckedPatterns(const QByteArray& text, bool* changed);
