// The strict IPv4 reader: four decimal parts of 0 to 255 once the blanks are dropped.
#include "CustomControls/Ipv4Address.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseIPv4Address, ReadsFourDecimalPartsOnly)
{
    const struct {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = {
        {"192.168.1.10", true, 0xC0A8010A},
        {"192.168.1  .10 ", true, 0xC0A8010A},   // a mask's blanks
        {"192.168.053.100", true, 0xC0A83564},   // leading zeros are decimal, not octal
        {"000.000.000.000", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"   .   .   .   ", false, 0},
        {"...", false, 0},
        {"", false, 0},
        {"1.2.3", false, 0},                      // QHostAddress: 1.2.0.3
        {"1.2.3.4.5", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.-4", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"1..3.4", false, 0},
        {"1.2.3.4.", false, 0},
        {"a.b.c.d", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t address = 0x12345678;
        EXPECT_EQ(ParseIPv4Address(QString::fromLatin1(c.text), &address), c.ok) << c.text;
        EXPECT_EQ(address, c.ok ? c.address : 0x12345678u) << c.text;
    }
}

}  // namespace
