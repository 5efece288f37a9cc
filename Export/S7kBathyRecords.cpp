#include "Export/S7kBathyRecords.h"

#include "Export/S7kCalibrator.h"
#include "Export/S7kRecordCommon.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <cfloat>
#include <random>
#include <stdexcept>
#include <string>

namespace S7kDataDefinitions {

namespace {

template <typename T>
void PutAt(std::vector<uint8_t>& b, size_t offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof(T));
}

std::vector<uint8_t> SonarIdHeader(size_t size, const S7kDeviceInfo& d)
{
    std::vector<uint8_t> h(size, 0);
    PutAt<uint64_t>(h, 0, d.serial_number);
    return h;
}

}  // namespace

class BeamGeometryData : public PartsRecordData {
public:
    explicit BeamGeometryData(std::vector<float> angles)
        : m_vertical(angles.size(), 0.0f), m_horizontal(std::move(angles)),
          m_widthY(m_horizontal.size(), 0.2617994f), m_widthX(m_horizontal.size(), 0.0157080f)
    {
    }

protected:
    std::vector<Part> Parts() const override
    {
        const uint64_t n = m_horizontal.size() * sizeof(float);
        return {{m_vertical.data(), n}, {m_horizontal.data(), n}, {m_widthY.data(), n}, {m_widthX.data(), n}};
    }

private:
    std::vector<float> m_vertical, m_horizontal, m_widthY, m_widthX;
};

namespace {

std::vector<float> PrimaryAngles(const BathyPoints& p)
{
    std::vector<float> a;
    a.reserve(p.points[0].size());
    for (const BathyPoint& pt : p.points[0])
        a.push_back(pt.angle);
    return a;
}

std::vector<float> CheckedAngles(int32_t beams, const std::vector<float>& angles, const char* what)
{
    if (beams < 0 || size_t(beams) != angles.size())
        throw std::invalid_argument(std::string(what) + " of " + std::to_string(beams) + " beams has " +
                                    std::to_string(angles.size()) + " beam angles");
    return angles;
}

}  // namespace

BeamGeometry::BeamGeometry(const BathyPoints& points, const S7kDeviceInfo& device)
{
    const BathyHeader& h = points.GetHeader();
    SetFrameFields(BandTime(h.ping_time, h.flags), kRecordType, device.device_id, device.system_enumerator);
    std::vector<float> angles = PrimaryAngles(points);
    std::vector<uint8_t> th = SonarIdHeader(12, device);
    CheckedRecordDataSize(uint64_t(angles.size()) * 16, 12);
    PutAt<uint32_t>(th, 8, uint32_t(angles.size()));
    SetTypeHeader(std::move(th));
    SetData(std::make_unique<BeamGeometryData>(std::move(angles)));
    UpdateSize();
}


BeamGeometry::BeamGeometry(const SnippetScan& scan, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, BandTime(scan.GetHeader().ping.ping_time, scan.GetHeader().ping.flags),
                                  kRecordType, device))
{
    const PingHeader& p = scan.GetHeader().ping;
    std::vector<float> angles = CheckedAngles(p.beam_count, scan.GetBeamAngles(), "Snippet scan");
    const uint32_t n = uint32_t(angles.size());
    m_frame.size = CheckedRecordDataSize(uint64_t(n) * 16, 12) + 80;
    std::vector<uint8_t> th = SonarIdHeader(12, device);
    PutAt<uint32_t>(th, 8, n);
    SetTypeHeader(std::move(th));
    SetData(std::make_unique<BeamGeometryData>(std::move(angles)));
}

BeamGeometry::BeamGeometry(const SonarScan& scan, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, BandTime(scan.GetHeader().ping.ping_time, scan.GetHeader().ping.flags),
                                  kRecordType, device))
{
    const PingHeader& p = scan.GetHeader().ping;
    std::vector<float> angles = CheckedAngles(p.beam_count, scan.GetBeamAngles(), "Water-column scan");
    const uint32_t n = uint32_t(angles.size());
    m_frame.size = CheckedRecordDataSize(uint64_t(n) * 16, 12) + 80;
    std::vector<uint8_t> th = SonarIdHeader(12, device);
    PutAt<uint32_t>(th, 8, n);
    SetTypeHeader(std::move(th));
    SetData(std::make_unique<BeamGeometryData>(std::move(angles)));
}

// ---- 7006

class BathymetricDataData : public PartsRecordData {
public:
    explicit BathymetricDataData(const BathyPoints& p)
    {
        const float rate = p.GetHeader().sample_rate;
        for (const BathyPoint& pt : p.points[0]) {
            m_range.push_back(float(pt.sample) / rate);
            m_quality.push_back(pt.quality);
            m_intensity.push_back(pt.intensity);
        }
        m_min.assign(m_range.size(), 0.0f);
        m_max.assign(m_range.size(), FLT_MAX);
    }

protected:
    std::vector<Part> Parts() const override
    {
        const uint64_t n = m_range.size();
        return {{m_range.data(), 4 * n}, {m_quality.data(), n}, {m_intensity.data(), 4 * n},
                {m_min.data(), 4 * n}, {m_max.data(), 4 * n}};
    }

private:
    std::vector<float> m_range;
    std::vector<uint8_t> m_quality;
    std::vector<float> m_intensity, m_min, m_max;
};

