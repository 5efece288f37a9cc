/*
 * Turns changes in the sonar settings into new tables and hardware writes. Callers edit
 * sonar_config_fpga; recalc_config then clamps it with limit_config, compares it with
 * sonar_config_fpga_applied and skips work whose inputs are unchanged, with later steps building
 * on flags and tables left by earlier ones. Results go into working tables first and are then
 * written out and copied to their applied_ counterparts, while the ping numbers affected by a
 * change are marked. A binary semaphore admits one run at a time. Timing or rate work that has to
 * wait is flagged in recalc_pending and finished by repeated calls of run_pending_recalc_config.
 */
#include "kestro/sonar_config.h"

#include <semaphore.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "kestro/alg.h"
#include "kestro/calib_file.h"
#include "kestro/gpio.h"
#include "kestro/vexa.h"
#include "kestro/cmath.h"
#include "kestro/zelk_io.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/ppi_data.h"
#include "protocol/SonarModels.h"

// The working record is both input and output: besides the requested settings, recalc_config
// stores its own results in it, such as bf_mode, tx_delay and range_time. The applied record keeps
// the state of the last completed run and is replaced only at the end of the next one.
sonar_config_t sonar_config_fpga;
sonar_config_t sonar_config_fpga_applied;
sonar_config_t sonar_config_fpga_stored[2];
sonar_config_gain_t sonar_config_gain;
// Nonzero while a run has left timing or ping rate work for later; run_pending_recalc_config polls
// it.
uint8_t recalc_pending = 0;

float sonar_config_teta[512];
float sonar_config_teta_sub[128];
int16_t sonar_config_sin_teta[512];
int16_t sonar_config_cos_teta[512];
float sonar_config_teta_el[128];
float sonar_config_x_el[128];
float sonar_config_y_el[128];
float sonar_config_z_el[128];
uint8_t sonar_config_bad_elements[128];
uint8_t sonar_config_inverted_elements[128];
float sonar_config_teta_by_beam_corr_calib[512];
float sonar_config_teta_by_angle_corr_calib[256];
int sonar_config_teta_by_beam_corr_calib_valid = 0;
int sonar_config_teta_by_angle_corr_calib_valid = 0;
float sonar_config_teta_resampled[256];
int16_t sonar_config_resample_ch[256];
uint8_t sonar_config_resample_weight[256];
resample_table_t sonar_config_resample_tables[RESAMPLE_TABLES];
int16_t sonar_config_aoi[512];
int16_t sonar_config_cos_aoi[512];
int16_t sonar_config_256_div_cos_aoi[512];
float sonar_config_gate_start_time[512];
float sonar_config_gate_stop_time[512];
uint8_t sonar_config_gate_valid[512];
uint16_t sonar_config_samples = 0;
int32_t sonar_config_sidescan_max_samples = 0;
float sonar_config_tx2rx_delay = 0;

// The applied_ beam tables are refreshed together in step 25 of recalc_config, so until then they
// keep the values of the previous beamformer change while the working tables above are already
// new.
float applied_sonar_config_teta[512];
float applied_sonar_config_teta_sub[128];
float applied_sonar_config_teta_corr0[512];
float applied_sonar_config_teta_corr1[512];
int16_t applied_sonar_config_delay_corr[512];
// Has no applied_ counterpart: step 14 writes straight into it.
float sonar_config_teta_corr_vexa[512][32];
float applied_vga_compensation_table[4096];
int16_t applied_sonar_config_resample_ch[256];
uint8_t applied_sonar_config_resample_weight[256];
resample_table_t applied_sonar_config_resample_tables[RESAMPLE_TABLES];
// Inclusive bounds of the marked ping numbers. Both start at zero, which ping_number_stigmatized
// treats as no window because it requires the lower bound to be below the upper.
volatile uint32_t ping_number_stigma0 = 0;
volatile uint32_t ping_number_stigma1 = 0;
// Takes effect at the next recalc_config, which compares it with the value of the previous run and
// redoes the receive timing in step 31 when it differs.
float delay_kukkeri = 0;
bath_params_t bath_params;

namespace {
// Static storage starts at zero, so this constructor fills the table with the neutral factor 1 for
// use until step 37 copies in the first computed curve.
struct VgaCompensationStart {
    VgaCompensationStart() {
        for (float& f : applied_vga_compensation_table) f = 1.0f;
    }
} vga_compensation_start;
}  // namespace

int ping_number_stigmatized(uint32_t ping) {
    // The bounds are read once into locals so that every comparison below uses the same pair, even
    // if a change window is opened or closed meanwhile. With bounds 102 and 134, pings 102 and 134
    // both count as marked and 135 does not.
    const uint32_t lo = ping_number_stigma0, hi = ping_number_stigma1;
    return lo < hi && ping >= lo && ping <= hi ? 1 : 0;
}

void bath_params_set_defaults(bath_params_t* p) {
    *p = bath_params_t{};
    // The value initialization above has already zeroed the whole record, so a field added to
    // bath_params_t and not listed here starts at zero.
    p->bath_mode = 4;
    p->bath_mode2 = -1;
    p->autogate_intensity = 25;
    p->autogate_strength = 100;
    p->autogate_diff = 50;
    p->autogate_group = 30;
    p->autogate_slack = 200;
    p->autogate_time = 2;
    p->quality_swath = 64;
    p->quality_time = 0;
    p->stat_group = 20;
    p->stat_colin = 75;
    p->stat_snr = 6;
    p->stat_motion = 150;
    p->md_mean = 4;
    p->md_beam = 4;
    p->md_sample = 4;
    p->md_guard = 50;
    p->dev_model = 0;
    p->dev_min = 50;
    p->dev_rel = 2;
    p->dev_slope = 1;
    p->dev_motion = 200;
    p->dev_time = 2;
    p->dev_sn_time = 1;
}

const char* const sonar_mode_name[5] = {"Forward looker", "Bathy", "Bathy amp only", "Forward looker focus",
                                        "Beamformer pass-through"};
// The gate, trigger and autogain name tables have exactly the entries that limit_config allows (0
// to 2, 0 to 5 and 0 to 2). They are plain arrays without a range check, so a new mode needs its
// name here and a wider limit there.
const char* const gate_mode_name[3] = {"range", "depth", "range depth"};
const char* const trigger_mode_name[6] = {"Fixed rate",  "Fixed rate time-synced", "Full range",
                                          "Adaptive rate", "External rising",      "External falling"};
const char* const sweeptype_name[3] = {"Up", "Down", "Up +2harm"};
const char* const alt_mf_name[4] = {"Normal (ham)", "Normal (rect)", "2nd harm", "Alternating phase"};
// By data type code: 0 to 3 as ever; 4 to 11 the further distributions of the program's types.
const char* const hor_resample_mode_name[12] = {"Undef",  "512 EA",  "256 EA",  "256 ED",
                                                "512 ED", "256 ED",  "512 EA",  "256 EA",
                                                "1024 EA", "1024 EA", "1024 ED", "1024 mixed"};

// Splits a data type code into beam count and spacing, where spacing 0 is EA, 1 is ED and 2 is
// mixed in the names above. Several codes share one distribution, for example 3 and 5 both give
// 256 ED, and an unknown code is treated as the native 512 beams. Keep this switch and
// hor_resample_mode_name in step.
hor_distribution_t hor_distribution(int32_t code) {
    switch (code) {
        case 2:
        case 7: return {256, 0};
        case 3:
        case 5: return {256, 1};
        case 4: return {512, 1};
        case 8:
        case 9: return {1024, 0};
        case 10: return {1024, 1};
        case 11: return {1024, 2};
        default: return {512, 0};  // 0, 1 and 6: the native beams
    }
}

