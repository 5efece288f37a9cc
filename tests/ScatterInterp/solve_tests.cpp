// Linear solves and factorisations against scipy.linalg and numpy, and their failure styles.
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

// Takes ownership of an array allocated with new[] and returns its first n values as a vector. The
// owner is set up before the copy, so the array is released even if building the vector throws.
// The pointer must not be null when n is positive, and n must not exceed the array's length.
std::vector<double> takeSolved(double* p, long long n)
{
    std::unique_ptr<double[]> owned(p);
    return std::vector<double>(p, p + n);
}

// Writes a column-major m by n array as a numpy expression. Numpy fills rows first, so the values
// are shaped n by m and then transposed: {1, 2, 2, 4, 3, 6} with m = 2 and n = 3 becomes the rows
// (1, 2, 3) and (2, 4, 6).
std::string npSolveMatrix(const std::vector<double>& v, int m, int n)
{
    return "np.array(" + pyList(v) + ").reshape(" + std::to_string(n) + "," + std::to_string(m) +
           ").T";
}

// The allowed error is tol * (1 + |want|), which acts as an absolute bound near zero and a
// relative one for large values; a tol of 0 demands equality. The size assertion leaves just this
// helper, so the calling test carries on after a mismatch.
void expectNear(const std::vector<double>& want, const std::vector<double>& got, double tol,
                const std::string& what)
{
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(want[i], got[i], tol * (1 + std::fabs(want[i]))) << what << " [" << i << "]";
    }
}

// Builds one random system and one positive definite matrix, has scipy solve and factor them in a
// single script, and keeps the answers as a flat list. The test then cuts that list up with
// part().
class ScatterInterpSolve : public ::testing::Test {
protected:
    void SetUp() override
    {
        int seed = 271828;
        A = takeSolved(r8mat_uniform_ab_new(n, n, -1, 1, seed), n * n);
        B = takeSolved(r8mat_uniform_ab_new(n, 3, -1, 1, seed), n * 3);
        // Symmetric positive definite: A A^T + I.
        std::vector<double> aat = takeSolved(r8mat_mmt_new(n, n, n, A.data(), A.data()), n * n);
        // A A^T has no negative eigenvalues, so adding 1 to the diagonal lifts them all to at
        // least 1. S therefore has a Cholesky factor however close to singular A may be.
        r8mat_diag_add_scalar(n, aat.data(), 1.0);
        S = aat;
        // The order of the out list is a contract with the part() calls in the test. Each result
        // is transposed before flattening, which yields the column-major order used by the C++
        // arrays, and repr keeps enough digits to restore the same double.
        const std::string script =
            "import numpy as np, scipy.linalg as sl\nA=" + npSolveMatrix(A, n, n) + "\nB=" +
            npSolveMatrix(B, n, 3) + "\nS=" + npSolveMatrix(S, n, n) +
            "\nP,L,U=sl.lu(A)\nC=sl.cholesky(S,lower=True)\n"
            "out=[sl.solve(A,B), P, L, U, np.array([sl.det(A)]), sl.inv(A), C, sl.inv(S),"
            " sl.solve_triangular(C,B[:,0],lower=True), sl.solve_triangular(C,B[:,0],lower=True,trans='T'),"
            " sl.solve_triangular(C.T,B[:,0]), sl.solve_triangular(C.T,B[:,0],trans='T'),"
            " sl.inv(np.tril(A)), sl.inv(np.triu(A))]\n"
            "print(' '.join(repr(float(t)) for o in out for t in np.asarray(o).T.ravel()))\n";
        ref = pythonNumbers(script, "solve_ref.py");
        // 15 for X, 75 for P, L and U, 1 for the determinant, 75 for inv(A), C and inv(S), 20 for
        // four triangular solutions and 50 for two triangular inverses give 236. A failure here
        // stops the test body from running, so part() cannot read past the end.
        ASSERT_EQ(static_cast<size_t>(15 + 25 * 3 + 1 + 25 * 3 + 5 * 4 + 50), ref.size());
    }
    // Returns the next count reference values and moves the caller's cursor past them. There is no
    // bounds check, so the calls must follow the script's output order and sizes.
    std::vector<double> part(size_t& at, size_t count)
    {
        std::vector<double> v(ref.begin() + static_cast<long>(at), ref.begin() + static_cast<long>(at + count));
        at += count;
        return v;
    }
    const int n = 5;
    std::vector<double> A, B, S, ref;
};

