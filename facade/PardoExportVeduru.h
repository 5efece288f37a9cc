#pragma once
// The grid-database export of one played-back recording: owns the exporter, keeps the export
// state for the dialog and announces each change with PardoExportChanged. GUI thread.

#include "facade/api/IPardoExportVeduru.h"

#include <QString>

#include <memory>

class GridDbExporter;
class IBranchProvider;

namespace zelk_gui_facade {

class PardoExportVeduru : public IPardoExportVeduru {
    Q_OBJECT
public:
    // Opens the recording file at once and takes its ping range; the context reaches the
    // exporter's grid processor unchanged.
    PardoExportVeduru(const QString& recordingFile, IBranchProvider* context);
    ~PardoExportVeduru() override;

    PardoExportState GetExportState() override { return m_state; }
    // Runs the export to its end; a start while one runs is refused (logged). The object is kept
    // alive for the length of the call by whoever called it (the dialog holds it meanwhile).
    void StartExport(uint32_t firstPing, uint32_t lastPing, double gridSize) override;
    void CancelExport() override;

private:
    PardoExportState m_state;
    std::unique_ptr<GridDbExporter> m_exporter;
};

}  // namespace zelk_gui_facade
