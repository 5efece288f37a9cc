#pragma once
// Configuration store of the head: the working record written by commands, the applied copy
// read by the packet builders, two stored slots, the gain record and the per-beam tables.

#include <cstdint>

struct sonar_config_t {
    int16_t power_request;
    int16_t auto_power_off;
    uint8_t rx_on;
    uint8_t system_on;
    float array_radius;
    float element_angle_pitch;
    float elements_per_radian;
    float element_pitch;
    float adc_gain;
    int32_t bf_gain;
    int32_t mf_gain;
    int32_t vf_gain;
    int32_t autogain_mode;
    float digital_gain;
    float analog_gain;
    float vga_ramp;
    float vga_offset;
    float vga_start_gain;
    float vga_ramp_time;
    float vga_end_gain;
    float tx_freq;
    float tx_bw;
    float tx_len;
    float tx_mod_freq;
    float tx_len_applied;
    int32_t tx_amp;
    int32_t match_filter_on;
    float ping_rate;
    float tp_rate;
    float snippet_rate;
    float sidescan_rate;
    float tp_range;
    float rx_freq;
    float rx_bw;
    float rx_len;
    int32_t rx_follows_tx;
    uint8_t alt_rx_phase;
    uint8_t mf_decimation;
    float bf_sample_rate;
    float sample_rate;
    float sidescan_sample_rate;
    float direction;
    float opening_angle;
    int32_t subarray_d;
    int32_t subarray_D;
    int32_t D_scale;
    int32_t aperture;
    int32_t auto_aperture;
    float focus;
    int32_t bf_mode;
    int32_t bf_test_a, bf_test_b, bf_test_c;
    uint8_t force_recalc;
    uint8_t force_bf_config;
    int32_t gain_ref_changed;
    uint8_t flip;
    uint8_t vexa_flip;
    uint8_t vexa_hw_flip;
    uint8_t geom_cor;
    float tx_direction;
    float tx_opening_angle;
    uint16_t tx_beam_number;
    float tx_focus;
    uint16_t tx_aperture;
    uint16_t tx_apz_mode;
    uint16_t tx_apz_amp;
    float sound_velocity;
    float sound_velocity_unfiltered;
    float sound_velocity_filter;
    float tp_sample_rate;
    float rx_trig_delay;
    float tx_delay;
    double ping_time;
    uint8_t svp_state;
    int8_t time_source;
    int32_t tp;
    uint32_t tp_samples;
    uint32_t tp_channels;
    uint32_t tp_sample_size;
    int16_t ch_sweep;
    float gate_tilt;
    float start_range, stop_range;
    float start_depth, stop_depth;
    float gate_min_time;
    float gate_max_time;
    float range_time;
    uint16_t max_samples;
    uint16_t beams;
    uint16_t v_decimation;
    uint16_t h_decimation;
    uint16_t sonar_mode;
    int16_t gate_mode;
    int32_t resample_mode;
    uint16_t sidescan_mode;
    float sidescan_split_dir;
    float sidescan_split_width;
    uint16_t sidescan_port_first, sidescan_port_last, sidescan_stbd_first, sidescan_stbd_last;
    int32_t snippet_offset;
    int32_t snippet_mode;
    int16_t snippet_predict;
    int32_t sidescan_max_samples;
    uint16_t vert_filter_len;
    float vert_filter_delay;
    int16_t vert_filter_adj0, vert_filter_adj1;
    uint16_t alt_mf;
    uint16_t sweep_type;
    uint16_t trigger_mode;
    uint32_t trigger_width;
    int16_t rs232_to_dsp;
    float trigger_delay;
    uint8_t vert_bw_ref, hor_bw_ref;
    int16_t vert_f_gain, hor_f_gain;
    uint16_t vert_bw, hor_bw;
    uint16_t dyn_compress;
    uint16_t amp_rel;
    uint16_t phase_err_threshold;
    uint16_t phase_offset;
    int16_t phase_hor_skew;
    uint16_t phase_vert_skew;
    uint16_t amp_hor_skew;
    uint16_t phase_gain, amp_gain, auto_factor;
    int16_t watchdog_reload;
    uint8_t bit_log_level;
    // Held for the program and echoed; the acquisition does not read them.
    float gate_opening_angle;
    float msb1[4];  // frequency kHz, bandwidth kHz, amplitude, sweep time us
    float msb2[4];
};