TEST_F(ScatterInterpSolve, EliminationFactorisationsAndInverses)
{
    size_t k = 0;
    // Declarators in one declaration are initialised from left to right, so the cursor advances
    // through X, P, L and U in the order the script printed them.
    const std::vector<double> X = part(k, 15), P = part(k, 25), L = part(k, 25), U = part(k, 25);
    const double det = part(k, 1)[0];
    const std::vector<double> inv = part(k, 25), C = part(k, 25), sinv = part(k, 25);
    const std::vector<double> lsol = part(k, 5), ltsol = part(k, 5), usol = part(k, 5),
                              utsol = part(k, 5), linv = part(k, 25), uinv = part(k, 25);

    std::vector<double> a = A;
    std::vector<double> x(B.begin(), B.begin() + 5);
    r8mat_fs(n, a.data(), x.data());
    // r8mat_fs must leave the matrix untouched while it overwrites the right-hand side with the
    // solution.
    EXPECT_EQ(A, a);
    expectNear(std::vector<double>(X.begin(), X.begin() + 5), x, 1e-12, "fs");
    expectNear(std::vector<double>(X.begin(), X.begin() + 5), takeSolved(r8mat_fs_new(n, A.data(), B.data()), 5),
               1e-12, "fs_new");
    a = A;
    expectNear(X, takeSolved(r8mat_fss_new(n, a.data(), 3, B.data()), 15), 1e-12, "fss_new");
    // Unlike r8mat_fs, this routine eliminates inside the caller's matrix, so the copy has to be
    // refreshed from A before the next call.
    EXPECT_NE(A, a);
    a = A;
    std::vector<double> xb = B;
    r8mat_fss(n, a.data(), 3, xb.data());
    expectNear(X, xb, 1e-12, "fss");
    std::vector<double> c(15);
    r8mat_minvm(n, 3, A.data(), B.data(), c.data());
    expectNear(X, c, 1e-12, "minvm");
    expectNear(X, takeSolved(r8mat_minvm_new(n, 3, A.data(), B.data()), 15), 1e-12, "minvm_new");

    // Gauss-Jordan on the augmented matrix: solutions in the last columns.
    std::vector<double> aug = A;
    // With column-major storage, appending B to A is enough to form the 5 by 8 augmented matrix.
    // The three solution columns then start at index 25.
    aug.insert(aug.end(), B.begin(), B.end());
    EXPECT_EQ(0, r8mat_solve(n, 3, aug.data()));
    expectNear(X, std::vector<double>(aug.begin() + 25, aug.end()), 1e-12, "solve");
    a = A;
    std::vector<double> b(B.begin(), B.begin() + 5);
    // Starting from -1 makes the later check for 0 prove that the routine set the code. Stdout is
    // captured because the solver prints a warning for singular systems and must stay silent for
    // this one.
    int ierror = -1;
    testing::internal::CaptureStdout();
    expectNear(std::vector<double>(X.begin(), X.begin() + 5), takeSolved(r8mat_solve2(n, a.data(), b.data(), ierror), 5),
               1e-12, "solve2");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, ierror);

    // a = P L U as scipy's.
    std::vector<double> l(25), p(25), u(25);
    r8mat_lu(n, n, A.data(), l.data(), p.data(), u.data());
    // Tolerance 0 fits a permutation matrix, whose entries are just 0 and 1. It also has to match
    // before L and U can be compared, since another row order would give different factors.
    expectNear(P, p, 0, "lu P");
    expectNear(L, l, 1e-13, "lu L");
    expectNear(U, u, 1e-13, "lu U");

    EXPECT_NEAR(det, r8mat_det(n, A.data()), 1e-13);
    std::vector<int> pivot(5);
    std::vector<double> lu(25);
    EXPECT_EQ(0, r8mat_to_r8plu(n, A.data(), pivot.data(), lu.data()));
    EXPECT_NEAR(det, r8plu_det(n, pivot.data(), lu.data()), 1e-13);
    std::vector<double> sol(5), back(5), rebuilt(25), pinv(25);
    r8plu_sol(n, pivot.data(), lu.data(), B.data(), sol.data());
    expectNear(std::vector<double>(X.begin(), X.begin() + 5), sol, 1e-12, "plu_sol");
    // Multiplying the solution by the factored matrix must return the right-hand side, so this
    // checks the pivots and the packed factors in the opposite direction to the solve.
    r8plu_mul(n, pivot.data(), lu.data(), sol.data(), back.data());
    expectNear(std::vector<double>(B.begin(), B.begin() + 5), back, 1e-12, "plu_mul");
    r8plu_to_r8mat(n, pivot.data(), lu.data(), rebuilt.data());
    expectNear(A, rebuilt, 1e-13, "plu_to_r8mat");
    r8plu_inverse(n, pivot.data(), lu.data(), pinv.data());
    expectNear(inv, pinv, 1e-11, "plu_inverse");

    int status = -1;
    std::vector<double> cl = takeSolved(r8mat_cholesky_factor(n, S.data(), status), 25);
    EXPECT_EQ(0, status);
    expectNear(C, cl, 1e-13, "cholesky");
    std::vector<double> cu = takeSolved(r8mat_cholesky_factor_upper(n, S.data(), status), 25);
    EXPECT_EQ(0, status);
    // S equals C C^T, so the upper factor must be the transpose of the lower one.
    expectNear(takeSolved(r8mat_transpose_new(n, n, cl.data()), 25), cu, 1e-13,
               "cholesky upper");
    std::vector<double> si = S;
    r8mat_cholesky_inverse(n, si.data());
    expectNear(sinv, si, 1e-12, "cholesky_inverse");
    std::vector<double> rhs(B.begin(), B.begin() + 5);
    // The script has no solution for S itself, so the general solver, compared with scipy above on
    // A, supplies the reference for both Cholesky solvers.
    const std::vector<double> ssol = takeSolved(r8mat_fs_new(n, S.data(), rhs.data()), 5);
    expectNear(ssol, takeSolved(r8mat_cholesky_solve(n, cl.data(), rhs.data()), 5), 1e-12, "cholesky_solve");
    expectNear(ssol, takeSolved(r8mat_cholesky_solve_upper(n, cu.data(), rhs.data()), 5), 1e-12,
               "cholesky_solve_upper");

    // cu is the transpose of cl, so these four calls cover two systems in two storage forms:
    // l_solve and ut_solve both solve C x = b, while lt_solve and u_solve both solve C^T x = b.
    expectNear(lsol, takeSolved(r8mat_l_solve(n, cl.data(), rhs.data()), 5), 1e-12, "l_solve");
    expectNear(ltsol, takeSolved(r8mat_lt_solve(n, cl.data(), rhs.data()), 5), 1e-12, "lt_solve");
    expectNear(usol, takeSolved(r8mat_u_solve(n, cu.data(), rhs.data()), 5), 1e-12, "u_solve");
    expectNear(utsol, takeSolved(r8mat_ut_solve(n, cu.data(), rhs.data()), 5), 1e-12, "ut_solve");
    // The full matrix A is passed although the reference inverts just its lower triangle, so
    // entries above the diagonal must not affect the result. The next check does the same for the
    // upper triangle.
    expectNear(linv, takeSolved(r8mat_l_inverse(n, A.data()), 25), 1e-9, "l_inverse");
    expectNear(uinv, takeSolved(r8mat_u_inverse(n, A.data()), 25), 1e-9, "u_inverse");
    // Unit triangular: the diagonal is taken as one.
    std::vector<double> unitL = A, unitU = A;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // This k is a column-major position and hides the reference cursor k declared at the
            // top of the test.
            const size_t k = static_cast<size_t>(i + n * j);
            unitL[k] = i == j ? 1 : (i < j ? 0 : unitL[k]);
            unitU[k] = i == j ? 1 : (i > j ? 0 : unitU[k]);
        }
    }
    std::vector<double> l1 = takeSolved(r8mat_l1_inverse(n, unitL.data()), 25);
    std::vector<double> prod = takeSolved(r8mat_mm_new(n, n, n, l1.data(), unitL.data()), 25);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The comparison covers the diagonal and the entries below it, where the inverse times
            // the matrix must give the identity. The upper case further down mirrors this with i
            // <= j.
            if (i >= j) {
                EXPECT_NEAR(i == j ? 1 : 0, prod[static_cast<size_t>(i + 5 * j)], 1e-11);
            }
        }
    std::vector<double> u1 = takeSolved(r8mat_u1_inverse(n, unitU.data()), 25);
    prod = takeSolved(r8mat_mm_new(n, n, n, u1.data(), unitU.data()), 25);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) EXPECT_NEAR(i == j ? 1 : 0, prod[static_cast<size_t>(i + 5 * j)], 1e-11);
}

