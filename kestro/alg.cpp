/*
 * Smooths bottom detections, models the seafloor from them and derives small estimates such as
 * roll and nadir depth, mostly in integers. seafloor_model_3 picks good beams, fits a line to each
 * of 16 segments and writes (model, deviation) pairs, the layout that
 * seafloor_points_deviation_filter reads and overwrites in place. The model's working arrays are
 * shared by its calls and the filter's accumulators carry over from ping to ping, so neither
 * function may run in two threads at once, and filter calls must follow ping order.
 */
#include "kestro/alg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kestro/cmath.h"
#include "kestro/sonar_config.h"

namespace {
constexpr int NB = 512;

// Deviation filter accumulators, kept from ping to ping.
uint32_t dev_model_acc[NB];
uint32_t dev_dev_acc[NB];
struct ExpandAtStart {
    ExpandAtStart() { seafloor_points_deviation_filter_expand(); }
} expand_at_start;

// Working arrays of the seafloor model (recomputed on every call).
uint8_t sm_good[NB];
int sm_prev[NB], sm_next[NB];
uint8_t sm_leap[NB];
int sm_up[NB], sm_down[NB];
int32_t sm_depth[NB], sm_model[NB], sm_dev[NB];

inline int64_t tdiv(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }  // C++ division truncates

// Links b to the nearest good beam strictly below and above it, or -1. With good beams 3 and 7,
// prev[7] is 3, prev[3] is -1 and next[5] is 7.
void link_good(const uint8_t* good, int* prev, int* next, int n) {
    int last = -1;
    for (int b = 0; b < n; ++b) {
        prev[b] = last;
        if (good[b]) last = b;
    }
    last = -1;
    for (int b = n - 1; b >= 0; --b) {
        next[b] = last;
        if (good[b]) last = b;
    }
}

// Line fit of step 7: slope in 1/64 units per x, intercept; products in 64 bits.
void fit_line(const int32_t* x, const int32_t* y, int n, int32_t* slope, int32_t* intercept) {
    if (n <= 0) {
        *slope = 0;
        *intercept = 0;
        return;
    }
    if (n == 1) {
        *slope = 0;
        *intercept = y[0];
        return;
    }
    int64_t sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sxx += int64_t(x[i]) * x[i];
        sy += y[i];
        sxy += int64_t(x[i]) * y[i];
    }
    // Least squares from the sums. Points (0, 0), (16, 8) and (32, 16) give det 1536 and num 3072,
    // so the slope is 3072 / 96 = 32, one half in 1/64 units.
    const int64_t det = n * sxx - sx * sx;
    const int64_t num = ((n * sxy - sx * sy) / 16) * 64;
    const int64_t d16 = det / 16;
    *slope = int32_t(d16 == 0 ? num : num / d16);
    int64_t d256 = det / 256;
    if (d256 == 0) d256 = 1;
    *intercept = int32_t(((sxx * sy - sxy * sx) / 256) / d256);
}

inline int32_t line_at(int32_t a, int32_t m, int32_t x) { return a + int32_t(tdiv(int64_t(m) * x, 64)); }
}  // namespace

uint32_t qfilt_u16(const uint16_t* in, uint16_t* out, int n, int k) {
    if (!in || !out || n <= 0) return 0;
    for (int i = 0; i < n; ++i) out[i] = 0;
    uint32_t f = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        const int j = n - 1 - i;
        // The forward output is taken before in[i] is added, the backward one after in[j] is
        // added, so a sample counts once in its own result. Each accumulator settles near 2^k
        // times the input; shifting by k + 1 makes each pass supply half.
        f = f - (f >> k);
        b = b + in[j] - (b >> k);
        out[i] = uint16_t(out[i] + (f >> (k + 1)));
        out[j] = uint16_t(out[j] + (b >> (k + 1)));
        f = f + in[i];
    }
    return f;
}

