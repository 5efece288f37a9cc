/*
 * Turns raw POS groups, and the stored records made from them, into objects with typed getters,
 * and converts the time fields of a group to Unix time. Groups 2 and 10 are kept as the group's
 * bytes followed by a time stamp block, while group 3 is split into head, channels and tail and
 * serialized with the stamps in front. Group 10 picks its layout by firmware version, which
 * ApplanixInfo extracts from the version text of group 99. Getters read at fixed byte offsets, so
 * the constructors have to settle the lengths first.
 */
#include "navigation/records/ApplanixDataDefinitions.h"

#include "navigation/records/RecordBytes.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace ApplanixDataDefinitions {

// The block is copied as raw bytes into group 3 records, and the group 10 code writes and reads
// the same fields at +0, +8 and +16 by hand. A shifted member would make the two disagree.
static_assert(offsetof(TimeStampBlock, time) == 0 && offsetof(TimeStampBlock, receiveTime) == 8 &&
                  offsetof(TimeStampBlock, reserved) == 16,
              "time stamp block layout");
static_assert(offsetof(ExtendedVesselNavPerfMetrics, timeStamps) == 88, "stored group 2 layout");
// The constructor from stored bytes fills the whole struct with one memcpy, which C++ defines for
// trivially copyable types.
static_assert(std::is_trivially_copyable<ExtendedVesselNavPerfMetrics>::value, "stored group 2 is plain bytes");

namespace {

// Callers pass 0 as the size for a null pointer, so the message then reads "got 0".
std::string TooShort(const char* what, std::size_t needed, std::size_t got) {
    return std::string(what) + ": stored record needs " + std::to_string(needed) + " bytes, got " +
           std::to_string(got);
}

}  // namespace

// ---- time ---------------------------------------------------------------------------------

TimeDistance TimeDistance::FromGroup(const std::uint8_t* group) {
    // Offsets count from the start of the group. There is no length check, so the caller must
    // supply at least 34 bytes.
    TimeDistance td;
    td.time1 = RecordBytes::Read<double>(group, 8);
    td.time2 = RecordBytes::Read<double>(group, 16);
    td.distanceTag = RecordBytes::Read<double>(group, 24);
    td.timeTypes = group[32];
    td.distanceType = group[33];
    return td;
}

// Brings the chosen time to GPS seconds of the week, adds the week start and takes off the UTC
// offset. In the type code the low four bits describe Time 1 and the high four bits Time 2, with 1
// for GPS and 2 for UTC. Code 18 (0x12) is therefore a UTC Time 1 with a GPS Time 2, and the GPS
// one is taken.
std::optional<double> ToUnixTime(const TimeDistance& fields, std::uint32_t gpsWeek, double utcOffset) {
    double gpsSeconds = 0.0;
    switch (fields.timeTypes) {
    case 1:
    case 17:
    case 33:
    case 49:  // Time 1 is GPS
        gpsSeconds = fields.time1;
        break;
    case 2:
    case 34:
    case 50:  // Time 1 is UTC, Time 2 not GPS
        // The offset added here is taken off again in the return statement: with a Time 1 of 100
        // and an offset of 18, 118 becomes 100 again. Adding it lets UTC and GPS times share one
        // final formula.
        gpsSeconds = fields.time1 + utcOffset;
        break;
    case 16:
    case 18:  // Time 2 is GPS, Time 1 not
        gpsSeconds = fields.time2;
        break;
    case 32:  // Time 1 POS, Time 2 UTC
        gpsSeconds = fields.time2 + utcOffset;
        break;
    default:
        // Codes such as 0 or 48 (0x30) name neither a GPS nor a UTC time, so there is nothing to
        // place within the week.
        return std::nullopt;
    }
    // Unsigned overflow wraps instead of being undefined. At 604800 seconds a week, week 7101
    // still fits in 32 bits and week 7102 wraps.
    const std::uint32_t weekSeconds = gpsWeek * kSecondsPerWeek;  // 32-bit product, as the POS clock does
    return static_cast<double>(weekSeconds) + kGpsEpochUnix + gpsSeconds - utcOffset;
}

// ---- header and footer --------------------------------------------------------------------

std::uint16_t GroupHeader::GetGroupId() const { return RecordBytes::Read<std::uint16_t>(bytes.data(), kGroupIdOffset); }

std::uint16_t GroupHeader::GetByteCount() const {
    return RecordBytes::Read<std::uint16_t>(bytes.data(), kByteCountOffset);
}

