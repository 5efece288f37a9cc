/*
 * Gathers the settings of one POS MV message by message and gives them back as whole messages, as
 * single values or as one byte sequence. Plain messages are value members with inline setters; the
 * auxiliary GNSS message and the three port control messages sit behind pointers that are null
 * until a frame has been parsed. Single-value accessors write into the same stored messages and
 * the sonar-specific block, so setting a whole message afterwards replaces what they wrote. The
 * class holds no lock, so a setup shared between threads must not be changed while another thread
 * uses it. The free functions at the end turn numeric codes into text.
 */
#pragma once
// Installation and configuration of one inertial navigation system: a copy of every settings
// message the POS MV reports, its COM and NMEA port tables, versions and statistics, and the
// system's own sonar-specific block. A value object, copied deep and handed between threads
// behind std::shared_ptr.

#include "navigation/ApplanixMessages.h"
#include "navigation/ApplanixPortMessages.h"
#include "navigation/records/INSStatus.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMetaType>

// Copying is declared by hand because the four unique_ptr members rule out the implicit copy
// operations. Declaring it also suppresses the implicit moves, so std::move on a setup still makes
// a deep copy; pass the shared_ptr where that cost matters. A member added to the class has to be
// considered in both copy operations.
class INSSetup : public BasePositionInfo {
public:
    using Vector3 = std::array<double, 3>;  // x, y, z
    static constexpr std::size_t kVersionRecordSize = 512;
    static constexpr std::size_t kPosStatisticsSize = 20;

    // Bits of the parameter-group mask (which messages and group 99 parts have been received).
    enum ParameterGroup : std::uint64_t {
        // Each group owns one bit, so a mask is built with OR and tested with AND: 0x3 means
        // GeneralInstallation and HeadingAlignmentInstallation. The values are not contiguous, as
        // 0x10 has no name here, so a position in the list cannot be turned into a bit by
        // shifting.
        GeneralInstallation = 0x1,
        HeadingAlignmentInstallation = 0x2,
        Accuracy = 0x4,
        PrimaryGps = 0x8,
        ComPorts = 0x20,
        BaseGps1 = 0x40,
        BaseGps2 = 0x80,
        AuxGnss = 0x100,
        Dgps = 0x200,
        DisplayPort = 0x400,
        RealTimePort = 0x800,
        LoggingPort = 0x1000,
        HeaveFilter = 0x2000,
        Sensor = 0x4000,
        VesselInstallation = 0x8000,
        NmeaPorts = 0x10000,
        BinaryPorts = 0x20000,
        SonarSpecific = 0x40000,
        SerialNumber = 0x80000,
        OemModel = 0x100000,
        FirmwareVersion = 0x200000,
    };

    INSSetup();
    INSSetup(const INSSetup& other);
    INSSetup& operator=(const INSSetup& other);
    ~INSSetup() override;

