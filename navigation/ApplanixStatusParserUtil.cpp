#include "navigation/ApplanixStatusParserUtil.h"

#include "navigation/ApplanixFrame.h"
#include "navigation/records/RecordBytes.h"
#include "services/RepeatedLog.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace ApplanixDataDefinitions;

namespace {

log4cpp::Category& s_applanixStatusParserUtilLog = log4cpp::Category::getInstance("ApplanixStatusParserUtil");
constexpr RepeatedLog::Level kError = RepeatedLog::Level::Error;

constexpr std::uint16_t kMaxGroupId = 20100;
constexpr std::uint16_t kMaxMessageId = 30000;
constexpr std::size_t kGroupHeaderLength = 34;
constexpr std::size_t kMessageHeaderLength = 10;

// Bytes each group handler reads; a shorter frame changes nothing.
constexpr std::size_t kGroup1Length = 94;
constexpr std::size_t kGroup2Length = 70;
constexpr std::size_t kGnssChannelCountLength = 36;
constexpr std::size_t kGroup29Length = INSStatus::kMarineStarStatusSize;
constexpr std::size_t kGroup99Length = 414;
constexpr std::size_t kGroup20000Length = 294;

constexpr std::size_t kSystemVersionOffset = 34;
constexpr std::size_t kSystemVersionSize = 120;
constexpr std::size_t kPrimaryGnssVersionOffset = 154;
constexpr std::size_t kSecondaryGnssVersionOffset = 234;
constexpr std::size_t kStatisticsOffset = 314;
constexpr std::size_t kFurtherVersionOffset = 334;
constexpr std::size_t kReceiverVersionSize = 80;

template <typename T>
T Read(const std::uint8_t* frame, std::size_t offset) {
    return ::RecordBytes::Read<T>(frame, offset);
}

bool Bit(std::uint32_t word, unsigned bit) { return (word >> bit) & 1u; }

// The decimal number after the first `key` up to the next ','; false without the key or a number.
bool NumberAfter(const std::string& text, const char* key, long& value) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const std::size_t from = at + std::strlen(key);
    const std::size_t comma = text.find(',', from);
    const std::string part = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    std::size_t i = 0;
    while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
    if (i >= part.size() || !std::isdigit(static_cast<unsigned char>(part[i]))) return false;
    long long n = 0;
    for (; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i) {
        n = n * 10 + (part[i] - '0');
        if (n > INT_MAX) return false;
    }
    value = long(negative ? -n : n);
    return true;
}

std::uint16_t SystemTypeOfImu(long imu) {
    switch (imu) {
    case 42: return 2;
    case 64: return 3;
    case 69: return 1;
    case 82: return 4;
    case 89: return 7;
    default: return 0;
    }
}

std::uint8_t GnssSolutionCode(std::uint32_t b, std::uint32_t c, std::uint32_t e, std::uint32_t f) {
    if (Bit(b, 25)) {
        if (Bit(b, 29) || Bit(b, 30)) return 12;
        if (Bit(b, 28)) return 13;
        if (Bit(b, 27)) return 14;
        if (Bit(b, 26)) return 15;
        if (Bit(e, 4)) return 23;
        if (Bit(e, 5)) return 24;
        if (Bit(e, 6)) return 25;
        if (Bit(e, 7)) return 26;
        return 6;
    }
    if (Bit(b, 13)) {
        if (Bit(e, 0)) return 16;
        if (Bit(e, 1)) return 17;
        if (Bit(e, 2)) return 18;
        if (Bit(e, 3)) return 22;
        if (Bit(e, 12)) return 19;
        if (Bit(e, 30)) return 27;
        if (Bit(f, 0)) return 28;
        if (Bit(f, 1)) return 29;
        if (Bit(b, 21) || Bit(b, 22)) return 7;
        if (Bit(b, 20)) return 8;
        if (Bit(b, 19)) return 9;
        if (Bit(b, 31)) return 10;
        if (Bit(b, 18)) return 11;
        return 6;
    }
    if (Bit(c, 16) || Bit(c, 17)) return 1;
    if (Bit(c, 15)) return 2;
    if (Bit(c, 14)) return 3;
    if (Bit(c, 13)) return 4;
    if (Bit(c, 12)) return 5;
    return 6;
}

