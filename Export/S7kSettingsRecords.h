/*
 * Gives typed access to records whose fields sit at fixed byte offsets, so a setter changes the
 * record's own data and no separate copy has to be kept in step. The two settings classes are
 * first built from the live setup as a template, and then once for a ping from that template and
 * the ping's data. Beam widths and nominal frequency are plain members beside the record data, so
 * their getters do not read the record. The acknowledge records are built from the request they
 * answer.
 */
#pragma once
// 7k records that describe the sonar: 7000 sonar settings, 7001 configuration, 7030
// installation parameters, 7200 file header and the remote-control records 7501, 7502, 7503.

#include "Export/S7kDeviceInfo.h"
#include "Export/S7kRecord.h"

#include <string>

class ISonarSetup;
class BathyPoints;
class SideScan;
class SnippetScan;
class SnippetScanBS;
class SonarScan;

namespace S7kDataDefinitions {

// Receive beam width in degrees: 0.9 for the maker's part numbers, else 0.5.
float ReceiveBeamWidthByPartNumber(const std::string& partNumber);
// Nominal frequency in Hz from the option letters or the model.
float NominalFrequencyByPartNumber(const std::string& partNumber);
// The sum is made in whole numbers and then converted: level 0 gives 182 dB, level 10 gives 212
// dB, each step adding 3 dB. The level is not limited here, so the caller must pass one in range.
inline float TransmitPowerToDecibel(int level) { return float(3 * level + 182); }

// Values a per-ping settings copy takes from its ping record.
struct PingSettingsSource;

// Each accessor depends on its offset and on the type named with it: the frequency at 14 is a
// four-byte float, so the sample rate follows at 18. An offset changed in a setter must be changed
// in its getter too, and the last field used here, at 150, ends at 154, within the 156 header
// bytes.
class SonarSettings : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7000;
    static constexpr uint32_t kTypeHeaderSize = 156;

    // The template, from the live setup.
    SonarSettings(const ISonarSetup& setup, const S7kDeviceInfo& device);
    // Per-ping copies of a template.
    SonarSettings(const BathyPoints& ping, const SonarSettings& tmpl);
    SonarSettings(const SideScan& ping, const SonarSettings& tmpl);
    SonarSettings(const SnippetScan& ping, const SonarSettings& tmpl);
    SonarSettings(const SnippetScanBS& ping, const SonarSettings& tmpl);
    SonarSettings(const SonarScan& ping, const SonarSettings& tmpl);
    uint32_t RecordTypeHeaderSize() const override { return kTypeHeaderSize; }

    float GetFrequency() const { return Get<float>(14); }
    void SetSampleRate(float v) { Put<float>(18, v); }
    float GetRangeSelection() const { return Get<float>(54); }
    void SetRangeSelection(float v) { Put<float>(54, v); }
    float GetAbsorption() const { return Get<float>(142); }
    void SetAbsorption(float v) { Put<float>(142, v); }
    float GetSpreading() const { return Get<float>(150); }
    void SetSpreading(float v) { Put<float>(150, v); }
    void SetProjectorSteeringVertical(float v) { Put<float>(74, v); }
    void SetTxPulseModeSingle() { Put<uint16_t>(42, 1); }

    float GetReceiveBeamWidth() const { return m_receiveBeamWidth; }
    float GetVerticalBeamWidth() const { return m_verticalBeamWidth; }
    float GetNominalFrequency() const { return m_nominalFrequency; }

private:
    // Takes the ping's values in one common form, so the ping types need no field code of their
    // own.
    void FromPing(const PingSettingsSource& src, const SonarSettings& tmpl);
    float m_receiveBeamWidth = 0.9f;   // rad
    float m_verticalBeamWidth = 0.9f;  // rad
    float m_nominalFrequency = 400000.0f;
};

