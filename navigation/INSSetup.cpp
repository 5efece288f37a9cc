/*
 * Keeps the settings of an inertial navigation system as the messages it exchanges, and turns them
 * into bytes and back. Port and sonar frames are checked for length before any state changes; the
 * port tables are held by port number and rebuilt into messages on request, while other records
 * stay in their wire layout. Four messages are stored only once received, and their getters return
 * defaults until then. Several geometry values are derived through a shared reference offset, so
 * the order of setting them matters. Serialize joins the messages into one byte stream.
 */
#include "navigation/INSSetup.h"

#include "navigation/records/RecordBytes.h"

#include <log4cpp/Category.hh>

#include <stdexcept>

using namespace ApplanixDataDefinitions;

namespace {

log4cpp::Category& s_iNSSetupLog = log4cpp::Category::getInstance("INSSetup");

// The texts lie end to end in the version record: 12 + 120 = 132, then three fields of 80 bytes up
// to 372, where the copy ends.
constexpr std::size_t kSetupSystemVersionOffset = 12;
constexpr std::size_t kSetupSystemVersionSize = 120;
constexpr std::size_t kSetupPrimaryGnssVersionOffset = 132;
constexpr std::size_t kSetupSecondaryGnssVersionOffset = 212;
constexpr std::size_t kSetupFurtherVersionOffset = 292;
constexpr std::size_t kSetupReceiverVersionSize = 80;
constexpr std::size_t kSetupVersionCopyEnd = 372;

std::invalid_argument FrameTooShort(const char* what, std::uint64_t needed, std::size_t length) {
    return std::invalid_argument(std::string(what) + " needs " + std::to_string(needed) + " bytes, the frame holds " +
                                 std::to_string(length));
}

// The frame's own length (byte count + 8), which must lie within the bytes given.
std::size_t FrameLength(const char* what, const std::uint8_t* frame, std::size_t length) {
    // The byte count at offset 6 can be read only after this test. A null frame is reported as
    // holding 0 bytes.
    if (frame == nullptr || length < 10) throw FrameTooShort(what, 10, frame ? length : 0);
    // The count leaves out the first 8 bytes, so 92 announces a frame of 100. Callers check
    // against this length rather than the buffer's, so bytes that follow the frame are not taken
    // for part of it.
    const std::size_t announced = std::size_t(::RecordBytes::Read<std::uint16_t>(frame, 6)) + 8;
    if (announced > length) throw FrameTooShort(what, announced, length);
    return announced;
}

INSSetup::Vector3 ToVector(const Float3& f) { return {double(f.x), double(f.y), double(f.z)}; }
// Narrows to float, so a getter can return a slightly different number than was set: 0.1 comes
// back as about 0.1000000015.
Float3 ToFloat3(const INSSetup::Vector3& v) {
    Float3 f;
    f.x = float(v[0]);
    f.y = float(v[1]);
    f.z = float(v[2]);
    return f;
}
INSSetup::Vector3 ToVector(const Double3& d) { return {d.x, d.y, d.z}; }
Double3 ToDouble3(const INSSetup::Vector3& v) {
    Double3 d;
    d.x = v[0];
    d.y = v[1];
    d.z = v[2];
    return d;
}
INSSetup::Vector3 Add(const INSSetup::Vector3& a, const INSSetup::Vector3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
INSSetup::Vector3 Sub(const INSSetup::Vector3& a, const INSSetup::Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Expects bytes at their final size, since the byte count and the place of the end mark come from
// it: 44 bytes give a count of 36. No checksum is written here.
void WriteMessageHeader(std::vector<std::uint8_t>& bytes, std::uint16_t id) {
    const MessageHeader header(id, static_cast<std::uint16_t>(bytes.size() - 8));
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes[bytes.size() - 2] = '$';
    bytes[bytes.size() - 1] = '#';
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, const T& record) {
    const std::uint8_t* p = RecordData(record);
    out.insert(out.end(), p, p + sizeof(T));
}

// Preferred over the template for byte vectors, so that their contents are appended and not the
// vector object.
void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The binary output starts as a complete frame for zero ports; its checksum is written last, once
// header and end mark are in place.
INSSetup::INSSetup() : m_binaryOutput(BinaryOutputFrameSize(0), 0) {
    m_baseGps2.header.messageId = BaseGPS1Setup::kBaseGps2Id;
    WriteMessageHeader(m_binaryOutput, kBinaryOutputSetupId);
    ApplanixFrame::WriteChecksum(m_binaryOutput.data(), m_binaryOutput.size());
}

// Written by hand because the four messages held by pointer need copies of their own; a null stays
// null and still means not received. A new member has to be added here and in the assignment.
INSSetup::INSSetup(const INSSetup& other)
    : BasePositionInfo(other), m_comPorts(other.m_comPorts), m_nmeaPorts(other.m_nmeaPorts), m_general(other.m_general),
      m_gams(other.m_gams), m_accuracy(other.m_accuracy), m_primaryGps(other.m_primaryGps), m_posIp(other.m_posIp),
      m_eventDiscrete(other.m_eventDiscrete), m_baseGps1(other.m_baseGps1), m_baseGps2(other.m_baseGps2),
      m_auxGnss(other.m_auxGnss ? std::make_unique<AuxGnssSetup>(*other.m_auxGnss) : nullptr), m_dgps(other.m_dgps),
      m_displayPort(other.m_displayPort ? std::make_unique<DisplayPortControlMessage>(*other.m_displayPort) : nullptr),
      m_realTimePort(other.m_realTimePort ? std::make_unique<RealTimeDataPortControlMessage>(*other.m_realTimePort)
                                          : nullptr),
      m_loggingPort(other.m_loggingPort ? std::make_unique<LoggingDataPortControlMessage>(*other.m_loggingPort) : nullptr),
      m_heave(other.m_heave), m_sensor(other.m_sensor), m_vessel(other.m_vessel), m_binaryPortCount(other.m_binaryPortCount),
      m_binaryOutput(other.m_binaryOutput), m_version(other.m_version), m_statistics(other.m_statistics),
      m_sonar(other.m_sonar) {}

INSSetup& INSSetup::operator=(const INSSetup& other) {
    if (this != &other) {
        // The copying that allocates happens here first, so if it throws this object is still
        // unchanged.
        INSSetup copy(other);
        m_comPorts.swap(copy.m_comPorts);
        m_nmeaPorts.swap(copy.m_nmeaPorts);
        m_general = copy.m_general;
        m_gams = copy.m_gams;
        m_accuracy = copy.m_accuracy;
        m_primaryGps = copy.m_primaryGps;
        m_posIp = copy.m_posIp;
        m_eventDiscrete = copy.m_eventDiscrete;
        m_baseGps1 = copy.m_baseGps1;
        m_baseGps2 = copy.m_baseGps2;
        m_auxGnss = std::move(copy.m_auxGnss);
        m_dgps = copy.m_dgps;
        m_displayPort = std::move(copy.m_displayPort);
        m_realTimePort = std::move(copy.m_realTimePort);
        m_loggingPort = std::move(copy.m_loggingPort);
        m_heave = copy.m_heave;
        m_sensor = copy.m_sensor;
        m_vessel = copy.m_vessel;
        m_binaryPortCount = copy.m_binaryPortCount;
        m_binaryOutput.swap(copy.m_binaryOutput);
        m_version = copy.m_version;
        m_statistics = copy.m_statistics;
        m_sonar = copy.m_sonar;
    }
    return *this;
}

INSSetup::~INSSetup() = default;

// ---- class messages ----

AuxGnssSetup INSSetup::GetAuxGnssSetup() const {
    // Returned by value, so a change to the result does not reach the stored message. Before one
    // is received the caller gets defaults and only the log tells the difference; Serialize leaves
    // such a message out.
    if (m_auxGnss) return *m_auxGnss;
    s_iNSSetupLog.warn("Message 39 has not yet been received but has been requested, return default initialized");
    return AuxGnssSetup();
}

DisplayPortControlMessage INSSetup::GetDisplayPortControl() const {
    if (m_displayPort) return *m_displayPort;
    s_iNSSetupLog.warn("MSG51 has not yet been received but has been requested, return default initialized");
    return DisplayPortControlMessage();
}

RealTimeDataPortControlMessage INSSetup::GetRealTimeDataPortControl() const {
    if (m_realTimePort) return *m_realTimePort;
    s_iNSSetupLog.warn("MSG52 has not yet been received but has been requested, return default initialized");
    return RealTimeDataPortControlMessage();
}

LoggingDataPortControlMessage INSSetup::GetLoggingDataPortControl() const {
    if (m_loggingPort) return *m_loggingPort;
    s_iNSSetupLog.warn("MSG61 has not yet been received but has been requested, return default initialized");
    return LoggingDataPortControlMessage();
}

namespace {
// Replaces the stored object only when none is stored or the received one differs.
template <typename T>
void Replace(std::unique_ptr<T>& stored, const std::uint8_t* frame, std::size_t length) {
    // The frame is parsed before the stored object is touched, so an exception from the
    // constructor keeps the old one.
    auto received = std::make_unique<T>(frame, length);
    if (!stored || *stored != *received) stored = std::move(received);
}
}  // namespace

void INSSetup::SetAuxGnssSetup(const std::uint8_t* frame, std::size_t length) { Replace(m_auxGnss, frame, length); }
void INSSetup::SetDisplayPortControl(const std::uint8_t* frame, std::size_t length) {
    Replace(m_displayPort, frame, length);
}
void INSSetup::SetRealTimeDataPortControl(const std::uint8_t* frame, std::size_t length) {
    Replace(m_realTimePort, frame, length);
}
void INSSetup::SetLoggingDataPortControl(const std::uint8_t* frame, std::size_t length) {
    Replace(m_loggingPort, frame, length);
}

void INSSetup::SetBinaryOutputSetup(std::uint8_t portCount, const std::uint8_t* frame, std::size_t length) {
    // The size follows from the caller's port count, not from the frame's byte count, and is
    // checked before anything changes. The frame is kept whole, header and end included, and
    // Serialize writes it out as it is.
    const std::size_t size = BinaryOutputFrameSize(portCount);
    if (frame == nullptr || length < size) throw FrameTooShort("Message 136", size, frame ? length : 0);
    if (portCount != m_binaryPortCount || m_binaryOutput.size() != size) {
        m_binaryPortCount = portCount;
        m_binaryOutput.assign(size, 0);
    }
    std::memcpy(m_binaryOutput.data(), frame, size);
}

// ---- port tables ----

std::vector<std::uint8_t> INSSetup::GetCOMPortSetupMessage() const {
    const std::size_t n = m_comPorts.size();
    // Twelve bytes come before the records, then 8 per port, the port mask and the end. Three
    // ports give 44 bytes with the mask at 36.
    std::vector<std::uint8_t> bytes(20 + 8 * n, 0);
    WriteMessageHeader(bytes, 34);
    ::RecordBytes::Write(bytes.data(), 10, static_cast<std::uint16_t>(n));
    std::uint16_t mask = 0;
    std::size_t at = 12;
    for (const auto& entry : m_comPorts) {
        std::memcpy(bytes.data() + at, &entry.second, sizeof(COMPortParameters));
        at += sizeof(COMPortParameters);
        // Bit p stands for port p: ports 1, 2 and 5 give 0x0026. The test keeps the shift inside
        // the 16-bit mask.
        if (entry.first < 16) mask = static_cast<std::uint16_t>(mask | (1u << entry.first));
    }
    ::RecordBytes::Write(bytes.data(), at, mask);
    return bytes;
}

void INSSetup::SetCOMPortSetup(const std::uint8_t* frame, std::size_t length) {
    const std::size_t usable = FrameLength("Message 34", frame, length);
    if (usable < 12) throw FrameTooShort("Message 34", 12, usable);
    const std::size_t n = ::RecordBytes::Read<std::uint16_t>(frame, 10);
    const std::size_t needed = 20 + 8 * n;
    if (needed > usable) throw FrameTooShort("Message 34", needed, usable);
    const std::uint16_t mask = ::RecordBytes::Read<std::uint16_t>(frame, 12 + 8 * n);
    // Cleared only after the length checks, so a short frame leaves the old table. Mask bits
    // beyond the n records are ignored.
    m_comPorts.clear();
    // The records belong to the set mask bits from bit 1 upward; the search ends at bit 15 and
    // records without a bit are dropped.
    unsigned bit = 1;
    // With n = 3 and mask 0x0026 the records go to ports 1, 2 and 5; bit 0 is never looked at.
    for (std::size_t i = 0; i < n; ++i) {
        while (bit < 16 && !(mask & (1u << bit))) ++bit;
        if (bit >= 16) {
            s_iNSSetupLog.warn("Message 34 lists %zu ports but its mask 0x%04x names only %zu, the rest are dropped", n,
                       unsigned(mask), i);
            break;
        }
        COMPortParameters record;
        std::memcpy(&record, frame + 12 + 8 * i, sizeof record);
        m_comPorts[static_cast<std::uint16_t>(bit)] = record;
        ++bit;
    }
}

std::vector<std::uint8_t> INSSetup::GetNmeaOutputSetupMessage() const {
    const std::size_t n = m_nmeaPorts.size();
    // An odd number of 10-byte records gets 2 bytes of padding, which keeps the length a multiple
    // of 4: one port gives 36 bytes, two give 44, three give 56.
    std::vector<std::uint8_t> bytes(24 + 10 * n + (n % 2 ? 2 : 0), 0);
    WriteMessageHeader(bytes, 135);
    bytes[19] = static_cast<std::uint8_t>(n);
    std::size_t at = 20;
    for (const auto& entry : m_nmeaPorts) {
        std::memcpy(bytes.data() + at, &entry.second, sizeof(NMEAPortDefinition));
        at += sizeof(NMEAPortDefinition);
    }
    return bytes;
}

void INSSetup::SetNmeaOutputSetup(const std::uint8_t* frame, std::size_t length) {
    const std::size_t usable = FrameLength("Message 135", frame, length);
    if (usable < 20) throw FrameTooShort("Message 135", 20, usable);
    const std::size_t n = frame[19];
    const std::size_t needed = 24 + 10 * n;
    if (needed > usable) throw FrameTooShort("Message 135", needed, usable);
    m_nmeaPorts.clear();
    for (std::size_t i = 0; i < n; ++i) {
        NMEAPortDefinition record;
        std::memcpy(&record, frame + 20 + 10 * i, sizeof record);
        // The key comes from the record itself; of two records with the same port number the later
        // one stays.
        m_nmeaPorts[record.portNumber] = record;
    }
}

void INSSetup::SetSonarSpecificData(const std::uint8_t* frame, std::size_t length) {
    const std::size_t usable = FrameLength("Message 30000", frame, length);
    if (usable < 12) throw FrameTooShort("Message 30000", 12, usable);
    // The used length counts from the start of the frame and includes the first 12 bytes: 100
    // replaces 88 bytes from offset 12 on, and 12 replaces none. Bytes of m_sonar past it keep
    // their values. The range test has to come before the copy, because a value below 12 would
    // make used - 12u wrap to a huge count.
    const std::uint16_t used = ::RecordBytes::Read<std::uint16_t>(frame, 10);
    if (used < SonarSpecificData::kMinUsedLength || used > SonarSpecificData::kMaxUsedLength)
        throw std::invalid_argument("Message 30000 has used length " + std::to_string(used) + ", expected 12 to 4092");
    if (used > usable) throw FrameTooShort("Message 30000", used, usable);
    std::memcpy(RecordData(m_sonar) + 12, frame + 12, used - 12u);
}

// Hands out a copy, so changing it does not alter the table; null when the port has no entry.
// NmeaDefinition works alike.
std::shared_ptr<COMPortParameters> INSSetup::GetCOMPortParameters(std::uint8_t port) const {
    const auto it = m_comPorts.find(port);
    return it == m_comPorts.end() ? nullptr : std::make_shared<COMPortParameters>(it->second);
}

std::shared_ptr<NMEAPortDefinition> INSSetup::NmeaDefinition(std::uint16_t port) const {
    const auto it = m_nmeaPorts.find(port);
    return it == m_nmeaPorts.end() ? nullptr : std::make_shared<NMEAPortDefinition>(it->second);
}

bool INSSetup::HasRtkDgnssInputPort() const {
    for (const auto& entry : m_comPorts)
        if (entry.second.inputSelect == COMPortParameters::InputRtkCorrections) return true;
    return false;
}

bool INSSetup::HasRtkViaEthernetInput() const {
    // Looks at port 7 alone, while HasRtkDgnssInputPort accepts any port, 7 among them.
    const auto it = m_comPorts.find(7);
    return it != m_comPorts.end() && it->second.inputSelect == COMPortParameters::InputRtkCorrections;
}

// ---- geometry ----

INSSetup::Vector3 INSSetup::GetImuLeverArm() const { return ToVector(m_general.referenceToImuLeverArm); }
void INSSetup::SetImuLeverArm(const Vector3& v) { m_general.referenceToImuLeverArm = ToFloat3(v); }
INSSetup::Vector3 INSSetup::GetAuxGnssLeverArm() const { return ToVector(m_general.referenceToAuxGnssLeverArm); }
void INSSetup::SetAuxGnssLeverArm(const Vector3& v) { m_general.referenceToAuxGnssLeverArm = ToFloat3(v); }
INSSetup::Vector3 INSSetup::GetPrimaryGnssLeverArm() const { return ToVector(m_general.referenceToPrimaryGnssLeverArm); }
INSSetup::Vector3 INSSetup::GetImuMountingAngles() const { return ToVector(m_general.imuToReferenceMountingAngles); }
void INSSetup::SetImuMountingAngles(const Vector3& v) { m_general.imuToReferenceMountingAngles = ToFloat3(v); }
INSSetup::Vector3 INSSetup::GetGamsBaselineVector() const { return ToVector(m_gams.baselineVector); }
void INSSetup::SetGamsBaselineVector(const Vector3& v) { m_gams.baselineVector = ToFloat3(v); }
INSSetup::Vector3 INSSetup::GetSecondaryGnssLeverArm() const {
    return Add(GetPrimaryGnssLeverArm(), GetGamsBaselineVector());
}
INSSetup::Vector3 INSSetup::GetAntennaOffset() const { return ToVector(m_sonar.antennaOffset); }
INSSetup::Vector3 INSSetup::GetReferenceOffset() const { return ToVector(m_sonar.referenceOffset); }
void INSSetup::SetReferenceOffset(const Vector3& v) { m_sonar.referenceOffset = ToDouble3(v); }

INSSetup::Vector3 INSSetup::GetPrimaryAntennaMeasurePoint() const {
    const Vector3 lever = GetPrimaryGnssLeverArm();
    // A lever arm of exactly zero gives zero, without the offsets. Otherwise lever arm (1, 2, -3)
    // with reference offset (0.5, 0, 0) and antenna offset (0, 0, 0.25) gives (1.5, 2, -3.25).
    if (lever[0] == 0.0 && lever[1] == 0.0 && lever[2] == 0.0) return {0.0, 0.0, 0.0};
    return Sub(Add(lever, GetReferenceOffset()), GetAntennaOffset());
}

// The reference offset becomes -a and the lever arm a + b, less the height on the third axis. For
// a = (1, 0, 2), b = (0.5, 0, -3) and h = 0.25 the offset is (-1, 0, -2) and the lever arm (1.5,
// 0, -1.25); adding the two, as GetPrimaryAntennaMeasurePoint does, removes a again.
void INSSetup::SetPrimaryAntennaPosition(const Vector3& a, const Vector3& b, float h) {
    SetReferenceOffset({-a[0], -a[1], -a[2]});
    SetAntennaHeight(h);
    m_general.referenceToPrimaryGnssLeverArm = ToFloat3(Sub(Add(a, b), {0.0, 0.0, double(h)}));
}

INSSetup::Vector3 INSSetup::GetCentreOfRotationOffset() const {
    return Add(ToVector(m_sensor.referenceToCentreOfRotation), GetReferenceOffset());
}

// Stored relative to the reference offset of this moment: with offset (-1, 0, -2) a centre at zero
// is stored as (1, 0, 2). Set the reference offset first, since a later change moves what
// GetCentreOfRotationOffset returns.
void INSSetup::SetCentreOfRotation(const Vector3& v) {
    m_sonar.centreOfRotationSet = 1;
    m_sensor.referenceToCentreOfRotation = ToFloat3(Sub(v, GetReferenceOffset()));
}

// Afterwards GetCentreOfRotationOffset returns the bare reference offset; centreOfRotationSet is
// what tells a cleared centre from a set one.
void INSSetup::ClearCentreOfRotation() {
    m_sonar.centreOfRotationSet = 0;
    m_sensor.referenceToCentreOfRotation = Float3{};
}

// ---- versions ----

Version INSSetup::GetFirmwareVersion() const {
    Version v;
    v.major = ::RecordBytes::Read<std::uint16_t>(m_version.data(), 6);
    v.minor = ::RecordBytes::Read<std::uint16_t>(m_version.data(), 8);
    v.third = ::RecordBytes::Read<std::uint16_t>(m_version.data(), 10);
    return v;
}

// These bytes lie inside the range that SetVersionInfo copies, so a later call of it replaces
// them.
void INSSetup::SetFirmwareVersion(const Version& version) {
    ::RecordBytes::Write(m_version.data(), 6, version.major);
    ::RecordBytes::Write(m_version.data(), 8, version.minor);
    ::RecordBytes::Write(m_version.data(), 10, version.third);
}

// Takes the whole field, padding included: the string has the full size, and zero bytes do not end
// it.
std::string INSSetup::VersionText(std::size_t offset, std::size_t size) const {
    return std::string(reinterpret_cast<const char*>(m_version.data() + offset), size);
}

std::string INSSetup::GetSystemVersionText() const {
    return VersionText(kSetupSystemVersionOffset, kSetupSystemVersionSize);
}
std::string INSSetup::GetPrimaryGnssVersionText() const {
    return VersionText(kSetupPrimaryGnssVersionOffset, kSetupReceiverVersionSize);
}
std::string INSSetup::GetSecondaryGnssVersionText() const {
    return VersionText(kSetupSecondaryGnssVersionOffset, kSetupReceiverVersionSize);
}
std::string INSSetup::GetFurtherVersionText() const {
    return VersionText(kSetupFurtherVersionOffset, kSetupReceiverVersionSize);
}

// No length is passed, so the record must hold at least 372 bytes. The first 6 bytes of m_version
// stay as they are, and everything from offset 372 on is set to zero so that no old data remains
// there.
void INSSetup::SetVersionInfo(const std::uint8_t* record) {
    if (record == nullptr) return;
    std::memcpy(m_version.data() + 6, record + 6, kSetupVersionCopyEnd - 6);
    std::memset(m_version.data() + kSetupVersionCopyEnd, 0, kVersionRecordSize - kSetupVersionCopyEnd);
}

void INSSetup::SetPosStatistics(const std::uint8_t* statistics) {
    if (statistics != nullptr) std::memcpy(m_statistics.data(), statistics, kPosStatisticsSize);
}

std::string INSSetup::GetMarineStarSerialNumber() const {
    const std::string text = GetPrimaryGnssVersionText();
    const std::size_t at = text.find("OMNSN:");
    if (at == std::string::npos) return {};
    // Skips the 6 characters of the tag: "OMNSN:12345," gives 12345. Without a comma the rest of
    // the field is returned, without the tag an empty string.
    const std::size_t from = at + 6;
    const std::size_t comma = text.find(',', from);
    return text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
}

void INSSetup::ApplyDefaultHeadingThreshold() {
    // A threshold that no longer counts as the default is left alone, so a chosen value survives
    // this call.
    if (!IsDefaultHeadingThreshold()) return;
    switch (GetSystemType()) {
    case 2:
    case 3:
    case 4:
    case 7:
        SetHeadingThreshold(0.5);
        break;
    default:
        SetHeadingThreshold(3.0);
        break;
    }
}

// The messages go out in a fixed order. The port messages are rebuilt from their tables, and those
// held by pointer appear only once received, the auxiliary one only if its size is not 0 as well.
// The sonar, version and statistics records are not written. The reserve merely saves
// reallocation; longer output still fits.
std::vector<std::uint8_t> INSSetup::Serialize() const {
    std::vector<std::uint8_t> out;
    out.reserve(2048);
    Append(out, m_general);
    Append(out, m_gams);
    Append(out, m_accuracy);
    Append(out, m_primaryGps);
    Append(out, GetCOMPortSetupMessage());
    Append(out, m_baseGps1);
    Append(out, m_baseGps2);
    if (m_auxGnss && m_auxGnss->GetSize() != 0) Append(out, m_auxGnss->Serialize());
    Append(out, m_dgps);
    if (m_displayPort) Append(out, m_displayPort->Serialize());
    if (m_realTimePort) Append(out, m_realTimePort->Serialize());
    if (m_loggingPort) Append(out, m_loggingPort->Serialize());
    Append(out, m_heave);
    Append(out, m_sensor);
    Append(out, m_vessel);
    Append(out, GetNmeaOutputSetupMessage());
    Append(out, m_binaryOutput);
    return out;
}

// Bit i selects name i, in ascending order: mask 0x21 gives the general and the COM ports
// parameters. Bit 4 has no name; it and the bits from 22 up give "Undefined", so the result has
// one entry for each set bit.
std::vector<std::string> INSSetup::GetParameterGroupNames(std::uint64_t mask) {
    static const char* const kNames[22] = {
        "General installation parameters",
        "Heading alignment installation parameters",
        "Accuracy parameters",
        "Primary GPS parameters",
        nullptr,
        "COM ports parameters",
        "Base GPS 1 parameters",
        "Base GPS 2 parameters",
        "Aux GNSS parameters",
        "DGPS parameters",
        "Display port parameters",
        "Real-time port parameters",
        "Logging port parameters",
        "Heave filter parameters",
        "Sensor parameters",
        "Vessel installation parameters",
        "NMEA ports parameters",
        "Binary ports parameters",
        "Sonar specific parameters",
        "Serial number",
        "OEM model",
        "Firmware version",
    };
    std::vector<std::string> names;
    for (unsigned bit = 0; bit < 64; ++bit) {
        // The 64-bit operand is needed, since shifting a plain int by 32 or more is undefined.
        if (!(mask & (std::uint64_t(1) << bit))) continue;
        const char* name = bit < 22 ? kNames[bit] : nullptr;
        names.emplace_back(name ? name : "Undefined");
    }
    return names;
}

// ---- value names ----

const char* AntennaTypeName(std::uint8_t code) {
    // This function and those below return string literals, which the caller must not free. A code
    // outside the list gives "Unknown" here, while the port and service names fall back to an
    // empty text and CorrectionFormatName to "None", also for the unlisted 4.
    switch (code) {
    case 1: return "Custom";
    case 2: return "Trimble 382AP (66mm)";
    case 3: return "Trimble 540AP (58mm, Standard)";
    case 4: return "Trimble GA830 (88mm)";
    default: return "Unknown";
    }
}

const char* AuxGnssTypeName(std::uint8_t type) {
    switch (type) {
    case 0: return "NMEA Standard";
    case 1: return "C-Nav/NAVCOM";
    default: return "[Error!]";
    }
}

const char* CorrectionFormatName(std::uint16_t inputType) {
    switch (inputType) {
    case 1: return "RTCM msg 1/9";
    case 2: return "RTCM 2.3 or msg 18/19 ";
    case 3: return "CMR/CMR+";
    case 5: return "RTCM 3.x";
    default: return "None";
    }
}

const char* PortInputTypeName(std::uint16_t inputSelect) {
    switch (inputSelect) {
    case 0: return "None";
    case 1: return "Auxiliary GNSS";
    case 4: return "RTK/DGNSS";
    default: return "";
    }
}

const char* PortOutputTypeName(std::uint16_t outputSelect) {
    switch (outputSelect) {
    case 0: return "None";
    case 1: return "NMEA";
    case 2: return "Binary";
    default: return "";
    }
}

const char* MarineStarServiceName(std::uint8_t service) {
    switch (service) {
    case 0: return "Disabled";
    case 2: return "VBS";
    case 5: return "XP";
    case 6: return "HP";
    case 7: return "Auto";
    case 12: return "G2";
    case 15: return "G4";
    case 16: return "G2+";
    case 17: return "G4+";
    default: return "";
    }
}

const char* SbasServiceName(std::uint8_t service) {
    // Codes 1 to 7 are not listed and give an empty text, unlike 0, which is a known state.
    switch (service) {
    case 0: return "Disabled";
    case 8: return "WAAS (North America)";
    case 9: return "EGNOS (Europe)";
    case 10: return "MSAS (Japan)";
    default: return "";
    }
}
