// Dense linear solves and factorisations: elimination with partial pivoting, Gauss-Jordan,
// PLU, determinants and small closed forms, Cholesky, triangular solves and inverses, echelon
// forms and null spaces. Each flavour keeps its own pivot rule and way of reporting failure.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using si_internal::fatalHead;

namespace {

// Column-major index of 0-based entry (i, j) in a matrix with m rows. With m = 3, entry (2, 1) is
// at 5. The product is formed in long long so that large matrices do not overflow int.
inline long long solveAt(int i, int j, int m)
{
    return i + static_cast<long long>(j) * m;
}

// The storage comes back uninitialised and must be released with delete[]. A negative size is
// turned into an empty array.
double* newSolveMatrix(int m, int n)
{
    const long long size = static_cast<long long>(m) * n;
    return new double[size < 0 ? 0 : size];
}

double* copyOf(int m, int n, const double a[])
{
    double* b = newSolveMatrix(m, n);
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        b[k] = a[k];
    }
    return b;
}

// Factor and solve in a (overwritten) for nb right-hand sides in x (n by nb).
void factorSolve(int n, double a[], int nb, double x[], const char* name)
{
    // Gaussian elimination that turns a into a unit upper triangle while applying the same row
    // operations to x, followed by back substitution. For rows (1 2) and (3 4) with right side (5,
    // 11), the rows are exchanged, the first becomes (1 4/3 | 11/3), the second gives x1 = (4/3) /
    // (2/3) = 2, and then x0 = 11/3 - 4/3 * 2 = 1.
    for (int i = 0; i < n; ++i) {
        int p = i;
        for (int k = i + 1; k < n; ++k) {
            // The strict comparison keeps the upper row when two candidates are equal in size.
            if (std::fabs(a[solveAt(p, i, n)]) < std::fabs(a[solveAt(k, i, n)])) {
                p = k;
            }
        }
        // The column is zero from the diagonal down, so the matrix is singular. The test is exact:
        // a tiny nonzero pivot is accepted. By now a and x are partly overwritten.
        if (a[solveAt(p, i, n)] == 0.0) {
            fatalHead(name);
            std::cerr << "  Zero pivot on step " << i + 1 << "\n";
            throw std::runtime_error(std::string(name) + " error");
        }
        if (p != i) {
            for (int j = 0; j < n; ++j) {
                std::swap(a[solveAt(i, j, n)], a[solveAt(p, j, n)]);
            }
            // The right-hand sides must follow the row exchange, or the equations would no longer
            // match their values.
            for (int c = 0; c < nb; ++c) {
                std::swap(x[solveAt(i, c, n)], x[solveAt(p, c, n)]);
            }
        }
        // The pivot is saved before its place is set to 1, because the rest of the row and the
        // right-hand sides are still to be divided by it.
        const double pv = a[solveAt(i, i, n)];
        a[solveAt(i, i, n)] = 1.0;
        for (int j = i + 1; j < n; ++j) {
            a[solveAt(i, j, n)] /= pv;
        }
        for (int c = 0; c < nb; ++c) {
            x[solveAt(i, c, n)] /= pv;
        }
        for (int k = i + 1; k < n; ++k) {
            const double t = a[solveAt(k, i, n)];
            if (t != 0.0) {
                a[solveAt(k, i, n)] = 0.0;
                for (int j = i + 1; j < n; ++j) {
                    a[solveAt(k, j, n)] -= t * a[solveAt(i, j, n)];
                }
                for (int c = 0; c < nb; ++c) {
                    x[solveAt(k, c, n)] -= t * x[solveAt(i, c, n)];
                }
            }
        }
    }
    // The diagonal is all ones after the elimination, so back substitution needs no division. When
    // column j is reached, x row j is final and its contribution is removed from the rows above.
    for (int j = n - 1; 1 <= j; --j) {
        for (int i = 0; i < j; ++i) {
            for (int c = 0; c < nb; ++c) {
                x[solveAt(i, c, n)] -= a[solveAt(i, j, n)] * x[solveAt(j, c, n)];
            }
        }
    }
}

// Cofactor expansion along the first row, with the minus sign of the middle term folded into its 2
// by 2 minor.
double det3(const double a[9])
{
    auto e = [a](int i, int j) { return a[(i - 1) + (j - 1) * 3]; };
    return e(1, 1) * (e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3))
           + e(1, 2) * (e(3, 1) * e(2, 3) - e(2, 1) * e(3, 3))
           + e(1, 3) * (e(2, 1) * e(3, 2) - e(2, 2) * e(3, 1));
}

// The (n-1) by (n-1) matrix of a without row r and column c (0-based).
std::vector<double> minor(int n, const double a[], int r, int c)
{
    // Columns are walked in the outer loop so the result is column-major as well. For n = 3, r = 0
    // and c = 1 it holds a[1], a[2], a[7], a[8].
    std::vector<double> b;
    b.reserve(static_cast<size_t>((n - 1) * (n - 1)));
    for (int j = 0; j < n; ++j) {
        if (j == c) continue;
        for (int i = 0; i < n; ++i) {
            if (i == r) continue;
            b.push_back(a[solveAt(i, j, n)]);
        }
    }
    return b;
}

