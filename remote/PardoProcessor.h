#pragma once
// Grids a recording after the fact: its bathymetry and positions are replayed through a trunk and a
// grid generator branch from a branch provider, which decides where the grids go.

#include "remote/IFileProcessor.h"
#include "remote/nodes/GridGenerator.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class GridGeneratorBranch;
class IBranchProvider;
class Trunk;

class PardoProcessor : public QObject, public IFileProcessor {
    Q_OBJECT
public:
    explicit PardoProcessor(IBranchProvider* provider);
    ~PardoProcessor() override;

    void SetFile(std::unique_ptr<IZelkFile> file) override;
    void SetBinSize(double binSize);
    void SetGridLineName(const std::string& name);
    // Both inclusive; -1 as last: no upper limit.
    void SetPingRange(int first, int last);
    // Runs the whole recording on the caller's thread, turning its event loop once per ping, then
    // waits until the receiver of the grids has answered every chunk. Done follows only when every
    // chunk was written; otherwise ExportFailed names what was lost. False without signals when
    // there is no file, no branch or no segment, or while a run is going on (GetError says why).
    bool Process() override;
    // The longest wait for the answers to the chunks after the replay; 10 minutes by default.
    void SetWriteTimeout(std::chrono::milliseconds timeout) { m_writeTimeout = timeout; }

    // Of the last run.
    int64_t GetProcessedCount() const { return m_processed; }
    // Chunks not written (failed or unanswered).
    int GetFailedChunks() const { return m_failedChunks; }
    QString GetError() const { return m_error; }
    // What the closing message adds about the last run (the pings without attitude); empty when nothing.
    QString GetClosingNote() const { return m_note; }

public slots:
    // The run stops before its next ping.
    void Cancel() override;

signals:
    void UpdateProgress(int progress);
    void ExportStatus(bool status);
    void Done();
    void ExportFailed(QString error);

private:
    void _FreeBranch();

    IBranchProvider* m_provider;
    std::unique_ptr<IZelkFile> m_file;
    std::unique_ptr<Trunk> m_trunk;
    std::unique_ptr<GridGeneratorBranch> m_branch;
    GridGeneratorParams m_params;
    uint32_t m_firstPing = 0;
    uint32_t m_lastPing = 0xFFFFFFFFu;
    bool m_cancel = false;
    bool m_running = false;
    std::chrono::milliseconds m_writeTimeout{600000};
    int64_t m_processed = 0;
    int m_failedChunks = 0;
    QString m_error;
    QString m_note;
};
