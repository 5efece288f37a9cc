#include "Engine/ConnectionStatus.h"

#include <gtest/gtest.h>

TEST(ConnectionStatusTest, DefaultsAndFirmwareChecks) {
    ConnectionStatus s;
    for (const SocketState* l : {&s.control, &s.waterColumn, &s.snippets, &s.bathymetry, &s.sidescan}) {
        EXPECT_EQ(l->state, SocketState::None);
        EXPECT_EQ(l->event, SocketState::None);
        EXPECT_TRUE(l->errorText.isEmpty());
    }
    EXPECT_FALSE(s.FirmwareCompatible());

    struct Case { const char* expected; const char* actual; bool pass; };
    for (Case c : {Case{"2.1", "fw 2.1.7", true}, Case{"", "anything", true}, Case{"v2", "V2.0", false},
                   Case{"3.0", "2.9", false}}) {
        FirmwareCheck f{c.expected, c.actual};
        EXPECT_EQ(f.Passes(), c.pass) << c.expected << " in " << c.actual;
    }
    s.dspFirmware.reset(new FirmwareCheck{"1", "1.0"});
    EXPECT_FALSE(s.FirmwareCompatible());
    s.fpgaFirmware.reset(new FirmwareCheck{"7", "7.2"});
    EXPECT_TRUE(s.FirmwareCompatible());
    SonarLogReport r;
    EXPECT_TRUE(r.pending);
    EXPECT_FALSE(r.failed);
}
