#pragma once
// Turns the packets of one ping (bathymetry, water column, side-scan, snippets, backscatter)
// into 7k records filed under the ping's key, and hands whole pings out lowest key first.
// No lock of its own: the owning node calls it under its mutex. Log category "S7kBundle".

#include "Export/S7kDeviceInfo.h"
#include "model/SystemStateRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class BathyPoints;
class S7kCalibrator;
class SideScan;
class SnippetScan;
class SnippetScanBS;
class SonarScan;

namespace S7kDataDefinitions {
class DataRecordFrame;
class SonarSettings;
class BeamGeometry;
class BathymetricData;
class RAW_DetectionData;
class SnippetData;
class SnippetBackscatteringStrength;
class SideScanData;
class BeamformedData;
class CompressedWatercolumnData;
class SoundVelocity;
class PanTilt;
class RemoteControlSonarSettings;
}  // namespace S7kDataDefinitions

// The records of one pending ping. Moved, never copied.
struct S7kPingRecords {
    S7kPingRecords();
    ~S7kPingRecords();
    S7kPingRecords(S7kPingRecords&& other) noexcept;
    S7kPingRecords& operator=(S7kPingRecords&& other) noexcept;
    S7kPingRecords(const S7kPingRecords&) = delete;
    S7kPingRecords& operator=(const S7kPingRecords&) = delete;

    // The present records in the order of a file's ping set: 7000, 7004, 7028, 7058, 7007,
    // 7018, 7042, 7027, 7610, 1017 (7006 and 7503 never go into files).
    std::vector<const S7kDataDefinitions::DataRecordFrame*> FileRecords() const;
    bool IsEmpty() const;

    double creation_time = 0.0;  // s since 1970, from the bundle's clock
    std::unique_ptr<S7kDataDefinitions::SonarSettings> r7000;
    std::unique_ptr<S7kDataDefinitions::BeamGeometry> r7004;
    std::unique_ptr<S7kDataDefinitions::BathymetricData> r7006;
    std::unique_ptr<S7kDataDefinitions::RAW_DetectionData> r7027;
    std::unique_ptr<S7kDataDefinitions::SnippetData> r7028;
    std::unique_ptr<S7kDataDefinitions::SnippetBackscatteringStrength> r7058;
    std::unique_ptr<S7kDataDefinitions::SideScanData> r7007;
    std::unique_ptr<S7kDataDefinitions::BeamformedData> r7018;
    std::unique_ptr<S7kDataDefinitions::CompressedWatercolumnData> r7042;
    std::unique_ptr<S7kDataDefinitions::SoundVelocity> r7610;
    std::unique_ptr<S7kDataDefinitions::PanTilt> r1017;
    std::unique_ptr<S7kDataDefinitions::RemoteControlSonarSettings> r7503;
    std::shared_ptr<const BathyPoints> bathy;  // the packet 7006 and 7027 were made from
};

class S7kBundle {
public:
    using Clock = std::function<double()>;  // seconds since 1970
    using Calibrator = std::shared_ptr<S7kCalibrator>;
    // An entry older than this is released by HasCompletePing whether complete or not.
    static constexpr double kMaxAge = 10.0;
    // More pending entries than this release the lowest key.
    static constexpr size_t kMaxPending = 10;

    // clock: the time entries are stamped and aged with; the system clock when empty.
    explicit S7kBundle(Clock clock = {});
    ~S7kBundle();
    S7kBundle(const S7kBundle&) = delete;
    S7kBundle& operator=(const S7kBundle&) = delete;

