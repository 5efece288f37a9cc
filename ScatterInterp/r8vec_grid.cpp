// Real vectors: even, mid, Chebyshev and Legendre spacings, linear refinement, tensor grids,
// direct products and mirror enumerations.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>

using si_internal::fatalHead;

namespace {

const double kGridPi = 3.141592653589793;

double* newArray(int n)
{
    return new double[n < 0 ? 0 : n];
}

// Maps c in [-1, 1] onto [a, b].
double onInterval(double c, double a, double b)
{
    return ((1.0 - c) * a + (1.0 + c) * b) / 2.0;
}

void refuseNegative(const char* name, const char* what, int value)
{
    fatalHead(name);
    std::cerr << "  " << what << " = " << value << " but it must be at least 0.\n";
    throw std::runtime_error(std::string(name) + " error");
}

void refuseFew(const char* name, const char* what, int value, int least)
{
    fatalHead(name);
    std::cerr << "  " << what << " = " << value << " but it must be at least " << least << ".\n";
    throw std::runtime_error(std::string(name) + " error");
}

// Counters of the two direct-product enumerations.
struct DirectProductState {
    std::atomic<int> contig{0};
    std::atomic<int> skip{0};
    std::atomic<int> rep{0};
};
DirectProductState g_product;
DirectProductState g_product2;

template <typename Apply>
void directProduct(DirectProductState& st, int factor_index, int factor_order, int point_num,
                   const Apply& apply)
{
    if (factor_index == 0) {
        st.contig = 1;
        st.skip = 1;
        st.rep = point_num;
    }
    const int rep = factor_order == 0 ? 0 : st.rep.load() / factor_order;
    st.rep = rep;
    const int skip = st.skip.load() * factor_order;
    st.skip = skip;
    const int contig = st.contig.load();
    for (int j = 0; j < factor_order; ++j) {
        int start = j * contig;
        for (int k = 1; k <= rep; ++k) {
            for (int c = start; c < start + contig && c < point_num; ++c) {
                apply(c, j);
            }
            start = start + skip;
        }
    }
    st.contig = contig * factor_order;
}

} // namespace

void r8vec_linspace(int n, double a, double b, double x[])
{
    if (n == 1) {
        x[0] = (a + b) / 2.0;
        return;
    }
    for (int i = 0; i < n; ++i) {
        x[i] = (static_cast<double>(n - 1 - i) * a + static_cast<double>(i) * b) / (n - 1);
    }
}

double* r8vec_linspace_new(int n, double a, double b)
{
    double* x = newArray(n);
    r8vec_linspace(n, a, b, x);
    return x;
}

void r8vec_even(int n, double alo, double ahi, double a[])
{
    r8vec_linspace(n, alo, ahi, a);
}

double* r8vec_even_new(int n, double alo, double ahi)
{
    return r8vec_linspace_new(n, alo, ahi);
}

double* r8vec_linspace2_new(int n, double a, double b)
{
    double* x = newArray(n);
    for (int i = 0; i < n; ++i) {
        x[i] = (static_cast<double>(n - i) * a + static_cast<double>(i + 1) * b) / (n + 1);
    }
    return x;
}

double* r8vec_midspace_new(int n, double a, double b)
{
    double* x = newArray(n);
    for (int i = 0; i < n; ++i) {
        x[i] = (static_cast<double>(2 * n - 2 * i - 1) * a + static_cast<double>(2 * i + 1) * b)
               / (2.0 * n);
    }
    return x;
}

double r8vec_even_select(int n, double xlo, double xhi, int ival)
{
    if (n == 1) {
        return (xlo + xhi) / 2.0;
    }
    return (static_cast<double>(n - ival) * xlo + static_cast<double>(ival - 1) * xhi) / (n - 1);
}

double r8vec_even2_select(int n, double xlo, double xhi, int ival)
{
    return (static_cast<double>(2 * n - 2 * ival + 1) * xlo
            + static_cast<double>(2 * ival - 1) * xhi)
           / (2.0 * n);
}

double* r8vec_cheby_extreme_new(int n, double a, double b)
{
    double* x = newArray(n);
    if (n == 1) {
        x[0] = (a + b) / 2.0;
        return x;
    }
    for (int i = 0; i < n; ++i) {
        double c = std::cos(static_cast<double>(n - i - 1) * kGridPi / (n - 1));
        if (n % 2 == 1 && 2 * i == n - 1) {
            c = 0.0;
        }
        x[i] = onInterval(c, a, b);
    }
    return x;
}

double* r8vec_cheby1space_new(int n, double a, double b)
{
    return r8vec_cheby_extreme_new(n, a, b);
}

