/*
 * Stores and reads a sonar recording as a set of named streams inside one StructuredFileStream
 * container. Each ping kind has, per head, a data stream of variable-length records and an index
 * stream of fixed-size entries giving offset, length, ping key and time. The index entries are
 * mirrored in m_pingIndex, which the record readers, ping maps and open segments rely on, so Open
 * loads and trims them before anything else uses them. Writers check a record against its header
 * and append it through _WritePing; readers check the entry, the ping number and the dimensions
 * before they build an object. Close flushes buffered navigation before it releases the container.
 */
#include "RecordedSession/ZelkFile_V7.h"

#include "RecordedSession/PathConversion.h"
#include "RecordedSession/ZelkRecordLayout.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {
log4cpp::Category& s_zelkFile_V7Log = log4cpp::Category::getInstance("ZelkFile_V7");
}

// The position of a row is the stream's number: Create and Open fill m_streams by row, and
// DataStream and IndexStream compute row numbers. Inserting or reordering rows therefore has to go
// along with the stream constants and the offsets used there. The second column is the partition
// size handed to the container when a stream is created.
const std::array<ZelkStreamSpec, ZelkFile_V7::kStreamCount>& ZelkFile_V7::StreamTable()
{
    static const std::array<ZelkStreamSpec, kStreamCount> table = {{
        {"CONFIGSTREAM", 1048576},
        {"SEGMENTS", 65536},
        {"SCANSTREAM", 10485760},
        {"SNIPPETSTREAM", 10485760},
        {"SIDESCANSTREAM", 2097152},
        {"BATHYSTREAM", 10485760},
        {"CONFIGSTREAM_SLAVE", 1048576},
        {"SEGMENTS_SLAVE", 65536},
        {"SCANSTREAM_SLAVE", 10485760},
        {"SNIPPETSTREAM_SLAVE", 10485760},
        {"SIDESCANSTREAM_SLAVE", 2097152},
        {"BATHYSTREAM_SLAVE", 10485760},
        {"TAGINFO", 524288},
        {"APPLANIXINFOSTREAM", 1024},
        {"APPLANIXPOSSTREAM", 1048576},
        {"APPLANIXSENSORPOSSTREAM", 1048576},
        {"APPLANIXGNSSSTREAM", 131072},
        {"APPLANIXNAVACCSTREAM", 131072},
        {"APPLANIXGENSTATSTREAM", 131072},
        {"APPLANIXHEAVESTREAM", 1048576},
        {"TSS1POSSTREAM", 1048576},
        {"LOGSTREAM", 131072},
        {"METAWCSTREAM", 1048576},
        {"METABATHYSTREAM", 1048576},
        {"METASNIPPETSTREAM", 1048576},
        {"METASIDESTREAM", 1048576},
        {"METAWCSTREAM_SLAVE", 1048576},
        {"METABATHYSTREAM_SLAVE", 1048576},
        {"METASNIPPETSTREAM_SLAVE", 1048576},
        {"METASIDESTREAM_SLAVE", 1048576},
        {"METAPOSSTREAM", 131072},
        {"METASENSORPOSSTREAM", 131072},
        {"METAGNSSSTREAM", 16384},
        {"METANAVACCSTREAM", 16384},
        {"METAGENSTATSTREAM", 16384},
        {"METAHEAVESTREAM", 131072},
        {"ROTATOR_DATA_STREAM", 131072},
        {"META_ROTATOR_DATA_STREAM", 131072},
        {"SOUND_VELOCITY_PROFILE_STREAM", 1024},
        {"SYSTEM_COMPONENTS_INFO_STREAM", 65536},
    }};
    return table;
}

// The clock is held as a callable, so the time source can be exchanged. The default is the steady
// clock, which does not jump when the system time is adjusted.
ZelkFile_V7::ZelkFile_V7() : m_clock([] { return std::chrono::steady_clock::now(); }) {}

// Close rethrows a failed flush or close, and an exception leaving a destructor would end the
// program, so it is logged here instead. Call Close explicitly where the caller has to learn of
// the failure.
ZelkFile_V7::~ZelkFile_V7()
{
    try {
        Close();
    } catch (const std::exception& e) {
        s_zelkFile_V7Log.errorStream() << "ZelkFile_V7::~ZelkFile_V7 : " << e.what();
    }
}

// With no container open this reports true, so code that tests it before writing refuses instead
// of dereferencing an empty pointer.
bool ZelkFile_V7::IsReadOnly() const { return !m_container || m_container->IsReadOnly(); }

// The secondary head's streams sit six rows below the primary ones in StreamTable: SCANSTREAM is
// row 2 and SCANSTREAM_SLAVE row 8. The array is subscripted by PingKind, so its order must follow
// that enum.
int ZelkFile_V7::DataStream(PingKind kind, bool secondary)
{
    static const int primary[4] = {SCANSTREAM, BATHYSTREAM, SNIPPETSTREAM, SIDESCANSTREAM};
    return primary[kind] + (secondary ? 6 : 0);
}

