// Dense column-major matrices: construction, copies and reshaping, diagonals, arithmetic and
// random fills. Entry (i, j) of an m by n matrix is a[i + j * m].
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

using si_internal::fatalHead;

namespace {

// The cast makes the offset 64-bit, so a large matrix does not overflow int. The last argument is
// the row count of the array being indexed, which differs between source and result when a routine
// changes shape. With m = 5, entry (2, 3) is at 2 + 3 * 5 = 17.
inline long long at(int i, int j, int m)
{
    return i + static_cast<long long>(j) * m;
}

// Returns uninitialised storage, so each caller has to write every entry before reading any. A
// zero count gives a valid empty array, and the result is released by whoever receives it, with
// delete[].
double* newMatrix(int m, int n)
{
    const long long size = static_cast<long long>(m) * n;
    return new double[size < 0 ? 0 : size];
}

// Reports a zero seed under the name of the public routine and throws; any other value passes,
// negative ones included.
void checkSeed(int seed, const char* name)
{
    if (seed == 0) {
        fatalHead(name);
        std::cerr << "  Input value of SEED = 0.\n";
        throw std::runtime_error(std::string(name) + " error");
    }
}

// Advances the caller's seed before scaling it, so successive draws continue one sequence and the
// seed left behind is where the next fill starts.
double nextUniform(int& seed)
{
    si_internal::seedStep(seed);
    return static_cast<double>(seed) * 4.656612875E-10;
}

// Does not return. The argument checks that call it rely on the throw to keep later code from
// running with a bad size.
void refuse(const char* name, const char* what, int value, int least)
{
    fatalHead(name);
    std::cerr << "  " << what << " = " << value << " but it must be at least " << least << ".\n";
    throw std::runtime_error(std::string(name) + " error");
}

} // namespace

// The 64-bit counter matches the 64-bit product, and a zero dimension leaves the array untouched.
void r8mat_zeros(int m, int n, double a[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        a[k] = 0.0;
    }
}

double* r8mat_zeros_new(int m, int n)
{
    double* a = newMatrix(m, n);
    r8mat_zeros(m, n, a);
    return a;
}

void r8mat_identity(int n, double a[])
{
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            a[at(i, j, n)] = i == j ? 1.0 : 0.0;
        }
    }
}

double* r8mat_identity_new(int n)
{
    double* a = newMatrix(n, n);
    r8mat_identity(n, a);
    return a;
}

// Encodes each position in its value by shifting the one-based row past the digits of the column.
// With n = 12 and i4_log_10 giving 1, factor is 100, so row 3, column 7 holds 307.
double* r8mat_indicator_new(int m, int n)
{
    double* a = newMatrix(m, n);
    const int factor = i4_power(10, i4_log_10(n) + 1);
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= n; ++j) {
            a[at(i - 1, j - 1, m)] = static_cast<double>(factor) * i + j;
        }
    }
    return a;
}

// Only the diagonal is written here; the other entries depend on the array starting out zeroed.
double* r8mat_diagonal_new(int n, double diag[])
{
    double* a = r8mat_zeros_new(n, n);
    for (int i = 0; i < n; ++i) {
        a[at(i, i, n)] = diag[i];
    }
    return a;
}

void r8mat_copy(int m, int n, double a1[], double a2[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        a2[k] = a1[k];
    }
}

double* r8mat_copy_new(int m, int n, double a1[])
{
    double* a2 = newMatrix(m, n);
    r8mat_copy(m, n, a1, a2);
    return a2;
}

// Consecutive entries of a row are m elements apart, so v is scattered over the array. The row i
// counts from 0 and is not range checked.
void r8mat_row_copy(int m, int n, int i, double v[], double a[])
{
    for (int j = 0; j < n; ++j) {
        a[at(i, j, m)] = v[j];
    }
}

// The result has two more rows and columns, with the table shifted by one in both directions. The
// frame is never assigned and keeps the zeros it was created with, so a 1 by 1 table ends up as
// the centre of a 3 by 3 matrix.
double* r8mat_border_add(int m, int n, double table[])
{
    double* b = r8mat_zeros_new(m + 2, n + 2);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[at(i + 1, j + 1, m + 2)] = table[at(i, j, m)];
        }
    }
    return b;
}

