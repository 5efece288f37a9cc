/*
 * Fills POS MV control records and finishes them for sending. A builder starts from fixed values,
 * from the inertial system's code and vectors, or from a copy of what an INSSetup stores, then
 * sets the fields it must control and numbers the result last. Fixed-size records go through
 * _Number, message classes take the number through their own SetTransactionNumber, and a raw byte
 * vector goes through FinalizeMessage. The only member they share is the transaction counter, so
 * builders can be called in any order, but a built frame uses up its number even if it is not
 * sent.
 */
#include "navigation/ApplanixConfigurator.h"

#include "model/INSSystem.h"
#include "navigation/INSSetup.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <stdexcept>

using namespace ApplanixDataDefinitions;

namespace {

log4cpp::Category& s_applanixConfiguratorLog = log4cpp::Category::getInstance("ApplanixConfigurator");

Float3 ConfiguratorFloat3(const INSSystem::Vector3& v) {
    Float3 f;
    f.x = float(v[0]);
    f.y = float(v[1]);
    f.z = float(v[2]);
    return f;
}

// The line settings are the same for every port built here; only the input and output selections
// differ.
COMPortParameters PortRecord(std::uint16_t input, std::uint16_t output) {
    COMPortParameters p;
    p.baudRate = 2;
    p.parity = 0;
    p.dataStopBits = 2;
    p.flowControl = 0;
    p.inputSelect = input;
    p.outputSelect = output;
    return p;
}

NMEAPortDefinition NmeaRecord(std::uint8_t port, std::uint32_t mask) {
    NMEAPortDefinition d;
    d.portNumber = port;
    d.sentenceMask = mask;
    d.updateRate = 1;
    d.talker = 1;
    return d;
}

// The four parts of "a.b.c.d" into address; fewer parts leave it as it is. Every part must be a
// number 0 to 255: a larger one is refused rather than cut to its low byte.
void ParseAddress(const std::string& text, std::uint8_t* address) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        // A trailing dot still yields a part: "1.2.3." gives "1", "2", "3" and an empty fourth
        // one, which std::stoi then refuses with std::invalid_argument.
        const std::size_t dot = text.find('.', from);
        parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    if (parts.size() < 4) return;
    // The values are gathered here first, so an exception at a later part leaves the caller's
    // address unchanged instead of half overwritten.
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        const int value = std::stoi(parts[std::size_t(i)]);
        if (value < 0 || value > 255)
            throw std::invalid_argument("address part " + std::to_string(value) + " is not within 0 to 255");
        bytes[i] = static_cast<std::uint8_t>(value);
    }
    std::memcpy(address, bytes, 4);
}

// Copies list a and then list b into the record's fixed array. Ids beyond N are dropped without
// notice, and slots that are not reached keep the value the record was created with, so N has to
// match the lists' total length.
template <std::size_t N>
void FillGroups(std::uint16_t (&groups)[N], const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b = {}) {
    std::size_t i = 0;
    for (std::uint16_t g : a)
        if (i < N) groups[i++] = g;
    for (std::uint16_t g : b)
        if (i < N) groups[i++] = g;
}

}  // namespace

// Works on its own copy and returns it, so the caller's record keeps its old number. The number
// must be written before the checksum is computed, because a later change to the header would
// leave the checksum wrong. T needs a header with a transactionNumber.
template <typename T>
T ApplanixConfigurator::_Number(T record) {
    record.header.transactionNumber = _NextTransactionNumber();
    UpdateRecordChecksum(record);
    return record;
}

// These 10 ids fill DisplayPortControl<10> exactly. When the list grows, the template argument in
// the factory builder and its declaration must grow with it, or FillGroups cuts the end off.
const std::vector<std::uint16_t>& ApplanixConfigurator::DisplayPortGroups() {
    static const std::vector<std::uint16_t> groups{1, 2, 3, 8, 10, 11, 29, 99, 110, 20000};
    return groups;
}

