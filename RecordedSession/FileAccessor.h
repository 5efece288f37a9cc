#pragma once
// The container file under every recording: a 387104-byte header with a table of up to 2048
// named streams, followed by partitions (a 320-byte partition record and its data area) that
// streams grow into in quanta of their partition size. Little-endian throughout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "recording files are little-endian");

// The 16-byte file identifier, laid out as u32, u16, u16, 8 bytes.
using FileIdentifier = std::array<std::uint8_t, 16>;
// The identifier that every recording file of this system carries.
const FileIdentifier& ZelkFileIdentifier();

#pragma pack(push, 1)
struct StreamEntry {
    char name[40];
    std::int32_t streamId;
    std::int64_t partitionSize;
    std::int64_t creationTime;
    std::uint8_t reserved[128];
};

// Format 7 header (also the layout of formats 5 and 6); format 4 shares offsets 0-27 and 2072 on.
template <int Format, int Minor>
struct HeaderStruct {
    std::uint8_t fileId[16];
    std::uint64_t headerSize;
    std::uint32_t format;
    std::uint32_t minorVersion;
    std::uint8_t reserved[2040];
    std::int32_t partitionCounter;
    std::int32_t streamCount;
    StreamEntry streams[2048];
};
struct ZELKFileHeader_V4 {};
template <typename T>
struct HeaderStruct_V4_EX : HeaderStruct<4, 0> {};

struct PartitionInfoStruct_V1 {
    std::uint8_t signature[16];
    std::uint64_t recordSize;
    std::int32_t partitionId;
    std::int32_t streamId;
    std::int64_t dataStart;
    std::int64_t streamStart;
    std::int64_t capacity;
    std::int64_t fill;
    std::uint8_t reserved[256];
};
struct PartitionInfoStruct_V0 : PartitionInfoStruct_V1 {};
#pragma pack(pop)

static_assert(sizeof(StreamEntry) == 188, "stream entry is 188 bytes");
static_assert(sizeof(HeaderStruct<7, 7>) == 387104, "header is 387104 bytes");
using HeaderStruct_V7 = HeaderStruct<7, 7>;
static_assert(offsetof(HeaderStruct_V7, partitionCounter) == 2072, "layout");
static_assert(offsetof(HeaderStruct_V7, streams) == 2080, "layout");
static_assert(sizeof(PartitionInfoStruct_V1) == 320, "partition record is 320 bytes");
static_assert(sizeof(PartitionInfoStruct_V0) == 320, "partition record is 320 bytes");

constexpr std::uint64_t kZelkHeaderSize = 387104;
constexpr int kMaxStreams = 2048;
constexpr int kPartitionRecordSize = 320;

class IHeaderBlock {
public:
    virtual ~IHeaderBlock() = default;
    virtual std::uint8_t* GetData() = 0;
    virtual std::size_t GetSize() const = 0;
    virtual FileIdentifier GetFileId() const = 0;
    virtual std::uint32_t GetFormat() const = 0;
    virtual std::uint32_t GetMinorVersion() const = 0;
    virtual std::int32_t GetStreamCount() const = 0;
    virtual std::int32_t GetPartitionCounter() const = 0;
    virtual void SetPartitionCounter(std::int32_t counter) = 0;
    virtual std::list<StreamEntry> GetStreams() const = 0;
    virtual std::int32_t AddStream(const std::string& name, std::int64_t partitionSize) = 0;
    virtual std::int64_t GetPartitionSize(std::int32_t streamId) const = 0;
};

// One header record in a zeroed heap buffer; all variants share the fields used here.
class HeaderBlock_EX {
public:
    HeaderBlock_EX(const char* qualifiedName, std::uint32_t format, std::uint32_t minor, const FileIdentifier& id);
    std::uint8_t* Data() { return m_bytes.data(); }
    std::size_t Size() const { return m_bytes.size(); }
    FileIdentifier FileId() const;
    std::uint32_t Format() const;
    std::uint32_t Minor() const;
    std::int32_t StreamCount() const;
    std::int32_t PartitionCounter() const;
    void SetPartitionCounter(std::int32_t counter);
    std::list<StreamEntry> Streams() const;
    std::int32_t AddStream(const std::string& name, std::int64_t partitionSize);
    std::int64_t PartitionSize(std::int32_t streamId) const;

private:
    HeaderStruct<7, 7>& H() { return *reinterpret_cast<HeaderStruct<7, 7>*>(m_bytes.data()); }
    const HeaderStruct<7, 7>& H() const { return *reinterpret_cast<const HeaderStruct<7, 7>*>(m_bytes.data()); }
    // Clamped to 0..2048 so that a damaged count never walks past the table.
    int UsedEntries() const;

