/*
 * Stands in for the image port with a cellular automaton. The setters write the mapped registers
 * and mirror line count, mux and frame control in globals; fetch_next_image_from_ppi takes the
 * grid size from those globals, advances the pattern one step and copies it out. The remaining
 * functions turn a tp number and decimations into line length, sample rate and sample size, which
 * update_tp_dataformat combines into the record.
 */
#include "kestro/ppi_data.h"

#include <cstdlib>
#include <cstring>
#include <random>

#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"

uint16_t ppi_numlines = 0;
uint16_t ppi_mux_ctrl = 0;
uint16_t ppi_frame_ctrl = 0;

namespace {
int ppi_fd = -1;
// life_index selects the grid shown last; the other one receives the next step.
uint16_t life[2][PPI_MAX_SAMPLES];
int life_index = 0;
// All ones means no image yet, so the first fetch sees a new size and seeds the grid.
uint32_t last_n = 0xffffffffu, last_l = 0xffffffffu;
uint16_t ppi_fpgaregs[NUM_FPGA_REGS];
// The fixed seed makes the pattern repeat from run to run.
std::minstd_rand rng(12345);

uint16_t linelen_per_tp(uint16_t mux) {
    if (mux <= 4) return 128;
    if (mux <= 6) return 0;
    if (mux <= 8) return 512;
    if (mux <= 10) return 256;
    if (mux <= 17) return 512;
    if (mux == 18) return 256;
    if (mux <= 30) return 0;
    if (mux <= 32) return 128;
    if (mux <= 36) return 0;
    if (mux == 37) return 512;
    if (mux <= 47) return 0;
    if (mux == 48) return 256;
    if (mux == 49) return 0;
    if (mux <= 51) return 128;
    return 256;  // 52..54
}
}  // namespace

void ppi_set_next_numlines(uint16_t n) {
    // The global must follow the register, since the image size is computed from the global.
    write_mapped_fpgareg(PPI_NUM_LINES_ADDR, n);
    ppi_numlines = n;
}
void ppi_set_next_mux_ctrl(uint16_t m) {
    write_mapped_fpgareg(PPI_MUX_CTRL_ADDR, m);
    ppi_mux_ctrl = m;
}
void ppi_set_next_frame_ctrl(uint16_t f) {
    write_mapped_fpgareg(FRAME_CTRL_ADDR, f);
    ppi_frame_ctrl = f;
}
void ppi_set_next_scan_ctrl(uint16_t s) { write_mapped_fpgareg(SCAN_CTRL_ADDR, s); }
void ppi_set_next_mfir_scale(uint16_t s) { write_mapped_fpgareg(MFIR_SCALE_ADDR, s); }
void ppi_set_next_bf_scale(uint16_t s) {
    // Replaces bits 4 to 8 and keeps the others; 3 is stored as 0x0030, and bits of s above the
    // low five are dropped.
    const uint16_t v = uint16_t((read_mapped_fpgareg(BF_CTRL_ADDR) & 0xfe0f) | ((s << 4) & 0x01f0));
    write_mapped_fpgareg(BF_CTRL_ADDR, v);
}
void ppi_set_fd(int fd) { ppi_fd = fd; }
void ppi_set_scan_skew(int) {}
void ppi_set_scan_tune(int) {}
void ppi_set_disable_config_in_irq(int) {}

uint16_t linelen_from_mux(uint16_t mux, uint16_t h) {
    if (mux > 54) return 0;
    uint16_t l = linelen_per_tp(mux);
    int shift = 0;
    // h is a mask of k one bits and divides the length by 2 to the k: mux 7 with h 3 gives 512 >>
    // 2 = 128. Other values leave the length undivided.
    switch (h) {
        case 1: shift = 1; break;
        case 3: shift = 2; break;
        case 7: shift = 3; break;
        case 15: shift = 4; break;
        case 31: shift = 5; break;
        case 63: shift = 6; break;
        case 127: shift = 7; break;
        case 255: shift = 8; break;
        default: shift = 0; break;
    }
    l = uint16_t(l >> shift);
    // A known mux yields at least 1; 0 is returned just for a mux above 54.
    return l == 0 ? 1 : l;
}

float fs_from_tp(int tp, int dec) {
    if (dec <= 0) dec = 1;
    switch (tp) {
        case 0:
        case 50: return 5000000.0f;
        case 1:
        case 51: return 1250000.0f;
        case 2:
        case 3:
        case 4: return 312500.0f / float(dec);
        case 31: return 625000.0f;
        case 32: return 312500.0f;
        case 37: return 19531.25f / float(dec);
        default: return 78125.0f / float(dec);
    }
}