// Groups 1 and 3 have to stay in this list: ApplanixConfigMonitor sets a warning bit for each of
// them that message 52 does not name. The 13 ids match RealTimeDataPortControl<13>.
const std::vector<std::uint16_t>& ApplanixConfigurator::RealTimePortGroups() {
    static const std::vector<std::uint16_t> groups{1, 2, 3, 7, 10, 11, 20, 99, 102, 103, 111, 112, 113};
    return groups;
}

// These 20 ids come first in the logging frame, followed by the 40 of LoggingPortGroups2.
const std::vector<std::uint16_t>& ApplanixConfigurator::LoggingPortGroups1() {
    static const std::vector<std::uint16_t> groups{1,   2,   3,   4,     5,     9,     10,    99,    102,   104,
                                                   110, 111, 112, 113, 10001, 10007, 10008, 10009, 10011, 10012};
    return groups;
}

const std::vector<std::uint16_t>& ApplanixConfigurator::LoggingPortGroups2() {
    // Built once, on the first call: 1 id, then 21 from 20003 to 20023, 9 from 20025 to 20033 and
    // 9 single ones, 40 in all. The ranges leave out 20024 and 20034.
    static const std::vector<std::uint16_t> groups = [] {
        std::vector<std::uint16_t> g{20000};
        for (std::uint16_t id = 20003; id <= 20023; ++id) g.push_back(id);
        for (std::uint16_t id = 20025; id <= 20033; ++id) g.push_back(id);
        for (std::uint16_t id : {20035, 20036, 20041, 20043, 20044, 20045, 20046, 20106, 20150}) g.push_back(id);
        return g;
    }();
    return groups;
}

// ---- factory frames ----

ProgramControlOverride ApplanixConfigurator::PrepareProgramControlMessage(std::uint16_t control) {
    ProgramControlOverride m;
    m.control = control;
    return _Number(m);
}

// ApplanixController sends this frame after the POS MV has rejected a message.
ProgramControlOverride ApplanixConfigurator::PrepareTerminateConnectionMessage() {
    return PrepareProgramControlMessage(ProgramControlOverride::kTerminateConnection);
}

NavigationModeControl ApplanixConfigurator::PrepareNavigationModeMessage(std::uint8_t mode) {
    NavigationModeControl m;
    m.mode = mode;
    return _Number(m);
}

NavigationModeControl ApplanixConfigurator::PrepareStandbyMessage() {
    return PrepareNavigationModeMessage(NavigationModeControl::kStandby);
}

NavigationModeControl ApplanixConfigurator::PrepareNavigateMessage() {
    return PrepareNavigationModeMessage(NavigationModeControl::kNavigate);
}

SaveRestoreParametersControl ApplanixConfigurator::PrepareSaveParametersMessage() {
    SaveRestoreParametersControl m;
    m.control = SaveRestoreParametersControl::kSave;
    return _Number(m);
}

SaveRestoreParametersControl ApplanixConfigurator::PrepareRestoreFactorySettingsMessage() {
    SaveRestoreParametersControl m;
    m.control = SaveRestoreParametersControl::kRestoreFactory;
    return _Number(m);
}

GAMSCalibrationControl ApplanixConfigurator::PrepareGAMSCalibrationControlMessage(std::uint8_t control) {
    GAMSCalibrationControl m;
    m.control = control;
    return _Number(m);
}

// The record goes out with the values its own default construction gives it; only the number and
// the checksum are added.
EventDiscreteSetup ApplanixConfigurator::PrepareEventDiscreteSetupMessage() { return _Number(EventDiscreteSetup{}); }

COMPortSetup<4> ApplanixConfigurator::PrepareCOMPortSetupMessage() {
    COMPortSetup<4> m;
    m.ports[0] = PortRecord(COMPortParameters::InputNone, COMPortParameters::OutputNmea);  // COM2
    m.ports[1] = PortRecord(COMPortParameters::InputNone, COMPortParameters::OutputNone);  // COM3
    m.ports[2] = PortRecord(COMPortParameters::InputNone, COMPortParameters::OutputNmea);  // COM4
    m.ports[3] = PortRecord(COMPortParameters::InputNone, COMPortParameters::OutputNone);  // COM7
    // One bit per COM number: 4 + 8 + 16 + 128 = 156. The records above stand in the same
    // ascending order as the bits, so adding a port means changing the mask, the records and the
    // template argument together.
    m.portMask = (1u << 2) | (1u << 3) | (1u << 4) | (1u << 7);
    return _Number(m);
}

