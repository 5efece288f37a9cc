#pragma once
// Byte-stream parsing shared by the position sources: received chunks go into one buffer and
// come out as parsed packets, resynchronising on corrupt or partial data. A source supplies
// the framing through the virtual operations; the packet considered is always the one at the
// front of the buffer. Nothing here throws to the caller.

#include "navigation/NmeaGGA.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PositionDataParsing {

class IPosPacket {
public:
    enum Type : int { Position = 1, ProviderSpecific = 3, Nmea = 4 };
    virtual ~IPosPacket() = default;
    virtual int GetType() const = 0;
};

// A position record (type 1).
template <typename T>
class SharedPosPacket : public IPosPacket {
public:
    explicit SharedPosPacket(std::shared_ptr<T> data) : m_data(std::move(data)) {}
    int GetType() const override { return Position; }
    const std::shared_ptr<T>& GetData() const { return m_data; }

private:
    std::shared_ptr<T> m_data;
};

template <typename T>
struct UniquePosPacketType;
template <>
struct UniquePosPacketType<ProviderSpecificPositionData> {
    static constexpr int kType = IPosPacket::ProviderSpecific;
};
template <>
struct UniquePosPacketType<NmeaGGA> {
    static constexpr int kType = IPosPacket::Nmea;
};

// An owned status record (type 3) or GGA sentence (type 4).
template <typename T>
class UniquePosPacket : public IPosPacket {
public:
    explicit UniquePosPacket(std::unique_ptr<T> data) : m_data(std::move(data)) {}
    int GetType() const override { return UniquePosPacketType<T>::kType; }
    const std::unique_ptr<T>& GetData() const { return m_data; }
    std::unique_ptr<T> TakeData() { return std::move(m_data); }

private:
    std::unique_ptr<T> m_data;
};

}  // namespace PositionDataParsing

class PositionDataParserUtil {
public:
    using PacketList = std::vector<std::unique_ptr<PositionDataParsing::IPosPacket>>;

    PositionDataParserUtil() = default;
    PositionDataParserUtil(const PositionDataParserUtil&) = delete;
    PositionDataParserUtil& operator=(const PositionDataParserUtil&) = delete;
    virtual ~PositionDataParserUtil();

    // Parse operations remove what they consume from the front of the buffer.
    virtual std::unique_ptr<ProviderSpecificPositionData> ParseProviderData() = 0;
    virtual std::unique_ptr<NmeaGGA> ParseNmea() = 0;
    // Removes the packet start so that the next search moves on; returns the bytes removed.
    virtual std::size_t DropPacketStart() = 0;
    // Position of the next packet start, -1 when there is none.
    virtual std::int64_t FindPacketStart() = 0;
    virtual std::shared_ptr<IPosData> ParsePosition() = 0;
    // 1 position, 3 provider-specific, 4 NMEA, -1 skip; anything else is an error.
    virtual int GetPacketType() = 0;
    virtual bool BufferContainsNextPacket() = 0;
    virtual bool CheckPacket() = 0;
    virtual bool IsPacketReady() = 0;

    // Appends received bytes; a negative length appends nothing.
    void AddData(const char* data, int length);
    // The packets complete in the buffer, in buffer order.
    PacketList ExtractPackets();

    // Bytes waiting in the buffer.
    std::size_t GetBufferSize() const { return m_buffer.size() - m_head; }

protected:
    // Unconsumed bytes, from the front of the buffer.
    const std::uint8_t* _Data() const { return reinterpret_cast<const std::uint8_t*>(m_buffer.data()) + m_head; }
    std::size_t _Size() const { return m_buffer.size() - m_head; }
    // Removes up to n bytes from the front; returns how many were removed.
    std::size_t _Remove(std::size_t n);
    // Position of the first occurrence of the pattern at or after from, -1 when none.
    std::int64_t _Find(const char* pattern, std::size_t length, std::size_t from = 0) const;
    // Number of bytes at the end of the buffer that may be the beginning of a packet start
    // completed by the next chunk; kept when no packet start is found.
    virtual std::size_t _PartialStartLength() const { return 0; }

private:
    // Checks, parses or drops the packet at the front of the buffer.
    void _HandleFront(PacketList& packets);
    void _ParseOne(PacketList& packets);

    // Consumed bytes stay in front of m_head until the end of ExtractPackets, so resynchronising
    // over a large buffer stays linear.
    std::string m_buffer;
    std::size_t m_head = 0;
};