// Here the distance between the heads is four rows, not six, because the index streams stand in
// groups of four: METAWCSTREAM is row 22 and METAWCSTREAM_SLAVE row 26.
int ZelkFile_V7::IndexStream(PingKind kind, bool secondary)
{
    static const int primary[4] = {METAWCSTREAM, METABATHYSTREAM, METASNIPPETSTREAM, METASIDESTREAM};
    return primary[kind] + (secondary ? 4 : 0);
}

std::int64_t ZelkFile_V7::Count(PingKind kind, bool secondary) const
{
    return std::int64_t(Entries(kind, secondary).size());
}

// Returns all per-file state to that of an unopened object. Close calls this after its final
// FlushNavigation, since clearing m_pending drops whatever is still buffered there.
void ZelkFile_V7::_ResetState()
{
    m_streams = {};
    m_posKinds.reset();
    for (auto& head : m_pingIndex)
        for (auto& v : head) v.clear();
    m_applanixInfo.reset();
    for (auto* v : {&m_posIndex, &m_vesselIndex, &m_tss1Index, &m_sensorIndex, &m_heaveIndex, &m_rotatorIndex,
                    &m_gnssIndex, &m_navAccIndex, &m_genStatIndex, &m_pendingPosIndex, &m_pendingSensorIndex,
                    &m_pendingHeaveIndex})
        v->clear();
    for (auto& p : m_pending) {
        p.records.clear();
        p.count = 0;
    }
    m_pendingPosKinds.clear();
    m_posKindMode = PosKindMode::Single;
    m_posKindsSeen = 0;
    m_unrecordedKindsReported = 0;
    m_hasPending = false;
}

// Closes a recording that is still open first; if that fails, the exception leaves before a new
// container is made. Every stream of the table is created at once, so writers find each handle set
// even when its stream stays empty.
void ZelkFile_V7::Create(const std::string& path)
{
    Close();
    m_container = std::make_shared<StructuredFileStream>(ZelkFileIdentifier());
    m_container->Create(PathToWide(path));
    for (std::size_t i = 0; i < kStreamCount; ++i)
        m_streams[i] = m_container->GetStream(StreamTable()[i].name, true, StreamTable()[i].partitionSize);
    for (auto& p : m_pending) p.records.reserve(kBlockSize * 188);
}

// Used for read-only opens, where a stream may be absent and cannot be added. A logic_error
// becomes an empty pointer, which later code treats as a stream without data; other exceptions are
// passed on and make the open fail. The logic_error handler has to stand first, because the
// std::exception handler would catch it too.
std::shared_ptr<PartStream> ZelkFile_V7::_GetStreamIgnoreError(const std::string& name)
{
    try {
        return m_container->GetStream(name);
    } catch (const std::logic_error& e) {
        s_zelkFile_V7Log.errorStream() << "ZelkFile_V7::_GetStreamIgnoreError" << ": std::logic_error: " << e.what();
        return {};
    } catch (const std::exception& e) {
        s_zelkFile_V7Log.infoStream() << "ZelkFile_V7::_GetStreamIgnoreError" << ": " << e.what();
        throw;
    }
}

// Replaces out with the whole entries of an index stream. It is left empty when the stream is
// absent, holds less than one entry or cannot be read in full, so callers never see half-filled
// entries.
void ZelkFile_V7::_LoadIndex(int stream, std::vector<IndexEntry>& out)
{
    out.clear();
    auto s = S(stream);
    if (!s) return;
    const std::int64_t length = s->GetLength();
    // Integer division drops a partial last entry: a stream of three entries and 5 bytes counts as
    // three. A negative length is taken as zero before the conversion to unsigned.
    const std::uint64_t count = std::uint64_t(std::max<std::int64_t>(0, length)) / sizeof(IndexEntry);
    if (length % std::int64_t(sizeof(IndexEntry)) != 0)
        s_zelkFile_V7Log.warnStream() << "Index stream " << s->GetName() << " ends in a partial entry; it is ignored";
    if (count == 0) return;
    out.resize(count);
    s->Seek(0, 0);
    if (!s->ReadExact(out.data(), count * sizeof(IndexEntry))) {
        // Whole entries only: the container returned fewer bytes than its length says.
        s_zelkFile_V7Log.errorStream() << "Index stream " << s->GetName() << " could not be read whole";
        out.clear();
    }
}

// Drops entries from the end of the index until one lies wholly inside its data stream. Entries
// before that one are not examined; _CheckedEntry tests them when they are read.
void ZelkFile_V7::_TrimIncompletePings(PingKind kind, bool secondary)
{
    auto& entries = m_pingIndex[secondary ? 1 : 0][kind];
    auto data = S(DataStream(kind, secondary));
    // An absent data stream counts as length 0, so entries describing any bytes are dropped.
    const std::uint64_t length = data ? std::uint64_t(std::max<std::int64_t>(0, data->GetLength())) : 0;
    std::size_t dropped = 0;
    while (!entries.empty()) {
        const IndexEntry& e = entries.back();
        // Comparing with length - e.offset avoids the overflow that offset + length could produce,
        // and the first test keeps the subtraction from wrapping. In a stream of 1000 bytes an
        // entry at 900 with 100 bytes stays, one with 101 bytes goes, and one at 1100 fails the
        // first test.
        if (e.offset <= length && e.length <= length - e.offset) break;
        entries.pop_back();
        ++dropped;
    }
    if (dropped > 0) {
        s_zelkFile_V7Log.warnStream() << "Recording ends inside a record of " << StreamTable()[std::size_t(DataStream(kind, secondary))].name
                            << ": " << dropped << " trailing entries without their complete record are left out";
        // A writable open drops them from the file too, or the next record would be appended
        // over the cut one while its entry still pointed there.
        if (!IsReadOnly()) S(IndexStream(kind, secondary))->SetLength(std::int64_t(entries.size() * sizeof(IndexEntry)));
    }
}

