// The band-mode arithmetic of the transmitter panel and the pulses the sub-facades send for it.

#include "facade/api/BandMode.h"
#include "facade/api/TXVeduru.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zelk_gui_facade;

namespace {
// Matched as text inside the captured log. The missing bandwidth and the missing sweep time are
// reported in different words, so each can be counted on its own.
const char* kNoBandwidth = "Unknown band mode, don't know the bandWidth";
const char* kNoSweepTime = "Unknown band mode, don't know the sweep time";
}  // namespace

// The expected resolutions, in cm, fit 75 / max(bandwidth, 1000 / sweep time) with kHz and us: 75
// / 80 = 0.9375, and CW with 300 us gives 75 / 3.333 = 22.5. In the last row 1000 / 100 = 10 kHz
// wins over 1 kHz, hence 7.5.
TEST(BandMode, FromPulseFindsTheModeAndItsResolution)
{
    struct Case {
        double bandwidth, sweepTime;
        int type;
        double resolution;
    } cases[] = {
        {80, 200, BandMode::FMShortRange, 0.9375},
        {40, 500, BandMode::FMLongRange, 1.875},
        {20, 1600, BandMode::FMExtendedRange, 3.75},
        {0, 300, BandMode::CW, 22.5},
        {0, 200, BandMode::CW, 15.0},  // bandwidth 0 is CW before the sweep times are looked at
        {50, 250, BandMode::Custom, 1.5},
        {1, 100, BandMode::Custom, 7.5},  // 1 / sweep time is wider than 1 kHz
    };
    for (const Case& c : cases) {
        const BandMode m = BandMode::FromPulse(c.bandwidth, c.sweepTime);
        EXPECT_EQ(m.GetType(), c.type) << c.bandwidth << " kHz, " << c.sweepTime << " us";
        EXPECT_DOUBLE_EQ(m.GetResolution(), c.resolution) << c.bandwidth << " kHz, " << c.sweepTime << " us";
    }
}

TEST(BandMode, PulseOfAModeRoundsHalfAwayFromZero)
{
    LogCapture log("BandMode");
    EXPECT_EQ(BandMode::FromPulse(80, 200).Bandwidth(), 80.0);
    EXPECT_EQ(BandMode::FromPulse(80, 200).SweepTime(), 200.0);
    EXPECT_EQ(BandMode::FromPulse(0, 300).SweepTime(), 300.0);
    EXPECT_EQ(BandMode::FromPulse(0, 300).Bandwidth(), 0.0);
    // 1500 / (0.02 m) / 1000 = 75 kHz; 1.6 cm gives 46.875 kHz, rounded (not cut) to 47.
    EXPECT_EQ(BandMode(BandMode::FMLongRange, 1.0).Bandwidth(), 75.0);
    EXPECT_EQ(BandMode(BandMode::FMLongRange, 1.6).Bandwidth(), 47.0);
    // 0.06 cm is 0.8 us of CW pulse: rounded to 1.
    EXPECT_EQ(BandMode(BandMode::CW, 0.06).SweepTime(), 1.0);
    EXPECT_EQ(log.Count("Unknown band mode"), 0u);
}

TEST(BandMode, CustomAndUnknownModesHaveNoPulse)
{
    for (int type : {int(BandMode::Custom), 5, -1}) {
        // A new capture per type starts the counts at 0, so each 1 below belongs to this type
        // alone.
        LogCapture log("BandMode");
        // The custom mode comes from a real pulse, 50 kHz and 250 us, and still answers 0 to both
        // getters.
        const BandMode m = type == BandMode::Custom ? BandMode::FromPulse(50, 250) : BandMode(type, 1.0);
        EXPECT_EQ(m.Bandwidth(), 0.0);
        EXPECT_EQ(m.SweepTime(), 0.0);
        EXPECT_EQ(log.Count(kNoBandwidth), 1u) << type;
        EXPECT_EQ(log.Count(kNoSweepTime), 1u) << type;
    }
}

TEST(BandMode, RequestedResolutionIsLimitedToTheModesMaximum)
{
    // The FM maxima equal 0.075 cm per us of the mode's sweep time: 200 us gives 15, 500 gives
    // 37.5 and 1600 gives 120. Requests below the maximum, such as 100 of 120, stay as they are.
    struct Case {
        int type;
        double requested, stored, maximum;
    } cases[] = {
        {BandMode::FMShortRange, 20, 15, 15},   {BandMode::FMLongRange, 50, 37.5, 37.5},
        {BandMode::FMExtendedRange, 100, 100, 120}, {BandMode::CW, 50, 37.5, 37.5},
        {BandMode::Custom, 40, 37.5, 37.5},     {BandMode::FMShortRange, 1, 1, 15},
    };
    for (const Case& c : cases) {
        const BandMode m(c.type, c.requested);
        EXPECT_DOUBLE_EQ(m.GetResolution(), c.stored) << "type " << c.type;
        EXPECT_DOUBLE_EQ(m.MaxResolution(), c.maximum) << "type " << c.type;
    }
}

