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

// An address field, set from code, typed and left: never a blank inside or beside a part; what it
// holds while typed is only what can grow into an address.
TEST(IPv4Field, ReadsWithoutBlanksSetTypedAndLeft)
{
    QLineEdit edit;
    SetIPv4Field(&edit);
    EXPECT_EQ(edit.inputMask(), "");
    EXPECT_EQ(edit.displayText(), "");
    const struct {
        const char* address;
        const char* shown;
    } set[] = {{"192.168.53.100", "192.168.53.100"}, {"1.2.3.4", "1.2.3.4"},
               {"10.0.0.1", "10.0.0.1"},             {"255.255.255.255", "255.255.255.255"},
               {"192.168. 53.100", "192.168.53.100"}, {"192.168.053.100", "192.168.53.100"},
               {"1.2.3", "1.2.3"},                    {"", ""}};
    for (const auto& c : set) {
        SetIPv4Text(&edit, c.address);
        EXPECT_EQ(edit.displayText(), c.shown) << c.address;
        EXPECT_EQ(edit.text(), c.shown) << c.address;
    }
    const struct {
        const char* typed;
        const char* whileTyped;  // before the field is left
        const char* left;        // after
    } typed[] = {
        {"192.168.53.100", "192.168.53.100", "192.168.53.100"},
        {"192168053100", "192.168.053.100", "192.168.53.100"},  // a fourth digit starts a part
        {"10.0.0.1", "10.0.0.1", "10.0.0.1"},
        {"1.2.3", "1.2.3", "1.2.3"},                            // unfinished: stays as typed
        {"192. 168.x1.-2.3", "192.168.1.23", "192.168.1.23"},  // blanks and letters refused
        {"256.1.1.1", "256.1.1.1", "256.1.1.1"},               // stands, for the parser to refuse
        {"1..2...3.4.5", "1.2.3.45", "1.2.3.45"},              // no empty or fifth part
        {"1.2.3.2551", "1.2.3.255", "1.2.3.255"},
    };
    for (const auto& c : typed) {
        edit.clear();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.displayText(), c.whileTyped) << c.typed;
        emit edit.editingFinished();
        EXPECT_EQ(edit.displayText(), c.left) << c.typed;
    }
}
