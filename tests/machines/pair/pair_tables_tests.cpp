// The pair geometry and the transmit split as tables, without heads.

#include "machines/PairGeometry.h"
#include "model/SonarTypeInfo.h"

#include <gtest/gtest.h>

namespace {

// Index -1 is the primary and 0 the first secondary. An opening is half the total plus half the
// overlap, as in (310 + 10) / 2 = 160. In the second row half an opening is 30, so the primary
// looks to 20 - 60 + 30 = -10. The third row is the first with both heads turned by 15.
TEST(PairGeometry, HeadDirectionsAndOpeningsOfAPair) {
    struct Case {
        double D, d, tilt, ov;
        double primary, secondary, opening;
    };
    const Case cases[] = {
        {310, 0, -37.5, 10, -37.5, 37.5, 160},
        {120, 0, -20, 0, -10, 10, 60},
        {310, 15, -37.5, 10, -22.5, 52.5, 160},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PairGeometry::HeadDirection(-1, 2, c.D, c.d, c.tilt, c.ov), c.primary) << c.D << " " << c.d;
        EXPECT_DOUBLE_EQ(PairGeometry::HeadDirection(0, 2, c.D, c.d, c.tilt, c.ov), c.secondary) << c.D << " " << c.d;
        EXPECT_DOUBLE_EQ(PairGeometry::HeadOpening(-1, 2, c.D, c.ov), c.opening);
        EXPECT_DOUBLE_EQ(PairGeometry::HeadOpening(0, 2, c.D, c.ov), c.opening);
    }
}

TEST(PairGeometry, HeadsBetweenTheOuterOnesOfThree) {
    // Three heads, D 300, no tilt: the middle head looks straight down with the full overlap.
    EXPECT_DOUBLE_EQ(PairGeometry::HeadTilt(-1, 3, 20), 20);
    // The tilt falls evenly from 20 at the primary to -20 at the last head, which leaves the
    // middle one at 0.
    EXPECT_DOUBLE_EQ(PairGeometry::HeadTilt(0, 3, 20), 0);
    EXPECT_DOUBLE_EQ(PairGeometry::HeadTilt(1, 3, 20), -20);
    EXPECT_DOUBLE_EQ(PairGeometry::HeadDirection(0, 3, 300, 0, 0, 10), 0);
    // The middle head overlaps on both sides, 300 / 3 + 10 = 110, and an outer one on a single
    // side, 100 + 5 = 105.
    EXPECT_DOUBLE_EQ(PairGeometry::HeadOpening(0, 3, 300, 10), 110);
    EXPECT_DOUBLE_EQ(PairGeometry::HeadOpening(1, 3, 300, 10), 105);
}

TEST(PairGeometry, TotalOpeningIsClampedToThePairLimits) {
    const SonarTypeInfo plain;  // no tilted sector, no multi-sector flag
    // The limits below are those of a type without a tilted sector, so the test stops here if a
    // default record stops being one.
    ASSERT_FALSE(plain.UsesTiltedSector());
    EXPECT_DOUBLE_EQ(PairGeometry::ClampTotalOpening(400, 0, true, plain, 10, 10), 310);
    EXPECT_DOUBLE_EQ(PairGeometry::ClampTotalOpening(200, 0, true, plain, 10, 10), 200);
    EXPECT_DOUBLE_EQ(PairGeometry::ClampTotalOpening(400, 0, false, plain, 10, 10), 360);
}

TxPulseSettings Pulse(double requested, double bandwidth, double separation, double sweep = 300) {
    TxPulseSettings tx;
    tx.requested_frequency = requested;
    tx.frequency = requested;
    tx.bandwidth = bandwidth;
    tx.frequency_separation = separation;
    tx.sweep_time = sweep;
    tx.amplitude = 7;
    return tx;
}

// The amplitude of 7 set by Pulse has to come through the split unchanged.
TEST(PairGeometry, TransmitSplitGivesEachHeadItsBand) {
    struct Case {
        double requested, bandwidth, separation;
        double primaryFrequency, secondaryFrequency, primaryBandwidth;
    };
    // A separation of 100 puts the centres 50 to either side of 400, and -1 puts them one head
    // bandwidth apart. The 80 is cut to 68.75 in both cases, while 20 passes whole and gives 390
    // and 410.
    const Case cases[] = {
        {400, 80, -1, 365.625, 434.375, 68.75},
        {400, 80, 100, 350, 450, 68.75},
        {400, 20, -1, 390, 410, 20},
    };
    for (const Case& c : cases) {
        const std::vector<TxPulseSettings> r = PairGeometry::SplitTransmit(Pulse(c.requested, c.bandwidth, c.separation), 1);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_DOUBLE_EQ(r[0].frequency, c.primaryFrequency);
        EXPECT_DOUBLE_EQ(r[1].frequency, c.secondaryFrequency);
        EXPECT_DOUBLE_EQ(r[0].bandwidth, c.primaryBandwidth);
        EXPECT_DOUBLE_EQ(r[1].bandwidth, -c.primaryBandwidth);
        EXPECT_EQ(r[1].amplitude, 7);
    }
}

TEST(PairGeometry, TransmitSplitWithAnInvalidRecordSendsNothing) {
    // The first record has a sweep time of 0. In the second the primary's centre would be 20 - 100
    // / 2 = -30. An empty result means that neither head gets a half.
    EXPECT_TRUE(PairGeometry::SplitTransmit(Pulse(400, 80, -1, 0), 1).empty());
    EXPECT_TRUE(PairGeometry::SplitTransmit(Pulse(20, 80, 100), 1).empty());  // the primary below 0 kHz
}

}  // namespace