NMEAOutputsetup<2> ApplanixConfigurator::PrepareNMEAOutputSetupMessage() {
    NMEAOutputsetup<2> m;
    // Ports 2 and 4 are the two that PrepareCOMPortSetupMessage switches to NMEA output, so the
    // two builders must be kept in step.
    m.ports[0] = NmeaRecord(2, 2);
    m.ports[1] = NmeaRecord(4, 8);
    return _Number(m);
}

BaseGPS1Setup ApplanixConfigurator::PrepareBaseGPS1SetupMessage() {
    BaseGPS1Setup m;
    m.inputType = 3;
    return _Number(m);
}

SensorParameterSetup ApplanixConfigurator::PrepareSensorParameterSetupMessage() { return _Number(SensorParameterSetup{}); }

VesselInstallationParameterSetup ApplanixConfigurator::PrepareVesselInstallationParameterSetupMessage() {
    return _Number(VesselInstallationParameterSetup{});
}

DisplayPortControl<10> ApplanixConfigurator::PrepareDisplayPortControlMessage() {
    DisplayPortControl<10> m;
    FillGroups(m.groups, DisplayPortGroups());
    return _Number(m);
}

RealTimeDataPortControl<13> ApplanixConfigurator::PrepareRealTimeDataPortControlMessage() {
    RealTimeDataPortControl<13> m;
    FillGroups(m.groups, RealTimePortGroups());
    return _Number(m);
}

LoggingDataPortControl<60> ApplanixConfigurator::PrepareLoggingDataPortControlMessage() {
    LoggingDataPortControl<60> m;
    // 20 + 40 ids fill the 60 slots with none to spare; one more id in either list would push out
    // the last one.
    FillGroups(m.groups, LoggingPortGroups1(), LoggingPortGroups2());
    m.outputRate = 1;
    return _Number(m);
}

GAMSInstallationParams ApplanixConfigurator::PrepareGAMSInstallationParamsMessage(double headingThreshold) {
    GAMSInstallationParams m;
    // The record holds a float, so the threshold is rounded to single precision here.
    m.maxHeadingErrorRms = static_cast<float>(headingThreshold);
    return _Number(m);
}

// ---- installed system ----

HeaveFilterSetup ApplanixConfigurator::PrepareHeaveFilterSetupMessage(const INSSystem& system) {
    HeaveFilterSetup m;
    // The choice rests on the numeric IMU code: 2 and 4 share 100, 3 and 7 share 120, and a code
    // not listed gets 200, so a new IMU type needs its own case if 200 does not suit it.
    switch (static_cast<std::uint16_t>(system.GetImuCode())) {
    case 1: m.cornerPeriod = 60.0f; break;
    case 2:
    case 4: m.cornerPeriod = 100.0f; break;
    case 3:
    case 7: m.cornerPeriod = 120.0f; break;
    default: m.cornerPeriod = 200.0f; break;
    }
    m.dampingRatio = 0.707f;
    return _Number(m);
}

UserAccuracySpecs ApplanixConfigurator::PrepareUserAccuracySpecsMessage(const INSSystem& system) {
    UserAccuracySpecs m;
    // Only code 1 gets the coarser 0.1; any other code, known or not, gets 0.05.
    m.headingAccuracy = static_cast<std::uint16_t>(system.GetImuCode()) == 1 ? 0.1f : 0.05f;
    return _Number(m);
}

GeneralInstallationParameters ApplanixConfigurator::PrepareGeneralInstallationParametersMessage(const INSSystem& system) {
    GeneralInstallationParameters m;
    m.referenceToImuLeverArm = ConfiguratorFloat3(system.GetLeverArm1());
    // The second vector goes into the mounting angles, not into another lever arm.
    m.imuToReferenceMountingAngles = ConfiguratorFloat3(system.GetLeverArm2());
    return _Number(m);
}