TEST(ScatterInterpSolveSmall, ClosedFormsAndDeterminants)
{
    int seed = 99;
    for (int n : {2, 3, 4, 5}) {
        std::vector<double> a = takeSolved(r8mat_uniform_ab_new(n, n, -3, 3, seed), n * n);
        for (double& v : a) v = std::round(v); // small integers: exact determinants
        const double d = r8mat_det(n, a.data());
        const double closed = n == 2 ? r8mat_det_2d(a.data())
                              : n == 3 ? r8mat_det_3d(a.data())
                              : n == 4 ? r8mat_det_4d(a.data())
                                       : r8mat_det_5d(a.data());
        EXPECT_NEAR(d, closed, 1e-9) << n;
        std::vector<double> swapped = a;
        // Entries i and i + n are row i of the first two columns. Exchanging two columns must flip
        // the sign of the determinant.
        for (int i = 0; i < n; ++i) std::swap(swapped[static_cast<size_t>(i)], swapped[static_cast<size_t>(i + n)]);
        const double closedSwapped = n == 2 ? r8mat_det_2d(swapped.data())
                                     : n == 3 ? r8mat_det_3d(swapped.data())
                                     : n == 4 ? r8mat_det_4d(swapped.data())
                                              : r8mat_det_5d(swapped.data());
        // Exact equality is possible because the entries are integers from -3 to 3. Even for n = 5
        // there are 120 products of size at most 243, a total of 29160, which doubles hold without
        // rounding. A zero determinant passes too, since -0.0 equals 0.0.
        EXPECT_EQ(-closed, closedSwapped) << n;
        // A singular matrix has to be skipped: r8mat_inverse_2d, for one, returns null for it, and
        // takeSolved would then copy from a null pointer. Size 5 takes part in the determinant
        // checks alone.
        if (n < 5 && closed != 0) {
            std::vector<double> inv = takeSolved(n == 2 ? r8mat_inverse_2d(a.data())
                                           : n == 3 ? r8mat_inverse_3d(a.data())
                                                    : r8mat_inverse_4d(a.data()),
                                           n * n);
            std::vector<double> prod = takeSolved(r8mat_mm_new(n, n, n, a.data(), inv.data()), n * n);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    EXPECT_NEAR(i == j ? 1 : 0, prod[static_cast<size_t>(i + n * j)], 1e-12) << n;
        }
    }
    double id2[] = {1, 0, 0, 1}, id3[] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(1, r8mat_det_2d(id2));
    EXPECT_EQ(1, r8mat_det_3d(id3));
    double sing[] = {1, 2, 2, 4};
    EXPECT_EQ(nullptr, r8mat_inverse_2d(sing));
    // det starts at 7 so that the check for 0 shows it is written even when the solver returns
    // null.
    double b2[] = {1, 1}, det = 7;
    EXPECT_EQ(nullptr, r8mat_solve_2d(sing, b2, &det));
    EXPECT_EQ(0, det);
    // The equations are 2x + y = 3 and x + 3y = 5. The determinant is 2*3 - 1*1 = 5, giving x = (9
    // - 5)/5 = 0.8 and y = (10 - 3)/5 = 1.4.
    double a2[] = {2, 1, 1, 3}, rhs2[] = {3, 5};
    const std::vector<double> x2 = takeSolved(r8mat_solve_2d(a2, rhs2, &det), 2);
    EXPECT_EQ(5, det);
    EXPECT_NEAR(0.8, x2[0], 1e-15);
    EXPECT_NEAR(1.4, x2[1], 1e-15);
    // Stored by columns, the rows are (2, 0, 1), (0, 3, 0) and (0, 0, 4). Back substitution gives
    // z = 8/4 = 2, y = 6/3 = 2 and x = (3 - 2)/2 = 0.5, all exact in binary, so the vectors can be
    // compared directly.
    double a3[] = {2, 0, 0, 0, 3, 0, 1, 0, 4}, rhs3[] = {3, 6, 8};
    const std::vector<double> x3 = takeSolved(r8mat_solve_3d(a3, rhs3, &det), 3);
    EXPECT_EQ(24, det);
    EXPECT_EQ((std::vector<double>{0.5, 2, 2}), x3);
    double equalRows[] = {1, 1, 2, 3, 3, 4, 5, 5, 7}; // rows 1 and 2 equal
    EXPECT_EQ(0, r8mat_det(3, equalRows));
}

