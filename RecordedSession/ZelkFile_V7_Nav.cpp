// Navigation records: buffered position kinds, rotator records, GNSS status, navigation
// accuracy and general status, window reads and the merged position list.
#include "RecordedSession/ZelkFile_V7.h"

#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/IPosData.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "navigation/records/Tss1Position.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
log4cpp::Category& s_zelkFile_V7_NavLog = log4cpp::Category::getInstance("ZelkFile_V7");

constexpr std::uint8_t kKindTss1 = 2;
constexpr std::uint8_t kKindVessel = 3;
constexpr std::uint64_t kRotatorSize = 77;
constexpr std::uint64_t kNavAccSize = 136;

struct BufferedSpec {
    int dataStream;
    std::size_t recordSize;
    std::size_t timeOffset;
};

const BufferedSpec& Spec(int kind)
{
    // Rows follow the values of BufferedKind, which index them. _ReadPositionData repeats the
    // sizes and time offsets as literals, so a change here has to be made there too.
    static const BufferedSpec specs[4] = {
        {ZelkFile_V7::APPLANIXPOSSTREAM, 188, 140},
        {ZelkFile_V7::APPLANIXSENSORPOSSTREAM, 184, 136},
        {ZelkFile_V7::TSS1POSSTREAM, 81, 41},
        {ZelkFile_V7::APPLANIXHEAVESTREAM, 132, 84},
    };
    return specs[kind];
}

double ReadDouble(const std::uint8_t* p, std::size_t offset)
{
    double v;
    std::memcpy(&v, p + offset, sizeof(v));
    return v;
}

// Binary search, so the index has to be ordered by time. Called for both ends it makes a half-open
// window: with times 1, 2, 3 and a window from 1 to 3 it gives 0 and 2, so the record at 3 is left
// out.
std::size_t FirstNotBelow(const std::vector<IndexEntry>& index, double t)
{
    return std::size_t(std::lower_bound(index.begin(), index.end(), t,
                                        [](const IndexEntry& e, double v) { return e.time < v; }) -
                       index.begin());
}
}  // namespace

// Splits the shared index m_posIndex into one index per position kind and decides how later writes
// treat kinds. Both m_posIndex and m_posKinds have to be loaded already.
void ZelkFile_V7::_LoadPositionKinds()
{
    m_vesselIndex.clear();
    m_tss1Index.clear();
    auto vessel = S(APPLANIXPOSSTREAM), tss1 = S(TSS1POSSTREAM);
    const bool hasVessel = vessel && vessel->GetLength() > 0;
    const bool hasTss1 = tss1 && tss1->GetLength() > 0;
    m_posKindsSeen = (hasVessel ? 1u : 0u) | (hasTss1 ? 2u : 0u);
    m_posKindMode = PosKindMode::Single;
    if (m_posKinds) {
        const std::int64_t n = m_posKinds->GetLength();
        std::vector<std::uint8_t> kinds(std::size_t(std::max<std::int64_t>(0, n)));
        m_posKinds->Seek(0, 0);
        if (!kinds.empty() && !m_posKinds->ReadExact(kinds.data(), kinds.size())) kinds.clear();
        if (kinds.size() < m_posIndex.size())
            s_zelkFile_V7_NavLog.warnStream() << "Position kinds cover " << kinds.size() << " of " << m_posIndex.size()
                                << " position entries; the rest are left out";
        const std::size_t known = std::min(kinds.size(), m_posIndex.size());
        for (std::size_t i = 0; i < known; ++i) {
            if (kinds[i] == kKindVessel) m_vesselIndex.push_back(m_posIndex[i]);
            else if (kinds[i] == kKindTss1) m_tss1Index.push_back(m_posIndex[i]);
        }
        if (!IsReadOnly()) {
            // _WriteBlock writes kinds before entries, so an interrupted write can leave more
            // kinds than entries. With 105 kinds and 100 entries the last 5 go; otherwise the next
            // kind appended would be byte 105 while its entry is number 100.
            if (kinds.size() > m_posIndex.size()) m_posKinds->SetLength(std::int64_t(m_posIndex.size()));
            // With too few kinds, appended ones would land on older entries, so Unknown stops
            // further kinds from being written.
            m_posKindMode = kinds.size() >= m_posIndex.size() ? PosKindMode::Mixed : PosKindMode::Unknown;
        } else {
            m_posKindMode = PosKindMode::Mixed;
        }
        return;
    }
    if (hasTss1 && !hasVessel) {
        m_tss1Index = m_posIndex;
    } else {
        m_vesselIndex = m_posIndex;
        if (hasTss1) {
            s_zelkFile_V7_NavLog.warnStream() << "Recording holds TSS1 and vessel positions without their kinds; "
                                   "their shared index cannot tell them apart";
            // Both kinds get the full index; _ReadWindow then drops records whose own time differs
            // from the entry's. Unknown also keeps _PadBufferedStreams away from these streams, as
            // entries of the other kind would give a false end.
            m_tss1Index = m_posIndex;
            m_posKindMode = PosKindMode::Unknown;
        }
    }
}


