#pragma once
// Integer signal processing of the bottom detections: smoothing, angle-of-incidence estimate,
// the piecewise-linear seafloor model, its deviation filter over time, and small fits.

#include <cstdint>

// Zero-phase exponential smoothing of n values with time constant 2^k; returns the forward
// accumulator.
uint32_t qfilt_u16(const uint16_t* in, uint16_t* out, int n, int k);
// The same on the first word of n 4-byte entries, both halves primed from the end means
// (n at least 16; shorter inputs leave out untouched and return 0).
uint32_t qfilt_u16_2(const uint16_t* in, uint16_t* out, int n, int k);
// Angle-of-incidence estimate per beam from smoothed sample numbers (step in radians per beam).
void aoi_estimator(const uint16_t* in, int16_t* out, int n, int span, float step, int offset);
int16_t coarse_arctan(int16_t x);

// detections: 512 (sample, strength) pairs then 512 amplitudes at byte 2048. out: 512 (model,
// deviation) pairs. Zeroes the sample number of every beam that is not good; returns the count
// of good beams.
int seafloor_model_3(uint16_t* detections, uint16_t* out, int leap_tolerance, int min_run, int min_amplitude,
                     int min_strength);
void seafloor_points_deviation_filter(uint16_t* out, int deviation_weight, int base, int depth_weight,
                                      int slope_weight, int change_weight, int dev_exponent, int model_exponent);
void seafloor_points_deviation_filter_expand();

uint16_t calc_max_bathy_sample_number(const uint16_t* detections);
void val_to_seafloor(const int16_t* values, uint16_t* out, int offset);
void put_u16(const uint16_t* src, uint16_t* dst, int count, int src_step, int dst_step);

// Least-squares line through n points (slope in 1/64 units); returns the intercept.
int32_t lin_fit(const int32_t* x, const int32_t* y, int n, int32_t* slope, int32_t* intercept);
void quad_fit(const int32_t* x, const int32_t* y, int n, int32_t* c0, int32_t* c1, int32_t* c2, int32_t* xmean);
float roll_est(const uint16_t* detections);
float calc_nadir_depth(const uint8_t* bathy_packet);
void signal_stats_tp7(const int16_t* rows, int count, float* out);
void smoothing_filter(uint16_t* entries, int kind);
uint32_t ceil_log2_abs(int32_t a);