// Returns null for the native 512 EA beams and for both 256-beam layouts, so callers must handle
// those separately. Code 10 becomes {1024, 1} and yields the RESAMPLE_ED_1024 table, while code 2
// becomes {256, 0} and yields null. The pointer refers to static storage that step 25 overwrites,
// so its contents can change after a later recalc_config.
const resample_table_t* applied_resample_table(hor_distribution_t d) {
    if (d.beams == 512 && d.spacing == 1) return &applied_sonar_config_resample_tables[RESAMPLE_ED_512];
    if (d.beams != 1024) return nullptr;
    if (d.spacing == 0) return &applied_sonar_config_resample_tables[RESAMPLE_EA_1024];
    if (d.spacing == 1) return &applied_sonar_config_resample_tables[RESAMPLE_ED_1024];
    return &applied_sonar_config_resample_tables[RESAMPLE_MIXED_1024];
}
const char* const autogain_mode_name[3] = {"fixed", "adaptive", "off"};
const char* const snippet_mode_name[2] = {"Detections", "Upper gate"};

const char* sidescan_mode_name(int mode) {
    // Codes 17 to 31 share the names of 1 to 15, so 25 becomes 9, "cropped sidescan". Code 16 is
    // left out of the folding on purpose of the range test and therefore reads as undefined, not
    // as snippets.
    if (mode >= 17 && mode <= 31) mode -= 16;
    switch (mode) {
        case 0: return "snippets";
        case 1: return "sidescan";
        case 3: return "sidescan amp";
        case 5: return "georef sidescan";
        case 7: return "georef sidescan amp";
        case 9: return "cropped sidescan";
        case 11: return "cropped sidescan amp";
        case 13: return "cropped georef sidescan";
        case 15: return "cropped georef sidescan amp";
        default: return "UNDEFINED!";
    }
}

const char* fpgaregs_PPI_MUX_CTRL_REG_mode_name(int code) {
    switch (code) {
        case 0: return "Raw data 1 Ch";
        case 1: return "Beamformer 1 Ch";
        case 2: return "Bandpass filter 1 Ch";
        case 3: return "Match filter 1 Ch";
        case 7: return "Real Hilbert";
        case 8: return "Phase";
        case 9: return "Phase-slope";
        case 11: return "Amp Beamformed";
        case 12: return "Amp Beamformed Hor Eq";
        case 13: return "Delayed Amp Beamformed";
        case 14: return "Amp bottom";
        case 15: return "Phase-bottom";
        case 16: return "Sum bottom";
        case 17: return "Filtered sum bottom";
        case 18: return "Amp Beamformed 8-bit";
        case 31: return "Raw Data 128 Ch";
        case 32: return "Beamformed data 256 Ch";
        case 33: return "Bandpass filter 256 Ch";
        case 37: return "Complex Hilbert";
        case 48: return "8-bit compressed";
        default: return "UNDEFINED!";
    }
}

namespace {
// Created with count 1 and used as a lock around recalc_config. It is not recursive: a thread that
// already holds it and waits again blocks forever.
sem_t recalc_config_semaphore;
bool semaphore_ready = false;
// Number of calls run_pending_recalc_config still lets pass before it retries.
int pending_countdown = 2;

// Both limits are converted to the type of the field before the comparison, so they must be
// representable in it; a negative lower limit does not suit an unsigned field. The upper limit is
// applied last and wins if the two ever cross.
template <typename T, typename L>
void clampv(T& v, L lo, L hi) {
    if (v < T(lo)) v = T(lo);
    if (v > T(hi)) v = T(hi);
}

// Fixed geometry of the receive arc.
void set_array_geometry(sonar_config_t* c) {
    // The four values describe one arc and must change together: radius times pitch angle gives
    // the element pitch (0.154915 * 0.011896893 = 0.001843007), and elements_per_radian is the
    // reciprocal of the pitch angle (1 / 0.011896893 = 84.0556).
    c->array_radius = 0.154915f;
    c->element_angle_pitch = 0.011896893f;
    c->elements_per_radian = 84.05556f;
    c->element_pitch = 0.0018430073f;
}
}  // namespace

// Decides whether the transmit steering fields are usable at all: limit_config pins them to fixed
// values for other variants, and steps 18, 19 and 34 choose the calc_vexa_ and set_vexa_ calls by
// it.
int config_is_vexa_variant() { return partno_opt4 == 'c' || partno_opt4 == 'd'; }

void init_config() {
    memset(sonar_config_bad_elements, 0, sizeof(sonar_config_bad_elements));
    memset(sonar_config_inverted_elements, 0, sizeof(sonar_config_inverted_elements));
    // A repeated call replaces the semaphore, and destroying one that a thread is waiting on is
    // undefined, so call this only while no recalc_config is running or waiting. It does not
    // forget what was applied; that is done by reset_recalc_state.
    if (semaphore_ready) sem_destroy(&recalc_config_semaphore);
    sem_init(&recalc_config_semaphore, 0, 1);
    semaphore_ready = true;
    recalc_pending = 0;
    pending_countdown = 2;
}

