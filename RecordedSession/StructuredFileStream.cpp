#include "RecordedSession/StructuredFileStream.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace {
log4cpp::Category& s_structuredFileStreamLog = log4cpp::Category::getInstance("StructuredFileStream");
constexpr std::uint64_t kPiece = 1u << 30;
}  // namespace

PartStream::PartStream(std::shared_ptr<FileAccessor> container, std::string name, std::int32_t streamId,
                       std::int64_t partitionSize)
    : m_container(std::move(container)), m_name(std::move(name)), m_streamId(streamId), m_partitionSize(partitionSize)
{
}

FileAccessor& PartStream::Container() const
{
    if (!m_container) throw std::logic_error("Stream is detached: " + m_name);
    return *m_container;
}

std::int32_t PartStream::Read(void* buffer, std::int32_t offset, std::int32_t count)
{
    std::int64_t pos = std::int64_t(m_position);
    const std::int32_t n = Container().ReadStream(m_streamId, pos, buffer, offset, count);
    m_position = std::uint64_t(pos);
    return n;
}

void PartStream::Write(const void* buffer, std::int32_t offset, std::int32_t count)
{
    std::int64_t pos = std::int64_t(m_position);
    // The position moves only over what reached the file.
    try {
        Container().WriteStream(m_streamId, pos, buffer, offset, count);
    } catch (...) {
        m_position = std::uint64_t(pos);
        throw;
    }
    m_position = std::uint64_t(pos);
}

bool PartStream::ReadExact(void* buffer, std::uint64_t size)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const auto piece = std::int32_t(std::min(size, kPiece));
        const std::int32_t got = Read(out, 0, piece);
        if (got != piece) return false;
        out += piece;
        size -= std::uint64_t(piece);
    }
    return true;
}

void PartStream::WriteAll(const void* buffer, std::uint64_t size)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    while (size > 0) {
        const auto piece = std::int32_t(std::min(size, kPiece));
        Write(in, 0, piece);
        in += piece;
        size -= std::uint64_t(piece);
    }
}

void PartStream::WriteParts(const std::vector<std::pair<const void*, std::uint64_t>>& parts)
{
    std::int64_t pos = std::int64_t(m_position);
    // The position moves only over what reached the file.
    try {
        Container().WriteStreamParts(m_streamId, pos, parts);
    } catch (...) {
        m_position = std::uint64_t(pos);
        throw;
    }
    m_position = std::uint64_t(pos);
}

void PartStream::Flush() { Container().Flush(); }

void PartStream::Detach() { m_container.reset(); }

std::int64_t PartStream::GetLength() { return m_container ? m_container->GetStreamLength(m_streamId) : 0; }

std::uint64_t PartStream::Seek(std::int64_t offset, std::int32_t origin)
{
    switch (origin) {
    case 0: m_position = std::uint64_t(offset); break;
    case 1: m_position = std::uint64_t(std::int64_t(m_position) + offset); break;
    case 2: m_position = std::uint64_t(GetLength() - offset); break;
    default: break;
    }
    return m_position;
}

void PartStream::SetLength(std::int64_t length) { Container().SetStreamLength(m_streamId, length); }

bool PartStream::IsFormat4() const { return m_container && m_container->IsFormat4(); }

bool PartStream::IsReadOnly() const { return !m_container || m_container->IsReadOnly(); }

StructuredFileStream::StructuredFileStream(const FileIdentifier& id) : m_fileId(id) {}

StructuredFileStream::~StructuredFileStream()
{
    try {
        Close();
    } catch (const std::exception& e) {
        s_structuredFileStreamLog.errorStream() << "StructuredFileStream::~StructuredFileStream : " << e.what();
    }
}

void StructuredFileStream::Create(const std::wstring& path)
{
    Close();
    m_container = std::make_shared<FileAccessor>(m_fileId);
    m_container->Create(path);
    m_streams = std::make_unique<std::map<std::string, std::shared_ptr<PartStream>>>();
}

void StructuredFileStream::Open(const std::wstring& path, bool readOnly)
{
    Close();
    auto container = std::make_shared<FileAccessor>(m_fileId);
    container->Open(path, readOnly);
    auto streams = std::make_unique<std::map<std::string, std::shared_ptr<PartStream>>>();
    for (const StreamEntry& e : container->GetStreams()) {
        // Packed fields sit at any address: copied out byte by byte, never bound to a reference.
        std::int32_t id = 0;
        std::int64_t partitionSize = 0;
        std::memcpy(&id, reinterpret_cast<const char*>(&e) + offsetof(StreamEntry, streamId), sizeof(id));
        std::memcpy(&partitionSize, reinterpret_cast<const char*>(&e) + offsetof(StreamEntry, partitionSize),
                    sizeof(partitionSize));
        const std::string name(e.name, strnlen(e.name, sizeof(e.name)));
        streams->emplace(name, std::make_shared<PartStream>(container, name, id, partitionSize));
    }
    m_container = std::move(container);
    m_streams = std::move(streams);
}

void StructuredFileStream::Close()
{
    if (!m_container) return;
    auto container = std::move(m_container);
    auto streams = std::move(m_streams);
    if (streams)
        for (auto& [name, s] : *streams) s->Detach();
    container->Close();
}

std::shared_ptr<PartStream> StructuredFileStream::CreateStream(const std::string& name, std::int32_t partitionSize)
{
    if (!m_container) throw std::logic_error("Stream does not exist: " + name);
    const std::int32_t id = m_container->RegisterStream(name, std::int64_t(partitionSize));
    auto s = std::make_shared<PartStream>(m_container, name, id, std::int64_t(partitionSize));
    (*m_streams)[name] = s;
    return s;
}

std::shared_ptr<PartStream> StructuredFileStream::GetStream(const std::string& name)
{
    if (m_streams) {
        auto it = m_streams->find(name);
        if (it != m_streams->end()) return it->second;
    }
    throw std::logic_error("Stream does not exist: " + name);
}

std::shared_ptr<PartStream> StructuredFileStream::GetStream(const std::string& name, bool create,
                                                            std::int32_t partitionSize)
{
    if (m_streams) {
        auto it = m_streams->find(name);
        if (it != m_streams->end()) return it->second;
    }
    if (!create) throw std::logic_error("Stream does not exist");
    return CreateStream(name, partitionSize);
}

bool StructuredFileStream::HasStream(const std::string& name) const
{
    return m_streams && m_streams->count(name) > 0;
}

bool StructuredFileStream::IsReadOnly() const { return !m_container || m_container->IsReadOnly(); }

std::uint32_t StructuredFileStream::GetFormat() const { return m_container ? m_container->GetFormat() : 0; }

std::uint32_t StructuredFileStream::GetMinorVersion() const { return m_container ? m_container->GetMinorVersion() : 0; }
