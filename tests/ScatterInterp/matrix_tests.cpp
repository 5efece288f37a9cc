// Blocks, column-pointer matrices, interval maps and dense matrix construction and
// arithmetic, against numpy where it has an equal.
#include "Fatal.h"

#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// Takes over an array that came from new[] and hands its first n values back as a vector. The
// unique_ptr is built before the copy, so the array is freed even if the vector's allocation
// throws. The caller must not use or delete p afterwards, and n must not exceed the allocated
// length.
std::vector<double> takeDense(double* p, long long n)
{
    std::unique_ptr<double[]> owned(p);
    return std::vector<double>(p, p + n);
}

// Runs f with stdout redirected and returns what it printed. googletest allows one stdout capture
// at a time, so f must not start a capture of its own.
std::string capturedDense(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// numpy expression evaluated on column-major inputs, printed column-major.
std::string npDense(const std::vector<double>& v, int m, int n)
{
    // numpy's reshape fills row by row, so the column-major values are read as n rows of m and
    // then transposed. For m = 2, n = 3 and values 1 to 6, the reshape gives rows (1,2), (3,4),
    // (5,6), and .T turns them into the 2 x 3 matrix with rows (1,3,5) and (2,4,6).
    return "np.array(" + pyList(v) + ").reshape(" + std::to_string(n) + "," + std::to_string(m) +
           ").T";
}

TEST(ScatterInterpBlocks, RefinementPrintsAndPointerForms)
{
    // Trilinear refinement reproduces a function linear in i, j and k, and keeps the nodes.
    const int l = 3, m = 2, n = 4;
    std::vector<double> x(static_cast<size_t>(l * m * n));
    // Blocks are stored flat with i running fastest, then j, then k, which is why the offset is i
    // + j * l + k * l * m.
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < l; ++i)
                x[static_cast<size_t>(i + j * l + k * l * m)] = 1 + 2 * i - 3 * j + 0.5 * k;
    // These are the numbers of nodes inserted between neighbours on each axis. They differ from
    // one another, so a mix-up of axes changes the result.
    const int lf = 1, mf = 2, nf = 0;
    // Each of the l - 1 gaps contributes lf + 1 steps, plus one closing node. Here that makes 2 *
    // 2 + 1 = 5 by 1 * 3 + 1 = 4 by 3 * 1 + 1 = 4 nodes, 80 values in all.
    const int l2 = (l - 1) * (lf + 1) + 1, m2 = (m - 1) * (mf + 1) + 1, n2 = (n - 1) * (nf + 1) + 1;
    std::vector<double> y = takeDense(r8block_expand_linear(l, m, n, x.data(), lf, mf, nf), l2 * m2 * n2);
    for (int k = 0; k < n2; ++k)
        for (int j = 0; j < m2; ++j)
            for (int i = 0; i < l2; ++i) {
                // Refined index i sits at i / (lf + 1) in the original grid, so i = 3 is position
                // 1.5 and contributes 2 * 1.5 = 3. The constants are doubles to keep the divisions
                // from truncating.
                const double want = 1 + 2.0 * i / (lf + 1) - 3.0 * j / (mf + 1) + 0.5 * k / (nf + 1);
                EXPECT_NEAR(want, y[static_cast<size_t>(i + j * l2 + k * l2 * m2)], 1e-14);
            }
    // With no nodes inserted the result has to be an exact copy, hence equality instead of a
    // tolerance.
    EXPECT_EQ(x, takeDense(r8block_expand_linear(l, m, n, x.data(), 0, 0, 0), l * m * n));
    // The negative count sits on the middle axis, so the message must name MFAT and not one of its
    // neighbours.
    expectFatal([&] { r8block_expand_linear(l, m, n, x.data(), 0, -1, 0); },
                "R8BLOCK_EXPAND_LINEAR error",
                "\nR8BLOCK_EXPAND_LINEAR - Fatal error!\n  MFAT = -1 but it must be at least 0.\n");
    expectFatal([&] { r8block_expand_linear(0, m, n, x.data(), 0, 0, 0); },
                "R8BLOCK_EXPAND_LINEAR error",
                "\nR8BLOCK_EXPAND_LINEAR - Fatal error!\n  L = 0 but it must be at least 1.\n");

    double b[] = {1, 2, 3, 4};
    // The values 1, 2 form the first column and 3, 4 the second. Layer, row and column labels all
    // count from 1 here, and the trailing blanks in the heading are part of the expected text.
    EXPECT_EQ("\nB\n\n  K = 1\n\n\n"
              "            1             2       \n\n"
              "    1:             1             3\n"
              "    2:             2             4\n",
              capturedDense([&] { r8block_print(2, 2, 1, b, "B"); }));

    // The pointer form is indexed [i][j][k], and [1][2][3] is the very last element of a 2 x 3 x 4
    // block. Freeing takes the same dimensions that were used to allocate.
    double*** p = r8block_new(2, 3, 4);
    p[1][2][3] = 7;
    r8block_delete(2, 3, 4, p);
    EXPECT_EQ(std::vector<double>(24, 0.0), takeDense(r8block_zeros_new(2, 3, 4), 24));

    // The first index picks the column and the second the row, the reverse of usual matrix
    // notation. Flattening goes column by column: (0,5), (0,0), (9,0).
    double** c = r8cmat_zeros_new(2, 3);
    c[0][1] = 5; // column 0, row 1
    c[2][0] = 9;
    EXPECT_EQ((std::vector<double>{0, 5, 0, 0, 9, 0}), takeDense(r8cmat_to_r8mat_new(2, 3, c), 6));
    // Row and column labels count from 0 in this print, unlike the block print above.
    EXPECT_EQ("\nC\n\n  Col:          0             1             2       \n  Row\n\n"
              "    0:            0             0             9  \n"
              "    1:            5             0             0  \n",
              capturedDense([&] { r8cmat_print(2, 3, c, "C"); }));
    // A matrix without rows prints the title and a marker. The row count of 0 applies to this
    // print alone; the delete below still needs the real 2 x 3.
    EXPECT_EQ("\nC\n\n  (None)\n", capturedDense([&] { r8cmat_print(0, 3, c, "C"); }));
    r8cmat_delete(2, 3, c);

    EXPECT_EQ(5, r8int_to_i4int(0, 1, 0.5, 0, 10));
    // The source interval [1, 1] has no width, so scaling would divide by zero. The expected
    // answer is the middle of the target, with integer arithmetic (0 + 5) / 2 = 2, whatever x is.
    EXPECT_EQ(2, r8int_to_i4int(1, 1, 7, 0, 5));
    EXPECT_EQ(15, r8int_to_r8int(0, 1, 0.5, 10, 20));
    // Values outside the source interval are extrapolated, not clamped: 10 + 2 * (20 - 10) = 30.
    EXPECT_EQ(30, r8int_to_r8int(0, 1, 2, 10, 20));
    // The real version of the zero-width case also gives the midpoint, (10 + 20) / 2 = 15.
    EXPECT_EQ(15, r8int_to_r8int(3, 3, 9, 10, 20));
}