// Returns whether the recording has pings and at least one segment to go with them. On false the
// container stays open and the loaded state is kept; failures of the container itself arrive as
// exceptions. The steps depend on each other: partial index entries are cut before loading, pings
// are trimmed after loading, and ReadSegments comes last because it completes open segments from
// the loaded indexes.
bool ZelkFile_V7::Open(const std::string& path, bool readOnly)
{
    Close();
    m_container = std::make_shared<StructuredFileStream>(ZelkFileIdentifier());
    m_container->Open(PathToWide(path), readOnly);
    const bool writable = !m_container->IsReadOnly();
    // A writable open adds streams the file lacks, so every handle is set afterwards. A read-only
    // open leaves the handle of an absent stream empty, which is why readers test it.
    for (std::size_t i = 0; i < kStreamCount; ++i) {
        if (writable)
            m_streams[i] = m_container->GetStream(StreamTable()[i].name, true, StreamTable()[i].partitionSize);
        else
            m_streams[i] = _GetStreamIgnoreError(StreamTable()[i].name);
    }
    // This stream is not part of the table and is looked up first, so opening a file without it
    // leaves m_posKinds empty and does not create it.
    if (m_container->HasStream(kPosKindStream)) m_posKinds = m_container->GetStream(kPosKindStream);

    if (writable) {
        // A crash can leave a partial entry at the end of an index stream; appending behind it
        // would shift every later entry, so it is cut off.
        for (int i : {METAWCSTREAM, METABATHYSTREAM, METASNIPPETSTREAM, METASIDESTREAM, METAWCSTREAM_SLAVE,
                      METABATHYSTREAM_SLAVE, METASNIPPETSTREAM_SLAVE, METASIDESTREAM_SLAVE, METAPOSSTREAM,
                      METASENSORPOSSTREAM, METAGNSSSTREAM, METANAVACCSTREAM, METAGENSTATSTREAM, METAHEAVESTREAM,
                      META_ROTATOR_DATA_STREAM}) {
            auto s = S(i);
            const std::int64_t len = s->GetLength();
            // Rounds down to a whole number of entries: three entries and 5 bytes become three
            // entries.
            if (len % std::int64_t(sizeof(IndexEntry)) != 0) s->SetLength(len - len % std::int64_t(sizeof(IndexEntry)));
        }
    }

    for (bool secondary : {false, true}) _LoadIndex(IndexStream(Scan, secondary), m_pingIndex[secondary][Scan]);
    for (bool secondary : {false, true}) _LoadIndex(IndexStream(Bathy, secondary), m_pingIndex[secondary][Bathy]);
    for (bool secondary : {false, true})
        _LoadIndex(IndexStream(Snippet, secondary), m_pingIndex[secondary][Snippet]);
    for (bool secondary : {false, true}) _LoadIndex(IndexStream(Side, secondary), m_pingIndex[secondary][Side]);
    // Needs the loaded indexes of both heads and, in a writable file, index streams already cut to
    // whole entries, since trimming sets their length anew.
    for (bool secondary : {false, true})
        for (PingKind k : {Scan, Bathy, Snippet, Side}) _TrimIncompletePings(k, secondary);
    _LoadIndex(METAPOSSTREAM, m_posIndex);
    _LoadIndex(METASENSORPOSSTREAM, m_sensorIndex);
    _LoadIndex(METAGNSSSTREAM, m_gnssIndex);
    _LoadIndex(METANAVACCSTREAM, m_navAccIndex);
    _LoadIndex(METAGENSTATSTREAM, m_genStatIndex);
    _LoadIndex(METAHEAVESTREAM, m_heaveIndex);
    _LoadIndex(META_ROTATOR_DATA_STREAM, m_rotatorIndex);
    _LoadPositionKinds();
    if (writable) _PadBufferedStreams();

    if (auto s = S(APPLANIXINFOSTREAM)) {
        // The block starts zeroed, so if the stream holds fewer than 512 bytes the remainder
        // handed to ApplanixInfo is zero.
        std::array<std::uint8_t, 512> block{};
        s->Seek(0, 0);
        s->Read(block.data(), 0, std::int32_t(block.size()));
        m_applanixInfo = std::make_unique<ApplanixInfo>(block.data(), block.size());
    }

    // A head with pings of any kind (a sidescan-only recording too) can be read.
    const auto hasPings = [this](int head) {
        for (PingKind k : {Scan, Bathy, Snippet, Side})
            if (!m_pingIndex[head][k].empty()) return true;
        return false;
    };
    // The primary head decides when it has pings of any kind. The secondary head's segments are
    // consulted only when the primary has none, and a file with pings on neither head returns
    // false before segments are read.
    bool secondary = false;
    if (!hasPings(0)) {
        if (!hasPings(1)) return false;
        secondary = true;
    }
    return !ReadSegments(secondary).empty();
}

