/*
 * Drives the transmit side of a sonar head: supply charging, pulse, focus delay and apodisation
 * buffers, steering slopes and the boards' FPGA image. The calc functions only compute buffers and
 * regulator targets, while the set functions keep a copy in the rc arrays and send it through
 * checked block transfers. Charging and muting share the per-board arrays and flags declared
 * first: setters change them, vexa_run_reg recomputes them from voltage readings, and
 * vexa_set_charging and set_vexa_apz carry the result to the boards. Voltages are held as integers
 * in tenths of a volt. vexa_init puts this shared state in its starting condition, leaving
 * transmission off until vexa_on.
 */
#include "kestro/vexa.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kestro/cmath.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/zelk_io.h"
#include "protocol/SonarModels.h"

const char* const vexaregs_names[16] = {"STEER_OFFSET", "STEER_SLOPE", "RATE", "PSU_RAMP", "PSU_CHARGE", "PULSE_SEL",
                                        "DEBUG",        "res",         "res",  "res",      "res",        "VOUT_PRE",
                                        "VIN_PRE",      "TEMP",        "VOUT_POST", "VIN_POST"};

// While false, vexa_set_charging writes only its idle values and set_vexa_apz sends zero codes,
// whatever else is requested.
bool vexa_version_compatible = true;
// Mute switch owned by the regulator. It gates the codes sent without losing the requested ones in
// set_apz.
bool vexa_apz_global_enable = true;
int vexa_is_on = 0;
// Tenths of a volt. A negative target takes the board out of regulation, and zero makes the
// regulator ask for no charge.
int32_t vexa_v_target[4] = {-1, -1, -1, -1};
// Counted in cycles of 25.6 us, that is 39062.5 per second.
uint16_t vexa_ramp_cycles[4] = {20000, 20000, 20000, 20000}, vexa_charge_cycles[4] = {0, 0, 0, 0};
// The interval is in milliseconds. The charge limit derives from it in store_interval and starts
// at zero, so the regulator requests no charge until a rate or period has been set.
int vexa_trigger_interval = 100, vexa_max_charge_cycles = 0;
float vexa_idle_time = 0.007f;
int vexa_vreg_on = 1, vexa_vreg_p_gain = 70, vexa_vreg_i_gain = 50, vexa_vreg_d_gain = 0, vexa_mute_threshold = 205;
int32_t vexa_reg_v_ff[4], vexa_reg_v_int[4], vexa_reg_v_sum[4];
// Countdown of regulator runs during which the integrators stand still and transmission stays
// muted.
uint8_t freeze_charge = 0;
float vexa_plen = 0.0f;
// Pulse length in units of 13 us, truncated: 1 ms gives 76. The regulator's feed-forward is
// proportional to it.
int vexa_sqrt_plen = 0;
// div_vexa_pitch is the reciprocal of vexa_pitch, and the two must change together or slopes and
// directions stop converting back and forth. vexa_cap turns a difference of squared volts into
// joules.
float vexa_pitch = 0.002706f, div_vexa_pitch = 369.549f, vexa_cap = 0.0006439f;
char vexa_version_string[64];

// Only whether the two flags are equal matters: equal flags negate the steering angle, different
// ones keep it.
uint8_t flip_vexa = 0, flip_vexa_hw = 0;
int vexa_pulse_sets = 0, vexa_focus_sets = 0, vexa_apz_sets = 0;
uint8_t rc_vexa_pulse[16384];
int16_t rc_vexa_delay[64];
uint8_t rc_vexa_apz[64];

// Three stages of the same codes: as requested, after masks and gates, and as last passed on for
// sending. Comparing the last two avoids needless transfers.
int16_t set_apz[64], mod_apz[64], applied_apz[64];
// Element e is bit e % 32 of word e / 32, so element 37 is bit 5 of word 1.
uint32_t vexa_mute_mask[2], vexa_pol_mask[2];

const float vexa64_cheb30_table[64] = {
    0.782f, 0.213f, 0.24f,  0.269f, 0.299f, 0.331f, 0.363f, 0.396f, 0.43f,  0.464f, 0.499f, 0.534f, 0.57f,
    0.605f, 0.639f, 0.673f, 0.707f, 0.739f, 0.77f,  0.8f,   0.829f, 0.856f, 0.881f, 0.903f, 0.924f, 0.943f,
    0.959f, 0.972f, 0.983f, 0.992f, 0.997f, 1.0f,   1.0f,   0.997f, 0.992f, 0.983f, 0.972f, 0.959f, 0.943f,
    0.924f, 0.903f, 0.881f, 0.856f, 0.829f, 0.8f,   0.77f,  0.739f, 0.707f, 0.673f, 0.639f, 0.605f, 0.57f,
    0.534f, 0.499f, 0.464f, 0.43f,  0.396f, 0.363f, 0.331f, 0.299f, 0.269f, 0.24f,  0.213f, 0.782f};
// Target voltage in tenths of a volt for pulse levels 0 to 15; level 15 asks for 75.0 V.
const int vexa_v_table[16] = {0, 6, 8, 12, 17, 25, 35, 50, 70, 100, 141, 200, 282, 400, 565, 750};

namespace {
const float apz_function_table2[6] = {0.08f, 0.23f, 0.41f, 0.61f, 0.8f, 0.94f};

// Sweep table. ndirections stays within 1 to 128, and the slopes run parallel to vexa_directions.
struct vexa_control_block {
    uint16_t ndirections = 1;
    int16_t slopes[128] = {};
} scb;
float vexa_directions[128];
uint16_t demo_counter[4];

// State of the previous regulator run, used to notice changed settings and to form the derivative
// term and the ramp.
int32_t prev_vout[4], prev_target[4];
uint16_t prev_charge[4];
float prev_plen = -1.0f;

// Polling bound of the board ports: far more than the hardware needs to answer.
constexpr int kPollLimit = 200000;

// Median filter of one reading function and board: the last three valid values.
struct reading_history {
    int v[3] = {0, 0, 0};
    bool filled = false;
    bool read_once = false;
    uint16_t ping = 0;
};
reading_history hist_vin[4], hist_vin_pre[4], hist_vout[4], hist_vout_pre[4];

// Takes the larger of the lower value of the first pair and the upper value capped by the third:
// for 5, 9, 7 that is max(5, min(9, 7)) = 7.
int median3(const int* v) { return std::max(std::min(v[0], v[1]), std::min(std::max(v[0], v[1]), v[2])); }

int filtered_reading(reading_history& h, int board, int reg, double scale, int hi) {
    // The hardware is read at most once per ping count. More calls within the same ping return the
    // same median, so frequent polling cannot push older pings out of the history.
    const uint16_t ping = read_mapped_fpgareg(BATHY_IRQ_CNT);
    if (!h.read_once || ping != h.ping) {
        h.read_once = true;
        h.ping = ping;
        const int v = int(double(read_mapped_vexareg(uint32_t(board), uint32_t(reg))) * scale);
        // Zero and values above hi are dropped, leaving the history as it was.
        if (v >= 1 && v <= hi) {
            // The first valid value fills all three slots; otherwise the zeros would win the
            // median until a second one arrived.
            if (!h.filled) {
                h.v[0] = h.v[1] = h.v[2] = v;
                h.filled = true;
            } else {
                h.v[0] = h.v[1];
                h.v[1] = h.v[2];
                h.v[2] = v;
            }
        }
    }
    // Gives 0 until a valid value has been seen, which callers take as no reading.
    return median3(h.v);
}

// From 33 charge cycles on, the readings taken after charging are used; below that, callers fall
// back to those taken before it.
bool charging_post(int board) { return read_mapped_vexareg(uint32_t(board), VEXA_REG_PSU_CHARGE) >= 33; }

// Returns at the first read that shows the bit clear, and false once the polling bound is used up,
// so a dead port cannot hang the caller.
bool poll_clear(uint32_t reg, uint16_t bit) {
    for (int i = 0; i < kPollLimit; ++i)
        if (!(read_mapped_fpgareg(reg) & bit)) return true;
    return false;
}
bool poll_set(uint32_t reg, uint16_t bit) {
    for (int i = 0; i < kPollLimit; ++i)
        if (read_mapped_fpgareg(reg) & bit) return true;
    return false;
}
// Bit 15 of the command register is the busy flag. A timeout is logged here, so callers only need
// to pass the failure on.
bool i2c_idle() {
    if (poll_clear(VEXA_I2C_CMD, 0x8000)) return true;
    error(9079, "VEXA I2C master stays busy\n");
    return false;
}
bool buf_idle() {
    if (poll_clear(VEXA_BUF_CTRL, 0x1000)) return true;
    error(9080, "VEXA buffer-load port stays busy\n");
    return false;
}
int elements() { return vexa_element_count(); }
}  // namespace

