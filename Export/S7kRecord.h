#pragma once
// The 7k (s7k) record model: the 64-byte record frame, the record type header, the record
// data (payload) and the checksum, the three writers (whole record, byte window, network
// frames), the 7k time and the random GUID. Little-endian, packed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace S7kDataDefinitions {

class AbstractS7kStream;

#pragma pack(push, 1)
struct S7kTime {
    uint16_t year = 0;
    uint16_t day = 0;      // day of the year, 1 to 366
    float seconds = 0.0f;  // second of the minute with its fraction
    uint8_t hours = 0;
    uint8_t minutes = 0;
    bool IsZero() const { return year == 0 && day == 0 && seconds == 0.0f && hours == 0 && minutes == 0; }
};

struct RecordFrameHeader {
    uint16_t protocol_version = 5;
    uint16_t offset = 60;
    uint32_t sync_pattern = 0x0000FFFF;
    uint32_t size = 0;
    uint32_t optional_data_offset = 0;
    uint32_t optional_data_identifier = 0;
    S7kTime time;
    uint16_t record_version = 1;
    uint32_t record_type = 0;
    uint32_t device_id = 0;
    uint16_t reserved1 = 0;
    uint16_t system_enumerator = 0;
    uint32_t reserved2 = 0;
    uint16_t flags = 0x8000;
    uint16_t reserved3 = 0;
    uint32_t reserved4 = 0;
    uint32_t total_fragments = 1;
    uint32_t fragment_number = 0;

    RecordFrameHeader() = default;
    // Enumerators above 1 are written as 0.
    RecordFrameHeader(uint32_t size, const S7kTime& time, uint32_t recordType, uint32_t deviceId,
                      uint16_t systemEnumerator);
};

struct NetworkFrameHeader {
    uint16_t version = 5;
    uint16_t offset = 36;
    uint32_t total_packets = 0;
    uint16_t total_records = 1;
    uint16_t transmission_id = 0;
    uint32_t packet_size = 0;
    uint32_t total_size = 0;
    uint32_t sequence_number = 0;
    uint32_t destination_device_id = 0;
    uint16_t destination_enumerator = 0;
    uint16_t source_enumerator = 0;
    uint32_t source_device_id = 0;
};

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};
#pragma pack(pop)

static_assert(sizeof(S7kTime) == 10, "S7kTime is 10 bytes");
static_assert(sizeof(RecordFrameHeader) == 64, "record frame is 64 bytes");
static_assert(offsetof(RecordFrameHeader, time) == 20, "layout");
static_assert(offsetof(RecordFrameHeader, record_type) == 32, "layout");
static_assert(offsetof(RecordFrameHeader, system_enumerator) == 42, "layout");
static_assert(offsetof(RecordFrameHeader, flags) == 48, "layout");
static_assert(offsetof(RecordFrameHeader, total_fragments) == 56, "layout");
static_assert(sizeof(NetworkFrameHeader) == 36, "network frame header is 36 bytes");
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

// Most record bytes one network packet carries (60000 minus its header).
constexpr uint32_t kMaxPacketRecordBytes = 59964;
constexpr uint32_t kFrameBytes = 64;
constexpr uint32_t kChecksumBytes = 4;

// Seconds since 1970-01-01 UTC to the 7k time.
S7kTime ToS7kTime(double seconds);
// Current UTC time as 7k time.
S7kTime NowS7kTime();
// A fresh random GUID (the system's random source).
GUID CreateRandomGuid();
// The same as its 16 bytes in GUID layout.
std::array<uint8_t, 16> CreateRandomGuidBytes();

// One window step over a part of `length` bytes: writes the bytes of [offset, offset + count)
// that fall into the part, then moves offset past the part (wrapping when the window ended
// before it). A short write clears count so that nothing further is written. Returns the
// bytes written.
uint64_t WriteWindow(const void* part, uint64_t length, AbstractS7kStream& stream, uint64_t& offset,
                     uint64_t& count);

