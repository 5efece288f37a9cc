// Adaptive inner, near and pre gates following the bottom, the snippet and sidescan windows and
// the bottom-detection parameter blocks.

#include <cmath>
#include <cstring>

#include "kestro/logging.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"

// Narrows the outer bottom gates of each beam to smoothed inner gates around a bottom model, and
// prepares the snippet, sidescan and bottom-detection settings. The outer gates in
// fpga_mirror_peak_detection_params0 must be filled first, since every sub gate is bounded by or
// copied from them. Each setter changes a mirror array and then writes the whole block, so
// settings sharing the amplitude block survive one another's updates. The filter sums persist
// between calls and are seeded by reset_sub_gates_filter.
uint16_t fpga_mirror_peak_detection_params1[1024];
uint16_t fpga_mirror_peak_detection_params2[1024];
uint16_t fpga_mirror_peak_detection_params3[1024];
int32_t ssgfm_filt_start[512];
int32_t ssgfm_filt_stop[512];
// The filter sums hold gate positions times two to this power. A reset seeds them with the shift
// of the latest set_sub_gates_from_model call, so the two must agree.
uint8_t ssgfm_t_filt = 0;
uint16_t fpga_mirror_amplitude_bottom_detection_params[20];
uint16_t fpga_mirror_snippet_config[1024];
uint16_t fpga_mirror_config_sidescan[5];

