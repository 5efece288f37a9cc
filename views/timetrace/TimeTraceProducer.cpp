/*
 * Cuts one beam out of each ping and emits it as a trace. ProcessScanEntry keeps a copy of the
 * latest ping, so that EnableTimeTrace can publish it again without waiting for a new one. While
 * no channel is selected, empty records that carry the beam count are emitted.
 */
#include "views/timetrace/TimeTraceProducer.h"

#include "model/SonarScan.h"

#include <cstring>

namespace {
// The registration lets the shared pointer travel through queued signal connections; only the
// initializer's side effect matters.
[[maybe_unused]] const int kMetaType = qRegisterMetaType<std::shared_ptr<TimeTraceData>>("std::shared_ptr<TimeTraceData>");

std::shared_ptr<TimeTraceData> Empty(int channel, int beams) {
    auto d = std::make_shared<TimeTraceData>();
    d->channel = channel;
    d->beamCount = beams;
    return d;
}
}  // namespace

TimeTraceProducer::TimeTraceProducer() = default;

void TimeTraceProducer::ProcessScanEntry(const SCAN_PACKET& scan) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *_GetOwnScan()->GetData() = *scan->GetData();
    }
    _ProcessScan(scan);
}

void TimeTraceProducer::EnableTimeTrace(bool on) {
    if (!on) {
        SetSelectedChannel(-1);
        return;
    }
    // The lock is held through the emit, so a directly connected slot must not call
    // ProcessScanEntry or EnableTimeTrace(true) on this object.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!_GetOwnScan()->GetData()->samples.empty()) _ProcessScan(_GetOwnScan());
}

std::shared_ptr<TimeTraceData> TimeTraceProducer::MakeTrace(const SonarScan& scan, int channel) {
    const PingHeader& h = scan.header.ping;
    const int beams = h.beam_count;
    if (channel < 0 || channel >= beams || h.sample_count < 0) return Empty(channel, beams);
    const int b = scan.BytesPerSample();
    const uint64_t n = uint64_t(h.sample_count);
    if (b == 1 || b == 2) {
        // Computed in 64 bits so that large header counts do not overflow: 1000 samples of 256
        // beams at 2 bytes need 512000 bytes.
        const uint64_t need = n * uint64_t(beams) * uint64_t(b);
        if (need > scan.samples.size()) return Empty(channel, beams);
    }
    auto d = std::make_shared<TimeTraceData>();
    if (b == 1 || b == 2) {
        d->samples.reserve(int(n));
        const uint8_t* data = scan.samples.data();
        for (uint64_t i = 0; i < n; ++i) {
            // Samples of all beams lie side by side for each range step. With 256 beams, channel 3
            // at step 2 is element 515, byte 1030 for 16-bit data.
            const uint64_t at = uint64_t(channel) + i * uint64_t(beams);
            if (b == 1) {
                d->samples.append(int(data[at]));
            } else {
                uint16_t v;
                std::memcpy(&v, data + at * 2, 2);
                d->samples.append(int(v));
            }
        }
    }
    // Metres per sample. With m = 0.01, t0 = 100 and 1000 samples, the trace runs from 1 m to 11
    // m.
    const double m = ping_math::SoundVelocity(h.sound_velocity) /
                     (ping_math::RangeDivisor(h.test_point) * double(h.sample_rate));
    d->startRange = double(h.t0) * m;
    d->stopRange = double(h.t0) * m + double(n) * m;
    d->bitsPerSample = 8 * b;
    d->channel = channel;
    d->beamCount = beams;
    d->windowFirstBeam = scan.GetBeamRange().first;
    d->windowEndBeam = scan.GetBeamRange().second;
    return d;
}

void TimeTraceProducer::_ProcessScan(const SCAN_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const SonarScan& scan = *packet->GetData();
    m_lastBeamCount = scan.header.ping.beam_count;
    const int channel = m_channel.load();
    std::shared_ptr<TimeTraceData> d =
        channel < 0 ? Empty(channel, m_lastBeamCount.load()) : MakeTrace(scan, channel);
    emit TimeTraceReady(d);
}

#include "moc_TimeTraceProducer.cpp"
