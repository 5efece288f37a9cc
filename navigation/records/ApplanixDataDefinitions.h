#pragma once
// POS MV data groups as the system keeps them: the time fields every group carries and their
// conversion to UTC, the 48-byte time stamp block behind every stored group, and the status
// records of groups 2, 3, 10 and 99. All byte layouts are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// POS MV firmware version.
struct Version {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t third = 0;

    bool IsZero() const { return major == 0 && minor == 0 && third == 0; }
    bool operator==(const Version& o) const { return major == o.major && minor == o.minor && third == o.third; }
    bool operator!=(const Version& o) const { return !(*this == o); }
};

// Base of the provider-specific status records handed out by the position parsers.
class ProviderSpecificPositionData {
public:
    virtual ~ProviderSpecificPositionData() = default;

protected:
    ProviderSpecificPositionData() = default;
    ProviderSpecificPositionData(const ProviderSpecificPositionData&) = default;
    ProviderSpecificPositionData& operator=(const ProviderSpecificPositionData&) = default;
};

namespace ApplanixDataDefinitions {

// Frame header of a group: "$GRP", id, byte count, then the time/distance fields.
constexpr std::size_t kGroupHeaderSize = 34;
constexpr std::size_t kGroupIdOffset = 4;
constexpr std::size_t kByteCountOffset = 6;
constexpr std::size_t kTimeDistanceOffset = 8;

// Time types (low nibble: Time 1, high nibble: Time 2).
enum TimeType : std::uint8_t { PosTime = 0, GpsTime = 1, UtcTime = 2, UserTime = 3 };

// The time/distance fields at group offsets 8 to 33.
struct TimeDistance {
    double time1 = 0.0;
    double time2 = 0.0;
    double distanceTag = 0.0;
    std::uint8_t timeTypes = 0;
    std::uint8_t distanceType = 0;

    // Reads offsets 8 to 33 of a group (at least kGroupHeaderSize bytes).
    static TimeDistance FromGroup(const std::uint8_t* group);
};

constexpr double kGpsEpochUnix = 315964800.0;  // 1980-01-06 in seconds since 1970
constexpr std::uint32_t kSecondsPerWeek = 604800;

// UTC seconds since 1970 of a group's time of validity, from the GPS week and GPS-UTC offset
// (seconds) of the current primary GNSS status. Empty when the time types give no GPS time.
std::optional<double> ToUnixTime(const TimeDistance& fields, std::uint32_t gpsWeek, double utcOffset);

// Stored behind the group in every stored POS MV record.
struct TimeStampBlock {
    double time = 0.0;         // UTC time of validity
    double receiveTime = 0.0;  // workstation clock when the group was parsed
    std::array<std::uint8_t, 32> reserved{};
};
static_assert(sizeof(TimeStampBlock) == 48, "time stamp block is 48 bytes");

// First 34 bytes of a group.
struct GroupHeader {
    std::array<std::uint8_t, kGroupHeaderSize> bytes{};

    std::uint16_t GetGroupId() const;
    std::uint16_t GetByteCount() const;
    TimeDistance GetTimeDistance() const;
};
static_assert(sizeof(GroupHeader) == 34, "group header is 34 bytes");

// Last 4 bytes of a group: checksum and "$#".
struct GroupFooter {
    std::array<std::uint8_t, 4> bytes{};

    std::uint16_t GetChecksum() const;
    bool HasEndMark() const { return bytes[2] == '$' && bytes[3] == '#'; }
};
static_assert(sizeof(GroupFooter) == 4, "group footer is 4 bytes");

// A group structure followed by its time stamp block, exactly as stored.
template <typename T>
struct ExtendedApplanixGroup {
    T group;
    TimeStampBlock timeStamps;
};

// Group 2: vessel navigation performance metrics (88 bytes, kept unchanged).
struct VesselNavPerfMetrics {
    static constexpr std::size_t kSize = 88;
    std::array<std::uint8_t, kSize> bytes{};