// Undoes r8mat_border_add by dropping the outermost rows and columns.
double* r8mat_border_cut(int m, int n, double table[])
{
    // With two or fewer rows or columns there is no interior, and the caller has to be ready for a
    // null result.
    if (m <= 2 || n <= 2) {
        return nullptr;
    }
    double* b = newMatrix(m - 2, n - 2);
    for (int j = 0; j < n - 2; ++j) {
        for (int i = 0; i < m - 2; ++i) {
            b[at(i, j, m - 2)] = table[at(i + 1, j + 1, m)];
        }
    }
    return b;
}

double* r8mat_flip_cols_new(int m, int n, double a[])
{
    double* b = newMatrix(m, n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[at(i, j, m)] = a[at(i, n - 1 - j, m)];
        }
    }
    return b;
}

double* r8mat_flip_rows_new(int m, int n, double a[])
{
    double* b = newMatrix(m, n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[at(i, j, m)] = a[at(m - 1 - i, j, m)];
        }
    }
    return b;
}

// The result is n by m, so its columns have length n and it is indexed with n as the row count
// while the source keeps m.
double* r8mat_transpose_new(int m, int n, double a[])
{
    double* b = newMatrix(n, m);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[at(j, i, n)] = a[at(i, j, m)];
        }
    }
    return b;
}

void r8mat_transpose_in_place(int n, double a[])
{
    for (int j = 0; j < n; ++j) {
        // Stopping below the diagonal visits each mirrored pair once. Running over the full range
        // would swap every pair twice and leave the matrix as it was.
        for (int i = 0; i < j; ++i) {
            const double t = a[at(i, j, n)];
            a[at(i, j, n)] = a[at(j, i, n)];
            a[at(j, i, n)] = t;
        }
    }
}

// Converts row-by-row storage to column-by-column. For m = 2 and n = 3, entry (1, 0) is read from
// r8rows[3] and stored in a[1].
double* r8rows_to_r8mat(int m, int n, double r8rows[])
{
    double* a = newMatrix(m, n);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            a[at(i, j, m)] = r8rows[static_cast<long long>(i) * n + j];
        }
    }
    return a;
}

// Replaces each entry of a by that entry times the whole of b. If b is 3 by 3, a(1, 0) * b(2, 1)
// lands in row 1 * 3 + 2 = 5 and column 0 * 3 + 1 = 1. The product dimensions have to fit in int.
double* r8mat_kronecker(int m1, int n1, double a[], int m2, int n2, double b[])
{
    const int m = m1 * m2;
    const int n = n1 * n2;
    double* c = newMatrix(m, n);
    for (int j1 = 0; j1 < n1; ++j1) {
        for (int i1 = 0; i1 < m1; ++i1) {
            for (int j2 = 0; j2 < n2; ++j2) {
                for (int i2 = 0; i2 < m2; ++i2) {
                    c[at(i1 * m2 + i2, j1 * n2 + j2, m)] = a[at(i1, j1, m1)] * b[at(i2, j2, m2)];
                }
            }
        }
    }
    return c;
}

// Row i holds the powers of x[i] from 0 to n - 1, so with n = 3 a node of 3 gives the row 1, 3, 9.
double* r8mat_vand2(int n, double x[])
{
    double* a = newMatrix(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            a[at(i, j, n)] = (j == 0) ? 1.0 : std::pow(x[i], j);
        }
    }
    return a;
}

