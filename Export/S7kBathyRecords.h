#pragma once
// 7k records of a ping's detections and beam geometry: 7004 beam geometry, 7006 bathymetric
// data and 7027 raw detection data.

#include "Export/S7kDeviceInfo.h"
#include "Export/S7kRecord.h"

class BathyPoints;
class SnippetScan;
class SonarScan;

namespace S7kDataDefinitions {

class BeamGeometry : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7004;
    BeamGeometry(const BathyPoints& points, const S7kDeviceInfo& device);
    // Throw std::invalid_argument when the beam count and the angle vector disagree.
    BeamGeometry(const SnippetScan& scan, const S7kDeviceInfo& device);
    BeamGeometry(const SonarScan& scan, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 12; }
};

class BathymetricData : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7006;
    BathymetricData(const BathyPoints& points, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 24; }
};

class RAW_DetectionData : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7027;
    RAW_DetectionData(const BathyPoints& points, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 99; }
};

}  // namespace S7kDataDefinitions
