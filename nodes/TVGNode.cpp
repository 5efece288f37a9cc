/*
 * Multiplies water-column, sidescan, snippet and detection amplitudes by a gain that depends on
 * range. SetTVGParameters hands the gain values to one compensator for each packet type, which
 * builds a curve of factors over range and rebuilds it when the gain values, the ranges or the
 * shape of the data change. A handler checks the buffer, applies the curve in place or adds it to
 * the record as a stage, writes the gain into the header and sends the packet on. Curves and
 * tables are guarded by m_lock, which the Recompute methods take themselves, so they must be
 * called without it.
 */
#include "nodes/TVGNode.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/PictureStages.h"
#include "nodes/SampleKernels.h"
#include "nodes/SnippetCurve.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& TVGNode::s_log = log4cpp::Category::getInstance("TVGNode");

namespace {
constexpr int64_t kMaxTvgCurveLength = int64_t(1) << 24;

// Samples in one second, 0 when the rate is unusable. The cap at 1e9 keeps the conversion to an
// integer defined for very large rates, and such a length is still refused by the checks against
// kMaxTvgCurveLength.
int64_t RateSamples(float fs) { return (std::isfinite(fs) && fs > 0.0f) ? int64_t(std::min(fs, 1.0e9f)) : 0; }

bool UsableRate(float fs) { return std::isfinite(fs) && fs > 0.0f; }

// Snippets and detections need the sample rate for their ranges; without one they pass unchanged.
bool PassesWithoutRate(float fs, const char* what) {
    // True tells the caller to forward the packet untouched; _Prepare and CompensateBTTVG::Apply
    // would throw for such a rate.
    if (UsableRate(fs)) return false;
    if (TVGNode::s_log.isPriorityEnabled(log4cpp::Priority::WARN))
        TVGNode::s_log.warnStream() << what << " passed without TVG: sample rate " << fs;
    return true;
}

double TvgMetresPerSample(const PingHeader& h) {
    return ping_math::SoundVelocity(h.sound_velocity) / (ping_math::RangeDivisor(h.test_point) * h.sample_rate);
}

template <typename Record>
Record& TvgSourceOf(const std::shared_ptr<Record>& source) {
    if (!source) throw std::invalid_argument("float record without its source record");
    return *source;
}
}  // namespace

// Common ---------------------------------------------------------------------------------------

void CompensateTVG::SetParameters(bool enabled, float spreading, float absorption, float gain) {
    m_enabled.store(enabled);
    m_spreading.store(spreading);
    m_absorption.store(absorption);
    m_gain.store(gain);
    Recompute();
}

// With all three values 0 each factor is 10 to the power 0, which is 1, so the multiplication can
// be skipped.
bool CompensateTVG::IsActive() const {
    return m_enabled.load() && !(m_spreading.load() == 0.0f && m_absorption.load() == 0.0f && m_gain.load() == 0.0f);
}

// Turns the gain from dB into an amplitude factor: 20 gives 10, 0 gives 1 and -6 gives about 0.5.
float CompensateTVG::HeaderGain() const { return float(std::pow(10.0, double(m_gain.load()) / 20.0)); }

std::vector<float> CompensateTVG::GetCurve() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_curve;
}

std::vector<float> CompensateTVG::GetTable() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_table;
}

