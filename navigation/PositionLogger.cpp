/*
 * Writes a raw byte stream to numbered files and reports its state through StatusChanged.
 * StartLogging only names the file set and arms the silence timer; the first LogData call opens a
 * file, and later ones rotate it by size. A null m_file means that the next chunk opens the next
 * number, which is how both rotation and recovery from a failed write work. When no data arrives
 * within the timeout, the silence is flagged and logging is restarted.
 */
#include "navigation/PositionLogger.h"

#include "services/SettingsStore.h"

#include <log4cpp/Category.hh>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <chrono>

namespace {

log4cpp::Category& s_positionLoggerLog = log4cpp::Category::getInstance("PositionLogger");

// Where the stream goes while the "000" format is disabled; the status names it "NUL".
const char* const kNullDevice = "/dev/null";
const QString kNullName = QStringLiteral("NUL");

double PositionLoggerWallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Asked each time a file is opened, so a changed setting takes effect with the next file. A
// missing setting yields an empty list, and real files are written.
bool NullFormatDisabled() {
    const QVariant list = ReadSetting(QStringLiteral("recording_settings"), QStringLiteral("disabled_fileformats"));
    return list.toStringList().contains(QStringLiteral("000"));
}

}  // namespace

PositionLogger::PositionLogger(const QString& folder, std::int64_t maxFileSize, int timeoutMs, QObject* parent)
    : QObject(parent), m_maxFileSize(maxFileSize), m_silenceTimer(new QTimer(this)), m_folder(folder) {
    // A failure is only logged; the logger stays usable, and the problem shows again when a file
    // cannot be opened.
    if (!QDir().mkpath(folder)) s_positionLoggerLog.alert("Failed to create logging folder " + folder.toStdString());
    m_silenceTimer->setSingleShot(true);
    m_silenceTimer->setInterval(timeoutMs);
    connect(m_silenceTimer, &QTimer::timeout, this, &PositionLogger::_OnSilence);
}

PositionLogger::~PositionLogger() { _CloseFile(); }

void PositionLogger::StartLogging() {
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    m_fileSetName = QStringLiteral("%1-%2").arg(now.toString(QStringLiteral("yyyyMMdd")),
                                                QStringLiteral("%1%2%3")
                                                    .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                                    .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                                    .arg(t.second(), 2, 10, QLatin1Char('0')));
    // Set names have a resolution of one second and files are opened with truncation, so a restart
    // within the same second would overwrite the earlier files. If .000 and .001 were written
    // before the stop, the saved counter is 2 and the log goes on with .002.
    if (m_fileSetName == m_lastSetName) m_counter = m_lastSetCounter;
    m_lastSetName = m_fileSetName;
    m_enabled = true;
    SetStatusBits(LogEnabled | LogFileOpen);
    _RestartSilenceTimer();
}

void PositionLogger::StopLogging(bool clearAll) {
    s_positionLoggerLog.debug("PositionLogger::StopLogging");
    m_silenceTimer->stop();
    m_enabled = false;
    _CloseFile();
    // A second stop finds the name empty and so does not replace the saved counter with 0.
    if (!m_fileSetName.isEmpty()) m_lastSetCounter = m_counter;
    m_fileSetName.clear();
    m_counter = 0;
    ClearStatusBits(clearAll ? 0xFF : LogFileOpen);
}

void PositionLogger::LogData(const QByteArray& data) {
    if (!m_enabled) return;
    if (!m_file) _OpenNextFile();
    // Restarted before the write, so a failing disk is not mistaken for missing data.
    _RestartSilenceTimer();
    m_file->write(data.constData(), data.size());
    // This also catches a file that could not be opened, since its stream is already in a failed
    // state. The chunk is not written again, and m_writeFailed limits the log to one error per run
    // of failures.
    if (!*m_file) {
        // The next chunk opens the next numbered file: one failed write must not end the log.
        if (!m_writeFailed)
            s_positionLoggerLog.error("Failed to write the POS logging file " + m_fileName.toStdString() +
                        "; the next data goes to a new file");
        m_writeFailed = true;
        _CloseFile();
        ClearStatusBits(LogFileOpen);
        return;
    }
    if (m_writeFailed) {
        s_positionLoggerLog.info("Writing the POS logging file " + m_fileName.toStdString() + " again");
        m_writeFailed = false;
    }
    m_written += data.size();
    // Checked after the write, so a chunk is never split and a file may exceed the limit by part
    // of a chunk: with a limit of 1000 and 990 written, 20 more bytes close it at 1010, while
    // exactly 1000 leaves it open.
    if (m_written > m_maxFileSize) _CloseFile();
}

void PositionLogger::SetStatusBits(std::uint8_t mask) {
    m_status = std::uint8_t(m_status | mask);
    _EmitStatus();
}

void PositionLogger::ClearStatusBits(std::uint8_t mask) {
    m_status = std::uint8_t(m_status & ~mask);
    _EmitStatus();
}

// Sends the name of the last file opened, even after that file was closed.
void PositionLogger::_EmitStatus() {
    LoggingStatus status;
    status.status = m_status;
    status.fileName = m_fileName.toStdString();
    emit StatusChanged(status);
}

void PositionLogger::_OnSilence() {
    // The duration comes from the wall clock, so a clock adjustment can make it differ from the
    // timer interval.
    s_positionLoggerLog.alert("No data received for " + std::to_string(PositionLoggerWallClock() - m_silenceStarted) +
                              " seconds");
    SetStatusBits(LogNoData);
    m_restartPending = true;
    RestartLogging();
}

void PositionLogger::_OpenNextFile() {
    const QString set = m_fileSetName.isEmpty() ? QStringLiteral("default") : m_fileSetName;
    m_fileName = QDir::cleanPath(QStringLiteral("%1/%2.%3").arg(m_folder, set).arg(m_counter, 3, 10, QLatin1Char('0')));
    // Advanced before the open is tried, so a failed attempt does not use the same number again.
    // Counter 7 gives the extension .007, and the next file gets .008.
    ++m_counter;
    QByteArray path = QFile::encodeName(m_fileName);
    if (NullFormatDisabled()) {
        m_fileName = kNullName;
        path = kNullDevice;
    }
    m_written = 0;
    m_file = std::make_unique<std::ofstream>(path.constData(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (m_file->is_open()) {
        s_positionLoggerLog.debug("Created new log file at " + m_fileName.toStdString());
        SetStatusBits(LogFileOpen);
    }
}

// Runs for each accepted chunk, and clearing the bit emits a status even if it was not set, so
// receivers get at least one StatusChanged per chunk.
void PositionLogger::_RestartSilenceTimer() {
    m_silenceTimer->stop();
    ClearStatusBits(LogNoData);
    m_silenceTimer->start();
    m_silenceStarted = PositionLoggerWallClock();
}

void PositionLogger::_CloseFile() {
    if (!m_file) return;
    m_file->flush();
    m_file->close();
    m_file.reset();
}

#include "moc_PositionLogger.cpp"
