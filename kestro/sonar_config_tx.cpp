// Transmit pulse, VGA curve, digital gain chain and automatic gain control of the head.

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "kestro/cmath.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/ppi_data.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"

// Builds the three-level transmit pulse and the receive gain curve with its inverse, and sets the
// digital gains by hand or from measured peaks. calc_tx_pulse and calc_vga only compute tables,
// which set_tx_pulse and set_vga then pack or shift and write out. The gain setters keep the
// register mirror, wanted and applied settings and scale offsets in step. run_autogain carries its
// filters, gain counts and ping count from call to call until reset_autogain clears them.
int8_t rc_tx_pulse[65536];
uint16_t stp_fpga_tx_pulse[8192];
int16_t rc_vga[8192];
uint16_t fpga_mirror_config_vga[8192];
int16_t applied_vga_compensation_table_i16[4096];
float vga_compensation_table[4096];
// Microseconds to sleep after a filter change; 0 skips the wait.
uint32_t ad_filter_settle_us = 80000;
uint16_t fpga_mirror_bf_gain = 0, fpga_mirror_mf_gain = 0, fpga_mirror_vf_gain = 0;

namespace {
constexpr double kTwoPi = 2.0 * M_PI;

// Folds a phase into one turn from 0 to 2 pi before it is cut to float, which would lose precision
// on long pulses. The sign is dropped, so -1 comes out as 1.
double reduce(double x) {
    x = std::fabs(x);
    return x - kTwoPi * std::floor(x / kTwoPi);
}

// Automatic gain state.
int32_t bf_sig_filt = 0, bp_sig_filt = 0, mf_sig_filt = 0;
// These counts run from -10 to 16, wider than the 0 to 15 sent out, so they must not be used as
// scales directly.
int16_t bf_gain_filt = 0, mf_gain_filt = 0;
uint16_t prev_ping = 0;
bool first_run = true;
}  // namespace

// Needs room for 65536 samples at 10 MHz. The pulse is made even in length and centred: 1 ms is
// 10000 samples starting at 27768. Longer pulses are cut at 6.5536 ms. Returns positive minus
// negative samples, a measure of the pulse's bias.
int16_t calc_tx_pulse(float f0, float bw, float amp, float len, float f_mod, int sweep_type, int8_t* out) {
    memset(out, 0, 65536);
    long N = long(double(len) * 10000000.0);
    N &= ~1L;
    if (N < 0) N = 0;
    if (N > 65536) N = 65536;
    const long start = (65536 - N) / 2;
    const bool down = sweep_type == 1;
    // Half the sweep rate on purpose, because the offset is multiplied by t in the phase and so
    // counts twice in the momentary frequency. For a rising 20 kHz sweep the offset goes from -10
    // kHz to 0 while the frequency goes from -10 to +10 kHz around f0.
    const double step = len > 0 ? (down ? -1.0 : 1.0) * bw / (double(len) * 20000000.0) : 0.0;
    double off = down ? bw / 2.0 : -bw / 2.0;
    // Amplitude is set by pulse width: an amp of 4 gives a threshold of 12 out of 16, and a larger
    // amp lowers it, so the output is nonzero for longer.
    const double th = 16.0 - std::fabs(double(amp));
    const double mscale = f0 != 0 ? double(f_mod) / f0 : 0.0;
    for (long i = 0; i < N; ++i) {
        const double t = i * 0.0000001;
        double v = 16.0 * triangle(float(reduce(kTwoPi * (f0 + off) * t)));
        if (f_mod != 0) {
            const double m = off * mscale;
            // A raised cosine between 0 and 1 shapes the envelope; its frequency sweeps in
            // proportion to the carrier.
            v *= (1.0 + std::cos(kTwoPi * t * (f_mod + m))) / 2.0;
        }
        out[start + i] = int8_t(v > th ? 1 : (v < -th ? -1 : 0));
        off += step;
    }
    // Dead time at each polarity change.
    for (long i = 1; i < 65534; ++i)
        if (out[i] != 0 && out[i + 1] == -out[i]) {
            // Both samples at the change are cleared, so 1, 1, -1, -1 becomes 1, 0, 0, -1 and the
            // output never jumps between polarities.
            out[i] = 0;
            out[i + 1] = 0;
        }
    // The table must end at rest even when the pulse fills it.
    out[0] = 0;
    out[65535] = 0;
    long bias = 0;
    for (long i = 1; i < 65535; ++i) bias += out[i];
    debug("Calc TX-pulse: freq %1.2fkHz bw %1.2fkHz amp %1.1f len %1.0f us bias = %d \n", f0 / 1000.0, bw / 1000.0,
          double(amp), len * 1e6, int(int16_t(bias)));
    return int16_t(bias);
}