// Fills the given record but applies nothing; a recalc_config on the working record has to follow.
// Whichever record is passed, the global sonar_config_gain is reset as well.
void config_set_defaults(sonar_config_t* c) {
    memset(c, 0, sizeof(*c));
    const int model = partno_major;
    c->power_request = 0;
    c->auto_power_off = 1;
    c->rx_on = 0;  // decided by the power state
    c->system_on = 0;
    set_array_geometry(c);
    c->adc_gain = 2.0f;
    c->bf_gain = 7;
    c->mf_gain = 7;
    c->vf_gain = 5;
    c->autogain_mode = 1;
    c->digital_gain = 0;
    c->analog_gain = 0;
    c->vga_ramp = 750;
    // Must come before the receive defaults below, which copy tx_freq and tx_bw.
    sonar_models::HeadDefaultTx(model, &c->tx_freq, &c->tx_bw);
    c->tx_len = 0.0005f;
    c->tx_mod_freq = 0;
    c->tx_amp = 15;
    c->match_filter_on = 1;
    c->ping_rate = 10;
    c->snippet_rate = 5;
    c->sidescan_rate = -1;
    c->tp_range = -1;
    c->rx_freq = c->tx_freq;
    c->rx_bw = c->tx_bw;
    c->rx_len = 0.0005f;
    c->rx_follows_tx = 1;
    c->alt_rx_phase = 0;
    const bool wide = sonar_models::IsWideApertureModel(model);
    c->mf_decimation = wide ? 2 : 1;
    c->direction = 0;
    c->opening_angle = 2.7925267f;
    c->subarray_d = wide ? 20 : 7;
    c->subarray_D = wide ? 60 : 21;
    c->D_scale = 0;
    c->aperture = 128;
    c->auto_aperture = 0;
    c->focus = 10;
    c->bf_mode = 0;
    // Makes the next recalc_config redo the beamformer tables in step 13 even if no other setting
    // differs.
    c->gain_ref_changed = 1;
    c->tx_direction = 0;
    c->tx_opening_angle = 0;
    c->tx_beam_number = 1;
    c->tx_focus = 100;
    c->tx_aperture = partno_opt4 == 'c' ? 32 : 64;
    c->tx_apz_mode = 1;
    c->tx_apz_amp = 6;
    c->sound_velocity = 1500;
    c->sound_velocity_unfiltered = 0;
    c->sound_velocity_filter = 0.5f;
    c->svp_state = 0;
    c->time_source = 0;
    c->start_range = 1;
    c->stop_range = 50;
    c->start_depth = 1;
    c->stop_depth = 50;
    c->v_decimation = 3;
    c->resample_mode = 2;
    c->sidescan_mode = 9;
    c->sidescan_split_dir = 0;
    c->sidescan_split_width = 0.08726646f;
    c->snippet_offset = 0;
    c->snippet_mode = 0;
    c->snippet_predict = 0;
    // More than 16 bits on purpose of the split in recalc_config: step 7 writes the low half,
    // 0xffff, to TRIGGER_CTRL, and io_ctrl_value adds 0x80 because the width exceeds 65535.
    c->trigger_width = 0x1ffff;
    c->rs232_to_dsp = debug_serial_console ? 1 : 0;
    c->trigger_delay = partno_opt4 == 'a' ? 0.006f : 0.0f;
    c->vert_bw_ref = 1;
    c->hor_bw_ref = 2;
    c->vert_f_gain = 20;
    c->hor_f_gain = 10;
    c->vert_bw = 0x8000;
    c->hor_bw = 0x8000;
    c->amp_rel = 0;
    c->phase_err_threshold = 400;
    c->phase_gain = 50000;
    c->amp_gain = 1838;
    c->auto_factor = 20;
    c->watchdog_reload = partno_opt6 == 'o' ? 30 : -1;
    c->bit_log_level = 3;

    // Profile by the application letter.
    const bool fls_model = sonar_models::IsForwardLookingModel(model);
    // Letters 'f' and 'u' select the forward-looking profile whatever the model, while 'a' does so
    // only on a forward-looking model. Every other combination takes the bathymetric branch.
    const bool fls = partno_opt6 == 'f' || partno_opt6 == 'u' || (partno_opt6 == 'a' && fls_model);
    if (fls) {
        c->sonar_mode = 0;
        c->max_samples = 1024;
        c->beams = 256;
        c->gate_mode = 0;
        c->tp = 17;
        c->trigger_mode = 2;
        c->dyn_compress = 0;
        c->tp_rate = -1;
        c->vert_filter_len = 2;
        c->flip = 0;
        c->vexa_flip = 0;
    } else {
        c->sonar_mode = 1;
        c->max_samples = 256;
        c->beams = 128;
        c->tp = 11;
        c->gate_mode = 1;
        c->tp_rate = 10;
        c->trigger_mode = 3;
        c->dyn_compress = 1;
        c->vert_filter_len = 30;
        c->flip = 1;
        c->vexa_flip = 1;
    }
    c->vexa_hw_flip = 0;
    c->snippet_rate = 5;
    c->sidescan_rate = -1;
    // Letter 'o' always comes through the else branch above, so this block must stay after it: it
    // raises 256 samples, 128 beams and filter length 30 to 512, 256 and 60.
    if (partno_opt6 == 'o') {
        c->max_samples = 512;
        c->beams = 256;
        c->vert_filter_len = 60;
    }

    memset(&sonar_config_gain, 0, sizeof(sonar_config_gain));
    // The gain and its logarithm are a pair, 1024 = 2^10, and step 34 sets the same pair again
    // after each new pulse or filter.
    sonar_config_gain.tx_gain = 1024;
    sonar_config_gain.tx_gain_log2 = 10;
    sonar_config_gain.vf_gain_value = 1.0f;
    sonar_config_gain.gain_ref_bf = 8;
    sonar_config_gain.gain_ref_bp = 8;
    sonar_config_gain.gain_ref_mf = 6;
    sonar_config_gain.gain_ref_vf = 11;
}

// Corrects the record in place and reports nothing. The order matters because later limits use
// values already limited: the decimation scales the bandwidth, pulse and range limits, the opening
// angle bounds the direction, and each start bounds its stop. recalc_config calls it before most
// change tests, so a request that is clamped back to the applied value causes no work.
void limit_config(sonar_config_t* c) {
    const float two_pi = float(2.0 * M_PI);
    const float half_pi = float(M_PI / 2.0);
    clampv(c->bf_gain, 0, 31);
    clampv(c->mf_gain, 0, 31);
    clampv(c->vf_gain, 0, 63);
    clampv(c->autogain_mode, 0, 2);
    clampv(c->digital_gain, -12.0f, 78.0f);
    clampv(c->analog_gain, 0.0f, 41.0f);
    clampv(c->vga_ramp, -3000.0f, 3000.0f);

    int lo_khz = 0, hi_khz = 0;
    sonar_models::FrequencyLimitsKHz(partno_major, &lo_khz, &hi_khz);
    // Only the lower limit of the model selects the band: 60 gives 60 to 140 kHz, anything else 80
    // kHz to 2 MHz.
    if (lo_khz == 60)
        clampv(c->tx_freq, 60000.0f, 140000.0f);
    else
        clampv(c->tx_freq, 80000.0f, 2000000.0f);

    // Zero has to go before the division below.
    if (c->mf_decimation == 0) c->mf_decimation = 1;
    if (c->mf_decimation > 8) c->mf_decimation = 8;
    const float dec = float(c->mf_decimation);
    // A higher decimation lowers the sample rate and with it the permitted bandwidth: 80 kHz at 1,
    // 40 kHz at 2, 10 kHz at 8. The limit is symmetric, so negative bandwidths are kept.
    const float bw_lim = 80000.0f / dec;
    clampv(c->tx_bw, -bw_lim, bw_lim);
    // The longest pulse grows with the decimation, from 0.8192 ms at 1 to 1.6384 ms at 2, and
    // reaches the fixed cap of 6.5536 ms exactly at 8.
    clampv(c->tx_len, 0.00001f, std::fmin(0.0008192f * dec, 0.0065536f));
    clampv(c->tx_amp, -15, 15);
    clampv(c->snippet_rate, -1.0f, 20.0f);
    clampv(c->tp_range, -1.0f, 599.0f * dec);
    // Copied after the transmit values are limited, so that the receiver follows what will really
    // be sent and not the raw request.
    if (c->rx_follows_tx) {
        c->rx_freq = c->tx_freq;
        c->rx_bw = c->tx_bw;
        c->rx_len = c->tx_len;
    }
    clampv(c->opening_angle, 0.0f, two_pi);
    // The sector may turn only until its edge reaches half a circle from the centre. The default
    // opening of 2.7925 rad leaves (6.2832 - 2.7925) / 2 = 1.7453 rad, or 100 degrees, to either
    // side.
    const float dir_lim = (two_pi - c->opening_angle) / 2.0f;
    clampv(c->direction, -dir_lim, dir_lim);
    clampv(c->focus, 0.1f, 1000.0f);

    if (config_is_vexa_variant()) {
        clampv(c->tx_direction, -half_pi, half_pi);
        clampv(c->tx_opening_angle, -half_pi, half_pi);
        clampv(c->tx_beam_number, 1, 32);
        clampv(c->tx_focus, 0.5f, 1000.0f);
        const uint16_t ap_max = partno_opt4 == 'c' ? 32 : 64;
        if (c->tx_aperture > ap_max) c->tx_aperture = ap_max;
        // An unknown shading mode or amplitude falls back to the default instead of the nearest
        // limit, since these are selections and not quantities.
        if (c->tx_apz_mode > 74) c->tx_apz_mode = 1;
        if (c->tx_apz_amp > 7) c->tx_apz_amp = 6;
    } else {
        // Fixed values keep these fields equal to the applied copy, so after the first run a
        // client's edits to them trigger neither the sweep of step 9 nor the steering of step 18.
        c->tx_direction = 0;
        c->tx_opening_angle = 0;
        c->tx_beam_number = 1;
        c->tx_focus = 1000;
        c->tx_aperture = 1;
        c->tx_apz_mode = 1;
        c->tx_apz_amp = 6;
    }
    clampv(c->time_source, 0, 9);

    clampv(c->start_range, 0.2f, 599.0f * dec);
    // The stop is limited against the start that was just clamped, so the gate stays at least 0.1
    // wide. At decimation 1 a start of 700 becomes 599 and the stop then lies between 599.1 and
    // 600.
    clampv(c->stop_range, c->start_range + 0.1f, 600.0f * dec);
    clampv(c->start_depth, 0.2f, 599.0f * dec);
    clampv(c->stop_depth, c->start_depth + 0.1f, 600.0f * dec);
    clampv(c->max_samples, 64, 32768);
    if (c->beams < 64) c->beams = 64;
    c->beams = uint16_t(upper_power_of_two(c->beams));
    // The cap follows the rounding because rounding up can pass it: 200 beams become 256, but 600
    // become 1024 and are then cut to 512.
    if (c->beams > 512) c->beams = 512;
    clampv(c->gate_mode, 0, 2);
    // Whatever was requested, the mode is held at 0, the value that step 38 tests for.
    c->snippet_mode = 0;
    clampv(c->trigger_mode, 0, 5);
    if (partno_opt4 == 'a' || partno_opt4 == 'b') {
        if (partno_opt4 == 'a')
            clampv(c->trigger_delay, 0.004f, 0.1f);
        else
            clampv(c->trigger_delay, 0.0f, 0.1f);
        // Rounds to steps of 10 microseconds, so 0.006123 becomes 0.00612. Requests that round to
        // the same step compare equal and do not make step 16 set the charge time again.
        c->trigger_delay = float(std::round(double(c->trigger_delay) * 1e5) / 1e5);
    } else {
        c->trigger_delay = 0;
    }
}

