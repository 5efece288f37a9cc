/*
 * Loads and saves the POS settings as a pair of files: the main one at the given path and a
 * companion with the sonar-specific block. Loading reads and checks both before handing them to
 * the facade, which returns the running operation. The main file is required, while an unusable
 * companion only leads to a warning. Saving takes both parts from the setup and writes the main
 * file first. Failures go through one helper that stores the text for the caller and logs it.
 */
#include "navigation/gui/ApplanixConfigImportExport.h"

#include "facade/api/IINSVeduru.h"
#include "navigation/ApplanixMessages.h"
#include "navigation/ApplanixOperations.h"
#include "navigation/DeviceOperation.h"
#include "navigation/INSSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <log4cpp/Category.hh>

#include <cerrno>
#include <cstring>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& ApplanixConfigImportExportLog() { return log4cpp::Category::getInstance("ApplanixConfigImportExport"); }

// One frame of message 30000 of the full size.
bool IsSonarSpecificFrame(const QByteArray& bytes)
{
    // The exact size is tested first, so the reads at offsets 4 and 6 stay inside the array.
    if (bytes.size() != int(sizeof(ApplanixDataDefinitions::SonarSpecificData)) || !bytes.startsWith("$MSG") ||
        !bytes.endsWith("$#"))
        return false;
    std::uint16_t id = 0, count = 0;
    std::memcpy(&id, bytes.constData() + 4, 2);
    std::memcpy(&count, bytes.constData() + 6, 2);
    // The count covers what follows the 8 bytes of start mark, id and count: a frame of 100 bytes
    // must say 92.
    return id == ApplanixDataDefinitions::SonarSpecificData::kId && count == bytes.size() - 8;
}
}  // namespace

ApplanixConfigImportExport::ApplanixConfigImportExport(QString path_, std::shared_ptr<IINSVeduru> facade_,
                                                       std::shared_ptr<INSSetup> setup_)
    : path(std::move(path_)), facade(std::move(facade_)), setup(std::move(setup_))
{
}

ApplanixConfigImportExport::~ApplanixConfigImportExport() = default;

// Replaces the last three characters and keeps the dot: "setup.cfg" gives "setup.dat". The path is
// expected to end in a three-letter suffix.
QString ApplanixConfigImportExport::CompanionPath(const QString& p) { return p.left(p.size() - 3) + "dat"; }

void ApplanixConfigImportExport::_Fail(const QString& text)
{
    lastError = text;
    // The text goes in as an argument, not as the format, since a path may contain a percent sign.
    ApplanixConfigImportExportLog().error("%s", text.toStdString().c_str());
}

// Returns empty on failure, with the reason stored, but also for a file of zero bytes, with no
// reason stored. Load tells the two apart by lastError.
QByteArray ApplanixConfigImportExport::_Read(const QString& file, qint64 limit)
{
    // A FIFO or a device would block the window in open or read: only a regular file is opened.
    const QFileInfo info(file);
    // A missing file passes this test and gets its message from the failed open below.
    if (info.exists() && !info.isFile()) {
        _Fail(QString("The file %1 is not a regular file (a folder, FIFO or device): it is not read").arg(file));
        return {};
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        _Fail(QString("Failed to open file %1 for reading").arg(file));
        return {};
    }
    if (f.size() > limit) {
        _Fail(QString("The file %1 holds %2 bytes, more than the %3 a settings file can hold")
                  .arg(file)
                  .arg(f.size())
                  .arg(limit));
        return {};
    }
    // One byte more than allowed shows a file that grew while it was read.
    QByteArray bytes = f.read(limit + 1);
    if (bytes.size() > limit) {
        _Fail(QString("The file %1 holds more than the %2 bytes a settings file can hold").arg(file).arg(limit));
        return {};
    }
    return bytes;
}

// A null return means that nothing was handed over. The file checks come before the connection
// check, so a bad file is reported as such even without a POS.
QObject* ApplanixConfigImportExport::Load()
{
    const QByteArray settings = _Read(path, kMaxSettingsBytes);
    if (settings.isEmpty()) {
        if (lastError.isEmpty())
            _Fail(QString("The file %1 is empty").arg(path));
        return nullptr;
    }
    QString reason;
    if (!ApplanixBufferOperation::CheckBuffer(settings, reason)) {
        _Fail(QString("The file %1 holds no POS MV settings: %2").arg(path, reason));
        return nullptr;
    }
    const QString companion = CompanionPath(path);
    // The limit is exactly one block, so a longer file already comes back empty from _Read.
    QByteArray specific = _Read(companion, sizeof(ApplanixDataDefinitions::SonarSpecificData));
    if (!specific.isEmpty() && !IsSonarSpecificFrame(specific)) {
        ApplanixConfigImportExportLog().error("The file %s is no sonar-specific settings block", companion.toStdString().c_str());
        // An empty block tells the facade call below that there is only the main part, and it
        // triggers the warning.
        specific.clear();
    }
    if (specific.isEmpty())
        warning = QString("The sonar-specific settings were not loaded: %1 is missing or no sonar-specific settings "
                          "file. The POS MV settings are loaded.")
                      .arg(companion);
    if (!facade) {
        _Fail("The POS is not connected");
        return nullptr;
    }
    DeviceOperationProgress* op = facade->Load(settings, specific);
    if (!op)
        _Fail("The POS is not connected: no settings were loaded");
    return op;
}

// QSaveFile writes to a temporary file and puts it in place of the target on commit, so a failure
// before that leaves the previous file as it was. writeError must contain %1 for the file name.
bool ApplanixConfigImportExport::_Write(const QString& file, const QByteArray& bytes, const QString& writeError)
{
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) {
        _Fail(QString("The file %1 is not a regular file (a folder, FIFO or device): it is not written").arg(file));
        return false;
    }
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        _Fail(QString("Failed to open file %1 for writing: %2").arg(file, f.errorString()));
        return false;
    }
    // The flush is checked on its own: commit() does not see a failed flush of the buffer. The
    // system's cause is taken at once: the file's own error text often says only "Unknown error".
    errno = 0;
    // The steps stop at the first failure, so commit() never replaces the target with a short or
    // unflushed file.
    if (f.write(bytes) != bytes.size() || !f.flush() || !f.commit()) {
        const int cause = errno;
        const QString text = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause)) : f.errorString();
        f.cancelWriting();
        _Fail(writeError.arg(file) + QStringLiteral(": ") + text);
        return false;
    }
    return true;
}

// If the main file fails, the companion is not touched. If only the companion fails, the new main
// file is already in place and the result is still false.
bool ApplanixConfigImportExport::Save()
{
    if (!setup) {
        _Fail("The POS is not connected: there are no settings to save");
        return false;
    }
    const std::vector<std::uint8_t> bytes = setup->Serialize();
    const QByteArray settings(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    if (!_Write(path, settings, "Failed to write Applanix config to file %1"))
        return false;
    const ApplanixDataDefinitions::SonarSpecificData block = setup->GetSonarSpecificData();
    // The struct's bytes are the file format: Load compares the file with its size, so changing
    // the struct makes companions saved earlier fail that check.
    const QByteArray specific(reinterpret_cast<const char*>(&block), int(sizeof(block)));
    return _Write(CompanionPath(path), specific, "Failed to write Sonar Specific config to file %1");
}

}  // namespace zelk_gui_facade