TEST(ScatterInterpDense, ProductsAgreeWithNumpy)
{
    // Each draw takes the seed by reference and moves it on, so the order of the following calls
    // decides which numbers land in which matrix.
    int seed = 4242;
    std::unique_ptr<double[]> a(r8mat_uniform_ab_new(3, 4, -2, 2, seed));
    std::unique_ptr<double[]> b(r8mat_uniform_ab_new(4, 5, -2, 2, seed));
    std::unique_ptr<double[]> bt(r8mat_uniform_ab_new(5, 4, -2, 2, seed));
    std::unique_ptr<double[]> q(r8mat_uniform_ab_new(3, 3, -1, 1, seed));
    std::unique_ptr<double[]> x(r8vec_uniform_ab_new(4, -1, 1, seed));
    std::unique_ptr<double[]> y(r8vec_uniform_ab_new(3, -1, 1, seed));
    std::unique_ptr<double[]> v(r8vec_uniform_ab_new(4, -2, 2, seed));
    // Vector copies feed the Python script, while the arrays themselves stay available as
    // arguments for the routines under test.
    const std::vector<double> A(a.get(), a.get() + 12), B(b.get(), b.get() + 20),
        BT(bt.get(), bt.get() + 20), Q(q.get(), q.get() + 9), X(x.get(), x.get() + 4),
        Y(y.get(), y.get() + 3), V(v.get(), v.get() + 4);
    // The order of the entries in out must match the order of the add calls below, since the
    // results are compared by position. Taking .T before ravel flattens each matrix column by
    // column; on a vector it changes nothing.
    const std::string script =
        "import numpy as np\nA=" + npDense(A, 3, 4) + "\nB=" + npDense(B, 4, 5) +
        "\nBT=" + npDense(BT, 5, 4) + "\nQ=" + npDense(Q, 3, 3) + "\nx=np.array(" + pyList(X) +
        ")\ny=np.array(" + pyList(Y) + ")\nv=np.array(" + pyList(V) +
        ")\n"
        "out=[A@B, A@BT.T, A.T@A, A@x, A.T@y, np.kron(A,Q), np.vander(v,increasing=True),"
        " np.linalg.matrix_power(Q,5), np.array([y@A@x])]\n"
        "print(' '.join(repr(float(t)) for o in out for t in np.asarray(o).T.ravel()))\n";
    const std::vector<double> ref = pythonNumbers(script, "products_ref.py");
    std::vector<double> mine;
    // Appends one result to mine and frees it; count has to be the full size of the returned
    // array.
    auto add = [&](double* p, int count) {
        std::vector<double> t = takeDense(p, count);
        mine.insert(mine.end(), t.begin(), t.end());
    };
    add(r8mat_mm_new(3, 4, 5, a.get(), b.get()), 15);
    add(r8mat_mmt_new(3, 4, 5, a.get(), bt.get()), 15);
    // The middle argument is the shared dimension: the transpose is 4 x 3 and A is 3 x 4, so the
    // product has 16 entries.
    add(r8mat_mtm_new(4, 3, 4, a.get(), a.get()), 16);
    add(r8mat_mv_new(3, 4, a.get(), x.get()), 3);
    add(r8mat_mtv_new(3, 4, a.get(), y.get()), 4);
    // The Kronecker product of a 3 x 4 and a 3 x 3 matrix is 9 x 12, hence 108 values.
    add(r8mat_kronecker(3, 4, a.get(), 3, 3, q.get()), 108);
    // Row i holds the powers 0 to 3 of v[i], which corresponds to increasing=True in numpy;
    // numpy's default runs the powers the other way.
    add(r8mat_vand2(4, v.get()), 16);
    add(r8mat_power(3, q.get(), 5), 9);
    mine.push_back(r8mat_vtmv(3, 4, y.get(), a.get(), x.get()));
    // This must stop the test on a mismatch, because the loop below indexes both vectors by the
    // size of ref. Both should hold 187 values.
    ASSERT_EQ(ref.size(), mine.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        // The bound is absolute near zero and relative for large values: about 1e-13 for a
        // reference of 0, about 1e-10 for one of 1000.
        EXPECT_NEAR(ref[i], mine[i], 1e-13 * (1 + std::fabs(ref[i]))) << i;
    }

    // The in-place forms work through a temporary: the output may be an input.
    std::vector<double> s(q.get(), q.get() + 9);
    std::vector<double> want = takeDense(r8mat_mm_new(3, 3, 3, q.get(), q.get()), 9);
    // s is both the right factor and the output. Writing results straight into it would corrupt
    // entries still needed for later sums.
    r8mat_mm(3, 3, 3, s.data(), q.get(), s.data());
    EXPECT_EQ(want, s);
    // Stored by columns, sq is the matrix with rows (1,3) and (2,4), so its product with (1,1) is
    // (4,6). If the 4 were written into vx before the second row was computed, that row would give
    // 2 * 4 + 4 = 12 instead of 6.
    double sq[] = {1, 2, 3, 4}, vx[] = {1, 1};
    r8mat_mv(2, 2, sq, vx, vx);
    EXPECT_EQ((std::vector<double>{4, 6}), std::vector<double>(vx, vx + 2));
    double vt[] = {1, 1};
    // The transposed product sums the columns: 1 + 2 = 3 and 3 + 4 = 7. Overwriting vt[0] too
    // early would make the second entry 3 * 3 + 4 = 13.
    r8mat_mtv(2, 2, sq, vt, vt);
    EXPECT_EQ((std::vector<double>{3, 7}), std::vector<double>(vt, vt + 2));
    EXPECT_EQ(takeDense(r8mat_identity_new(3), 9), takeDense(r8mat_power(3, q.get(), 0), 9));
    double ones[] = {1, 1, 1, 1};
    // With vectors of ones the bilinear form is simply the sum of the entries, 1 + 2 + 3 + 4 = 10;
    // the elementwise product with a matrix of ones is the same sum.
    EXPECT_EQ(10, r8mat_vtmv(2, 2, ones, sq, ones));
    EXPECT_EQ(10, r8mat_product_elementwise(2, 2, sq, ones));
    // A zero dimension leaves an empty sum, which must be 0.
    EXPECT_EQ(0, r8mat_vtmv(0, 2, ones, sq, ones));
    EXPECT_EQ(0, r8mat_product_elementwise(2, 0, sq, ones));
}

