/*
 * Checks the head's configuration records after a simulated boot: the defaults chosen from model
 * and option letters, the limits, the stored slots and the delayed recalculation. The records are
 * process-wide globals, so each test first calls Boot, which builds them anew from a part-number
 * text. Tests of the limits change a local copy and pass it to limit_config, while tests of the
 * slots and the recalculation change sonar_config_fpga itself and let the program's own functions
 * limit it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kestro/kestro.h"
#include "kestro/sonar_config.h"
#include "kestro_test_util.h"
#include "protocol/SonarModels.h"

namespace {

using kestro_test::Boot;

// Builds a part-number text from the catalogue's digits, so the tests name a model instead of
// repeating its number. The rest carries revision and letters: "-2-abcbcf" means revision 2 with
// the six option letters a, b, c, b, c, f.
std::string Part(sonar_models::ModelRow row, const char* rest) {
    return std::string(sonar_models::PartNumberText(row)) + rest;
}

TEST(ConfigStore, BathyDefaultsOfTheDefaultModel) {
    Boot();
    // This is a reference, not a copy, so the checks read the live working record.
    const sonar_config_t& c = sonar_config_fpga;
    EXPECT_EQ(c.sonar_mode, 1);
    EXPECT_EQ(c.max_samples, 256);
    EXPECT_EQ(c.beams, 128);
    EXPECT_EQ(c.tp, 11);
    EXPECT_EQ(c.gate_mode, 1);
    EXPECT_EQ(c.trigger_mode, 3);
    EXPECT_EQ(c.dyn_compress, 1);
    EXPECT_EQ(c.vert_filter_len, 30);
    EXPECT_EQ(c.flip, 1);
    EXPECT_FLOAT_EQ(c.tp_rate, 10);
    EXPECT_FLOAT_EQ(c.tx_freq, 400000);
    EXPECT_FLOAT_EQ(c.tx_bw, 80000);
    EXPECT_EQ(c.mf_decimation, 1);
    EXPECT_EQ(c.subarray_d, 7);
    EXPECT_EQ(c.subarray_D, 21);
    // 2.7925267 rad is 160 degrees.
    EXPECT_FLOAT_EQ(c.opening_angle, 2.7925267f);
    EXPECT_FLOAT_EQ(c.sound_velocity, 1500);
    EXPECT_EQ(c.trigger_width, 0x1ffffu);
    EXPECT_EQ(c.watchdog_reload, -1);
    EXPECT_EQ(c.bit_log_level, 3);
    EXPECT_EQ(c.system_on, 1);
    // Letter 4 'a': 6 ms trigger delay, kept by the limits.
    EXPECT_FLOAT_EQ(c.trigger_delay, 0.006f);
    EXPECT_EQ(sonar_config_gain.gain_ref_bf, 8);
    EXPECT_EQ(sonar_config_gain.gain_ref_vf, 11);
    EXPECT_FLOAT_EQ(sonar_config_gain.tx_gain, 1024);
    // The applied copy equals the working copy after boot; slot 1 holds it.
    EXPECT_EQ(memcmp(&sonar_config_fpga_stored[1], &sonar_config_fpga, sizeof(sonar_config_t)), 0);
    EXPECT_FLOAT_EQ(sonar_config_fpga_applied.focus, c.focus);
}

TEST(ConfigStore, ProfilesByModelAndLetters) {
    Boot(Part(sonar_models::Fennel, "-2-abcbcf").c_str());  // forward-looking letter, 200 kHz model
    EXPECT_EQ(sonar_config_fpga.sonar_mode, 0);
    EXPECT_EQ(sonar_config_fpga.max_samples, 1024);
    EXPECT_EQ(sonar_config_fpga.tp, 17);
    EXPECT_FLOAT_EQ(sonar_config_fpga.tp_rate, -1);
    EXPECT_FLOAT_EQ(sonar_config_fpga.tx_freq, 200000);
    // The profiles checked here keep the bandwidth at a fifth of the frequency: 400000 / 80000,
    // 200000 / 40000 and 100000 / 20000.
    EXPECT_FLOAT_EQ(sonar_config_fpga.tx_bw, 40000);
    EXPECT_FLOAT_EQ(sonar_config_fpga.trigger_delay, 0.0f);  // letter 4 'b'

    Boot(Part(sonar_models::Alder, "-1").c_str());  // forward-looking model, letter 6 'a'
    EXPECT_EQ(sonar_config_fpga.sonar_mode, 0);

    Boot(Part(sonar_models::Nutmeg, "-1").c_str());  // letter 6 'o', wide aperture, 100 kHz
    EXPECT_EQ(partno_opt6, 'o');
    EXPECT_EQ(sonar_config_fpga.max_samples, 512);
    EXPECT_EQ(sonar_config_fpga.beams, 256);
    EXPECT_EQ(sonar_config_fpga.vert_filter_len, 60);
    EXPECT_EQ(sonar_config_fpga.watchdog_reload, 30);
    EXPECT_EQ(sonar_config_fpga.mf_decimation, 2);
    EXPECT_EQ(sonar_config_fpga.subarray_d, 20);
    EXPECT_EQ(sonar_config_fpga.subarray_D, 60);
    EXPECT_FLOAT_EQ(sonar_config_fpga.tx_freq, 100000);
    EXPECT_FLOAT_EQ(sonar_config_fpga.tx_bw, 20000);
    // Catalogue and head agree on the default frequency of every model.
    for (int r = 0; r < sonar_models::kModelCount; ++r) {
        const int p = sonar_models::PartNumber(sonar_models::ModelRow(r));
        float f = 0, bw = 0;
        sonar_models::HeadDefaultTx(p, &f, &bw);
        // The catalogue counts in kHz and the head in Hz, hence the factor 1000. The part number
        // is printed on failure because the loop runs over the whole catalogue.
        EXPECT_FLOAT_EQ(f, sonar_models::DefaultFrequencyKHz(p) * 1000.0f) << p;
    }
}

TEST(ConfigStore, LimitsClampTheWorkingRecord) {
    Boot();
    // The limits run on a copy, so the booted global record stays as it was.
    sonar_config_t c = sonar_config_fpga;
    c.mf_decimation = 0;
    c.tx_len = 0;
    // A beam count between two sizes goes up, not down: 300 becomes 512, and further below 10
    // becomes 64.
    c.beams = 300;
    c.opening_angle = 7;
    // The direction limit depends on the opening angle. The expected values fit a limit of pi -
    // opening_angle / 2 either way: a full circle (7 is first cut to 2 pi) leaves 0, and an
    // opening of pi leaves pi / 2.
    c.direction = 1;
    c.focus = 5000;
    c.stop_range = 0.1f;
    c.tx_amp = 99;
    c.time_source = 20;
    c.gate_mode = 5;
    c.snippet_mode = 1;
    c.tx_direction = 0.5f;  // forced to 0 without a Vexa transmitter
    limit_config(&c);
    EXPECT_EQ(c.mf_decimation, 1);
    EXPECT_FLOAT_EQ(c.tx_len, 0.00001f);
    EXPECT_EQ(c.beams, 512);
    EXPECT_FLOAT_EQ(c.opening_angle, float(2 * M_PI));
    EXPECT_FLOAT_EQ(c.direction, 0);
    EXPECT_FLOAT_EQ(c.focus, 1000);
    // The stop range is held at least 0.1 beyond the start range, so the expectation is relative
    // to start_range and not a constant.
    EXPECT_FLOAT_EQ(c.stop_range, c.start_range + 0.1f);
    EXPECT_EQ(c.tx_amp, 15);
    EXPECT_EQ(c.time_source, 9);
    EXPECT_EQ(c.gate_mode, 2);
    EXPECT_EQ(c.snippet_mode, 0);
    EXPECT_FLOAT_EQ(c.tx_direction, 0);

    // The second round reuses the record already limited above, so fields not set again keep their
    // limited values.
    c.beams = 10;
    c.mf_decimation = 9;
    c.tx_bw = 80000;
    c.tx_len = 1;
    c.opening_angle = float(M_PI);
    c.direction = 2;
    limit_config(&c);
    EXPECT_EQ(c.beams, 64);
    EXPECT_EQ(c.mf_decimation, 8);
    // 10000 is 80000 / 8, with the decimation after its own limit. Dividing by the requested 9
    // would give about 8889, so the decimation has to be limited before the bandwidth.
    EXPECT_FLOAT_EQ(c.tx_bw, 10000);
    EXPECT_FLOAT_EQ(c.tx_len, 0.0065536f);
    EXPECT_FLOAT_EQ(c.direction, float(M_PI / 2));
    c.direction = -2;
    limit_config(&c);
    EXPECT_FLOAT_EQ(c.direction, float(-M_PI / 2));

    // Receive follows transmit.
    c.rx_follows_tx = 1;
    // A value different from tx_freq, so the check passes only if limit_config really replaces it.
    c.rx_freq = 123;
    limit_config(&c);
    EXPECT_FLOAT_EQ(c.rx_freq, c.tx_freq);
}

// Both ends of the model's band are tried: 400000, which the default model accepts, comes down to
// 140000, and 1000 comes up to 60000.
TEST(ConfigStore, LowFrequencyModelsUseTheirFrequencyLimits) {
    Boot(Part(sonar_models::Poplar, "-1").c_str());
    sonar_config_t c = sonar_config_fpga;
    c.tx_freq = 400000;
    limit_config(&c);
    EXPECT_FLOAT_EQ(c.tx_freq, 140000);
    c.tx_freq = 1000;
    limit_config(&c);
    EXPECT_FLOAT_EQ(c.tx_freq, 60000);
}

TEST(ConfigStore, SlotsStoreAndRestore) {
    Boot();
    // A slot never stored restores an all-zero record, which the apply clamps.
    memset(&sonar_config_fpga_stored[0], 0, sizeof(sonar_config_t));
    restore_config(0);
    // The zero fields come out at their lower limits, in the working record and, for the frequency
    // below, in the applied one too.
    EXPECT_EQ(sonar_config_fpga.mf_decimation, 1);
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 0.1f);
    EXPECT_FLOAT_EQ(sonar_config_fpga.tx_freq, 80000);
    EXPECT_FLOAT_EQ(sonar_config_fpga_applied.tx_freq, 80000);

    // "default" restores the end-of-boot record.
    sonar_config_fpga.focus = 33;
    // Slot 0 was zeroed above, so the boot values must come from elsewhere; focus returns to 10
    // and the 33 is lost.
    EXPECT_EQ(kestro_test::Cmd("default"), "Default config set\r\n");
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 10);
    EXPECT_EQ(sonar_config_fpga.system_on, 1);

    sonar_config_fpga.focus = 42;
    store_config(0);
    // Changed between store and restore, so that 42 can only come back from the slot.
    sonar_config_fpga.focus = 1;
    restore_config(0);
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 42);
    store_config(7);  // no such slot: nothing happens
    restore_config(7);
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 42);
}

TEST(ConfigStore, PendingRecalcRunsEveryThirdTick) {
    Boot();
    // A focus above its limit of 1000 serves as a probe: it stays at 5000 until a recalculation
    // has really run. The test counts on the tick count standing at the start of a group of three.
    sonar_config_fpga.focus = 5000;
    recalc_pending = 1;
    run_pending_recalc_config();
    run_pending_recalc_config();
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 5000);
    run_pending_recalc_config();
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 1000);
    // The request is used up by the run, and a semaphore value of 1 means that it can be taken
    // again.
    EXPECT_EQ(recalc_pending, 0);
    EXPECT_EQ(recalc_config_semaphore_value(), 1);
}

}  // namespace
