// Time base of a ping: range and depth gates, FPGA gate words, sample counts and decimations,
// receive and transmit delays, processing latency, ping rate and the adaptive ping rate.

#include <algorithm>
#include <cmath>

#include "kestro/cmath.h"
#include "kestro/logging.h"
#include "kestro/ppi_data.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"

// Turns ranges and depths into two-way travel times per beam, and those times into gate words,
// sample counts, decimations, delay registers and a ping rate. The gate calculators fill start,
// stop and valid arrays for 512 beams; calc_gate_limits reduces them to one window, which
// calc_samples_and_decimation needs before it can size the data. Its results wait in globals until
// set_tx2rx_delay sends them on. Setters work from sonar_config_fpga, whereas gateval2time,
// time2gateval and proc_delay use sonar_config_fpga_applied. Cached last values suppress repeated
// register writes, so reset_timing_state must run when the hardware no longer holds them.
uint16_t fpga_mirror_peak_detection_params0[1024];

namespace {
constexpr float kLead = 0.00019921f;

// Values last written, so that registers change only on change.
float last_rx_delay_sum = -1.0f;
// The caches are int although the values are 16 bit, so that -1 can never equal a real value and
// the first call always writes.
int last_samples = -1;
int last_v_dec = -1, last_h_dec = -1;
bool frame_zero_written = false;
uint16_t chg_val = 0;
int sonar_on = -1;  // transmit enable bit: unknown, off, on
uint16_t adaptive_last_irq = 0;

// Zero, negative and NaN all fail the comparison and give the fallback, which keeps the divisions
// by a rate finite.
float rate_or(float v, float fallback) { return v > 0.0f ? v : fallback; }

// Processing latency of beamformer, filters and vertical filter.
float latency(const sonar_config_t& c) {
    // At the fallback beamformer rate the first term is 192 / 312500 = 0.6144 ms. The filter delay
    // counts samples, hence its division by the sample rate.
    const float bf = rate_or(c.bf_sample_rate, 312500.0f);
    const float sr = rate_or(c.sample_rate, 78125.0f);
    return 192.0f / bf + c.vert_filter_delay / sr + 0.0001334f;
}

// The result may point into buf, so the caller's buffer has to outlive its use. A failed read
// yields all zeros, and the delay functions then compute from zero registers.
const uint16_t* gate_regs_or_live(const uint16_t* regs, uint16_t* buf) {
    if (regs) return regs;
    if (!read_mapped_fpgaregs(buf))
        for (int i = 0; i < NUM_FPGA_REGS; ++i) buf[i] = 0;
    return buf;
}

template <typename T>
T clampf(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
}  // namespace

// After this the next setter calls write again even if their values are unchanged. The charge
// value is forgotten too, so set_charge_time has to come before set_tx_on if the charge field is
// not to be written as 0.
void reset_timing_state() {
    last_rx_delay_sum = -1.0f;
    last_samples = -1;
    last_v_dec = last_h_dec = -1;
    frame_zero_written = false;
    chg_val = 0;
    sonar_on = -1;
    adaptive_last_irq = 0;
}

float calc_accoustic_lead() { return kLead; }

// All beams share one window of 2 * range / c; 30 m at 1500 m/s is 0.04 s. The start is capped at
// 0.9 and the stop at 0.95 of 65536 samples, which leaves the gate words room below their 16-bit
// limit. The stop is never before the start.
void calc_range_gates_time(float start_range, float stop_range, float c, float* start, float* stop, uint8_t* valid) {
    const float sr = rate_or(sonar_config_fpga.sample_rate, 78125.0f);
    if (!(c > 0.0f)) c = 1500.0f;
    const float t0 = clampf(2.0f * start_range / c, 0.0f, 58982.4f / sr);
    float t1 = std::fmax(2.0f * stop_range / c, t0);
    if (t1 > 62259.2f / sr) t1 = 62259.2f / sr;
    for (int b = 0; b < 512; ++b) {
        start[b] = t0;
        stop[b] = t1;
        valid[b] = 1;
    }
    debug("Configure range");
}

static void depth_gates(float lo_range, float hi_range, float start_depth, float stop_depth, float c, float* start,
                        float* stop, uint8_t* valid) {
    const float sr = rate_or(sonar_config_fpga.sample_rate, 78125.0f);
    if (!(c > 0.0f)) c = 1500.0f;
    for (int b = 0; b < 512; ++b) {
        // The table holds the slant factor times 256: an entry of 512 turns a depth of 10 m into a
        // range of 20 m for that beam.
        const float k = float(sonar_config_256_div_cos_aoi[b]);
        const float a = k * start_depth / 256.0f;
        const float e = k * stop_depth / 256.0f;
        // A beam is valid only if its slant interval overlaps the allowed ranges; otherwise it
        // gets zero times and valid 0, which later steps skip.
        if (a <= hi_range && lo_range <= e) {
            float t1 = std::fmin(hi_range, e) * 2.0f / c;
            float t0 = std::fmax(lo_range, a) * 2.0f / c;
            // The stop is limited first because it then serves as the upper bound of the start, so
            // start <= stop also holds at the cap.
            t1 = clampf(t1, 0.0f, 62259.2f / sr);
            t0 = clampf(t0, 0.0f, t1);
            start[b] = t0;
            stop[b] = t1;
            valid[b] = 1;
        } else {
            start[b] = stop[b] = 0.0f;
            valid[b] = 0;
        }
    }
}

void calc_depth_gates_time(float start_depth, float stop_depth, float c, float* start, float* stop, uint8_t* valid) {
    // The angle is 80 degrees, so the slant limit is about 5.76 times the stop depth: 10 m of
    // depth allows 57.6 m of range. It keeps very oblique beams from stretching the window without
    // end.
    const float slant = stop_depth / std::cos(1.3962634f);
    depth_gates(start_depth, slant, start_depth, stop_depth, c, start, stop, valid);
    debug("Configure depth range");
}

void calc_range_depth_gates_time(float start_range, float stop_range, float start_depth, float stop_depth, float c,
                                 float* start, float* stop, uint8_t* valid) {
    depth_gates(start_range, stop_range, start_depth, stop_depth, c, start, stop, valid);
    debug("Configure mixed range");
}

// Finds the earliest start and latest stop among valid beams. With no valid beam the seeds remain,
// giving a minimum of 1 and a maximum of 0, so an inverted pair means an empty window.
void calc_gate_limits(sonar_config_t* cfg, const float* start, const float* stop, const uint8_t* valid) {
    float lo = 1.0f, hi = 0.0f;
    for (int b = 0; b < 512; ++b) {
        if (!valid[b]) continue;
        if (start[b] < lo) lo = start[b];
        if (stop[b] > hi) hi = stop[b];
    }
    cfg->gate_min_time = lo;
    cfg->gate_max_time = hi;
}

void set_bathy_gates_with_limit(const float* start, const float* stop, const uint8_t* valid, float t_min, float t_max) {
    const sonar_config_t& c = sonar_config_fpga;
    const double fs = rate_or(c.sample_rate, 78125.0f);
    // The time at which the gate counter reads zero; transmit delay and processing latency both
    // move it earlier relative to the ping.
    const double o = (double(kLead) - c.tx_delay) - latency(c);
    for (int b = 0; b < 512; ++b) {
        // An invalid beam keeps the words 0 and 1, a pair that no valid beam gets because valid
        // starts are at least 1.
        uint16_t w0 = 0, w1 = 1;
        if (valid[b]) {
            // The fmax keeps the clamp interval from inverting when t_max is below t_min; both
            // edges then collapse to t_min.
            const double t = clampf(double(start[b]), double(t_min), double(std::fmax(t_min, t_max)));
            const double s = (t - o) * fs;
            double lower;
            // The three cases keep the start word within 1 to 65500 and the stop at least 16
            // samples later. For s = 1000 the start is 995 and the stop at least 1011.
            if (s >= 65505.0) {
                w0 = 65500;
                lower = 65516;
            } else if (s > 6.0) {
                w0 = uint16_t(s - 5.0);
                lower = w0 + 16;
            } else {
                w0 = 1;
                lower = 17;
            }
            const double t2 = clampf(double(stop[b]), double(t_min), double(std::fmax(t_min, t_max)));
            // The stop is widened by about 3.9 percent plus 50 samples: 2000 samples become 2128.
            // The clamp then enforces the minimum gap and the 16-bit top.
            const double e = (t2 - o) * fs * 1.0390625 + 50.0;
            w1 = uint16_t(clampf(e, lower, 65535.0));
        }
        fpga_mirror_peak_detection_params0[2 * b] = w0;
        fpga_mirror_peak_detection_params0[2 * b + 1] = w1;
    }
    write_mapped_peak_detection_0(fpga_mirror_peak_detection_params0);
}

// Inverse of time2gateval, apart from the truncation there. Both use the applied settings, so a
// gate value is read with the timing it was measured under.
float gateval2time(uint16_t n) {
    const sonar_config_t& c = sonar_config_fpga_applied;
    return c.rx_trig_delay + kLead - latency(c) + float(n) / rate_or(c.sample_rate, 78125.0f);
}

uint16_t time2gateval(float t) {
    const sonar_config_t& c = sonar_config_fpga_applied;
    const double v = rate_or(c.sample_rate, 78125.0f) * (double(latency(c)) + t - c.rx_trig_delay - kLead);
    // Only the low 16 bits survive, so t must lie within 65536 samples after the counter's origin.
    return uint16_t(int32_t(v));
}

// Returns the beam ratio minus one, as the frame control word carries it. For 256 beams the ratio
// is 2 and the helper gets 3; rounded up to 4, that gives 4 / 2 - 1 = 1. Zero beams count as 512.
uint16_t calc_h_decimation(uint16_t beams) {
    if (beams == 0) beams = 512;
    const uint32_t h = 512u / beams;
    return uint16_t(upper_power_of_two(h + 1) / 2 - 1);
}

void calc_timing_from_gates_1d_data(float t_first, float t_last, float fs, int max_samples, float* tx2rx_delay,
                                    uint16_t* v_decimation, uint16_t* samples) {
    // The window opens 0.4 ms before the first gate, and the 0.8 ms added below leaves the same
    // margin after the last.
    const double t0 = double(t_first) - 0.0004;
    const double T = double(t_last) - t0;
    // One output value stands for 128 samples: a T of 0.04 s at 78125 Hz is 3187 samples and gives
    // 24. The count is then bounded and made even, as set_num_samples also demands.
    int64_t n = int64_t(double(fs) * (0.0008 + T)) / 128;
    if (n < 2) n = 2;
    if (n > 2048) n = 2048;
    if (max_samples > 0 && n > max_samples) n = max_samples;
    n &= ~int64_t(1);
    if (samples) *samples = uint16_t(n);
    if (v_decimation) *v_decimation = 0;
    if (tx2rx_delay) *tx2rx_delay = float(t0 - kLead);
}

void calc_timing_from_gates(float t_first, float t_last, float fs, int max_samples, int h_decimation,
                            float* tx2rx_delay, uint16_t* v_decimation, uint16_t* samples, int32_t* sidescan_samples,
                            int sample_cap) {
    const double t0 = double(t_first) - 0.0004;
    const double T = double(t_last) - t0;
    const int64_t n = int64_t((0.0008 + T) * fs);
    // The fewer beams are merged, the lower the allowed output rate. At 78125 Hz an h_decimation
    // of 0 asks for a ratio of 8, 1 or 2 for a ratio of 2, and more for 1.
    const int64_t F = h_decimation == 0 ? 9765 : (h_decimation <= 2 ? 39062 : 78125);
    int64_t vd = max_samples > 0 ? n / max_samples : 0;
    const int64_t byrate = int64_t(fs) / F;
    if (byrate > vd) vd = byrate;
    if (vd > 255) vd = 255;
    if (vd < 1) vd = 1;
    // The ratio is a power of two and is stored minus one. Limiting it to 255 before rounding
    // keeps the stored value within 255, the byte that set_decimation packs.
    vd = int64_t(upper_power_of_two(uint32_t(vd)));
    int64_t v = vd - 1;
    if (v < 0) v = 0;
    int64_t s = n / (v + 1);
    if (s < 64) s = 64;
    if (s >= 32768) s = 32768;
    // Doubles the ratio until the count fits. With n = 3187, v = 7 and a cap of 200, 398 samples
    // become 199 at v = 15, then 198 once made even. If v reaches 255 first, the window is cut at
    // the cap instead.
    while (s > sample_cap && v < 255) {
        v = 2 * (v + 1) - 1;
        s = std::max<int64_t>(n / (v + 1), 64);
    }
    if (s > sample_cap) s = sample_cap;
    s &= ~int64_t(1);
    if (v_decimation) *v_decimation = uint16_t(v);
    if (samples) *samples = uint16_t(s > 65535 ? 65534 : s);
    if (sidescan_samples) {
        const double ssr = rate_or(sonar_config_fpga.sidescan_sample_rate, 78125.0f);
        int64_t ss = int64_t(T * ssr);
        *sidescan_samples = int32_t(clampf<int64_t>(ss, 64, 16384));
    }
    if (tx2rx_delay) *tx2rx_delay = float(t0 - kLead);
}

void calc_samples_and_decimation(sonar_config_t* c) {
    c->h_decimation = calc_h_decimation(c->beams);
    double t0 = double(c->gate_min_time) - 0.0004;
    // A tp_range of zero or more may pull the start earlier, at 2 / 1500 s per metre. The 0.4 ms
    // is added back next because both timing functions subtract it again.
    if (c->tp_range >= 0) t0 = std::fmin(t0, double(c->tp_range) * 0.0013333333);
    const float t_first = float(t0 + 0.0004);
    const float fs = fs_from_tp(c->tp, c->mf_decimation);
    uint16_t samples = 0, vdec = 0;
    int32_t ss = 0;
    float tx2rx = 0;
    if (c->tp < 7) {
        calc_timing_from_gates_1d_data(t_first, c->range_time, fs, c->max_samples, &tx2rx, &vdec, &samples);
        ss = samples;
    } else {
        // Keep the image within what the water-column packet may carry.
        const int lines = 512 / (c->h_decimation + 1);
        const int ssize = std::max(im_ssize_from_tp(c->tp), 1);
        // Bytes per row are lines times sample size, so 256 lines of 4 bytes use 1024 bytes of the
        // packet for each sample. A reported size of 0 counts as 1 to avoid dividing by zero.
        const int cap = int(WC_IMAGE_MAX_BYTES / (int64_t(lines) * ssize));
        calc_timing_from_gates(t_first, c->range_time, fs, c->max_samples, c->h_decimation, &tx2rx, &vdec, &samples,
                               &ss, std::min(cap, 32768));
    }
    c->v_decimation = vdec;
    sonar_config_samples = samples;
    sonar_config_sidescan_max_samples = ss;
    sonar_config_tx2rx_delay = tx2rx;
}

void set_num_samples(uint16_t n) {
    // Made even before the comparison, so 101 after 100 is not seen as a change.
    n = uint16_t(n & ~1u);
    if (int(n) == last_samples) return;
    last_samples = n;
    ppi_set_next_numlines(n);
}

void set_testpoint(int tp) { ppi_set_next_mux_ctrl(uint16_t(tp)); }

void set_decimation(uint16_t v, uint16_t h) {
    if (int(v) == last_v_dec && int(h) == last_h_dec) return;
    last_v_dec = v;
    last_h_dec = h;
    // The horizontal ratio sits in the high byte, the vertical in the low: h = 1 and v = 7 give
    // 0x0107.
    ppi_set_next_frame_ctrl(uint16_t((h << 8) | (v & 0xff)));
}

// Needs the results of calc_samples_and_decimation, since it also sends the sample count and
// decimation. The delay registers are touched only when the sum changes, but the image port
// settings are checked on every call.
float set_tx2rx_delay(float delay, float tx_delay) {
    sonar_config_t& c = sonar_config_fpga;
    const float bf = rate_or(c.bf_sample_rate, 312500.0f);
    const float d = 192.0f / bf + 0.0001334f + delay;
    if (tx_delay + d != last_rx_delay_sum) {
        last_rx_delay_sum = tx_delay + d;
        // The register counts 50 ns ticks from the start of the transmit delay, so 10 ms is 200000
        // ticks and needs both words. The receive part is kept at 0.1 ms or more.
        double vv = (double(std::fmax(d, 0.0001f)) + tx_delay) * 20000000.0;
        if (vv < 0) vv = 0;
        const uint32_t v = uint32_t(vv);
        write_mapped_fpgareg(RX_TRIG_DELAY_HIGH_ADDR, uint16_t(v >> 16));
        write_mapped_fpgareg(RX_TRIG_DELAY_LOW_ADDR, uint16_t(v & 0xffff));
        // Stores the delay that the truncated tick count really gives, less the transmit delay, so
        // later time conversions match the hardware.
        c.rx_trig_delay = float(double(v) * 0.00000005 - tx_delay);
    }
    // Sample count and frame decimation of the image port.
    set_num_samples(sonar_config_samples);
    if (c.tp < 7) {
        if (!frame_zero_written) {
            frame_zero_written = true;
            // The port now holds zero, so the cache must say so; a following set_decimation(0, 0)
            // is then rightly skipped. The other branch clears the flag so that zero is written
            // again on return.
            last_v_dec = last_h_dec = 0;
            ppi_set_next_frame_ctrl(0);
        }
    } else {
        frame_zero_written = false;
        set_decimation(c.v_decimation, c.h_decimation);
    }
    return c.rx_trig_delay;
}

float calc_rx_trig_delay(const uint16_t* regs) {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = gate_regs_or_live(regs, buf);
    const uint32_t v = (uint32_t(r[RX_TRIG_DELAY_HIGH_ADDR]) << 16) | r[RX_TRIG_DELAY_LOW_ADDR];
    return float(double(v) * 0.00000005);
}

float calc_rx_delay(const uint16_t* regs) { return calc_rx_trig_delay(regs) + delay_kukkeri; }

float calc_tx_delay(const uint16_t* regs) {
    // This variant has a fixed delay, so its registers are not read.
    if (config_is_vexa_variant()) return 0.0035816f;
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = gate_regs_or_live(regs, buf);
    // The low 14 bits are the charge time in 10 us steps, as set_charge_time writes them; 1000
    // gives 0.01 + 0.0032768 = 0.0132768 s.
    return float((r[TX_CTRL_ADDR] & 0x3fff) * 0.00001 + 0.0032768);
}

float calc_tx2rx_delay(const uint16_t* regs) { return calc_rx_delay(regs) - calc_tx_delay(regs); }

// Gives the delay up to the chosen test point. At 312500 Hz points 3 and 4 have 0.543 ms and the
// default 0.7478 ms. Only the low byte of tp counts.
float proc_delay(int tp) {
    const sonar_config_t& c = sonar_config_fpga_applied;
    const float bf = rate_or(c.bf_sample_rate, 312500.0f);
    switch (uint8_t(tp)) {
        case 0:
        case 31:
        case 50: return 0.0f;
        case 1:
        case 32:
        case 51: return 0.0001014f;
        case 2: return 0.0001334f;
        case 3:
        case 4: return 128.0f / bf + 0.0001334f;
        case 13:
        case 17:
        case 48: return latency(c);
        default: return 192.0f / bf + 0.0001334f;
    }
}

float set_charge_time(float t) {
    // Kept so that set_tx_on and set_tx_off can rewrite the shared register without losing the
    // charge time. The enable bit is set here only if transmission is known to be on.
    chg_val = uint16_t(int32_t(std::round(double(t) * 100000.0)));
    write_mapped_fpgareg(TX_CTRL_ADDR, uint16_t((chg_val & 0x3fff) | (sonar_on == 1 ? 0x8000 : 0)));
    return calc_tx_delay(nullptr);
}

void set_tx_on() {
    if (sonar_on == 1) return;
    sonar_on = 1;
    write_mapped_fpgareg(TX_CTRL_ADDR, uint16_t((chg_val & 0x3fff) | 0x8000));
}

void set_tx_off() {
    if (sonar_on == 0) return;
    sonar_on = 0;
    write_mapped_fpgareg(TX_CTRL_ADDR, uint16_t(chg_val & 0x3fff));
}

int tx_is_on() { return sonar_on == 1 ? 1 : 0; }

// Steps 2-4 of the ping rate for one candidate rate; 0 when the transmitter took the period.
static int apply_rate(float r, float* out_rate) {
    const float sr = rate_or(sonar_config_fpga.sample_rate, 78125.0f);
    // The lower bound keeps a period within 65536 samples, about 1.19 Hz at 78125 Hz. It also
    // lifts a rate that was floored to 0, so the division is defined.
    r = clampf(r, sr / 65536.0f, 60.0f);
    const float p = 1.0f / r;
    vexa_set_trigger_period(p - 0.002f);
    // The period is read back since the device may settle on another one. At 20 Hz, 48 ms is
    // requested and more than 49 ms is refused, before the scan register or the caller's rate
    // changes.
    if (vexa_get_trigger_period() > p - 0.001f) return -1;
    // The scan period counts 32 kHz ticks minus one: 20 Hz gives 1600 - 1 = 1599.
    ppi_set_next_scan_ctrl(uint16_t(int32_t(p * 32000.0f) - 1));
    *out_rate = r;
    return 0;
}

int calc_pingrate(sonar_config_t* c) {
    // Limits the pulse to one percent of the period: 0.5 ms allows 20 Hz. The floor on tx_len
    // avoids dividing by zero.
    float rd = std::fmin(60.0f, 0.01f / std::fmax(c->tx_len, 1e-6f));
    if (c->svp_state == 1) rd = std::fmin(rd, 10.0f);
    const float rr = 1.0f / (c->range_time + c->tx_delay + 0.005f);
    float r;
    // Mode 0 honours the requested rate within the limits, mode 1 also rounds it down to whole
    // hertz, and other modes run as fast as the limits allow. On failure ping_rate stays as it
    // was.
    switch (c->trigger_mode) {
        case 0: r = std::fmin(c->ping_rate, std::fmin(rr, rd)); break;
        case 1: r = std::floor(std::fmin(c->ping_rate, std::fmin(rr, rd))); break;
        default: r = std::fmin(rr, rd); break;
    }
    float applied = c->ping_rate;
    if (apply_rate(r, &applied) != 0) return -1;
    c->ping_rate = applied;
    return 0;
}

// Applies the range limit but not the pulse-length or svp_state limits of calc_pingrate. Returns
// -1 on failure and leaves the stored rate alone.
float configure_pingrate(float range_time, float rate, int integer) {
    sonar_config_t& c = sonar_config_fpga;
    const float rr = 1.0f / (range_time + c.tx_delay + 0.005f);
    float r = std::fmin(rate, rr);
    if (integer) r = std::floor(r);
    float applied = 0;
    if (apply_rate(r, &applied) != 0) return -1.0f;
    c.ping_rate = applied;
    return applied;
}

void run_adaptive_pingrate(float alpha, float bottom_time) {
    const uint16_t irq = read_mapped_fpgareg(BATHY_IRQ_CNT);
    if (recalc_config_semaphore_value() == 0) return;
    sonar_config_t& c = sonar_config_fpga;
    // The mask handles the wrap of a 15-bit count: from 0x7ffe to 3 is 5. Nothing happens until
    // the count has moved by more than ping_rate.
    const uint16_t passed = uint16_t((irq - adaptive_last_irq) & 0x7fff);
    if (float(passed) <= c.ping_rate) return;
    // Moves range_time towards the bottom time plus 10 percent. With alpha 0.5, 0.05 s and a
    // bottom at 0.04 s give 0.047 s. The 8 ms minimum is applied last and wins over gate_max_time.
    // The ping rate follows only when it is calculated again.
    float t = (1.0f - alpha) * c.range_time + alpha * 1.1f * bottom_time;
    if (t > c.gate_max_time) t = c.gate_max_time;
    if (t < 0.008f) t = 0.008f;
    c.range_time = t;
    adaptive_last_irq = irq;
}

int calc_snippet_decimation(const sonar_config_t* c) {
    if ((c->sidescan_mode & 1) == 0) {
        // Rounding up keeps the snippet rate at or below the request: 30 Hz for 8 per second gives
        // every 4th ping. Without a request the limit is 20 per second. The sidescan case below
        // rounds to nearest instead.
        const double d = c->snippet_rate <= 0 ? std::ceil(double(c->ping_rate) * 0.05)
                                             : std::ceil(double(c->ping_rate) / double(c->snippet_rate));
        return d < 1 ? 1 : int(d);
    }
    if (c->sidescan_rate < 0 || c->sidescan_rate == 0) return 1;
    const int d = int(std::round(double(c->ping_rate) / double(c->sidescan_rate)));
    return d < 1 ? 1 : d;
}
