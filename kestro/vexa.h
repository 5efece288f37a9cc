#pragma once
// Vexa transmitter boards of the head.

#include <cstdint>
#include <cstdio>

int vexa_init();
// Programs the transmitter FPGA from an open image file; 0 on success.
int prog_vexa_from_file(FILE* fp);
// Writes the transmitter status report (at most size bytes).
void print_vexa_info(char* text, int size);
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

// Steering and transmit tables. The boards' own transfers are not modelled yet: these keep what
// they are given, so that the configuration engine and the tests can read it back.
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
// Counts of the table transfers (for the tests of the configuration engine).
extern int vexa_pulse_sets, vexa_focus_sets, vexa_apz_sets;
extern uint8_t rc_vexa_pulse[16384];
extern int16_t rc_vexa_delay[64];
extern uint8_t rc_vexa_apz[64];
