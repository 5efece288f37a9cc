/*
 * Parses the text calibration file in two stages that share static state.
 * read_info_from_calib_file takes the header and also fills the frequency list and the validity
 * flag behind calib_file_mode. Each table reader then runs scan_tables on the same FILE from its
 * start, and a callback stores the value lines. The readers choose their frequency section through
 * the list, so the header has to be read first; with an empty list they take tables wherever they
 * stand. Line buffer, list and flag exist once, so one file is parsed at a time.
 */
#include "kestro/calib_file.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "kestro/logging.h"

float multifreq_list[CALIB_MAX_FREQS];
uint8_t multifreq_list_len = 0;

namespace {
// Holds the line next_line returned last. The pointer handed out points into it and is valid only
// until the next call.
char linebuffer[1024];
// Result of the last header read that got an open file; a call with a null file leaves it and the
// frequency list as they were.
bool valid_file = false;

// Prefix match only, so whatever follows a tag on its line is ignored. A value must stand on a
// line of its own below the tag.
bool starts(const char* line, const char* tag) { return strncmp(line, tag, strlen(tag)) == 0; }

// Next line without its leading white space; blank and comment lines are skipped.
const char* next_line(FILE* fp) {
    while (fgets(linebuffer, sizeof(linebuffer), fp)) {
        const char* p = linebuffer;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p == 0 || *p == '#') continue;
        return p;
    }
    return nullptr;
}

// Appends to the report, cut to the room left (one byte kept for the terminator).
struct Report {
    char* buf;
    int size;
    int used = 0;
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!buf || size <= 0 || used >= size - 1) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(buf + used, size_t(size - used), fmt, ap);
        va_end(ap);
        // vsnprintf returns the length the full text would have had, so the sum is capped. With
        // size 10 and used 4, a 20-character text stores 5 characters and used becomes 9, after
        // which add does nothing.
        if (n > 0) used = std::min(size - 1, used + n);
    }
};

// The frequency (Hz) whose section the table readers enter, or 0 to take sections anywhere.
double target_freq(float freq) {
    if (freq == 0 || multifreq_list_len == 0) return 0;
    // Gives the list entry, not the requested value, because scan_tables looks for an exact match
    // with a section tag. A request for 390000 with entries 200000 and 400000 selects 400000.
    return get_closest_freq(freq);
}

// The declared kHz value is read in single precision and scaled in double, so a fraction without
// an exact binary form never equals its (single-precision) list entry.
double section_freq(const char* line) { return double(strtof(line + strlen("<calib_freq_"), nullptr)) * 1000.0; }

// Line scan shared by the table readers: calls value(line, gate_open) for each value line of the
// given table sections (tag index), inside the selected frequency section when there is one.
// Returns whether a version value was seen; sections counts the value lines per table.
template <typename F>
bool scan_tables(FILE* fp, float freq, const char* const* open, const char* const* close, int ntags,
                 const char* const* dbg, F value) {
    rewind(fp);
    const double target = target_freq(freq);
    enum { OUT, VERSION, FREQ, TABLE } state = OUT;
    int table = -1;
    bool in_freq = false;  // inside the selected frequency section (when there is one)
    // Stays 0 until a version value was read, which keeps the gate shut for tables standing above
    // the version block.
    double version = 0;
    bool version_seen = false;
    const char* l;
    while ((l = next_line(fp))) {
        switch (state) {
            case VERSION:
                if (starts(l, "</version>")) {
                    state = in_freq ? FREQ : OUT;
                } else {
                    char* end = nullptr;
                    const double v = strtod(l, &end);
                    if (end != l) {
                        version = v;
                        version_seen = true;
                    }
                }
                break;
            case TABLE:
                if (starts(l, close[table])) {
                    state = in_freq ? FREQ : OUT;
                } else {
                    // Lines are passed on even when the version is below 1.0 or not below 3.0. The
                    // callbacks then store nothing, but the readers that count lines still count
                    // them and can return 0 with their arrays untouched.
                    value(table, l, version >= 1.0 && version < 3.0);
                }
                break;
            case OUT:
            case FREQ:
                if (starts(l, "<version>")) {
                    state = VERSION;
                } else if (starts(l, "<calib_freq_")) {
                    if (target != 0 && section_freq(l) == target) {
                        in_freq = true;
                        state = FREQ;
                    }
                } else if (starts(l, "</calib_freq_")) {
                    in_freq = false;
                    state = OUT;
                } else if (target == 0 || in_freq) {
                    // The position of the tag becomes the table index given to the callback, so
                    // open, close and dbg need the same order and ntags entries each.
                    for (int t = 0; t < ntags; ++t)
                        if (starts(l, open[t])) {
                            if (in_freq) debug(dbg[t], target);
                            table = t;
                            state = TABLE;
                            break;
                        }
                }
                break;
        }
    }
    return version_seen;
}
}  // namespace

