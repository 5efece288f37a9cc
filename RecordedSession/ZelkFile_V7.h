#pragma once
// The current recording file version: forty named streams in a container file, ping records
// with 24-byte index entries, segments, setups, tags, log, sound velocity profile, the
// Applanix information block, system components and buffered navigation records.

#include "RecordedSession/IZelkFile.h"
#include "RecordedSession/StructuredFileStream.h"
#include "model/SampleBufferPool.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ZelkStreamSpec {
    const char* name;
    std::int32_t partitionSize;
};

class ZelkFile_V7 : public IZelkFile {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

    // Stream numbers in the order of the stream table of a new file.
    enum Stream : int {
        CONFIGSTREAM = 0, SEGMENTS, SCANSTREAM, SNIPPETSTREAM, SIDESCANSTREAM, BATHYSTREAM,
        CONFIGSTREAM_SLAVE, SEGMENTS_SLAVE, SCANSTREAM_SLAVE, SNIPPETSTREAM_SLAVE, SIDESCANSTREAM_SLAVE,
        BATHYSTREAM_SLAVE, TAGINFO, APPLANIXINFOSTREAM, APPLANIXPOSSTREAM, APPLANIXSENSORPOSSTREAM,
        APPLANIXGNSSSTREAM, APPLANIXNAVACCSTREAM, APPLANIXGENSTATSTREAM, APPLANIXHEAVESTREAM, TSS1POSSTREAM,
        LOGSTREAM, METAWCSTREAM, METABATHYSTREAM, METASNIPPETSTREAM, METASIDESTREAM, METAWCSTREAM_SLAVE,
        METABATHYSTREAM_SLAVE, METASNIPPETSTREAM_SLAVE, METASIDESTREAM_SLAVE, METAPOSSTREAM, METASENSORPOSSTREAM,
        METAGNSSSTREAM, METANAVACCSTREAM, METAGENSTATSTREAM, METAHEAVESTREAM, ROTATOR_DATA_STREAM,
        META_ROTATOR_DATA_STREAM, SOUND_VELOCITY_PROFILE_STREAM, SYSTEM_COMPONENTS_INFO_STREAM,
        kStreamCount
    };
    static const std::array<ZelkStreamSpec, kStreamCount>& StreamTable();

    // Kind of each METAPOSSTREAM entry (one byte per entry: 2 TSS1, 3 vessel position). Made
    // only when a recording receives both kinds, so that a file of one kind keeps the format.
    static constexpr const char* kPosKindStream = "METAPOSKINDSTREAM";
    static constexpr std::int32_t kPosKindPartitionSize = 16384;
    static constexpr std::size_t kBlockSize = 100;
    static constexpr std::chrono::milliseconds kDefaultNavigationFlushInterval{1000};

    ZelkFile_V7();
    ~ZelkFile_V7() override;

    // Pending navigation records are written at least this often (checked at every write and
    // by FlushDueNavigation), besides every 100 records of a kind.
    void SetNavigationFlushInterval(std::chrono::milliseconds interval) { m_flushInterval = interval; }
    void SetClock(SteadyClock clock) { m_clock = std::move(clock); }
    // Writes the pending navigation blocks when the oldest pending record is due.
    void FlushDueNavigation();
    // Writes every pending navigation block now.
    void FlushNavigation();
    bool IsReadOnly() const;
    std::size_t GetPendingNavigationCount() const;

