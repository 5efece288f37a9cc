#include "kestro/sonar_config.h"

#include <semaphore.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "kestro/alg.h"
#include "kestro/cmath.h"
#include "kestro/zelk_io.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/ppi_data.h"
#include "protocol/SonarModels.h"

sonar_config_t sonar_config_fpga;
sonar_config_t sonar_config_fpga_applied;
sonar_config_t sonar_config_fpga_stored[2];
sonar_config_gain_t sonar_config_gain;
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
int16_t sonar_config_aoi[512];
int16_t sonar_config_cos_aoi[512];
int16_t sonar_config_256_div_cos_aoi[512];
float sonar_config_gate_start_time[512];
float sonar_config_gate_stop_time[512];
uint8_t sonar_config_gate_valid[512];
uint16_t sonar_config_samples = 0;
int32_t sonar_config_sidescan_max_samples = 0;
float sonar_config_tx2rx_delay = 0;

float applied_sonar_config_teta[512];
float applied_sonar_config_teta_sub[128];
float applied_sonar_config_teta_corr0[512];
float applied_sonar_config_teta_corr1[512];
int16_t applied_sonar_config_delay_corr[512];
float sonar_config_teta_corr_vexa[512][32];
float applied_vga_compensation_table[4096];
int16_t applied_sonar_config_resample_ch[256];
uint8_t applied_sonar_config_resample_weight[256];
volatile uint32_t ping_number_stigma0 = 0;
volatile uint32_t ping_number_stigma1 = 0;
float delay_kukkeri = 0;
bath_params_t bath_params;

namespace {
struct VgaCompensationStart {
    VgaCompensationStart() {
        for (float& f : applied_vga_compensation_table) f = 1.0f;
    }
} vga_compensation_start;
}  // namespace

int ping_number_stigmatized(uint32_t ping) {
    const uint32_t lo = ping_number_stigma0, hi = ping_number_stigma1;
    return lo < hi && ping >= lo && ping <= hi ? 1 : 0;
}

void bath_params_set_defaults(bath_params_t* p) {
    *p = bath_params_t{};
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
const char* const gate_mode_name[3] = {"range", "depth", "range depth"};
const char* const trigger_mode_name[6] = {"Fixed rate",  "Fixed rate time-synced", "Full range",
                                          "Adaptive rate", "External rising",      "External falling"};
const char* const sweeptype_name[3] = {"Up", "Down", "Up +2harm"};
const char* const alt_mf_name[4] = {"Normal (ham)", "Normal (rect)", "2nd harm", "Alternating phase"};
const char* const hor_resample_mode_name[4] = {"Undef", "512 EA", "256 EA", "256 ED"};
const char* const autogain_mode_name[3] = {"fixed", "adaptive", "off"};
const char* const snippet_mode_name[2] = {"Detections", "Upper gate"};

const char* sidescan_mode_name(int mode) {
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
sem_t recalc_config_semaphore;
bool semaphore_ready = false;
int pending_countdown = 2;

template <typename T, typename L>
void clampv(T& v, L lo, L hi) {
    if (v < T(lo)) v = T(lo);
    if (v > T(hi)) v = T(hi);
}

// Fixed geometry of the receive arc.
void set_array_geometry(sonar_config_t* c) {
    c->array_radius = 0.154915f;
    c->element_angle_pitch = 0.011896893f;
    c->elements_per_radian = 84.05556f;
    c->element_pitch = 0.0018430073f;
}
}  // namespace

int config_is_vexa_variant() { return partno_opt4 == 'c' || partno_opt4 == 'd'; }

void init_config() {
    memset(sonar_config_bad_elements, 0, sizeof(sonar_config_bad_elements));
    memset(sonar_config_inverted_elements, 0, sizeof(sonar_config_inverted_elements));
    if (semaphore_ready) sem_destroy(&recalc_config_semaphore);
    sem_init(&recalc_config_semaphore, 0, 1);
    semaphore_ready = true;
    recalc_pending = 0;
    pending_countdown = 2;
}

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
    if (partno_opt6 == 'o') {
        c->max_samples = 512;
        c->beams = 256;
        c->vert_filter_len = 60;
    }

    memset(&sonar_config_gain, 0, sizeof(sonar_config_gain));
    sonar_config_gain.tx_gain = 1024;
    sonar_config_gain.tx_gain_log2 = 10;
    sonar_config_gain.vf_gain_value = 1.0f;
    sonar_config_gain.gain_ref_bf = 8;
    sonar_config_gain.gain_ref_bp = 8;
    sonar_config_gain.gain_ref_mf = 6;
    sonar_config_gain.gain_ref_vf = 11;
}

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
    if (lo_khz == 60)
        clampv(c->tx_freq, 60000.0f, 140000.0f);
    else
        clampv(c->tx_freq, 80000.0f, 2000000.0f);

    if (c->mf_decimation == 0) c->mf_decimation = 1;
    if (c->mf_decimation > 8) c->mf_decimation = 8;
    const float dec = float(c->mf_decimation);
    const float bw_lim = 80000.0f / dec;
    clampv(c->tx_bw, -bw_lim, bw_lim);
    clampv(c->tx_len, 0.00001f, std::fmin(0.0008192f * dec, 0.0065536f));
    clampv(c->tx_amp, -15, 15);
    clampv(c->snippet_rate, -1.0f, 20.0f);
    clampv(c->tp_range, -1.0f, 599.0f * dec);
    if (c->rx_follows_tx) {
        c->rx_freq = c->tx_freq;
        c->rx_bw = c->tx_bw;
        c->rx_len = c->tx_len;
    }
    clampv(c->opening_angle, 0.0f, two_pi);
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
        if (c->tx_apz_mode > 74) c->tx_apz_mode = 1;
        if (c->tx_apz_amp > 7) c->tx_apz_amp = 6;
    } else {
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
    clampv(c->stop_range, c->start_range + 0.1f, 600.0f * dec);
    clampv(c->start_depth, 0.2f, 599.0f * dec);
    clampv(c->stop_depth, c->start_depth + 0.1f, 600.0f * dec);
    clampv(c->max_samples, 64, 32768);
    if (c->beams < 64) c->beams = 64;
    c->beams = uint16_t(upper_power_of_two(c->beams));
    if (c->beams > 512) c->beams = 512;
    clampv(c->gate_mode, 0, 2);
    c->snippet_mode = 0;
    clampv(c->trigger_mode, 0, 5);
    if (partno_opt4 == 'a' || partno_opt4 == 'b') {
        if (partno_opt4 == 'a')
            clampv(c->trigger_delay, 0.004f, 0.1f);
        else
            clampv(c->trigger_delay, 0.0f, 0.1f);
        c->trigger_delay = float(std::round(double(c->trigger_delay) * 1e5) / 1e5);
    } else {
        c->trigger_delay = 0;
    }
}

