#pragma once
// Named streams over a container file: one PartStream handle per stream, each with its own
// position, read and written much like a file of its own.

#include "RecordedSession/FileAccessor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PartStream {
public:
    PartStream(std::shared_ptr<FileAccessor> container, std::string name, std::int32_t streamId,
               std::int64_t partitionSize);
    virtual ~PartStream() = default;

    // Reads up to count bytes at the position and advances it; returns the bytes read.
    virtual std::int32_t Read(void* buffer, std::int32_t offset, std::int32_t count);
    virtual void Flush();
    virtual void Detach();
    virtual std::int64_t GetLength();
    virtual std::uint64_t Tell() { return m_position; }

    // Origin 0: from the start; 1: from the position; 2: back from the end. Returns the position.
    std::uint64_t Seek(std::int64_t offset, std::int32_t origin);
    void Write(const void* buffer, std::int32_t offset, std::int32_t count);
    void SetLength(std::int64_t length);
    std::int32_t GetStreamId() const { return m_streamId; }
    std::int64_t GetPartitionSize() const { return m_partitionSize; }
    const std::string& GetName() const { return m_name; }
    bool IsFormat4() const;
    bool IsReadOnly() const;

    // Reads exactly size bytes (in pieces when needed) at the position; false when fewer were there.
    bool ReadExact(void* buffer, std::uint64_t size);
    // Writes size bytes in pieces of at most 1 GiB.
    void WriteAll(const void* buffer, std::uint64_t size);
    // Writes the parts (bytes, size) one after the other, as WriteAll of each would.
    void WriteParts(const std::vector<std::pair<const void*, std::uint64_t>>& parts);

private:
    FileAccessor& Container() const;

    std::shared_ptr<FileAccessor> m_container;
    std::uint64_t m_position = 0;
    std::string m_name;
    std::int32_t m_streamId;
    std::int64_t m_partitionSize;
};

class StructuredFileStream {
public:
    explicit StructuredFileStream(const FileIdentifier& id);
    virtual ~StructuredFileStream();
    StructuredFileStream(const StructuredFileStream&) = delete;
    StructuredFileStream& operator=(const StructuredFileStream&) = delete;

    void Create(const std::wstring& path);
    void Open(const std::wstring& path, bool readOnly);
    void Close();
    std::shared_ptr<PartStream> CreateStream(const std::string& name, std::int32_t partitionSize);
    std::shared_ptr<PartStream> GetStream(const std::string& name);
    std::shared_ptr<PartStream> GetStream(const std::string& name, bool create, std::int32_t partitionSize);
    bool HasStream(const std::string& name) const;
    bool IsReadOnly() const;
    std::uint32_t GetFormat() const;
    std::uint32_t GetMinorVersion() const;
    bool IsOpen() const { return m_container != nullptr; }

private:
    std::unique_ptr<std::map<std::string, std::shared_ptr<PartStream>>> m_streams;
    std::shared_ptr<FileAccessor> m_container;
    FileIdentifier m_fileId;
};
