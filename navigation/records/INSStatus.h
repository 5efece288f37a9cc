#pragma once
// Snapshot of the POS status kept by the display-port status parser. It is changed in place
// on the parser's thread only and leaves that thread as a copy.

#include "navigation/records/ApplanixDataDefinitions.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class BasePositionInfo {
public:
    virtual ~BasePositionInfo() = default;

protected:
    BasePositionInfo() = default;
    BasePositionInfo(const BasePositionInfo&) = default;
    BasePositionInfo& operator=(const BasePositionInfo&) = default;
};

class INSStatus : public BasePositionInfo {
public:
    static constexpr std::uint8_t kInsSystemPosMv = 1;
    static constexpr std::size_t kMarineStarStatusSize = 71;

    INSStatus() = default;
    INSStatus(const INSStatus&) = default;
    INSStatus& operator=(const INSStatus&) = default;

    std::uint8_t insSystemType = 0;     // 1 POS MV, otherwise 0
    std::uint8_t gnssSolutionCode = 0;  // from group 10
    std::vector<ApplanixDataDefinitions::ChannelStatus> primaryChannels;    // last group 3
    std::vector<ApplanixDataDefinitions::ChannelStatus> secondaryChannels;  // last group 11
    // 0 none, 1 standby, 2 levelling, 3 degraded, 4 aligned, 5 full (from group 10).
    std::uint8_t navigationStatus = 0;
    std::uint8_t loggingStatus = 0;
    std::string loggingStatusText;

    // Group 1 values (degrees and metres, unconverted), each followed by its group 2 RMS error.
    double latitude = std::numeric_limits<double>::quiet_NaN();
    double latitudeRms = std::numeric_limits<double>::quiet_NaN();
    double longitude = std::numeric_limits<double>::quiet_NaN();
    double longitudeRms = std::numeric_limits<double>::quiet_NaN();
    double altitude = std::numeric_limits<double>::quiet_NaN();
    double altitudeRms = std::numeric_limits<double>::quiet_NaN();
    double roll = std::numeric_limits<double>::quiet_NaN();
    double rollRms = std::numeric_limits<double>::quiet_NaN();
    double pitch = std::numeric_limits<double>::quiet_NaN();
    double pitchRms = std::numeric_limits<double>::quiet_NaN();
    double heading = std::numeric_limits<double>::quiet_NaN();
    double headingRms = std::numeric_limits<double>::quiet_NaN();

    std::uint16_t gamsStatus = 0;  // bits 4 to 12 of general status B, shifted down
    // Bits 0, 1 and 2 of general status B.
    std::uint8_t gamsIndicatorA = 0;
    std::uint8_t gamsHeadingIndicator = 0;
    std::uint8_t gamsIndicatorB = 0;

    std::shared_ptr<ApplanixDataDefinitions::ApplanixGroup10> group10;  // last group 10
    std::array<std::uint8_t, kMarineStarStatusSize> marineStarStatus{};  // first bytes of the last group 29

    // Group 20000 (RTK input) counters and flag.
    std::uint64_t rtkRunningTotal = 0;
    std::uint64_t rtkLastValue = 0;  // holds a 16-bit value
    std::uint64_t rtkSumA = 0;
    std::uint64_t rtkSumB = 0;
    std::uint64_t rtkSumC = 0;
    std::uint64_t rtkSumD = 0;
    std::uint8_t rtkFlag = 0;
};