void store_config(uint8_t slot) {
    // Slots are 0 and 1; any other number is ignored without notice, here and in restore_config.
    if (slot > 1) return;
    sonar_config_fpga_stored[slot] = sonar_config_fpga;
}

void restore_config(uint8_t slot) {
    if (slot > 1) return;
    sonar_config_fpga = sonar_config_fpga_stored[slot];
    // Applies at once and in waiting mode, so this call can block until another run has ended. It
    // must not be made from code that runs inside recalc_config, such as the step hook.
    recalc_config(1);
}

// Meant to be called periodically. With work pending, two calls only count down (2, 1, 0) and the
// third runs recalc_config, which spaces the postponed half of a change from the first half. If
// nothing is pending, the count starts afresh.
void run_pending_recalc_config() {
    if (!recalc_pending) {
        pending_countdown = 2;
        return;
    }
    if (pending_countdown > 0) {
        --pending_countdown;
        return;
    }
    // Reloaded before the attempt: if recalc_config finds the semaphore taken and returns -1,
    // recalc_pending stays set and the next attempt comes three calls later.
    pending_countdown = 2;
    recalc_config(0);
}

int recalc_config_semaphore_value() {
    // Before the semaphore exists no run can be active, so it is reported as free.
    if (!semaphore_ready) return 1;
    int v = 0;
    sem_getvalue(&recalc_config_semaphore, &v);
    return v;
}

// Scale factors for the BCF and BPM tables that live outside the record. recalc_config compares
// them with the values of its previous run, so changing one redoes step 13 without any edit to the
// configuration.
float BCFjenkekukkeri = 1.0f;
float BPMjenkekukkeri = 1.0f;
int phase_delay_kukkeri = 0;
uint8_t flip_beamformer_kukkeri = 0;
// Bit n is set when step n has run, which is why 64 bits are needed for 42 steps. A run consisting
// of steps 1, 2 and 42 leaves 0x40000000006.
uint64_t recalc_config_steps_run = 0;
// Called after each step that runs, while the semaphore is held, so the hook must not start a
// waiting recalc_config or call restore_config.
void (*recalc_config_step_hook)(int step) = nullptr;

namespace {
// Makes every CH comparison true, so that the first run does not rely on the contents of the
// applied record.
bool first_run = true;
// The last_ values start outside the normal range (-1, or 255 for a flip that is 0 or 1), so the
// first comparison reports a change.
float last_sound_velocity = -1.0f;
float last_BCFj = -1.0f, last_BPMj = -1.0f, last_delay_k = -1.0f;
uint8_t last_flip_tweak = 255;
// The two halves of a range change that step 28 may postpone. They outlive the run and are
// combined into recalc_pending at its end.
uint8_t pending_timing_change = 0;
uint8_t pending_pingrate_change = 0;
int last_snippet_decimation = -1;

void ran(int step) {
    recalc_config_steps_run |= uint64_t(1) << step;
    if (recalc_config_step_hook) recalc_config_step_hook(step);
}

// Opens the window of ping numbers taken during a change.
void open_change_window() {
    // The end is not known yet, so the window is opened generously and trimmed later by
    // close_change_window. With the counter at 100, pings 102 to 134 are marked while the blocks
    // are being rewritten.
    const uint32_t c = sim_ping_counter();
    ping_number_stigma0 = c + 2;
    ping_number_stigma1 = c + 34;
    sim_ping_tick();
}

// Closes it once the new blocks are written.
void close_change_window(const char* what) {
    // Pulls the upper bound in from the provisional value: if the counter now reads 110, marking
    // ends with ping 112 instead of running on. Every open_change_window needs this call after its
    // last write.
    ping_number_stigma1 = sim_ping_counter() + 2;
    sim_ping_tick();
    debug("%s: Ping nr %u - %u stigmatized\n", what, unsigned(ping_number_stigma0), unsigned(ping_number_stigma1));
}

// Builds the register from a base value per time source plus bits for the trigger. The added bits
// (0x10, 0x20, 0x80) do not occur in any base value, so adding acts like setting them. The
// defaults give 8 for source 0, plus 0x10 for trigger mode 3, plus 0x80 for width 0x1ffff,
// together 0x98. Trigger mode 5 adds nothing.
uint16_t io_ctrl_value(const sonar_config_t* c) {
    static const uint16_t base[10] = {8, 14, 9, 72, 73, 72, 73, 14, 8, 8};
    uint16_t v = base[c->time_source >= 0 && c->time_source <= 9 ? c->time_source : 8];
    if (c->trigger_mode <= 3) v = uint16_t(v + 0x10);
    else if (c->trigger_mode == 4) v = uint16_t(v + 0x20);
    if (c->trigger_width > 65535) v = uint16_t(v + 0x80);
    return v;
}
}  // namespace