    std::string m_qualifiedName;
    std::vector<std::uint8_t> m_bytes;
};

class HeaderBlock_V7 : public HeaderBlock_EX, public IHeaderBlock {
public:
    explicit HeaderBlock_V7(const FileIdentifier& id);
    std::uint8_t* GetData() override { return Data(); }
    std::size_t GetSize() const override { return Size(); }
    FileIdentifier GetFileId() const override { return FileId(); }
    std::uint32_t GetFormat() const override { return Format(); }
    std::uint32_t GetMinorVersion() const override { return Minor(); }
    std::int32_t GetStreamCount() const override { return StreamCount(); }
    std::int32_t GetPartitionCounter() const override { return PartitionCounter(); }
    void SetPartitionCounter(std::int32_t c) override { HeaderBlock_EX::SetPartitionCounter(c); }
    std::list<StreamEntry> GetStreams() const override { return Streams(); }
    std::int32_t AddStream(const std::string& n, std::int64_t s) override { return HeaderBlock_EX::AddStream(n, s); }
    std::int64_t GetPartitionSize(std::int32_t id) const override { return PartitionSize(id); }
};

// Older header variants (formats 4, 5, 6); their minor version reads as 0.
class HeaderBlock_EX_Adapter : public IHeaderBlock {
public:
    explicit HeaderBlock_EX_Adapter(std::unique_ptr<HeaderBlock_EX> block) : m_block(std::move(block)) {}
    std::uint8_t* GetData() override { return m_block->Data(); }
    std::size_t GetSize() const override { return m_block->Size(); }
    FileIdentifier GetFileId() const override { return m_block->FileId(); }
    std::uint32_t GetFormat() const override { return m_block->Format(); }
    std::uint32_t GetMinorVersion() const override { return 0; }
    std::int32_t GetStreamCount() const override { return m_block->StreamCount(); }
    std::int32_t GetPartitionCounter() const override { return m_block->PartitionCounter(); }
    void SetPartitionCounter(std::int32_t c) override { m_block->SetPartitionCounter(c); }
    std::list<StreamEntry> GetStreams() const override { return m_block->Streams(); }
    std::int32_t AddStream(const std::string& n, std::int64_t s) override { return m_block->AddStream(n, s); }
    std::int64_t GetPartitionSize(std::int32_t id) const override { return m_block->PartitionSize(id); }

private:
    std::unique_ptr<HeaderBlock_EX> m_block;
};

class IPartitionInfo {
public:
    virtual ~IPartitionInfo() = default;
    virtual std::size_t GetSize() const = 0;
    virtual std::int32_t GetPartitionId() const = 0;
    virtual void SetPartitionId(std::int32_t id) = 0;
    virtual std::int32_t GetStreamId() const = 0;
    virtual void SetStreamId(std::int32_t id) = 0;
    virtual std::int64_t GetDataStart() const = 0;
    virtual void SetDataStart(std::int64_t v) = 0;
    virtual std::int64_t GetStreamStart() const = 0;
    virtual void SetStreamStart(std::int64_t v) = 0;
    virtual std::int64_t GetCapacity() const = 0;
    virtual void SetCapacity(std::int64_t v) = 0;
    virtual std::int64_t GetFill() const = 0;
    virtual void SetFill(std::int64_t v) = 0;
    virtual std::uint8_t* GetData() = 0;
    virtual std::int64_t StreamPos2PartitionPos(std::int64_t position) const = 0;
    virtual std::int64_t PartitionPos2FilePos(std::int64_t position) const = 0;
    virtual bool IsValid() const = 0;
};

template <typename S>
class PartitionInfoS : public IPartitionInfo {
public:
    PartitionInfoS();
    std::size_t GetSize() const override { return sizeof(S); }
    std::int32_t GetPartitionId() const override { return m_rec.partitionId; }
    void SetPartitionId(std::int32_t id) override { m_rec.partitionId = id; }
    std::int32_t GetStreamId() const override { return m_rec.streamId; }
    void SetStreamId(std::int32_t id) override { m_rec.streamId = id; }
    std::int64_t GetDataStart() const override { return m_rec.dataStart; }
    void SetDataStart(std::int64_t v) override { m_rec.dataStart = v; }
    std::int64_t GetStreamStart() const override { return m_rec.streamStart; }
    void SetStreamStart(std::int64_t v) override { m_rec.streamStart = v; }
    std::int64_t GetCapacity() const override { return m_rec.capacity; }
    void SetCapacity(std::int64_t v) override { m_rec.capacity = v; }
    std::int64_t GetFill() const override { return m_rec.fill; }
    void SetFill(std::int64_t v) override { m_rec.fill = v; }
    std::uint8_t* GetData() override { return reinterpret_cast<std::uint8_t*>(&m_rec); }
    std::int64_t StreamPos2PartitionPos(std::int64_t position) const override;
    std::int64_t PartitionPos2FilePos(std::int64_t position) const override { return m_rec.dataStart + position; }
    bool IsValid() const override;

private:
    S m_rec;
};

