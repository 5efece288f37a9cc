// Real vectors: statistics, running and incremental forms, histograms, rescaling and filters.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <utility>

using si_internal::fatalHead;

namespace {

// Computes means, spreads, fits and entropy, updates statistics one sample at a time, and
// rescales, bins, smooths and convolves vectors. The variance and deviation routines start from
// r8vec_mean, and the correlation adds the sample deviation to it. The rescaling routines take
// their limits from minMax, which reads a[0] and therefore needs n >= 1; its callers leave before
// the call when n < 1. Routines returning a pointer allocate with new[] and leave the freeing to
// the caller.
void minMax(int n, const double a[], double& lo, double& hi)
{
    lo = a[0];
    hi = a[0];
    for (int i = 1; i < n; ++i) {
        if (a[i] < lo) {
            lo = a[i];
        }
        if (hi < a[i]) {
            hi = a[i];
        }
    }
}

} // namespace

double r8vec_mean(int n, double a[])
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += a[i];
    }
    return sum / n;
}

// Sums logarithms instead of multiplying, so that a long product cannot overflow or underflow. The
// entries have to be positive for a meaningful result.
double r8vec_mean_geometric(int n, double a[])
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += std::log(a[i]);
    }
    return std::exp(sum / n);
}

// Returns n + 1 entries, where m[i] is the mean of the first i values and m[0] = 0 stands for
// none: 2 4 9 gives 0 2 3 5.
double* r8vec_mean_running(int n, double a[])
{
    double* m = new double[n < 0 ? 1 : n + 1];
    m[0] = 0.0;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        sum += a[i - 1];
        m[i] = sum / i;
    }
    return m;
}

// Returns the k-th smallest entry, k counting from 1, and reorders a while doing so. Pass a copy
// if the original order matters.
double r8vec_frac(int n, double a[], int k)
{
    if (n <= 0 || k <= 0 || n < k) {
        fatalHead("R8VEC_FRAC");
        if (n <= 0) {
            std::cerr << "  Illegal nonpositive value of N = " << n << "\n";
        } else if (k <= 0) {
            std::cerr << "  Illegal nonpositive value of K = " << k << "\n";
        } else {
            std::cerr << "  Illegal N < K, K = " << k << "\n";
        }
        throw std::runtime_error("R8VEC_FRAC error");
    }
    // Hoare's selection on the 1-based view.
    auto at = [a](int i) -> double& { return a[i - 1]; };
    int left = 1;
    int right = n;
    while (left < right) {
        const double w = at(k);
        int i = left;
        int j = right;
        for (;;) {
            // The strict comparisons let both scans stop at entries equal to w, so the pivot value
            // itself keeps them inside the range.
            while (at(i) < w) {
                ++i;
            }
            while (w < at(j)) {
                --j;
            }
            if (i <= j) {
                std::swap(at(i), at(j));
                ++i;
                --j;
            }
            if (j < i) {
                break;
            }
        }
        // Only the side containing k is searched on. If k lies between j and i, both bounds move
        // and cross, which ends the loop: j = 2, i = 4, k = 3 gives left = 4 and right = 2.
        if (j < k) {
            left = i;
        }
        if (k < i) {
            right = j;
        }
    }
    return at(k);
}

// For an even count this is the lower middle entry, not an average: n = 4 selects the second
// smallest. The entries of a are reordered, and n < 1 throws in r8vec_frac.
double r8vec_median(int n, double a[])
{
    return r8vec_frac(n, a, (n + 1) / 2);
}

// Divides by n, the population form, whereas r8vec_variance_sample divides by n - 1. Fewer than
// two entries give 0 in both.
double r8vec_variance(int n, double a[])
{
    if (n < 2) {
        return 0.0;
    }
    const double mean = r8vec_mean(n, a);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += (a[i] - mean) * (a[i] - mean);
    }
    return sum / n;
}

double r8vec_variance_sample(int n, double a[])
{
    if (n < 2) {
        return 0.0;
    }
    const double mean = r8vec_mean(n, a);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += (a[i] - mean) * (a[i] - mean);
    }
    return sum / (n - 1);
}

double r8vec_std(int n, double a[])
{
    return std::sqrt(r8vec_variance(n, a));
}

