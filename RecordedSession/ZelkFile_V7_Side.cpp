// Tags, log, sound velocity profile, Applanix information and system components.
#include "RecordedSession/ZelkFile_V7.h"

#include "navigation/records/ApplanixDataDefinitions.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
log4cpp::Category& s_zelkFile_V7_SideLog = log4cpp::Category::getInstance("ZelkFile_V7");

#pragma pack(push, 1)
// Written to and read from the stream as raw memory, so field order and sizes are the stored
// format: 4 + 4 + 24 = 32 bytes. The reserved parts go out as zeros and the reader ignores them.
struct ComponentsHeader {
    std::uint32_t reserved0 = 0;
    std::uint32_t count = 0;
    std::uint8_t reserved[24] = {};
};
// Precedes each component. The name bytes and then the text bytes follow directly, without
// terminators, so the two lengths are the only way to find the next entry. With a 3-byte name and
// a 10-byte text the next entry starts 48 + 3 + 10 = 61 bytes further on.
struct ComponentEntry {
    std::uint32_t reserved0 = 0;
    std::uint32_t nameLength = 0;
    std::uint32_t textLength = 0;
    std::uint8_t reserved[36] = {};
};
#pragma pack(pop)
// The structs are copied byte for byte, so a changed field or lost packing would make existing
// recordings unreadable. These checks turn that into a build error.
static_assert(sizeof(ComponentsHeader) == 32, "layout");
static_assert(sizeof(ComponentEntry) == 48, "layout");
}  // namespace

// ---- tags ----

TagList ZelkFile_V7::ReadTags()
{
    TagList out;
    auto s = S(TAGINFO);
    if (!s) return out;
    const auto bytes = _ReadWholeStream(*s, TagInfo::kSize);
    // The bound skips an incomplete record at the end, so TagInfo is built only where kSize bytes
    // are present.
    for (std::size_t at = 0; at + TagInfo::kSize <= bytes.size(); at += TagInfo::kSize)
        out.push_back(std::make_unique<TagInfo>(bytes.data() + at));
    return out;
}

// Appends at the end without looking for an equal id. Returns false if the stream is missing or
// the file is read-only.
bool ZelkFile_V7::AddTag(const TagInfo& tag)
{
    auto s = S(TAGINFO);
    if (!s || IsReadOnly()) return false;
    s->Seek(0, 2);
    s->Write(tag.GetData(), 0, std::int32_t(TagInfo::kSize));
    s->Flush();
    return true;
}

bool ZelkFile_V7::ModifyTag(const TagInfo& tag)
{
    auto s = S(TAGINFO);
    if (!s || IsReadOnly()) return false;
    const auto bytes = _ReadWholeStream(*s, TagInfo::kSize);
    for (std::size_t at = 0; at + TagInfo::kSize <= bytes.size(); at += TagInfo::kSize) {
        // Only the id bytes decide the match, so the caller's tag may differ in everything else.
        // The record is replaced in place, which works because all tags have the same size, and
        // the search stops at the first match.
        if (std::memcmp(bytes.data() + at + TagInfo::kIdOffset, tag.GetData() + TagInfo::kIdOffset, TagInfo::kIdSize) ==
            0) {
            s->Seek(std::int64_t(at), 0);
            s->Write(tag.GetData(), 0, std::int32_t(TagInfo::kSize));
            s->Flush();
            return true;
        }
    }
    return false;
}

// Rebuilds the stream from the records whose id differs, so every record with this id goes. True
// means the stream was rewritten, even if no id matched; an empty stream gives false.
bool ZelkFile_V7::DeleteTag(const TagInfo& tag)
{
    auto s = S(TAGINFO);
    if (!s || IsReadOnly()) return false;
    const auto bytes = _ReadWholeStream(*s, TagInfo::kSize);
    if (bytes.empty()) return false;
    std::vector<std::uint8_t> kept;
    kept.reserve(bytes.size());
    for (std::size_t at = 0; at + TagInfo::kSize <= bytes.size(); at += TagInfo::kSize) {
        if (std::memcmp(bytes.data() + at + TagInfo::kIdOffset, tag.GetData() + TagInfo::kIdOffset, TagInfo::kIdSize) !=
            0)
            kept.insert(kept.end(), bytes.begin() + std::ptrdiff_t(at),
                        bytes.begin() + std::ptrdiff_t(at + TagInfo::kSize));
    }
    s->Seek(0, 0);
    s->WriteAll(kept.data(), kept.size());
    // Without the cut the old tail would still be read as tags: deleting one of three writes two
    // records, and the third slot would keep its former bytes.
    s->SetLength(std::int64_t(kept.size()));
    s->Flush();
    return true;
}