int calib_file_mode() {
    if (!valid_file) return 0;
    return multifreq_list_len ? 2 : 1;
}

float get_closest_freq(float freq) {
    if (multifreq_list_len == 0) return 0;
    int best = 0;
    for (int i = 1; i < multifreq_list_len; ++i)
        if (std::fabs(double(multifreq_list[i]) - freq) < std::fabs(double(multifreq_list[best]) - freq)) best = i;
    return multifreq_list[best];
}

int read_info_from_calib_file(FILE* fp, char* info, int size, float freq, float* version_out, int16_t* D_out,
                              int16_t* d_out, int16_t* Ds_out) {
    // Terminated before the first return, so the caller holds an empty report even without a file.
    if (info && size > 0) info[0] = 0;
    if (!fp) return -1;
    rewind(fp);
    Report rep{info, size};
    static const char* const tags[6] = {"<version>", "<partno>", "<sonar_serial>", "<rx_serial>", "<info>",
                                        "<calib_rx_aperture>"};
    static const char* const ends[6] = {"</version>", "</partno>", "</sonar_serial>", "</rx_serial>", "</info>",
                                        "</calib_rx_aperture>"};
    float version = 0;
    int16_t D = -1, d = -1, Ds = 0;
    int pn = 0, rev = 1, sonar_sn = 0, rx_sn = 0;
    char letter = 'a';
    bool version_seen = false, partno_ok = false, serial_seen = false;
    int nfreq = 0;
    int section = -1;
    const char* l;
    while ((l = next_line(fp))) {
        // Outside a section only opening tags matter. Value lines of the calibration tables match
        // none and are passed over, while the frequency tags are collected for the list.
        if (section < 0) {
            for (int t = 0; t < 6; ++t)
                if (starts(l, tags[t])) {
                    section = t;
                    break;
                }
            if (section < 0 && starts(l, "<calib_freq_")) {
                // More than 16 sections: the list keeps the first 16.
                if (nfreq < CALIB_MAX_FREQS) multifreq_list[nfreq++] = float(section_freq(l));
            }
            continue;
        }
        if (starts(l, ends[section])) {
            section = -1;
            continue;
        }
        switch (section) {
            case 0: {
                char* end = nullptr;
                const double v = strtod(l, &end);
                if (end == l) break;  // unparsable value lines are ignored
                version = float(v);
                version_seen = true;
                rep.add("Calib version %4.2f\n", double(version));
                break;
            }
            case 1: {
                // Parsed without its line end, so that "%d-%d%c" does not take the line break.
                char v[64];
                snprintf(v, sizeof v, "%s", l);
                v[strcspn(v, "\r\n")] = 0;
                l = v;
                int a = 0, b = 1;
                char c = 'a';
                // The longest forms are tried first, because a shorter pattern also matches the
                // start of a longer text. 100-2-c and 100-2c both give 100, 2 and c; 100-2 gives
                // letter a, and 100 alone gives rev 1 and letter a.
                if (sscanf(l, "%d-%d-%c", &a, &b, &c) == 3 || sscanf(l, "%d-%d%c", &a, &b, &c) == 3) {
                } else if (sscanf(l, "%d-%d", &a, &b) == 2) {
                    c = 'a';
                } else if (sscanf(l, "%d", &a) == 1) {
                    b = 1;
                    c = 'a';
                } else {
                    // The last line decides: an unreadable one withdraws an earlier good part
                    // number.
                    partno_ok = false;
                    break;
                }
                pn = a;
                rev = b;
                letter = c;
                partno_ok = true;
                rep.add("Calib sonar partno %d-%d\n", pn, rev);
                break;
            }
            case 2:
                if (sscanf(l, "%d", &sonar_sn) == 1) {
                    serial_seen = true;
                    rep.add("Calib sonar serial %d\n", sonar_sn);
                }
                break;
            case 3:
                if (sscanf(l, "%d", &rx_sn) == 1) rep.add("Calib rx serial %d\n", rx_sn);
                break;
            // Passed as an argument, not as the format, so a percent sign in the free text is
            // copied literally. The text brings its own line break.
            case 4: rep.add("%s", l); break;
            case 5: {
                int a = 0, b = 0, c = 0;
                if (sscanf(l, "%d,%d,%d", &a, &b, &c) == 3) {
                    D = int16_t(a);
                    d = int16_t(b);
                    Ds = int16_t(c);
                    rep.add("Calib aperture specified %d / %d %s\n", D, d, Ds > 0 ? "progressive" : "");
                }
                break;
            }
            default: break;
        }
    }
    // Set before the report is completed because get_closest_freq below reads this length. It is
    // set even when the header turns out invalid; calib_file_mode still gives 0 then.
    multifreq_list_len = uint8_t(nfreq);
    rep.add("Calib file version: %2.2f\nSonar: pn:%d-%d%c sn:%d\nRx: sn:%d\n", double(version), pn, rev, letter,
            sonar_sn, rx_sn);
    if (nfreq) {
        rep.add("Multifreq: ");
        for (int i = 0; i < nfreq; ++i) rep.add("%1.1fkHz, ", multifreq_list[i] / 1000.0);
        rep.add("\nUsing calib for freq = %1.1fkHz\n", get_closest_freq(freq) / 1000.0);
    }
    valid_file = version_seen && partno_ok && serial_seen;
    if (!valid_file) return -1;
    if (version_out) *version_out = version;
    if (D_out) *D_out = D;
    if (d_out) *d_out = d;
    if (Ds_out) *Ds_out = Ds;
    return 0;
}

