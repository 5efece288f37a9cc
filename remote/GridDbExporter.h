#pragma once
// Exports a ping range of a recording into the grid database: opens the recording, reports its
// bathymetry ping range and runs a PardoProcessor over it on the caller's thread, which keeps
// processing the thread's events meanwhile. The database password is read from the credential
// store off the caller's thread first: the export starts once it is in, and a store that does not
// answer within storeWaitMs is told (Waiting). Log category "GridDbExporter".

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class IBranchProvider;
class PardoProcessor;
class ZelkFileDecorator;

class GridDbExporter : public QObject {
    Q_OBJECT
public:
    // The provider gives the gridding branch, which decides where the grids go; not owned.
    static constexpr int kStoreWaitMs = 1000;
    static QString StoreWaitText();

    explicit GridDbExporter(IBranchProvider* context, int storeWaitMs = kStoreWaitMs);
    ~GridDbExporter() override;

    // Opens the recording file read-only and emits PingNumber with its first and last
    // bathymetry ping; a file without bathymetry (or one that does not open) reports the empty
    // range (1, 0).
    void SetRecording(const QString& path);
    bool IsRunning() const { return m_running; }
    // What the closing message of the last export adds (the pings without attitude); empty when nothing.
    QString GetClosingNote() const;

public slots:
    // Returns when the export has ended or was cancelled. Each start works on a freshly opened
    // copy of the recording; a start while one runs is refused.
    void StartExport(int first, int last, double gridSize);
    void CancelExport();

signals:
    void PingNumber(uint32_t first, uint32_t last);
    void ExportStatus(bool running);
    void UpdateProgress(int percent);
    // After every grid of the export was written.
    void Done();
    // In place of Done: what went wrong (a grid not written, no grid line, no recording).
    void ExportFailed(QString error);
    // The export waits for the credential store (StoreWaitText()); an empty text when it
    // answered. Cancel ends the wait.
    void Waiting(QString text);

private:
    bool _Open();
    struct PasswordWait;

    QString m_path;
    std::unique_ptr<ZelkFileDecorator> m_file;
    std::unique_ptr<PardoProcessor> m_processor;
    bool m_running = false;
    int m_storeWaitMs;
    std::shared_ptr<PasswordWait> m_wait;  // while the password is read
};