// The time fields lie in group bytes 8 to 33, within the header, so the header copy is enough to
// read them.
TimeDistance GroupHeader::GetTimeDistance() const { return TimeDistance::FromGroup(bytes.data()); }

std::uint16_t GroupFooter::GetChecksum() const { return RecordBytes::Read<std::uint16_t>(bytes.data(), 0); }

// ---- group 2 ------------------------------------------------------------------------------

#define NAV_PERF_FIELD(name, offset) \
    float VesselNavPerfMetrics::name() const { return RecordBytes::Read<float>(bytes.data(), offset); }
// Offsets count from the start of the group, header included. The fields are consecutive four-byte
// floats and fill bytes 34 to 81.
NAV_PERF_FIELD(GetNorthPositionRmsError, 34)
NAV_PERF_FIELD(GetEastPositionRmsError, 38)
NAV_PERF_FIELD(GetDownPositionRmsError, 42)
NAV_PERF_FIELD(GetNorthVelocityRmsError, 46)
NAV_PERF_FIELD(GetEastVelocityRmsError, 50)
NAV_PERF_FIELD(GetDownVelocityRmsError, 54)
NAV_PERF_FIELD(GetRollRmsError, 58)
NAV_PERF_FIELD(GetPitchRmsError, 62)
NAV_PERF_FIELD(GetHeadingRmsError, 66)
NAV_PERF_FIELD(GetErrorEllipsoidSemiMajor, 70)
NAV_PERF_FIELD(GetErrorEllipsoidSemiMinor, 74)
NAV_PERF_FIELD(GetErrorEllipsoidOrientation, 78)
#undef NAV_PERF_FIELD

NavigationAccuracy::NavigationAccuracy(const std::uint8_t* stored, std::size_t size)
    : m_data(std::make_shared<ExtendedVesselNavPerfMetrics>()) {
    // A longer input is accepted and its extra bytes are ignored.
    if (stored == nullptr || size < kStoredSize) {
        throw std::invalid_argument(TooShort("NavigationAccuracy", kStoredSize, stored == nullptr ? 0 : size));
    }
    std::memcpy(m_data.get(), stored, kStoredSize);
}

// Takes a bare group and adds the two times itself. No length is passed, so the caller must
// guarantee VesselNavPerfMetrics::kSize readable bytes.
NavigationAccuracy::NavigationAccuracy(const std::uint8_t* group, double time, double receiveTime)
    : m_data(std::make_shared<ExtendedVesselNavPerfMetrics>()) {
    if (group == nullptr) throw std::invalid_argument("NavigationAccuracy built without group bytes");
    std::memcpy(m_data->group.bytes.data(), group, VesselNavPerfMetrics::kSize);
    m_data->timeStamps.time = time;
    m_data->timeStamps.receiveTime = receiveTime;
}

// Copies the record, not just the shared pointer, so that the two objects do not share one buffer.
NavigationAccuracy::NavigationAccuracy(const NavigationAccuracy& other)
    : ProviderSpecificPositionData(other), m_data(std::make_shared<ExtendedVesselNavPerfMetrics>(*other.m_data)) {}

NavigationAccuracy& NavigationAccuracy::operator=(const NavigationAccuracy& other) {
    // The new copy is complete before the old record is released, so a failed allocation leaves
    // this object's record as it was.
    if (this != &other) m_data = std::make_shared<ExtendedVesselNavPerfMetrics>(*other.m_data);
    return *this;
}

// ---- group 3 ------------------------------------------------------------------------------

PrimaryGNSS_Status::PrimaryGNSS_Status(const TimeStampBlock& stamps, const std::uint8_t* group, std::size_t available)
    : m_stamps(stamps) {
    // Both counts lie near the start of the group, so 38 bytes must be present before they are
    // read. A rejected group raises no exception: the object keeps the stamps but has no channels,
    // and its head and tail stay as initialised.
    if (group == nullptr || available <= 37) return;
    const std::uint64_t byteCount = RecordBytes::Read<std::uint16_t>(group, kByteCountOffset);
    const std::uint64_t channelCount = group[kChannelCountOffset];
    const std::uint64_t groupLength = kHeadSize + channelCount * sizeof(ChannelStatus) + kTailSize;
    // The buffer must cover the length the group declares, which is its byte count plus 8, and
    // also the length implied by the channel count. A byte count of 200 thus needs 208 bytes.
    // Nothing is copied before both tests pass.
    if (available < byteCount + 8 || available < groupLength) return;

    std::memcpy(m_head.data(), group, kHeadSize);
    m_channels.resize(channelCount);
    for (std::size_t i = 0; i < channelCount; ++i) {
        std::memcpy(m_channels[i].data(), group + kHeadSize + i * sizeof(ChannelStatus), sizeof(ChannelStatus));
    }
    // The tail starts after a variable number of channels. Keeping it in its own array lets the
    // getters for the week and the UTC offset use fixed offsets whatever the channel count.
    std::memcpy(m_tail.data(), group + kHeadSize + channelCount * sizeof(ChannelStatus), kTailSize);
}

