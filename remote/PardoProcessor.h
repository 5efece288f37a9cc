#pragma once
// Grids a recording after the fact: its bathymetry and positions are replayed through a trunk and a
// grid generator branch from a branch provider, which decides where the grids go.

#include "remote/IFileProcessor.h"
#include "remote/nodes/GridGenerator.h"

#include <QObject>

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
    // Runs the whole recording on the caller's thread, turning its event loop once per ping. False
    // without signals when there is no file, no branch or no segment, or while a run is going on.
    bool Process() override;

public slots:
    // The run stops before its next ping.
    void Cancel() override;

signals:
    void UpdateProgress(int progress);
    void ExportStatus(bool status);
    void Done();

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
};
