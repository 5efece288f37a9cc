/*
 * Provides scalar helpers for doubles: constants, sign tests, rounding, conversions, angles,
 * logarithms, powers and random draws. The only state kept between calls is the epsilon cached by
 * r8_epsilon_compute; random draws advance a seed that the caller owns and passes by reference.
 * Integer parts go through toInt, so r8_floor, r8_ceiling and r8_nint are tied to the range of
 * int, while r8_round uses std::floor. Some functions print a message and throw on bad arguments,
 * others return a limit value or NaN, so callers must know which kind they use.
 */
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

using si_internal::fatalHead;
using si_internal::toInt;

namespace {
const double kLibPi = 3.141592653589793;
// Zero means not yet computed. Threads that race on it compute and store the same value, so the
// cache needs no lock.
std::atomic<double> g_epsilonComputed{0.0};
} // namespace

// ---- constants ----

double r8_epsilon()
{
    return 2.220446049250313E-016;
}

double r8_epsilon_compute()
{
    const double cached = g_epsilonComputed.load();
    if (cached != 0.0) {
        return cached;
    }
    double r = 1.0;
    // Stops when adding r / 2 no longer changes 1; in IEEE double arithmetic with
    // round-to-nearest, r is then 2^-52. r8_add stores its sum as a double, because extra register
    // precision would prolong the loop.
    while (1.0 < r8_add(1.0, r / 2.0)) {
        r = r / 2.0;
    }
    g_epsilonComputed.store(r);
    return r;
}

// Finite limit that r8_exp returns for large arguments and that the logarithms negate for a zero
// argument.
double r8_big()
{
    return 1.0E+30;
}

double r8_huge()
{
    return 1.7976931348623157E+308;
}

double r8_tiny()
{
    return 4.450147717014E-308;
}

double r8_pi()
{
    return kLibPi;
}

double r8_pi_sqrt()
{
    return 1.772453850905516;
}

double r8_e()
{
    return 2.718281828459045;
}

// ---- arithmetic, comparison, sign ----

double r8_add(double x, double y)
{
    volatile double z = x + y; // forced to a stored double
    return z;
}

double r8_sum(double x, double y)
{
    return x + y;
}

double r8_square(double x)
{
    return x * x;
}

double r8_abs(double x)
{
    return 0.0 <= x ? x : -x;
}

double r8_relu(double x)
{
    return x < 0.0 ? 0.0 : x;
}

// Comparisons with NaN are false, so with a NaN argument r8_max returns y and r8_min returns x.
double r8_max(double x, double y)
{
    return y < x ? x : y;
}

double r8_min(double x, double y)
{
    return y < x ? y : x;
}

double r8_sign(double x)
{
    return x < 0.0 ? -1.0 : 1.0;
}

double r8_sign3(double x)
{
    if (x < 0.0) {
        return -1.0;
    }
    if (x == 0.0) {
        return 0.0;
    }
    return 1.0;
}

char r8_sign_char(double x)
{
    if (x < 0.0) {
        return '-';
    }
    if (x == 0.0) {
        return '0';
    }
    return '+';
}

double r8_sign2(double x, double y)
{
    return 0.0 <= y ? r8_abs(x) : -r8_abs(x);
}

// Zero matches either sign here, while the strict form pairs zero only with zero. r8_sign_opposite
// is just as lenient, so two zeros count as both matching and opposite.
bool r8_sign_match(double r1, double r2)
{
    return (r1 <= 0.0 && r2 <= 0.0) || (0.0 <= r1 && 0.0 <= r2);
}

bool r8_sign_match_strict(double r1, double r2)
{
    return (r1 < 0.0 && r2 < 0.0) || (r1 == 0.0 && r2 == 0.0) || (0.0 < r1 && 0.0 < r2);
}

bool r8_sign_opposite(double r1, double r2)
{
    return (r1 <= 0.0 && 0.0 <= r2) || (r2 <= 0.0 && 0.0 <= r1);
}

bool r8_sign_opposite_strict(double r1, double r2)
{
    return (r1 < 0.0 && 0.0 < r2) || (r2 < 0.0 && 0.0 < r1);
}

// Compares with 0 and not with 1, since -3 % 2 is -1 in C++.
double r8_mop(int i)
{
    return (i % 2 == 0) ? 1.0 : -1.0;
}

