// Dense matrices: cyclic Jacobi eigenvalues, the spectral norm, the power method, the
// characteristic polynomial, Householder and Givens transforms, random orthogonal matrices and
// finite-difference Jacobian and Hessian matrices.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

inline long long eigenAt(int i, int j, int m)
{
    return i + static_cast<long long>(j) * m;
}

// Takes one vector and returns its squared length. The Householder routines divide by it and treat
// zero as a request for no reflection.
double dot(int n, const double v[])
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s += v[i] * v[i];
    }
    return s;
}

} // namespace

// Expects a symmetric matrix and overwrites it by rotations that shrink the off-diagonal entries,
// leaving approximate eigenvalues on the diagonal in no particular order. The rotations are not
// accumulated, so eigenvectors are not available.
void r8mat_symm_jacobi(int n, double a[])
{
    const double norm = r8mat_norm_fro(n, n, a);
    // The rotation threshold scales with the matrix, while the stopping threshold has an added 1
    // that keeps it above zero. A zero matrix therefore needs no rotation and stops after the
    // first sweep.
    const double t1 = 1.0e-5 * norm;
    const double t2 = 1.0e-5 * (norm + 1.0);
    for (int sweep = 0; sweep < 100; ++sweep) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < j; ++k) {
                // Skipping negligible pairs also keeps the divisor below from being zero when the
                // matrix is symmetric.
                if (t1 < std::fabs(a[eigenAt(j, k, n)]) + std::fabs(a[eigenAt(k, j, n)])) {
                    const double u = (a[eigenAt(k, k, n)] - a[eigenAt(j, j, n)]) / (a[eigenAt(j, k, n)] + a[eigenAt(k, j, n)]);
                    // Takes the smaller root of t * t + 2 * u * t - 1 = 0, the tangent that
                    // cancels entry (j, k). For diagonal entries 1 and 4 with off-diagonal 2, u =
                    // 0.75 and t = 1 / (0.75 + 1.25) = 0.5, which turns the diagonal into 0 and 5.
                    const double t = r8_sign(u) / (std::fabs(u) + std::sqrt(u * u + 1.0));
                    const double c = 1.0 / std::sqrt(t * t + 1.0);
                    const double s = t * c;
                    for (int l = 0; l < n; ++l) {
                        const double p = a[eigenAt(j, l, n)];
                        const double q = a[eigenAt(k, l, n)];
                        a[eigenAt(j, l, n)] = p * c - q * s;
                        a[eigenAt(k, l, n)] = p * s + q * c;
                    }
                    // The columns get the same rotation, working on the rows just updated. Both
                    // halves are needed: rotating the rows alone would change the eigenvalues and
                    // break the symmetry.
                    for (int l = 0; l < n; ++l) {
                        const double p = a[eigenAt(l, j, n)];
                        const double q = a[eigenAt(l, k, n)];
                        a[eigenAt(l, j, n)] = p * c - q * s;
                        a[eigenAt(l, k, n)] = p * s + q * c;
                    }
                }
            }
        }
        // Symmetry makes the lower triangle enough to measure what is left off the diagonal.
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            for (int e = 0; e < k; ++e) {
                sum += std::fabs(a[eigenAt(k, e, n)]);
            }
        }
        if (sum <= t2) {
            break;
        }
    }
}

// The norm is the square root of the largest eigenvalue of a times its transpose, an m by m
// symmetric matrix. For the 1 by 2 matrix (3, 4) that product is 25 and the norm is 5.
double r8mat_norm_l2(int m, int n, double a[])
{
    std::unique_ptr<double[]> at_(r8mat_transpose_new(m, n, a));
    std::unique_ptr<double[]> b(r8mat_mm_new(m, n, m, a, at_.get()));
    r8mat_symm_jacobi(m, b.get());
    std::unique_ptr<double[]> diag(r8mat_diag_get_vector_new(m, b.get()));
    return std::sqrt(r8vec_max(m, diag.get()));
}

