// Real-vector statistics, rescaling, histograms and filters, against numpy where it has an equal.
#include "Fatal.h"

#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// Draws reproducible test vectors and compares the statistics, rescaling, histogram and filter
// routines with three kinds of expectation: numbers printed by a numpy script, values small enough
// to work out by hand, and exact error texts. The numpy tests write the vectors into a script and
// read its numbers back in the order of the C++ results, so both lists must change together. The
// seed is passed by value here and advanced as a local copy, so the same arguments give the same
// vector again. Error cases are kept as tables of calls and passed one by one to expectFatal.
std::vector<double> uniform(int n, int seed, double a, double b)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) {
        x = r8_uniform_ab(a, b, seed);
    }
    return v;
}

TEST(ScatterInterpStats, MomentsAgreeWithNumpy)
{
    // y stays at 0.5 or above because the reference geometric mean takes its logarithm; x may be
    // negative.
    std::vector<double> x = uniform(101, 17, -3, 5), y = uniform(101, 18, 0.5, 2);
    const int n = 101;
    // The ten values must stand in the order of got below. For 101 entries the median index is
    // (101+1)//2-1 = 50, and partition index 9 is the tenth smallest, which r8vec_frac calls rank
    // 10. repr prints enough digits to read back the same double.
    const std::vector<double> ref = pythonNumbers(
        "import numpy as np\nx=np.array(" + pyList(x) + ")\ny=np.array(" + pyList(y) +
            ")\n"
            "v=[x.mean(), np.exp(np.log(y).mean()), x.var(ddof=0), x.var(ddof=1), x.std(ddof=0),"
            " x.std(ddof=1), np.cov(x,y)[0,1], np.corrcoef(x,y)[0,1],"
            " np.sort(x)[(len(x)+1)//2-1], np.partition(x,9)[9]]\n"
            "print(' '.join(repr(float(t)) for t in v))\n",
        "moments_ref.py");
    // The loop below indexes ref up to 9, so a wrong count has to end the test here.
    ASSERT_EQ(10u, ref.size());
    // The two selections work on a copy, so x keeps its drawing order for the running forms
    // further down. They can share it, since an order statistic depends on the values and not on
    // their order.
    std::vector<double> copy = x;
    const double got[] = {r8vec_mean(n, x.data()),
                          r8vec_mean_geometric(n, y.data()),
                          r8vec_variance(n, x.data()),
                          r8vec_variance_sample(n, x.data()),
                          r8vec_std(n, x.data()),
                          r8vec_std_sample(n, x.data()),
                          r8vec_covariance(n, x.data(), y.data()),
                          r8vec_correlation(n, x.data(), y.data()),
                          r8vec_median(n, copy.data()),
                          r8vec_frac(n, copy.data(), 10)};
    for (int i = 0; i < 10; ++i) {
        // The bound is absolute for results near 0 and relative for large ones.
        EXPECT_NEAR(ref[static_cast<size_t>(i)], got[i], 1e-13 * (1 + std::fabs(got[i]))) << i;
    }
    // Selection of every rank on data with repeats.
    std::vector<double> rep = {3, 1, 2, 2, 5, 1, 4, 2};
    std::vector<double> sorted = {1, 1, 2, 2, 2, 3, 4, 5};
    // Ranks start at 1, and a fresh copy is taken for each. Rank 5 of this data is the third 2.
    for (int k = 1; k <= 8; ++k) {
        std::vector<double> a = rep;
        EXPECT_EQ(sorted[static_cast<size_t>(k - 1)], r8vec_frac(8, a.data(), k)) << k;
    }
    double four[] = {3, 1, 2, 4};
    // An even count gives the lower middle value, not the average: rank (4+1)/2 = 2 of 1, 2, 3, 4
    // is 2, not 2.5.
    EXPECT_EQ(2, r8vec_median(4, four));
    double v4[] = {1, 2, 3, 4};
    // The mean is 2.5 and the squared deviations add to 5, so dividing by n gives 5/4 and by n-1
    // gives 5/3.
    EXPECT_DOUBLE_EQ(1.25, r8vec_variance(4, v4));
    EXPECT_DOUBLE_EQ(5.0 / 3.0, r8vec_variance_sample(4, v4));
    // A single value has no spread; both routines return 0 instead of dividing by zero.
    EXPECT_EQ(0, r8vec_variance(1, v4));
    EXPECT_EQ(0, r8vec_correlation(1, v4, v4));

    // Running and incremental forms match the batch ones.
    std::unique_ptr<double[]> run(r8vec_mean_running(n, x.data()));
    // The running mean has n+1 entries: entry i covers the first i values, so entry 0 is the empty
    // prefix and entry n the full mean.
    EXPECT_EQ(0, run[0]);
    EXPECT_NEAR(ref[0], run[n], 1e-13);
    int m = 0;
    double mean = 0, var = 0, sd = 0, mean2 = 0;
    for (int i = 0; i < n; ++i) {
        int m1 = 0, m2 = 0;
        double mn = 0, vn = 0, sn = 0, mn2 = 0;
        // Both updates start from the same count m, so the state may only move on after the second
        // call. The new values go to separate outputs and are copied back below.
        r8vec_variance_update(m, mean, var, x[static_cast<size_t>(i)], m1, mn, vn);
        r8vec_std_update(m, mean2, sd, x[static_cast<size_t>(i)], m2, mn2, sn);
        m = m1, mean = mn, var = vn, sd = sn, mean2 = mn2;
    }
    EXPECT_EQ(n, m);
    EXPECT_NEAR(ref[0], mean, 1e-12);
    // The incremental variance and deviation divide by n, so they are held against the ddof=0
    // references.
    EXPECT_NEAR(ref[2], var, 1e-12);
    EXPECT_NEAR(ref[4], sd, 1e-12);
}