void r8_swap(double& x, double& y)
{
    const double z = x;
    x = y;
    y = z;
}

// Rotates the values left: (1, 2, 3) becomes (2, 3, 1). r8_unswap3 rotates them back.
void r8_swap3(double& x, double& y, double& z)
{
    const double w = x;
    x = y;
    y = z;
    z = w;
}

void r8_unswap3(double& x, double& y, double& z)
{
    const double w = z;
    z = y;
    y = x;
    x = w;
}

bool r8_is_in_01(double x)
{
    return 0.0 <= x && x <= 1.0;
}

bool r8_is_inf(double x)
{
    return DBL_MAX < x || x < -DBL_MAX;
}

// Only NaN differs from itself; compiler modes that assume there are no NaNs can fold this to
// false.
bool r8_is_nan(double x)
{
    return x != x;
}

// The range test comes first, so NaN and values beyond int never reach toInt.
bool r8_is_integer(double x)
{
    return -2147483647.0 <= x && x <= 2147483647.0 && x == static_cast<double>(toInt(x));
}

// True when adding s moves r by at most one epsilon relative to r; with r = 0 only s = 0
// qualifies.
bool r8_is_insignificant(double r, double s)
{
    return r8_abs((r + s) - r) <= r8_epsilon() * r8_abs(r);
}

double r8_heaviside(double x)
{
    if (x < 0.0) {
        return 0.0;
    }
    if (x == 0.0) {
        return 0.5;
    }
    return 1.0;
}

// ---- rounding and integer parts ----

double r8_aint(double x)
{
    return static_cast<double>(toInt(x));
}

// Where toInt cuts -2.5 to -2, the result lies above x and the correction takes it to -3.
// r8_ceiling mirrors this upward.
double r8_floor(double x)
{
    double t = static_cast<double>(toInt(x));
    if (x < t) {
        t = t - 1.0;
    }
    return t;
}

double r8_ceiling(double x)
{
    double t = static_cast<double>(toInt(x));
    if (t < x) {
        t = t + 1.0;
    }
    return t;
}

double r8_fractional(double x)
{
    const double a = r8_abs(x);
    return a - static_cast<double>(toInt(a));
}

// Halves go away from zero, as the sign is taken off first: -2.5 becomes -(2.5 + 0.5) = -3.
int r8_nint(double x)
{
    const int s = x < 0.0 ? -1 : 1;
    return s * toInt(r8_abs(x) + 0.5);
}

double r8_round(double x)
{
    if (0.0 <= x) {
        return std::floor(x + 0.5);
    }
    return -std::floor(0.5 - x);
}

int r8_round_i4(double x)
{
    return toInt(r8_round(x));
}

// Keeps the leading nplace binary digits of x and drops the rest without rounding up. For x = 13
// and nplace = 3, scaling gives t = 1.625 and e = 3, the digits 1, 1, 0 give m = 6 with l = 2, and
// 6 * 2^(3-2) = 12. Infinity must return early, since halving never shrinks it.
double r8_round2(int nplace, double x)
{
    if (x == 0.0 || nplace <= 0) {
        return 0.0;
    }
    if (!std::isfinite(x)) {
        return x;
    }
    const double s = 0.0 < x ? 1.0 : -1.0;
    double t = r8_abs(x);
    int e = 0;
    while (2.0 <= t) {
        t = t / 2.0;
        ++e;
    }
    while (t < 1.0) {
        t = t * 2.0;
        --e;
    }
    double m = 0.0;
    int l = 0;
    for (;;) {
        m = 2.0 * m;
        if (1.0 <= t) {
            t = t - 1.0;
            m = m + 1.0;
        }
        if (t == 0.0 || nplace <= l + 1) {
            break;
        }
        t = 2.0 * t;
        ++l;
    }
    return s * m * std::pow(2.0, e - l);
}