// Builds Q * diag(x) * Q'. The entries of x are the eigenvalues of the result when the columns of
// q are orthonormal.
double* r8mat_symm_eigen(int n, double x[], double q[])
{
    double* a = r8mat_zeros_new(n, n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += x[k] * q[eigenAt(i, k, n)] * q[eigenAt(j, k, n)];
            }
            a[eigenAt(i, j, n)] = sum;
        }
    }
    return a;
}

// On entry v is the starting guess and on return the approximate eigenvector. The estimate in r is
// a vector norm, so it gives the magnitude of the dominant eigenvalue without its sign. n has to
// be at least 1.
void r8mat_power_method(int n, double a[], double* r, double v[])
{
    const double eps = std::sqrt(r8_epsilon());
    *r = r8vec_norm(n, v);
    // A zero start could never grow, so it is replaced by all ones, whose norm is sqrt(n).
    if (*r == 0.0) {
        for (int i = 0; i < n; ++i) {
            v[i] = 1.0;
        }
        *r = std::sqrt(static_cast<double>(n));
    }
    for (int i = 0; i < n; ++i) {
        v[i] = v[i] / *r;
    }
    for (int it = 1; it <= 100; ++it) {
        std::unique_ptr<double[]> av(r8mat_mv_new(n, n, a, v));
        const double r_old = *r;
        *r = r8vec_norm(n, av.get());
        // The first ten passes never stop the loop, so an early chance agreement is ignored. On
        // stopping, v still holds the vector that produced the new r.
        if (10 < it && std::fabs(*r - r_old) <= 1.0e-4 * (1.0 + std::fabs(*r))) {
            break;
        }
        for (int i = 0; i < n; ++i) {
            v[i] = av[i];
        }
        if (*r != 0.0) {
            for (int i = 0; i < n; ++i) {
                v[i] = v[i] / *r;
            }
        }
        // Early passes nudge one component at a time, cycling through them, so a start with no
        // part along the dominant direction can still acquire one. The nudge changes the length,
        // hence the second normalisation.
        if (it < 50) {
            const int j = (it - 1) % n;
            v[j] = v[j] + eps * (std::fabs(v[j]) + 1.0);
            const double norm = r8vec_norm(n, v);
            for (int i = 0; i < n; ++i) {
                v[i] = v[i] / norm;
            }
        }
    }
}

// Uses the Faddeev-LeVerrier recurrence, with p[k] the coefficient of the k-th power and p[n] = 1.
// For diag(2, 3) the first trace gives p[1] = -5, work becomes diag(-3, -2), the next product is
// diag(-6, -6), and p[0] = 12 / 2 = 6.
double* r8mat_poly_char(int n, double a[])
{
    double* p = new double[n + 1];
    p[n] = 1.0;
    std::unique_ptr<double[]> work(r8mat_identity_new(n));
    for (int order = n - 1; 0 <= order; --order) {
        std::unique_ptr<double[]> next(r8mat_mm_new(n, n, n, a, work.get()));
        work.swap(next);
        const double c = n - order;
        p[order] = -r8mat_trace(n, work.get()) / c;
        // The new coefficient goes onto the diagonal only after its trace has been taken, ready
        // for the next product.
        for (int i = 0; i < n; ++i) {
            work[eigenAt(i, i, n)] += p[order];
        }
    }
    return p;
}

// Forms I - 2 * v * v' / (v' * v); dividing by the squared length means v need not be normalised.
// For v = (1, 1) the result has zeros on the diagonal and -1 elsewhere.
double* r8mat_house_form(int n, double v[])
{
    double* h = r8mat_identity_new(n);
    const double vtv = dot(n, v);
    if (vtv == 0.0) {
        // Nothing to reflect.
        return h;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            h[eigenAt(i, j, n)] -= 2.0 * v[i] * v[j] / vtv;
        }
    }
    return h;
}

