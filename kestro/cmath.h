#pragma once
// Fixed-point and small numeric helpers of the head: integer roots and logarithms, reciprocal
// tables, angle functions, selection and median, a byte-wise CRC-32 and a CRC-16 of text.

#include <cstdint>

extern uint8_t reproc_256_lut[256];
extern uint32_t crc32_table[256];
extern uint32_t int16max_div_by[256];

void init_cmath();
void gen_crc32_table();

uint8_t lut_256_div_x(uint32_t x);
uint32_t ceil_log2(uint32_t x);
uint32_t upper_power_of_two(uint32_t x);
uint32_t int_sqrt32(uint32_t x);
uint16_t int_sqrt16(uint16_t x);
int16_t fatan2(int16_t y, int16_t x);

float Q_sqrt(float x);
float Q_rsqrt(float x);
float Q_sin(float x);
float Q_cos(float x);
float Q_tan(float x);
float Q_rsin(float x);
float Q_rcos(float x);
float Q_rtan(float x);
float triangle(float x);
float triangle2(float x);
float kestro_log2f(float x);  // log2f of the head's maths module (the C library owns the name)

float quickselect(float* values, int n, int k);
float median(const float* values, int n);

uint32_t get_crc32(const void* data, uint32_t length, uint32_t crc);
uint32_t str_crc(const char* text);