// Inserts mfat rows and nfat columns between neighbouring ones and fills them by bilinear
// interpolation. The original entries reappear unchanged where both fractions are 0.
double* r8mat_expand_linear(int m, int n, double x[], int mfat, int nfat)
{
    const char* name = "R8MAT_EXPAND_LINEAR";
    if (m < 1) {
        refuse(name, "M", m, 1);
    }
    if (n < 1) {
        refuse(name, "N", n, 1);
    }
    if (mfat < 0) {
        refuse(name, "EXTRA_ROWS", mfat, 0);
    }
    if (nfat < 0) {
        refuse(name, "EXTRA_COLS", nfat, 0);
    }
    // Each of the m - 1 gaps contributes its starting row plus mfat new ones, and the last row is
    // added once. Three rows with mfat = 2 give 2 * 3 + 1 = 7.
    const int m2 = (m - 1) * (mfat + 1) + 1;
    const int n2 = (n - 1) * (nfat + 1) + 1;
    double* out = newMatrix(m2, n2);
    for (int i = 1; i <= m; ++i) {
        // The last row has no successor, so it is paired with itself to keep the reads in range,
        // and ihi = 0 makes it produce a single output row. Columns are treated the same way
        // below.
        const int ip1 = i < m ? i + 1 : i;
        const int ihi = i < m ? mfat : 0;
        for (int j = 1; j <= n; ++j) {
            const int jp1 = j < n ? j + 1 : j;
            const int jhi = j < n ? nfat : 0;
            const double c = x[at(i - 1, j - 1, m)];
            const double d = x[at(ip1 - 1, j - 1, m)];
            const double e = x[at(i - 1, jp1 - 1, m)];
            const double f = x[at(ip1 - 1, jp1 - 1, m)];
            // The fraction stops short of 1 because the far edge belongs to the next cell, which
            // writes it at its own ii = 0. Every output entry is therefore written exactly once.
            for (int ii = 0; ii <= ihi; ++ii) {
                const double s = static_cast<double>(ii) / (mfat + 1);
                for (int jj = 0; jj <= jhi; ++jj) {
                    const double t = static_cast<double>(jj) / (nfat + 1);
                    // Here c is the near corner, d the next row, e the next column and f the
                    // opposite corner. For corners 0, 2, 4 and 6 with s = t = 0.5 the result is 0
                    // + 1 + 2 + 0 = 3, their mean.
                    out[at((i - 1) * (mfat + 1) + ii, (j - 1) * (nfat + 1) + jj, m2)] =
                        c + s * (d - c) + t * (e - c) + s * t * (c - d - e + f);
                }
            }
        }
    }
    return out;
}

// Resamples to a requested size instead of inserting a fixed number of rows. Source and result are
// both laid over the unit square, and each output point is interpolated from the source cell that
// contains it.
double* r8mat_expand_linear2(int m, int n, double a[], int m2, int n2)
{
    const char* name = "R8MAT_EXPAND_LINEAR2";
    // The interpolation divides by m - 1 and n - 1 and reads the second row and column.
    if (m < 2) {
        refuse(name, "M", m, 2);
    }
    if (n < 2) {
        refuse(name, "N", n, 2);
    }
    double* b = newMatrix(m2, n2);
    for (int i = 1; i <= m2; ++i) {
        // A single output row samples the middle of the range, which also avoids dividing zero by
        // zero.
        const double r = m2 == 1 ? 0.5 : static_cast<double>(i - 1) / (m2 - 1);
        int i1 = 1 + si_internal::toInt(r * (m - 1));
        int i2 = i1 + 1;
        // At r = 1 the cell would begin at the last row and need a row beyond it, so it moves back
        // to the final pair. With m = 3 and i1 = 3, the pair becomes 2 and 3.
        if (m < i2) {
            i1 = m - 1;
            i2 = m;
        }
        const double r1 = static_cast<double>(i1 - 1) / (m - 1);
        const double r2 = static_cast<double>(i2 - 1) / (m - 1);
        for (int j = 1; j <= n2; ++j) {
            const double s = n2 == 1 ? 0.5 : static_cast<double>(j - 1) / (n2 - 1);
            int j1 = 1 + si_internal::toInt(s * (n - 1));
            int j2 = j1 + 1;
            if (n < j2) {
                j1 = n - 1;
                j2 = n;
            }
            const double s1 = static_cast<double>(j1 - 1) / (n - 1);
            const double s2 = static_cast<double>(j2 - 1) / (n - 1);
            // Each corner is weighted by the distance to the opposite side. The divisor is the
            // area of one source cell and cannot be zero, because m and n were checked to be at
            // least 2.
            b[at(i - 1, j - 1, m2)] =
                ((r2 - r) * (s2 - s) * a[at(i1 - 1, j1 - 1, m)]
                 + (r - r1) * (s2 - s) * a[at(i2 - 1, j1 - 1, m)]
                 + (r2 - r) * (s - s1) * a[at(i1 - 1, j2 - 1, m)]
                 + (r - r1) * (s - s1) * a[at(i2 - 1, j2 - 1, m)])
                / ((r2 - r1) * (s2 - s1));
        }
    }
    return b;
}

// The diagonal routines assume a square matrix, where successive diagonal entries lie n + 1
// elements apart.
void r8mat_diag_add_scalar(int n, double a[], double s)
{
    for (int i = 0; i < n; ++i) {
        a[at(i, i, n)] += s;
    }
}