double* r8vec_cheby_zero_new(int n, double a, double b)
{
    double* x = newArray(n);
    if (n == 1) {
        x[0] = (a + b) / 2.0;
        return x;
    }
    for (int i = 0; i < n; ++i) {
        double c = std::cos(static_cast<double>(2 * n - 2 * i - 1) * kGridPi / (2.0 * n));
        if (n % 2 == 1 && 2 * i == n - 1) {
            c = 0.0;
        }
        x[i] = onInterval(c, a, b);
    }
    return x;
}

double* r8vec_cheby2space_new(int n, double a, double b)
{
    double* x = newArray(n);
    if (n == 1) {
        x[0] = (a + b) / 2.0;
        return x;
    }
    for (int i = 0; i < n; ++i) {
        const double c = std::cos(static_cast<double>(n - i) * kGridPi / (n + 1));
        x[i] = onInterval(c, a, b);
    }
    return x;
}

double* r8vec_legendre_new(int n, double a, double b)
{
    double* x = legendre_zeros(n);
    for (int i = 0; i < n; ++i) {
        x[i] = onInterval(x[i], a, b);
    }
    return x;
}

double* r8vec_expand_linear(int n, double x[], int fat)
{
    if (n < 1) {
        refuseFew("R8VEC_EXPAND_LINEAR", "N", n, 1);
    }
    if (fat < 0) {
        refuseNegative("R8VEC_EXPAND_LINEAR", "FAT", fat);
    }
    const long long size = static_cast<long long>(n - 1) * (fat + 1) + 1;
    double* xfat = new double[size];
    long long k = 0;
    for (int i = 0; i < n - 1; ++i) {
        xfat[k++] = x[i];
        for (int j = 1; j <= fat; ++j) {
            xfat[k++] = (static_cast<double>(fat + 1 - j) * x[i] + static_cast<double>(j) * x[i + 1])
                        / (fat + 1);
        }
    }
    xfat[k] = x[n - 1];
    return xfat;
}

double* r8vec_expand_linear2(int n, double x[], int before, int fat, int after)
{
    const char* name = "R8VEC_EXPAND_LINEAR2";
    if (before < 0) {
        refuseNegative(name, "BEFORE", before);
    }
    if (fat < 0) {
        refuseNegative(name, "FAT", fat);
    }
    if (after < 0) {
        refuseNegative(name, "AFTER", after);
    }
    if (n < 1 || (n < 2 && (0 < before || 0 < after))) {
        // The points before and after extend the first and last interval.
        refuseFew(name, "N", n, (0 < before || 0 < after) ? 2 : 1);
    }
    const long long size = before + static_cast<long long>(n - 1) * (fat + 1) + 1 + after;
    double* xfat = new double[size];
    long long k = 0;
    for (int i = 0; i < before; ++i) {
        xfat[k++] = x[0] - static_cast<double>(before - i) * (x[1] - x[0]) / (fat + 1);
    }
    for (int i = 0; i < n - 1; ++i) {
        xfat[k++] = x[i];
        for (int j = 1; j <= fat; ++j) {
            xfat[k++] = (static_cast<double>(fat + 1 - j) * x[i] + static_cast<double>(j) * x[i + 1])
                        / (fat + 1);
        }
    }
    xfat[k++] = x[n - 1];
    for (int j = 1; j <= after; ++j) {
        xfat[k++] = x[n - 1] + static_cast<double>(j) * (x[n - 1] - x[n - 2]) / (fat + 1);
    }
    return xfat;
}

void r8vec_even2(int maxval, int nfill[], int nold, double xold[], int& nval, double xval[])
{
    nval = 1;
    if (nold < 1 || maxval < 1) {
        nval = 0;
        return;
    }
    xval[0] = xold[0];
    for (int i = 1; i <= nold - 1; ++i) {
        if (nfill[i - 1] < 0) {
            fatalHead("R8VEC_EVEN2");
            std::cerr << "  NFILL[I-1] is negative for I = " << i << "\n";
            std::cerr << "  NFILL[I-1] = " << nfill[i - 1] << "\n";
            throw std::runtime_error("R8VEC_EVEN2 error");
        }
        if (maxval < nval + nfill[i - 1] + 1) {
            fatalHead("R8VEC_EVEN2");
            std::cerr << "  MAXVAL = " << maxval << " is not large enough.\n";
            std::cerr << "  for the storage for interval I = " << i << "\n";
            throw std::runtime_error("R8VEC_EVEN2 error");
        }
        const int nadd = nfill[i - 1] + 2;
        for (int j = 1; j <= nadd; ++j) {
            xval[nval + j - 2] = (static_cast<double>(nadd - j) * xold[i - 1]
                                  + static_cast<double>(j - 1) * xold[i])
                                 / (nadd - 1);
        }
        nval = nval + nfill[i - 1] + 1;
    }
}

