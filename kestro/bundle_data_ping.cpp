// Builders of the ping packets: bathymetry (plain, resampled, multi-detection, from sidescan,
// merge, quality and uncertainty passes), water column, snippets and sidescan.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kestro/bundle_data.h"
#include "kestro/cmath.h"
#include "kestro/convenience.h"
#include "kestro/ppi_data.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

void w16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
void w32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void wi32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
void wf(uint8_t* p, float v) { memcpy(p, &v, 4); }
void wd(uint8_t* p, double v) { memcpy(p, &v, 8); }
uint32_t r32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
uint16_t r16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

// Intensity table of the multi-detection builder: 128 (sample, intensity) pairs, kept between calls.
uint16_t intensity_table[128][2];

float limit_pi(double a) {
    if (a > kPi) a = kPi;
    if (a < -kPi) a = -kPi;
    return float(a);
}

// Gain of the data path from the gain record and the snapshot's scale exponents.
double path_gain(const uint16_t* regs) {
    const sonar_config_gain_t& g = sonar_config_gain;
    int bf, mf;
    if (regs) {
        bf = ((regs[BF_CTRL_ADDR] >> 4) & 0x1f) - 8;
        mf = (int16_t(regs[MFIR_SCALE_ADDR]) % 32) - 8;
    } else {
        bf = g.bf_scale_offset;
        mf = g.mf_scale_offset;
    }
    return double(g.tx_gain) * g.bf_gain_value * std::ldexp(1.0, bf) * g.bp_gain_value * g.mf_gain_value *
           std::ldexp(1.0, mf) * std::ldexp(1.0, -15);
}

double inverse_gain(const uint16_t* regs) {
    const double g = path_gain(regs);
    return g > 0.0 && std::isfinite(g) ? 1.0 / g : 0.0;
}

float vga_at(int64_t s) {
    if (s < 0) s = 0;
    if (s > 4095) s = 4095;
    return applied_vga_compensation_table[s];
}

// Header and payload header of a bathymetry packet with n records.
void bathy_header(uint8_t* p, float rate, uint32_t n, uint32_t ping, const uint16_t* regs) {
    const sonar_config_t& a = sonar_config_fpga_applied;
    memset(p + 24, 0, BATHY_PACKET_HEADER_SIZE - 24);
    bundle_packet_header(p, sonar_protocol::PACKET_BATHY, BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * n, 1);
    const float sv = get_sound_velocity();
    wf(p + 24, sv);
    wf(p + 28, rate);
    w32(p + 32, n);
    w32(p + 36, ping);
    wd(p + 40, ping_time_from_snapshot(regs));
    wf(p + 56, a.ping_rate);
    w16(p + 68, a.tx_beam_number);
    const uint16_t slope = regs ? regs[VEXA_STEER_SLOPE] : 0;
    w16(p + 70, vexa_slope_to_nr(slope));
    wf(p + 72, vexa_slope_to_dir(slope, sv));
    wf(p + 76, 1.0f);
    wf(p + 80, a.tx_freq);
    wf(p + 84, a.tx_bw);
    wf(p + 88, a.tx_len_applied);
    wf(p + 92, get_unfiltered_sound_velocity());
}

int32_t transmit_offset(const uint16_t* regs, float rate) {
    return int32_t(-(double(calc_tx_delay(regs)) + proc_delay(17)) * rate);
}

int32_t gate_scale(float rate) {
    const float sr = sonar_config_fpga_applied.sample_rate > 0 ? sonar_config_fpga_applied.sample_rate : 78125.0f;
    return int32_t(double(rate) * 256.0 / sr);
}

// Gate of one beam in the packet's samples; false when unusable.
bool beam_gate(const uint16_t* gates, int b, int32_t D, int32_t m, int64_t* lower, int64_t* upper) {
    if (!gates) {
        *lower = 1;
        *upper = 65535;
        return true;
    }
    const uint16_t gl = gates[2 * b], gu = gates[2 * b + 1];
    if (gu < 2) return false;
    const int64_t lo = int64_t(uint16_t(D + gl)) * m / 256 + 5;
    const int64_t hi = (int64_t(uint16_t(gu + D - 1)) * m / 256) * 123 / 128 - 50;
    *lower = lo;
    *upper = hi;
    return uint16_t(lo) < uint16_t(hi);
}

