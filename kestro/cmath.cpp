/*
 * Integer and float helpers that mostly stand alone, apart from three lookup tables that
 * init_cmath fills. lut_256_div_x and get_crc32 read such tables, so init_cmath, or
 * gen_crc32_table for the CRC alone, has to run first. median works on a copy, because quickselect
 * reorders the array it is given.
 */
#include "kestro/cmath.h"

#include <cmath>
#include <cstring>

uint8_t reproc_256_lut[256];
uint32_t crc32_table[256];
uint32_t int16max_div_by[256];

void gen_crc32_table() {
    if (crc32_table[0] != 0) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        crc32_table[i] = c;
    }
}

void init_cmath() {
    // 256 / 1 does not fit a byte and 256 / 0 does not exist, so both entries hold 255. Later
    // quotients are cut, as in 256 / 3 = 85.
    reproc_256_lut[0] = 255;
    reproc_256_lut[1] = 255;
    for (int a = 2; a < 256; ++a) reproc_256_lut[a] = uint8_t(256 / a);
    gen_crc32_table();
    int16max_div_by[0] = 0;
    for (int i = 1; i < 256; ++i) int16max_div_by[i] = uint32_t(32768 / i);
}

uint8_t lut_256_div_x(uint32_t x) { return reproc_256_lut[x & 0xff]; }

uint32_t ceil_log2(uint32_t x) {
    uint32_t n = 0;
    // Counts the significant bits, so 7 gives 3, 8 gives 4 and 0 gives 0.
    while (x) {
        ++n;
        x >>= 1;
    }
    return n;
}

uint32_t upper_power_of_two(uint32_t x) {
    if (x == 0) return 0;
    // The decrement keeps exact powers: 8 becomes 7 and returns 8, while 9 becomes 8, fills to 15
    // and returns 16. Above 2^31 the sum wraps to 0.
    --x;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

uint32_t int_sqrt32(uint32_t x) {
    uint32_t res = 0;
    // Starts at the largest power of four not above x and settles one result bit per round. For 10
    // the bits 4 and 1 are both taken, giving 3, the root rounded down.
    uint32_t bit = 1u << 30;
    while (bit > x) bit >>= 2;
    while (bit) {
        if (x >= res + bit) {
            x -= res + bit;
            res = (res >> 1) + bit;
        } else {
            res >>= 1;
        }
        bit >>= 2;
    }
    return res;
}

uint16_t int_sqrt16(uint16_t x16) {
    uint32_t x = x16, res = 0, bit = 1u << 14;
    while (bit > x) bit >>= 2;
    while (bit) {
        if (x >= res + bit) {
            x -= res + bit;
            res = (res >> 1) + bit;
        } else {
            res >>= 1;
        }
        bit >>= 2;
    }
    return uint16_t(res);
}

int16_t fatan2(int16_t y, int16_t x) {
    // The factor is 32768 / pi, so a quarter turn is 16384. Half a turn would be 32768 and is held
    // at 32767 below.
    const long double v = atan2l((long double)y, (long double)x) * 10430.378350470453L;
    long r = (long)floorl(fabsl(v) + 0.5L);
    if (v < 0) r = -r;
    if (r > 32767) r = 32767;
    if (r < -32768) r = -32768;
    return int16_t(r);
}

float Q_sqrt(float x) { return float(sqrtl((long double)x)); }
float Q_rsqrt(float x) { return float(1.0L / sqrtl((long double)x)); }
float Q_sin(float x) { return float(sinl((long double)x)); }
float Q_cos(float x) { return float(cosl((long double)x)); }
float Q_tan(float x) { return float(tanl((long double)x)); }

static float recip_guarded(long double v) {
    // Near a zero of the function the result is held at 10000 with its sign, which also avoids a
    // division by zero.
    if (v >= 0 && v < 0.0001L) return 10000.0f;
    if (v < 0 && v > -0.0001L) return -10000.0f;
    return float(1.0L / v);
}
float Q_rsin(float x) { return recip_guarded(sinl((long double)x)); }
float Q_rcos(float x) { return recip_guarded(cosl((long double)x)); }
float Q_rtan(float x) { return recip_guarded(tanl((long double)x)); }

float triangle(float x) {
    // Period 2 pi and even in x: 0 at 0, -1 at a quarter period, 1 at three quarters.
    const double a = fabs(double(x)) / (2.0 * M_PI);
    const double t = a - floor(a);
    if (t < 0.25) return float(-4.0 * t);
    if (t < 0.75) return float(4.0 * t - 2.0);
    return float(4.0 - 4.0 * t);
}

float triangle2(float x) {
    const float w = triangle(x);
    return w * fabsf(w);
}

float kestro_log2f(float x) { return log2f(x); }

float quickselect(float* a, int n, int k) {
    if (!a || n <= 0) return 0.0f;
    if (k < 0) k = 0;
    if (k >= n) k = n - 1;
    auto swap = [a](int i, int j) {
        const float t = a[i];
        a[i] = a[j];
        a[j] = t;
    };
    int l = 0, ir = n - 1;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && a[ir] < a[l]) swap(l, ir);
            return a[k];
        }
        const int mid = (l + ir) >> 1;
        swap(mid, l + 1);
        // The three exchanges leave a[l] <= a[l + 1] <= a[ir]; these ends stop the two inner
        // scans, which have no bounds check.
        if (a[l] > a[ir]) swap(l, ir);
        if (a[l + 1] > a[ir]) swap(l + 1, ir);
        if (a[l] > a[l + 1]) swap(l, l + 1);
        int i = l + 1, j = ir;
        const float pivot = a[l + 1];
        for (;;) {
            do ++i;
            while (a[i] < pivot);
            do --j;
            while (a[j] > pivot);
            if (j < i) break;
            swap(i, j);
        }
        a[l + 1] = a[j];
        a[j] = pivot;
        if (j >= k) ir = j - 1;
        if (j <= k) l = i;
    }
}

float median(const float* values, int n) {
    if (!values || n <= 0) return 0.0f;
    float copy[32];
    // Only the first 32 values count. An even count gives the upper middle one: 1, 2, 3, 4 yields
    // 3.
    const int m = n < 32 ? n : 32;
    memcpy(copy, values, sizeof(float) * size_t(m));
    return quickselect(copy, m, m / 2);
}

uint32_t get_crc32(const void* data, uint32_t length, uint32_t crc) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Inverting on entry and exit lets a result be passed back as crc to continue with the next
    // block; 0 starts a new one.
    uint32_t r = ~crc;
    for (uint32_t i = 0; i < length; ++i) r = crc32_table[(r ^ p[i]) & 0xff] ^ (r >> 8);
    return ~r;
}

uint32_t str_crc(const char* text) {
    uint32_t crc = 0;
    if (!text) return 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p) {
        const uint32_t a = (*p ^ (crc >> 8)) & 0xff;
        const uint32_t b = a ^ (a >> 4);
        crc = ((crc << 8) | b) ^ (b << 12) ^ (b << 5);
    }
    return crc;
}
