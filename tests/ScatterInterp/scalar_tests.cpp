// Integer and real scalar routines, the seed generator and the fatal-error convention.
#include "Fatal.h"

#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using si_test::expectFatal;

// The table is built in full before the loop starts, so a call that throws ends the test before a
// single comparison is made.
TEST(ScatterInterpIntegers, ScalarTable)
{
    struct Case { const char* name; int got; int want; };
    // i4_modp results are never negative here: -7 = -3 * 3 + 2 gives 2, and 7 = -2 * -3 + 1 gives
    // 1. INT_MIN % -1 is undefined in C++ because the quotient does not fit an int, yet 0 is
    // required. i4_wrap accepts reversed bounds: 5 in the range 1..3 becomes 5 - 3 = 2. Negative
    // powers truncate to 0 unless the base is 1 or -1, except that -1 to the -1 is expected as 0.
    const Case cases[] = {
        {"i4_modp(-7,3)", i4_modp(-7, 3), 2},
        {"i4_modp(7,-3)", i4_modp(7, -3), 1},
        {"i4_modp(-7,-3)", i4_modp(-7, -3), 2},
        {"i4_modp(INT_MIN,-1)", i4_modp(INT_MIN, -1), 0},
        {"i4_wrap(0,1,3)", i4_wrap(0, 1, 3), 3},
        {"i4_wrap(4,1,3)", i4_wrap(4, 1, 3), 1},
        {"i4_wrap(5,3,1)", i4_wrap(5, 3, 1), 2},
        {"i4_wrap(7,4,4)", i4_wrap(7, 4, 4), 4},
        {"i4_power(-1,-1)", i4_power(-1, -1), 0},
        {"i4_power(2,-3)", i4_power(2, -3), 0},
        {"i4_power(1,-5)", i4_power(1, -5), 1},
        {"i4_power(3,4)", i4_power(3, 4), 81},
        {"i4_power(-2,3)", i4_power(-2, 3), -8},
        {"i4_log_10(0)", i4_log_10(0), 0},
        {"i4_log_10(-9)", i4_log_10(-9), 0},
        {"i4_log_10(10)", i4_log_10(10), 1},
        {"i4_log_10(-999)", i4_log_10(-999), 2},
        {"i4_log_10(INT_MAX)", i4_log_10(INT_MAX), 9},
        {"i4_log_10(INT_MIN)", i4_log_10(INT_MIN), 9},
        {"i4_sign(0)", i4_sign(0), 1},
        {"i4_max(2,2)", i4_max(2, 2), 2},
        {"i4_min(-1,3)", i4_min(-1, 3), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.want, c.got) << c.name;
    }
    // One quarter of the way through 0..4 maps to 2 + 0.25 * (4 - 2) = 2.5.
    EXPECT_DOUBLE_EQ(2.5, i4int_to_r8int(0, 4, 1, 2.0, 4.0));
    // An integer interval of zero width has no scale to divide by, so the midpoint (2 + 4) / 2 = 3
    // is expected.
    EXPECT_DOUBLE_EQ(3.0, i4int_to_r8int(5, 5, 1, 2.0, 4.0));
    EXPECT_DOUBLE_EQ(6.0, i4int_to_r8int(0, 1, 2, 2.0, 4.0)); // extrapolates
}

TEST(ScatterInterpIntegers, FailuresReportAndThrow)
{
    // 0^0 and 0 to a negative power share the short message; the longer report tells the two cases
    // apart.
    expectFatal([] { i4_power(0, 0); }, "I4_POWER called with invalid parameters",
                "\nI4_POWER - Fatal error!\n  I^J requested, with I = 0 and J = 0.\n");
    expectFatal([] { i4_power(0, -2); }, "I4_POWER called with invalid parameters",
                "\nI4_POWER - Fatal error!\n  I^J requested, with I = 0 and J negative.\n");
    expectFatal([] { i4_modp(5, 0); }, "I4_MODP called with zero divisor",
                "\nI4_MODP - Fatal error!\n  I4_MODP ( I, J ) called with J = 0\n");
    int seed = 0;
    expectFatal([&] { i4_uniform_ab(1, 5, seed); }, "I4_UNIFORM called with invalid parameters",
                "\nI4_UNIFORM_AB - Fatal error!\n  Input value of SEED = 0.\n");
    // The seed is passed by reference, so this confirms that the refused call did not replace the
    // zero.
    EXPECT_EQ(0, seed);
}

