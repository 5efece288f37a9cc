/*
 * Divides samples by the header's fixed gain and, where the mode asks for it, by a gain ramp that
 * varies with the sample number. A handler checks the record's size, updates the
 * GainCompensationTable for that kind of record, has it divide the samples and sends the same
 * packet on; if anything throws, the packet is not sent. The table has to be updated before a
 * division that uses it, as the division relies on the curve and layout of the last update. The
 * short overrides at the end select the packet kinds and the mode of each node.
 */
#include "nodes/GainCompensation.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/SampleKernels.h"
#include "nodes/SnippetCurve.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& GainCompensation::s_log = log4cpp::Category::getInstance("GainCompensationNode");

namespace {
// Longest curve a header may ask for (sample counts and rates are read from the head).
constexpr int64_t kMaxCurveLength = int64_t(1) << 24;

size_t SampleCount(const PingHeader& h, size_t bytesPerSample, size_t bytesPresent, const char* what) {
    return CheckedSampleCount(h.beam_count, h.sample_count, bytesPerSample == 1 ? 1 : 2, bytesPresent, what);
}

// Passes sizes in bytes, as CheckedSampleCount takes a sample width and the bytes present.
size_t FloatCount(const PingHeader& h, const std::vector<float>& floats, const char* what) {
    return CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float), floats.size() * sizeof(float), what);
}

// Gain and ramp are in the header of the integer record behind the float one. Without that record
// there is nothing to divide by, and the throw keeps the packet from being sent.
template <typename Record>
Record& GainSourceOf(const std::shared_ptr<Record>& source) {
    if (!source) throw std::invalid_argument("float record without its source record");
    return *source;
}
}  // namespace

// Table ------------------------------------------------------------------------------------------

void GainCompensationTable::_BuildCurve() {
    // The fields are loaded into locals once, so the comparison with the kept span and the filling
    // below work on the same values. A negative length counts as an empty curve.
    const int64_t L = std::max<int64_t>(m_length.load(), 0);
    const int64_t s0 = m_firstSample.load();
    const int64_t t1 = m_rampStart.load(), t2 = m_rampEnd.load();
    const float g1 = m_rampStartGain.load(), g2 = m_rampEndGain.load();
    // The factor of sample s depends on s and the ramp alone: kept over the samples asked for so
    // far, each record's curve is a slice of it (records whose length or first sample moves).
    const bool sameRamp = m_span.t1 == t1 && m_span.t2 == t2 && m_span.g1 == g1 && m_span.g2 == g2 &&
                          !m_span.factors.empty();
    const int64_t spanEnd = m_span.first + int64_t(m_span.factors.size());
    // Factors are computed only if the ramp changed or the record reaches outside the span;
    // otherwise the curve is just copied out of it.
    if (!(sameRamp && s0 >= m_span.first && s0 + L <= spanEnd)) {
        int64_t lo = s0, hi = s0 + L;
        if (sameRamp) {
            // Widens the span to cover the old and the new samples: with 0 to 1000 kept, a record
            // of 1000 samples from 200 on extends it to 0 to 1200, and both records then fit.
            lo = std::min(lo, m_span.first);
            hi = std::max(hi, spanEnd);
            // Far apart: the record's own samples only.
            if (hi - lo > std::max<int64_t>(4 * L, 1 << 16)) lo = s0, hi = s0 + L;
        }
        m_span.t1 = t1, m_span.t2 = t2, m_span.g1 = g1, m_span.g2 = g2;
        m_span.first = lo;
        m_span.factors.resize(size_t(hi - lo));
        // Before the ramp g1, from its end g2 (also where the end lies before the start), between
        // them the straight line.
        const float slope = t2 != t1 ? (g2 - g1) / float(t2 - t1) : 0.0f;
        for (int64_t s = lo; s < hi; ++s) {
            // The end is tested first, so the slope is used only for t1 <= s < t2. With a ramp
            // from 0 at sample 100 to 20 at sample 200, sample 150 gets 10.
            const float v = s >= t2 ? g2 : s < t1 ? g1 : float(s - t1) * slope + g1;
            // Decibels to an amplitude factor: 20 becomes 10, and 10 becomes about 3.16.
            m_span.factors[size_t(s - lo)] = std::pow(10.0f, v / 20.0f);
        }
    }
    const float* from = m_span.factors.data() + (s0 - m_span.first);
    m_curve.assign(from, from + L);
    // The snippet table remembers this number to tell whether it was made from the present curve.
    ++m_builds;
}