std::uint32_t PrimaryGNSS_Status::GetGpsWeek() const {
    return RecordBytes::Read<std::uint32_t>(m_tail.data(), kGpsWeekTailOffset);
}

double PrimaryGNSS_Status::GetUtcOffset() const { return RecordBytes::Read<double>(m_tail.data(), kUtcOffsetTailOffset); }

// Counts the time stamps as well, so it is larger than the group itself. Serialize sizes its
// buffer with it and must write exactly these parts.
std::size_t PrimaryGNSS_Status::GetSize() const {
    return sizeof(TimeStampBlock) + kHeadSize + m_channels.size() * sizeof(ChannelStatus) + kTailSize;
}

std::vector<std::uint8_t> PrimaryGNSS_Status::Serialize() const {
    std::vector<std::uint8_t> out(GetSize());
    std::uint8_t* p = out.data();
    // The stamps come first in this record, unlike groups 2 and 10, where they follow the group. A
    // reader finds the group at sizeof(TimeStampBlock).
    std::memcpy(p, &m_stamps, sizeof(TimeStampBlock));
    p += sizeof(TimeStampBlock);
    std::memcpy(p, m_head.data(), kHeadSize);
    p += kHeadSize;
    for (const ChannelStatus& c : m_channels) {
        std::memcpy(p, c.data(), c.size());
        p += c.size();
    }
    std::memcpy(p, m_tail.data(), kTailSize);
    return out;
}

// ---- group 10 -----------------------------------------------------------------------------

namespace {
// Byte offsets from the start of the group, the header being bytes 0 to 33. They must agree with
// the width each getter reads: level 1 takes four bytes at 46, and its IMU failures take two at
// 50.
constexpr std::size_t kGeneralStatusA = 34;
constexpr std::size_t kGeneralStatusB = 38;
constexpr std::size_t kGeneralStatusC = 42;
constexpr std::size_t kFdirLevel1 = 46;
constexpr std::size_t kFdirLevel1Imu = 50;
constexpr std::size_t kFdirLevel2 = 52;
constexpr std::size_t kFdirLevel3 = 54;
constexpr std::size_t kFdirLevel4 = 56;
constexpr std::size_t kFdirLevel5 = 58;
constexpr std::size_t kExtendedStatus = 60;
constexpr std::size_t kExtendedStatus2 = 64;
}  // namespace

// Builds the record from a bare group, with the time stamp block appended to it. The caller must
// guarantee groupLength readable bytes, since no size is passed to check against.
ApplanixGroup10Layout::ApplanixGroup10Layout(const Version& version, std::size_t groupLength, bool hasExtendedStatus2,
                                             const std::uint8_t* group, double time, double receiveTime)
    : m_version(version), m_hasExtendedStatus2(hasExtendedStatus2), m_bytes(groupLength + sizeof(TimeStampBlock), 0) {
    if (group == nullptr) throw std::invalid_argument("ApplanixGroup10 built without group bytes");
    std::memcpy(m_bytes.data(), group, groupLength);
    // These positions match time and receiveTime in TimeStampBlock. The bytes from +16 on keep the
    // zeros the buffer was filled with, so GetReservedVersion reads 0.0.0 from a record built this
    // way.
    RecordBytes::Write(m_bytes.data(), groupLength, time);
    RecordBytes::Write(m_bytes.data(), groupLength + 8, receiveTime);
}

ApplanixGroup10Layout::ApplanixGroup10Layout(const Version& version, std::size_t groupLength, bool hasExtendedStatus2,
                                             const std::uint8_t* stored, std::size_t size)
    : m_version(version), m_hasExtendedStatus2(hasExtendedStatus2), m_bytes(groupLength + sizeof(TimeStampBlock), 0) {
    // The stored form must hold the group and its time stamps, so a bare group is refused as too
    // short. Bytes beyond that are ignored.
    if (stored == nullptr || size < m_bytes.size()) {
        throw std::invalid_argument(TooShort("ApplanixGroup10", m_bytes.size(), stored == nullptr ? 0 : size));
    }
    std::memcpy(m_bytes.data(), stored, m_bytes.size());
}