// Applies U x then the inverse row exchanges and multipliers: b = A x for the PLU form.
void pluMultiply(int n, const int pivot[], const double lu[], double b[])
{
    // Works in place on b, which holds x on entry. Step i adds column i of U to the entries above
    // and scales b[i] last, because the inner loop still needs its old value.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            b[j] += lu[solveAt(j, i, n)] * b[i];
        }
        b[i] = lu[solveAt(i, i, n)] * b[i];
    }
    // Undoes the elimination from the last step to the first. The stored multipliers are already
    // negated, so subtracting puts back what the elimination removed. The exchange comes after the
    // multipliers because the factoring did it before them.
    for (int k = n - 2; 0 <= k; --k) {
        for (int i = k + 1; i < n; ++i) {
            b[i] -= lu[solveAt(i, k, n)] * b[k];
        }
        const int l = pivot[k] - 1;
        if (l != k) {
            std::swap(b[k], b[l]);
        }
    }
}

// Reduces a in place to row echelon form and returns the product of the pivots it used. With
// reduced set, entries above each pivot are cleared as well as those below. The pivot is the first
// entry in the column above the tolerance, not the largest.
double echelon(int m, int n, double a[], bool reduced)
{
    double asum = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        asum += std::fabs(a[k]);
    }
    // The tolerance scales with the sum of absolute values, so multiplying the whole matrix by a
    // constant does not change, rounding aside, which entries count as zero.
    const double tol = r8_epsilon() * asum;
    double det = 1.0;
    int lead = 0;
    for (int r = 0; r < m && lead < n; ++r) {
        int i = r;
        // Searches down column lead from row r. When the column has no usable entry the search
        // restarts at row r one column to the right, so lead can pass several columns for one row.
        // Running out of columns ends the reduction.
        while (std::fabs(a[solveAt(i, lead, m)]) <= tol) {
            ++i;
            if (i == m) {
                i = r;
                ++lead;
                if (lead == n) {
                    return det;
                }
            }
        }
        for (int j = 0; j < n; ++j) {
            std::swap(a[solveAt(i, j, m)], a[solveAt(r, j, m)]);
        }
        // Saved first, since the division below overwrites the pivot itself. Dividing it by itself
        // leaves exactly 1.0, which leadingOnes relies on.
        const double pivot = a[solveAt(r, lead, m)];
        det *= pivot;
        for (int j = 0; j < n; ++j) {
            a[solveAt(r, j, m)] /= pivot;
        }
        for (int k = reduced ? 0 : r + 1; k < m; ++k) {
            if (k == r) continue;
            // The multiplier is copied out because the loop also changes column lead of row k. The
            // pivot row has exactly 1 there, so that entry becomes exactly zero.
            const double t = a[solveAt(k, lead, m)];
            for (int j = 0; j < n; ++j) {
                a[solveAt(k, j, m)] -= t * a[solveAt(r, j, m)];
            }
        }
        ++lead;
    }
    return det;
}

// Column of the leading 1 of each row of a reduced matrix (-1 when none).
std::vector<int> leadingOnes(int m, int n, const double a[])
{
    std::vector<int> lead(static_cast<size_t>(m < 0 ? 0 : m), -1);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            // The exact comparison works because echelon divides each pivot by itself. The scan
            // stops at the first 1 from the left, so a later 1 in a free column is not taken for a
            // pivot.
            if (a[solveAt(i, j, m)] == 1.0) {
                lead[static_cast<size_t>(i)] = j;
                break;
            }
        }
    }
    return lead;
}

} // namespace

// Solves a x = b with b passed in x and replaced by the solution. The elimination runs on a copy,
// so a keeps its values.
void r8mat_fs(int n, double a[], double x[])
{
    std::unique_ptr<double[]> w(copyOf(n, n, a));
    factorSolve(n, w.get(), 1, x, "R8MAT_FS");
}

// Leaves both a and b unchanged and returns a new array that the caller must delete[]. If
// factorSolve throws, the smart pointers free the copies.
double* r8mat_fs_new(int n, double a[], double b[])
{
    std::unique_ptr<double[]> w(copyOf(n, n, a));
    std::unique_ptr<double[]> x(copyOf(n, 1, b));
    factorSolve(n, w.get(), 1, x.get(), "R8MAT_FS_NEW");
    return x.release();
}

// Solves for nb right-hand sides held as the columns of x. There is no working copy here: a is
// destroyed and x receives the solutions.
void r8mat_fss(int n, double a[], int nb, double x[])
{
    factorSolve(n, a, nb, x, "R8MAT_FSS");
}

// Keeps b but destroys a, so a caller that still needs the matrix has to pass a copy, as
// r8mat_minvm does.
double* r8mat_fss_new(int n, double a[], int nb, double b[])
{
    std::unique_ptr<double[]> x(copyOf(n, nb, b));
    factorSolve(n, a, nb, x.get(), "R8MAT_FSS_NEW");
    return x.release();
}

// Forms inverse(a) * b by solving a x = b for the n2 columns of b, without building the inverse.
// The result is written to c only after the solve has finished.
void r8mat_minvm(int n1, int n2, double a[], double b[], double c[])
{
    std::unique_ptr<double[]> w(copyOf(n1, n1, a));
    std::unique_ptr<double[]> x(r8mat_fss_new(n1, w.get(), n2, b));
    r8mat_copy(n1, n2, x.get(), c);
}

double* r8mat_minvm_new(int n1, int n2, double a[], double b[])
{
    std::unique_ptr<double[]> w(copyOf(n1, n1, a));
    return r8mat_fss_new(n1, w.get(), n2, b);
}

