/*
 * Declares the abstract contract for one recording, from its segments, setups and tags to sonar
 * data and navigation records. Sonar records follow one pattern: a write method, a count, a read
 * by index, and maps keyed by ping number or by time. Navigation records are instead read mainly
 * by a range of two double times. Most read operations come as a pair, with and without the flag.
 * Nothing is implemented here except the bathymetry key order, which the maps returned for
 * bathymetry depend on.
 */
#pragma once
// The recording file interface: every part of the system reads and writes recordings through
// it. Operations without a `secondary` flag work on the primary head. Owned results are new
// objects (empty pointer: none).

#include "RecordedSession/RecordingRecords.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "RecordedSession/TagInfo.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Bathymetry ping keys: by ping number (low 29 bits), then by head index (top three bits).
struct BathyPingOrder {
    // Ping 5 of head 1 has key 0x20000005 and ping 6 of head 0 has key 0x00000006. Plain integer
    // order would put the first one last; here 5 < 6 decides, so the heads of one ping stay next
    // to each other. The two compared parts together cover the whole 32 bits, so two keys count as
    // equal only when they are identical, and heads sharing a ping number keep separate entries.
    bool operator()(std::uint32_t a, std::uint32_t b) const
    {
        // The mask clears the three head bits, so 0x20000005 becomes 5.
        const std::uint32_t pa = a & 0x1FFFFFFFu, pb = b & 0x1FFFFFFFu;
        // The head decides only between equal pings: 0x00000005 comes before 0x20000005 because 0
        // < 1. The shift is on an unsigned value, so the head index lies in 0 to 7.
        return pa != pb ? pa < pb : (a >> 29) < (b >> 29);
    }
};

using PingMap = std::map<std::uint32_t, int>;
using BathyPingMap = std::map<std::uint32_t, int, BathyPingOrder>;
using TimeMap = std::map<double, int>;
using TagList = std::list<std::unique_ptr<TagInfo>>;

// Many names are overloaded. In C++ a derived class that declares one overload hides the inherited
// ones of that name, so an implementation has to override the whole group or bring the rest in
// with a using declaration.
class IZelkFile {
public:
    using ApplanixInfo = ApplanixDataDefinitions::ApplanixInfo;
    using PrimaryGNSS_Status = ApplanixDataDefinitions::PrimaryGNSS_Status;
    using NavigationAccuracy = ApplanixDataDefinitions::NavigationAccuracy;
    using ApplanixGroup10 = ApplanixDataDefinitions::ApplanixGroup10;