// Zero stands for a unit without these boards, and loops over the count then do nothing.
int vexa_board_count() {
    switch (partno_opt4) {
    case 'c': return 1;
    case 'd': return 2;
    case 'e': return 4;
    default: return 0;
    }
}

// Not simply 32 per board: option 'e' has four boards but 64 elements, and a unit without boards
// also reports 64.
int vexa_element_count() { return partno_opt4 == 'c' ? 32 : 64; }

// ---------------------------------------------------------------------------------------------
// Readings.

int read_vexa_vin(int b) {
    // The scale gives tenths of a volt: a raw 860 becomes 281, or 28.1 V. Readings above 34.9 V
    // are rejected. The & 3 bounds only the history index; the register access uses b as passed.
    return filtered_reading(hist_vin[b & 3], b, charging_post(b) ? VEXA_REG_VIN_POST : VEXA_REG_VIN_PRE, 1 / 3.05, 349);
}
int read_vexa_vin_pre(int b) { return filtered_reading(hist_vin_pre[b & 3], b, VEXA_REG_VIN_PRE, 1 / 3.05, 349); }
int read_vexa_vout(int b) {
    // A raw 800 becomes 727, or 72.7 V; the accepted range ends at 99.9 V.
    return filtered_reading(hist_vout[b & 3], b, charging_post(b) ? VEXA_REG_VOUT_POST : VEXA_REG_VOUT_PRE, 1 / 1.1,
                            999);
}
int read_vexa_vout_pre(int b) { return filtered_reading(hist_vout_pre[b & 3], b, VEXA_REG_VOUT_PRE, 1 / 1.1, 999); }

void vexa_reset_readings() {
    // Also clears read_once, so the next call reads the hardware even if the ping count has not
    // moved.
    for (int b = 0; b < 4; ++b) hist_vin[b] = hist_vin_pre[b] = hist_vout[b] = hist_vout_pre[b] = reading_history();
}

float vexa_tx_voltage() {
    const int n = vexa_board_count();
    if (n == 0) return std::nanf("");
    int sum = 0;
    for (int b = 0; b < n; ++b) sum += read_vexa_vout(b);
    return float(sum / n) * 0.1f;
}
float vexa_tx_voltage_wrap() { return vexa_tx_voltage(); }

// Falls back to 27.0 V when there is no board or no valid reading yet, so the result is never
// zero.
float vexa_get_input_voltage() {
    const int v = vexa_board_count() ? read_vexa_vin(0) : 0;
    return v == 0 ? 27.0f : float(v) * 0.1f;
}

// Energy in joules between the readings before and after charging. With a vexa_cap of 0.0006439,
// going from 48.0 V to 50.0 V gives (2500 - 2304) * 0.0006439 = 0.126 J.
float vexa_get_droop_energy(int board) {
    const float vout = float(read_vexa_vout(board)) * 0.1f, vpre = float(read_vexa_vout_pre(board)) * 0.1f;
    return (vout * vout - vpre * vpre) * vexa_cap;
}

// ---------------------------------------------------------------------------------------------
// Board control.

void vexa_set_charging(bool on) {
    for (int b = 0; b < vexa_board_count(); ++b) {
        // The registers never get less than 2000 ramp and 4 charge cycles, even when the arrays
        // hold zero. Any other case writes the slow ramp and the minimum charge.
        if (on && vexa_version_compatible) {
            write_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_RAMP, std::max<uint16_t>(vexa_ramp_cycles[b], 2000));
            write_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_CHARGE, std::max<uint16_t>(vexa_charge_cycles[b], 4));
        } else {
            write_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_RAMP, 20000);
            write_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_CHARGE, 4);
        }
    }
}

void vexa_on() {
    // Must be set before the next call, which would otherwise compute all-zero codes.
    vexa_is_on = 1;
    set_vexa_apz(nullptr);
    vexa_set_charging(true);
}

void vexa_off() {
    // Cleared first so that set_vexa_apz mutes the elements before the charging registers go to
    // idle.
    vexa_is_on = 0;
    set_vexa_apz(nullptr);
    // A zero charge also makes the next regulator run clear its integrators, so it does not resume
    // from old sums.
    for (int b = 0; b < 4; ++b) vexa_charge_cycles[b] = 0;
    for (int b = 0; b < vexa_board_count(); ++b) {
        write_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_RAMP, 20000);
        write_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_CHARGE, 4);
    }
}

// The same settings go to all four slots, whatever the number of boards fitted.
void vexa_set_psu(int target, int ramp, int charge) {
    for (int b = 0; b < 4; ++b) {
        vexa_v_target[b] = int16_t(target);
        vexa_ramp_cycles[b] = uint16_t(ramp);
        // The charge argument counts only without regulation, that is with a negative target.
        // Otherwise the regulator owns this value.
        if (int16_t(target) < 0) vexa_charge_cycles[b] = uint16_t(charge);
    }
    // While off, the values are just stored; vexa_on writes them later.
    if (vexa_is_on) vexa_set_charging(true);
}

void vexa_set_regulator_param(int on, int p, int i, int d, float idle, float mute) {
    vexa_vreg_on = on;
    vexa_vreg_p_gain = int16_t(p);
    vexa_vreg_i_gain = int16_t(i);
    vexa_vreg_d_gain = int16_t(d);
    // A new idle time enters the charge limit only when the trigger rate or period is next set.
    vexa_idle_time = idle;
    vexa_mute_threshold = int(mute * 10.0f);
    info("VEXA set reg param ON=%d P=%d I=%d D=%d  idle=%f mute=%fV\n", on, p, i, d, double(idle), double(mute));
}

void vexa_set_mute_threshold(float volts) { vexa_mute_threshold = int(volts * 10.0f); }

