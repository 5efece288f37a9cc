#pragma once
// Time-varied gain: multiplies amplitudes by 10^((k·log10 R + 2·α·R/1000 + G) / 20), R the
// range of the sample in metres, for water-column and sidescan scans, assembled sidescan
// pictures, snippets and bathymetry detections. One cached table per record type.

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace log4cpp {
class Category;
}
struct PingHeader;
class BathyPoints;
class SonarScan32f;

// The TVG of one record type.
class CompensateTVG {
public:
    virtual ~CompensateTVG() = default;
    // Rebuilds the table from the current parameters, ranges and counts.
    virtual void Recompute() = 0;

    void SetParameters(bool enabled, float spreading, float absorption, float gain);
    bool IsEnabled() const { return m_enabled.load(); }
    float GetSpreading() const { return m_spreading.load(); }
    float GetAbsorption() const { return m_absorption.load(); }
    float GetGain() const { return m_gain.load(); }
    // Enabled and not all three coefficients 0.
    bool IsActive() const;
    // 10^(G/20), the gain a record carries after this TVG.
    float HeaderGain() const;

    std::vector<float> GetCurve();
    std::vector<float> GetTable();

protected:
    // The curve of n points from R0 (the start range when above 0, else 0; 0 with fromZero)
    // to the end range. Nothing happens (false) while a range is unknown, n < 2 or columns < 2.
    bool _BuildCurve(size_t n, bool fromZero);
    // Stores new ranges and recomputes when they differ; non-finite ranges are ignored.
    void _UpdateRanges(double start, double end);
    // The same for ranges and counts together: one rebuild when either differs.
    void _UpdateRangesAndCounts(double start, double end, int64_t rows, int64_t columns);
    // Stores new counts and recomputes when they differ, then multiplies the data by the table
    // when the table matches it. Caller checks IsActive.
    void _ApplyFloat(float* data, int64_t rows, int64_t columns);
    void _ApplyInteger(uint8_t* samples, int bytesPerSample, int64_t rows, int64_t columns);
    // Takes a new image shape and recomputes the table for it.
    void _FollowShape(int64_t rows, int64_t columns);
    // Multiplies a rows × columns image by the table when the table fits it (takes the lock).
    void _Multiply(float* data, int64_t rows, int64_t columns);
    // Under the lock: the table fits a rows × columns image.
    virtual bool _Fits(int64_t rows, int64_t columns) const;
    // Under the lock, the table fitting: multiplies the rows [first, first + rows) of the image,
    // data pointing at row `first`.
    virtual void _MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns);

    std::atomic<bool> m_enabled{false};
    std::atomic<float> m_spreading{0.0f};
    std::atomic<float> m_absorption{0.0f};
    std::atomic<float> m_gain{0.0f};
    std::vector<float> m_table;
    std::vector<float> m_work;
    std::mutex m_lock;
    std::atomic<int32_t> m_rows{0};
    std::atomic<int32_t> m_columns{0};
    std::atomic<double> m_startRange{-1.0};
    std::atomic<double> m_endRange{-1.0};
    std::vector<float> m_curve;
    std::vector<float> m_rowsBuffer;
};

// Water-column and sidescan scans: one curve point per sample, the same for every beam.
class CompensateWCTVG : public CompensateTVG {
public:
    void Recompute() override;
    // Ranges from the header, table from the counts; samples multiplied when active.
    void ApplyFloat(float* data, int64_t beams, int64_t samplesPerBeam, double startRange, double endRange);
    void ApplyInteger(uint8_t* samples, int bytesPerSample, int64_t beams, int64_t samplesPerBeam, double startRange,
                      double endRange);
    // As ApplyFloat for a deferred float record of samplesPerBeam rows × beams columns: the
    // multiplication becomes one of its row stages.
    void ApplyDeferred(SonarScan32f& record, int64_t beams, int64_t samplesPerBeam, double startRange, double endRange);

protected:
    // The table holds one factor per sample row, applied to every beam.
    bool _Fits(int64_t rows, int64_t columns) const override;
    void _MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns) override;

private:
    // Curves recently built, most recent first: records of two lengths through one node, or a
    // range that moves among a few values, find theirs again instead of a rebuild.
    struct Built {
        int64_t rows;
        double start, end;
        float spreading, absorption, gain;
        std::vector<float> curve;
    };
    std::vector<Built> m_built;
};

// Assembled sidescan pictures: each line is the curve reversed (port) then the curve (starboard).
class CompensateSSTVG : public CompensateTVG {
public:
    void Recompute() override;
    void ApplyFloat(float* data, int64_t width, int64_t height, double minRange, double maxRange);
    void ApplyU16(uint16_t* data, int64_t width, int64_t height, double minRange, double maxRange);
    // What ApplyFloat would do, as the factors of one line (every line takes the same): false
    // when it would leave the picture as it is.
    bool LineFactors(int64_t width, int64_t height, double minRange, double maxRange, std::vector<float>& factors);

protected:
    // The table holds one line of factors, applied to every line of the picture.
    bool _Fits(int64_t rows, int64_t columns) const override;
    void _MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns) override;

private:
    int64_t m_lines = 0;  // lines of the picture the table was made for
};

// Snippets: each beam takes the curve from its own window start on.
class CompensateSNTVG : public CompensateTVG {
public:
    void Recompute() override;
    // Builds the curve for this record and multiplies (when active) each beam's samples by the
    // curve from its window start on.
    void ApplyFloat(float* data, const PingHeader& header, const std::vector<uint16_t>& starts);
    void ApplyInteger(uint8_t* samples, int bytesPerSample, const PingHeader& header,
                      const std::vector<uint16_t>& starts);

protected:
    bool _Fits(int64_t rows, int64_t columns) const override;
    void _MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns) override;

private:
    void _Prepare(const PingHeader& header, const std::vector<uint16_t>& starts);

    std::vector<uint16_t> m_starts;  // the window starts of the record prepared
    std::vector<int32_t> m_offsets;  // the same as gather offsets
    bool m_prepared = false;         // the curve reaches every window of that record
};

// Bathymetry: the curve indexed by each detection's sample index.
class CompensateBTTVG : public CompensateTVG {
public:
    // Rebuilds the curve with its current length (new parameters take effect on the next record).
    void Recompute() override;
    // Multiplies the amplitudes of the main detections; false when there are none.
    bool Apply(BathyPoints& bathy);
};

class TVGNode : public ProcessPacketNodeNoChange {
public:
    TVGNode();
    ~TVGNode() override;

    // Members 0 to 7 and 9 take the values; the backscatter-snippet member keeps 40·log10 R and
    // follows only the absorption (switched on by the first non-zero absorption).
    void SetTVGParameters(bool enabled, float spreading, float absorption, float gain);

    CompensateTVG& Member(size_t index) { return *m_members.at(index); }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessSnippet32f(const SNIPPET32F_PACKET& packet) override;
    void _ProcessSnippetBS(const SNIPPETBS_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;
    void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) override;
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) override;

private:
    std::vector<std::unique_ptr<CompensateTVG>> m_members;
    CompensateWCTVG* m_scan;
    CompensateWCTVG* m_scan32f;
    CompensateWCTVG* m_sideScan;
    CompensateWCTVG* m_sideScan32f;
    CompensateSSTVG* m_mass16u;
    CompensateSSTVG* m_mass32f;
    CompensateSNTVG* m_snippet;
    CompensateSNTVG* m_snippet32f;
    CompensateSNTVG* m_snippetBS;
    CompensateBTTVG* m_bathy;
    std::vector<float> m_lineFactors;  // a picture's line of factors, on its way into the picture
};
