/*
 * Keeps the head's FPGA registers, Vexa board registers and converter registers in memory arrays
 * and answers the hardware accessors from them. Single-register calls find their word through
 * reg_slot; an address in the Vexa window also runs a small board model, where a write to a port
 * changes later reads. Most block accessors move no data and just return the size that the mapping
 * permits. FPGA accesses need map_fpgaregs first, while the Vexa register store works without it.
 * A ping counter behind a mutex and condition variable paces the threads that wait for interrupts.
 */
#include "kestro/zelk_io.h"

#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Indexed by register number, so the order must follow enum fpga_reg.
const char* const fpgaregs_rw_names[16] = {
    "STP_CTRL_ADDR",       "LVDS_CTRL_ADDR",   "BF_CTRL_ADDR",          "IO_CTRL_ADDR",
    "MFIR_SCALE_ADDR",     "RX_TRIG_DELAY_LOW_ADDR", "RX_TRIG_DELAY_HIGH_ADDR", "MFIR_DECIMATION",
    "TRIGGER_CTRL",        "FRAME_CTRL_ADDR",  "VGA_CTRL_ADDR",         "TX_CTRL_ADDR",
    "SCAN_CTRL_ADDR",      "TR_MODULE_CTRL_ADDR", "PPI_NUM_LINES_ADDR", "PPI_MUX_CTRL_ADDR"};

// Entry i names register 16 + i. The register file ends at 45 (entry 29), so the last four entries
// name numbers that have no storage.
const char* const fpgaregs_ro_names[34] = {
    "VMON",           "RESERVED",       "FPGA_TEMP",      "IRIGB_MIN_SEC",  "IRIGB_HOUR",
    "IRIGB_DOY",      "PPS_REFCOUNT_0", "PPS_REFCOUNT_1", "PPS_REFCOUNT_2", "PPS_REFCOUNT_3",
    "TX_TRIG_REFCNT_0", "TX_TRIG_REFCNT_1", "TX_TRIG_REFCNT_2", "TX_TRIG_REFCNT_3", "BATHY_IRQ_CNT",
    "IRIGB_CTRL",     "IRIGB_YEAR",     "BF_PEAK_VAL",    "BF_PEAK_CHAN",   "BP_PEAK_VAL",
    "BP_PEAK_CHAN",   "MF_PEAK_VAL",    "MF_PEAK_CHAN",   "SNAP_REFCNT_0",  "SNAP_REFCNT_1",
    "SNAP_REFCNT_2",  "SNAP_REFCNT_3",  "AD_PEAK_VAL",    "AD_PEAK_CHAN",   "VEXA_STEER_SLOPE",
    "reserved",       "reserved",       "reserved",       "reserved"};

int fpgaregs_dev_fd = -1;
int mapped_fpgaregs_buf = 0;
// Access bits given to map_fpgaregs: bit 0 permits reads, bit 1 permits writes.
int mapped_fpgaregs_prot = 0;

