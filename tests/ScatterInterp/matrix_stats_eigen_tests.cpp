// Matrix extremes, sums, norms and tests; Jacobi eigenvalues, the power method, the
// characteristic polynomial, Householder and Givens transforms and difference derivatives.
#include "Fatal.h"

#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// Checks the matrix routines in three ways: against numpy on random matrices, against small
// literals worked out by hand, and by properties such as orthogonality or a zeroed entry. Matrices
// are flat arrays stored by columns, so entry (i, j) counted from 0 is at i + j * m, and npMatrix
// converts that layout for Python. Arrays returned by the routines pass through takeStats, which
// copies and then frees them. The derivative tests hand the plain functions near the end to the
// difference routines and compare with formulas derived by hand.
std::vector<double> takeStats(double* p, long long n)
{
    std::unique_ptr<double[]> owned(p);
    return std::vector<double>(p, p + n);
}

// numpy fills by rows, so the column-ordered list is shaped as n by m and then transposed. With m
// = 2 and n = 3, {1, 4, 5, 0, 2, 6} gives rows (1, 4), (5, 0), (2, 6), and the transpose is [[1,
// 5, 2], [4, 0, 6]].
std::string npMatrix(const std::vector<double>& v, int m, int n)
{
    return "np.array(" + pyList(v) + ").reshape(" + std::to_string(n) + "," + std::to_string(m) +
           ").T";
}

TEST(ScatterInterpMatrixStats, NormsAndCovarianceAgreeWithNumpy)
{
    int seed = 31;
    const int m = 4, n = 6;
    std::vector<double> a = takeStats(r8mat_uniform_ab_new(m, n, -3, 2, seed), m * n);
    // The first call has advanced the seed, so b differs from a although the arguments are the
    // same.
    std::vector<double> b = takeStats(r8mat_uniform_ab_new(m, n, -3, 2, seed), m * n);
    // The order of this output must match the order in which mine is built below. Rows are the
    // variables in np.cov, hence 4 by 4 = 16 covariances, and ddof=1 selects the divisor count -
    // 1.
    const std::vector<double> ref = pythonNumbers(
        "import numpy as np\nA=" + npMatrix(a, m, n) + "\nB=" + npMatrix(b, m, n) +
            "\nv=[np.linalg.norm(A,'fro'), np.linalg.norm(A,1), np.linalg.norm(A,np.inf),"
            " np.linalg.norm(A,2), np.linalg.norm(A-B,'fro'), np.abs(A).sum(), A.sum(), A.mean(),"
            " np.sqrt((A**2).mean())]\n"
            "out=v+list(np.cov(A).T.ravel())+list(A.var(axis=0,ddof=1))+list(A.var(axis=1,ddof=1))"
            "+list(A.std(axis=0,ddof=1))+list(A.std(axis=1,ddof=1))"
            "+list(((A-A.mean(axis=0))/A.std(axis=0,ddof=1)).T.ravel())\n"
            "print(' '.join(repr(float(t)) for t in out))\n",
        "mstats_ref.py");
    // The sum follows the blocks in order and comes to 69. Stopping on a mismatch keeps the loop
    // below from reading past either list.
    ASSERT_EQ(static_cast<size_t>(9 + 16 + 6 + 4 + 6 + 4 + 24), ref.size());
    std::vector<double> mine = {r8mat_norm_fro(m, n, a.data()),     r8mat_norm_l1(m, n, a.data()),
                                r8mat_norm_li(m, n, a.data()),      r8mat_norm_l2(m, n, a.data()),
                                r8mat_norm_fro_affine(m, n, a.data(), b.data()),
                                r8mat_norm_eis(m, n, a.data()),     r8mat_sum(m, n, a.data()),
                                r8mat_mean(m, n, a.data()),         r8mat_rms(m, n, a.data())};
    // The blocks are appended in the same order as in the Python list, columns before rows for
    // both variance and deviation.
    for (auto part : {takeStats(r8mat_covariance(m, n, a.data()), 16), takeStats(r8mat_variance_columns(m, n, a.data()), 6),
                      takeStats(r8mat_variance_rows(m, n, a.data()), 4), takeStats(r8mat_std_columns(m, n, a.data()), 6),
                      takeStats(r8mat_std_rows(m, n, a.data()), 4), takeStats(r8mat_standardize(m, n, a.data()), 24)}) {
        mine.insert(mine.end(), part.begin(), part.end());
    }
    for (size_t i = 0; i < ref.size(); ++i) {
        // The spectral norm comes from Jacobi with a 1e-5 relative stop.
        const double tol = i == 3 ? 1e-5 * ref[i] : 1e-13 * (1 + std::fabs(ref[i]));
        EXPECT_NEAR(ref[i], mine[i], tol) << i;
    }
    // Two routines for the Frobenius norm of a difference must agree to the last bit, not just
    // within a tolerance.
    EXPECT_EQ(r8mat_diff_frobenius(m, n, a.data(), b.data()), mine[4]);
}