uint32_t qfilt_u16_2(const uint16_t* in, uint16_t* out, int n, int k) {
    if (!in || !out || n < 16) return 0;
    uint32_t c = 0, d = 0;
    for (int i = 0; i < 16; ++i) {
        c += in[2 * i];
        d += in[2 * (n - 1 - i)];
    }
    for (int i = 0; i < n; ++i) out[i] = 0;
    // Starts each pass near its settled level, 2^k times the mean at that end, so the ends do not
    // ramp up from zero.
    uint32_t f = (c << k) / 16 + c / 16;
    uint32_t b = d / 16 + (d << k) / 16;
    for (int i = 0; i < n; ++i) {
        const int j = n - 1 - i;
        f = f - (f >> k);
        b = b + in[2 * j] - (b >> k);
        out[i] = uint16_t(out[i] + (f >> (k + 1)));
        out[j] = uint16_t(out[j] + (b >> (k + 1)));
        f = f + in[2 * i];
    }
    return f;
}

int16_t coarse_arctan(int16_t x) {
    const int32_t q = x / 1024;
    return int16_t(int32_t(x) - q * q * q);
}

// Divides the difference between the beams h to either side by the range at the beam, scaled by K.
// The h beams at each end lack a full window and copy the nearest estimate.
void aoi_estimator(const uint16_t* in, int16_t* out, int n, int span, float step, int offset) {
    if (!in || !out || n <= 0) return;
    const int s = span % 256;
    const int h = s / 2;
    if (n < 2 * h + 1) return;
    const double sn = std::sin(double(s) * double(step));
    const int64_t K = sn == 0.0 ? 0 : int64_t(162.97466172610083 / sn);
    for (int b = h; b <= n - h - 1; ++b) {
        const int64_t d = int64_t(in[b + h]) - int64_t(in[b - h]);
        const int64_t r = (int64_t(in[b]) - offset) / 32;
        const int16_t v = r == 0 ? 0 : int16_t(d * K / r);  // no estimate without a range
        out[b] = coarse_arctan(v);
    }
    for (int b = 0; b < h; ++b) out[b] = out[h];
    for (int b = n - h; b < n; ++b) out[b] = out[n - h - 1];
}