namespace {
uint16_t fpga_regs[NUM_FPGA_REGS];
uint16_t vexa_window[VEXA_WINDOW_LAST - VEXA_WINDOW_FIRST + 1];
// Settings and measurements share this store; read_mapped_vexareg decides whether a measurement
// comes from here or is computed.
uint16_t vexa_regs[VEXA_MAX_BOARDS][VEXA_REGS_PER_BOARD];
// Registers a caller wrote read back as written; the others the boards update themselves.
bool vexa_reg_written[VEXA_MAX_BOARDS][VEXA_REGS_PER_BOARD];
// Guarded by ping_clock_mutex; BATHY_IRQ_CNT mirrors its low 16 bits.
uint32_t sim_ping_number = 0;
vexa_sim_state vexa_sim;
std::vector<vexa_sim_event> vexa_sim_events;

// The regulator (bathymetry thread) and the command path both reach the ports.
pthread_mutex_t vexa_sim_mutex = PTHREAD_MUTEX_INITIALIZER;

void sim_record(uint32_t addr, uint16_t value) {
    if (!vexa_sim.record) return;
    pthread_mutex_lock(&vexa_sim_mutex);
    // Beyond 1,048,576 entries new events are dropped, which bounds the memory of a long run.
    if (vexa_sim_events.size() < (1u << 20)) vexa_sim_events.push_back({addr, value});
    pthread_mutex_unlock(&vexa_sim_mutex);
}

// The boards behind the window. Their ports finish at once, unless a test keeps one busy.
uint16_t vexa_window_read(uint32_t index) {
    // The index must lie inside the window; read_mapped_fpgareg ensures this through reg_slot.
    uint16_t& slot = vexa_window[index - VEXA_WINDOW_FIRST];
    switch (index) {
    case 0x1C00: {
        uint16_t v = uint16_t(1u << 14);
        if (vexa_sim.prog_busy) v |= 1u << 12;
        if (vexa_sim.prog_done) v |= 1u << 13;
        return v;
    }
    case 0x1C02: return vexa_sim.buf_busy ? uint16_t(1u << 12) : 0;
    // Bit 15 comes from the test hook alone, so a command word written with that bit set still
    // reads back as idle.
    case 0x1C07: return vexa_sim.i2c_busy ? uint16_t(slot | 0x8000u) : uint16_t(slot & 0x7FFFu);
    default: return slot;
    }
}

// Runs after the value has been stored in the window. The I2C command at 0x1C07 picks up its data
// words from there, so a caller must write 0x1C08 and 0x1C09 before the command.
void vexa_window_write(uint32_t index, uint16_t value) {
    switch (index) {
    case 0x1C00:
        sim_record(index, value);
        // Each control write starts a new block and withdraws the done bit; a value with bit 8 set
        // raises it again at once, unless the hook holds it clear.
        vexa_sim.prog_done = false;
        ++vexa_sim.prog_blocks;
        if (value & 0x100u) vexa_sim.prog_done = !vexa_sim.prog_done_stays_clear;
        break;
    case 0x1C01: ++vexa_sim.prog_words; break;
    case 0x1C02:
        sim_record(index, value);
        // Restarts the count, so buf_words covers the current load, while prog_words adds up over
        // the blocks until vexa_sim_reset.
        vexa_sim.buf_words = 0;
        break;
    case 0x1C03: ++vexa_sim.buf_words; break;
    case 0x1CFE: sim_record(index, value); break;
    case 0x1C07: {
        sim_record(index, value);
        // The command holds the board in bits 8-10, the byte count less one in bits 11-12 and the
        // last address, not the first, in the low byte. Example: 0x1963 is board 1, 4 bytes,
        // ending at 0x63, so first is 0x60; bit 14 is clear, so it writes.
        const int board = (value >> 8) & 7;
        const int count = ((value >> 11) & 3) + 1;
        const int first = (int(value & 0xFF) - count + 1) & 0xFF;
        // The mask keeps the index inside the four boards: number 5 reaches the space of board 1.
        uint8_t* space = vexa_sim.i2c[board & 3];
        if (value & 0x4000u) {
            uint8_t b[4] = {0, 0, 0, 0};
            for (int i = 0; i < count; ++i) b[i] = space[(first + i) & 0xFF];
            // Only a single-byte read of 0x79 counts as a check. With good_checks_first = 2 and
            // fail_checks = 1, two checks return the stored byte, the third returns 0x5A and the
            // fourth the stored byte again.
            if (first == 0x79 && count == 1 && vexa_sim.fail_checks > 0) {
                if (vexa_sim.good_checks_first > 0) {
                    --vexa_sim.good_checks_first;
                } else {
                    --vexa_sim.fail_checks;
                    b[0] = 0x5A;
                }
            }
            // Bytes go low half first, b[0] and b[1] in 0x1C0C, b[2] and b[3] in 0x1C0D. Unread
            // ones are 0, and the next read command overwrites both words.
            vexa_window[0x1C0C - VEXA_WINDOW_FIRST] = uint16_t(b[0] | b[1] << 8);
            vexa_window[0x1C0D - VEXA_WINDOW_FIRST] = uint16_t(b[2] | b[3] << 8);
        } else {
            const uint16_t w0 = vexa_window[0x1C08 - VEXA_WINDOW_FIRST], w1 = vexa_window[0x1C09 - VEXA_WINDOW_FIRST];
            const uint8_t b[4] = {uint8_t(w0), uint8_t(w0 >> 8), uint8_t(w1), uint8_t(w1 >> 8)};
            for (int i = 0; i < count; ++i) space[(first + i) & 0xFF] = b[i];
        }
        break;
    }
    default: break;
    }
}

const char kRevisionText[] = "FPGA simulated register file rev 1.0.0\r\n";

bool can_read() { return fpgaregs_dev_fd >= 0 && mapped_fpgaregs_buf && (mapped_fpgaregs_prot & 1); }
bool can_write() { return fpgaregs_dev_fd >= 0 && mapped_fpgaregs_buf && (mapped_fpgaregs_prot & 2); }

// Single range check for the register accessors: null for the gap between the register file and
// the window, and for addresses above the window.
uint16_t* reg_slot(uint32_t index) {
    if (index < NUM_FPGA_REGS) return &fpga_regs[index];
    if (index >= VEXA_WINDOW_FIRST && index <= VEXA_WINDOW_LAST) return &vexa_window[index - VEXA_WINDOW_FIRST];
    return nullptr;
}

uint32_t rd(uint32_t size) { return can_read() ? size : 0; }
uint32_t write_count = 0;
// Relaxed order is enough because the count stands alone and publishes no other data.
void count_write() { __atomic_add_fetch(&write_count, 1, __ATOMIC_RELAXED); }
// Counts the call even when the mapping refuses it and 0 is returned; write_mapped_fpgareg counts
// accepted writes.
uint32_t wr(uint32_t size) {
    count_write();
    return can_write() ? size : 0;
}
// Gives the registers their start values before main runs. The boards' I2C space stays zero until
// vexa_sim_reset fills in the version texts.
struct Init {
    Init() { reset_fpgaregs(); }
} init_regs;
}  // namespace