TEST(ScatterInterpIntegers, VectorsAndHeaps)
{
    int a[] = {1, 1, 2, 2, 2, 5};
    // Duplicates are dropped in place: the distinct values move to the front and the return value
    // is their number. Input must already be sorted, and entries past the returned count are not
    // examined here.
    ASSERT_EQ(3, i4vec_sorted_unique(6, a));
    EXPECT_EQ(1, a[0]);
    EXPECT_EQ(2, a[1]);
    EXPECT_EQ(5, a[2]);
    EXPECT_EQ(0, i4vec_sorted_unique(0, a));
    // An empty vector yields 0, a value the array does not contain, so the result cannot have come
    // from reading an element.
    EXPECT_EQ(0, i4vec_min(0, a));

    int seed = 123456789;
    int v[40];
    for (int& x : v) {
        // Each draw advances the seed through the reference, so a fixed start value gives the same
        // 40 numbers on each run.
        x = i4_uniform_ab(-20, 20, seed);
    }
    int h[40];
    // The heap is built in a copy because v must stay unsorted for the sort below.
    i4vec_copy(40, v, h);
    i4vec_heap_d(40, h);
    // Children of node k sit at 2k + 1 and 2k + 2. The last parent is k = 19, whose left child is
    // 39 but whose right child would be 40, past the end; hence the inner check.
    for (int k = 0; 2 * k + 1 < 40; ++k) {
        EXPECT_GE(h[k], h[2 * k + 1]);
        if (2 * k + 2 < 40) {
            EXPECT_GE(h[k], h[2 * k + 2]);
        }
    }
    i4vec_sort_heap_a(40, v);
    for (int i = 1; i < 40; ++i) {
        EXPECT_LE(v[i - 1], v[i]);
    }
    // After an ascending sort the first and last entries are the extremes, so these two checks
    // bound all 40 draws to -20..20.
    EXPECT_EQ(-20 <= v[0], true);
    EXPECT_LE(v[39], 20);

    // Values count from 1, so index 2 holds 3. The array belongs to the caller and needs delete[].
    int* ind = i4vec_indicator1_new(3);
    EXPECT_EQ(3, ind[2]);
    delete[] ind;
}

TEST(ScatterInterpIntegers, Prints)
{
    int a[] = {1, 2, 3, 4, 5, 6};
    testing::internal::CaptureStdout();
    i4vec_print(2, a, "V");
    // The matrix is stored by columns: entry (i, j) is a[i + 2 * j], so row 1, column 2 is a[5] =
    // 6.
    i4mat_print(2, 3, a, "M");
    // With zero rows the title is still printed, followed by (None).
    i4mat_print(0, 3, a, "E");
    // Five values go on a line, and the continuation is indented by the width of the title, two
    // characters for "T:".
    i4vec_transpose_print(6, a, "T:");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("\nV\n\n"
              "         0:        1\n"
              "         1:        2\n"
              "\nM\n"
              "\n  Col:       0       1       2\n  Row\n\n"
              "    0:       1       3       5\n"
              "    1:       2       4       6\n"
              "\nE\n\n  (None)\n"
              "T:           1           2           3           4           5\n"
              "             6\n",
              out);
}