// Applies the working record in 42 steps; only what changed against the applied copy is
// recomputed and written (every step on the first run).
int recalc_config(int caller) {
    if (!semaphore_ready) init_config();
    // 1. Semaphore, force flags, sound velocity.
    if (caller <= 0) {
        // A caller of 0 or less never waits: if another run is active it gets -1 and nothing has
        // been changed. A positive caller waits for its turn.
        if (sem_trywait(&recalc_config_semaphore) != 0) return -1;
    } else {
        // A signal can interrupt the wait, so it is repeated until the semaphore is really taken.
        // From here on there must be no return before the sem_post at the end, or every later run
        // would be locked out.
        while (sem_wait(&recalc_config_semaphore) != 0 && errno == EINTR) {
        }
    }
    recalc_config_steps_run = 0;
    sonar_config_t* c = &sonar_config_fpga;
    // A reference and not a copy: it shows the previous state through all the steps because the
    // applied record is replaced only in step 42.
    const sonar_config_t& a = sonar_config_fpga_applied;
    const bool first = first_run;
    const bool flip_tweak = flip_beamformer_kukkeri != last_flip_tweak;
    const bool force = c->force_recalc != 0 || flip_tweak || first;
    // Both request flags are taken into locals and cleared at once, so a request raised later
    // during this run stays set for the next one.
    c->force_recalc = 0;
    const bool gain_ref = c->gain_ref_changed != 0;
    c->gain_ref_changed = 0;
    bool sv_changed = false;
    // The comparison is with the speed last acted on, which moves only when a change is reported.
    // Slow drift therefore adds up: after 1500.0, a value of 1500.3 does nothing and 1500.5
    // triggers the update.
    if (std::fabs(c->sound_velocity - last_sound_velocity) > 0.4f) {
        debug("Sound Velocity change new = %f set = %f\n", double(c->sound_velocity), double(last_sound_velocity));
        sv_changed = true;
    }
    const float sv = c->sound_velocity > 0 ? c->sound_velocity : 1500.0f;
    ran(1);
// True when a field differs from the applied record at the moment of the test. Fields altered
// earlier in the same run count too, which is how a bf_mode set in step 5 reaches steps 12 and 13.
// Moving a test to another step can therefore change its result.
#define CH(f) (first || c->f != a.f)

    // 2. Limits.
    limit_config(c);
    ran(2);

    // 3. Automatic sub-array.
    if (c->auto_aperture && (CH(opening_angle) || CH(bf_mode) || CH(rx_freq) || CH(auto_aperture))) {
        debug("Auto aperture\n");
        if (c->bf_mode == 1 && c->rx_freq > 0) {
            // A wider sector gets a smaller constant and so a shorter sub-array. At the default
            // opening of 2.7925 rad the constant is 1600000, and 400 kHz gives a subarray_d of 4
            // and a subarray_D of 12. Step 12 notices the new lengths by itself.
            const float o = c->opening_angle;
            const double K = o < 2.1118484f ? 2800000 : o <= 2.4609141f ? 2400000 : o <= 2.6354473f ? 2000000 : 1600000;
            c->subarray_d = int32_t(K / c->rx_freq);
            c->subarray_D = 3 * c->subarray_d;
        }
        ran(3);
    }

    // 4. Transducer geometry and calibration tables.
    const bool transducer = (CH(tx_freq) && calib_file_mode() == 2) || force || CH(flip);
    if (transducer) {
        debug("Transducer change\n");
        calc_element_geometry(c);
        debug("Recalculating transducer\n");
        debug("Transducer info: Rad=%f Pitch = %f  (%f deg)\n", double(c->array_radius), double(c->element_pitch),
              double(c->element_angle_pitch) * 180.0 / M_PI);
        ran(4);
    }

    // 5. Mode.
    const bool mode_changed = CH(sonar_mode);
    if (mode_changed) {
        debug("Mode change\n");
        // The sonar mode dictates the beamformer mode only at the moment it changes, so a bf_mode
        // set separately remains until the next mode change. Mode 4 also presets the arguments
        // that step 13 hands to the test beamformer.
        switch (c->sonar_mode) {
            case 1: c->bf_mode = 1; break;
            case 3: c->bf_mode = 10; break;
            case 4:
                c->bf_mode = 6;
                c->bf_test_a = 0;
                c->bf_test_b = 127;
                c->bf_test_c = 0;
                break;
            default: c->bf_mode = 0; break;
        }
        ran(5);
    }

    // 6. Snippet driver.
    bool ss_recalc = false;
    if (mode_changed || CH(sidescan_mode) || CH(snippet_offset)) {
        // An even sidescan_mode means snippets and an odd one sidescan. The delay used here is
        // still that of the previous run; if step 31 changes it, step 38 configures the snippets
        // again.
        if ((c->sidescan_mode & 1) == 0) {
            snippet_dev_request(1, 1);
            snippet_dev_request(3, 1);
            configure_bathy_snippet_config(1, c->snippet_offset, c->rx_trig_delay + c->tx_delay);
            debug("Setting driver in snippet mode\n");
        } else {
            configure_bathy_snippet_config(0, c->snippet_offset, c->rx_trig_delay + c->tx_delay);
            zero_snippets();
            snippet_dev_request(1, 0);
            snippet_dev_request(3, 1);
            debug("Setting driver in sidescan mode\n");
            ss_recalc = true;
        }
        ran(6);
    }

    // 7. Trigger width.
    if (CH(trigger_width)) {
        write_mapped_fpgareg(TRIGGER_CTRL, uint16_t(c->trigger_width & 0xffff));
        ran(7);
    }

    // 8. I/O control and the serial port.
    if (CH(time_source) || CH(trigger_mode) || CH(rs232_to_dsp) || CH(trigger_width)) {
        write_mapped_fpgareg(IO_CTRL_ADDR, io_ctrl_value(c));
        // Time sources 5 to 7 claim the serial port for the DSP whatever rs232_to_dsp says.
        const bool zda = c->time_source == 5 || c->time_source == 6 || c->time_source == 7;
        set_rs232_dsp_nfpga(zda ? 1 : (c->rs232_to_dsp ? 1 : 0));
        ran(8);
    }

    // 9. Transmitter flips and sweep.
    vexa_set_flip(c->vexa_flip);
    vexa_set_hw_flip(c->vexa_hw_flip);
    bool sweep_changed = false;
    if (CH(tx_opening_angle) || CH(tx_beam_number) || sv_changed) {
        // Must precede step 14, which reads the directions back through vexa_get_directions for
        // its corrections.
        vexa_set_sweep(c->tx_opening_angle, 0, c->tx_beam_number, sv);
        sweep_changed = true;
        ran(9);
    }

    // 10. Beam directions and angle-of-incidence tables.
    const bool dirs = force || CH(direction) || CH(opening_angle);
    // A new fan of beams has the widest effect: this flag also starts work in steps 12, 13, 14,
    // 17, 22, 28 and 32. A change of gate tilt or gate mode alone needs only the
    // angle-of-incidence tables, hence the second branch.
    if (dirs) {
        debug("Beam dir change\n");
        calc_beam_directions(c);
        calc_resampled_beam_directions();
        calc_calib_beam_corrections();
        calc_aoi_tables(c);
        ran(10);
    } else if (CH(gate_tilt) || CH(gate_mode)) {
        calc_aoi_tables(c);
        ran(10);
    }

    // 11. Weighted sum.
    if (first || CH(auto_factor) ||
        ((c->auto_factor == 0 || c->sonar_mode != 1) && (CH(sonar_mode) || CH(phase_gain) || CH(amp_gain)))) {
        // The two gains count only when auto_factor is 0 or the sonar mode is not 1. With
        // automatic weighting in mode 1, editing them alone starts nothing here.
        debug("Weighted sum  change\n");
        calc_weighted_sum_params(c->sonar_mode, c->phase_gain, c->amp_gain, rc_weighted_sum_params);
        set_weighted_sum_params(rc_weighted_sum_params);
        ran(11);
    }

    // 12. Sub-arrays, steering and sample rates.
    const bool sub = dirs || first || CH(subarray_d) || CH(subarray_D) || CH(D_scale);
    // The sub-arrays are renewed before the steering, which is also recomputed when only bf_mode
    // changed.
    if (sub) calc_subarrays(c);
    if (sub || CH(bf_mode)) {
        calc_subarray_steering(c);
        ran(12);
    }
    const bool dec_changed = CH(mf_decimation);
    if (dec_changed) {
        const float dec = float(c->mf_decimation);
        // All rates scale with the decimation: 2 gives 156250 Hz for the beamformer and 39062.5 Hz
        // for the samples. They must be set before step 20, which designs the match filter for
        // bf_sample_rate.
        c->bf_sample_rate = 312500.0f / dec;
        c->sample_rate = 78125.0f / dec;
        c->sidescan_sample_rate = c->sample_rate;
        ran(12);
    }

    // 13. Beamformer tables and corrections.
    const bool bf_recalc = dirs || sub || force || dec_changed || transducer || CH(aperture) || CH(bf_mode) ||
                           CH(bf_test_a) || CH(geom_cor) || CH(rx_freq) || gain_ref ||
                           BCFjenkekukkeri != last_BCFj || BPMjenkekukkeri != last_BPMj || sv_changed || CH(focus);
    // Only tables in memory are computed here; the hardware and the applied_ copies follow in
    // steps 24 and 25, within a marked window of pings.
    if (bf_recalc) {
        if (c->bf_mode == 1) {
            debug("BCF change\n");
            calc_BCF(c, sv, BCFjenkekukkeri, rc_BCF);
            debug("Recalculating BCF\n");
        }
        debug("BPM change\n");
        if (c->bf_mode == 1) {
            calc_BPM(c, sv, BPMjenkekukkeri, rc_BPM);
            debug("Recalculating BPM\n");
        } else {
            // Outside beamformer mode 1 the sub-array stage is given an identity matrix, so a
            // matrix from an earlier mode 1 does not stay in use.
            calc_BPM_identity(rc_BPM);
            debug("Recalculating BPM (identity)\n");
        }
        debug("Beamformer change\n");
        debug("Calc beamformer: bf_mode = %d\n\r", c->bf_mode);
        switch (c->bf_mode) {
            case 0: calc_beamformer(c->aperture, c->focus, sv, c->elements_per_radian, 1, rc_bf_apz, rc_bf_delay); break;
            case 10:
                // Differs from mode 0 only in the last flag, 0 instead of 1.
                calc_beamformer(c->aperture, c->focus, sv, c->elements_per_radian, 0, rc_bf_apz, rc_bf_delay);
                break;
            case 1:
                calc_split_beamformer(sonar_config_d_sub, sonar_config_D_sub, c->focus, sv, c->array_radius, rc_bf_apz,
                                      rc_bf_delay);
                break;
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
                // Modes 2 to 6 map to test patterns 0 to 4, so the mode 6 chosen for pass-through
                // runs pattern 4 with arguments 0, 127 and 0.
                calc_test_beamformer(c->bf_mode - 2, c->bf_test_a, c->bf_test_b, c->bf_test_c, rc_bf_apz, rc_bf_delay);
                break;
            default:
                // An unknown mode gets zero weights and delays rather than silently keeping the
                // tables of the previous mode.
                memset(rc_bf_apz, 0, sizeof(rc_bf_apz));
                memset(rc_bf_delay, 0, sizeof(rc_bf_delay));
                break;
        }
        calc_corrections(sv, sonar_config_teta_sub, sonar_config_phase_steer_sub, sonar_config_teta_corr0,
                         sonar_config_teta_corr1, sonar_config_delay_corr);
        debug("Recalculating beamformer\n");
        ran(13);
    }

    // 14. Transmit-direction corrections.
    if (sweep_changed || dirs || sub || force || CH(aperture) || CH(bf_mode)) {
        calc_approx_sonar_to_cp_corrections(sonar_config_teta, vexa_get_directions(), c->tx_beam_number,
                                            sonar_config_phase_steer, sonar_config_teta_corr_vexa);
        ran(14);
    }

    // 15. Water-column path.
    bool timing_change = false;
    if (CH(tp)) {
        set_testpoint(c->tp);
        timing_change = true;
        ran(15);
    }

    // 16. Trigger delay.
    if (CH(trigger_delay)) {
        set_charge_time(c->trigger_delay);
        // Steps 31 and 38 use this delay, so it has to be renewed before them.
        c->tx_delay = calc_tx_delay(nullptr);
        timing_change = true;
        ran(16);
    }

    // 17. Gates.
    const bool gates = dirs || dec_changed || timing_change || sv_changed || CH(gate_mode) || CH(start_range) ||
                       CH(stop_range) || CH(start_depth) || CH(stop_depth) || CH(gate_tilt);
    if (gates) {
        switch (c->gate_mode) {
            case 1:
                debug("Configure depth range");
                calc_depth_gates_time(c->start_depth, c->stop_depth, sv, sonar_config_gate_start_time,
                                      sonar_config_gate_stop_time, sonar_config_gate_valid);
                break;
            case 2:
                debug("Configure mixed range");
                calc_range_depth_gates_time(c->start_range, c->stop_range, c->start_depth, c->stop_depth, sv,
                                            sonar_config_gate_start_time, sonar_config_gate_stop_time,
                                            sonar_config_gate_valid);
                break;
            default:
                debug("Configure range");
                calc_range_gates_time(c->start_range, c->stop_range, sv, sonar_config_gate_start_time,
                                      sonar_config_gate_stop_time, sonar_config_gate_valid);
                break;
        }
        // Runs for every gate mode and after the gate times it takes as input. It has to stay
        // ahead of step 18, which limits range_time by gate_max_time.
        calc_gate_limits(c, sonar_config_gate_start_time, sonar_config_gate_stop_time, sonar_config_gate_valid);
        ran(17);
    }

    // 18. Range time and transmit steering. In adaptive rate the bottom sets the range time; it
    // starts from the outer gate and never passes it.
    if (c->trigger_mode != 3 || c->range_time < 0.008f || c->range_time > c->gate_max_time)
        c->range_time = c->gate_max_time;
    if (CH(tx_focus) || CH(tx_direction) || CH(tx_aperture) || CH(tx_apz_mode) || CH(tx_apz_amp) || sv_changed) {
        if (config_is_vexa_variant()) {
            calc_vexa_focus(c->tx_focus, c->tx_direction, sv, rc_vexa_delay);
            calc_vexa_apz(c->tx_apz_mode, c->tx_aperture, c->tx_apz_amp, rc_vexa_apz);
            set_vexa_focus(rc_vexa_delay);
            set_vexa_apz(rc_vexa_apz);
            debug("APPLY CONFIG: Setting tx-steer");
        }
        ran(18);
    }

    // 19. Transmit pulse.
    const bool pulse = CH(tx_freq) || CH(tx_mod_freq) || CH(tx_bw) || CH(tx_amp) || CH(tx_len) || CH(sweep_type);
    // The pulse is only calculated here and is sent in step 34 together with the filters, so that
    // one marked window covers both.
    if (pulse) {
        if (config_is_vexa_variant())
            calc_vexa_pulse(c->tx_freq, c->tx_bw, float(c->tx_amp), c->tx_len, c->tx_mod_freq, c->sweep_type,
                            rc_vexa_pulse);
        else
            calc_tx_pulse(c->tx_freq, c->tx_bw, float(c->tx_amp), c->tx_len, c->tx_mod_freq, c->sweep_type,
                          rc_tx_pulse);
        debug("Recalculating tx-pulse %f, %f, %d, %f, %d\n", double(c->tx_freq), double(c->tx_bw), c->tx_amp,
              double(c->tx_len), c->sweep_type);
        c->tx_len_applied = c->tx_len;
        debug("Limiting tx len to %f\n", double(c->tx_len_applied));
        ran(19);
    }

    // 20. Match and bandpass filters.
    bool mf_recalc = false, bp_recalc = false;
    if (!c->match_filter_on) {
        // With the filter switched off, a pass-through replaces it. Receive frequency, bandwidth
        // and length have no influence on that, so their changes are not tested here, though the
        // bandpass below still follows frequency and bandwidth.
        if (first || dec_changed || a.match_filter_on || CH(rx_follows_tx)) {
            calc_bp_match_filter(0, 0, c->bf_sample_rate, rc_mfir);
            debug("Recalculating match-filter as dirac\n");
            mf_recalc = true;
        }
    } else if (first || dec_changed || CH(rx_freq) || CH(rx_bw) || CH(rx_len) || CH(match_filter_on) ||
               CH(alt_mf) || CH(sweep_type)) {
        calc_match_filter(c->rx_freq, c->rx_bw, c->rx_len, c->sweep_type, c->alt_mf, c->bf_sample_rate, rc_mfir);
        debug("Recalculating match-filter\n");
        mf_recalc = true;
    }
    if (mf_recalc || CH(alt_mf) || CH(rx_freq) || CH(rx_bw) || CH(sweep_type)) {
        // Second harmonic reception doubles both centre and width: 200 kHz with 40 kHz becomes 400
        // kHz with 80 kHz.
        if (c->alt_mf == 2)
            calc_bandpass_filter(2 * c->rx_freq, 2 * c->rx_bw, c->sweep_type, rc_bpfir);
        else
            calc_bandpass_filter(c->rx_freq, c->rx_bw, c->sweep_type, rc_bpfir);
        debug("Calc bandpass filter");
        bp_recalc = true;
    }
    if (mf_recalc || bp_recalc) ran(20);

    // 21. VGA curve.
    const bool vga = dec_changed || CH(analog_gain) || CH(vga_ramp) || CH(adc_gain);
    if (vga) {
        calc_vga(c->analog_gain, c->vga_ramp, rc_vga, vga_compensation_table);
        ran(21);
    }

    // 22. Sidescan halves.
    if ((vga && (first || dec_changed)) || ss_recalc || CH(sidescan_mode) || CH(sidescan_split_dir) ||
        CH(sidescan_split_width) || dirs) {
        calc_sidescan_params(c);
        // Makes step 39 write the new limits.
        ss_recalc = true;
        ran(22);
    }

    // 23. Predictive snippet.
    if (CH(snippet_predict)) {
        configure_predictive_snippet(c->snippet_predict);
        info("Setting predictive snippet extrapolation ratio to %d", c->snippet_predict);
        ran(23);
    }

    // 24. Beamformer block.
    const bool bf_block = bf_recalc || c->force_bf_config || sv_changed || CH(focus) || CH(flip);
    c->force_bf_config = 0;
    const bool window = bf_recalc || vga;
    if (window) open_change_window();
    if (bf_block) {
        // The two flips cancel each other: with both set, 1 ^ 1 gives 0 and the beamformer is
        // written unflipped.
        const int flip = (c->flip ? 1 : 0) ^ (flip_beamformer_kukkeri ? 1 : 0);
        calc_beamformer_config(rc_bf_apz, rc_bf_delay, flip, &rc_beamformer_config);
        set_beamformer_config(&rc_beamformer_config);
        debug("APPLY CONFIG: Setting Beamformer (flip = %d)", flip);
        ran(24);
    }

    // 25. Applied beam tables, BCF and BPM.
    if (bf_recalc) {
        memcpy(applied_sonar_config_teta, sonar_config_teta, sizeof(sonar_config_teta));
        memcpy(applied_sonar_config_teta_sub, sonar_config_teta_sub, sizeof(sonar_config_teta_sub));
        memcpy(applied_sonar_config_delay_corr, sonar_config_delay_corr, sizeof(sonar_config_delay_corr));
        memcpy(applied_sonar_config_teta_corr0, sonar_config_teta_corr0, sizeof(sonar_config_teta_corr0));
        memcpy(applied_sonar_config_teta_corr1, sonar_config_teta_corr1, sizeof(sonar_config_teta_corr1));
        memcpy(applied_sonar_config_resample_ch, sonar_config_resample_ch, sizeof(sonar_config_resample_ch));
        memcpy(applied_sonar_config_resample_weight, sonar_config_resample_weight,
               sizeof(sonar_config_resample_weight));
        memcpy(applied_sonar_config_resample_tables, sonar_config_resample_tables,
               sizeof(sonar_config_resample_tables));
        // Only the bcf part of the mirrored block is replaced; the block is then sent whole, so
        // its other parameters keep the values held in the mirror.
        memcpy(fpga_mirror_phase_bottom_detection_params.bcf, rc_BCF, sizeof(rc_BCF));
        set_phase_bottom_params(&fpga_mirror_phase_bottom_detection_params);
        debug("APPLY CONFIG: Setting BCF");
        set_subarray_beamformer(rc_BPM);
        debug("APPLY CONFIG: Setting BPM");
        ran(25);
    }

    // 26. Close the window of step 24.
    if (window) {
        close_change_window("Beamformer change");
        ran(26);
    }

    // 27. Samples and decimations.
    if (gates || CH(tp_range) || CH(max_samples) || CH(beams) || CH(vert_bw_ref) || CH(gate_min_time) ||
        CH(range_time) || CH(tp)) {
        calc_samples_and_decimation(c);
        // Raised before step 28, so that new sample settings take part in this run's decision on
        // timing and rate.
        timing_change = true;
        ran(27);
    }

    // 28. Timing and rate, ordered so that the window never outlasts the ping period.
    const bool rate_wanted = dirs || CH(ping_rate) || CH(trigger_mode) || CH(svp_state) || gates || force || pulse ||
                             timing_change || pending_pingrate_change;
    const bool timing_wanted = timing_change || pending_timing_change;
    bool timing_now = false, rate_done = false;
    auto rate_now = [&]() {
        // Zero means the rate was accepted. On any other result the request stays pending and is
        // tried again in a later run.
        if (calc_pingrate(c) == 0) {
            pending_pingrate_change = 0;
            rate_done = true;
        } else {
            pending_pingrate_change = 1;
        }
    };
    // When the range time grows, say from 0.05 to 0.08, the ping period is lengthened now and the
    // window follows later; when it shrinks, the window is shortened first and the rate follows.
    // The applied record then holds the new range time, so the follow-up run finds no difference,
    // takes the last branch and carries out the postponed half.
    if (!first && c->range_time > a.range_time) {
        if (rate_wanted) rate_now();
        if (timing_wanted) pending_timing_change = 1;
    } else if (!first && c->range_time < a.range_time) {
        timing_now = timing_wanted;
        if (rate_wanted) pending_pingrate_change = 1;
    } else {
        timing_now = timing_wanted;
        if (rate_wanted) rate_now();
    }
    if (timing_now || rate_done) ran(28);

    // 29. Snippet decimation.
    if (rate_done || CH(sidescan_mode) || CH(snippet_rate) || CH(sidescan_rate)) {
        const int dec = calc_snippet_decimation(c);
        // Compared with the value last sent and not with the record, so the driver is bothered
        // only when the result really differs.
        if (dec != last_snippet_decimation) {
            last_snippet_decimation = dec;
            snippet_dev_request(4, dec);
            debug("Setting Snippet driver decimation to %d", dec);
            ran(29);
        }
    }

    // 30. Vertical filter.
    bool vf_recalc = false;
    // The decimation matters only in modes 0 and 3, where it stretches the filter: length 2 with
    // v_decimation 3 gives 2 * (3 + 1) = 8. Modes 1 and 2 use the length as it is, and any other
    // mode leaves the filter alone.
    if (c->sonar_mode == 0 || c->sonar_mode == 3)
        vf_recalc = CH(vert_filter_len) || CH(v_decimation) || CH(sonar_mode) || CH(vf_gain);
    else if (c->sonar_mode == 1 || c->sonar_mode == 2)
        vf_recalc = CH(vert_filter_len) || CH(sonar_mode) || CH(vf_gain);
    if (vf_recalc) {
        int n = c->vert_filter_len;
        if (c->sonar_mode == 0 || c->sonar_mode == 3) n *= c->v_decimation + 1;
        c->vert_filter_delay = calc_vert_filter_params(n, rc_vert_filter_params);
        int16_t d[2];
        // Two 16-bit values inside the packed block are adjusted by hand and held within 0 to 64,
        // so 60 with an adjustment of 10 ends at 64. Copying them out and back with memcpy avoids
        // any demand on the alignment or type of the block.
        memcpy(d, rc_vert_filter_params + 36, 4);
        d[0] = int16_t(std::min(std::max(d[0] + c->vert_filter_adj0, 0), 64));
        d[1] = int16_t(std::min(std::max(d[1] + c->vert_filter_adj1, 0), 64));
        memcpy(rc_vert_filter_params + 36, d, 4);
        debug("Calc vert filter");
        ran(30);
    }

    // 31. Receive timing.
    const float old_rx_trig = c->rx_trig_delay;
    bool rx_trig_changed = false;
    if (delay_kukkeri != last_delay_k || timing_now || CH(tp) || vf_recalc) {
        c->sidescan_max_samples = sonar_config_sidescan_max_samples;
        set_tx2rx_delay(sonar_config_tx2rx_delay, c->tx_delay);
        rx_trig_changed = first || c->rx_trig_delay != old_rx_trig;
        update_tp_dataformat(c);
        set_bathy_gates_with_limit(sonar_config_gate_start_time, sonar_config_gate_stop_time,
                                   sonar_config_gate_valid, c->gate_min_time, c->range_time);
        // Whatever led into this block, the gate timing has now been written, so a postponed
        // request is settled.
        pending_timing_change = 0;
        ran(31);
    }

    // 32. Adaptive gates.
    if (dirs || std::fabs(c->gate_max_time - a.gate_max_time) > 0.1f * a.gate_max_time) {
        reset_sub_gates_filter();
        debug("APPLY CONFIG: Resetting adaptive gates");
        ran(32);
    }

    // 33. AD anti-alias filter.
    if (CH(rx_freq)) {
        set_ad_filter(c->rx_freq);
        ran(33);
    }

    // 34. Transmit pulse and filters.
    if (bp_recalc || mf_recalc || pulse) {
        // Pulse and both filters belong together, so they are all sent inside one window even if
        // just one of them changed; pings that may mix old and new are marked.
        open_change_window();
        if (config_is_vexa_variant())
            set_vexa_pulse(rc_vexa_pulse);
        else
            set_tx_pulse(rc_tx_pulse);
        sonar_config_gain.tx_gain = 1024;
        sonar_config_gain.tx_gain_log2 = 10;
        set_match_filter(rc_mfir, c->tx_freq);
        set_bandpass_filter(rc_bpfir, c->tx_freq);
        debug("APPLY CONFIG: Setting tx-pulse, match-filter and bp-filter");
        close_change_window("TX change");
        ran(34);
    }

    // 35. Decimation register.
    if (dec_changed) {
        // The register holds the factor minus one, so the permitted 1 to 8 become 0 to 7.
        write_mapped_fpgareg(MFIR_DECIMATION, uint16_t(c->mf_decimation - 1));
        ran(35);
    }

    // 36. Vertical filter block.
    if (vf_recalc) {
        set_vert_filter_params(rc_vert_filter_params);
        debug("APPLY CONFIG: Setting vert-filter");
        ran(36);
    }

    // 37. VGA block, aligned to the first received sample.
    if (rx_trig_changed || vga) {
        // The curve depends on the start of reception as well, so a shifted receive delay sends it
        // again even when its shape is unchanged. This is why the step comes after step 31.
        set_vga(rc_vga, c->rx_trig_delay);
        memcpy(applied_vga_compensation_table, vga_compensation_table, sizeof(vga_compensation_table));
        ran(37);
    }

    // 38. Snippet block after a receive-delay change.
    if ((c->sidescan_mode & 1) == 0 && c->snippet_mode == 0 && rx_trig_changed) {
        // Repeats the call of step 6 with the delay that step 31 has just renewed; without it the
        // snippets would stay aligned to the old one.
        configure_bathy_snippet_config(1, c->snippet_offset, c->rx_trig_delay + c->tx_delay);
        ran(38);
    }

    // 39. Sidescan block.
    if (ss_recalc) {
        set_sidescan(sidescan_mode_code(c->sidescan_mode), c->sidescan_port_first, c->sidescan_port_last,
                     c->sidescan_stbd_first, c->sidescan_stbd_last);
        debug("APPLY CONFIG: Setting sidescan");
        ran(39);
    }

    // 40. Receiver.
    if (CH(rx_on)) {
        if (!c->rx_on) {
            // Switching off writes nothing here; step 41 tests rx_on too and stops the transmitter
            // in the same run.
            info("Turning RX OFF\n");
        } else {
            debug("Turning RX ON\n");
            adc_write_all(8, 0);
            seafloor_points_deviation_filter_expand();
            reset_sub_gates_filter();
            reset_adboards();
        }
        ran(40);
    }

    // 41. Transmitter.
    if (CH(rx_on) || CH(system_on)) {
        // Transmission requires both flags. With rx_on set and system_on clear, or the reverse,
        // the transmitter is switched off.
        if (!c->rx_on || !c->system_on) {
            debug("Turning TX OFF\n");
            vexa_off();
            set_tx_off();
        } else {
            debug("Turning TX ON\n");
            vexa_on();
            set_tx_on();
        }
        ran(41);
    }
#undef CH

    // 42. Finish.
    if (sv_changed) last_sound_velocity = c->sound_velocity;
    last_BCFj = BCFjenkekukkeri;
    last_BPMj = BPMjenkekukkeri;
    last_delay_k = delay_kukkeri;
    last_flip_tweak = flip_beamformer_kukkeri;
    first_run = false;
    // The applied record keeps its own ping_time; copying the whole working record would overwrite
    // it, so it is saved and put back.
    const double ping_time = sonar_config_fpga_applied.ping_time;
    sonar_config_fpga_applied = *c;
    sonar_config_fpga_applied.ping_time = ping_time;
    // Hands any postponed half of step 28 to run_pending_recalc_config, or clears the flag when
    // nothing is left.
    recalc_pending = uint8_t(pending_timing_change | pending_pingrate_change);
    ran(42);
    // Released last, after the applied record is complete, so the next run compares against a
    // finished state.
    sem_post(&recalc_config_semaphore);
    return 0;
}

// Makes the next recalc_config treat everything as changed. The configuration records and
// recalc_pending are left as they are. It does not take the semaphore, so it must be called
// between runs.
void reset_recalc_state() {
    first_run = true;
    last_sound_velocity = -1.0f;
    last_BCFj = last_BPMj = last_delay_k = -1.0f;
    last_flip_tweak = 255;
    pending_timing_change = pending_pingrate_change = 0;
    last_snippet_decimation = -1;
    reset_timing_state();
}