// ---- log ----

bool ZelkFile_V7::WriteLog(const std::string& text)
{
    // Runs before the checks below, so due navigation is flushed even when the log text itself is
    // refused.
    FlushDueNavigation();
    auto s = S(LOGSTREAM);
    if (!s || IsReadOnly()) return false;
    s->Seek(0, 2);
    s->WriteAll(text.data(), text.size());
    return true;
}

std::string ZelkFile_V7::ReadLog(std::int64_t offset, unsigned length)
{
    auto s = S(LOGSTREAM);
    if (!s || offset < 0) return {};
    const std::int64_t size = s->GetLength();
    if (offset >= size) return {};
    // Clamps the request to what is left: with 100 bytes stored, offset 90 and length 50 give 10
    // bytes. The offset check above keeps the difference positive.
    const std::uint64_t n = std::min<std::uint64_t>(length, std::uint64_t(size - offset));
    std::string out(n, '\0');
    if (!_ReadAt(*s, std::uint64_t(offset), out.data(), n)) return {};
    return out;
}

std::int64_t ZelkFile_V7::GetLogSize()
{
    auto s = S(LOGSTREAM);
    return s ? s->GetLength() : 0;
}

// ---- sound velocity profile ----

void ZelkFile_V7::WriteSoundVelocityProfile(const ZqmFile::SoundVelocityProfile& profile)
{
    // Checked before the stream is touched, because the reader takes the text size from the stored
    // length and not from the stream's size.
    if (profile.length != profile.text.size())
        throw std::runtime_error("File length in ZqmFile::SoundVelocityProfile isn't the same as the string length");
    auto s = S(SOUND_VELOCITY_PROFILE_STREAM);
    if (!s) throw std::runtime_error("Could not write Sound Velocity Profile: No data stream");
    if (IsReadOnly()) throw std::runtime_error("Could not write Sound Velocity Profile: file is opened read-only");
    const std::uint32_t header[2] = {profile.version, profile.length};
    s->Seek(0, 0);
    s->Write(header, 0, sizeof(header));
    // The stream isn't shortened, so a shorter profile leaves older bytes behind it. The reader
    // stops after the stored length and never returns them.
    s->WriteAll(profile.text.data(), profile.text.size());
    s->Flush();
}

std::unique_ptr<ZqmFile::SoundVelocityProfile> ZelkFile_V7::ReadSoundVelocityProfile()
{
    auto s = S(SOUND_VELOCITY_PROFILE_STREAM);
    if (!s) return nullptr;
    const std::int64_t length = s->GetLength();
    // A missing or empty stream means no profile and gives null; a stream that holds too few bytes
    // throws instead.
    if (length <= 0) return nullptr;
    std::uint32_t header[2] = {};
    if (length < 8 || !_ReadAt(*s, 0, header, sizeof(header)))
        throw std::runtime_error("SVP stream doesn't contain full packet");
    // Done before the resize, so a damaged length can't ask for more memory than the stream holds.
    // The sum is made in 64 bits and can't wrap.
    if (std::uint64_t(length) < 8 + std::uint64_t(header[1]))
        throw std::runtime_error("SVP stream doesn't contain full packet");
    auto out = std::make_unique<ZqmFile::SoundVelocityProfile>();
    out->version = header[0];
    out->length = header[1];
    out->text.resize(header[1]);
    // Continues at byte 8, relying on the stream position being just behind the header after
    // _ReadAt.
    if (!s->ReadExact(out->text.data(), header[1])) throw std::runtime_error("SVP stream doesn't contain full packet");
    return out;
}