void r8vec_even3(int nold, int nval, double xold[], double xval[])
{
    if (nold < 1) {
        refuseFew("R8VEC_EVEN3", "NOLD", nold, 1);
    }
    if (nval < nold) {
        fatalHead("R8VEC_EVEN3");
        std::cerr << "  NVAL = " << nval << " is less than NOLD = " << nold << ".\n";
        throw std::runtime_error("R8VEC_EVEN3 error");
    }
    const int extra = nval - nold;
    double length = 0.0;
    for (int i = 1; i < nold; ++i) {
        length += std::fabs(xold[i] - xold[i - 1]);
    }
    if (!(0.0 < length)) {
        // A polyline of length 0 is a single point.
        for (int i = 0; i < nval; ++i) {
            xval[i] = xold[0];
        }
        return;
    }
    xval[0] = xold[0];
    double running = 0.0;
    int placed = 0;
    int pos = 1; // 1-based
    for (int i = 1; i < nold; ++i) {
        const double d = std::fabs(xold[i] - xold[i - 1]);
        running += d;
        int k = si_internal::toInt(extra * d / length);
        const int byRunning = r8_nint(extra * running / length) - placed;
        k = k < byRunning ? byRunning : k;
        // Never more extra points than there is room for.
        k = extra - placed < k ? extra - placed : k;
        k = k < 0 ? 0 : k;
        placed += k;
        for (int j = 1; j <= k + 2; ++j) {
            xval[pos + j - 2] = (static_cast<double>(j - 1) * xold[i]
                                 + static_cast<double>(k + 2 - j) * xold[i - 1])
                                / (k + 1);
        }
        pos += k + 1;
    }
    for (int p = pos; p < nval; ++p) {
        xval[p] = xold[nold - 1];
    }
}

void r8vec_mesh_2d(int nx, int ny, double xvec[], double yvec[], double xmat[], double ymat[])
{
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            xmat[i + static_cast<long long>(j) * nx] = xvec[i];
            ymat[i + static_cast<long long>(j) * nx] = yvec[j];
        }
    }
}

void r8vec_direct_product(int factor_index, int factor_order, double factor_value[],
                          int factor_num, int point_num, double x[])
{
    if (factor_index == 0) {
        for (long long k = 0; k < static_cast<long long>(factor_num) * point_num; ++k) {
            x[k] = 0.0;
        }
    }
    directProduct(g_product, factor_index, factor_order, point_num, [&](int c, int j) {
        x[factor_index + static_cast<long long>(c) * factor_num] = factor_value[j];
    });
}

void r8vec_direct_product2(int factor_index, int factor_order, double factor_value[],
                           int /*factor_num*/, int point_num, double w[])
{
    if (factor_index == 0) {
        for (int k = 0; k < point_num; ++k) {
            w[k] = 1.0;
        }
    }
    directProduct(g_product2, factor_index, factor_order, point_num,
                  [&](int c, int j) { w[c] = w[c] * factor_value[j]; });
}

bool r8vec_mirror_next(int n, double a[])
{
    int positive = -1;
    for (int i = 0; i < n; ++i) {
        if (0.0 < a[i]) {
            positive = i;
            break;
        }
    }
    if (positive == -1) {
        for (int i = 0; i < n; ++i) {
            a[i] = -a[i];
        }
        return true;
    }
    for (int i = 0; i <= positive; ++i) {
        a[i] = -a[i];
    }
    return false;
}

void r8vec_mirror_ab_next(int m, double a[], double b[], double x[], bool& done)
{
    if (done) {
        for (int i = 0; i < m; ++i) {
            if (x[i] < a[i]) {
                fatalHead("R8VEC_MIRROR_AB_NEXT");
                std::cerr << "  Not every A(I) <= X(I).\n";
                throw std::runtime_error("R8VEC_MIRROR_AB_NEXT error");
            }
            if (b[i] < x[i]) {
                fatalHead("R8VEC_MIRROR_AB_NEXT");
                std::cerr << "  Not every X(I) <= B(I).\n";
                throw std::runtime_error("R8VEC_MIRROR_AB_NEXT error");
            }
        }
        bool flat = true;
        for (int i = 0; i < m; ++i) {
            x[i] = 2.0 * a[i] - x[i];
            flat = flat && a[i] == b[i];
        }
        done = flat;
        return;
    }
    for (int i = m - 1; 0 <= i; --i) {
        if (x[i] < a[i]) {
            x[i] = 2.0 * a[i] - x[i];
            return;
        } else if (x[i] < b[i]) {
            x[i] = 2.0 * b[i] - x[i];
            return;
        } else {
            x[i] = x[i] - 2.0 * (b[i] - a[i]);
        }
    }
    done = true;
}
