#include "kestro/vexa.h"

#include <cmath>
#include <cstring>

#include "kestro/kestro.h"
#include "kestro/logging.h"

// Board control, regulation and programming are built on these entry points.
int vexa_init() {
    info("Initiating VEXA\n");
    return 0;
}

int prog_vexa_from_file(FILE* fp) { return fp ? -1 : -1; }

void print_vexa_info(char* text, int size) {
    if (!text || size <= 0) return;
    const bool boards = partno_opt4 == 'c' || partno_opt4 == 'd';
    snprintf(text, size_t(size), "%s", boards ? "" : "Unit does not have VEXA features enabled\n");
}

void vexa_read_version(char* text65) {
    if (!text65) return;
    memset(text65, 0, 65);
}

float vexa_get_input_voltage() { return 27.0f; }

namespace {
int vexa_interval_ms = 100;
}

void vexa_set_trigger_period(float seconds) {
    if (!(seconds >= 0.01f)) seconds = 0.01f;
    if (seconds > 1.0f) seconds = 1.0f;
    vexa_interval_ms = int(seconds * 1000.0f);
}

float vexa_get_trigger_period() { return float(vexa_interval_ms) / 1000.0f; }

// Regulation, steering tables and voltage read-back are built on these entry points.
void vexa_run_reg() {}
uint16_t vexa_slope_to_nr(uint16_t) { return 0; }
float vexa_slope_to_dir(uint16_t, float) { return 0.0f; }
float vexa_tx_voltage() {
    const bool boards = partno_opt4 == 'c' || partno_opt4 == 'd';
    return boards ? 0.0f : std::nanf("");
}
uint16_t vexa_demo_steer_slope() { return 0; }

uint8_t flip_vexa = 0, flip_vexa_hw = 0;
int vexa_is_on = 0;
int vexa_pulse_sets = 0, vexa_focus_sets = 0, vexa_apz_sets = 0;
uint8_t rc_vexa_pulse[16384];
int16_t rc_vexa_delay[64];
uint8_t rc_vexa_apz[64];

namespace {
float vexa_directions[32];
int vexa_ndirections = 1;
}  // namespace

void vexa_set_flip(int flip) { flip_vexa = uint8_t(flip ? 1 : 0); }
void vexa_set_hw_flip(int flip) { flip_vexa_hw = uint8_t(flip ? 1 : 0); }

void vexa_set_sweep(float opening, float centre, int count, float) {
    if (count < 1) count = 1;
    if (count > 32) count = 32;
    vexa_ndirections = count;
    for (int i = 0; i < count; ++i)
        vexa_directions[i] = count == 1 ? centre : centre - opening / 2 + opening * float(i) / float(count - 1);
    for (int i = count; i < 32; ++i) vexa_directions[i] = 0;
}

const float* vexa_get_directions() { return vexa_directions; }
int vexa_direction_count() { return vexa_ndirections; }

int calc_vexa_pulse(float, float, float, float, float, int, uint8_t* buffer) {
    if (buffer) memset(buffer, 0, sizeof(rc_vexa_pulse));
    return 0;
}
int calc_vexa_focus(float, float, float, int16_t* delays) {
    if (delays) memset(delays, 0, sizeof(rc_vexa_delay));
    return 0;
}
int calc_vexa_apz(int, int, int, uint8_t* codes) {
    if (codes) memset(codes, 0, sizeof(rc_vexa_apz));
    return 0;
}
int set_vexa_pulse(const uint8_t* buffer) {
    if (buffer && buffer != rc_vexa_pulse) memcpy(rc_vexa_pulse, buffer, sizeof(rc_vexa_pulse));
    ++vexa_pulse_sets;
    return 0;
}
int set_vexa_focus(const int16_t* delays) {
    if (delays && delays != rc_vexa_delay) memcpy(rc_vexa_delay, delays, sizeof(rc_vexa_delay));
    ++vexa_focus_sets;
    return 0;
}
int set_vexa_apz(const uint8_t* codes) {
    if (codes && codes != rc_vexa_apz) memcpy(rc_vexa_apz, codes, sizeof(rc_vexa_apz));
    ++vexa_apz_sets;
    return 0;
}
void vexa_on() { vexa_is_on = 1; }
void vexa_off() { vexa_is_on = 0; }