TEST(BandMode, Names)
{
    EXPECT_EQ(BandModeName(1), "FM Short range");
    EXPECT_EQ(BandModeName(2), "FM Long range");
    EXPECT_EQ(BandModeName(3), "FM Extended range");
    EXPECT_EQ(BandModeName(4), "CW");
    EXPECT_EQ(BandModeName(0), "Unknown");
    EXPECT_EQ(BandModeName(9), "Unknown");
}

TEST(BandModePulse, OnlyNamedModesGiveAPulseToSend)
{
    LogCapture bandLog("BandMode");
    LogCapture txLog("TXVeduru");
    const auto fm = TXVeduru::PulseForBandMode(BandMode(BandMode::FMLongRange, 1.0));
    // ASSERT ends the test here, since reading through an empty optional below would be undefined.
    ASSERT_TRUE(fm.has_value());
    EXPECT_EQ(fm->bandwidth, 75.0);
    EXPECT_EQ(fm->sweepTime, 500.0);
    const auto cw = TXVeduru::PulseForBandMode(BandMode(BandMode::CW, 22.5));
    ASSERT_TRUE(cw.has_value());
    // Bandwidth 0 is a valid answer for CW, so a rejected mode is told by the empty optional and
    // not by a zero. The sweep time is 22.5 / 0.075 = 300 us.
    EXPECT_EQ(cw->bandwidth, 0.0);
    EXPECT_EQ(cw->sweepTime, 300.0);
    // Read before the rejected modes run, because the capture goes on counting through the test.
    EXPECT_EQ(bandLog.Count("Unknown band mode"), 0u);

    // A custom mode would send bandwidth 0 and sweep time 0 to the head: nothing is sent.
    EXPECT_FALSE(TXVeduru::PulseForBandMode(BandMode::FromPulse(50, 250)).has_value());
    EXPECT_FALSE(TXVeduru::PulseForBandMode(BandMode(7, 1.0)).has_value());
    // Two rejected modes with one message each: the sweep time is asked for as well, although the
    // bandwidth has already come back as 0.
    EXPECT_EQ(bandLog.Count(kNoBandwidth), 2u);
    EXPECT_EQ(bandLog.Count(kNoSweepTime), 2u);
    // Nor for a named mode without a resolution (an infinite bandwidth).
    EXPECT_FALSE(TXVeduru::PulseForBandMode(BandMode(BandMode::FMShortRange, 0.0)).has_value());
    EXPECT_TRUE(txLog.Has("has no pulse"));
}

TEST(TXVeduruHelpers, TriggerModeAndApertureCode)
{
    // Pairs of ping mode and trigger mode. 0 and 5 lie outside the run 1 to 4 and get different
    // answers, 2 and 3, so there is no common default.
    const std::pair<int, int> trigger[] = {{1, 0}, {2, 2}, {3, 3}, {4, 4}, {0, 2}, {5, 3}};
    for (auto [ping, mode] : trigger)
        EXPECT_EQ(int(TXVeduru::TriggerModeForPingMode(ping)), mode) << "ping mode " << ping;
    EXPECT_EQ(TXVeduru::ApertureCode(64), 2);
    EXPECT_EQ(TXVeduru::ApertureCode(32), 1);
    EXPECT_EQ(TXVeduru::ApertureCode(0), 1);
}

TEST(TXVeduruHelpers, ControlEnablesFollowTheBandAvailability)
{
    using Map = std::map<int, bool>;
    const Map all{{0, true}, {1, true}, {2, true}, {3, true}};
    const Map none{{0, false}, {1, false}, {2, false}, {3, false}};
    const Map fmOnly{{0, false}, {1, false}, {2, true}, {3, false}};
    // Controls 1 and 7 go off with no band available and come back with band 2 alone; 5 stays off
    // then, and the other six are on in every row. An empty map gives the same as all false, so a
    // missing band counts as unavailable.
    struct Case {
        const char* name;
        Map availability;
        Map enables;
    } cases[] = {
        {"all bands", all,
         {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, true}, {8, true}}},
        {"no FM and no custom band", none,
         {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}, {7, false}, {8, true}}},
        {"one FM band", fmOnly,
         {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}, {7, true}, {8, true}}},
        {"nothing known yet", {},
         {{0, true}, {1, false}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}, {7, false}, {8, true}}},
    };
    // Whole maps are compared, so a missing or extra control fails just as a wrong flag does.
    for (const Case& c : cases)
        EXPECT_EQ(TXVeduru::ControlEnables(c.availability), c.enables) << c.name;
}