// ---- pending blocks ----

void ZelkFile_V7::_NotePending()
{
    // The time is that of the oldest pending record and later ones do not move it. When one kind's
    // block is written while others wait, it stays, so the rest may be written early but not late.
    if (!m_hasPending) {
        m_hasPending = true;
        m_firstPending = m_clock();
    }
}

std::size_t ZelkFile_V7::GetPendingNavigationCount() const
{
    std::size_t n = 0;
    for (const auto& p : m_pending) n += p.count;
    return n;
}

void ZelkFile_V7::FlushDueNavigation()
{
    if (m_hasPending && m_clock() - m_firstPending >= m_flushInterval) FlushNavigation();
}

void ZelkFile_V7::FlushNavigation()
{
    for (BufferedKind k : {PendingVessel, PendingSensor, PendingTss1, PendingHeave})
        if (m_pending[k].count > 0) _WriteBlock(k);
    m_hasPending = false;
}

// Moves one kind's pending records to the end of its stream, then the entries that go with them.
// Vessel and TSS1 records have separate data streams but share one pending index, kept in order of
// arrival.
void ZelkFile_V7::_WriteBlock(BufferedKind kind)
{
    const BufferedSpec& spec = Spec(kind);
    auto data = S(spec.dataStream);
    Pending& pending = m_pending[kind];
    if (!data || pending.count == 0) return;
    const bool shared = kind == PendingVessel || kind == PendingTss1;
    std::vector<IndexEntry>& entries =
        shared ? m_pendingPosIndex : (kind == PendingSensor ? m_pendingSensorIndex : m_pendingHeaveIndex);
    auto index = S(shared ? METAPOSSTREAM : (kind == PendingSensor ? METASENSORPOSSTREAM : METAHEAVESTREAM));

    data->Seek(0, 2);
    data->WriteAll(pending.records.data(), pending.records.size());
    pending.records.clear();
    pending.count = 0;
    if (index && !entries.empty()) {
        if (shared && m_posKindMode == PosKindMode::Mixed && m_posKinds) {
            // Kinds first: an entry never reaches the file before its kind.
            m_posKinds->Seek(0, 2);
            m_posKinds->WriteAll(m_pendingPosKinds.data(), m_pendingPosKinds.size());
        }
        index->Seek(0, 2);
        // For the shared kinds this writes the entries of both, even those whose records still
        // wait in the other kind's block. Their offsets were fixed on arrival and come true when
        // that block is written; _PadBufferedStreams handles the case that it never is.
        index->WriteAll(entries.data(), entries.size() * sizeof(IndexEntry));
    }
    entries.clear();
    if (shared) m_pendingPosKinds.clear();
    if (GetPendingNavigationCount() == 0) m_hasPending = false;
}