// Gauss-Jordan on an n by n + rhs_num array whose last rhs_num columns are the right-hand sides.
// Returns 0 with the solutions in those columns, or the 1-based step at which no nonzero pivot was
// left; the array is then only partly reduced.
int r8mat_solve(int n, int rhs_num, double a[])
{
    const int cols = n + rhs_num;
    for (int j = 0; j < n; ++j) {
        int ipivot = j;
        // The signed pivot is kept, not its absolute value, because the row is later divided by
        // it.
        double apivot = a[solveAt(j, j, n)];
        for (int i = j + 1; i < n; ++i) {
            if (std::fabs(apivot) < std::fabs(a[solveAt(i, j, n)])) {
                apivot = a[solveAt(i, j, n)];
                ipivot = i;
            }
        }
        if (apivot == 0.0) {
            return j + 1;
        }
        for (int k = 0; k < cols; ++k) {
            std::swap(a[solveAt(ipivot, k, n)], a[solveAt(j, k, n)]);
        }
        // Setting the diagonal to 1 before the division leaves 1 / apivot there. Column j is not
        // used by later steps, so the first n columns do not end as the identity and should not be
        // read as a result.
        a[solveAt(j, j, n)] = 1.0;
        for (int k = j; k < cols; ++k) {
            a[solveAt(j, k, n)] /= apivot;
        }
        // Rows above the pivot are cleared too, which is why no back substitution follows.
        for (int i = 0; i < n; ++i) {
            if (i != j) {
                const double t = a[solveAt(i, j, n)];
                a[solveAt(i, j, n)] = 0.0;
                for (int k = j; k < cols; ++k) {
                    a[solveAt(i, k, n)] -= t * a[solveAt(j, k, n)];
                }
            }
        }
    }
    return 0;
}

// Elimination without moving rows: marker[i] records the 1-based column for which row i served as
// pivot, 0 meaning not yet used. Both a and b are overwritten, and the caller owns the returned
// array. An unknown without a pivot is set to 0, with a printed warning and ierror set to 1 or 2
// rather than an exception.
double* r8mat_solve2(int n, double a[], double b[], int& ierror)
{
    ierror = 0;
    std::vector<int> marker(static_cast<size_t>(n < 0 ? 0 : n), 0);
    double* x = new double[n < 0 ? 0 : n];
    for (int k = 0; k < n; ++k) {
        double amax = 0.0;
        int imax = -1;
        for (int i = 0; i < n; ++i) {
            // Starting from amax = 0 with a strict comparison means a column that is zero in the
            // unused rows leaves imax at -1, and the column is then passed over.
            if (marker[static_cast<size_t>(i)] == 0 && amax < std::fabs(a[solveAt(i, k, n)])) {
                amax = std::fabs(a[solveAt(i, k, n)]);
                imax = i;
            }
        }
        if (imax < 0) {
            continue;
        }
        marker[static_cast<size_t>(imax)] = k + 1;
        const double pv = a[solveAt(imax, k, n)];
        for (int j = k + 1; j < n; ++j) {
            a[solveAt(imax, j, n)] /= pv;
        }
        b[imax] /= pv;
        a[solveAt(imax, k, n)] = 1.0;
        for (int i = 0; i < n; ++i) {
            // Only rows that have not been a pivot are reduced. Finished rows keep their entries
            // to the right for the backward pass.
            if (marker[static_cast<size_t>(i)] == 0) {
                const double t = a[solveAt(i, k, n)];
                for (int j = k + 1; j < n; ++j) {
                    a[solveAt(i, j, n)] -= t * a[solveAt(imax, j, n)];
                }
                b[i] -= t * b[imax];
                a[solveAt(i, k, n)] = 0.0;
            }
        }
    }
    for (int j = n - 1; 0 <= j; --j) {
        int row = -1;
        // Since rows were never exchanged, the equation for unknown j has to be looked up through
        // its marker.
        for (int i = 0; i < n; ++i) {
            if (marker[static_cast<size_t>(i)] == j + 1) {
                row = i;
                break;
            }
        }
        if (0 <= row) {
            x[j] = b[row];
            // Moves the now known x[j] to the right side of the other equations, so b[row] is
            // complete when its own unknown is reached.
            for (int i = 0; i < n; ++i) {
                if (i != row) {
                    b[i] -= a[solveAt(i, j, n)] * x[j];
                }
            }
        } else {
            x[j] = 0.0;
            std::cout << "\nR8MAT_SOLVE2 - Warning:\n";
            if (b[j] == 0.0) {
                ierror = 1;
                std::cout << "  Consistent singularity, equation = " << j + 1 << "\n";
            } else {
                ierror = 2;
                std::cout << "  Inconsistent singularity, equation = " << j + 1 << "\n";
            }
        }
    }
    return x;
}