// Does the work of r8_round2 in another base; with 1 or -1 the scaling would make no progress, and
// 0 would be a divisor. Negative bases are allowed: x = s * t * b^e holds, up to rounding, through
// the scaling because each sign change of t is moved into s.
double r8_roundb(int base, int nplace, double x)
{
    if (base == 0 || base == 1 || base == -1) {
        fatalHead("R8_ROUNDB");
        if (base == 0) {
            std::cerr << "  The base BASE cannot be zero.\n";
        } else {
            std::cerr << "  The base BASE cannot be 1 or -1, BASE = " << base << "\n";
        }
        throw std::runtime_error("R8_ROUNDB invalid parameters");
    }
    if (x == 0.0 || nplace <= 0) {
        return 0.0;
    }
    if (!std::isfinite(x)) {
        return x;
    }
    const double b = base;
    const double ab = r8_abs(b);
    double s = 0.0 < x ? 1.0 : -1.0;
    double t = r8_abs(x);
    int e = 0;
    while (ab <= r8_abs(t)) {
        t = t / b;
        if (t < 0.0) {
            s = -s;
            t = -t;
        }
        ++e;
    }
    while (r8_abs(t) < 1.0) {
        t = t * b;
        if (t < 0.0) {
            s = -s;
            t = -t;
        }
        --e;
    }
    double m = 0.0;
    int l = 0;
    for (;;) {
        m = b * m;
        if (m < 0.0) {
            s = -s;
            m = -m;
        }
        if (1.0 <= t) {
            const int k = toInt(t);
            t = t - k;
            m = m + k;
        }
        if (t == 0.0) {
            break;
        }
        t = r8_abs(b * t);
        if (nplace <= l + 1) {
            break;
        }
        ++l;
    }
    return std::pow(b, e - l) * s * m;
}

// Decimal counterpart of r8_round2, again cutting rather than rounding: 1234 with nplace = 2 gives
// 1200. e drops with each further digit so that m * 10^e keeps its scale.
double r8_roundx(int nplace, double x)
{
    if (x == 0.0 || nplace <= 0) {
        return 0.0;
    }
    if (!std::isfinite(x)) {
        return x;
    }
    const double s = 0.0 < x ? 1.0 : -1.0;
    double t = r8_abs(x);
    int e = 0;
    while (10.0 <= t) {
        t = t / 10.0;
        ++e;
    }
    while (t < 1.0) {
        t = t * 10.0;
        --e;
    }
    double m = 0.0;
    int l = 0;
    for (;;) {
        m = 10.0 * m;
        if (1.0 <= t) {
            const int k = toInt(t);
            t = t - k;
            m = m + k;
        }
        ++l;
        if (t == 0.0 || nplace <= l) {
            break;
        }
        --e;
        t = 10.0 * t;
    }
    return std::pow(10.0, e) * (s * m);
}

// Cuts x to a multiple of a power of two. For x = 13 and place = 3 the logarithm is about 3.7, so
// fac = 2^(3-3+1) = 2, and 6 * 2 = 12.
double r8_chop(int place, double x)
{
    const double fac = std::pow(2.0, static_cast<double>(toInt(r8_log_2(x))) - place + 1.0);
    return static_cast<double>(toInt(x / fac)) * fac;
}

// Digit 1 is the leading nonzero one, wherever the decimal point stands: for 425 and idigit = 2, x
// is scaled to 4.25, then becomes 2.5, and the answer is 2. Zero and infinity must return early,
// since scaling them would not end.
int r8_digit(double x, int idigit)
{
    if (x == 0.0 || idigit <= 0 || !std::isfinite(x)) {
        return 0;
    }
    x = r8_abs(x);
    while (x < 1.0) {
        x = x * 10.0;
    }
    while (10.0 <= x) {
        x = x / 10.0;
    }
    int ival = 0;
    for (int i = 1; i <= idigit; ++i) {
        ival = toInt(x);
        x = (x - ival) * 10.0;
    }
    return ival;
}

// Compares x and y at n binary digits relative to the larger magnitude, so close values differ by
// exactly 0: for 1 and 0.9 with n = 2 both round to 4/4. size cannot be zero, because equal
// arguments have already returned.
double r8_diff(double x, double y, int n)
{
    if (x == y) {
        return 0.0;
    }
    const double pow2 = std::pow(2.0, n);
    const double size = r8_max(r8_abs(x), r8_abs(y));
    const double cx = toInt(x / size * pow2 + 0.5 * r8_sign(x / size)) / pow2;
    const double cy = toInt(y / size * pow2 + 0.5 * r8_sign(y / size)) / pow2;
    return (cx - cy) * size;
}