void store_config(uint8_t slot) {
    if (slot > 1) return;
    sonar_config_fpga_stored[slot] = sonar_config_fpga;
}

void restore_config(uint8_t slot) {
    if (slot > 1) return;
    sonar_config_fpga = sonar_config_fpga_stored[slot];
    recalc_config(1);
}

void run_pending_recalc_config() {
    if (!recalc_pending) {
        pending_countdown = 2;
        return;
    }
    if (pending_countdown > 0) {
        --pending_countdown;
        return;
    }
    pending_countdown = 2;
    recalc_config(0);
}

int recalc_config_semaphore_value() {
    if (!semaphore_ready) return 1;
    int v = 0;
    sem_getvalue(&recalc_config_semaphore, &v);
    return v;
}

namespace {
// Working copies of the apply (the later steps fill the ones not computed here).
bool first_run = true;
sonar_config_t last;  // the record as applied last time (valid when !first_run)

bool changed_f(float a, float b) { return a != b; }

// Snippet data device set-up for the sidescan mode.
void configure_snippet_driver(const sonar_config_t* c) {
    if ((c->sidescan_mode & 1) == 0) {
        snippet_dev_request(1, 1);
        snippet_dev_request(3, 1);
        debug("Setting driver in snippet mode\n");
    } else {
        uint8_t block[1024] = {0};
        write_mapped_snippet_config(block);
        snippet_dev_request(1, 0);
        snippet_dev_request(3, 1);
        debug("Setting driver in sidescan mode\n");
    }
}
}  // namespace