// Runs every step even if an earlier one throws: flush, close the container, reset the state, then
// rethrow the first failure. The object is thus unopened afterwards in either case and can be used
// for another file. Calling it again without a container just resets the state.
void ZelkFile_V7::Close()
{
    if (!m_container) {
        _ResetState();
        return;
    }
    std::exception_ptr failure;
    try {
        // Has to precede the container's Close, because the buffered navigation still needs its
        // streams. A read-only file has nothing to write.
        if (!IsReadOnly()) FlushNavigation();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        m_container->Close();
    } catch (...) {
        // A flush failure is kept in preference to a close failure that follows it.
        if (!failure) failure = std::current_exception();
    }
    m_container.reset();
    _ResetState();
    if (failure) std::rethrow_exception(failure);
}

// ---- ping records ----

bool ZelkFile_V7::_WritePing(PingKind kind, bool secondary, IndexEntry entry,
                             const std::vector<std::pair<const void*, std::uint64_t>>& parts)
{
    // Stands before the stream checks, so it runs even for a ping that is then refused.
    // WriteSegment makes the same call.
    FlushDueNavigation();
    auto index = S(IndexStream(kind, secondary));
    auto data = S(DataStream(kind, secondary));
    if (!index || !data || IsReadOnly()) return false;
    // Origin 2 seeks from the end, origin 0 from the start. Reads move the position of the same
    // streams, so both must be set to the end again before each append.
    index->Seek(0, 2);
    data->Seek(0, 2);
    // The callers fill in ping, length and time; the offset is known only here, once the data
    // stream stands at its end.
    entry.offset = data->Tell();
    auto& entries = m_pingIndex[secondary ? 1 : 0][kind];
    // The entry joins the in-memory index before the writes and is taken back if either throws, so
    // the index in memory does not list a ping whose write failed.
    entries.push_back(entry);
    try {
        index->Write(&entry, 0, sizeof(entry));
        data->WriteParts(parts);
    } catch (...) {
        entries.pop_back();
        throw;
    }
    return true;
}

// Appends header, samples and beam angles in that order, which ReadScan relies on because the
// record holds no inner offsets. A scan whose arrays disagree with its header is logged and
// refused with false, since its layout could not be worked out again from the header.
bool ZelkFile_V7::WriteScan(const SonarScan& scan)
{
    const SonarScanHeader& h = scan.GetHeader();
    const auto dims = zelk_layout::SampleDims(h.ping.beam_count, h.ping.sample_count);
    const std::uint64_t held = scan.GetSamples().size();
    if (!dims || !zelk_layout::SampleBytesMatch(*dims, h.ping.sample_format, held) ||
        scan.GetBeamAngles().size() != dims->beams) {
        s_zelkFile_V7Log.errorStream() << "Scan of ping " << h.ping.ping_number << " not recorded: " << held << " sample bytes and "
                             << scan.GetBeamAngles().size() << " beam angles do not fit its header";
        return false;
    }
    // Summed in 64 bits, then compared with the 32-bit range of the entry's length field, so an
    // oversized record is refused instead of being stored with a truncated length. Each beam adds
    // a 4-byte angle: 256 beams add 1024 bytes.
    const std::uint64_t length = sizeof(SonarScanHeader) + held + 4 * dims->beams;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        s_zelkFile_V7Log.errorStream() << "Scan of ping " << h.ping.ping_number << " not recorded: record too long";
        return false;
    }
    IndexEntry e;
    e.ping = ping_math::PingKey(h.ping.ping_number, h.ping.flags);
    e.length = std::uint32_t(length);
    e.time = h.receive_time;
    // Privilege 1 selects the secondary head's streams; any other value goes to the primary ones.
    return _WritePing(Scan, h.privilege == 1, e,
                      {{&h, sizeof(h)}, {scan.GetSamples().data(), held}, {scan.GetBeamAngles().data(), 4 * dims->beams}});
}

// The number of points is not stored separately: ReadBathy derives it from the record length less
// the header. A ping without points becomes a record of just the header.
bool ZelkFile_V7::WriteBathy(const BathyPoints& bathy)
{
    const BathyHeader& h = bathy.GetHeader();
    // This local vector has to outlive _WritePing, which receives a pointer into it.
    const std::vector<BathyPoint> points = bathy.GetAllPoints();
    const std::uint64_t length = sizeof(BathyHeader) + sizeof(BathyPoint) * std::uint64_t(points.size());
    if (length > std::numeric_limits<std::uint32_t>::max()) return false;
    IndexEntry e;
    e.ping = bathy.GetPingKey();
    e.length = std::uint32_t(length);
    e.time = h.receive_time;
    return _WritePing(Bathy, h.privilege == 1, e,
                      {{&h, sizeof(h)}, {points.data(), sizeof(BathyPoint) * std::uint64_t(points.size())}});
}