// An unchanged header costs only the comparisons. m_rowsOnly is part of the test because after a
// snippet update the curve and table are laid out for windows, not for the rows of a scan.
void GainCompensationTable::UpdateForScan(const PingHeader& h) {
    if (h.beam_count == m_beams.load() && h.sample_count == m_length.load() && h.t0 == m_firstSample.load() &&
        h.vga_start_sample == m_rampStart.load() && h.vga_start_gain == m_rampStartGain.load() &&
        h.vga_end_sample == m_rampEnd.load() && h.vga_end_gain == m_rampEndGain.load() && m_rowsOnly)
        return;
    // Tested before any member changes, so a refused header leaves the previous table intact. The
    // product is formed in 64 bits and may reach 4 * 2^24 = 67108864 samples.
    if (h.beam_count < 0 || h.sample_count < 0 || int64_t(h.beam_count) * h.sample_count > kMaxCurveLength * 4)
        throw std::length_error("gain table: bad record size");
    m_beams = h.beam_count;
    m_length = h.sample_count;
    m_firstSample = h.t0;
    m_rampStart = h.vga_start_sample;
    m_rampStartGain = h.vga_start_gain;
    m_rampEnd = h.vga_end_sample;
    m_rampEndGain = h.vga_end_gain;
    _BuildCurve();
    // Every beam of a sample row has the same factor: the curve is the table, one value per row.
    m_table.clear();
    m_rowsOnly = true;
}

// Each beam's window begins at its own sample, so the table needs a value per beam and row: row i
// of beam b is curve[starts[b] + i]. With starts of 100 and 300, row 10 holds curve[110] and
// curve[310].
void GainCompensationTable::UpdateForSnippet(const PingHeader& h, const std::vector<uint16_t>& starts) {
    const int64_t B = h.beam_count, N = h.sample_count;
    if (B < 0 || N < 0 || size_t(B) != starts.size())
        throw std::length_error("gain table: snippet window starts do not match the beam count");
    int64_t minStart = 0, maxStart = 0;
    if (!starts.empty()) {
        const auto mm = std::minmax_element(starts.begin(), starts.end());
        minStart = *mm.first;
        maxStart = *mm.second;
    }
    const float fs = h.sample_rate;
    // With a usable rate the curve covers at least one second of samples, so windows that move
    // within that second need no new curve.
    const int64_t rateSamples = (std::isfinite(fs) && fs > 0.0f) ? int64_t(fs) : 0;
    // Long enough for every window, whatever the spread of the starts.
    const int64_t length = std::max({maxStart + N - minStart, rateSamples, maxStart + N});
    if (length > kMaxCurveLength) throw std::length_error("gain table: snippet curve too long");
    // A curve longer than needed still serves, because the windows index it from sample 0; only
    // another ramp or a window beyond its end calls for a rebuild.
    if (!(h.vga_start_sample == m_rampStart.load() && h.vga_start_gain == m_rampStartGain.load() &&
          h.vga_end_sample == m_rampEnd.load() && h.vga_end_gain == m_rampEndGain.load() &&
          m_length.load() >= length && !m_curve.empty())) {
        m_rampStart = h.vga_start_sample;
        m_rampStartGain = h.vga_start_gain;
        m_rampEnd = h.vga_end_sample;
        m_rampEndGain = h.vga_end_gain;
        m_length = int32_t(length);
        m_firstSample = 0;
        _BuildCurve();
    }
    m_beams = int32_t(B);
    // Read before the flag is overwritten, so that the reuse test below knows what the last update
    // left behind.
    const bool wasSnippetTable = !m_rowsOnly;
    m_rowsOnly = false;
    // The float and backscatter snippets of a ping, and pings whose windows stay, ask for the
    // table just built.
    if (wasSnippetTable && m_tableBuild == m_builds && m_tableRows == N && m_tableStarts == starts &&
        m_table.size() == size_t(B * N))
        return;
    m_table.resize(size_t(B * N));
    // Row by row: the table is written in order, each beam reading its curve from its start.
    const bool wide = snippet_curve::Wide();
    if (wide) snippet_curve::Offsets(starts, m_offsets);
    const float* curve = m_curve.data();
    const int64_t blocked =
        wide ? int64_t(snippet_curve::RowBlocksWide<false>(curve, m_offsets.data(), size_t(B), size_t(N), m_table.data()))
             : 0;
    // The remaining rows start here. The wide kernels report how many rows, and then how many
    // beams of a row, they have written; the scalar loop completes each row and does all the work
    // when wide is false.
    float* out = m_table.data() + blocked * B;
    for (int64_t i = blocked; i < N; ++i, out += B) {
        int64_t b = wide ? int64_t(snippet_curve::CopyWide(curve + i, m_offsets.data(), size_t(B), out)) : 0;
        for (; b < B; ++b) out[b] = curve[starts[size_t(b)] + i];
    }
    // Stored after the table is filled, as these are the values the reuse test compares on the
    // next call.
    m_tableStarts.assign(starts.begin(), starts.end());
    m_tableRows = N;
    m_tableBuild = m_builds;
}