TEST(ScatterInterpMatrixStats, ExtremesTiesAndTests)
{
    double t[] = {1, 3, 3, 1}; // [[1, 3], [3, 1]]
    int i = 0, j = 0;
    // Indices count from 1 and ties go to the first entry in column order: 3 is at (2, 1) and (1,
    // 2), and (2, 1) is stored earlier.
    r8mat_max_index(2, 2, t, i, j);
    EXPECT_EQ(2, i);
    EXPECT_EQ(1, j);
    r8mat_min_index(2, 2, t, i, j);
    EXPECT_EQ(1, i);
    EXPECT_EQ(1, j);
    // An empty matrix has no extreme entry, which is reported as 0, a value no valid index takes.
    r8mat_max_index(0, 2, t, i, j);
    EXPECT_EQ(0, i);
    EXPECT_EQ(0, j);
    // With no positive entry, a maximum that started its search from 0 would wrongly give 0.
    double neg[] = {-5, -2, -7, -3};
    EXPECT_EQ(-2, r8mat_max(2, 2, neg));
    EXPECT_EQ(-7, r8mat_min(2, 2, neg));
    EXPECT_EQ(7, r8mat_amax(2, 2, neg));
    // a = [[1, 5, 2], [4, 0, 6]] by columns
    double a[] = {1, 4, 5, 0, 2, 6};
    EXPECT_EQ((std::vector<double>{4, 5, 6}), takeStats(r8mat_max_columns(2, 3, a), 3));
    EXPECT_EQ((std::vector<double>{1, 0, 2}), takeStats(r8mat_min_columns(2, 3, a), 3));
    EXPECT_EQ((std::vector<double>{5, 6}), takeStats(r8mat_max_rows(2, 3, a), 2));
    EXPECT_EQ((std::vector<double>{1, 0}), takeStats(r8mat_min_rows(2, 3, a), 2));
    // The four mixed extremes are easy to confuse. This one is the largest of the row minima,
    // max(1, 0) = 1, while the last is the smallest of the column maxima, min(4, 5, 6) = 4.
    EXPECT_EQ(1, r8mat_maxcol_minrow(2, 3, a));  // row minima 1, 0
    EXPECT_EQ(2, r8mat_maxrow_mincol(2, 3, a));  // column minima 1, 0, 2
    EXPECT_EQ(5, r8mat_mincol_maxrow(2, 3, a));  // row maxima 5, 6
    EXPECT_EQ(4, r8mat_minrow_maxcol(2, 3, a));  // column maxima 4, 5, 6
    EXPECT_EQ((std::vector<double>{5, 5, 8}), takeStats(r8mat_sum_columns(2, 3, a), 3));
    EXPECT_EQ((std::vector<double>{8, 10}), takeStats(r8mat_sum_rows(2, 3, a), 2));
    EXPECT_EQ((std::vector<double>{2.5, 2.5, 4}), takeStats(r8mat_mean_columns(2, 3, a), 3));
    EXPECT_EQ(5, r8mat_nonzeros(2, 3, a));
    EXPECT_EQ(2, r8mat_trace(2, t));
    double col[] = {1, 3};
    // The divisor is the count less one: with mean 2, (1 + 1) / 1 = 2. A single row makes that
    // divisor zero, and the next check accepts either infinity or NaN.
    EXPECT_EQ(2, takeStats(r8mat_variance_columns(2, 1, col), 1)[0]);
    EXPECT_TRUE(std::isinf(takeStats(r8mat_variance_columns(1, 2, col), 2)[0]) ||
                std::isnan(takeStats(r8mat_variance_columns(1, 2, col), 2)[0]));
    double c2[] = {2, 2, 2, 0, 5, 10}; // a constant column, then a normal one
    // A constant column has no range to divide by, so it goes to the middle of the target
    // interval: 0.5 here and 0 for [-1, 1]. Standardizing such a column gives 0.
    EXPECT_EQ((std::vector<double>{0.5, 0.5, 0.5, 0, 0.5, 1}), takeStats(r8mat_scale_01(3, 2, c2), 6));
    EXPECT_EQ((std::vector<double>{0, 0, 0, -1, 0, 1}), takeStats(r8mat_scale_ab(3, 2, c2, -1, 1), 6));
    EXPECT_EQ(0, takeStats(r8mat_standardize(3, 2, c2), 6)[0]);
    // One column is a single observation, from which no covariance can be formed; the identity is
    // returned instead.
    EXPECT_EQ(takeStats(r8mat_identity_new(2), 4), takeStats(r8mat_covariance(2, 1, a), 4));
    double row[] = {3, 4};
    EXPECT_DOUBLE_EQ(std::sqrt(12.5), r8mat_rms(1, 2, row));
    // Empty input gives 0 for the root mean square, norms and sum, but the mean is NaN.
    EXPECT_EQ(0, r8mat_rms(1, 0, row));
    EXPECT_EQ(0, r8mat_norm_l1(0, 0, row));
    EXPECT_EQ(0, r8mat_norm_li(0, 0, row));
    EXPECT_EQ(0, r8mat_sum(0, 3, row));
    EXPECT_TRUE(std::isnan(r8mat_mean(0, 3, row)));
    // The entries sum to 0 while their absolute values sum to 2, which separates the two routines.
    double cancel[] = {1, -1};
    EXPECT_EQ(0, r8mat_sum(1, 2, cancel));
    EXPECT_EQ(2, r8mat_norm_eis(1, 2, cancel));

    double bin[] = {0, 1, 1, 0}, half[] = {0, 0.5, 1, 0.25}, ints[] = {1, -2, 3, 0};
    EXPECT_TRUE(r8mat_is_binary(2, 2, bin));
    EXPECT_FALSE(r8mat_is_binary(2, 2, half));
    EXPECT_TRUE(r8mat_is_in_01(2, 2, half));
    EXPECT_FALSE(r8mat_is_in_01(2, 2, ints));
    EXPECT_TRUE(r8mat_is_integer(2, 2, ints));
    EXPECT_FALSE(r8mat_is_integer(2, 2, half));
    double id[] = {1, 0, 0, 1};
    EXPECT_EQ(0, r8mat_is_identity(2, id));
    // The result is a distance and not a flag: the swapped matrix differs from the identity by 1
    // in four entries, so it is sqrt(4) = 2.
    EXPECT_EQ(2, r8mat_is_identity(2, bin));
    // A matrix that is not square has no symmetry to measure and gets the largest double.
    EXPECT_EQ(std::numeric_limits<double>::max(), r8mat_is_symmetric(2, 3, a));
    EXPECT_EQ(0, r8mat_is_symmetric(2, 2, t));
    // Significance is judged relative to the first matrix: adding 1e-17 to 1 changes nothing in
    // double precision, whereas 1e-300 added to 0 does.
    double zero[] = {0, 0}, tiny[] = {1e-300, 0}, big[] = {1, 1}, small[] = {1e-17, 1e-17};
    EXPECT_TRUE(r8mat_is_insignificant(1, 2, big, zero));
    EXPECT_FALSE(r8mat_is_insignificant(1, 2, zero, tiny));
    EXPECT_TRUE(r8mat_is_significant(1, 2, zero, tiny));
    EXPECT_TRUE(r8mat_is_insignificant(1, 2, big, small));
}