void put_record(uint8_t* rec, int64_t s, float angle, float intensity, uint16_t flags, uint8_t qflags,
                uint8_t quality) {
    w32(rec, uint32_t(s < 1 ? 1 : (s > 0xffffffffLL ? 0xffffffffLL : s)));
    wf(rec + 4, angle);
    wf(rec + 8, 0.0f);
    wf(rec + 12, intensity);
    w16(rec + 16, flags);
    rec[18] = qflags;
    rec[19] = quality;
}

uint8_t quality_of(uint16_t strength, const uint16_t* reference, int b) {
    if (reference) return uint8_t(int_sqrt16(uint16_t(strength / ((reference[2 * b + 1] >> 4) + 1))));
    return uint8_t(int_sqrt16(uint16_t(strength >> 1)));
}

float beam_correction(int b, int64_t s, uint16_t nr, bool with_corr0) {
    double a = with_corr0 ? applied_sonar_config_teta_corr0[b] : 0.0;
    a += s > 30 ? double(applied_sonar_config_teta_corr1[b]) / double(s)
                : double(applied_sonar_config_teta_corr1[b]) * 0.033333335;
    a += sonar_config_teta_corr_vexa[b][nr % 32] + sonar_config_teta_by_beam_corr_calib[b];
    return float(a);
}

// Angle-order check of the plain and resampling builders.
struct AngleOrder {
    bool ascending;
    float cmp;
    AngleOrder() : ascending(applied_sonar_config_teta[511] > applied_sonar_config_teta[0]) {
        cmp = ascending ? -10.0f : 10.0f;
    }
    // Returns false when the angle breaks the order; the record then takes the comparison value.
    bool check(float angle, float* stored) {
        const bool ok = (angle > cmp) == ascending;
        *stored = ok ? angle : cmp;
        cmp = angle;
        return ok;
    }
};

// A record whose sample lies outside its beam's gate or whose angle breaks the order is marked
// (flags 4, quality 0); the order moves on either way.
void check_record(AngleOrder& order, bool in_gate, float angle, float* stored, uint16_t* flags, uint8_t* q) {
    const bool ordered = order.check(angle, stored);
    if (!in_gate || !ordered) {
        *flags = 4;
        *q = 0;
    }
}

const sonar_config_t& applied() { return sonar_config_fpga_applied; }
}  // namespace

double ping_time_from_snapshot(const uint16_t* regs) {
    int src = applied().time_source;
    if (time_status(regs, src) != 0) src = 9;
    return tx_fpgaregs_to_gm(regs, src) + calc_tx_delay(regs);
}

double send_time_now() {
    int src = applied().time_source;
    if (time_status(nullptr, src) != 0) src = 9;
    return snap_irigbregs_to_gm(nullptr, src);
}

void put_packet_time(uint8_t* packet, uint32_t offset, double time) { wd(packet + offset, time); }

void set_bathy_output_code(uint8_t* packet, uint16_t code) { w16(packet + 60, code); }

int bundle_bathy_packet(uint8_t* p, const uint16_t* det, const uint16_t* ref, float rate, int beams,
                        const uint16_t* regs, const uint16_t* gates, int step, int check) {
    if (!p || !det) return 0;
    if (beams > 512) beams = 512;
    if (beams < 0) beams = 0;
    const int st = step <= 0 ? 1 : step;
    const int first = step <= 0 ? 0 : step / 2;
    uint32_t n = 0;
    for (int b = first; b < beams && n < BATHY_MAX_RECORDS; b += st) ++n;
    bathy_header(p, rate, n, get_demo_ping_number(1), regs);
    const int32_t D = transmit_offset(regs, rate);
    const int32_t m = gate_scale(rate);
    const double ig = inverse_gain(regs);
    const uint16_t nr = vexa_slope_to_nr(regs ? regs[VEXA_STEER_SLOPE] : 0);
    const uint16_t* amp = det + 1024;
    AngleOrder order;
    uint32_t k = 0;
    for (int b = first; b < beams && k < n; b += st, ++k) {
        uint8_t* rec = p + BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * k;
        int64_t lower = 0, upper = 0;
        const bool usable = beam_gate(gates, b, D, m, &lower, &upper);
        const int64_t s = int64_t(det[2 * b]) + D + applied_sonar_config_delay_corr[b];
        const float angle = limit_pi(double(applied_sonar_config_teta[b]) + beam_correction(b, s, nr, true));
        const float intensity = float(amp[b] * ig * vga_at(s));
        uint16_t flags = 7;
        uint8_t q = quality_of(det[2 * b + 1], ref, b);
        float stored = angle;
        if (check) check_record(order, usable && s >= lower && s <= upper, angle, &stored, &flags, &q);
        put_record(rec, s, stored, intensity, flags, 0, q);
    }
    return 1;
}

