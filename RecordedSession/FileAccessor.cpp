/*
 * Stores several named byte streams in one container file, a header block followed by partitions,
 * each a small record directly in front of its data area. Open scans those records into an
 * in-memory index, and reads and writes then translate a stream position through that index into a
 * file offset. Writing past a stream's space grows the file by the partition size registered for
 * the stream. A stream must therefore be registered before its first write, and Create or Open
 * must come before either. The header, the partition index and the cached file size are shared by
 * nearly all methods and have to stay in step with the bytes on disk.
 */
#include "RecordedSession/FileAccessor.h"

#include "RecordedSession/PathConversion.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
log4cpp::Category& s_fileAccessorLog = log4cpp::Category::getInstance("FileAccessor");

const std::uint8_t kSignature[16] = {0x8A, 0x36, 0x91, 0xC6, 0x20, 0x3E, 0xD6, 0x4A,
                                     0xB9, 0xBE, 0x1E, 0x07, 0xC2, 0x80, 0x96, 0x07};

// These names only serve as the prefix of AddStream's error messages, so a message shows which
// header format refused the stream.
const char* kNameV7 = "HeaderBlock_EX<struct HeaderStruct<7,7> >::AddStream";
const char* kNameV6 = "HeaderBlock_EX<struct HeaderStruct<6,7> >::AddStream";
const char* kNameV4 = "HeaderBlock_EX<struct HeaderStruct_V4_EX<struct ZELKFileHeader_V4> >::AddStream";

// The code passes offsets straight to the positional read and write calls and never moves a file
// position. An offset that cannot be used is still reported as a failed seek.
[[noreturn]] void SeekFailed(std::int64_t offset, int code)
{
    throw std::runtime_error("Failed to seek: " + std::to_string(offset) + " -- error: " + std::to_string(code));
}

// Runs before each positional access and before a resize. The end of the range has to fit off_t,
// not just its start.
void CheckOffset(std::int64_t offset, std::size_t size)
{
    // The sign is tested first because the cast would turn an offset of -1 into a huge unsigned
    // number. Adding in unsigned arithmetic avoids signed overflow near the upper limit.
    if (offset < 0 || std::uint64_t(offset) + size > std::uint64_t(std::numeric_limits<off_t>::max()))
        SeekFailed(offset, EINVAL);
}
}  // namespace

const FileIdentifier& ZelkFileIdentifier()
{
    // A function-local static is built on first use, so initialisers of other static objects can
    // call this too.
    static const FileIdentifier id = {0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x43, 0x00,
                                      0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B};
    return id;
}

// ---- header blocks ----

HeaderBlock_EX::HeaderBlock_EX(const char* qualifiedName, std::uint32_t format, std::uint32_t minor,
                               const FileIdentifier& id)
    : m_qualifiedName(qualifiedName), m_bytes(sizeof(HeaderStruct<7, 7>), 0)
{
    // Each format keeps its header in the same HeaderStruct<7,7> layout; only the format and minor
    // numbers differ. The buffer starts zeroed, so a new header has no streams and a partition
    // counter of 0.
    auto& h = H();
    std::memcpy(h.fileId, id.data(), id.size());
    h.headerSize = kZelkHeaderSize;
    h.format = format;
    h.minorVersion = minor;
}

FileIdentifier HeaderBlock_EX::FileId() const
{
    FileIdentifier id;
    std::memcpy(id.data(), H().fileId, id.size());
    return id;
}

std::uint32_t HeaderBlock_EX::Format() const { return H().format; }
std::uint32_t HeaderBlock_EX::Minor() const { return H().minorVersion; }
std::int32_t HeaderBlock_EX::StreamCount() const { return H().streamCount; }
std::int32_t HeaderBlock_EX::PartitionCounter() const { return H().partitionCounter; }
void HeaderBlock_EX::SetPartitionCounter(std::int32_t counter) { H().partitionCounter = counter; }

// The stream count comes from the file and may be damaged, so loops over the table use this
// clamped value: -3 gives 0, and anything above kMaxStreams gives kMaxStreams.
int HeaderBlock_EX::UsedEntries() const
{
    return std::clamp<int>(H().streamCount, 0, kMaxStreams);
}

std::list<StreamEntry> HeaderBlock_EX::Streams() const
{
    std::list<StreamEntry> out;
    for (int i = 0; i < UsedEntries(); ++i) {
        // Works on a copy, so terminating the name does not alter the header bytes that are
        // written back.
        StreamEntry e = H().streams[i];
        e.name[sizeof(e.name) - 1] = 0;  // a damaged name never runs past its field
        out.push_back(e);
    }
    return out;
}