uint32_t fpga_write_count() { return __atomic_load_n(&write_count, __ATOMIC_RELAXED); }

// Leaves the Vexa registers, the board model and the ping number alone. After 5 pings
// BATHY_IRQ_CNT thus reads 0 until the next tick writes 6.
void reset_fpgaregs() {
    memset(fpga_regs, 0, sizeof(fpga_regs));
    memset(vexa_window, 0, sizeof(vexa_window));
    fpga_regs[FRAME_CTRL_ADDR] = 1;
    fpga_regs[TX_CTRL_ADDR] = 15;
    fpga_regs[SCAN_CTRL_ADDR] = 128;
    fpga_regs[PPI_NUM_LINES_ADDR] = 1024;
    fpga_regs[PPI_MUX_CTRL_ADDR] = 5;
}

int fpgareg_index_valid(uint32_t index) { return reg_slot(index) != nullptr; }

const char* fpgareg_name(uint32_t index) {
    if (index < 16) return fpgaregs_rw_names[index];
    if (index < 16 + 34) return fpgaregs_ro_names[index - 16];
    return "reserved";
}

// Cannot fail; a further call just replaces the access bits. Register contents survive unmapping
// and mapping again.
int map_fpgaregs(int prot) {
    fpgaregs_dev_fd = 0;
    mapped_fpgaregs_buf = 1;
    mapped_fpgaregs_prot = prot;
    return 1;
}

void unmap_fpgaregs() {
    fpgaregs_dev_fd = -1;
    mapped_fpgaregs_buf = 0;
    mapped_fpgaregs_prot = 0;
}

// Returns 0 for an unknown index or without read access, which looks the same as a register
// holding 0.
uint16_t read_mapped_fpgareg(uint32_t index) {
    uint16_t* r = reg_slot(index);
    if (!r || !can_read()) return 0;
    if (index >= VEXA_WINDOW_FIRST) return vexa_window_read(index);
    return *r;
}

// Returns the value, or 0 when refused, so the result of writing 0 tells nothing.
uint16_t write_mapped_fpgareg(uint32_t index, uint16_t value) {
    uint16_t* r = reg_slot(index);
    if (!r || !can_write()) return 0;
    count_write();
    *r = value;
    if (index >= VEXA_WINDOW_FIRST) vexa_window_write(index, value);
    return value;
}

uint16_t* read_mapped_fpgaregs(uint16_t* out) {
    if (!out || !can_read()) return nullptr;
    memcpy(out, fpga_regs, sizeof(fpga_regs));
    return out;
}

// Takes 46 words and replaces the whole file, including the registers named as read-only and
// BATHY_IRQ_CNT, until the next ping sets that one again.
const uint16_t* write_mapped_fpgaregs(const uint16_t* in) {
    if (!in || !can_write()) return nullptr;
    memcpy(fpga_regs, in, sizeof(fpga_regs));
    return in;
}

// Neither offset nor buffer is used: a read leaves the buffer as it was, and the result only
// reflects the access bits.
uint32_t read_mapped_block(uint32_t, void*, uint32_t length) { return rd(length); }
uint32_t write_mapped_block(uint32_t, const void*, uint32_t length) { return wr(length); }