double r8vec_std_sample(int n, double a[])
{
    return std::sqrt(r8vec_variance_sample(n, a));
}

// Treats the entries as angles in radians and measures how short their summed unit vectors come
// out: equal angles give 0, evenly spread ones come close to 1. Subtracting the mean only turns
// the sum and does not change its length.
double r8vec_variance_circular(int n, double a[])
{
    const double mean = r8vec_mean(n, a);
    double c = 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        c += std::cos(a[i] - mean);
        s += std::sin(a[i] - mean);
    }
    return 1.0 - std::sqrt(c * c + s * s) / n;
}

// Uses the sample divisor n - 1, so at least two pairs are needed.
double r8vec_covariance(int n, double x[], double y[])
{
    const double mx = r8vec_mean(n, x);
    const double my = r8vec_mean(n, y);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += (x[i] - mx) * (y[i] - my);
    }
    return sum / (n - 1);
}

double r8vec_correlation(int n, double x[], double y[])
{
    if (n <= 1) {
        return 0.0;
    }
    const double mx = r8vec_mean(n, x);
    const double my = r8vec_mean(n, y);
    const double sx = r8vec_std_sample(n, x);
    const double sy = r8vec_std_sample(n, y);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += (x[i] - mx) * (y[i] - my);
    }
    // The deviations were also formed with n - 1, so the divisors match and the result stays
    // within -1 to 1 up to rounding. Both vectors have to vary, because sx * sy is a divisor.
    return sum / (sx * sy) / (n - 1);
}

// Compares the squared error of the fit f with the spread of y about its mean. For y = 1 2 3 and f
// = 1 2 4 this is 1 - 1/2 = 0.5. y must not be constant, since its spread is the divisor.
double r8vec_rsquared(int n, double y[], double f[])
{
    if (n < 1) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double mean = r8vec_mean(n, y);
    double top = 0.0;
    double bot = 0.0;
    for (int i = 0; i < n; ++i) {
        top += (y[i] - f[i]) * (y[i] - f[i]);
        bot += (y[i] - mean) * (y[i] - mean);
    }
    return 1.0 - top / bot;
}

// Scales the error ratio by (n - 1) / (n - p - 1), so n has to exceed p + 1. For y = 1 2 3, f = 1
// 2 4 and p = 1 the result is 1 - 0.5 * 2 = 0.
double r8vec_rsquared_adjusted(int n, double y[], double f[], int p)
{
    const double mean = r8vec_mean(n, y);
    double top = 0.0;
    double bot = 0.0;
    for (int i = 0; i < n; ++i) {
        top += (y[i] - f[i]) * (y[i] - f[i]);
        bot += (y[i] - mean) * (y[i] - mean);
    }
    return 1.0 - (top / bot) * static_cast<double>(n - 1) / static_cast<double>(n - p - 1);
}

// Entries are weights that need not sum to 1; they are divided by their total first. The result is
// in bits: 1 1 2 gives shares 0.25, 0.25, 0.5 and entropy 1.5.
double r8vec_entropy(int n, double x[])
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (x[i] < 0.0) {
            fatalHead("R8VEC_ENTROPY");
            std::cerr << "  Some entries are negative.\n";
            throw std::runtime_error("R8VEC_ENTROPY error");
        }
        sum += x[i];
    }
    // An empty vector also ends here, since its sum is 0.
    if (sum == 0.0) {
        fatalHead("R8VEC_ENTROPY");
        std::cerr << "  Entries sum to 0.\n";
        throw std::runtime_error("R8VEC_ENTROPY error");
    }
    double value = 0.0;
    for (int i = 0; i < n; ++i) {
        // Zero entries contribute nothing and have to be skipped, because 0 times log2(0) would
        // turn the sum into NaN.
        if (0.0 < x[i]) {
            const double p = x[i] / sum;
            value -= p * std::log2(p);
        }
    }
    return value;
}