// The apply, as far as the gates, the timing, the ping rate, the beam fan and the power switches
// go; beamformer, filters, pulse and gain blocks join in their own steps.
int recalc_config(int caller) {
    if (!semaphore_ready) init_config();
    if (caller <= 0) {
        if (sem_trywait(&recalc_config_semaphore) != 0) return -1;
    } else {
        while (sem_wait(&recalc_config_semaphore) != 0 && errno == EINTR) {
        }
    }
    sonar_config_t* c = &sonar_config_fpga;
    const bool first = first_run;
    const sonar_config_t& a = first ? *c : last;
    const bool force = c->force_recalc != 0 || first;
    c->force_recalc = 0;
    c->gain_ref_changed = 0;
    limit_config(c);
    set_array_geometry(c);
    if (first || c->mf_decimation != a.mf_decimation) {
        const float dec = float(c->mf_decimation);
        c->bf_sample_rate = 312500.0f / dec;
        c->sample_rate = 78125.0f / dec;
        c->sidescan_sample_rate = c->sample_rate;
    }
    // Gain stages: unity until the gain engine computes them.
    if (first) {
        if (sonar_config_gain.bf_gain_value == 0) sonar_config_gain.bf_gain_value = 1.0f;
        if (sonar_config_gain.bp_gain_value == 0) sonar_config_gain.bp_gain_value = 1.0f;
        if (sonar_config_gain.mf_gain_value == 0) sonar_config_gain.mf_gain_value = 1.0f;
        ppi_set_next_bf_scale(8);
        ppi_set_next_mfir_scale(8);
    }
    // Beam directions and the angle-of-incidence tables.
    const bool dirs = force || changed_f(c->direction, a.direction) || changed_f(c->opening_angle, a.opening_angle);
    if (dirs) {
        calc_beam_directions(c);
        calc_resampled_beam_directions();
    }
    if (dirs || changed_f(c->gate_tilt, a.gate_tilt) || c->gate_mode != a.gate_mode) calc_aoi_tables(c);
    // Snippet driver.
    if (first || c->sidescan_mode != a.sidescan_mode || c->snippet_offset != a.snippet_offset ||
        c->sonar_mode != a.sonar_mode)
        configure_snippet_driver(c);
    // Water-column path and transmit delay.
    if (first || c->tp != a.tp) set_testpoint(c->tp);
    if (first || changed_f(c->trigger_delay, a.trigger_delay)) {
        set_charge_time(c->trigger_delay);
        c->tx_delay = calc_tx_delay(nullptr);
    }
    // Gates.
    const float sv = c->sound_velocity > 0 ? c->sound_velocity : 1500.0f;
    switch (c->gate_mode) {
        case 1:
            calc_depth_gates_time(c->start_depth, c->stop_depth, sv, sonar_config_gate_start_time,
                                  sonar_config_gate_stop_time, sonar_config_gate_valid);
            break;
        case 2:
            calc_range_depth_gates_time(c->start_range, c->stop_range, c->start_depth, c->stop_depth, sv,
                                        sonar_config_gate_start_time, sonar_config_gate_stop_time,
                                        sonar_config_gate_valid);
            break;
        default:
            calc_range_gates_time(c->start_range, c->stop_range, sv, sonar_config_gate_start_time,
                                  sonar_config_gate_stop_time, sonar_config_gate_valid);
            break;
    }
    calc_gate_limits(c, sonar_config_gate_start_time, sonar_config_gate_stop_time, sonar_config_gate_valid);
    // Range time: the outer gate, or in adaptive rate what the bottom asks for (from the outer
    // gate until the first estimate arrives).
    if (c->trigger_mode != 3 || c->range_time < 0.008f) c->range_time = c->gate_max_time;
    if (c->range_time > c->gate_max_time) c->range_time = c->gate_max_time;
    c->tx_len_applied = c->tx_len;
    // Samples, rate, snippet decimation and receive timing.
    calc_samples_and_decimation(c);
    const int rate_ok = calc_pingrate(c);
    const int dec = calc_snippet_decimation(c);
    if (first || dec != snippet_dev_decimation()) {
        snippet_dev_request(4, dec);
        debug("Setting Snippet driver decimation to %d", dec);
    }
    c->sidescan_max_samples = sonar_config_sidescan_max_samples;
    set_tx2rx_delay(sonar_config_tx2rx_delay, c->tx_delay);
    update_tp_dataformat(c);
    set_bathy_gates_with_limit(sonar_config_gate_start_time, sonar_config_gate_stop_time, sonar_config_gate_valid,
                               c->gate_min_time, c->range_time);
    // Applied tables.
    if (dirs) {
        memcpy(applied_sonar_config_teta, sonar_config_teta, sizeof(sonar_config_teta));
        memcpy(applied_sonar_config_teta_sub, sonar_config_teta_sub, sizeof(sonar_config_teta_sub));
        memcpy(applied_sonar_config_resample_ch, sonar_config_resample_ch, sizeof(sonar_config_resample_ch));
        memcpy(applied_sonar_config_resample_weight, sonar_config_resample_weight,
               sizeof(sonar_config_resample_weight));
    }
    // Receiver and transmitter.
    if (first || c->rx_on != a.rx_on) {
        if (!c->rx_on) {
            info("Turning RX OFF\n");
        } else {
            info("Turning RX ON\n");
            adc_write_all(8, 0);
            seafloor_points_deviation_filter_expand();
            write_mapped_fpgareg(TR_MODULE_CTRL_ADDR, 0x1f);
            write_mapped_fpgareg(TR_MODULE_CTRL_ADDR, 0x0f);
            debug("ADBOARDS reset, and data flowing\n");
        }
    }
    if (first || c->rx_on != a.rx_on || c->system_on != a.system_on) {
        if (!c->rx_on || !c->system_on) {
            debug("Turning TX OFF\n");
            set_tx_off();
        } else {
            debug("Turning TX ON\n");
            set_tx_on();
        }
    }
    first_run = false;
    recalc_pending = rate_ok == 0 ? 0 : 1;
    last = *c;
    const double ping_time = sonar_config_fpga_applied.ping_time;
    sonar_config_fpga_applied = *c;
    sonar_config_fpga_applied.ping_time = ping_time;
    sem_post(&recalc_config_semaphore);
    return 0;
}

void reset_recalc_state() {
    first_run = true;
    reset_timing_state();
}
