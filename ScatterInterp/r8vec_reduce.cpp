// Real vectors: sums, products, norms, extremes, projections and tests.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iostream>
#include <stdexcept>

using si_internal::fatalHead;

double r8vec_sum(int n, double a[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += a[i];
    }
    return s;
}

double r8vec_asum(int n, double a[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += std::fabs(a[i]);
    }
    return s;
}

double r8vec_product(int n, double a[])
{
    double p = 1.0;
    for (int i = 0; i < n; ++i) {
        p *= a[i];
    }
    return p;
}

double r8vec_dot_product(int n, double a1[], double a2[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += a1[i] * a2[i];
    }
    return s;
}

double r8vec_i4vec_dot_product(int n, double r8vec[], int i4vec[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += r8vec[i] * static_cast<double>(i4vec[i]);
    }
    return s;
}

double r8vec_dot_product_affine(int n, double v0[], double v1[], double v2[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += (v1[i] - v0[i]) * (v2[i] - v0[i]);
    }
    return s;
}

double r8vec_norm(int n, double a[])
{
    return std::sqrt(r8vec_normsq(n, a));
}

double r8vec_norm_l2(int n, double a[])
{
    return r8vec_norm(n, a);
}

double r8vec_normsq(int n, double a[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += a[i] * a[i];
    }
    return s;
}

double r8vec_norm_l1(int n, double a[])
{
    return r8vec_asum(n, a);
}

double r8vec_norm_li(int n, double a[])
{
    double v = 0.0;
    for (int i = 0; i < n; ++i) {
        if (v < std::fabs(a[i])) {
            v = std::fabs(a[i]);
        }
    }
    return v;
}

double r8vec_norm_l0(int n, double a[])
{
    double count = 0.0;
    for (int i = 0; i < n; ++i) {
        if (a[i] != 0.0) {
            count += 1.0;
        }
    }
    return count;
}

double r8vec_norm_lp(int n, double a[], double p)
{
    if (p == 1.0) {
        return r8vec_norm_l1(n, a);
    }
    if (p == 2.0) {
        return r8vec_norm_l2(n, a);
    }
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += std::pow(std::fabs(a[i]), p);
    }
    return std::pow(s, 1.0 / p);
}

double r8vec_norm_rms(int n, double a[])
{
    if (n < 1) {
        return 0.0;
    }
    return std::sqrt(r8vec_normsq(n, a) / static_cast<double>(n));
}

double r8vec_norm_affine(int n, double v0[], double v1[])
{
    return std::sqrt(r8vec_normsq_affine(n, v0, v1));
}

double r8vec_diff_norm(int n, double a[], double b[])
{
    return std::sqrt(r8vec_diff_norm_squared(n, a, b));
}

double r8vec_diff_norm_l2(int n, double a[], double b[])
{
    return r8vec_diff_norm(n, a, b);
}

double r8vec_distance(int dim_num, double v1[], double v2[])
{
    return r8vec_diff_norm(dim_num, v1, v2);
}

double r8vec_normsq_affine(int n, double v0[], double v1[])
{
    return r8vec_diff_norm_squared(n, v0, v1);
}

double r8vec_diff_norm_squared(int n, double a[], double b[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return s;
}

double r8vec_diff_norm_l1(int n, double a[], double b[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += std::fabs(a[i] - b[i]);
    }
    return s;
}

double r8vec_diff_norm_li(int n, double a[], double b[])
{
    double v = 0.0;
    for (int i = 0; i < n; ++i) {
        if (v < std::fabs(a[i] - b[i])) {
            v = std::fabs(a[i] - b[i]);
        }
    }
    return v;
}

// ---- 2-D and 3-D products ----

double r8vec_cross_product_2d(double v1[], double v2[])
{
    return v1[0] * v2[1] - v1[1] * v2[0];
}

double r8vec_cross_product_affine_2d(double v0[], double v1[], double v2[])
{
    return (v1[0] - v0[0]) * (v2[1] - v0[1]) - (v2[0] - v0[0]) * (v1[1] - v0[1]);
}

double* r8vec_cross_product_3d(double v1[], double v2[])
{
    double* v3 = new double[3];
    v3[0] = v1[1] * v2[2] - v1[2] * v2[1];
    v3[1] = v1[2] * v2[0] - v1[0] * v2[2];
    v3[2] = v1[0] * v2[1] - v1[1] * v2[0];
    return v3;
}

double* r8vec_cross_product_affine_3d(double v0[], double v1[], double v2[])
{
    double a[3];
    double b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = v1[i] - v0[i];
        b[i] = v2[i] - v0[i];
    }
    return r8vec_cross_product_3d(a, b);
}