// Splits x into s * r * 2^l with 1 <= r < 2; -12 gives s = -1, r = 1.5 and l = 3. Zero and
// non-finite values keep r = |x| and l = 0, as normalising zero or infinity would not end.
void r8_mant(double x, int& s, double& r, int& l)
{
    s = x < 0.0 ? -1 : 1;
    r = r8_abs(x);
    l = 0;
    if (x == 0.0 || !std::isfinite(x)) {
        return;
    }
    while (2.0 <= r) {
        r = r / 2.0;
        ++l;
    }
    while (r < 1.0) {
        r = r * 2.0;
        --l;
    }
}

// The remainder takes the sign of x: -7 and 3 give -1, where r8_modp gives 2. The corrections act
// when a rounded quotient leaves v on the other side of zero.
double r8_mod(double x, double y)
{
    if (y == 0.0) {
        fatalHead("R8_MOD");
        std::cerr << "  R8_MOD ( X, Y ) called with Y = " << y << "\n";
        throw std::runtime_error("R8_MOD invalid parameters");
    }
    double v = x - static_cast<double>(toInt(x / y)) * y;
    if (x < 0.0 && 0.0 < v) {
        v = v - r8_abs(y);
    } else if (0.0 < x && v < 0.0) {
        v = v + r8_abs(y);
    }
    return v;
}

double r8_modp(double x, double y)
{
    if (y == 0.0) {
        fatalHead("R8_MODP");
        std::cerr << "  R8_MODP ( X, Y ) called with Y = " << y << "\n";
        throw std::runtime_error("R8_MODP invalid parameters");
    }
    double v = x - static_cast<double>(toInt(x / y)) * y;
    if (v < 0.0) {
        v = v + r8_abs(y);
    }
    return v;
}

// Shifts r by whole widths into the interval, whichever order the bounds come in: for 0..10, 12
// gives 2 and -3 gives 7. Zero width returns rlo, as the width is a divisor below.
double r8_wrap(double r, double rlo, double rhi)
{
    const double lo = r8_min(rlo, rhi);
    const double hi = r8_max(rlo, rhi);
    const double w = hi - lo;
    if (w == 0.0) {
        return rlo;
    }
    double v;
    if (r < lo) {
        v = r + (toInt((lo - r) / w) + 1) * w;
        if (v == rhi) {
            v = rlo;
        }
    } else {
        v = r - toInt((r - lo) / w) * w;
        if (v == rlo) {
            v = rhi;
        }
    }
    return v;
}

// ---- conversions ----

double r8_divide_i4(int i, int j)
{
    return static_cast<double>(i) / static_cast<double>(j);
}

double r8_fraction(int i, int j)
{
    return static_cast<double>(i) / static_cast<double>(j);
}

double r8_sqrt_i4(int i)
{
    return std::sqrt(static_cast<double>(i));
}

int r8_to_i4(double xmin, double xmax, double x, int ixmin, int ixmax)
{
    if (xmax == xmin) {
        fatalHead("R8_TO_I4");
        std::cerr << "  XMAX = XMIN, making a zero divisor.\n";
        std::cerr << "  XMAX = " << xmax << "\n";
        std::cerr << "  XMIN = " << xmin << "\n";
        throw std::runtime_error("R8_TO_I4 invalid parameters");
    }
    const double t = ((xmax - x) * ixmin + (x - xmin) * ixmax) / (xmax - xmin);
    return 0.0 <= t ? toInt(t + 0.5) : toInt(t - 0.5);
}

// Snaps r to a grid of nr equal steps. f counts steps down from rmax and is clamped to 0..nr, so
// outside values land on an end. In 0..1 with nr = 4, r = 0.3 gives f = 3 and the result 0.25.
double r8_to_r8_discrete(double r, double rmin, double rmax, int nr)
{
    if (nr < 1) {
        fatalHead("R8_TO_R8_DISCRETE");
        std::cerr << "  NR = " << nr << "\n";
        std::cerr << "  but NR must be at least 1.\n";
        throw std::runtime_error("R8_TO_R8_DISCRETE invalid parameters");
    }
    if (nr == 1) {
        return 0.5 * (rmin + rmax);
    }
    if (rmax == rmin) {
        return rmax;
    }
    int f = r8_nint(static_cast<double>(nr) * (rmax - r) / (rmax - rmin));
    f = f < 0 ? 0 : f;
    f = nr < f ? nr : f;
    return (static_cast<double>(nr - f) * rmax + static_cast<double>(f) * rmin)
           / static_cast<double>(nr);
}

