#pragma once
// A tag on one ping of a recording (the 4156-byte record of the TAGINFO stream) and the
// interface through which tags travel between the GUI, the recorder and played recordings.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

class TagInfo {
public:
    static constexpr std::size_t kSize = 4156;
    static constexpr std::size_t kIdOffset = 8;
    static constexpr std::size_t kIdSize = 16;
    static constexpr std::size_t kDescriptionOffset = 28;
    static constexpr std::size_t kDescriptionSize = 2048;
    static constexpr std::size_t kTimeOffset = 2108;
    static constexpr std::size_t kDurationOffset = 2116;

    using Identifier = std::array<std::uint8_t, kIdSize>;

    // All zero bytes, identifier included.
    TagInfo();
    // From stored bytes (kSize of them).
    explicit TagInfo(const std::uint8_t* bytes);
    // A new tag: zero bytes and a fresh random identifier (GUID layout).
    static TagInfo CreateNew();
    static Identifier CreateIdentifier();

    const std::uint8_t* GetData() const { return m_bytes.data(); }
    std::uint8_t* GetData() { return m_bytes.data(); }

    std::int64_t GetPingNumber() const;
    void SetPingNumber(std::int64_t ping);
    Identifier GetIdentifier() const;
    void SetIdentifier(const Identifier& id);
    bool SameIdentifier(const TagInfo& other) const;
    // UTF-8 text up to the first zero byte.
    std::string GetDescription() const;
    // Clears the field, then copies at most 2048 bytes of the text, ending at a whole UTF-8
    // character.
    void SetDescription(const std::string& utf8);
    double GetTime() const;
    void SetTime(double t);
    double GetDuration() const;
    void SetDuration(double seconds);

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};

using TAG_INFO = std::shared_ptr<TagInfo>;

struct TagPingOrder {
    bool operator()(const TAG_INFO& a, const TAG_INFO& b) const { return a->GetPingNumber() < b->GetPingNumber(); }
};
// Ordered by ping number; a second tag of one ping is not inserted.
using TagInfoSet = std::set<TAG_INFO, TagPingOrder>;

// Time of a ping (s since 1970) and its ping number.
using ZELK_PING_TIME = std::pair<double, std::uint64_t>;

class ITagRecorder {
public:
    virtual ~ITagRecorder() = default;
    virtual void TagScan(TAG_INFO tag) = 0;
    virtual void ModifyTag(TAG_INFO tag) = 0;
    // False when there is no such tag or the file refused the change.
    virtual bool DeleteTag(TAG_INFO tag) = 0;
    virtual ZELK_PING_TIME GetCurrentPingTime() = 0;
    virtual TagInfoSet GetAllTags() = 0;
};