double r8vec_scalar_triple_product(double v1[], double v2[], double v3[])
{
    return v1[0] * (v2[1] * v3[2] - v2[2] * v3[1]) + v1[1] * (v2[2] * v3[0] - v2[0] * v3[2])
           + v1[2] * (v2[0] * v3[1] - v2[1] * v3[0]);
}

double* r8vec_vector_triple_product(double v1[], double v2[], double v3[])
{
    double* v23 = r8vec_cross_product_3d(v2, v3);
    double* v4 = nullptr;
    try {
        v4 = r8vec_cross_product_3d(v1, v23);
    } catch (...) {
        delete[] v23;
        throw;
    }
    delete[] v23;
    return v4;
}

// ---- extremes and positions ----

double r8vec_max(int n, double a[])
{
    if (n < 1) {
        return -r8_huge();
    }
    double v = a[0];
    for (int i = 1; i < n; ++i) {
        if (v < a[i]) {
            v = a[i];
        }
    }
    return v;
}

double r8vec_min(int n, double a[])
{
    if (n < 1) {
        return r8_huge();
    }
    double v = a[0];
    for (int i = 1; i < n; ++i) {
        if (a[i] < v) {
            v = a[i];
        }
    }
    return v;
}

double r8vec_amax(int n, double a[])
{
    return r8vec_norm_li(n, a);
}

double r8vec_amin(int n, double a[])
{
    double v = r8_huge();
    for (int i = 0; i < n; ++i) {
        if (std::fabs(a[i]) < v) {
            v = std::fabs(a[i]);
        }
    }
    return v;
}

double r8vec_min_pos(int n, double a[])
{
    double v = r8_huge();
    for (int i = 0; i < n; ++i) {
        if (0.0 < a[i] && a[i] < v) {
            v = a[i];
        }
    }
    return v;
}

int r8vec_max_index(int n, double a[])
{
    if (n <= 0) {
        return -1;
    }
    int k = 0;
    for (int i = 1; i < n; ++i) {
        if (a[k] < a[i]) {
            k = i;
        }
    }
    return k;
}

int r8vec_min_index(int n, double a[])
{
    if (n <= 0) {
        return -1;
    }
    int k = 0;
    for (int i = 1; i < n; ++i) {
        if (a[i] < a[k]) {
            k = i;
        }
    }
    return k;
}

int r8vec_max_abs_index(int n, double a[])
{
    if (n <= 0) {
        return -1;
    }
    int k = 0;
    for (int i = 1; i < n; ++i) {
        if (std::fabs(a[k]) < std::fabs(a[i])) {
            k = i;
        }
    }
    return k;
}

int r8vec_amax_index(int n, double a[])
{
    const int k = r8vec_max_abs_index(n, a);
    return k < 0 ? -1 : k + 1;
}

int r8vec_amin_index(int n, double a[])
{
    if (n <= 0) {
        return -1;
    }
    int k = 0;
    for (int i = 1; i < n; ++i) {
        if (std::fabs(a[i]) < std::fabs(a[k])) {
            k = i;
        }
    }
    return k + 1;
}

// ---- projection and normalisation ----

void r8vec_normalize(int n, double a[])
{
    const double norm = r8vec_norm(n, a);
    if (norm == 0.0) {
        fatalHead("R8VEC_NORMALIZE");
        std::cerr << "  The vector norm is 0.\n";
        throw std::runtime_error("R8VEC_NORMALIZE error");
    }
    for (int i = 0; i < n; ++i) {
        a[i] = a[i] / norm;
    }
}

void r8vec_normalize_l1(int n, double a[])
{
    const double s = r8vec_sum(n, a);
    if (s == 0.0) {
        fatalHead("R8VEC_NORMALIZE_L1");
        std::cerr << "  The vector entries sum to 0.\n";
        throw std::runtime_error("R8VEC_NORMALIZE_L1 error");
    }
    for (int i = 0; i < n; ++i) {
        a[i] = a[i] / s;
    }
}

void r8vec_polarize(int n, double a[], double p[], double a_normal[], double a_parallel[])
{
    const double p_norm = r8vec_norm(n, p);
    if (p_norm == 0.0) {
        for (int i = 0; i < n; ++i) {
            a_normal[i] = a[i];
            a_parallel[i] = 0.0;
        }
        return;
    }
    const double a_dot_p = r8vec_dot_product(n, a, p) / p_norm;
    for (int i = 0; i < n; ++i) {
        a_parallel[i] = a_dot_p * p[i] / p_norm;
        a_normal[i] = a[i] - a_parallel[i];
    }
}