// Takes the next free table entry, whose index is also the stream id: with two streams registered
// the new one gets id 2 and the count becomes 3. All checks come before the first change, so a
// refused name leaves the header as it was. It changes memory only; RegisterStream writes the
// header out. The partition size is not checked here, but _GetPartition refuses one of zero or
// less at the first write.
std::int32_t HeaderBlock_EX::AddStream(const std::string& name, std::int64_t partitionSize)
{
    auto& h = H();
    for (int i = 0; i < UsedEntries(); ++i) {
        if (std::strncmp(h.streams[i].name, name.c_str(), sizeof(h.streams[i].name)) == 0 &&
            name.size() < sizeof(h.streams[i].name))
            throw std::invalid_argument(m_qualifiedName + ": Stream with the same name is already registered -- " + name);
    }
    if (name.size() > 39) throw std::invalid_argument(m_qualifiedName + ": Name too long -- " + name);
    // Tests the raw count, not the clamped one, since it is used as an index just below.
    if (h.streamCount >= kMaxStreams || h.streamCount < 0)
        throw std::invalid_argument(m_qualifiedName + ": Maximum streams reached -- " + std::to_string(h.streamCount));
    StreamEntry& e = h.streams[h.streamCount];
    std::memset(&e, 0, sizeof(e));
    std::memcpy(e.name, name.c_str(), name.size());
    e.streamId = h.streamCount;
    e.partitionSize = partitionSize;
    e.creationTime = std::int64_t(std::time(nullptr));
    return h.streamCount++;
}

// Returns 0 for an unknown id, which _GetPartition treats as a stream that was not registered.
std::int64_t HeaderBlock_EX::PartitionSize(std::int32_t streamId) const
{
    for (int i = 0; i < UsedEntries(); ++i)
        if (H().streams[i].streamId == streamId) return H().streams[i].partitionSize;
    return 0;
}

HeaderBlock_V7::HeaderBlock_V7(const FileIdentifier& id) : HeaderBlock_EX(kNameV7, 7, 7, id) {}

// ---- partition records ----

template <typename S>
PartitionInfoS<S>::PartitionInfoS()
{
    // The record is written to disk as raw bytes, so clearing it keeps stray memory contents out
    // of the file.
    std::memset(&m_rec, 0, sizeof(m_rec));
    std::memcpy(m_rec.signature, kSignature, sizeof(kSignature));
    m_rec.recordSize = sizeof(S);
}

// _ReadPartitionInfoAt reads over the whole record, including the signature set by the
// constructor, so this tests what the file holds.
template <typename S>
bool PartitionInfoS<S>::IsValid() const
{
    return std::memcmp(m_rec.signature, kSignature, sizeof(kSignature)) == 0;
}

// The upper bound is included: with start 100 and capacity 50, position 150 gives 50, one past the
// last byte. Callers must therefore still check that room is left before they transfer anything.
template <typename S>
std::int64_t PartitionInfoS<S>::StreamPos2PartitionPos(std::int64_t position) const
{
    const std::int64_t relative = position - m_rec.streamStart;
    if (relative >= 0 && relative <= m_rec.capacity) return relative;
    const char* name = std::is_same<S, PartitionInfoStruct_V0>::value
                           ? "PartitionInfoS<struct PartitionInfoStruct_V0>::StreamPos2PartitionPos"
                           : "PartitionInfoS<struct PartitionInfoStruct_V1>::StreamPos2PartitionPos";
    throw std::invalid_argument(std::string(name) + ": " + std::to_string(relative) + " not within [0," +
                                std::to_string(m_rec.capacity) + "]");
}

// The member templates are defined in this source file, so other files can link only against the
// two versions instantiated here.
template class PartitionInfoS<PartitionInfoStruct_V0>;
template class PartitionInfoS<PartitionInfoStruct_V1>;

// Format 4 files use the V0 record; any other number selects V1. The choice must match the file's
// header, because the record is read straight into the object.
std::shared_ptr<IPartitionInfo> MakePartitionInfo(std::uint32_t format)
{
    if (format == 4) return std::make_shared<PartitionInfoS<PartitionInfoStruct_V0>>();
    return std::make_shared<PartitionInfoS<PartitionInfoStruct_V1>>();
}

// Both containers hold the same shared record, so a later change of fill or capacity is seen
// through either. When an id occurs twice the first record stays and the second is ignored.
void Partitions::Insert(const Ptr& p)
{
    if (!m_all.emplace(p->GetPartitionId(), p).second) return;
    auto& list = m_byStream[p->GetStreamId()];
    // Keeps each stream's list ordered by partition id whatever the order of insertion: with 1 and
    // 4 present, 3 goes between them. _CreatePartition relies on the last element being the
    // stream's newest partition.
    auto at = std::upper_bound(list.begin(), list.end(), p->GetPartitionId(),
                               [](std::int32_t id, const Ptr& q) { return id < q->GetPartitionId(); });
    list.insert(at, p);
}

