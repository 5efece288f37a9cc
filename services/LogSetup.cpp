#include "services/LogSetup.h"

#include "services/CrashLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <log4cpp/Category.hh>
#include <log4cpp/Configurator.hh>
#include <log4cpp/PropertyConfigurator.hh>

#include <cstdlib>
#include <iostream>

#ifndef ZELK_BUILD_REVISION
#define ZELK_BUILD_REVISION "0000000000000000000000000000000000000000"
#endif

namespace {
log4cpp::Category& mainLog = log4cpp::Category::getInstance("main");
constexpr int kBackupsKept = 10;
}  // namespace

const char* const kSystemLogName = "SystemLog.log";
const char* const kSystemLogBackupGlob = "SystemLog Backup *";

LogLocations LogLocations::Default()
{
    LogLocations l;
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, "Kavden", "Dont care");
    l.settingsFolder = QFileInfo(store.fileName()).absolutePath() + "/";
    l.logsFolder = l.settingsFolder + "Logs/";
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    l.configFolder = appDir + "/config/";
    return l;
}

std::string GetVersionString()
{
    const std::string revision = ZELK_BUILD_REVISION;
    return "v11.3.0 (" + revision.substr(0, 7) + ")";
}

QString LogBackupName(const QDateTime& start)
{
    QString stamp = start.toString(Qt::ISODate).left(19);
    stamp.replace(':', '.');
    return QString("SystemLog Backup %1.log").arg(stamp);
}

void ConfigureLogging()
{
    ConfigureLogging(LogLocations::Default(), QDateTime::currentDateTime());
}

void ConfigureLogging(const LogLocations& where, const QDateTime& start)
{
    const QString logs = where.logsFolder;
    QFile::rename(logs + kSystemLogName, logs + LogBackupName(start));

    QDir logDir(logs);
    const QFileInfoList backups =
        logDir.entryInfoList(QStringList {kSystemLogBackupGlob}, QDir::Files, QDir::Time | QDir::Reversed);
    int remaining = backups.size();
    for (const QFileInfo& f : backups) {
        if (remaining <= kBackupsKept)
            break;
        QFile::remove(f.absoluteFilePath());
        --remaining;
    }

    QDir().mkpath(QDir::toNativeSeparators(where.settingsFolder));
    QDir().mkpath(QDir::toNativeSeparators(logs));

    qputenv("FILLOCATION", logs.toLocal8Bit());
    CrashLogger::SetReportFile((logs + kSystemLogName).toLocal8Bit().toStdString());

    try {
        log4cpp::PropertyConfigurator::configure((where.configFolder + "logger.conf").toLocal8Bit().toStdString());
    } catch (const log4cpp::ConfigureFailure& e) {
        std::cerr << "Log4cpp Error: " << e.what() << std::endl;
    }

    if (mainLog.isDebugEnabled())
        mainLog.debug("Logging started.");
    if (mainLog.isNoticeEnabled()) {
        mainLog.notice("");
        mainLog.notice("---------------------------------------- " + GetVersionString() +
                       "  -------------------------------------------------");
        mainLog.notice("");
    }
}
