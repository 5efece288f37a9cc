#pragma once
// Status codes of a head's data streams and navigation links (packet type 13). A record is made
// zeroed; its sender sets the bytes it reports and names them in the packet's change mask.

#include <cstdint>
#include <cstring>

struct SonarStatus
{
    // Byte positions of the codes.
    enum Index : int {
        BathyPointStatus = 0,     // 0 None, 1 Normal, 2 Searching, 7 Broken
        BathyStream = 1,          // streams: 0 None, 1 Normal, 2 Waiting, 3 Timeout, 4 Disconnected
        WaterColumnStream = 2,
        SideScanStream = 3,
        SnippetStream = 4,
        NavigationData = 5,       // 0 None, 1 Normal, 2 Waiting, 3 Disconnected, 4 "Unboun port"
        NavigationDataSeen = 6,
        NavigationValue = 8,      // bytes 8 to 11: one 32-bit value
        NavigationConfigWarning = 12,
        NavigationConfigStatus = 13,  // 0 None ... 9 Connection closed
        RollCompensation = 14,
        PitchCompensation = 15,
        StatusNodeValue = 16,     // bytes 16 to 19: one 32-bit value kept by the status node
    };

    // Change-mask bits of the navigation parser's bytes.
    static constexpr uint64_t kNavigationDataBit = 0x10;
    static constexpr uint64_t kNavigationConfigWarningBit = 0x40;
    static constexpr uint64_t kNavigationConfigStatusBit = 0x80;

    uint8_t codes[20] = {};

    uint32_t GetValue32(int index) const
    {
        uint32_t v = 0;
        if (index >= 0 && index + 4 <= static_cast<int>(sizeof codes))
            std::memcpy(&v, codes + index, sizeof v);
        return v;
    }
    void SetValue32(int index, uint32_t v)
    {
        if (index >= 0 && index + 4 <= static_cast<int>(sizeof codes))
            std::memcpy(codes + index, &v, sizeof v);
    }
};
static_assert(sizeof(SonarStatus) == 20, "status record is 20 bytes");