// Gain bookkeeping, addressed by word position by the packet builders (17 words, fixed order).
struct sonar_config_gain_t {
    float tx_gain;
    int32_t tx_gain_log2;
    float bf_gain_value;
    int32_t bf_gain_log2;
    int32_t bf_scale_offset;
    float bp_gain_value;
    int32_t bp_gain_log2;
    float mf_gain_value;
    int32_t mf_gain_log2;
    int32_t mf_scale_offset;
    float vf_gain_value;
    int32_t vf_gain_log2;
    int32_t vf_gain_comp;
    int32_t gain_ref_bf;
    int32_t gain_ref_bp;
    int32_t gain_ref_mf;
    int32_t gain_ref_vf;
};
static_assert(sizeof(sonar_config_gain_t) == 68, "gain record is 17 words");

extern sonar_config_t sonar_config_fpga;
extern sonar_config_t sonar_config_fpga_applied;
extern sonar_config_t sonar_config_fpga_stored[2];
extern sonar_config_gain_t sonar_config_gain;
extern uint8_t recalc_pending;

// Per-beam tables filled by the apply step.
extern float sonar_config_teta[512];
extern float sonar_config_teta_sub[128];
extern int16_t sonar_config_sin_teta[512];
extern int16_t sonar_config_cos_teta[512];
extern float sonar_config_teta_el[128];
extern float sonar_config_x_el[128];
extern float sonar_config_y_el[128];
extern float sonar_config_z_el[128];
extern uint8_t sonar_config_bad_elements[128];
extern uint8_t sonar_config_inverted_elements[128];
extern float sonar_config_teta_by_beam_corr_calib[512];
extern float sonar_config_teta_by_angle_corr_calib[256];
extern int sonar_config_teta_by_beam_corr_calib_valid;
extern int sonar_config_teta_by_angle_corr_calib_valid;
extern float sonar_config_teta_resampled[256];
extern int16_t sonar_config_resample_ch[256];
extern uint8_t sonar_config_resample_weight[256];

// A resampling table: for each output beam the lower of its two input beams and that beam's
// weight (of 256). The 256-beam equidistant table is the pair of arrays above.
constexpr int RESAMPLE_TABLE_MAX = 2048;
struct resample_table_t {
    int count;
    int16_t ch[RESAMPLE_TABLE_MAX];
    uint8_t weight[RESAMPLE_TABLE_MAX];
};
enum { RESAMPLE_ED_512, RESAMPLE_EA_1024, RESAMPLE_ED_1024, RESAMPLE_MIXED_1024, RESAMPLE_TABLES };
extern resample_table_t sonar_config_resample_tables[RESAMPLE_TABLES];

// The beam distribution a `set_resample` data type code stands for.
struct hor_distribution_t {
    int beams;    // 256, 512 or 1024
    int spacing;  // 0 equiangular, 1 equidistant, 2 mixed (equiangular within 50 degrees of the centre)
};
hor_distribution_t hor_distribution(int32_t code);
// The table that serves a distribution, or null for the native 512 and every-second 256 beams
// and for the 256 equidistant beams (their own arrays).
const resample_table_t* applied_resample_table(hor_distribution_t d);
extern int16_t sonar_config_aoi[512];
extern int16_t sonar_config_cos_aoi[512];
extern int16_t sonar_config_256_div_cos_aoi[512];
extern float sonar_config_gate_start_time[512];
extern float sonar_config_gate_stop_time[512];
extern uint8_t sonar_config_gate_valid[512];
extern uint16_t sonar_config_samples;
extern int32_t sonar_config_sidescan_max_samples;
extern float sonar_config_tx2rx_delay;

