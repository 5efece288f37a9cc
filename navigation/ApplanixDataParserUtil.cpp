#include "navigation/ApplanixDataParserUtil.h"

#include "navigation/ApplanixFrame.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/RecordBytes.h"

#include <log4cpp/Category.hh>

#include <array>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

log4cpp::Category& s_applanixDataParserUtilLog = log4cpp::Category::getInstance("ApplanixDataParserUtil");

using namespace ApplanixDataDefinitions;

const char kGroupStart[] = "$GRP";
constexpr std::size_t kGroupStartSize = 4;

// Fixed lengths the records read.
constexpr std::size_t kVesselLength = 140;
constexpr std::size_t kNavAccuracyLength = VesselNavPerfMetrics::kSize;  // 88
constexpr std::size_t kGnssFixedLength = PrimaryGNSS_Status::kHeadSize + PrimaryGNSS_Status::kTailSize;  // 84
constexpr std::size_t kChannelSize = sizeof(ChannelStatus);
constexpr std::size_t kGroup10Length = ApplanixGroup10_v9x0::kGroupLength;  // 68
constexpr std::size_t kInfoLength = ApplanixInfo::kGroupLength;              // 420
constexpr std::size_t kSensorLength = 136;
constexpr std::size_t kHeaveLength = 84;
constexpr std::size_t kHeaveTimeOffset = 54;

double SystemClock() {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    const auto ticks = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<double>(ticks.count()) / 10000000.0;
}

std::string Printable(const std::uint8_t* bytes, std::size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

}  // namespace

ApplanixDataParserUtil::ApplanixDataParserUtil() : m_clock(SystemClock) {}

ApplanixDataParserUtil::~ApplanixDataParserUtil() = default;

std::int64_t ApplanixDataParserUtil::FindPacketStart() { return _Find(kGroupStart, kGroupStartSize); }

std::size_t ApplanixDataParserUtil::DropPacketStart() {
    _Remove(kGroupStartSize);
    return kGroupStartSize;
}

std::size_t ApplanixDataParserUtil::_PartialStartLength() const {
    const std::size_t size = _Size();
    for (std::size_t keep = std::min(size, kGroupStartSize - 1); keep > 0; --keep) {
        if (std::memcmp(_Data() + size - keep, kGroupStart, keep) == 0) return keep;
    }
    return 0;
}

std::uint16_t ApplanixDataParserUtil::_GroupId() const { return RecordBytes::Read<std::uint16_t>(_Data(), ApplanixFrame::kIdOffset); }

std::size_t ApplanixDataParserUtil::_FrameLength() const {
    return std::size_t(RecordBytes::Read<std::uint16_t>(_Data(), ApplanixFrame::kByteCountOffset)) +
           ApplanixFrame::kFrameOverhead;
}

bool ApplanixDataParserUtil::BufferContainsNextPacket() {
    if (_Size() < kGroupStartSize || std::memcmp(_Data(), kGroupStart, kGroupStartSize) != 0) {
        s_applanixDataParserUtilLog.error("Buffer doesn't start with \"$GRP\"");
        return false;
    }
    if (_Size() > 33) return _Size() >= _FrameLength();
    s_applanixDataParserUtilLog.info("Buffer too small for Header, waiting for more data");
    return false;
}

bool ApplanixDataParserUtil::CheckPacket() {
    const std::size_t length = _FrameLength();
    const std::uint8_t* frame = _Data();
    if (frame[length - 2] != '$' || frame[length - 1] != '#') {
        s_applanixDataParserUtilLog.error("Group End is not as expected, Group End: " + Printable(frame + length - 2, 2));
        return false;
    }
    const std::uint16_t sum = ApplanixFrame::Sum16(frame, length);
    if (sum != 0) {
        s_applanixDataParserUtilLog.error("16 bit sum over packet not 0, sum: " + std::to_string(sum) +
                    " Checksum: " + Printable(frame + length - 4, 2));
        return false;
    }
    return true;
}

bool ApplanixDataParserUtil::IsPacketReady() {
    switch (_GroupId()) {
    case 1:
    case 2:
    case 10:
    case 102:
    case 111:
        return m_gnssStatus != nullptr;
    default:
        return true;
    }
}