// Factors an m by n matrix as a = p l u, with l and p of size m by m and u of size m by n. a
// itself is not modified by the elimination, which runs in u.
void r8mat_lu(int m, int n, double a[], double l[], double p[], double u[])
{
    r8mat_copy(m, n, a, u);
    r8mat_identity(m, l);
    r8mat_identity(m, p);
    // The last row has nothing below it to eliminate, so 3 by 5 takes two steps and 5 by 3 takes
    // three.
    const int steps = m - 1 < n ? m - 1 : n;
    for (int j = 0; j < steps; ++j) {
        double pmax = 0.0;
        int ipiv = -1;
        for (int i = j; i < m; ++i) {
            if (pmax < std::fabs(u[solveAt(i, j, m)])) {
                pmax = std::fabs(u[solveAt(i, j, m)]);
                ipiv = i;
            }
        }
        // A column with only zeros from row j down needs no elimination. Skipping it leaves the
        // identity column in l and avoids a division by zero.
        if (ipiv < 0) {
            continue;
        }
        if (ipiv != j) {
            // Row exchange in u, in the finished columns of l, and in the columns of p,
            // so that a = p l u throughout.
            for (int k = 0; k < n; ++k) {
                std::swap(u[solveAt(j, k, m)], u[solveAt(ipiv, k, m)]);
            }
            for (int k = 0; k < j; ++k) {
                std::swap(l[solveAt(j, k, m)], l[solveAt(ipiv, k, m)]);
            }
            for (int k = 0; k < m; ++k) {
                std::swap(p[solveAt(k, j, m)], p[solveAt(k, ipiv, m)]);
            }
        }
        for (int i = j + 1; i < m; ++i) {
            if (u[solveAt(i, j, m)] != 0.0) {
                // The multiplier must be stored before the entry in u is cleared, and the row
                // update then reads it back from l.
                l[solveAt(i, j, m)] = u[solveAt(i, j, m)] / u[solveAt(j, j, m)];
                u[solveAt(i, j, m)] = 0.0;
                for (int k = j + 1; k < n; ++k) {
                    u[solveAt(i, k, m)] -= u[solveAt(j, k, m)] * l[solveAt(i, j, m)];
                }
            }
        }
    }
}

// Determinant by elimination with partial pivoting on a copy. It is the product of the pivots,
// with one change of sign per row exchange. For n = 0 the result is 1.
double r8mat_det(int n, double a[])
{
    std::unique_ptr<double[]> b(copyOf(n, n, a));
    double det = 1.0;
    for (int k = 0; k < n; ++k) {
        int m = k;
        for (int i = k + 1; i < n; ++i) {
            if (std::fabs(b[solveAt(m, k, n)]) < std::fabs(b[solveAt(i, k, n)])) {
                m = i;
            }
        }
        if (m != k) {
            det = -det;
            std::swap(b[solveAt(m, k, n)], b[solveAt(k, k, n)]);
        }
        det *= b[solveAt(k, k, n)];
        // A zero pivot here means the rest of the column is zero. det has just become 0, and
        // skipping the step avoids dividing by it.
        if (b[solveAt(k, k, n)] != 0.0) {
            for (int i = k + 1; i < n; ++i) {
                b[solveAt(i, k, n)] = -b[solveAt(i, k, n)] / b[solveAt(k, k, n)];
            }
            for (int j = k + 1; j < n; ++j) {
                // The rest of the pivot row is exchanged column by column, just before each column
                // is updated. Column k itself was exchanged above.
                if (m != k) {
                    std::swap(b[solveAt(m, j, n)], b[solveAt(k, j, n)]);
                }
                for (int i = k + 1; i < n; ++i) {
                    b[solveAt(i, j, n)] += b[solveAt(i, k, n)] * b[solveAt(k, j, n)];
                }
            }
        }
    }
    return det;
}

// Packs both factors into lu: U on and above the diagonal, negated multipliers below it. pivot
// holds 1-based rows. Rows (1 2) and (3 4) give pivot = (2, 2), a first row of (3 4) and a second
// of (-1/3 2/3). Returns 0, or the 1-based step with a zero pivot.
int r8mat_to_r8plu(int n, double a[], int pivot[], double lu[])
{
    r8mat_copy(n, n, a, lu);
    for (int k = 0; k < n - 1; ++k) {
        int l = k;
        for (int i = k + 1; i < n; ++i) {
            if (std::fabs(lu[solveAt(l, k, n)]) < std::fabs(lu[solveAt(i, k, n)])) {
                l = i;
            }
        }
        pivot[k] = l + 1;
        // On this early return the later entries of pivot are not set and the remaining columns
        // are not factored, so lu should not be passed on to the r8plu routines.
        if (lu[solveAt(l, k, n)] == 0.0) {
            return k + 1;
        }
        if (l != k) {
            std::swap(lu[solveAt(l, k, n)], lu[solveAt(k, k, n)]);
        }
        for (int i = k + 1; i < n; ++i) {
            lu[solveAt(i, k, n)] = -lu[solveAt(i, k, n)] / lu[solveAt(k, k, n)];
        }
        // Exchanges reach only columns k and beyond; multipliers of earlier steps stay where they
        // were stored. Users of lu must therefore alternate exchange and elimination step by step
        // instead of permuting everything first.
        for (int j = k + 1; j < n; ++j) {
            if (l != k) {
                std::swap(lu[solveAt(l, j, n)], lu[solveAt(k, j, n)]);
            }
            for (int i = k + 1; i < n; ++i) {
                lu[solveAt(i, j, n)] += lu[solveAt(i, k, n)] * lu[solveAt(k, j, n)];
            }
        }
    }
    if (n < 1) {
        return 0;
    }
    // The last step has no choice of row, but its pivot is set so that r8plu_det can read all n
    // entries.
    pivot[n - 1] = n;
    return lu[solveAt(n - 1, n - 1, n)] == 0.0 ? n : 0;
}

