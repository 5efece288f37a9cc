/*
 * Gives node tests an end point that stores what it receives, and builders that turn plain numbers
 * into scans and back. TestPing makes the header, MakeScan packs values at the width its format
 * asks for, and ScanValues unpacks them for comparison. A worker thread may fill the Sink while
 * the test waits, so the packet list is touched only under the mutex and readers get a copy of it.
 */
#pragma once
// Fixtures of the node tests: a collecting output node and small records.

#include "model/BathyPoints.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

// Records every packet it receives (type and a copy made by the hook, if any).
class Sink : public ProcessPacketNodeBase {
public:
    // Runs on the delivering thread before the packet is stored and before the lock is taken, so
    // it may call Packets or Clear. Once WaitFor sees a packet, its hook has finished. It is read
    // without the lock, so set it before packets flow.
    std::function<void(const std::shared_ptr<ZELKPacket>&)> onPacket;

    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        if (onPacket) onPacket(packet);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.push_back(packet);
        m_cv.notify_all();
    }
    // Copies the list, not the packets: the pointers still refer to the objects that were sent.
    std::vector<std::shared_ptr<ZELKPacket>> Packets() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_packets;
    }
    std::vector<int> Types() {
        std::vector<int> t;
        for (const auto& p : Packets()) t.push_back(p->GetType());
        return t;
    }
    // Waits (as a guard against a hung worker, not as a timing) until count packets arrived.
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns at once if enough packets are already there, and false after 20 seconds. Clear
        // sets the count back to zero.
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_packets.size() >= count; });
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::shared_ptr<ZELKPacket>> m_packets;
};

inline PingHeader TestPing(int beams, int samples, int format = 2) {
    PingHeader h;
    // Fields not set below are zero.
    std::memset(&h, 0, sizeof(h));
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    h.beam_count = beams;
    h.sample_count = samples;
    h.sample_format = format;
    h.gain = 1.0f;
    h.test_point = 11;
    return h;
}

// A scan whose samples (sample-major) are given as values; 8-bit for format 0, else 16-bit.
inline std::shared_ptr<SonarScan> MakeScan(const PingHeader& h, const std::vector<int>& values) {
    auto scan = std::make_shared<SonarScan>();
    std::memset(&scan->header, 0, sizeof(scan->header));
    scan->header.ping = h;
    const int bps = ping_math::BytesPerSample(h.sample_format) == 1 ? 1 : 2;
    scan->samples.resize(values.size() * size_t(bps));
    for (size_t i = 0; i < values.size(); ++i) {
        // Values are cut to the sample width: 300 becomes 44 in an 8-bit scan.
        if (bps == 1)
            scan->samples[i] = uint8_t(values[i]);
        else {
            const uint16_t v = uint16_t(values[i]);
            std::memcpy(scan->samples.data() + 2 * i, &v, 2);
        }
    }
    // Without the lower bound, a negative beam count would turn into a huge size.
    scan->beam_angles.assign(size_t(std::max(h.beam_count, 0)), 0.0f);
    return scan;
}

inline std::vector<int> ScanValues(const SonarScan& scan) {
    std::vector<int> out;
    const bool wide = scan.BytesPerSample() > 1;
    // Any width above one byte is read as two, matching MakeScan; an odd last byte would be
    // ignored.
    const size_t n = scan.samples.size() / (wide ? 2 : 1);
    for (size_t i = 0; i < n; ++i) {
        if (wide) {
            uint16_t v;
            std::memcpy(&v, scan.samples.data() + 2 * i, 2);
            out.push_back(v);
        } else {
            out.push_back(scan.samples[i]);
        }
    }
    return out;
}

inline SCAN_PACKET ScanPacket(const std::shared_ptr<SonarScan>& scan) { return std::make_shared<SonarScanPacket>(scan); }

// The integer scan underneath holds only zeros, so a result that differs from zero has to come
// from the float values.
inline SCAN32F_PACKET FloatScanPacket(int beams, int samples, const std::vector<float>& values) {
    auto scan = MakeScan(TestPing(beams, samples), std::vector<int>(size_t(beams * samples), 0));
    return std::make_shared<SonarScan32fPacket>(
        std::make_shared<SonarScan32f>(scan, std::vector<float>(values.begin(), values.end())));
}