// Name tables of the record's coded fields.
extern const char* const sonar_mode_name[5];
extern const char* const gate_mode_name[3];
extern const char* const trigger_mode_name[6];
extern const char* const sweeptype_name[3];
extern const char* const alt_mf_name[4];
extern const char* const hor_resample_mode_name[12];
extern const char* const autogain_mode_name[3];
extern const char* const snippet_mode_name[2];
const char* sidescan_mode_name(int mode);
const char* fpgaregs_PPI_MUX_CTRL_REG_mode_name(int code);

void init_config();
// Writes every default of the record and the gain record into cfg, with the profile chosen by
// the head's part number (kestro identity).
void config_set_defaults(sonar_config_t* cfg);
// Brings every field of cfg inside its limits (the first step of every apply).
void limit_config(sonar_config_t* cfg);
void store_config(uint8_t slot);
void restore_config(uint8_t slot);
void run_pending_recalc_config();
// Applies the working record; caller <= 0 asks for a non-blocking attempt. Returns 0, or -1
// when a non-blocking attempt found an apply running.
int recalc_config(int caller);
// Count of the apply semaphore (1 idle, 0 while an apply runs).
int recalc_config_semaphore_value();
// Makes the next apply a first one again (fresh boot in tests).
void reset_recalc_state();

// Head model families used by the limits and defaults.
int config_is_vexa_variant();

// ---------------------------------------------------------------------------------------------
// Applied tables read by the packet builders without a lock (copied when the beamformer is
// applied), the outer-gate block mirror and the ping windows of a configuration change.
extern float applied_sonar_config_teta[512];
extern float applied_sonar_config_teta_sub[128];
extern float applied_sonar_config_teta_corr0[512];
extern float applied_sonar_config_teta_corr1[512];
extern int16_t applied_sonar_config_delay_corr[512];
extern float sonar_config_teta_corr_vexa[512][32];
extern float applied_vga_compensation_table[4096];
extern int16_t applied_sonar_config_resample_ch[256];
extern uint8_t applied_sonar_config_resample_weight[256];
extern resample_table_t applied_sonar_config_resample_tables[RESAMPLE_TABLES];
extern uint16_t fpga_mirror_peak_detection_params0[1024];
extern volatile uint32_t ping_number_stigma0;
extern volatile uint32_t ping_number_stigma1;
// Sample-delay tweak added to the receive delay read back for time stamps; the beamformer
// scaling tweaks, the phase-branch delay tweak and the beamformer-flip tweak.
extern float delay_kukkeri;
extern float BCFjenkekukkeri, BPMjenkekukkeri;
extern int phase_delay_kukkeri;
extern uint8_t flip_beamformer_kukkeri;
// Bit n set when step n of the last apply ran (for the tests of the apply).
extern uint64_t recalc_config_steps_run;
// Called after each step that ran (tests).
extern void (*recalc_config_step_hook)(int step);
// 1 when ping lies in the window of pings taken during the last configuration change.
int ping_number_stigmatized(uint32_t ping);

// Parameters of bottom detection and bathymetry output.
struct bath_params_t {
    int16_t bath_mode;
    int16_t bath_mode2;
    int16_t autogate_intensity, autogate_strength, autogate_diff, autogate_group, autogate_slack, autogate_time;
    int16_t quality_swath, quality_time;
    int16_t stat_group, stat_colin, stat_snr, stat_motion;
    int16_t md_mean, md_beam, md_sample, md_guard;
    int16_t dev_model, dev_min, dev_rel, dev_slope, dev_motion, dev_time, dev_sn_time;
};
extern bath_params_t bath_params;
void bath_params_set_defaults(bath_params_t* p);

// ---------------------------------------------------------------------------------------------
// Gates and timing of a ping.

