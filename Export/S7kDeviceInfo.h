#pragma once
// The sonar's identity as written into every 7k record header, and the installation values
// of the 7030 record.

#include <cstdint>
#include <string>

struct S7kDeviceInfo {
    S7kDeviceInfo();
    uint32_t device_id;              // 7k device identifier of the model
    uint64_t serial_number = 0;
    float sample_rate = 78125.0f;    // Hz
    uint16_t system_enumerator = 0;  // written as 0 when above 1

    // From the part-number text (optional '#', five-digit model, options, optional '#' and
    // serial number): the model's device identifier, the serial after the last '#' (a signed
    // 32-bit number; 0 when there is none) and the sample rate.
    void DeviceInfoFromPartNumber(const std::string& partNumber);
};

struct S7kInstallationInfo {
    S7kInstallationInfo();
    // software version = "major.minor.patch (revision)".
    S7kInstallationInfo(const std::string& firmware, int major, int minor, int patch, const std::string& revision,
                        double rollOffset, double pitchOffset, double headingOffset, double draft);

    std::string firmware;
    std::string software_version;
    double roll_offset = 0.0;     // rad
    double pitch_offset = 0.0;    // rad
    double heading_offset = 0.0;  // rad
    double draft = 0.0;           // m
};