// Adds one sample without the earlier data; var must be the population variance, divided by n. For
// samples 1 and 3 (mean 2, variance 1), adding 5 gives mean 3 and variance (2 * 3 + 2 * 1) / 3 =
// 8/3. The inputs are passed by value, so the same variables may serve as outputs.
void r8vec_variance_update(int n, double mean, double var, double x, int& n_new, double& mean_new,
                           double& var_new)
{
    if (n <= 0) {
        n_new = 1;
        mean_new = x;
        var_new = 0.0;
        return;
    }
    n_new = n + 1;
    mean_new = mean + (x - mean) / (n + 1);
    var_new = ((x - mean_new) * (x - mean) + n * var) / (n + 1);
}

void r8vec_std_update(int n, double mean, double std, double x, int& n_new, double& mean_new,
                      double& std_new)
{
    if (n <= 0) {
        n_new = 1;
        mean_new = x;
        std_new = 0.0;
        return;
    }
    n_new = n + 1;
    mean_new = mean + (x - mean) / (n + 1);
    // The deviation is squared back into a variance, updated, and rooted again; it must be the
    // population deviation from r8vec_std, not the sample one.
    std_new = std::sqrt((std * std * n + (x - mean_new) * (x - mean)) / (n + 1));
}

// Finds the extremes of y over the entries whose x lies in xmin..xmax, bounds included. If no
// entry qualifies, the starting values remain and *ymin is greater than *ymax, which callers can
// test.
void r8vec_range(int n, double x[], double xmin, double xmax, double y[], double* ymin,
                 double* ymax)
{
    *ymin = std::numeric_limits<double>::max();
    *ymax = -std::numeric_limits<double>::max();
    for (int i = 0; i < n; ++i) {
        if (xmin <= x[i] && x[i] <= xmax) {
            *ymin = y[i] < *ymin ? y[i] : *ymin;
            *ymax = *ymax < y[i] ? y[i] : *ymax;
        }
    }
}

// Widens an existing range instead of setting a new one, so *amin and *amax must be initialised
// before the first call. An empty vector leaves them unchanged.
void r8vec_range_2(int n, double a[], double* amin, double* amax)
{
    if (n < 1) {
        return;
    }
    double lo = 0.0;
    double hi = 0.0;
    minMax(n, a, lo, hi);
    *amax = *amax < hi ? hi : *amax;
    *amin = lo < *amin ? lo : *amin;
}

double* r8vec_standardize(int n, double x[])
{
    double* y = new double[n < 0 ? 0 : n];
    const double mean = r8vec_mean(n, x);
    const double sd = r8vec_std_sample(n, x);
    for (int i = 0; i < n; ++i) {
        // With no spread, as for a single entry, the scores are set to 0 rather than divided by
        // zero.
        y[i] = sd == 0.0 ? 0.0 : (x[i] - mean) / sd;
    }
    return y;
}

double* r8vec_scale_01(int n, double x[])
{
    double* y = new double[n < 0 ? 0 : n];
    if (n < 1) {
        return y;
    }
    double lo = 0.0;
    double hi = 0.0;
    minMax(n, x, lo, hi);
    for (int i = 0; i < n; ++i) {
        // A constant vector has no range to divide by, so its entries go to the middle of the
        // target interval.
        y[i] = 0.0 < hi - lo ? (x[i] - lo) / (hi - lo) : 0.5;
    }
    return y;
}

// The smallest entry maps to a and the largest to b: 2 4 6 onto 10..20 gives 10 15 20. With a > b
// the order is reversed.
double* r8vec_scale_ab(int n, double x[], double a, double b)
{
    double* y = new double[n < 0 ? 0 : n];
    if (n < 1) {
        return y;
    }
    double lo = 0.0;
    double hi = 0.0;
    minMax(n, x, lo, hi);
    for (int i = 0; i < n; ++i) {
        y[i] = 0.0 < hi - lo ? a + (b - a) * (x[i] - lo) / (hi - lo) : (a + b) / 2.0;
    }
    return y;
}

void r8vec_mm_to_01(int n, double a[])
{
    if (n < 1) {
        return;
    }
    double lo = 0.0;
    double hi = 0.0;
    // The limits are taken before the loop, because the loop overwrites the entries they come
    // from.
    minMax(n, a, lo, hi);
    for (int i = 0; i < n; ++i) {
        a[i] = lo == hi ? 0.5 : (a[i] - lo) / (hi - lo);
    }
}

