// Dense matrices: extremes, sums, means and spreads, rescaling, norms and tests.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"

#include <cmath>
#include <limits>

namespace {

inline long long statsAt(int i, int j, int m)
{
    return i + static_cast<long long>(j) * m;
}

const double kBig = std::numeric_limits<double>::max();

double* newVector(int n)
{
    return new double[n < 0 ? 0 : n];
}

// Per column (byColumn) or per row: the running extreme starting at the first entry.
double* lineExtremes(int m, int n, const double a[], bool byColumn, bool wantMax)
{
    const int lines = byColumn ? n : m;
    const int length = byColumn ? m : n;
    double* v = newVector(lines);
    for (int k = 0; k < lines; ++k) {
        auto entry = [&](int t) { return byColumn ? a[statsAt(t, k, m)] : a[statsAt(k, t, m)]; };
        double best = entry(0);
        for (int t = 1; t < length; ++t) {
            const double e = entry(t);
            if (wantMax ? (best < e) : (e < best)) {
                best = e;
            }
        }
        v[k] = best;
    }
    return v;
}

double* lineSums(int m, int n, const double a[], bool byColumn, bool mean)
{
    const int lines = byColumn ? n : m;
    const int length = byColumn ? m : n;
    double* v = newVector(lines);
    for (int k = 0; k < lines; ++k) {
        double sum = 0.0;
        for (int t = 0; t < length; ++t) {
            sum += byColumn ? a[statsAt(t, k, m)] : a[statsAt(k, t, m)];
        }
        v[k] = mean ? sum / length : sum;
    }
    return v;
}

double* lineVariances(int m, int n, const double a[], bool byColumn, bool root)
{
    const int lines = byColumn ? n : m;
    const int length = byColumn ? m : n;
    double* v = newVector(lines);
    for (int k = 0; k < lines; ++k) {
        auto entry = [&](int t) { return byColumn ? a[statsAt(t, k, m)] : a[statsAt(k, t, m)]; };
        double mean = 0.0;
        for (int t = 0; t < length; ++t) {
            mean += entry(t);
        }
        mean = mean / length;
        double sum = 0.0;
        for (int t = 0; t < length; ++t) {
            sum += (entry(t) - mean) * (entry(t) - mean);
        }
        const double var = sum / (length - 1);
        v[k] = root ? std::sqrt(var) : var;
    }
    return v;
}

// Row minima/maxima (rows) or column minima/maxima, each starting from the given value.
double extremeOfExtremes(int m, int n, const double a[], bool rows, bool innerMax, bool outerMax)
{
    double outer = outerMax ? -kBig : kBig;
    const int lines = rows ? m : n;
    const int length = rows ? n : m;
    for (int k = 0; k < lines; ++k) {
        double inner = innerMax ? -kBig : kBig;
        for (int t = 0; t < length; ++t) {
            const double e = rows ? a[statsAt(k, t, m)] : a[statsAt(t, k, m)];
            inner = innerMax ? (inner < e ? e : inner) : (e < inner ? e : inner);
        }
        outer = outerMax ? (outer < inner ? inner : outer) : (inner < outer ? inner : outer);
    }
    return outer;
}

void extremeIndex(int m, int n, const double a[], int& i_out, int& j_out, bool wantMax)
{
    i_out = 0;
    j_out = 0;
    if (m < 1 || n < 1) {
        return;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            const double e = a[statsAt(i, j, m)];
            if (i_out == 0 || (wantMax ? (a[statsAt(i_out - 1, j_out - 1, m)] < e)
                                       : (e < a[statsAt(i_out - 1, j_out - 1, m)]))) {
                i_out = i + 1;
                j_out = j + 1;
            }
        }
    }
}

} // namespace

double r8mat_max(int m, int n, double a[])
{
    double v = a[0];
    for (long long k = 1; k < static_cast<long long>(m) * n; ++k) {
        v = v < a[k] ? a[k] : v;
    }
    return v;
}

double r8mat_min(int m, int n, double a[])
{
    double v = a[0];
    for (long long k = 1; k < static_cast<long long>(m) * n; ++k) {
        v = a[k] < v ? a[k] : v;
    }
    return v;
}