// Starts the kind stream when the second position kind arrives. Entries already stored are all of
// otherKind and get their bytes here; pending entries have theirs in m_pendingPosKinds. With 200
// stored and 40 pending, 200 bytes are written now and the 40 follow with the next block, so byte
// i stays the kind of entry i.
void ZelkFile_V7::_EnterMixedPositions(std::uint8_t otherKind)
{
    // Unknown is not left: its stored entries cannot be given reliable kinds afterwards.
    if (m_posKindMode != PosKindMode::Single) return;
    auto index = S(METAPOSSTREAM);
    if (!index) return;
    m_posKinds = m_container->GetStream(kPosKindStream, true, kPosKindPartitionSize);
    const std::uint64_t stored = std::uint64_t(index->GetLength()) / sizeof(IndexEntry);
    const std::vector<std::uint8_t> kinds(stored, otherKind);
    m_posKinds->SetLength(0);
    m_posKinds->Seek(0, 0);
    m_posKinds->WriteAll(kinds.data(), kinds.size());
    m_posKindMode = PosKindMode::Mixed;
    s_zelkFile_V7_NavLog.infoStream() << "Recording receives TSS1 and vessel positions; their kinds are kept in " << kPosKindStream;
}

bool ZelkFile_V7::_HasData(BufferedKind kind)
{
    auto s = S(Spec(kind).dataStream);
    // Pending records count too, so a recording shows data before its first block is written.
    return s && (s->GetLength() > 0 || m_pending[kind].count > 0);
}

// ---- writing ----

bool ZelkFile_V7::WritePositionData(const IPosData& data)
{
    // Runs before any refusal below, so even a record that is not kept pushes out pending ones
    // that are due.
    FlushDueNavigation();
    const int type = int(data.GetDataType());
    if (type == int(IPosData::PosDataType::PanRotation)) {
        auto s = S(ROTATOR_DATA_STREAM), idx = S(META_ROTATOR_DATA_STREAM);
        if (!s || !idx || IsReadOnly() || !data.GetRawData() || data.GetRawSize() <= 0) return false;
        s->Seek(0, 2);
        idx->Seek(0, 2);
        // Rotator records are not buffered. The offset is the end of the data stream before the
        // write, and the entry joins m_rotatorIndex at once, so window reads find it without
        // reopening.
        const IndexEntry e{0, std::uint32_t(data.GetRawSize()), s->Tell(), data.GetTime()};
        m_rotatorIndex.push_back(e);
        idx->Write(&e, 0, sizeof(e));
        s->WriteAll(data.GetRawData(), std::uint64_t(data.GetRawSize()));
        return true;
    }
    BufferedKind kind;
    switch (type) {
    case 2: kind = PendingTss1; break;
    case 3: kind = PendingVessel; break;
    case 4: kind = PendingSensor; break;
    case 6: kind = PendingHeave; break;
    default: {
        // The recording has no stream for these kinds (a SPAN record, a second POS sensor's
        // group 103): refused, so the caller sees they are not kept; reported once per kind.
        const unsigned bit = type >= 0 && type < 32 ? 1u << unsigned(type) : 1u << 31;
        // Kinds 0 to 30 have a bit of their own, for kind 5 the value 32; all others share bit 31
        // and so one message.
        if (!(m_unrecordedKindsReported & bit)) {
            m_unrecordedKindsReported |= bit;
            s_zelkFile_V7_NavLog.errorStream() << "Position records of kind " << type
                                 << (type == int(IPosData::PosDataType::ApplanixSensor2) ? " (POS group 103)" : "")
                                 << " cannot be recorded: the recording has no stream for them";
        }
        return false;
    }
    }
    const BufferedSpec& spec = Spec(kind);
    auto s = S(spec.dataStream);
    if (!s || IsReadOnly()) return false;
    if (!data.GetRawData() || data.GetRawSize() < int(spec.recordSize)) {
        s_zelkFile_V7_NavLog.errorStream() << "Position record of kind " << type << " not recorded: " << data.GetRawSize()
                             << " raw bytes, " << spec.recordSize << " needed";
        return false;
    }
    const bool shared = kind == PendingVessel || kind == PendingTss1;
    if (shared) {
        const unsigned bit = kind == PendingVessel ? 1u : 2u;
        if (!(m_posKindsSeen & bit)) {
            // The first position kind only sets its bit, so a file of one kind gets no kind
            // stream. If m_posKindsSeen is 1 and a TSS1 record arrives, the earlier entries are
            // all vessel positions, and that kind is passed on. This has to precede the
            // _WriteBlock below, which appends kinds only in Mixed mode.
            if (m_posKindsSeen != 0) _EnterMixedPositions(kind == PendingVessel ? kKindTss1 : kKindVessel);
            m_posKindsSeen |= bit;
        }
    }
    Pending& pending = m_pending[kind];
    // Where the record will lie once its block is written: with 376 bytes stored and 3 vessel
    // records pending, 376 + 3 * 188 = 940. This holds as long as nothing but _WriteBlock appends
    // to the stream while records wait.
    const std::uint64_t offset = std::uint64_t(s->GetLength()) + pending.count * spec.recordSize;
    // The time comes from the raw bytes rather than from GetTime, so that it matches bit for bit
    // what _ReadWindow compares. The length stays 0, as the size follows from the kind.
    const IndexEntry e{0, 0, offset, ReadDouble(data.GetRawData(), spec.timeOffset)};
    if (shared) {
        m_pendingPosIndex.push_back(e);
        m_pendingPosKinds.push_back(kind == PendingVessel ? kKindVessel : kKindTss1);
    } else {
        (kind == PendingSensor ? m_pendingSensorIndex : m_pendingHeaveIndex).push_back(e);
    }
    pending.records.insert(pending.records.end(), data.GetRawData(), data.GetRawData() + spec.recordSize);
    ++pending.count;
    _NotePending();
    if (pending.count >= kBlockSize) _WriteBlock(kind);
    return true;
}