float fs_from_fpgaregs(const uint16_t* regs) {
    if (!regs) return 0.0f;
    // The register holds the decimation less one, so 3 means 4.
    const int dec = (regs[MFIR_DECIMATION] + 1) & 0xff;
    return fs_from_tp(regs[PPI_MUX_CTRL_ADDR], dec);
}

int im_ssize_from_tp(int tp) {
    if (tp == 18) return 1;
    if (tp == 37) return 4;
    return 2;
}

void update_tp_dataformat(sonar_config_t* r) {
    if (!r) return;
    r->tp_sample_rate = fs_from_tp(r->tp, r->mf_decimation);
    if (r->tp > 6) r->tp_sample_rate /= float(r->v_decimation + 1);
    r->tp_sample_size = uint32_t(im_ssize_from_tp(r->tp));
    // A negative tp becomes 255, beyond the valid range, so the length is 0 and the fallback of 2
    // bytes applies.
    const uint16_t l = linelen_from_mux(uint16_t(r->tp < 0 ? 255 : r->tp), r->h_decimation);
    const uint32_t b = l ? 2u * l : 2u;
    const uint32_t lines = ppi_numlines;
    // Up to tp 4 the lines join into one channel: tp 2 undecimated has 128 samples a line, so 100
    // lines give 12800. Above that each position in the line is a channel with one sample per
    // line. ppi_numlines must be set beforehand.
    if (r->tp <= 4) {
        r->tp_channels = 1;
        r->tp_samples = (b / r->tp_sample_size) * lines;
    } else {
        r->tp_channels = b / r->tp_sample_size;
        r->tp_samples = lines;
    }
}

namespace {
int ppi_paced = 0;
uint32_t ppi_last_ping = 0;
}  // namespace

void ppi_set_paced(int on) {
    ppi_paced = on;
    // Starting from the current count makes the first paced image wait for a new ping.
    ppi_last_ping = sim_ping_counter();
}

int fetch_next_image_from_ppi(uint16_t* dst, uint16_t* regs) {
    // Like the port, one image per ping once the ping clock runs.
    if (ppi_paced) {
        uint32_t now = 0;
        if (sim_wait_for_ping_after(ppi_last_ping, 1000, &now) != 0) return -1;
        ppi_last_ping = now;
    }
    uint32_t n = ppi_numlines;
    const uint32_t l = linelen_from_mux(ppi_mux_ctrl, uint16_t(ppi_frame_ctrl >> 8));
    // Keep the grid inside the buffers.
    if (l > 0 && uint64_t(n) * l > PPI_MAX_SAMPLES) n = PPI_MAX_SAMPLES / l;
    // Zero for an unknown mux, in which case nothing is seeded or copied. 2000 lines of 512 were
    // cut to 1024 above.
    const uint32_t cells = n * l;
    // Cells are addressed by y * l + x, so a pattern laid out for another size cannot be
    // continued.
    if (n != last_n || l != last_l) {
        last_n = n;
        last_l = l;
        life_index = 0;
        memset(life[0], 0, sizeof(uint16_t) * cells);
        if (cells > 0)
            for (int i = 0; i < 8192; ++i) life[0][rng() % cells] = 8192;
    } else {
        // Only inner cells are computed, so each has eight neighbours inside the grid; smaller
        // grids have none.
        if (l > 2 && n > 2) {
            const uint16_t* cur = life[life_index];
            uint16_t* nxt = life[1 - life_index];
            for (uint32_t y = 1; y + 1 < n; ++y) {
                for (uint32_t x = 1; x + 1 < l; ++x) {
                    int count = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if ((dy || dx) && cur[(y + dy) * l + (x + dx)] == 8192) ++count;
                    // Still holds this cell's value from two images ago. Halving that makes a dead
                    // cell fade, 8192 to 4096 to 2048, and since only exactly 8192 counts as
                    // alive, fading cells are not neighbours.
                    uint16_t& out = nxt[y * l + x];
                    if (count == 2)
                        out = cur[y * l + x];
                    else if (count == 3)
                        out = 8192;
                    else
                        out = uint16_t(out / 2);
                }
            }
        }
        life_index = 1 - life_index;
    }
    if (dst && cells > 0) memcpy(dst, life[life_index], sizeof(uint16_t) * cells);
    if (regs) {
        // When the registers cannot be read, regs is left untouched and the call still returns 0.
        if (read_mapped_fpgaregs(ppi_fpgaregs)) memcpy(regs, ppi_fpgaregs, sizeof(ppi_fpgaregs));
    }
    return 0;
}

// Describes the image last fetched, after any cut to the buffer size, not the latest setting.
uint16_t ppi_last_lines() { return uint16_t(last_n == 0xffffffffu ? 0 : last_n); }
uint16_t ppi_last_linelen() { return uint16_t(last_l == 0xffffffffu ? 0 : last_l); }