// Carries many of the values of SonarSettings, but not at the same offsets: frequency is at 12
// instead of 14 and range at 52 instead of 54, while absorption is at 136 instead of 142. The
// difference is not constant, so an offset cannot be carried over from one class to the other.
class RemoteControlSonarSettings : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7503;
    static constexpr uint32_t kTypeHeaderSize = 260;

    RemoteControlSonarSettings(const ISonarSetup& setup, const S7kDeviceInfo& device);
    RemoteControlSonarSettings(const BathyPoints& ping, const RemoteControlSonarSettings& tmpl);
    RemoteControlSonarSettings(const SideScan& ping, const RemoteControlSonarSettings& tmpl);
    RemoteControlSonarSettings(const SnippetScan& ping, const RemoteControlSonarSettings& tmpl);
    RemoteControlSonarSettings(const SnippetScanBS& ping, const RemoteControlSonarSettings& tmpl);
    RemoteControlSonarSettings(const SonarScan& ping, const RemoteControlSonarSettings& tmpl);
    uint32_t RecordTypeHeaderSize() const override { return kTypeHeaderSize; }

    float GetFrequency() const { return Get<float>(12); }
    void SetSampleRate(float v) { Put<float>(16, v); }
    float GetRangeSelection() const { return Get<float>(52); }
    void SetRangeSelection(float v) { Put<float>(52, v); }
    float GetAbsorption() const { return Get<float>(136); }
    void SetAbsorption(float v) { Put<float>(136, v); }
    float GetSpreading() const { return Get<float>(144); }
    void SetSpreading(float v) { Put<float>(144, v); }

    float GetVerticalBeamWidth() const { return m_verticalBeamWidth; }
    float GetNominalFrequency() const { return m_nominalFrequency; }

    // A copy to change: a record handed to listeners is read on their threads and never changed.
    std::shared_ptr<RemoteControlSonarSettings> Copy() const;

private:
    // Private tag that selects the constructor below. That one takes no setup and leaves the
    // members at their initial values, so whoever uses it must fill in the record before handing
    // it out.
    struct CopyTag {};
    explicit RemoteControlSonarSettings(CopyTag) {}
    void FromPing(const PingSettingsSource& src, const RemoteControlSonarSettings& tmpl);
    float m_verticalBeamWidth = 0.9f;
    float m_nominalFrequency = 400000.0f;
};

class Configuration : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7001;
    // Device information: "Configuration.xml" of the configuration folder, line ends as CR LF.
    explicit Configuration(const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 12; }
};

class SonarInstallationParameters : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7030;
    // The frequency is passed in rather than read from a setup; the listener gives the one of the
    // 7503 record it holds, so both records agree for a client.
    SonarInstallationParameters(float frequency, S7kInstallationInfo info, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 616; }
};

class FileHeader : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7200;
    FileHeader(const S7kTime& time, const S7kDeviceInfo& device);
    uint32_t RecordTypeHeaderSize() const override { return 316; }
};

#pragma pack(push, 1)
// Record type header of a 7500 remote-control request.
struct RemoteControlRequest {
    // Set apart from the ticket and tracking number, which the listener copies from the request's
    // type header; packing keeps the three fields at 4 + 4 + 16 = 24 bytes without gaps.
    uint32_t remote_control_id = 0;
    uint32_t ticket = 0;
    uint8_t tracking_number[16] = {};
};
#pragma pack(pop)

class RemoteControlAcknowledge : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7501;
    RemoteControlAcknowledge(const RemoteControlRequest& request, const S7kDeviceInfo& device);
    // The size of a ticket and a tracking number together, 4 + 16 bytes.
    uint32_t RecordTypeHeaderSize() const override { return 20; }
};

class RemoteControlNotAcknowledge : public DataRecordFrame {
public:
    static constexpr uint32_t kRecordType = 7502;
    static constexpr uint32_t kErrorCode = 0x00007007;
    RemoteControlNotAcknowledge(const RemoteControlRequest& request, const S7kDeviceInfo& device);
    // Four bytes more than the 7501 header, the size of the error code.
    uint32_t RecordTypeHeaderSize() const override { return 24; }
};

}  // namespace S7kDataDefinitions