std::uint8_t NavigationStatusCode(std::uint32_t a) {
    if (Bit(a, 7)) return 5;
    if (Bit(a, 6)) return 3;
    if (Bit(a, 5)) return 4;
    if (Bit(a, 0)) return 2;
    if ((a & 0x1E) == 0) return 1;
    return 0;
}

StatusInfo Report(std::int32_t kind, std::uint64_t hint) {
    StatusInfo info;
    info.kind = kind;
    info.hint = hint;
    return info;
}

// Corrupt frames come at the peer's rate: each kind is logged once, then counted.
StatusInfo TooShort(RepeatedLog& faults, const char* what, unsigned id, std::size_t needed, std::size_t length) {
    faults.Report(s_applanixStatusParserUtilLog, kError, "short frame", [&] {
        return "Corrupt status - " + std::string(what) + " " + std::to_string(id) + " needs " + std::to_string(needed) +
               " bytes, its frame holds " + std::to_string(length) + "; ignored";
    });
    return StatusInfo{};
}

}  // namespace

ApplanixStatusParserUtil::ApplanixStatusParserUtil(bool verifyChecksum) : m_verifyChecksum(verifyChecksum) {
    m_status->insSystemType = INSStatus::kInsSystemPosMv;
    m_setup->SetInsType(1);
}

ApplanixStatusParserUtil::~ApplanixStatusParserUtil() = default;

void ApplanixStatusParserUtil::Reset() {
    m_groupHint = 0;
    m_messageHint = 0;
}

std::int64_t ApplanixStatusParserUtil::_FindHeader(std::size_t from) const {
    const std::size_t msg = m_buffer.find("$MSG", from);
    const std::size_t grp = m_buffer.find("$GRP", from);
    const std::size_t first = std::min(msg, grp);
    return first == std::string::npos ? -1 : std::int64_t(first);
}

std::int64_t ApplanixStatusParserUtil::FindFrameStart() { return _FindHeader(0); }

void ApplanixStatusParserUtil::DiscardToFrameStart() {
    const std::int64_t start = FindFrameStart();
    m_buffer.erase(0, start < 0 ? m_buffer.size() : std::size_t(start));
}

bool ApplanixStatusParserUtil::HasCompleteFrame() {
    if (FindFrameStart() < 0) return false;
    const bool group = m_buffer.compare(0, 4, "$GRP") == 0;
    if (m_buffer.size() < (group ? kGroupHeaderLength : kMessageHeaderLength)) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
    return m_buffer.size() >= std::size_t(Read<std::uint16_t>(bytes, 6)) + 8;
}

bool ApplanixStatusParserUtil::CheckFrame() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
    const bool group = m_buffer.compare(0, 4, "$GRP") == 0;
    const std::uint16_t id = Read<std::uint16_t>(bytes, 4);
    if (group && id > kMaxGroupId) {
        _Faults().Report(s_applanixStatusParserUtilLog, kError, "group id", [&] { return "Corrupt status - Too high group ID :" + std::to_string(id); });
        return false;
    }
    if (!group && id > kMaxMessageId) {
        _Faults().Report(s_applanixStatusParserUtilLog, kError, "message id",
                         [&] { return "Corrupt status - Too high message ID :" + std::to_string(id); });
        return false;
    }
    const std::size_t count = Read<std::uint16_t>(bytes, 6);
    if (bytes[count + 6] != '$' || bytes[count + 7] != '#') {
        _Faults().Report(s_applanixStatusParserUtilLog, kError, "footer", [] { return std::string("Corrupt status - Wrong footer format"); });
        return false;
    }
    if (m_verifyChecksum) {
        const std::uint16_t sum = ApplanixFrame::Sum16(bytes, count + 8);
        if (sum != 0) {
            const std::string received(reinterpret_cast<const char*>(bytes + count + 4), 2);
            _Faults().Report(s_applanixStatusParserUtilLog, kError, "checksum", [&] {
                return "Corrupt status - Nonzero 16-bit sum over group. Sum = " +
                       std::to_string(unsigned(std::uint16_t(-sum))) + ", received checksum = " + received;
            });
            return false;
        }
    }
    return true;
}

std::size_t ApplanixStatusParserUtil::DropFrame() {
    const std::int64_t next = _FindHeader(1);
    const std::size_t n = next < 0 ? m_buffer.size() : std::size_t(next);
    m_buffer.erase(0, n);
    return n;
}