namespace {
// Records interpolated between neighbouring input beams by a resampling table.
int bundle_by_table(uint8_t* p, const uint16_t* det, const uint16_t* ref, float rate, int count, const int16_t* ch,
                    const uint8_t* weight, const uint16_t* regs, const uint16_t* gates, int check) {
    if (!p || !det) return 0;
    if (count > int(BATHY_MAX_RECORDS)) count = int(BATHY_MAX_RECORDS);
    bathy_header(p, rate, uint32_t(count), get_demo_ping_number(1), regs);
    const int32_t D = transmit_offset(regs, rate);
    const int32_t m = gate_scale(rate);
    const double ig = inverse_gain(regs);
    const uint16_t nr = vexa_slope_to_nr(regs ? regs[VEXA_STEER_SLOPE] : 0);
    const uint16_t* amp = det + 1024;
    AngleOrder order;
    for (int j = 0; j < count; ++j) {
        int i = ch[j];
        if (i < 0) i = 0;
        if (i > 510) i = 510;
        const int w = weight[j];
        const int nb = w >= 128 ? i : i + 1;
        const double base =
            (double(w) * applied_sonar_config_teta[i] + double(256 - w) * applied_sonar_config_teta[i + 1]) / 256.0;
        const int64_t s = ((int64_t(w) * det[2 * i] + int64_t(256 - w) * det[2 * (i + 1)]) >> 8) + D +
                          applied_sonar_config_delay_corr[nb];
        const float angle = float(base + beam_correction(nb, s, nr, false));
        int64_t lower = 0, upper = 0;
        const bool usable = beam_gate(gates, nb, D, m, &lower, &upper);
        uint16_t flags = 7;
        uint8_t q = quality_of(det[2 * nb + 1], ref, nb);
        float stored = angle;
        if (check) check_record(order, usable && s >= lower && s <= upper, angle, &stored, &flags, &q);
        put_record(p + BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * size_t(j), s, stored,
                   float(amp[nb] * ig * vga_at(s)), flags, 0, q);
    }
    return 1;
}
}  // namespace

int resample_and_bundle_bathy_packet(uint8_t* p, const uint16_t* det, const uint16_t* ref, float rate, int,
                                     const uint16_t* regs, const uint16_t* gates, int check) {
    return bundle_by_table(p, det, ref, rate, 256, applied_sonar_config_resample_ch,
                           applied_sonar_config_resample_weight, regs, gates, check);
}

int distribute_and_bundle_bathy_packet(uint8_t* p, const uint16_t* det, const uint16_t* ref, float rate,
                                       int32_t code, const uint16_t* regs, const uint16_t* gates, int check) {
    const hor_distribution_t d = hor_distribution(code);
    if (const resample_table_t* t = applied_resample_table(d))
        return bundle_by_table(p, det, ref, rate, t->count, t->ch, t->weight, regs, gates, check);
    if (d.spacing == 1) return resample_and_bundle_bathy_packet(p, det, ref, rate, 512, regs, gates, check);
    return bundle_bathy_packet(p, det, ref, rate, 512, regs, gates, d.beams == 256 ? 2 : 1, check);
}

int compare_sn_function(const void* a, const void* b) {
    return int(*static_cast<const uint16_t*>(a)) - int(*static_cast<const uint16_t*>(b));
}

uint16_t find_intensity_by_sn(uint16_t s) {
    if (int(s) + 10 < int(intensity_table[0][0])) return 0;
    int i = intensity_table[64][0] < s ? 96 : 32;
    for (int stepv : {16, 8, 4, 2, 1}) i += intensity_table[i][0] < s ? stepv : -stepv;
    if (i < 1) i = 1;
    if (i > 127) i = 127;
    return intensity_table[i][1];
}