void r8mat_diag_add_vector(int n, double a[], double v[])
{
    for (int i = 0; i < n; ++i) {
        a[at(i, i, n)] += v[i];
    }
}

void r8mat_diag_get_vector(int n, double a[], double v[])
{
    for (int i = 0; i < n; ++i) {
        v[i] = a[at(i, i, n)];
    }
}

double* r8mat_diag_get_vector_new(int n, double a[])
{
    double* v = new double[n < 0 ? 0 : n];
    r8mat_diag_get_vector(n, a, v);
    return v;
}

void r8mat_diag_set_scalar(int n, double a[], double s)
{
    for (int i = 0; i < n; ++i) {
        a[at(i, i, n)] = s;
    }
}

void r8mat_diag_set_vector(int n, double a[], double v[])
{
    for (int i = 0; i < n; ++i) {
        a[at(i, i, n)] = v[i];
    }
}

// Each position is computed only from the same position in a and b, so c may be the same array as
// either of them.
void r8mat_add(int m, int n, double alpha, double a[], double beta, double b[], double c[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        c[k] = alpha * a[k] + beta * b[k];
    }
}

double* r8mat_add_new(int m, int n, double alpha, double a[], double beta, double b[])
{
    double* c = newMatrix(m, n);
    r8mat_add(m, n, alpha, a, beta, b, c);
    return c;
}

void r8mat_scale(int m, int n, double s, double a[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        a[k] = a[k] * s;
    }
}

// Multiplies an n1 by n2 matrix by an n2 by n3 one, each result entry being a row of a against a
// column of b. If n2 is 0 the sums are empty and the result is all zeros.
double* r8mat_mm_new(int n1, int n2, int n3, double a[], double b[])
{
    double* c = newMatrix(n1, n3);
    for (int i = 0; i < n1; ++i) {
        for (int j = 0; j < n3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n2; ++k) {
                sum += a[at(i, k, n1)] * b[at(k, j, n2)];
            }
            c[at(i, j, n1)] = sum;
        }
    }
    return c;
}

// The product is finished in a temporary before c is touched, so c may be a or b. Writing directly
// into c would then destroy factors still to be read.
void r8mat_mm(int n1, int n2, int n3, double a[], double b[], double c[])
{
    std::unique_ptr<double[]> t(r8mat_mm_new(n1, n2, n3, a, b));
    r8mat_copy(n1, n3, t.get(), c);
}

// Computes a times the transpose of b without building the transpose. Here b is n3 by n2, which is
// why it is indexed as (j, k) with n3 rows.
double* r8mat_mmt_new(int n1, int n2, int n3, double a[], double b[])
{
    double* c = newMatrix(n1, n3);
    for (int i = 0; i < n1; ++i) {
        for (int j = 0; j < n3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n2; ++k) {
                sum += a[at(i, k, n1)] * b[at(j, k, n3)];
            }
            c[at(i, j, n1)] = sum;
        }
    }
    return c;
}

// Computes the transpose of a times b. Here a is n2 by n1, so both factors are read down their
// columns.
double* r8mat_mtm_new(int n1, int n2, int n3, double a[], double b[])
{
    double* c = newMatrix(n1, n3);
    for (int i = 0; i < n1; ++i) {
        for (int j = 0; j < n3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n2; ++k) {
                sum += a[at(k, i, n2)] * b[at(k, j, n2)];
            }
            c[at(i, j, n1)] = sum;
        }
    }
    return c;
}

double* r8mat_mv_new(int m, int n, double a[], double x[])
{
    double* y = new double[m < 0 ? 0 : m];
    for (int i = 0; i < m; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            sum += a[at(i, j, m)] * x[j];
        }
        y[i] = sum;
    }
    return y;
}

// Goes through a temporary so that ax may be the same array as x.
void r8mat_mv(int m, int n, double a[], double x[], double ax[])
{
    std::unique_ptr<double[]> t(r8mat_mv_new(m, n, a, x));
    for (int i = 0; i < m; ++i) {
        ax[i] = t[i];
    }
}

// Multiplies by the transpose: x has m entries and the result has n.
double* r8mat_mtv_new(int m, int n, double a[], double x[])
{
    double* y = new double[n < 0 ? 0 : n];
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i) {
            sum += a[at(i, j, m)] * x[i];
        }
        y[j] = sum;
    }
    return y;
}

