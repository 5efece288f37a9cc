/*
 * Lays out control messages so that the memory of a struct is the frame itself, with members in
 * wire order and no gaps. A sender takes a record with its defaults, changes fields, sets the
 * transaction number and calls UpdateRecordChecksum last; ToBytes or RecordData then gives the
 * bytes, and ReadRecord fills a record from a received frame. Size, byte count and padding depend
 * on each other, so a new member means adjusting all three, and the static_asserts catch a wrong
 * size but not a wrong count. Numbers are stored in host order, which matches the wire only on a
 * little-endian machine.
 */
#pragma once
// POS MV control messages with a fixed size: packed little-endian records of whole "$MSG"
// frames (header, body, checksum, "$#"), each with its factory defaults. The frame is that of
// ApplanixFrame.h; a record is written to the wire as its bytes.

#include "navigation/ApplanixFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ApplanixDataDefinitions {

#pragma pack(push, 1)

// "$MSG", message id, byte count (frame length - 8), transaction number.
struct MessageHeader {
    char start[4] = {'$', 'M', 'S', 'G'};
    std::uint16_t messageId = 0;
    // Counts what follows this field: marker, id and the count itself take 4 + 2 + 2 = 8 bytes, so
    // a frame of 52 bytes carries 44.
    std::uint16_t byteCount = 0;
    // Stays 0 until the sender numbers the message. It is part of the checksummed bytes, so the
    // checksum has to be written after it.
    std::uint16_t transactionNumber = 0;

    MessageHeader() = default;
    // Leaves the marker and the transaction number to their member initialisers, so a record only
    // has to name its id and count.
    constexpr MessageHeader(std::uint16_t id, std::uint16_t count) : messageId(id), byteCount(count) {}
};
static_assert(sizeof(MessageHeader) == 10, "message header is 10 bytes");

// Checksum and "$#", preceded by Pad zero bytes.
template <std::size_t Pad>
struct PaddedFooter {
    std::uint8_t pad[Pad] = {};
    std::uint16_t checksum = 0;
    char end[2] = {'$', '#'};
};
// Standard C++ has no arrays of length zero, so the case without padding needs a version without
// the member.
template <>
struct PaddedFooter<0> {
    std::uint16_t checksum = 0;
    char end[2] = {'$', '#'};
};
using MessageFooter = PaddedFooter<0>;
static_assert(sizeof(MessageFooter) == 4, "message footer is 4 bytes");

// Packing gives this type an alignment of 1, so it can stand at an odd offset, such as byte 13 of
// message 20.
struct Float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
static_assert(sizeof(Float3) == 12, "three floats");

struct Double3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
static_assert(sizeof(Double3) == 24, "three doubles");

// Message 0: the POS MV's answer to every control message.
struct Acknowledge {
    static constexpr std::uint16_t kId = 0;
    static constexpr std::uint16_t kAccepted = 1;
    static constexpr std::uint16_t kParameterRejected = 4;
    MessageHeader header{kId, 44};  // transaction number of the acknowledged message
    std::uint16_t messageId = 0;    // id of the acknowledged message
    std::uint16_t responseCode = 0;
    std::uint8_t newParametersStatus = 0;
    // A field of fixed width. Nothing in the record ensures a terminating zero, so reading must
    // stop after 32 bytes.
    char parameterName[32] = {};
    // The fields before it end at byte 47; this byte brings the footer to 48 and the frame to 52,
    // a multiple of four like the other frames here.
    std::uint8_t pad = 0;
    MessageFooter footer;
};
static_assert(sizeof(Acknowledge) == 52, "message 0 is 52 bytes");

// Message 20.
struct GeneralInstallationParameters {
    static constexpr std::uint16_t kId = 20;
    MessageHeader header{kId, 84};
    std::uint8_t timeTypes = 2;
    std::uint8_t distanceType = 1;
    std::uint8_t autostart = 0;
    Float3 referenceToImuLeverArm;
    Float3 referenceToPrimaryGnssLeverArm;
    Float3 referenceToAuxGnssLeverArm;
    Float3 referenceToAux2GnssLeverArm;
    Float3 imuToReferenceMountingAngles;  // degrees
    Float3 referenceToVesselMountingAngles;
    // The digits in the reserved names are byte offsets in the frame: header 10, three single
    // bytes and six Float3 of 12 bytes give 85. A member inserted before them would make the names
    // wrong.
    std::uint8_t reserved85 = 0;
    std::uint8_t reserved86 = 1;
    std::uint8_t pad = 0;
    MessageFooter footer;
};
static_assert(sizeof(GeneralInstallationParameters) == 92, "message 20 is 92 bytes");