// Returns the covering partition with the lowest id, or null. The range is half open: a partition
// of capacity 100 starting at 0 covers 0 to 99, so an append at position 100 finds nothing and
// makes _GetPartition provide space.
Partitions::Ptr Partitions::Find(std::int32_t streamId, std::int64_t position) const
{
    auto it = m_byStream.find(streamId);
    if (it == m_byStream.end()) return {};
    const auto& list = it->second;
    auto covers = [position](const Ptr& p) {
        return p->GetStreamStart() <= position && position < p->GetStreamStart() + p->GetCapacity();
    };
    // Appends hit the newest partition; take it when no earlier one covers the position too.
    if (!list.empty() && covers(list.back())) {
        bool earlier = false;
        // Writing the bound as i + 1 < size leaves out the last element, which was tested already.
        for (std::size_t i = 0; i + 1 < list.size() && !earlier; ++i) earlier = covers(list[i]);
        if (!earlier) return list.back();
    }
    for (const auto& p : list)
        if (covers(p)) return p;
    return {};
}

// The returned list belongs to the index, which Close and a new Create or Open destroy, so callers
// must not keep the pointer beyond that.
const std::vector<Partitions::Ptr>* Partitions::OfStream(std::int32_t streamId) const
{
    auto it = m_byStream.find(streamId);
    return it == m_byStream.end() ? nullptr : &it->second;
}

// The index counts places in the collection and is not a partition id; ids can have gaps.
Partitions::Ptr Partitions::GetByIndex(std::size_t index) const
{
    if (index >= m_all.size())
        throw std::runtime_error("No partition info exists for index: " + std::to_string(index) + " of (" +
                                 std::to_string(m_all.size()));
    auto it = m_all.begin();
    std::advance(it, std::ptrdiff_t(index));
    return it->second;
}

// ---- FileAccessor ----

FileAccessor::FileAccessor(const FileIdentifier& id) : m_fileId(id) {}

// An exception must not leave a destructor, so a failed flush or close is only logged here.
// Callers that need to know about it have to call Close themselves.
FileAccessor::~FileAccessor()
{
    try {
        Close();
    } catch (const std::exception& e) {
        s_fileAccessorLog.errorStream() << "FileAccessor::~FileAccessor : " << e.what();
    }
}

// One call may write less than asked, so the loop continues from where the last write stopped and
// repeats a call interrupted by a signal.
void FileAccessor::_WriteAt(std::int64_t offset, const void* data, std::size_t size)
{
    CheckOffset(offset, size);
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, p, size, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("Failed to write to file -- error: ") + std::strerror(errno));
        }
        if (n == 0) throw std::runtime_error("Failed to write to file -- nothing written");
        p += n;
        size -= std::size_t(n);
        offset += n;
    }
    // Overwriting inside the file leaves the size alone; only a write that ends beyond it raises
    // the cached value.
    m_fileSize = std::max(m_fileSize, offset);
}

// Writes pieces that lie apart in memory to one contiguous file range. The caller's list is used
// up on the way, so it cannot be reused afterwards. The size must be the sum of the piece lengths,
// and empty pieces should be left out: a batch of nothing else would write 0 bytes and count as a
// failure.
void FileAccessor::_WriteAtGathered(std::int64_t offset, std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces,
                                    std::size_t size)
{
    CheckOffset(offset, size);
    const std::int64_t end = offset + std::int64_t(size);
    constexpr std::size_t kMaxPieces = 64;
    iovec vectors[kMaxPieces];
    std::size_t first = 0;
    while (first < pieces.size()) {
        // The vectors live in a fixed array on the stack, so a longer list goes out in batches: 65
        // pieces take at least two calls.
        const std::size_t count = std::min(pieces.size() - first, kMaxPieces);
        for (std::size_t i = 0; i < count; ++i) {
            vectors[i].iov_base = const_cast<std::uint8_t*>(pieces[first + i].first);
            vectors[i].iov_len = pieces[first + i].second;
        }
        const ssize_t n = ::pwritev(m_fd, vectors, int(count), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("Failed to write to file -- error: ") + std::strerror(errno));
        }
        if (n == 0) throw std::runtime_error("Failed to write to file -- nothing written");
        offset += n;
        // Past what was written; a piece written in part goes on from where the write stopped.
        std::size_t done = std::size_t(n);
        // With pieces of 10 and 20 bytes and 15 written, the first is passed with 5 left over, and
        // the second then continues 5 bytes in with 15 to go.
        while (first < pieces.size() && done >= pieces[first].second) {
            done -= pieces[first].second;
            ++first;
        }
        if (done > 0) {
            pieces[first].first += done;
            pieces[first].second -= done;
        }
    }
    m_fileSize = std::max(m_fileSize, end);
}

// Returns fewer bytes than asked only when the file ends first; real errors throw. Callers that
// need a complete structure must compare the result with its size.
std::size_t FileAccessor::_ReadAt(std::int64_t offset, void* data, std::size_t size) const
{
    CheckOffset(offset, size);
    auto* p = static_cast<std::uint8_t*>(data);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t n = ::pread(m_fd, p + total, size - total, off_t(offset + std::int64_t(total)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("Failed to read from file -- error: ") + std::strerror(errno));
        }
        if (n == 0) break;
        total += std::size_t(n);
    }
    return total;
}

// Answers from the cached size without asking the system, so each write or resize has to keep
// m_fileSize current.
std::int64_t FileAccessor::_FileSize() const { return m_fileSize; }