// Packs 8 samples per word, positive ones in the low byte and negative ones in the high byte. The
// samples 1, 1, 0, 0, -1, 0, 0, 0 give 0x1003, and no bit pair is ever set for both polarities.
void set_tx_pulse(const int8_t* pulse) {
    for (int w = 0; w < 8192; ++w) {
        uint16_t v = 0;
        for (int k = 0; k < 8; ++k) {
            const int8_t s = pulse[8 * w + k];
            if (s > 0) v |= uint16_t(1u << k);
            if (s < 0) v |= uint16_t(1u << (8 + k));
        }
        stp_fpga_tx_pulse[w] = v;
    }
    write_mapped_tx(stp_fpga_tx_pulse);
}

// An adc_gain above 1 selects a curve rising over time from gain and ramp; otherwise adc_gain
// itself is a fixed fraction of the 41 dB range and both arguments are ignored. vga needs 8192
// entries and comp 4096.
void calc_vga(float gain, float ramp, int16_t* vga, float* comp) {
    sonar_config_t* c = &sonar_config_fpga;
    if (c->adc_gain > 1) {
        for (int i = 0; i < 8192; ++i) {
            // Points lie 6.4 us apart and 41 dB is full scale, so 20.5 dB becomes 2047 of 4095.
            const double v = (gain + ramp * i * 0.0000064) / 41.0;
            vga[i] = int16_t(v >= 1 ? 4095 : (v <= 0 ? 0 : int(v * 4095.0)));
        }
        const double fs = c->sample_rate > 0 ? c->sample_rate : 78125.0;
        for (int i = 0; i < 4096; ++i) {
            // The compensation is spaced by the receive sample rate, not by the curve's 6.4 us,
            // and undoes the gain as a linear factor: 20 dB gives 0.1.
            const double g = gain + i * ramp / fs;
            comp[i] = float(g >= 41 ? 0.008912509 : (g <= 0 ? 1.0 : std::pow(10.0, -g / 20.0)));
        }
        c->vga_start_gain = gain;
        // A flat curve (ramp 0) never reaches the top: the limit holds.
        const double rt = ramp != 0 ? (41.0 - gain) / ramp : HUGE_VAL;
        // The ramp ends where 41 dB is reached or where the 8192 points run out, 52.4288 ms,
        // whichever is first.
        c->vga_ramp_time = float(std::fmin(rt, 0.0524288));
        c->vga_end_gain = c->vga_ramp_time * ramp + gain;
        c->vga_offset = 0;
    } else {
        const double a = c->adc_gain, g = a * 41.0;
        const int16_t w = int16_t(a >= 1 ? 4095 : (a <= 0 ? 0 : int(a * 4095.0)));
        for (int i = 0; i < 8192; ++i) vga[i] = w;
        const float f = float(g >= 41 ? 0.008912509 : (g <= 0 ? 1.0 : std::pow(10.0, -g / 20.0)));
        for (int i = 0; i < 4096; ++i) comp[i] = f;
        c->vga_ramp_time = 0.1f;
        c->vga_start_gain = c->vga_end_gain = float(g);
    }
    // The factors never exceed 1, so the product fits a signed 16-bit value.
    for (int i = 0; i < 4096; ++i) applied_vga_compensation_table_i16[i] = int16_t(comp[i] * 32767.0f);
}

// Skips the part of the curve that passes before reception starts: 1 ms is 156 points. The last
// point fills the tail, and a negative or NaN delay counts as 0.
void set_vga(const int16_t* vga, float delay) {
    double o = std::trunc(double(delay) * 156250.0);
    if (!(o >= 0)) o = 0;
    if (o > 8192) o = 8192;
    const int off = int(o);
    for (int i = 0; i < 8192; ++i) {
        const int k = off + i < 8191 ? off + i : 8191;
        fpga_mirror_config_vga[i] = uint16_t(vga[k]);
    }
    write_mapped_vga(fpga_mirror_config_vga);
}