// Solves with the factors from r8mat_to_r8plu, which must have returned 0 since the diagonal is
// divided by without a test. With the factors of rows (1 2) and (3 4), b = (5, 11) becomes (11,
// 5), then (11, 4/3), and back substitution gives (1, 2).
void r8plu_sol(int n, int pivot[], double lu[], double b[], double x[])
{
    for (int i = 0; i < n; ++i) {
        x[i] = b[i];
    }
    for (int k = 0; k < n - 1; ++k) {
        const int l = pivot[k] - 1;
        if (l != k) {
            std::swap(x[l], x[k]);
        }
        for (int i = k + 1; i < n; ++i) {
            // Addition is right here because the multipliers were stored negated.
            x[i] += lu[solveAt(i, k, n)] * x[k];
        }
    }
    for (int k = n - 1; 0 <= k; --k) {
        x[k] /= lu[solveAt(k, k, n)];
        for (int i = 0; i < k; ++i) {
            x[i] -= lu[solveAt(i, k, n)] * x[k];
        }
    }
}

// Copies x to b first because pluMultiply works in place.
void r8plu_mul(int n, int pivot[], double lu[], double x[], double b[])
{
    for (int i = 0; i < n; ++i) {
        b[i] = x[i];
    }
    pluMultiply(n, pivot, lu, b);
}

// Recovers the original matrix by multiplying it with the columns of the identity, one at a time
// and in place.
void r8plu_to_r8mat(int n, int pivot[], double lu[], double a[])
{
    r8mat_identity(n, a);
    for (int j = 0; j < n; ++j) {
        pluMultiply(n, pivot, lu, a + static_cast<long long>(j) * n);
    }
}

// Builds inverse(U) in place in a_inverse and then multiplies it on the right by the inverse of
// the row operations. The factors must be nonsingular, as the diagonal is inverted without a test.
void r8plu_inverse(int n, int pivot[], double lu[], double a_inverse[])
{
    double* b = a_inverse;
    r8mat_copy(n, n, lu, b);
    for (int k = 0; k < n; ++k) {
        b[solveAt(k, k, n)] = 1.0 / b[solveAt(k, k, n)];
        for (int i = 0; i < k; ++i) {
            b[solveAt(i, k, n)] = -b[solveAt(i, k, n)] * b[solveAt(k, k, n)];
        }
        for (int j = k + 1; j < n; ++j) {
            // The entry of U is taken out and its place cleared before the sum, because the loop
            // up to i = k accumulates the inverse in that same place.
            const double t = b[solveAt(k, j, n)];
            b[solveAt(k, j, n)] = 0.0;
            for (int i = 0; i <= k; ++i) {
                b[solveAt(i, j, n)] += t * b[solveAt(i, k, n)];
            }
        }
    }
    std::vector<double> work(static_cast<size_t>(n < 0 ? 0 : n));
    // Applies the elimination steps from last to first as column operations. The multipliers of
    // column k are moved to work because the column is about to be filled with the inverse.
    for (int k = n - 2; 0 <= k; --k) {
        for (int i = k + 1; i < n; ++i) {
            work[static_cast<size_t>(i)] = b[solveAt(i, k, n)];
            b[solveAt(i, k, n)] = 0.0;
        }
        for (int j = k + 1; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                b[solveAt(i, k, n)] += work[static_cast<size_t>(j)] * b[solveAt(i, j, n)];
            }
        }
        // A row exchange in the matrix is a column exchange in its inverse, and it comes after the
        // update because the steps are undone in reverse order.
        const int l = pivot[k] - 1;
        if (l != k) {
            for (int i = 0; i < n; ++i) {
                std::swap(b[solveAt(i, k, n)], b[solveAt(i, l, n)]);
            }
        }
    }
}

double r8plu_det(int n, int pivot[], double lu[])
{
    double det = 1.0;
    for (int k = 0; k < n; ++k) {
        det *= lu[solveAt(k, k, n)];
        // Each pivot that differs from its own 1-based step is one exchange and flips the sign.
        // For rows (1 2) and (3 4), 3 * 2/3 = 2 with one exchange gives -2.
        if (pivot[k] != k + 1) {
            det = -det;
        }
    }
    return det;
}

// Column-major storage puts the first row in a[0] and a[2].
double r8mat_det_2d(double a[])
{
    return a[0] * a[3] - a[2] * a[1];
}

double r8mat_det_3d(double a[])
{
    return det3(a);
}

double r8mat_det_4d(double a[])
{
    auto e = [a](int i, int j) { return a[(i - 1) + (j - 1) * 4]; };
    // The six 2 by 2 minors of rows 3 and 4.
    const double m12 = e(3, 1) * e(4, 2) - e(3, 2) * e(4, 1);
    const double m13 = e(3, 1) * e(4, 3) - e(3, 3) * e(4, 1);
    const double m14 = e(3, 1) * e(4, 4) - e(3, 4) * e(4, 1);
    const double m23 = e(3, 2) * e(4, 3) - e(3, 3) * e(4, 2);
    const double m24 = e(3, 2) * e(4, 4) - e(3, 4) * e(4, 2);
    const double m34 = e(3, 3) * e(4, 4) - e(3, 4) * e(4, 3);
    // Expansion along row 1, where each bracket is a 3 by 3 minor expanded along row 2. Sharing
    // the six small minors avoids computing them again for each term.
    return e(1, 1) * (e(2, 2) * m34 - e(2, 3) * m24 + e(2, 4) * m23)
           - e(1, 2) * (e(2, 1) * m34 - e(2, 3) * m14 + e(2, 4) * m13)
           + e(1, 3) * (e(2, 1) * m24 - e(2, 2) * m14 + e(2, 4) * m12)
           - e(1, 4) * (e(2, 1) * m23 - e(2, 2) * m13 + e(2, 3) * m12);
}