StatusInfo ApplanixStatusParserUtil::ParseFrame() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
    // HasCompleteFrame has made sure that the frame's own length lies within the buffer.
    const std::size_t length = std::min<std::size_t>(std::size_t(Read<std::uint16_t>(bytes, 6)) + 8, m_buffer.size());
    if (m_buffer.compare(0, 4, "$GRP") == 0) return _ParseGroup(bytes, length);
    return _ParseMessage(bytes, length);
}

StatusInfo ApplanixStatusParserUtil::_ParseGroup(const std::uint8_t* frame, std::size_t length) {
    const std::uint16_t id = Read<std::uint16_t>(frame, 4);
    std::uint64_t bit = 0;
    switch (id) {
    case 1:
        if (length < kGroup1Length) return TooShort(_Faults(), "group", id, kGroup1Length, length);
        m_status->latitude = Read<double>(frame, 34);
        m_status->longitude = Read<double>(frame, 42);
        m_status->altitude = Read<double>(frame, 50);
        m_status->roll = Read<double>(frame, 70);
        m_status->pitch = Read<double>(frame, 78);
        m_status->heading = Read<double>(frame, 86);
        bit = HintPosition;
        break;
    case 2:
        if (length < kGroup2Length) return TooShort(_Faults(), "group", id, kGroup2Length, length);
        m_status->latitudeRms = Read<float>(frame, 34);
        m_status->longitudeRms = Read<float>(frame, 38);
        m_status->altitudeRms = Read<float>(frame, 42);
        m_status->rollRms = Read<float>(frame, 58);
        m_status->pitchRms = Read<float>(frame, 62);
        m_status->headingRms = Read<float>(frame, 66);
        bit = HintRmsErrors;
        break;
    case 3:
    case 11: {
        if (length < kGnssChannelCountLength) return TooShort(_Faults(), "group", id, kGnssChannelCountLength, length);
        const std::size_t needed = PrimaryGNSS_Status::kHeadSize + PrimaryGNSS_Status::kTailSize +
                                   std::size_t(frame[PrimaryGNSS_Status::kChannelCountOffset]) * sizeof(ChannelStatus);
        if (length < needed) return TooShort(_Faults(), "group", id, needed, length);
        const PrimaryGNSS_Status gnss(TimeStampBlock{}, frame, length);
        (id == 3 ? m_status->primaryChannels : m_status->secondaryChannels) = gnss.GetChannels();
        bit = id == 3 ? HintPrimaryChannels : HintSecondaryChannels;
        break;
    }
    case 10:
        if (!_ParseGeneralStatus(frame, length)) return StatusInfo{};
        bit = HintGeneralStatus;
        break;
    case 29:
        if (length < kGroup29Length) return TooShort(_Faults(), "group", id, kGroup29Length, length);
        std::memcpy(m_status->marineStarStatus.data(), frame, kGroup29Length);
        bit = HintMarineStar;
        break;
    case 99:
        if (length < kGroup99Length) return TooShort(_Faults(), "group", id, kGroup99Length, length);
        _ParseVersions(frame);
        m_messageHint |= kVersionsHint;
        return Report(StatusInfo::SetupChanged, m_messageHint);
    case 20000:
        if (length < kGroup20000Length) return TooShort(_Faults(), "group", id, kGroup20000Length, length);
        _ParseRtkCounters(frame);
        bit = HintRtkCounters;
        break;
    default:
        return StatusInfo{};
    }
    m_groupHint |= bit;
    return Report(StatusInfo::StatusChanged, m_groupHint);
}