int bundle_md_bathy_packet(uint8_t* p, const uint16_t* cand, const uint16_t* ref, float rate, const uint16_t* regs,
                           const uint16_t* gates, int mean_factor, int reference_factor, int table_factor,
                           int gate_margin) {
    if (!p || !cand) return 0;
    const uint16_t* camp = cand + 1024;
    const uint16_t* ramp = ref ? ref + 1024 : nullptr;
    uint32_t sum = 0;
    if (ramp)
        for (int b = 0; b < 512; ++b) sum += ramp[b];
    const uint32_t mean = sum >> 9;
    if (table_factor != 0 && ref) {
        for (int e = 0; e < 128; ++e) {
            intensity_table[e][0] = ref[2 * (4 * e)];
            intensity_table[e][1] = ramp[4 * e];
        }
        qsort(intensity_table, 128, sizeof(intensity_table[0]), compare_sn_function);
    }
    const uint32_t ping = get_demo_ping_number(1);
    const int32_t D = transmit_offset(regs, rate);
    const int32_t m = gate_scale(rate);
    const double ig = inverse_gain(regs);
    const uint16_t nr = vexa_slope_to_nr(regs ? regs[VEXA_STEER_SLOPE] : 0);
    uint32_t k = 0;
    for (int i = 0; i < 512; ++i) {
        const uint16_t sample = cand[2 * i];
        const uint16_t a = camp[i];
        if (gates) {
            const uint16_t lo = uint16_t(int64_t(gates[2 * i]) * m / 256);
            const uint16_t hi = uint16_t(int64_t(gates[2 * i + 1] - 1) * m / 256);
            if (!(uint16_t(lo + gate_margin) <= sample && sample <= uint16_t(hi - gate_margin))) continue;
        }
        if (int64_t(a) < int64_t(mean) * mean_factor / 16) continue;
        if (ramp && int64_t(a) < int64_t(ramp[i]) * reference_factor / 16) continue;
        if (int(sample) + 10 >= int(intensity_table[0][0]) &&
            int64_t(a) < int64_t(table_factor) * find_intensity_by_sn(sample) / 16)
            continue;
        const int64_t s = int64_t(sample) + D + applied_sonar_config_delay_corr[i];
        const float angle = limit_pi(double(applied_sonar_config_teta[i]) + beam_correction(i, s, nr, false));
        put_record(p + BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * size_t(k), s, angle,
                   float(a * ig * vga_at(s)), 7, 0, quality_of(cand[2 * i + 1], ref, i));
        ++k;
    }
    // The header goes last: N is known only now (the records were written behind it).
    bathy_header(p, rate, k, ping, regs);
    return 1;
}

int bundle_bathy_packet_from_sidescan(uint8_t* p, const uint8_t* ss, int samples, const uint16_t* gates) {
    if (!p || !ss || samples < 0) return 0;
    const sonar_config_t& c = applied();
    const float r = c.sidescan_sample_rate > 0 ? c.sidescan_sample_rate : 78125.0f;
    const uint16_t* regs = reinterpret_cast<const uint16_t*>(ss);
    uint16_t regs_copy[NUM_FPGA_REGS];
    memcpy(regs_copy, ss, sizeof(regs_copy));
    regs = regs_copy;
    const int64_t A =
        int64_t((double(calc_accoustic_lead()) + calc_tx2rx_delay(regs) - proc_delay(14) - 0.00001) * r);
    const float sr = c.sample_rate > 0 ? c.sample_rate : 78125.0f;
    const int64_t B = int64_t(-(double(calc_tx_delay(regs)) + proc_delay(17)) * sr);
    const double ig = inverse_gain(regs);
    uint32_t n = 0;
    int64_t ssum[2] = {0, 0}, bsum[2] = {0, 0}, asum[2] = {0, 0}, cnt[2] = {0, 0};
    const uint8_t* data = ss + 92;
    for (int k = 0; k < samples && n <= 2046; ++k) {
        const int64_t i = k + A - B;
        for (int pair = 0; pair < 2; ++pair) {
            const uint16_t amp = r16(data + 8 * size_t(k) + 4 * pair);
            const uint16_t beam = r16(data + 8 * size_t(k) + 4 * pair + 2);
            if (beam < 1 || beam > 510) continue;
            const int64_t lo = gates ? gates[2 * beam] : 0;
            const int64_t hi = gates ? gates[2 * beam + 1] : 65536;
            if (!(lo < i && i < hi - 1)) continue;
            ssum[pair] += i + B;
            bsum[pair] += beam;
            asum[pair] += amp;
            ++cnt[pair];
        }
        if ((k + 1) % 10 == 0) {
            for (int pair = 1; pair >= 0; --pair) {
                if (cnt[pair] == 0 || n >= BATHY_MAX_RECORDS) continue;
                const int64_t ms = ssum[pair] / cnt[pair];
                const int64_t mb = bsum[pair] / cnt[pair];
                const int64_t ma = asum[pair] / cnt[pair];
                uint8_t* rec = p + BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * n;
                put_record(rec, ms < 1 ? 1 : ms, limit_pi(applied_sonar_config_teta[mb]), float(ma * ig * vga_at(ms)),
                           7, 4, 0);
                wf(rec + 8, 65535.0f);
                ++n;
            }
            for (int pair = 0; pair < 2; ++pair) ssum[pair] = bsum[pair] = asum[pair] = cnt[pair] = 0;
        }
    }
    bathy_header(p, r, n, get_ping_number(), regs);
    return int(n);
}