// Gives a * H without storing H. The sums read a rather than the partly updated ah, and a zero v
// returns a plain copy.
double* r8mat_house_axh_new(int n, double a[], double v[])
{
    const double vtv = dot(n, v);
    double* ah = r8mat_copy_new(n, n, a);
    if (vtv == 0.0) {
        return ah;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += a[eigenAt(i, k, n)] * 2.0 * v[k] * v[j] / vtv;
            }
            ah[eigenAt(i, j, n)] = a[eigenAt(i, j, n)] - sum;
        }
    }
    return ah;
}

// A separate result is needed because each new entry depends on a whole row of the old a.
void r8mat_house_axh(int n, double a[], double v[])
{
    std::unique_ptr<double[]> ah(r8mat_house_axh_new(n, a, v));
    r8mat_copy(n, n, ah.get(), a);
}

// The mirror case, H * a, where each entry combines a column of a instead of a row.
double* r8mat_house_hxa(int n, double a[], double v[])
{
    const double vtv = dot(n, v);
    double* ha = r8mat_copy_new(n, n, a);
    if (vtv == 0.0) {
        return ha;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += v[i] * 2.0 * v[k] * a[eigenAt(k, j, n)] / vtv;
            }
            ha[eigenAt(i, j, n)] = a[eigenAt(i, j, n)] - sum;
        }
    }
    return ha;
}

double* r8mat_house_pre(int n, double a[], int row, int col)
{
    std::vector<double> w(static_cast<size_t>(n), 0.0);
    // Entries before this position stay zero, so they take no part in the reflection. The start is
    // clamped at 0.
    for (int i = row - 1 < 0 ? 0 : row - 1; i < n; ++i) {
        w[static_cast<size_t>(i)] = a[eigenAt(i, col, n)];
    }
    std::unique_ptr<double[]> v(r8vec_house_column(n, w.data(), row));
    return r8mat_house_form(n, v.get());
}

double* r8mat_house_post(int n, double a[], int row, int col)
{
    std::vector<double> w(static_cast<size_t>(n), 0.0);
    for (int j = col - 1 < 0 ? 0 : col - 1; j < n; ++j) {
        w[static_cast<size_t>(j)] = a[eigenAt(row, j, n)];
    }
    std::unique_ptr<double[]> v(r8vec_house_column(n, w.data(), col));
    return r8mat_house_form(n, v.get());
}

namespace {

// Starts from the identity and changes four entries, with row and col counted from 1. They have to
// differ for the result to be a plane rotation.
double* givens(int n, int row, int col, double theta)
{
    double* g = r8mat_identity_new(n);
    g[eigenAt(row - 1, row - 1, n)] = std::cos(theta);
    g[eigenAt(row - 1, col - 1, n)] = -std::sin(theta);
    g[eigenAt(col - 1, row - 1, n)] = std::sin(theta);
    g[eigenAt(col - 1, col - 1, n)] = std::cos(theta);
    return g;
}

} // namespace

double* r8mat_givens_pre(int n, double a[], int row, int col)
{
    // This angle makes entry (row, col) of G * a vanish. With 3 there and 4 at (col, col), cos =
    // 0.8 and sin = 0.6, so 0.8 * 3 - 0.6 * 4 = 0. atan2 also copes with a zero second argument.
    const double theta = std::atan2(a[eigenAt(row - 1, col - 1, n)], a[eigenAt(col - 1, col - 1, n)]);
    return givens(n, row, col, theta);
}

double* r8mat_givens_post(int n, double a[], int row, int col)
{
    // For a * G the entry is cancelled against the diagonal entry of its own row, not of its
    // column.
    const double theta = std::atan2(a[eigenAt(row - 1, col - 1, n)], a[eigenAt(row - 1, row - 1, n)]);
    return givens(n, row, col, theta);
}