// Fills m_curve with n factors from the first to the last range, both included; the caller holds
// m_lock. Each factor is 10^((k*log10(r) + 2*alpha*r/1000 + G)/20): with k 20, alpha 50, G 0 and r
// 100 the terms are 40 and 10, so the factor is 10^2.5, about 316. On false m_curve is left as it
// was, and the caller has to drop or ignore it.
bool CompensateTVG::_BuildCurve(size_t n, bool fromZero) {
    const double start = m_startRange.load(), end = m_endRange.load();
    // A range of -1 counts as not set yet. At least two points are needed because the step divides
    // by n - 1.
    if (start == -1.0 || end == -1.0 || n < 2 || m_columns.load() < 2) return false;
    const double k = m_spreading.load(), alpha = m_absorption.load(), G = m_gain.load();
    // A start that is zero or negative begins the curve at 0, since log10 of a negative range
    // would be NaN.
    const double r0 = (fromZero || !(start > 0.0)) ? 0.0 : start;
    const double step = (end - r0) / double(n - 1);
    m_curve.resize(n);
    // In blocks of runs the compiler can put in vectors: the absorption terms, the spreading terms
    // (the logarithms alone go one by one), the exponents, their powers. Each value is worked out
    // with the same operations in the same order as in one expression.
    constexpr size_t kBlock = 512;
    double absorption[kBlock], spreading[kBlock];
    for (size_t first = 0; first < n; first += kBlock) {
        const size_t m = std::min(kBlock, n - first);
        for (size_t i = 0; i < m; ++i) {
            const double r = r0 + double(first + i) * step;
            absorption[i] = 2.0 * alpha * r / 1000.0;
        }
        // Without spreading there is no spreading term, also at range 0.
        if (k == 0.0)
            std::fill(spreading, spreading + m, 0.0);
        else
            for (size_t i = 0; i < m; ++i) spreading[i] = k * std::log10(r0 + double(first + i) * step);
        // From here the absorption block holds the exponents. At range 0 a positive k gives minus
        // infinity, whose power of ten is 0; a k of 0 is handled apart above, because 0 times
        // minus infinity would be NaN.
        for (size_t i = 0; i < m; ++i) absorption[i] = (spreading[i] + absorption[i] + G) / 20.0;
        kernels::PowersOfTenAsFloat(absorption, m, m_curve.data() + first);
    }
    return true;
}

// Non-finite ranges are ignored and the last good ones stay in force; unchanged ranges cost no
// rebuild. Call it without m_lock, which Recompute takes.
void CompensateTVG::_UpdateRanges(double start, double end) {
    if (!std::isfinite(start) || !std::isfinite(end)) return;
    if (start == m_startRange.load() && end == m_endRange.load()) return;
    m_startRange.store(start);
    m_endRange.store(end);
    Recompute();
}

// Takes in ranges and shape together, so that a ping which changes both causes one rebuild instead
// of two, the first of them for a mix of old and new values.
void CompensateTVG::_UpdateRangesAndCounts(double start, double end, int64_t rows, int64_t columns) {
    bool changed = false;
    if (std::isfinite(start) && std::isfinite(end) && !(start == m_startRange.load() && end == m_endRange.load())) {
        m_startRange.store(start);
        m_endRange.store(end);
        changed = true;
    }
    if (rows != m_rows.load() || columns != m_columns.load()) {
        m_rows.store(int32_t(rows));
        m_columns.store(int32_t(columns));
        changed = true;
    }
    if (changed) Recompute();
}

// Guards the pointer arithmetic in _MultiplyRows: the table must have one factor for each sample,
// and an empty shape does not fit. Call it with m_lock held, as the answer is good only while no
// other thread rebuilds the table.
bool CompensateTVG::_Fits(int64_t rows, int64_t columns) const {
    const int64_t n = rows * columns;
    return n > 0 && int64_t(m_table.size()) == n;
}

void CompensateTVG::_MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns) {
    kernels::Multiply(data, m_table.data() + first * columns, size_t(rows * columns));
}

void CompensateTVG::_Multiply(float* data, int64_t rows, int64_t columns) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (_Fits(rows, columns)) _MultiplyRows(data, 0, rows, columns);
}

void CompensateTVG::_FollowShape(int64_t rows, int64_t columns) {
    if (rows != m_rows.load() || columns != m_columns.load()) {
        m_rows.store(int32_t(rows));
        m_columns.store(int32_t(columns));
        Recompute();
    }
}

// _FollowShape must return before _Multiply takes the lock, since its Recompute locks the same
// mutex.
void CompensateTVG::_ApplyFloat(float* data, int64_t rows, int64_t columns) {
    _FollowShape(rows, columns);
    _Multiply(data, rows, columns);
}