// Message 21.
struct GAMSInstallationParams {
    static constexpr std::uint16_t kId = 21;
    MessageHeader header{kId, 36};
    float antennaSeparation = 0.0f;
    Float3 baselineVector;
    float maxHeadingErrorRms = 0.0f;  // the heading threshold, degrees
    float headingCorrection = 0.0f;
    float reserved34 = 10.0f;
    // The floats end at byte 38, so two bytes are needed to put the footer at 40.
    std::uint8_t pad[2] = {};
    MessageFooter footer;
};
static_assert(sizeof(GAMSInstallationParams) == 44, "message 21 is 44 bytes");

// Message 24.
struct UserAccuracySpecs {
    static constexpr std::uint16_t kId = 24;
    MessageHeader header{kId, 24};
    float attitudeAccuracy = 0.05f;  // degrees
    float headingAccuracy = 0.05f;   // degrees
    float positionAccuracy = 2.0f;   // m
    float velocityAccuracy = 0.5f;   // m/s
    std::uint8_t pad[2] = {};
    MessageFooter footer;
};
static_assert(sizeof(UserAccuracySpecs) == 32, "message 24 is 32 bytes");

// Message 30, kept as the POS MV sends it.
struct PrimaryGPSSetup {
    static constexpr std::uint16_t kId = 30;
    MessageHeader header{kId, 16};
    // Held as raw bytes, so a setup read from the device can be sent back unchanged. With 10 + 10
    // + 4 = 24 bytes no padding is needed.
    std::uint8_t body[10] = {1, 1, 0, 2, 0, 2, 0, 1, 0, 0};
    MessageFooter footer;
};
static_assert(sizeof(PrimaryGPSSetup) == 24, "message 30 is 24 bytes");

// Message 32, kept only.
struct PosIpAddress {
    static constexpr std::uint16_t kId = 32;
    MessageHeader header{kId, 16};
    std::uint8_t address[4] = {192, 168, 53, 100};
    std::uint8_t subnetMask[4] = {255, 255, 255, 0};
    std::uint8_t pad[2] = {};
    MessageFooter footer;
};
static_assert(sizeof(PosIpAddress) == 24, "message 32 is 24 bytes");

// Message 33; bytes 28 to 30 are the PPS output fields.
struct EventDiscreteSetup {
    static constexpr std::uint16_t kId = 33;
    MessageHeader header{kId, 28};
    std::uint8_t body[18] = {0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0};
    std::uint8_t ppsOutputMode = 0;
    // Lies at the odd offset 29, which only the packing allows.
    std::uint16_t ppsOutputPulse = 1;
    std::uint8_t reserved31 = 0;
    MessageFooter footer;
};
static_assert(sizeof(EventDiscreteSetup) == 36, "message 33 is 36 bytes");

// One serial port of message 34.
struct COMPortParameters {
    enum Input : std::uint16_t { InputNone = 0, InputAuxGnss = 1, InputRtkCorrections = 4 };
    enum Output : std::uint16_t { OutputNone = 0, OutputNmea = 1, OutputBinary = 2 };
    std::uint8_t baudRate = 0;  // 0..7: 2400, 4800, 9600, 19200, 38400, 57600, 76800, 115200
    std::uint8_t parity = 0;    // 0 none, 1 even, 2 odd
    std::uint8_t dataStopBits = 0;
    std::uint8_t flowControl = 0;
    // The selectors are plain integers, not the enum types, so a received value without an
    // enumerator is kept as it is.
    std::uint16_t inputSelect = InputNone;
    std::uint16_t outputSelect = OutputNone;
};
static_assert(sizeof(COMPortParameters) == 8, "port record is 8 bytes");

// Message 34 for N ports: records in ascending port order, mask bit p for each port p.
template <std::size_t N>
struct COMPortSetup {
    static constexpr std::uint16_t kId = 34;
    // The frame has 20 + 8 * N bytes, 8 more than the count: two ports give a count of 28 and a
    // frame of 36.
    MessageHeader header{kId, static_cast<std::uint16_t>(8 * N + 12)};
    std::uint16_t numberOfPorts = N;
    COMPortParameters ports[N];
    // The port records carry no number, so this mask alone says which port each belongs to. Ports
    // 1 and 3 give 2 + 8 = 10, with port 1 in ports[0] and port 3 in ports[1]. The default 0 names
    // no port and must be replaced.
    std::uint16_t portMask = 0;
    std::uint8_t pad[2] = {};
    MessageFooter footer;
};
// The size of a template can only be checked for given arguments, so two port counts stand for the
// formula.
static_assert(sizeof(COMPortSetup<2>) == 36, "message 34 for 2 ports is 36 bytes");
static_assert(sizeof(COMPortSetup<4>) == 52, "message 34 for 4 ports is 52 bytes");