bool ZelkFile_V7::HasPositionData()
{
    // Heave or rotator records alone do not count as position data.
    return _HasData(PendingSensor) || _HasData(PendingVessel) || _HasData(PendingTss1);
}

// ---- window reads ----

void ZelkFile_V7::_PadBufferedStreams()
{
    const std::pair<int, const std::vector<IndexEntry>*> kinds[] = {
        {PendingVessel, &m_vesselIndex}, {PendingSensor, &m_sensorIndex}, {PendingTss1, &m_tss1Index},
        {PendingHeave, &m_heaveIndex}};
    for (const auto& [kind, index] : kinds) {
        auto s = S(Spec(kind).dataStream);
        const bool sharedUnknown = (kind == PendingVessel || kind == PendingTss1) && m_posKindMode == PosKindMode::Unknown;
        if (!s || index->empty() || sharedUnknown) continue;
        std::uint64_t end = 0;
        // The end that the index promises: 4 consecutive vessel entries from offset 0 reach to 752
        // bytes. If the stream holds 564, one place of 188 zero bytes is added, so the next record
        // gets offset 752 and not one an entry already names.
        for (const IndexEntry& e : *index) end = std::max<std::uint64_t>(end, e.offset + Spec(kind).recordSize);
        const std::uint64_t length = std::uint64_t(std::max<std::int64_t>(0, s->GetLength()));
        // A gap that is no whole number of records, or is over 1000 of them, is left alone.
        if (end > length && (end - length) % Spec(kind).recordSize == 0 && end - length <= 1000 * Spec(kind).recordSize) {
            const std::vector<std::uint8_t> zeros(end - length, 0);
            s->Seek(0, 2);
            // Such a place holds time 0, so _ReadWindow skips it as foreign unless its entry's
            // time is 0 as well.
            s->WriteAll(zeros.data(), zeros.size());
            s_zelkFile_V7_NavLog.warnStream() << s->GetName() << ": " << (end - length) / Spec(kind).recordSize
                                << " records lost in a crash are left as empty places";
        }
    }
}