uint32_t write_mapped_dly_apz(const void*) { return wr(131072); }
// A buffer must have room for all 128 bytes, since the whole length is cleared first; null just
// asks for the length.
uint32_t read_mapped_revision(char* buf) {
    if (!can_read()) return 0;
    if (buf) {
        memset(buf, 0, 128);
        snprintf(buf, 128, "%s", kRevisionText);
    }
    return 128;
}
uint32_t write_mapped_bpfir(const void*, uint32_t length) { return wr(length); }
uint32_t read_mapped_mfir(void*) { return rd(512); }
uint32_t write_mapped_mfir(const void*) { return wr(512); }
uint32_t read_mapped_tp(void*) { return rd(65536); }
uint32_t write_mapped_tp(const void*) { return 0; }
uint32_t read_mapped_tx(void*) { return rd(16384); }
uint32_t write_mapped_tx(const void*) { return wr(16384); }
uint32_t read_mapped_vga(void*) { return rd(16384); }
uint32_t write_mapped_vga(const void*) { return wr(16384); }
uint32_t read_mapped_phase_bottom_params(void*) { return rd(262); }
uint32_t write_mapped_phase_bottom_params(const void*) { return wr(262); }
uint32_t write_mapped_bcf(const void*) { return wr(256); }
uint32_t write_mapped_err_th(const void*) { return wr(2); }
uint32_t write_mapped_phase_offset(const void*) { return wr(2); }
uint32_t write_mapped_phase_hor_skew(const void*) { return wr(2); }
uint32_t read_mapped_amplitude_bottom_params(void*) { return rd(40); }
uint32_t write_mapped_amplitude_bottom_params(const void*) { return wr(40); }
uint32_t read_mapped_vert_filter(void*) { return rd(40); }
uint32_t write_mapped_vert_filter(const void*) { return wr(40); }
uint32_t read_mapped_weighted_sum(void*) { return rd(2048); }
uint32_t write_mapped_weighted_sum(const void*) { return wr(2048); }
uint32_t write_mapped_peak_detection_0(const void*) { return wr(2048); }
uint32_t write_mapped_peak_detection_1(const void*) { return wr(2048); }
uint32_t write_mapped_peak_detection_2(const void*) { return wr(2048); }
uint32_t write_mapped_peak_detection_3(const void*) { return wr(2048); }
uint32_t read_mapped_subarray_beamformer(void*) { return rd(64); }
uint32_t write_mapped_subarray_beamformer(const void*) { return wr(64); }
uint32_t read_mapped_snippet_data(void*) { return 0; }
uint32_t read_mapped_sidescan_data(void*) { return 0; }
uint32_t write_mapped_snippet_config(const void*) { return wr(1024); }
uint32_t write_mapped_sidescan_config(const void*) { return wr(10); }

static uint16_t vexa_sim_voltage(int board, int reg);

uint16_t read_mapped_vexareg(uint32_t board, uint32_t reg) {
    if (board >= VEXA_MAX_BOARDS || reg >= VEXA_REGS_PER_BOARD) return 0;
    // A measurement is computed until someone writes that register; from then on the written value
    // is returned until reset_vexaregs.
    if (vexa_sim.simulate_voltages && !vexa_reg_written[board][reg] && (reg == 11 || reg == 12 || reg == 14 || reg == 15))
        return vexa_sim_voltage(int(board), int(reg));
    if (reg == 13 && vexa_sim.simulate_voltages && !vexa_reg_written[board][reg]) return uint16_t(35 * 16);
    return vexa_regs[board][reg];
}

uint16_t write_mapped_vexareg(uint32_t board, uint32_t reg, uint16_t value) {
    if (board >= VEXA_MAX_BOARDS || reg >= VEXA_REGS_PER_BOARD) return 0;
    vexa_regs[board][reg] = value;
    vexa_reg_written[board][reg] = true;
    return value;
}

uint16_t* read_mapped_vexaregs(uint16_t* out) {
    if (!out) return nullptr;
    memcpy(out, vexa_regs[0], 7 * sizeof(uint16_t));
    return out;
}

// Skips the written marks, which matter only for registers 11 to 15; this block ends at register
// 6.
const uint16_t* write_mapped_vexaregs(const uint16_t* in) {
    if (!in) return nullptr;
    memcpy(vexa_regs[0], in, 7 * sizeof(uint16_t));
    return in;
}

