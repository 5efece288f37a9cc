// Three-dimensional blocks, column-pointer matrices and the interval maps.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <iomanip>
#include <iostream>
#include <stdexcept>

using si_internal::fatalHead;

// Builds l tables of m pointers, each to its own run of n doubles, read as a[i][j][k]. The values
// are uninitialised. Release it with r8block_delete and the same l and m.
double*** r8block_new(int l, int m, int n)
{
    double*** a = new double**[l];
    for (int i = 0; i < l; ++i) {
        a[i] = new double*[m];
        for (int j = 0; j < m; ++j) {
            a[i][j] = new double[n];
        }
    }
    return a;
}

// Frees from the inside out, because the inner pointers can be reached only through the tables
// freed after them.
void r8block_delete(int l, int m, int /*n*/, double*** a)
{
    for (int i = 0; i < l; ++i) {
        for (int j = 0; j < m; ++j) {
            delete[] a[i][j];
        }
    }
    for (int i = 0; i < l; ++i) {
        delete[] a[i];
    }
    delete[] a;
}

// One contiguous zeroed array, not the pointer tables of r8block_new, so a single delete[]
// releases it. The size is computed in long long to keep large products out of int; a negative
// product yields an empty array.
double* r8block_zeros_new(int l, int m, int n)
{
    const long long size = static_cast<long long>(l) * m * n;
    double* a = new double[size < 0 ? 0 : size];
    for (long long k = 0; k < size; ++k) {
        a[k] = 0.0;
    }
    return a;
}

// Refines a block by trilinear interpolation, putting lfat, mfat and nfat new values between
// neighbours in the three directions. Input values survive at the nodes: 1, 3 with one inserted
// value becomes 1, 2, 3. The first index varies fastest in both x and the result, which the caller
// frees with delete[].
double* r8block_expand_linear(int l, int m, int n, double x[], int lfat, int mfat, int nfat)
{
    const char* name = "R8BLOCK_EXPAND_LINEAR";
    const int sizes[3] = {l, m, n};
    const char* sizeNames[3] = {"L", "M", "N"};
    const int fats[3] = {lfat, mfat, nfat};
    const char* fatNames[3] = {"LFAT", "MFAT", "NFAT"};
    for (int d = 0; d < 3; ++d) {
        if (sizes[d] < 1 || fats[d] < 0) {
            fatalHead(name);
            if (sizes[d] < 1) {
                std::cerr << "  " << sizeNames[d] << " = " << sizes[d] << " but it must be at least 1.\n";
            } else {
                std::cerr << "  " << fatNames[d] << " = " << fats[d] << " but it must be at least 0.\n";
            }
            throw std::runtime_error(std::string(name) + " error");
        }
    }
    // Each of the l - 1 gaps contributes its left node and lfat inserted values, and one node
    // closes the row: l = 3 and lfat = 1 give 2 * 2 + 1 = 5.
    const long long l2 = static_cast<long long>(l - 1) * (lfat + 1) + 1;
    const long long m2 = static_cast<long long>(m - 1) * (mfat + 1) + 1;
    const long long n2 = static_cast<long long>(n - 1) * (nfat + 1) + 1;
    double* out = new double[l2 * m2 * n2];
    auto in = [&](int i, int j, int k) { // 1-based
        return x[(i - 1) + static_cast<long long>(j - 1) * l + static_cast<long long>(k - 1) * l * m];
    };
    for (int i = 1; i <= l; ++i) {
        // The last node has no gap after it: ihi = 0 leaves only the node itself, and ip1 repeats
        // i so that no read goes past the block. The repeated value then has weight r = 0.
        const int ip1 = i < l ? i + 1 : i;
        const int ihi = i < l ? lfat : 0;
        for (int j = 1; j <= m; ++j) {
            const int jp1 = j < m ? j + 1 : j;
            const int jhi = j < m ? mfat : 0;
            for (int k = 1; k <= n; ++k) {
                const int kp1 = k < n ? k + 1 : k;
                const int khi = k < n ? nfat : 0;
                const double x000 = in(i, j, k), x001 = in(i, j, kp1);
                const double x010 = in(i, jp1, k), x011 = in(i, jp1, kp1);
                const double x100 = in(ip1, j, k), x101 = in(ip1, j, kp1);
                const double x110 = in(ip1, jp1, k), x111 = in(ip1, jp1, kp1);
                for (int ii = 0; ii <= ihi; ++ii) {
                    // r stays below 1, so the right-hand node is left to the next cell and each
                    // output entry is written once. With lfat = 3, r takes 0, 0.25, 0.5 and 0.75.
                    const double r = static_cast<double>(ii) / (ihi + 1);
                    for (int jj = 0; jj <= jhi; ++jj) {
                        const double s = static_cast<double>(jj) / (jhi + 1);
                        for (int kk = 0; kk <= khi; ++kk) {
                            const double t = static_cast<double>(kk) / (khi + 1);
                            const long long oi = static_cast<long long>(lfat + 1) * (i - 1) + ii;
                            const long long oj = static_cast<long long>(mfat + 1) * (j - 1) + jj;
                            const long long ok = static_cast<long long>(nfat + 1) * (k - 1) + kk;
                            out[oi + oj * l2 + ok * l2 * m2] =
                                x000 * (1 - r) * (1 - s) * (1 - t) + x001 * (1 - r) * (1 - s) * t
                                + x010 * (1 - r) * s * (1 - t) + x011 * (1 - r) * s * t
                                + x100 * r * (1 - s) * (1 - t) + x101 * r * (1 - s) * t
                                + x110 * r * s * (1 - t) + x111 * r * s * t;
                        }
                    }
                }
            }
        }
    }
    return out;
}

