/*
 * Builds, reads and converts the fixed 14-byte telegram. The struct has no padding, so its memory
 * is the message itself and the ways to and from bytes are plain copies. An outgoing telegram
 * starts from a command id, which picks mnemonic and direction from a table, and gets its number
 * through SetData; the Rotator functions map such numbers to degrees and back.
 */
#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

struct CommandRow {
    const char* mnemonic;
    char direction;
};

// Command ids 1..14.
const CommandRow kCommands[14] = {
    {"MST", 'W'}, {"MMF", 'W'}, {"MMB", 'W'}, {"MSP", 'W'}, {"MRS", 'R'}, {"MBS", 'W'}, {"MBR", 'W'},
    {"MRK", 'R'}, {"MBP", 'W'}, {"MRP", 'R'}, {"MML", 'W'}, {"MRL", 'R'}, {"GST", 'W'}, {"MFR", 'W'},
};

}  // namespace

TelegramStruct::TelegramStruct(int commandId, char startChar, char addressChar)
{
    if (commandId < 1 || commandId > 14)
        throw std::runtime_error("A case is missing when constructing Telegram Command");
    start = startChar;
    address = std::isalpha(static_cast<unsigned char>(addressChar)) ? addressChar : 'A';
    // The three letters fill the field, so no closing zero is copied.
    std::memcpy(mnemonic, kCommands[commandId - 1].mnemonic, 3);
    direction = kCommands[commandId - 1].direction;
}

TelegramStruct TelegramStruct::FromBytes(const char* bytes)
{
    TelegramStruct t;
    std::memcpy(static_cast<void*>(&t), bytes, kSize);
    return t;
}

TelegramStruct::Bytes TelegramStruct::ToBytes() const
{
    Bytes b;
    std::memcpy(b.data(), static_cast<const void*>(this), kSize);
    return b;
}

std::string TelegramStruct::ToString() const { return std::string(reinterpret_cast<const char*>(this), kSize); }

void TelegramStruct::SetData(long long value)
{
    std::string text = std::to_string(value);
    // 42 becomes "000042".
    if (text.size() < 6) text.insert(0, 6 - text.size(), '0');
    std::memcpy(data, text.data(), 6);
}

bool TelegramStruct::DataIsDigits() const
{
    for (char c : data)
        if (c < '0' || c > '9') return false;
    return true;
}

namespace Rotator {

// 500000 counts give 0 degrees and 596000 give -90: the count grows as the angle falls.
double CountsToDegrees(long counts) { return double(counts - kZeroCounts) * kDegreesPerCount; }

long DegreesToCounts(double degrees) { return std::lround(degrees / kDegreesPerCount + double(kZeroCounts)); }

long TelegramCounts(const TelegramStruct& telegram)
{
    // The data field has no closing zero; read in place, strtol could run on into the direction.
    char text[7];
    std::memcpy(text, telegram.data, 6);
    text[6] = 0;
    return std::strtol(text, nullptr, 10);
}

}  // namespace Rotator