float calc_accoustic_lead();
void calc_range_gates_time(float start_range, float stop_range, float c, float* start, float* stop, uint8_t* valid);
void calc_depth_gates_time(float start_depth, float stop_depth, float c, float* start, float* stop, uint8_t* valid);
void calc_range_depth_gates_time(float start_range, float stop_range, float start_depth, float stop_depth, float c,
                                 float* start, float* stop, uint8_t* valid);
// Smallest start and largest stop of the valid beams into gate_min_time / gate_max_time of cfg.
void calc_gate_limits(sonar_config_t* cfg, const float* start, const float* stop, const uint8_t* valid);
void set_bathy_gates_with_limit(const float* start, const float* stop, const uint8_t* valid, float t_min, float t_max);
float gateval2time(uint16_t n);
uint16_t time2gateval(float t);
// sample_cap bounds the samples per line (the vertical decimation rises to keep within it).
void calc_timing_from_gates(float t_first, float t_last, float fs, int max_samples, int h_decimation,
                            float* tx2rx_delay, uint16_t* v_decimation, uint16_t* samples, int32_t* sidescan_samples,
                            int sample_cap = 32768);
// Largest water-column image the program's decoder accepts (bytes of samples).
constexpr int32_t WC_IMAGE_MAX_BYTES = 1048576;
void calc_timing_from_gates_1d_data(float t_first, float t_last, float fs, int max_samples, float* tx2rx_delay,
                                    uint16_t* v_decimation, uint16_t* samples);
// Horizontal decimation for a number of beams (0, 1, 3 or 7 for 512, 256, 128 or 64).
uint16_t calc_h_decimation(uint16_t beams);
// Samples, decimations and receive delay of the working record (apply step 27).
void calc_samples_and_decimation(sonar_config_t* cfg);
void set_num_samples(uint16_t n);
void set_testpoint(int tp);
void set_decimation(uint16_t v, uint16_t h);
float set_tx2rx_delay(float delay, float tx_delay);
float set_charge_time(float t);
void set_tx_on();
void set_tx_off();
int tx_is_on();
float calc_rx_trig_delay(const uint16_t* regs);
float calc_rx_delay(const uint16_t* regs);
float calc_tx_delay(const uint16_t* regs);
float calc_tx2rx_delay(const uint16_t* regs);
float proc_delay(int tp);
// Ping rate of the working record (apply step 28); 0, or -1 when the transmitter kept its period.
int calc_pingrate(sonar_config_t* cfg);
float configure_pingrate(float range_time, float rate, int integer);
void run_adaptive_pingrate(float alpha, float bottom_time);
// Snippet/sidescan decimation of the snippet data device (apply step 29).
int calc_snippet_decimation(const sonar_config_t* cfg);
// Forgets the values last written (fresh boot in tests).
void reset_timing_state();

// ---------------------------------------------------------------------------------------------
// Beams, beamformers and filters. Delays are in 200 ns steps (5 MHz); all tables are static.

extern int16_t sonar_config_d_sub[128];
extern int16_t sonar_config_D_sub[128];
extern int16_t sonar_config_d_sub_mean;
extern int16_t sonar_config_2x_cel_sub[128];
extern float sonar_config_phase_steer[512];
extern float sonar_config_phase_steer_sub[128];
extern float sonar_config_max_mech_steer;
extern float sonar_config_teta_corr0[512];
extern float sonar_config_teta_corr1[512];
extern int16_t sonar_config_delay_corr[512];