    // Messages as a whole.
    ApplanixDataDefinitions::GeneralInstallationParameters GetGeneralInstallationParameters() const { return m_general; }
    // Replaces the whole message, including the timeTypes value that SetDefaultTimeTypes writes,
    // so call that one afterwards if its value is to stay.
    void SetGeneralInstallationParameters(const ApplanixDataDefinitions::GeneralInstallationParameters& m) { m_general = m; }
    // Like the other message getters, this returns a copy. Changing the result leaves the setup as
    // it was; to alter one field, get the message, edit it and pass it back to the setter.
    ApplanixDataDefinitions::GAMSInstallationParams GetGAMSInstallationParams() const { return m_gams; }
    // The heading threshold is a field of this message, so a value given earlier to
    // SetHeadingThreshold is lost here.
    void SetGAMSInstallationParams(const ApplanixDataDefinitions::GAMSInstallationParams& m) { m_gams = m; }
    ApplanixDataDefinitions::UserAccuracySpecs GetUserAccuracySpecs() const { return m_accuracy; }
    void SetUserAccuracySpecs(const ApplanixDataDefinitions::UserAccuracySpecs& m) { m_accuracy = m; }
    ApplanixDataDefinitions::PrimaryGPSSetup GetPrimaryGPSSetup() const { return m_primaryGps; }
    void SetPrimaryGPSSetup(const ApplanixDataDefinitions::PrimaryGPSSetup& m) { m_primaryGps = m; }
    ApplanixDataDefinitions::PosIpAddress GetPosIpAddressMessage() const { return m_posIp; }
    void SetPosIpAddressMessage(const ApplanixDataDefinitions::PosIpAddress& m) { m_posIp = m; }
    ApplanixDataDefinitions::EventDiscreteSetup GetEventDiscreteSetup() const { return m_eventDiscrete; }
    void SetEventDiscreteSetup(const ApplanixDataDefinitions::EventDiscreteSetup& m) { m_eventDiscrete = m; }
    ApplanixDataDefinitions::BaseGPS1Setup GetBaseGPS1Setup() const { return m_baseGps1; }
    void SetBaseGPS1Setup(const ApplanixDataDefinitions::BaseGPS1Setup& m) { m_baseGps1 = m; }
    ApplanixDataDefinitions::BaseGPS1Setup GetBaseGPS2Setup() const { return m_baseGps2; }
    // Both base stations use the BaseGPS1Setup type, so the compiler cannot catch a message handed
    // to the wrong setter; the choice of setter alone decides the slot.
    void SetBaseGPS2Setup(const ApplanixDataDefinitions::BaseGPS1Setup& m) { m_baseGps2 = m; }
    ApplanixDataDefinitions::IntegratedDGPSSourceControl GetIntegratedDGPSSourceControl() const { return m_dgps; }
    void SetIntegratedDGPSSourceControl(const ApplanixDataDefinitions::IntegratedDGPSSourceControl& m) { m_dgps = m; }
    ApplanixDataDefinitions::HeaveFilterSetup GetHeaveFilterSetup() const { return m_heave; }
    void SetHeaveFilterSetup(const ApplanixDataDefinitions::HeaveFilterSetup& m) { m_heave = m; }
    ApplanixDataDefinitions::SensorParameterSetup GetSensorParameterSetup() const { return m_sensor; }
    void SetSensorParameterSetup(const ApplanixDataDefinitions::SensorParameterSetup& m) { m_sensor = m; }
    ApplanixDataDefinitions::VesselInstallationParameterSetup GetVesselInstallationParameterSetup() const { return m_vessel; }
    void SetVesselInstallationParameterSetup(const ApplanixDataDefinitions::VesselInstallationParameterSetup& m) {
        m_vessel = m;
    }

    // Class messages: a copy of the stored one, or a default one (with a warning) before any
    // has been received. The setters parse a received frame and keep the stored object unless
    // the new one differs; they throw std::invalid_argument for a frame shorter than its counts.
    ApplanixDataDefinitions::AuxGnssSetup GetAuxGnssSetup() const;
    void SetAuxGnssSetup(const std::uint8_t* frame, std::size_t length);
    // Tells a received message from the default one that GetAuxGnssSetup hands out before any
    // arrival. Ask this first when the difference matters or when the warning is unwanted. The
    // three port control messages follow the same pattern.
    bool HasAuxGnssSetup() const { return m_auxGnss != nullptr; }
    ApplanixDataDefinitions::DisplayPortControlMessage GetDisplayPortControl() const;
    void SetDisplayPortControl(const std::uint8_t* frame, std::size_t length);
    bool HasDisplayPortControl() const { return m_displayPort != nullptr; }
    ApplanixDataDefinitions::RealTimeDataPortControlMessage GetRealTimeDataPortControl() const;
    void SetRealTimeDataPortControl(const std::uint8_t* frame, std::size_t length);
    bool HasRealTimeDataPortControl() const { return m_realTimePort != nullptr; }
    ApplanixDataDefinitions::LoggingDataPortControlMessage GetLoggingDataPortControl() const;
    void SetLoggingDataPortControl(const std::uint8_t* frame, std::size_t length);
    bool HasLoggingDataPortControl() const { return m_loggingPort != nullptr; }

    // Message 136, kept as received. The frame must hold the rule length for its port count.
    std::vector<std::uint8_t> GetBinaryOutputSetup() const { return m_binaryOutput; }
    // Number of ports described by the stored message 136, and 0 until one is set. It is kept
    // beside the bytes because they are held unparsed.
    std::uint8_t GetBinaryOutputPortCount() const { return m_binaryPortCount; }
    // The port count comes as a separate argument and decides the length the frame must have, so
    // both have to be taken from the same message.
    void SetBinaryOutputSetup(std::uint8_t portCount, const std::uint8_t* frame, std::size_t length);