TEST(ScatterInterpStats, FitEntropyAndCircularSpread)
{
    double y[] = {1, 2, 3, 4}, f[] = {1.1, 1.9, 3.2, 3.8};
    // sum (y-f)^2 = 0.1, sum (y-mean)^2 = 5
    EXPECT_NEAR(1 - 0.1 / 5, r8vec_rsquared(4, y, f), 1e-15);
    // The adjustment factor is (n-1)/(n-1-1) = 3/2 for four points and one predictor, giving 1 -
    // 0.03 = 0.97.
    EXPECT_NEAR(1 - (0.1 / 5) * 3.0 / 2.0, r8vec_rsquared_adjusted(4, y, f, 1), 1e-15);
    EXPECT_TRUE(std::isnan(r8vec_rsquared(0, y, f)));
    double p[] = {1, 1, 2, 0};
    // The weights are first divided by their sum 4, giving 1/4, 1/4, 1/2 and 0. In bits that is
    // 0.5 + 0.5 + 0.5, and the zero weight adds nothing instead of producing NaN.
    EXPECT_NEAR(1.5, r8vec_entropy(4, p), 1e-15);
    double same[] = {0.3, 0.3, 0.3};
    // Circular variance is 1 minus the length of the mean direction vector: equal angles give
    // length 1, and opposite ones cancel to 0.
    EXPECT_NEAR(0, r8vec_variance_circular(3, same), 1e-15);
    double opposite[] = {0, 3.141592653589793};
    EXPECT_NEAR(1, r8vec_variance_circular(2, opposite), 1e-15);
}