bool ApplanixStatusParserUtil::_ParseGeneralStatus(const std::uint8_t* frame, std::size_t length) {
    const Version version = m_setup->GetFirmwareVersion();
    std::shared_ptr<ApplanixGroup10> record;
    try {
        const std::size_t needed = ApplanixGroup10::GroupLengthFor(version);
        if (needed == 0) return true;  // firmware without a known group 10 layout
        if (length < needed) {
            TooShort(_Faults(), "group", 10, needed, length);
            return false;
        }
        record = std::make_shared<ApplanixGroup10>(version, frame, 0.0, 0.0);
    } catch (const std::invalid_argument& e) {
        s_applanixStatusParserUtilLog.debug("Group 10 not decoded: %s", e.what());
        return true;
    }
    if (!record->HasDecoder()) return true;
    const std::uint32_t a = record->GetGeneralStatusA();
    const std::uint32_t b = record->GetGeneralStatusB();
    const std::uint32_t c = record->GetGeneralStatusC();
    const std::uint32_t e = record->GetExtendedStatus();
    const std::uint32_t f = record->GetExtendedStatus2();
    m_status->gnssSolutionCode = GnssSolutionCode(b, c, e, f);
    m_status->navigationStatus = NavigationStatusCode(a);
    m_status->gamsIndicatorA = Bit(b, 0) ? 1 : 0;
    m_status->gamsHeadingIndicator = Bit(b, 1) ? 1 : 0;
    m_status->gamsIndicatorB = Bit(b, 2) ? 1 : 0;
    m_status->gamsStatus = static_cast<std::uint16_t>((b >> 4) & 0x1FF);
    m_status->group10 = record;
    return true;
}

void ApplanixStatusParserUtil::_ParseVersions(const std::uint8_t* frame) {
    const char* text = reinterpret_cast<const char*>(frame + kSystemVersionOffset);
    const std::string systemText(text, strnlen(text, kSystemVersionSize));
    // Without "S/N" or "IMU" the serial number stays unknown and the system type 0.
    long serial = -1;
    if (!NumberAfter(systemText, "S/N", serial)) serial = -1;
    m_setup->SetPosSerialNumber(int(serial));
    long imu = 0;
    m_setup->SetSystemType(NumberAfter(systemText, "IMU", imu) ? SystemTypeOfImu(imu) : 0);

    const Version version = ReadFirmwareVersion(systemText);
    std::uint8_t record[INSSetup::kVersionRecordSize] = {};
    ::RecordBytes::Write(record, 6, version.major);
    ::RecordBytes::Write(record, 8, version.minor);
    ::RecordBytes::Write(record, 10, version.third);
    std::memcpy(record + 12, frame + kSystemVersionOffset, kSystemVersionSize);
    std::memcpy(record + 132, frame + kPrimaryGnssVersionOffset, kReceiverVersionSize);
    std::memcpy(record + 212, frame + kSecondaryGnssVersionOffset, kReceiverVersionSize);
    std::memcpy(record + 292, frame + kFurtherVersionOffset, kReceiverVersionSize);
    m_setup->SetVersionInfo(record);
    m_setup->SetPosStatistics(frame + kStatisticsOffset);
}

void ApplanixStatusParserUtil::_ParseRtkCounters(const std::uint8_t* frame) {
    auto v = [frame](std::size_t offset) { return std::uint64_t(Read<std::uint16_t>(frame, offset)); };
    m_status->rtkRunningTotal += v(106);
    m_status->rtkLastValue = v(106);
    m_status->rtkSumA = v(114) + v(116) + v(118) + v(130);
    m_status->rtkSumB = v(108) + v(112) + v(120) + v(122);
    m_status->rtkSumC = v(110) + v(126) + v(132) + v(136);
    m_status->rtkSumD = v(142) + v(144) + v(146);
    const std::uint32_t flag = Read<std::uint32_t>(frame, 290);
    m_status->rtkFlag = (flag == 0 || flag == 11 || flag == 256 || flag == 309) ? 1 : 0;
}

namespace {
template <typename T>
bool StoreRecord(RepeatedLog& faults, const std::uint8_t* frame, std::size_t length, T& record) {
    if (ReadRecord(frame, length, record)) return true;
    TooShort(faults, "message", Read<std::uint16_t>(frame, 4), sizeof(T), length);
    return false;
}
}  // namespace