extern int16_t rc_bf_apz[512][128];
extern int16_t rc_bf_delay[512][128];
struct beamformer_config_t {
    int16_t apz[512][128];
    int16_t delay[512][128];
    float gain;
};
extern beamformer_config_t rc_beamformer_config;
extern int16_t rc_BCF[128];
extern uint32_t rc_BPM[16];
extern uint16_t rc_weighted_sum_params[1024];
extern int16_t rc_bpfir[80];
extern int16_t rc_mfir[256];
extern uint8_t rc_vert_filter_params[40];
// Phase bottom-detection block: 128 beam correction factors, error threshold, phase offset,
// horizontal skew (262 bytes).
struct phase_bottom_params_t {
    int16_t bcf[128];
    uint16_t err_threshold;
    uint16_t phase_offset;
    uint16_t hor_skew;
};
static_assert(sizeof(phase_bottom_params_t) == 262, "phase bottom block is 262 bytes");
extern phase_bottom_params_t fpga_mirror_phase_bottom_detection_params;
extern uint32_t fpga_mirror_subarray_beamformer[16];

// Sensitivity scratch of the focused beamformer (element x beam), kept for inspection.
extern float bf_sens[512][128];

// Element geometry of the receive arc, from the calibration file when one is open (apply step 4).
void calc_element_geometry(sonar_config_t* cfg);
// Beam angles, their sine/cosine tables and the sub-beam angles (apply step 10).
void calc_beam_directions(const sonar_config_t* cfg);
// Resampling of n angles teta to count output angles (channel and weight per output angle).
void calc_resample_table(const float* teta, int n, const float* angles, int count, int16_t* ch, uint8_t* weight);
// The 256 resampled beam directions and their table.
void calc_resampled_beam_directions();
// Beam corrections from the calibration angle-to-angle curve (when valid).
void calc_calib_beam_corrections();
void calc_aoi_tables(const sonar_config_t* cfg);
void calc_subarrays(const sonar_config_t* cfg);
void calc_subarray_steering(const sonar_config_t* cfg);
void calc_beamformer(int aperture, float focus, float c, float elements_per_radian, int centring,
                     int16_t apz[512][128], int16_t delay[512][128]);
void calc_split_beamformer(const int16_t* d_sub, const int16_t* D_sub, float focus, float c, float radius,
                           int16_t apz[512][128], int16_t delay[512][128]);
void calc_test_beamformer(int type, int a, int b, int c, int16_t apz[512][128], int16_t delay[512][128]);
void calc_beamformer_config(int16_t apz[512][128], int16_t delay[512][128], int flip, beamformer_config_t* block);
void set_beamformer_config(const beamformer_config_t* block);
void calc_BCF(const sonar_config_t* cfg, float c, float bcf_tweak, int16_t* out);
void calc_BPM(const sonar_config_t* cfg, float c, float bpm_tweak, uint32_t* out);
void calc_BPM_identity(uint32_t* out);
void calc_corrections(float c, const float* teta_sub, const float* phase_steer_sub, float* corr0, float* corr1,
                      int16_t* delay_corr);
void calc_sonar_to_cp_corrections(const float* teta, const float* dirs, int n, const float* phase_steer,
                                  float out[512][32]);
void calc_approx_sonar_to_cp_corrections(const float* teta, const float* dirs, int n, const float* phase_steer,
                                         float out[512][32]);
void calc_approx_sonar_to_cp_corrections_old(const float* angles, const float* dirs, int n, float z,
                                             float out[512][32]);
void calc_weighted_sum_params(int mode, uint16_t phase, uint16_t amp, uint16_t* out);
void calc_weighted_sum_params_from_aoi(const int16_t* aoi, uint16_t phase, uint16_t amp, int factor, uint16_t* out);
void proto_calc_weighted_sum_params_from_aoi(const int16_t* aoi, uint16_t phase, uint16_t unused, int factor,
                                             uint16_t* out);
void calc_weighted_sum_params_from_intensity(const uint16_t* intensity, uint16_t phase, uint16_t amp, int shift,
                                             uint16_t* out);