    void Create(const std::string& path) override;
    bool Open(const std::string& path, bool readOnly) override;
    void Close() override;
    bool IsOpen() const override { return m_container != nullptr; }
    std::int32_t GetSegmentCount(bool secondary) override;
    std::int32_t GetSegmentCount() override { return GetSegmentCount(false); }
    std::vector<SegmentInfo> ReadSegments(bool secondary) override;
    std::list<SegmentInfo> ReadSegments() override;
    void WriteSegment(unsigned index, const SegmentInfo& segment) override;
    std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment, bool secondary) override;
    std::unique_ptr<SonarSetup> ReadSonarSetup(unsigned segment) override { return ReadSonarSetup(segment, false); }
    void WriteSonarSetup(unsigned segment, const ISonarSetup* setup) override;
    std::unique_ptr<ApplanixInfo> GetApplanixInfo() override;
    void WriteApplanixInfo(const ApplanixInfo& info) override;
    TagList ReadTags() override;
    bool AddTag(const TagInfo& tag) override;
    bool ModifyTag(const TagInfo& tag) override;
    bool DeleteTag(const TagInfo& tag) override;

    std::int64_t GetScanCount(bool secondary) override { return Count(Scan, secondary); }
    std::int64_t GetScanCount() override { return GetScanCount(false); }
    std::unique_ptr<SonarScan> ReadScan(int index, bool secondary) override;
    std::unique_ptr<SonarScan> ReadScan(int index) override { return ReadScan(index, false); }
    bool WriteScan(const SonarScan& scan) override;
    PingMap GetScanPingMap(unsigned from, bool secondary) override { return MakePingMap<PingMap>(Scan, from, secondary); }
    PingMap GetScanPingMap(unsigned from) override { return GetScanPingMap(from, false); }
    TimeMap GetScanTimeMap(unsigned from, bool secondary) override { return MakeTimeMap(Scan, from, secondary); }
    TimeMap GetScanTimeMap(unsigned from) override { return GetScanTimeMap(from, false); }

    bool WriteBathy(const BathyPoints& bathy) override;
    std::int64_t GetBathyCount(bool secondary) override { return Count(Bathy, secondary); }
    std::int64_t GetBathyCount() override { return GetBathyCount(false); }
    std::unique_ptr<BathyPoints> ReadBathy(int index, bool secondary) override;
    std::unique_ptr<BathyPoints> ReadBathy(int index) override { return ReadBathy(index, false); }
    BathyPingMap GetBathyPingMap(unsigned from, bool secondary) override
    {
        return MakePingMap<BathyPingMap>(Bathy, from, secondary);
    }
    BathyPingMap GetBathyPingMap(unsigned from) override { return GetBathyPingMap(from, false); }
    TimeMap GetBathyTimeMap(unsigned from, bool secondary) override { return MakeTimeMap(Bathy, from, secondary); }
    TimeMap GetBathyTimeMap(unsigned from) override { return GetBathyTimeMap(from, false); }

    bool WriteSnippet(const SnippetScan& snippet) override;
    std::int64_t GetSnippetCount(bool secondary) override { return Count(Snippet, secondary); }
    std::int64_t GetSnippetCount() override { return GetSnippetCount(false); }
    std::unique_ptr<SnippetScan> ReadSnippet(int index, bool secondary) override;
    std::unique_ptr<SnippetScan> ReadSnippet(int index) override { return ReadSnippet(index, false); }
    PingMap GetSnippetPingMap(unsigned from, bool secondary) override
    {
        return MakePingMap<PingMap>(Snippet, from, secondary);
    }
    PingMap GetSnippetPingMap(unsigned from) override { return GetSnippetPingMap(from, false); }
    TimeMap GetSnippetTimeMap(unsigned from, bool secondary) override { return MakeTimeMap(Snippet, from, secondary); }
    TimeMap GetSnippetTimeMap(unsigned from) override { return GetSnippetTimeMap(from, false); }

    bool WriteSideScan(const SideScan& sidescan) override;
    std::int64_t GetSideScanCount(bool secondary) override { return Count(Side, secondary); }
    std::int64_t GetSideScanCount() override { return GetSideScanCount(false); }
    std::unique_ptr<SideScan> ReadSideScan(int index, bool secondary) override;
    std::unique_ptr<SideScan> ReadSideScan(int index) override { return ReadSideScan(index, false); }
    PingMap GetSideScanPingMap(unsigned from, bool secondary) override
    {
        return MakePingMap<PingMap>(Side, from, secondary);
    }
    PingMap GetSideScanPingMap(unsigned from) override { return GetSideScanPingMap(from, false); }
    TimeMap GetSideScanTimeMap(unsigned from, bool secondary) override { return MakeTimeMap(Side, from, secondary); }
    TimeMap GetSideScanTimeMap(unsigned from) override { return GetSideScanTimeMap(from, false); }

    bool WritePositionData(const IPosData& data) override;
    bool HasPositionData() override;
    std::vector<std::shared_ptr<IPosData>> ReadPositionData(double from, double to) override;
    bool WriteGNSSStatus(const PrimaryGNSS_Status& status) override;
    std::int64_t GetGNSSStatusCount() override;
    std::unique_ptr<PrimaryGNSS_Status> ReadGNSSStatus(int index) override;
    std::vector<std::shared_ptr<PrimaryGNSS_Status>> ReadGNSSStatus(double from, double to) override;
    bool WriteNavigationAccuracy(const NavigationAccuracy& accuracy) override;
    std::vector<std::shared_ptr<NavigationAccuracy>> ReadNavigationAccuracy(double from, double to) override;
    bool WriteGeneralStatus(const ApplanixGroup10& status) override;
    std::vector<std::shared_ptr<ApplanixGroup10>> ReadGeneralStatus(double from, double to) override;
    double GetNavigationStartTime() override;
    double GetNavigationEndTime() override;

    bool WriteLog(const std::string& text) override;
    std::string ReadLog(std::int64_t offset, unsigned length) override;
    std::int64_t GetLogSize() override;
    void WriteSoundVelocityProfile(const ZqmFile::SoundVelocityProfile& profile) override;
    std::unique_ptr<ZqmFile::SoundVelocityProfile> ReadSoundVelocityProfile() override;
    std::unique_ptr<SystemComponentsInfo> ReadSystemComponentsInfo() override;
    void WriteSystemComponentsInfo(const SystemComponentsInfo& info) override;

