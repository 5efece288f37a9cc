#include "navigation/ApplanixFrame.h"

namespace ApplanixFrame {

std::uint16_t Sum16(const std::uint8_t* frame, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) sum += std::uint32_t(frame[i]) | (std::uint32_t(frame[i + 1]) << 8);
    return static_cast<std::uint16_t>(sum);
}

void WriteChecksum(std::uint8_t* frame, std::size_t length) {
    if (length < 4) return;
    frame[length - 4] = 0;
    frame[length - 3] = 0;
    const std::uint16_t checksum = static_cast<std::uint16_t>(0x10000u - Sum16(frame, length));
    frame[length - 4] = static_cast<std::uint8_t>(checksum & 0xff);
    frame[length - 3] = static_cast<std::uint8_t>(checksum >> 8);
}

}  // namespace ApplanixFrame
