/*
 * Works out where the program finds its own files and where it keeps the user's. Installation
 * paths are built on GetApplicationFolder, per-user paths on the folder of the settings stores,
 * and recording paths on a value in the GUI store. EnsureFolder creates the per-user and recording
 * folders as they are asked for. The one shared state is the application folder override, guarded
 * by a mutex.
 */
#include "services/FilePath.h"

#include "services/SonarModelCatalogue.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTime>

#include <log4cpp/Category.hh>

#include <stdexcept>

namespace {

log4cpp::Category& FilePathLog()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("FilePath");
    return category;
}

// Guards g_applicationFolder, which one thread may replace while another copies it.
QMutex g_folderMutex;
QString g_applicationFolder;  // override; empty for the program's own folder

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

}  // namespace

// First match wins: the override, the environment variable, the folder Qt reports, then the
// executable's own link. Qt can report its folder only once the application object exists. The
// lock covers just the override.
QString GetApplicationFolder()
{
    {
        QMutexLocker lock(&g_folderMutex);
        if (!g_applicationFolder.isEmpty())
            return g_applicationFolder;
    }
    // A folder of the program's own files set by the environment (test programs get one each).
    const QString given = qEnvironmentVariable("ZELK_APPLICATION_FOLDER");
    if (!given.isEmpty())
        return WithSlash(given);
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    // Before the application object exists (static initialisation, tools).
    return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

void OverrideApplicationFolder(const QString& folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_applicationFolder = folder.isEmpty() ? QString() : WithSlash(folder);
}

QString GetConfigFolder() { return GetApplicationFolder() + QStringLiteral("config/"); }
QString GetColourMapsFolder() { return GetApplicationFolder() + QStringLiteral("colourmaps/"); }
QString GetEmulatorFolder() { return GetApplicationFolder() + QStringLiteral("Emulator/"); }
QString GetFirmwareFolder() { return GetApplicationFolder() + QStringLiteral("Firmware/"); }
QString GetUserManualPath() { return GetApplicationFolder() + QStringLiteral("Documentation/ZELK_User_Manual.pdf"); }

QString GetSettingsFolder()
{
    // The store name does not matter: the store is opened to learn the folder its file would lie
    // in.
    const QString file = OpenSettings(QStringLiteral("Dont care"))->fileName();
    return WithSlash(QFileInfo(file).absolutePath());
}

QString GetLogsFolder() { return EnsureFolder(GetSettingsFolder() + QStringLiteral("Logs/")); }
QString GetApplanixSettingsFolder() { return EnsureFolder(GetSettingsFolder() + QStringLiteral("Applanix/")); }

QString GetCalibrationFilePath()
{
    return EnsureFolder(GetSettingsFolder() + QStringLiteral("CalibrationFiles/")) + QStringLiteral("CalBSSdata.xml");
}

QString GetPredefinedSettingsFolder(int sonarKind)
{
    return EnsureFolder(GetSettingsFolder() + QStringLiteral("PredefinedSonarSettings/") + SonarKindName(sonarKind) +
                        QStringLiteral("/"));
}

// The name is checked before the path is built, so a refused name creates no folder.
QString GetPredefinedSettingsFile(int sonarKind, const QString& name)
{
    if (!CheckPathComponent(name, "preset name"))
        return QString();
    return GetPredefinedSettingsFolder(sonarKind) + name + QStringLiteral(".ini");
}

// A non-zero number wins over the text: 7 gives "PrePipeModeSettings_7".
QString GetPrePipeModeSettingsName(unsigned idNumber, const QString& text)
{
    const QString pattern = QStringLiteral("PrePipeModeSettings_%1");
    return idNumber != 0 ? pattern.arg(idNumber) : pattern.arg(text);
}

QString GetDefaultRecordingArea() { return QDir::homePath() + QStringLiteral("/Kavden/ZELK/"); }

namespace {

QString StoredRecordingArea()
{
    SettingsPtr s = OpenGuiSettings();
    return s->value(QStringLiteral("recording_area"), GetDefaultRecordingArea()).toString();
}

}  // namespace

QString GetRecordingArea() { return EnsureFolder(StoredRecordingArea()); }

std::filesystem::path GetRecordingAreaPath()
{
    // Created when missing, as GetRecordingArea does: a first recording needs its parent folder.
    const QByteArray encoded = QFile::encodeName(EnsureFolder(StoredRecordingArea()));
    // Built from the bytes of Qt's file-name encoding, so non-ASCII folders name the same place as
    // in Qt's own calls.
    return std::filesystem::path(std::string(encoded.constData(), size_t(encoded.size())));
}

void SetRecordingArea(const QString& folder)
{
    SettingsPtr s = OpenGuiSettings();
    s->setValue(QStringLiteral("recording_area"), folder);
}

QString GetApplanixLogFolder()
{
    QString folder;
    {
        // The inner block releases this store before GetRecordingArea opens the GUI store again.
        SettingsPtr s = OpenGuiSettings();
        s->beginGroup(QStringLiteral("applanix_logging"));
        folder = s->value(QStringLiteral("logfile_folder"), QString()).toString();
        s->endGroup();
    }
    if (folder.isEmpty())
        folder = GetRecordingArea() + QStringLiteral("Applanix Logs/");
    return EnsureFolder(folder);
}

QStringList GetPovrayFiles()
{
    QStringList names = QDir(GetColourMapsFolder())
                            .entryList(QStringList{QStringLiteral("*.povray")}, QDir::Files, QDir::Name);
    for (QString& n : names)
        n.remove(QStringLiteral(".povray"), Qt::CaseSensitive);
    return names;
}

QString MakeDateTimeName()
{
    // One reading of the clock serves both parts, so date and time agree around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(Qt::ISODate) + QLatin1Char('-') + now.time().toString(QStringLiteral("hh_mm_ss"));
}

// "/a/b/c.txt" gives "a": the first step yields /a/b, the second its parent.
QString GetGrandparentFolderName(const QString& filePath)
{
    QDir dir = QFileInfo(filePath).dir();  // the file's folder
    return QFileInfo(dir.absolutePath()).dir().dirName();
}

// A failure is only logged and the path is returned all the same, so callers notice it when they
// open a file there. mkpath also succeeds when the folder already exists.
QString EnsureFolder(const QString& path)
{
    if (!QDir().mkpath(path) && FilePathLog().isErrorEnabled())
        FilePathLog().error("Could not create folder: %s !", QDir::toNativeSeparators(path).toLocal8Bit().constData());
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QDir::separator();
}