// A scale of 8 is neutral, recorded as offset 0. Unlike configure_gain, the value goes out through
// the ppi_set_next call instead of a direct register write.
void set_bf_gain_comp(int scale) {
    ppi_set_next_bf_scale(uint16_t(scale));
    fpga_mirror_bf_gain = uint16_t(scale);
    sonar_config_fpga.bf_gain = scale;
    sonar_config_fpga_applied.bf_gain = scale;
    sonar_config_gain.bf_scale_offset = scale - 8;
}

void set_mf_gain_comp(int scale) {
    ppi_set_next_mfir_scale(uint16_t(scale));
    fpga_mirror_mf_gain = uint16_t(scale);
    sonar_config_fpga.mf_gain = scale;
    sonar_config_fpga_applied.mf_gain = scale;
    sonar_config_gain.mf_scale_offset = scale - 8;
}

void set_vf_gain_comp() { sonar_config_gain.vf_gain_comp = 0; }

// A negative argument leaves that stage unchanged. Values above 30 become 31, with an offset of 31
// - 8 = 23.
void configure_gain(int bf, int mf, int vf) {
    if (bf >= 0) {
        const int s = bf <= 30 ? bf : 31;
        // The scale occupies bits 4 to 8; read, mask and write back so the other control bits
        // survive.
        write_mapped_fpgareg(BF_CTRL_ADDR, uint16_t((read_mapped_fpgareg(BF_CTRL_ADDR) & 0xfe0f) | (s << 4)));
        fpga_mirror_bf_gain = uint16_t(s);
        sonar_config_fpga.bf_gain = s;
        sonar_config_fpga_applied.bf_gain = s;
        sonar_config_gain.bf_scale_offset = bf <= 30 ? bf - 8 : 23;
    }
    if (mf >= 0) {
        const int s = mf <= 30 ? mf : 31;
        write_mapped_fpgareg(MFIR_SCALE_ADDR, uint16_t(s));
        fpga_mirror_mf_gain = uint16_t(s);
        sonar_config_fpga.mf_gain = s;
        sonar_config_fpga_applied.mf_gain = s;
        sonar_config_gain.mf_scale_offset = mf <= 30 ? mf - 8 : 23;
    }
    if (vf >= 0) {
        if (vf > 63) vf = 63;
        sonar_config_gain.vf_gain_comp = 0;
        // Only recorded here, in the wanted settings and the mirror; this function writes no
        // register for it.
        sonar_config_fpga.vf_gain = vf;
        fpga_mirror_vf_gain = uint16_t(vf);
    }
    debug("Setting gain registers: VGA x%04x BF x%04x MF x%04x \n", read_mapped_fpgareg(VGA_CTRL_ADDR),
          read_mapped_fpgareg(BF_CTRL_ADDR), read_mapped_fpgareg(MFIR_SCALE_ADDR));
}

void reset_autogain() {
    bf_sig_filt = bp_sig_filt = mf_sig_filt = 0;
    bf_gain_filt = mf_gain_filt = 0;
    prev_ping = 0;
    first_run = true;
}