int bathy_packet_merge(uint8_t* dst, const uint8_t* src) {
    if (!dst || !src) return 0;
    uint32_t n = r32(dst + 32), k = r32(src + 32);
    if (n > BATHY_MAX_RECORDS) n = BATHY_MAX_RECORDS;
    if (k > BATHY_MAX_RECORDS) k = BATHY_MAX_RECORDS;
    const uint32_t add = n + k > BATHY_MAX_RECORDS ? BATHY_MAX_RECORDS - n : k;
    memmove(dst + BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * n, src + BATHY_PACKET_HEADER_SIZE,
            size_t(BATHY_RECORD_SIZE) * add);
    w32(dst + 32, n + add);
    w32(dst + 8, BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * (n + add));
    return int(n + add);
}

int bathy_packet_quality(uint8_t* p, int snr_threshold, int time_tolerance, int leap_tolerance, int min_run,
                         bathy_quality_state_t* fs, int colinearity_weight, int time_weight) {
    if (!p || !fs) return 0;
    uint32_t N = r32(p + 32);
    if (N > 512) N = 512;  // the filter state holds 512 records
    if (N == 0) return 0;
    static uint8_t good[512], time_ok[512], leap[512];
    static int prev[512], next[512], up[512], down[512];
    static int64_t s[512];
    uint8_t* rec0 = p + BATHY_PACKET_HEADER_SIZE;
    for (uint32_t k = 0; k < N; ++k) {
        good[k] = 1;
        fs->saved_quality[k] = rec0[BATHY_RECORD_SIZE * k + 19];
        s[k] = r32(rec0 + BATHY_RECORD_SIZE * k);
    }
    for (uint32_t k = 0; k < N; ++k) {
        int32_t& F = fs->sum[k];
        int32_t& Dv = fs->dev[k];
        const int64_t t = s[k] - F / 4;
        Dv = int32_t(Dv - Dv / 4 + std::llabs(t));
        time_ok[k] = int64_t(Dv) * 1024 < int64_t(time_tolerance) * F ? 1 : 0;
        good[k] = good[k] && time_ok[k];
        F = int32_t(F - F / 4 + s[k]);
    }
    auto link = [&]() {
        int last = 0;
        for (uint32_t k = 0; k < N; ++k) {
            prev[k] = last;
            if (good[k]) last = int(k);
        }
        last = int(N) - 1;
        for (int k = int(N) - 1; k >= 0; --k) {
            next[k] = last;
            if (good[k]) last = k;
        }
    };
    link();
    for (uint32_t k = 0; k < N; ++k) {
        leap[k] = good[prev[k]] && good[next[k]] && good[k] &&
                  (s[k] * 4 * leap_tolerance / 1024) < std::llabs(s[k] - s[prev[k]]);
    }
    for (uint32_t k = 0; k < N; ++k) {
        const int before = k == 0 ? 0 : up[k - 1];
        up[k] = leap[k] ? 0 : (before < 255 ? before + 1 : 255);
    }
    for (int k = int(N) - 1; k >= 0; --k) {
        const int before = k == int(N) - 1 ? 0 : down[k + 1];
        down[k] = leap[k] ? 0 : (before < 255 ? before + 1 : 255);
    }
    for (uint32_t k = 0; k < N; ++k) good[k] = good[k] && (up[k] > down[k] ? up[k] : down[k]) >= min_run;
    link();
    int count = 0;
    for (uint32_t k = 0; k < N; ++k) {
        if (time_ok[k]) {
            const int pk = prev[k], qk = next[k];
            if (qk != pk) {  // a line needs two ends
                const int64_t line = s[pk] + int64_t(int(k) - pk) * (s[qk] - s[pk]) / (qk - pk);
                const int64_t c = std::llabs(s[k] - line);
                fs->colin[k] = uint16_t(c > 65535 ? 65535 : c);
                good[k] = c < s[k] * leap_tolerance / 1024;
            }
        }
        const int64_t c = fs->colin[k];
        int64_t u = ((int64_t(colinearity_weight) * c) >> 7) + int64_t(time_weight) * (fs->dev[k] / 4) / 128;
        u = (u * 256) / (fs->sum[k] / 64 + 1) + 16;
        if (u > 65535) u = 65535;
        if (u < 1) u = 1;
        const uint16_t root = int_sqrt16(uint16_t(u));
        int64_t q = root == 0 ? 255 : 4 * int64_t(fs->saved_quality[k]) / root;
        if (q > 255) q = 255;
        uint8_t* rec = rec0 + BATHY_RECORD_SIZE * k;
        const bool rejected = r16(rec + 16) == 4;
        good[k] = good[k] && q != 0;
        const bool snr_ok = q > snr_threshold;
        const uint8_t qf = uint8_t((good[k] ? 2 : 0) + (snr_ok ? 1 : 0));
        rec[19] = rejected ? 0 : uint8_t(q);
        rec[18] = rejected ? 0 : qf;
        if (!rejected && qf == 3) ++count;
    }
    return count;
}