double* r8vec_mm_to_cd(int n, double a[], double bmin, double bmax)
{
    double* b = new double[n < 0 ? 0 : n];
    if (n < 1) {
        return b;
    }
    double lo = 0.0;
    double hi = 0.0;
    minMax(n, a, lo, hi);
    for (int i = 0; i < n; ++i) {
        // Tested before the constant-input case, so that a target of zero width returns bmin
        // itself.
        if (bmin == bmax) {
            b[i] = bmin;
        } else if (lo == hi) {
            b[i] = (bmin + bmax) / 2.0;
        } else {
            b[i] = ((a[i] - lo) * bmax + (hi - a[i]) * bmin) / (hi - lo);
        }
    }
    return b;
}

// Rescales in place from the actual minimum and maximum of a, so the input need not span 0 to 1.
// The two limits may come in either order; the smallest entry gets the lower one.
void r8vec_01_to_ab(int n, double a[], double amax, double amin)
{
    if (n < 1) {
        return;
    }
    const double lo = amax < amin ? amax : amin;
    const double hi = amax < amin ? amin : amax;
    double dmin = 0.0;
    double dmax = 0.0;
    minMax(n, a, dmin, dmax);
    for (int i = 0; i < n; ++i) {
        if (lo == hi) {
            a[i] = lo;
        } else if (dmin == dmax) {
            a[i] = (lo + hi) / 2.0;
        } else {
            a[i] = ((dmax - a[i]) * lo + (a[i] - dmin) * hi) / (dmax - dmin);
        }
    }
}

// Returns histo_num + 2 counts: cell 0 for values below a_lo, and cell histo_num + 1 for values
// above a_hi, which a_hi itself shares.
int* r8vec_histogram(int n, double a[], double a_lo, double a_hi, int histo_num)
{
    if (histo_num < 2) {
        fatalHead("R8VEC_HISTOGRAM");
        std::cerr << "  HISTO_NUM = " << histo_num << " but it must be at least 2.\n";
        throw std::runtime_error("R8VEC_HISTOGRAM error");
    }
    int* histo = new int[histo_num + 2];
    for (int i = 0; i < histo_num + 2; ++i) {
        histo[i] = 0;
    }
    const double delta = (a_hi - a_lo) / (2.0 * histo_num);
    for (int i = 0; i < n; ++i) {
        const double v = a[i];
        if (v < a_lo) {
            histo[0] += 1;
        } else if (v <= a_hi) {
            // This amounts to 0.5 + histo_num * (v - a_lo) / (a_hi - a_lo), rounded. For 4 cells
            // over 0..8, delta is 1 and v = 3 gives (2 * 4 + 4) / 6 = 2, the cell from 2 up to 4.
            double cell = std::round(((v - delta - a_lo) * histo_num + (a_hi - delta - v))
                                     / (a_hi - 2.0 * delta - a_lo));
            // a_lo lands in cell 1 and a_hi in cell histo_num + 1; keep rounding inside.
            if (!(1.0 <= cell)) {
                // The negated test also catches NaN, which 0 / 0 yields when a_lo equals a_hi, so
                // such a value counts in cell 1.
                cell = 1.0;
            }
            if (histo_num + 1.0 < cell) {
                cell = histo_num + 1.0;
            }
            histo[static_cast<int>(cell)] += 1;
        } else if (a_hi < v) {
            histo[histo_num + 1] += 1;
        }
        // NaN entries count in no cell.
    }
    return histo;
}