    float GetNorthPositionRmsError() const;  // m
    float GetEastPositionRmsError() const;
    float GetDownPositionRmsError() const;
    float GetNorthVelocityRmsError() const;  // m/s
    float GetEastVelocityRmsError() const;
    float GetDownVelocityRmsError() const;
    float GetRollRmsError() const;  // degrees
    float GetPitchRmsError() const;
    float GetHeadingRmsError() const;
    float GetErrorEllipsoidSemiMajor() const;  // m
    float GetErrorEllipsoidSemiMinor() const;
    float GetErrorEllipsoidOrientation() const;  // degrees
};
using ExtendedVesselNavPerfMetrics = ExtendedApplanixGroup<VesselNavPerfMetrics>;
static_assert(sizeof(ExtendedVesselNavPerfMetrics) == 136, "stored group 2 is 136 bytes");

// One 20-byte GNSS channel status entry, kept unchanged.
using ChannelStatus = std::array<std::uint8_t, 20>;

// Group 3: primary GNSS status. Serialised as time stamp block, head, channels, tail.
class PrimaryGNSS_Status : public ProviderSpecificPositionData {
public:
    static constexpr std::size_t kHeadSize = 38;
    static constexpr std::size_t kTailSize = 46;
    static constexpr std::size_t kChannelCountOffset = 35;
    static constexpr std::size_t kGpsWeekTailOffset = 14;
    static constexpr std::size_t kUtcOffsetTailOffset = 18;

    PrimaryGNSS_Status() = default;
    // Copies the block; copies head, channels and tail only when the group is complete in the
    // available bytes (more than 37 bytes, at least byte count + 8 and at least 84 + 20 n).
    // Otherwise the record keeps only the block.
    PrimaryGNSS_Status(const TimeStampBlock& stamps, const std::uint8_t* group, std::size_t available);
    PrimaryGNSS_Status(const PrimaryGNSS_Status& other) = default;
    PrimaryGNSS_Status& operator=(const PrimaryGNSS_Status& other) = default;

    const TimeStampBlock* GetTimeDistance() const { return &m_stamps; }
    void SetTimeStamps(const TimeStampBlock& stamps) { m_stamps = stamps; }
    const std::array<std::uint8_t, kHeadSize>& GetHead() const { return m_head; }
    const std::vector<ChannelStatus>& GetChannels() const { return m_channels; }
    // Entry i; throws std::out_of_range beyond the last one.
    const ChannelStatus& GetChannel(std::size_t i) const { return m_channels.at(i); }
    const std::array<std::uint8_t, kTailSize>& GetTail() const { return m_tail; }
    std::uint32_t GetGpsWeek() const;
    double GetUtcOffset() const;  // GPS-UTC offset, seconds
    // Serialised size: 132 + 20 n.
    std::size_t GetSize() const;
    // Serialised form: block, head, channels, tail.
    std::vector<std::uint8_t> Serialize() const;

private:
    TimeStampBlock m_stamps{};
    std::array<std::uint8_t, kHeadSize> m_head{};
    std::vector<ChannelStatus> m_channels;
    std::array<std::uint8_t, kTailSize> m_tail{};
};

// Group 2 record.
class NavigationAccuracy : public ProviderSpecificPositionData {
public:
    static constexpr std::size_t kStoredSize = sizeof(ExtendedVesselNavPerfMetrics);  // 136

    // From stored bytes; throws std::invalid_argument when fewer than 136 bytes are given.
    NavigationAccuracy(const std::uint8_t* stored, std::size_t size);
    // From a received group 2 (88 bytes) and its two times; the reserved bytes are zero.
    NavigationAccuracy(const std::uint8_t* group, double time, double receiveTime);
    // Deep copy.
    NavigationAccuracy(const NavigationAccuracy& other);
    NavigationAccuracy& operator=(const NavigationAccuracy& other);