TEST(ScatterInterpStats, RescalingAndRanges)
{
    // The minimum is 2 and the width 4, so 3 sits at 1/4: 0.25 on [0,1], -0.5 on [-1,1] and 12.5
    // on [10,20]. These are exact in binary, which permits plain equality.
    double x[] = {2, 4, 3, 6};
    std::unique_ptr<double[]> s01(r8vec_scale_01(4, x));
    std::unique_ptr<double[]> sab(r8vec_scale_ab(4, x, -1, 1));
    std::unique_ptr<double[]> cd(r8vec_mm_to_cd(4, x, 10, 20));
    std::unique_ptr<double[]> st(r8vec_standardize(4, x));
    EXPECT_EQ((std::vector<double>{0, 0.5, 0.25, 1}), std::vector<double>(s01.get(), s01.get() + 4));
    EXPECT_EQ((std::vector<double>{-1, 0, -0.5, 1}), std::vector<double>(sab.get(), sab.get() + 4));
    EXPECT_EQ((std::vector<double>{10, 15, 12.5, 20}), std::vector<double>(cd.get(), cd.get() + 4));
    EXPECT_NEAR(0, r8vec_mean(4, st.get()), 1e-15);
    // Standardizing divides by the n-1 deviation, so the check has to use the sample form.
    EXPECT_NEAR(1, r8vec_std_sample(4, st.get()), 1e-15);
    double y[] = {2, 4, 3, 6};
    r8vec_mm_to_01(4, y);
    EXPECT_EQ(0.25, y[2]);
    double z[] = {2, 4, 3, 6};
    r8vec_01_to_ab(4, z, 1, -1); // bounds in either order
    EXPECT_EQ((std::vector<double>{-1, 0, -0.5, 1}), std::vector<double>(z, z + 4));

    // Constant data and equal bounds.
    double c[] = {7, 7, 7};
    // With no width to divide by, constant data goes to the middle of the target: 0.5 on [0,1] and
    // (1+3)/2 = 2 on [1,3]. Standardizing gives 0.
    std::unique_ptr<double[]> c01(r8vec_scale_01(3, c));
    std::unique_ptr<double[]> cab(r8vec_scale_ab(3, c, 1, 3));
    std::unique_ptr<double[]> ccd(r8vec_mm_to_cd(3, c, 1, 3));
    std::unique_ptr<double[]> cbb(r8vec_mm_to_cd(3, x, 4, 4));
    std::unique_ptr<double[]> cst(r8vec_standardize(3, c));
    EXPECT_EQ(0.5, c01[1]);
    EXPECT_EQ(2, cab[1]);
    EXPECT_EQ(2, ccd[1]);
    EXPECT_EQ(4, cbb[2]);
    EXPECT_EQ(0, cst[2]);
    double c2[] = {7, 7};
    r8vec_01_to_ab(2, c2, 0, 10);
    EXPECT_EQ(5, c2[0]);
    double c3[] = {1, 2};
    r8vec_01_to_ab(2, c3, 3, 3);
    EXPECT_EQ(3, c3[1]);
    double c4[] = {7, 7};
    r8vec_mm_to_01(2, c4);
    EXPECT_EQ(0.5, c4[0]);

    double xs[] = {0, 1, 2, 3}, ys[] = {5, -1, 9, 2};
    double lo = 0, hi = 0;
    // Only entries whose x lies in the window count: x = 1 and 2 select -1 and 9.
    r8vec_range(4, xs, 0.5, 2.5, ys, &lo, &hi);
    EXPECT_EQ(-1, lo);
    EXPECT_EQ(9, hi);
    // An empty window leaves the limits crossed, lo above hi, which a caller can test for.
    r8vec_range(4, xs, 10, 20, ys, &lo, &hi);
    EXPECT_EQ(std::numeric_limits<double>::max(), lo);
    EXPECT_EQ(-std::numeric_limits<double>::max(), hi);
    double amin = 0, amax = 4;
    // This variant widens the range it is given, so [0,4] grows to [-1,9], and zero entries leave
    // it as it was.
    r8vec_range_2(4, ys, &amin, &amax);
    EXPECT_EQ(-1, amin);
    EXPECT_EQ(9, amax);
    r8vec_range_2(0, ys, &amin, &amax);
    EXPECT_EQ(-1, amin);
}