GroupHeader ApplanixGroup10Layout::GetHeader() const {
    GroupHeader h;
    std::memcpy(h.bytes.data(), m_bytes.data(), h.bytes.size());
    return h;
}

GroupFooter ApplanixGroup10Layout::GetFooter() const {
    GroupFooter f;
    // Counts back from the end of the group, not of the buffer, because the time stamps follow the
    // footer.
    std::memcpy(f.bytes.data(), m_bytes.data() + GroupLength() - f.bytes.size(), f.bytes.size());
    return f;
}

std::uint32_t ApplanixGroup10Layout::GetGeneralStatusA() const {
    return RecordBytes::Read<std::uint32_t>(m_bytes.data(), kGeneralStatusA);
}
std::uint32_t ApplanixGroup10Layout::GetGeneralStatusB() const {
    return RecordBytes::Read<std::uint32_t>(m_bytes.data(), kGeneralStatusB);
}
std::uint32_t ApplanixGroup10Layout::GetGeneralStatusC() const {
    return RecordBytes::Read<std::uint32_t>(m_bytes.data(), kGeneralStatusC);
}
std::uint32_t ApplanixGroup10Layout::GetFdirLevel1Status() const {
    return RecordBytes::Read<std::uint32_t>(m_bytes.data(), kFdirLevel1);
}
std::uint16_t ApplanixGroup10Layout::GetFdirLevel1ImuFailures() const {
    return RecordBytes::Read<std::uint16_t>(m_bytes.data(), kFdirLevel1Imu);
}
std::uint16_t ApplanixGroup10Layout::GetFdirLevel2Status() const {
    return RecordBytes::Read<std::uint16_t>(m_bytes.data(), kFdirLevel2);
}
std::uint16_t ApplanixGroup10Layout::GetFdirLevel3Status() const {
    return RecordBytes::Read<std::uint16_t>(m_bytes.data(), kFdirLevel3);
}
std::uint16_t ApplanixGroup10Layout::GetFdirLevel4Status() const {
    return RecordBytes::Read<std::uint16_t>(m_bytes.data(), kFdirLevel4);
}
std::uint16_t ApplanixGroup10Layout::GetFdirLevel5Status() const {
    return RecordBytes::Read<std::uint16_t>(m_bytes.data(), kFdirLevel5);
}
std::uint32_t ApplanixGroup10Layout::GetExtendedStatus() const {
    return RecordBytes::Read<std::uint32_t>(m_bytes.data(), kExtendedStatus);
}
std::uint32_t ApplanixGroup10Layout::GetExtendedStatus2() const {
    // A layout without this field reports 0, so 0 does not show whether the field exists.
    return m_hasExtendedStatus2 ? RecordBytes::Read<std::uint32_t>(m_bytes.data(), kExtendedStatus2) : 0u;
}
// The times are stored directly behind the group, so their position depends on the layout's
// length. GetTime2 returns the receive time.
double ApplanixGroup10Layout::GetTime() const { return RecordBytes::Read<double>(m_bytes.data(), GroupLength()); }
double ApplanixGroup10Layout::GetTime2() const { return RecordBytes::Read<double>(m_bytes.data(), GroupLength() + 8); }

// Reads three 16-bit numbers from the reserved part of the time stamp block. This is separate from
// the version given to the constructor, which selects the layout.
Version ApplanixGroup10Layout::GetReservedVersion() const {
    const std::size_t reserved = GroupLength() + 16;
    Version v;
    v.major = RecordBytes::Read<std::uint16_t>(m_bytes.data(), reserved);
    v.minor = RecordBytes::Read<std::uint16_t>(m_bytes.data(), reserved + 2);
    v.third = RecordBytes::Read<std::uint16_t>(m_bytes.data(), reserved + 4);
    return v;
}

std::size_t ApplanixGroup10::GroupLengthFor(const Version& version) {
    if (version.major < 9 || version.major > 11 || (version.major == 11 && version.minor > 2)) {
        throw std::invalid_argument(kUnsupportedVersionText);
    }
    if (version.major == 9 && version.minor <= 2) return ApplanixGroup10_v9x0::kGroupLength;
    if (version.major == 9 && version.minor <= 7) return 0;
    return ApplanixGroup10_v9x8::kGroupLength;
}

