// Real vectors: seeded random vectors, prints to standard output and the text-file writer.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Internal.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

using si_internal::fatalHead;

namespace {

const double kTwoPi = 6.283185307179586;

void checkVectorSeed(int seed, const char* name)
{
    if (seed == 0) {
        fatalHead(name);
        std::cerr << "  Input value of SEED = 0.\n";
        throw std::runtime_error(std::string(name) + " error");
    }
}

double nextVectorUniform(int& seed)
{
    si_internal::seedStep(seed);
    return static_cast<double>(seed) * 4.656612875E-10;
}

double* newVectorArray(int n)
{
    return new double[n < 0 ? 0 : n];
}

} // namespace

void r8vec_uniform_01(int n, int& seed, double r[])
{
    checkVectorSeed(seed, "R8VEC_UNIFORM_01");
    for (int i = 0; i < n; ++i) {
        r[i] = nextVectorUniform(seed);
    }
}

double* r8vec_uniform_01_new(int n, int& seed)
{
    checkVectorSeed(seed, "R8VEC_UNIFORM_01_NEW");
    double* r = newVectorArray(n);
    for (int i = 0; i < n; ++i) {
        r[i] = nextVectorUniform(seed);
    }
    return r;
}

void r8vec_uniform_ab(int n, double a, double b, int& seed, double r[])
{
    checkVectorSeed(seed, "R8VEC_UNIFORM_AB");
    for (int i = 0; i < n; ++i) {
        r[i] = a + (b - a) * nextVectorUniform(seed);
    }
}

double* r8vec_uniform_ab_new(int n, double a, double b, int& seed)
{
    checkVectorSeed(seed, "R8VEC_UNIFORM_AB_NEW");
    double* r = newVectorArray(n);
    for (int i = 0; i < n; ++i) {
        r[i] = a + (b - a) * nextVectorUniform(seed);
    }
    return r;
}

void r8vec_uniform_abvec(int n, double a[], double b[], int& seed, double r[])
{
    checkVectorSeed(seed, "R8VEC_UNIFORM_ABVEC");
    for (int i = 0; i < n; ++i) {
        r[i] = a[i] + (b[i] - a[i]) * nextVectorUniform(seed);
    }
}

double* r8vec_uniform_abvec_new(int n, double a[], double b[], int& seed)
{
    checkVectorSeed(seed, "R8VEC_UNIFORM_ABVEC_NEW");
    double* r = newVectorArray(n);
    for (int i = 0; i < n; ++i) {
        r[i] = a[i] + (b[i] - a[i]) * nextVectorUniform(seed);
    }
    return r;
}

void r8vec_normal_01(int n, int& seed, double x[])
{
    if (n <= 0) {
        return;
    }
    const int paired = n % 2 == 0 ? n : n - 1;
    if (0 < paired) {
        std::unique_ptr<double[]> r(r8vec_uniform_01_new(paired, seed));
        for (int i = 0; i < paired; i += 2) {
            const double rho = std::sqrt(-2.0 * std::log(r[i]));
            x[i] = rho * std::cos(kTwoPi * r[i + 1]);
            x[i + 1] = rho * std::sin(kTwoPi * r[i + 1]);
        }
    }
    if (paired < n) {
        std::unique_ptr<double[]> r(r8vec_uniform_01_new(2, seed));
        x[n - 1] = std::sqrt(-2.0 * std::log(r[0])) * std::cos(kTwoPi * r[1]);
    }
}

double* r8vec_normal_01_new(int n, int& seed)
{
    std::unique_ptr<double[]> x(newVectorArray(n));
    r8vec_normal_01(n, seed, x.get());
    return x.release();
}

double* r8vec_normal_ab_new(int n, double b, double c, int& seed)
{
    double* x = r8vec_normal_01_new(n, seed);
    for (int i = 0; i < n; ++i) {
        x[i] = b + c * x[i];
    }
    return x;
}

double* r8vec_uniform_unit_new(int m, int& seed)
{
    double* a = r8vec_normal_01_new(m, seed);
    const double norm = r8vec_norm(m, a);
    for (int i = 0; i < m; ++i) {
        a[i] = a[i] / norm;
    }
    return a;
}

void r8vec_print(int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n\n";
    for (int i = 0; i < n; ++i) {
        std::cout << "  " << std::setw(8) << i << ": " << std::setw(14) << a[i] << "\n";
    }
}

void r8vec_print_16(int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n\n";
    for (int i = 0; i < n; ++i) {
        std::cout << "  " << std::setw(8) << i << ": " << std::setprecision(16) << std::setw(24)
                  << a[i] << "\n";
    }
}

void r8vec_print_part(int n, double a[], int i_lo, int i_hi, std::string title)
{
    std::cout << "\n" << title << "\n\n";
    const int lo = i_lo < 1 ? 1 : i_lo;
    const int hi = n < i_hi ? n : i_hi;
    for (int i = lo; i <= hi; ++i) {
        std::cout << "  " << std::setw(8) << i << ": " << std::setw(14) << a[i - 1] << "\n";
    }
}

void r8vec_print_some(int n, double a[], int max_print, std::string title)
{
    if (max_print < 1 || n < 1) {
        return;
    }
    auto line = [a](int i, const char* sep, const char* end) {
        std::cout << "  " << std::setw(8) << i << sep << std::setw(14) << a[i] << end;
    };
    std::cout << "\n" << title << "\n\n";
    if (n <= max_print) {
        for (int i = 0; i < n; ++i) {
            line(i, "  ", "\n");
        }
    } else if (3 <= max_print) {
        for (int i = 0; i < max_print - 2; ++i) {
            line(i, ": ", "\n");
        }
        std::cout << "  ........  ..............\n";
        line(n - 1, ": ", "\n");
    } else {
        for (int i = 0; i < max_print - 1; ++i) {
            line(i, ": ", "\n");
        }
        line(max_print - 1, ": ", "  ...more entries...\n");
    }
}

void r8vec_transpose_print(int n, double a[], std::string title)
{
    if (n < 1) {
        return;
    }
    const int titleLength = s_len_trim(title);
    for (int ilo = 0; ilo < n; ilo += 5) {
        if (ilo == 0) {
            std::cout << title;
        } else {
            std::cout << std::string(static_cast<size_t>(titleLength), ' ');
        }
        std::cout << "  ";
        const int ihi = n < ilo + 5 ? n : ilo + 5;
        for (int i = ilo; i < ihi; ++i) {
            std::cout << "  " << std::setw(12) << a[i];
        }
        std::cout << "\n";
    }
}

void r8vec_mask_print(int /*n*/, double a[], int mask_num, int mask[], std::string title)
{
    std::cout << "\n  Masked vector printout:\n\n" << title << "\n\n";
    for (int i = 0; i < mask_num; ++i) {
        std::cout << "  " << std::setw(6) << i << ": " << std::setw(6) << mask[i] << "  "
                  << std::setw(12) << a[mask[i] - 1] << "\n";
    }
}

void r8vec_write(int n, double r[], std::string output_filename)
{
    std::ofstream output(output_filename.c_str());
    if (!output) {
        fatalHead("R8VEC_WRITE");
        std::cerr << "  Could not open the output file.\n";
        return;
    }
    for (int i = 0; i < n; ++i) {
        output << "  " << std::setw(16) << r[i] << "\n";
    }
    output.close();
    if (!output) {
        fatalHead("R8VEC_WRITE");
        std::cerr << "  Could not write the output file.\n";
    }
}