// A zeroed record with signature and size: version 0 for format 4, version 1 otherwise.
std::shared_ptr<IPartitionInfo> MakePartitionInfo(std::uint32_t format);

class Partitions {
public:
    using Ptr = std::shared_ptr<IPartitionInfo>;
    void Insert(const Ptr& p);
    Ptr Find(std::int32_t streamId, std::int64_t position) const;
    const std::vector<Ptr>* OfStream(std::int32_t streamId) const;
    std::size_t Count() const { return m_all.size(); }
    Ptr GetByIndex(std::size_t index) const;
    Ptr Last() const { return m_all.empty() ? Ptr() : m_all.rbegin()->second; }
    const std::map<std::int32_t, Ptr>& All() const { return m_all; }

private:
    std::map<std::int32_t, std::vector<Ptr>> m_byStream;  // each ordered by partition id
    std::map<std::int32_t, Ptr> m_all;
};

class FileAccessor {
public:
    explicit FileAccessor(const FileIdentifier& id);
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    void Create(const std::wstring& path);
    void Open(const std::wstring& path, bool readOnly);
    void Close();
    // Writes go straight to the kernel; Flush also asks it to put them on the disk.
    void Flush();

    std::int32_t RegisterStream(const std::string& name, std::int64_t partitionSize);
    std::int32_t ReadStream(std::int32_t streamId, std::int64_t& position, void* buffer, std::int32_t offset,
                            std::int32_t count);
    void WriteStream(std::int32_t streamId, std::int64_t& position, const void* buffer, std::int32_t offset,
                     std::int32_t count);
    // Writes the parts one after the other at the position, as WriteStream would one part after
    // the other, with the same bytes in the file in the end: the parts that fall into one
    // partition go in one system write, and its record once they are there.
    void WriteStreamParts(std::int32_t streamId, std::int64_t& position,
                          const std::vector<std::pair<const void*, std::uint64_t>>& parts);
    std::int64_t GetStreamLength(std::int32_t streamId) const;
    void SetStreamLength(std::int32_t streamId, std::int64_t length);

    std::uint32_t GetFormat();
    std::uint32_t GetMinorVersion();
    std::list<StreamEntry> GetStreams();
    bool IsFormat4() const { return m_format4; }
    // True when opened read-only, or when a writable open could only be had for reading.
    bool IsReadOnly() const { return m_readOnly || m_fallbackReadOnly; }
    bool IsOpen() const { return m_fd >= 0; }
    std::size_t GetPartitionCount() const { return m_partitions ? m_partitions->Count() : 0; }

protected:
    virtual void _ReadHeader();

private:
    void _ReadPartitionInfo();
    // Refuses a table whose entries share a name or an id (std::logic_error).
    void _CheckStreamTable() const;
    // The registered name of a stream, for messages.
    std::string _StreamName(std::int32_t streamId) const;
    std::shared_ptr<IPartitionInfo> _ReadPartitionInfoAt(std::int64_t position);
    std::int32_t _GetPartitionId();
    std::shared_ptr<IPartitionInfo> _GetPartition(std::int32_t streamId, std::int64_t position, bool create);
    std::shared_ptr<IPartitionInfo> _CreatePartition(std::int32_t streamId, std::int64_t partitionSize);
    void _WriteHeader();
    void _WritePartitionRecord(IPartitionInfo& p);
    // Writes the pieces (base, length), one after the other, at the file offset.
    void _WriteAtGathered(std::int64_t offset, std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces,
                          std::size_t size);
    void _CheckWritable() const;
    std::int64_t _FileSize() const;
    void _Extend(std::int64_t newSize);
    void _WriteAt(std::int64_t offset, const void* data, std::size_t size);
    std::size_t _ReadAt(std::int64_t offset, void* data, std::size_t size) const;

    std::unique_ptr<IHeaderBlock> m_header;
    std::unique_ptr<Partitions> m_partitions;
    FileIdentifier m_fileId;
    bool m_readOnly = false;
    bool m_fallbackReadOnly = false;
    bool m_format4 = false;
    int m_fd = -1;
    std::int64_t m_fileSize = 0;  // tracked end of file while open
};