TEST(ScatterInterpDense, ConstructionAndReshaping)
{
    // Each entry encodes its own 1-based position as 10 * row + column, so the 21 in second place
    // confirms column-major storage.
    EXPECT_EQ((std::vector<double>{11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34}),
              takeDense(r8mat_indicator_new(3, 4), 12));
    // Ten columns need two digits, so the row factor grows to 100: the first entry is 101 and the
    // last 100 + 10 = 110.
    const std::vector<double> ind10 = takeDense(r8mat_indicator_new(1, 10), 10);
    EXPECT_EQ(101, ind10[0]);
    EXPECT_EQ(110, ind10[9]);
    double d[] = {2, 3};
    EXPECT_EQ((std::vector<double>{2, 0, 0, 3}), takeDense(r8mat_diagonal_new(2, d), 4));
    double a[] = {1, 2, 3, 4, 5, 6}; // 2 x 3
    // Reverses the order of the columns (1,2), (3,4), (5,6) but leaves each column as it is; the
    // row flip below swaps the values within each column instead.
    EXPECT_EQ((std::vector<double>{5, 6, 3, 4, 1, 2}), takeDense(r8mat_flip_cols_new(2, 3, a), 6));
    EXPECT_EQ((std::vector<double>{2, 1, 4, 3, 6, 5}), takeDense(r8mat_flip_rows_new(2, 3, a), 6));
    EXPECT_EQ((std::vector<double>{1, 3, 5, 2, 4, 6}), takeDense(r8mat_transpose_new(2, 3, a), 6));
    double rows[] = {1, 3, 5, 2, 4, 6}; // row-major 2 x 3
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), takeDense(r8rows_to_r8mat(2, 3, rows), 6));
    double sq[] = {1, 2, 3, 4};
    r8mat_transpose_in_place(2, sq);
    EXPECT_EQ((std::vector<double>{1, 3, 2, 4}), std::vector<double>(sq, sq + 4));
    double one[] = {7};
    // The border adds one zero row or column on each side, so 1 x 1 becomes 3 x 3 with the 7 at
    // offset 4.
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 7, 0, 0, 0, 0}), takeDense(r8mat_border_add(1, 1, one), 9));
    // Two rows are all border, so nothing is left and the result is null. The array a holds 6
    // values, fewer than 2 x 5, so the size has to be checked before any element is read.
    EXPECT_EQ(nullptr, r8mat_border_cut(2, 5, a));
    std::vector<double> big(12);
    for (int k = 0; k < 12; ++k) big[static_cast<size_t>(k)] = k;
    // Cutting a 4 x 3 matrix leaves rows 1 and 2 of column 1, at offsets 1 + 4 = 5 and 2 + 4 = 6.
    EXPECT_EQ((std::vector<double>{5, 6}), takeDense(r8mat_border_cut(4, 3, big.data()), 2));
    double v[] = {9, 8, 7};
    std::vector<double> c(a, a + 6);
    // The row index counts from 0, so row 1 is replaced, at offsets 1, 3 and 5.
    r8mat_row_copy(2, 3, 1, v, c.data());
    EXPECT_EQ((std::vector<double>{1, 9, 3, 8, 5, 7}), c);

    double diag[4] = {1, 0, 0, 1}, dv[2] = {5, 6}, got[2];
    // These calls build on each other in the same matrix: the diagonal goes from 1 to 2 and then
    // to 2 + 5 = 7 and 2 + 6 = 8.
    r8mat_diag_add_scalar(2, diag, 1);
    r8mat_diag_add_vector(2, diag, dv);
    r8mat_diag_get_vector(2, diag, got);
    EXPECT_EQ((std::vector<double>{7, 8}), std::vector<double>(got, got + 2));
    // The off-diagonal entries were zero from the start, so clearing the diagonal must leave a
    // full zero matrix; any stray write by the calls above would show up here.
    r8mat_diag_set_scalar(2, diag, 0);
    EXPECT_EQ(takeDense(r8mat_zeros_new(2, 2), 4), std::vector<double>(diag, diag + 4));
    r8mat_diag_set_vector(2, diag, dv);
    EXPECT_EQ((std::vector<double>{5, 6}), takeDense(r8mat_diag_get_vector_new(2, diag), 2));
    // 2a - a gives back a without rounding for these small integers, so exact comparison works.
    std::vector<double> s = takeDense(r8mat_add_new(2, 3, 2, a, -1, a), 6);
    EXPECT_EQ(std::vector<double>(a, a + 6), s);
    r8mat_scale(2, 3, 0.5, s.data());
    EXPECT_EQ(0.5, s[0]);
    // Halves round away from zero, which tells this rounding apart from truncation and from
    // round-half-up: -2.5 becomes -3.
    double r[] = {2.5, -2.5, -0.4, 0.49};
    r8mat_nint(2, 2, r);
    EXPECT_EQ((std::vector<double>{3, -3, 0, 0}), std::vector<double>(r, r + 4));
}

