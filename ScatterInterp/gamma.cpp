// Gamma and log-gamma, factorials, binomial coefficients, rising and falling factorials, the
// arithmetic-geometric mean, Gauss-Legendre nodes and the tabulated function values.
//
// The gamma routines keep their thresholds and sentinels and take the function values in
// between from the C library (tgamma, lgamma_r), which is correctly rounded to a few ulps.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <vector>

using si_internal::fatalHead;

namespace {

// Finite sentinel just below the largest double, returned at poles and above the overflow
// threshold instead of infinity.
const double kHuge = 1.79e308;
const double kEps = 2.220446049250313e-16; // 2^-52
const double kPi = 3.141592653589793;

// Needs x > 0. r8_gamma passes either its own positive argument or 1 - x, which is then at least
// 1.
double gammaPositive(double x)
{
    // Close to zero gamma(x) equals 1/x to double precision. The inner limit keeps the reciprocal
    // finite: 1/2.23e-308 is about 4.5e307, while still smaller arguments get the sentinel.
    if (x < kEps) {
        return 2.23e-308 <= x ? 1.0 / x : kHuge;
    }
    // Gamma leaves the double range just past this bound, so the sentinel stands in for an
    // infinite result.
    if (171.624 < x) {
        return kHuge;
    }
    return std::tgamma(x);
}

// Counter protocol of the value tables: returns the 0-based entry, or -1 when exhausted.
int tableStep(int& n_data, int count)
{
    if (n_data < 0) {
        n_data = 0;
    }
    n_data += 1;
    // n_data is the 1-based number of the entry last handed out. With 25 entries the 26th call
    // resets it to 0 and returns -1, so the call after that starts the table again.
    if (count < n_data) {
        n_data = 0;
        return -1;
    }
    return n_data - 1;
}

} // namespace

// Positive x goes straight to gammaPositive; zero and negative x use the reflection formula
// gamma(x) = pi / (sin(pi x) gamma(1 - x)). NaN comes back unchanged.
double r8_gamma(double x)
{
    if (!(x == x)) {
        return x;
    }
    if (x <= 0.0) {
        const double y = -x;
        const double y1 = std::trunc(y);
        // Only the fraction enters the sine, which keeps it accurate for large |x|; the whole part
        // matters only through its parity. For x = -1.5, y1 = 1 and r = 0.5, so fact = -pi,
        // gamma(2.5) = 1.3293 and res = -2.3633, which the odd y1 turns into +2.3633.
        const double r = y - y1;
        // Zero and the negative integers are poles, where the sine below would be a zero divisor.
        if (r == 0.0) {
            return kHuge;
        }
        const bool odd = std::fmod(y1, 2.0) != 0.0;
        const double fact = -kPi / std::sin(kPi * r);
        const double res = fact / gammaPositive(1.0 - x);
        return odd ? -res : res;
    }
    return gammaPositive(x);
}

double r8_gamma_log(double x)
{
    // Written as a negated comparison so that NaN also takes this branch and yields kHuge, unlike
    // r8_gamma, which returns NaN.
    if (!(0.0 < x) || 2.55e305 < x) {
        return kHuge;
    }
    // Here gamma(x) is 1/x to double precision, so its logarithm is -log(x).
    if (x <= kEps) {
        return -std::log(x);
    }
    // lgamma_r stores the sign in this local, whereas lgamma may write the global signgam shared
    // between threads. Gamma is positive for x > 0, so the sign is not needed.
    int sign = 0;
    return lgamma_r(x, &sign);
}

// The product is exact up to 22!, stays finite up to 170! and becomes infinity beyond; n below 1
// gives the empty product 1.
double r8_factorial(int n)
{
    double value = 1.0;
    for (int i = 1; i <= n; ++i) {
        value = value * i;
    }
    return value;
}

// Multiplies every second factor down to 2 or 3: n = 7 gives 7 * 5 * 3 = 105. Any n below 2 gives
// 1.
double r8_factorial2(int n)
{
    double value = 1.0;
    for (int k = n; 1 < k; k -= 2) {
        value = value * k;
    }
    return value;
}