// Expands along the first row, with signs alternating from plus, and leaves each 4 by 4 minor to
// r8mat_det_4d.
double r8mat_det_5d(double a[])
{
    double det = 0.0;
    for (int c = 0; c < 5; ++c) {
        std::vector<double> b = minor(5, a, 0, c);
        const double term = a[solveAt(0, c, 5)] * r8mat_det_4d(b.data());
        det += (c % 2 == 0) ? term : -term;
    }
    return det;
}

// Returns nullptr when the determinant is exactly zero, so callers must test the result. Otherwise
// they own the four values.
double* r8mat_inverse_2d(double a[])
{
    const double det = r8mat_det_2d(a);
    if (det == 0.0) {
        return nullptr;
    }
    double* b = new double[4];
    b[0] = a[3] / det;
    b[1] = -a[1] / det;
    b[2] = -a[2] / det;
    b[3] = a[0] / det;
    return b;
}

namespace {

// Inverse as the transposed cofactor matrix over det, which the caller must have computed from the
// same a. Only n = 3 and n = 4 fit: the minors are then 2 by 2 or 3 by 3, the sizes handled below.
double* adjugateInverse(int n, const double a[], double det)
{
    if (det == 0.0) {
        return nullptr;
    }
    double* b = newSolveMatrix(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            std::vector<double> mm = minor(n, a, i, j);
            const double d = n == 3 ? r8mat_det_2d(mm.data()) : det3(mm.data());
            const double cof = ((i + j) % 2 == 0) ? d : -d;
            // The indices are swapped on purpose: the cofactor of (i, j) belongs at (j, i) of the
            // inverse.
            b[solveAt(j, i, n)] = cof / det;
        }
    }
    return b;
}

} // namespace

double* r8mat_inverse_3d(double a[])
{
    return adjugateInverse(3, a, det3(a));
}

double* r8mat_inverse_4d(double a[])
{
    return adjugateInverse(4, a, r8mat_det_4d(a));
}

// Reports the determinant through det even when it is zero and the result is nullptr. The caller
// owns the returned pair.
double* r8mat_solve_2d(double a[], double b[], double* det)
{
    *det = r8mat_det_2d(a);
    if (*det == 0.0) {
        return nullptr;
    }
    double* x = new double[2];
    x[0] = (a[3] * b[0] - a[2] * b[1]) / *det;
    x[1] = (-a[1] * b[0] + a[0] * b[1]) / *det;
    return x;
}

// Cramer's rule: x[c] is the determinant of a with column c replaced by b, divided by the
// determinant of a. A zero determinant gives nullptr, with det still set.
double* r8mat_solve_3d(double a[], double b[], double* det)
{
    *det = det3(a);
    if (*det == 0.0) {
        return nullptr;
    }
    double* x = new double[3];
    for (int c = 0; c < 3; ++c) {
        double t[9];
        // The matrix is copied afresh for each unknown, since the previous pass overwrote one of
        // its columns.
        for (int k = 0; k < 9; ++k) {
            t[k] = a[k];
        }
        for (int i = 0; i < 3; ++i) {
            t[solveAt(i, c, 3)] = b[i];
        }
        x[c] = det3(t) / *det;
    }
    return x;
}

// Returns a new lower triangular L with a = L * L'. flag is 0 for a normal result and 1 when a
// diagonal term was zero or slightly negative and was taken as 0. Below -tol it sets flag to 2 and
// throws.
double* r8mat_cholesky_factor(int n, double a[], int& flag)
{
    flag = 0;
    const double tol = std::sqrt(r8_epsilon());
    std::unique_ptr<double[]> c(copyOf(n, n, a));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            c[solveAt(i, j, n)] = 0.0;
        }
        for (int i = j; i < n; ++i) {
            // Reads the upper entry (j, i), which still holds the input because column i is not
            // cleared above its diagonal before step i. The off-diagonal input therefore comes
            // from the upper triangle of a.
            double sum2 = c[solveAt(j, i, n)];
            for (int k = 0; k < j; ++k) {
                sum2 -= c[solveAt(j, k, n)] * c[solveAt(i, k, n)];
            }
            if (i == j) {
                if (0.0 < sum2) {
                    c[solveAt(i, j, n)] = std::sqrt(sum2);
                } else if (sum2 < -tol) {
                    flag = 2;
                    fatalHead("R8MAT_CHOLESKY_FACTOR");
                    std::cerr << "  Matrix is not nonnegative definite.\n";
                    std::cerr << "  Diagonal I = " << i << "\n";
                    std::cerr << "  SUM2 = " << sum2 << "\n";
                    throw std::runtime_error("R8MAT_CHOLESKY_FACTOR error");
                } else {
                    flag = 1;
                    c[solveAt(i, j, n)] = 0.0;
                }
            } else {
                // A zero diagonal from the semidefinite case would divide by zero, so the rest of
                // that column becomes 0 instead.
                c[solveAt(i, j, n)] = c[solveAt(j, j, n)] != 0.0 ? sum2 / c[solveAt(j, j, n)] : 0.0;
            }
        }
    }
    return c.release();
}

