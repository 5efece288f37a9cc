/*
 * Assembles 7k records and serialises them as frame header, type header, data and checksum, in
 * that order. WriteRange can emit a byte window of a record: WriteRecord asks for the whole,
 * WriteFragmented for one packet's share at a time. The window is an offset and a remaining count
 * that shrink from section to section, so the sections must be visited in order, and a short write
 * sets the count to 0 to end the output. Small pieces are gathered in a buffer before they reach
 * the sink.
 */
#include "Export/S7kRecord.h"

#include "Export/S7kStreams.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

namespace S7kDataDefinitions {

RecordFrameHeader::RecordFrameHeader(uint32_t sz, const S7kTime& t, uint32_t recordType, uint32_t deviceId,
                                     uint16_t systemEnumerator)
    : size(sz), time(t), record_type(recordType), device_id(deviceId),
      system_enumerator(systemEnumerator <= 1 ? systemEnumerator : 0)
{
}

// Takes seconds since the Unix epoch and gives UTC with a day of the year counted from 1. Flooring
// also holds before 1970: -0.5 gives whole = -1, so 23:59:59 on day 365 of 1969, plus 0.5, makes
// 59.5 seconds.
S7kTime ToS7kTime(double t)
{
    // Whole seconds and fraction from the same floor, so that the seconds stay below 60.
    const double whole = std::floor(t);
    const std::time_t tt = std::time_t(whole);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    S7kTime r;
    r.year = uint16_t(tm.tm_year + 1900);
    r.day = uint16_t(tm.tm_yday + 1);
    r.hours = uint8_t(tm.tm_hour);
    r.minutes = uint8_t(tm.tm_min);
    r.seconds = float(double(tm.tm_sec) + (t - whole));
    // A fraction just below 1 may round up to the next whole second in single precision.
    if (r.seconds >= float(tm.tm_sec + 1))
        r.seconds = std::nextafter(float(tm.tm_sec + 1), 0.0f);
    return r;
}

S7kTime NowS7kTime()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ToS7kTime(double(us) / 1e6);
}

GUID CreateRandomGuid()
{
    const QUuid u = QUuid::createUuid();
    GUID g;
    g.Data1 = u.data1;
    g.Data2 = u.data2;
    g.Data3 = u.data3;
    std::memcpy(g.Data4, u.data4, 8);
    return g;
}

std::array<uint8_t, 16> CreateRandomGuidBytes()
{
    const GUID g = CreateRandomGuid();
    std::array<uint8_t, 16> b{};
    std::memcpy(b.data(), &g, 16);
    return b;
}

// On entry offset counts from the start of this part, on return from the start of the next. With
// length 64, offset 60 and count 10, it writes 4 bytes and leaves offset 0 and count 6; with
// offset 100 it writes nothing and leaves offset 36.
uint64_t WriteWindow(const void* part, uint64_t length, AbstractS7kStream& stream, uint64_t& offset, uint64_t& count)
{
    uint64_t written = 0;
    if (count > 0 && offset < length) {
        const uint64_t want = std::min(count, length - offset);
        const char* p = static_cast<const char*>(part) + offset;
        // The sink takes at most 4 GiB - 1 per call.
        uint64_t left = want;
        while (left > 0) {
            const unsigned chunk = unsigned(std::min<uint64_t>(left, 0x40000000u));
            const unsigned n = stream.Write(p, chunk);
            written += std::min<uint64_t>(n, chunk);
            if (n < chunk) break;
            p += chunk;
            left -= chunk;
        }
        offset += written;
        // A short write zeroes count, so later parts see a finished window and leave no gap in the
        // output.
        count = written < want ? 0 : count - written;
    }
    offset -= length;  // wraps past the window's end: every later part is skipped
    return written;
}

uint32_t PartsRecordData::Size() const
{
    uint64_t total = 0;
    for (const Part& p : Parts())
        total += p.size;
    return uint32_t(total);
}