// Messages 37 and 38.
struct BaseGPS1Setup {
    static constexpr std::uint16_t kId = 37;
    // Message 38 has the same layout, but the header starts with 37; whoever builds a message 38
    // must overwrite header.messageId.
    static constexpr std::uint16_t kBaseGps2Id = 38;
    MessageHeader header{kId, 248};
    std::uint16_t inputType = 1;  // correction format
    std::uint8_t body[232] = {};
    std::uint8_t ethernetProtocol = 0;  // 1 TCP
    std::uint8_t address[4] = {192, 168, 53, 0};
    std::uint16_t port = 1;
    std::uint8_t pad = 0;
    MessageFooter footer;
};
static_assert(sizeof(BaseGPS1Setup) == 256, "message 37 is 256 bytes");

// Message 41.
struct IntegratedDGPSSourceControl {
    static constexpr std::uint16_t kId = 41;
    MessageHeader header{kId, 52};
    std::uint8_t marineStarService = 0;
    std::uint8_t reserved11 = 0;
    std::uint16_t reserved12 = 2835;
    std::uint16_t reserved14 = 2835;
    std::uint8_t satelliteId = 9;  // 0 automatic
    // Starts at the odd offset 17, and the double after it at 19. Use these fields through the
    // struct, since an ordinary pointer to them would be misaligned.
    std::uint16_t satelliteBitRate = 2400;
    double satelliteFrequency = 1500000000.0;  // Hz
    std::uint16_t reserved27 = 0;
    std::uint8_t reserved29[24] = {};
    std::uint8_t reserved53 = 0;
    std::uint8_t sbasService = 0;
    std::uint8_t reserved55 = 0;
    MessageFooter footer;
};
static_assert(sizeof(IntegratedDGPSSourceControl) == 60, "message 41 is 60 bytes");

// Modes of message 50.
enum NavigationModes : std::uint8_t { Standby = 1, Navigate = 2 };

// Message 50.
struct NavigationModeControl {
    static constexpr std::uint16_t kId = 50;
    // The same numbers as in NavigationModes; a change must be made in both places.
    static constexpr std::uint8_t kStandby = 1;
    static constexpr std::uint8_t kNavigate = 2;
    MessageHeader header{kId, 8};
    // The default 0 is neither standby nor navigate, so a mode must be set before sending.
    std::uint8_t mode = 0;
    std::uint8_t pad = 0;
    MessageFooter footer;
};
static_assert(sizeof(NavigationModeControl) == 16, "message 50 is 16 bytes");

// Message 54.
struct SaveRestoreParametersControl {
    static constexpr std::uint16_t kId = 54;
    static constexpr std::uint8_t kSave = 1;
    static constexpr std::uint8_t kRestoreFactory = 3;
    MessageHeader header{kId, 8};
    // The default 0 is neither of the two actions named above; the sender has to choose one.
    std::uint8_t control = 0;
    std::uint8_t pad = 0;
    MessageFooter footer;
};
static_assert(sizeof(SaveRestoreParametersControl) == 16, "message 54 is 16 bytes");

// Message 58.
struct GAMSCalibrationControl {
    static constexpr std::uint16_t kId = 58;
    static constexpr std::uint8_t kBeginOrResume = 1;
    MessageHeader header{kId, 8};
    std::uint8_t control = 0;
    std::uint8_t pad = 0;
    MessageFooter footer;
};
static_assert(sizeof(GAMSCalibrationControl) == 16, "message 58 is 16 bytes");

// Message 90.
struct ProgramControlOverride {
    static constexpr std::uint16_t kId = 90;
    static constexpr std::uint16_t kTerminateConnection = 1;
    MessageHeader header{kId, 8};
    // Two bytes wide, unlike the control fields of messages 54 and 58, so it takes the place of
    // their pad byte and the frame stays at 16 bytes.
    std::uint16_t control = 0;
    MessageFooter footer;
};
static_assert(sizeof(ProgramControlOverride) == 16, "message 90 is 16 bytes");

// Size of a port-control frame with n groups and a trailing block of t bytes.
constexpr std::size_t PortControlFrameSize(std::size_t n, std::size_t t) { return (10 + 2 + 2 * n + t + 4 + 3) / 4 * 4; }
// The frame size is rounded up to a multiple of four, and this is the difference to the 16 + 2 * n
// + t bytes in use. For n = 10 and t = 2, 41 / 4 * 4 gives 40, with 38 in use and 2 of padding.
// For n = 9 the 36 bytes fit exactly and the padding is 0.
constexpr std::size_t PortControlPad(std::size_t n, std::size_t t) { return PortControlFrameSize(n, t) - (16 + 2 * n + t); }