template <typename T>
uint64_t WriteVectorWindow(const std::vector<T>& v, AbstractS7kStream& stream, uint64_t& offset, uint64_t& count)
{
    return WriteWindow(v.data(), uint64_t(v.size()) * sizeof(T), stream, offset, count);
}

// Record data of a 7k record.
class IS7kRecordData {
public:
    virtual ~IS7kRecordData() = default;
    virtual uint32_t Size() const = 0;
    // Writes [offset, offset + count) of the serialised data; returns the bytes written.
    virtual uint64_t WriteRange(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const = 0;
    // Writes the whole data; returns the bytes written.
    uint64_t Write(AbstractS7kStream& stream) const { return WriteRange(stream, 0, Size()); }
};

class EmptyRecordData final : public IS7kRecordData {
public:
    uint32_t Size() const override { return 0; }
    uint64_t WriteRange(AbstractS7kStream&, uint64_t, uint64_t) const override { return 0; }
};

// Record data made of a fixed sequence of byte parts (each payload vector one part).
class PartsRecordData : public IS7kRecordData {
public:
    struct Part {
        const void* data;
        uint64_t size;
    };
    uint32_t Size() const override;
    uint64_t WriteRange(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const override;

protected:
    virtual std::vector<Part> Parts() const = 0;
};

class DataRecordFrame {
public:
    DataRecordFrame();
    explicit DataRecordFrame(const RecordFrameHeader& frame, std::vector<uint8_t> typeHeader = {});
    virtual ~DataRecordFrame();
    DataRecordFrame(const DataRecordFrame&) = delete;
    DataRecordFrame& operator=(const DataRecordFrame&) = delete;

    virtual uint32_t RecordTypeHeaderSize() const = 0;

    // Stamps the current time when the frame time is all zero, then stores and returns the size.
    uint32_t UpdateSize();
    uint32_t GetRecordSize() const;

    const RecordFrameHeader& GetFrame() const { return m_frame; }
    RecordFrameHeader& GetFrame() { return m_frame; }
    const std::vector<uint8_t>& GetTypeHeader() const { return m_typeHeader; }
    const IS7kRecordData& GetData() const { return *m_data; }
    uint32_t GetRecordType() const { return m_frame.record_type; }
    uint32_t GetDeviceId() const { return m_frame.device_id; }

    // Writes [offset, offset + count) of the serialised record, parts below 16 KiB gathered into
    // one write; returns the bytes written.
    uint64_t WriteRange(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const;
    // Writes the record as network packets; false when the stream took fewer bytes than given.
    bool WriteFragmented(AbstractS7kStream& stream, uint16_t transmissionId) const;

private:
    // WriteRange part by part, each part a write of its own.
    uint64_t _WriteParts(AbstractS7kStream& stream, uint64_t offset, uint64_t count) const;

protected:
    void SetTypeHeader(std::vector<uint8_t> header);
    void SetData(std::unique_ptr<IS7kRecordData> data);
    // Fills the frame's time, type, device and enumerator (enumerators above 1 as 0).
    void SetFrameFields(const S7kTime& time, uint32_t recordType, uint32_t deviceId, uint16_t systemEnumerator);
    template <typename T>
    void Put(size_t offset, T value)
    {
        std::memcpy(m_typeHeader.data() + offset, &value, sizeof(T));
    }
    template <typename T>
    T Get(size_t offset) const
    {
        T v;
        std::memcpy(&v, m_typeHeader.data() + offset, sizeof(T));
        return v;
    }

    RecordFrameHeader m_frame;
    std::vector<uint8_t> m_typeHeader;
    std::unique_ptr<IS7kRecordData> m_data;
    uint32_t m_checksum = 0;
};

// Writes the whole record; returns the bytes written (fewer than the record size on a short
// write, after which nothing more is written).
uint64_t WriteRecord(AbstractS7kStream& stream, const DataRecordFrame& record);

// Payload bytes of a record as 32-bit size, refusing sizes the record size field cannot hold.
uint32_t CheckedRecordDataSize(uint64_t bytes, uint32_t typeHeaderSize);

}  // namespace S7kDataDefinitions