// ---- Applanix information ----

std::unique_ptr<IZelkFile::ApplanixInfo> ZelkFile_V7::GetApplanixInfo()
{
    // Hands out a copy of the held information, so the caller's changes don't reach this object.
    // The stream isn't read here.
    return m_applanixInfo ? std::make_unique<ApplanixInfo>(*m_applanixInfo) : nullptr;
}

void ZelkFile_V7::WriteApplanixInfo(const ApplanixInfo& info)
{
    auto s = S(APPLANIXINFOSTREAM);
    if (!s) return;
    // A missing stream returns quietly above, so this exception comes only when there is a stream
    // to write to.
    if (IsReadOnly()) throw std::logic_error("Recording file is opened read-only");
    s->Seek(0, 0);
    s->Write(info.GetData(), 0, std::int32_t(info.GetSize()));
    s->Flush();
}

// ---- system components ----

void ZelkFile_V7::WriteSystemComponentsInfo(const SystemComponentsInfo& info)
{
    auto s = S(SYSTEM_COMPONENTS_INFO_STREAM);
    if (!s) throw std::runtime_error("Could not write System Components Info: No data stream");
    if (IsReadOnly()) throw std::runtime_error("Could not write System Components Info: file is opened read-only");
    // One block, written in one piece.
    std::vector<std::uint8_t> block(sizeof(ComponentsHeader));
    ComponentsHeader h;
    h.count = std::uint32_t(info.GetCount());
    std::memcpy(block.data(), &h, sizeof(h));
    // Builds header and entries in memory first, so the stream receives a single block. The order
    // name, then text must match ReadSystemComponentsInfo.
    for (const auto& [name, text] : info.GetEntries()) {
        ComponentEntry e;
        e.nameLength = std::uint32_t(name.size());
        e.textLength = std::uint32_t(text.size());
        const auto* eb = reinterpret_cast<const std::uint8_t*>(&e);
        block.insert(block.end(), eb, eb + sizeof(e));
        block.insert(block.end(), name.begin(), name.end());
        block.insert(block.end(), text.begin(), text.end());
    }
    s->Seek(0, 0);
    s->WriteAll(block.data(), block.size());
    s->Flush();
}

std::unique_ptr<SystemComponentsInfo> ZelkFile_V7::ReadSystemComponentsInfo()
{
    auto s = S(SYSTEM_COMPONENTS_INFO_STREAM);
    if (!s) return nullptr;
    const std::int64_t length = s->GetLength();
    if (length <= 0) return nullptr;
    ComponentsHeader h;
    if (length < std::int64_t(sizeof(h)) || !_ReadAt(*s, 0, &h, sizeof(h)))
        throw std::runtime_error("System components info stream doesn't contain a complete header");
    auto out = std::make_unique<SystemComponentsInfo>();
    std::uint64_t at = sizeof(h);
    const std::uint64_t end = std::uint64_t(length);
    const char* incomplete = "System components info stream is incomplete, missing a component";
    for (std::uint32_t i = 0; i < h.count; ++i) {
        ComponentEntry e;
        // Here at never exceeds end, because it advances only after a check that the bytes exist.
        // The unsigned difference therefore can't wrap.
        if (end - at < sizeof(e) || !_ReadAt(*s, at, &e, sizeof(e))) throw std::runtime_error(incomplete);
        at += sizeof(e);
        // The cast makes the sum 64-bit; in 32 bits, lengths 4294967295 and 1 would add up to 0
        // and pass. Checking first also bounds the two allocations below.
        if (end - at < std::uint64_t(e.nameLength) + e.textLength) throw std::runtime_error(incomplete);
        std::string name(e.nameLength, '\0'), text(e.textLength, '\0');
        if (!s->ReadExact(name.data(), name.size()) || !s->ReadExact(text.data(), text.size()))
            throw std::runtime_error(incomplete);
        // ReadExact moves the stream but not this counter, so both lengths are added by hand to
        // find the next entry header.
        at += std::uint64_t(e.nameLength) + e.textLength;
        out->AddByName(name, text);
    }
    return out;
}
