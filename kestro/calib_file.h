#pragma once
// Transducer calibration file of the head: a header (version, part number, serial numbers,
// free text, receive aperture) and the receive-array tables, once for the file or per frequency.

#include <cstdint>
#include <cstdio>

constexpr int CALIB_MAX_FREQS = 16;
extern float multifreq_list[CALIB_MAX_FREQS];
extern uint8_t multifreq_list_len;

// 0 without a valid header, 1 for a valid file without frequency sections, 2 with them.
int calib_file_mode();
// The entry of the frequency list closest to freq (Hz; a tie keeps the earlier), 0 when empty.
float get_closest_freq(float freq);
// Reads the header; the report (without a buffer nothing is reported) is cut to size bytes.
// On a valid header writes the four outputs and returns 0; else -1 and the outputs stay.
int read_info_from_calib_file(FILE* fp, char* info, int size, float freq, float* version, int16_t* D, int16_t* d,
                              int16_t* D_scale);
int read_rx_el_pos_from_calib_file(FILE* fp, float* x, float* y, float* z, float* angle, int count, int mirror,
                                   float freq);
int read_beam_angle_corr_from_calib_file(FILE* fp, float* table, int count, int mirror, float freq);
int read_angle_angle_corr_from_calib_file(FILE* fp, float* table, int count, int mirror, float freq);
int read_rx_el_mute_from_calib_file(FILE* fp, uint8_t* mute, uint8_t* invert, int count, float freq);
