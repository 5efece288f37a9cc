/*
 * Turns the integer samples of water-column, sidescan and snippet records into floats and passes
 * them on in packets that the node owns. Each handler does its work inside RunGuarded and sends
 * only when that returns true, so a record that fails a check produces no output. The float record
 * is given the incoming record's shared pointer along with the floats, so both refer to one
 * header. The 7k node handles two kinds differently: scans pass on only their shape for a later
 * conversion, and snippets are converted a second time into a backscatter record with its own copy
 * of the integers.
 */
#include "nodes/ConvertTo32f.h"

#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/NodeSupport.h"
#include "nodes/SampleKernels.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& ConvertTo32f::s_log = log4cpp::Category::getInstance("ConvertTo32f");

namespace {
// Converts count samples of a buffer: one byte per sample as 8-bit, complex samples (an (I, Q)
// pair of 16-bit integers) as their magnitude, truncated as the decoder stores complex water
// column, any other width as 16-bit.
std::vector<float> Convert(std::vector<float>&& out, const std::vector<uint8_t>& samples, int beams, int count,
                           int bytesPerSample, const char* what, bool complex = false) {
    const size_t width = complex ? 4 : bytesPerSample == 1 ? 1 : 2;
    // n governs both the resize and the reads below, so the check against the bytes present has to
    // come first.
    const size_t n = CheckedSampleCount(beams, count, width, samples.size(), what);
    out.resize(n);
    if (width == 1) {
        kernels::U8ToFloat(samples.data(), n, out.data());
    } else if (width == 4) {
        const uint8_t* src = samples.data();
        for (size_t i = 0; i < n; ++i) {
            int16_t re, im;
            std::memcpy(&re, src + 4 * i, 2);
            std::memcpy(&im, src + 4 * i + 2, 2);
            // The squares are summed in double because (-32768, -32768) gives 2147483648, one more
            // than a 32-bit int holds. The pair (3, 4) becomes 5, and (1, 1) becomes 1 because
            // 1.41 loses its fraction.
            out[i] = float(std::trunc(std::sqrt(double(re) * re + double(im) * im)));
        }
    } else {
        kernels::U16ToFloat(reinterpret_cast<const uint16_t*>(samples.data()), n, out.data());
    }
    // out is a named rvalue reference, which a plain return would copy before C++20; the move
    // hands the buffer on instead.
    return std::move(out);
}
}  // namespace

ConvertTo32f::ConvertTo32f()
    : m_scan32f(std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>())),
      m_sideScan32f(std::make_shared<SideScan32fPacket>(std::make_shared<SideScan32f>())),
      m_snippet32f(std::make_shared<SnippetScan32fPacket>(std::make_shared<SnippetScan32f>())) {}

void ConvertTo32f::_ProcessScan(const SCAN_PACKET& packet) {
    if (!RunGuarded(s_log, "ConvertTo32f::_ProcessScan", [&] {
            RecordOf(packet);
            const std::shared_ptr<SonarScan>& scan = packet->GetData();
            const PingHeader& h = scan->header.ping;
            SonarScan32f& own = *m_scan32f->GetData();
            // The float buffer goes round: taken from the node's own record, resized and filled by
            // Convert, then given back by Set.
            std::vector<float> floats = Convert(own.TakeSamples(), scan->samples, h.beam_count, h.sample_count,
                                                scan->StoredBytesPerSample(), "water-column scan");
            own.Set(scan, std::move(floats));
        }))
        return;
    SendToOutputs(m_scan32f);
}

void ConvertTo32f::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    if (!RunGuarded(s_log, "ConvertTo32f::_ProcessSideScan", [&] {
            RecordOf(packet);
            const std::shared_ptr<SideScan>& scan = packet->GetData();
            const PingHeader& h = scan->header.ping;
            SideScan32f& own = *m_sideScan32f->GetData();
            // Sidescan records keep format 35 as (I, Q) pairs.
            const bool complex = h.sample_format == 35 && scan->StoredBytesPerSample() == 4;
            std::vector<float> floats = Convert(own.TakeSamples(), scan->samples, h.beam_count, h.sample_count,
                                                scan->StoredBytesPerSample(), "sidescan", complex);
            own.Set(scan, std::move(floats));
        }))
        return;
    SendToOutputs(m_sideScan32f);
}

// Returns the result instead of sending, because the 7k node has a second packet to fill before
// either may leave.
bool ConvertTo32f::_FillSnippet(const SNIPPET_PACKET& packet) {
    return RunGuarded(s_log, "ConvertTo32f::_ProcessSnippet", [&] {
        RecordOf(packet);
        const std::shared_ptr<SnippetScan>& scan = packet->GetData();
        const PingHeader& h = scan->header.ping;
        SnippetScan32f& own = *m_snippet32f->GetData();
        std::vector<float> floats = Convert(own.TakeSamples(), scan->samples, h.beam_count, h.sample_count,
                                            scan->StoredBytesPerSample(), "snippets");
        own.Set(scan, std::move(floats));
    });
}

void ConvertTo32f::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    if (_FillSnippet(packet)) SendToOutputs(m_snippet32f);
}

S7kConvertTo32f::S7kConvertTo32f()
    : m_snippetBS(std::make_shared<SnippetScanBSPacket>(std::make_shared<SnippetScanBS>())) {}

void S7kConvertTo32f::_ProcessScan(const SCAN_PACKET& packet) {
    if (!RunGuarded(s_log, "S7kConvertTo32f::_ProcessScan", [&] {
            RecordOf(packet);
            const std::shared_ptr<SonarScan>& scan = packet->GetData();
            const PingHeader& h = scan->header.ping;
            const int width = scan->StoredBytesPerSample() == 1 ? 1 : 2;
            // The count is not needed, only the check: Defer does no conversion here, so a record
            // of the wrong size has to be refused now, while the guard can still stop the packet.
            CheckedSampleCount(h.beam_count, h.sample_count, size_t(width), scan->samples.size(), "water-column scan");
            m_scan32f->GetData()->Defer(scan, size_t(h.sample_count), size_t(h.beam_count), width);
        }))
        return;
    SendToOutputs(m_scan32f);
}

void S7kConvertTo32f::_ProcessSnippet(const SNIPPET_PACKET& packet) {
    if (!_FillSnippet(packet)) return;
    if (!RunGuarded(s_log, "S7kConvertTo32f::_ProcessSnippet", [&] {
            const SnippetScan32f& source = *m_snippet32f->GetData();
            SnippetScanBS& bs = *m_snippetBS->GetData();
            // The copy goes into the last ping's buffers when nothing else holds them any more.
            if (bs.scan && bs.scan.use_count() == 1)
                *bs.scan = *source.GetScan();
            else
                bs.scan = std::make_shared<SnippetScan>(*source.GetScan());
            // The floats again from the copy's integers: half the bytes read of copying the floats.
            const SnippetScan& scan = *bs.scan;
            bs.samples = Convert(std::move(bs.samples), scan.samples, scan.header.ping.beam_count,
                                 scan.header.ping.sample_count, scan.StoredBytesPerSample(), "snippets");
        }))
        return;
    // Both packets are complete before the first one leaves, and a failure in the second guard
    // holds back the float packet too. The order also protects the gain: GainCompensation sets the
    // gain in the float record's source header to 1, while the backscatter copy, made earlier,
    // still carries the ping's own gain.
    SendToOutputs(m_snippet32f);
    SendToOutputs(m_snippetBS);
}