int seafloor_model_3(uint16_t* det, uint16_t* out, int leap_tolerance, int min_run, int min_amplitude,
                     int min_strength) {
    if (!det || !out) return 0;
    const uint16_t* amp = det + 1024;
    // 1. Scale.
    const int L = int(ceil_log2(det[2 * 256]));
    // The centre beam sets a power-of-two scale that keeps precision when sample numbers are
    // small: L of 10 gives shift 3, a factor of 8. Shift -1 means halving; step 13 undoes the same
    // factor.
    int shift = 13 - L;
    if (shift > 6) shift = 6;
    if (shift < 0) shift = -1;
    // 2. Good beams and depths.
    for (int b = 0; b < NB; ++b) {
        const int s = det[2 * b];
        sm_good[b] = det[2 * b + 1] >= min_strength && amp[b] >= min_amplitude && s > 8;
        const int64_t v = shift >= 0 ? (int64_t(s) << shift) : (int64_t(s) >> 1);
        sm_depth[b] = int32_t(v * sonar_config_cos_aoi[b] / 65536);
    }
    // 3.
    sm_good[0] = sm_good[1] = sm_good[510] = sm_good[511] = 0;
    link_good(sm_good, sm_prev, sm_next, NB);
    // 4. Leaps.
    for (int b = 0; b < NB; ++b) sm_leap[b] = 0;
    for (int b = 1; b < NB; ++b) {
        if (!sm_good[b]) continue;
        const int p = sm_prev[b], q = sm_next[b];
        if (p > 0 && q > 0) {
            // e is the depth on the straight line between the good neighbours. With e 1000 and
            // tolerance 64 the allowance is 64000 / 1024 = 62, so a difference of 63 is a leap.
            const int64_t e = sm_depth[p] + tdiv(int64_t(sm_depth[q] - sm_depth[p]) * (b - p), q - p);
            sm_leap[b] = tdiv(e * leap_tolerance, 1024) < std::llabs(sm_depth[b] - e) ? 1 : 0;
        } else {
            // The first and last good beams lack a neighbour; as leaps, they are dropped in step 5
            // unless min_run is negative.
            sm_leap[b] = 1;
        }
    }
    // 5. Runs (counts held in 8 bits; they saturate at 255).
    for (int b = 0; b < NB; ++b) {
        // A run ends at a leap, while beams that are not good have sm_leap 0 and lengthen it.
        // Since counts stop at 255, a min_run of 255 or more leaves no good beam.
        const int before = b == 0 ? 0 : sm_up[b - 1];
        sm_up[b] = sm_leap[b] ? 0 : (before < 255 ? before + 1 : 255);
    }
    for (int b = NB - 1; b >= 0; --b) {
        const int before = b == NB - 1 ? 0 : sm_down[b + 1];
        sm_down[b] = sm_leap[b] ? 0 : (before < 255 ? before + 1 : 255);
    }
    for (int b = 0; b < NB; ++b)
        if (sm_good[b] && !((sm_up[b] > sm_down[b] ? sm_up[b] : sm_down[b]) > min_run)) sm_good[b] = 0;
    link_good(sm_good, sm_prev, sm_next, NB);
    // 6-7. Segment lines.
    int32_t a[16], m[16], C[16], X[16];
    for (int s = 0; s < 16; ++s) {
        const int c = 16 + 32 * s;
        X[s] = c - 256;
        int32_t px[32], py[32];
        int cnt = 0;
        int left = sm_prev[c], right = sm_next[c];
        bool from_left = true;
        // Follows the links outwards from the segment centre, left and right in turn; when one
        // side runs out, the other fills up. The points may therefore come from beyond the
        // segment.
        while (cnt < 32 && (left >= 1 || right >= 1)) {
            if ((from_left && left >= 1) || right < 1) {
                px[cnt] = left - 256;
                py[cnt] = sm_depth[left];
                ++cnt;
                left = sm_prev[left];
            } else {
                px[cnt] = right - 256;
                py[cnt] = sm_depth[right];
                ++cnt;
                right = sm_next[right];
            }
            from_left = !from_left;
        }
        if (cnt == 0) {
            C[s] = -256;
            m[s] = 0;
            a[s] = sm_depth[c];
            continue;
        }
        int64_t sumx = 0;
        for (int i = 0; i < cnt; ++i) sumx += px[i];
        C[s] = int32_t(sumx / cnt);
        fit_line(px, py, cnt, &m[s], &a[s]);
    }
    // 8. Slope model over the swath.
    int32_t g_slope = 0, g_int = 0;
    fit_line(C, m, 16, &g_slope, &g_int);
    // 9. Slope limits.
    for (int s = 0; s < 16; ++s) {
        const int32_t p = g_int + int32_t(tdiv(int64_t(g_slope) * X[s], 64));
        const int32_t old = m[s];
        // If the points centre more than 16 beams from the segment's middle, the slope p predicted
        // from the whole swath replaces the fitted one. Otherwise the slope is held within half of
        // p: for p 40, from 20 to 60.
        if (std::abs(C[s] - X[s]) > 16) {
            m[s] = p;
        } else {
            const int32_t h = std::abs(p) / 2;
            if (m[s] < p - h) m[s] = p - h;
            if (m[s] > p + h) m[s] = p + h;
        }
        // Moves the intercept so that the line keeps its value at X[s], apart from truncation,
        // when its slope changes.
        if (m[s] != old) a[s] += int32_t(tdiv(int64_t(X[s]) * (old - m[s]), 64));
    }
    // 10-11. Model depth and deviation (both on the doubled scale).
    for (int b = 0; b < NB; ++b) {
        const int32_t x = b - 256;
        const int s = b / 32, r = (b % 32) - 16;
        int64_t v;
        if (b < 16)
            v = line_at(a[0], m[0], x);
        else if (b >= 496)
            v = line_at(a[15], m[15], x);
        else if (r < 0)
            v = tdiv(int64_t(line_at(a[s], m[s], x)) * (32 + r) - int64_t(line_at(a[s - 1], m[s - 1], x)) * r, 32);
        else
            v = tdiv(int64_t(line_at(a[s], m[s], x)) * (32 - r) + int64_t(line_at(a[s + 1], m[s + 1], x)) * r, 32);
        v *= 2;
        if (v < 320) v = 320;
        if (v > 32767) v = 32767;
        sm_model[b] = int32_t(v);
        sm_dev[b] = std::abs(sm_model[b] - 2 * sm_depth[b]);
    }
    // 12. Not-good beams lose their sample number.
    int good = 0;
    for (int b = 0; b < NB; ++b) {
        if (sm_good[b])
            ++good;
        else
            det[2 * b] = 0;
    }
    // 13. Output in samples.
    const int64_t div = shift >= 0 ? (int64_t(1) << (8 + shift)) : 128;
    for (int b = 0; b < NB; ++b) {
        // sm_model already holds twice the scaled depth. For shift 3 the divisor is 2048: 8 for
        // the scale, 256 for the table factor.
        out[2 * b] = uint16_t(int64_t(sm_model[b]) * sonar_config_256_div_cos_aoi[b] / div);
        out[2 * b + 1] = uint16_t(int64_t(sm_dev[b]) * sonar_config_256_div_cos_aoi[b] / div);
    }
    return good;
}