// bin needs bin_num + 2 entries and bin_limit bin_num + 1. Bin j runs from bin_limit[j - 1] up to,
// but not including, bin_limit[j]; bin_max itself counts in the last, overflow cell.
void r8vec_bin(int n, double x[], int bin_num, double bin_min, double bin_max, int bin[],
               double bin_limit[])
{
    if (bin_max == bin_min) {
        fatalHead("R8VEC_BIN");
        std::cerr << "  BIN_MIN = BIN_MAX = " << bin_max << ".\n";
        throw std::runtime_error("R8VEC_BIN error");
    }
    if (bin_num < 1) {
        fatalHead("R8VEC_BIN");
        std::cerr << "  BIN_NUM = " << bin_num << " but it must be at least 1.\n";
        throw std::runtime_error("R8VEC_BIN error");
    }
    for (int i = 0; i < bin_num + 2; ++i) {
        bin[i] = 0;
    }
    for (int i = 0; i < n; ++i) {
        const double t = (x[i] - bin_min) / (bin_max - bin_min);
        if (t < 0.0) {
            bin[0] += 1;
        } else if (1.0 <= t) {
            bin[bin_num + 1] += 1;
        } else if (0.0 <= t) {
            // For x = 7 with 4 bins over 0..10, t is 0.7 and 4 * t truncates to 2, so the value
            // goes to bin 3, from 5 to 7.5.
            int j = 1 + static_cast<int>(bin_num * t);
            // A t just below 1 can round up to bin_num in the product, which would put an inside
            // value into the overflow cell.
            if (bin_num < j) {
                j = bin_num;
            }
            bin[j] += 1;
        }
        // NaN entries count in no cell.
    }
    for (int i = 0; i <= bin_num; ++i) {
        bin_limit[i] = (static_cast<double>(bin_num - i) * bin_min + static_cast<double>(i) * bin_max)
                       / bin_num;
    }
}

// Averages each entry with up to s neighbours on either side. Near the ends the window shrinks
// equally on both sides so that it stays centred: n = 5 and s = 2 give half-widths 0 1 2 1 0, and
// the end entries pass unchanged.
double* r8vec_smooth(int n, double x[], int s)
{
    double* z = new double[n < 0 ? 0 : n];
    for (int j = 0; j < n; ++j) {
        int w = s;
        w = j < w ? j : w;
        w = n - 1 - j < w ? n - 1 - j : w;
        w = w < 0 ? 0 : w;
        double sum = 0.0;
        for (int k = j - w; k <= j + w; ++k) {
            sum += x[k];
        }
        z[j] = sum / (2 * w + 1);
    }
    return z;
}

// Returns the full convolution of m + n - 1 entries: 1 2 with 3 4 gives 3 10 8.
double* r8vec_convolution(int m, double x[], int n, double y[])
{
    const int size = m + n - 1 < 0 ? 0 : m + n - 1;
    double* z = new double[size];
    for (int k = 0; k < size; ++k) {
        z[k] = 0.0;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            z[i + j] += x[j] * y[i];
        }
    }
    return z;
}

double* r8vec_convolution_circ(int n, double x[], double y[])
{
    double* z = new double[n < 0 ? 0 : n];
    for (int m = 0; m < n; ++m) {
        double sum = 0.0;
        for (int k = 0; k <= m; ++k) {
            sum += x[k] * y[m - k];
        }
        // Here m - k is negative, and adding n wraps the index round to the end of y. For 1 2 with
        // 3 4 the result is 11 10.
        for (int k = m + 1; k < n; ++k) {
            sum += x[k] * y[n + m - k];
        }
        z[m] = sum;
    }
    return z;
}

// Returns n + 1 weights for estimating the n-th derivative from samples 2h apart. They are
// binomial coefficients of alternating sign divided by (2h)^n: n = 2 and h = 0.5 give 1 -2 1.
double* r8vec_dif(int n, double h)
{
    if (n < 0) {
        fatalHead("R8VEC_DIF");
        std::cerr << "  Derivative order N = " << n << "\n";
        std::cerr << "  but N must be at least 0.\n";
        throw std::runtime_error("R8VEC_DIF error");
    }
    if (h <= 0.0) {
        fatalHead("R8VEC_DIF");
        std::cerr << "  The half sampling spacing is H = " << h << "\n";
        std::cerr << "  but H must be positive.\n";
        throw std::runtime_error("R8VEC_DIF error");
    }
    double* cof = new double[n + 1];
    for (int k = 0; k <= n; ++k) {
        cof[k] = 1.0;
        // Runs downward so that cof[j - 1] still belongs to the previous row. For k = 2 the row -1
        // 1 turns into 1 -2 1 once the sign of cof[0] is flipped.
        for (int j = k - 1; 1 <= j; --j) {
            cof[j] = cof[j - 1] - cof[j];
        }
        if (1 <= k) {
            cof[0] = -cof[0];
        }
    }
    const double scale = std::pow(2.0 * h, n);
    for (int k = 0; k <= n; ++k) {
        cof[k] = cof[k] / scale;
    }
    return cof;
}