// Returns a new upper triangular R with a = R' * R. It is stricter than r8mat_cholesky_factor: a
// diagonal term that is zero or negative gives flag 1 and nullptr, with no exception.
double* r8mat_cholesky_factor_upper(int n, double a[], int& flag)
{
    flag = 0;
    std::unique_ptr<double[]> r(copyOf(n, n, a));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            r[solveAt(i, j, n)] = 0.0;
        }
        for (int j = i; j < n; ++j) {
            // Takes the input from the lower entry (j, i), which stays untouched until row j is
            // cleared at its own step.
            double s = r[solveAt(j, i, n)];
            for (int k = 0; k < i; ++k) {
                s -= r[solveAt(k, i, n)] * r[solveAt(k, j, n)];
            }
            if (j == i) {
                if (s <= 0.0) {
                    flag = 1;
                    return nullptr;
                }
                r[solveAt(i, i, n)] = std::sqrt(s);
            } else {
                r[solveAt(i, j, n)] = s / r[solveAt(i, i, n)];
            }
        }
    }
    return r.release();
}

void r8mat_cholesky_inverse(int n, double a[])
{
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int k = 0; k < j; ++k) {
            double t = a[solveAt(k, j, n)];
            for (int i = 0; i < k; ++i) {
                t -= a[solveAt(i, k, n)] * a[solveAt(i, j, n)];
            }
            t = t / a[solveAt(k, k, n)];
            a[solveAt(k, j, n)] = t;
            s += t * t;
        }
        s = a[solveAt(j, j, n)] - s;
        // The factoring is in place, so when this throws the upper part of a is already partly
        // overwritten.
        if (s <= 0.0) {
            fatalHead("R8MAT_CHOLESKY_INVERSE");
            std::cerr << "  The matrix is singular.\n";
            throw std::runtime_error("R8MAT_CHOLESKY_INVERSE error");
        }
        a[solveAt(j, j, n)] = std::sqrt(s);
        for (int i = j + 1; i < n; ++i) {
            a[solveAt(i, j, n)] = 0.0;
        }
    }
    // Inverts R within the upper triangle, by the same column scheme as r8plu_inverse.
    for (int k = 0; k < n; ++k) {
        a[solveAt(k, k, n)] = 1.0 / a[solveAt(k, k, n)];
        for (int i = 0; i < k; ++i) {
            a[solveAt(i, k, n)] = -a[solveAt(i, k, n)] * a[solveAt(k, k, n)];
        }
        for (int j = k + 1; j < n; ++j) {
            const double t = a[solveAt(k, j, n)];
            a[solveAt(k, j, n)] = 0.0;
            for (int i = 0; i <= k; ++i) {
                a[solveAt(i, j, n)] += t * a[solveAt(i, k, n)];
            }
        }
    }
    for (int j = 0; j < n; ++j) {
        // Column j is added to the earlier columns while it still holds inverse(R). It may be
        // scaled by its own diagonal only afterwards.
        for (int k = 0; k < j; ++k) {
            const double t = a[solveAt(k, j, n)];
            for (int i = 0; i <= k; ++i) {
                a[solveAt(i, k, n)] += t * a[solveAt(i, j, n)];
            }
        }
        const double t = a[solveAt(j, j, n)];
        for (int i = 0; i <= j; ++i) {
            a[solveAt(i, j, n)] *= t;
        }
    }
    // The passes above form only the upper triangle of the inverse; this mirrors it over the zeros
    // below.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            a[solveAt(i, j, n)] = a[solveAt(j, i, n)];
        }
    }
}

// Forward substitution that reads only the lower triangle of a. The diagonal must be nonzero, as
// it is divided by without a test; the same holds for the three solvers after it. Each returns a
// new array owned by the caller.
double* r8mat_l_solve(int n, double a[], double b[])
{
    double* x = new double[n < 0 ? 0 : n];
    for (int i = 0; i < n; ++i) {
        double t = b[i];
        for (int j = 0; j < i; ++j) {
            t -= a[solveAt(i, j, n)] * x[j];
        }
        x[i] = t / a[solveAt(i, i, n)];
    }
    return x;
}

// Solves with the transpose of a lower triangle without forming it: the row of the transpose is
// read as column i of a, and the unknowns are found from last to first.
double* r8mat_lt_solve(int n, double a[], double b[])
{
    double* x = new double[n < 0 ? 0 : n];
    for (int i = n - 1; 0 <= i; --i) {
        double t = b[i];
        for (int j = i + 1; j < n; ++j) {
            t -= a[solveAt(j, i, n)] * x[j];
        }
        x[i] = t / a[solveAt(i, i, n)];
    }
    return x;
}

double* r8mat_u_solve(int n, double a[], double b[])
{
    double* x = new double[n < 0 ? 0 : n];
    for (int i = n - 1; 0 <= i; --i) {
        double t = b[i];
        for (int j = i + 1; j < n; ++j) {
            t -= a[solveAt(i, j, n)] * x[j];
        }
        x[i] = t / a[solveAt(i, i, n)];
    }
    return x;
}

// Transpose of an upper triangle, which acts as a lower one, hence the forward order.
double* r8mat_ut_solve(int n, double a[], double b[])
{
    double* x = new double[n < 0 ? 0 : n];
    for (int i = 0; i < n; ++i) {
        double t = b[i];
        for (int j = 0; j < i; ++j) {
            t -= a[solveAt(j, i, n)] * x[j];
        }
        x[i] = t / a[solveAt(i, i, n)];
    }
    return x;
}

// With a = L * L', solves L y = b and then L' x = y. Takes the factor from r8mat_cholesky_factor,
// not the matrix itself; a factor made with flag 1 has a zero on the diagonal and cannot be used.
double* r8mat_cholesky_solve(int n, double l[], double b[])
{
    std::unique_ptr<double[]> y(r8mat_l_solve(n, l, b));
    return r8mat_lt_solve(n, l, y.get());
}