void seafloor_points_deviation_filter_expand() {
    for (int b = 0; b < NB; ++b) {
        dev_model_acc[b] = 4096;
        dev_dev_acc[b] = 8192;
    }
}

void seafloor_points_deviation_filter(uint16_t* out, int deviation_weight, int base_dev, int depth_weight,
                                      int slope_weight, int change_weight, int f, int k) {
    if (!out) return;
    uint16_t h[NB];
    // The loop overwrites out beam by beam, but the slope g needs the incoming model values of
    // beams already passed.
    for (int b = 0; b < NB; ++b) h[b] = out[2 * b];
    for (int b = 0; b < NB; ++b) {
        const int32_t v = out[2 * b + 1];
        uint32_t& M = dev_model_acc[b];
        uint32_t& D = dev_dev_acc[b];
        const int32_t mf = uint16_t(M >> k);
        const int32_t mv = v < (mf >> 3) ? v : (mf >> 3);
        const int32_t base = base_dev + ((depth_weight * mf) >> 7) + ((deviation_weight * mv) >> 7);
        int32_t g;
        if (b <= 4)
            g = (int32_t(h[b + 8]) - int32_t(h[0])) / 8;
        else if (b >= 508)
            g = (int32_t(h[511]) - int32_t(h[503])) / 8;
        else
            g = (int32_t(h[b + 4]) - int32_t(h[b - 4])) / 8;
        // Limits how far one ping can raise the model. With mf 1000 the cap is 2000; for k 3 an
        // accumulator of 8000 then reaches at most 9000, a filtered model of 1125.
        const int32_t cap = mf + mf / 2 + 500;
        const int32_t hh = h[b] < cap ? h[b] : cap;
        M = uint32_t(int64_t(M) + hh - mf);
        int32_t c = std::abs(int32_t(h[b]) - mf);
        const int32_t lim = int32_t(M >> (k + 3));
        if (c > lim) c = lim;
        const uint16_t u = uint16_t(base + ((change_weight * c) >> 7) + slope_weight * std::abs(g));
        D = D - (D >> f) + u;
        out[2 * b] = uint16_t(M >> k);
        out[2 * b + 1] = uint16_t(D >> f);
    }
}

uint16_t calc_max_bathy_sample_number(const uint16_t* det) {
    uint16_t m = 0;
    if (!det) return 0;
    for (int b = 0; b < NB; ++b)
        if (det[2 * b] > m) m = det[2 * b];
    return m;
}

void val_to_seafloor(const int16_t* values, uint16_t* out, int offset) {
    if (!values || !out) return;
    for (int b = 0; b < NB; ++b) {
        // Values of -16384, 0 and 16384 give t of 520, 1040 and 1560.
        const int64_t t = int64_t(values[b]) * 520 / 16384 + 1040;
        out[b] = uint16_t(offset + sonar_config_256_div_cos_aoi[b] * t / 256);
    }
}