// ---- from a set-up ----

GeneralInstallationParameters ApplanixConfigurator::PrepareGeneralInstallationParametersMessage(const INSSetup& setup) {
    // The number found in the stored record is replaced, so building the same set-up twice gives
    // frames with different numbers.
    return _Number(setup.GetGeneralInstallationParameters());
}

GAMSInstallationParams ApplanixConfigurator::PrepareGAMSInstallationParamsMessage(const INSSetup& setup) {
    GAMSInstallationParams m = setup.GetGAMSInstallationParams();
    // The stored separation is not sent on; the other installation values go out as stored.
    m.antennaSeparation = 0.0f;
    return _Number(m);
}

IntegratedDGPSSourceControl ApplanixConfigurator::PrepareIntegratedDGPSSourceControlMessage(const INSSetup& setup) {
    return _Number(setup.GetIntegratedDGPSSourceControl());
}

SensorParameterSetup ApplanixConfigurator::PrepareSensorParameterSetupMessage(const INSSetup& setup) {
    return _Number(setup.GetSensorParameterSetup());
}

BaseGPS1Setup ApplanixConfigurator::PrepareBaseGPS1SetupMessage(const INSSetup& setup) {
    return _Number(setup.GetBaseGPS1Setup());
}

BaseGPS1Setup ApplanixConfigurator::PrepareBaseGPS1SetupMessage(const INSSetup& setup, std::uint16_t inputType) {
    BaseGPS1Setup m = setup.GetBaseGPS1Setup();
    m.inputType = inputType;
    return _Number(m);
}

BaseGPS1Setup ApplanixConfigurator::PrepareBaseGPS1SetupMessage(const INSSetup& setup, const std::string& address,
                                                                std::uint16_t port) {
    BaseGPS1Setup m = setup.GetBaseGPS1Setup();
    // Parsing comes before _Number, so an address that is refused throws without using up a
    // transaction number. The change is made to m, not to the set-up.
    ParseAddress(address, m.address);
    m.port = port;
    return _Number(m);
}

BaseGPS1Setup ApplanixConfigurator::PrepareBaseGPS1SetupMessage(const INSSetup& setup, std::uint8_t protocol,
                                                                const std::string& address, std::uint16_t port,
                                                                std::uint16_t inputType) {
    BaseGPS1Setup m = setup.GetBaseGPS1Setup();
    // Protocol, address, port and input type are replaced here; whatever else the stored record
    // holds is sent as it is.
    m.ethernetProtocol = protocol;
    ParseAddress(address, m.address);
    m.port = port;
    m.inputType = inputType;
    return _Number(m);
}

AuxGnssSetup ApplanixConfigurator::PrepareAuxGnssSetupMessage(const INSSetup& setup) {
    AuxGnssSetup m = setup.GetAuxGnssSetup();
    // This type is numbered through its own setter instead of _Number, which writes to a header
    // field directly.
    m.SetTransactionNumber(_NextTransactionNumber());
    return m;
}

DisplayPortControlMessage ApplanixConfigurator::PrepareDisplayPortControlMessage(const INSSetup& setup) {
    DisplayPortControlMessage m = setup.GetDisplayPortControl();
    // Unlike the factory frame, which carries just the fixed list, this one starts from the groups
    // stored in the set-up and adds the required ones.
    m.AddGroups(DisplayPortGroups());
    m.SetTransactionNumber(_NextTransactionNumber());
    return m;
}

RealTimeDataPortControlMessage ApplanixConfigurator::PrepareRealTimeDataPortControlMessage(const INSSetup& setup) {
    RealTimeDataPortControlMessage m = setup.GetRealTimeDataPortControl();
    // The rate stored in the set-up is overridden with 50, while the logging frame below uses 1.
    m.SetOutputRate(50);
    m.AddGroups(RealTimePortGroups());
    m.SetTransactionNumber(_NextTransactionNumber());
    return m;
}