TEST(ScatterInterpStats, HistogramAndBinCells)
{
    double a[] = {0, 0.5, 1, 2};
    // Two bins need four counters. 0 falls in cell 1, 0.5 in cell 2, and both 1 and 2 in the last
    // cell, so the upper bound itself counts as above.
    std::unique_ptr<int[]> h(r8vec_histogram(4, a, 0, 1, 2));
    EXPECT_EQ((std::vector<int>{0, 1, 1, 2}), std::vector<int>(h.get(), h.get() + 4));
    // Every in-range value lands in cells 1..histo_num + 1, outliers in 0 and histo_num + 1,
    // NaN in none.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> v = uniform(500, 3, -0.5, 1.5);
    v.push_back(nan);
    v.push_back(0.0);
    v.push_back(1.0);
    std::unique_ptr<int[]> h5(r8vec_histogram(static_cast<int>(v.size()), v.data(), 0, 1, 5));
    int total = 0, below = 0, above = 0;
    for (double x : v) {
        // Comparisons with NaN are false, so it enters neither tally.
        below += x < 0;
        above += x > 1;
    }
    for (int i = 0; i < 7; ++i) {
        total += h5[i];
    }
    EXPECT_EQ(static_cast<int>(v.size()) - 1, total);
    EXPECT_EQ(below, h5[0]);
    // The extra 1 is the exact 1.0 pushed above, which shares the last cell with the larger
    // values.
    EXPECT_GE(h5[6], above + 1);

    int bin[6];
    double limit[5];
    std::vector<double> b = {-1, 0, 0.24, 0.25, 0.5, 0.99, 1, 3, nan};
    // 0.25 starts cell 2, 0.99 gives 1 + int(3.96) = 4, and 1 and 3 go to cell 5, so the counts
    // add to 8 for nine inputs.
    r8vec_bin(static_cast<int>(b.size()), b.data(), 4, 0, 1, bin, limit);
    // t < 0 -> 0; t >= 1 -> 5; else 1 + int(4 t); NaN -> none
    EXPECT_EQ((std::vector<int>{1, 2, 1, 1, 1, 2}), std::vector<int>(bin, bin + 6));
    EXPECT_EQ((std::vector<double>{0, 0.25, 0.5, 0.75, 1}), std::vector<double>(limit, limit + 5));

    struct Case { std::function<void()> f; const char* what; const char* err; };
    const Case cases[] = {
        {[&] { r8vec_histogram(4, a, 0, 1, 1); }, "R8VEC_HISTOGRAM error",
         "\nR8VEC_HISTOGRAM - Fatal error!\n  HISTO_NUM = 1 but it must be at least 2.\n"},
        {[&] { r8vec_bin(4, a, 4, 2, 2, bin, limit); }, "R8VEC_BIN error",
         "\nR8VEC_BIN - Fatal error!\n  BIN_MIN = BIN_MAX = 2.\n"},
        {[&] { r8vec_bin(4, a, 0, 0, 1, bin, limit); }, "R8VEC_BIN error",
         "\nR8VEC_BIN - Fatal error!\n  BIN_NUM = 0 but it must be at least 1.\n"},
    };
    for (const Case& c : cases) {
        expectFatal(c.f, c.what, c.err);
    }
}

