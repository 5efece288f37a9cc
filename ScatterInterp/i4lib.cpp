/*
 * Integer helpers: scalar arithmetic, a seeded random draw, vector filling, sorting and reduction,
 * and console printing of vectors and matrices. Remainders, wrapping and interpolation widen to
 * long long so that extreme int arguments do not overflow on the way. Invalid scalar arguments are
 * reported on std::cerr and then thrown as std::runtime_error. Arrays belong to the caller,
 * including those returned by the functions ending in _new, which need delete[]. The sort works by
 * rebuilding a descending heap, and its output is the kind of input the duplicate removal expects.
 * Matrices are stored column by column, and the full print routines forward to the partial ones.
 */
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <stdexcept>

using si_internal::fatalHead;

int i4_max(int i1, int i2)
{
    return i2 < i1 ? i1 : i2;
}

int i4_min(int i1, int i2)
{
    return i1 < i2 ? i1 : i2;
}

// Zero counts as positive and gives 1.
int i4_sign(int i)
{
    return i < 0 ? -1 : 1;
}

// Counts the powers of ten not above |i|: 999 gives 2, 1000 gives 3, and 0 gives 0.
int i4_log_10(int i)
{
    // Widened before negation, because the magnitude of the smallest int does not fit in an int.
    const long long a = i < 0 ? -static_cast<long long>(i) : i;
    int count = 0;
    long long ten = 10;
    while (count < 9 && ten <= a) {
        ++count;
        ten *= 10;
    }
    return count;
}

// Remainder that is never negative, whatever the signs: (-7, 3) first yields -1 and then 2, while
// (7, -3) yields 1.
int i4_modp(int i, int j)
{
    if (j == 0) {
        fatalHead("I4_MODP");
        std::cerr << "  I4_MODP ( I, J ) called with J = " << j << "\n";
        throw std::runtime_error("I4_MODP called with zero divisor");
    }
    const long long jj = j;
    long long r = static_cast<long long>(i) % jj;
    if (r < 0) {
        r += jj < 0 ? -jj : jj;
    }
    return static_cast<int>(r);
}

// Maps ival cyclically into the inclusive range; the bounds may come in either order. For 4..8 the
// width is 5: ival = 9 gives r = 0 and returns 4, ival = 3 gives r = -1, corrected to 4, and
// returns 8.
int i4_wrap(int ival, int ilo, int ihi)
{
    const long long lo = i4_min(ilo, ihi);
    const long long hi = i4_max(ilo, ihi);
    if (lo == hi) {
        return static_cast<int>(lo);
    }
    const long long w = hi - lo + 1;
    long long r = (static_cast<long long>(ival) - lo) % w;
    if (r < 0) {
        r += w;
    }
    return static_cast<int>(lo + r);
}

int i4_power(int i, int j)
{
    if (j < 0) {
        if (i == 1) {
            return 1;
        }
        if (i != 0) {
            return 0;
        }
        fatalHead("I4_POWER");
        std::cerr << "  I^J requested, with I = 0 and J negative.\n";
        throw std::runtime_error("I4_POWER called with invalid parameters");
    }
    if (j == 0) {
        if (i == 0) {
            fatalHead("I4_POWER");
            std::cerr << "  I^J requested, with I = 0 and J = 0.\n";
            throw std::runtime_error("I4_POWER called with invalid parameters");
        }
        return 1;
    }
    if (j == 1) {
        return i;
    }
    // Bases 0, 1 and -1 are settled without the loop below, which runs j times. A zero base can
    // only arrive here with j of at least 2.
    if (i == 0 || i == 1) {
        return i;
    }
    if (i == -1) {
        return (j % 2 == 0) ? 1 : -1;
    }
    // Wrapping unsigned product: the caller keeps the result within range.
    unsigned int value = 1;
    for (int k = 1; k <= j; ++k) {
        value *= static_cast<unsigned int>(i);
    }
    // Negative bases survive the unsigned detour: (-2)^3 wraps to 2^32 - 8, which converts back to
    // -8.
    return static_cast<int>(value);
}