double r8mat_amax(int m, int n, double a[])
{
    double v = std::fabs(a[0]);
    for (long long k = 1; k < static_cast<long long>(m) * n; ++k) {
        v = r8_max(v, std::fabs(a[k]));
    }
    return v;
}

double* r8mat_max_columns(int m, int n, double a[])
{
    return lineExtremes(m, n, a, true, true);
}

double* r8mat_min_columns(int m, int n, double a[])
{
    return lineExtremes(m, n, a, true, false);
}

double* r8mat_max_rows(int m, int n, double a[])
{
    return lineExtremes(m, n, a, false, true);
}

double* r8mat_min_rows(int m, int n, double a[])
{
    return lineExtremes(m, n, a, false, false);
}

void r8mat_max_index(int m, int n, double a[], int& i_max, int& j_max)
{
    extremeIndex(m, n, a, i_max, j_max, true);
}

void r8mat_min_index(int m, int n, double a[], int& i_min, int& j_min)
{
    extremeIndex(m, n, a, i_min, j_min, false);
}

double r8mat_maxcol_minrow(int m, int n, double a[])
{
    return extremeOfExtremes(m, n, a, true, false, true);
}

double r8mat_maxrow_mincol(int m, int n, double a[])
{
    return extremeOfExtremes(m, n, a, false, false, true);
}

double r8mat_mincol_maxrow(int m, int n, double a[])
{
    return extremeOfExtremes(m, n, a, true, true, false);
}

double r8mat_minrow_maxcol(int m, int n, double a[])
{
    return extremeOfExtremes(m, n, a, false, true, false);
}

double r8mat_sum(int m, int n, double a[])
{
    double sum = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        sum += a[k];
    }
    return sum;
}

double r8mat_mean(int m, int n, double a[])
{
    return r8mat_sum(m, n, a) / (static_cast<double>(m) * static_cast<double>(n));
}

double* r8mat_sum_columns(int m, int n, double a[])
{
    return lineSums(m, n, a, true, false);
}

double* r8mat_sum_rows(int m, int n, double a[])
{
    return lineSums(m, n, a, false, false);
}

double* r8mat_mean_columns(int m, int n, double a[])
{
    return lineSums(m, n, a, true, true);
}

double* r8mat_mean_rows(int m, int n, double a[])
{
    return lineSums(m, n, a, false, true);
}

double* r8mat_variance_columns(int m, int n, double a[])
{
    return lineVariances(m, n, a, true, false);
}

double* r8mat_variance_rows(int m, int n, double a[])
{
    return lineVariances(m, n, a, false, false);
}

double* r8mat_std_columns(int m, int n, double a[])
{
    return lineVariances(m, n, a, true, true);
}

double* r8mat_std_rows(int m, int n, double a[])
{
    return lineVariances(m, n, a, false, true);
}

double* r8mat_covariance(int m, int n, double x[])
{
    double* c = r8mat_zeros_new(m, m);
    if (n == 1) {
        r8mat_identity(m, c);
        return c;
    }
    double* mean = r8mat_mean_rows(m, n, x);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += (x[statsAt(i, k, m)] - mean[i]) * (x[statsAt(j, k, m)] - mean[j]);
            }
            c[statsAt(i, j, m)] = sum / (n - 1);
        }
    }
    delete[] mean;
    return c;
}

double r8mat_trace(int n, double a[])
{
    double t = 0.0;
    for (int i = 0; i < n; ++i) {
        t += a[statsAt(i, i, n)];
    }
    return t;
}

namespace {

double* scaleColumns(int m, int n, const double x[], double a, double b, bool unit)
{
    double* s = new double[static_cast<long long>(m) * n];
    for (int j = 0; j < n; ++j) {
        double lo = x[statsAt(0, j, m)];
        double hi = lo;
        for (int i = 1; i < m; ++i) {
            lo = x[statsAt(i, j, m)] < lo ? x[statsAt(i, j, m)] : lo;
            hi = hi < x[statsAt(i, j, m)] ? x[statsAt(i, j, m)] : hi;
        }
        for (int i = 0; i < m; ++i) {
            if (0.0 < hi - lo) {
                s[statsAt(i, j, m)] = unit ? (x[statsAt(i, j, m)] - lo) / (hi - lo)
                                      : (x[statsAt(i, j, m)] - lo) * (b - a) / (hi - lo) + a;
            } else {
                s[statsAt(i, j, m)] = unit ? 0.5 : (a + b) * 0.5;
            }
        }
    }
    return s;
}

} // namespace