int read_rx_el_pos_from_calib_file(FILE* fp, float* x, float* y, float* z, float* angle, int count, int mirror,
                                   float freq) {
    if (!fp) return -1;
    static const char* const open[] = {"<rx_el_pos>"};
    static const char* const close[] = {"</rx_el_pos>"};
    static const char* const dbg[] = {"Calib file: el-pos-calib for freq=%f\n"};
    int lines = 0;
    const bool ver = scan_tables(fp, freq, open, close, 1, dbg, [&](int, const char* l, bool gate) {
        ++lines;
        int i = 0;
        float vx = 0, vy = 0, vz = 0;
        if (!gate || sscanf(l, "%d,%f,%f,%f", &i, &vx, &vy, &vz) != 4 || i < 0 || i >= count) return;
        if (mirror) {
            // Mirroring reverses the element order and flips x. With count 4, element 0 at x =
            // 0.03 goes to slot 3 as -0.03, and its angle from the z axis changes sign too.
            // Elements the file does not list keep the caller's values.
            const int j = count - 1 - i;
            x[j] = -vx;
            y[j] = vy;
            z[j] = vz;
            angle[j] = float(std::atan2(-double(vx), double(vz)));
        } else {
            x[i] = vx;
            y[i] = vy;
            z[i] = vz;
            angle[i] = float(std::atan2(double(vx), double(vz)));
        }
    });
    return ver && lines > 0 ? 0 : -1;
}