int ApplanixDataParserUtil::GetPacketType() {
    switch (_GroupId()) {
    case 1:
    case 102:
    case 111:
        return PositionDataParsing::IPosPacket::Position;
    case 2:
    case 3:
    case 10:
    case 99:
        return PositionDataParsing::IPosPacket::ProviderSpecific;
    case 112:
        return PositionDataParsing::IPosPacket::Nmea;
    default:
        return -1;
    }
}

bool ApplanixDataParserUtil::_HasLength(std::size_t needed, const char* what) {
    const std::size_t length = _FrameLength();
    if (length >= needed) return true;
    s_applanixDataParserUtilLog.error("Group %u is %zu bytes long, too short for its %s (%zu bytes). Dropping it", unsigned(_GroupId()),
                length, what, needed);
    _Remove(length);
    return false;
}

void ApplanixDataParserUtil::_RemoveGroup(std::size_t fixedLength) { _Remove(std::min(fixedLength, _FrameLength())); }

std::optional<double> ApplanixDataParserUtil::_UnixTime(const std::uint8_t* group) const {
    if (!m_gnssStatus) {
        s_applanixDataParserUtilLog.info("No Primary GNSS status available while calculating unix time");
        return std::nullopt;
    }
    return ToUnixTime(TimeDistance::FromGroup(group), m_gnssStatus->GetGpsWeek(), m_gnssStatus->GetUtcOffset());
}

std::shared_ptr<IPosData> ApplanixDataParserUtil::ParsePosition() {
    if (!m_gnssStatus) {
        s_applanixDataParserUtilLog.error("No Primary GNSS status available while retrieving position packet");
        return {};
    }
    const std::uint16_t id = _GroupId();
    std::shared_ptr<IPosData> record;
    switch (id) {
    case 1: {
        if (!_HasLength(kVesselLength, "vessel position")) return {};
        if (const auto time = _UnixTime(_Data())) {
            record = std::make_shared<ApplanixVesselPosition>(GroupRecordArgs{_Data(), *time, m_clock(), false});
        } else {
            s_applanixDataParserUtilLog.error("Error calculating unix time while retrieving vessel position data (group 1)");
        }
        _RemoveGroup(kVesselLength);
        break;
    }
    case 102: {
        if (!_HasLength(kSensorLength, "sensor position")) return {};
        if (const auto time = _UnixTime(_Data())) {
            record = std::make_shared<ApplanixSensorPosition>(GroupRecordArgs{_Data(), *time, m_clock(), true});
        } else {
            s_applanixDataParserUtilLog.error("Error calculating unix time while retrieving sensor position data (group 102)");
        }
        _RemoveGroup(kSensorLength);
        break;
    }
    case 111: {
        if (!_HasLength(kHeaveLength, "heave record")) return {};
        // The heave group's own two time fields stand in for Time 1 and Time 2.
        std::array<std::uint8_t, kGroupHeaderSize> header;
        std::memcpy(header.data(), _Data(), header.size());
        std::memcpy(header.data() + kTimeDistanceOffset, _Data() + kHeaveTimeOffset, 16);
        if (const auto time = _UnixTime(header.data())) {
            record = std::make_shared<HeaveData>(GroupRecordArgs{_Data(), *time, m_clock(), false});
        } else {
            s_applanixDataParserUtilLog.error("Error calculating unix time while retrieving heave data (group 111)");
        }
        _RemoveGroup(kHeaveLength);
        break;
    }
    default: {
        const std::size_t n = DropPacketStart();
        s_applanixDataParserUtilLog.warn("Don't know how to parse packet with GroupId: %u . Skipping packet, deleted %zu from the start of "
                   "the buffer",
                   unsigned(id), n);
        break;
    }
    }
    return record;
}