// All three per-beam arrays must have exactly one element per beam, as the reader takes their
// sizes from the header's beam count. A mismatch is logged and nothing is written.
bool ZelkFile_V7::WriteSnippet(const SnippetScan& snippet)
{
    const SnippetScanHeader& h = snippet.GetHeader();
    const auto dims = zelk_layout::SampleDims(h.ping.beam_count, h.ping.sample_count);
    const std::uint64_t held = snippet.GetSamples().size();
    if (!dims || !zelk_layout::SampleBytesMatch(*dims, h.ping.sample_format, held) ||
        snippet.GetBeamAngles().size() != dims->beams || snippet.GetWindowStart().size() != dims->beams ||
        snippet.GetBottomSample().size() != dims->beams) {
        s_zelkFile_V7Log.errorStream() << "Snippet of ping " << h.ping.ping_number << " not recorded: its arrays do not fit its header";
        return false;
    }
    // The 8 bytes per beam are a 4-byte angle, a 2-byte window start and a 2-byte bottom sample.
    // With 256 beams that is 1024 + 512 + 512 = 2048 bytes behind the samples.
    const std::uint64_t length = sizeof(SnippetScanHeader) + held + 8 * dims->beams;
    if (length > std::numeric_limits<std::uint32_t>::max()) return false;
    IndexEntry e;
    e.ping = ping_math::PingKey(h.ping.ping_number, h.ping.flags);
    e.length = std::uint32_t(length);
    e.time = h.receive_time;
    return _WritePing(Snippet, h.privilege == 1, e,
                      {{&h, sizeof(h)},
                       {snippet.GetSamples().data(), held},
                       {snippet.GetBeamAngles().data(), 4 * dims->beams},
                       {snippet.GetWindowStart().data(), 2 * dims->beams},
                       {snippet.GetBottomSample().data(), 2 * dims->beams}});
}

// There are no per-beam arrays here, so everything behind the header is samples and has to match
// the header's dimensions and format exactly.
bool ZelkFile_V7::WriteSideScan(const SideScan& sidescan)
{
    const SideScanHeader& h = sidescan.GetHeader();
    const auto dims = zelk_layout::SampleDims(h.ping.beam_count, h.ping.sample_count);
    const std::uint64_t held = sidescan.GetSamples().size();
    if (!dims || !zelk_layout::SampleBytesMatch(*dims, h.ping.sample_format, held)) {
        s_zelkFile_V7Log.errorStream() << "Sidescan of ping " << h.ping.ping_number << " not recorded: " << held
                             << " sample bytes do not fit its header";
        return false;
    }
    const std::uint64_t length = sizeof(SideScanHeader) + held;
    if (length > std::numeric_limits<std::uint32_t>::max()) return false;
    IndexEntry e;
    e.ping = ping_math::PingKey(h.ping.ping_number, h.ping.flags);
    e.length = std::uint32_t(length);
    e.time = h.receive_time;
    return _WritePing(Side, h.privilege == 1, e, {{&h, sizeof(h)}, {sidescan.GetSamples().data(), held}});
}

// Leaves the stream just behind the bytes read, so the record readers fetch the header this way
// and continue with plain ReadExact calls. Any seek on the same stream in between would break
// that.
bool ZelkFile_V7::_ReadAt(PartStream& s, std::uint64_t offset, void* buffer, std::uint64_t size)
{
    s.Seek(std::int64_t(offset), 0);
    return s.ReadExact(buffer, size);
}

// Returns the entry only if its record can lie in the data stream, else nullptr. The pointer
// refers into the in-memory index, so it must not be kept across a write of the same kind or a
// Close. Callers pass their header size as minimum, which keeps their later length -
// sizeof(header) from wrapping below zero.
const IndexEntry* ZelkFile_V7::_CheckedEntry(PingKind kind, int index, bool secondary, std::uint64_t minimum)
{
    const auto& entries = Entries(kind, secondary);
    if (index < 0 || std::size_t(index) >= entries.size()) return nullptr;
    auto data = S(DataStream(kind, secondary));
    if (!data) return nullptr;
    const IndexEntry& e = entries[std::size_t(index)];
    const std::uint64_t length = std::uint64_t(std::max<std::int64_t>(0, data->GetLength()));
    if (e.length < minimum || e.offset > length || e.length > length - e.offset) {
        s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data->GetName() << " skipped: entry of " << e.length
                             << " bytes at " << e.offset << " does not lie inside the stream's " << length << " bytes";
        return nullptr;
    }
    // Records follow one another: an entry overlapping the record before it points at no record.
    if (index > 0) {
        const IndexEntry& before = entries[std::size_t(index) - 1];
        // The previous entry counts as evidence only if it fits the stream itself, which also
        // keeps its end from overflowing. With a record of 50 bytes at 100, an entry of 30 bytes
        // at 140 is refused, as 140 < 150 and 100 < 170; one at 150 is accepted.
        if (before.offset <= length && before.length <= length - before.offset &&
            e.offset < before.offset + before.length && before.offset < e.offset + e.length) {
            s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data->GetName() << " skipped: its entry at "
                                 << e.offset << " overlaps record " << index - 1 << " (" << before.length
                                 << " bytes at " << before.offset << ")";
            return nullptr;
        }
    }
    return &e;
}

