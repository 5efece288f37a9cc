// Real vectors: filling, copying, element-wise arithmetic, rearrangements, comparisons.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"
#include "ScatterInterp/Permute.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>

using si_internal::fatalHead;

namespace {
double* newVec(long long n)
{
    // A negative count raises std::bad_array_new_length, as for every _new routine.
    return new double[n];
}
} // namespace

void r8vec_zeros(int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        a[i] = 0.0;
    }
}

double* r8vec_zeros_new(int n)
{
    double* a = newVec(n);
    r8vec_zeros(n, a);
    return a;
}

double* r8vec_ones_new(int n)
{
    return r8vec_fill_new(n, 1.0);
}

void r8vec_fill(int n, double value, double x[])
{
    for (int i = 0; i < n; ++i) {
        x[i] = value;
    }
}

double* r8vec_fill_new(int n, double value)
{
    double* a = newVec(n);
    r8vec_fill(n, value, a);
    return a;
}

void r8vec_indicator0(int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        a[i] = static_cast<double>(i);
    }
}

double* r8vec_indicator0_new(int n)
{
    double* a = newVec(n);
    r8vec_indicator0(n, a);
    return a;
}

void r8vec_indicator1(int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        a[i] = static_cast<double>(i + 1);
    }
}

double* r8vec_indicator1_new(int n)
{
    double* a = newVec(n);
    r8vec_indicator1(n, a);
    return a;
}

double* r8vec_identity_row_new(int n, int i)
{
    double* a = r8vec_zeros_new(n);
    if (0 <= i && i < n) {
        a[i] = 1.0;
    }
    return a;
}

void r8vec_copy(int n, double a1[], double a2[])
{
    for (int i = 0; i < n; ++i) {
        a2[i] = a1[i];
    }
}

double* r8vec_copy_new(int n, double a1[])
{
    double* a2 = newVec(n);
    r8vec_copy(n, a1, a2);
    return a2;
}

void r8vec_concatenate(int n1, double a[], int n2, double b[], double c[])
{
    for (int i = 0; i < n1; ++i) {
        c[i] = a[i];
    }
    const int off = n1 > 0 ? n1 : 0;
    for (int i = 0; i < n2; ++i) {
        c[off + i] = b[i];
    }
}

double* r8vec_concatenate_new(int n1, double a[], int n2, double b[])
{
    double* c = newVec(static_cast<long long>(n1) + n2);
    r8vec_concatenate(n1, a, n2, b, c);
    return c;
}

void r8vec_append(int* n, double** a, double value)
{
    double* b = r8vec_append_new(*n, *a, value);
    delete[] *a;
    *a = b;
    *n = *n + 1;
}

double* r8vec_append_new(int n, double a[], double value)
{
    const int count = n > 0 ? n : 0;
    double* b = newVec(static_cast<long long>(count) + 1);
    for (int i = 0; i < count; ++i) {
        b[i] = a[i];
    }
    b[count] = value;
    return b;
}

void r8vec_insert(int n, double a[], int pos, double value)
{
    if (pos < 1 || static_cast<long long>(n) + 1 < pos) {
        fatalHead("R8VEC_INSERT");
        std::cerr << "  Illegal insertion position = " << pos << "\n";
        throw std::runtime_error("R8VEC_INSERT error");
    }
    for (int i = n; pos <= i; --i) {
        a[i] = a[i - 1];
    }
    a[pos - 1] = value;
}

void r8vec_swap(int n, double a1[], double a2[])
{
    for (int i = 0; i < n; ++i) {
        const double t = a1[i];
        a1[i] = a2[i];
        a2[i] = t;
    }
}

// ---- element-wise arithmetic ----

void r8vec_add(int n, double a1[], double a2[])
{
    for (int i = 0; i < n; ++i) {
        a2[i] = a1[i] + a2[i];
    }
}

void r8vec_scale(double s, int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        a[i] = s * a[i];
    }
}

void r8vec_divide(int n, double a[], double s)
{
    for (int i = 0; i < n; ++i) {
        a[i] = a[i] / s;
    }
}

void r8vec_nint(int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        a[i] = static_cast<double>(r8_nint(a[i]));
    }
}

double* r8vec_nint_new(int n, double a[])
{
    double* b = r8vec_copy_new(n, a);
    r8vec_nint(n, b);
    return b;
}

double* r8vec_fraction(int n, double x[])
{
    double* f = newVec(n);
    for (int i = 0; i < n; ++i) {
        f[i] = r8_fractional(x[i]);
    }
    return f;
}

void r8vec_step(double x0, int n, double x[], double fx[])
{
    for (int i = 0; i < n; ++i) {
        fx[i] = x[i] < x0 ? 0.0 : 1.0;
    }
}

double* r8vec_softmax(int n, double x[])
{
    double* s = newVec(n);
    if (n <= 0) {
        return s;
    }
    const int k = r8vec_max_index(n, x);
    double bottom = 0.0;
    for (int j = 0; j < n; ++j) {
        bottom += std::exp(x[j] - x[k]);
    }
    for (int i = 0; i < n; ++i) {
        s[i] = std::exp(x[i] - x[k]) / bottom;
    }
    return s;
}