void put_u16(const uint16_t* src, uint16_t* dst, int count, int src_step, int dst_step) {
    if (!src || !dst) return;
    for (int i = 0; i < count; ++i) dst[i * dst_step] = src[i * src_step];
}

int32_t lin_fit(const int32_t* x, const int32_t* y, int n, int32_t* slope, int32_t* intercept) {
    int32_t s = 0, i = 0;
    if (x && y) fit_line(x, y, n, &s, &i);
    if (slope) *slope = s;
    if (intercept) *intercept = i;
    return i;
}

// Fits y = c0 + c1 * d / 64 + c2 * d * d / 8192, where d is x - xmean, to at most the first 8
// points.
void quad_fit(const int32_t* x, const int32_t* y, int n, int32_t* c0, int32_t* c1, int32_t* c2, int32_t* xmean) {
    int64_t a0 = 0, a1 = 0, a2 = 0, mean = 0;
    if (n > 8) n = 8;
    if (x && y && n > 0) {
        int64_t xs[8];
        for (int i = 0; i < n; ++i) mean += x[i];
        mean /= n;
        int64_t s2 = 0, s4 = 0;
        for (int i = 0; i < n; ++i) {
            xs[i] = x[i] - mean;
            s2 += xs[i] * xs[i];
            const int64_t q = xs[i] * xs[i] / 4;
            s4 += q * q;
        }
        s4 /= 32;
        // Reciprocals scaled by 2^31 replace divisions in the rounds. Equal x values make s2 and
        // r1 0, so the slope stays 0; the extra 32 for larger sums is divided out after the shift.
        const int64_t r0 = 2147483647 / n;
        const bool small2 = s2 <= 32, small4 = s4 <= 32;
        const int64_t r1 = s2 == 0 ? 0 : (small2 ? 2147483647 / s2 : (2147483647 / s2) * 32);
        const int64_t r2 = s4 == 0 ? 0 : (small4 ? 2147483647 / s4 : (2147483647 / s4) * 32);
        // Each round corrects the coefficients from the current residuals as if they were
        // independent. The constant and quadratic terms affect each other, so later rounds refine
        // what earlier ones leave.
        for (int round = 0; round < 6; ++round) {
            int64_t e0 = 0, e1 = 0, e2 = 0;
            for (int i = 0; i < n; ++i) {
                const int64_t fit = a0 + a1 * xs[i] / 64 + a2 * xs[i] * xs[i] / 8192;
                const int64_t res = y[i] - fit;
                e0 += res;
                e1 += res * xs[i];
                e2 += res * (xs[i] * xs[i] / 4);
            }
            a0 += (e0 * r0) >> 31;
            int64_t u1 = ((e1 * 64) * r1) >> 31;
            int64_t u2 = ((e2 * 2048 / 32) * r2) >> 31;
            if (!small2) u1 /= 32;
            if (!small4) u2 /= 32;
            a1 += u1;
            a2 += u2;
        }
    }
    if (c0) *c0 = int32_t(a0);
    if (c1) *c1 = int32_t(a1);
    if (c2) *c2 = int32_t(a2);
    if (xmean) *xmean = int32_t(mean);
}

float roll_est(const uint16_t* det) {
    if (!det) return 0.0f;
    int64_t ys[NB], zs[NB];
    int n = 0;
    int64_t sy = 0, sz = 0;
    for (int b = 0; b < NB; ++b) {
        if (det[2 * b + 1] == 0) continue;
        ys[n] = int64_t(det[2 * b]) * sonar_config_cos_teta[b] / 32768;
        zs[n] = int64_t(det[2 * b]) * sonar_config_sin_teta[b] / 32768;
        sy += ys[n];
        sz += zs[n];
        ++n;
    }
    if (n == 0) return 0.0f;
    const int64_t my = sy / n, mz = sz / n;
    int64_t acc = 0;
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t dz = zs[i] - mz;
        if (dz == 0) continue;  // no slope from this beam
        acc += (ys[i] - my) * 256 / dz;
        ++used;
    }
    if (used == 0) return 0.0f;
    double s = double(acc / used) / 256.0;
    if (s >= 1.0 || s <= -1.0) return s > 0 ? float(M_PI / 2) : float(-M_PI / 2);
    // This equals the arcsine of s, in radians: 0.5 gives about 0.524. The test above keeps the
    // root from being zero or undefined.
    return float(std::atan(s / std::sqrt(1.0 - s * s)));
}

