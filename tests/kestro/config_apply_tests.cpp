/*
 * Runs recalc_config on the live record sonar_config_fpga and checks which steps ran, what reached
 * the mapped registers and what sonar_config_fpga_applied then holds. A test boots, edits the
 * record, applies it with recalc_config(1) and reads the results back. Some changes need two
 * applies: the first leaves recalc_pending set and a recalc_config(0) finishes the work. All this
 * state is global, so each case starts from Boot, and the tests that install a step hook or a
 * calibration stream remove it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kestro/calib_file.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"

namespace {

using kestro_test::Boot;

// Step n is bit n of the mask, with bit 0 unused. The 64-bit one is needed because the steps go up
// to 42. The mask covers the last apply only, so read it before applying again.
std::vector<int> Steps() {
    std::vector<int> s;
    for (int i = 1; i <= 42; ++i)
        if (recalc_config_steps_run & (uint64_t(1) << i)) s.push_back(i);
    return s;
}

bool Ran(int step) { return (recalc_config_steps_run >> step) & 1; }

TEST(ConfigApply, FirstApplyRunsEveryStepInOrder) {
    Boot();
    const std::string path = kestro_test::TempDir("kestro_apply") + "/kestro.log";
    init_logging(path.c_str());
    set_log_level(4);
    sonar_config_fpga.rx_on = 1;
    sonar_config_fpga.system_on = 1;
    // Boot has already applied the defaults, so without this reset the next apply would find most
    // steps unchanged and skip them.
    reset_recalc_state();
    recalc_config(1);
    // The zero fill also ends the text, as long as the log is shorter than the buffer.
    std::vector<char> buf(1 << 20);
    ASSERT_GT(read_log(buf.data(), int(buf.size())), 0);
    close_logging();
    const std::string log = buf.data();
    // Every step but the automatic aperture (off), the transmit steering of Vexa variants (this
    // one has none) and the snippet block (sidescan mode) does work on the first run.
    for (int step = 1; step <= 42; ++step) {
        if (step == 3 || step == 38) continue;
        EXPECT_TRUE(Ran(step)) << "step " << step;
    }
    // Entries are matched as substrings in this order, and other log lines may stand between them.
    // Those without a newline leave open how the line goes on, such as the values printed after
    // it.
    const char* order[] = {"Transducer change\n", "Recalculating transducer\n", "Mode change\n",
                           "Setting driver in sidescan mode\n", "Beam dir change\n", "Recalculating beam directions\n",
                           "Recalculating resampled beam directions\n", "Recalculating calib beam corections\n",
                           "Recalculating cos(aoi) tables\n", "Weighted sum  change\n", "BCF change\n", "BPM change\n",
                           "Configuring split beamformer", "Recalculating beamformer\n", "Configure depth range",
                           "Recalculating tx-pulse", "Recalculating match-filter\n", "Calc bandpass filter",
                           "Calc sidescan param", "Setting predictive snippet extrapolation ratio to 0",
                           "APPLY CONFIG: Setting Beamformer (flip = 1)", "APPLY CONFIG: Setting BCF",
                           "APPLY CONFIG: Setting BPM", "Beamformer change: Ping nr",
                           "Setting Snippet driver decimation to", "Calc vert filter",
                           "APPLY CONFIG: Resetting adaptive gates", "APPLY CONFIG: Setting tx-pulse, match-filter and bp-filter",
                           "TX change: Ping nr", "APPLY CONFIG: Setting vert-filter", "set_sidescan mode = 1",
                           "APPLY CONFIG: Setting sidescan", "Turning RX ON\n", "ADBOARDS reset, and data flowing\n",
                           "Turning TX ON\n"};
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        // The next search starts just behind the start of this match, so a line that was logged
        // too early is no longer found and fails the test.
        at = found + 1;
    }
    EXPECT_NE(read_mapped_fpgareg(TX_CTRL_ADDR) & 0x8000, 0);
    // Back at 1, so the apply has released the semaphore it holds while it works.
    EXPECT_EQ(recalc_config_semaphore_value(), 1);
}

TEST(ConfigApply, SingleChangesRunOnlyTheirSteps) {
    // run lists steps that must have run and not_run steps that must not. A step in neither list
    // is not checked, so add it to one of them when its dependency matters.
    struct Case {
        const char* what;
        std::function<void(sonar_config_t&)> change;
        std::vector<int> run, not_run;
    } cases[] = {
        {"gate tilt", [](sonar_config_t& c) { c.gate_tilt = 0.1f; }, {10, 17}, {13, 24, 34}},
        {"focus", [](sonar_config_t& c) { c.focus = 20; }, {13, 24, 25, 26}, {10, 19, 34}},
        {"amplitude", [](sonar_config_t& c) { c.tx_amp = 9; }, {19, 34}, {13, 20, 24}},
        {"frequency", [](sonar_config_t& c) { c.tx_freq = 380000; }, {13, 19, 20, 33, 34}, {10, 17}},
        {"trigger width", [](sonar_config_t& c) { c.trigger_width = 1000; }, {7, 8}, {13, 19}},
        {"vertical filter", [](sonar_config_t& c) { c.vert_filter_len = 40; }, {30, 31, 36}, {13, 19}},
        {"split", [](sonar_config_t& c) { c.sidescan_split_dir = 0.2f; }, {22, 39}, {13, 19, 24}},
        {"analogue gain", [](sonar_config_t& c) { c.analog_gain = 12; }, {21, 26, 37}, {13, 19, 24}},
        {"aperture", [](sonar_config_t& c) { c.aperture = 64; }, {13, 14, 24}, {19, 21}},
        {"decimation", [](sonar_config_t& c) { c.mf_decimation = 2; }, {12, 13, 20, 21, 35}, {}},
    };
    for (const Case& k : cases) {
        // A fresh boot per case keeps the previous change from adding its steps to this one.
        Boot();
        k.change(sonar_config_fpga);
        recalc_config(1);
        for (int s : k.run) EXPECT_TRUE(Ran(s)) << k.what << ": step " << s;
        for (int s : k.not_run) EXPECT_FALSE(Ran(s)) << k.what << ": step " << s;
    }
    Boot();
    sonar_config_fpga.mf_decimation = 2;
    recalc_config(1);
    // The register holds the decimation less one, and the record's sample rate follows it: 78125 /
    // 2 = 39062.5.
    EXPECT_EQ(read_mapped_fpgareg(MFIR_DECIMATION), 1);
    EXPECT_FLOAT_EQ(sonar_config_fpga.sample_rate, 78125.0f / 2);
}

TEST(ConfigApply, AnUnchangedRecordWritesNothing) {
    Boot();
    recalc_config(1);
    const uint32_t writes = fpga_write_count();
    // The flips are set here directly, past the record, so they agree with it below only if the
    // second apply passes them on, which it does without a counted register write.
    vexa_set_flip(0);
    vexa_set_hw_flip(1);
    recalc_config(1);
    EXPECT_EQ(fpga_write_count(), writes);
    // Steps 1, 2 and 42 run on every apply, even when there is nothing to do.
    EXPECT_EQ(Steps(), (std::vector<int>{1, 2, 42}));
    // The two flips are passed on every time.
    EXPECT_EQ(flip_vexa, sonar_config_fpga.vexa_flip);
    EXPECT_EQ(flip_vexa_hw, sonar_config_fpga.vexa_hw_flip);
}

TEST(ConfigApply, ClampedValuesStayInTheRecord) {
    Boot();
    // Out-of-range requests are clamped, not refused: 40 falls to 15, 10 rises to 64 and 1000
    // falls to 512.
    sonar_config_fpga.tx_amp = 40;
    sonar_config_fpga.max_samples = 10;
    sonar_config_fpga.beams = 1000;
    recalc_config(1);
    EXPECT_EQ(sonar_config_fpga_applied.tx_amp, 15);
    EXPECT_EQ(sonar_config_fpga_applied.max_samples, 64);
    EXPECT_EQ(sonar_config_fpga_applied.beams, 512);
}

// A deeper window lowers the ping rate first and moves the gates on the retry; a shallower one
// moves the gates first and raises the rate on the retry. So in both directions the state between
// the two applies pairs the slower rate with the shorter window. Swapping either order would put a
// long window under a fast rate.
TEST(ConfigApply, LongerWindowWaitsForTheLowerRate) {
    Boot();
    sonar_config_t& c = sonar_config_fpga;
    c.trigger_mode = 2;  // full range: the rate follows the window
    recalc_config(1);
    // Finishes whatever the change of trigger mode left pending, so that the values saved below
    // are settled ones.
    recalc_config(0);
    ASSERT_EQ(recalc_pending, 0);
    const float rate0 = sonar_config_fpga_applied.ping_rate;
    const uint16_t lines0 = read_mapped_fpgareg(PPI_NUM_LINES_ADDR);
    const uint16_t rx0 = read_mapped_fpgareg(RX_TRIG_DELAY_LOW_ADDR);
    // Deeper window: the rate falls now, the gates and samples follow on the retry.
    c.stop_range = c.stop_depth = 200;
    c.start_range = c.start_depth = 150;
    recalc_config(1);
    EXPECT_LT(sonar_config_fpga_applied.ping_rate, rate0);
    EXPECT_EQ(recalc_pending, 1);
    // The receive delay stands for the gates and the line count for the samples; both must still
    // be the old ones here.
    EXPECT_EQ(read_mapped_fpgareg(RX_TRIG_DELAY_LOW_ADDR), rx0);
    EXPECT_EQ(read_mapped_fpgareg(PPI_NUM_LINES_ADDR), lines0);
    recalc_config(0);
    EXPECT_EQ(recalc_pending, 0);
    EXPECT_NE(read_mapped_fpgareg(RX_TRIG_DELAY_LOW_ADDR), rx0);
    // Shallower again: the window shrinks at once, the rate rises on the retry.
    const float rate1 = sonar_config_fpga_applied.ping_rate;
    const uint16_t rx1 = read_mapped_fpgareg(RX_TRIG_DELAY_LOW_ADDR);
    c.stop_range = c.stop_depth = 50;
    c.start_range = c.start_depth = 1;
    recalc_config(1);
    EXPECT_NE(read_mapped_fpgareg(RX_TRIG_DELAY_LOW_ADDR), rx1);
    EXPECT_FLOAT_EQ(sonar_config_fpga_applied.ping_rate, rate1);
    EXPECT_EQ(recalc_pending, 1);
    recalc_config(0);
    EXPECT_GT(sonar_config_fpga_applied.ping_rate, rate1);
    EXPECT_EQ(recalc_pending, 0);
}

TEST(ConfigApply, TransmitterSwitchesOnOnce) {
    Boot();
    sonar_config_t& c = sonar_config_fpga;
    c.rx_on = 1;
    c.system_on = 0;
    recalc_config(1);
    EXPECT_EQ(read_mapped_fpgareg(TX_CTRL_ADDR) & 0x8000, 0);
    c.system_on = 1;
    // Counted after the apply with system_on at 0, so the difference holds only what switching on
    // adds.
    const uint32_t before = fpga_write_count();
    recalc_config(1);
    EXPECT_NE(read_mapped_fpgareg(TX_CTRL_ADDR) & 0x8000, 0);
    EXPECT_TRUE(Ran(41));
    EXPECT_EQ(fpga_write_count() - before, 1u);  // the one TX_CTRL write
    EXPECT_EQ(vexa_is_on, 1);
}

TEST(ConfigApply, WaterColumnImagesStayWithinThePacketLimit) {
    Boot();
    sonar_config_t& c = sonar_config_fpga;
    c.tp = 11;
    c.beams = 512;
    // With all samples and beams kept, the product checked below would be 32768 * 512 * 2 =
    // 33554432.
    c.max_samples = 32768;
    c.gate_mode = 0;
    c.start_range = 1;
    c.stop_range = 400;
    recalc_config(1);
    // h_decimation is stored less one: 0 keeps 512 lines, 1 leaves 256. c is the live record, so
    // this reads the value as it stands after the apply.
    const int lines = 512 / (c.h_decimation + 1);
    EXPECT_LE(int64_t(sonar_config_samples) * lines * 2, WC_IMAGE_MAX_BYTES);
    EXPECT_GT(c.v_decimation, 0);
}

}  // namespace

namespace {

TEST(BootDefaults, DetectorGainsAndPresets) {
    Boot();
    EXPECT_EQ(fpga_mirror_phase_bottom_detection_params.err_threshold, 400);
    EXPECT_EQ(fpga_mirror_phase_bottom_detection_params.hor_skew, 0);
    // The cast binds before the addition, so 24 counts bytes, not table elements.
    const uint8_t* kernel = reinterpret_cast<const uint8_t*>(fpga_mirror_amplitude_bottom_detection_params) + 24;
    EXPECT_EQ(kernel[7], 127);
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[11], 1);  // phase-branch delay 0
    EXPECT_EQ(fpga_mirror_amplitude_bottom_detection_params[9] & 2, 2);  // bathy set: compression on
    EXPECT_EQ(autogate_preset, 2);
    EXPECT_EQ(peak_detect_mode, 0);
    EXPECT_EQ((read_mapped_fpgareg(BF_CTRL_ADDR) >> 4) & 0x1f, 7);
    EXPECT_EQ(read_mapped_fpgareg(MFIR_SCALE_ADDR), 7);
    EXPECT_EQ(sonar_config_fpga.vf_gain, 5);
    EXPECT_EQ(read_mapped_fpgareg(TR_MODULE_CTRL_ADDR), 15);
    EXPECT_EQ(sonar_config_fpga.snippet_mode, 0);
    EXPECT_EQ(sonar_config_fpga.snippet_predict, 0);
    // The applied record holds the clamped defaults and every table is built.
    EXPECT_NE(sonar_config_gain.bf_gain_value, 0.0f);
    EXPECT_NE(sonar_config_gain.mf_gain_value, 0.0f);
    EXPECT_EQ(recalc_config_semaphore_value(), 1);
}

}  // namespace

namespace {

// The hook captures nothing, so it hands its findings out through these two globals.
int inner_result = 0;
uint8_t inner_pending = 0;

TEST(ConfigApply, ANonBlockingApplyDuringAnotherReturnsAtOnce) {
    Boot();
    // Set by hand to see what the refused call does with it: the flag must still be 1 afterwards,
    // so that the request is not lost.
    recalc_pending = 1;
    // Step 13 is one of those a focus change triggers, which is why focus is edited below. At that
    // point the outer apply is under way, and the inner call must come back with -1 instead of
    // waiting for it.
    recalc_config_step_hook = [](int step) {
        if (step != 13) return;
        inner_result = recalc_config(0);
        inner_pending = recalc_pending;
    };
    sonar_config_fpga.focus = 25;
    recalc_config(1);
    recalc_config_step_hook = nullptr;
    EXPECT_EQ(inner_result, -1);
    EXPECT_EQ(inner_pending, 1);
    EXPECT_FLOAT_EQ(sonar_config_fpga_applied.focus, 25);
    EXPECT_EQ(recalc_config(0), 0);  // and a later retry runs
}

}  // namespace

namespace {

TEST(ConfigApply, CalibrationFileSetsTheTransducer) {
    Boot();
    FILE* fp = tmpfile();
    fputs("<version>\n1.5\n</version>\n<partno>\n62810-1\n</partno>\n<sonar_serial>\n9\n</sonar_serial>\n", fp);
    fputs("<rx_el_pos>\n", fp);
    for (int i = 0; i < 128; ++i) {
        // Places 128 elements on an arc of radius 0.2 with a pitch of 0.012 rad, centred between
        // elements 63 and 64, so the angles run from -0.762 to 0.762. The apply has to recover
        // radius and pitch from these positions alone.
        const double t = (i - 63.5) * 0.012;
        fprintf(fp, "%d,%f,0,%f\n", i, 0.2 * std::sin(t), 0.2 * std::cos(t));
    }
    fputs("</rx_el_pos>\n<rx_el_mute>\n5\n</rx_el_mute>\n", fp);
    // Two points of equal value make a flat curve, so any beam, such as 100 below, must get 0.01.
    fputs("<angle_angle_corr>\n-1,0.01\n1,0.01\n</angle_angle_corr>\n", fp);
    fflush(fp);
    // Fills the calibration globals from the header before calib_fp hands the stream to the apply,
    // which reads the tables from it.
    ASSERT_EQ(read_info_from_calib_file(fp, nullptr, 0, 0, &calib_version, &calib_D, &calib_d, &calib_D_scale), 0);
    calib_fp = fp;
    sonar_config_fpga.force_recalc = 1;
    sonar_config_fpga.flip = 0;
    recalc_config(1);
    EXPECT_NEAR(sonar_config_fpga_applied.array_radius, 0.2, 1e-5);
    EXPECT_NEAR(sonar_config_fpga_applied.element_angle_pitch, 0.012, 1e-5);
    EXPECT_EQ(sonar_config_bad_elements[5], 1);
    EXPECT_EQ(sonar_config_teta_by_angle_corr_calib_valid, 1);
    EXPECT_FLOAT_EQ(sonar_config_teta_by_beam_corr_calib[100], 0.01f);
    // A muted element must have zero weight in every beam, not only be marked as bad.
    for (int b = 0; b < 512; ++b) ASSERT_EQ(rc_beamformer_config.apz[b][5], 0);
    // Version 1.5 with a valid curve: outer beams get the angle correction.
    EXPECT_NE(applied_sonar_config_teta_corr0[0], 0.0f);
    EXPECT_EQ(applied_sonar_config_teta_corr0[256], 0.0f);
    // Cleared before the stream is closed, so that no later apply reads from it.
    calib_fp = nullptr;
    fclose(fp);
    // The mark is global and would otherwise stay set for later tests.
    sonar_config_bad_elements[5] = 0;
}

}  // namespace

namespace {

// The expected word is a sum: a base value chosen by the time source, 0x10 or 0x20 or nothing by
// the trigger mode, and 0x80 when the width needs a 17th bit. Source 9 gets the same base, 8, as
// source 0.
TEST(ConfigApply, IoControlByTimeSourceTriggerModeAndWidth) {
    struct Case {
        int source, trigger;
        uint32_t width;
        uint16_t io;
    } cases[] = {
        {0, 3, 131071, 8 + 0x10 + 0x80}, {1, 0, 1000, 14 + 0x10}, {3, 4, 1000, 72 + 0x20},
        {6, 5, 70000, 73 + 0x80},        {9, 2, 65535, 8 + 0x10},
    };
    for (const Case& k : cases) {
        Boot();
        sonar_config_fpga.time_source = int8_t(k.source);
        sonar_config_fpga.trigger_mode = uint16_t(k.trigger);
        sonar_config_fpga.trigger_width = k.width;
        recalc_config(1);
        EXPECT_EQ(read_mapped_fpgareg(IO_CTRL_ADDR), k.io) << k.source << " " << k.trigger;
        // Only the low 16 bits fit here: 70000 leaves 4464 and sets 0x80 in the IO word, while
        // 65535 still fits and does not.
        EXPECT_EQ(read_mapped_fpgareg(TRIGGER_CTRL), uint16_t(k.width & 0xffff));
    }
}

}  // namespace