double* r8vec_cum_new(int n, double a[])
{
    double* c = newVec(n);
    for (int i = 0; i < n; ++i) {
        c[i] = i == 0 ? a[0] : c[i - 1] + a[i];
    }
    return c;
}

double* r8vec_cum0_new(int n, double a[])
{
    double* s = newVec(static_cast<long long>(n) + 1);
    s[0] = 0.0;
    for (int i = 1; i <= n; ++i) {
        s[i] = s[i - 1] + a[i - 1];
    }
    return s;
}

double* r8vec_sum_running(int n, double a[])
{
    return r8vec_cum0_new(n, a);
}

double* r8vec_sign3_running(int n, double a[])
{
    double* s = r8vec_cum0_new(n, a);
    for (int i = 0; i <= n; ++i) {
        s[i] = r8_sign3(s[i]);
    }
    return s;
}

void r8vec_binary_next(int n, double bvec[])
{
    for (int i = n - 1; 0 <= i; --i) {
        if (bvec[i] == 0.0) {
            bvec[i] = 1.0;
            return;
        }
        bvec[i] = 0.0;
    }
}

// ---- rearrangements ----

void r8vec_reverse(int n, double a[])
{
    for (int i = 0; i < n / 2; ++i) {
        const double t = a[i];
        a[i] = a[n - 1 - i];
        a[n - 1 - i] = t;
    }
}

void r8vec_rotate(int n, double a[], int m)
{
    if (n <= 0) {
        return;
    }
    const int mcopy = i4_modp(m, n);
    if (mcopy == 0) {
        return;
    }
    // Rotation right by mcopy: new a[i] = old a[i - mcopy], one cycle at a time.
    int istart = 0;
    int nset = 0;
    for (;;) {
        if (n <= istart || n <= nset) {
            return;
        }
        double temp = a[istart];
        int iget = istart;
        for (;;) {
            int iput = iget + mcopy;
            if (n <= iput) {
                iput -= n;
            }
            const double t = a[iput];
            a[iput] = temp;
            temp = t;
            ++nset;
            iget = iput;
            if (iput == istart) {
                break;
            }
        }
        ++istart;
    }
}

void r8vec_shift(int shift, int n, double x[])
{
    if (n <= 0) {
        return;
    }
    std::unique_ptr<double[]> y(r8vec_copy_new(n, x));
    for (int i = 0; i < n; ++i) {
        const long long j = static_cast<long long>(i) - shift;
        x[i] = (0 <= j && j < n) ? y[static_cast<size_t>(j)] : 0.0;
    }
}

void r8vec_shift_circular(int shift, int n, double x[])
{
    if (n <= 0) {
        return;
    }
    std::unique_ptr<double[]> y(r8vec_copy_new(n, x));
    for (int i = 0; i < n; ++i) {
        const long long d = (static_cast<long long>(i) - shift) % n;
        x[i] = y[static_cast<size_t>(d < 0 ? d + n : d)];
    }
}

void r8vec_permute_cyclic(int n, int k, double a[])
{
    if (n <= 0) {
        return;
    }
    std::unique_ptr<double[]> b(r8vec_copy_new(n, a));
    for (int i = 0; i < n; ++i) {
        const long long d = (static_cast<long long>(i) + k) % n;
        a[i] = b[static_cast<size_t>(d < 0 ? d + n : d)];
    }
}

void r8vec_permute(int n, int p[], double a[])
{
    if (!perm0_check(n, p)) {
        fatalHead("R8VEC_PERMUTE");
        std::cerr << "  PERM0_CHECK rejects permutation.\n";
        throw std::runtime_error("R8VEC_PERMUTE error");
    }
    si_internal::applyPermutation(n, p, a, 1);
}

void r8vec_permute_uniform(int n, double a[], int& seed)
{
    std::unique_ptr<int[]> p(perm0_uniform_new(n, seed));
    r8vec_permute(n, p.get(), a);
}

void r8vec_stutter(int n, double a[], int m, double am[])
{
    long long k = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            am[k++] = a[i];
        }
    }
}

double* r8vec_stutter_new(int n, double a[], int m)
{
    double* am = newVec(static_cast<long long>(n) * m);
    r8vec_stutter(n, a, m, am);
    return am;
}

// ---- lexicographic comparison ----

bool r8vec_eq(int n, double a1[], double a2[])
{
    for (int i = 0; i < n; ++i) {
        if (a1[i] != a2[i]) {
            return false;
        }
    }
    return true;
}

bool r8vec_lt(int n, double a1[], double a2[])
{
    return si_internal::lexLess(n, a1, a2);
}

bool r8vec_gt(int n, double a1[], double a2[])
{
    return si_internal::lexLess(n, a2, a1);
}

int r8vec_compare(int n, double a[], double b[])
{
    for (int i = 0; i < n; ++i) {
        if (a[i] < b[i]) {
            return -1;
        }
        if (b[i] < a[i]) {
            return 1;
        }
    }
    return 0;
}