TEST(ScatterInterpDense, BilinearRefinementAndResampling)
{
    const int m = 3, n = 4;
    std::vector<double> x(12);
    // The i * j term makes f bilinear but not linear. Interpolating along one axis and then the
    // other still reproduces it, so f gives the expected value at any point in the grid.
    auto f = [](double i, double j) { return 2 + 3 * i - j + 0.5 * i * j; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) x[static_cast<size_t>(i + j * m)] = f(i, j);
    const int er = 2, ec = 1;
    // Inserting 2 rows and 1 column per gap gives 2 * 3 + 1 = 7 rows and 3 * 2 + 1 = 7 columns;
    // the loop below divides by 3 and 2 to return to original coordinates.
    const int m2 = (m - 1) * (er + 1) + 1, n2 = (n - 1) * (ec + 1) + 1;
    const std::vector<double> y = takeDense(r8mat_expand_linear(m, n, x.data(), er, ec), m2 * n2);
    for (int j = 0; j < n2; ++j)
        for (int i = 0; i < m2; ++i)
            EXPECT_NEAR(f(i / 3.0, j / 2.0), y[static_cast<size_t>(i + j * m2)], 1e-13);
    EXPECT_EQ(x, takeDense(r8mat_expand_linear(m, n, x.data(), 0, 0), 12));
    // A single row has no gap to refine, so the 5 extra rows have no effect. The first four values
    // of x serve as the row, and output column 2 falls on original column 1.
    const std::vector<double> row = takeDense(r8mat_expand_linear(1, n, x.data(), 5, 1), n2);
    EXPECT_EQ(x[1], row[2]); // a 1 x 4 input: only the columns are refined

    const std::vector<double> same = takeDense(r8mat_expand_linear2(m, n, x.data(), m, n), 12);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(x[static_cast<size_t>(k)], same[static_cast<size_t>(k)], 1e-13);
    // This form takes the output size itself rather than a count per gap. The 5 x 7 result spans
    // the same index range, so row i lies at i * 2 / 4 and column j at j * 3 / 6.
    const std::vector<double> res = takeDense(r8mat_expand_linear2(m, n, x.data(), 5, 7), 35);
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(f(i * 2 / 4.0, j * 3 / 6.0), res[static_cast<size_t>(i + j * 5)], 1e-13);

    // The lambdas capture by reference, so the table must be used while m, n and x are in scope.
    // Each entry pairs a bad call with the exception text and the message expected for it.
    struct Case { std::function<void()> f; const char* what; const char* err; };
    const Case cases[] = {
        {[&] { r8mat_expand_linear(m, n, x.data(), -1, 0); }, "R8MAT_EXPAND_LINEAR error",
         "\nR8MAT_EXPAND_LINEAR - Fatal error!\n  EXTRA_ROWS = -1 but it must be at least 0.\n"},
        {[&] { r8mat_expand_linear(m, n, x.data(), 0, -2); }, "R8MAT_EXPAND_LINEAR error",
         "\nR8MAT_EXPAND_LINEAR - Fatal error!\n  EXTRA_COLS = -2 but it must be at least 0.\n"},
        {[&] { r8mat_expand_linear2(1, n, x.data(), 3, 3); }, "R8MAT_EXPAND_LINEAR2 error",
         "\nR8MAT_EXPAND_LINEAR2 - Fatal error!\n  M = 1 but it must be at least 2.\n"},
        {[&] { r8mat_expand_linear2(m, 1, x.data(), 3, 3); }, "R8MAT_EXPAND_LINEAR2 error",
         "\nR8MAT_EXPAND_LINEAR2 - Fatal error!\n  N = 1 but it must be at least 2.\n"},
        {[&] { r8mat_power(2, x.data(), -1); }, "R8MAT_POWER error",
         "\nR8MAT_POWER - Fatal error!\n  Input value of NPOW < 0.\n  NPOW = -1\n"},
    };
    for (const Case& c : cases) expectFatal(c.f, c.what, c.err);
}

