/*
 * Frames and checks binary messages at the front of the inherited buffer, and builds a position
 * record from the one message type it supports. FindPacketStart locates a sync pattern; the other
 * methods expect that pattern at the very front. BufferContainsNextPacket must confirm the whole
 * message before CheckPacket verifies its CRC, and GetPacketType must accept it before
 * ParsePosition reads the body. _MessageLength is the common basis for the completeness test, the
 * CRC and the removal.
 */
#include "navigation/SpanDataParserUtil.h"

#include "navigation/records/RecordBytes.h"
#include "navigation/records/SpanPosition.h"

#include <log4cpp/Category.hh>

#include <array>
#include <cstring>

namespace {

log4cpp::Category& s_spanDataParserUtilLog = log4cpp::Category::getInstance("SpanDataParserUtil");

const std::uint8_t kLongSync[3] = {0xAA, 0x44, 0x12};
const std::uint8_t kShortSync[3] = {0xAA, 0x44, 0x13};
constexpr std::size_t kSyncSize = 3;
constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kLongHeaderMinimum = 30;

// Each entry is the CRC effect of one byte value, found by eight shift steps, so that Crc32 can
// handle a byte per lookup.
std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace

std::uint32_t SpanDataParserUtil::Crc32(const std::uint8_t* bytes, std::size_t length) {
    // Built once on first use; C++ makes this initialisation thread-safe.
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

bool SpanDataParserUtil::_IsLongHeader() const { return _Size() >= kSyncSize && std::memcmp(_Data(), kLongSync, kSyncSize) == 0; }

bool SpanDataParserUtil::_IsShortHeader() const {
    return _Size() >= kSyncSize && std::memcmp(_Data(), kShortSync, kSyncSize) == 0;
}

// A long header states its own length in byte 3 and the body length at offset 8; with 28 and 104
// the message has 28 + 104 + 4 = 136 bytes. A short header has a fixed size and keeps the body
// length in byte 3, so 88 gives 88 + 12 + 4 = 104.
std::size_t SpanDataParserUtil::_MessageLength() const {
    if (_IsLongHeader() && _Size() >= kLongHeaderMinimum)
        return std::size_t(_Data()[3]) + RecordBytes::Read<std::uint16_t>(_Data(), 8) + kCrcSize;
    if (_IsShortHeader() && _Size() >= kShortHeaderSize) return std::size_t(_Data()[3]) + kShortHeaderSize + kCrcSize;
    return 0;
}

bool SpanDataParserUtil::_CrcMatches() const {
    const std::size_t length = _MessageLength();
    // Rejects the length 0 of an unreadable header and a message not fully received, which keeps
    // the reads below inside the buffer.
    if (length < kCrcSize + kSyncSize || length > _Size()) return false;
    const std::size_t covered = length - kCrcSize;
    return Crc32(_Data(), covered) == RecordBytes::Read<std::uint32_t>(_Data(), covered);
}

std::int64_t SpanDataParserUtil::FindPacketStart() {
    const std::int64_t longStart = _Find(reinterpret_cast<const char*>(kLongSync), kSyncSize);
    const std::int64_t shortStart = _Find(reinterpret_cast<const char*>(kShortSync), kSyncSize);
    // A negative index means not found, so it has to be sorted out before taking the minimum.
    if (longStart < 0) return shortStart;
    if (shortStart < 0) return longStart;
    return std::min(longStart, shortStart);
}

std::size_t SpanDataParserUtil::DropPacketStart() {
    // A message whose CRC checks is skipped whole, so that nothing inside it is taken for a sync pattern.
    if (_CrcMatches()) return _Remove(_MessageLength());
    // Removing the pattern makes the next search move on instead of finding the same start again.
    _Remove(kSyncSize);
    return kSyncSize;
}

// Counts the bytes at the end that may begin a pattern split between two reads: 2 for a tail of AA
// 44, 1 for AA. Both patterns share these two bytes, so one test serves both.
std::size_t SpanDataParserUtil::_PartialStartLength() const {
    const std::size_t size = _Size();
    if (size >= 2 && _Data()[size - 2] == 0xAA && _Data()[size - 1] == 0x44) return 2;
    if (size >= 1 && _Data()[size - 1] == 0xAA) return 1;
    return 0;
}

bool SpanDataParserUtil::BufferContainsNextPacket() {
    if (_IsLongHeader()) {
        if (_Size() >= kLongHeaderMinimum) return _Size() >= _MessageLength();
        s_spanDataParserUtilLog.info("Buffer not big enough for StandardBMessageHeader. Buffer size: %zu", _Size());
        return false;
    }
    if (_IsShortHeader()) {
        if (_Size() >= kShortHeaderSize) return _Size() >= _MessageLength();
        s_spanDataParserUtilLog.info("Buffer not big enough for ShortBMessageHeader. Buffer size: %zu", _Size());
        return false;
    }
    s_spanDataParserUtilLog.warn("Couldn't find sync pattern. This should definitely not be happening at this point. Retuning false "
               "from SpandDataParser::BufferContainsNextPacket");
    return false;
}

bool SpanDataParserUtil::CheckPacket() {
    if (_CrcMatches()) return true;
    // The log line computes the CRC over the full stated length, so the message must already be
    // complete in the buffer.
    const std::size_t length = _MessageLength();
    if (length >= kCrcSize)
        s_spanDataParserUtilLog.error("CRC mismatch in message %u: computed %08x, received %08x",
                    unsigned(RecordBytes::Read<std::uint16_t>(_Data(), 4)), Crc32(_Data(), length - kCrcSize),
                    RecordBytes::Read<std::uint32_t>(_Data(), length - kCrcSize));
    return false;
}

bool SpanDataParserUtil::IsPacketReady() { return true; }

int SpanDataParserUtil::GetPacketType() {
    const std::uint16_t id = RecordBytes::Read<std::uint16_t>(_Data(), 4);
    // The length test matters because ParsePosition reads the body without checking it; a
    // long-header message with the same id is refused, as its body starts elsewhere.
    if (id == kInsPvaShortId && _IsShortHeader() && _Data()[3] >= kInsPvaBodySize) return PositionDataParsing::IPosPacket::Position;
    s_spanDataParserUtilLog.warn("Get unknown MessageId: %u", unsigned(id));
    return -1;
}

std::shared_ptr<IPosData> SpanDataParserUtil::ParsePosition() {
    // Built before the removal, since both pointers aim into the buffer.
    auto record = std::make_shared<SpanPosition>(_Data(), _Data() + kShortHeaderSize);
    _Remove(_MessageLength());
    return record;
}

// GetPacketType yields only Position or -1, so there is nothing to parse here or in ParseNmea.
std::unique_ptr<ProviderSpecificPositionData> SpanDataParserUtil::ParseProviderData() { return {}; }

std::unique_ptr<NmeaGGA> SpanDataParserUtil::ParseNmea() { return {}; }