    // Message 34 and 135 through the port tables; transaction number 0 and checksum 0.
    std::vector<std::uint8_t> GetCOMPortSetupMessage() const;
    void SetCOMPortSetup(const std::uint8_t* frame, std::size_t length);
    std::vector<std::uint8_t> GetNmeaOutputSetupMessage() const;
    void SetNmeaOutputSetup(const std::uint8_t* frame, std::size_t length);

    // Message 30000.
    ApplanixDataDefinitions::SonarSpecificData GetSonarSpecificData() const { return m_sonar; }
    // Copies the used part (used length 12 to 4092) of a received block.
    void SetSonarSpecificData(const std::uint8_t* frame, std::size_t length);

    // Port tables.
    std::shared_ptr<ApplanixDataDefinitions::COMPortParameters> GetCOMPortParameters(std::uint8_t port) const;
    // Adds the port or replaces its entire record, so no field of an earlier record survives. The
    // port number is not checked here.
    void SetCOMPortParameters(std::uint16_t port, const ApplanixDataDefinitions::COMPortParameters& record) {
        m_comPorts[port] = record;
    }
    // Refers to the live map instead of a copy: it shows later changes to the table and must not
    // outlive the setup.
    const std::map<std::uint16_t, ApplanixDataDefinitions::COMPortParameters>& GetCOMPortTable() const { return m_comPorts; }
    // The three COM getters differ only in the port number, which is the key into the NMEA table.
    std::shared_ptr<ApplanixDataDefinitions::NMEAPortDefinition> GetCom2NmeaDefinition() const { return NmeaDefinition(2); }
    std::shared_ptr<ApplanixDataDefinitions::NMEAPortDefinition> GetCom3NmeaDefinition() const { return NmeaDefinition(3); }
    std::shared_ptr<ApplanixDataDefinitions::NMEAPortDefinition> GetCom4NmeaDefinition() const { return NmeaDefinition(4); }
    void SetNmeaPortDefinition(std::uint16_t port, const ApplanixDataDefinitions::NMEAPortDefinition& record) {
        m_nmeaPorts[port] = record;
    }
    const std::map<std::uint16_t, ApplanixDataDefinitions::NMEAPortDefinition>& GetNmeaPortTable() const { return m_nmeaPorts; }
    bool HasRtkDgnssInputPort() const;
    bool HasRtkViaEthernetInput() const;

    // Installation geometry (metres; mounting angles in degrees).
    Vector3 GetImuLeverArm() const;
    void SetImuLeverArm(const Vector3& v);
    Vector3 GetAuxGnssLeverArm() const;
    void SetAuxGnssLeverArm(const Vector3& v);
    Vector3 GetPrimaryGnssLeverArm() const;
    Vector3 GetImuMountingAngles() const;
    void SetImuMountingAngles(const Vector3& v);
    Vector3 GetGamsBaselineVector() const;
    void SetGamsBaselineVector(const Vector3& v);
    Vector3 GetSecondaryGnssLeverArm() const;
    float GetHeadingThreshold() const { return m_gams.maxHeadingErrorRms; }
    // The threshold has no member of its own but lives in the GAMS message as a float. The
    // defaults 0.5 and 3.0 survive the narrowing exactly, while 0.1 reads back as about
    // 0.100000001, so do not compare the result with a double for equality.
    void SetHeadingThreshold(double threshold) { m_gams.maxHeadingErrorRms = static_cast<float>(threshold); }
    Vector3 GetAntennaOffset() const;
    Vector3 GetReferenceOffset() const;
    void SetReferenceOffset(const Vector3& v);
    // Height counts upwards while the stored z counts downwards, hence the sign change: a height
    // of 1.5 is stored as z = -1.5. The x and y parts of the offset stay as they are.
    void SetAntennaHeight(float h) { m_sonar.antennaOffset.z = -double(h); }
    Vector3 GetPrimaryAntennaMeasurePoint() const;
    void SetPrimaryAntennaPosition(const Vector3& a, const Vector3& b, float h);
    Vector3 GetCentreOfRotationOffset() const;
    void SetCentreOfRotation(const Vector3& v);
    void ClearCentreOfRotation();
    bool HasCentreOfRotation() const { return m_sonar.centreOfRotationSet != 0; }
    // Switches only the flag and leaves the stored offset alone, so the vector and its validity
    // can change independently of each other.
    void SetHasCentreOfRotation(bool set) { m_sonar.centreOfRotationSet = set ? 1 : 0; }

