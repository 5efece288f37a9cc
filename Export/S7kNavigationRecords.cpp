/*
 * Builds 7k records from navigation samples, scan and bathymetry headers, rotator angles and sound
 * velocity text. A constructor sets the frame's time and record type, fills a zeroed byte vector
 * at fixed offsets and hands it over as the type header, so an offset with no value stays zero.
 * Attitude and the velocity profile also attach a data object that owns its bytes. Where
 * UpdateSize is called it comes last, since it adds up the type header and the data attached by
 * then.
 */
#include "Export/S7kNavigationRecords.h"

#include "Export/S7kRecordCommon.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "navigation/records/IPosData.h"
#include "navigation/records/S7kINS_Data.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

namespace S7kDataDefinitions {

namespace {

log4cpp::Category& s_s7kNavigationRecordsLog = log4cpp::Category::getInstance("SoundVelocityProfile");

// Copies with memcpy because offsets such as 1 or 17 are not aligned for the value's type. There
// is no bounds check: offset + sizeof(T) must lie within the vector.
template <typename T>
void NavigationPutAt(std::vector<uint8_t>& b, size_t offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof(T));
}

class ByteVectorData : public PartsRecordData {
public:
    explicit ByteVectorData(std::vector<uint8_t> b) : m_bytes(std::move(b)) {}

protected:
    // The part points into m_bytes, so it is valid only while this object lives; the vector is not
    // changed after construction.
    std::vector<Part> Parts() const override { return {{m_bytes.data(), m_bytes.size()}}; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

Position::Position(const S7kINS_Data& d, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, ToS7kTime(d.time), kRecordType, device))
{
    std::vector<uint8_t> h(37, 0);
    NavigationPutAt<double>(h, 8, d.latitude);
    NavigationPutAt<double>(h, 16, d.longitude);
    NavigationPutAt<double>(h, 24, d.altitude);
    h[34] = d.qualityUnknown ? 1 : 0;
    h[35] = d.positionQuality;
    h[36] = d.satellites;
    SetTypeHeader(std::move(h));
    UpdateSize();
}

RollPitchHeave::RollPitchHeave(const S7kINS_Data& d, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, ToS7kTime(d.time), kRecordType, device))
{
    std::vector<uint8_t> h(12, 0);
    NavigationPutAt<float>(h, 0, d.roll);
    NavigationPutAt<float>(h, 4, d.pitch);
    NavigationPutAt<float>(h, 8, d.heave);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

Heading::Heading(const S7kINS_Data& d, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, ToS7kTime(d.time), kRecordType, device))
{
    std::vector<uint8_t> h(4, 0);
    NavigationPutAt<float>(h, 0, d.heading);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

Navigation::Navigation(const S7kINS_Data& d, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, ToS7kTime(d.time), kRecordType, device))
{
    // Packed with no padding: 1 + 2 * 8 + 6 * 4 = 41 bytes, which must equal RecordTypeHeaderSize
    // or SetTypeHeader cuts or pads it.
    std::vector<uint8_t> h(41, 0);
    h[0] = 1;
    NavigationPutAt<double>(h, 1, d.latitude);
    NavigationPutAt<double>(h, 9, d.longitude);
    NavigationPutAt<float>(h, 17, d.horizontalAccuracy);
    NavigationPutAt<float>(h, 21, float(d.altitude));
    NavigationPutAt<float>(h, 25, std::fabs(d.verticalAccuracy));
    NavigationPutAt<float>(h, 29, d.speed);
    NavigationPutAt<float>(h, 33, d.course);
    NavigationPutAt<float>(h, 37, d.heading);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

class AttitudeData : public ByteVectorData {
public:
    using ByteVectorData::ByteVectorData;
};

Attitude::Attitude(const S7kINS_Data& d, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, ToS7kTime(d.time), kRecordType, device))
{
    std::vector<uint8_t> set(18, 0);
    NavigationPutAt<float>(set, 2, d.roll);
    NavigationPutAt<float>(set, 6, d.pitch);
    NavigationPutAt<float>(set, 10, d.heave);
    NavigationPutAt<float>(set, 14, d.heading);
    // One set of 18 bytes gives a count of 18 / 18 = 1. The size is read here, before the next
    // statement moves the vector away.
    SetTypeHeader({uint8_t(set.size() / 18)});
    SetData(std::make_unique<AttitudeData>(std::move(set)));
    UpdateSize();
}

PanTilt::PanTilt(const SonarScan& scan, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(0, BandTime(scan.GetHeader().ping.ping_time, scan.GetHeader().ping.flags),
                                  kRecordType, device))
{
    std::vector<uint8_t> h(8, 0);
    NavigationPutAt<float>(h, 0, scan.GetHeader().sonar_orientation[0]);
    NavigationPutAt<float>(h, 4, scan.GetHeader().sonar_orientation[1]);
    SetTypeHeader(std::move(h));
    UpdateSize();
}

PanTilt::PanTilt(const IPanTilt& rotator, const S7kDeviceInfo& device)
{
    // A cross-cast: the time is read through IPosData, so the rotator object must implement that
    // interface as well.
    const auto* record = dynamic_cast<const IPosData*>(&rotator);
    if (!record)
        throw std::invalid_argument("Pan/tilt record without a time");
    // The default base constructor stamped the current time; this replaces it with the record's
    // own.
    SetFrameFields(ToS7kTime(record->GetTime()), kRecordType, device.device_id, device.system_enumerator);
    std::vector<uint8_t> h(8, 0);
    NavigationPutAt<float>(h, 0, float(rotator.GetPanAngle()));
    SetTypeHeader(std::move(h));
    UpdateSize();
}

// The size goes in as 72 up front and UpdateSize is not called, so a change to the type header's
// length means changing this number as well.
SoundVelocity::SoundVelocity(const BathyPoints& p, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(72, BandTime(p.GetHeader().ping_time, p.GetHeader().flags), kRecordType, device))
{
    std::vector<uint8_t> h(4, 0);
    NavigationPutAt<float>(h, 0, p.GetHeader().sound_velocity);
    SetTypeHeader(std::move(h));
}

SoundVelocity::SoundVelocity(const SonarScan& s, const S7kDeviceInfo& device)
    : DataRecordFrame(DeviceFrame(72, BandTime(s.GetHeader().ping.ping_time, s.GetHeader().ping.flags), kRecordType,
                                  device))
{
    std::vector<uint8_t> h(4, 0);
    NavigationPutAt<float>(h, 0, s.GetHeader().ping.sound_velocity);
    SetTypeHeader(std::move(h));
}

class SoundVelocityProfileData : public PartsRecordData {
public:
    explicit SoundVelocityProfileData(std::istream& in)
    {
        std::string line;
        // A text with fewer than four lines leaves a profile of zero layers.
        for (int i = 0; i < 3 && std::getline(in, line); ++i) {
        }
        while (std::getline(in, line)) {
            try {
                std::istringstream ls(line);
                float depth = 0, velocity = 0;
                // Both numbers must parse before either is stored, which keeps m_entries in pairs.
                // Text after them is ignored: "10 1500 x" stores 10 and 1500, while a blank line
                // is logged as bad.
                if (ls >> depth >> velocity) {
                    m_entries.push_back(depth);
                    m_entries.push_back(velocity);
                } else {
                    s_s7kNavigationRecordsLog.warn("Failed parsing a line of sound velocity profile data:\n%s", line.c_str());
                }
            } catch (const std::exception& e) {
                s_s7kNavigationRecordsLog.error("Failed parsing a line of sound velocity profile data: %s\n%s", e.what(), line.c_str());
            }
        }
    }
    uint32_t Layers() const { return uint32_t(m_entries.size() / 2); }

protected:
    std::vector<Part> Parts() const override { return {{m_entries.data(), 4 * uint64_t(m_entries.size())}}; }

private:
    std::vector<float> m_entries;  // depth, velocity, depth, velocity, ...
};

SoundVelocityProfile::SoundVelocityProfile(std::istream& text)
{
    SetFrameFields(NowS7kTime(), kRecordType, 0, 0);
    auto data = std::make_unique<SoundVelocityProfileData>(text);
    std::vector<uint8_t> h(24, 0);
    // Read before data is moved into the frame below; the other 20 bytes stay zero.
    NavigationPutAt<uint32_t>(h, 20, data->Layers());
    SetTypeHeader(std::move(h));
    SetData(std::move(data));
    UpdateSize();
}

}  // namespace S7kDataDefinitions