// Message 51 with N groups.
template <std::size_t N>
struct DisplayPortControl {
    static constexpr std::uint16_t kId = 51;
    // Ten groups give 40 - 8 = 32. The count comes from the same function as the padding, so the
    // two cannot drift apart.
    MessageHeader header{kId, static_cast<std::uint16_t>(PortControlFrameSize(N, 2) - 8)};
    std::uint16_t numberOfGroups = N;
    std::uint16_t groups[N] = {};
    std::uint16_t reserved = 0;
    PaddedFooter<PortControlPad(N, 2)> footer;
};
static_assert(sizeof(DisplayPortControl<10>) == 40, "message 51 with 10 groups is 40 bytes");

// The 7-byte trailing block of message 52.
struct RealTimeDataPortBlock {
    std::uint16_t outputRate = 50;  // Hz
    std::uint8_t reserved = 2;
    std::uint8_t address[4] = {192, 168, 53, 1};
};
static_assert(sizeof(RealTimeDataPortBlock) == 7, "real-time port block is 7 bytes");

// Message 52 with N groups.
template <std::size_t N>
struct RealTimeDataPortControl {
    static constexpr std::uint16_t kId = 52;
    MessageHeader header{kId, static_cast<std::uint16_t>(PortControlFrameSize(N, 7) - 8)};
    std::uint16_t numberOfGroups = N;
    std::uint16_t groups[N] = {};
    RealTimeDataPortBlock block;
    // With 13 groups the content ends at byte 10 + 2 + 26 + 7 = 45; three pad bytes and the four
    // of the footer make 52.
    PaddedFooter<PortControlPad(N, 7)> footer;
};
static_assert(sizeof(RealTimeDataPortControl<13>) == 52, "message 52 with 13 groups is 52 bytes");

// Message 61 with N groups.
template <std::size_t N>
struct LoggingDataPortControl {
    static constexpr std::uint16_t kId = 61;
    MessageHeader header{kId, static_cast<std::uint16_t>(PortControlFrameSize(N, 2) - 8)};
    std::uint16_t numberOfGroups = N;
    // The default group number is 0, so every element has to be filled, or N chosen to match the
    // number of groups.
    std::uint16_t groups[N] = {};
    std::uint16_t outputRate = 1;
    PaddedFooter<PortControlPad(N, 2)> footer;
};
static_assert(sizeof(LoggingDataPortControl<60>) == 140, "message 61 with 60 groups is 140 bytes");

// Message 106.
struct HeaveFilterSetup {
    static constexpr std::uint16_t kId = 106;
    MessageHeader header{kId, 16};
    float cornerPeriod = 200.0f;  // s
    float dampingRatio = 0.707f;
    std::uint8_t pad[2] = {};
    MessageFooter footer;
};
static_assert(sizeof(HeaveFilterSetup) == 24, "message 106 is 24 bytes");

// Message 120.
struct SensorParameterSetup {
    static constexpr std::uint16_t kId = 120;
    MessageHeader header{kId, 68};
    std::uint8_t body[48] = {};
    // Follows the 10 header bytes and the 48 raw bytes, at offset 58; the raw block must keep its
    // length for this to hold.
    Float3 referenceToCentreOfRotation;  // m
    std::uint8_t pad[2] = {};
    MessageFooter footer;
};
static_assert(sizeof(SensorParameterSetup) == 76, "message 120 is 76 bytes");

// Message 121.
struct VesselInstallationParameterSetup {
    static constexpr std::uint16_t kId = 121;
    MessageHeader header{kId, 20};
    std::uint8_t body[14] = {};
    MessageFooter footer;
};
static_assert(sizeof(VesselInstallationParameterSetup) == 28, "message 121 is 28 bytes");

// One port of message 135.
struct NMEAPortDefinition {
    std::uint8_t portNumber = 0;
    // Sits at offset 1 of the port record; without packing, three gap bytes would come before it.
    std::uint32_t sentenceMask = 0;  // one bit per NMEA sentence
    std::uint8_t updateRate = 1;
    std::uint8_t talker = 1;
    std::uint8_t rollSense = 0;
    std::uint8_t pitchSense = 0;
    std::uint8_t heaveSense = 0;
};
static_assert(sizeof(NMEAPortDefinition) == 10, "NMEA port record is 10 bytes");

