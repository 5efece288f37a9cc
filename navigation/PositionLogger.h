#pragma once
// Records a byte stream to a series of numbered files ("<folder>/<yyyyMMdd-hhmmss>.000", .001, …),
// rolling over at a size limit and restarting after a silence; publishes its state as status bits.
// ApplanixLogger feeds it from the POS MV logging port.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

class QTimer;

// What the GUI sees of a logger: its status bits and the file it writes ("NUL" for the null device).
struct LoggingStatus {
    std::uint8_t status = 0;
    std::string fileName;
};
Q_DECLARE_METATYPE(LoggingStatus)

class PositionLogger : public QObject {
    Q_OBJECT
public:
    enum StatusBit : std::uint8_t {
        LogEnabled = 0x01,
        LogFileOpen = 0x02,
        LogConnected = 0x04,
        LogConnectionError = 0x08,
        LogNoData = 0x10,
        LogRestarting = 0x20,
    };

    // Creates the folder (with its parents); timeoutMs is the silence that starts a restart.
    PositionLogger(const QString& folder, std::int64_t maxFileSize, int timeoutMs, QObject* parent = nullptr);
    ~PositionLogger() override;

    virtual void StartLogging();
    // clearAll: every status bit goes, otherwise only LogFileOpen.
    virtual void StopLogging(bool clearAll);
    virtual void RestartLogging() = 0;

    // Writes one chunk to the current file, opening the next one first when none is open.
    void LogData(const QByteArray& data);

    // Safe from any thread.
    bool IsLogging() const { return m_enabled.load(); }
    std::uint8_t GetStatusBits() const { return m_status; }
    QString GetCurrentFileName() const { return m_fileName; }

signals:
    void StatusChanged(LoggingStatus status);

protected:
    void SetStatusBits(std::uint8_t mask);
    void ClearStatusBits(std::uint8_t mask);
    bool HasOutputFile() const { return m_file != nullptr; }
    bool IsRestartPending() const { return m_restartPending; }
    void SetRestartPending(bool pending) { m_restartPending = pending; }

private slots:
    void _OnSilence();

private:
    void _OpenNextFile();
    void _RestartSilenceTimer();
    void _CloseFile();
    void _EmitStatus();

    std::int64_t m_maxFileSize;
    QTimer* m_silenceTimer;
    double m_silenceStarted = 0.0;
    std::uint8_t m_status = 0;
    std::unique_ptr<std::ofstream> m_file;
    bool m_writeFailed = false;  // logged once until a write succeeds again
    QString m_folder;
    std::int64_t m_written = 0;
    int m_counter = 0;
    QString m_fileName;
    QString m_fileSetName;
    // The set name of the last start: a restart within the same second goes on counting from
    // where that set stopped, so no file of it is overwritten.
    QString m_lastSetName;
    int m_lastSetCounter = 0;
    std::atomic<bool> m_enabled{false};
    bool m_restartPending = false;
};