void GainCompensationTable::_CheckTable(size_t n, bool useTable) const {
    if (!useTable) return;
    // A row table holds one value per row, so it stands for beams * rows samples: 256 beams and a
    // curve of 1000 match a record of 256000 samples.
    const size_t expected = m_rowsOnly ? size_t(std::max(m_beams.load(), 0)) * m_curve.size() : m_table.size();
    if (expected != n) throw std::logic_error("gain table does not match the record");
}

// at and k count samples. For a row table both have to be whole multiples of the beam count,
// because the divisions by B turn them into a first row and a number of rows.
void GainCompensationTable::_DivideBlock(float* data, size_t at, size_t k, float gain, bool useTable) const {
    if (useTable && m_rowsOnly) {
        const size_t B = size_t(std::max(m_beams.load(), 1));
        kernels::DivideRows(data, gain, m_curve.data() + at / B, k / B, B);
    } else if (useTable) {
        kernels::DivideByConstantAndTable(data, gain, m_table.data() + at, k);
    } else {
        kernels::DivideByConstant(data, gain, k);
    }
}

void GainCompensationTable::Divide(float* data, size_t n, float gain, bool useTable) {
    // A gain of 0 leaves the samples untouched, ramp included, since dividing by it would give
    // infinities or NaN. The other two divide methods do the same.
    if (gain == 0.0f) return;
    _CheckTable(n, useTable);
    _DivideBlock(data, 0, n, gain, useTable);
}

// Leaves the samples alone and adds a stage with one divisor per row, to be applied when the
// record is converted. A snippet table differs from beam to beam and cannot be expressed that way,
// so in that case the samples are fetched and divided at once.
void GainCompensationTable::DivideDeferred(SonarScan32f& record, size_t n, float gain, bool useTable) {
    if (gain == 0.0f) return;
    _CheckTable(n, useTable);
    if (n == 0) return;
    if (useTable && !m_rowsOnly) return _DivideBlock(record.GetSamples().data(), 0, n, gain, useTable);
    // Row r is divided by gain × curve[r] (the product rounded to float first), or by gain alone.
    float* d = record.AddRowStage(true).values.data();
    const size_t rows = record.Rows();
    if (useTable)
        for (size_t r = 0; r < rows; ++r) d[r] = gain * m_curve[r];
    else
        std::fill(d, d + rows, gain);
}

void GainCompensationTable::DivideInteger(uint8_t* samples, size_t n, int bytesPerSample, float gain, bool useTable) {
    if (gain == 0.0f) return;
    // The table is checked against the record before any sample changes.
    _CheckTable(n, useTable);
    // In blocks (of whole rows for a row table) small enough for the floats to stay in the
    // first-level cache between the conversion, the division and the conversion back.
    constexpr size_t kBlockSamples = 4096;
    const size_t rowLength = useTable && m_rowsOnly ? size_t(std::max(m_beams.load(), 1)) : 1;
    // Whole rows, as _DivideBlock requires: 300 beams give 13 rows or 3900 samples, and 5000 beams
    // still give one full row. m_work grows to that block length at most.
    const size_t block = std::max<size_t>(1, kBlockSamples / rowLength) * rowLength;
    m_work.resize(std::min(n, block));
    const size_t bps = bytesPerSample == 1 ? 1 : 2;
    for (size_t at = 0; at < n; at += block) {
        const size_t k = std::min(block, n - at);
        // Input and output are the same bytes. This works because a block is read completely into
        // m_work before any of it is written back.
        uint8_t* const in = samples + at * bps;
        if (bps == 1)
            kernels::U8ToFloat(in, k, m_work.data());
        else
            kernels::U16ToFloat(reinterpret_cast<const uint16_t*>(in), k, m_work.data());
        _DivideBlock(m_work.data(), at, k, gain, useTable);
        if (bps == 1)
            kernels::FloatToU8(m_work.data(), k, in);
        else
            kernels::FloatToU16(m_work.data(), k, reinterpret_cast<uint16_t*>(in));
    }
}