LoggingDataPortControlMessage ApplanixConfigurator::PrepareLoggingDataPortControlMessage(const INSSetup& setup) {
    LoggingDataPortControlMessage m = setup.GetLoggingDataPortControl();
    m.SetOutputRate(1);
    m.AddGroups(LoggingPortGroups1());
    m.AddGroups(LoggingPortGroups2());
    m.SetTransactionNumber(_NextTransactionNumber());
    return m;
}

COMPortSetup<2> ApplanixConfigurator::PrepareRtkViaEthernetCOMPortSetupMessage(const INSSetup& setup) {
    static const char* const kWhere = "ApplanixConfigurator::PrepareRtkViaEthernetCOMPortSetupMessage";
    // A default record is prepared first, so a set-up without COM2 still gives a complete frame,
    // with a warning in the log.
    COMPortParameters com2 = PortRecord(COMPortParameters::InputNone, COMPortParameters::OutputNmea);
    if (auto stored = setup.GetCOMPortParameters(2))
        com2 = *stored;
    else
        s_applanixConfiguratorLog.warn("%s : No COM port parameters for COM2", kWhere);
    // Set after the stored record has been taken over, so COM2 puts out NMEA whatever the set-up
    // says. COM7 gets its correction input in the same way below.
    com2.outputSelect = COMPortParameters::OutputNmea;

    COMPortParameters com7 = PortRecord(COMPortParameters::InputNone, COMPortParameters::OutputNone);
    if (auto stored = setup.GetCOMPortParameters(7))
        com7 = *stored;
    else
        s_applanixConfiguratorLog.warn("%s : No COM port parameters for COM7", kWhere);
    com7.inputSelect = COMPortParameters::InputRtkCorrections;

    COMPortSetup<2> m;
    m.ports[0] = com2;
    m.ports[1] = com7;
    // The mask is 4 + 128 = 132, and the records follow its ascending bits: COM2 first, then COM7.
    // The other ports are not part of this frame.
    m.portMask = (1u << 2) | (1u << 7);
    return _Number(m);
}

std::vector<std::uint8_t> ApplanixConfigurator::PrepareRtkViaEthernetNMEAOutputSetupMessage(const INSSetup& setup) {
    NMEAPortDefinition com2 = NmeaRecord(2, 2);
    if (auto stored = setup.GetCom2NmeaDefinition()) {
        com2 = *stored;
        com2.talker = 1;
        // The bit is added to the stored sentences rather than replacing them: a stored mask of 8
        // becomes 10.
        com2.sentenceMask |= 2u;
    } else {
        s_applanixConfiguratorLog.warn("ApplanixConfigurator::PrepareRtkViaEthernetNMEAOutputSetupMessageNo NMEA port definition for COM2");
    }
    // SetNmeaPortDefinition changes the set-up it is called on, so a copy takes the new definition
    // and the caller's set-up stays as it was.
    INSSetup copy(setup);
    copy.SetNmeaPortDefinition(com2.portNumber, com2);
    std::vector<std::uint8_t> bytes = copy.GetNmeaOutputSetupMessage();
    // The bytes were produced without a number from this counter, so the number and the checksum
    // are written into them afterwards.
    FinalizeMessage(bytes);
    return bytes;
}

// ---- numbering ----

void ApplanixConfigurator::AssignTransactionNumber(std::uint8_t* frame, std::uint16_t length) {
    // The number occupies bytes 8 and 9, hence the minimum of 10. A refused frame returns before
    // the counter is advanced.
    if (frame == nullptr || length < 10) return;
    const std::uint16_t number = _NextTransactionNumber();
    // Copied bytewise because frame + 8 need not be aligned for a 16-bit store. Any checksum
    // already in the frame no longer fits afterwards; FinalizeMessage writes it anew.
    std::memcpy(frame + 8, &number, sizeof number);
}

void ApplanixConfigurator::FinalizeMessage(std::vector<std::uint8_t>& frame) {
    // The limit keeps the narrowing cast from wrapping: 65540 would otherwise turn into 4.
    const std::uint16_t length = static_cast<std::uint16_t>(std::min<std::size_t>(frame.size(), 0xFFFF));
    AssignTransactionNumber(frame.data(), length);
    if (length >= 4) ApplanixFrame::WriteChecksum(frame.data(), length);
}