TEST(ScatterInterpRandom, ParkMillerSteps)
{
    int seed = 1;
    const double r = r8_uniform_01(seed);
    EXPECT_EQ(16807, seed);
    // Exact equality is intended: one step from seed 1 gives 16807, and the result is that new
    // seed times the scale factor.
    EXPECT_EQ(16807 * 4.656612875E-10, r);

    seed = 127773; // k = 1, remainder 0: the Schrage expression goes negative
    r8_uniform_01(seed);
    // The expression is 16807 * 0 - 1 * 2836 = -2836. Adding the modulus 2147483647 brings the
    // seed back into the positive range, to 2147480811.
    EXPECT_EQ(2147483647 - 2836, seed);

    // 32-bit identity: the step equals 16807 * seed mod (2^31 - 1).
    for (int s0 : {2, 99, 2147483646, 1234567, -5}) {
        int s = s0;
        r8_uniform_01(s);
        // The product needs 64 bits; 16807 * 2147483646 is far beyond an int.
        long long want = (16807LL * s0) % 2147483647LL;
        // The C++ remainder takes the sign of the dividend: -5 leaves -84035, which becomes
        // 2147399612 once the modulus is added.
        if (want <= 0) {
            want += 2147483647LL;
        }
        EXPECT_EQ(want, s) << s0;
    }

    int a = 42;
    int b = 42;
    // Separate, equal seeds must give equal results. A value cached between calls would make the
    // second call differ from the first.
    EXPECT_EQ(r8_normal_01(a), r8_normal_01(b));
    EXPECT_EQ(a, b);

    // Zero is a fixed point of the multiplicative step, so the generator would never leave it; it
    // is refused instead.
    int seed0 = 0;
    expectFatal([&] { r8_uniform_01(seed0); }, "R8_UNIFORM_01 invalid parameters",
                "\nR8_UNIFORM_01 - Fatal error!\n  Input value of SEED = 0.\n");
    expectFatal([&] { r8_uniform_ab(1, 2, seed0); }, "R8_UNIFORM_AB invalid parameters",
                "\nR8_UNIFORM_AB - Fatal error!\n  Input value of SEED = 0.\n");
    EXPECT_EQ(0, seed0);

    int seed2 = 7;
    for (int i = 0; i < 2000; ++i) {
        // The bounds are given in reverse order, and draws must still fall in -3..5.
        const int v = i4_uniform_ab(5, -3, seed2);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 5);
    }
}