// Node -------------------------------------------------------------------------------------------

GainCompensation::GainCompensation() = default;

void GainCompensation::_ProcessBathy(const BATHY_PACKET& packet) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessBathy", [&] {
            BathyPoints& bathy = RecordOf(packet);
            const float gain = bathy.header.head_value;
            // Set after the gain has been read, so that a later node dividing by head_value
            // changes nothing. A gain of 0 becomes 1 as well, with the intensities left as they
            // were.
            bathy.header.head_value = 1.0f;
            if (gain != 0.0f)
                for (BathyPoint& p : bathy.points[0]) p.intensity /= gain;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateScan(const SCAN_PACKET& packet, Mode mode) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessScan", [&] {
            SonarScan& scan = RecordOf(packet);
            PingHeader& h = scan.header.ping;
            const int bps = scan.StoredBytesPerSample();
            const size_t n = SampleCount(h, size_t(bps), scan.samples.size(), "water-column scan");
            // Full always applies the ramp, EnabledDependent only while m_enabled is set, and any
            // other mode divides by the fixed gain alone. The switch is read once, so the table
            // update, the division and the header agree within a packet.
            const bool full = mode == Mode::Full || (mode == Mode::EnabledDependent && m_enabled.load());
            if (full) m_scanTable.UpdateForScan(h);
            m_scanTable.DivideInteger(scan.samples.data(), n, bps, h.gain, full);
            // Must follow the division, which still needs the gain. When the ramp was applied, or
            // in FixedGainOnly mode, the header keeps its value.
            if (mode == Mode::EnabledDependent && !full) h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateScan32f(const SCAN32F_PACKET& packet, Mode mode) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessScan32f", [&] {
            SonarScan32f& record = RecordOf(packet);
            PingHeader& h = GainSourceOf(record.GetScan()).header.ping;
            // Asks the record for its count instead of its floats, so the check itself does not
            // force a deferred record to be converted.
            const size_t n = CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float),
                                                record.SampleCount() * sizeof(float), "float water-column scan");
            const bool full = mode == Mode::Full || (mode == Mode::EnabledDependent && m_enabled.load());
            if (full) m_scan32fTable.UpdateForScan(h);
            // A row stage fits only if the record's rows and columns are the header's samples and
            // beams; any other record is divided directly through its floats.
            if (record.IsDeferred() && record.Rows() == size_t(h.sample_count) && record.Columns() == size_t(h.beam_count))
                m_scan32fTable.DivideDeferred(record, n, h.gain, full);
            else
                m_scan32fTable.Divide(record.GetSamples().data(), n, h.gain, full);
            if (mode == Mode::EnabledDependent && !full) h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateSideScan(const SIDESCAN_PACKET& packet) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessSideScan", [&] {
            SideScan& scan = RecordOf(packet);
            PingHeader& h = scan.header.ping;
            const int bps = scan.StoredBytesPerSample();
            const size_t n = SampleCount(h, size_t(bps), scan.samples.size(), "sidescan");
            // Sidescan has no mode argument: the ramp depends on m_enabled alone.
            const bool full = m_enabled.load();
            if (full) m_sideScanTable.UpdateForScan(h);
            m_sideScanTable.DivideInteger(scan.samples.data(), n, bps, h.gain, full);
            if (!full) h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateSideScan32f(const SIDESCAN32F_PACKET& packet) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessSideScan32f", [&] {
            SideScan32f& record = RecordOf(packet);
            PingHeader& h = GainSourceOf(record.GetScan()).header.ping;
            const size_t n = FloatCount(h, record.samples, "float sidescan");
            const bool full = m_enabled.load();
            // Float and integer sidescan have separate tables, so a stream carrying both with
            // different headers does not rebuild one table for every packet.
            if (full) m_sideScan32fTable.UpdateForScan(h);
            m_sideScan32fTable.Divide(record.samples.data(), n, h.gain, full);
            if (!full) h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateSnippet(const SNIPPET_PACKET& packet) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessSnippet", [&] {
            SnippetScan& scan = RecordOf(packet);
            PingHeader& h = scan.header.ping;
            const int bps = scan.StoredBytesPerSample();
            const size_t n = SampleCount(h, size_t(bps), scan.samples.size(), "snippets");
            // Snippets get the ramp whatever m_enabled says, and their header gain is set to 1
            // every time.
            m_snippetTable.UpdateForSnippet(h, scan.window_start);
            m_snippetTable.DivideInteger(scan.samples.data(), n, bps, h.gain, true);
            h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateSnippet32f(const SNIPPET32F_PACKET& packet) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessSnippet32f", [&] {
            SnippetScan32f& record = RecordOf(packet);
            SnippetScan& source = GainSourceOf(record.GetScan());
            PingHeader& h = source.header.ping;
            const size_t n = FloatCount(h, record.samples, "float snippets");
            m_snippetTable.UpdateForSnippet(h, source.window_start);
            m_snippetTable.Divide(record.samples.data(), n, h.gain, true);
            // This writes to the header of the source record, so everyone else holding that record
            // sees the gain of 1 too.
            h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void GainCompensation::_CompensateSnippetBS(const SNIPPETBS_PACKET& packet) {
    if (!RunGuarded(s_log, "GainCompensation::_ProcessSnippetBS", [&] {
            SnippetScanBS& record = RecordOf(packet);
            SnippetScan& source = GainSourceOf(record.GetScan());
            PingHeader& h = source.header.ping;
            const size_t n = FloatCount(h, record.samples, "backscatter snippets");
            // The backscatter record of a ping has the same ramp and window starts as its float
            // record, so the shared table is normally found ready and not filled again.
            m_snippetTable.UpdateForSnippet(h, source.window_start);
            m_snippetTable.Divide(record.samples.data(), n, h.gain, true);
            h.gain = 1.0f;
        }))
        return;
    SendToOutputs(packet);
}

