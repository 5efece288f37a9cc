/*
 * Keeps a tag as its 4156-byte stored image and works on the fields in place, each accessor
 * copying bytes at a fixed offset in the machine's own byte order. Bytes that no accessor covers
 * stay as they were loaded. The identifier alone decides whether SameIdentifier sees two tags as
 * one; ping, text and times play no part.
 */
#include "RecordedSession/TagInfo.h"

#include "Export/S7kRecord.h"

#include <algorithm>
#include <cstring>

TagInfo::TagInfo() = default;

// No length is checked: the pointer must lead to at least kSize readable bytes.
TagInfo::TagInfo(const std::uint8_t* bytes) { std::memcpy(m_bytes.data(), bytes, kSize); }

TagInfo::Identifier TagInfo::CreateIdentifier()
{
    // One random GUID source for tag ids and 7k file identifiers.
    static_assert(kIdSize == 16, "tag ids are GUIDs");
    return S7kDataDefinitions::CreateRandomGuidBytes();
}

TagInfo TagInfo::CreateNew()
{
    TagInfo t;
    t.SetIdentifier(CreateIdentifier());
    return t;
}

std::int64_t TagInfo::GetPingNumber() const
{
    std::int64_t v;
    std::memcpy(&v, m_bytes.data(), 8);
    return v;
}

void TagInfo::SetPingNumber(std::int64_t ping) { std::memcpy(m_bytes.data(), &ping, 8); }

TagInfo::Identifier TagInfo::GetIdentifier() const
{
    Identifier id;
    std::memcpy(id.data(), m_bytes.data() + kIdOffset, kIdSize);
    return id;
}

void TagInfo::SetIdentifier(const Identifier& id) { std::memcpy(m_bytes.data() + kIdOffset, id.data(), kIdSize); }

bool TagInfo::SameIdentifier(const TagInfo& other) const
{
    return std::memcmp(m_bytes.data() + kIdOffset, other.m_bytes.data() + kIdOffset, kIdSize) == 0;
}

std::string TagInfo::GetDescription() const
{
    const auto* begin = reinterpret_cast<const char*>(m_bytes.data() + kDescriptionOffset);
    // A text that fills all 2048 bytes has no zero byte; find then returns the end of the field
    // and the whole field is the text.
    const auto* end = std::find(begin, begin + kDescriptionSize, '\0');
    return std::string(begin, end);
}

void TagInfo::SetDescription(const std::string& utf8)
{
    std::memset(m_bytes.data() + kDescriptionOffset, 0, kDescriptionSize);
    std::size_t n = std::min(utf8.size(), kDescriptionSize);
    // A longer text ends at the last whole character: back off over continuation bytes
    // (10xxxxxx) to the lead byte of the character that was cut, and drop it too.
    if (n < utf8.size()) {
        // With 2047 ASCII bytes followed by a two-byte character, at starts at 2048, steps back to
        // the lead byte at 2047, and 2047 bytes are kept.
        std::size_t at = n;
        while (at > 0 && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) --at;
        n = at;
    }
    std::memcpy(m_bytes.data() + kDescriptionOffset, utf8.data(), n);
}

double TagInfo::GetTime() const
{
    // Offset 2108 is not a multiple of 8, so the value is copied out rather than read through a
    // double pointer.
    double v;
    std::memcpy(&v, m_bytes.data() + kTimeOffset, 8);
    return v;
}

void TagInfo::SetTime(double t) { std::memcpy(m_bytes.data() + kTimeOffset, &t, 8); }

double TagInfo::GetDuration() const
{
    double v;
    std::memcpy(&v, m_bytes.data() + kDurationOffset, 8);
    return v;
}

void TagInfo::SetDuration(double seconds) { std::memcpy(m_bytes.data() + kDurationOffset, &seconds, 8); }