    // Sonar-specific block fields.
    int GetPosSerialNumber() const { return m_sonar.posSerialNumber; }
    void SetPosSerialNumber(int serial) { m_sonar.posSerialNumber = serial; }
    std::uint16_t GetSystemType() const { return m_sonar.systemType; }
    void SetSystemType(std::uint16_t type) { m_sonar.systemType = type; }
    std::uint8_t GetAntennaType() const { return m_sonar.antennaType; }
    void SetAntennaType(std::uint8_t type) { m_sonar.antennaType = type; }
    // Flags in the sonar-specific block are whole numbers: any nonzero value reads as true, while
    // the setters write just 1 or 0.
    bool IsCustomMeasurePoint() const { return m_sonar.customMeasurePoint != 0; }
    void SetCustomMeasurePoint(bool on) { m_sonar.customMeasurePoint = on ? 1 : 0; }
    bool IsCustomSecondaryAntennaPoint() const { return m_sonar.customSecondaryAntennaPoint != 0; }
    void SetCustomSecondaryAntennaPoint(bool on) { m_sonar.customSecondaryAntennaPoint = on ? 1 : 0; }
    bool IsDefaultHeadingThreshold() const { return m_sonar.defaultHeadingThreshold != 0; }
    // Records the choice but does not touch the threshold itself; ApplyDefaultHeadingThreshold
    // puts the value in. In the same way, SetHeadingThreshold leaves this flag as it is, so a
    // threshold chosen by hand needs the flag off to survive a later apply.
    void SetDefaultHeadingThreshold(bool on) { m_sonar.defaultHeadingThreshold = on ? 1 : 0; }
    std::uint8_t GetInsType() const { return m_sonar.insType; }
    void SetInsType(std::uint8_t type) { m_sonar.insType = type; }
    std::uint16_t GetSystemSelection() const { return m_sonar.systemSelection; }
    void SetSystemSelection(std::uint16_t selection) { m_sonar.systemSelection = selection; }

    // Gives 0 when no auxiliary GNSS message is stored; HasAuxGnssSetup distinguishes that case
    // from a stored type of 0.
    std::uint8_t GetAuxGnssType() const { return m_auxGnss ? m_auxGnss->GetType() : 0; }
    // Does nothing, and reports nothing, while no auxiliary GNSS message is stored: it never
    // creates one. The message has to be set before its type can be changed.
    void SetAuxGnssType(std::uint8_t type) {
        if (m_auxGnss) m_auxGnss->SetType(type);
    }
    // Overwrites one field of the general installation message and keeps the rest of it.
    void SetDefaultTimeTypes() { m_general.timeTypes = 2; }

    // Version record and statistics (from group 99).
    Version GetFirmwareVersion() const;
    void SetFirmwareVersion(const Version& version);
    std::string GetSystemVersionText() const;     // 120 characters
    std::string GetPrimaryGnssVersionText() const;  // 80 characters
    std::string GetSecondaryGnssVersionText() const;
    std::string GetFurtherVersionText() const;
    // Copies bytes 6 to 371 of a 512-byte record and zeroes the rest after them.
    void SetVersionInfo(const std::uint8_t* record);
    // The array keeps its full 512 bytes whatever was received. Of a record given to
    // SetVersionInfo, 366 bytes are taken (371 - 6 + 1), and the 140 from byte 372 on are zero.
    // This is a reference into the setup, whereas GetPosStatistics returns a copy.
    const std::array<std::uint8_t, kVersionRecordSize>& GetVersionRecord() const { return m_version; }
    std::array<std::uint8_t, kPosStatisticsSize> GetPosStatistics() const { return m_statistics; }
    // No length goes with the pointer, so the caller answers for the buffer size; the array it
    // fills has room for 20 bytes.
    void SetPosStatistics(const std::uint8_t* statistics);
    std::string GetMarineStarSerialNumber() const;