// Message 135 for N ports, two pad bytes when N is odd.
template <std::size_t N>
struct NMEAOutputsetup {
    static constexpr std::uint16_t kId = 135;
    // One port gives 10 + 16 + 2 = 28 and a frame of 36 bytes; two ports need no padding and give
    // 36 and 44.
    MessageHeader header{kId, static_cast<std::uint16_t>(10 * N + 16 + (N % 2 ? 2 : 0))};
    std::uint8_t reserved[9] = {};
    std::uint8_t numberOfPorts = N;
    NMEAPortDefinition ports[N];
    PaddedFooter<(N % 2 ? 2 : 0)> footer;
};
static_assert(sizeof(NMEAOutputsetup<1>) == 36, "message 135 for 1 port is 36 bytes");
static_assert(sizeof(NMEAOutputsetup<2>) == 44, "message 135 for 2 ports is 44 bytes");

// Message 30000: the system's own sonar-specific block, never sent to the POS MV.
struct SonarSpecificData {
    static constexpr std::uint16_t kId = 30000;
    // The smallest length that still covers the header and usedLength itself, 10 + 2 bytes.
    static constexpr std::uint16_t kMinUsedLength = 12;
    // Everything up to the four bytes of the footer: 4096 - 4.
    static constexpr std::uint16_t kMaxUsedLength = 4092;
    MessageHeader header{kId, 4088};
    // Counted from the start of the frame to the end of centreOfRotationSet: header 10, the fields
    // up to antennaType 12, two Double3 of 24 bytes and five flags make 75.
    std::uint16_t usedLength = 75;
    std::int32_t posSerialNumber = -1;
    std::uint16_t systemSelection = 0;
    std::uint16_t systemType = 0;
    std::uint8_t flag = 1;
    std::uint8_t antennaType = 0;
    Double3 antennaOffset;
    Double3 referenceOffset;
    std::uint8_t customMeasurePoint = 0;
    std::uint8_t defaultHeadingThreshold = 1;
    std::uint8_t customSecondaryAntennaPoint = 0;
    std::uint8_t insType = 0;
    std::uint8_t centreOfRotationSet = 0;
    // Fills bytes 75 to 4091. A new field takes its bytes from the front of this block and raises
    // usedLength, so the frame keeps its 4096 bytes.
    std::uint8_t reserved[4017] = {};
    MessageFooter footer;
};
static_assert(sizeof(SonarSpecificData) == 4096, "message 30000 is 4096 bytes");

#pragma pack(pop)

// Ids of the messages without a record of their own.
constexpr std::uint16_t kAuxGnssSetupId = 39;
// The length of this message depends on the number of ports: one port gives 22 + 10 = 32 bytes,
// two give 22 + 20 + 2 = 44.
constexpr std::uint16_t kBinaryOutputSetupId = 136;

// Frame length of message 136 for n ports.
constexpr std::size_t BinaryOutputFrameSize(std::size_t n) { return 22 + 10 * n + (n % 2 == 0 ? 2 : 0); }

template <typename T>
std::uint8_t* RecordData(T& record) {
    // Member initialisers do not stop a struct from being trivially copyable; a member such as
    // std::string would, and its bytes could not go on the wire.
    static_assert(std::is_trivially_copyable<T>::value, "packed records only");
    return reinterpret_cast<std::uint8_t*>(&record);
}
template <typename T>
const std::uint8_t* RecordData(const T& record) {
    static_assert(std::is_trivially_copyable<T>::value, "packed records only");
    return reinterpret_cast<const std::uint8_t*>(&record);
}

// Sets the record's checksum so that its words sum to zero.
template <typename T>
void UpdateRecordChecksum(T& record) {
    // Has to be the last change to the record: any field written afterwards, the transaction
    // number included, makes the checksum wrong.
    ApplanixFrame::WriteChecksum(RecordData(record), sizeof(T));
}

template <typename T>
std::vector<std::uint8_t> ToBytes(const T& record) {
    // Copies the record as it stands and does not update the checksum.
    const std::uint8_t* p = RecordData(record);
    return std::vector<std::uint8_t>(p, p + sizeof(T));
}

// Copies a received frame of the record's kind; false (record unchanged) when fewer than
// sizeof(T) bytes are given.
template <typename T>
bool ReadRecord(const std::uint8_t* frame, std::size_t length, T& record) {
    // A longer frame is accepted and cut to the size of the record. The message id is not
    // compared, so the caller must pick T to match the frame.
    if (frame == nullptr || length < sizeof(T)) return false;
    std::memcpy(RecordData(record), frame, sizeof(T));
    return true;
}

}  // namespace ApplanixDataDefinitions
