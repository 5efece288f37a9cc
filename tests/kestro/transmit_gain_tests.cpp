/*
 * Checks the transmit pulse, the receive gain curve with its compensation, and the manual and
 * automatic digital gains. After Boot the calc functions fill buffers owned by the test, and the
 * set functions carry those into the FPGA arrays. Configuration, registers and gain filters are
 * shared state that passes from one step to the next, so many expectations hold just for the order
 * of calls shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"

namespace {

using kestro_test::Boot;

struct PulseShape {
    int first = -1, last = -1, changes = 0, plus = 0, minus = 0;
    bool dead_at_each_change = true;
};

// Compares each non-zero sample with the non-zero one before it. A sign change needs a zero in
// between: +1, 0, -1 has an index distance of 2 and passes, while +1, -1 has 1 and clears the
// flag. For an empty pulse first and last stay -1.
PulseShape Shape(const int8_t* p) {
    PulseShape s;
    int prev = 0, prev_index = -1;
    for (int i = 0; i < 65536; ++i) {
        if (p[i] == 0) continue;
        if (s.first < 0) s.first = i;
        s.last = i;
        (p[i] > 0 ? s.plus : s.minus)++;
        if (prev != 0 && p[i] != prev) {
            ++s.changes;
            if (i - prev_index < 2) s.dead_at_each_change = false;
        }
        prev = p[i];
        prev_index = i;
    }
    return s;
}

TEST(TransmitPulse, ZeroCrossingsAndDeadTime) {
    Boot();
    static int8_t p[65536];
    struct Case {
        float f0, bw, len;
        int sweep;
    } cases[] = {{400000, 0, 0.0005f, 0}, {400000, 80000, 0.0005f, 0}, {200000, 40000, 0.001f, 1},
                 {100000, 20000, 0.0065f, 0}};
    for (const Case& c : cases) {
        calc_tx_pulse(c.f0, c.bw, 15, c.len, 0, c.sweep, p);
        const PulseShape s = Shape(p);
        // A period has two sign changes, so 400 kHz for 0.5 ms gives 400, here with a tolerance of
        // 10.
        const double expect = 2.0 * c.f0 * c.len;
        EXPECT_NEAR(s.changes, expect, 0.02 * expect + 2) << c.f0 << " " << c.len;
        EXPECT_TRUE(s.dead_at_each_change);
        // The pulse has 10 million samples a second, an even length and its place in the middle of
        // the buffer: 5000 samples would start at 30268.
        const long n = long(c.len * 1e7) & ~1L;
        EXPECT_GE(s.first, (65536 - n) / 2);
        EXPECT_LT(s.last, (65536 - n) / 2 + n);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[65535], 0);
    }
    // 10 us: 100 samples; amplitude 0 leaves the pulse nearly empty, amplitude 15 widest.
    calc_tx_pulse(400000, 0, 15, 0.00001f, 0, 0, p);
    PulseShape wide = Shape(p);
    EXPECT_GE(wide.first, 32768 - 50);
    EXPECT_LT(wide.last, 32768 + 50);
    calc_tx_pulse(400000, 0, 15, 0.0005f, 0, 0, p);
    wide = Shape(p);
    calc_tx_pulse(400000, 0, 0, 0.0005f, 0, 0, p);
    const PulseShape narrow = Shape(p);
    EXPECT_LT(narrow.plus + narrow.minus, (wide.plus + wide.minus) / 5);
    calc_tx_pulse(400000, 0, -15, 0.0005f, 0, 0, p);
    EXPECT_EQ(Shape(p).plus, wide.plus);
    // Packing: bit k of the low byte for +1, of the high byte for -1.
    memset(p, 0, sizeof(p));
    p[8 * 5 + 2] = 1;
    // Sample 46 is 8 * 5 + 6, so it lands in word 5, and being negative it takes bit 6 + 8 = 14.
    p[8 * 5 + 6] = -1;
    set_tx_pulse(p);
    EXPECT_EQ(stp_fpga_tx_pulse[5], (1u << 2) | (1u << 14));
    EXPECT_EQ(stp_fpga_tx_pulse[4], 0);
}

TEST(Vga, CurveTimesCompensationIsOne) {
    Boot();
    sonar_config_t& c = sonar_config_fpga;
    c.sample_rate = 78125;
    c.adc_gain = 2;
    static int16_t vga[8192];
    static float comp[4096];
    calc_vga(5, 300, vga, comp);
    // The gain the VGA applies at beamformed sample i, in dB, against the compensation.
    for (int i = 0; i < 4096; i += 97) {
        const double t = i / 78125.0;
        // A VGA word lasts 6.4 us, half a beamformed sample, and its full scale of 4095 is 41 dB.
        // Words at either end of the scale are passed over, since a clipped word no longer tells
        // the gain.
        const int w = vga[std::min(8191, int(t / 0.0000064))];
        if (w <= 0 || w >= 4095) continue;
        const double g = w / 4095.0 * 41.0;
        EXPECT_NEAR(std::pow(10.0, g / 20.0) * comp[i], 1.0, 0.03) << i;
    }
    EXPECT_FLOAT_EQ(c.vga_start_gain, 5);
    // 8192 words of 6.4 us last 52.4 ms, while 36 dB at 300 dB/s would need 120 ms, so the curve
    // ends near 20.7 dB. At 1000 dB/s the ramp fits into 36 ms and reaches 41 dB.
    EXPECT_FLOAT_EQ(c.vga_ramp_time, 0.0524288f);  // (41 - 5) / 300 is longer than the curve
    EXPECT_NEAR(c.vga_end_gain, 0.0524288 * 300 + 5, 1e-4);
    calc_vga(5, 1000, vga, comp);
    EXPECT_NEAR(c.vga_ramp_time, 0.036, 1e-6);
    EXPECT_NEAR(c.vga_end_gain, 41, 1e-4);
    EXPECT_EQ(applied_vga_compensation_table_i16[0], int16_t(comp[0] * 32767));
    // Flat ramp: the ramp time is the limit.
    calc_vga(10, 0, vga, comp);
    EXPECT_FLOAT_EQ(c.vga_ramp_time, 0.0524288f);
    EXPECT_EQ(vga[0], vga[8191]);
    // Fixed gain.
    c.adc_gain = 0.5f;
    calc_vga(10, 300, vga, comp);
    EXPECT_EQ(vga[100], int16_t(0.5 * 4095));
    EXPECT_NEAR(comp[100], std::pow(10.0, -20.5 / 20), 1e-6);
    EXPECT_FLOAT_EQ(c.vga_ramp_time, 0.1f);
    // Shift by the receive delay; past the curve the last word repeats.
    for (int i = 0; i < 8192; ++i) vga[i] = int16_t(i / 2);
    set_vga(vga, 0.001f);
    // 0.001 s is 156 words of 6.4 us, and the table holds i / 2, hence 78.
    EXPECT_EQ(fpga_mirror_config_vga[0], 156 / 2);
    set_vga(vga, 0.06f);
    EXPECT_EQ(fpga_mirror_config_vga[0], 8191 / 2);
    EXPECT_EQ(fpga_mirror_config_vga[8191], 8191 / 2);
}

TEST(Gains, ConfigureGainAndAutomaticControl) {
    Boot();
    write_mapped_fpgareg(BF_CTRL_ADDR, 0xf00f);
    configure_gain(12, 40, 70);
    // The gain sits from bit 4 upwards; the bits around it must survive, so 0xf00f becomes 0xf0cf.
    EXPECT_EQ(read_mapped_fpgareg(BF_CTRL_ADDR), 0xf00f | (12 << 4));
    // 40 and 70 are too large and are held at 31 and 63. The scale offset is the gain less 8: 12
    // gives 4, 31 gives 23.
    EXPECT_EQ(read_mapped_fpgareg(MFIR_SCALE_ADDR), 31);
    EXPECT_EQ(sonar_config_gain.bf_scale_offset, 4);
    EXPECT_EQ(sonar_config_gain.mf_scale_offset, 23);
    EXPECT_EQ(sonar_config_fpga.vf_gain, 63);
    EXPECT_EQ(sonar_config_fpga_applied.bf_gain, 12);
    configure_gain(-1, -1, -1);
    EXPECT_EQ(sonar_config_fpga.bf_gain, 12);

    // First call: fixed mode whatever is asked.
    reset_autogain();
    sonar_config_fpga.digital_gain = 12;
    sonar_config_gain.bf_gain_log2 = 3;
    sonar_config_gain.mf_gain_log2 = 1;
    sonar_config_gain.bp_gain_log2 = 2;
    sonar_config_fpga_applied.ping_rate = 10;
    write_mapped_fpgareg(BATHY_IRQ_CNT, 100);
    // The control remembers whether it has run, so reset_autogain has to come first. Fixed mode
    // gives 2 - 3 + 8 = 7, the step from which the adaptive runs go on.
    run_autogain(1);
    EXPECT_EQ(fpga_mirror_bf_gain, 2 - 3 + 8);
    EXPECT_EQ(fpga_mirror_mf_gain, 8 - 3);
    EXPECT_EQ(sonar_config_gain.bf_scale_offset, -1);
    // Adaptive: the filters start at full scale, so without peaks the beamformer step falls by
    // one per run; a run too soon after the last one does nothing.
    write_mapped_fpgareg(BF_PEAK_VAL, 0);
    write_mapped_fpgareg(BP_PEAK_VAL, 0);
    write_mapped_fpgareg(MF_PEAK_VAL, 0);
    write_mapped_fpgareg(BATHY_IRQ_CNT, 110);
    run_autogain(1);
    EXPECT_EQ(fpga_mirror_bf_gain, 6);
    EXPECT_EQ(fpga_mirror_mf_gain, 5);
    write_mapped_fpgareg(BATHY_IRQ_CNT, 111);
    // The counter has moved by 1 since the last run; the 10 used before is one second at the 10 Hz
    // set above.
    run_autogain(1);
    EXPECT_EQ(fpga_mirror_bf_gain, 6);
    // Weak peaks: the filters settle low and the beamformer step rises again.
    write_mapped_fpgareg(BF_PEAK_VAL, 1000);
    write_mapped_fpgareg(BP_PEAK_VAL, 1000);
    write_mapped_fpgareg(MF_PEAK_VAL, 1000);
    for (int k = 0; k < 10; ++k) {
        write_mapped_fpgareg(BATHY_IRQ_CNT, uint16_t(120 + 10 * k));
        run_autogain(1);
    }
    EXPECT_GT(fpga_mirror_bf_gain, 6);
    EXPECT_EQ(sonar_config_fpga.bf_gain, fpga_mirror_bf_gain);
    EXPECT_EQ(sonar_config_gain.bf_scale_offset, fpga_mirror_bf_gain - 8);
    const uint16_t bf = fpga_mirror_bf_gain;
    // Mode 2: off.
    write_mapped_fpgareg(BATHY_IRQ_CNT, 300);
    run_autogain(2);
    EXPECT_EQ(fpga_mirror_bf_gain, bf);
}

}  // namespace