TEST(ScatterInterpStats, FiltersAgreeWithNumpy)
{
    std::vector<double> x = uniform(17, 5, -1, 1), y = uniform(17, 6, -1, 1);
    std::vector<double> s = uniform(9, 7, -1, 1);
    // The full convolution has 17+9-1 = 25 terms. The transform product is not padded, so it wraps
    // with period 17. The script prints the 25 first, hence the offset in the second loop.
    const std::vector<double> ref = pythonNumbers(
        "import numpy as np\nx=np.array(" + pyList(x) + ")\ny=np.array(" + pyList(y) +
            ")\ns=np.array(" + pyList(s) +
            ")\n"
            "c=np.convolve(x,s)\nz=np.real(np.fft.ifft(np.fft.fft(x)*np.fft.fft(y)))\n"
            "print(' '.join(repr(float(t)) for t in list(c)+list(z)))\n",
        "filters_ref.py");
    ASSERT_EQ(25u + 17u, ref.size());
    std::unique_ptr<double[]> conv(r8vec_convolution(17, x.data(), 9, s.data()));
    std::unique_ptr<double[]> circ(r8vec_convolution_circ(17, x.data(), y.data()));
    for (int i = 0; i < 25; ++i) {
        EXPECT_NEAR(ref[static_cast<size_t>(i)], conv[i], 1e-14) << i;
    }
    for (int i = 0; i < 17; ++i) {
        EXPECT_NEAR(ref[static_cast<size_t>(25 + i)], circ[i], 1e-13) << i;
    }

    double lin[] = {1, 2, 3, 4};
    std::unique_ptr<double[]> sm(r8vec_smooth(4, lin, 1));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), std::vector<double>(sm.get(), sm.get() + 4));
    double bump[] = {0, 0, 9, 0, 0};
    // The window shrinks symmetrically near the ends: index 1 averages three values, 9/3 = 3, the
    // centre five, 9/5 = 1.8, and the end points stand alone. Symmetry also keeps the straight
    // line above unchanged.
    std::unique_ptr<double[]> sm2(r8vec_smooth(5, bump, 2));
    EXPECT_EQ((std::vector<double>{0, 3, 1.8, 3, 0}), std::vector<double>(sm2.get(), sm2.get() + 5));

    // Order n yields n+1 signed binomials divided by (2h)^n. With h = 0.5 the divisor is 1; with n
    // = 1 and h = 1 it is 2, hence -0.5 and 0.5.
    std::unique_ptr<double[]> d2(r8vec_dif(2, 0.5));
    std::unique_ptr<double[]> d1(r8vec_dif(1, 1));
    std::unique_ptr<double[]> d4(r8vec_dif(4, 0.5));
    EXPECT_EQ((std::vector<double>{1, -2, 1}), std::vector<double>(d2.get(), d2.get() + 3));
    EXPECT_EQ((std::vector<double>{-0.5, 0.5}), std::vector<double>(d1.get(), d1.get() + 2));
    EXPECT_EQ((std::vector<double>{1, -4, 6, -4, 1}), std::vector<double>(d4.get(), d4.get() + 5));

    double a[2] = {1, 2};
    double neg[] = {1, -1}, zero[] = {0, 0};
    struct Case { std::function<void()> f; const char* what; const char* err; };
    // N = 0 with K = 1 also breaks K <= N, yet the text names N, so N is tested first.
    const Case cases[] = {
        {[] { r8vec_dif(-1, 1); }, "R8VEC_DIF error",
         "\nR8VEC_DIF - Fatal error!\n  Derivative order N = -1\n  but N must be at least 0.\n"},
        {[] { r8vec_dif(2, 0); }, "R8VEC_DIF error",
         "\nR8VEC_DIF - Fatal error!\n  The half sampling spacing is H = 0\n  but H must be positive.\n"},
        {[&] { r8vec_frac(0, a, 1); }, "R8VEC_FRAC error",
         "\nR8VEC_FRAC - Fatal error!\n  Illegal nonpositive value of N = 0\n"},
        {[&] { r8vec_frac(2, a, 0); }, "R8VEC_FRAC error",
         "\nR8VEC_FRAC - Fatal error!\n  Illegal nonpositive value of K = 0\n"},
        {[&] { r8vec_frac(2, a, 3); }, "R8VEC_FRAC error",
         "\nR8VEC_FRAC - Fatal error!\n  Illegal N < K, K = 3\n"},
        {[&] { r8vec_entropy(2, neg); }, "R8VEC_ENTROPY error",
         "\nR8VEC_ENTROPY - Fatal error!\n  Some entries are negative.\n"},
        {[&] { r8vec_entropy(2, zero); }, "R8VEC_ENTROPY error",
         "\nR8VEC_ENTROPY - Fatal error!\n  Entries sum to 0.\n"},
    };
    for (const Case& c : cases) {
        expectFatal(c.f, c.what, c.err);
    }
}

} // namespace
