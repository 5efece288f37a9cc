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