double* r8mat_scale_01(int m, int n, double x[])
{
    return scaleColumns(m, n, x, 0.0, 1.0, true);
}

double* r8mat_scale_ab(int m, int n, double x[], double a, double b)
{
    return scaleColumns(m, n, x, a, b, false);
}

double* r8mat_standardize(int m, int n, double x[])
{
    double* mu = r8mat_mean_columns(m, n, x);
    double* sd = r8mat_std_columns(m, n, x);
    double* y = new double[static_cast<long long>(m) * n];
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            y[statsAt(i, j, m)] = sd[j] == 0.0 ? 0.0 : (x[statsAt(i, j, m)] - mu[j]) / sd[j];
        }
    }
    delete[] mu;
    delete[] sd;
    return y;
}

double r8mat_norm_fro(int m, int n, double a[])
{
    double sum = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        sum += std::pow(a[k], 2);
    }
    return std::sqrt(sum);
}

double r8mat_norm_fro_affine(int m, int n, double a1[], double a2[])
{
    double sum = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        sum += std::pow(a1[k] - a2[k], 2);
    }
    return std::sqrt(sum);
}

double r8mat_diff_frobenius(int m, int n, double a[], double b[])
{
    return r8mat_norm_fro_affine(m, n, a, b);
}

double r8mat_norm_eis(int m, int n, double a[])
{
    double sum = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        sum += std::fabs(a[k]);
    }
    return sum;
}

double r8mat_norm_l1(int m, int n, double a[])
{
    double value = 0.0;
    for (int j = 0; j < n; ++j) {
        double col = 0.0;
        for (int i = 0; i < m; ++i) {
            col += std::fabs(a[statsAt(i, j, m)]);
        }
        value = value < col ? col : value;
    }
    return value;
}

double r8mat_norm_li(int m, int n, double a[])
{
    double value = 0.0;
    for (int i = 0; i < m; ++i) {
        double row = 0.0;
        for (int j = 0; j < n; ++j) {
            row += std::fabs(a[statsAt(i, j, m)]);
        }
        value = value < row ? row : value;
    }
    return value;
}

double r8mat_rms(int m, int n, double a[])
{
    if (m < 1 || n < 1) {
        return 0.0;
    }
    double sum = 0.0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        sum += a[k] * a[k];
    }
    return std::sqrt(sum / (static_cast<double>(m) * n));
}

bool r8mat_is_binary(int m, int n, double x[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        if (x[k] != 0.0 && x[k] != 1.0) {
            return false;
        }
    }
    return true;
}

bool r8mat_is_in_01(int m, int n, double a[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        if (!(0.0 <= a[k] && a[k] <= 1.0)) {
            return false;
        }
    }
    return true;
}

bool r8mat_is_integer(int m, int n, double x[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        if (!r8_is_integer(x[k])) {
            return false;
        }
    }
    return true;
}

double r8mat_is_identity(int n, double a[])
{
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            sum += std::pow(a[statsAt(i, j, n)] - (i == j ? 1.0 : 0.0), 2);
        }
    }
    return std::sqrt(sum);
}

double r8mat_is_symmetric(int m, int n, double a[])
{
    if (m != n) {
        return kBig;
    }
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            sum += std::pow(a[statsAt(i, j, m)] - a[statsAt(j, i, m)], 2);
        }
    }
    return std::sqrt(sum);
}

bool r8mat_is_significant(int m, int n, double r[], double s[])
{
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        const double t = r[k] + s[k];
        if (std::fabs(r[k]) * r8_epsilon() < std::fabs(r[k] - t)) {
            return true;
        }
    }
    return false;
}

bool r8mat_is_insignificant(int m, int n, double r[], double s[])
{
    return !r8mat_is_significant(m, n, r, s);
}

int r8mat_nonzeros(int m, int n, double a[])
{
    int count = 0;
    for (long long k = 0; k < static_cast<long long>(m) * n; ++k) {
        count += a[k] != 0.0;
    }
    return count;
}