namespace {
// Takes milliseconds. It is the common end of the rate and period setters, which have already
// limited the value to 10 to 1000.
void store_interval(int interval) {
    vexa_trigger_interval = interval;
    for (int b = vexa_board_count() - 1; b >= 0; --b)
        write_mapped_vexareg(uint32_t(b), VEXA_REG_RATE, uint16_t(interval));
    // Charging may use the interval minus the idle time. At 100 ms and 7 ms idle that is 0.093 s *
    // 39062.5 = 3632 cycles. An idle time longer than the interval gives a negative limit, which
    // the regulator treats as zero.
    vexa_max_charge_cycles = int((float(interval) / 1000.0f - vexa_idle_time) * 39062.5f);
}
// Board 0 speaks for all. Without boards the stored interval stays in use.
void read_back_interval() {
    if (vexa_board_count() > 0) vexa_trigger_interval = read_mapped_vexareg(0, VEXA_REG_RATE);
}
}  // namespace

void vexa_set_trigger_rate(float hz) {
    // Written as a negated comparison so that NaN also ends up at 1 Hz.
    if (!(hz >= 1.0f)) hz = 1.0f;
    if (hz > 100.0f) hz = 100.0f;
    // Whole milliseconds only: 30 Hz is stored as 33 ms and reads back as about 30.3 Hz.
    store_interval(int(1000.0f / hz));
}

void vexa_set_trigger_period(float seconds) {
    // NaN takes this branch too and becomes the shortest period, 10 ms.
    if (!(seconds >= 0.01f)) seconds = 0.01f;
    if (seconds > 1.0f) seconds = 1.0f;
    store_interval(int(seconds * 1000.0f));
}

float vexa_get_trigger_rate() {
    read_back_interval();
    // A register value of zero gives a rate of 0 instead of a division by zero.
    return vexa_trigger_interval > 0 ? 1000.0f / float(vexa_trigger_interval) : 0.0f;
}

float vexa_get_trigger_period() {
    read_back_interval();
    return float(vexa_trigger_interval) / 1000.0f;
}

// Changes one board's register only; the shared interval and the charge limit keep their values.
void vexa_set_trigger_rate_for_board(uint16_t value, int board) {
    write_mapped_vexareg(uint32_t(board), VEXA_REG_RATE, value);
}
uint16_t vexa_get_trigger_rate_for_board(int board) { return read_mapped_vexareg(uint32_t(board), VEXA_REG_RATE); }

// The caller's buffer must hold 65 bytes: 64 of text plus the terminator.
void vexa_read_version(char* text65) {
    if (!text65) return;
    memcpy(text65, vexa_version_string, 64);
    text65[64] = 0;
}

