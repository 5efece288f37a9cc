/*
 * Cuts a growing byte buffer into packets, with the framing left to the virtual operations of a
 * source. Extraction repeatedly searches for a start, discards the bytes before it, and then
 * parses or drops what is at the front, until no start is left or the last packet is incomplete.
 * m_head marks the front throughout, and the consumed bytes are erased once at the end.
 */
#include "navigation/PositionDataParserUtil.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {
log4cpp::Category& s_positionDataParserUtilLog = log4cpp::Category::getInstance("PositionDataParserUtil");
}  // namespace

using namespace PositionDataParsing;

PositionDataParserUtil::~PositionDataParserUtil() = default;

// The negative check must precede the cast to size_t, which would turn -1 into a huge length.
void PositionDataParserUtil::AddData(const char* data, int length) {
    if (length < 0) {
        s_positionDataParserUtilLog.warn("Tried to append an array of negative length to the buffer!");
        return;
    }
    if (length == 0 || data == nullptr) return;
    m_buffer.append(data, static_cast<std::size_t>(length));
}

// Only m_head moves, and never past the end: asking for 15 bytes with 10 left removes and returns
// 10.
std::size_t PositionDataParserUtil::_Remove(std::size_t n) {
    const std::size_t removed = std::min(n, _Size());
    m_head += removed;
    return removed;
}

// The result counts from the unread front, not from the start of m_buffer: with m_head at 100, a
// match at buffer byte 140 gives 40.
std::int64_t PositionDataParserUtil::_Find(const char* pattern, std::size_t length, std::size_t from) const {
    const std::string_view view(m_buffer.data() + m_head, _Size());
    const std::size_t p = view.find(std::string_view(pattern, length), from);
    return p == std::string_view::npos ? -1 : static_cast<std::int64_t>(p);
}

PositionDataParserUtil::PacketList PositionDataParserUtil::ExtractPackets() {
    PacketList packets;
    std::int64_t p = FindPacketStart();
    while (p >= 0) {
        _Remove(static_cast<std::size_t>(p));
        // Leaving the loop here keeps p at zero or above, so the trimming below is skipped and the
        // partial packet waits for the next chunk.
        if (!BufferContainsNextPacket()) {
            if (s_positionDataParserUtilLog.isInfoEnabled()) s_positionDataParserUtilLog.info("Not all of the packet has arrived. Buffer size: %zu", _Size());
            break;
        }
        try {
            _HandleFront(packets);
        } catch (const std::exception& e) {
            // A packet that cannot be handled is skipped like a corrupt one.
            s_positionDataParserUtilLog.error("Exception while parsing position data: %s", e.what());
            // At least one byte has to go, or the next search would find the same start again and
            // the loop would not end.
            if (DropPacketStart() == 0) _Remove(1);
        }
        p = FindPacketStart();
    }
    if (p < 0) {
        // No packet start left: the bytes hold no packet, except perhaps the beginning of a start.
        const std::size_t keep = std::min(_PartialStartLength(), _Size());
        // Keeps only the tail that could begin a start: with 50 bytes left and a partial length of
        // 1, 49 are removed.
        _Remove(_Size() - keep);
    }
    m_buffer.erase(0, m_head);
    m_head = 0;
    return packets;
}

void PositionDataParserUtil::_HandleFront(PacketList& packets) {
    if (!CheckPacket()) {
        s_positionDataParserUtilLog.error("Next packet didn't pass sanity check. Removing packet from buffer");
        const std::size_t n = DropPacketStart();
        if (s_positionDataParserUtilLog.isInfoEnabled()) s_positionDataParserUtilLog.info("Next packet is corrupt, removed %zu bytes from the top off the buffer", n);
    } else if (IsPacketReady()) {
        _ParseOne(packets);
    } else {
        // A packet that arrived whole but cannot be processed yet is dropped, not kept for a later
        // try, so it does not block those behind it.
        s_positionDataParserUtilLog.warn("Packet is not ready for processing");
        const std::size_t n = DropPacketStart();
        if (s_positionDataParserUtilLog.isInfoEnabled())
            s_positionDataParserUtilLog.info("Need more information to process the packet, dropping it:\n\t Removed %zu bytes from the top "
                       "off the buffer",
                       n);
    }
}

// A parse that returns null adds nothing to the list. It must still consume its bytes, because
// nothing is removed here after a parse.
void PositionDataParserUtil::_ParseOne(PacketList& packets) {
    const int type = GetPacketType();
    switch (type) {
    case IPosPacket::Position:
        if (auto record = ParsePosition()) packets.push_back(std::make_unique<SharedPosPacket<IPosData>>(std::move(record)));
        break;
    case IPosPacket::ProviderSpecific:
        if (auto record = ParseProviderData())
            packets.push_back(std::make_unique<UniquePosPacket<ProviderSpecificPositionData>>(std::move(record)));
        break;
    case IPosPacket::Nmea:
        if (auto gga = ParseNmea()) packets.push_back(std::make_unique<UniquePosPacket<NmeaGGA>>(std::move(gga)));
        break;
    case -1:
        DropPacketStart();
        break;
    default:
        DropPacketStart();
        s_positionDataParserUtilLog.error("Got packet of unknown type, type: %d This should definitely not happen", type);
        break;
    }
}
