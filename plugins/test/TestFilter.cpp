/*
 * Writes a filtered copy of an 8-bit scan into the filter's own packet and sends that on; scans it
 * leaves alone go out as the packet that came in.
 */
#include "plugins/test/TestFilter.h"

#include "model/SonarScan.h"

#include <algorithm>

void TestFilter::ProcessScanEntry(const SCAN_PACKET& scan)
{
    _ProcessScan(scan);
}

void TestFilter::_ProcessScan(const SCAN_PACKET& packet)
{
    // Read once, so a threshold change during the scan cannot mix two limits in it.
    const int32_t threshold = m_threshold.load();
    const SonarScan& in = *packet->GetData();
    // Defined for 8-bit samples; wider scans pass unchanged rather than being cut bytewise.
    if (threshold <= 0 || in.StoredBytesPerSample() != 1) {
        SendToOutputs(packet);
        return;
    }
    const SCAN_PACKET& ownPacket = _GetOwnScan();
    SonarScan& own = *ownPacket->GetData();
    std::vector<uint8_t> samples = own.TakeSamples();
    std::vector<float> angles = own.TakeBeamAngles();
    angles = in.GetBeamAngles();
    const std::vector<uint8_t>& source = in.GetSamples();
    samples.resize(source.size());
    // Capped at the top 8-bit value: threshold 300 gives limit 255, which no sample exceeds. With
    // 100, a sample of 101 becomes 0 and 100 stays.
    const int limit = std::min<int32_t>(threshold, 255);
    std::transform(source.begin(), source.end(), samples.begin(),
                   [limit](uint8_t v) { return int(v) > limit ? uint8_t(0) : v; });
    own.Set(in.GetHeader(), std::move(samples), angles);
    own.CopyRangesFrom(in);
    SendToOutputs(ownPacket);
}