TEST(ScatterInterpDense, RandomFillsAndSeeds)
{
    int seed = 1;
    std::vector<double> r = takeDense(r8mat_uniform_01_new(2, 2, seed), 4);
    // From seed 1 the first generator step yields 16807, which is then scaled to the unit
    // interval. Exact equality pins both the multiplier and the scale.
    EXPECT_EQ(16807 * 4.656612875e-10, r[0]);
    int s1 = 1;
    double v[4];
    // Filling a matrix must consume the same random stream as filling a vector of equal length,
    // down the columns, and leave the same seed behind.
    r8vec_uniform_01(4, s1, v);
    EXPECT_EQ(std::vector<double>(v, v + 4), r);
    EXPECT_EQ(s1, seed);
    // For this routine a zero seed is no error: it returns zeros and the seed stays 0. The
    // routines in the table below reject it.
    int zero = 0;
    EXPECT_EQ(std::vector<double>(4, 0.0), takeDense(r8mat_uniform_01_new(2, 2, zero), 4));
    EXPECT_EQ(0, zero);
    double lo[] = {0, 10}, hi[] = {1, 11};
    seed = 3;
    const std::vector<double> ab = takeDense(r8mat_uniform_abvec_new(2, 3, lo, hi, seed), 6);
    for (int k = 0; k < 6; ++k) {
        // The bounds belong to rows, and k % 2 is the row of a column-major 2 x 3 entry. The two
        // ranges do not overlap, so bounds applied by column would be noticed.
        EXPECT_TRUE(lo[k % 2] <= ab[static_cast<size_t>(k)] && ab[static_cast<size_t>(k)] <= hi[k % 2]);
    }
    // The seed was advanced by the draw above and must go back to 3, so that both normal fills
    // start from the same state.
    seed = 3;
    int s2 = 3;
    EXPECT_EQ(takeDense(r8vec_normal_01_new(6, s2), 6), takeDense(r8mat_normal_01_new(2, 3, seed), 6));
    EXPECT_EQ(s2, seed);

    double out[4];
    const char* names[] = {"R8MAT_UNIFORM_01", "R8MAT_UNIFORM_AB", "R8MAT_UNIFORM_AB_NEW",
                           "R8MAT_UNIFORM_ABVEC", "R8MAT_UNIFORM_ABVEC_NEW"};
    // Entries correspond by index to names. The allocating variants release their result in case
    // the call returns instead of failing.
    const std::function<void(int&)> draws[] = {
        [&](int& s) { r8mat_uniform_01(2, 2, s, out); },
        [&](int& s) { r8mat_uniform_ab(2, 2, 0, 1, s, out); },
        [&](int& s) { delete[] r8mat_uniform_ab_new(2, 2, 0, 1, s); },
        [&](int& s) { r8mat_uniform_abvec(2, 2, lo, hi, s, out); },
        [&](int& s) { delete[] r8mat_uniform_abvec_new(2, 2, lo, hi, s); },
    };
    for (int i = 0; i < 5; ++i) {
        // A fresh zero for each pass, because the routines receive the seed by reference and could
        // change it.
        int z = 0;
        expectFatal([&] { draws[i](z); }, std::string(names[i]) + " error",
                    std::string("\n") + names[i] + " - Fatal error!\n  Input value of SEED = 0.\n");
    }
}

} // namespace
