/*
 * Runs the corrector node on small bathymetry records and checks that it rewrites the angles in
 * point list 0 in place as asin(cos(phi) * sin(theta)), phi being the steering angle in the
 * header, while lists 1 and 3 and the processed points keep theirs.
 */
#include "TrunkTestSupport.h"

#include "nodes/SmilingBottomCorrectorNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trunk_test;

TEST(SmilingBottom, MainAnglesCorrectedForTheSteeringAngle) {
    struct Case {
        float phi, theta, expected;
    };
    // Each factor is rounded to float before the double asin. Cosine is even, so -0.2 shares
    // cos(0.2). For 0.2 and 1.0: 0.9801 * 0.8415 = 0.8247, whose asin is 0.9697.
    const Case cases[] = {
        {0.2f, 0.0f, 0.0f},
        {0.2f, 1.0f, float(std::asin(double(float(std::cos(0.2)) * float(std::sin(1.0)))))},
        {-0.2f, -1.0f, float(std::asin(double(float(std::cos(0.2)) * float(std::sin(-1.0)))))},
    };
    for (const Case& c : cases) {
        auto bathy = HeadBathy({Point(1000, c.theta), Point(900, c.theta, 1), Point(800, c.theta, 3)},
                               [&](BathyHeader& h) { h.tx_steering_angle = c.phi; });
        bathy->processed_points[0] = {Point(1000, c.theta)};
        SmilingBottomCorrectorNode node;
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
        EXPECT_FLOAT_EQ(bathy->points[0][0].angle, c.expected);
        EXPECT_EQ(bathy->points[1][0].angle, c.theta);
        EXPECT_EQ(bathy->points[3][0].angle, c.theta);
        EXPECT_EQ(bathy->processed_points[0][0].angle, c.theta);
    }
    EXPECT_NEAR(std::asin(std::cos(0.2) * std::sin(1.0)), 0.9697, 1e-4);
}

TEST(SmilingBottom, ZeroSteeringLeavesThePingByteForByte) {
    auto bathy = HeadBathy({Point(1000, 0.7f), Point(1000, -0.7f)});
    // Copied before the run, because the node works on the shared record itself.
    const BathyPoints before = *bathy;
    SmilingBottomCorrectorNode node;
    ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
    EXPECT_TRUE(SameRecord(*bathy, before));
}