void r8block_print(int l, int m, int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n";
    for (int k = 1; k <= n; ++k) {
        std::cout << "\n  K = " << k << "\n\n";
        // Splits wide slices into bands of five columns; m = 7 prints columns 1 to 5, then 6 and
        // 7.
        for (int jlo = 1; jlo <= m; jlo += 5) {
            const int jhi = m < jlo + 4 ? m : jlo + 4;
            std::cout << "\n      ";
            for (int j = jlo; j <= jhi; ++j) {
                std::cout << std::setw(7) << j << "       ";
            }
            std::cout << "\n\n";
            for (int i = 1; i <= l; ++i) {
                std::cout << std::setw(5) << i << ":";
                for (int j = jlo; j <= jhi; ++j) {
                    std::cout << "  " << std::setw(12)
                              << a[(i - 1) + static_cast<long long>(j - 1) * l
                                   + static_cast<long long>(k - 1) * l * m];
                }
                std::cout << "\n";
            }
        }
    }
}

// Stores a matrix by columns: n pointers, each to m uninitialised doubles, so row i of column j is
// a[j][i]. r8cmat_delete needs the same n.
double** r8cmat_new(int m, int n)
{
    double** a = new double*[n];
    for (int j = 0; j < n; ++j) {
        a[j] = new double[m];
    }
    return a;
}

double** r8cmat_zeros_new(int m, int n)
{
    double** a = r8cmat_new(m, n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            a[j][i] = 0.0;
        }
    }
    return a;
}

void r8cmat_delete(int /*m*/, int n, double** a)
{
    for (int j = 0; j < n; ++j) {
        delete[] a[j];
    }
    delete[] a;
}

// Copies into one column-major array that the caller frees; with m = 3, a[1][2] lands in b[5]. The
// source stays allocated.
double* r8cmat_to_r8mat_new(int m, int n, double** a)
{
    double* b = new double[static_cast<long long>(m) * n];
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[i + static_cast<long long>(j) * m] = a[j][i];
        }
    }
    return b;
}

void r8cmat_print(int m, int n, double** a, std::string title)
{
    r8cmat_print_some(m, n, a, 1, 1, m, n, title);
}

// Bounds are 1-based and inclusive, whereas the printed labels count from 0. ihi and jhi are cut
// to the matrix; jlo is used as given and must be at least 1.
void r8cmat_print_some(int m, int n, double** a, int ilo, int jlo, int ihi, int jhi,
                       std::string title)
{
    std::cout << "\n" << title << "\n";
    if (m <= 0 || n <= 0) {
        std::cout << "\n  (None)\n";
        return;
    }
    const int jlast = jhi < n ? jhi : n;
    for (int j2lo = jlo; j2lo <= jlast; j2lo += 5) {
        const int j2hi = jlast < j2lo + 4 ? jlast : j2lo + 4;
        std::cout << "\n  Col:    ";
        for (int j = j2lo; j <= j2hi; ++j) {
            std::cout << std::setw(7) << j - 1 << "       ";
        }
        std::cout << "\n  Row\n\n";
        const int i2lo = ilo < 1 ? 1 : ilo;
        const int i2hi = m < ihi ? m : ihi;
        for (int i = i2lo; i <= i2hi; ++i) {
            std::cout << std::setw(5) << i - 1 << ": ";
            for (int j = j2lo; j <= j2hi; ++j) {
                std::cout << std::setw(12) << a[j - 1][i - 1] << "  ";
            }
            std::cout << "\n";
        }
    }
}

// Linear map between intervals: r = 2.5 in 0..10 goes to 125 in 100..200. An r outside the source
// interval is extrapolated, not clamped. A source of zero width returns the target's midpoint,
// since the formula would divide by zero.
double r8int_to_r8int(double rmin, double rmax, double r, double r2min, double r2max)
{
    if (rmax == rmin) {
        return (r2min + r2max) / 2.0;
    }
    return ((rmax - r) * r2min + (r - rmin) * r2max) / (rmax - rmin);
}

// Same map, rounded by r8_nint: 0.5 in 0..1 onto 1..4 gives 2.5 and then 3. The zero-width case
// uses integer division, so 1 and 4 give 2.
int r8int_to_i4int(double rmin, double rmax, double r, int imin, int imax)
{
    if (rmax == rmin) {
        return (imin + imax) / 2;
    }
    return r8_nint(((rmax - r) * imin + (r - rmin) * imax) / (rmax - rmin));
}
