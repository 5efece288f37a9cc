/*
 * Makes up data for three sonar streams. Bathymetry keeps depth, intensity and strength per beam
 * between pings, lets them wander and lays banner text over them while a ping is written; sidescan
 * scrolls lines from a text file or the built-in text; snippets are a fixed ramp. The state is
 * file-wide, and reset_demo_data puts it back to the first-call condition.
 */
#include "kestro/demo_data.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kestro/bitmaptext.h"
#include "kestro/sonar_config.h"

namespace {
// Bathymetry state.
float depth_p[512], intensity_p[512], strength_p[512];
uint32_t run_counter = 0;
uint8_t col_buf[3][128];

// Sidescan state.
bool ss_first = true;
FILE* ss_file = nullptr;
char ss_line[256] = "";
uint8_t ss_row[32768];
float ss_position = 0.0f;
size_t demo_text_pos = 0;

const char kDemoText[] = "Kavden ZELK\n Sidescan demo data\n\n \n \n ";
const char kDefaultLine[] = "    KAVDEN    ";
const char* const kBanner[3] = {"    KAVDEN    ", " INTENSITY DATA ", " DETECTION STRENGTH "};

float unit_rand() { return float(double(rand()) / 2147483648.0); }

// Works in place on a ring: each beam moves 30 percent towards its next neighbour, then 30 percent
// towards the previous one, which from beam 1 on has already been smoothed in this pass. A beam at
// 10 beside a 20 first becomes 13.
void smooth(float* p) {
    for (int b = 0; b < 512; ++b) {
        p[b] += 0.3f * (p[(b + 1) % 512] - p[b]);
        p[b] += 0.3f * (p[(b + 511) % 512] - p[b]);
    }
}

void put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
}  // namespace

void reset_demo_data() {
    run_counter = 0;
    ss_first = true;
    if (ss_file) fclose(ss_file);
    ss_file = nullptr;
    ss_line[0] = 0;
    ss_position = 0.0f;
    demo_text_pos = 0;
}

void fetch_demo_bath_data(uint16_t* det) {
    if (!det) return;
    // A positive delay makes D negative, so subtracting it below adds the delay in samples: 1 ms
    // gives -78 here and 78 samples more there.
    const double D = std::trunc(-(double(calc_tx_delay(nullptr)) + proc_delay(17)) * 78125.0);
    if (run_counter == 0) {
        for (int b = 0; b < 512; ++b) {
            depth_p[b] = 10.0f;
            intensity_p[b] = 100.0f;
            strength_p[b] = 200.0f;
        }
    } else {
        smooth(depth_p);
        smooth(intensity_p);
        smooth(strength_p);
        for (int b = 0; b < 512; ++b) {
            depth_p[b] += 0.05f - 0.1f * unit_rand();
            intensity_p[b] += 0.5f - unit_rand();
            strength_p[b] += 1.0f - 2.0f * unit_rand();
        }
    }
    const float x = float(run_counter) * 0.01f;
    for (int i = 0; i < 3; ++i) get_col_from_string(kBanner[i], col_buf[i], 128, x);
    for (int i = 0; i < 128; ++i) {
        // The banner covers beams 4 to 131 and is taken off again after the output is written;
        // left in, it would pile up and be smeared by smooth on the next ping.
        if (col_buf[0][i]) depth_p[4 + i] += 2.5f;
        if (col_buf[1][i]) intensity_p[4 + i] += 25.0f;
        if (col_buf[2][i]) strength_p[4 + i] += 50.0f;
    }
    const sonar_config_t& c = sonar_config_fpga;
    const float sv = sonar_config_fpga_applied.sound_velocity > 0 ? sonar_config_fpga_applied.sound_velocity : 1500.0f;
    const double lim = 1.4922565104551517;
    uint16_t* amp = det + 1024;
    for (int k = 0; k < 512; ++k) {
        double a = (double(c.direction) - c.opening_angle / 2.0) + c.opening_angle * (2.0 * k + 1.0) / 1024.0;
        // Holding the angle within about 85.5 degrees keeps the cosine below from reaching zero.
        if (a > lim) a = lim;
        if (a < -lim) a = -lim;
        // Two-way slant range in samples: 10 m straight down at 1500 m/s gives 1041 before the
        // delay.
        const double s = std::trunc(double(depth_p[k]) * 2.0 * 78125.0 / (std::cos(a) * sv) - D);
        // Clamped before the cast, because converting an out-of-range floating value to uint16_t
        // is undefined.
        det[2 * k] = uint16_t(s < 0 ? 0 : (s > 65535 ? 65535 : s));
        const float st = std::trunc(strength_p[k]), am = std::trunc(intensity_p[k]);
        det[2 * k + 1] = uint16_t(st < 0 ? 0 : (st > 65535 ? 65535 : st));
        amp[k] = uint16_t(am < 0 ? 0 : (am > 65535 ? 65535 : am));
    }
    for (int i = 0; i < 128; ++i) {
        if (col_buf[0][i]) depth_p[4 + i] -= 2.5f;
        if (col_buf[1][i]) intensity_p[4 + i] -= 25.0f;
        if (col_buf[2][i]) strength_p[4 + i] -= 50.0f;
    }
    ++run_counter;
}