int bathy_packet_uncertainty(uint8_t* p, const uint16_t* v, int resampled) {
    return bathy_packet_uncertainty_by_table(p, v, resampled ? 256 : 0, applied_sonar_config_resample_ch,
                                             applied_sonar_config_resample_weight);
}

int bathy_packet_uncertainty_by_table(uint8_t* p, const uint16_t* v, int count, const int16_t* ch,
                                      const uint8_t* weight) {
    if (!p || !v) return 0;
    const uint32_t N = r32(p + 32);
    if (N == 0) return 0;
    for (uint32_t j = 0; j < N && j < BATHY_MAX_RECORDS; ++j) {
        float u;
        if (int64_t(j) < count) {
            int i = ch[j];
            if (i < 0) i = 0;
            if (i > 510) i = 510;
            const int w = weight[j];
            u = float(((256 - w) * int(v[2 * (i + 1) + 1]) + w * int(v[2 * i + 1])) >> 8);
        } else {
            const uint32_t step = N >= 512 ? 1 : 512 / N;
            const uint32_t idx = j * step;
            u = idx < 512 ? float(v[2 * idx + 1]) : 0.0f;
        }
        wf(p + BATHY_PACKET_HEADER_SIZE + BATHY_RECORD_SIZE * j + 8, u);
    }
    return int(N);
}

// ---------------------------------------------------------------------------------------------
// Image packets

float calc_gain(int tp, const uint16_t* regs) {
    if (tp == 8 || tp == 9 || tp == 15) return 0.000030517578125f;
    const double g0 = path_gain(regs) / std::ldexp(1.0, -15);  // without the 2^-15
    if (tp <= 14) return float(g0 * std::ldexp(1.0, -15));
    double g = g0;
    if (applied().dyn_compress) g = Q_sqrt(float(g));
    if (tp == 16) return float(g * std::ldexp(1.0, -15));
    const sonar_config_gain_t& gr = sonar_config_gain;
    return float(g * gr.vf_gain_value * std::ldexp(1.0, int16_t(gr.vf_gain_comp)) * std::ldexp(1.0, -15));
}