// Finds the window in the index, loads the bytes in one read or record by record, then lets
// through the records that are complete and pass the time check. The result can be shorter than
// the window, so positions in it need not match index positions.
std::vector<std::vector<std::uint8_t>> ZelkFile_V7::_ReadWindow(const std::vector<IndexEntry>& index, int dataStream,
                                                                std::uint64_t recordSize, double from, double to,
                                                                std::size_t timeOffset)
{
    std::vector<std::vector<std::uint8_t>> out;
    auto s = S(dataStream);
    // Written as a negation so that a NaN bound also gives an empty result.
    if (!s || !(to > from) || recordSize == 0) return out;
    const std::size_t first = FirstNotBelow(index, from);
    const std::size_t last = std::max(first, FirstNotBelow(index, to));
    if (first >= last) return out;
    const std::uint64_t length = std::uint64_t(std::max<std::int64_t>(0, s->GetLength()));
    const std::uint64_t base = index[first].offset;
    bool consecutive = true;
    // With a record size of 81 and a base of 162 the offsets must run 162, 243, 324; a single gap
    // sends the whole window to the slower path.
    for (std::size_t i = first; i < last && consecutive; ++i)
        consecutive = index[i].offset == base + (i - first) * recordSize;
    // Record k of the window belongs to entry first + k; an empty slot marks a record that
    // is not there.
    std::vector<std::vector<std::uint8_t>> windowRecords;
    if (consecutive) {
        // One read for the whole window, bounded by what the stream holds.
        const std::uint64_t available = base <= length ? (length - base) / recordSize : 0;
        // If the window has 5 entries and the stream holds 3 of them, 3 are read and the other 2
        // are counted as missing below.
        const std::uint64_t n = std::min<std::uint64_t>(last - first, available);
        std::vector<std::uint8_t> bytes(n * recordSize);
        if (n > 0 && !_ReadAt(*s, base, bytes.data(), bytes.size())) return out;
        for (std::uint64_t i = 0; i < n; ++i)
            windowRecords.emplace_back(bytes.begin() + std::ptrdiff_t(i * recordSize),
                                       bytes.begin() + std::ptrdiff_t((i + 1) * recordSize));
    } else {
        for (std::size_t i = first; i < last; ++i) {
            const std::uint64_t off = index[i].offset;
            std::vector<std::uint8_t> bytes(recordSize);
            if (off > length || recordSize > length - off || !_ReadAt(*s, off, bytes.data(), recordSize)) bytes.clear();
            windowRecords.push_back(std::move(bytes));
        }
    }
    std::size_t missing = (last - first) - windowRecords.size(), foreign = 0;
    // The 8 bytes of the time have to lie inside the record. They are compared as bits, without
    // tolerance, so a writer has to index the very f64 the record carries.
    const bool check = timeOffset != kNoTimeCheck && timeOffset + 8 <= recordSize;
    for (std::size_t k = 0; k < windowRecords.size(); ++k) {
        if (windowRecords[k].empty()) {
            ++missing;
        } else if (check &&
                   std::memcmp(windowRecords[k].data() + timeOffset, &index[first + k].time, sizeof(double)) != 0) {
            ++foreign;
        } else {
            out.push_back(std::move(windowRecords[k]));
        }
    }
    if (missing > 0)
        s_zelkFile_V7_NavLog.errorStream() << missing << " records of " << s->GetName()
                             << " in the window lie beyond the stream's end and are skipped";
    if (foreign > 0)
        s_zelkFile_V7_NavLog.errorStream() << foreign << " records of " << s->GetName()
                             << " do not carry their index entry's time and are skipped";
    return out;
}

std::vector<std::shared_ptr<IPosData>> ZelkFile_V7::ReadPositionData(double from, double to)
{
    return _ReadPositionData(from, to, false, true);
}