// Catches an entry that lies inside the stream but leads to another ping's record. The low 29 bits
// are compared and the top three ignored on both sides, so an entry key of 0x20000005 matches ping
// number 5.
bool ZelkFile_V7::_OwnPing(const IndexEntry& e, int index, const PartStream& data, std::uint32_t pingNumber)
{
    constexpr std::uint32_t kPingBits = 0x1FFFFFFFu;
    if ((e.ping & kPingBits) == (pingNumber & kPingBits)) return true;
    s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data.GetName() << " skipped: its entry is of ping "
                         << (e.ping & kPingBits) << ", the record at " << e.offset << " of ping "
                         << (pingNumber & kPingBits);
    return false;
}

// Returns nullptr for an index out of range, a record that fails a check or a short read, so one
// damaged record does not prevent reading the others.
std::unique_ptr<SonarScan> ZelkFile_V7::ReadScan(int index, bool secondary)
{
    const IndexEntry* e = _CheckedEntry(Scan, index, secondary, sizeof(SonarScanHeader));
    if (!e) return nullptr;
    auto data = S(DataStream(Scan, secondary));
    SonarScanHeader h;
    if (!_ReadAt(*data, e->offset, &h, sizeof(h))) return nullptr;
    if (!_OwnPing(*e, index, *data, std::uint32_t(h.ping.ping_number))) return nullptr;
    const std::uint64_t rest = e->length - sizeof(h);
    const auto dims = zelk_layout::SampleDims(h.ping.beam_count, h.ping.sample_count);
    // The first comparison guards the subtraction in the second: if the angles alone exceeded the
    // remaining bytes, rest - 4 * beams would wrap to a huge value.
    if (!dims || 4 * dims->beams > rest ||
        !zelk_layout::SampleBytesMatch(*dims, h.ping.sample_format, rest - 4 * dims->beams)) {
        s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data->GetName() << " skipped: header does not fit its "
                             << e->length << " bytes";
        return nullptr;
    }
    // Sample buffers are borrowed from m_samplePool. A failed read gives the buffer back at once;
    // on success the scan owns it and its recycler is told which pool it belongs to.
    std::vector<std::uint8_t> samples = m_samplePool->Take(rest - 4 * dims->beams);
    std::vector<float> angles(dims->beams);
    // The operands run from left to right, and that order is the record's layout: samples, then
    // angles.
    if (!data->ReadExact(samples.data(), samples.size()) || !data->ReadExact(angles.data(), 4 * angles.size())) {
        m_samplePool->Give(std::move(samples));
        return nullptr;
    }
    auto scan = std::make_unique<SonarScan>(h, std::move(samples), std::move(angles));
    scan->recycler.SetPool(m_samplePool);
    return scan;
}

// The point count comes from the record length, so the bytes behind the header must divide evenly
// by the point size. The header is read straight into the result, which is discarded if a later
// step fails.
std::unique_ptr<BathyPoints> ZelkFile_V7::ReadBathy(int index, bool secondary)
{
    const IndexEntry* e = _CheckedEntry(Bathy, index, secondary, sizeof(BathyHeader));
    if (!e) return nullptr;
    auto data = S(DataStream(Bathy, secondary));
    const std::uint64_t rest = e->length - sizeof(BathyHeader);
    if (rest % sizeof(BathyPoint) != 0) {
        s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data->GetName() << " skipped: " << e->length
                             << " bytes are no whole number of points";
        return nullptr;
    }
    auto out = std::make_unique<BathyPoints>();
    if (!_ReadAt(*data, e->offset, &out->GetHeader(), sizeof(BathyHeader))) return nullptr;
    if (!_OwnPing(*e, index, *data, std::uint32_t(out->GetHeader().ping_number))) return nullptr;
    std::vector<BathyPoint> points(rest / sizeof(BathyPoint));
    if (!data->ReadExact(points.data(), rest)) return nullptr;
    for (const BathyPoint& p : points) out->AddPoint(p);
    return out;
}

