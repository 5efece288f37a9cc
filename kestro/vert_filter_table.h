#pragma once
// Vertical (along-sample) filter rows of the head, one per filter length 0..254.

#include <cstdint>

constexpr int VERT_FILTER_ROWS = 255;
// Group delay in samples of each row.
extern float vert_filter_delay_table[VERT_FILTER_ROWS];
// Nine signed 32-bit coefficient words, then two 16-bit delay words (40 bytes a row).
extern uint8_t vert_filter_param_table[VERT_FILTER_ROWS][40];
