/*
 * Checks how settings and the seafloor model turn into register mirrors: the inner detection
 * gates, the sidescan halves and the detection blocks. The tests call Boot, run a setter and read
 * the mirror arrays, where the start and stop of a beam's gate lie side by side at 2 * beam and 2
 * * beam + 1. The outer gates in params0 bound the inner ones. The gate filter keeps its state
 * between calls, so the filter shift, the reset and the call must come in that order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kestro/sonar_config.h"
#include "kestro_test_util.h"

namespace {

using kestro_test::Boot;

// Writes the outer gates straight into the mirror and marks the beams valid, since
// set_sub_gates_from_model takes its bounds from there.
void OuterGates(uint16_t o1, uint16_t o2) {
    for (int i = 0; i < 512; ++i) {
        fpga_mirror_peak_detection_params0[2 * i] = o1;
        fpga_mirror_peak_detection_params0[2 * i + 1] = o2;
        sonar_config_gate_valid[i] = 1;
    }
}

TEST(SubGates, InnerGatesFollowTheModelInsideTheOuterGates) {
    Boot();
    OuterGates(100, 1000);
    ssgfm_t_filt = 0;
    reset_sub_gates_filter();
    static uint16_t model[1024];
    // Shift 0: the filter takes the target at once.
    for (int i = 0; i < 512; ++i) {
        model[2 * i] = 500;
        model[2 * i + 1] = 40;
    }
    uint16_t top = set_sub_gates_from_model(model, 256, 0);
    // u = max(40 * 256 >> 7, 15) = 80: start 420, stop 500 + max(160, 125) = 660.
    EXPECT_EQ(fpga_mirror_peak_detection_params1[0], 420);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[1], 660);
    EXPECT_EQ(fpga_mirror_peak_detection_params3[0], 100);
    EXPECT_EQ(fpga_mirror_peak_detection_params3[1], 420);
    EXPECT_EQ(top, 660);
    // Near gate: 500 - 125 - 4 = 371.
    EXPECT_EQ(fpga_mirror_peak_detection_params2[0], 371);
    EXPECT_EQ(fpga_mirror_peak_detection_params2[1], 375);

    // Model 0 width 0: targets 0 and 30; the inner stop keeps outer start + 50, and the start
    // (outer start + 1) gives way to inner stop - 50.
    for (int i = 0; i < 512; ++i) model[2 * i] = model[2 * i + 1] = 0;
    reset_sub_gates_filter();
    // A width of 0 falls back to u = 15 whatever the scale: the start target 0 - 15 is held at 0,
    // and the stop target is 2 * 15 = 30.
    set_sub_gates_from_model(model, 100, 0);
    EXPECT_EQ(ssgfm_filt_start[7], 0);
    EXPECT_EQ(ssgfm_filt_stop[7], 30);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[14], 100);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[15], 150);

    // A model beyond the outer stop: the outer stop wins, start <= stop - 50.
    for (int i = 0; i < 512; ++i) {
        model[2 * i] = 5000;
        model[2 * i + 1] = 10;
    }
    set_sub_gates_from_model(model, 100, 0);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[1], 1000);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[0], 950);

    // No usable model.
    set_sub_gates_from_model(model, 2000, 0);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[0], 104);
    EXPECT_EQ(fpga_mirror_peak_detection_params1[1], 999);
    EXPECT_EQ(fpga_mirror_peak_detection_params3[1], 104);

    // A slow filter (shift 3) moves an eighth of the way per ping.
    ssgfm_t_filt = 3;
    reset_sub_gates_filter();
    for (int i = 0; i < 512; ++i) {
        model[2 * i] = 580;
        model[2 * i + 1] = 0;
    }
    set_sub_gates_from_model(model, 100, 3);
    // The state is kept multiplied by 8 and begins at the outer start after a reset. The target is
    // 580 - 15 = 565, so the first ping reaches 100 + 58 = 158.
    EXPECT_EQ(ssgfm_filt_start[0] >> 3, 100 + (565 - 100) / 8);
    // No valid beam: 0.
    memset(sonar_config_gate_valid, 0, 512);
    EXPECT_EQ(set_sub_gates_from_model(model, 100, 3), 0);
}

TEST(SidescanSplit, HalvesAroundTheSplitSector) {
    Boot();
    sonar_config_t& c = sonar_config_fpga;
    // The split is laid over the beam angles, so these must be computed first.
    calc_beam_directions(&c);
    c.sidescan_split_dir = 0;
    // This is 5 degrees in radians; the edges lie half of it, 0.0436, to either side of the split
    // direction.
    c.sidescan_split_width = 0.08726646f;
    calc_sidescan_params(&c);
    EXPECT_EQ(c.sidescan_port_first, 0);
    EXPECT_EQ(c.sidescan_stbd_last, 511);
    EXPECT_GT(sonar_config_teta[c.sidescan_port_last], -0.0437);
    EXPECT_LT(sonar_config_teta[c.sidescan_port_last - 1], -0.0436);
    EXPECT_GT(sonar_config_teta[c.sidescan_stbd_first], 0.0436);
    // A sector outside the fan: 0..509 and 510..511.
    c.sidescan_split_dir = 2.0f;
    calc_sidescan_params(&c);
    EXPECT_EQ(c.sidescan_port_last, 509);
    EXPECT_EQ(c.sidescan_stbd_first, 510);
    EXPECT_EQ(sidescan_mode_code(8), 0);
    EXPECT_EQ(sidescan_mode_code(9), 1);
    EXPECT_EQ(sidescan_mode_code(11), 3);
    set_sidescan(3, 0, 200, 210, 511);
    const uint16_t want[5] = {0, 200, 210, 511, 3};
    EXPECT_EQ(memcmp(fpga_mirror_config_sidescan, want, sizeof(want)), 0);
}

TEST(DetectionBlocks, FieldsOfTheAmplitudeAndPhaseBlocks) {
    Boot();
    configure_amp_hor_skew(-3);
    const uint8_t* k = reinterpret_cast<const uint8_t*>(fpga_mirror_amplitude_bottom_detection_params) + 24;
    // The skew moves a single tap of 127 among 15 whose middle is 7: -3 gives tap 4, and 20 is
    // held at the last tap, 14.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(k[i], i == 4 ? 127 : 0);
    configure_amp_hor_skew(20);
    EXPECT_EQ(k[14], 127);
    configure_dyn_compress(1);
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[9] & 2, 2);
    configure_dyn_compress(0);
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[9] & 2, 0);
    configure_phase_branch_delay(4);
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[11], 5);
    configure_predictive_snippet(3);
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[2], 3);
    configure_phase_bottom_params(400, 2, 1);
    EXPECT_EQ(fpga_mirror_phase_bottom_detection_params.err_threshold, 400);
    EXPECT_EQ(fpga_mirror_phase_bottom_detection_params.hor_skew, 1);
    // Snippet shift: offset minus the vertical-filter delay and the extra time in samples.
    sonar_config_fpga.sample_rate = 78125;
    sonar_config_fpga.vert_filter_delay = 14;
    // 0.001 s at 78125 Hz is 78 samples; with the filter delay of 14 that makes 92 and leaves a
    // shift of 8.
    configure_bathy_snippet_config(1, 100, 0.001f);
    EXPECT_EQ(int16_t(fpga_mirror_amplitude_bottom_detection_params[1]), 100 - 92);
    configure_bathy_snippet_config(0, 100, 0.001f);
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[1], 0);
    uint16_t model[1024] = {0};
    model[0] = 10;
    model[2] = 1000;
    // The model moves by the same 8 and back by a further 64: 1000 becomes 944, while 10 would
    // become -46 and is held at 0.
    adjust_model_for_snippets(model, 100, 0.001f);
    EXPECT_EQ(model[0], 0);
    EXPECT_EQ(model[2], 1000 + 100 - 92 - 64);
}

}  // namespace