int read_beam_angle_corr_from_calib_file(FILE* fp, float* table, int count, int mirror, float freq) {
    if (!fp) return -1;
    static const char* const open[] = {"<beam_angle_corr>"};
    static const char* const close[] = {"</beam_angle_corr>"};
    static const char* const dbg[] = {"Calib file: ba-calib for freq=%f\n"};
    int lines = 0;
    const bool ver = scan_tables(fp, freq, open, close, 1, dbg, [&](int, const char* l, bool gate) {
        ++lines;
        int i = 0;
        float v = 0;
        if (!gate || sscanf(l, "%d,%f", &i, &v) != 2 || i < 0 || i >= count) return;
        // Index and sign both flip. With count 128, a value of 0.01 for entry 0 becomes -0.01 in
        // slot 127.
        if (mirror)
            table[count - 1 - i] = -v;
        else
            table[i] = v;
    });
    return ver && lines > 0 ? 0 : -1;
}

int read_angle_angle_corr_from_calib_file(FILE* fp, float* table, int count, int mirror, float freq) {
    // Two output points are the minimum, since the angle formula below divides by 2 * count - 2.
    if (!fp || count < 2) return -1;
    static const char* const open[] = {"<angle_angle_corr>"};
    static const char* const close[] = {"</angle_angle_corr>"};
    static const char* const dbg[] = {"Calib file: aa-calib for freq=%f\n"};
    // Static, so that the comparison lambda of the sort can use a without a capture.
    static float a[256], c[256];
    int n = 0;
    // The version result is not needed here: without a version the gate stays shut, n remains 0
    // and the call fails.
    scan_tables(fp, freq, open, close, 1, dbg, [&](int, const char* l, bool gate) {
        float va = 0, vc = 0;
        if (!gate || n >= 256 || sscanf(l, "%f,%f", &va, &vc) != 2) return;
        a[n] = mirror ? -va : va;
        c[n] = mirror ? -vc : vc;
        ++n;
    });
    if (n == 0) return -1;
    int idx[256];
    for (int i = 0; i < n; ++i) idx[i] = i;
    // The interpolation needs rising angles, and neither the file order nor the mirrored order
    // guarantees them. Equal angles keep their file order.
    std::stable_sort(idx, idx + n, [](int p, int q) { return a[p] < a[q]; });
    float sa[256], sc[256];
    for (int i = 0; i < n; ++i) {
        sa[i] = a[idx[i]];
        sc[i] = c[idx[i]];
    }
    for (int k = 0; k < count; ++k) {
        // Spreads the outputs evenly from -pi/2 to pi/2. With count 5 the factors 2k + 1 - count
        // are -4, -2, 0, 2 and 4, over 8, so the step is pi/4. Angles beyond the listed ones take
        // the nearest end value.
        const double ang = (2.0 * k + 1 - count) * M_PI / (2.0 * count - 2);
        if (ang <= sa[0]) {
            table[k] = sc[0];
        } else if (ang > sa[n - 1]) {
            table[k] = sc[n - 1];
        } else {
            // Here ang lies above sa[0] and at or below sa[n - 1], so the search ends inside the
            // array, and sa[j] > sa[j - 1] keeps the divisor positive. Between (0, 0) and (1,
            // 0.2), ang 0.25 gives 0.05.
            int j = 1;
            while (sa[j] < ang) ++j;
            table[k] = float(((ang - sa[j - 1]) * sc[j] + (sa[j] - ang) * sc[j - 1]) / (double(sa[j]) - sa[j - 1]));
        }
    }
    return 0;
}

int read_rx_el_mute_from_calib_file(FILE* fp, uint8_t* mute, uint8_t* invert, int count, float freq) {
    if (!fp) return -1;
    static const char* const open[] = {"<rx_el_mute>", "<rx_el_invert>"};
    static const char* const close[] = {"</rx_el_mute>", "</rx_el_invert>"};
    static const char* const dbg[] = {"Calib file: el-mute for freq=%f\n", "Calib file: el-invert for freq=%f\n"};
    int lines = 0;
    // One pass serves both tables, and lines in either are enough for success. Entries are only
    // set to 1, so flags already in the arrays remain.
    const bool ver = scan_tables(fp, freq, open, close, 2, dbg, [&](int t, const char* l, bool gate) {
        ++lines;
        int i = 0;
        if (!gate || sscanf(l, "%d", &i) != 1 || i < 0 || i >= count) return;
        (t == 0 ? mute : invert)[i] = 1;
    });
    return ver && lines > 0 ? 0 : -1;
}