// Also restores the test hooks and empties the log, so hooks must be set after this call.
void reset_vexaregs() {
    memset(vexa_regs, 0, sizeof(vexa_regs));
    memset(vexa_reg_written, 0, sizeof(vexa_reg_written));
    vexa_sim_reset();
}

vexa_sim_state& vexa_sim_control() { return vexa_sim; }
const std::vector<vexa_sim_event>& vexa_sim_log() { return vexa_sim_events; }
void vexa_sim_clear_log() {
    pthread_mutex_lock(&vexa_sim_mutex);
    vexa_sim_events.clear();
    pthread_mutex_unlock(&vexa_sim_mutex);
}

void vexa_sim_reset() {
    // Clears each I2C space too, so the version texts have to be stored afterwards.
    vexa_sim = vexa_sim_state();
    vexa_sim_clear_log();
    for (int b = 0; b < VEXA_MAX_BOARDS; ++b) vexa_sim_set_version(b, "VEXA sim 1.0 100kHz");
}

void vexa_sim_set_version(int board, const char* text) {
    if (board < 0 || board >= VEXA_MAX_BOARDS || !text) return;
    // Clears 64 bytes and copies at most 63, so the text stays zero-terminated and the steering
    // bytes from 0x60 are untouched.
    memset(vexa_sim.i2c[board], 0, 64);
    strncpy(reinterpret_cast<char*>(vexa_sim.i2c[board]), text, 63);
}

// The boards' voltages follow their charge settings: the output charges towards charge / 8 (0.1 V,
// at most 75 V) and droops by 5 % in a ping; the input is the supply, lower after charging when it sags.
static uint16_t vexa_sim_voltage(int board, int reg) {
    const int charge = vexa_regs[board][4];
    int vout = charge >= 33 ? std::min(750, charge / 8) : 0;
    // A negative override means none; 0 is a valid fixed voltage, and the 75 V limit does not
    // apply to it.
    if (vexa_sim.vout_override[board] >= 0) vout = vexa_sim.vout_override[board];
    const int vin = vexa_sim.vin;
    switch (reg) {
    // Registers hold scaled counts, 1.1 per 0.1 V at the output and 3.05 at the input. Charge 2000
    // gives vout 250 (25 V), so register 14 reads 275 and register 11, after the droop, 261.
    case 11: return uint16_t(std::lround(vout * 0.95 * 1.1));
    case 14: return uint16_t(std::lround(vout * 1.1));
    case 12: return uint16_t(std::lround(vin * 3.05));
    case 15: return uint16_t(std::lround((vin - vexa_sim.vin_sag) * 3.05));
    default: return 0;
    }
}