double* r8vec_any_normal(int dim_num, double v1[])
{
    if (dim_num < 2) {
        fatalHead("R8VEC_ANY_NORMAL");
        std::cerr << "  Called with DIM_NUM < 2.\n";
        throw std::runtime_error("R8VEC_ANY_NORMAL error");
    }
    double* v2 = r8vec_zeros_new(dim_num);
    if (r8vec_norm(dim_num, v1) == 0.0) {
        v2[0] = 1.0;
        return v2;
    }
    int j = -1;
    int k = -1;
    double vj = -1.0;
    double vk = -1.0;
    for (int i = 0; i < dim_num; ++i) {
        const double a = std::fabs(v1[i]);
        if (vj < a) {
            k = j;
            vk = vj;
            j = i;
            vj = a;
        } else if (vk < a) {
            k = i;
            vk = a;
        }
    }
    const double s = std::sqrt(v1[j] * v1[j] + v1[k] * v1[k]);
    v2[j] = -v1[k] / s;
    v2[k] = v1[j] / s;
    return v2;
}

double* r8vec_house_column(int n, double a[], int k)
{
    double* v = r8vec_zeros_new(n);
    if (k < 1 || n <= k) {
        return v;
    }
    const double s = r8vec_norm_l2(n - k + 1, a + k - 1);
    if (s == 0.0) {
        return v;
    }
    v[k - 1] = a[k - 1] + r8_sign(a[k - 1]) * std::fabs(s);
    for (int i = k; i < n; ++i) {
        v[i] = a[i];
    }
    const double norm = r8vec_norm_l2(n - k + 1, v + k - 1);
    for (int i = k - 1; i < n; ++i) {
        v[i] = v[i] / norm;
    }
    return v;
}

// ---- tests ----

namespace {
template <typename Pred>
bool all(int n, const double a[], Pred pred)
{
    for (int i = 0; i < n; ++i) {
        if (!pred(a[i])) {
            return false;
        }
    }
    return true;
}
} // namespace

bool r8vec_is_ascending(int n, double x[])
{
    for (int i = 0; i + 1 < n; ++i) {
        if (!(x[i] <= x[i + 1])) {
            return false;
        }
    }
    return true;
}

bool r8vec_is_ascending_strictly(int n, double x[])
{
    for (int i = 0; i + 1 < n; ++i) {
        if (!(x[i] < x[i + 1])) {
            return false;
        }
    }
    return true;
}

bool r8vec_is_binary(int n, double x[])
{
    return all(n, x, [](double v) { return v == 0.0 || v == 1.0; });
}

bool r8vec_is_distinct(int n, double x[])
{
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (x[i] == x[j]) {
                return false;
            }
        }
    }
    return true;
}

bool r8vec_is_in_01(int n, double x[])
{
    return all(n, x, [](double v) { return 0.0 <= v && v <= 1.0; });
}

bool r8vec_is_in_ab(int n, double x[], double a, double b)
{
    return all(n, x, [a, b](double v) { return a <= v && v <= b; });
}

bool r8vec_is_insignificant(int n, double r[], double s[])
{
    for (int i = 0; i < n; ++i) {
        if (!(std::fabs((r[i] + s[i]) - r[i]) <= r8_epsilon() * std::fabs(r[i]))) {
            return false;
        }
    }
    return true;
}

bool r8vec_is_integer(int n, double a[])
{
    return all(n, a, [](double v) { return v == r8_aint(v); });
}

bool r8vec_is_negative(int n, double a[])
{
    return all(n, a, [](double v) { return v < 0.0; });
}

bool r8vec_is_nonnegative(int n, double a[])
{
    return all(n, a, [](double v) { return 0.0 <= v; });
}

bool r8vec_is_nonpositive(int n, double a[])
{
    return all(n, a, [](double v) { return v <= 0.0; });
}

bool r8vec_is_positive(int n, double a[])
{
    return all(n, a, [](double v) { return 0.0 < v; });
}

bool r8vec_is_one(int n, double x[])
{
    return all(n, x, [](double v) { return v == 1.0; });
}

bool r8vec_is_zero(int n, double x[])
{
    return all(n, x, [](double v) { return v == 0.0; });
}

bool r8vec_is_negative_any(int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        if (a[i] < 0.0) {
            return true;
        }
    }
    return false;
}

bool r8vec_is_nonzero_any(int n, double a[])
{
    for (int i = 0; i < n; ++i) {
        if (a[i] != 0.0) {
            return true;
        }
    }
    return false;
}