int readline(FILE* f, char* buf, int length) {
    if (!buf || length <= 0) return 0;
    int n = 0;
    bool rewound = false;
    // A line too long for the buffer is cut, and its rest comes back on the next call. An empty
    // file ends after one rewind, with an empty line.
    while (n < length - 1) {
        const int ch = f ? fgetc(f) : EOF;
        if (ch == EOF) {
            if (!f) break;
            rewind(f);
            // The end of a file whose last line ended with a break: the next line is the first
            // one again, not an empty line that the file does not hold.
            if (n == 0 && !rewound) {
                rewound = true;
                continue;
            }
            break;
        }
        if (ch == '\n') break;
        buf[n++] = char(ch);
    }
    buf[n] = 0;
    return n == length - 1 ? length : n + 1;
}

int readline_demo(char* buf, int length) {
    if (!buf || length <= 0) return 0;
    const size_t total = sizeof(kDemoText) - 1;
    int n = 0, used = 0;
    while (n < length - 1) {
        if (demo_text_pos >= total) {
            demo_text_pos = 0;
            break;
        }
        const char ch = kDemoText[demo_text_pos++];
        ++used;
        if (ch == '\n') break;
        buf[n++] = ch;
    }
    buf[n] = 0;
    return used;
}

void fetch_demo_sidescan_data(uint8_t* record) {
    if (!record) return;
    if (ss_first) {
        ss_first = false;
        ss_file = fopen("sidescan_demotext.txt", "r");
        if (ss_file)
            printf("Sidescan demotext from sidescan_demotext.txt");
        else
            snprintf(ss_line, sizeof(ss_line), "%s", kDefaultLine);
    }
    if (ss_position == 0.0f) {
        if (ss_file)
            readline(ss_file, ss_line, 256);
        else
            readline_demo(ss_line, 256);
    }
    get_row_from_string(ss_line, 32, ss_row, 32768, 1.0f - ss_position, 0);
    uint8_t* s = record + 92;
    for (int i = 0; i < 16384; ++i) {
        // Both sides run outwards from the centre of the row, so sample 0 takes the same pixel for
        // both.
        put16(s + 8 * size_t(i), uint16_t(ss_row[16384 + i] * 1000));
        put16(s + 8 * size_t(i) + 4, uint16_t(ss_row[16384 - i] * 1000));
    }
    ss_position += 0.025f;
    // Forty steps of 0.025 make one line. The tolerance absorbs float rounding, and the exact 0 is
    // what makes the next call read a new line.
    if (ss_position >= 1.0f - 1e-6f) ss_position = 0.0f;
}

void fetch_demo_snippet_data(uint8_t* record) {
    if (!record) return;
    uint8_t* s = record + 1116;
    // The largest value, 127 * 511 = 64897, still fits 16 bits.
    for (int k = 0; k < 512; ++k)
        for (int j = 0; j < 128; ++j) put16(s + 2 * (size_t(k) * 128 + j), uint16_t(j * k));
}
