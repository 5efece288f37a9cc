/*
 * Prepares the log folder and starts log4cpp, in an order that matters: the previous log is moved
 * away and surplus backups are deleted before the configuration is loaded. The configuration text
 * passes through a width check first, and a temporary copy takes its place when a pattern had to
 * be replaced. The folder set comes in as a parameter, so the same steps can run on other folders
 * than the default ones.
 */
#include "services/LogSetup.h"

#include "services/BuildRevision.h"
#include "services/CrashLogger.h"
#include "services/FilePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <log4cpp/Category.hh>
#include <log4cpp/Configurator.hh>
#include <log4cpp/PropertyConfigurator.hh>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {
log4cpp::Category& mainLog = log4cpp::Category::getInstance("main");
constexpr int kBackupsKept = 10;
}  // namespace

const char* const kSystemLogName = "SystemLog.log";
const char* const kSystemLogBackupGlob = "SystemLog Backup *";

LogLocations LogLocations::Default()
{
    LogLocations l;
    // This store serves only to learn where Qt keeps the user's INI files; no setting is read from
    // it.
    const QSettings store(QSettings::IniFormat, QSettings::UserScope, "Kavden", "Dont care");
    l.settingsFolder = QFileInfo(store.fileName()).absolutePath() + "/";
    l.logsFolder = l.settingsFolder + "Logs/";
    l.configFolder = GetConfigFolder();
    return l;
}

std::string GetVersionString()
{
    return "v11.3.0 (" + GetBuildRevision().substr(0, 7) + ")";
}

QString LogBackupName(const QDateTime& start)
{
    // The first 19 characters end at the seconds, which drops any zone suffix. Colons become dots
    // because Windows does not allow them in file names.
    QString stamp = start.toString(Qt::ISODate).left(19);
    stamp.replace(':', '.');
    return QString("SystemLog Backup %1.log").arg(stamp);
}

namespace {

constexpr long long kMaxPatternWidth = 1024;
const char* const kDefaultPattern = "%d %6p [%t] %c - %m%n";

// The widest field width or precision of a conversion pattern ("%-20m", "%.30c"); -1 when a
// number does not even fit 64 bits.
long long WidestField(const QByteArray& pattern)
{
    // For "%-20.30m" the minus is skipped, part 0 reads 20, the dot leads to part 1, which reads
    // 30, and the result is 30. Without numbers the result is 0.
    long long widest = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        int j = i + 1;
        if (j < pattern.size() && pattern[j] == '-')
            ++j;
        for (int part = 0; part < 2; ++part) {
            long long n = 0;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                // Tested before multiplying, so n is at most 2^50 here and ten times that plus a
                // digit still fits 64 bits.
                if (n > (1LL << 50))
                    return -1;
                n = n * 10 + (pattern[j] - '0');
                ++j;
            }
            widest = std::max(widest, n);
            if (part == 0 && j < pattern.size() && pattern[j] == '.')
                ++j;
            else
                break;
        }
        // The loop's own increment then resumes at the first character after the parsed numbers.
        i = j - 1;
    }
    return widest;
}

}  // namespace

// The configuration text with every conversion pattern whose field widths exceed the bound
// replaced by the default pattern (said on stderr); *changed tells whether one was replaced.
QByteArray CheckedPatterns(const QByteArray& text, bool* changed)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('#'))
            continue;
        const int equals = line.indexOf('=');
        if (equals < 0 || !line.left(equals).trimmed().toLower().endsWith(".conversionpattern"))
            continue;
        const long long widest = WidestField(line.mid(equals + 1));
        // A width of exactly 1024 passes; -1, the overflow result, counts as too wide.
        if (widest >= 0 && widest <= kMaxPatternWidth)
            continue;
        std::cerr << "Log4cpp Error: " << line.left(equals).trimmed().constData()
                  << " has a field width above " << kMaxPatternWidth << "; the default pattern " << kDefaultPattern
                  << " is used" << std::endl;
        line = line.left(equals + 1) + kDefaultPattern;
        // Only ever set to true, so the caller must initialise it to false.
        if (changed)
            *changed = true;
    }
    return lines.join('\n');
}

void ConfigureLogging()
{
    ConfigureLogging(LogLocations::Default(), QDateTime::currentDateTime());
}

void ConfigureLogging(const LogLocations& where, const QDateTime& start)
{
    const QString logs = where.logsFolder;
    // Must precede the configuration, which may open a log of this name. On a first start there is
    // nothing to rename and the call just returns false.
    QFile::rename(logs + kSystemLogName, logs + LogBackupName(start));

    QDir logDir(logs);
    // Reversed time order puts the oldest first, so with 12 backups the loop removes the first two
    // and stops at ten.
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

    // Set before configuring because log4cpp expands environment variables while it reads the
    // property file.
    qputenv("FILLOCATION", logs.toLocal8Bit());
    CrashLogger::SetReportFile((logs + kSystemLogName).toLocal8Bit().toStdString());

    // Field widths beyond a sane bound abort or exhaust the pattern layout: such a pattern is
    // replaced by the default one, from a checked copy of the file.
    QString confPath = where.configFolder + "logger.conf";
    // Declared outside the block below because its destructor deletes the file, which must exist
    // until the configurator has read it.
    QTemporaryFile checked(QDir::tempPath() + QStringLiteral("/zelk-logger-XXXXXX.conf"));
    QFile conf(confPath);
    if (conf.open(QIODevice::ReadOnly)) {
        bool changed = false;
        const QByteArray text = CheckedPatterns(conf.readAll(), &changed);
        // The flush puts the text on disk before the configurator opens the file by name.
        if (changed && checked.open() && checked.write(text) == text.size() && checked.flush())
            confPath = checked.fileName();
    }
    try {
        log4cpp::PropertyConfigurator::configure(confPath.toLocal8Bit().toStdString());
    } catch (const log4cpp::ConfigureFailure& e) {
        // A rejected configuration is reported on stderr, and start-up goes on.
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