// Takes r in days and carries each fraction to the next smaller unit; a leftover part of a second
// is dropped. The sign goes on all four parts, so -1.25 gives -1, -6, 0, 0.
void r8_to_dhms(double r, int& d, int& h, int& m, int& s)
{
    const int sgn = r < 0.0 ? -1 : 1;
    double t = r8_abs(r);
    d = toInt(t);
    t = (t - d) * 24.0;
    h = toInt(t);
    t = (t - h) * 60.0;
    m = toInt(t);
    t = (t - m) * 60.0;
    s = toInt(t);
    if (sgn < 0) {
        d = -d;
        h = -h;
        m = -m;
        s = -s;
    }
}

double r8_reverse_bytes(double x)
{
    unsigned char b[sizeof(double)];
    std::memcpy(b, &x, sizeof b);
    for (size_t i = 0; i < sizeof b / 2; ++i) {
        const unsigned char t = b[i];
        b[i] = b[sizeof b - 1 - i];
        b[sizeof b - 1 - i] = t;
    }
    double y;
    std::memcpy(&y, b, sizeof b);
    return y;
}

// Reads the binary digit of |x| with weight 2^digit: x = 5 gives 1, 0, 1 for digits 0, 1, 2.
// Negative digits address the fraction.
double r8_walsh_1d(double x, int digit)
{
    const double t = r8_abs(x) / std::pow(2.0, digit);
    const int n = toInt(t);
    return (n % 2 != 0) ? 1.0 : 0.0;
}

void r8_print(double r, std::string title)
{
    std::cout << title << "  " << r << "\n";
}

// ---- angles, logarithms, elementary functions ----

double r8_acos(double c)
{
    // Rounding can push a computed cosine slightly past 1 in magnitude, where std::acos gives NaN,
    // so such input takes the end value. r8_asin does likewise.
    if (c <= -1.0) {
        return kLibPi;
    }
    if (1.0 <= c) {
        return 0.0;
    }
    return std::acos(c);
}

double r8_asin(double s)
{
    if (s <= -1.0) {
        return -kLibPi / 2.0;
    }
    if (1.0 <= s) {
        return kLibPi / 2.0;
    }
    return std::asin(s);
}

double r8_acosh(double x)
{
    if (x < 1.0) {
        fatalHead("R8_ACOSH");
        std::cerr << "  Argument X must satisfy 1 <= X.\n";
        std::cerr << "  The input X = " << x << "\n";
        throw std::runtime_error("R8_ACOSH invalid parameters");
    }
    return 2.0 * std::log(std::sqrt(0.5 * (x + 1.0)) + std::sqrt(0.5 * (x - 1.0)));
}

double r8_asinh(double x)
{
    return std::log(x + std::sqrt(x * x + 1.0));
}

double r8_atanh(double x)
{
    if (x <= -1.0) {
        return -r8_huge();
    }
    if (1.0 <= x) {
        return r8_huge();
    }
    return 0.5 * std::log((1.0 + x) / (1.0 - x));
}

// Angle of the point (x, y) measured upward from 0 instead of within -pi..pi: y = -1, x = 1 gives
// 7 pi / 4. The axes are settled first, so the quadrant tests see nonzero values; the origin gives
// 0.
double r8_atan(double y, double x)
{
    if (x == 0.0) {
        if (0.0 < y) {
            return kLibPi / 2.0;
        }
        if (y < 0.0) {
            return 3.0 * kLibPi / 2.0;
        }
        return 0.0;
    }
    if (y == 0.0) {
        return 0.0 < x ? 0.0 : kLibPi;
    }
    const double t = std::atan2(r8_abs(y), r8_abs(x));
    if (0.0 < x && 0.0 < y) {
        return t;
    }
    if (x < 0.0 && 0.0 < y) {
        return kLibPi - t;
    }
    if (x < 0.0 && y < 0.0) {
        return kLibPi + t;
    }
    return 2.0 * kLibPi - t;
}