void CompensateTVG::_ApplyInteger(uint8_t* samples, int bytesPerSample, int64_t rows, int64_t columns) {
    _FollowShape(rows, columns);
    std::lock_guard<std::mutex> lock(m_lock);
    // Without a fitting table the samples stay as they are (integers go through floats exactly).
    if (!_Fits(rows, columns)) return;
    // In blocks of whole rows small enough for the floats to stay in the first-level cache between
    // the conversion, the multiplication and the conversion back.
    constexpr int64_t kBlockSamples = 4096;
    // Rows per block, at least one: 256 columns give 16 rows, while 5000 columns give 0 from the
    // division and so 1 row.
    const int64_t block = std::max<int64_t>(1, kBlockSamples / std::max<int64_t>(columns, 1));
    m_work.resize(size_t(std::min(rows, block) * columns));
    const size_t bps = bytesPerSample == 1 ? 1 : 2;
    for (int64_t first = 0; first < rows; first += block) {
        const int64_t k = std::min(block, rows - first);
        const size_t n = size_t(k * columns);
        uint8_t* const in = samples + size_t(first * columns) * bps;
        if (bps == 1)
            kernels::U8ToFloat(in, n, m_work.data());
        else
            kernels::U16ToFloat(reinterpret_cast<const uint16_t*>(in), n, m_work.data());
        _MultiplyRows(m_work.data(), first, k, columns);
        if (bps == 1)
            kernels::FloatToU8(m_work.data(), n, in);
        else
            kernels::FloatToU16(m_work.data(), n, reinterpret_cast<uint16_t*>(in));
    }
}

// Water column and sidescan ------------------------------------------------------------------------

void CompensateWCTVG::Recompute() {
    // While disabled nothing is built. SetParameters stores the switch before it calls Recompute,
    // so switching on builds the table from the ranges and shape stored meanwhile.
    if (!m_enabled.load()) return;
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t rows = m_rows.load(), cols = m_columns.load();
    const double start = m_startRange.load(), end = m_endRange.load();
    const float k = m_spreading.load(), alpha = m_absorption.load(), G = m_gain.load();
    const auto same = [&](const Built& b) {
        return b.rows == rows && b.start == start && b.end == end && b.spreading == k && b.absorption == alpha &&
               b.gain == G;
    };
    // The column count is no part of the key, because a curve depends only on rows, ranges and
    // gain values. Fewer than two columns skip the search, since _BuildCurve would refuse them
    // too.
    const auto found = cols >= 2 ? std::find_if(m_built.begin(), m_built.end(), same) : m_built.end();
    if (found != m_built.end()) {
        // The kept curves are ordered by last use; the rotation moves the hit to the front and
        // shifts those before it back by one. Data that alternates between two range gates finds
        // both curves here without computing the powers again.
        std::rotate(m_built.begin(), found, found + 1);
        m_curve = m_built.front().curve;
    } else {
        if (rows < 2 || cols < 2 || !_BuildCurve(size_t(rows), false)) {
            // An empty buffer makes _Fits false, so the samples stay unchanged instead of getting
            // factors meant for another shape.
            m_rowsBuffer.clear();
            return;
        }
        constexpr size_t kKept = 16;
        // Below 16 entries an empty one is added at the back; at 16 the least recently used one
        // stands there. Either way the next rotation brings it to the front to be overwritten.
        if (m_built.size() < kKept) m_built.emplace_back();
        std::rotate(m_built.begin(), m_built.end() - 1, m_built.end());
        m_built.front() = Built{rows, start, end, k, alpha, G, m_curve};
    }
    // Every beam of a sample row has the same factor: the table is one value per row.
    m_rowsBuffer.assign(m_curve.begin(), m_curve.end());
    m_table.clear();
}

bool CompensateWCTVG::_Fits(int64_t rows, int64_t columns) const {
    return int64_t(m_rowsBuffer.size()) == rows && columns == m_columns.load() && rows * columns > 0;
}

void CompensateWCTVG::_MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns) {
    kernels::MultiplyRows(data, m_rowsBuffer.data() + first, size_t(rows), size_t(columns));
}

void CompensateWCTVG::ApplyFloat(float* data, int64_t beams, int64_t samplesPerBeam, double startRange,
                                 double endRange) {
    // While the gain is inactive the range is still followed but nothing is multiplied, so
    // switching it on starts from the current range.
    if (!IsActive()) return _UpdateRanges(startRange, endRange);
    _UpdateRangesAndCounts(startRange, endRange, samplesPerBeam, beams);
    _ApplyFloat(data, samplesPerBeam, beams);
}

