#pragma once
// 7k records of a ping's samples: 7018 beamformed data, 7042 compressed water column,
// 7007 side-scan data, 7028 snippet data and 7058 snippet backscattering strength.
// Malformed scans (counts that disagree with the vectors or buffers) throw std::invalid_argument.

#include "Export/S7kDeviceInfo.h"
#include "Export/S7kRecord.h"

#include <cstdint>
#include <vector>

class BathyPoints;
class SideScan;
class S7kCalibrator;
class SnippetScan;
class SnippetScanBS;
class SonarScan;

namespace S7kDataDefinitions {

// Bytes of one stored sample of a water-column or snippet record (format-35 magnitudes: 2).
int StoredSampleBytes(int sampleFormat);

// While one is alive on a thread, the 7042 and 7028 records built on that thread keep their
// sample data, and a record built again meanwhile from the same scan object with the same beam
// runs shares that data instead of transposing the samples again. The scans seen must stay
// alive and unchanged until the outermost one ends (a node holding its packet while it hands
// it on). Scopes nest; the kept data is let go when the outermost ends.
class SampleDataShare {
public:
    SampleDataShare();
    ~SampleDataShare();
    SampleDataShare(const SampleDataShare&) = delete;
    SampleDataShare& operator=(const SampleDataShare&) = delete;
};

class BeamformedData : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7018;
    BeamformedData(const SonarScan& scan, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 52; }
};

class CompressedWatercolumnData : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7042;
    // scratch: unused (the samples go straight into the record); deviceSampleRate gives the
    // downsampling divisor;
    // bottom (may be null): the ping's detections for the cut behind the seafloor;
    // startRange, depthLimit in metres (<= 0: none).
    CompressedWatercolumnData(const SonarScan& scan, const S7kDeviceInfo& device, std::vector<uint16_t>& scratch,
                              float deviceSampleRate, const BathyPoints* bottom, double startRange,
                              double depthLimit);
    uint32_t RecordTypeHeaderSize() const override { return 44; }
};

class SideScanData : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7007;
    SideScanData(const SideScan& scan, const S7kDeviceInfo& device, uint32_t nadirDepth);
    uint32_t RecordTypeHeaderSize() const override { return 64; }
};

class SnippetData : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7028;
    SnippetData(const SnippetScan& scan, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 46; }
};

class SnippetBackscatteringStrength : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7058;
    // std::runtime_error when the calibrator's selected calibration has no tables.
    SnippetBackscatteringStrength(const SnippetScanBS& snippets, const S7kCalibrator& calibrator,
                                  const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 49; }
};

}  // namespace S7kDataDefinitions