    // Lets an implementation be destroyed through a pointer to this interface.
    virtual ~IZelkFile() = default;
    // Returns nothing, unlike Open, so there is no result for the caller to test.
    virtual void Create(const std::string& path) = 0;
    virtual bool Open(const std::string& path, bool readOnly) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::int32_t GetSegmentCount(bool secondary) = 0;
    virtual std::int32_t GetSegmentCount() = 0;
    virtual std::vector<SegmentInfo> ReadSegments(bool secondary) = 0;
    // Returns a list where the flagged overload returns a vector, so the two results are not
    // interchangeable and this one has no access by index.
    virtual std::list<SegmentInfo> ReadSegments() = 0;
    virtual void WriteSegment(unsigned index, const SegmentInfo& segment) = 0;
    virtual std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment, bool secondary) = 0;
    virtual std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment) = 0;
    virtual void WriteSonarSetup(unsigned segment, const ISonarSetup* setup) = 0;
    virtual std::unique_ptr<ApplanixInfo> GetApplanixInfo() = 0;
    virtual void WriteApplanixInfo(const ApplanixInfo& info) = 0;
    virtual TagList ReadTags() = 0;
    virtual bool AddTag(const TagInfo& tag) = 0;
    virtual bool ModifyTag(const TagInfo& tag) = 0;
    virtual bool DeleteTag(const TagInfo& tag) = 0;
    // Counts are 64-bit while the matching reads take an int index, so a loop over the records has
    // to narrow its counter, and indexes above 2147483647 cannot be passed.
    virtual std::int64_t GetScanCount(bool secondary) = 0;
    virtual std::int64_t GetScanCount() = 0;
    virtual std::unique_ptr<SonarScan> ReadScan(int index, bool secondary) = 0;
    virtual std::unique_ptr<SonarScan> ReadScan(int index) = 0;
    virtual bool WriteScan(const SonarScan& scan) = 0;
    // A map holds one value per key, so scans that share a ping number cannot both appear in it.
    virtual PingMap GetScanPingMap(unsigned from, bool secondary) = 0;
    virtual PingMap GetScanPingMap(unsigned from) = 0;
    // Keys are doubles and match only when exactly equal; to look up a nearby time, use
    // lower_bound rather than find.
    virtual TimeMap GetScanTimeMap(unsigned from, bool secondary) = 0;
    virtual TimeMap GetScanTimeMap(unsigned from) = 0;
    virtual bool WriteBathy(const BathyPoints& bathy) = 0;
    virtual std::int64_t GetBathyCount(bool secondary) = 0;
    virtual std::int64_t GetBathyCount() = 0;
    virtual std::unique_ptr<BathyPoints> ReadBathy(int index, bool secondary) = 0;
    virtual std::unique_ptr<BathyPoints> ReadBathy(int index) = 0;
    // Lookups need the full key with its head bits: find(5) can match only ping 5 of head 0, while
    // head 1 needs 0x20000005.
    virtual BathyPingMap GetBathyPingMap(unsigned from, bool secondary) = 0;
    virtual BathyPingMap GetBathyPingMap(unsigned from) = 0;
    virtual TimeMap GetBathyTimeMap(unsigned from, bool secondary) = 0;
    virtual TimeMap GetBathyTimeMap(unsigned from) = 0;
    virtual bool WriteSnippet(const SnippetScan& snippet) = 0;
    virtual std::int64_t GetSnippetCount(bool secondary) = 0;
    virtual std::int64_t GetSnippetCount() = 0;
    virtual std::unique_ptr<SnippetScan> ReadSnippet(int index, bool secondary) = 0;
    virtual std::unique_ptr<SnippetScan> ReadSnippet(int index) = 0;
    virtual PingMap GetSnippetPingMap(unsigned from, bool secondary) = 0;
    virtual PingMap GetSnippetPingMap(unsigned from) = 0;
    virtual TimeMap GetSnippetTimeMap(unsigned from, bool secondary) = 0;
    virtual TimeMap GetSnippetTimeMap(unsigned from) = 0;
    virtual bool WriteSideScan(const SideScan& sidescan) = 0;
    virtual std::int64_t GetSideScanCount(bool secondary) = 0;
    virtual std::int64_t GetSideScanCount() = 0;
    virtual std::unique_ptr<SideScan> ReadSideScan(int index, bool secondary) = 0;
    virtual std::unique_ptr<SideScan> ReadSideScan(int index) = 0;
    virtual PingMap GetSideScanPingMap(unsigned from, bool secondary) = 0;
    virtual PingMap GetSideScanPingMap(unsigned from) = 0;
    virtual TimeMap GetSideScanTimeMap(unsigned from, bool secondary) = 0;
    virtual TimeMap GetSideScanTimeMap(unsigned from) = 0;
    virtual bool WritePositionData(const IPosData& data) = 0;
    virtual bool HasPositionData() = 0;
    virtual std::vector<std::shared_ptr<IPosData>> ReadPositionData(double from, double to) = 0;
    virtual bool WriteGNSSStatus(const PrimaryGNSS_Status& status) = 0;
    virtual std::int64_t GetGNSSStatusCount() = 0;
    virtual std::unique_ptr<PrimaryGNSS_Status> ReadGNSSStatus(int index) = 0;
    // Selected by two double arguments and returns a vector of shared records; the overload with a
    // single int returns one owned record.
    virtual std::vector<std::shared_ptr<PrimaryGNSS_Status>> ReadGNSSStatus(double from, double to) = 0;
    virtual bool WriteNavigationAccuracy(const NavigationAccuracy& accuracy) = 0;
    virtual std::vector<std::shared_ptr<NavigationAccuracy>> ReadNavigationAccuracy(double from, double to) = 0;
    virtual bool WriteGeneralStatus(const ApplanixGroup10& status) = 0;
    virtual std::vector<std::shared_ptr<ApplanixGroup10>> ReadGeneralStatus(double from, double to) = 0;
    virtual double GetNavigationStartTime() = 0;
    virtual double GetNavigationEndTime() = 0;
    virtual bool WriteLog(const std::string& text) = 0;
    // The offset is 64-bit but the length is a plain unsigned, so a very large log has to be read
    // in several calls.
    virtual std::string ReadLog(std::int64_t offset, unsigned length) = 0;
    virtual std::int64_t GetLogSize() = 0;
    virtual void WriteSoundVelocityProfile(const ZqmFile::SoundVelocityProfile& profile) = 0;
    virtual std::unique_ptr<ZqmFile::SoundVelocityProfile> ReadSoundVelocityProfile() = 0;
    virtual std::unique_ptr<SystemComponentsInfo> ReadSystemComponentsInfo() = 0;
    virtual void WriteSystemComponentsInfo(const SystemComponentsInfo& info) = 0;
};