StatusInfo ApplanixStatusParserUtil::_ParseMessage(const std::uint8_t* frame, std::size_t length) {
    const std::uint16_t id = Read<std::uint16_t>(frame, 4);
    INSSetup& setup = *m_setup;
    std::uint64_t bit = 0;
    try {
        switch (id) {
        case GeneralInstallationParameters::kId: {
            GeneralInstallationParameters m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetGeneralInstallationParameters(m);
            bit = INSSetup::GeneralInstallation;
            break;
        }
        case GAMSInstallationParams::kId: {
            GAMSInstallationParams m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetGAMSInstallationParams(m);
            bit = INSSetup::HeadingAlignmentInstallation;
            break;
        }
        case UserAccuracySpecs::kId: {
            UserAccuracySpecs m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetUserAccuracySpecs(m);
            bit = INSSetup::Accuracy;
            break;
        }
        case PrimaryGPSSetup::kId: {
            PrimaryGPSSetup m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetPrimaryGPSSetup(m);
            bit = INSSetup::PrimaryGps;
            break;
        }
        case PosIpAddress::kId: {
            PosIpAddress m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetPosIpAddressMessage(m);
            bit = 0x2000000;
            break;
        }
        case EventDiscreteSetup::kId: {
            EventDiscreteSetup m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetEventDiscreteSetup(m);
            bit = 0x1000000;
            break;
        }
        case 34:
            setup.SetCOMPortSetup(frame, length);
            bit = INSSetup::ComPorts;
            break;
        case BaseGPS1Setup::kId:
        case BaseGPS1Setup::kBaseGps2Id: {
            BaseGPS1Setup m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            if (id == BaseGPS1Setup::kId) {
                setup.SetBaseGPS1Setup(m);
                bit = INSSetup::BaseGps1;
            } else {
                setup.SetBaseGPS2Setup(m);
                bit = INSSetup::BaseGps2;
            }
            break;
        }
        case kAuxGnssSetupId:
            setup.SetAuxGnssSetup(frame, length);
            bit = INSSetup::AuxGnss;
            break;
        case IntegratedDGPSSourceControl::kId: {
            IntegratedDGPSSourceControl m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetIntegratedDGPSSourceControl(m);
            bit = INSSetup::Dgps;
            break;
        }
        case DisplayPortControlMessage::kId:
            setup.SetDisplayPortControl(frame, length);
            bit = INSSetup::DisplayPort;
            break;
        case RealTimeDataPortControlMessage::kId:
            setup.SetRealTimeDataPortControl(frame, length);
            bit = INSSetup::RealTimePort;
            break;
        case LoggingDataPortControlMessage::kId:
            setup.SetLoggingDataPortControl(frame, length);
            bit = INSSetup::LoggingPort;
            break;
        case HeaveFilterSetup::kId: {
            HeaveFilterSetup m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetHeaveFilterSetup(m);
            bit = INSSetup::HeaveFilter;
            break;
        }
        case SensorParameterSetup::kId: {
            SensorParameterSetup m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetSensorParameterSetup(m);
            bit = INSSetup::Sensor;
            break;
        }
        case VesselInstallationParameterSetup::kId: {
            VesselInstallationParameterSetup m;
            if (!StoreRecord(_Faults(), frame, length, m)) return StatusInfo{};
            setup.SetVesselInstallationParameterSetup(m);
            bit = INSSetup::VesselInstallation;
            break;
        }
        case 135:
            setup.SetNmeaOutputSetup(frame, length);
            bit = INSSetup::NmeaPorts;
            break;
        case kBinaryOutputSetupId:
            if (length < 18) return TooShort(_Faults(), "message", id, 18, length);
            setup.SetBinaryOutputSetup(frame[17], frame, length);
            bit = INSSetup::BinaryPorts;
            break;
        case SonarSpecificData::kId:
            setup.SetSonarSpecificData(frame, length);
            bit = INSSetup::SonarSpecific;
            break;
        default:
            return StatusInfo{};
        }
    } catch (const std::invalid_argument& e) {
        _Faults().Report(s_applanixStatusParserUtilLog, kError, "message", [&] {
            return "Corrupt status - message " + std::to_string(id) + " ignored: " + e.what();
        });
        return StatusInfo{};
    }
    m_messageHint |= bit;
    return Report(StatusInfo::SetupChanged, m_messageHint);
}

std::vector<std::vector<std::uint8_t>> ApplanixStatusParserUtil::SplitFrames() {
    std::vector<std::vector<std::uint8_t>> frames;
    auto lock = _LockState();
    DiscardToFrameStart();
    while (HasCompleteFrame()) {
        if (!CheckFrame()) {
            const std::size_t n = DropFrame();
            if (_Faults().TakeLastLogged()) s_applanixStatusParserUtilLog.warn("Removed %zu bytes from buffer.", n);
            if (n == 0) break;
            continue;
        }
        const std::int64_t next = _FindHeader(1);
        const std::size_t end = next < 0 ? m_buffer.size() : std::size_t(next);
        frames.emplace_back(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(end));
        if (DropFrame() == 0) break;
    }
    return frames;
}