namespace {
struct ImageHeader {
    float rate;
    uint32_t n, m;
    uint32_t format;
    int32_t start;
    float gain;
    uint32_t tp;
    uint16_t vexa_dirs, vexa_nr;
    float vga_rate;  // rate of the two VGA times
};

void image_header(uint8_t* p, uint32_t type, uint32_t size, const uint16_t* regs, const ImageHeader& h) {
    const sonar_config_t& a = applied();
    bundle_packet_header(p, type, size, 3);
    memset(p + 24, 0, IMAGE_HEADER_SIZE - 24);
    const float sv = get_sound_velocity();
    wf(p + 24, sv);
    wf(p + 28, h.rate);
    w32(p + 32, h.n);
    w32(p + 36, h.m);
    wd(p + 40, ping_time_from_snapshot(regs));
    w32(p + 48, h.format);
    wi32(p + 52, h.start);
    wf(p + 56, h.gain);
    w32(p + 60, h.tp);
    wf(p + 64, a.direction);
    wf(p + 68, a.opening_angle);
    wf(p + 72, a.tx_freq);
    wf(p + 76, a.tx_bw);
    wf(p + 80, a.tx_len_applied);
    w32(p + 84, uint32_t(a.tx_amp));
    w16(p + 88, uint16_t(a.subarray_D));
    w16(p + 90, uint16_t(a.subarray_d));
    wf(p + 92, a.element_pitch);
    wf(p + 96, a.array_radius);
    wf(p + 100, a.ping_rate);
    wf(p + 104, get_unfiltered_sound_velocity());
    w32(p + 108, get_ping_number());
    w32(p + 120, 512);
    wi32(p + 124, int32_t(a.vga_offset * h.vga_rate));
    wf(p + 128, a.vga_start_gain);
    wi32(p + 132, int32_t(a.vga_ramp_time * h.vga_rate));
    wf(p + 136, a.vga_end_gain);
    w16(p + 140, h.vexa_dirs);
    w16(p + 142, h.vexa_nr);
    const uint16_t slope = regs ? regs[VEXA_STEER_SLOPE] : 0;
    wf(p + 144, vexa_slope_to_dir(slope, sv));
    wf(p + 148, vexa_tx_voltage());
}

uint32_t tp_format(int tp) {
    switch (tp) {
        case 11:
        case 12:
        case 14:
        case 15:
        case 16:
        case 48: return 2;
        case 18: return 0;
        case 37: return 35;
        default: return 3;
    }
}

struct TpGeometry {
    int tp;
    float rate;
    uint32_t ssize, n, m, angles, s;
    uint16_t chsel;
};

TpGeometry tp_geometry(const uint16_t* regs) {
    TpGeometry g{};
    g.tp = regs[PPI_MUX_CTRL_ADDR];
    const uint16_t frame = regs[FRAME_CTRL_ADDR];
    const uint32_t lines = regs[PPI_NUM_LINES_ADDR];
    g.chsel = regs[LVDS_CTRL_ADDR];
    g.rate = fs_from_fpgaregs(regs) / float((frame & 0xff) + 1);
    g.ssize = uint32_t(im_ssize_from_tp(g.tp));
    const uint32_t L = linelen_from_mux(uint16_t(g.tp), uint16_t(frame >> 8));
    if (g.tp > 6) {
        g.n = 2 * L / g.ssize;
        if (g.n == 0) g.n = 1;
        const uint64_t mm = (67108864ull - 4ull * g.n) / (uint64_t(g.ssize) * g.n);
        g.m = uint32_t(lines < mm ? lines : mm);
        g.angles = g.n;
    } else {
        g.n = 1;
        const uint64_t mm = uint64_t(lines) * (2 * L / g.ssize);
        const uint64_t cap = 67108860ull / g.ssize;
        g.m = uint32_t(mm < cap ? mm : cap);
        g.angles = 1;
    }
    g.s = uint32_t((frame >> 8) + 1);
    return g;
}
}  // namespace

uint64_t tp_packet_data_bytes(const uint16_t* regs) {
    if (!regs) return 0;
    const TpGeometry g = tp_geometry(regs);
    return uint64_t(g.ssize) * g.n * g.m;
}

uint32_t bundle_tp_packet(uint8_t* p, const uint16_t* regs) {
    if (!p || !regs) return 0;
    const TpGeometry g = tp_geometry(regs);
    const sonar_config_t& a = applied();
    ImageHeader h{};
    h.rate = g.rate;
    h.n = g.n;
    h.m = g.m;
    h.format = tp_format(g.tp);
    h.start = int32_t(double(g.rate) *
                      (double(calc_accoustic_lead()) + calc_tx2rx_delay(regs) - proc_delay(g.tp) - 0.00001));
    h.gain = calc_gain(g.tp, regs);
    h.tp = uint32_t(g.tp);
    h.vexa_dirs = g.tp > 6 ? a.tx_beam_number : 512;
    h.vexa_nr = g.tp > 6 ? vexa_slope_to_nr(regs[VEXA_STEER_SLOPE]) : g.chsel;
    h.vga_rate = g.rate;
    const uint64_t data = uint64_t(g.ssize) * g.n * g.m;
    const uint32_t size = uint32_t(IMAGE_HEADER_SIZE + data + 4ull * g.angles);
    // The image header is written around the data already in place.
    image_header(p, sonar_protocol::PACKET_WATER_COLUMN, size, regs, h);
    uint8_t* ang = p + IMAGE_HEADER_SIZE + data;
    if (g.tp == 0) {
        wf(ang, float(((g.chsel % 128) / 128.0 - 0.5) * 1.5109054857898216));
    } else if (g.tp >= 1 && g.tp <= 3) {
        wf(ang, applied_sonar_config_teta[g.chsel % 512]);
    } else if (g.tp == 9) {
        for (uint32_t i = 0; i < g.n; ++i) wf(ang + 4 * i, applied_sonar_config_teta_sub[i % 128]);
    } else {
        for (uint32_t i = 0; i < g.angles; ++i) wf(ang + 4 * i, applied_sonar_config_teta[(i * g.s) % 512]);
    }
    return size;
}