// Draws an integer from the inclusive range between a and b, in either order, and advances seed
// for the next call. The single-precision steps are part of the result: computing them in double
// could change the drawn sequence.
int i4_uniform_ab(int a, int b, int& seed)
{
    if (seed == 0) {
        fatalHead("I4_UNIFORM_AB");
        std::cerr << "  Input value of SEED = 0.\n";
        throw std::runtime_error("I4_UNIFORM called with invalid parameters");
    }
    const int lo = i4_min(a, b);
    const int hi = i4_max(a, b);
    si_internal::seedStep(seed);
    const float r = static_cast<float>(static_cast<float>(seed) * 4.656612875E-10);
    const double rd = r;
    // Widening the range by half a unit at both ends gives each integer an equal share after
    // rounding. For 1..6 the interval is 0.5..6.5, so r = 0.5 gives 3.5, which rounds to 4.
    float value = static_cast<float>((1.0 - rd) * (static_cast<double>(static_cast<float>(lo)) - 0.5)
                                     + rd * (static_cast<double>(static_cast<float>(hi)) + 0.5));
    const double v = value;
    double rounded = v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    // Rounding at the very edge, such as 6.5 to 7, and large bounds that a float cannot hold
    // exactly can leave the range; clamping also keeps the cast valid.
    if (rounded < lo) {
        rounded = lo;
    }
    if (hi < rounded) {
        rounded = hi;
    }
    return static_cast<int>(rounded);
}

double i4int_to_r8int(int imin, int imax, int i, double rmin, double rmax)
{
    // A zero span would divide by zero, so the midpoint is returned.
    if (imax == imin) {
        return 0.5 * (rmin + rmax);
    }
    const long long di = static_cast<long long>(imax) - i;
    const long long dj = static_cast<long long>(i) - imin;
    const long long dd = static_cast<long long>(imax) - imin;
    return (static_cast<double>(di) * rmin + static_cast<double>(dj) * rmax)
           / static_cast<double>(dd);
}

void i4vec_copy(int n, int a1[], int a2[])
{
    for (int i = 0; i < n; ++i) {
        a2[i] = a1[i];
    }
}

void i4vec_zeros(int n, int a[])
{
    for (int i = 0; i < n; ++i) {
        a[i] = 0;
    }
}

int* i4vec_zeros_new(int n)
{
    int* a = new int[n];
    i4vec_zeros(n, a);
    return a;
}

int* i4vec_indicator0_new(int n)
{
    int* a = new int[n];
    for (int i = 0; i < n; ++i) {
        a[i] = i;
    }
    return a;
}

int* i4vec_indicator1_new(int n)
{
    int* a = new int[n];
    for (int i = 0; i < n; ++i) {
        a[i] = i + 1;
    }
    return a;
}

// An empty vector gives 0, which cannot be told apart from a real minimum of 0.
int i4vec_min(int n, int a[])
{
    if (n <= 0) {
        return 0;
    }
    int value = a[0];
    for (int i = 1; i < n; ++i) {
        if (a[i] < value) {
            value = a[i];
        }
    }
    return value;
}

// Sifts every parent down, from the last one to the root, until no entry is smaller than its
// children at 2i+1 and 2i+2; a[0] is then the largest. [1, 3, 2, 5] becomes [1, 5, 2, 3] and then
// [5, 3, 2, 1].
void i4vec_heap_d(int n, int a[])
{
    for (int i = n / 2 - 1; 0 <= i; --i) {
        const int key = a[i];
        int ifree = i;
        for (;;) {
            int m = 2 * ifree + 1;
            if (n <= m) {
                break;
            }
            // The larger child must move up, or it would end below a smaller parent.
            if (m + 1 < n && a[m] < a[m + 1]) {
                m = m + 1;
            }
            if (key >= a[m]) {
                break;
            }
            a[ifree] = a[m];
            ifree = m;
        }
        a[ifree] = key;
    }
}

void i4vec_sort_heap_a(int n, int a[])
{
    if (n <= 1) {
        return;
    }
    // The heap covers the first k entries; swapping its maximum into a[k - 1] extends the sorted
    // tail by one.
    for (int k = n; 2 <= k; --k) {
        i4vec_heap_d(k, a);
        const int t = a[0];
        a[0] = a[k - 1];
        a[k - 1] = t;
    }
}