ApplanixGroup10::ApplanixGroup10(const Version& version, const std::uint8_t* group, double time, double receiveTime)
    : m_version(version) {
    switch (GroupLengthFor(version)) {
    case ApplanixGroup10_v9x0::kGroupLength:
        m_decoder = std::make_unique<ApplanixGroup10_v9x0>(version, group, time, receiveTime);
        break;
    case ApplanixGroup10_v9x8::kGroupLength:
        m_decoder = std::make_unique<ApplanixGroup10_v9x8>(version, group, time, receiveTime);
        break;
    // Length 0 ends here and leaves the decoder empty. The getters then return zero values, and
    // the group pointer has not been looked at.
    default:
        break;
    }
}

ApplanixGroup10::ApplanixGroup10(const Version& version, const std::uint8_t* stored, std::size_t size)
    : m_version(version) {
    switch (GroupLengthFor(version)) {
    case ApplanixGroup10_v9x0::kGroupLength:
        m_decoder = std::make_unique<ApplanixGroup10_v9x0>(version, stored, size);
        break;
    case ApplanixGroup10_v9x8::kGroupLength:
        m_decoder = std::make_unique<ApplanixGroup10_v9x8>(version, stored, size);
        break;
    default:
        break;
    }
}

ApplanixGroup10::ApplanixGroup10(const ApplanixGroup10& other)
    : IApplanixGroup10(other), ProviderSpecificPositionData(other), m_version(other.m_version) {
    if (other.m_decoder) {
        // The decoder is held by a unique_ptr and cannot be shared, so a new one is built from the
        // other's bytes. GetData and GetSize must cover the group and its time stamps, or this
        // constructor throws.
        ApplanixGroup10 copy(other.m_version, other.GetData(), other.GetSize());
        m_decoder = std::move(copy.m_decoder);
    }
}

ApplanixGroup10& ApplanixGroup10::operator=(const ApplanixGroup10& other) {
    if (this != &other) {
        // The copy is made first, so an exception while copying leaves this object unchanged; the
        // two steps after it do not throw.
        ApplanixGroup10 copy(other);
        m_version = copy.m_version;
        m_decoder = std::move(copy.m_decoder);
    }
    return *this;
}

ApplanixGroup10::~ApplanixGroup10() = default;

std::size_t ApplanixGroup10::GetSize() const { return m_decoder ? m_decoder->GetSize() : 0; }
// Null goes together with a size of 0 when the version has no decoder, so test for it before using
// the bytes.
const std::uint8_t* ApplanixGroup10::GetData() const { return m_decoder ? m_decoder->GetData() : nullptr; }
GroupHeader ApplanixGroup10::GetHeader() const { return m_decoder ? m_decoder->GetHeader() : GroupHeader{}; }
GroupFooter ApplanixGroup10::GetFooter() const { return m_decoder ? m_decoder->GetFooter() : GroupFooter{}; }

// Without a decoder the reading is a zero of its type. A status of 0 can therefore mean either no
// flags or no decoder; a null GetData tells the two apart.
#define FORWARD_GROUP10(type, name) \
    type ApplanixGroup10::name() const { return m_decoder ? m_decoder->name() : type{}; }
FORWARD_GROUP10(std::uint32_t, GetGeneralStatusA)
FORWARD_GROUP10(std::uint32_t, GetGeneralStatusB)
FORWARD_GROUP10(std::uint32_t, GetGeneralStatusC)
FORWARD_GROUP10(std::uint32_t, GetFdirLevel1Status)
FORWARD_GROUP10(std::uint16_t, GetFdirLevel1ImuFailures)
FORWARD_GROUP10(std::uint16_t, GetFdirLevel2Status)
FORWARD_GROUP10(std::uint16_t, GetFdirLevel3Status)
FORWARD_GROUP10(std::uint16_t, GetFdirLevel4Status)
FORWARD_GROUP10(std::uint16_t, GetFdirLevel5Status)
FORWARD_GROUP10(std::uint32_t, GetExtendedStatus)
FORWARD_GROUP10(std::uint32_t, GetExtendedStatus2)
FORWARD_GROUP10(double, GetTime)
FORWARD_GROUP10(double, GetTime2)
FORWARD_GROUP10(Version, GetReservedVersion)
#undef FORWARD_GROUP10

// ---- group 99 -----------------------------------------------------------------------------

