/*
 * Adapts the current format's reads to older recordings: position windows get their heave times
 * aligned and omit rotator records, and bathymetry headers get missing fields from the sonar setup
 * of the ping's segment. Open stores the segment list of both heads and ReadBathy searches it, so
 * pings read before Open stay uncompleted. The last setup is kept per head, so pings read in order
 * cost one setup read per segment.
 */
#include "RecordedSession/ZelkFile_V705.h"

#include <cstring>

ZelkFile_V705::~ZelkFile_V705() = default;

std::vector<std::shared_ptr<IPosData>> ZelkFile_V705::ReadPositionData(double from, double to)
{
    return _ReadPositionData(from, to, true, false);
}

ZelkFile_V704::~ZelkFile_V704() = default;

bool ZelkFile_V704::Open(const std::string& path, bool readOnly)
{
    const bool result = ZelkFile_V7::Open(path, readOnly);
    for (int head = 0; head < 2; ++head) {
        m_cache[head].segments = ReadSegments(head == 1);
        m_cache[head].cachedSegment = -1;
        // A setup kept from an earlier recording would otherwise complete this one's headers.
        m_cache[head].setup.reset();
    }
    return result;
}

std::unique_ptr<BathyPoints> ZelkFile_V704::ReadBathy(int index, bool secondary)
{
    auto bathy = ZelkFile_V7::ReadBathy(index, secondary);
    if (!bathy) return bathy;
    SegmentCache& cache = m_cache[secondary ? 1 : 0];
    int k = -1;
    for (std::size_t i = 0; i < cache.segments.size(); ++i) {
        const SegmentInfo& s = cache.segments[i];
        if (s.absoluteStartBathy <= index && index <= s.absoluteStopBathy) {
            k = int(i);
            break;
        }
    }
    // A ping outside all segments keeps its header as stored.
    if (k < 0) return bathy;
    if (k != cache.cachedSegment || !cache.setup) {
        cache.setup = ReadSonarSetup(unsigned(k), secondary);
        cache.cachedSegment = k;
        ++m_setupReads;
    }
    const SonarSetup& setup = *cache.setup;
    SonarTypeInfo type;
    setup.GetSonarType(type);
    BathyHeader& h = bathy->GetHeader();
    auto* hb = reinterpret_cast<std::uint8_t*>(&h);
    const SonarSetupData& d = setup.GetSetupData();
    std::int32_t at198;
    std::memcpy(&at198, reinterpret_cast<const std::uint8_t*>(&d) + 198, 4);
    hb[38] = std::uint8_t(type.GetPacketTypeCode(at198 > 0));
    hb[39] = reinterpret_cast<const std::uint8_t*>(&d)[146];
    const float direction = float(setup.GetDirection() * 0.01745329238474369);
    const float sector = float(double(setup.GetViewingSector()) * 0.01745329238474369);
    // Degrees become radians, and tilt also changes sign: 30 is stored as about -0.5236.
    const float tilt = float(double(setup.GetTiltAngle()) * -0.01745329238474369);
    std::memcpy(hb + 76, &direction, 4);
    std::memcpy(hb + 80, &sector, 4);
    std::memcpy(hb + 84, &tilt, 4);
    return bathy;
}