TEST(ScatterInterpEigen, JacobiWithinTwiceItsStopOfEigvalsh)
{
    int seed = 8;
    for (int n : {2, 5, 9}) {
        std::vector<double> g = takeStats(r8mat_uniform_ab_new(n, n, -1, 1, seed), n * n);
        // Adding the transpose makes the random matrix symmetric, as both eigenvalue methods
        // require. The temporary vector lives until the end of this full expression, so its
        // pointer stays valid during the call.
        std::vector<double> s = takeStats(r8mat_add_new(n, n, 1, g.data(), 1,
                                                   takeStats(r8mat_transpose_new(n, n, g.data()), n * n).data()),
                                     n * n);
        const std::vector<double> ref = pythonNumbers(
            "import numpy as np\nprint(' '.join(repr(float(t)) for t in np.linalg.eigvalsh(" +
                npMatrix(s, n, n) + ")))\n",
            "eigvalsh_ref.py");
        ASSERT_EQ(static_cast<size_t>(n), ref.size());
        const double stop = 1e-5 * (r8mat_norm_fro(n, n, s.data()) + 1);
        // The iteration overwrites its argument, so it runs on a copy. The eigenvalues end up on
        // the diagonal in no fixed order and are sorted to match eigvalsh, which returns them
        // ascending.
        std::vector<double> d = s;
        r8mat_symm_jacobi(n, d.data());
        std::vector<double> diag = takeStats(r8mat_diag_get_vector_new(n, d.data()), n);
        std::sort(diag.begin(), diag.end());
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(ref[static_cast<size_t>(i)], diag[static_cast<size_t>(i)], 2 * stop) << n << " " << i;
        }
    }
    double two[] = {2, 1, 1, 2};
    r8mat_symm_jacobi(2, two);
    std::vector<double> dd = {two[0], two[3]};
    std::sort(dd.begin(), dd.end());
    EXPECT_NEAR(1, dd[0], 1e-12);
    EXPECT_NEAR(3, dd[1], 1e-12);
    // With nothing off the diagonal to remove, the matrix must come back exactly as it was.
    double diagonal[] = {4, 0, 0, -1};
    r8mat_symm_jacobi(2, diagonal);
    EXPECT_EQ((std::vector<double>{4, 0, 0, -1}), std::vector<double>(diagonal, diagonal + 4));
    // The spectral norm of a diagonal matrix is its largest absolute entry, 4; for a single row it
    // is the Euclidean length, 5.
    double d34[] = {3, 0, 0, 4}, rowv[] = {3, 4};
    EXPECT_NEAR(4, r8mat_norm_l2(2, 2, d34), 1e-12);
    EXPECT_NEAR(5, r8mat_norm_l2(1, 2, rowv), 1e-12);

    // Symmetric matrix from eigenpairs, then its characteristic polynomial against numpy.
    double x[] = {1, 2, 3};
    seed = 77;
    std::vector<double> q = takeStats(r8mat_orth_uniform_new(3, seed), 9);
    std::vector<double> a = takeStats(r8mat_symm_eigen(3, x, q.data()), 9);
    // Coefficients run from the constant term upward. Eigenvalues 1, 2 and 3 give (t - 1)(t - 2)(t
    // - 3) = t^3 - 6t^2 + 11t - 6, and the leading 1 is compared exactly.
    const std::vector<double> poly = takeStats(r8mat_poly_char(3, a.data()), 4);
    EXPECT_NEAR(-6, poly[0], 1e-12);
    EXPECT_NEAR(11, poly[1], 1e-12);
    EXPECT_NEAR(-6, poly[2], 1e-12);
    EXPECT_EQ(1, poly[3]);
    double d23[] = {2, 0, 0, 3};
    EXPECT_EQ((std::vector<double>{6, -5, 1}), takeStats(r8mat_poly_char(2, d23), 3));

    double r = 0;
    double v[3] = {0, 0, 0};
    double twoI[] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    // The start vector is zero, which has no direction to iterate on, yet the eigenvalue 2 must
    // still be found.
    r8mat_power_method(3, twoI, &r, v);
    EXPECT_NEAR(2, r, 1e-12);
    double v2[3] = {1, 0, 0};
    r8mat_power_method(3, a.data(), &r, v2);
    // The looser tolerance reflects slow convergence: the next eigenvalue is 2, so the error in
    // the direction shrinks by only about 2/3 per step.
    EXPECT_NEAR(3, r, 1e-3);
}