double r8_cas(double x)
{
    return std::cos(x) + std::sin(x);
}

double r8_cot(double angle)
{
    return std::cos(angle) / std::sin(angle);
}

double r8_csc(double theta)
{
    const double s = std::sin(theta);
    if (s == 0.0) {
        fatalHead("R8_CSC", " \n");
        std::cerr << "  Cosecant undefined for THETA = " << theta << "\n";
        throw std::runtime_error("R8_CSC invalid parameters");
    }
    return 1.0 / s;
}

double r8_sech(double x)
{
    if (80.0 < r8_abs(x)) {
        return 0.0;
    }
    return 1.0 / std::cosh(x);
}

double r8_haversine(double a)
{
    return (1.0 - std::cos(a)) / 2.0;
}

double r8_sind(double degrees)
{
    return std::sin(degrees / 180.0 * kLibPi);
}

double r8_cosd(double degrees)
{
    return std::cos(degrees / 180.0 * kLibPi);
}

double r8_tand(double degrees)
{
    const double r = degrees / 180.0 * kLibPi;
    return std::sin(r) / std::cos(r);
}

double r8_cotd(double degrees)
{
    const double r = degrees / 180.0 * kLibPi;
    return std::cos(r) / std::sin(r);
}

double r8_secd(double degrees)
{
    return 1.0 / std::cos(degrees / 180.0 * kLibPi);
}

double r8_cscd(double degrees)
{
    return 1.0 / std::sin(degrees / 180.0 * kLibPi);
}

double r8_degrees(double radians)
{
    return radians * 180.0 / kLibPi;
}

double r8_radians(double degrees)
{
    return degrees * kLibPi / 180.0;
}

// Dividing by the larger magnitude keeps the squares in range: 3e200 and 4e200 give 4e200 * 1.25 =
// 5e200, though their own squares overflow. The early return for a = 0 avoids 0 / 0.
double r8_hypot(double x, double y)
{
    const double a = r8_max(r8_abs(x), r8_abs(y));
    const double b = r8_min(r8_abs(x), r8_abs(y));
    if (a == 0.0) {
        return 0.0;
    }
    const double c = b / a;
    return a * std::sqrt(1.0 + c * c);
}

double r8_cube_root(double x)
{
    if (0.0 < x) {
        return std::pow(x, 1.0 / 3.0);
    }
    if (x < 0.0) {
        // std::pow gives NaN for a negative base with a fractional exponent, so the sign is
        // applied outside.
        return -std::pow(r8_abs(x), 1.0 / 3.0);
    }
    return 0.0;
}

// n = 0 is settled before 1 / |n| is formed. Zero with negative n, and negative x with positive
// even n, give NaN. x = -8 gives about -2 for n = 3 and about -0.5 for n = -3.
double r8_nth_root(double x, int n)
{
    const double qnan = std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) {
        if (n == 0) {
            return 1.0;
        }
        if (n < 0) {
            return qnan;
        }
    }
    if (x < 0.0 && n > 0 && n % 2 == 0) {
        return qnan;
    }
    if (n == 0) {
        return 1.0;
    }
    if (n == 1) {
        return x;
    }
    if (n == -1) {
        return 1.0 / x;
    }
    const double e = 1.0 / r8_abs(static_cast<double>(n));
    double y;
    if (0.0 < x) {
        y = std::pow(x, e);
    } else if (x == 0.0) {
        y = 0.0;
    } else {
        y = -std::pow(-x, e);
    }
    return n < 0 ? 1.0 / y : y;
}

double r8_exp(double x)
{
    const double bound = 69.0776;
    if (x <= -bound) {
        return 0.0;
    }
    if (x < bound) {
        return std::exp(x);
    }
    return r8_big();
}

double r8_log_10(double x)
{
    if (x == 0.0) {
        return -r8_big();
    }
    return std::log10(r8_abs(x));
}

double r8_log_2(double x)
{
    if (x == 0.0) {
        return -r8_big();
    }
    return std::log(r8_abs(x)) / std::log(2.0);
}

double r8_log_b(double x, double b)
{
    if (b == 0.0 || b == 1.0 || b == -1.0 || x == 0.0) {
        return -r8_big();
    }
    return std::log(r8_abs(x)) / std::log(r8_abs(b));
}