// Adds one factor per row to the record as a stage instead of multiplying the samples here. The
// factors are copied, because m_rowsBuffer can be rebuilt before the stage is applied.
void CompensateWCTVG::ApplyDeferred(SonarScan32f& record, int64_t beams, int64_t samplesPerBeam, double startRange,
                                    double endRange) {
    if (!IsActive()) return _UpdateRanges(startRange, endRange);
    _UpdateRangesAndCounts(startRange, endRange, samplesPerBeam, beams);
    const int64_t rows = samplesPerBeam, columns = beams;
    _FollowShape(rows, columns);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!_Fits(rows, columns)) return;
    float* f = record.AddRowStage(false).values.data();
    std::copy(m_rowsBuffer.begin(), m_rowsBuffer.begin() + rows, f);
}

void CompensateWCTVG::ApplyInteger(uint8_t* samples, int bytesPerSample, int64_t beams, int64_t samplesPerBeam,
                                   double startRange, double endRange) {
    if (!IsActive()) return _UpdateRanges(startRange, endRange);
    _UpdateRangesAndCounts(startRange, endRange, samplesPerBeam, beams);
    _ApplyInteger(samples, bytesPerSample, samplesPerBeam, beams);
}

// Assembled sidescan ---------------------------------------------------------------------------

void CompensateSSTVG::Recompute() {
    if (!m_enabled.load()) return;
    std::lock_guard<std::mutex> lock(m_lock);
    const int64_t W = m_columns.load(), H = m_rows.load();
    const int64_t half = W / 2;
    m_table.clear();
    // Each half needs two points, so pictures narrower than 4 samples are left unchanged. The
    // curve runs outwards from range 0 in the middle, whatever the minimum range is.
    if (half < 2 || H < 2 || !_BuildCurve(size_t(half), true)) {
        m_rowsBuffer.clear();
        m_lines = 0;
        return;
    }
    // Port half from far to near, starboard half from near to far; an odd line's last sample
    // takes the farthest value. Every line has the same factors: the table is one line.
    m_rowsBuffer.resize(size_t(W));
    // For a W of 7, half is 3; with curve values a, b, c the line becomes c b a a b c c.
    std::reverse_copy(m_curve.begin(), m_curve.end(), m_rowsBuffer.begin());
    std::copy(m_curve.begin(), m_curve.end(), m_rowsBuffer.begin() + half);
    if (W % 2) m_rowsBuffer[size_t(W - 1)] = m_curve.back();
    m_lines = H;
}

bool CompensateSSTVG::_Fits(int64_t rows, int64_t columns) const {
    return rows == m_lines && int64_t(m_rowsBuffer.size()) == columns && rows * columns > 0;
}

void CompensateSSTVG::_MultiplyRows(float* data, int64_t, int64_t rows, int64_t columns) {
    for (int64_t line = 0; line < rows; ++line)
        kernels::Multiply(data + line * columns, m_rowsBuffer.data(), size_t(columns));
}

void CompensateSSTVG::ApplyFloat(float* data, int64_t width, int64_t height, double minRange, double maxRange) {
    _UpdateRanges(minRange, maxRange);
    if (IsActive()) _ApplyFloat(data, height, width);
}

// Hands out a copy of one line's factors for a later multiplication. False means that nothing is
// to be applied, and factors then keeps its old contents.
bool CompensateSSTVG::LineFactors(int64_t width, int64_t height, double minRange, double maxRange,
                                  std::vector<float>& factors) {
    _UpdateRanges(minRange, maxRange);
    if (!IsActive()) return false;
    _FollowShape(height, width);
    std::lock_guard<std::mutex> lock(m_lock);
    if (!_Fits(height, width)) return false;
    factors.assign(m_rowsBuffer.begin(), m_rowsBuffer.end());
    return true;
}

void CompensateSSTVG::ApplyU16(uint16_t* data, int64_t width, int64_t height, double minRange, double maxRange) {
    _UpdateRanges(minRange, maxRange);
    if (IsActive()) _ApplyInteger(reinterpret_cast<uint8_t*>(data), 2, height, width);
}

// Snippets ------------------------------------------------------------------------------------

