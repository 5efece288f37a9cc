#pragma once
// Vexa transmitter boards of the head.

#include <cstdio>

int vexa_init();
// Programs the transmitter FPGA from an open image file; 0 on success.
int prog_vexa_from_file(FILE* fp);
// Writes the transmitter status report (at most size bytes).
void print_vexa_info(char* text, int size);
// Firmware text of board 0 (64 bytes plus a terminating zero).
void vexa_read_version(char* text65);
float vexa_get_input_voltage();