double r8_power(double r, int p)
{
    if (p == 0) {
        return 1.0;
    }
    return std::pow(r, static_cast<double>(p));
}

// Squares r repeatedly and multiplies in the powers that the binary digits of p select; mults
// counts multiplications and divisions. p = 5 uses r and r^4 and counts 5, including a squaring
// after the last digit. Base 0 throws for p = 0 as well as for negative p, whereas r8_power
// returns 1 for p = 0.
double r8_power_fast(double r, int p, int& mults)
{
    mults = 0;
    if (r == 1.0) {
        return 1.0;
    }
    if (r == -1.0) {
        return (p % 2 != 0) ? -1.0 : 1.0;
    }
    if (r == 0.0) {
        if (p <= 0) {
            fatalHead("R8_POWER_FAST");
            std::cerr << "  Base is zero, and exponent is negative.\n";
            throw std::runtime_error("R8_POWER_FAST invalid parameters");
        }
        return 0.0;
    }
    if (p == -1) {
        mults = 1;
        return 1.0 / r;
    }
    if (p == 0) {
        return 1.0;
    }
    if (p == 1) {
        return r;
    }
    // Negated in a wider type, since the lowest int has no positive counterpart.
    long long q = p < 0 ? -static_cast<long long>(p) : p;
    double value = 1.0;
    double r2 = r;
    while (0 < q) {
        if (q % 2 == 1) {
            value = value * r2;
            ++mults;
        }
        q = q / 2;
        r2 = r2 * r2;
        ++mults;
    }
    if (p < 0) {
        value = 1.0 / value;
        ++mults;
    }
    return value;
}

// For large x the result is practically x itself, and returning it early keeps exp from
// overflowing.
double r8_softplus(double x)
{
    const double bound = 36.841;
    if (x <= -bound) {
        return 0.0;
    }
    if (bound <= x) {
        return x;
    }
    return std::log(1.0 + std::exp(x));
}

double r8_sigmoid(double height, double midpoint, double slope, double x)
{
    return height / (1.0 + std::exp(-slope * (x - midpoint)));
}

// Rewrites a sin x + b cos x as d sin(x + e) = d cos(x + f). With a = 0 and b = 1 this gives d =
// 1, e = pi / 2 and f = 0. f is raised by 2 pi when it falls below -pi.
void r8_sincos_sum(double a, double b, double& d, double& e, double& f)
{
    d = std::sqrt(a * a + b * b);
    e = std::atan2(b, a);
    f = e - kLibPi / 2.0;
    if (f < -kLibPi) {
        f = f + 2.0 * kLibPi;
    }
}

// ---- random values ----

double r8_uniform_01(int& seed)
{
    if (seed == 0) {
        fatalHead("R8_UNIFORM_01");
        std::cerr << "  Input value of SEED = 0.\n";
        throw std::runtime_error("R8_UNIFORM_01 invalid parameters");
    }
    si_internal::seedStep(seed);
    return static_cast<double>(seed) * 4.656612875E-10;
}

// Repeats the check and draw of r8_uniform_01 so that an error names this function; each
// successful call steps seed once.
double r8_uniform_ab(double a, double b, int& seed)
{
    if (seed == 0) {
        fatalHead("R8_UNIFORM_AB");
        std::cerr << "  Input value of SEED = 0.\n";
        throw std::runtime_error("R8_UNIFORM_AB invalid parameters");
    }
    si_internal::seedStep(seed);
    const double r = static_cast<double>(seed) * 4.656612875E-10;
    return a + (b - a) * r;
}

// Box-Muller transform: two uniform draws become one normal value, so each call steps seed twice.
// Separate statements fix which draw feeds the logarithm, which a single expression would leave
// open.
double r8_normal_01(int& seed)
{
    const double r1 = r8_uniform_01(seed);
    const double r2 = r8_uniform_01(seed);
    return std::sqrt(-2.0 * std::log(r1)) * std::cos(6.283185307179586 * r2);
}

// Scales and shifts a standard normal draw, which makes a the mean and b the standard deviation.
double r8_normal_ab(double a, double b, int& seed)
{
    return a + b * r8_normal_01(seed);
}