double r8_factorial_stirling(int n)
{
    if (n < 0) {
        return 0.0;
    }
    // Zero is answered here because the correction term below divides by x.
    if (n == 0) {
        return 1.0;
    }
    const double e = 2.718281828459045;
    const double twoPi = 6.283185307179586;
    const double x = n;
    // Stirling's formula with its first correction factor exp(1/(12n)). For n = 1 it gives about
    // 1.0023 instead of 1, and the relative error shrinks as n grows.
    return std::sqrt(twoPi * x) * std::pow(x / e, x) * std::exp(1.0 / (12.0 * x));
}

// Values of k at or next to the ends are returned without logarithms; the rest use log-gamma,
// because the factorials themselves would overflow long before many quotients do.
double r8_choose(int n, int k)
{
    if (n < 0) {
        return 0.0;
    }
    if (k == 0) {
        return 1.0;
    }
    if (k == 1) {
        return n;
    }
    // For n = 5, k = 2 this is exp(log 120 - log 2 - log 6), about 10, and rounding removes the
    // error left by the logarithms.
    if (1 < k && k < n - 1) {
        const double v = std::exp(r8_gamma_log(n + 1.0) - r8_gamma_log(k + 1.0)
                                  - r8_gamma_log(static_cast<double>(n) - k + 1.0));
        // Beyond the int range the double is rounded rather than clamped.
        return v < 2147483647.0 ? static_cast<double>(r8_nint(v)) : std::round(v);
    }
    if (k == n - 1) {
        return n;
    }
    if (k == n) {
        return 1.0;
    }
    // Reached when k is negative or exceeds n.
    return 0.0;
}

// Multiplies |n| factors, stepping x down for positive n and up for negative n, so a negative n
// gives the same product as r8_rise with -n. For x = 7.5, n = 2 the result is 7.5 * 6.5 = 48.75; n
// = 0 gives 1.
double r8_fall(double x, int n)
{
    double value = 1.0;
    if (0 < n) {
        for (int i = 0; i < n; ++i) {
            value = value * x;
            x = x - 1.0;
        }
    } else if (n < 0) {
        for (int i = n; i < 0; ++i) {
            value = value * x;
            x = x + 1.0;
        }
    }
    return value;
}

// Mirror image of r8_fall: x = 7.5, n = 2 gives 7.5 * 8.5 = 63.75.
double r8_rise(double x, int n)
{
    double value = 1.0;
    if (0 < n) {
        for (int i = 0; i < n; ++i) {
            value = value * x;
            x = x + 1.0;
        }
    } else if (n < 0) {
        for (int i = n; i < 0; ++i) {
            value = value * x;
            x = x - 1.0;
        }
    }
    return value;
}

double r8_agm(double a, double b)
{
    if (a < 0.0 || b < 0.0) {
        fatalHead("R8_AGM");
        std::cerr << (a < 0.0 ? "  A < 0.\n" : "  B < 0.\n");
        throw std::runtime_error("R8_AGM invalid parameters");
    }
    if (a == 0.0 || b == 0.0) {
        return 0.0;
    }
    if (a == b) {
        return a;
    }
    const double tol = 100.0 * kEps;
    double a1 = (a + b) / 2.0;
    double b1 = std::sqrt(a * b);
    // The gap between the means shrinks quadratically, so a few passes are enough; the cap ends
    // the loop when NaN keeps the test false. From 1 and 2 the pairs are (1.5, 1.41421), then
    // (1.457107, 1.456475), closing in on 1.456791.
    for (int it = 0; it < 1000; ++it) {
        if (std::fabs(a1 - b1) <= tol * (a1 + b1)) {
            break;
        }
        const double a2 = (a1 + b1) / 2.0;
        // b1 needs the old a1, so the new arithmetic mean waits in a2.
        b1 = std::sqrt(a1 * b1);
        a1 = a2;
    }
    return a1;
}