TEST(ScatterInterpEigen, OrthogonalTransformsByTheirProperties)
{
    int seed = 123;
    const int n = 5;
    std::vector<double> a = takeStats(r8mat_uniform_ab_new(n, n, -1, 1, seed), n * n);
    // A matrix is orthogonal when its transpose times itself is the identity, so the distance from
    // the identity is checked. The casts are there because the product routine takes non-const
    // pointers.
    auto expectOrthogonal = [&](const std::vector<double>& q, int size) {
        std::vector<double> p = takeStats(r8mat_mtm_new(size, size, size, const_cast<double*>(q.data()),
                                                   const_cast<double*>(q.data())),
                                     size * size);
        EXPECT_NEAR(0, r8mat_is_identity(size, p.data()), 1e-13);
    };
    std::vector<double> hp = takeStats(r8mat_house_pre(n, a.data(), 2, 1), n * n);
    expectOrthogonal(hp, n);
    std::vector<double> ha = takeStats(r8mat_mm_new(n, n, n, hp.data(), a.data()), n * n);
    // Multiplying from the left clears column 1 below row 1, both counted from 0. The post form
    // further down clears row 1 to the right of column 1 by multiplying from the right.
    for (int i = 2; i < n; ++i) EXPECT_NEAR(0, ha[static_cast<size_t>(i + 1 * n)], 1e-14) << i;
    std::vector<double> hq = takeStats(r8mat_house_post(n, a.data(), 1, 2), n * n);
    expectOrthogonal(hq, n);
    std::vector<double> ah = takeStats(r8mat_mm_new(n, n, n, a.data(), hq.data()), n * n);
    for (int j = 2; j < n; ++j) EXPECT_NEAR(0, ah[static_cast<size_t>(1 + j * n)], 1e-14) << j;

    std::vector<double> v = {1, -2, 0.5, 3, 0};
    std::vector<double> h = takeStats(r8mat_house_form(n, v.data()), n * n);
    expectOrthogonal(h, n);
    {
        // A Householder reflection reverses the vector it is built from, so H v = -v.
        std::vector<double> hv = takeStats(r8mat_mv_new(n, n, h.data(), v.data()), n);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(-v[static_cast<size_t>(i)], hv[static_cast<size_t>(i)], 1e-14);
    }
    // The products with H are computed without forming it and compared with explicit
    // multiplication to within rounding. The in-place variant must equal the allocating one
    // exactly.
    std::vector<double> axh = takeStats(r8mat_house_axh_new(n, a.data(), v.data()), n * n);
    std::vector<double> axh2 = takeStats(r8mat_mm_new(n, n, n, a.data(), h.data()), n * n);
    std::vector<double> hxa = takeStats(r8mat_house_hxa(n, a.data(), v.data()), n * n);
    std::vector<double> hxa2 = takeStats(r8mat_mm_new(n, n, n, h.data(), a.data()), n * n);
    std::vector<double> inPlace = a;
    r8mat_house_axh(n, inPlace.data(), v.data());
    for (int k = 0; k < n * n; ++k) {
        EXPECT_NEAR(axh2[static_cast<size_t>(k)], axh[static_cast<size_t>(k)], 1e-14);
        EXPECT_NEAR(hxa2[static_cast<size_t>(k)], hxa[static_cast<size_t>(k)], 1e-14);
        EXPECT_EQ(axh[static_cast<size_t>(k)], inPlace[static_cast<size_t>(k)]);
    }
    double e1[] = {1, 0};
    EXPECT_EQ((std::vector<double>{-1, 0, 0, 1}), takeStats(r8mat_house_form(2, e1), 4));
    // A zero vector reflects nothing.
    std::vector<double> zero(n, 0.0);
    // Scaling by the squared length would divide by zero for a zero vector, so the reflection
    // becomes the identity and the products return a unchanged.
    EXPECT_EQ(takeStats(r8mat_identity_new(n), n * n), takeStats(r8mat_house_form(n, zero.data()), n * n));
    EXPECT_EQ(a, takeStats(r8mat_house_axh_new(n, a.data(), zero.data()), n * n));
    EXPECT_EQ(a, takeStats(r8mat_house_hxa(n, a.data(), zero.data()), n * n));

    double g[] = {1, 1, 0, 1}; // rows (1, 0) and (1, 1)
    // Row and column count from 1 here: (2, 1) clears the entry stored at index 1. The column
    // holds 1 and 1, which makes the rotation angle pi/4.
    std::vector<double> gp = takeStats(r8mat_givens_pre(2, g, 2, 1), 4);
    expectOrthogonal(gp, 2);
    EXPECT_NEAR(std::cos(M_PI / 4), gp[0], 1e-15);
    std::vector<double> ga = takeStats(r8mat_mm_new(2, 2, 2, gp.data(), g), 4);
    EXPECT_NEAR(0, ga[1], 1e-15);
    std::vector<double> gq = takeStats(r8mat_givens_post(n, a.data(), 3, 2), n * n);
    expectOrthogonal(gq, n);
    std::vector<double> ag = takeStats(r8mat_mm_new(n, n, n, a.data(), gq.data()), n * n);
    EXPECT_NEAR(0, ag[static_cast<size_t>(2 + 1 * n)], 1e-14);

    for (int size : {1, 2, 6}) {
        int s = 9;
        std::vector<double> q = takeStats(r8mat_orth_uniform_new(size, s), size * size);
        expectOrthogonal(q, size);
        if (size == 1) {
            // Size 1 needs no random draw, so the seed is untouched and the matrix is simply 1.
            EXPECT_EQ(9, s);
            EXPECT_EQ(1, q[0]);
        }
    }
}