// Gathers the window from one source chosen for the whole recording, not per window: sensor
// positions first, then vessel, then TSS1. If sensor data exists elsewhere in the recording, a
// window without it does not fall back to TSS1.
std::vector<std::shared_ptr<IPosData>> ZelkFile_V7::_ReadPositionData(double from, double to, bool alignHeave,
                                                                      bool withRotator)
{
    std::vector<std::shared_ptr<IPosData>> out;
    if (!(to > from)) return out;
    BufferedKind source;
    if (_HasData(PendingSensor)) source = PendingSensor;
    else if (_HasData(PendingVessel)) source = PendingVessel;
    else if (_HasData(PendingTss1)) source = PendingTss1;
    else {
        // Rotator records alone.
        if (withRotator)
            for (auto& r : _ReadWindow(m_rotatorIndex, ROTATOR_DATA_STREAM, kRotatorSize, from, to, 0))
                out.push_back(std::make_shared<PanRotationNoTilt>(r.data(), r.size()));
        return out;
    }

    if (source == PendingTss1) {
        for (auto& r : _ReadWindow(m_tss1Index, TSS1POSSTREAM, 81, from, to, 41))
            out.push_back(std::make_shared<Tss1Position>(r.data(), r.size()));
        return out;
    }
    for (auto& r : _ReadWindow(m_vesselIndex, APPLANIXPOSSTREAM, 188, from, to, 140))
        out.push_back(std::make_shared<ApplanixVesselPosition>(r.data(), r.size(), source == PendingVessel));
    constexpr double kHeaveShift = 134.92135633016005;
    const double shift = alignHeave ? kHeaveShift : 0.0;
    bool anyHeave = false;
    // Heave is searched at its stored times: with alignment a window from 1000 to 1010 becomes
    // about 1134.92 to 1144.92. The records found are then moved back one by one.
    for (auto& r : _ReadWindow(m_heaveIndex, APPLANIXHEAVESTREAM, 132, from + shift, to + shift, 84)) {
        if (alignHeave) {
            // The correction is the difference of two times in the record. A week has 604800
            // seconds, so a week change between them is undone: 5 - 604790 = -604785 becomes 15.
            double d = ReadDouble(r.data(), 8) - ReadDouble(r.data(), 54);
            if (d < 0) d += 604800.0;
            const double t = ReadDouble(r.data(), 84) - d;
            // Done after _ReadWindow, whose check needs the stored time, and before HeaveData is
            // built from the bytes.
            std::memcpy(r.data() + 84, &t, sizeof(t));
        }
        out.push_back(std::make_shared<HeaveData>(r.data(), r.size(), true));
        anyHeave = true;
    }
    // Heave has to be read first, because each sensor position is told whether the window held
    // any.
    for (auto& r : _ReadWindow(m_sensorIndex, APPLANIXSENSORPOSSTREAM, 184, from, to, 136))
        out.push_back(std::make_shared<ApplanixSensorPosition>(r.data(), r.size(), !anyHeave));
    if (withRotator)
        for (auto& r : _ReadWindow(m_rotatorIndex, ROTATOR_DATA_STREAM, kRotatorSize, from, to, 0))
            out.push_back(std::make_shared<PanRotationNoTilt>(r.data(), r.size()));
    // Equal times keep the order vessel, heave, sensor, rotator, and file order within a kind.
    std::stable_sort(out.begin(), out.end(), [](const std::shared_ptr<IPosData>& a, const std::shared_ptr<IPosData>& b) {
        return a->GetTime() < b->GetTime();
    });
    return out;
}

// ---- GNSS status ----

bool ZelkFile_V7::WriteGNSSStatus(const PrimaryGNSS_Status& status)
{
    FlushDueNavigation();
    auto s = S(APPLANIXGNSSSTREAM), idx = S(METAGNSSSTREAM);
    if (!s || !idx || IsReadOnly()) return false;
    const std::vector<std::uint8_t> bytes = status.Serialize();
    s->Seek(0, 2);
    idx->Seek(0, 2);
    const IndexEntry e{0, std::uint32_t(bytes.size()), s->Tell(), status.GetTimeDistance()->time};
    m_gnssIndex.push_back(e);
    idx->Write(&e, 0, sizeof(e));
    s->WriteAll(bytes.data(), bytes.size());
    return true;
}

std::int64_t ZelkFile_V7::GetGNSSStatusCount()
{
    auto idx = S(METAGNSSSTREAM);
    // Counted from the stream, so a last entry cut short is ignored: 50 bytes with 24-byte entries
    // give 2.
    return idx ? idx->GetLength() / std::int64_t(sizeof(IndexEntry)) : 0;
}