// Equal values must be adjacent. [1, 1, 2, 3, 3] returns 3 with 1, 2, 3 in front; entries past
// that count are leftovers.
int i4vec_sorted_unique(int n, int a[])
{
    if (n <= 0) {
        return 0;
    }
    int unique = 1;
    for (int i = 1; i < n; ++i) {
        if (a[i] != a[unique - 1]) {
            a[unique] = a[i];
            ++unique;
        }
    }
    return unique;
}

void i4vec_print(int n, int a[], std::string title)
{
    std::cout << "\n" << title << "\n\n";
    for (int i = 0; i < n; ++i) {
        std::cout << "  " << std::setw(8) << i << ": " << std::setw(8) << a[i] << "\n";
    }
}

void i4vec_transpose_print(int n, int a[], std::string title)
{
    if (n < 1) {
        return;
    }
    // Continuation lines are indented by the title's width so that the columns line up.
    const std::string blanks(title.size(), ' ');
    for (int ilo = 0; ilo < n; ilo += 5) {
        std::cout << (ilo == 0 ? title : blanks);
        const int ihi = i4_min(ilo + 5, n);
        for (int i = ilo; i < ihi; ++i) {
            std::cout << std::setw(12) << a[i];
        }
        std::cout << "\n";
    }
}

void i4mat_print(int m, int n, int a[], std::string title)
{
    i4mat_print_some(m, n, a, 1, 1, m, n, title);
}

// Bounds are 1-based, inclusive and clipped to the matrix, while printed labels are 0-based.
// Columns come in blocks of ten: 23 columns print as 0-9, 10-19 and 20-22.
void i4mat_print_some(int m, int n, int a[], int ilo, int jlo, int ihi, int jhi,
                      std::string title)
{
    const int incx = 10;
    std::cout << "\n" << title << "\n";
    if (m <= 0 || n <= 0) {
        std::cout << "\n  (None)\n";
        return;
    }
    const int jfirst = i4_max(jlo, 1);
    const int jlast = i4_min(jhi, n);
    for (int j2lo = jfirst; j2lo <= jlast; j2lo += incx) {
        const int j2hi = i4_min(i4_min(j2lo + incx - 1, n), jhi);
        std::cout << "\n  Col:";
        for (int j = j2lo; j <= j2hi; ++j) {
            std::cout << "  " << std::setw(6) << j - 1;
        }
        std::cout << "\n  Row\n\n";
        const int i2lo = i4_max(ilo, 1);
        const int i2hi = i4_min(ihi, m);
        for (int i = i2lo; i <= i2hi; ++i) {
            std::cout << std::setw(5) << i - 1 << ":";
            for (int j = j2lo; j <= j2hi; ++j) {
                // The offset is computed in long long, since column times m can exceed an int.
                std::cout << "  " << std::setw(6) << a[(i - 1) + static_cast<long long>(j - 1) * m];
            }
            std::cout << "\n";
        }
    }
}

void i4mat_transpose_print(int m, int n, int a[], std::string title)
{
    i4mat_transpose_print_some(m, n, a, 1, 1, m, n, title);
}

// Same bounds and labels as i4mat_print_some, but each printed line is one matrix column, and the
// blocks of ten run over rows.
void i4mat_transpose_print_some(int m, int n, int a[], int ilo, int jlo, int ihi, int jhi,
                                std::string title)
{
    const int incx = 10;
    std::cout << "\n" << title << "\n";
    if (m <= 0 || n <= 0) {
        std::cout << "\n  (None)\n";
        return;
    }
    const int ifirst = i4_max(ilo, 1);
    const int ilast = i4_min(ihi, m);
    for (int i2lo = ifirst; i2lo <= ilast; i2lo += incx) {
        const int i2hi = i4_min(i4_min(i2lo + incx - 1, m), ihi);
        std::cout << "\n  Row: ";
        for (int i = i2lo; i <= i2hi; ++i) {
            std::cout << std::setw(6) << i - 1 << "  ";
        }
        std::cout << "\n  Col\n\n";
        const int j2lo = i4_max(jlo, 1);
        const int j2hi = i4_min(jhi, n);
        for (int j = j2lo; j <= j2hi; ++j) {
            std::cout << std::setw(5) << j - 1 << ":";
            for (int i = i2lo; i <= i2hi; ++i) {
                std::cout << std::setw(6) << a[(i - 1) + static_cast<long long>(j - 1) * m] << "  ";
            }
            std::cout << "\n";
        }
    }
}