TEST(ScatterInterpReals, ValueTable)
{
    const double pi = r8_pi();
    struct Case { const char* name; double got; double want; };
    // The conventions matter more than the values. Halves round away from zero, r8_mod keeps the
    // sign of its first argument while r8_modp is non-negative, and r8_wrap sends the lower end to
    // the upper one. r8_atan returns 3 * pi / 2 for (-1, 0), where std::atan2 gives -pi / 2.
    // r8_round2(3, 7.9) keeps the leading bits 111 and gives 7, not 8; r8_chop(2, 7.0) keeps two
    // bits, 110, which is 6.
    const Case cases[] = {
        {"nint(2.5)", double(r8_nint(2.5)), 3},
        {"nint(-2.5)", double(r8_nint(-2.5)), -3},
        {"round(-0.5)", r8_round(-0.5), -1},
        {"round(2.5)", r8_round(2.5), 3},
        {"mod(-7,3)", r8_mod(-7, 3), -1},
        {"modp(-7,3)", r8_modp(-7, 3), 2},
        {"mod(7,-3)", r8_mod(7, -3), 1},
        {"wrap(0,0,1)", r8_wrap(0, 0, 1), 1},
        {"wrap(1.5,0,1)", r8_wrap(1.5, 0, 1), 0.5},
        {"wrap(-0.25,0,1)", r8_wrap(-0.25, 0, 1), 0.75},
        {"roundx(2,123.456)", r8_roundx(2, 123.456), 120},
        {"round2(3,7.9)", r8_round2(3, 7.9), 7},
        {"roundb(10,2,123.456)", r8_roundb(10, 2, 123.456), 120},
        {"atan(1,-1)", r8_atan(1, -1), 3 * pi / 4},
        {"atan(-1,0)", r8_atan(-1, 0), 3 * pi / 2},
        {"atan(-1,1)", r8_atan(-1, 1), 7 * pi / 4},
        {"heaviside(0)", r8_heaviside(0), 0.5},
        {"sign(0)", r8_sign(0), 1},
        {"sign3(0)", r8_sign3(0), 0},
        {"floor(-1.5)", r8_floor(-1.5), -2},
        {"ceiling(-1.5)", r8_ceiling(-1.5), -1},
        {"fractional(-1.25)", r8_fractional(-1.25), 0.25},
        {"to_i4(0,10,2.5,0,100)", double(r8_to_i4(0, 10, 2.5, 0, 100)), 25},
        {"to_r8_discrete(0.26,0,1,4)", r8_to_r8_discrete(0.26, 0, 1, 4), 0.25},
        {"digit(314.159,2)", double(r8_digit(314.159, 2)), 1},
        {"hypot(3,4)", r8_hypot(3, 4), 5},
        {"cube_root(-8)", r8_cube_root(-8), -2},
        {"nth_root(-27,3)", r8_nth_root(-27, 3), -3},
        {"nth_root(4,-2)", r8_nth_root(4, -2), 0.5},
        {"log_b(8,2)", r8_log_b(8, 2), 3},
        {"log_2(0)", r8_log_2(0), -1e30},
        {"exp(100)", r8_exp(100), 1e30},
        {"atanh(1)", r8_atanh(1), 1.7976931348623157e308},
        {"mop(-3)", r8_mop(-3), -1},
        {"walsh_1d(5,2)", r8_walsh_1d(5, 2), 1},
        {"chop(2,7.0)", r8_chop(2, 7.0), 6},
        {"diff(1,1,10)", r8_diff(1, 1, 10), 0},
        {"sech(100)", r8_sech(100), 0},
        {"softplus(-40)", r8_softplus(-40), 0},
        {"sind(30)", r8_sind(30), 0.5},
        {"degrees(pi)", r8_degrees(pi), 180},
    };
    for (const Case& c : cases) {
        // The tolerance is absolute near zero and relative for large values: 1e-12 when 0 is
        // wanted, about 1.8e-10 when 180 is.
        EXPECT_NEAR(c.want, c.got, 1e-12 * (1 + std::fabs(c.want))) << c.name;
    }
    // Three significant digits are kept. It stands apart from the table because it needs a tighter
    // tolerance.
    EXPECT_NEAR(-0.0123, r8_roundx(3, -0.012345), 1e-15);

    // Starting at -1 shows whether the count is written at all.
    int mults = -1;
    EXPECT_EQ(1024.0, r8_power_fast(2, 10, mults));
    EXPECT_EQ(6, mults);
    EXPECT_EQ(0.5, r8_power_fast(2, -1, mults));
    // The count restarts on each call; a running total would give 7.
    EXPECT_EQ(1, mults);

    // In the loose forms zero agrees with either sign, so it both matches and opposes -3. The
    // strict forms reject it both times.
    EXPECT_TRUE(r8_sign_match(0, -3));
    EXPECT_FALSE(r8_sign_match_strict(0, -3));
    EXPECT_TRUE(r8_sign_opposite(0, -3));
    EXPECT_FALSE(r8_sign_opposite_strict(0, -3));
    EXPECT_EQ('0', r8_sign_char(0.0));
    EXPECT_EQ(r8_epsilon(), r8_epsilon_compute());
    EXPECT_EQ(std::ldexp(1.0, -52), r8_epsilon());
    EXPECT_TRUE(r8_is_nan(std::nan("")));
    EXPECT_TRUE(r8_is_inf(-HUGE_VAL));
    EXPECT_TRUE(r8_is_integer(-3.0));
    // 3e9 is a whole number, but it exceeds INT_MAX and is therefore not accepted.
    EXPECT_FALSE(r8_is_integer(3e9));
    EXPECT_EQ(1.5, r8_reverse_bytes(r8_reverse_bytes(1.5)));

    int s = 0;
    double r = 0;
    int l = 0;
    // -12 splits into -1 * 1.5 * 2^3.
    r8_mant(-12.0, s, r, l);
    EXPECT_EQ(-1, s);
    EXPECT_EQ(1.5, r);
    EXPECT_EQ(3, l);

    int d, h, m, sec;
    // The sign is carried by each non-zero part: -1.5 days is -1 day and -12 hours.
    r8_to_dhms(-1.5, d, h, m, sec);
    EXPECT_EQ(-1, d);
    EXPECT_EQ(-12, h);
    EXPECT_EQ(0, m);

    double x = 1, y = 2, z = 3;
    // The three values rotate one place to the left, giving 2, 3, 1, and r8_unswap3 rotates them
    // back.
    r8_swap3(x, y, z);
    EXPECT_EQ(2, x);
    EXPECT_EQ(3, y);
    EXPECT_EQ(1, z);
    r8_unswap3(x, y, z);
    EXPECT_EQ(1, x);
    EXPECT_EQ(3, z);
}