protected:
    enum PingKind { Scan = 0, Bathy = 1, Snippet = 2, Side = 3 };
    enum BufferedKind { PendingVessel = 0, PendingSensor = 1, PendingTss1 = 2, PendingHeave = 3 };

    // Position records of a window; the older minor versions change the heave time and leave
    // out rotator records.
    std::vector<std::shared_ptr<IPosData>> _ReadPositionData(double from, double to, bool alignHeave,
                                                             bool withRotator);
    std::shared_ptr<PartStream> S(int stream) const { return m_streams[std::size_t(stream)]; }

private:
    struct Pending {
        std::vector<std::uint8_t> records;
        std::size_t count = 0;
    };
    enum class PosKindMode { Single, Mixed, Unknown };

    static int DataStream(PingKind kind, bool secondary);
    static int IndexStream(PingKind kind, bool secondary);
    std::int64_t Count(PingKind kind, bool secondary) const;
    const std::vector<IndexEntry>& Entries(PingKind kind, bool secondary) const
    {
        return m_pingIndex[secondary ? 1 : 0][kind];
    }
    template <typename Map>
    Map MakePingMap(PingKind kind, unsigned from, bool secondary) const;
    TimeMap MakeTimeMap(PingKind kind, unsigned from, bool secondary) const;

    std::shared_ptr<PartStream> _GetStreamIgnoreError(const std::string& name);
    void _LoadIndex(int stream, std::vector<IndexEntry>& out);
    void _TrimIncompletePings(PingKind kind, bool secondary);
    void _LoadPositionKinds();
    // After a crash an index can hold entries of records that never reached their stream;
    // the stream is padded past them so that new records never take their places.
    void _PadBufferedStreams();
    void _ResetState();
    // Writes one ping record: entry first, then the parts, all appended. False when the head's
    // streams are missing or the file is read-only.
    bool _WritePing(PingKind kind, bool secondary, IndexEntry entry,
                    const std::vector<std::pair<const void*, std::uint64_t>>& parts);
    // The entry's record when it lies whole inside its data stream after the record before it,
    // else null (logged).
    const IndexEntry* _CheckedEntry(PingKind kind, int index, bool secondary, std::uint64_t minimum);
    // True when the record read at the entry is of the entry's ping; else false (logged).
    bool _OwnPing(const IndexEntry& e, int index, const PartStream& data, std::uint32_t pingNumber);
    bool _ReadAt(PartStream& s, std::uint64_t offset, void* buffer, std::uint64_t size);
    std::vector<std::uint8_t> _ReadWholeStream(PartStream& s, std::uint64_t recordSize);

    // Fixed-size records of a window: the bytes of every whole record, in index order. A
    // record whose own time (the f64 at timeOffset) is not its entry's is skipped as foreign.
    static constexpr std::size_t kNoTimeCheck = std::size_t(-1);
    std::vector<std::vector<std::uint8_t>> _ReadWindow(const std::vector<IndexEntry>& index, int dataStream,
                                                       std::uint64_t recordSize, double from, double to,
                                                       std::size_t timeOffset);
    void _WriteBlock(BufferedKind kind);
    void _NotePending();
    bool _HasData(BufferedKind kind);
    void _EnterMixedPositions(std::uint8_t otherKind);

    std::shared_ptr<StructuredFileStream> m_container;
    std::array<std::shared_ptr<PartStream>, kStreamCount> m_streams;
    std::shared_ptr<PartStream> m_posKinds;
    std::array<std::array<std::vector<IndexEntry>, 4>, 2> m_pingIndex;
    std::unique_ptr<ApplanixInfo> m_applanixInfo;

    // Navigation indexes as loaded at open.
    std::vector<IndexEntry> m_posIndex, m_vesselIndex, m_tss1Index, m_sensorIndex, m_heaveIndex, m_rotatorIndex,
        m_gnssIndex, m_navAccIndex, m_genStatIndex;
    // Pending navigation records and entries.
    std::array<Pending, 4> m_pending;
    std::vector<IndexEntry> m_pendingPosIndex, m_pendingSensorIndex, m_pendingHeaveIndex;
    std::vector<std::uint8_t> m_pendingPosKinds;
    PosKindMode m_posKindMode = PosKindMode::Single;
    unsigned m_posKindsSeen = 0;  // bit 0 vessel, bit 1 TSS1
    unsigned m_unrecordedKindsReported = 0;  // bit k: position kind k was refused and logged
    bool m_hasPending = false;
    std::chrono::steady_clock::time_point m_firstPending{};
    std::chrono::milliseconds m_flushInterval = kDefaultNavigationFlushInterval;
    SteadyClock m_clock;
    // Sample buffers of the scans read, given back when they are freed.
    std::shared_ptr<SampleBufferPool> m_samplePool = std::make_shared<SampleBufferPool>();
};
