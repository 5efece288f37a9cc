#pragma once
// Splits the byte streams of a head's data links into checked packets and decodes their
// payloads into scan records. Works in place on the caller's buffer; no locks (one owner thread).

#include "protocol/SonarPacketHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace log4cpp {
class Category;
}
class BathyPoints;
class SonarScan;
class SideScan;
class SnippetScan;
struct PingHeader;

class SonarPacketDecoder {
public:
    SonarPacketDecoder();

    // Lowest offset of the little-endian preamble in [0, count-4]; -1 when none or count < 24.
    static int FindPreamble(const uint8_t* bytes, size_t count);
    // Type <= 5, size <= 1050816, 1 <= version <= 4; size at least 24 and at least the fixed part
    // of the stream (minSize). Logs the corrupt-header error otherwise.
    bool CheckHeader(const SonarPacketHeader& header, uint32_t minSize = sonar_protocol::kHeaderSize) const;
    // CRC-32 of bytes 24 .. size-1 equals the header's crc; logs the CRC error otherwise.
    bool CheckCrc(const uint8_t* packet) const;
    // The CRC-32 (zlib's) of bytes 24 .. size-1, by carry-less multiplication where the processor
    // has it; 0 for size <= 24.
    static uint32_t PayloadCrc(const uint8_t* packet, size_t size);

    // Stream splitters: append the records of every complete packet in [bytes, bytes+count) to out,
    // set consumed to the leading bytes the caller must remove, and return out. What stays begins
    // at the preamble of an incomplete packet (or is the last three bytes of a view without one).
    std::vector<std::shared_ptr<BathyPoints>>& SplitBathy(std::vector<std::shared_ptr<BathyPoints>>& out,
                                                           const uint8_t* bytes, size_t count, size_t& consumed);
    std::vector<std::shared_ptr<SonarScan>>& SplitWaterColumn(std::vector<std::shared_ptr<SonarScan>>& out,
                                                               const uint8_t* bytes, size_t count, size_t& consumed);
    std::vector<std::shared_ptr<SideScan>>& SplitSideScan(std::vector<std::shared_ptr<SideScan>>& out,
                                                           const uint8_t* bytes, size_t count, size_t& consumed);
    std::vector<std::shared_ptr<SnippetScan>>& SplitSnippets(std::vector<std::shared_ptr<SnippetScan>>& out,
                                                              const uint8_t* bytes, size_t count, size_t& consumed);

    // Payload decoders: packet points at a complete, CRC-checked packet with `available` bytes from
    // its start. Return the packet size when decoded or dropped by rule (out may stay empty), -1 when unusable.
    int DecodeBathy(const uint8_t* packet, size_t available, std::shared_ptr<BathyPoints>& out);
    int DecodeWaterColumn(const uint8_t* packet, size_t available, std::shared_ptr<SonarScan>& out);
    int DecodeSideScan(const uint8_t* packet, size_t available, std::shared_ptr<SideScan>& out);
    int DecodeSnippets(const uint8_t* packet, size_t available, std::shared_ptr<SnippetScan>& out);

    // Bytes per sample on the wire.
    static int SampleSize(int format);
    // Bytes per sample as the decoded record holds them: format 35 (complex I/Q on the wire) is
    // stored as 2-byte magnitudes in water-column and snippet records, and stays 4-byte I/Q in
    // sidescan records. packetType is the wire type (1, 2, 4, 5).
    static int StoredSampleSize(uint32_t packetType, int format);

    void Reset();
    void SetOrientation(float a, float b, float c);
    void SetCompensationFlag(bool on) { m_compensation = on; }
    float GetSoundVelocity() const { return m_soundVelocity; }

    // Checks shared by the decoders.
    bool ValidateBathyHeader(const uint8_t* packet) const;
    bool ValidateScanHeader(const PingHeader& header, int sampleLimit) const;
    bool CheckTimeStamp(double pingTime) const;
    bool AcceptPingNumber(uint32_t pingNumber, int headIndex, uint32_t current, uint8_t lastHeadIndex,
                          const char* streamName) const;
    // Zeroes beams whose window start is -1 or at or before -count (no sample of the window
    // remains) and sets their start to 0; false when a transpose fails.
    bool RepairSnippets(std::vector<uint8_t>& samples, std::vector<uint16_t>& windowStart, int beams, int count,
                        int elementSize);
    // Shifts beams with -count < start < 0 so they begin at 0; always succeeds.
    bool ShiftNegativeSnippetStarts(std::vector<uint8_t>& samples, std::vector<uint16_t>& windowStart, int beams,
                                    int count, int elementSize);

    static log4cpp::Category& s_log;

private:
    enum class Stream { Bathy, WaterColumn, SideScan, Snippets };

    template <typename Record>
    std::vector<std::shared_ptr<Record>>& _Split(Stream stream, std::vector<std::shared_ptr<Record>>& out,
                                                 const uint8_t* bytes, size_t count, size_t& consumed);
    int _Decode(Stream stream, const uint8_t* packet, size_t available, std::shared_ptr<BathyPoints>& out);
    int _Decode(Stream stream, const uint8_t* packet, size_t available, std::shared_ptr<SonarScan>& out);
    int _Decode(Stream stream, const uint8_t* packet, size_t available, std::shared_ptr<SideScan>& out);
    int _Decode(Stream stream, const uint8_t* packet, size_t available, std::shared_ptr<SnippetScan>& out);
    // Transposes a rows x cols matrix of elementSize-byte elements in place through the work buffer.
    bool _Transpose(std::vector<uint8_t>& samples, int rows, int cols, int elementSize);

    float m_soundVelocity = 1500.0f;
    uint32_t m_currentBathyPing = 0;
    uint32_t m_currentWaterColumnPing = 0;
    uint32_t m_currentSideScanPing = 0;
    uint32_t m_currentSnippetPing = 0;
    uint8_t m_bathyHeadIndex = 0;
    uint8_t m_waterColumnHeadIndex = 0;
    uint8_t m_sideScanHeadIndex = 0;
    uint8_t m_snippetHeadIndex = 0;
    float m_orientation[3] = {0.0f, 0.0f, 0.0f};
    bool m_compensation = false;
    std::vector<uint8_t> m_work8;
    // Per stream: garbage dropped in front of a packet that was still incomplete.
    size_t m_skippedBefore[4] = {0, 0, 0, 0};
};