// nanosleep puts the remaining time back into ts, so a wait cut short by a signal goes on with the
// rest. us must stay below 1,000,000, as tv_nsec has to be less than a second.
static void wait_us(long us) {
    struct timespec ts = {0, us * 1000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// Takes at least 100 us and stores nothing; adc_write_all_confirm_retry is the call that fills the
// registers of the 16 converters.
int adc_write_all(uint16_t, uint16_t) {
    wait_us(50);
    wait_us(50);
    return 0;
}
// Converter registers of the simulated boards: 16 ADCs and 8 AD boards of 256 byte registers.
namespace {
uint8_t adc_regs[16][256];
uint8_t adboard_regs[8][256];
}  // namespace
// Address and value are cut to their low 8 bits, so address 0x105 reaches register 5.
int adc_write_single(int adc, uint16_t address, uint16_t value) {
    if (adc < 0 || adc >= 16) return -1;
    adc_regs[adc][address & 0xFF] = uint8_t(value);
    return 0;
}
int adc_read_single(int adc, uint16_t address, uint16_t* value) {
    if (adc < 0 || adc >= 16) return -1;
    if (value) *value = adc_regs[adc][address & 0xFF];
    return 0;
}
int adc_write_all_confirm_retry(uint16_t address, uint16_t value) {
    for (int a = 0; a < 16; ++a) adc_regs[a][address & 0xFF] = uint8_t(value);
    return 0;
}
// The board number is ignored; adc counts through all 16 converters.
int adc_write(int, int adc, uint16_t address, uint16_t value) { return adc_write_single(adc, address, value); }
int adboard_write(int board, uint16_t address, uint16_t value) {
    if (board < 0 || board >= 8) return -1;
    adboard_regs[board][address & 0xFF] = uint8_t(value);
    return 0;
}
int adboard_read(int board, uint16_t address, uint16_t* value) {
    if (board < 0 || board >= 8) return -1;
    if (value) *value = adboard_regs[board][address & 0xFF];
    return 0;
}

void sb2(void* data, size_t length) {
    if (!data) return;
    uint8_t* p = static_cast<uint8_t*>(data);
    // Testing i + 1 < length, not i < length - 1, keeps a length of 0 from wrapping round to a
    // huge unsigned bound.
    for (size_t i = 0; i + 1 < length; i += 2) {
        const uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

// The simulated interrupt counter: one step per ping of the bathymetry thread (and one per
// change window of the apply); BATHY_IRQ_CNT holds its low 16 bits.
namespace {
pthread_mutex_t ping_clock_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t ping_clock_cond = PTHREAD_COND_INITIALIZER;

uint32_t advance_ping_counter() {
    pthread_mutex_lock(&ping_clock_mutex);
    const uint32_t n = ++sim_ping_number;
    // Written under the same lock as the counter, so ticks from two threads cannot leave an older
    // count in the register.
    fpga_regs[BATHY_IRQ_CNT] = uint16_t(n);
    pthread_cond_broadcast(&ping_clock_cond);
    pthread_mutex_unlock(&ping_clock_mutex);
    return n;
}
}  // namespace

uint32_t sim_ping_tick() { return advance_ping_counter(); }

uint32_t sim_ping_counter() {
    pthread_mutex_lock(&ping_clock_mutex);
    const uint32_t n = sim_ping_number;
    pthread_mutex_unlock(&ping_clock_mutex);
    return n;
}

int sim_wait_for_ping_after(uint32_t last, int timeout_ms, uint32_t* now) {
    struct timespec until;
    // pthread_cond_timedwait takes an absolute time, by default on CLOCK_REALTIME, so the deadline
    // is fixed once and early wake-ups do not extend it.
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeout_ms / 1000;
    until.tv_nsec += long(timeout_ms % 1000) * 1000000L;
    // Carries into the seconds, since tv_nsec must stay below 1e9: 0.7 s plus 2500 ms gives 1.2e9
    // ns, which becomes 0.2e9 and one more second.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        until.tv_sec += 1;
    }
    pthread_mutex_lock(&ping_clock_mutex);
    int rc = 0;
    while (sim_ping_number == last && rc == 0) rc = pthread_cond_timedwait(&ping_clock_cond, &ping_clock_mutex, &until);
    const uint32_t n = sim_ping_number;
    pthread_mutex_unlock(&ping_clock_mutex);
    if (now) *now = n;
    // Judged by the counter and not by rc, so a ping that arrives together with the time-out still
    // counts as success.
    return n != last ? 0 : -1;
}

// Not a plain getter: each call advances the counter by one ping and wakes the waiting threads.
uint32_t get_ping_number_from_irq_count() { return advance_ping_counter(); }

uint32_t get_ping_number_from_irq_count_value(uint16_t irq_count) {
    // Extends the 16-bit count to the module counter it belongs to (the latest one with these low bits).
    const uint32_t n = sim_ping_counter();
    // The 16-bit difference tells how many pings ago the count was taken. With n = 0x10002 and
    // irq_count = 0xFFFE it is 4, giving 0xFFFE; counts more than 65535 pings old cannot be told
    // apart.
    return n - uint32_t(uint16_t(uint16_t(n) - irq_count));
}

// Wakes nobody: a waiting thread sees the changed counter at the next tick or at its time-out.
void reset_ping_counter() {
    pthread_mutex_lock(&ping_clock_mutex);
    sim_ping_number = 0;
    fpga_regs[BATHY_IRQ_CNT] = 0;
    pthread_mutex_unlock(&ping_clock_mutex);
}

int wait_irq_timeout_ms = 2000;

// Waits for n simulated pings, each at most two ping periods of the slowest rate.
void wait_n_pings(int n) {
    // Time-outs are not reported, so with no pings running n = 3 returns after about 6 s at the
    // default limit; n of 0 or less returns at once.
    for (int i = 0; i < n; ++i) wait_for_irq();
}

void wait_for_irq() {
    uint32_t now = 0;
    // The counter is read before the wait starts, so a ping that falls between the two calls ends
    // the wait at once and is not missed.
    sim_wait_for_ping_after(sim_ping_counter(), wait_irq_timeout_ms, &now);
}