// Also shortens the file: the scan uses it to cut off an incomplete tail.
void FileAccessor::_Extend(std::int64_t newSize)
{
    CheckOffset(newSize, 0);
    // The added bytes read as zero: the same file as appending zeros, without writing them.
    if (::ftruncate(m_fd, off_t(newSize)) != 0)
        throw std::runtime_error(std::string("Failed to extend file -- error: ") + std::strerror(errno));
    m_fileSize = newSize;
}

void FileAccessor::_CheckWritable() const
{
    if (m_fd < 0) throw std::logic_error("file is not open");
    if (IsReadOnly()) throw std::logic_error("File is opened read-only");
}

void FileAccessor::_WriteHeader()
{
    _CheckWritable();
    _WriteAt(0, m_header->GetData(), m_header->GetSize());
}

// The record's place follows from its data start, so that field must be set before the call.
void FileAccessor::_WritePartitionRecord(IPartitionInfo& p)
{
    _CheckWritable();
    _WriteAt(p.GetDataStart() - kPartitionRecordSize, p.GetData(), p.GetSize());
}

// Starts an empty format 7 file and discards existing contents. Until a stream is registered, Open
// would reject the file, because it requires at least one.
void FileAccessor::Create(const std::wstring& path)
{
    Close();
    const std::string narrow = WideToPath(path);
    // The open itself does not truncate. Emptying the file waits until the lock is held, so a file
    // another writer has locked keeps its contents.
    int fd = ::open(narrow.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::logic_error("failed to create file");
    // Writing is denied to other writers: they cannot take the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        throw std::logic_error("failed to create file");
    }
    m_fd = fd;
    m_fileSize = 0;
    m_readOnly = false;
    m_fallbackReadOnly = false;
    m_format4 = false;
    m_partitions = std::make_unique<Partitions>();
    m_header = std::make_unique<HeaderBlock_V7>(m_fileId);
    _WriteHeader();
}