TEST(ScatterInterpSolveSmall, SingularCasesReportTheirOwnWay)
{
    // The rows are (0, 1) and (0, 2). With nothing but zeros in the first column, no row exchange
    // can supply a pivot for step 1.
    double zeroCol[] = {0, 0, 1, 2};
    double b[] = {1, 2};
    struct Case { std::function<void()> f; const char* what; const char* err; };
    std::vector<double> x(2);
    // The lambdas capture by reference, so the arrays must outlive the loop below. Routines that
    // overwrite their matrix get a fresh copy, which keeps zeroCol intact for later cases, and
    // delete[] frees the result should a call return after all.
    const Case cases[] = {
        {[&] { r8mat_fs(2, zeroCol, b); }, "R8MAT_FS error", "\nR8MAT_FS - Fatal error!\n  Zero pivot on step 1\n"},
        {[&] { delete[] r8mat_fs_new(2, zeroCol, b); }, "R8MAT_FS_NEW error",
         "\nR8MAT_FS_NEW - Fatal error!\n  Zero pivot on step 1\n"},
        {[&] { std::vector<double> a(zeroCol, zeroCol + 4); r8mat_fss(2, a.data(), 1, x.data()); },
         "R8MAT_FSS error", "\nR8MAT_FSS - Fatal error!\n  Zero pivot on step 1\n"},
        {[&] { std::vector<double> a(zeroCol, zeroCol + 4); delete[] r8mat_fss_new(2, a.data(), 1, b); },
         "R8MAT_FSS_NEW error", "\nR8MAT_FSS_NEW - Fatal error!\n  Zero pivot on step 1\n"},
    };
    for (const Case& c : cases) expectFatal(c.f, c.what, c.err);
    // With all ones, step 1 succeeds and turns the second row into zeros, so the failure must name
    // step 2.
    double second[] = {1, 1, 1, 1};
    expectFatal([&] { delete[] r8mat_fs_new(2, second, b); }, "R8MAT_FS_NEW error",
                "\nR8MAT_FS_NEW - Fatal error!\n  Zero pivot on step 2\n");

    double aug[] = {0, 0, 1, 2, 3, 4};
    EXPECT_EQ(1, r8mat_solve(2, 1, aug));
    // The same system as a2 in the closed-form test, now as a 2 by 3 augmented array, so the
    // solution sits at indices 4 and 5.
    double aug2[] = {2, 1, 1, 3, 3, 5};
    EXPECT_EQ(0, r8mat_solve(2, 1, aug2));
    EXPECT_NEAR(0.8, aug2[4], 1e-15);
    EXPECT_NEAR(1.4, aug2[5], 1e-15);

    // The singular 3 by 3 case: the last pivot vanishes.
    double s3[] = {1, 2, 1, 2, 4, 1, 3, 6, 1}; // rows (1 2 3), (2 4 6), (1 1 1)
    int pivot[3] = {0, 0, 0};
    double lu[9];
    // The second row is twice the first, so elimination leaves a zero row that must be swapped
    // below the third. Getting as far as step 3 therefore shows that rows are exchanged; without
    // that, step 2 would already fail. The returned step counts from 1.
    EXPECT_EQ(3, r8mat_to_r8plu(3, s3, pivot, lu));
    EXPECT_EQ(3, pivot[2]);
    double z3[] = {0, 0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(1, r8mat_to_r8plu(3, z3, pivot, lu));

    struct Sing { double b0, b1; int code; const char* line; };
    // For the all-ones matrix, subtracting the first equation from the second leaves 0 = 0 with
    // right side (2, 2), code 1, and 0 = 1 with (2, 3), code 2. In both cases the free unknown
    // becomes 0 and the other becomes 2.
    const Sing sings[] = {{2, 2, 1, "  Consistent singularity, equation = 2\n"},
                          {2, 3, 2, "  Inconsistent singularity, equation = 2\n"}};
    for (const Sing& s : sings) {
        double a[] = {1, 1, 1, 1}, rhs[] = {s.b0, s.b1};
        int ierror = -1;
        testing::internal::CaptureStdout();
        const std::vector<double> xs = takeSolved(r8mat_solve2(2, a, rhs, ierror), 2);
        EXPECT_EQ(std::string("\nR8MAT_SOLVE2 - Warning:\n") + s.line, testing::internal::GetCapturedStdout());
        EXPECT_EQ(s.code, ierror);
        EXPECT_EQ(0, xs[1]);
        EXPECT_EQ(2, xs[0]);
    }

    int status = -1;
    double semi[] = {1, 1, 1, 1};
    const std::vector<double> c = takeSolved(r8mat_cholesky_factor(2, semi, status), 4);
    EXPECT_EQ(1, status);
    // The second diagonal entry is 1 - 1*1 = 0. The lower version still returns a factor and flags
    // it with status 1, whereas the upper version below returns null for the same matrix.
    EXPECT_EQ(0, c[3]);
    EXPECT_EQ(nullptr, r8mat_cholesky_factor_upper(2, semi, status));
    EXPECT_EQ(1, status);
    // The first column of the factor is (1, 2), which leaves 1 - 2*2 = -3 for the second diagonal
    // entry. The message counts that entry from 0, hence I = 1.
    double indef[] = {1, 2, 2, 1};
    expectFatal([&] { delete[] r8mat_cholesky_factor(2, indef, status); }, "R8MAT_CHOLESKY_FACTOR error",
                "\nR8MAT_CHOLESKY_FACTOR - Fatal error!\n  Matrix is not nonnegative definite.\n"
                "  Diagonal I = 1\n  SUM2 = -3\n");
    // The status must already be stored when the failure is raised, so a caller can still read it
    // afterwards.
    EXPECT_EQ(2, status);
    double sing[] = {1, 1, 1, 1};
    expectFatal([&] { r8mat_cholesky_inverse(2, sing); }, "R8MAT_CHOLESKY_INVERSE error",
                "\nR8MAT_CHOLESKY_INVERSE - Fatal error!\n  The matrix is singular.\n");
}

TEST(ScatterInterpSolveSmall, EchelonFormsAndNullSpaces)
{
    double a[] = {1, 2, 2, 4, 3, 6}; // rows (1, 2, 3) and (2, 4, 6)
    // The echelon routines work in place, so each gets a copy. The null space calls below need the
    // original a.
    std::vector<double> r(a, a + 6);
    EXPECT_EQ(1, r8mat_rref(2, 3, r.data())); // the first row leads: one pivot, 1
    EXPECT_EQ((std::vector<double>{1, 0, 2, 0, 3, 0}), r);
    std::vector<double> e(a, a + 6);
    EXPECT_EQ(1, r8mat_ref(2, 3, e.data()));
    EXPECT_EQ(2, r8mat_nullspace_size(2, 3, a));
    // One pivot leaves columns 2 and 3 free. Setting one free unknown to 1 and the other to 0 in
    // x1 = -2 x2 - 3 x3 gives (-2, 1, 0) and (-3, 0, 1).
    const std::vector<double> ns = takeSolved(r8mat_nullspace(2, 3, a, 2), 6);
    EXPECT_EQ((std::vector<double>{-2, 1, 0, -3, 0, 1}), ns);
    // At most null_count columns are filled.
    const std::vector<double> one = takeSolved(r8mat_nullspace(2, 3, a, 1), 3);
    EXPECT_EQ((std::vector<double>{-2, 1, 0}), one);

    // Random rank-deficient matrices: the rank matches numpy's and A N = 0.
    int seed = 5150;
    // A 6 by 3 matrix times a 3 by 7 matrix has rank 3 at most, so the 6 by 7 product has a null
    // space of dimension 4 or more.
    std::vector<double> f = takeSolved(r8mat_uniform_ab_new(6, 3, -1, 1, seed), 18);
    std::vector<double> g = takeSolved(r8mat_uniform_ab_new(3, 7, -1, 1, seed), 21);
    std::vector<double> m = takeSolved(r8mat_mm_new(6, 3, 7, f.data(), g.data()), 42);
    const std::vector<double> rank = pythonNumbers(
        "import numpy as np\nprint(np.linalg.matrix_rank(" + npSolveMatrix(m, 6, 7) + "))\n", "rank_ref.py");
    ASSERT_EQ(1u, rank.size());
    const int size = r8mat_nullspace_size(6, 7, m.data());
    // The rank and the null space dimension add up to the number of columns, 7.
    EXPECT_EQ(7 - static_cast<int>(rank[0]), size);
    std::vector<double> nsp = takeSolved(r8mat_nullspace(6, 7, m.data(), size), 7 * size);
    std::vector<double> zero = takeSolved(r8mat_mm_new(6, 7, size, m.data(), nsp.data()), 6 * size);
    for (double v : zero) EXPECT_NEAR(0, v, 1e-12);
}

} // namespace