// Returns the n roots in ascending order in a new array that the caller releases with delete[]; n
// below 1 gives an empty array, not null.
double* legendre_zeros(int n)
{
    double* x = new double[n < 0 ? 0 : n];
    if (n < 1) {
        return x;
    }
    // Roots are symmetric about zero, so only the m non-negative ones are computed: 3 of them for
    // n = 5.
    const int m = (n + 1) / 2;
    const double e1 = static_cast<double>(n) * (n + 1);
    std::vector<double> t(static_cast<size_t>(m));
    for (int i = 1; i <= m; ++i) {
        double x0 = std::cos((4.0 * i - 1.0) * kPi / (4.0 * n + 2.0))
                    * (1.0 - (1.0 - 1.0 / n) / (8.0 * static_cast<double>(n) * n));
        double pkm1 = 1.0;
        double pk = x0;
        // Three-term recurrence; afterwards pk is P_n(x0) and pkm1 is P_(n-1)(x0). For n = 1 it is
        // skipped and pk = x0 is already P_1.
        for (int k = 2; k <= n; ++k) {
            const double pkp1 = 2.0 * x0 * pk - pkm1 - (x0 * pk - pkm1) / k;
            pkm1 = pk;
            pk = pkp1;
        }
        const double den = 1.0 - x0 * x0;
        // The first derivative follows from P_n and P_(n-1), the higher ones from the Legendre
        // differential equation, where e1 = n(n + 1). The divisor den stays positive because |x0|
        // < 1.
        const double d1 = n * (pkm1 - x0 * pk);
        const double dpn = d1 / den;
        const double d2pn = (2.0 * x0 * dpn - e1 * pk) / den;
        const double d3pn = (4.0 * x0 * d2pn + (2.0 - e1) * dpn) / den;
        const double d4pn = (6.0 * x0 * d3pn + (6.0 - e1) * d2pn) / den;
        const double u = pk / dpn;
        const double v = d2pn / dpn;
        double h = -u * (1.0 + 0.5 * u * (v + u * (v * v - d3pn / (3.0 * dpn))));
        // Taylor expansions give the polynomial and its slope at x0 + h, so one more Newton step
        // refines h without repeating the recurrence.
        const double p = pk + h * (dpn + 0.5 * h * (d2pn + h / 3.0 * (d3pn + 0.25 * h * d4pn)));
        const double dp = dpn + h * (d2pn + 0.5 * h * (d3pn + h * d4pn / 3.0));
        h = h - p / dp;
        t[static_cast<size_t>(m - i)] = x0 + h;
    }
    // An odd degree has a root at exactly zero; setting it removes rounding noise.
    if (n % 2 == 1) {
        t[0] = 0.0;
    }
    // For n = 5, t fills x[2] to x[4], then x[0] = -x[4] and x[1] = -x[3].
    for (int i = 0; i < m; ++i) {
        x[n - m + i] = t[static_cast<size_t>(i)];
    }
    for (int i = 1; i <= n - m; ++i) {
        x[i - 1] = -x[n - i];
    }
    return x;
}

// Start with n_data = 0 and call until it comes back as 0; that last call sets x and fx to 0 and
// carries no entry.
void gamma_values(int& n_data, double& x, double& fx)
{
    static const double xs[25] = {-0.5, -0.01, 0.01, 0.1, 0.2, 0.4, 0.5, 0.6, 0.8,
                                  1.0,  1.1,   1.2,  1.3, 1.4, 1.5, 1.6, 1.7, 1.8,
                                  1.9,  2.0,   3.0,  4.0, 10.0, 20.0, 30.0};
    static const double fs[25] = {
        -3.544907701811032, -100.58719796441078, 99.4325851191506, 9.513507698668732,
        4.5908437119988035, 2.218159543757688, 1.772453850905516, 1.489192248812817,
        1.1642297137253035, 1.0, 0.9513507698668732, 0.9181687423997607, 0.8974706963062772,
        0.8872638175030753, 0.886226925452758, 0.8935153492876903, 0.9086387328532904,
        0.9313837709802427, 0.9617658319073874, 1.0, 2.0, 6.0, 362880.0, 1.21645100408832e+17,
        8.841761993739702e+30};
    const int k = tableStep(n_data, 25);
    x = k < 0 ? 0.0 : xs[k];
    fx = k < 0 ? 0.0 : fs[k];
}

