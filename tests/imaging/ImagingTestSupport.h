#pragma once
// Fixtures of the imaging tests: setups, polar scans with known content and a collecting node.

#include "model/ProcessPacketNodeBase.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace imaging_test {

constexpr double kPi = 3.141592653589793;

// Bathymetry-mode setup with the sector right..left degrees and the gate start..stop metres.
inline std::shared_ptr<SonarSetup> SectorSetup(double right, double left, double start, double stop) {
    auto s = std::make_shared<SonarSetup>();
    SonarSetupData& d = s->GetSetupData();
    d.mode = 1;
    d.start_angle = float(right);
    d.end_angle = float(left);
    d.start_scan = start;
    d.stop_scan = stop;
    d.gui_gate_mode = 0;
    d.tilt_angle = 0.0f;
    return s;
}

// Scan of the gate start..stop at 0.1 m per sample (1500 m/s, 7.5 kHz) with beams evenly from
// right to left degrees; sample (s, b) = value(s, b).
template <typename F>
std::shared_ptr<SonarScan> Scan(int beams, double start, double stop, double right, double left, int bytes,
                                F value) {
    auto scan = std::make_shared<SonarScan>();
    PingHeader& h = scan->header.ping;
    h.sound_velocity = 1500.0f;
    h.sample_rate = 7500.0f;
    h.beam_count = beams;
    h.sample_count = int32_t(std::lround((stop - start) * 10.0));
    h.t0 = int32_t(std::lround(start * 10.0));
    h.sample_format = bytes == 1 ? 0 : bytes == 2 ? 2 : 4;
    h.gain = 1.0f;
    scan->samples.assign(size_t(beams) * size_t(h.sample_count) * size_t(bytes), 0);
    for (int s = 0; s < h.sample_count; ++s)
        for (int b = 0; b < beams; ++b) {
            const uint32_t v = uint32_t(value(s, b));
            std::memcpy(scan->samples.data() + (size_t(s) * size_t(beams) + size_t(b)) * size_t(bytes), &v,
                        size_t(std::min(bytes, 4)));
        }
    scan->beam_angles.resize(size_t(beams));
    for (int b = 0; b < beams; ++b)
        scan->beam_angles[size_t(b)] =
            float(((right + (left - right) * b / std::max(1, beams - 1)) - 90.0) * kPi / 180.0);
    return scan;
}

inline uint32_t Sample(const SonarScan& scan, int col, int row) {
    const int w = scan.header.ping.beam_count, bytes = scan.StoredBytesPerSample();
    uint32_t v = 0;
    std::memcpy(&v, scan.samples.data() + (size_t(row) * size_t(w) + size_t(col)) * size_t(bytes),
                size_t(std::min(bytes, 4)));
    return v;
}

class Collector : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override { packets.push_back(packet); }
    template <typename P>
    std::vector<std::shared_ptr<P>> Of(int type) const {
        std::vector<std::shared_ptr<P>> out;
        for (const auto& p : packets)
            if (p->GetType() == type) out.push_back(std::static_pointer_cast<P>(p));
        return out;
    }
    std::vector<std::shared_ptr<ZELKPacket>> packets;
};

}  // namespace imaging_test
