/*
 * Checks the integer, lookup, angle and selection helpers at their edge values; init_cmath runs
 * before the lookup tables are read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kestro/cmath.h"

namespace {

TEST(Cmath, IntegerFunctions) {
    init_cmath();
    struct {
        // The log2 column is the bit length: 16 is 10000 in binary, so 5.
        uint32_t x, log2, pow2;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 4}, {16, 5, 16}, {4096, 13, 4096}, {4097, 13, 8192},
                 {4294967295u, 32, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ceil_log2(c.x), c.log2) << c.x;
        // Above 2^31 no power of two fits 32 bits, so the last pow2 is not compared.
        if (c.x < 0x80000001u) {
            EXPECT_EQ(upper_power_of_two(c.x), c.pow2) << c.x;
        }
    }
    EXPECT_EQ(int_sqrt32(2147483648u), 46340u);
    EXPECT_EQ(int_sqrt32(4294967295u), 65535u);
    EXPECT_EQ(int_sqrt32(99), 9u);
    EXPECT_EQ(int_sqrt16(40000), 200);
    EXPECT_EQ(int_sqrt16(65535), 255);
    EXPECT_EQ(lut_256_div_x(0), 255);
    EXPECT_EQ(lut_256_div_x(1), 255);
    EXPECT_EQ(lut_256_div_x(3), 85);
    // 259 wraps to 3.
    EXPECT_EQ(lut_256_div_x(256 + 3), 85);
    EXPECT_EQ(int16max_div_by[0], 0u);
    EXPECT_EQ(int16max_div_by[3], 10922u);
}

TEST(Cmath, AnglesAndGuards) {
    EXPECT_EQ(fatan2(0, 1), 0);
    // A quarter turn is 16384, so 45 degrees is 8192.
    EXPECT_EQ(fatan2(1, 0), 16384);
    EXPECT_EQ(fatan2(-1, 0), -16384);
    EXPECT_EQ(fatan2(1, 1), 8192);
    EXPECT_FLOAT_EQ(Q_rsin(0.0f), 10000.0f);
    // The reciprocal is capped: -0.00005 would give about -20000.
    EXPECT_FLOAT_EQ(Q_rsin(-0.00005f), -10000.0f);
    EXPECT_NEAR(Q_rcos(0.0f), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(triangle(0.0f), 0.0f);
    EXPECT_NEAR(triangle(float(M_PI / 2)), -1.0f, 1e-5);
    EXPECT_NEAR(triangle(float(3 * M_PI / 2)), 1.0f, 1e-5);
    EXPECT_NEAR(triangle2(float(M_PI / 4)), -0.25f, 1e-5);
}

TEST(Cmath, SelectionAndMedian) {
    float v[] = {5, 1, 4, 2, 3, 9, 0, 7};
    for (int k = 0; k < 8; ++k) {
        float copy[8];
        for (int i = 0; i < 8; ++i) copy[i] = v[i];
        const float sorted[] = {0, 1, 2, 3, 4, 5, 7, 9};
        EXPECT_EQ(quickselect(copy, 8, k), sorted[k]) << k;
    }
    EXPECT_EQ(median(v, 8), 4.0f);  // upper of the two middle values
    float many[40];
    for (int i = 0; i < 40; ++i) many[i] = i < 32 ? float(i) : 1000.0f;
    // Of 0 to 31 the upper middle value is 16; counting all 40 would give 20.
    EXPECT_EQ(median(many, 40), 16.0f);  // only the first 32 count
}

}  // namespace