// Without the read-only request it tries for write access and the exclusive lock, and falls back
// to reading when either is refused. m_readOnly keeps what the caller asked for, and the fallback
// has its own flag. A read-only open takes no lock.
void FileAccessor::Open(const std::wstring& path, bool readOnly)
{
    Close();
    // _ReadHeader returns at once when a header is present, so the previous file's header has to
    // go first.
    m_header.reset();
    const std::string narrow = WideToPath(path);
    m_readOnly = readOnly;
    m_fallbackReadOnly = false;
    m_format4 = false;
    // Only regular files: a FIFO or a device would block the open or the reads for good.
    struct stat named {};
    if (::stat(narrow.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        throw std::logic_error("could not open file: " + narrow + " is not a regular file");
    int fd = -1;
    if (!readOnly) {
        fd = ::open(narrow.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        // The lock is not waited for. Closing the descriptor here makes the code below open the
        // file again for reading.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) m_fallbackReadOnly = true;
    }
    if (fd < 0) fd = ::open(narrow.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::logic_error("could not open file " + narrow + ": " + std::strerror(errno));
    struct stat st {};
    // The name may have been replaced since the check above: the open file decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::logic_error("could not open file: " + narrow + " is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (m_fallbackReadOnly)
        s_fileAccessorLog.errorStream() << "FileAccessor::Open : " << narrow << " could not be opened for writing; opened read-only";
    m_fd = fd;
    m_fileSize = std::int64_t(st.st_size);
    try {
        _ReadPartitionInfo();
        // A negative counter cannot supply new partition ids, so it is replaced by the number of
        // indexed partitions. In a read-only file the correction stays in memory.
        if (m_header->GetPartitionCounter() < 0) {
            m_header->SetPartitionCounter(std::int32_t(m_partitions->Count()));
            if (!IsReadOnly()) _WriteHeader();
        }
        const std::int32_t count = m_header->GetStreamCount();
        // This ends the open for a file without streams as well as for a damaged count.
        if (count < 1 || count > kMaxStreams) throw std::logic_error("file is corrupt");
        _CheckStreamTable();
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        m_partitions.reset();
        throw;
    }
}

// Does nothing when no file is open, so it may be called repeatedly. The header is kept, which
// lets GetStreams and GetFormat still answer for the closed file until the next Create or Open.
void FileAccessor::Close()
{
    if (m_fd < 0) return;
    int fd = m_fd;
    // Cleared before anything can fail, so a failed close is not repeated by the destructor on a
    // descriptor number that may by then belong to another file.
    m_fd = -1;
    m_partitions.reset();
    const bool writable = !IsReadOnly();
    const int syncResult = writable ? ::fdatasync(fd) : 0;
    // Saved now because closing may change errno before the flush error is reported. The
    // descriptor is closed even when the flush failed.
    const int syncErrno = errno;
    const int closeResult = ::close(fd);
    if (syncResult != 0)
        throw std::runtime_error(std::string("Failed to flush file -- error: ") + std::strerror(syncErrno));
    if (closeResult != 0)
        throw std::runtime_error(std::string("Failed to close file -- error: ") + std::strerror(errno));
}

void FileAccessor::Flush()
{
    if (m_fd < 0 || IsReadOnly()) return;
    if (::fdatasync(m_fd) != 0)
        throw std::runtime_error(std::string("Failed to flush file -- error: ") + std::strerror(errno));
}

// Loads the header once; later calls return immediately. The size and format fields are checked
// from a small first read, because the format decides which block class takes the full header.
void FileAccessor::_ReadHeader()
{
    if (m_header) return;
    std::uint8_t first[72] = {};
    // The buffer starts zeroed, so with an empty or very short file the size field stays 0 and the
    // check below rejects it.
    _ReadAt(0, first, sizeof(first));
    std::uint64_t size = 0;
    std::memcpy(&size, first + 16, sizeof(size));
    if (size != kZelkHeaderSize)
        throw std::runtime_error(std::string("File format incompatibility.\n") + "Try opening the test in 64 bit OSX");
    std::uint32_t format = 0;
    std::memcpy(&format, first + 24, sizeof(format));
    std::unique_ptr<IHeaderBlock> block;
    m_format4 = false;
    switch (format) {
    case 7: block = std::make_unique<HeaderBlock_V7>(m_fileId); break;
    case 5:
    case 6: block = std::make_unique<HeaderBlock_EX_Adapter>(std::make_unique<HeaderBlock_EX>(kNameV6, format, 7, m_fileId)); break;
    case 4:
        block = std::make_unique<HeaderBlock_EX_Adapter>(std::make_unique<HeaderBlock_EX>(kNameV4, 4, 0, m_fileId));
        m_format4 = true;
        break;
    default: throw std::runtime_error("Unsupported file format: " + std::to_string(format));
    }
    if (_ReadAt(0, block->GetData(), block->GetSize()) != block->GetSize())
        throw std::logic_error("Failed to read from file");
    // Assigned only after the complete read, so a failure leaves no half-filled header that later
    // calls would accept.
    m_header = std::move(block);
}

// For log messages only. An id missing from the table gives a descriptive text instead of an
// error, since damaged records may carry any id.
std::string FileAccessor::_StreamName(std::int32_t streamId) const
{
    for (const StreamEntry& e : m_header->GetStreams()) {
        std::int32_t id = 0;
        std::memcpy(&id, reinterpret_cast<const char*>(&e) + offsetof(StreamEntry, streamId), sizeof(id));
        if (id == streamId) return std::string(e.name, strnlen(e.name, sizeof(e.name)));
    }
    return "with id " + std::to_string(streamId);
}

// Called by Open after the scan, when the header is loaded. Any violation throws, and Open then
// closes the file.
void FileAccessor::_CheckStreamTable() const
{
    // Streams are found by name and their partitions by id: two entries sharing either would
    // hand one stream's bytes to another.
    std::map<std::string, std::int32_t> names;
    std::map<std::int32_t, std::string> ids;
    for (const StreamEntry& e : m_header->GetStreams()) {
        std::int32_t id = 0;
        // Copying the bytes out by offset makes no assumption about the alignment of the field
        // inside the entry.
        std::memcpy(&id, reinterpret_cast<const char*>(&e) + offsetof(StreamEntry, streamId), sizeof(id));
        const std::string name(e.name, strnlen(e.name, sizeof(e.name)));
        const char* corrupt = "Stream table in file is corrupt: ";
        if (id < 0 || id >= kMaxStreams)
            throw std::logic_error(corrupt + ("stream " + name) + " has the id " + std::to_string(id));
        if (!names.emplace(name, id).second)
            throw std::logic_error(corrupt + ("the name " + name) + " is registered twice");
        if (!ids.emplace(id, name).second)
            throw std::logic_error(corrupt + ("streams " + ids[id]) + " and " + name + " share the id " +
                                   std::to_string(id));
    }
}

// Reads one record and throws unless it is complete, carries the signature and has plausible
// fields. A capacity of at least 0 ensures that the scan always moves forward by at least the
// record itself.
std::shared_ptr<IPartitionInfo> FileAccessor::_ReadPartitionInfoAt(std::int64_t position)
{
    auto p = MakePartitionInfo(m_header->GetFormat());
    if (_ReadAt(position, p->GetData(), p->GetSize()) < p->GetSize()) throw std::logic_error("Failed to read from file");
    if (!p->IsValid()) throw std::logic_error("Partition information in file is corrupt");
    // The scan steps from record to record through these fields; a record that does not sit
    // right before its own data, or has negative sizes, would send it anywhere.
    if (p->GetDataStart() != position + kPartitionRecordSize || p->GetCapacity() < 0 || p->GetStreamStart() < 0 ||
        p->GetFill() < 0)
        throw std::logic_error("Partition information in file is corrupt");
    return p;
}

// Rebuilds the index by walking from record to record, starting right after the header. Damage
// that can be contained is handled by shortening or skipping a partition, while an unreadable
// record ends the open. In a writable file the shortened records and the trimmed tail are also
// written back.
void FileAccessor::_ReadPartitionInfo()
{
    try {
        m_partitions = std::make_unique<Partitions>();
        _ReadHeader();
        const std::int64_t fileSize = _FileSize();
        std::int64_t p = std::int64_t(m_header->GetSize());
        // Where the next partition of each stream must start: a stream's partitions follow each
        // other in the file in stream order, each beginning where the one before it ends.
        std::map<std::int32_t, std::int64_t> streamEnds;
        // The comparison is strict: a record with no data byte behind it is not read, and its
        // bytes count as the tail dropped after the loop.
        while (fileSize > p + kPartitionRecordSize) {
            auto rec = _ReadPartitionInfoAt(p);
            bool changed = false;
            if (rec->GetCapacity() > fileSize - rec->GetDataStart()) {
                // The file ends inside this data area (cut short): keep what is there.
                rec->SetCapacity(fileSize - rec->GetDataStart());
                changed = true;
            }
            // Runs after the capacity has been cut, so a fill that pointed beyond the end of the
            // file is cut with it.
            if (rec->GetFill() > rec->GetCapacity()) {
                rec->SetFill(rec->GetCapacity());
                changed = true;
            }
            if (changed && !IsReadOnly()) _WritePartitionRecord(*rec);
            // A stream holds no more bytes than the file: a partition that claims stream
            // positions beyond it is damaged, and its length would size every read of the stream.
            const bool placeable = rec->GetStreamStart() <= fileSize - rec->GetCapacity();
            if (!placeable)
                s_fileAccessorLog.errorStream() << "FileAccessor::_ReadPartitionInfo" << " : partition " << rec->GetPartitionId()
                                     << " of stream " << rec->GetStreamId() << " starts at stream position "
                                     << rec->GetStreamStart() << " in a file of " << fileSize
                                     << " bytes; its data is left out";
            bool aligned = true;
            // Partitions with a negative id are stepped over: they join neither the index nor the
            // check of their stream's order.
            if (rec->GetPartitionId() >= 0) {
                std::int64_t& expected = streamEnds.emplace(rec->GetStreamId(), 0).first->second;
                // With three partitions of capacity 100 starting at 0, 150 and 200, the second
                // fails against the expected 100. The expected value still moves to 200, so the
                // third is accepted. Stream positions 100 to 199 then have no partition, and a
                // read stops there.
                aligned = rec->GetStreamStart() == expected;
                if (!aligned)
                    s_fileAccessorLog.errorStream() << "FileAccessor::_ReadPartitionInfo" << " : partition "
                                         << rec->GetPartitionId() << " of stream " << _StreamName(rec->GetStreamId())
                                         << " starts at stream position " << rec->GetStreamStart()
                                         << ", where the stream's partitions before it end at " << expected
                                         << "; the partition index is corrupt and its data is left out";
                // The next one is checked against where this one belongs.
                expected += rec->GetCapacity();
            }
            if (rec->GetPartitionId() >= 0 && placeable && aligned) m_partitions->Insert(rec);
            // Moves on by the corrected capacity even when the partition was left out, so one bad
            // stream position does not stop the scan.
            p = rec->GetDataStart() + rec->GetCapacity();
        }
        if (p < fileSize) {
            // Bytes of a partition record cut short: drop them so that appends stay on the scan.
            if (!IsReadOnly()) _Extend(p);
            m_fileSize = p;
        }
    } catch (const std::runtime_error& e) {
        s_fileAccessorLog.errorStream() << "FileAccessor::_ReadPartitionInfo" << " std::runtime_error: " << e.what();
        throw;
    } catch (const std::exception& e) {
        s_fileAccessorLog.errorStream() << "FileAccessor::_ReadPartitionInfo" << " : " << e.what();
        throw;
    }
}

// The new stream gets an entry in the header but no space yet; its first partition is created by
// the first write. The returned id is the one all stream calls expect.
std::int32_t FileAccessor::RegisterStream(const std::string& name, std::int64_t partitionSize)
{
    try {
        _CheckWritable();
        _ReadHeader();
        const std::int32_t id = m_header->AddStream(name, partitionSize);
        _WriteHeader();
        return id;
    } catch (const std::exception& e) {
        s_fileAccessorLog.errorStream() << "FileAccessor::RegisterStream" << " : " << e.what();
        throw;
    }
}

// Counts up from the stored number, so a new file hands out 1 first. The counter goes to disk
// before the id is used, which keeps a reopened file from issuing the id again.
std::int32_t FileAccessor::_GetPartitionId()
{
    for (int attempt = 1;; ++attempt) {
        try {
            _ReadHeader();
            const std::int32_t id = m_header->GetPartitionCounter() + 1;
            // Changed in memory before the write, so a retry after a failed write takes the next
            // number. Ids may be skipped but are not repeated; after ten failed attempts the error
            // is passed on.
            m_header->SetPartitionCounter(id);
            _WriteHeader();
            return id;
        } catch (const std::exception& e) {
            if (attempt >= 10) {
                s_fileAccessorLog.errorStream() << "FileAccessor::_GetPartitionId" << " : " << e.what();
                throw;
            }
        }
    }
}

// Appends a record and its empty data area at the end of the file. The partition joins the index
// only after both steps succeed, so a failed attempt is not found by later lookups.
std::shared_ptr<IPartitionInfo> FileAccessor::_CreatePartition(std::int32_t streamId, std::int64_t partitionSize)
{
    auto rec = MakePartitionInfo(1);
    rec->SetStreamId(streamId);
    rec->SetCapacity(partitionSize);
    rec->SetPartitionId(_GetPartitionId());
    const std::int64_t recordAt = _FileSize();
    rec->SetDataStart(recordAt + kPartitionRecordSize);
    std::int64_t start = 0;
    // A new partition continues where the stream's last one ends by capacity, not by fill. The
    // scan in _ReadPartitionInfo checks for exactly this continuity.
    if (const auto* list = m_partitions->OfStream(streamId); list && !list->empty())
        start = list->back()->GetStreamStart() + list->back()->GetCapacity();
    rec->SetStreamStart(start);
    _WriteAt(recordAt, rec->GetData(), rec->GetSize());
    _Extend(rec->GetDataStart() + partitionSize);
    m_partitions->Insert(rec);
    return rec;
}

// With create false it is a plain lookup that may return null. With create true it adds one
// partition size of space, so the result may still not reach a position far beyond the stream's
// end; the callers check that.
std::shared_ptr<IPartitionInfo> FileAccessor::_GetPartition(std::int32_t streamId, std::int64_t position, bool create)
{
    auto found = m_partitions->Find(streamId, position);
    if (found || !create) return found;
    _ReadHeader();
    const std::int64_t size = m_header->GetPartitionSize(streamId);
    if (size <= 0) throw std::invalid_argument("No registered stream with id " + std::to_string(streamId));
    auto last = m_partitions->Last();
    // When the file's last partition belongs to this stream, it is enlarged in place: with size
    // 1000, an append at position 1000 raises its capacity to 2000. If another stream's partition
    // follows, the space behind is taken and a new partition is needed.
    if (last && last->GetStreamId() == streamId && last->GetDataStart() + last->GetCapacity() == _FileSize()) {
        _Extend(_FileSize() + size);
        last->SetCapacity(last->GetCapacity() + size);
        _WritePartitionRecord(*last);
        return last;
    }
    return _CreatePartition(streamId, size);
}

// Advances the caller's position and returns the bytes read, which may be fewer than asked. With
// partitions at 0 to 99 and 100 to 199, reading 30 bytes from position 90 takes 10 from the first
// and 20 from the second, leaving the position at 120. The buffer is filled from its start, and a
// count of zero or less is returned unchanged.
std::int32_t FileAccessor::ReadStream(std::int32_t streamId, std::int64_t& position, void* buffer, std::int32_t offset,
                                      std::int32_t count)
{
    if (offset > 0) throw std::logic_error("invalid offset");
    if (count <= 0) return count;
    if (m_fd < 0 || !m_partitions) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t total = 0;
    while (total < count) {
        auto p = m_partitions->Find(streamId, position);
        if (!p) break;
        const std::int64_t relative = p->StreamPos2PartitionPos(position);
        // The limit is the capacity, not the fill, so bytes beyond the fill are returned too.
        // GetStreamLength tells where the written data ends.
        const std::int64_t n = std::min<std::int64_t>(p->GetCapacity() - relative, count - total);
        if (n <= 0) break;
        const std::size_t got = _ReadAt(p->PartitionPos2FilePos(relative), out + total, std::size_t(n));
        if (got == 0) break;
        position += std::int64_t(got);
        total += std::int32_t(got);
        if (std::int64_t(got) < n) break;
    }
    return total;
}

// Splits the data over as many partitions as it needs and has space added on the way. If a later
// piece fails, the position already stands behind the pieces written before it.
void FileAccessor::WriteStream(std::int32_t streamId, std::int64_t& position, const void* buffer, std::int32_t offset,
                               std::int32_t count)
{
    if (offset > 0) throw std::logic_error("invalid offset");
    if (count <= 0) return;
    _CheckWritable();
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        auto p = _GetPartition(streamId, position, true);
        const std::int64_t relative = p->StreamPos2PartitionPos(position);
        const std::int64_t n = std::min<std::int64_t>(p->GetCapacity() - relative, count - done);
        if (n <= 0)
            throw std::invalid_argument("Stream position " + std::to_string(position) + " lies outside the stream's space");
        _WriteAt(p->PartitionPos2FilePos(relative), in + done, std::size_t(n));
        position += n;
        done += std::int32_t(n);
        // The record is rewritten only when the fill grows, so overwriting existing data costs no
        // extra write. Data goes first: should the record write fail, the bytes are on disk but
        // the file does not count them yet.
        if (relative + n > p->GetFill()) {
            p->SetFill(relative + n);
            _WritePartitionRecord(*p);
        }
    }
}

// Writes the parts as one continuous run, like successive WriteStream calls but with fewer system
// calls: parts are gathered per partition, and the record is normally updated once per partition
// instead of once per part. Empty parts are skipped, and an empty list changes nothing.
void FileAccessor::WriteStreamParts(std::int32_t streamId, std::int64_t& position,
                                    const std::vector<std::pair<const void*, std::uint64_t>>& parts)
{
    _CheckWritable();
    // The partition whose fill has grown over bytes already written, its record not yet.
    std::shared_ptr<IPartitionInfo> grown;
    auto settle = [&] {
        if (!grown) return;
        // Taken out of grown before the write, so if writing the record throws, the handler below
        // does not try the same record again.
        const std::shared_ptr<IPartitionInfo> p = std::move(grown);
        grown.reset();
        _WritePartitionRecord(*p);
    };
    std::vector<std::pair<const std::uint8_t*, std::size_t>> pieces;
    std::size_t part = 0;
    std::uint64_t used = 0;  // bytes of that part already written
    try {
        for (;;) {
            // Skipping finished and empty parts here guarantees that the gathering loop finds at
            // least one byte to write.
            while (part < parts.size() && used == parts[part].second) {
                ++part;
                used = 0;
            }
            if (part == parts.size()) break;
            auto p = _GetPartition(streamId, position, true);
            // Only one record can be pending, so it is written before the run moves to another
            // partition.
            if (grown && grown != p) settle();
            const std::int64_t relative = p->StreamPos2PartitionPos(position);
            const std::int64_t room = p->GetCapacity() - relative;
            if (room <= 0)
                throw std::invalid_argument("Stream position " + std::to_string(position) +
                                            " lies outside the stream's space");
            // What of the parts fits into this partition, in order.
            pieces.clear();
            std::int64_t n = 0;
            // With parts of 30 and 50 bytes and room for 40, this round takes 30 and 10. The next
            // round starts with used at 10 and 40 bytes of the second part left.
            while (part < parts.size() && n < room) {
                const std::uint64_t left = parts[part].second - used;
                const std::uint64_t take = std::min<std::uint64_t>(left, std::uint64_t(room - n));
                if (take > 0) pieces.emplace_back(static_cast<const std::uint8_t*>(parts[part].first) + used, std::size_t(take));
                n += std::int64_t(take);
                used += take;
                if (used == parts[part].second) {
                    ++part;
                    used = 0;
                }
            }
            _WriteAtGathered(p->PartitionPos2FilePos(relative), pieces, std::size_t(n));
            position += n;
            if (relative + n > p->GetFill()) {
                p->SetFill(relative + n);
                grown = p;
            }
        }
    } catch (...) {
        // The record covers what reached the file, as after the parts written one by one.
        try {
            settle();
        } catch (...) {
        }
        throw;
    }
    // Writes the record of the last partition, which no later partition change has settled.
    settle();
}

// Searches backwards for the last partition that holds data, since trailing ones can be empty
// after SetStreamLength. The length is that partition's start plus its fill; fills of earlier
// partitions are not added up.
std::int64_t FileAccessor::GetStreamLength(std::int32_t streamId) const
{
    if (!m_partitions) return 0;
    const auto* list = m_partitions->OfStream(streamId);
    if (!list) return 0;
    for (auto it = list->rbegin(); it != list->rend(); ++it)
        if ((*it)->GetFill() > 0) return (*it)->GetStreamStart() + (*it)->GetFill();
    return 0;
}

// Adjusts fills only; the file keeps its size and the partitions their capacity for later writes.
// With two partitions of 100 bytes, length 130 sets the second fill to 30, and length 40 sets the
// fills to 40 and 0. Partitions that end at or before the length are untouched, so a length beyond
// the stream's space changes nothing.
void FileAccessor::SetStreamLength(std::int32_t streamId, std::int64_t length)
{
    _CheckWritable();
    const auto* list = m_partitions->OfStream(streamId);
    if (!list) return;
    for (const auto& p : *list) {
        if (p->GetStreamStart() + p->GetCapacity() > length) {
            const std::int64_t fill = std::max<std::int64_t>(0, length - p->GetStreamStart());
            if (fill != p->GetFill()) {
                p->SetFill(fill);
                _WritePartitionRecord(*p);
            }
        }
    }
}

// Answers from the loaded header, even after Close. If no file was ever opened, the read fails and
// throws.
std::uint32_t FileAccessor::GetFormat()
{
    _ReadHeader();
    return m_header->GetFormat();
}

std::uint32_t FileAccessor::GetMinorVersion()
{
    _ReadHeader();
    return m_header->GetMinorVersion();
}

// Unlike GetFormat this does not try to load a header: before the first Create or Open the list is
// simply empty.
std::list<StreamEntry> FileAccessor::GetStreams()
{
    if (!m_header) return {};
    return m_header->GetStreams();
}