namespace {
uint16_t clamp16(long v) { return uint16_t(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }

// Kernel bytes 24..38 of the amplitude block.
uint8_t* amp_kernel() { return reinterpret_cast<uint8_t*>(fpga_mirror_amplitude_bottom_detection_params) + 24; }

// Snippet shift in samples: the vertical-filter delay plus the time extra.
long snippet_shift(float extra) {
    const sonar_config_t& c = sonar_config_fpga;
    const double fs = c.sample_rate > 0 ? c.sample_rate : 78125.0;
    // Equals the filter delay in samples plus fs * extra: a delay of 20 and 1 ms at 78125 Hz give
    // 98 after truncation.
    return long(fs * (c.vert_filter_delay / fs + extra));
}
}  // namespace

// The model holds a start and a width for each of 512 beams, q scales the margin in 1/128 steps,
// and s sets the smoothing. Returns the latest inner stop among the beams away from the swath
// edges.
uint16_t set_sub_gates_from_model(const uint16_t* model, int q, int s) {
    // At most 15, so that a 16-bit gate shifted up by s still fits the signed 32-bit sums in a
    // reset.
    s = s < 0 ? 0 : (s > 15 ? 15 : s);
    ssgfm_t_filt = uint8_t(s);
    const uint16_t* outer = fpga_mirror_peak_detection_params0;
    long m = 65535, o1_min = 65535;
    for (int i = 0; i < 512; ++i) {
        if (model[2 * i] < m) m = model[2 * i];
        if (outer[2 * i] < o1_min) o1_min = outer[2 * i];
    }
    for (int i = 0; i < 512; ++i) {
        const long o1 = outer[2 * i], o2 = outer[2 * i + 1];
        long in_start, in_stop;
        if (q <= 1000) {
            const long n = model[2 * i], w = model[2 * i + 1];
            // The margin is width * q / 128 but at least 15 samples: a width of 40 with q = 256
            // gives 80. For n = 1000 the targets are 920 and, as n / 4 is larger than twice the
            // margin, 1250.
            const long u = std::max((w * q) >> 7, 15L);
            const long lo = std::max(n - u, 0L);
            // A running average that moves by 1 / 2^s of the difference. With s = 2, a sum of 400
            // stands for 100; a target of 120 makes it 420, which is 105.
            ssgfm_filt_start[i] += int32_t(lo - (ssgfm_filt_start[i] >> s));
            const long hi = n + std::max(2 * u, n >> 2);
            ssgfm_filt_stop[i] += int32_t(hi - (ssgfm_filt_stop[i] >> s));
            // The stop is settled first because the start is held 50 samples before it. The outer
            // stop has the last word, so a narrow outer gate can also push the start down.
            in_stop = std::min(std::max(o1 + 50, long(ssgfm_filt_stop[i] >> s)), o2);
            in_start = std::min(std::max(o1 + 1, long(ssgfm_filt_start[i] >> s)), in_stop - 50);
            // The near gate covers the stretch from the outer start up to the inner gate.
            fpga_mirror_peak_detection_params3[2 * i] = clamp16(o1);
            fpga_mirror_peak_detection_params3[2 * i + 1] = clamp16(in_start);
        } else {
            // Above 1000 q switches the tracking off: the inner gate spans nearly the whole outer
            // gate, and the filter sums stay untouched.
            in_start = o1 + 4;
            in_stop = o2 - 1;
            fpga_mirror_peak_detection_params3[2 * i] = clamp16(o1);
            fpga_mirror_peak_detection_params3[2 * i + 1] = clamp16(o1 + 4);
        }
        fpga_mirror_peak_detection_params1[2 * i] = clamp16(in_start);
        fpga_mirror_peak_detection_params1[2 * i + 1] = clamp16(in_stop);
    }
    // The pre gate sits at three quarters of the earliest model start, is 4 samples wide and is
    // the same for all beams. For m = 1000 it starts at 746 unless the outer gates begin later.
    const long v = std::max(m - m / 4, 0L);
    const long g = std::max(o1_min + 1, v - 4);
    for (int i = 0; i < 512; ++i) {
        fpga_mirror_peak_detection_params2[2 * i] = clamp16(g);
        fpga_mirror_peak_detection_params2[2 * i + 1] = clamp16(g + 4);
    }
    int f = -1, l = -1;
    for (int i = 0; i < 512; ++i)
        if (sonar_config_gate_valid[i]) {
            if (f < 0) f = i;
            l = i;
        }
    uint16_t result = 0;
    if (f >= 0) {  // without a valid beam the result is 0
        if (sonar_config_gate_valid[511] && f >= 502) {
            result = fpga_mirror_peak_detection_params1[2 * 510 + 1];
        } else {
            const int start = f >= 502 ? 510 : f + 8;
            // Leaves out the 8 beams at each edge but always keeps one: valid beams 0 to 511 use 8
            // to 502, while 100 to 105 use beam 108 alone.
            const int end = std::min(std::max(l - 8, start + 1), 511);
            for (int i = start; i < end; ++i)
                result = std::max(result, fpga_mirror_peak_detection_params1[2 * i + 1]);
        }
    }
    write_mapped_peak_detection_1(fpga_mirror_peak_detection_params1);
    write_mapped_peak_detection_2(fpga_mirror_peak_detection_params2);
    write_mapped_peak_detection_3(fpga_mirror_peak_detection_params3);
    return result;
}

// Restarts tracking from the full outer gates, so the next smoothed gates begin wide and close in
// on the bottom. Returns the latest outer stop. Only the inner block is written; the near and pre
// gates wait for the next model.
uint16_t reset_sub_gates_filter() {
    uint16_t top = 0;
    for (int i = 0; i < 512; ++i) {
        const uint16_t o1 = fpga_mirror_peak_detection_params0[2 * i], o2 = fpga_mirror_peak_detection_params0[2 * i + 1];
        ssgfm_filt_start[i] = int32_t(o1) << ssgfm_t_filt;
        ssgfm_filt_stop[i] = int32_t(o2) << ssgfm_t_filt;
        fpga_mirror_peak_detection_params1[2 * i] = o1;
        fpga_mirror_peak_detection_params1[2 * i + 1] = o2;
        if (o2 > top) top = o2;
    }
    write_mapped_peak_detection_1(fpga_mirror_peak_detection_params1);
    return top;
}

// The caller must provide 1024 words, one pair per beam.
void get_model_from_upper_gates(uint16_t* model) { memcpy(model, fpga_mirror_peak_detection_params0, 2048); }

void configure_bathy_snippet_config(int enable, int offset, float extra) {
    const long shift = offset - snippet_shift(extra);
    debug("Configure_bathy_snippet_config: shift = %ld\n", shift);
    fpga_mirror_amplitude_bottom_detection_params[0] = uint16_t(enable);
    // A negative shift is sent as two's complement: -98 becomes 65438. When disabled the shift is
    // cleared as well.
    fpga_mirror_amplitude_bottom_detection_params[1] = enable ? uint16_t(int16_t(shift)) : 0;
    write_mapped_amplitude_bottom_params(fpga_mirror_amplitude_bottom_detection_params);
}

void adjust_model_for_snippets(uint16_t* model, int offset, float extra) {
    const long e = snippet_shift(extra);
    // Moves the starts only; the second word of each pair is kept. A start of 1000 with offset 0
    // and a shift of 98 becomes 838, and results below zero stop at 0.
    for (int i = 0; i < 512; ++i) model[2 * i] = clamp16(long(model[2 * i]) + offset - e - 64);
}

void zero_snippets() {
    memset(fpga_mirror_snippet_config, 0, sizeof(fpga_mirror_snippet_config));
    write_mapped_snippet_config(fpga_mirror_snippet_config);
}

void set_snippets_from_model(const uint16_t* model) {
    memcpy(fpga_mirror_snippet_config, model, sizeof(fpga_mirror_snippet_config));
    write_mapped_snippet_config(fpga_mirror_snippet_config);
}

// Bit 0 enables sidescan and bit 1 matters only along with it: 2 gives 0, 5 gives 1 and 7 gives 3.
int sidescan_mode_code(int mode) {
    if ((mode & 1) == 0) return 0;
    return (mode & 3) == 3 ? 3 : 1;
}

// Finds the beams where the angle table enters and leaves the split sector, then gives port the
// beams up to the first and starboard those from the second. Example for a rising table t[k] = k -
// 256, direction 0 and width 4: port ends at 255 and starboard starts at 259.
void calc_sidescan_params(sonar_config_t* c) {
    const float a = c->sidescan_split_dir, h = c->sidescan_split_width / 2;
    const float* t = sonar_config_teta;
    int i = -1, j = 510;
    // The angles may fall or rise with beam number, so the edge met first is a + h or a - h
    // accordingly.
    if (t[511] <= t[0]) {
        for (int k = 3; k <= 508; ++k)
            if (t[k] < a + h) {
                i = k;
                break;
            }
        if (i >= 0) {
            j = i + 1;
            while (j < 510 && t[j] >= a - h) ++j;
        }
    } else {
        for (int k = 3; k <= 508; ++k)
            if (t[k] > a - h) {
                i = k;
                break;
            }
        if (i >= 0) {
            j = i + 1;
            while (j < 510 && t[j] <= a + h) ++j;
        }
    }
    // No beam reached the sector, so nearly all beams go to port and starboard keeps 510 and 511.
    if (i < 0) {
        i = 509;
        j = 510;
    }
    c->sidescan_port_first = 0;
    c->sidescan_port_last = uint16_t(i);
    c->sidescan_stbd_first = uint16_t(j);
    c->sidescan_stbd_last = 511;
    debug("Calc sidescan param");
}

void set_sidescan(int mode, int pf, int pl, int sf, int sl) {
    debug("set_sidescan mode = %d  %d-%d  %d-%d\n", mode, pf, pl, sf, sl);
    fpga_mirror_config_sidescan[0] = uint16_t(pf);
    fpga_mirror_config_sidescan[1] = uint16_t(pl);
    fpga_mirror_config_sidescan[2] = uint16_t(sf);
    fpga_mirror_config_sidescan[3] = uint16_t(sl);
    fpga_mirror_config_sidescan[4] = uint16_t(mode);
    write_mapped_sidescan_config(fpga_mirror_config_sidescan);
}

void configure_phase_bottom_params(uint16_t t, uint16_t o, uint16_t k) {
    phase_bottom_params_t& p = fpga_mirror_phase_bottom_detection_params;
    p.err_threshold = t;
    p.phase_offset = o;
    p.hor_skew = k;
    write_mapped_err_th(&p.err_threshold);
    write_mapped_phase_offset(&p.phase_offset);
    write_mapped_phase_hor_skew(&p.hor_skew);
}

void configure_phase_branch_delay(int d) {
    // The register takes the delay plus one, so d = 0 is written as 1.
    fpga_mirror_amplitude_bottom_detection_params[11] = uint16_t(d + 1);
    write_mapped_amplitude_bottom_params(fpga_mirror_amplitude_bottom_detection_params);
}

void configure_predictive_snippet(int r) {
    fpga_mirror_amplitude_bottom_detection_params[2] = uint16_t(r);
    write_mapped_amplitude_bottom_params(fpga_mirror_amplitude_bottom_detection_params);
}

void configure_dyn_compress(int on) {
    uint16_t& w = fpga_mirror_amplitude_bottom_detection_params[9];
    // Changes bit 1 alone; the other bits of this word belong to other settings and are kept.
    w = on ? uint16_t(w | 2) : uint16_t(w & ~2u);
    write_mapped_amplitude_bottom_params(fpga_mirror_amplitude_bottom_detection_params);
}

// Expresses the skew as a kernel with a single nonzero tap: p = 0 sets the middle byte, p = 2
// kernel byte 9. The clamp to 7 either way keeps the tap inside the 15 bytes and off the
// neighbouring settings.
void configure_amp_hor_skew(int p) {
    p = p < -7 ? -7 : (p > 7 ? 7 : p);
    memset(amp_kernel(), 0, 15);
    amp_kernel()[7 + p] = 127;
    write_mapped_amplitude_bottom_params(fpga_mirror_amplitude_bottom_detection_params);
}

void set_amplitude_bottom_params() { write_mapped_amplitude_bottom_params(fpga_mirror_amplitude_bottom_detection_params); }

// Writes a caller's block directly and leaves the mirrors as they are, so the next gate update
// replaces it. Numbers outside 0 to 3 are ignored.
void set_peak_detection_params(const uint16_t* block, int n) {
    switch (n) {
        case 0: write_mapped_peak_detection_0(block); break;
        case 1: write_mapped_peak_detection_1(block); break;
        case 2: write_mapped_peak_detection_2(block); break;
        case 3: write_mapped_peak_detection_3(block); break;
        default: break;
    }
}