// Counterpart for R from r8mat_cholesky_factor_upper: R' y = b first, then R x = y.
double* r8mat_cholesky_solve_upper(int n, double r[], double b[])
{
    std::unique_ptr<double[]> y(r8mat_ut_solve(n, r, b));
    return r8mat_u_solve(n, r, y.get());
}

namespace {

// Finds the inverse column by column, going down so that the entries of b needed for row i are
// already set. With unit true the diagonal of a is taken as 1 and is not read.
double* lowerInverse(int n, const double a[], bool unit)
{
    double* b = newSolveMatrix(n, n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (i < j) {
                b[solveAt(i, j, n)] = 0.0;
            } else if (i == j) {
                b[solveAt(i, j, n)] = unit ? 1.0 : 1.0 / a[solveAt(i, i, n)];
            } else {
                double t = 0.0;
                // Terms with k below j add nothing because those entries of b were set to 0
                // earlier in the same column.
                for (int k = 0; k < i; ++k) {
                    t += a[solveAt(i, k, n)] * b[solveAt(k, j, n)];
                }
                b[solveAt(i, j, n)] = unit ? -t : -t / a[solveAt(i, i, n)];
            }
        }
    }
    return b;
}

double* upperInverse(int n, const double a[], bool unitDiagonal)
{
    double* b = newSolveMatrix(n, n);
    for (int i = n - 1; 0 <= i; --i) { // column i
        // Here i is the column and j the row. Rows run from the bottom up because entry j depends
        // on the entries of b below it.
        for (int j = n - 1; 0 <= j; --j) {
            if (i < j) {
                b[solveAt(j, i, n)] = 0.0;
            } else if (i == j) {
                b[solveAt(j, j, n)] = unitDiagonal ? 1.0 : 1.0 / a[solveAt(j, j, n)];
            } else {
                double t = 0.0;
                for (int k = j + 1; k <= i; ++k) {
                    t += a[solveAt(j, k, n)] * b[solveAt(k, i, n)];
                }
                b[solveAt(j, i, n)] = -t / a[solveAt(j, j, n)];
            }
        }
    }
    return b;
}

} // namespace

double* r8mat_l_inverse(int n, double a[])
{
    return lowerInverse(n, a, false);
}

double* r8mat_l1_inverse(int n, double a[])
{
    return lowerInverse(n, a, true);
}

double* r8mat_u_inverse(int n, double a[])
{
    return upperInverse(n, a, false);
}

double* r8mat_u1_inverse(int n, double a[])
{
    return upperInverse(n, a, true);
}

// Overwrites a with its echelon form; the tolerance and the returned product are those of echelon.
double r8mat_ref(int m, int n, double a[])
{
    return echelon(m, n, a, false);
}

double r8mat_rref(int m, int n, double a[])
{
    return echelon(m, n, a, true);
}

// Dimension of the null space: the number of columns minus the number of leading ones. The
// reduction runs on a copy. Rows (1 2 3) and (2 4 6) reduce to one leading 1, so the result is 3 -
// 1 = 2.
int r8mat_nullspace_size(int m, int n, double a[])
{
    std::unique_ptr<double[]> r(copyOf(m, n, a));
    r8mat_rref(m, n, r.get());
    int leading = 0;
    for (const int c : leadingOnes(m, n, r.get())) {
        leading += c >= 0;
    }
    return n - leading;
}

// Returns a new n by nullspace_size matrix with one basis vector per free column, normally sized
// by r8mat_nullspace_size. For rows (1 2 3) and (2 4 6) columns 1 and 2 are free, giving (-2, 1,
// 0) and (-3, 0, 1).
double* r8mat_nullspace(int m, int n, double a[], int nullspace_size)
{
    std::unique_ptr<double[]> r(copyOf(m, n, a));
    r8mat_rref(m, n, r.get());
    const std::vector<int> rowLead = leadingOnes(m, n, r.get());
    std::vector<int> colLead(static_cast<size_t>(n < 0 ? 0 : n), -1);
    for (int i = 0; i < m; ++i) {
        if (0 <= rowLead[static_cast<size_t>(i)]) {
            // Inverts the row to column map, so that a -1 left in colLead marks a free column.
            colLead[static_cast<size_t>(rowLead[static_cast<size_t>(i)])] = i;
        }
    }
    const int cols = nullspace_size < 0 ? 0 : nullspace_size;
    double* nulls = newSolveMatrix(n, cols);
    r8mat_zeros(n, cols, nulls);
    int k = 0;
    // Stopping at cols keeps the writes inside the array when nullspace_size is smaller than the
    // number of free columns; the further vectors are then left out.
    for (int f = 0; f < n && k < cols; ++f) {
        if (colLead[static_cast<size_t>(f)] != -1) {
            continue;
        }
        for (int i = 0; i < m; ++i) {
            const int lead = rowLead[static_cast<size_t>(i)];
            // Rows without a leading 1 have lead -1, which must not be used as an index. For the
            // others, the pivot unknown is minus the entry in the free column.
            if (r[solveAt(i, f, m)] != 0.0 && 0 <= lead) {
                nulls[solveAt(lead, k, n)] = -r[solveAt(i, f, m)];
            }
        }
        nulls[solveAt(f, k, n)] = 1.0;
        ++k;
    }
    return nulls;
}
