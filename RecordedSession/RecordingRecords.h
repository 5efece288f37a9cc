#pragma once
// Records of the current recording file that are not ping records: index entries, segments,
// the sound velocity profile record. Little-endian, packed.

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
// One entry of an index stream: ping field (ping number in bits 0-28, head index in 29-30;
// 0 for navigation), record length, byte offset in the data stream, index time.
struct IndexEntry {
    std::uint32_t ping = 0;
    std::uint32_t length = 0;
    std::uint64_t offset = 0;
    double time = 0.0;
};

// One stretch of pings of one head recorded with one setup (record n uses setup record n).
struct SegmentInfo {
    std::int32_t absoluteStartScan = -1;
    std::int32_t absoluteStopScan = -1;
    std::int32_t absoluteStartBathy = -1;
    std::int32_t absoluteStopBathy = -1;
    std::int32_t absoluteStartSnippet = -1;
    std::int32_t absoluteStopSnippet = -1;
    double begin = 0.0;
    double end = 0.0;
    std::int32_t absoluteStartSideScan = -1;
    std::int32_t absoluteStopSideScan = -1;
    std::uint32_t reserved48 = 0;
    std::uint32_t privilege = 0;  // 1: secondary head
    std::uint8_t reserved[240] = {};
};
#pragma pack(pop)

static_assert(sizeof(IndexEntry) == 24, "index entry is 24 bytes");
static_assert(sizeof(SegmentInfo) == 296, "segment record is 296 bytes");
static_assert(offsetof(SegmentInfo, begin) == 24, "layout");
static_assert(offsetof(SegmentInfo, absoluteStartSideScan) == 40, "layout");
static_assert(offsetof(SegmentInfo, privilege) == 52, "layout");

namespace ZqmFile {
// Sound velocity profile as the recording stores it: u32 version, u32 length, the text.
struct SoundVelocityProfile {
    std::uint32_t version = 1;
    std::uint32_t length = 0;
    std::string text;

    SoundVelocityProfile() = default;
    SoundVelocityProfile(std::uint32_t v, std::string t)
        : version(v), length(std::uint32_t(t.size())), text(std::move(t)) {}
};
}  // namespace ZqmFile
