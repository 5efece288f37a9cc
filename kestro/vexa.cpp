#include "kestro/vexa.h"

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
