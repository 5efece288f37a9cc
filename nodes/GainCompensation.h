#pragma once
// Undoes the head's amplification: divides samples by the header's fixed gain (linear) and,
// with the full compensation, by the gain ramp along range (two points in dB). Bathymetry
// amplitudes are divided by the record's gain. Records are changed in place.

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace log4cpp {
class Category;
}
struct PingHeader;
class SonarScan32f;

// The per-sample factor of the gain ramp for one record type (one row per sample, one column
// per beam; for scans one value per row), cached until the geometry or the ramp changes.
class GainCompensationTable {
public:
    // Scan and sidescan records: rebuilt when beams, samples, first sample or ramp change.
    void UpdateForScan(const PingHeader& header);
    // Snippets: the ramp curve over absolute samples from 0, each beam read from its window start.
    void UpdateForSnippet(const PingHeader& header, const std::vector<uint16_t>& windowStarts);

    // Divides n floats by gain and, when useTable, by the table (which must hold n values).
    // A gain equal to 0.0 leaves the samples untouched.
    void Divide(float* data, size_t n, float gain, bool useTable);
    // The same for a deferred float record: the division becomes one of its row stages where
    // it is one per row, else the record is resolved and divided.
    void DivideDeferred(SonarScan32f& record, size_t n, float gain, bool useTable);
    // The same for 8-bit (bytesPerSample 1) or 16-bit samples through the work buffer.
    void DivideInteger(uint8_t* samples, size_t n, int bytesPerSample, float gain, bool useTable);

    const std::vector<float>& GetCurve() const { return m_curve; }
    int GetBuildCount() const { return m_builds; }

private:
    void _BuildCurve();
    // Throws when the table is used and does not match a record of n samples.
    void _CheckTable(size_t n, bool useTable) const;
    // Divides the k samples from sample `at` of a checked record (`at` and k whole rows for a row table).
    void _DivideBlock(float* data, size_t at, size_t k, float gain, bool useTable) const;

    std::vector<float> m_work;
    std::vector<float> m_table;
    std::atomic<int32_t> m_beams{-1};
    std::atomic<int32_t> m_length{-1};
    std::atomic<int32_t> m_firstSample{0};
    std::atomic<int32_t> m_rampStart{0};
    std::atomic<float> m_rampStartGain{0.0f};
    std::atomic<int32_t> m_rampEnd{0};
    std::atomic<float> m_rampEndGain{0.0f};
    std::vector<float> m_curve;  // linear factor per curve index
    bool m_rowsOnly = false;     // scan tables: the curve gives each sample row's factor
    int m_builds = 0;
    // What the snippet table was built from: the window starts, the rows and the curve build.
    std::vector<uint16_t> m_tableStarts;
    std::vector<int32_t> m_offsets;
    int64_t m_tableRows = -1;
    int m_tableBuild = -1;
    // The factors of the samples [first, first + size) for one ramp.
    struct Span {
        int64_t first = 0, t1 = 0, t2 = 0;
        float g1 = 0.0f, g2 = 0.0f;
        std::vector<float> factors;
    } m_span;
};

class GainCompensation : public ProcessPacketNodeNoChange {
public:
    GainCompensation();

    // On: fixed gain and gain ramp. Off: fixed gain alone.
    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool GetEnabled() const { return m_enabled.load(); }

    static log4cpp::Category& s_log;

protected:
    enum class Mode { EnabledDependent, FixedGainOnly, Full };

    void _ProcessBathy(const BATHY_PACKET& packet) override;

    // Each compensates in place and forwards; a malformed record is logged and dropped.
    void _CompensateScan(const SCAN_PACKET& packet, Mode mode);
    void _CompensateScan32f(const SCAN32F_PACKET& packet, Mode mode);
    void _CompensateSideScan(const SIDESCAN_PACKET& packet);
    void _CompensateSideScan32f(const SIDESCAN32F_PACKET& packet);
    void _CompensateSnippet(const SNIPPET_PACKET& packet);
    void _CompensateSnippet32f(const SNIPPET32F_PACKET& packet);
    void _CompensateSnippetBS(const SNIPPETBS_PACKET& packet);

    std::atomic<bool> m_enabled{false};
    GainCompensationTable m_scanTable;
    GainCompensationTable m_scan32fTable;
    GainCompensationTable m_sideScanTable;
    GainCompensationTable m_sideScan32fTable;
    GainCompensationTable m_snippetTable;
};

// Display chains: scans and sidescans, full compensation while enabled.
class DisplayGain : public GainCompensation {
protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;
};

// Motion chain: water-column scans, fixed gain only, header gain kept.
class MotionGain : public GainCompensation {
protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
};

// 7k chains: as DisplayGain, and snippets always with the full compensation.
class S7KGain : public GainCompensation {
protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessSnippet32f(const SNIPPET32F_PACKET& packet) override;
    void _ProcessSnippetBS(const SNIPPETBS_PACKET& packet) override;
};