namespace {

// One part of a version: leading white space and a sign accepted, digits up to the first
// non-digit, at least one digit.
bool ReadVersionPart(const std::string& text, std::uint16_t& part) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 1000000) value = 1000000;  // parts are at most two characters; keep it bounded
    }
    // The conversion to 16 bits is modulo 65536, so a text of "-1" is stored as 65535.
    part = static_cast<std::uint16_t>(negative ? -value : value);
    return true;
}

// One block copied from a group 99 into ApplanixInfo: where it goes, where it comes from and its
// length.
struct KeptRange {
    std::size_t infoOffset;
    std::size_t groupOffset;
    std::size_t size;
};
// The blocks lie end to end in the info, filling bytes 12 to 371, but not in the group: bytes 314
// to 333 are left out. The last block ends at group byte 413, so FromGroup needs at least 414
// bytes.
constexpr KeptRange kKeptRanges[] = {
    {12, 34, 120},   // system version text
    {132, 154, 80},  // group bytes 154 to 233
    {212, 234, 80},  // group bytes 234 to 313
    {292, 334, 80},  // group bytes 334 to 413
};

}  // namespace

// Reads the version that follows the first "SW", up to the next dash. For "HW2.9-7,SW10.21-X" the
// part is "10.21", which gives 10.2.1: two characters for the major number, one skipped, then one
// each for the minor and third numbers. Text that does not fit yields a default Version.
Version ReadFirmwareVersion(const std::string& text) {
    const std::size_t sw = text.find("SW");
    if (sw == std::string::npos) return {};
    // Searching from "SW" onward skips dashes in the text before it. If no dash follows, the rest
    // of the text is taken.
    const std::size_t dash = text.find('-', sw);
    const std::string s = text.substr(sw + 2, dash == std::string::npos ? std::string::npos : dash - (sw + 2));
    if (s.size() < 5) return {};
    Version v;
    if (!ReadVersionPart(s.substr(0, 2), v.major) || !ReadVersionPart(s.substr(3, 1), v.minor) ||
        !ReadVersionPart(s.substr(4, 1), v.third)) {
        // One unreadable part discards the whole version, so a half-filled one is not returned.
        return {};
    }
    return v;
}

ApplanixInfo::ApplanixInfo(const std::uint8_t* stored, std::size_t size) {
    if (stored == nullptr || size < kSize) {
        throw std::invalid_argument(TooShort("ApplanixInfo", kSize, stored == nullptr ? 0 : size));
    }
    // The version numbers come along with the stored bytes and are not worked out again from the
    // text.
    std::memcpy(m_data.data(), stored, kSize);
}

ApplanixInfo ApplanixInfo::FromGroup(const std::uint8_t* group) {
    if (group == nullptr) throw std::invalid_argument("ApplanixInfo built without group bytes");
    ApplanixInfo info;
    for (const KeptRange& r : kKeptRanges) std::memcpy(info.m_data.data() + r.infoOffset, group + r.groupOffset, r.size);
    // Must follow the copying, because the text it parses is part of the copied data. The numbers
    // are then kept in the record, so GetVersion need not parse the text.
    info.SetVersion(ReadFirmwareVersion(info.GetSystemVersionText()));
    return info;
}

Version ApplanixInfo::GetVersion() const {
    Version v;
    v.major = RecordBytes::Read<std::uint16_t>(m_data.data(), kVersionOffset);
    v.minor = RecordBytes::Read<std::uint16_t>(m_data.data(), kVersionOffset + 2);
    v.third = RecordBytes::Read<std::uint16_t>(m_data.data(), kVersionOffset + 4);
    return v;
}

// The parts are stored as three consecutive 16-bit numbers, the same order and offsets GetVersion
// reads.
void ApplanixInfo::SetVersion(const Version& version) {
    RecordBytes::Write(m_data.data(), kVersionOffset, version.major);
    RecordBytes::Write(m_data.data(), kVersionOffset + 2, version.minor);
    RecordBytes::Write(m_data.data(), kVersionOffset + 4, version.third);
}

std::string ApplanixInfo::GetSystemVersionText() const {
    const char* text = reinterpret_cast<const char*>(m_data.data() + kSystemVersionOffset);
    // The text may fill its field without a terminating zero, so the scan also stops at the
    // field's size.
    std::size_t n = 0;
    while (n < kSystemVersionSize && text[n] != '\0') ++n;
    return std::string(text, n);
}

}  // namespace ApplanixDataDefinitions
