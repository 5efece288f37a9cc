// The strict IPv4 reader: four decimal parts of 0 to 255 once the blanks are dropped.
#include "CustomControls/Ipv4Address.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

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

// An address in the masked field, set from code or typed and left: each part's digits together,
// no blank between a part's digits and its dot; the text reads without blanks.
TEST(IPv4Field, KeepsEachPartsDigitsTogether)
{
    QLineEdit edit;
    SetIPv4InputMask(&edit);
    EXPECT_EQ(edit.inputMask(), "000.000.000.000");
    EXPECT_EQ(edit.displayText(), "   .   .   .   ");
    const struct {
        const char* address;
        const char* shown;
    } set[] = {{"192.168.53.100", "192.168. 53.100"}, {"1.2.3.4", "  1.  2.  3.  4"},
               {"10.0.0.1", " 10.  0.  0.  1"}, {"255.255.255.255", "255.255.255.255"}};
    for (const auto& c : set) {
        SetIPv4Text(&edit, c.address);
        EXPECT_EQ(edit.displayText(), c.shown) << c.address;
        EXPECT_EQ(edit.text(), c.address) << c.address;
        uint32_t address = 0;
        EXPECT_TRUE(ParseIPv4Address(edit.text(), &address)) << c.address;
    }
    // Typed as a user types it: the parts close up once the field is left; an unfinished
    // address stays as typed.
    for (const auto& [typed, shown] : {std::make_pair("192.168.53.100", "192.168. 53.100"),
                                       std::make_pair("1.2.3", "1  .2  .3  .   ")}) {
        edit.clear();
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, typed);
        emit edit.editingFinished();
        EXPECT_EQ(edit.displayText(), shown) << typed;
    }
}