// Mode 0 derives the scales from digital_gain, mode 1 steers them by the measured peaks, and other
// modes only update the filters. The first run after a reset is forced to mode 0, so that mode 1
// starts from sensible counts.
void run_autogain(int mode) {
    const bool first = first_run;
    if (first) {
        bf_sig_filt = bp_sig_filt = mf_sig_filt = 0xfffe;
        mode = 0;
    }
    const uint16_t cnt = read_mapped_fpgareg(BATHY_IRQ_CNT);
    // Limits the work to about four runs per ping_rate counts: at a rate of 20 the count must
    // advance by 7. A count below the previous one, after a wrap or restart, runs at once.
    if (!first && 4 * (int(uint16_t(cnt - prev_ping))) <= sonar_config_fpga_applied.ping_rate + 4 && cnt >= prev_ping)
        return;
    prev_ping = cnt;
    first_run = false;
    const uint16_t bfp = read_mapped_fpgareg(BF_PEAK_VAL), bpp = read_mapped_fpgareg(BP_PEAK_VAL),
                   mfp = read_mapped_fpgareg(MF_PEAK_VAL);
    // Halving and adding settles at twice the peak: a steady 10000 ends at 20000, which is why
    // mode 1 divides by 2. Zero readings are skipped so they do not drag the average down.
    if (bfp) bf_sig_filt = bf_sig_filt - bf_sig_filt / 2 + bfp;
    if (bpp) bp_sig_filt = bp_sig_filt - bp_sig_filt / 2 + bpp;
    if (mfp) mf_sig_filt = mf_sig_filt - mf_sig_filt / 2 + mfp;
    switch (mode) {
        case 0: {
            int k = int(std::round(sonar_config_fpga.digital_gain / 6.0));
            if (k > 7) k = 7;
            // Starts from the neutral 8, adds one step per 6 of digital_gain and takes off the
            // gain the beamformer already has. A digital_gain of 18 with bf_gain_log2 = 2 gives 3
            // - 2 + 8 = 9.
            int bf = k - sonar_config_gain.bf_gain_log2 + 8;
            bf = bf < 0 ? 0 : (bf > 15 ? 15 : bf);
            int mf = 8 - (sonar_config_gain.mf_gain_log2 + sonar_config_gain.bp_gain_log2);
            mf = mf < 0 ? 0 : (mf > 15 ? 15 : mf);
            set_bf_gain_comp(bf);
            set_mf_gain_comp(mf);
            bf_gain_filt = int16_t(bf);
            mf_gain_filt = int16_t(mf);
            break;
        }
        case 1: {
            const uint16_t a = uint16_t(bp_sig_filt / 2), b = uint16_t(bf_sig_filt / 2);
            const uint16_t q = a > b ? a : b;
            if (q != 0) {
                // Each step taken from one stage is handed to the other, so the overall gain stays
                // level. Between 8192 and 30000 nothing moves, which avoids hunting.
                if (q > 30000) {
                    --bf_gain_filt;
                    ++mf_gain_filt;
                } else if (q < 8192) {
                    ++bf_gain_filt;
                    --mf_gain_filt;
                }
                int scale;
                if (bf_gain_filt >= 16) {
                    bf_gain_filt = 16;
                    scale = 15;
                } else {
                    // The count may go below what the register can show: from -10 it takes 11
                    // upward steps before the scale becomes 1.
                    if (bf_gain_filt < -10) bf_gain_filt = -10;
                    scale = bf_gain_filt > 0 ? bf_gain_filt : 0;
                }
                set_bf_gain_comp(scale);
            }
            const uint16_t r = uint16_t(mf_sig_filt / 2);
            // With no matched-filter signal the step handed over above stays in mf_gain_filt and
            // is sent on a later run.
            if (r == 0) break;
            if (r > 30000)
                --mf_gain_filt;
            else if (r < 8192)
                ++mf_gain_filt;
            int scale;
            if (mf_gain_filt >= 16) {
                mf_gain_filt = 16;
                scale = 15;
            } else {
                if (mf_gain_filt < -10) mf_gain_filt = -10;
                scale = mf_gain_filt > 0 ? mf_gain_filt : 0;
            }
            set_mf_gain_comp(scale);
            break;
        }
        default: break;
    }
}

void set_ad_filter(float f) {
    adc_write_all(0x2b, f < 270000 ? 0x40 : 0x41);
    // Blocks the caller while the filter settles, before the board register is accessed.
    if (ad_filter_settle_us) usleep(ad_filter_settle_us);
    if (strcmp(ad_fw_rev, "55fb7267") == 0) {
        // Only boards with this firmware revision take a band number. Bands are 156250 Hz wide, so
        // 400000 Hz gives 3; only the low 4 bits of the register are replaced.
        const int band = f <= 0 ? 0 : f < 156250 ? 1 : f < 312500 ? 2 : f < 468750 ? 3 : f < 625000 ? 4 : f < 781250 ? 5 : 6;
        uint16_t v = 0;
        adboard_read(0, 0, &v);
        adboard_write(0, 0, uint16_t((v & ~0xfu) | uint16_t(band)));
    }
}

void adc_power_on() { adc_write_all(8, 0); }
void adc_power_off() {}

void reset_adboards() {
    // Bit 4 is raised and then dropped, so the order matters: reversed, the bit would remain set.
    write_mapped_fpgareg(TR_MODULE_CTRL_ADDR, 31);
    write_mapped_fpgareg(TR_MODULE_CTRL_ADDR, 15);
    debug("ADBOARDS reset, and data flowing\n");
}