void CompensateSNTVG::Recompute() {
    if (!m_enabled.load()) return;
    std::lock_guard<std::mutex> lock(m_lock);
    // Rebuilds the present curve at its present length for new gain values; new lengths are the
    // business of _Prepare. Before the first snippets there is no curve to rebuild.
    if (m_curve.size() >= 2) _BuildCurve(m_curve.size(), true);
}

// Makes the curve and the window starts ready for one record. It has to run before the
// multiplication, so that _FollowShape finds the counts already set and _Fits sees the starts of
// this record.
void CompensateSNTVG::_Prepare(const PingHeader& h, const std::vector<uint16_t>& starts) {
    const int64_t B = h.beam_count, N = h.sample_count;
    if (B < 0 || N < 0 || size_t(B) != starts.size())
        throw std::length_error("TVG: snippet window starts do not match the beam count");
    if (!(std::isfinite(h.sample_rate) && h.sample_rate > 0.0f)) throw std::invalid_argument("TVG: snippets without a sample rate");
    int64_t minStart = 0, maxStart = 0;
    if (!starts.empty()) {
        const auto mm = std::minmax_element(starts.begin(), starts.end());
        minStart = *mm.first;
        maxStart = *mm.second;
    }
    // Long enough for every window, whatever the spread of the starts.
    const int64_t n = std::max({maxStart + N - minStart, RateSamples(h.sample_rate), maxStart + N});
    // The highest index read is maxStart + N - 1. With a rate of 34000, starts up to 500 and 200
    // samples, n is 34000 and stays so while the windows move, so the curve can be kept; with
    // starts up to 36000 it grows to 36200.
    if (n > kMaxTvgCurveLength) throw std::length_error("TVG: snippet curve too long");
    const double end = TvgMetresPerSample(h) * double(n);

    std::lock_guard<std::mutex> lock(m_lock);
    // The values are stored directly and not through _UpdateRanges, whose Recompute would lock
    // m_lock a second time and deadlock.
    if (!(N == m_rows.load() && end == m_endRange.load() && B == m_columns.load() && int64_t(m_curve.size()) == n)) {
        m_rows.store(int32_t(N));
        m_columns.store(int32_t(B));
        m_startRange.store(0.0);
        m_endRange.store(end);
        // No curve is built for fewer than two beams; the empty curve then leaves m_prepared false
        // and the samples unchanged.
        if (!_BuildCurve(size_t(n), true)) m_curve.clear();
    }
    m_starts.assign(starts.begin(), starts.end());
    if (snippet_curve::Wide()) snippet_curve::Offsets(starts, m_offsets);
    m_prepared = int64_t(m_curve.size()) >= n;
}

bool CompensateSNTVG::_Fits(int64_t rows, int64_t columns) const {
    return m_prepared && rows == m_rows.load() && columns == m_columns.load() && size_t(columns) == m_starts.size();
}

void CompensateSNTVG::_MultiplyRows(float* data, int64_t first, int64_t rows, int64_t columns) {
    // Row by row, each beam reading its curve from its start.
    const float* curve = m_curve.data() + first;
    // Sample i of beam b takes curve[starts[b] + i]: a window that starts at 100 uses entry 105
    // for its row 5. m_prepared must be true, since the length worked out in _Prepare is what
    // keeps these reads inside the curve.
    const uint16_t* starts = m_starts.data();
    const bool wide = snippet_curve::Wide() && m_offsets.size() == size_t(columns);
    const int64_t blocked =
        wide ? int64_t(snippet_curve::RowBlocksWide<true>(curve, m_offsets.data(), size_t(columns), size_t(rows), data))
             : 0;
    data += blocked * columns;
    // The wide functions return how many rows or beams they have done; the plain loops finish the
    // rest, or do everything when wide is false.
    for (int64_t i = blocked; i < rows; ++i, data += columns) {
        int64_t b = wide ? int64_t(snippet_curve::MultiplyWide(curve + i, m_offsets.data(), size_t(columns), data)) : 0;
        for (; b < columns; ++b) data[b] *= curve[starts[b] + i];
    }
}

void CompensateSNTVG::ApplyFloat(float* data, const PingHeader& h, const std::vector<uint16_t>& starts) {
    _Prepare(h, starts);
    if (IsActive()) _Multiply(data, h.sample_count, h.beam_count);
}

