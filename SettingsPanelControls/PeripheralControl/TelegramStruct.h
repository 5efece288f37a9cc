#pragma once
// One 14-byte ASCII telegram of the pan rotator's TCP link, the same layout in both directions:
// start character, address, three-letter mnemonic, six data digits, direction (R/W), CR, LF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TelegramStruct {
    static constexpr std::size_t kSize = 14;
    using Bytes = std::array<std::uint8_t, kSize>;

    char start = '#';
    char address = 'A';
    char mnemonic[3] = {0, 0, 0};
    char data[6] = {'0', '0', '0', '0', '0', '0'};
    char direction = 0;
    char cr = '\r';
    char lf = '\n';

    TelegramStruct() = default;
    // The telegram of command id 1..14 with data "000000"; any other id throws std::runtime_error.
    // An address that is not a letter becomes 'A'.
    explicit TelegramStruct(int commandId, char startChar = '#', char addressChar = 'A');

    // The first 14 bytes of a reply; the caller guarantees that many.
    static TelegramStruct FromBytes(const char* bytes);
    Bytes ToBytes() const;
    std::string ToString() const;  // the 14 bytes as they travel

    // Prints the value in decimal, pads a text of at most five characters with '0' on the left to
    // six and keeps its first six characters (so 1000000 gives 100000 and -5 gives 0000-5).
    void SetData(long long value);
    std::string Data() const { return std::string(data, 6); }
    // True when the six data characters are all decimal digits.
    bool DataIsDigits() const;
};
static_assert(sizeof(TelegramStruct) == TelegramStruct::kSize, "the telegram has no padding");

namespace Rotator {

constexpr double kDegreesPerCount = -0.0009375;
constexpr long kZeroCounts = 500000;

// (counts - 500000) x -0.0009375.
double CountsToDegrees(long counts);
// degrees / -0.0009375 + 500000, to the nearest integer (halves away from zero).
long DegreesToCounts(double degrees);
// The six data characters read as a decimal integer (leading blanks and a sign allowed);
// characters that do not start a number give 0.
long TelegramCounts(const TelegramStruct& telegram);

}  // namespace Rotator
