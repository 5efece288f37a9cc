#pragma once
// Time sources of the head: the 120 MHz reference counter latched at transmit, PPS and on
// demand, turned into seconds since 1970 by an epoch estimated from the selected source;
// status codes, calendar conversions, the ZDA parser, and small parsing helpers.

#include <cstdint>

constexpr double TICK_SECONDS = 8.333333333e-9;
constexpr double HIGH_UNIT_SECONDS = 35.7913941333;
constexpr int NUM_TIME_SOURCES = 10;

extern const char* const time_source_name[NUM_TIME_SOURCES];
const char* get_time_source_name(int source);
const char* get_irigb_status_name(int status);

// OS time in seconds with microseconds. Tests may replace the clock.
double os_time();
void set_os_time_func(double (*fn)());
// Resets every estimator and flag (for tests and a fresh boot).
void reset_time_sources();

void update_epoch(const uint16_t* snapshot, int source);
double tx_fpgaregs_to_gm(const uint16_t* snapshot, int source);
double snap_irigbregs_to_gm(const uint16_t* snapshot, int source);
double get_epoch_from_irigb(const uint16_t* snapshot);
double get_epoch_from_os_clock(int update);
double get_epoch_from_os_clock_and_pps(int update);
double get_epoch_from_zda_and_pps(int update);

int time_status(const uint16_t* snapshot, int source);
int get_irigb_status(const uint16_t* snapshot);
int get_ntp_status();
int get_pps_status();
int get_zda_status();
void check_pps_sync();
void set_zda_correction(double zda_time);
double get_last_good_zda_ts();
double get_last_good_irigb_ts();
double get_drift(int source);

uint64_t get_snap(const uint16_t* snapshot, uint32_t* low, uint32_t* high);
void get_snap_time(uint32_t* out);

// Largest Unix time the clock takes (year 10000); times from 0 up to it are valid.
constexpr double MAX_CLOCK_TIME = 253402300800.0;
int valid_clock_time(double t);

double irigb_to_gm(int year, int doy, int hour, int minute, double second);
void gm_to_irigb(double time, int* year, int* doy, int* hour, int* minute, float* seconds);
double zda_to_gm(const char* text);
void snap_irigbregs_to_timestring(const uint16_t* snapshot, char* text, int size);

int atoi2(const char* text, int* value);
int valid_hostname(const char* text);
int ip_addr_from_string(const char* text, uint8_t* bytes);
uint32_t htofl(uint32_t x);
void itoa8(uint32_t value, char* text);
void acc_to_attitude(const int16_t* acc, float* pitch, float* roll);
void acc_to_roll(const int16_t* acc, float* roll);