    const std::shared_ptr<ExtendedVesselNavPerfMetrics>& GetVesselNavPerfMetrics() const { return m_data; }
    std::size_t GetSize() const { return kStoredSize; }
    double GetTime() const { return m_data->timeStamps.time; }

private:
    std::shared_ptr<ExtendedVesselNavPerfMetrics> m_data;
};

// Group 10 (general and FDIR status) decoder.
class IApplanixGroup10 {
public:
    virtual ~IApplanixGroup10() = default;
    virtual std::size_t GetSize() const = 0;            // group length + 48
    virtual const std::uint8_t* GetData() const = 0;    // group followed by its time stamp block
    virtual GroupHeader GetHeader() const = 0;
    virtual GroupFooter GetFooter() const = 0;
    virtual std::uint32_t GetGeneralStatusA() const = 0;
    virtual std::uint32_t GetGeneralStatusB() const = 0;
    virtual std::uint32_t GetGeneralStatusC() const = 0;
    virtual std::uint32_t GetFdirLevel1Status() const = 0;
    virtual std::uint16_t GetFdirLevel1ImuFailures() const = 0;
    virtual std::uint16_t GetFdirLevel2Status() const = 0;
    virtual std::uint16_t GetFdirLevel3Status() const = 0;
    virtual std::uint16_t GetFdirLevel4Status() const = 0;
    virtual std::uint16_t GetFdirLevel5Status() const = 0;
    virtual std::uint32_t GetExtendedStatus() const = 0;
    virtual std::uint32_t GetExtendedStatus2() const = 0;
    virtual double GetTime() const = 0;
    virtual double GetTime2() const = 0;
    virtual Version GetReservedVersion() const = 0;
};

// Group 10 stored bytes of one firmware layout.
class ApplanixGroup10Layout : public IApplanixGroup10 {
public:
    const Version& GetVersion() const { return m_version; }

    std::size_t GetSize() const override { return m_bytes.size(); }
    const std::uint8_t* GetData() const override { return m_bytes.data(); }
    GroupHeader GetHeader() const override;
    GroupFooter GetFooter() const override;
    std::uint32_t GetGeneralStatusA() const override;
    std::uint32_t GetGeneralStatusB() const override;
    std::uint32_t GetGeneralStatusC() const override;
    std::uint32_t GetFdirLevel1Status() const override;
    std::uint16_t GetFdirLevel1ImuFailures() const override;
    std::uint16_t GetFdirLevel2Status() const override;
    std::uint16_t GetFdirLevel3Status() const override;
    std::uint16_t GetFdirLevel4Status() const override;
    std::uint16_t GetFdirLevel5Status() const override;
    std::uint32_t GetExtendedStatus() const override;
    std::uint32_t GetExtendedStatus2() const override;
    double GetTime() const override;
    double GetTime2() const override;
    Version GetReservedVersion() const override;

protected:
    // From a received group of groupLength bytes and its two times.
    ApplanixGroup10Layout(const Version& version, std::size_t groupLength, bool hasExtendedStatus2,
                          const std::uint8_t* group, double time, double receiveTime);
    // From stored bytes (group + block); throws std::invalid_argument when too few are given.
    ApplanixGroup10Layout(const Version& version, std::size_t groupLength, bool hasExtendedStatus2,
                          const std::uint8_t* stored, std::size_t size);

private:
    std::size_t GroupLength() const { return m_bytes.size() - sizeof(TimeStampBlock); }

    Version m_version;
    bool m_hasExtendedStatus2;
    std::vector<std::uint8_t> m_bytes;
};

// Firmware 9.0 to 9.2: 68-byte group, no second extended status word.
class ApplanixGroup10_v9x0 final : public ApplanixGroup10Layout {
public:
    static constexpr std::size_t kGroupLength = 68;
    ApplanixGroup10_v9x0(const Version& version, const std::uint8_t* group, double time, double receiveTime)
        : ApplanixGroup10Layout(version, kGroupLength, false, group, time, receiveTime) {}
    ApplanixGroup10_v9x0(const Version& version, const std::uint8_t* stored, std::size_t size)
        : ApplanixGroup10Layout(version, kGroupLength, false, stored, size) {}
};

// Firmware 9.8 and later: 72-byte group with the second extended status word at 64.
class ApplanixGroup10_v9x8 final : public ApplanixGroup10Layout {
public:
    static constexpr std::size_t kGroupLength = 72;
    ApplanixGroup10_v9x8(const Version& version, const std::uint8_t* group, double time, double receiveTime)
        : ApplanixGroup10Layout(version, kGroupLength, true, group, time, receiveTime) {}
    ApplanixGroup10_v9x8(const Version& version, const std::uint8_t* stored, std::size_t size)
        : ApplanixGroup10Layout(version, kGroupLength, true, stored, size) {}
};

// Group 10 record: the decoder chosen by the firmware version. Versions below 9, above 11.2
// are refused with std::invalid_argument. Firmware 9.3 to 9.7 has no known layout: such a
// record has no decoder, size 0, no data, and answers zero to every field.
class ApplanixGroup10 : public IApplanixGroup10, public ProviderSpecificPositionData {
public:
    static constexpr const char* kUnsupportedVersionText = "ApplanixGroup10: Unsupported Applanix firmware version!";

