#pragma once
// Vexa transmitter boards of the head.

#include <cstdint>
#include <cstdio>

int vexa_init();
// Programs the transmitter FPGA from an open image file; 0 on success.
int prog_vexa_from_file(FILE* fp);
// Writes the transmitter status report (at most size bytes); returns its length.
int print_vexa_info(char* text, int size);
// Firmware text of board 0 (64 bytes plus a terminating zero).
void vexa_read_version(char* text65);
float vexa_get_input_voltage();

// Trigger interval of the boards: period clamped to 0.01..1 s and kept in whole milliseconds.
void vexa_set_trigger_period(float seconds);
float vexa_get_trigger_period();
// One step of the supply regulator (once per ping).
void vexa_run_reg();
// Steering number and direction of a VEXA_STEER_SLOPE register value.
uint16_t vexa_slope_to_nr(uint16_t slope);
float vexa_slope_to_dir(uint16_t slope, float sound_velocity);
// Mean output voltage of the boards (V); NaN without boards.
float vexa_tx_voltage();
// Steering slope of the demonstration sweep for the next water-column image.
uint16_t vexa_demo_steer_slope();

// Steering and transmit tables; the set_ calls keep what they are given and send it to the boards.
extern uint8_t flip_vexa, flip_vexa_hw;
extern int vexa_is_on;
void vexa_set_flip(int flip);
void vexa_set_hw_flip(int flip);
// Directions of a sweep of count beams over opening around centre (rad).
void vexa_set_sweep(float opening, float centre, int count, float sound_speed);
const float* vexa_get_directions();
int vexa_direction_count();
int calc_vexa_pulse(float f0, float bw, float level, float len, float f_mod, int sweep_type, uint8_t* buffer);
int calc_vexa_focus(float range, float angle, float sound_speed, int16_t* delays);
int calc_vexa_apz(int type, int count, int amplitude, uint8_t* codes);
int set_vexa_pulse(const uint8_t* buffer);
int set_vexa_focus(const int16_t* delays);
int set_vexa_apz(const uint8_t* codes);
void vexa_on();
void vexa_off();
// Counts of the table sends (pulse and focus per call, apodisation per changed table).
extern int vexa_pulse_sets, vexa_focus_sets, vexa_apz_sets;
extern uint8_t rc_vexa_pulse[16384];
extern int16_t rc_vexa_delay[64];
extern uint8_t rc_vexa_apz[64];

// ---------------------------------------------------------------------------------------------
// Board control and the supply regulator.
constexpr int VEXA_REG_STEER_OFFSET = 0, VEXA_REG_STEER_SLOPE = 1, VEXA_REG_RATE = 2, VEXA_REG_PSU_RAMP = 3,
              VEXA_REG_PSU_CHARGE = 4, VEXA_REG_PULSE_SEL = 5, VEXA_REG_DEBUG = 6, VEXA_REG_VOUT_PRE = 11,
              VEXA_REG_VIN_PRE = 12, VEXA_REG_TEMP = 13, VEXA_REG_VOUT_POST = 14, VEXA_REG_VIN_POST = 15;
extern const char* const vexaregs_names[16];
// Number of boards by the part number's fourth option letter (0 without a transmitter).
int vexa_board_count();
// Number of transmit elements (32 with one board, else 64).
int vexa_element_count();
extern bool vexa_version_compatible;
extern bool vexa_apz_global_enable;
extern int32_t vexa_v_target[4];
extern uint16_t vexa_ramp_cycles[4], vexa_charge_cycles[4];
extern int vexa_trigger_interval, vexa_max_charge_cycles;
extern float vexa_idle_time;
extern int vexa_vreg_on, vexa_vreg_p_gain, vexa_vreg_i_gain, vexa_vreg_d_gain, vexa_mute_threshold;
extern int32_t vexa_reg_v_ff[4], vexa_reg_v_int[4], vexa_reg_v_sum[4];
extern uint8_t freeze_charge;
extern float vexa_plen;
extern int vexa_sqrt_plen;
extern float vexa_pitch, div_vexa_pitch, vexa_cap;
extern char vexa_version_string[64];