void bundle_snippet_packet(uint8_t* p, const uint8_t* rec, const uint8_t* centre, const uint8_t* detection,
                           int32_t offset) {
    if (!p || !rec) return;
    const sonar_config_t& a = applied();
    uint16_t regs[NUM_FPGA_REGS];
    memcpy(regs, rec, sizeof(regs));
    const float sr = a.sample_rate > 0 ? a.sample_rate : 78125.0f;
    ImageHeader h{};
    h.rate = sr;
    h.n = 512;
    h.m = 128;
    h.format = 2;
    h.start = int32_t(double(sr) * (double(calc_tx2rx_delay(regs)) - proc_delay(11)));
    h.gain = float(path_gain(regs));
    h.tp = 11;
    h.vexa_dirs = a.tx_beam_number;
    h.vexa_nr = vexa_slope_to_nr(regs[VEXA_STEER_SLOPE]);
    h.vga_rate = sr;
    image_header(p, sonar_protocol::PACKET_SNIPPET, SNIPPET_PACKET_SIZE, regs, h);
    memcpy(p + IMAGE_HEADER_SIZE, rec + 1116, 131072);
    for (int b = 0; b < 512; ++b) wf(p + 131264 + 4 * b, applied_sonar_config_teta[b]);
    const int64_t D = int64_t(-(double(calc_tx_delay(regs)) + proc_delay(17)) * sr);
    for (int b = 0; b < 512; ++b) {
        int16_t start = -1;
        uint16_t det = 1;
        if (sonar_config_gate_valid[b] && centre && detection) {
            const int64_t c = int64_t(r16(centre + RING_RECORD_DETECTIONS2_OFFSET + 4 * b)) + D + offset;
            start = c < 65 ? int16_t(-1) : int16_t(c - 64);
            det = uint16_t(int64_t(r16(detection + RING_RECORD_DETECTIONS2_OFFSET + 4 * b)) + D);
        }
        w16(p + 133312 + 2 * b, uint16_t(start));
        w16(p + 134336 + 2 * b, det);
    }
}

static void sidescan_common(uint8_t* p, uint32_t type, uint32_t size, const uint8_t* rec, uint16_t samples,
                            uint32_t beams) {
    const sonar_config_t& a = applied();
    uint16_t regs[NUM_FPGA_REGS];
    memcpy(regs, rec, sizeof(regs));
    const float r = a.sidescan_sample_rate > 0 ? a.sidescan_sample_rate : 78125.0f;
    ImageHeader h{};
    h.rate = r;
    h.n = beams;
    h.m = samples;
    h.format = 2;
    h.start =
        int32_t(double(r) * (double(calc_accoustic_lead()) + calc_tx2rx_delay(regs) - proc_delay(14) - 0.00001));
    h.gain = float(path_gain(regs));
    h.tp = 11;
    h.vexa_dirs = a.tx_beam_number;
    h.vexa_nr = vexa_slope_to_nr(regs[VEXA_STEER_SLOPE]);
    h.vga_rate = a.sample_rate > 0 ? a.sample_rate : 78125.0f;
    image_header(p, type, size, regs, h);
}

void bundle_sidescan_packet(uint8_t* p, const uint8_t* rec, uint16_t samples) {
    if (!p || !rec) return;
    sidescan_common(p, sonar_protocol::PACKET_SIDESCAN, IMAGE_HEADER_SIZE + 4u * samples, rec, samples, 2);
    const uint8_t* s = rec + 92;
    for (uint32_t i = 0; i < samples; ++i) {
        memcpy(p + IMAGE_HEADER_SIZE + 4 * i, s + 8 * i, 2);
        memcpy(p + IMAGE_HEADER_SIZE + 4 * i + 2, s + 8 * i + 4, 2);
    }
}

void bundle_georef_sidescan_packet(uint8_t* p, const uint8_t* rec, uint16_t samples) {
    if (!p || !rec) return;
    sidescan_common(p, sonar_protocol::PACKET_GEOREF_SIDESCAN, 2240u + 8u * samples, rec, samples, 4);
    memcpy(p + IMAGE_HEADER_SIZE, rec + 92, 8 * size_t(samples));
    for (int b = 0; b < 512; ++b) wf(p + IMAGE_HEADER_SIZE + 8 * size_t(samples) + 4 * b, applied_sonar_config_teta[b]);
}