// Writes two values whatever m is, so m must be at least 2. The Jacobian has rows (2 x0, 3) and
// (cos(x0) x1, sin(x0)).
double* twoFunctions(int m, int /*n*/, double x[])
{
    double* f = new double[m];
    f[0] = x[0] * x[0] + 3 * x[1];
    f[1] = std::sin(x[0]) * x[1];
    return f;
}

// The second derivatives are constant, [[2, 3], [3, 0]], so the expected Hessian does not depend
// on the point.
double quadratic(int /*n*/, double x[])
{
    return x[0] * x[0] + 3 * x[0] * x[1];
}

// Reads three components. The second and third never share a term, which makes their mixed
// derivative exactly 0.
double smooth(int /*n*/, double x[])
{
    return std::exp(x[0]) * std::cos(x[1]) + x[2] * x[2] * x[0];
}

TEST(ScatterInterpEigen, DifferenceDerivativesMatchAnalyticOnes)
{
    double x[] = {0.7, -1.3};
    const std::vector<double> j = takeStats(r8mat_jac(2, 2, 1e-7, twoFunctions, x), 4);
    // Listed by columns: both functions differentiated by x0 first, then both by x1.
    const double want[] = {2 * 0.7, std::cos(0.7) * -1.3, 3, std::sin(0.7)};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(want[k], j[static_cast<size_t>(k)], 1e-5) << k;
    // The evaluation point is passed as a writable array, so any steps made in it must be undone
    // exactly.
    EXPECT_EQ(0.7, x[0]);
    EXPECT_EQ(-1.3, x[1]);

    const std::vector<double> h = takeStats(r8mat_hess(quadratic, 2, x), 4);
    // Steps of eps^0.33: rounding limits the second differences to about 1e-5 relative.
    EXPECT_NEAR(2, h[0], 1e-4);
    EXPECT_NEAR(3, h[1], 1e-4);
    EXPECT_NEAR(3, h[2], 1e-4);
    EXPECT_NEAR(0, h[3], 1e-4);
    double y[] = {0.3, 0.9, -2};
    const std::vector<double> h3 = takeStats(r8mat_hess(smooth, 3, y), 9);
    const double e = std::exp(0.3), c = std::cos(0.9), s = std::sin(0.9);
    // Differentiating x2^2 * x0 gives 2 * x2 = -4 for the mixed entries and 2 * x0 = 0.6 for the
    // last one; the matrix is symmetric, so its order by rows or columns makes no difference.
    const double want3[] = {e * c, -e * s, 2 * -2.0, -e * s, -e * c, 0, 2 * -2.0, 0, 2 * 0.3};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(want3[k], h3[static_cast<size_t>(k)], 1e-4) << k;
    EXPECT_EQ(0.3, y[0]);
}

} // namespace