BathymetricData::BathymetricData(const BathyPoints& points, const S7kDeviceInfo& device)
{
    const BathyHeader& h = points.GetHeader();
    SetFrameFields(BandTime(h.ping_time, h.flags), kRecordType, device.device_id, device.system_enumerator);
    const uint32_t n = uint32_t(points.points[0].size());
    CheckedRecordDataSize(uint64_t(n) * 17, 24);
    std::vector<uint8_t> th = SonarIdHeader(24, device);
    PutAt<uint32_t>(th, 8, PingNumberRule(h.ping_number, h.flags));
    PutAt<uint32_t>(th, 14, n);
    th[18] = 2;
    const bool unknown = h.sound_velocity == 0.0f || std::isnan(h.sound_velocity);
    th[19] = unknown ? 1 : 0;
    PutAt<float>(th, 20, SoundVelocityOr1500(h.sound_velocity));
    SetTypeHeader(std::move(th));
    SetData(std::make_unique<BathymetricDataData>(points));
    UpdateSize();
}

// ---- 7027

#pragma pack(push, 1)
struct RawDetectionEntry {
    uint16_t beam_descriptor;
    float detection_point;
    float receive_angle;
    uint32_t flags;
    uint32_t quality;
    float uncertainty;
    float signal_strength;
};
#pragma pack(pop)
static_assert(sizeof(RawDetectionEntry) == 26, "7027 entries are 26 bytes");

class RAW_DetectionDataData : public PartsRecordData {
public:
    explicit RAW_DetectionDataData(const BathyPoints& p)
    {
        const S7kDetectionTable& table = S7kDetectionTable::Instance();
        const double t = double(SoundVelocityOr1500(p.GetHeader().sound_velocity)) / (2.0 * p.GetHeader().sample_rate);
        // The detection points are dithered by up to half a sample, from a generator per thread seeded
        // by the system's random source (a draw from that source per point took half a microsecond).
        thread_local std::mt19937 dither(std::random_device{}());
        auto entry = [&](const BathyPoint& pt, size_t k) {
            RawDetectionEntry e{};
            e.beam_descriptor = uint16_t(k);
            const double u = double(dither()) / 4294967296.0 - 0.5;
            e.detection_point = pt.sample == 0 ? 0.0f : float(double(pt.sample) + u);
            e.receive_angle = pt.angle;
            e.flags = pt.point_flags;
            e.quality = pt.quality;
            e.uncertainty = table.Lookup(double(pt.sample) * t, double(pt.angle) * 57.29578);
            e.signal_strength = pt.intensity;
            m_entries.push_back(e);
        };
        const auto& primary = p.points[0];
        const auto& first = p.points[1];
        const auto& second = p.points[2];
        m_entries.reserve(primary.size() + first.size() + second.size());
        size_t i1 = 0, i2 = 0;
        for (size_t k = 0; k < primary.size(); ++k) {
            entry(primary[k], k);
            while (i1 < first.size() && first[i1].angle == primary[k].angle)
                entry(first[i1++], k);
            while (i2 < second.size() && second[i2].angle == primary[k].angle)
                entry(second[i2++], k);
        }
    }
    size_t Count() const { return m_entries.size(); }

protected:
    std::vector<Part> Parts() const override { return {{m_entries.data(), m_entries.size() * sizeof(RawDetectionEntry)}}; }

private:
    std::vector<RawDetectionEntry> m_entries;
};

RAW_DetectionData::RAW_DetectionData(const BathyPoints& points, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, BandTime(points.GetHeader().ping_time, points.GetHeader().flags), kRecordType,
                                  device))
{
    const BathyHeader& h = points.GetHeader();
    auto data = std::make_unique<RAW_DetectionDataData>(points);
    const uint32_t n = uint32_t(data->Count());
    m_frame.size = CheckedRecordDataSize(uint64_t(n) * 26, 99) + 167;
    std::vector<uint8_t> th = SonarIdHeader(99, device);
    PutAt<uint32_t>(th, 8, PingNumberRule(h.ping_number, h.flags));
    PutAt<uint32_t>(th, 14, n);
    PutAt<uint32_t>(th, 18, 26);
    th[22] = 2;
    PutAt<uint32_t>(th, 23, (points.points[1].empty() && points.points[2].empty()) ? 1u : 17u);
    PutAt<float>(th, 27, h.sample_rate);
    PutAt<float>(th, 31, h.tx_steering_angle);
    SetTypeHeader(std::move(th));
    SetData(std::move(data));
}

}  // namespace S7kDataDefinitions