void CompensateSNTVG::ApplyInteger(uint8_t* samples, int bytesPerSample, const PingHeader& h,
                                   const std::vector<uint16_t>& starts) {
    _Prepare(h, starts);
    if (IsActive()) _ApplyInteger(samples, bytesPerSample, h.sample_count, h.beam_count);
}

// Bathymetry ----------------------------------------------------------------------------------

void CompensateBTTVG::Recompute() {
    if (!m_enabled.load()) return;
    std::lock_guard<std::mutex> lock(m_lock);
    // An emptied curve differs in length from what the next Apply needs, so that call tries to
    // build it again.
    if (m_curve.size() >= 2 && !_BuildCurve(m_curve.size(), true)) m_curve.clear();
}

bool CompensateBTTVG::Apply(BathyPoints& bathy) {
    std::vector<BathyPoint>& points = bathy.points[0];
    if (points.empty()) return false;
    const float fs = bathy.header.sample_rate;
    if (!(std::isfinite(fs) && fs > 0.0f)) throw std::invalid_argument("TVG: bathymetry without a sample rate");
    uint32_t maxIndex = 0;
    for (const BathyPoint& p : points) maxIndex = std::max(maxIndex, p.sample);
    // The curve covers at least about one second: at a rate of 34000 and a highest index of 20000,
    // n is 34000, and with a sound velocity of 1500 end is 34000 * 1500 / 68000 = 750 m. Later
    // records with other low indices reuse it.
    const int64_t n = std::max<int64_t>(maxIndex, RateSamples(fs));
    if (n > kMaxTvgCurveLength) throw std::length_error("TVG: detection sample index out of range");
    const double end = double(n) * ping_math::SoundVelocity(bathy.header.sound_velocity) / (2.0 * fs);

    std::lock_guard<std::mutex> lock(m_lock);
    if (!(end == m_endRange.load() && int64_t(m_curve.size()) == n)) {
        m_rows.store(int32_t(n));
        // Detections have no columns; 2 is stored because _BuildCurve refuses fewer.
        m_columns.store(2);
        m_startRange.store(0.0);
        m_endRange.store(end);
        if (!_BuildCurve(size_t(n), true)) m_curve.clear();
    }
    if (!m_curve.empty()) {
        // The curve ends at the range of the largest index, so an index past it takes the last value.
        const size_t last = m_curve.size() - 1;
        for (BathyPoint& p : points) p.intensity *= m_curve[std::min<size_t>(p.sample, last)];
    }
    return true;
}

// Node ----------------------------------------------------------------------------------------

TVGNode::TVGNode() {
    // m_members owns the compensators, and the raw pointers only keep their types at hand. The
    // order of the add calls matters, because SetTVGParameters addresses m_snippetBS by its place
    // 8.
    auto add = [this](auto member) {
        auto* raw = member.get();
        m_members.push_back(std::move(member));
        return raw;
    };
    // Integer and float records have separate compensators, so each keeps the ranges and shape of
    // its own packets; sharing one would force rebuilds whenever packets of different shapes
    // alternate.
    m_scan = add(std::make_unique<CompensateWCTVG>());
    m_scan32f = add(std::make_unique<CompensateWCTVG>());
    m_sideScan = add(std::make_unique<CompensateWCTVG>());
    m_sideScan32f = add(std::make_unique<CompensateWCTVG>());
    m_mass16u = add(std::make_unique<CompensateSSTVG>());
    m_mass32f = add(std::make_unique<CompensateSSTVG>());
    m_snippet = add(std::make_unique<CompensateSNTVG>());
    m_snippet32f = add(std::make_unique<CompensateSNTVG>());
    m_snippetBS = add(std::make_unique<CompensateSNTVG>());
    m_bathy = add(std::make_unique<CompensateBTTVG>());
}

TVGNode::~TVGNode() = default;

void TVGNode::SetTVGParameters(bool enabled, float spreading, float absorption, float gain) {
    // Place 8, the backscatter compensator, does not follow the switch, the spreading or the gain
    // given here. It is enabled with spreading 40 and gain 0 and set anew only when the absorption
    // differs from its present one.
    for (size_t i = 0; i < m_members.size(); ++i)
        if (i != 8) m_members[i]->SetParameters(enabled, spreading, absorption, gain);
    if (absorption != m_snippetBS->GetAbsorption()) m_snippetBS->SetParameters(true, 40.0f, absorption, 0.0f);
}