// Follows the steps of ReadScan, but with 8 bytes per beam behind the samples and with buffers of
// its own instead of pooled ones.
std::unique_ptr<SnippetScan> ZelkFile_V7::ReadSnippet(int index, bool secondary)
{
    const IndexEntry* e = _CheckedEntry(Snippet, index, secondary, sizeof(SnippetScanHeader));
    if (!e) return nullptr;
    auto data = S(DataStream(Snippet, secondary));
    SnippetScanHeader h;
    if (!_ReadAt(*data, e->offset, &h, sizeof(h))) return nullptr;
    if (!_OwnPing(*e, index, *data, std::uint32_t(h.ping.ping_number))) return nullptr;
    const std::uint64_t rest = e->length - sizeof(h);
    const auto dims = zelk_layout::SampleDims(h.ping.beam_count, h.ping.sample_count);
    if (!dims || 8 * dims->beams > rest ||
        !zelk_layout::SampleBytesMatch(*dims, h.ping.sample_format, rest - 8 * dims->beams)) {
        s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data->GetName() << " skipped: header does not fit its "
                             << e->length << " bytes";
        return nullptr;
    }
    std::vector<std::uint8_t> samples(rest - 8 * dims->beams);
    std::vector<float> angles(dims->beams);
    std::vector<std::uint16_t> first(dims->beams), bottom(dims->beams);
    // These reads must stay in the order WriteSnippet uses: samples, angles, window starts, bottom
    // samples. The first that falls short ends the chain.
    if (!data->ReadExact(samples.data(), samples.size()) || !data->ReadExact(angles.data(), 4 * dims->beams) ||
        !data->ReadExact(first.data(), 2 * dims->beams) || !data->ReadExact(bottom.data(), 2 * dims->beams))
        return nullptr;
    return std::make_unique<SnippetScan>(h, std::move(samples), std::move(angles), std::move(first), std::move(bottom));
}

// Unlike the scan and snippet readers, this one gives SampleBytesMatch the whole remainder,
// because nothing follows the samples.
std::unique_ptr<SideScan> ZelkFile_V7::ReadSideScan(int index, bool secondary)
{
    const IndexEntry* e = _CheckedEntry(Side, index, secondary, sizeof(SideScanHeader));
    if (!e) return nullptr;
    auto data = S(DataStream(Side, secondary));
    SideScanHeader h;
    if (!_ReadAt(*data, e->offset, &h, sizeof(h))) return nullptr;
    if (!_OwnPing(*e, index, *data, std::uint32_t(h.ping.ping_number))) return nullptr;
    const std::uint64_t rest = e->length - sizeof(h);
    const auto dims = zelk_layout::SampleDims(h.ping.beam_count, h.ping.sample_count);
    if (!dims || !zelk_layout::SampleBytesMatch(*dims, h.ping.sample_format, rest)) {
        s_zelkFile_V7Log.errorStream() << "Record " << index << " of " << data->GetName() << " skipped: header does not fit its "
                             << e->length << " bytes";
        return nullptr;
    }
    std::vector<std::uint8_t> samples(rest);
    if (!data->ReadExact(samples.data(), rest)) return nullptr;
    return std::make_unique<SideScan>(h, std::move(samples));
}

// Maps each ping key to its record index, starting at from; a from at or past the end gives an
// empty map. When a key repeats, the later record wins: keys 7, 8, 7 give 7 -> 2 and 8 -> 1.
template <typename Map>
Map ZelkFile_V7::MakePingMap(PingKind kind, unsigned from, bool secondary) const
{
    Map out;
    const auto& entries = Entries(kind, secondary);
    for (std::size_t i = from; i < entries.size(); ++i) out[entries[i].ping] = int(i);
    return out;
}
// The template body lives in this source file, so the map types used elsewhere must be
// instantiated here.
template PingMap ZelkFile_V7::MakePingMap<PingMap>(PingKind, unsigned, bool) const;
template BathyPingMap ZelkFile_V7::MakePingMap<BathyPingMap>(PingKind, unsigned, bool) const;

// Records with exactly the same time collapse into one element that holds the last index, so the
// map can be smaller than Count.
TimeMap ZelkFile_V7::MakeTimeMap(PingKind kind, unsigned from, bool secondary) const
{
    TimeMap out;
    const auto& entries = Entries(kind, secondary);
    for (std::size_t i = from; i < entries.size(); ++i) out[entries[i].time] = int(i);
    return out;
}

// ---- segments and setups ----

std::vector<std::uint8_t> ZelkFile_V7::_ReadWholeStream(PartStream& s, std::uint64_t recordSize)
{
    const std::int64_t length = s.GetLength();
    // Rounds down to whole records: 250 bytes with a record size of 100 give 200, and the last 50
    // are ignored with a warning. A failed read returns an empty vector, which callers cannot tell
    // from an empty stream.
    const std::uint64_t whole = std::uint64_t(std::max<std::int64_t>(0, length)) / recordSize * recordSize;
    if (std::uint64_t(std::max<std::int64_t>(0, length)) != whole)
        s_zelkFile_V7Log.warnStream() << "Stream " << s.GetName() << " ends in a partial record; it is ignored";
    std::vector<std::uint8_t> bytes(whole);
    s.Seek(0, 0);
    if (whole > 0 && !s.ReadExact(bytes.data(), whole)) {
        s_zelkFile_V7Log.errorStream() << "Stream " << s.GetName() << " could not be read whole";
        return {};
    }
    return bytes;
}