    // From a received group (68 or 72 bytes by version) and its two times.
    ApplanixGroup10(const Version& version, const std::uint8_t* group, double time, double receiveTime);
    // From stored bytes (GetData of a record of this version); throws std::invalid_argument when
    // fewer bytes than the version's stored size are given.
    ApplanixGroup10(const Version& version, const std::uint8_t* stored, std::size_t size);
    ApplanixGroup10(const ApplanixGroup10& other);
    ApplanixGroup10& operator=(const ApplanixGroup10& other);
    ~ApplanixGroup10() override;

    const Version& GetVersion() const { return m_version; }
    bool HasDecoder() const { return m_decoder != nullptr; }
    // Group length for a version: 68, 72, or 0 without a layout; throws for unsupported versions.
    static std::size_t GroupLengthFor(const Version& version);

    std::size_t GetSize() const override;
    const std::uint8_t* GetData() const override;
    GroupHeader GetHeader() const override;
    GroupFooter GetFooter() const override;
    std::uint32_t GetGeneralStatusA() const override;
    std::uint32_t GetGeneralStatusB() const override;
    std::uint32_t GetGeneralStatusC() const override;
    std::uint32_t GetFdirLevel1Status() const override;
    std::uint16_t GetFdirLevel1ImuFailures() const override;
    std::uint16_t GetFdirLevel2Status() const override;
    std::uint16_t GetFdirLevel3Status() const override;
    std::uint16_t GetFdirLevel4Status() const override;
    std::uint16_t GetFdirLevel5Status() const override;
    std::uint32_t GetExtendedStatus() const override;
    std::uint32_t GetExtendedStatus2() const override;
    double GetTime() const override;
    double GetTime2() const override;
    Version GetReservedVersion() const override;

private:
    Version m_version;
    std::unique_ptr<IApplanixGroup10> m_decoder;
};

// Firmware version from a system version text: the characters after the first "SW" up to the
// next '-': two for the major part, then (after one skipped character) one each for minor and
// third. 0.0.0 when there is no "SW", the rest is shorter than five characters, or a part has
// no digit.
Version ReadFirmwareVersion(const std::string& systemVersionText);

// Group 99 record: 512 data bytes as the recording file stores them.
class ApplanixInfo : public ProviderSpecificPositionData {
public:
    static constexpr std::size_t kSize = 512;
    static constexpr std::size_t kGroupLength = 420;
    static constexpr std::size_t kVersionOffset = 6;
    static constexpr std::size_t kSystemVersionOffset = 12;
    static constexpr std::size_t kSystemVersionSize = 120;

    ApplanixInfo() = default;
    // From stored bytes; throws std::invalid_argument when fewer than 512 bytes are given.
    ApplanixInfo(const std::uint8_t* stored, std::size_t size);
    ApplanixInfo(const ApplanixInfo& other) = default;
    ApplanixInfo& operator=(const ApplanixInfo& other) = default;

    // From a received group 99 (420 bytes): copies the kept texts and reads the firmware
    // version from the system version text.
    static ApplanixInfo FromGroup(const std::uint8_t* group);

    const std::uint8_t* GetData() const { return m_data.data(); }
    std::size_t GetSize() const { return kSize; }
    Version GetVersion() const;
    void SetVersion(const Version& version);
    // System version text up to its first NUL.
    std::string GetSystemVersionText() const;

private:
    std::array<std::uint8_t, kSize> m_data{};
};

}  // namespace ApplanixDataDefinitions
