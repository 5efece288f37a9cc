#pragma once
// Saves the POS settings of an INS set-up to a ".nvm" file (the control frames as the set-up
// holds them) with its companion ".dat" file (the 4096-byte sonar-specific block), and loads such
// a pair into the POS through the INS sub-facade. One worker per load or save; GUI thread.

#include "facade/api/Buddy.h"

#include <QByteArray>
#include <QString>

#include <memory>

class INSSetup;
class QObject;

namespace zelk_gui_facade {

class IINSVeduru;

class ApplanixConfigImportExport : public INSBuddy {
public:
    // The largest settings file read (a full set-up is a few kilobytes).
    static constexpr qint64 kMaxSettingsBytes = 1 << 20;

    ApplanixConfigImportExport(QString path, std::shared_ptr<IINSVeduru> facade, std::shared_ptr<INSSetup> setup);
    ~ApplanixConfigImportExport() override;

    // Starts the load of the settings file and its companion; the operation, or null (see
    // GetLastError). A companion that cannot be used is left out: the settings still go, and
    // GetWarning says so.
    QObject* Load();
    // Writes both files (each replaced only once complete); false with GetLastError on failure.
    bool Save();
    QString GetLastError() const { return lastError; }
    QString GetWarning() const { return warning; }

    // The companion's path: the last three characters of the settings path replaced by "dat".
    static QString CompanionPath(const QString& path);

private:
    QByteArray _Read(const QString& file, qint64 limit);
    bool _Write(const QString& file, const QByteArray& bytes, const QString& writeError);
    void _Fail(const QString& text);

    QString path;
    std::shared_ptr<IINSVeduru> facade;
    std::shared_ptr<INSSetup> setup;
    QString lastError;
    QString warning;
};

}  // namespace zelk_gui_facade