void gamma_log_values(int& n_data, double& x, double& fx)
{
    static const double xs[20] = {0.2, 0.4, 0.6, 0.8, 1.0, 1.1, 1.2,  1.3,  1.4,  1.5,
                                  1.6, 1.7, 1.8, 1.9, 2.0, 3.0, 4.0, 10.0, 20.0, 30.0};
    static const double fs[20] = {
        1.5240638224307845, 0.7966778177017838, 0.3982338580692349, 0.15205967839983758, 0.0,
        -0.04987244125983972, -0.08537409000331585, -0.10817480950786047, -0.1196129141723713,
        -0.12078223763524522, -0.11259176569675579, -0.09580769740706586, -0.07108387291437217,
        -0.03898427592308333, 0.0, 0.6931471805599453, 1.791759469228055, 12.801827480081469,
        39.339884187199495, 71.25703896716801};
    const int k = tableStep(n_data, 20);
    x = k < 0 ? 0.0 : xs[k];
    fx = k < 0 ? 0.0 : fs[k];
}

void r8_factorial_values(int& n_data, int& n, double& fn)
{
    static const int ns[25] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,
                               13, 14, 15, 16, 17, 18, 19, 20, 25, 50, 100, 150};
    static const double fs[25] = {
        1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0, 3628800.0,
        39916800.0, 479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0, 20922789888000.0,
        355687428096000.0, 6402373705728000.0, 1.21645100408832e+17, 2.43290200817664e+18,
        1.5511210043330986e+25, 3.0414093201713376e+64, 9.332621544394415e+157,
        5.713383956445855e+262};
    const int k = tableStep(n_data, 25);
    n = k < 0 ? 0 : ns[k];
    fn = k < 0 ? 0.0 : fs[k];
}

// Entry k belongs to n = k, so no separate list of arguments is needed.
void r8_factorial2_values(int& n_data, int& n, double& fn)
{
    static const double fs[16] = {1,     1,     2,      3,      8,       15,      48,     105,
                                  384,   945,   3840,   10395,  46080,   135135,  645120, 2027025};
    const int k = tableStep(n_data, 16);
    n = k < 0 ? 0 : k;
    fn = k < 0 ? 0.0 : fs[k];
}

namespace {

// Arguments shared by the falling and rising tables, so both fs arrays must keep this row order.
// The first five rows vary x at n = 4, the other ten vary n at x = 7.5.
const double kFactorialX[15] = {5, 5.25, 5.5, 5.75, 6, 7.5, 7.5, 7.5,
                                7.5, 7.5, 7.5, 7.5, 7.5, 7.5, 7.5};
const int kFactorialN[15] = {4, 4, 4, 4, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

} // namespace

void r8_fall_values(int& n_data, double& x, int& n, double& f)
{
    static const double fs[15] = {120.0,          163.16015625,  216.5625,     281.66015625,
                                  360.0,          1.0,           7.5,          48.75,
                                  268.125,        1206.5625,     4222.96875,   10557.421875,
                                  15836.1328125,  7918.06640625, -3959.033203125};
    const int k = tableStep(n_data, 15);
    x = k < 0 ? 0.0 : kFactorialX[k];
    n = k < 0 ? 0 : kFactorialN[k];
    f = k < 0 ? 0.0 : fs[k];
}

void r8_rise_values(int& n_data, double& x, int& n, double& f)
{
    static const double fs[15] = {1680.0,           1962.59765625,      2279.0625,
                                  2631.97265625,    3024.0,             1.0,
                                  7.5,              63.75,              605.625,
                                  6359.0625,        73129.21875,        914115.234375,
                                  12340555.6640625, 178938057.12890625, 2773539885.498047};
    const int k = tableStep(n_data, 15);
    x = k < 0 ? 0.0 : kFactorialX[k];
    n = k < 0 ? 0 : kFactorialN[k];
    f = k < 0 ? 0.0 : fs[k];
}