    // Heading threshold 0.5 for POS types 2, 3, 4, 7, else 3.0, when the default is in use.
    void ApplyDefaultHeadingThreshold();

    // The settings byte sequence: messages 20, 21, 24, 30, 34, 37, 38, [39], 41, [51], [52],
    // [61], 106, 120, 121, 135, 136.
    std::vector<std::uint8_t> Serialize() const;

    // Names of the parameter groups whose bits are set, in ascending bit order.
    static std::vector<std::string> GetParameterGroupNames(std::uint64_t mask);

private:
    // Shared lookup behind the getters for COM 2, 3 and 4.
    std::shared_ptr<ApplanixDataDefinitions::NMEAPortDefinition> NmeaDefinition(std::uint16_t port) const;
    std::string VersionText(std::size_t offset, std::size_t size) const;

    // Keyed by port number, so gaps between ports cost nothing and a walk through the table runs
    // in ascending port order. The NMEA table works alike.
    std::map<std::uint16_t, ApplanixDataDefinitions::COMPortParameters> m_comPorts;
    std::map<std::uint16_t, ApplanixDataDefinitions::NMEAPortDefinition> m_nmeaPorts;
    ApplanixDataDefinitions::GeneralInstallationParameters m_general;
    // Also the home of the heading threshold.
    ApplanixDataDefinitions::GAMSInstallationParams m_gams;
    ApplanixDataDefinitions::UserAccuracySpecs m_accuracy;
    ApplanixDataDefinitions::PrimaryGPSSetup m_primaryGps;
    ApplanixDataDefinitions::PosIpAddress m_posIp;
    ApplanixDataDefinitions::EventDiscreteSetup m_eventDiscrete;
    ApplanixDataDefinitions::BaseGPS1Setup m_baseGps1;
    ApplanixDataDefinitions::BaseGPS1Setup m_baseGps2;
    // Null means that no such message has been stored, and the Has methods test exactly that.
    // Check the pointer before using it, here and for the three port control messages below.
    std::unique_ptr<ApplanixDataDefinitions::AuxGnssSetup> m_auxGnss;
    ApplanixDataDefinitions::IntegratedDGPSSourceControl m_dgps;
    std::unique_ptr<ApplanixDataDefinitions::DisplayPortControlMessage> m_displayPort;
    std::unique_ptr<ApplanixDataDefinitions::RealTimeDataPortControlMessage> m_realTimePort;
    std::unique_ptr<ApplanixDataDefinitions::LoggingDataPortControlMessage> m_loggingPort;
    ApplanixDataDefinitions::HeaveFilterSetup m_heave;
    ApplanixDataDefinitions::SensorParameterSetup m_sensor;
    ApplanixDataDefinitions::VesselInstallationParameterSetup m_vessel;
    // Describes m_binaryOutput and is meaningful only together with it; change the two in one
    // step.
    std::uint8_t m_binaryPortCount = 0;
    std::vector<std::uint8_t> m_binaryOutput;
    std::array<std::uint8_t, kVersionRecordSize> m_version{};
    std::array<std::uint8_t, kPosStatisticsSize> m_statistics{};
    // One block carries the offsets, flags, types and serial number behind many of the accessors
    // above, so replacing it changes all of them at once.
    ApplanixDataDefinitions::SonarSpecificData m_sonar;
};

// Texts of the set-up's codes.
const char* AntennaTypeName(std::uint8_t code);
const char* AuxGnssTypeName(std::uint8_t type);
const char* CorrectionFormatName(std::uint16_t inputType);
const char* PortInputTypeName(std::uint16_t inputSelect);
const char* PortOutputTypeName(std::uint16_t outputSelect);
const char* MarineStarServiceName(std::uint8_t service);
const char* SbasServiceName(std::uint8_t service);

// Makes the pointer type known to QVariant and qRegisterMetaType at compile time; its run-time
// name is added by RegisterNavigationMetaTypes. The declaration may appear only once per
// translation unit, so headers that include this one must not repeat it.
Q_DECLARE_METATYPE(std::shared_ptr<INSSetup>)