namespace {
template <typename Scan>
void ApplyToScan(CompensateWCTVG& tvg, Scan& scan, const char* what) {
    PingHeader& h = scan.header.ping;
    const int bps = scan.StoredBytesPerSample();
    // The size check comes before the loops, which work on raw pointers and rely on the header's
    // counts.
    CheckedSampleCount(h.beam_count, h.sample_count, bps == 1 ? 1 : 2, scan.samples.size(), what);
    // The first range is that of sample t0, the last is the scan's maximum range. If either is not
    // finite, the former pair stays in force.
    tvg.ApplyInteger(scan.samples.data(), bps, h.beam_count, h.sample_count, TvgMetresPerSample(h) * h.t0,
                     scan.MaxRange());
    h.gain = tvg.HeaderGain();
}

template <typename Scan>
void ApplyToFloatScan(CompensateWCTVG& tvg, Scan& source, std::vector<float>& samples, const char* what) {
    PingHeader& h = source.header.ping;
    CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float), samples.size() * sizeof(float), what);
    tvg.ApplyFloat(samples.data(), h.beam_count, h.sample_count, TvgMetresPerSample(h) * h.t0, source.MaxRange());
    h.gain = tvg.HeaderGain();
}

void CheckPicture(const std::vector<float>* f, const std::vector<unsigned short>* u, int64_t w, int64_t h) {
    const size_t present = f ? f->size() * sizeof(float) : u->size() * sizeof(unsigned short);
    CheckedSampleCount(w, h, f ? sizeof(float) : sizeof(unsigned short), present, "sidescan picture");
}
}  // namespace