void DisplayGain::_ProcessScan(const SCAN_PACKET& p) { _CompensateScan(p, Mode::EnabledDependent); }
void DisplayGain::_ProcessScan32f(const SCAN32F_PACKET& p) { _CompensateScan32f(p, Mode::EnabledDependent); }
void DisplayGain::_ProcessSideScan(const SIDESCAN_PACKET& p) { _CompensateSideScan(p); }
void DisplayGain::_ProcessSideScan32f(const SIDESCAN32F_PACKET& p) { _CompensateSideScan32f(p); }

// The ramp is never applied here, so neither table is updated and m_enabled has no influence.
void MotionGain::_ProcessScan(const SCAN_PACKET& p) { _CompensateScan(p, Mode::FixedGainOnly); }
void MotionGain::_ProcessScan32f(const SCAN32F_PACKET& p) { _CompensateScan32f(p, Mode::FixedGainOnly); }

void S7KGain::_ProcessScan(const SCAN_PACKET& p) { _CompensateScan(p, Mode::EnabledDependent); }
void S7KGain::_ProcessScan32f(const SCAN32F_PACKET& p) { _CompensateScan32f(p, Mode::EnabledDependent); }
void S7KGain::_ProcessSideScan(const SIDESCAN_PACKET& p) { _CompensateSideScan(p); }
void S7KGain::_ProcessSideScan32f(const SIDESCAN32F_PACKET& p) { _CompensateSideScan32f(p); }
// All three snippet kinds go through one table, unlike the scan and sidescan kinds above.
void S7KGain::_ProcessSnippet(const SNIPPET_PACKET& p) { _CompensateSnippet(p); }
void S7KGain::_ProcessSnippet32f(const SNIPPET32F_PACKET& p) { _CompensateSnippet32f(p); }
void S7KGain::_ProcessSnippetBS(const SNIPPETBS_PACKET& p) { _CompensateSnippetBS(p); }