    // Record constructors throw on malformed packets; the entry is then left as it was.
    void AddBathymetry(const std::shared_ptr<const BathyPoints>& bathy, const S7kDeviceInfo& device);
    void AddBeamGeometry(const BathyPoints& bathy, const S7kDeviceInfo& device);
    void AddBeamGeometry(const SnippetScan& snippet, const S7kDeviceInfo& device);
    void AddBeamGeometry(const SonarScan& scan, const S7kDeviceInfo& device);
    // startDepth, stopDepth in metres, -1 for none; used only while limit_7042 is set.
    void AddWaterColumn(const SonarScan& scan, const S7kDeviceInfo& device, double startDepth, double stopDepth);
    void AddPanTilt(const SonarScan& scan, const S7kDeviceInfo& device);
    void AddSideScan(const SideScan& sideScan, const S7kDeviceInfo& device, uint32_t nadirDepth);
    void AddSnippets(const SnippetScan& snippet, const S7kDeviceInfo& device);
    void AddBackscatter(const SnippetScanBS& snippet, const S7kDeviceInfo& device);
    void AddSoundVelocity(const BathyPoints& bathy, const S7kDeviceInfo& device);
    void AddSoundVelocity(const SonarScan& scan, const S7kDeviceInfo& device);
    void AddBeamformed(const SonarScan& scan, const S7kDeviceInfo& device);

    // Per-ping 7000 from a template; nothing without a template. The most complete source wins.
    using SettingsTemplate = std::shared_ptr<const S7kDataDefinitions::SonarSettings>;
    void AddSonarSettings(const BathyPoints& packet, const SettingsTemplate& tmpl);
    void AddSonarSettings(const SideScan& packet, const SettingsTemplate& tmpl);
    void AddSonarSettings(const SnippetScan& packet, const SettingsTemplate& tmpl);
    void AddSonarSettings(const SnippetScanBS& packet, const SettingsTemplate& tmpl);
    void AddSonarSettings(const SonarScan& packet, const SettingsTemplate& tmpl);
    using RemoteTemplate = std::shared_ptr<const S7kDataDefinitions::RemoteControlSonarSettings>;
    void AddRemoteControlSettings(const BathyPoints& packet, const RemoteTemplate& tmpl);
    void AddRemoteControlSettings(const SideScan& packet, const RemoteTemplate& tmpl);
    void AddRemoteControlSettings(const SnippetScan& packet, const RemoteTemplate& tmpl);
    void AddRemoteControlSettings(const SnippetScanBS& packet, const RemoteTemplate& tmpl);
    void AddRemoteControlSettings(const SonarScan& packet, const RemoteTemplate& tmpl);

    // True at the first entry holding every required record, when more than kMaxPending
    // entries wait, or when any entry is older than kMaxAge.
    bool HasCompletePing() const;
    // Moves the lowest key of the entries older than kMaxAge into out, or without such an entry
    // the lowest key; the bundle must not be empty (std::logic_error).
    void TakeFront(S7kPingRecords& out);
    bool TryTakeFront(S7kPingRecords& out);
    size_t PendingCount() const { return m_pending.size(); }
    std::vector<int32_t> PendingKeys() const;

    const S7kSettings& GetSettings() const { return m_settings; }
    void SetSettings(const S7kSettings& settings) { m_settings = settings; }
    void SetCalibrators(Calibrator single, Calibrator band0, Calibrator otherBands);

    // Flag bit 6 set: ping number x 2 + band (bits 4-5); else the ping number.
    static int32_t PingKey(int32_t pingNumber, uint8_t flags);

private:
    enum class Source { Bathy, SideScan, Snippet, SnippetBS, Scan };
    S7kPingRecords& Entry(int32_t key);
    S7kPingRecords* Find(int32_t key);
    std::map<int32_t, S7kPingRecords>::const_iterator FirstAged() const;
    bool IsComplete(const S7kPingRecords& p) const;
    bool MayReplaceSettings(Source source, uint8_t flags, const S7kPingRecords* p, bool present) const;
    void CorrectFromBathy(S7kPingRecords& p) const;
    template <typename Packet>
    void AddSettings(const Packet& packet, int32_t key, uint8_t flags, Source source, const SettingsTemplate& tmpl);
    template <typename Packet>
    void AddRemote(const Packet& packet, int32_t key, uint8_t flags, Source source, const RemoteTemplate& tmpl);
    const S7kCalibrator* BackscatterTable(uint8_t flags) const;

    Clock m_clock;
    std::map<int32_t, S7kPingRecords> m_pending;
    S7kSettings m_settings;
    Calibrator m_calibrators[3];
    std::vector<uint16_t> m_scratch;
};