void vexa_set_charging(bool on);
void vexa_set_psu(int target, int ramp, int charge);
void vexa_set_regulator_param(int on, int p, int i, int d, float idle, float mute);
void vexa_set_mute_threshold(float volts);
void vexa_set_trigger_rate(float hz);
float vexa_get_trigger_rate();
void vexa_set_trigger_rate_for_board(uint16_t value, int board);
uint16_t vexa_get_trigger_rate_for_board(int board);
float vexa_tx_voltage_wrap();
float vexa_get_droop_energy(int board);
// Filtered readings of one board in 0.1 V.
int read_vexa_vin(int board);
int read_vexa_vin_pre(int board);
int read_vexa_vout(int board);
int read_vexa_vout_pre(int board);
// Forgets the reading histories (for a fresh start in tests).
void vexa_reset_readings();

// ---------------------------------------------------------------------------------------------
// Steering and sweeps.
int16_t vexa_dir_to_slope(float direction, float sound_speed);
void vexa_set_sinusoidal_sweep(float opening, float centre, int count, float sound_speed);
void vexa_set_random_sweep(float opening, float centre, int count, float sound_speed);
void vexa_set_dir_now(float direction, float sound_speed);
void vexa_set_steer(int16_t slope);
void vexa_set_offset_for_board(uint16_t value, int board);
void vexa_set_steer_for_board(uint16_t value, int board);
float vexa_nr_to_dir(int index);
int16_t vexa_get_demo_slopeval(int board);
int16_t vexa_table_slope(int index);
void shuffle_uint8(uint8_t* bytes, int length);

// ---------------------------------------------------------------------------------------------
// Transfers to the boards through the FPGA window.
constexpr uint32_t VEXA_PROG_CTRL = 0x1C00, VEXA_PROG_DATA = 0x1C01, VEXA_BUF_CTRL = 0x1C02, VEXA_BUF_DATA = 0x1C03,
                   VEXA_I2C_CMD = 0x1C07, VEXA_I2C_WR0 = 0x1C08, VEXA_I2C_WR1 = 0x1C09, VEXA_I2C_RD0 = 0x1C0C,
                   VEXA_I2C_RD1 = 0x1C0D, VEXA_RAW_ENABLE = 0x1CFE;
void enable_vexa_raw_i2c();
void disable_vexa_raw_i2c();
// 0 on success, -1 when the I2C master stays busy.
int write_raw_i2c_block(const uint8_t* bytes, int count, int address, int device);
int read_raw_i2c_block(uint8_t* bytes, int count, int address, int device);
int write_vexa_raw_i2c(const uint8_t* bytes, int count, int address, int board);
int read_vexa_raw_i2c(uint8_t* bytes, int count, int address, int board);
int write_config_block_to_vexa(const uint16_t* words, int count, int first, int last);
int prog_default_vexa();
int write_pulse_to_vexa(const uint16_t* words, int count, int flags);
int write_delay_to_vexa(const int16_t* values, int count);
int write_apz_to_vexa(const int8_t* codes, int count);

// ---------------------------------------------------------------------------------------------
// Pulse, focus, apodisation and the element masks.
extern int16_t set_apz[64], mod_apz[64], applied_apz[64];
extern uint32_t vexa_mute_mask[2], vexa_pol_mask[2];
extern const float vexa64_cheb30_table[64];
extern const int vexa_v_table[16];
int apz_function(float x);
void vexa_mute_element(int e);
void vexa_unmute_element(int e);
void vexa_neg_element(int e);
void vexa_pos_element(int e);
int vexa_sprint_mute_mask(char* text);
int vexa_sprint_pol_mask(char* text);
