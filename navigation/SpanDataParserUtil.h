#pragma once
// NovAtel SPAN binary messages (long header AA 44 12, short header AA 44 13, CRC-32 trailer):
// INSPVAS (id 508, short header) becomes a SpanPosition record; other messages are skipped.

#include "navigation/PositionDataParserUtil.h"

class SpanDataParserUtil : public PositionDataParserUtil {
public:
    static constexpr std::uint16_t kInsPvaShortId = 508;
    static constexpr std::size_t kShortHeaderSize = 12;
    static constexpr std::size_t kInsPvaBodySize = 88;  // the record keeps its first 84 bytes

    // NovAtel's CRC-32 (reflected polynomial 0xEDB88320, initial value 0, no final XOR).
    static std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length);

    std::unique_ptr<ProviderSpecificPositionData> ParseProviderData() override;
    std::unique_ptr<NmeaGGA> ParseNmea() override;
    std::size_t DropPacketStart() override;
    std::int64_t FindPacketStart() override;
    std::shared_ptr<IPosData> ParsePosition() override;
    int GetPacketType() override;
    bool BufferContainsNextPacket() override;
    bool CheckPacket() override;
    bool IsPacketReady() override;

protected:
    std::size_t _PartialStartLength() const override;

private:
    bool _IsLongHeader() const;
    bool _IsShortHeader() const;
    // Whole message with its CRC, 0 when the front holds no sync pattern or too little of the header.
    std::size_t _MessageLength() const;
    bool _CrcMatches() const;
};
