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