// Averages the sample numbers of flagged records near the middle of the packet. A mean of 2000
// with sv 1500 and sr 30000 gives 2000 * 1500 / 60000 = 50; with no usable records, or a result
// outside 0 to 1000, it returns 1.
float calc_nadir_depth(const uint8_t* p) {
    if (!p) return 1.0f;
    uint32_t n;
    float sv, sr;
    memcpy(&sv, p + 24, 4);
    memcpy(&sr, p + 28, 4);
    memcpy(&n, p + 32, 4);
    if (n == 0 || n > 2048) return 1.0f;
    const uint32_t c = n / 2;
    double sum = 0;
    int count = 0;
    auto take = [&](uint32_t r) {
        if (r >= n) return;
        const uint8_t* rec = p + 112 + 20 * size_t(r);
        uint16_t flags;
        memcpy(&flags, rec + 16, 2);
        if ((flags & 3) == 3) {
            uint32_t s;
            memcpy(&s, rec, 4);
            sum += s;
            ++count;
        }
    };
    for (uint32_t i = 0; i < c && count <= 8; ++i) {
        take(c - i);
        take(c + i);
    }
    if (count == 0 || sr == 0.0f) return 1.0f;
    const double d = sum * sv / (double(sr) * 2.0 * count);
    if (!(d > 0.0 && d < 1000.0)) return 1.0f;
    return float(d);
}

void signal_stats_tp7(const int16_t* rows, int count, float* out) {
    if (!out) return;
    for (int col = 0; col < 128; ++col) {
        if (!rows || count < 1) {
            out[col] = 0;
            out[128 + col] = 0;
            continue;
        }
        double s = 0;
        for (int r = 0; r < count; ++r) s += rows[size_t(r) * 512 + col];
        const double mean = s / count;
        // The deviation is taken about the mean cut to an integer: 1 and 2 give mean 1.5 and
        // deviation sqrt(1 / 2), about 0.71.
        const int16_t mi = int16_t(mean);
        double v = 0;
        for (int r = 0; r < count; ++r) {
            const double d = double(rows[size_t(r) * 512 + col]) - mi;
            v += d * d;
        }
        out[col] = float(mean);
        out[128 + col] = float(std::sqrt(v / count));
    }
}

void smoothing_filter(uint16_t* e, int kind) {
    if (!e || (kind != 1 && kind != 2)) return;
    int32_t a[NB];
    for (int i = 0; i < NB; ++i) a[i] = e[2 * i];
    for (int i = 1; i < NB - 1; ++i) {
        int32_t v = a[i];
        if (kind == 1) {
            if (!((a[i - 1] != a[i] && a[i] < a[i + 1]) || std::abs(a[i + 1] - a[i - 1]) >= 100))
                v = a[i - 1] / 2 + a[i] / 2;
        } else {
            // A neighbour takes part when it differs by less than 100, which preserves steep
            // edges: 1000, 1010, 1200 gives 500 + 505 = 1005.
            const bool d1 = std::abs(a[i] - a[i - 1]) < 100, d2 = std::abs(a[i + 1] - a[i]) < 100;
            if (d1 && d2)
                v = a[i - 1] / 4 + a[i] / 2 + a[i + 1] / 4;
            else if (d1)
                v = a[i - 1] / 2 + a[i] / 2;
            else if (d2)
                v = a[i] / 2 + a[i + 1] / 2;
        }
        e[2 * i] = uint16_t(v);
    }
}

// Negating in 64 bits covers the most negative input, which becomes 2147483648 and fits uint32_t.
uint32_t ceil_log2_abs(int32_t a) { return ceil_log2(uint32_t(a < 0 ? -int64_t(a) : int64_t(a))); }
