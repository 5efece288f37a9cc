// Row-pointer matrices (and the packed-pointer twin), their conversions and one solver.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

using si_internal::fatalHead;

namespace {

double** newRows(int m, int n, const char* name, bool zero)
{
    double** a = new (std::nothrow) double*[m];
    if (a == nullptr) {
        fatalHead(name);
        std::cerr << "  Unable to allocate row pointer array.\n";
        throw std::runtime_error(std::string(name) + " error");
    }
    for (int i = 0; i < m; ++i) {
        a[i] = new (std::nothrow) double[n];
        if (a[i] == nullptr) {
            for (int k = 0; k < i; ++k) {
                delete[] a[k];
            }
            delete[] a;
            fatalHead(name);
            std::cerr << "  Unable to allocate row array.\n";
            throw std::runtime_error(std::string(name) + " error");
        }
        if (zero) {
            for (int j = 0; j < n; ++j) {
                a[i][j] = 0.0;
            }
        }
    }
    return a;
}

} // namespace

double** r8rmat_new(int m, int n)
{
    return newRows(m, n, "R8RMAT_NEW", false);
}

double** r8rmat_zeros(int m, int n)
{
    return newRows(m, n, "R8RMAT_ZEROS", true);
}

void r8rmat_delete(int m, int /*n*/, double** a)
{
    for (int i = 0; i < m; ++i) {
        delete[] a[i];
    }
    delete[] a;
}

double** r8rmat_copy_new(int m, int n, double** a)
{
    double** b = r8rmat_new(m, n);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            b[i][j] = a[i][j];
        }
    }
    return b;
}

double* r8rmat_to_r8mat(int m, int n, double** a)
{
    double* b = new double[static_cast<long long>(m) * n];
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[i + static_cast<long long>(j) * m] = a[i][j];
        }
    }
    return b;
}

double** r8mat_to_r8rmat(int m, int n, double a[])
{
    double** b = r8rmat_new(m, n);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            b[i][j] = a[i + static_cast<long long>(j) * m];
        }
    }
    return b;
}

double** r8mat_to_r8cmat_new(int m, int n, double a[])
{
    double** b = r8cmat_new(m, n);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i) {
            b[j][i] = a[i + static_cast<long long>(j) * m];
        }
    }
    return b;
}

double** r8pp_new(int m, int n)
{
    return newRows(m, n, "R8PP_NEW", false);
}

void r8pp_delete(int m, int n, double** a)
{
    r8rmat_delete(m, n, a);
}

double* r8rmat_fs_new(int n, double** a, double b[])
{
    double** w = r8rmat_copy_new(n, n, a);
    std::unique_ptr<double[]> x(r8vec_copy_new(n, b));
    for (int step = 0; step < n; ++step) {
        int p = step;
        for (int i = step + 1; i < n; ++i) {
            if (std::fabs(w[p][step]) < std::fabs(w[i][step])) {
                p = i;
            }
        }
        if (w[p][step] == 0.0) {
            r8rmat_delete(n, n, w);
            fatalHead("R8RMAT_FS_NEW");
            std::cerr << "  Zero pivot on step " << step << "\n";
            throw std::runtime_error("R8RMAT_FS_NEW error");
        }
        if (p != step) {
            for (int j = 0; j < n; ++j) {
                std::swap(w[p][j], w[step][j]);
            }
            std::swap(x[p], x[step]);
        }
        const double pv = w[step][step];
        w[step][step] = 1.0;
        for (int j = step + 1; j < n; ++j) {
            w[step][j] /= pv;
        }
        x[step] /= pv;
        for (int i = step + 1; i < n; ++i) {
            const double t = w[i][step];
            if (t != 0.0) {
                w[i][step] = 0.0;
                for (int j = step + 1; j < n; ++j) {
                    w[i][j] -= t * w[step][j];
                }
                x[i] -= t * x[step];
            }
        }
    }
    for (int j = n - 1; 1 <= j; --j) {
        for (int i = 0; i < j; ++i) {
            x[i] -= w[i][j] * x[j];
        }
    }
    r8rmat_delete(n, n, w);
    return x.release();
}