uint64_t PartsRecordData::WriteRange(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const
{
    uint64_t written = 0;
    for (const Part& p : Parts()) {
        if (count == 0) break;
        written += WriteWindow(p.data, p.size, stream, offset, count);
    }
    return written;
}

uint32_t CheckedRecordDataSize(uint64_t bytes, uint32_t typeHeaderSize)
{
    // Added in 64 bits, since a 32-bit sum could wrap below the limit and pass.
    if (bytes + typeHeaderSize + kFrameBytes + kChecksumBytes > 0xFFFFFFFFull)
        throw std::invalid_argument("7k record data of " + std::to_string(bytes) +
                                    " bytes exceeds the record size limit");
    return uint32_t(bytes);
}

DataRecordFrame::DataRecordFrame() : m_data(std::make_unique<EmptyRecordData>())
{
    m_frame.time = NowS7kTime();
}

DataRecordFrame::DataRecordFrame(const RecordFrameHeader& frame, std::vector<uint8_t> typeHeader)
    : m_frame(frame), m_typeHeader(std::move(typeHeader)), m_data(std::make_unique<EmptyRecordData>())
{
}

DataRecordFrame::~DataRecordFrame() = default;

// The virtual size call works from a derived constructor because that class's override is already
// in force there. A shorter header is filled up with zeros, a longer one is cut.
void DataRecordFrame::SetTypeHeader(std::vector<uint8_t> header)
{
    header.resize(RecordTypeHeaderSize(), 0);
    m_typeHeader = std::move(header);
}

void DataRecordFrame::SetData(std::unique_ptr<IS7kRecordData> data)
{
    m_data = data ? std::move(data) : std::make_unique<EmptyRecordData>();
}

void DataRecordFrame::SetFrameFields(const S7kTime& time, uint32_t recordType, uint32_t deviceId,
                                     uint16_t systemEnumerator)
{
    m_frame.time = time;
    m_frame.record_type = recordType;
    m_frame.device_id = deviceId;
    m_frame.system_enumerator = systemEnumerator <= 1 ? systemEnumerator : 0;
}

uint32_t DataRecordFrame::GetRecordSize() const
{
    return m_data->Size() + RecordTypeHeaderSize() + kFrameBytes + kChecksumBytes;
}

// Call it after the type header and data are set: the stored size goes out with the frame as it
// stands, and WriteRange does not refresh it.
uint32_t DataRecordFrame::UpdateSize()
{
    if (m_frame.time.IsZero())
        m_frame.time = NowS7kTime();
    m_frame.size = GetRecordSize();
    return m_frame.size;
}

namespace {

// Hands parts on to a sink with the small ones gathered into one write, in their order; after a
// short write it takes nothing more. Accepted() counts what the sink took once Drain has run.
class GatheringSink final : public AbstractS7kStream {
public:
    explicit GatheringSink(AbstractS7kStream& out) : m_out(out) {}
    // Returning size for a buffered piece is provisional, as the real sink has not seen it yet;
    // only Accepted after Drain tells what went through.
    unsigned Write(const char* data, unsigned size) override
    {
        if (m_failed)
            return 0;
        // m_size never exceeds kCapacity, so the subtraction cannot wrap. With 16000 bytes held,
        // 384 more fit, so a piece of 500 drains the buffer first and is then stored.
        if (size <= kCapacity - m_size) {
            std::memcpy(m_buffer + m_size, data, size);
            m_size += size;
            return size;
        }
        if (!Drain())
            return 0;
        if (size <= kCapacity) {
            std::memcpy(m_buffer, data, size);
            m_size = size;
            return size;
        }
        return Pass(data, size);
    }
    void Flush() override {}
    bool Drain()
    {
        const unsigned size = m_size;
        // Cleared before the write, so bytes of a failed write are not sent again.
        m_size = 0;
        return size == 0 ? !m_failed : Pass(m_buffer, size) == size;
    }
    uint64_t Accepted() const { return m_accepted; }

private:
    static constexpr unsigned kCapacity = 16384;

    unsigned Pass(const char* data, unsigned size)
    {
        const unsigned n = m_out.Write(data, size);
        m_accepted += std::min(n, size);
        m_failed = n < size;
        return n;
    }

    AbstractS7kStream& m_out;
    char m_buffer[kCapacity];
    unsigned m_size = 0;
    uint64_t m_accepted = 0;
    bool m_failed = false;
};

}  // namespace

uint64_t DataRecordFrame::WriteRange(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const
{
    GatheringSink gather(stream);
    // The return value is dropped because it counts buffered bytes, some of which the sink may
    // still refuse on the final Drain.
    _WriteParts(gather, offset, count);
    gather.Drain();
    return gather.Accepted();
}

uint64_t DataRecordFrame::_WriteParts(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const
{
    uint64_t written = WriteWindow(&m_frame, kFrameBytes, stream, offset, count);
    const uint32_t n = RecordTypeHeaderSize();
    if (count > 0) {
        if (m_typeHeader.size() >= n) {
            written += WriteWindow(m_typeHeader.data(), n, stream, offset, count);
        } else {
            // A type header not (fully) installed serialises as zeros.
            std::vector<uint8_t> padded(m_typeHeader);
            padded.resize(n, 0);
            written += WriteWindow(padded.data(), n, stream, offset, count);
        }
    } else {
        offset -= n;
    }
    if (count > 0) {
        // Same steps as WriteWindow, done by hand because the data object takes its offset by
        // value: after the data's last byte, offset - size is 0, where the checksum starts.
        const uint64_t size = m_data->Size();
        if (offset < size) {
            const uint64_t want = std::min(count, size - offset);
            const uint64_t w = m_data->WriteRange(stream, offset, want);
            written += w;
            offset += w;
            count = w < want ? 0 : count - w;
        }
        offset -= size;
    }
    if (count > 0)
        written += WriteWindow(&m_checksum, kChecksumBytes, stream, offset, count);
    return written;
}

bool DataRecordFrame::WriteFragmented(AbstractS7kStream& stream, uint16_t transmissionId) const
{
    const uint32_t total = GetRecordSize();
    if (total == 0)
        return true;
    NetworkFrameHeader h;
    // Rounded up: with a limit of 1000, a record of 2500 bytes would need 3 packets, of 1000, 1000
    // and 500.
    h.total_packets = uint32_t(std::ceil(double(total) / double(kMaxPacketRecordBytes)));
    h.transmission_id = transmissionId;
    h.total_size = total;
    h.source_device_id = m_frame.device_id;
    uint32_t sent = 0;
    while (sent < total) {
        const uint32_t part = std::min(total - sent, kMaxPacketRecordBytes);
        // Counts the network header too, unlike total_size.
        h.packet_size = part + uint32_t(sizeof(NetworkFrameHeader));
        if (stream.Write(reinterpret_cast<const char*>(&h), sizeof h) != sizeof h) {
            stream.Flush();
            return false;
        }
        const uint64_t n = WriteRange(stream, sent, part);
        sent += uint32_t(n);
        ++h.sequence_number;
        stream.Flush();
        if (n < part)
            return false;  // the sink failed (a closed connection): no endless retry
    }
    return true;
}

// Compare the result with GetRecordSize to see whether the whole record went through.
uint64_t WriteRecord(AbstractS7kStream& stream, const DataRecordFrame& record)
{
    return record.WriteRange(stream, 0, record.GetRecordSize());
}

}  // namespace S7kDataDefinitions