// A partial record at the end is not counted, and an absent stream counts as zero segments.
std::int32_t ZelkFile_V7::GetSegmentCount(bool secondary)
{
    auto s = S(secondary ? SEGMENTS_SLAVE : SEGMENTS);
    return s ? std::int32_t(s->GetLength() / std::int64_t(sizeof(SegmentInfo))) : 0;
}

// Returns the stored segments with open ones completed. A negative stop index marks a kind whose
// end was not stored; it becomes the last index of that kind on the same head, so 120 scans give
// 119. A kind without pings keeps its negative value. The changes are made in the returned copy,
// not in the file.
std::vector<SegmentInfo> ZelkFile_V7::ReadSegments(bool secondary)
{
    std::vector<SegmentInfo> out;
    auto s = S(secondary ? SEGMENTS_SLAVE : SEGMENTS);
    if (!s) return out;
    const auto bytes = _ReadWholeStream(*s, sizeof(SegmentInfo));
    out.resize(bytes.size() / sizeof(SegmentInfo));
    // Skipped for an empty result, where data() may be null.
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    const int head = secondary ? 1 : 0;
    for (SegmentInfo& seg : out) {
        const std::pair<std::int32_t*, PingKind> stops[] = {{&seg.absoluteStopScan, Scan},
                                                             {&seg.absoluteStopBathy, Bathy},
                                                             {&seg.absoluteStopSideScan, Side},
                                                             {&seg.absoluteStopSnippet, Snippet}};
        for (const auto& [stop, kind] : stops) {
            const auto& entries = m_pingIndex[head][kind];
            if (*stop < 0 && !entries.empty()) {
                *stop = std::int32_t(entries.size() - 1);
                // The end time is only ever raised, so across the open kinds it becomes the latest
                // of the stored end and their last ping times.
                seg.end = std::max(seg.end, entries.back().time);
            }
        }
    }
    return out;
}

// This overload covers the primary head alone.
std::list<SegmentInfo> ZelkFile_V7::ReadSegments()
{
    const auto v = ReadSegments(false);
    return std::list<SegmentInfo>(v.begin(), v.end());
}

// Overwrites an existing segment or appends the next one. With two stored, indexes 0 and 1
// overwrite, 2 appends and 3 throws, so no gap can arise. The segment's own privilege chooses the
// head, and the flush follows each write.
void ZelkFile_V7::WriteSegment(unsigned index, const SegmentInfo& segment)
{
    FlushDueNavigation();
    auto s = S(segment.privilege == 1 ? SEGMENTS_SLAVE : SEGMENTS);
    const std::uint64_t at = std::uint64_t(index) * sizeof(SegmentInfo);
    if (!s || at > std::uint64_t(s->GetLength())) throw std::logic_error("segment number is incorrect");
    if (IsReadOnly()) throw std::logic_error("Recording file is opened read-only");
    s->Seek(std::int64_t(at), 0);
    s->Write(&segment, 0, sizeof(segment));
    s->Flush();
}

// Keeps setups in fixed-size slots numbered like the segments. As in WriteSegment, a slot may be
// rewritten or the next one appended, and skipping one throws. The head is chosen by the privilege
// in the setup, which has to agree with that of the segment for both to be found together.
void ZelkFile_V7::WriteSonarSetup(unsigned segment, const ISonarSetup* setup)
{
    if (!setup) throw std::logic_error("Invalid parameter: config");
    const SonarSetupData& record = setup->GetSetupData();
    auto s = S(record.privilege == 1 ? CONFIGSTREAM_SLAVE : CONFIGSTREAM);
    if (!s) throw std::logic_error("Invalid parameter: setup stream");
    const std::uint64_t at = std::uint64_t(segment) * sizeof(SonarSetupData);
    if (at > std::uint64_t(s->GetLength())) throw std::logic_error("Invalid length: pos");
    if (IsReadOnly()) throw std::logic_error("Recording file is opened read-only");
    s->Seek(std::int64_t(at), 0);
    s->Write(&record, 0, sizeof(record));
    s->Flush();
}

// Reports problems by throwing, unlike the ping readers, which return nullptr; callers should
// check the segment number first. The whole slot must be present: with two setups stored, segment
// 1 is the last that can be read.
std::unique_ptr<SonarSetup> ZelkFile_V7::ReadSonarSetup(unsigned segment, bool secondary)
{
    auto s = S(secondary ? CONFIGSTREAM_SLAVE : CONFIGSTREAM);
    if (!s) throw std::logic_error("Invalid parameter: stream");
    const std::uint64_t at = std::uint64_t(segment) * sizeof(SonarSetupData);
    if (std::uint64_t(std::max<std::int64_t>(0, s->GetLength())) < at + sizeof(SonarSetupData))
        throw std::logic_error("Invalid parameter: segment in WriteSonarConfiguration");
    auto record = std::make_unique<SonarSetupData>();
    std::memset(record.get(), 0, sizeof(SonarSetupData));
    record->version = 16;
    if (!_ReadAt(*s, at, record.get(), sizeof(SonarSetupData)))
        throw std::logic_error("Invalid parameter: segment in WriteSonarConfiguration");
    return std::make_unique<SonarSetup>(MakeSonarSetupVersion(*record));
}