// A regression here would show as a test that never ends, not as a failed expectation.
TEST(ScatterInterpReals, NonFiniteInputsDoNotHang)
{
    // The digit loops stop on infinities instead of halving them forever.
    EXPECT_EQ(HUGE_VAL, r8_round2(5, HUGE_VAL));
    EXPECT_EQ(-HUGE_VAL, r8_roundx(5, -HUGE_VAL));
    EXPECT_EQ(HUGE_VAL, r8_roundb(3, 5, HUGE_VAL));
    EXPECT_EQ(0, r8_digit(HUGE_VAL, 2));
    int s = 0, l = 0;
    double r = 0;
    r8_mant(HUGE_VAL, s, r, l);
    EXPECT_EQ(0, l);
}

TEST(ScatterInterpReals, FailuresReportAndThrow)
{
    expectFatal([] { r8_acosh(0.5); }, "R8_ACOSH invalid parameters",
                "\nR8_ACOSH - Fatal error!\n  Argument X must satisfy 1 <= X.\n  The input X = 0.5\n");
    // The space before the first newline belongs to the expected report.
    expectFatal([] { r8_csc(0.0); }, "R8_CSC invalid parameters",
                " \nR8_CSC - Fatal error!\n  Cosecant undefined for THETA = 0\n");
    expectFatal([] { r8_mod(1, 0); }, "R8_MOD invalid parameters",
                "\nR8_MOD - Fatal error!\n  R8_MOD ( X, Y ) called with Y = 0\n");
    expectFatal([] { r8_modp(1, 0); }, "R8_MODP invalid parameters",
                "\nR8_MODP - Fatal error!\n  R8_MODP ( X, Y ) called with Y = 0\n");
    int mults = 0;
    expectFatal([&] { r8_power_fast(0, -2, mults); }, "R8_POWER_FAST invalid parameters",
                "\nR8_POWER_FAST - Fatal error!\n  Base is zero, and exponent is negative.\n");
    expectFatal([] { r8_roundb(0, 2, 1.5); }, "R8_ROUNDB invalid parameters",
                "\nR8_ROUNDB - Fatal error!\n  The base BASE cannot be zero.\n");
    // Powers of 1 or -1 all have magnitude 1, so such a base cannot scale a value.
    expectFatal([] { r8_roundb(1, 2, 1.5); }, "R8_ROUNDB invalid parameters",
                "\nR8_ROUNDB - Fatal error!\n  The base BASE cannot be 1 or -1, BASE = 1\n");
    expectFatal([] { r8_to_i4(2, 2, 1, 0, 10); }, "R8_TO_I4 invalid parameters",
                "\nR8_TO_I4 - Fatal error!\n  XMAX = XMIN, making a zero divisor.\n"
                "  XMAX = 2\n  XMIN = 2\n");
    expectFatal([] { r8_to_r8_discrete(0.5, 0, 1, 0); }, "R8_TO_R8_DISCRETE invalid parameters",
                "\nR8_TO_R8_DISCRETE - Fatal error!\n  NR = 0\n  but NR must be at least 1.\n");
}

} // namespace