int vexa_init() {
    for (int b = 0; b < 4; ++b) {
        vexa_v_target[b] = -1;
        vexa_ramp_cycles[b] = 20000;
        vexa_charge_cycles[b] = 0;
        vexa_reg_v_ff[b] = vexa_reg_v_int[b] = vexa_reg_v_sum[b] = 0;
        prev_vout[b] = prev_target[b] = 0;
        prev_charge[b] = 0;
        demo_counter[b] = 0;
    }
    prev_plen = -1.0f;
    freeze_charge = 0;
    vexa_mute_threshold = 205;
    // Drops voltages from before the restart, which would otherwise still weigh in the medians.
    vexa_reset_readings();
    vexa_is_on = 0;
    vexa_version_compatible = true;
    memset(applied_apz, 0, sizeof(applied_apz));
    set_vexa_apz(nullptr);
    vexa_set_charging(false);
    const sonar_models::VexaConstants k = sonar_models::HeadVexaConstants(partno_major);
    vexa_pitch = k.pitch;
    div_vexa_pitch = k.divPitch;
    vexa_cap = k.cap;
    // Cleared before reading, so a failed read leaves an empty or partial string and no leftover
    // from an earlier run.
    memset(vexa_version_string, 0, sizeof(vexa_version_string));
    if (vexa_board_count() > 0) {
        enable_vexa_raw_i2c();
        // Board 0 alone supplies the version text, and the raw port is opened just for this read.
        read_vexa_raw_i2c(reinterpret_cast<uint8_t*>(vexa_version_string), 64, 0, 0);
        disable_vexa_raw_i2c();
    }
    vexa_version_string[63] = 0;
    // Models that need the low-frequency firmware must name "100kHz" in the version text, so an
    // unreadable version counts as incompatible as well. Initialisation still completes and
    // returns 0, but the flag blocks charging and transmission.
    if (sonar_models::HeadNeedsLowFrequencyVexa(partno_major) && !strstr(vexa_version_string, "100kHz")) {
        critical(63005, "VEXA firmware not compatible with HW\n");
        vexa_version_compatible = false;
    }
    vexa_mute_mask[0] = vexa_mute_mask[1] = vexa_pol_mask[0] = vexa_pol_mask[1] = 0;
    vexa_apz_global_enable = true;
    info("Initiating VEXA\n");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Regulator.

void vexa_run_reg() {
    // One regulator step: judge the input supply, clear integrators if the settings changed,
    // compute ramp and charge for each board, then update muting and write the registers. The
    // input voltage is judged on board 0 alone.
    const int nb = vexa_board_count();
    if (!vexa_vreg_on || !vexa_is_on || nb == 0) return;
    const int vin = read_vexa_vin(0), vpre = read_vexa_vin_pre(0);
    const int droop = vpre - vin;
    bool mute = false;
    // Trips below the threshold or when charging pulls the input down by more than 5.0 V. A
    // missing reading counts as 0 V and, with a positive threshold, trips as well.
    if (vin < vexa_mute_threshold || droop > 50) {
        if (freeze_charge == 0)
            info("VEXA regulator Vin = %6.2f V, Droop=%6.2f V, freezing charge rate, muting tx\n", vin * 0.1,
                 droop * 0.1);
        // Each bad run restarts the hold. After recovery four good runs stay muted and the fifth
        // releases, which keeps a supply hovering at the limit from toggling the transmitter.
        freeze_charge = 5;
        mute = true;
    } else if (freeze_charge > 0) {
        if (--freeze_charge == 0)
            info("VEXA regulator Vin = %6.2f V, Droop=%6.2f V, unfreezing charge rate, unmuting tx\n", vin * 0.1,
                 droop * 0.1);
        else
            mute = true;
    }
    // A changed pulse length, a changed target or a zero charge on one board clears the
    // integrators of all boards, since sums built up for the old operating point would no longer
    // fit.
    bool reset = vexa_plen != prev_plen;
    for (int b = 0; b < nb; ++b)
        if (vexa_v_target[b] != prev_target[b] || vexa_charge_cycles[b] == 0) reset = true;
    if (reset)
        for (int b = 0; b < nb; ++b) vexa_reg_v_int[b] = 0;
    // Stored only after the comparison above, or a change would go unnoticed.
    for (int b = 0; b < nb; ++b) prev_target[b] = vexa_v_target[b];
    prev_plen = vexa_plen;

    const bool low_freq_model = sonar_models::HeadNeedsLowFrequencyVexa(partno_major);
    for (int b = 0; b < nb; ++b) {
        const int32_t T = vexa_v_target[b];
        // Without regulation, the ramp and charge given to vexa_set_psu stay in force.
        if (T < 0) continue;
        if (T == 0) {
            vexa_charge_cycles[b] = 0;
            continue;
        }
        const int32_t vout = read_vexa_vout(b), U = read_vexa_vout_pre(b);
        // Feed-forward in sixteenths of a charge cycle, growing with target and pulse length. For
        // T = 400 and vexa_sqrt_plen = 7: 2 * (3 * 430 * 7 + 4500) = 27060, or about 1691 cycles.
        const int32_t R = 2 * (3 * (T + 30) * vexa_sqrt_plen + 4500);
        vexa_reg_v_ff[b] = R;
        const int32_t e = T - vout;
        // Standing still during a freeze keeps the integrator from winding up while the supply
        // cannot deliver.
        if (freeze_charge == 0) vexa_reg_v_int[b] += (vexa_vreg_i_gain * e) / 16;
        // The integral can at most cancel or double the feed-forward.
        vexa_reg_v_int[b] = std::max(-R, std::min(R, vexa_reg_v_int[b]));
        const int32_t d = vout - prev_vout[b];
        prev_vout[b] = vout;
        // The terms add up in sixteenths and the sum is scaled once at the end. With R = 27060, an
        // error of 10, a P gain of 70, an integral of 31 and no D gain: (31 + 700 + 27060) / 16 =
        // 1736.
        const int32_t S = (vexa_reg_v_int[b] + vexa_vreg_p_gain * e + R - (vexa_vreg_d_gain * d) / 16) / 16;
        vexa_reg_v_sum[b] = S;
        int32_t C = S > 0 ? S : 0;
        // Keeps the charge within the trigger interval, and at zero when that limit is negative.
        if (C > vexa_max_charge_cycles) C = std::max(vexa_max_charge_cycles, 0);
        // The larger of this and the last charge, so the ramp does not shorten at once when the
        // demand drops.
        const int32_t M = std::max<int32_t>(C, prev_charge[b]);
        // The divisor rises above 4 only when the demand exceeds the charge limit by 2560 cycles
        // or more. It then grows by one per 512 cycles up to 22, which shortens the ramp.
        int32_t k = S - M > 11263 ? 22 : (S - M < 2560 ? 4 : (S - M) / 512);
        // Upper limits on the divisor by output voltage before charging; the first row that fits
        // applies. At 9.9 V or less the divisor is at most 5, and above 64.9 V there is no limit.
        static const int caps[][2] = {{99, 5},   {199, 6},  {299, 7},  {349, 9},  {399, 11},
                                      {449, 13}, {499, 14}, {549, 15}, {599, 16}, {649, 18}};
        for (const auto& cap : caps)
            if (U <= cap[0]) {
                k = std::min(k, int32_t(cap[1]));
                break;
            }
        // A larger divisor gives a shorter ramp, never under 2000 cycles. M = 1736 with k = 4
        // gives 6944, while a demand of 7000 against M = 3632 gives k = 6 and 9685.
        vexa_ramp_cycles[b] = uint16_t(std::max<int32_t>(16 * M / k, 2000));
        vexa_charge_cycles[b] = uint16_t(C);
        prev_charge[b] = uint16_t(C);
        // On low-frequency models an output more than 10.0 V under target also mutes. This does
        // not start the freeze hold, so it ends as soon as no board lags.
        if (low_freq_model && vout < T - 100) mute = true;
    }
    // Acts only on a change of state. The flag must flip before the call, because set_vexa_apz
    // reads it to choose between zero and requested codes.
    if (mute && vexa_apz_global_enable) {
        vexa_apz_global_enable = false;
        set_vexa_apz(nullptr);
    } else if (!mute && !vexa_apz_global_enable) {
        vexa_apz_global_enable = true;
        set_vexa_apz(nullptr);
    }
    vexa_set_charging(true);
}

int print_vexa_info(char* text, int size) {
    if (!text || size <= 0) return 0;
    const int nb = vexa_board_count();
    if (nb == 0) return snprintf(text, size_t(size), "Unit does not have VEXA features enabled\n");
    int used = 0;
    auto put = [&](const char* f, auto... a) {
        // snprintf reports the length it wanted, not what it stored, so used is capped at size - 1
        // and later calls then add nothing.
        if (used < size - 1) {
            const int k = snprintf(text + used, size_t(size - used), f, a...);
            if (k > 0) used = std::min(size - 1, used + k);
        }
    };
    // The two input voltages live outside the loop because the totals line uses them; it sees the
    // last board's values.
    double total = 0, vin_pre = 0, vin = 0;
    // With no pulse length set, 1 s avoids a division by zero, and the power then shows the same
    // number as the energy.
    const double plen = vexa_plen > 0 ? double(vexa_plen) : 1.0;
    for (int b = 0; b < nb; ++b) {
        vin_pre = read_vexa_vin_pre(b) * 0.1;
        const double vout_pre = read_vexa_vout_pre(b) * 0.1;
        vin = read_vexa_vin(b) * 0.1;
        const double vout = read_vexa_vout(b) * 0.1;
        const double eout = (vout * vout - vout_pre * vout_pre) * double(vexa_cap);
        total += eout;
        // One charge cycle is 0.0256 ms, so 3632 cycles print as 93 ms. The temperature register
        // counts sixteenths of a degree.
        put("Board %d\n Chg time: %5.0fms\tTemp=%5.1fC\n Pre  CHG\tVin: %5.2fV\tVout: %5.2f\n Post CHG\tVin: %5.2fV\tVout: "
            "%5.2f\n Eout: %5.3fJ Pout: %6.1fW\n",
            b, read_mapped_vexareg(uint32_t(b), VEXA_REG_PSU_CHARGE) * 0.0256,
            read_mapped_vexareg(uint32_t(b), VEXA_REG_TEMP) / 16.0, vin_pre, vout_pre, vin, vout, eout, eout / plen);
        put(" Regulator: feed-forward = %d integrator = %d sum= %d\n", vexa_reg_v_ff[b], vexa_reg_v_int[b],
            vexa_reg_v_sum[b]);
    }
    // Input capacitance follows from C = 2E / (V1^2 - V2^2). The lower bound of 1.0 covers an
    // input that did not droop.
    put("Total:\n Eout: %5.3fJ Pout: %6.1fW Ceq_in: %5.1fmF, Cbank: %5.0fuF\n", total, total / plen,
        2 * total / std::max(vin_pre * vin_pre - vin * vin, 1.0) * 1000, double(vexa_cap) * 4e6);
    return used;
}

// ---------------------------------------------------------------------------------------------
// Steering and sweeps.

namespace {
double signed_direction(float direction) { return flip_vexa == flip_vexa_hw ? -double(direction) : double(direction); }
double slope_x(float direction, float sound_speed) {
    return std::sin(signed_direction(direction)) * 6.4e8 * double(vexa_pitch) / double(sound_speed);
}
// Rounds halves away from zero, so mirrored angles get mirrored slopes, and limits the result to
// +-2047. A sound speed that is zero, negative or NaN gives slope 0.
int16_t table_slope(float direction, float sound_speed) {
    if (direction == 0.0f || !(sound_speed > 0)) return 0;
    const double x = slope_x(direction, sound_speed);
    double r = std::floor(std::fabs(x) + 0.5);
    if (x < 0) r = -r;
    if (r > 2046) return 2047;
    if (r < -2047) return -2047;
    return int16_t(r);
}
void set_entry(int i, float direction, float sound_speed) {
    // The requested angle is kept as given, even where the slope beside it was limited.
    vexa_directions[i] = direction;
    scb.slopes[i] = table_slope(direction, sound_speed);
}
// Keeps the count inside the 128-entry tables and at least one, as an empty sweep is not
// representable.
int clamp_count(int count) { return std::max(1, std::min(count, 128)); }
}  // namespace

// Same rounding as table_slope but without its +-2047 limit, so steep angles can give slopes that
// no table entry holds.
int16_t vexa_dir_to_slope(float direction, float sound_speed) {
    if (direction == 0.0f || !(sound_speed > 0)) return 0;
    const double x = slope_x(direction, sound_speed);
    double r = std::floor(std::fabs(x) + 0.5);
    if (x < 0) r = -r;
    return int16_t(long(r));
}

// Inverse of vexa_dir_to_slope: 1.5625e-9 is 1 / 6.4e8. With equal flip flags, the default pitch
// and 1500 m/s, -577 returns about 29.98 degrees, the small loss coming from rounding.
float vexa_slope_to_dir(uint16_t slope, float sound_speed) {
    const int16_t s = int16_t(slope);
    if (s == 0) return 0.0f;
    const double sign = flip_vexa == flip_vexa_hw ? -1.0 : 1.0;
    double a = sign * s * double(sound_speed) * 1.5625e-9 * double(div_vexa_pitch);
    // Large slopes can push the sine past 1, where asin would return NaN.
    a = std::max(-1.0, std::min(1.0, a));
    return float(std::asin(a));
}

// Affects later conversions only; slopes already in the sweep table keep their sign until the
// sweep is set again.
void vexa_set_flip(int flip) { flip_vexa = uint8_t(flip ? 1 : 0); }
void vexa_set_hw_flip(int flip) { flip_vexa_hw = uint8_t(flip ? 1 : 0); }

void vexa_set_sweep(float opening, float centre, int count, float sound_speed) {
    const int n = clamp_count(count);
    scb.ndirections = uint16_t(n);
    // A single direction sits at the centre; the formula below would divide by zero.
    if (n == 1) {
        set_entry(0, centre, sound_speed);
        return;
    }
    // Both ends are included: an opening of 1.0 around 0 with five entries gives -0.5, -0.25, 0,
    // 0.25, 0.5.
    for (int i = 0; i < n; ++i) set_entry(i, centre - opening / 2 + float(i) * opening / float(n - 1), sound_speed);
}

void vexa_set_sinusoidal_sweep(float opening, float centre, int count, float sound_speed) {
    const int n = clamp_count(count);
    scb.ndirections = uint16_t(n);
    printf("Slope:");
    if (n == 1) {
        set_entry(0, centre, sound_speed);
        return;
    }
    // One full cosine period without repeating its start, so looping over the table is smooth. An
    // opening of 1.0 around 0 with four entries gives about 0.5, 0, -0.5, 0.
    for (int i = 0; i < n; ++i) {
        set_entry(i, centre + (opening / 2) * float(std::cos(2 * M_PI * i / n)), sound_speed);
        printf("%8.2fdeg => %7d\n", vexa_directions[i] * 180.0 / M_PI, scb.slopes[i]);
    }
}

// Fisher-Yates shuffle in place; lengths of 0 or 1 change nothing.
void shuffle_uint8(uint8_t* bytes, int length) {
    for (int i = 0; i + 1 < length; ++i) {
        // Maps rand() to i .. length - 1. The + 1 in the divisor keeps the largest rand() value
        // from yielding an index past the end.
        const int j = i + rand() / (RAND_MAX / (length - i) + 1);
        std::swap(bytes[i], bytes[j]);
    }
}

void vexa_set_random_sweep(float opening, float centre, int count, float sound_speed) {
    const int n = clamp_count(count);
    scb.ndirections = uint16_t(n);
    if (n == 1) {
        set_entry(0, centre, sound_speed);
        return;
    }
    uint8_t list[128];
    for (int i = 0; i < n; ++i) list[i] = uint8_t(i);
    shuffle_uint8(list, n);
    // The list is a permutation, so each slot is filled exactly once with the same angles as
    // vexa_set_sweep, only in random order.
    for (int i = 0; i < n; ++i) set_entry(list[i], centre - opening / 2 + float(i) * opening / float(n - 1), sound_speed);
}

// Replaces the sweep with this one direction and writes it straight to every board over raw I2C.
void vexa_set_dir_now(float direction, float sound_speed) {
    const int16_t slope = table_slope(direction, sound_speed);
    const uint16_t offset = uint16_t(8192 - slope);
    vexa_directions[0] = direction;
    scb.slopes[0] = slope;
    scb.ndirections = 1;
    enable_vexa_raw_i2c();
    for (int b = 0; b < vexa_board_count(); ++b) {
        if (!i2c_idle()) break;
        write_mapped_fpgareg(VEXA_I2C_WR0, offset);
        write_mapped_fpgareg(VEXA_I2C_WR1, uint16_t(slope));
        // Same layout as i2c_command: a four-byte write to addresses 0x60 to 0x63 of device b,
        // offset in the first two bytes and slope in the others.
        write_mapped_fpgareg(VEXA_I2C_CMD, uint16_t(0x1863 + 0x100 * b));
        if (!i2c_idle()) break;
    }
    // Also reached after a timeout, so the raw port is not left open.
    disable_vexa_raw_i2c();
}

void vexa_set_offset_for_board(uint16_t value, int board) {
    write_mapped_vexareg(uint32_t(board), VEXA_REG_STEER_OFFSET, value);
}
void vexa_set_steer_for_board(uint16_t value, int board) {
    write_mapped_vexareg(uint32_t(board), VEXA_REG_STEER_SLOPE, value);
}

void vexa_set_steer(int16_t slope) {
    const int nb = partno_opt4 == 'd' ? 2 : (partno_opt4 == 'e' ? 4 : 1);
    // The offset moves by the slope times the board count: four boards at slope 100 give 8192 -
    // 400 = 7792. All offsets are written before the first slope.
    for (int b = 0; b < nb; ++b) vexa_set_offset_for_board(uint16_t(8192 - (nb == 1 ? 1 : nb) * slope), b);
    for (int b = 0; b < nb; ++b) vexa_set_steer_for_board(uint16_t(slope), b);
}

// Returns the lowest matching index from 1 up. Index 0 doubles as the answer for an unknown slope,
// so the search does not need to test it.
uint16_t vexa_slope_to_nr(uint16_t slope) {
    for (int i = 1; i < scb.ndirections; ++i)
        if (scb.slopes[i] == int16_t(slope)) return uint16_t(i);
    return 0;
}

// Checked against the table size, not the current count, so entries left from a longer sweep can
// still be read.
float vexa_nr_to_dir(int index) { return index >= 0 && index < 128 ? vexa_directions[index] : 0.0f; }
const float* vexa_get_directions() { return vexa_directions; }
int vexa_direction_count() { return scb.ndirections; }
int16_t vexa_table_slope(int index) { return index >= 0 && index < 128 ? scb.slopes[index] : 0; }

// Steps before reading: with three directions a fresh counter yields entries 1, 2, 0, 1 and so on.
// A sweep shortened in between simply restarts at entry 0.
int16_t vexa_get_demo_slopeval(int board) {
    uint16_t& c = demo_counter[board & 3];
    ++c;
    if (c < scb.ndirections) return scb.slopes[c];
    c = 0;
    return scb.slopes[0];
}

uint16_t vexa_demo_steer_slope() { return uint16_t(vexa_get_demo_slopeval(0)); }

// ---------------------------------------------------------------------------------------------
// Transfers.

void enable_vexa_raw_i2c() { write_mapped_fpgareg(VEXA_RAW_ENABLE, 2); }
void disable_vexa_raw_i2c() { write_mapped_fpgareg(VEXA_RAW_ENABLE, 0); }

namespace {
// Bit 14 marks a read, bits 11-12 hold count - 1, bits 8-10 the device, and the low byte the last
// address of the block rather than the first. Reading four bytes at address 0 of device 0 gives
// 0x5803.
uint16_t i2c_command(bool read, int count, int address, int device) {
    return uint16_t((read ? 0x4000 : 0) | ((count - 1) & 3) << 11 | (device & 7) << 8 | ((address + count - 1) & 0xFF));
}
}  // namespace

int write_raw_i2c_block(const uint8_t* bytes, int count, int address, int device) {
    if (count < 1 || count > 4 || !bytes) return -1;
    // The data registers may be loaded only once the previous transfer has finished.
    if (!i2c_idle()) return -1;
    uint8_t b[4] = {0, 0, 0, 0};
    memcpy(b, bytes, size_t(count));
    write_mapped_fpgareg(VEXA_I2C_WR0, uint16_t(b[0] | b[1] << 8));
    if (count > 2) write_mapped_fpgareg(VEXA_I2C_WR1, uint16_t(b[2] | b[3] << 8));
    write_mapped_fpgareg(VEXA_I2C_CMD, i2c_command(false, count, address, device));
    return i2c_idle() ? 0 : -1;
}

int read_raw_i2c_block(uint8_t* bytes, int count, int address, int device) {
    if (count < 1 || count > 4 || !bytes) return -1;
    if (!i2c_idle()) return -1;
    write_mapped_fpgareg(VEXA_I2C_CMD, i2c_command(true, count, address, device));
    // The read registers are valid only after the command completes. On a timeout the caller's
    // bytes stay untouched.
    if (!i2c_idle()) return -1;
    const uint16_t w0 = read_mapped_fpgareg(VEXA_I2C_RD0), w1 = read_mapped_fpgareg(VEXA_I2C_RD1);
    const uint8_t b[4] = {uint8_t(w0), uint8_t(w0 >> 8), uint8_t(w1), uint8_t(w1 >> 8)};
    memcpy(bytes, b, size_t(count));
    return 0;
}

int write_vexa_raw_i2c(const uint8_t* bytes, int count, int address, int board) {
    // Ten bytes go as blocks of 4, 4 and 2. A failure stops at once, with the earlier blocks
    // already written.
    for (int done = 0; done < count; done += 4)
        if (write_raw_i2c_block(bytes + done, std::min(4, count - done), address + done, board) != 0) return -1;
    return 0;
}

int read_vexa_raw_i2c(uint8_t* bytes, int count, int address, int board) {
    for (int done = 0; done < count; done += 4)
        if (read_raw_i2c_block(bytes + done, std::min(4, count - done), address + done, board) != 0) return -1;
    return 0;
}

namespace {
// Reads the check byte of the last block sent to a board: 0 when good, else the byte (-1: no answer).
int block_check(int board) {
    if (!i2c_idle()) return -1;
    // A one-byte read from address 0x79 of the board's device.
    write_mapped_fpgareg(VEXA_I2C_CMD, uint16_t(0x4079 + 0x100 * board));
    if (!i2c_idle()) return -1;
    return read_mapped_fpgareg(VEXA_I2C_RD0) & 0xFF;
}

// One checked buffer transfer: blocks of block_words words, re-sent while the call's retry budget lasts.
template <typename Control, typename Board, typename Word, typename Retry, typename Fail>
int buffer_transfer(int blocks, int block_words, int total, Control control, Board board_of, Word word, Retry on_retry,
                    Fail on_fail) {
    write_mapped_fpgareg(VEXA_RAW_ENABLE, 2);
    // Shared by all blocks of the call, so a bad link ends after 255 repeats in total instead of
    // 255 per block.
    int budget = 255;
    int rc = 0;
    for (int k = 0; k < blocks && rc == 0; ++k) {
        for (;;) {
            if (!buf_idle()) {
                rc = -1;
                break;
            }
            // Names the destination of the block and is sent again on each retry, so the words are
            // rewritten from the block's start.
            write_mapped_fpgareg(VEXA_BUF_CTRL, control(k));
            for (int i = 0; i < block_words; ++i) {
                const int idx = k * block_words + i;
                // The tail of a short input is filled with zeros, because a block is always sent
                // whole.
                write_mapped_fpgareg(VEXA_BUF_DATA, idx < total ? word(idx) : 0);
            }
            if (!buf_idle()) {
                rc = -1;
                break;
            }
            // An unanswered check returns -1, which is non-zero and so uses up a retry like a bad
            // check byte.
            const int check = block_check(board_of(k));
            if (check == 0) break;
            if (budget > 0) {
                --budget;
                on_retry(k, check, budget);
                continue;
            }
            on_fail(k);
            break;
        }
    }
    write_mapped_fpgareg(VEXA_RAW_ENABLE, 0);
    if (!buf_idle()) rc = -1;
    return rc;
}
}  // namespace

int write_pulse_to_vexa(const uint16_t* words, int count, int flags) {
    if (!words) return -1;
    count = std::max(0, std::min(count, 8192));
    // Always sends the whole 8192-word buffer as 16 blocks, with the block number in the control
    // word's high byte: block 3 with no low flags is 0x380. A shorter input therefore clears the
    // rest.
    return buffer_transfer(
        16, 512, count, [&](int k) { return uint16_t(0x80 | (flags & 0x7F) | k << 8); }, [](int) { return 0; },
        [&](int i) { return words[i]; },
        [](int k, int, int left) { debug("CRC error in write VEXA pulse buffer %d, retries %d\n", k, left); },
        [](int k) { error(9077, "CRC error in write VEXA pulse buffer %d \n", k); });
}

int write_delay_to_vexa(const int16_t* values, int count) {
    if (!values) return -1;
    count = std::max(0, std::min(count, 64));
    // Rounds up to whole groups of 32 channels, one group per board: 33 values take two blocks,
    // the second padded with zeros.
    const int chunks = (count + 31) / 32;
    return buffer_transfer(
        chunks, 32, count, [](int k) { return uint16_t(0x4000 + (k % 4) * 32); }, [](int k) { return k % 4; },
        [&](int i) { return uint16_t(values[i]); },
        [](int k, int check, int left) {
            debug("CRC error in write VEXA delay ch %d-%d board %d val = %d, retries %d\n", k * 32, k * 32 + 31, k % 4,
                  check, left);
        },
        [](int k) { error(9078, "CRC error in write VEXA delay ch %d-%d board %d\n", k * 32, k * 32 + 31, k % 4); });
}

int write_apz_to_vexa(const int8_t* codes, int count) {
    if (!codes) return -1;
    count = std::max(0, std::min(count, 64));
    const int chunks = (count + 31) / 32;
    return buffer_transfer(
        chunks, 32, count, [](int k) { return uint16_t(0x8000 + (k % 4) * 32); }, [](int k) { return k % 4; },
        [&](int i) { return uint16_t(codes[i] & 0xF); },
        [](int k, int, int left) {
            debug("CRC error in write VEXA apz ch %d-%d board %d, retries %d\n", k * 32, k * 32 + 31, k % 4, left);
        },
        [](int k) { error(9076, "CRC error in write VEXA apz ch %d-%d board %d\n", k * 32, k * 32 + 31, k % 4); });
}

// Returns 0 on success, 1 when the port does not report completion after the last block, 2 on a
// timeout and -1 for bad arguments. Blocks must come in order, with first and last marking the
// ends of the image.
int write_config_block_to_vexa(const uint16_t* words, int count, int first, int last) {
    if (!words || count < 1 || count > 256) return -1;
    write_mapped_fpgareg(VEXA_PROG_CTRL, uint16_t((count - 1) | (last ? 0x100 : 0) | (first ? 0x8000 : 0)));
    if (!poll_set(VEXA_PROG_CTRL, 0x4000)) {
        error(9081, "VEXA programming port not ready\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) write_mapped_fpgareg(VEXA_PROG_DATA, words[i]);
    // Completion is reported only for the whole image, so earlier blocks return straight away.
    if (!last) return 0;
    if (!poll_clear(VEXA_PROG_CTRL, 0x1000)) {
        error(9081, "VEXA programming port stays busy\n");
        return 2;
    }
    return (read_mapped_fpgareg(VEXA_PROG_CTRL) & 0x2000) ? 0 : 1;
}

// Leaves the file open for the caller. An empty file returns 0 with nothing sent, and an odd last
// byte is ignored.
int prog_vexa_from_file(FILE* fp) {
    if (!fp) return -1;
    if (fseek(fp, 0, SEEK_END) != 0) return -1;
    const long size = ftell(fp);
    rewind(fp);
    if (size <= 0) return size == 0 ? 0 : -1;
    const long words_total = size / 2;
    if (words_total == 0) return 0;
    long sent = 0;
    bool first = true;
    uint8_t bytes[512];
    uint16_t words[256];
    while (sent < words_total) {
        const int n = int(std::min<long>(256, words_total - sent));
        if (fread(bytes, 2, size_t(n), fp) != size_t(n)) return -1;
        // Built from bytes, low byte first, so the words do not depend on the host's byte order.
        for (int i = 0; i < n; ++i) words[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        sent += n;
        // Evaluated after counting this chunk. 500 words go as 256 marked first and 244 marked
        // last; up to 256 words carry both marks in one block.
        const bool last = sent >= words_total;
        const int rc = write_config_block_to_vexa(words, n, first, last);
        if (rc != 0) return rc;
        first = false;
    }
    return 0;
}

int prog_default_vexa() {
    FILE* f = fopen("/mnt/vexa.rbf", "rb");
    if (!f) {
        critical(22274, "Default VEXA image: /mnt/vexa.rbf not found\r\n");
        return -1;
    }
    const int rc = prog_vexa_from_file(f);
    fclose(f);
    if (rc != 0) {
        critical(22273, "Configuring VEXA from /mnt/vexa.rbf , failed\r\n");
        return -1;
    }
    info("Configuring VEXA from /mnt/vexa.rbf , success\r\n");
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Pulse, focus and apodisation.

int calc_vexa_pulse(float f0, float bw, float level, float len, float f_mod, int sweep_type, uint8_t* buffer) {
    // Length and voltage targets are stored before the buffer check, so a call with a null buffer
    // updates only the regulator's inputs.
    vexa_plen = len;
    vexa_sqrt_plen = int(double(len) * 76923.0769230769);
    // The sign is ignored and the fraction dropped: a level of -7.9 uses entry 7, a target of 5.0
    // V.
    const int lvl = int(std::min(std::fabs(level), 15.0f));
    for (int b = 0; b < 4; ++b) vexa_v_target[b] = vexa_v_table[lvl];
    // Sample count at 5 MHz, made even and limited to the 32768 samples the buffer holds.
    long n = long(double(len) * 5e6);
    if (n < 0) n = 0;
    n &= ~1L;
    if (n > 32768) n = 32768;
    if (!buffer) return 0;
    uint16_t words[8192];
    memset(words, 0, sizeof(words));
    // Centres the pulse, four samples to a word: 1000 samples start at word 3971, leaving 3971
    // empty words on either side.
    const int first = int((32768 - n) / 8);
    const double B = bw, T = len;
    // The phase is t * (f0 + offset), so the actual frequency also gains t times the offset's
    // slope. Moving the offset from -B/2 to 0 therefore sweeps the frequency from f0 - B/2 to f0 +
    // B/2; type 1 runs the other way.
    double offset = sweep_type == 1 ? B / 2 : -B / 2;
    const double step = T > 0 ? (sweep_type == 1 ? -B / (T * 1e7) : B / (T * 1e7)) : 0.0;
    double t = -T * 1e-7;
    int8_t quad[4] = {0, 0, 0, 0};
    for (long i = 0; i < n; ++i) {
        float v = triangle(float(2 * M_PI * t * (f0 + offset)));
        if (f_mod != 0)
            v = v * (1 + Q_cos(float(2 * M_PI * f_mod * (1 - B / (2 * double(f0))) * t))) / 2;
        // Truncates toward zero into -7 to 7, so 0.5 becomes 3 and 1.0 becomes 7.
        int s = int(7.5f * v);
        s = std::max(-7, std::min(7, s));
        quad[i % 4] = int8_t(s);
        // Packs four signed 4-bit samples, the earliest in the low bits: 1, -1, 2, 0 become
        // 0x02F1. The second condition flushes a last group of fewer than four.
        if (i % 4 == 3 || i == n - 1) {
            const uint16_t w = uint16_t((quad[0] & 0xF) | (quad[1] & 0xF) << 4 | (quad[2] & 0xF) << 8 |
                                        (quad[3] & 0xF) << 12);
            const int idx = first + int(i / 4);
            if (idx < 8192) words[idx] = w;
            quad[0] = quad[1] = quad[2] = quad[3] = 0;
        }
        offset += step;
        t += 2e-7;
    }
    // The longest pulse fills the whole buffer; this makes it start and end at zero all the same.
    words[0] = words[8191] = 0;
    memcpy(buffer, words, sizeof(words));
    return 0;
}

int calc_vexa_focus(float range, float angle, float sound_speed, int16_t* delays) {
    if (!delays) return -1;
    const int N = elements();
    // Clears all 64 entries, so a 32-element head leaves the upper half at zero.
    memset(delays, 0, sizeof(int16_t) * 64);
    const double R = range, c = sound_speed > 0 ? sound_speed : 1500.0;
    for (int e = 0; e < N; ++e) {
        // Element position relative to the array centre: with 64 elements, from -63 to +63 half
        // pitches.
        const double x = (2.0 * e + 1 - N) * double(vexa_pitch) / 2;
        // Distance from the element to the focus by the law of cosines.
        const double D = std::sqrt(R * R + x * x - 2 * x * R * std::sin(double(angle)));
        // Path difference in 25 ns ticks plus a 100 us bias, so an element exactly at range R gets
        // 4000. Nearer elements get more delay, and the bias keeps usual values positive.
        const double d = ((R - D) / c + 1e-4) * 4e7;
        delays[e] = int16_t(std::max(-32768.0, std::min(32767.0, std::round(d))));
    }
    return 0;
}

// Counts the thresholds that |x| exceeds and restores the sign, giving -6 to 6: 0.5 passes three
// and returns 3, -0.95 returns -6.
int apz_function(float x) {
    int n = 0;
    for (float t : apz_function_table2)
        if (std::fabs(x) > t) ++n;
    return x < 0 ? -n : n;
}

int calc_vexa_apz(int type, int count, int amplitude, uint8_t* codes) {
    if (!codes) return -1;
    const int N = elements();
    memset(codes, 0, 64);
    const float A = float(amplitude);
    // Types 10 to 73 drive the single element type - 10. On a 32-element head, types from 42 on
    // leave every code zero.
    if (type >= 10 && type <= 73) {
        if (type - 10 < N) codes[type - 10] = uint8_t(int8_t(amplitude));
        return 0;
    }
    count = std::max(0, std::min(count, N));
    // Centres the active elements: 32 of 64 occupy 16 to 47, and the others stay zero.
    const int start = (N - count) / 2;
    for (int i = 0; i < count; ++i) {
        const float w = 0.7f - 0.3f * Q_cos(float(2 * M_PI * (i + 0.5) / count));
        // Runs from -1 to 1 across the active elements, so the parabolic types 3 and 4 reach zero
        // at both ends. A single element gets 0, the peak.
        const float x = count > 1 ? (2.0f / float(count - 1)) * ((1.0f - float(count)) / 2 + float(i)) : 0.0f;
        int code = 0;
        switch (type) {
        case 0: code = amplitude; break;
        case 1: code = int(A * w); break;
        // Even types from 2 to 6 pass through the threshold table, where an amplitude of 6 is full
        // scale; the odd ones scale linearly and truncate.
        case 2: code = apz_function(A / 6 * w); break;
        case 3: code = int(A * (1 - x * x)); break;
        case 4: code = apz_function(A / 6 * (1 - x * x)); break;
        case 5: code = int(A * vexa64_cheb30_table[i]); break;
        case 6: code = apz_function(A / 6 * vexa64_cheb30_table[i]); break;
        default: code = 0; break;
        }
        codes[start + i] = uint8_t(int8_t(code));
    }
    return 0;
}

int set_vexa_pulse(const uint8_t* buffer) {
    if (!buffer) return -1;
    // Callers may pass the stored buffer itself to send it again; copying it onto itself is
    // skipped. Any other buffer must hold 16384 bytes.
    if (buffer != rc_vexa_pulse) memcpy(rc_vexa_pulse, buffer, sizeof(rc_vexa_pulse));
    uint16_t words[8192];
    memcpy(words, rc_vexa_pulse, sizeof(words));
    ++vexa_pulse_sets;
    return write_pulse_to_vexa(words, 8192, 0x80);
}

int set_vexa_focus(const int16_t* delays) {
    if (!delays) return -1;
    // Copies all 64 delays, so the source must be full size even on a 32-element head.
    if (delays != rc_vexa_delay) memcpy(rc_vexa_delay, delays, sizeof(rc_vexa_delay));
    ++vexa_focus_sets;
    return write_delay_to_vexa(rc_vexa_delay, elements());
}

int set_vexa_apz(const uint8_t* codes) {
    // Null keeps the requested codes and only re-evaluates masks and gates; everything that
    // changes those calls it this way.
    const int N = elements();
    if (codes) {
        if (codes != rc_vexa_apz) memcpy(rc_vexa_apz, codes, sizeof(rc_vexa_apz));
        for (int e = 0; e < N; ++e) set_apz[e] = int8_t(codes[e]);
    }
    // Starts from all zeros, so a closed gate needs no further handling to mute every element.
    int16_t next[64] = {};
    if (vexa_is_on && vexa_apz_global_enable && vexa_version_compatible)
        for (int e = 0; e < N; ++e) {
            const uint32_t bit = 1u << (e % 32);
            // Muting wins over inversion when both bits are set.
            if (vexa_mute_mask[e / 32] & bit)
                next[e] = 0;
            else if (vexa_pol_mask[e / 32] & bit)
                next[e] = int16_t(-set_apz[e]);
            else
                next[e] = set_apz[e];
        }
    memcpy(mod_apz, next, sizeof(mod_apz));
    // Unchanged codes cost no transfer, so repeated calls are cheap.
    if (memcmp(mod_apz, applied_apz, sizeof(mod_apz)) == 0) return 0;
    memcpy(applied_apz, mod_apz, sizeof(applied_apz));
    int8_t out[64];
    for (int e = 0; e < 64; ++e) out[e] = int8_t(applied_apz[e]);
    ++vexa_apz_sets;
    if (vexa_board_count() == 0) return 0;
    return write_apz_to_vexa(out, N);
}

namespace {
void mask_op(uint32_t* mask, int e, bool set, bool allow_all) {
    if (e >= 0 && e <= 63) {
        if (set)
            mask[e / 32] |= 1u << (e % 32);
        else
            mask[e / 32] &= ~(1u << (e % 32));
    } else if (allow_all && (e & 0xFFFF) == 0xFFFF) {
        mask[0] = mask[1] = set ? 0xFFFFFFFFu : 0u;
    } else {
        return;
    }
    // Each accepted change takes effect at once; an element number out of range returns above
    // without one.
    set_vexa_apz(nullptr);
}
int sprint_mask(const uint32_t* mask, char* text) {
    int k = 0;
    // Prints the highest element first. The caller's buffer needs 74 bytes for 64 elements and 38
    // for 32, terminator included.
    for (int wd = elements() == 64 ? 1 : 0; wd >= 0; --wd) {
        text[k++] = '|';
        for (int bit = 31; bit >= 0; --bit) {
            text[k++] = (mask[wd] >> bit) & 1u ? '1' : '0';
            if (bit % 8 == 0 && bit != 0) text[k++] = ' ';
        }
    }
    text[k++] = '|';
    text[k] = 0;
    return k;
}
}  // namespace

void vexa_mute_element(int e) { mask_op(vexa_mute_mask, e, true, true); }
void vexa_unmute_element(int e) { mask_op(vexa_mute_mask, e, false, true); }
// Polarity works on single elements only; the number for all elements is ignored here, unlike for
// muting.
void vexa_neg_element(int e) { mask_op(vexa_pol_mask, e, true, false); }
void vexa_pos_element(int e) { mask_op(vexa_pol_mask, e, false, false); }
int vexa_sprint_mute_mask(char* text) { return sprint_mask(vexa_mute_mask, text); }
int vexa_sprint_pol_mask(char* text) { return sprint_mask(vexa_pol_mask, text); }
