#pragma once
// 7k records of the vessel's navigation, attitude, pan/tilt and sound velocity: 1003, 1009,
// 1012, 1013, 1015, 1016, 1017 and 7610.

#include "Export/S7kDeviceInfo.h"
#include "Export/S7kRecord.h"

#include <istream>

struct S7kINS_Data;
class BathyPoints;
class IPanTilt;
class SonarScan;

namespace S7kDataDefinitions {

class Position : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1003;
    Position(const S7kINS_Data& data, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 37; }
};

// A sound velocity profile as stored with a recording: three header lines, then one
// "depth velocity" pair per line. Bad lines are logged and skipped.
class SoundVelocityProfile : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1009;
    explicit SoundVelocityProfile(std::istream& text);
    uint32_t RecordTypeHeaderSize() const override { return 24; }
};

class RollPitchHeave : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1012;
    RollPitchHeave(const S7kINS_Data& data, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 12; }
};

class Heading : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1013;
    Heading(const S7kINS_Data& data, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 4; }
};

class Navigation : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1015;
    Navigation(const S7kINS_Data& data, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 41; }
};

class Attitude : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1016;
    Attitude(const S7kINS_Data& data, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 1; }
};

class PanTilt : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 1017;
    // Pan and tilt from the scan header's first two orientation values.
    PanTilt(const SonarScan& scan, const S7kDeviceInfo& device);
    // From a rotator record; its time comes from the navigation record it belongs to
    // (std::invalid_argument when it is none). A rotator without tilt gives tilt 0.
    PanTilt(const IPanTilt& rotator, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 8; }
};

class SoundVelocity : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7610;
    SoundVelocity(const BathyPoints& points, const S7kDeviceInfo& device);
    SoundVelocity(const SonarScan& scan, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 4; }
};

}  // namespace S7kDataDefinitions
