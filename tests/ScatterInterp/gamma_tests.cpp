// Gamma, log-gamma, factorials, binomials, AGM, Gauss-Legendre nodes and the tabulated function values,
// against mpmath (30 digits), math.comb and numpy's leggauss.
#include "Fatal.h"

#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace si_test;

namespace {

TEST(ScatterInterpGamma, GammaAndLogGammaAgreeWithMpmath)
{
    // The list mixes arguments close to poles (-2.0001, -1e-10), tiny ones, both sides of 12, and
    // values up to just under the overflow limit.
    std::vector<double> gx = {-170.5, -20.25, -3.5, -2.0001, -1.5, -0.5, -1e-10, 1e-300, 1e-17,
                              1e-10,  0.25,   0.5,  1,       1.5,  2,    2.5,   7.25,  11.999,
                              12,     12.5,   33.3, 100.1,   150,  171.6};
    int seed = 9;
    for (int i = 0; i < 40; ++i) {
        // The upper bound stays below 171.7, where the function is expected to return its sentinel
        // instead of a value.
        gx.push_back(r8_uniform_ab(-30, 171.6, seed));
    }
    std::vector<double> lx = {1e-300, 1e-17, 1e-8, 0.1, 0.5, 0.6796875, 0.9, 0.99, 1, 1.01,
                              1.5,    1.99,  2,    2.01, 3.9, 4, 11.9, 12, 12.1, 1e3,
                              1e10,   1e50,  1e100, 2.25e76, 3e76, 1e200, 1e300};
    for (int i = 0; i < 40; ++i) {
        lx.push_back(r8_uniform_ab(0.01, 60, seed));
    }
    // pyList writes 17 significant digits, so python works on exactly the same doubles. All gamma
    // references come first, then all log-gamma ones, and the loops below rely on that order.
    const std::vector<double> ref = pythonNumbers(
        "import mpmath as mp\nmp.mp.dps=30\n"
        "g=" + pyList(gx) + "\nl=" + pyList(lx) + "\n"
        "print(' '.join(mp.nstr(mp.gamma(mp.mpf(x)),20) for x in g))\n"
        "print(' '.join(mp.nstr(mp.loggamma(mp.mpf(x)),20) for x in l))\n",
        "gamma_ref.py");
    // Also catches a failed script: pythonNumbers returns an empty list on unreadable output, and
    // the loops index ref without further checks.
    ASSERT_EQ(gx.size() + lx.size(), ref.size());
    for (size_t i = 0; i < gx.size(); ++i) {
        const double want = ref[i];
        EXPECT_NEAR(want, r8_gamma(gx[i]), 1e-14 * std::fabs(want)) << "gamma(" << gx[i] << ")";
    }
    for (size_t i = 0; i < lx.size(); ++i) {
        const double want = ref[gx.size() + i];
        // relative, or absolute near the zeros at 1 and 2
        EXPECT_NEAR(want, r8_gamma_log(lx[i]), 1e-14 * std::fmax(1.0, std::fabs(want)))
            << "gamma_log(" << lx[i] << ")";
    }
    // Sentinels: poles, overflow, arguments outside the log's domain.
    for (const double x : {0.0, -1.0, -2.0, -171.0, 171.7, 172.0, 1e10}) {
        EXPECT_EQ(1.79e308, r8_gamma(x)) << x;
    }
    // The reciprocal would be 1e309, beyond the largest double of about 1.8e308, so the sentinel
    // is expected. For 1e-300 below, 1/x still fits and is the answer.
    EXPECT_EQ(1.79e308, r8_gamma(1e-309)); // below 2.23e-308: no 1/x
    EXPECT_DOUBLE_EQ(1e300, r8_gamma(1e-300));
    for (const double x : {0.0, -1.0, -0.5, 2.6e305}) {
        EXPECT_EQ(1.79e308, r8_gamma_log(x)) << x;
    }
    // For an argument this small, gamma(x) equals 1/x to double precision, so the logarithm is
    // just -log(x).
    EXPECT_EQ(-std::log(1e-17), r8_gamma_log(1e-17));
    // The tolerance above is absolute around these two zeros, so the exact values are asserted
    // separately.
    EXPECT_EQ(0, r8_gamma_log(1));
    EXPECT_EQ(0, r8_gamma_log(2));
}

TEST(ScatterInterpGamma, FactorialsAndBinomials)
{
    std::string script = "import math\nout=[]\n";
    // The script and the C++ loops must step through n and k identically, since values are matched
    // by position alone. Running k from -1 to n+1 includes one value outside the valid range on
    // each side, where 0 is expected.
    script += "for n in range(0,61):\n  for k in range(-1,n+2):\n"
              "    out.append(math.comb(n,k) if 0<=k<=n else 0)\n"
              "print(' '.join(str(v) for v in out))\n";
    const std::vector<double> ref = pythonNumbers(script, "comb_ref.py");
    size_t idx = 0;
    for (int n = 0; n <= 60; ++n) {
        for (int k = -1; k <= n + 1; ++k) {
            // Guards the read below in case the script printed too few numbers.
            ASSERT_LT(idx, ref.size());
            const double want = ref[idx++];
            const double got = r8_choose(n, k);
            if (want < 1e12) { // exact while exp(log-gamma) carries the integer
                EXPECT_EQ(want, got) << "C(" << n << "," << k << ")";
            } else {
                EXPECT_NEAR(want, got, 1e-13 * want) << "C(" << n << "," << k << ")";
            }
        }
    }
    // About 1.4e11, one of the larger results still within the range where an exact integer is
    // demanded.
    EXPECT_EQ(137846528820.0, r8_choose(40, 20));
    EXPECT_EQ(0, r8_choose(-1, 0));
    EXPECT_EQ(10, r8_choose(5, 2));
    EXPECT_EQ(5, r8_choose(5, 4));
    EXPECT_EQ(0, r8_choose(5, 6));

    EXPECT_EQ(1, r8_factorial(0));
    // A negative argument counts as an empty product and gives 1, whereas the Stirling version
    // below gives 0 for it.
    EXPECT_EQ(1, r8_factorial(-3));
    EXPECT_EQ(3628800, r8_factorial(10));
    EXPECT_EQ(1, r8_factorial2(-1));
    // The double factorial takes every second factor: 15*13*11*9*7*5*3 = 2027025, and 10*8*6*4*2 =
    // 3840 on the next line.
    EXPECT_EQ(2027025, r8_factorial2(15));
    EXPECT_EQ(3840, r8_factorial2(10));
    EXPECT_EQ(0, r8_factorial_stirling(-1));
    EXPECT_EQ(1, r8_factorial_stirling(0));
    // Stirling's series is an approximation, so about 36 either way is allowed on 3628800.
    EXPECT_NEAR(3628800, r8_factorial_stirling(10), 3628800 * 1e-5);

    // Rising and falling factorials, negative counts included.
    EXPECT_EQ(120, r8_fall(5, 4));
    // A negative count reverses the direction: falling by -2 multiplies upwards, 5*6 = 30, and
    // rising by -2 multiplies downwards, 5*4 = 20.
    EXPECT_EQ(30, r8_fall(5, -2));
    EXPECT_EQ(1680, r8_rise(5, 4));
    EXPECT_EQ(20, r8_rise(5, -2));
    EXPECT_EQ(1, r8_rise(5, 0));
    EXPECT_EQ(1, r8_fall(5, 0));
    // Prints twelve falling factorials followed by twelve rising ones, hence the offset of 12 in
    // the second check.
    const std::vector<double> ff = pythonNumbers(
        "import mpmath as mp\nmp.mp.dps=30\n"
        "print(' '.join(mp.nstr(f(mp.mpf('2.75'),n),20) for f in (mp.ff,mp.rf) for n in range(0,12)))\n",
        "ff_ref.py");
    ASSERT_EQ(24u, ff.size());
    for (int n = 0; n < 12; ++n) {
        // The falling product of 2.75 turns negative at n = 4, where the factor -0.25 enters, so
        // the tolerance needs the absolute value. The rising product stays positive.
        EXPECT_NEAR(ff[static_cast<size_t>(n)], r8_fall(2.75, n), 1e-14 * std::fabs(ff[static_cast<size_t>(n)]) + 1e-300);
        EXPECT_NEAR(ff[static_cast<size_t>(12 + n)], r8_rise(2.75, n), 1e-14 * ff[static_cast<size_t>(12 + n)]);
    }
}

TEST(ScatterInterpGamma, AgmAndLegendreNodes)
{
    const std::vector<double> ref = pythonNumbers(
        "import mpmath as mp\nmp.mp.dps=30\n"
        "print(' '.join(mp.nstr(mp.agm(a,b),20) for a,b in ((1,2),(0.001,1000),(24,6),(1e-5,3))))\n",
        "agm_ref.py");
    ASSERT_EQ(4u, ref.size());
    // Must list the same pairs in the same order as the script. The pair 24, 6 covers a first
    // argument larger than the second.
    const double pairs[4][2] = {{1, 2}, {0.001, 1000}, {24, 6}, {1e-5, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ref[static_cast<size_t>(i)], r8_agm(pairs[i][0], pairs[i][1]),
                    1e-14 * ref[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(1, r8_agm(1, 1));
    EXPECT_EQ(0, r8_agm(0, 5));
    // expectFatal compares the whole captured stderr text, so the leading blank line and the
    // indentation count as well.
    expectFatal([] { r8_agm(-1, 1); }, "R8_AGM invalid parameters", "\nR8_AGM - Fatal error!\n  A < 0.\n");
    expectFatal([] { r8_agm(1, -1); }, "R8_AGM invalid parameters", "\nR8_AGM - Fatal error!\n  B < 0.\n");

    std::string script = "import numpy as np\nfor n in range(1,101):\n"
                         "  print(' '.join(repr(float(x)) for x in np.polynomial.legendre.leggauss(n)[0]))\n";
    const std::vector<double> nodes = pythonNumbers(script, "leggauss_ref.py");
    // One node for n = 1 up to 100 for n = 100 makes 100*101/2 = 5050 numbers, read as one flat
    // list through idx.
    ASSERT_EQ(5050u, nodes.size());
    size_t idx = 0;
    for (int n = 1; n <= 100; ++n) {
        // The function hands over a new array, which the array form of unique_ptr releases with
        // delete[].
        std::unique_ptr<double[]> x(legendre_zeros(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(nodes[idx++], x[i], 1e-14) << "n=" << n << " i=" << i;
            // Symmetry must hold exactly, not just within the tolerance. For odd n the middle node
            // is compared with its own negative, so it has to be zero.
            EXPECT_EQ(x[i], -x[n - 1 - i]);
        }
    }
    std::unique_ptr<double[]> one(legendre_zeros(1));
    EXPECT_EQ(0, one[0]);
    std::unique_ptr<double[]> three(legendre_zeros(3));
    EXPECT_EQ(0, three[1]);
}

// Collects the six tables through their counter interface, then has mpmath recompute every row.
TEST(ScatterInterpGamma, TabulatedValuesAgreeWithMpmathAndTheCounter)
{
    // Walk each table from a negative counter, record it, and check the end protocol.
    std::vector<double> gx, gf, lx, lf, fx, ff, rx, rf;
    std::vector<int> fn, fnv, f2n, fallN, riseN;
    std::vector<double> fv, f2v;
    int k = -5;
    double x = 1, f = 1;
    int n = 1;
    // Each call fills in one row and moves the counter on; a counter of 0 after the call marks the
    // end, so that call's values must not be recorded.
    for (;;) {
        gamma_values(k, x, f);
        if (k == 0) break;
        gx.push_back(x), gf.push_back(f);
    }
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, f);
    // With the counter at 0 after the end, another call starts over: it returns row 1, whose
    // argument is -0.5.
    gamma_values(k, x, f);
    EXPECT_EQ(1, k);
    EXPECT_EQ(-0.5, x);
    // The restart check above left the counter at 1, so without this reset the next table would
    // lose its first row.
    k = 0;
    for (;;) {
        gamma_log_values(k, x, f);
        if (k == 0) break;
        lx.push_back(x), lf.push_back(f);
    }
    k = 0;
    for (;;) {
        r8_factorial_values(k, n, f);
        if (k == 0) break;
        fn.push_back(n), fv.push_back(f);
    }
    EXPECT_EQ(0, n);
    k = 0;
    for (;;) {
        r8_factorial2_values(k, n, f);
        if (k == 0) break;
        f2n.push_back(n), f2v.push_back(f);
    }
    k = 0;
    for (;;) {
        r8_fall_values(k, x, n, f);
        if (k == 0) break;
        fx.push_back(x), fallN.push_back(n), ff.push_back(f);
    }
    k = 0;
    for (;;) {
        r8_rise_values(k, x, n, f);
        if (k == 0) break;
        rx.push_back(x), riseN.push_back(n), rf.push_back(f);
    }
    // Fixed row counts catch a table that ends early or late, which the comparison with mpmath
    // alone would not notice.
    ASSERT_EQ(25u, gx.size());
    ASSERT_EQ(20u, lx.size());
    ASSERT_EQ(25u, fn.size());
    ASSERT_EQ(16u, f2n.size());
    ASSERT_EQ(15u, fx.size());
    ASSERT_EQ(15u, rx.size());
    // Going through repr gives mpmath the short decimal, 0.1 for instance, rather than the nearest
    // double's exact value. The first test does the opposite and passes the double itself.
    const std::vector<double> ref = pythonNumbers(
        "import mpmath as mp\nmp.mp.dps=30\n"
        "gx=" + pyList(gx) + "\nlx=" + pyList(lx) + "\nfn=" + pyList(fn) + "\nf2=" + pyList(f2n) +
            "\nfx=" + pyList(fx) + "\nfln=" + pyList(fallN) + "\nrx=" + pyList(rx) +
            "\nrin=" + pyList(riseN) +
            "\nv=[mp.gamma(mp.mpf(repr(x))) for x in gx]+[mp.loggamma(mp.mpf(repr(x))) for x in lx]"
            "+[mp.factorial(n) for n in fn]+[mp.fac2(n) for n in f2]"
            "+[mp.ff(mp.mpf(repr(x)),n) for x,n in zip(fx,fln)]+[mp.rf(mp.mpf(repr(x)),n) for x,n in zip(rx,rin)]\n"
            "print(' '.join(repr(float(t)) for t in v))\n",
        "tables_ref.py");
    std::vector<double> mine;
    // The order must follow the sums in the script: gamma, log-gamma, factorial, double factorial,
    // falling, rising. Together they make 25+20+25+16+15+15 = 116 values.
    for (auto* v : {&gf, &lf, &fv, &f2v, &ff, &rf}) {
        mine.insert(mine.end(), v->begin(), v->end());
    }
    ASSERT_EQ(mine.size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        EXPECT_EQ(ref[i], mine[i]) << i; // mpmath's value rounded to double
    }
    // Confirms that the walks ended on the last rows, 15!! in one table and the factorial of 150
    // in the other.
    EXPECT_EQ(2027025, f2v.back());
    EXPECT_EQ(150, fn.back());
}

} // namespace
