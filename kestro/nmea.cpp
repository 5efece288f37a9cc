// The NMEA sentences the head takes: ZDA (time) and the sound-velocity probe's "PVPTU,SV".

#include <cstdlib>
#include <cstring>

#include "kestro/convenience.h"
#include "kestro/kestro_threads.h"

void nmea_interface(const char* text) {
    if (!text) return;
    const char* dollar = strchr(text, '$');
    if (!dollar) return;
    const char* s = dollar + 1;
    const size_t n = strnlen(s, 64);
    if (n >= 5 && strncmp(s + 2, "ZDA", 3) == 0) {
        // A refused sentence (negative time) leaves the correction as it is.
        const double t = zda_to_gm(dollar);
        if (t >= 0.0) set_zda_correction(t);
        return;
    }
    if (n > 27 && strncmp(s, "PVPTU,SV", 8) == 0) {
        char field[9];
        memcpy(field, dollar + 20, 8);
        field[8] = 0;
        char* end = nullptr;
        const double v = strtod(field, &end);
        if (end != field && v > 1300.0 && v < 2100.0) {
            snd_velocity = float(v);
            snd_velocity_auto = 0;
        }
    }
}