void set_weighted_sum_params(const uint16_t* out);
void calc_bandpass_filter(float f0, float bw, int sweep_type, int16_t* taps);
void set_bandpass_filter(const int16_t* taps, float f);
void calc_match_filter(float f0, float bw, float len, int sweep_type, int alt_mf, float fs, int16_t* taps);
void calc_bp_match_filter(float f0, float bw, float fs, int16_t* taps);
void set_match_filter(const int16_t* taps, float f);
// Gain of a filter at frequency f for sample rate fs: sqrt of the tap energy at f = 0, else
// 4 |H(f)|.
double filter_gain(const int16_t* taps, int n, float f, double fs);
float calc_vert_filter_params(int len, uint8_t* out);
void set_vert_filter_params(const uint8_t* block);
float directionality_compensation(float angle);
void set_subarray_beamformer(const uint32_t* bpm);
void set_phase_bottom_params(const phase_bottom_params_t* block);

// ---------------------------------------------------------------------------------------------
// Transmit pulse, VGA curve, digital gains and their automatic control.

extern int8_t rc_tx_pulse[65536];
extern uint16_t stp_fpga_tx_pulse[8192];
extern int16_t rc_vga[8192];
extern uint16_t fpga_mirror_config_vga[8192];
extern int16_t applied_vga_compensation_table_i16[4096];
extern float vga_compensation_table[4096];
extern uint16_t fpga_mirror_bf_gain, fpga_mirror_mf_gain, fpga_mirror_vf_gain;

// Three-level pulse at 10 MHz; returns the bias (count of +1 minus count of -1 samples).
int16_t calc_tx_pulse(float f0, float bw, float amp, float len, float f_mod, int sweep_type, int8_t* out);
void set_tx_pulse(const int8_t* pulse);
// VGA words (8192 at 156250 Hz) and the compensation factors (4096 at the sample rate) of cfg.
void calc_vga(float gain, float ramp, int16_t* vga, float* comp);
void set_vga(const int16_t* vga, float delay);
void configure_gain(int bf, int mf, int vf);
void run_autogain(int mode);
// Forgets the automatic-gain state (fresh boot in tests).
void reset_autogain();
void set_bf_gain_comp(int scale);
void set_mf_gain_comp(int scale);
void set_vf_gain_comp();
void set_ad_filter(float f);
// Settling wait of the AD filter switch (80 ms; converters are stubs in this build).
extern uint32_t ad_filter_settle_us;
void adc_power_on();
void adc_power_off();
void reset_adboards();

// ---------------------------------------------------------------------------------------------
// Adaptive gates, snippet and sidescan windows and the bottom-detection parameter blocks.

extern uint16_t fpga_mirror_peak_detection_params1[1024];
extern uint16_t fpga_mirror_peak_detection_params2[1024];
extern uint16_t fpga_mirror_peak_detection_params3[1024];
extern int32_t ssgfm_filt_start[512];
extern int32_t ssgfm_filt_stop[512];
extern uint8_t ssgfm_t_filt;
extern uint16_t fpga_mirror_amplitude_bottom_detection_params[20];
extern uint16_t fpga_mirror_snippet_config[1024];
extern uint16_t fpga_mirror_config_sidescan[5];

// model: 512 pairs (sample number, width).
uint16_t set_sub_gates_from_model(const uint16_t* model, int quality, int shift);
uint16_t reset_sub_gates_filter();
void get_model_from_upper_gates(uint16_t* model);
void configure_bathy_snippet_config(int enable, int offset, float extra);
void adjust_model_for_snippets(uint16_t* model, int offset, float extra);
void zero_snippets();
void set_snippets_from_model(const uint16_t* model);
// The two sidescan halves of the working record from its split (apply step 22).
void calc_sidescan_params(sonar_config_t* cfg);
void set_sidescan(int mode, int port_first, int port_last, int stbd_first, int stbd_last);
int sidescan_mode_code(int sidescan_mode);
void configure_phase_bottom_params(uint16_t err_threshold, uint16_t offset, uint16_t hor_skew);
void configure_phase_branch_delay(int delay);
void configure_predictive_snippet(int ratio);
void configure_dyn_compress(int on);
void configure_amp_hor_skew(int pos);
void set_amplitude_bottom_params();
void set_peak_detection_params(const uint16_t* block, int n);
