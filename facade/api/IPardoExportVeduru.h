#pragma once
// The grid-database export of a played-back recording as its dialog drives it.

#include "facade/api/IVeduruSignals.h"

#include <QString>

#include <cstdint>

namespace zelk_gui_facade {

struct PardoExportState {
    bool exporting = false;
    bool done = false;  // every grid of the export is in the database
    bool cancelled = false;
    QString error;  // why the last export failed; empty when it did not
    QString waiting;  // what the running export waits for (a password store that does not answer)
    int32_t progress = 0;  // percent
    // The recording's range until an export is asked for, then the asked one. A last ping below
    // the first is an empty range (a recording without bathymetry).
    uint32_t firstPing = 0;
    uint32_t lastPing = 0;
};

class IPardoExportVeduru : public IVeduruSignals {
    Q_OBJECT
public:
    using IVeduruSignals::IVeduruSignals;
    ~IPardoExportVeduru() override = default;

    virtual PardoExportState GetExportState() = 0;
    // Returns once the export has ended (events are processed meanwhile).
    virtual void StartExport(uint32_t firstPing, uint32_t lastPing, double gridSize) = 0;
    virtual void CancelExport() = 0;
};

}  // namespace zelk_gui_facade