std::unique_ptr<ProviderSpecificPositionData> ApplanixDataParserUtil::ParseProviderData() {
    const std::uint16_t id = _GroupId();
    std::unique_ptr<ProviderSpecificPositionData> record;
    switch (id) {
    case 2: {
        if (!_HasLength(kNavAccuracyLength, "navigation accuracy record")) return {};
        if (const auto time = _UnixTime(_Data())) {
            record = std::make_unique<NavigationAccuracy>(_Data(), *time, m_clock());
        } else {
            s_applanixDataParserUtilLog.error("Error calculating unix time while retrieving navigation and performance metrics (group 2)");
        }
        _RemoveGroup(kNavAccuracyLength);
        break;
    }
    case 3: {
        if (!_HasLength(kGnssFixedLength, "GNSS status")) return {};
        const std::size_t channels = _Data()[PrimaryGNSS_Status::kChannelCountOffset];
        const std::size_t length = kGnssFixedLength + kChannelSize * channels;
        if (length != _FrameLength()) {
            // A status read with the wrong layout would give a wrong week and offset to every later time.
            s_applanixDataParserUtilLog.error("Group 3 with %zu channel entries must be %zu bytes long, not %zu. Dropping it, the GNSS "
                        "status stays",
                        channels, length, _FrameLength());
            _Remove(_FrameLength());
            return {};
        }
        auto status = std::make_unique<PrimaryGNSS_Status>(TimeStampBlock{}, _Data(), _Size());
        TimeStampBlock stamps{};
        if (const auto time = ToUnixTime(TimeDistance::FromGroup(_Data()), status->GetGpsWeek(), status->GetUtcOffset()))
            stamps.time = *time;
        stamps.receiveTime = m_clock();
        status->SetTimeStamps(stamps);
        _Remove(length);
        record = std::make_unique<PrimaryGNSS_Status>(*status);
        m_gnssStatus = std::move(status);
        break;
    }
    case 10: {
        std::size_t needed = kGroup10Length;
        try {
            const std::size_t layout = ApplanixGroup10::GroupLengthFor(m_firmwareVersion);
            if (layout != 0) needed = layout;
        } catch (const std::invalid_argument&) {
            s_applanixDataParserUtilLog.info("Could not parse General and FDIR status (group 10): FW version of POS MV is "
                       "unknown/unsupported.");
            _RemoveGroup(kGroup10Length);
            return {};
        }
        if (!_HasLength(needed, "general and FDIR status")) return {};
        if (const auto time = _UnixTime(_Data())) {
            try {
                record = std::make_unique<ApplanixGroup10>(m_firmwareVersion, _Data(), *time, m_clock());
            } catch (const std::invalid_argument&) {
                s_applanixDataParserUtilLog.info("Could not parse General and FDIR status (group 10): FW version of POS MV is "
                           "unknown/unsupported.");
            }
        } else {
            s_applanixDataParserUtilLog.error("Error calculating unix time while retrieving general and FDIR status (group 10)");
        }
        _RemoveGroup(kGroup10Length);
        break;
    }
    case 99: {
        if (!_HasLength(kInfoLength, "versions record")) return {};
        if (m_firmwareVersion.IsZero()) {
            auto info = std::make_unique<ApplanixInfo>(ApplanixInfo::FromGroup(_Data()));
            m_firmwareVersion = info->GetVersion();
            record = std::move(info);
        }
        _RemoveGroup(kInfoLength);
        break;
    }
    default: {
        const std::size_t n = DropPacketStart();
        s_applanixDataParserUtilLog.warn("Don't know how to parse packet with GroupId: %u . Skipping packet, deleted %zu from the start of "
                   "the buffer",
                   unsigned(id), n);
        break;
    }
    }
    return record;
}

std::unique_ptr<NmeaGGA> ApplanixDataParserUtil::ParseNmea() {
    // Only the group's own bytes are searched, up to its checksum; a sentence without line end
    // stops at the padding.
    const std::size_t length = _FrameLength();
    const std::size_t textEnd = length >= kGroupStartSize + 4 ? length - 4 : kGroupStartSize;
    const std::string text(reinterpret_cast<const char*>(_Data()) + kGroupStartSize, textEnd - kGroupStartSize);
    _Remove(length);
    std::size_t start = text.find("$GPGGA");
    if (start == std::string::npos) start = text.find("$INGGA");
    if (start == std::string::npos) return {};
    const std::size_t end = text.find("\r\n", start);
    std::size_t stop = end == std::string::npos ? text.find('\0', start) : end + 2;
    if (stop == std::string::npos) stop = text.size();
    return std::make_unique<NmeaGGA>(text.substr(start, stop - start));
}