void TVGNode::_ProcessScan(const SCAN_PACKET& packet) {
    if (RunGuarded(s_log, "TVGNode::_ProcessScan", [&] { ApplyToScan(*m_scan, RecordOf(packet), "water-column scan"); }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessScan32f(const SCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "TVGNode::_ProcessScan32f", [&] {
            SonarScan32f& r = RecordOf(packet);
            SonarScan& source = TvgSourceOf(r.GetScan());
            PingHeader& h = source.header.ping;
            // A deferred record takes a row stage only if its shape agrees with the header, since
            // the stage gets one factor per header row; otherwise the sample buffer is multiplied
            // directly.
            if (!r.IsDeferred() || r.Rows() != size_t(h.sample_count) || r.Columns() != size_t(h.beam_count))
                return ApplyToFloatScan(*m_scan32f, source, r.GetSamples(), "float water-column scan");
            CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float), r.SampleCount() * sizeof(float),
                               "float water-column scan");
            m_scan32f->ApplyDeferred(r, h.beam_count, h.sample_count, TvgMetresPerSample(h) * h.t0, source.MaxRange());
            h.gain = m_scan32f->HeaderGain();
        }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    if (RunGuarded(s_log, "TVGNode::_ProcessSideScan", [&] { ApplyToScan(*m_sideScan, RecordOf(packet), "sidescan"); }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "TVGNode::_ProcessSideScan32f", [&] {
            SideScan32f& r = RecordOf(packet);
            ApplyToFloatScan(*m_sideScan32f, TvgSourceOf(r.GetScan()), r.samples, "float sidescan");
        }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet) {
    if (RunGuarded(s_log, "TVGNode::_ProcessMassSideScan16u", [&] {
            if (!packet || !packet->image) throw std::invalid_argument("sidescan picture without an image");
            CheckPicture(nullptr, packet->image.get(), packet->width, packet->height);
            m_mass16u->ApplyU16(packet->image->data(), packet->width, packet->height, packet->min_range,
                                packet->max_range);
        }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet) {
    if (RunGuarded(s_log, "TVGNode::_ProcessMassSideScan32f", [&] {
            if (!packet || !packet->image) throw std::invalid_argument("sidescan picture without an image");
            CheckPicture(packet->image.get(), nullptr, packet->width, packet->height);
            if (StagedSideScan32fPacket* staged = picture_stages::Staged(packet)) {
                using Stage = StagedSideScan32fPacket::Stage;
                // No stage is added when LineFactors returns false. swap passes the vector on
                // without another copy, and the next picture fills m_lineFactors again.
                if (m_mass32f->LineFactors(packet->width, packet->height, packet->min_range, packet->max_range,
                                           m_lineFactors))
                    staged->AddStage(Stage::kMultiplyLines).factors.swap(m_lineFactors);
                if (!picture_stages::OutputsRead(*this)) staged->Apply();
                return;
            }
            m_mass32f->ApplyFloat(packet->image->data(), packet->width, packet->height, packet->min_range,
                                  packet->max_range);
        }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    if (!m_snippet->IsEnabled()) return SendToOutputs(packet);
    // This test must come before the guarded block, because _Prepare throws for such a rate.
    if (packet && packet->GetData() && PassesWithoutRate(packet->GetData()->header.ping.sample_rate, "Snippets"))
        return SendToOutputs(packet);
    if (RunGuarded(s_log, "TVGNode::_ProcessSnippet", [&] {
            SnippetScan& s = RecordOf(packet);
            PingHeader& h = s.header.ping;
            const int bps = s.StoredBytesPerSample();
            CheckedSampleCount(h.beam_count, h.sample_count, bps == 1 ? 1 : 2, s.samples.size(), "snippets");
            m_snippet->ApplyInteger(s.samples.data(), bps, h, s.window_start);
            h.gain = m_snippet->HeaderGain();
        }))
        SendToOutputs(packet);
}

namespace {
template <typename Packet>
bool FloatSnippetWithoutRate(const Packet& packet, const char* what) {
    return packet && packet->GetData() && packet->GetData()->GetScan() &&
           PassesWithoutRate(packet->GetData()->GetScan()->header.ping.sample_rate, what);
}

template <typename Record>
void ApplyToFloatSnippet(CompensateSNTVG& tvg, Record& r, const char* what) {
    SnippetScan& source = TvgSourceOf(r.GetScan());
    PingHeader& h = source.header.ping;
    CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float), r.samples.size() * sizeof(float), what);
    tvg.ApplyFloat(r.samples.data(), h, source.window_start);
    h.gain = tvg.HeaderGain();
}
}  // namespace

void TVGNode::_ProcessSnippet32f(const SNIPPET32F_PACKET& packet) {
    if (!m_snippet32f->IsEnabled()) return SendToOutputs(packet);
    if (FloatSnippetWithoutRate(packet, "Float snippets")) return SendToOutputs(packet);
    if (RunGuarded(s_log, "TVGNode::_ProcessSnippet32f",
                   [&] { ApplyToFloatSnippet(*m_snippet32f, RecordOf(packet), "float snippets"); }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessSnippetBS(const SNIPPETBS_PACKET& packet) {
    if (!m_snippetBS->IsEnabled()) return SendToOutputs(packet);
    if (FloatSnippetWithoutRate(packet, "Backscatter snippets")) return SendToOutputs(packet);
    if (RunGuarded(s_log, "TVGNode::_ProcessSnippetBS",
                   [&] { ApplyToFloatSnippet(*m_snippetBS, RecordOf(packet), "backscatter snippets"); }))
        SendToOutputs(packet);
}

void TVGNode::_ProcessBathy(const BATHY_PACKET& packet) {
    if (!m_bathy->IsEnabled()) return SendToOutputs(packet);
    // RunGuarded's result tells whether the block succeeded, and forward whether the record may go
    // on: detections without a sample rate go on unchanged, while a record without detections is
    // dropped with a warning.
    bool forward = false;
    if (!RunGuarded(s_log, "TVGNode::_ProcessBathy", [&] {
            BathyPoints& bathy = RecordOf(packet);
            if (!bathy.points[0].empty() && PassesWithoutRate(bathy.header.sample_rate, "Bathymetry")) {
                forward = true;
                return;
            }
            forward = m_bathy->Apply(bathy);
            if (forward)
                bathy.header.head_value = m_bathy->HeaderGain();
            else if (s_log.isPriorityEnabled(log4cpp::Priority::WARN))
                s_log.warn("Bathy contains no DPs");
        }))
        return;
    if (forward) SendToOutputs(packet);
}