// Multiplies n - 1 reflections built from random normal vectors, so the product stays orthogonal
// up to rounding. For n = 1 the identity is returned and the seed is not advanced.
double* r8mat_orth_uniform_new(int n, int& seed)
{
    std::unique_ptr<double[]> q(r8mat_identity_new(n));
    std::vector<double> w(static_cast<size_t>(n < 0 ? 0 : n));
    for (int i = 1; i <= n - 1; ++i) {
        for (int k = 0; k < i - 1; ++k) {
            w[static_cast<size_t>(k)] = 0.0;
        }
        for (int k = i - 1; k < n; ++k) {
            w[static_cast<size_t>(k)] = r8_normal_01(seed);
        }
        std::unique_ptr<double[]> v(r8vec_house_column(n, w.data(), i));
        std::unique_ptr<double[]> next(r8mat_house_axh_new(n, q.get(), v.get()));
        q.swap(next);
    }
    return q.release();
}

// Forward differences, one column per variable, using n + 1 calls of fx. Each call has to return
// an array of m values from new[], which is released here. x is modified during the calls, so it
// must be writable.
double* r8mat_jac(int m, int n, double eps, double* (*fx)(int m, int n, double x[]), double x[])
{
    double* jac = r8mat_zeros_new(m, n);
    std::unique_ptr<double[]> f0(fx(m, n, x));
    for (int j = 0; j < n; ++j) {
        // The added 1 keeps the step from vanishing at x[j] = 0, provided eps is nonzero. With eps
        // = 0.01 and x[j] = 3, h is 0.04.
        const double h = eps * (std::fabs(x[j]) + 1.0);
        const double saved = x[j];
        x[j] = saved + h;
        std::unique_ptr<double[]> f1(fx(m, n, x));
        x[j] = saved;
        for (int i = 0; i < m; ++i) {
            jac[eigenAt(i, j, m)] = (f1[i] - f0[i]) / h;
        }
    }
    return jac;
}

// Central differences on a scalar function. Steps grow with the variable but never fall below the
// value used at magnitude 1, and x is restored after each group of evaluations.
double* r8mat_hess(double (*fx)(int n, double x[]), int n, double x[])
{
    std::vector<double> s(static_cast<size_t>(n < 0 ? 0 : n));
    for (int i = 0; i < n; ++i) {
        s[static_cast<size_t>(i)] = std::pow(r8_epsilon(), 0.33) * r8_max(std::fabs(x[i]), 1.0);
    }
    double* h = r8mat_zeros_new(n, n);
    for (int i = 0; i < n; ++i) {
        const double xi = x[i];
        const double si = s[static_cast<size_t>(i)];
        const double f00 = fx(n, x);
        x[i] = xi + si;
        const double fpi = fx(n, x);
        x[i] = xi - si;
        const double fmi = fx(n, x);
        x[i] = xi;
        // For f = x * x at 1 with step 0.1, this is (0.21 - 0.19) / 0.1 / 0.1 = 2.
        h[eigenAt(i, i, n)] = ((fpi - f00) + (fmi - f00)) / si / si;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double xi = x[i];
            const double xj = x[j];
            const double si = s[static_cast<size_t>(i)];
            const double sj = s[static_cast<size_t>(j)];
            x[i] = xi + si, x[j] = xj + sj;
            const double fpp = fx(n, x);
            x[i] = xi + si, x[j] = xj - sj;
            const double fpm = fx(n, x);
            x[i] = xi - si, x[j] = xj + sj;
            const double fmp = fx(n, x);
            x[i] = xi - si, x[j] = xj - sj;
            const double fmm = fx(n, x);
            // Restoring both variables here keeps one pair's steps out of the next pair's
            // evaluations.
            x[i] = xi, x[j] = xj;
            // The four corner values cancel everything but the mixed term. For f = x * y at the
            // origin with unit steps, (1 + 1 + 1 + 1) / 4 = 1. The value is stored on both sides
            // of the diagonal, so the result is exactly symmetric.
            const double v = ((fmm - fmp) + (fpp - fpm)) / (4.0 * si * sj);
            h[eigenAt(i, j, n)] = v;
            h[eigenAt(j, i, n)] = v;
        }
    }
    return h;
}