void r8mat_mtv(int m, int n, double a[], double x[], double atx[])
{
    std::unique_ptr<double[]> t(r8mat_mtv_new(m, n, a, x));
    for (int j = 0; j < n; ++j) {
        atx[j] = t[j];
    }
}

// Evaluates x' * A * y in one pass with no intermediate vector; x has m entries and y has n.
double r8mat_vtmv(int m, int n, double x[], double a[], double y[])
{
    double vtmv = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            vtmv += x[i] * a[at(i, j, m)] * y[j];
        }
    }
    return vtmv;
}

// Returns a single sum, not a matrix. Passing the same matrix twice gives its squared Frobenius
// norm.
double r8mat_product_elementwise(int m, int n, double a[], double b[])
{
    double value = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        value += a[k] * b[k];
    }
    return value;
}

// Multiplies by a npow times, starting from the identity, so npow = 0 returns the identity and the
// cost grows linearly with npow.
double* r8mat_power(int n, double a[], int npow)
{
    if (npow < 0) {
        fatalHead("R8MAT_POWER");
        std::cerr << "  Input value of NPOW < 0.\n";
        std::cerr << "  NPOW = " << npow << "\n";
        throw std::runtime_error("R8MAT_POWER error");
    }
    double* e = r8mat_identity_new(n);
    for (int ip = 1; ip <= npow; ++ip) {
        // The product needs its own buffer because e is one of the factors.
        std::unique_ptr<double[]> t(r8mat_mm_new(n, n, n, a, e));
        r8mat_copy(n, n, t.get(), e);
    }
    return e;
}

void r8mat_nint(int m, int n, double a[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        // Rounding acts on the magnitude because trunc goes toward zero: -2.5 becomes 2.5, then 3,
        // then -3. Adding 0.5 to -2.5 directly would give -2. Halves therefore round away from
        // zero.
        const double s = a[k] < 0.0 ? -1.0 : 1.0;
        a[k] = s * std::trunc(std::fabs(a[k]) + 0.5);
    }
}

// Draws are stored in column-major order, so a given seed and shape reproduce the same matrix.
void r8mat_uniform_01(int m, int n, int& seed, double r[])
{
    checkSeed(seed, "R8MAT_UNIFORM_01");
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        r[k] = nextUniform(seed);
    }
}

double* r8mat_uniform_01_new(int m, int n, int& seed)
{
    double* r = newMatrix(m, n);
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        r[k] = nextUniform(seed);
    }
    return r;
}

void r8mat_uniform_ab(int m, int n, double a, double b, int& seed, double r[])
{
    checkSeed(seed, "R8MAT_UNIFORM_AB");
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        r[k] = a + (b - a) * nextUniform(seed);
    }
}

double* r8mat_uniform_ab_new(int m, int n, double a, double b, int& seed)
{
    // The seed is checked before allocating, so a throw leaves no array behind.
    checkSeed(seed, "R8MAT_UNIFORM_AB_NEW");
    double* r = newMatrix(m, n);
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        r[k] = a + (b - a) * nextUniform(seed);
    }
    return r;
}

// The limits belong to rows: a and b have m entries, and row i is drawn between a[i] and b[i] in
// each column.
void r8mat_uniform_abvec(int m, int n, double a[], double b[], int& seed, double r[])
{
    checkSeed(seed, "R8MAT_UNIFORM_ABVEC");
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            r[at(i, j, m)] = a[i] + (b[i] - a[i]) * nextUniform(seed);
        }
    }
}

double* r8mat_uniform_abvec_new(int m, int n, double a[], double b[], int& seed)
{
    checkSeed(seed, "R8MAT_UNIFORM_ABVEC_NEW");
    double* r = newMatrix(m, n);
    // Keeps the column-by-column draw order of r8mat_uniform_abvec, so equal seeds give equal
    // matrices from both.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            r[at(i, j, m)] = a[i] + (b[i] - a[i]) * nextUniform(seed);
        }
    }
    return r;
}

double* r8mat_normal_01_new(int m, int n, int& seed)
{
    // The matrix is filled as one long vector whose length is an int, so m * n has to fit in int.
    return r8vec_normal_01_new(m * n, seed);
}