namespace {
using ApplanixDataDefinitions::PrimaryGNSS_Status;
using ApplanixDataDefinitions::TimeStampBlock;

// The record starts with the time stamps and the rest is the body. It has to be at least as long
// as TimeStampBlock, or the size passed on would wrap around.
std::unique_ptr<PrimaryGNSS_Status> MakeGnss(const std::vector<std::uint8_t>& bytes)
{
    TimeStampBlock stamps;
    std::memcpy(&stamps, bytes.data(), sizeof(stamps));
    return std::make_unique<PrimaryGNSS_Status>(stamps, bytes.data() + sizeof(stamps), bytes.size() - sizeof(stamps));
}
}  // namespace

std::unique_ptr<IZelkFile::PrimaryGNSS_Status> ZelkFile_V7::ReadGNSSStatus(int index)
{
    auto s = S(APPLANIXGNSSSTREAM);
    if (!s || index < 0 || std::size_t(index) >= m_gnssIndex.size()) return nullptr;
    const IndexEntry& e = m_gnssIndex[std::size_t(index)];
    const std::uint64_t length = std::uint64_t(std::max<std::int64_t>(0, s->GetLength()));
    // The length is compared with what is left after the offset, since a sum could overflow. In a
    // stream of 1000 bytes an entry at 900 with length 132 fails, as 100 bytes are left.
    if (e.length < 132 || e.offset > length || e.length > length - e.offset) {
        s_zelkFile_V7_NavLog.errorStream() << "GNSS status " << index << " skipped: its entry does not fit the stream";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(e.length);
    if (!_ReadAt(*s, e.offset, bytes.data(), bytes.size())) return nullptr;
    return MakeGnss(bytes);
}

std::vector<std::shared_ptr<IZelkFile::PrimaryGNSS_Status>> ZelkFile_V7::ReadGNSSStatus(double from, double to)
{
    std::vector<std::shared_ptr<PrimaryGNSS_Status>> out;
    if (!S(APPLANIXGNSSSTREAM) || !(to > from)) return out;
    const std::size_t first = FirstNotBelow(m_gnssIndex, from);
    const std::size_t last = FirstNotBelow(m_gnssIndex, to);
    for (std::size_t i = first; i < last; ++i)
        if (auto r = ReadGNSSStatus(int(i))) out.push_back(std::move(r));
    return out;
}

// ---- navigation accuracy ----

bool ZelkFile_V7::WriteNavigationAccuracy(const NavigationAccuracy& accuracy)
{
    FlushDueNavigation();
    auto s = S(APPLANIXNAVACCSTREAM), idx = S(METANAVACCSTREAM);
    if (!s || !idx || IsReadOnly() || !accuracy.GetVesselNavPerfMetrics()) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(accuracy.GetVesselNavPerfMetrics().get());
    s->Seek(0, 2);
    idx->Seek(0, 2);
    const IndexEntry e{0, std::uint32_t(kNavAccSize), s->Tell(), ReadDouble(bytes, 88)};
    m_navAccIndex.push_back(e);
    idx->Write(&e, 0, sizeof(e));
    s->Write(bytes, 0, std::int32_t(kNavAccSize));
    return true;
}

std::vector<std::shared_ptr<IZelkFile::NavigationAccuracy>> ZelkFile_V7::ReadNavigationAccuracy(double from, double to)
{
    std::vector<std::shared_ptr<NavigationAccuracy>> out;
    for (auto& r : _ReadWindow(m_navAccIndex, APPLANIXNAVACCSTREAM, kNavAccSize, from, to, 88))
        out.push_back(std::make_shared<NavigationAccuracy>(r.data(), r.size()));
    return out;
}

// ---- general status ----

bool ZelkFile_V7::WriteGeneralStatus(const ApplanixGroup10& status)
{
    FlushDueNavigation();
    auto s = S(APPLANIXGENSTATSTREAM), idx = S(METAGENSTATSTREAM);
    if (!s || !idx || IsReadOnly()) return false;
    // An entry of length 0 would make ReadGeneralStatus return nothing for a window that begins
    // with it.
    if (status.GetSize() == 0 || !status.GetData()) {
        s_zelkFile_V7_NavLog.errorStream() << "General status without a known layout is not recorded";
        return false;
    }
    s->Seek(0, 2);
    idx->Seek(0, 2);
    const IndexEntry e{0, std::uint32_t(status.GetSize()), s->Tell(), status.GetTime()};
    m_genStatIndex.push_back(e);
    idx->Write(&e, 0, sizeof(e));
    s->WriteAll(status.GetData(), status.GetSize());
    return true;
}

// Decoding depends on the version in the Applanix information, so without that block the result is
// empty. A record that cannot be decoded throws, and the caller gets none of the records already
// gathered.
std::vector<std::shared_ptr<IZelkFile::ApplanixGroup10>> ZelkFile_V7::ReadGeneralStatus(double from, double to)
{
    std::vector<std::shared_ptr<ApplanixGroup10>> out;
    if (!m_applanixInfo || !S(APPLANIXGENSTATSTREAM) || !(to > from)) return out;
    const std::size_t first = FirstNotBelow(m_genStatIndex, from);
    if (first >= m_genStatIndex.size()) return out;
    // No constant gives the record size here; the window's first entry sets it for the whole
    // window.
    const std::uint64_t d = m_genStatIndex[first].length;
    const Version version = m_applanixInfo->GetVersion();
    for (auto& r : _ReadWindow(m_genStatIndex, APPLANIXGENSTATSTREAM, d, from, to, kNoTimeCheck)) {
        auto g = std::make_shared<ApplanixGroup10>(version, r.data(), r.size());
        // Firmware 9.3 to 9.7 has no layout: refused like the unsupported versions.
        if (!g->HasDecoder()) throw std::invalid_argument(ApplanixGroup10::kUnsupportedVersionText);
        out.push_back(std::move(g));
    }
    return out;
}

// ---- time span ----

double ZelkFile_V7::GetNavigationStartTime()
{
    bool any = false;
    double t = 0.0;
    auto take = [&](double v) {
        // The flag keeps the initial 0.0 out of the minimum; first times 1200.5 and 1198 give
        // 1198.
        t = any ? std::min(t, v) : v;
        any = true;
    };
    auto firstOf = [&](const std::vector<IndexEntry>& index, const std::vector<IndexEntry>& pending) {
        // The front entry is the earliest, as the indexes are in time order; pending entries
        // matter only when the loaded index is empty.
        if (!index.empty()) take(index.front().time);
        else if (!pending.empty()) take(pending.front().time);
    };
    static const std::vector<IndexEntry> none;
    firstOf(m_posIndex, m_pendingPosIndex);
    firstOf(m_gnssIndex, none);
    firstOf(m_navAccIndex, none);
    firstOf(m_genStatIndex, none);
    firstOf(m_sensorIndex, m_pendingSensorIndex);
    firstOf(m_heaveIndex, m_pendingHeaveIndex);
    return any ? t : 0.0;
}

// Latest time, starting from 0.0, so an empty recording gives 0.0 and negative times would not
// show.
double ZelkFile_V7::GetNavigationEndTime()
{
    double t = 0.0;
    auto lastOf = [&](const std::vector<IndexEntry>& index, const std::vector<IndexEntry>& pending) {
        if (!pending.empty()) t = std::max(t, pending.back().time);
        else if (!index.empty()) t = std::max(t, index.back().time);
    };
    static const std::vector<IndexEntry> none;
    lastOf(m_posIndex, m_pendingPosIndex);
    lastOf(m_gnssIndex, none);
    lastOf(m_navAccIndex, none);
    lastOf(m_genStatIndex, none);
    lastOf(m_sensorIndex, m_pendingSensorIndex);
    lastOf(m_heaveIndex, m_pendingHeaveIndex);
    return t;
}
