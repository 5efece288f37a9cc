// Command interpreter of the head: one command line in, one reply text out.

#include <sys/sysinfo.h>
#include <time.h>

#include <errno.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestro/bundle_data.h"
#include "kestro/calib_file.h"
#include "kestro/convenience.h"
#include "kestro/i2c_devices.h"
#include "kestro/kestro.h"
#include "kestro/kestro_threads.h"
#include "kestro/logging.h"
#include "kestro/ntp.h"
#include "kestro/ppi_data.h"
#include "kestro/simroot.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"

namespace {

// Bounds the words of one command line, the command itself included, so at most 31 arguments reach
// a handler. The longest forms read below, set_autogate and set_dev_filter, take seven.
constexpr int MAX_WORDS = 32;
constexpr double RAD2DEG = 180.0 / M_PI;

// Append cursor over a reply buffer that the caller owns. No size is carried, so buf must hold
// MSG_BUF_SIZE bytes: rput measures the space left against that constant. Users set buf[0] to 0
// and used to 0 first, so a handler that appends nothing still leaves an empty string.
struct reply_buf {
    char* buf;
    // Number of characters before the terminating zero. It stays at or below MSG_BUF_SIZE - 1, so
    // buf + used is a valid place for the terminator.
    size_t used;
};

// The attribute makes the compiler check the arguments against the format string; 2 and 3 are the
// positions of the format and of the first variable argument.
void rput(reply_buf& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends formatted text and moves the cursor on. Text that does not fit is cut without telling
// the caller, so a long report stops at MSG_BUF_SIZE - 1 characters and is still terminated.
void rput(reply_buf& r, const char* format, ...) {
    if (r.used >= MSG_BUF_SIZE - 1) return;
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(r.buf + r.used, MSG_BUF_SIZE - r.used, format, ap);
    va_end(ap);
    if (n < 0) return;
    r.used += size_t(n);
    // vsnprintf returns the length the full text would have had, not what it wrote. With used at
    // 4090 and a text of 20 characters, 5 fit; the sum 4110 is pulled back to 4095, and later
    // calls return at once. Without this the next size computation would wrap around.
    if (r.used > MSG_BUF_SIZE - 1) r.used = MSG_BUF_SIZE - 1;
}

// Passes the text as an argument and not as the format, so percent signs in log text or in a
// calibration header are copied as they are.
void rtext(reply_buf& r, const char* text) { rput(r, "%s", text); }

// Leading decimal integer; a word without a number gives 0.
int arg_int(const char* w) { return atoi(w); }

// Leading decimal real; a word without a number (or a non-finite one) gives 0.
double arg_real(const char* w) {
    const char* p = w;
    while (*p == ' ' || *p == '\t') ++p;
    // q only looks ahead, the conversion starts from p. strtod alone would also take "inf", "nan"
    // and hexadecimal, so a digit, or a point followed by a digit, is demanded first. "-.5" gives
    // -0.5 and "10abc" gives 10, while "inf" gives 0.
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    if (!isdigit((unsigned char)*q) && !(*q == '.' && isdigit((unsigned char)q[1]))) return 0.0;
    // strtod would read "0x10" as 16; here it counts as a word without a decimal number.
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return 0.0;
    const double v = strtod(p, nullptr);
    // A number too large for a double, such as 1e999, becomes infinity and then 0 here.
    // arg_real_in refuses the same word instead, so the choice between the two decides whether the
    // client gets an error.
    return std::isfinite(v) ? v : 0.0;
}

// Leading decimal integer within [lo, hi]; false when the number lies outside (also when it
// overflows). A word without a number reads 0, as arg_int.
bool arg_int_in(const char* w, long lo, long hi, long* out) {
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look too large.
    errno = 0;
    char* end = nullptr;
    long v = strtol(w, &end, 10);
    // With no digits strtol leaves end at the start of the word. The 0 used then still has to pass
    // the range test below.
    if (end == w) v = 0;
    if (errno == ERANGE || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Leading decimal real within [lo, hi]; false when it overflows or lies outside. A word without
// a number reads 0, as arg_real.
bool arg_real_in(const char* w, double lo, double hi, double* out) {
    const char* p = w;
    while (*p == ' ' || *p == '\t') ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    double v = 0.0;
    // The same look-ahead as in arg_real, but a word that fails it keeps v at 0 and goes on to the
    // range test, while a number that overflows is refused.
    if ((isdigit((unsigned char)*q) || (*q == '.' && isdigit((unsigned char)q[1]))) &&
        !(q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))) {
        v = strtod(p, nullptr);
        if (!std::isfinite(v)) return false;
    }
    // Written as the negation of being inside, so a value that does not compare, such as NaN,
    // would be refused too. On refusal out is untouched, and on absence of the word callers skip
    // the call, so they can preload out with the value now in force, as set_time_sync does with
    // its gains.
    if (!(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

// A real that a float field holds.
bool arg_float(const char* w, double* out) { return arg_real_in(w, -FLT_MAX, FLT_MAX, out); }

// Decimal, or hexadecimal after "0x"/"0X", optionally negative; false when not such a number.
bool arg_hex_or_dec(const char* w, long* out) {
    // Stricter than the readers above: the whole word must consist of digits of its base. "12abc",
    // "+5" and "-" are refused, where arg_int would read 12, 5 and 0.
    const char* p = w;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Catches an empty rest, as in "-" or "0x"; the loop below would otherwise accept it as 0.
    if (!*p) return false;
    long v = 0;
    for (; *p; ++p) {
        int d;
        if (isdigit((unsigned char)*p))
            d = *p - '0';
        else if (base == 16 && isxdigit((unsigned char)*p))
            d = 10 + tolower((unsigned char)*p) - 'a';
        else
            return false;
        v = v * base + d;
        // Tested after each digit, so v is at most 0xffffffff before the next multiplication and a
        // 64-bit long cannot overflow however long the word is. Accepted values run from
        // -0xffffffff to 0xffffffff; the caller narrows the range further.
        if (v > 0xffffffffL) return false;
    }
    *out = neg ? -v : v;
    return true;
}

// Looks up a display name with a bounds check, because several settings are stored without
// clamping. "set_gate_mode 7" is held as 7 and answered with "UNDEFINED!". n must not exceed the
// number of entries in the table.
const char* name_of(const char* const* table, int n, int index) {
    return (index >= 0 && index < n) ? table[index] : "UNDEFINED!";
}

// Appends the AD-board revision in one of two forms, told apart by byte 2. A value above '/', that
// is from the character '0' upwards, means the array holds printable text; a smaller one means
// numeric bytes printed from index 3 down to 1. Bytes 3, 2, 1 holding 1, 2, 4 print as 1.2.4.
void ad_revision(reply_buf& r, const char* prefix) {
    if ((unsigned char)ad_fw_rev[2] > '/')
        rput(r, "%sGIT: %s", prefix, ad_fw_rev);
    else
        rput(r, "%s%d.%d.%d", prefix, (unsigned char)ad_fw_rev[3], (unsigned char)ad_fw_rev[2],
             (unsigned char)ad_fw_rev[1]);
}

// rev must point to 128 bytes. If the revision cannot be read, a fixed text takes its place, so
// callers print the result without a test; the last byte is zeroed in either case to bound the
// string.
void fpga_revision_text(char* rev) {
    if (!read_mapped_revision(rev)) snprintf(rev, 128, "FPGA rev not available");
    rev[127] = 0;
}

// Takes the time of one source as Unix seconds and prints it twice, split into year, day of year
// and clock time, and as the raw number. The source numbers are the ones set_time_source takes.
void time_line(reply_buf& r, const char* prefix, int source) {
    const double t = snap_irigbregs_to_gm(nullptr, source);
    int year, doy, hour, minute;
    float sec;
    gm_to_irigb(t, &year, &doy, &hour, &minute, &sec);
    rput(r, "%sYear = %d doy= %d %02d:%02d:%06.3f Unix_ts=%f\r\n", prefix, year, doy, hour, minute, sec, t);
}

double thread_seconds_main() { return main_thread_clock; }

// Appends the report to whatever r already holds, which lets more_info put the calibration text in
// front of it. The peak signal figures are printed but not cleared; the peak_signal command does
// that. When the buffer fills up, the tail of the report is lost.
void status_report(reply_buf& r) {
    char rev[128];
    fpga_revision_text(rev);
    rput(r, "==DSP revision==\n%s==FPGA revision==\n%s", kestro_revision_text, rev);
    ad_revision(r, "\n==AD revision==\n");
    rtext(r, "\n");
    // The fourth option letter is compared by its place in the alphabet: from 'c' on, the
    // transmitter revision and the input voltage are reported. The revision command makes the same
    // choice with >= 'c'.
    if (partno_opt4 > 'b') {
        char v[65];
        vexa_read_version(v);
        rput(r, "==VEXA revision==\n%.64s\n", v);
    }
    rput(r, "\n\nSerial number: #%d\nPartno: #%d-%d-%c%c%c%c%c%c\n", serial_number, partno_major, partno_rev,
         partno_opt1, partno_opt2, partno_opt3, partno_opt4, partno_opt5, partno_opt6);
    const sonar_config_t& c = sonar_config_fpga;
    rput(r, "Transducer info: Rad=%f Pitch = %f  (%f deg)\n", c.array_radius, c.element_pitch,
         c.element_angle_pitch * RAD2DEG);
    // Heartbeat clients are not part of this sum.
    const int data_clients = bath_data_clientlist_count() + tp_data_clientlist_count() + snippet_data_clientlist_count();
    rput(r, "SVP detected: %s, SVP wet: %s, Data clients connected: %d, Control clients connected: %d\n",
         pwr_ctrl_has_svp() ? "True" : "False", pwr_ctrl_wet() ? "True" : "False", data_clients,
         cmd_clientlist_count());
    rput(r, "Motherboard temperature %5.2f C\n", sensor.mb_temperature);
    if (i2c_has_psens1() || i2c_has_psens2())
        rput(r, "Internal pressure %7.2f hPa sensor temp %5.2fC\n", sensor.internal_pressure, sensor.psens_temperature);
    if (partno_opt4 > 'b') rput(r, "Input voltage %5.1f V\n", sensor.input_voltage);
    if (sensor.siu_voltage != 0) rput(r, "SIU voltage %5.1f V\n", sensor.siu_voltage);
    const int src = c.time_source;
    rput(r, "Clock drift %fPPM ref %s\n", get_drift(src) * 1e6, get_time_source_name(src));
    rput(r, "Ticks per sec %f ref %s ", ticks_per_sec, get_time_source_name(src));
    rput(r, "Time status = %d\n", time_status(nullptr, src));
    rput(r, "Peak signal: ADC=%5d BF=%5d BP=%5d MF=%5d \n", peak_signal_adc, peak_signal_bf, peak_signal_bp,
         peak_signal_mf);
    rput(r, "Ping number: %8d \n", int(get_ping_number()));
    if (i2c_has_temp()) rtext(r, "I2C Temp sensor (DS7505) found.\n");
    if (i2c_has_psens1()) rtext(r, "I2C Pressure sensor (LPS25HB) found.\n");
    if (i2c_has_psens2()) rtext(r, "I2C Pressure sensor (MS5607) found.\n");
    time_line(r, "IRIG-B time ", 0);
    time_line(r, "NTP / OS time ", 1);
    time_line(r, "NTP+PPS time ", 3);
    time_line(r, "ZDA+PPS time ", 5);
    const int irig = get_irigb_status(nullptr) & 0xff;
    rput(r, "IRIG-B Status = %s (%d)\r\n", get_irigb_status_name(irig), irig);
    rput(r, "Last received IRIG-B time = %f\r\n", get_last_good_irigb_ts());
    rput(r, "Last received ZDA time = %f\r\n", get_last_good_zda_ts());
    // Both start at 0 so that the line below prints defined numbers. The age is the system time
    // minus sync, and the offset is turned from seconds into milliseconds.
    double sync = 0;
    float offset = 0;
    ntp_status(&sync, &offset);
    rput(r, "NTP Server = %s Status = %s Age = %fs Offset = %fms\r\n", ntp_server_ip_string(), ntp_status_string(),
         os_time() - sync, double(offset) * 1000.0);
    rput(r, "SYSCR = 0x%04x SWRST = 0x%04x\r\n", syscr_reg, swrst_reg);
    struct sysinfo si;
    // The result of sysinfo is not looked at; clearing the structure first means a failed call
    // prints zeros and not stack contents.
    memset(&si, 0, sizeof(si));
    sysinfo(&si);
    // Uptime is shown in seconds and again as days and clock time. 93784 s gives 93784 / 86400 = 1
    // day, then 26 % 24 = 2 hours, 1563 % 60 = 3 minutes and 4 seconds, printed as 001 days
    // 02:03:04.
    const long up = si.uptime;
    rput(r, "System   : total uptime  = %7lds  utilization = %5.1f%%  (%03ld days %02ld:%02ld:%02ld)\r\n", up,
         sensor.util_total, up / 86400, (up / 3600) % 24, (up / 60) % 60, up % 60);
    rput(r, "Main     : total runtime = %7.2fs  utilization = %5.1f%%\r\n", thread_seconds_main(), sensor.util_main);
    rput(r, "Bathy    : total runtime = %7.2fs  utilization = %5.1f%%\r\n", bathy_thread_clock, sensor.util_bathy);
    rput(r, "TP       : total runtime = %7.2fs  utilization = %5.1f%%\r\n", tp_thread_clock, sensor.util_tp);
    rput(r, "SS/SP    : total runtime = %7.2fs  utilization = %5.1f%%\r\n", snippet_thread_clock, sensor.util_snippet);
    rput(r, "Periodic : total runtime = %7.2fs  utilization = %5.1f%%\r\n", periodic_thread_clock,
         sensor.util_periodic);
    // The kernel counts memory in blocks of mem_unit bytes. A zero unit, as after a failed call,
    // is taken as 1, and the products are formed in double so that a large memory cannot overflow
    // a 32-bit long.
    const unsigned long unit = si.mem_unit ? si.mem_unit : 1;
    const double tot = double(si.totalram) * unit, fre = double(si.freeram) * unit;
    rput(r, "Memory usage %5.1f%% %dktot %dk free\r\n", tot > 0 ? (tot - fre) * 100.0 / tot : 0.0, int(tot / 1024),
         int(fre / 1024));
    rtext(r, "\r\n");
}

const char kHelpText[] =
    "Zelk hydrographers interface:\r\n"
    "- MODE CONTROL       -\r\n-------\r\n"
    "set_mode [mode]                 : operating mode 0 FLS, 1 bathy, 2 bathy amp only, 3 FLS focus, 4 pass-through\r\n"
    "set_sidescan_mode [mode [dir [width]]] : sidescan/snippet product and split in degrees\r\n"
    "set_tp [code]                   : test point of the water-column stream\r\n"
    "set_mix [phase amp auto]        : bottom detection mix of phase and amplitude\r\n"
    "set_flip [rx [tx]]              : array mounted reversed\r\n"
    "set_default                     : restore the configuration of the end of boot\r\n"
    "- RANGE,RES AND ANGLE-\r\n-------\r\n"
    "set_gate_mode [mode]            : gate by 0 range, 1 depth, 2 range depth\r\n"
    "set_gate_tilt [deg]             : tilt of the depth gates in degrees\r\n"
    "range [start stop]              : range window in meter\r\n"
    "range [r0 r1 d0 d1]             : range and depth windows in meter\r\n"
    "set_direction [deg]             : swath centre direction in degrees\r\n"
    "set_opening_angle [deg]         : swath opening angle in degrees\r\n"
    "set_focus [m]                   : receive focus in meter\r\n"
    "set_aperture [el]               : receive aperture in elements\r\n"
    "set_resolution [v [h]]          : samples per beam and number of beams\r\n"
    "set_resample [type]             : beams by data type: 1,6 512 EA; 2,7 256 EA; 3,5 256 ED; 4 512 ED; 8-11 1024\r\n"
    "set_gate_opening_angle, set_msb1, set_msb2 : held and echoed\r\n"
    "set_tx_direction [deg]          : transmit direction in degrees\r\n"
    "set_tx_focus [m [apz [amp]]]    : transmit focus in meter, apodisation mode and amplitude\r\n"
    "set_tx_aperture [el [apz]]      : transmit aperture in elements, apodisation mode\r\n"
    "set_tx_opening_angle [deg]      : transmit opening angle in degrees\r\n"
    "set_tx_beam_number [n]          : beams in the transmit sequence\r\n"
    "- TX GAIN PINGRATE   -\r\n-------\r\n"
    "set_tx [f bw amp len [mf [mod]]] : pulse: f0 kHz, bw kHz, amp 0-15, len us, match filter, modulation Hz\r\n"
    "set_rx [f [bw [len]]]           : receiver: f0 kHz (negative: follow tx), bw kHz, len us\r\n"
    "set_gain [dB] / autogain [mode] : gain in dB; autogain 0 fixed, 1 adaptive, 2 off\r\n"
    "set_vga [ramp]                  : time-varied gain ramp in dB/100m\r\n"
    "dyn_compress [on]               : dynamic compression of amplitude data\r\n"
    "set_rate [Hz]                   : ping rate in Hz (0: full range)\r\n"
    "set_tp_rate [Hz]                : water-column rate in Hz (-1: every ping)\r\n"
    "set_tp_range [m]                : water-column start range in meter\r\n"
    "set_snippet_rate [Hz]           : snippet rate in Hz\r\n"
    "set_sidescan_rate [Hz]          : sidescan rate in Hz (-1: every ping)\r\n"
    "set_trigger_mode [mode]         : 0 fixed, 1 time-synced, 2 full range, 3 adaptive, 4/5 external\r\n"
    "set_trigger_delay [ms]          : transmit trigger delay in ms\r\n"
    "set_trigger_width [w]           : trigger output width\r\n"
    "- ENVIRONMENT        -\r\n-------\r\n"
    "sound_velocity [m/s]            : fixed sound velocity (0: measured)\r\n"
    "set_sound_velocity_filter [m/s] : probe filter threshold\r\n"
    "time                            : time of the configured source\r\n"
    "set_time_source [s]             : 0 IRIG-B, 1 NTP, 3/4 NTP+PPS, 5/6 ZDA+PPS, 7 ZDA, 8 free run, 9 none\r\n"
    "set_time [unix_ts]              : set the time from a ZDA time\r\n"
    "temperature                     : motherboard temperature\r\n"
    "revision                        : firmware revisions\r\n"
    "info                            : status report\r\n"
    "vexa_info                       : transmitter status\r\n"
    "- GATES AND SNIPPETS -\r\n-------\r\n"
    "set_bath_mode [mode]            : bottom detection mode\r\n"
    "set_autogate [on]               : adaptive gates\r\n"
    "set_autogate_preset [preset]    : adaptive gate preset\r\n"
    "set_snippet_offset [samples]    : snippet window offset\r\n"
    "- POWER CONTROL      -\r\n-------\r\n"
    "auto_power_off [on]             : power off without data clients\r\n"
    "off                             : transmitter and ADCs off\r\n"
    "on                              : transmitter and ADCs on\r\n"
    "power ON                        : set_power [on] requests the power state\r\n"
    "-------\r\n"
    "help                            : this text\r\n"
    "morehelp                        : diagnostic commands\r\n"
    "exit                            : Guess!\r\n"
    "-------\r\n";

const char kMoreHelpText[] =
    "Zelk hydrographers interface:\r\n"
    "dumpreg                 : dump the FPGA registers\r\n"
    "setreg reg val          : write an FPGA register\r\n"
    "getreg reg              : read an FPGA register\r\n"
    "getregs                 : read all FPGA registers\r\n"
    "set_vexa_mute el        : mute a transmit element\r\n"
    "set_vexa_unmute el      : unmute a transmit element\r\n"
    "set_vexa_pos el         : positive polarity of a transmit element\r\n"
    "set_vexa_neg el         : negative polarity of a transmit element\r\n"
    "setvexareg b reg val    : write a transmitter register\r\n"
    "getvexareg b reg        : read a transmitter register\r\n"
    "getvexaregs b           : read all transmitter registers of a board\r\n"
    "setvexareg_raw b reg v  : write a transmitter register on the raw bus\r\n"
    "getvexareg_raw b reg    : read a transmitter register on the raw bus\r\n"
    "setalladc addr val      : write all ADCs\r\n"
    "setadc adc addr val     : write one ADC\r\n"
    "getadc adc addr         : read one ADC\r\n"
    "setadboard b addr val   : write an AD-board register\r\n"
    "getadboard b addr       : read an AD-board register\r\n"
    "set_gain_raw adc [bf mf vf] : raw gains\r\n"
    "set_mf_decimation dec   : decimation before the match filter\r\n"
    "set_ch_sweep step       : channel sweep of the water-column stream\r\n"
    "----------------------\r\n"
    "set_bw_ref vert hor     : amplitude detection bandwidth references\r\n"
    "set_amp_threshold v h r : amplitude thresholds\r\n"
    "err_threshold th        : phase detection error threshold\r\n"
    "vert_filter_len len     : vertical filter length\r\n"
    "bath_params             : bottom detection parameters\r\n"
    "stat_threshold th       : statistics threshold\r\n"
    "----------------------\r\n"
    "verbose level           : verbosity level\r\n"
    "load_vexa file          : program the transmitter FPGA\r\n"
    "load_calib file         : load a calibration file\r\n"
    "set_watchdog s          : watchdog time in s (-1 off)\r\n"
    "set_geom_cor on         : geometric correction off\r\n"
    "----------------------\r\n"
    "set_vexa_psu v ramp chg : transmitter supply\r\n"
    "set_vexa_steer slope    : transmitter steering\r\n"
    "set_vexa_trigger_rate hz : transmitter trigger rate\r\n"
    "----------------------\r\n";

// These words are tested ahead of the other commands in userinterface and answered as unknown. A
// handler added for one of them has no effect until the word is removed from this list.
bool is_reserved(const char* w) {
    static const char* const reserved[] = {"tune_adcs", "set_noise", "set_branch", "sw_tp", "set_map"};
    for (const char* r : reserved)
        if (strcmp(w, r) == 0) return true;
    return false;
}

// Reply for the sound velocity in its current mode.
void sound_velocity_reply(reply_buf& r) {
    // Four answers from three facts: whether the velocity is fixed, whether a probe is fitted, and
    // whether it is wet. A measured value is printed with its sign reversed, so a client can tell
    // it from a fixed one by the number alone. A dry probe answers 0 and a missing one NaN.
    if (!snd_velocity_auto)
        rput(r, "sound_velocity %f # in m/s (set)\r\n", sonar_config_fpga.sound_velocity);
    else if (pwr_ctrl_has_svp() && pwr_ctrl_wet())
        rput(r, "sound_velocity %f # in m/s (measured)\r\n", -snd_velocity);
    else if (pwr_ctrl_has_svp())
        rtext(r, "sound_velocity 0 # in m/s (sensor dry)\r\n");
    else
        rtext(r, "sound_velocity NaN # in m/s (no sensor)\r\n");
}

// Replaces the open calibration file and takes the subarray settings from its header. The file
// stays open in calib_fp after success, since more_info reads the header from it again. After a
// failure to open or to read the header calib_fp is null, and the earlier file is not reopened.
void cmd_load_calib(reply_buf& r, int n, char** w) {
    if (n != 2) {
        rtext(r, "Syntax error\r\n");
        return;
    }
    char path[600];
    // path receives the name that is opened, while the replies and calib_path use the name as the
    // client typed it. A nonzero result ends the command before the current calibration file is
    // closed.
    if (sim_client_path(w[1], path, sizeof(path)) != 0) {
        rtext(r, "Illegal parameters\r\n");
        return;
    }
    if (calib_fp) fclose(calib_fp);
    bool not_regular = false;
    // not_regular separates a path that names something other than a regular file, which is also
    // logged, from other failures. The client gets the same reply for both.
    calib_fp = open_regular_file(path, &not_regular);
    snprintf(calib_path, sizeof(calib_path), "%s", w[1]);
    if (!calib_fp) {
        if (not_regular) warning(0x1104, "Calibration file %s is not a regular file\n", w[1]);
        rput(r, "\nUnable to open calibration file %s\n", w[1]);
        return;
    }
    char header[MSG_BUF_SIZE];
    if (read_info_from_calib_file(calib_fp, header, MSG_BUF_SIZE, sonar_config_fpga.tx_freq, &calib_version, &calib_D,
                                  &calib_d, &calib_D_scale) != 0) {
        // Closing and clearing go together: calib_fp serves elsewhere as the sign that a valid
        // file is loaded, and a stale pointer would be closed a second time by the next
        // load_calib.
        fclose(calib_fp);
        calib_fp = nullptr;
        rput(r, "\nNot valid calibration file %s\n", w[1]);
        return;
    }
    // A header value outside these conditions leaves the present setting alone. The scale is
    // compared with >= 0, unlike the two subarray sizes, because 0 is a value it may take.
    if (calib_d > 0) sonar_config_fpga.subarray_d = calib_d;
    if (calib_D > 0) sonar_config_fpga.subarray_D = calib_D;
    if (calib_D_scale >= 0) sonar_config_fpga.D_scale = calib_D_scale;
    // Requests a full recalculation, as force_update does; it has to be set before recalc_config
    // runs.
    sonar_config_fpga.force_recalc = 1;
    recalc_config(1);
    rput(r, "\nOpen calibration file %s with info:\n%s\n", w[1], header);
}

// Programs the transmitter from a file named by the client. The file is needed only while
// prog_vexa_from_file runs and is closed before the reply, whether programming succeeded or not.
void cmd_load_vexa(reply_buf& r, int n, char** w) {
    if (n != 2) {
        rtext(r, "Syntax error\r\n");
        return;
    }
    char path[600];
    if (sim_client_path(w[1], path, sizeof(path)) != 0) {
        rtext(r, "Illegal parameters\r\n");
        return;
    }
    bool not_regular = false;
    FILE* f = open_regular_file(path, &not_regular);
    if (!f) {
        if (not_regular) warning(0x1105, "VEXA image %s is not a regular file\n", w[1]);
        rput(r, "No such file %s\r\n", w[1]);
        return;
    }
    info("Opening %s for VEXA programming\n", w[1]);
    const int ok = prog_vexa_from_file(f);
    fclose(f);
    rput(r, "Configuring VEXA from  %s, %s\r\n", w[1], ok == 0 ? "success" : "failed");
}

// Runs one self test with power request and receiver switched on, then puts the configuration
// back. Test numbers other than 1, 2 and 3 go through the same power-on and restore and differ
// only in the reply.
void cmd_run_bit_test(reply_buf& r, int n, char** w) {
    if (n < 2) {
        rtext(r, "Syntax error\r\n");
        return;
    }
    const int test = arg_int(w[1]);
    // Slot 0 holds the working configuration for the length of the test; slot 1 is the boot
    // default that set_default restores. The store must come before the two power fields are
    // changed, or the forced values would survive the test.
    store_config(0);
    sonar_config_fpga.power_request = 1;
    sonar_config_fpga.rx_on = 1;
    recalc_config(1);
    if (test == 1) {
        const int res = bit_channel_order_test();
        rput(r, "bit_channel_order_test %s (%d)\r\n", res == 0 ? "SUCCESS" : "FAILED", res);
    } else if (test == 2) {
        rput(r, "bit_adc_noise_test %s\r\n", bit_adc_noise_test() == 0 ? "SUCCESS" : "FAILED");
    } else if (test == 3) {
        rput(r, "bit_vexa_tx_test %s\r\n", bit_vexa_tx_test() == 0 ? "SUCCESS" : "FAILED");
    } else {
        rtext(r, "bit_test not defined \r\n");
    }
    // No branch above returns early, so this point is reached after each test. The recalculation
    // makes the restored settings take effect.
    restore_config(0);
    recalc_config(1);
}

// Without an argument this only reports the server. With one, the name is checked, handed to
// ntp_set_server and logged together with the daemon's process number.
void cmd_set_ntp_server(reply_buf& r, int n, char** w) {
    if (n >= 2) {
        // valid_hostname returns 0 for an acceptable name. A leading dash is refused separately,
        // because on a command line such as the one logged below it would be read as an option.
        if (w[1][0] == '-' || valid_hostname(w[1]) != 0) {
            rtext(r, "Illegal parameters\r\n");
            return;
        }
        ntp_set_server(w[1]);
        info("Starting ntpd: %s %s %s %s  pid = %d\n", "/sbin/ntpd", "-n", "-p", ntp_get_server(), int(ntpd_pid));
    }
    rput(r, "set_ntp_server %s \n", ntp_get_server());
}

// Two uses share this command. Alone it refreshes the sensor record and prints it; with two
// arguments it reads 1 to 4 bytes from a register of the second sensor type. When neither sensor
// is found, the values already in the record are printed unchanged.
void cmd_read_psensor(reply_buf& r, int n, char** w) {
    if (n == 1) {
        if (i2c_has_psens1()) {
            sensor.internal_pressure = i2c_read_psens1_pressure();
            sensor.psens_temperature = i2c_read_psens1_temperature();
        } else if (i2c_has_psens2()) {
            // The update has to precede the two reads of this sensor type, which take their
            // results from it; the first type is read directly.
            i2c_update_psens2();
            sensor.internal_pressure = i2c_read_psens2_pressure();
            sensor.psens_temperature = i2c_read_psens2_temperature();
        }
        rput(r, "%8.3fhPa %5.2fC\r\n", sensor.internal_pressure, sensor.psens_temperature);
        return;
    }
    if (n != 3) {
        rtext(r, "Syntax error\r\n");
        return;
    }
    long reg = 0, len = 0;
    if (!arg_hex_or_dec(w[1], &reg) || !arg_hex_or_dec(w[2], &len) || reg < 0 || reg > 255 || len < 1 || len > 4) {
        rtext(r, "Illegal parameters\r\n");
        return;
    }
    uint32_t value = 0;
    i2c_read_psens2_reg(int(reg), int(len), &value);
    rput(r, "OK %02d: %6d (0x%08x)\r\n", int(reg), int(value), value);
}

// Power state from the rule of the periodic task, at once.
void recompute_power() {
    sonar_config_t& c = sonar_config_fpga;
    // pwr_state weighs the request against the auto-off setting, the client count, temperature and
    // input voltage, so a request for power does not by itself set rx_on. Commands change their
    // setting first, call this, and only then build the reply.
    c.rx_on = uint8_t(pwr_state(c.power_request, c.auto_power_off, pwr_ctrl_clients, sensor.mb_temperature,
                                sensor.input_voltage)
                          ? 1
                          : 0);
    recalc_config(1);
}

// Explains the present rx_on, so recompute_power has to run first. The reasons are tried in order
// and the first that fits is given: a dry probe hides missing clients, and these hide temperature
// and voltage. At exactly 60 C or 19 V the head already counts as outside its limits.
void power_reply(reply_buf& r, const char* prefix) {
    const sonar_config_t& c = sonar_config_fpga;
    const char* why;
    if (c.rx_on)
        why = "Turning Tx and ADCs on\r\n";
    else if (pwr_ctrl_has_svp() && snd_velocity_auto && !pwr_ctrl_wet())
        why = "Keeping off, sonar dry\r\n";
    else if (pwr_ctrl_clients == 0)
        why = "Keeping off, waiting for data clients\r\n";
    else if (sensor.mb_temperature >= 60.0f)
        why = "Keeping off, over temperature\r\n";
    else if (sensor.input_voltage <= 19.0f)
        why = "Keeping off, under voltage\r\n";
    else
        why = "Keeping off, unknown reason\r\n";
    rput(r, "%s%s", prefix, why);
}

// Sets the mode and, with more words, the split direction and width, which are typed in degrees
// and held in radians.
void cmd_set_sidescan_mode(reply_buf& r, int n, char** w) {
    sonar_config_t& c = sonar_config_fpga;
    if (n >= 2) {
        const int m = arg_int(w[1]);
        int mode;
        // Odd numbers from 1 to 29 are kept, numbers above 30 become 31, and the rest, even or
        // below 1, become 0. So 5 stays 5, 6 turns into 0, 30 into 0 and 40 into 31.
        if (m > 30)
            mode = 31;
        else if (m >= 1 && (m & 1))
            mode = m;
        else
            mode = 0;
        c.sidescan_mode = uint16_t(mode);
        if (n >= 3) c.sidescan_split_dir = float(arg_real(w[2]) * M_PI / 180.0);
        if (n >= 4) c.sidescan_split_width = float(arg_real(w[3]) * M_PI / 180.0);
        recalc_config(1);
    }
    rput(r, "set_sidescan_mode %d # %s\r\n", c.sidescan_mode, sidescan_mode_name(c.sidescan_mode));
}

// ---------------------------------------------------------------------------------------------
// Acquisition commands: mode, gates, beams, transmit and receive, gains, rates and triggers.

// Reads word i as a float field value, or answers "Illegal parameters" and returns false.
#define REAL(i, out)                              \
    double out = 0;                               \
    if (!arg_float(w[i], &out)) {                 \
        rtext(r, "Illegal parameters\r\n");       \
        return true;                              \
    }
// Integer counterpart of REAL. Both declare a variable and contain a return, so they need a braced
// block, a function returning bool, and r and w in scope. The true they return means that the
// command was recognised and answered, which keeps userinterface from trying further handlers.
#define INT(i, lo, hi, out)                       \
    long out = 0;                                 \
    if (!arg_int_in(w[i], lo, hi, &out)) {        \
        rtext(r, "Illegal parameters\r\n");       \
        return true;                              \
    }

// Angles are typed and answered in degrees but held in radians: handlers multiply by this on the
// way in and divide on the way out. 90 is stored as about 1.5708 and comes back as 90.0.
constexpr double DEG2RAD = M_PI / 180.0;
// Remembers the last set_adaptive_pingrate choice apart from the trigger mode, so that "set_rate
// 0" can later pick adaptive or plain full-range triggering even after a fixed rate was used in
// between.
int adaptive_pingrate_enabled = 0;

// Answers for one end of the window. Gate mode 0 shows the range field and the other modes show
// the depth field; word is the command as typed, so aliases answer under their own name.
void range_reply(reply_buf& r, const char* word, float range_value, float depth_value) {
    const sonar_config_t& c = sonar_config_fpga;
    rput(r, "%s %1.1f # in meter\r\n", word, c.gate_mode == 0 ? range_value : depth_value);
}

// Handles one command if the word belongs to this group. It returns true once the word matched,
// even when the arguments were refused, and false with nothing appended when it did not. Most
// commands store their arguments, recalculate and echo the stored value; without arguments they
// act as queries, and some recalculate even then.
bool acquisition_command(reply_buf& r, const char* cmd, int n, char** w) {
    sonar_config_t& c = sonar_config_fpga;
// Compares the whole word with case, so "START" and "start" differ. It needs a variable named cmd
// in scope.
#define IS(word) (strcmp(cmd, word) == 0)
    if (IS("set_tp")) {
        long code = 0;
        // The code is taken only if it is 0 to 255 and linelen_from_mux gives a nonzero line
        // length for the current horizontal decimation. Otherwise the old test point stays, with
        // no error text: the client has to compare the echoed number with the one it sent.
        if (n == 2 && arg_hex_or_dec(w[1], &code) && code >= 0 && code <= 255 &&
            linelen_from_mux(uint16_t(code), c.h_decimation) != 0)
            c.tp = int32_t(code);
        recalc_config(1);
        rput(r, "set_tp %d # %s\r\n", c.tp, fpgaregs_PPI_MUX_CTRL_REG_mode_name(c.tp));
    } else if (IS("set_mode")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, m);
            // Clamped, not refused: -3 becomes 0 and 9 becomes 4, and the echo shows what was
            // stored.
            c.sonar_mode = uint16_t(m < 0 ? 0 : (m > 4 ? 4 : m));
        }
        recalc_config(1);
        rput(r, "set_mode %d # %s\r\n", c.sonar_mode, name_of(sonar_mode_name, 5, c.sonar_mode));
    } else if (IS("set_gate_mode")) {
        if (n == 2) {
            INT(1, INT16_MIN, INT16_MAX, m);
            c.gate_mode = int16_t(m);
            recalc_config(1);
        }
        rput(r, "set_gate_mode %d # gate by %s\r\n", c.gate_mode, name_of(gate_mode_name, 3, c.gate_mode));
    } else if (IS("set_sidescan_split")) {
        if (n >= 2) {
            REAL(1, dir);
            c.sidescan_split_dir = float(dir * DEG2RAD);
        }
        if (n >= 3) {
            REAL(2, width);
            c.sidescan_split_width = float(width * DEG2RAD);
        }
        if (n >= 2) recalc_config(1);
        rput(r, "set_sidescan_split %5.1f %5.1f # deg\r\n", c.sidescan_split_dir / DEG2RAD,
             c.sidescan_split_width / DEG2RAD);
    } else if (IS("depth_range")) {
        if (n >= 3) {
            REAL(1, a);
            REAL(2, b);
            c.start_depth = float(a);
            c.stop_depth = float(b);
            // In gate mode 0 this command moves the range window along with the depth window and
            // then answers with the range fields. In the other modes the range window is left as
            // it was.
            if (c.gate_mode == 0) {
                c.start_range = float(a);
                c.stop_range = float(b);
            }
        }
        recalc_config(1);
        if (c.gate_mode == 0)
            rput(r, "depth_range %1.1f %1.1f # in meter\r\n", c.start_range, c.stop_range);
        else
            rput(r, "depth_range %1.1f %1.1f # in meter\r\n", c.start_depth, c.stop_depth);
    } else if (IS("start_depth") || IS("start_range")) {
        if (n == 2) {
            REAL(1, a);
            // The depth and range words share this branch and both fields get the same value, so
            // changing the gate mode later does not bring back an older start. The stop commands
            // below do likewise.
            c.start_range = c.start_depth = float(a);
            recalc_config(1);
        }
        range_reply(r, cmd, c.start_range, c.start_depth);
    } else if (IS("stop_depth") || IS("stop_range")) {
        if (n == 2) {
            REAL(1, a);
            c.stop_range = c.stop_depth = float(a);
            recalc_config(1);
        }
        range_reply(r, cmd, c.stop_range, c.stop_depth);
    } else if (IS("range") || IS("set_range")) {
        // Four numbers set range and depth separately; two set both windows alike. With three
        // numbers the second form applies and the third is ignored, and a single number changes
        // nothing.
        if (n >= 5) {
            REAL(1, r0);
            REAL(2, r1);
            REAL(3, d0);
            REAL(4, d1);
            c.start_range = float(r0);
            c.stop_range = float(r1);
            c.start_depth = float(d0);
            c.stop_depth = float(d1);
        } else if (n >= 3) {
            REAL(1, r0);
            REAL(2, r1);
            c.start_range = c.start_depth = float(r0);
            c.stop_range = c.stop_depth = float(r1);
        }
        if (n >= 3) recalc_config(1);
        // Four figures are printed if four were given or if gating is by range and depth together.
        // Otherwise the depth window is left out of the answer, even where it differs.
        if (n >= 5 || c.gate_mode == 2)
            rput(r, "range %1.1f %1.1f %1.1f %1.1f # in meter\r\n", c.start_range, c.stop_range, c.start_depth,
                 c.stop_depth);
        else
            rput(r, "range %1.1f %1.1f # in meter\r\n", c.start_range, c.stop_range);
    } else if (IS("set_gate_tilt")) {
        if (n >= 2) {
            REAL(1, t);
            c.gate_tilt = float(t * DEG2RAD);
        }
        recalc_config(1);
        rput(r, "set_gate_tilt %1.1f # in degrees\r\n", c.gate_tilt / DEG2RAD);
    } else if (IS("direction") || IS("set_direction")) {
        if (n == 2) {
            REAL(1, d);
            c.direction = float(d * DEG2RAD);
            recalc_config(1);
        }
        rput(r, "direction %1.1f # in degrees\r\n", c.direction / DEG2RAD);
    } else if (IS("opening_angle") || IS("set_opening_angle")) {
        if (n == 2) {
            REAL(1, o);
            c.opening_angle = float(o * DEG2RAD);
            recalc_config(1);
        }
        rput(r, "opening_angle %1.1f # in degrees \r\n", c.opening_angle / DEG2RAD);
    } else if (IS("set_resolution")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            // Samples are held within 32 to 32768 and beams within 64 to 512. The decimations in
            // the reply are read after recalc_config, so they belong to the new sizes.
            c.max_samples = uint16_t(v < 32 ? 32 : (v > 32768 ? 32768 : v));
        }
        if (n >= 3) {
            INT(2, INT32_MIN, INT32_MAX, h);
            c.beams = uint16_t(h < 64 ? 64 : (h > 512 ? 512 : h));
        }
        recalc_config(1);
        rput(r, "set_resolution %d %d # decimation (v/h) = %d / %d\r\n", c.max_samples, c.beams, c.v_decimation,
             c.h_decimation);
    } else if (IS("set_focus")) {
        // Requires exactly one argument: "set_focus 10 20" changes nothing and answers with the
        // present focus. Commands that test n >= 2 ignore surplus words instead, so the two tests
        // are not interchangeable.
        if (n == 2) {
            REAL(1, f);
            c.focus = float(f);
            recalc_config(1);
        }
        rput(r, "set_focus %1.3f # in meter\r\n", c.focus);
    } else if (IS("set_beamformer")) {
        if (n == 4) {
            REAL(1, f);
            REAL(2, o);
            REAL(3, d);
            c.focus = float(f);
            c.opening_angle = float(o * DEG2RAD);
            c.direction = float(d * DEG2RAD);
            recalc_config(1);
        }
        rput(r, "set_beamformer %1.1f %1.1f %1.1f # focus open dir\r\n", c.focus, c.opening_angle / DEG2RAD,
             c.direction / DEG2RAD);
    } else if (IS("set_resample")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, m);
            // The program's data type codes 1 to 11 are held as sent; others clamp to 0 to 3.
            c.resample_mode = int32_t(m >= 1 && m <= 11 ? m : (m < 0 ? 0 : (m > 3 ? 3 : m)));
        }
        // A head with this option letter is fixed to mode 2 whatever was asked for, and a plain
        // query enforces it as well.
        if (partno_opt6 == 'o') c.resample_mode = 2;
        rput(r, "set_resample %d # %s\r\n", c.resample_mode, name_of(hor_resample_mode_name, 12, c.resample_mode));
    } else if (IS("set_gate_opening_angle")) {
        if (n == 2) {
            REAL(1, o);
            c.gate_opening_angle = float(o * DEG2RAD);
        }
        rput(r, "set_gate_opening_angle %1.1f # in degrees\r\n", c.gate_opening_angle / DEG2RAD);
    } else if (IS("set_msb1") || IS("set_msb2")) {
        // Both commands share one body by pointing at the record to fill. The four values are kept
        // as typed, in kHz and microseconds, and no recalculation follows: the set is stored and
        // echoed only.
        float* set = IS("set_msb1") ? c.msb1 : c.msb2;
        if (n >= 5) {
            REAL(1, f);
            REAL(2, bw);
            INT(3, INT32_MIN, INT32_MAX, amp);
            REAL(4, len);
            set[0] = float(f);
            set[1] = float(bw);
            set[2] = float(amp);
            set[3] = float(len);
        }
        rput(r, "%s %1.2f %1.2f %d %1.1f # f0 in kHz, bw in kHz, amp, len in us\r\n", cmd, set[0], set[1],
             int(set[2]), set[3]);
    } else if (IS("set_aperture")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, a);
            c.aperture = int32_t(a);
        }
        recalc_config(1);
        rput(r, "set_aperture %d\r\n", c.aperture);
    } else if (IS("set_bf") || IS("set_split_bf") || IS("set_split_bf_test")) {
        const bool split = IS("set_split_bf"), test = IS("set_split_bf_test");
        // The three words differ first in the mode they select: 1 for set_split_bf, 9 for
        // set_split_bf_test and 0 for set_bf. This happens even without arguments, so these
        // commands are not plain queries.
        c.bf_mode = split ? 1 : (test ? 9 : 0);
        if (n >= 4) {
            REAL(1, f);
            REAL(2, d);
            REAL(3, o);
            c.focus = float(f);
            c.direction = float(d * DEG2RAD);
            c.opening_angle = float(o * DEG2RAD);
        }
        if (!split && !test && n >= 5) {
            INT(4, INT32_MIN, INT32_MAX, a);
            c.aperture = int32_t(a);
        }
        if (split && n >= 6) {
            // The meaning of word 4 depends on the command: the aperture for set_bf, and the first
            // of the two subarray sizes for set_split_bf, which takes them only as a pair.
            INT(4, INT32_MIN, INT32_MAX, D);
            INT(5, INT32_MIN, INT32_MAX, d);
            c.subarray_D = int32_t(D);
            c.subarray_d = int32_t(d);
        }
        if (split && n >= 7) {
            INT(6, INT32_MIN, INT32_MAX, s);
            c.D_scale = int32_t(s);
        }
        if (test && n >= 6) {
            c.subarray_D = 21;
            c.subarray_d = 7;
        }
        recalc_config(1);
        if (split)
            rput(r, "Beamformer focus = %f dir=%1.0f open=%1.0f D/d=%d/%d D_scale=%d\r\n", c.focus,
                 c.direction / DEG2RAD, c.opening_angle / DEG2RAD, c.subarray_D, c.subarray_d, c.D_scale);
        else if (test)
            rput(r, "Beamformer focus = %f dir=%1.0f open=%1.0f D/d=%d/%d Testmode, one subbeam per ch\r\n", c.focus,
                 c.direction / DEG2RAD, c.opening_angle / DEG2RAD, c.subarray_D, c.subarray_d);
        else
            rput(r, "Beamformer focus = %f dir=%1.0f open=%1.0f A=%d\r\n", c.focus, c.direction / DEG2RAD,
                 c.opening_angle / DEG2RAD, c.aperture);
    } else if (IS("set_bf_test")) {
        // Starts from the stored test values, so trailing arguments that are left out keep what
        // the previous test used.
        long t = 0, beam = c.bf_test_a, apz = c.bf_test_b, apz2 = c.bf_test_c;
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            t = v;
            // The mode passes through -1 with a recalculation of its own, so the final one below
            // meets a changed mode even when the same test is requested twice.
            c.bf_mode = -1;
            recalc_config(1);
            if (n >= 3) {
                INT(2, INT32_MIN, INT32_MAX, b);
                beam = b;
            }
            if (n >= 4) {
                INT(3, INT32_MIN, INT32_MAX, a);
                apz = a;
            }
            if (n >= 5) {
                INT(4, INT32_MIN, INT32_MAX, a2);
                apz2 = a2;
            }
            c.bf_test_a = int32_t(beam);
            c.bf_test_b = int32_t(apz);
            c.bf_test_c = int32_t(apz2);
            // Test numbers 1 to 4 map to modes 3 to 6, and any other number maps to mode 2, the
            // same mode as the command without arguments.
            c.bf_mode = t == 1 ? 3 : t == 2 ? 4 : t == 3 ? 5 : t == 4 ? 6 : 2;
        } else {
            c.bf_mode = 2;
        }
        recalc_config(1);
        const int b = c.bf_test_a, a = c.bf_test_b, a2 = c.bf_test_c;
        // The same three stored numbers mean different things in each test: the first can be a
        // beam, an element or an element offset. Each reply names them for its own case, so a new
        // test needs its own line here as well as a mode above.
        switch (n >= 2 ? t : 0) {
            case 1: rput(r, "Beamformer test: beam=%d set to el=%d apz=%d\r\n", b, a, a2); break;
            case 2:
                rput(r, "Beamformer test: delay by beam Beam x: el[%d] apz=127 delay=%d+(%d*x)/100\r\n", b, a, a2);
                break;
            case 3: rtext(r, "Beamformer test: ch 64 to all beams, different apodization\r\n"); break;
            case 4:
                rput(r, "Beamformer test: one ch per beam Beam x: el[x/4+%d] apz=%d neighbour apz=%d\r\n", b, a, a2);
                break;
            default:
                rput(r, "Beamformer test: one ch per beam Beam x: el[x+%d] apz=%d delay=%d\r\n", b, a, a2);
                break;
        }
    } else if (IS("set_alt_rx_phase")) {
        if (n >= 2) {
            INT(1, 0, 255, v);
            c.alt_rx_phase = uint8_t(v);
        }
        recalc_config(1);
        rput(r, "set_alt_rx_phase %d\r\n", c.alt_rx_phase);
    } else if (IS("kukkeri") || IS("tweek") || IS("tweak")) {
        if (n >= 2) {
            REAL(1, v);
            delay_kukkeri = float(v);
        }
        if (n >= 3) {
            REAL(2, v);
            BCFjenkekukkeri = float(v);
        }
        if (n >= 4) {
            REAL(3, v);
            BPMjenkekukkeri = float(v);
        }
        if (n >= 5) {
            INT(4, INT32_MIN, INT32_MAX, v);
            phase_delay_kukkeri = int(v);
        }
        if (n >= 6) {
            INT(5, 0, 255, v);
            flip_beamformer_kukkeri = uint8_t(v);
        }
        recalc_config(1);
        rput(r, "Tweaks:  delay=%f BCFjenki=%f BPMjenki=%f phase_branch_delay=%i flip_beamformer=%d \r\n",
             delay_kukkeri, BCFjenkekukkeri, BPMjenkekukkeri, phase_delay_kukkeri, flip_beamformer_kukkeri);
    } else if (IS("set_flip") || IS("flip")) {
        if (n == 2) {
            INT(1, 0, 255, v);
            // One value sets receive and transmit orientation together; two values set them
            // separately. The reply follows the same split.
            c.flip = c.vexa_flip = uint8_t(v);
        } else if (n >= 3) {
            INT(1, 0, 255, v);
            INT(2, 0, 255, t);
            c.flip = uint8_t(v);
            c.vexa_flip = uint8_t(t);
        }
        recalc_config(1);
        if (n <= 2)
            rput(r, "set_flip %d\r\n", c.flip);
        else
            rput(r, "set_flip %d %d #Rx Vexa\r\n", c.flip, c.vexa_flip);
    } else if (IS("set_vexa_flip_hw")) {
        if (n >= 2) {
            INT(1, 0, 255, v);
            c.vexa_hw_flip = uint8_t(v);
        }
        recalc_config(1);
        rput(r, "set_vexa_flip_hw %d\r\n", c.vexa_hw_flip);
    } else if (IS("set_tx_direction")) {
        if (n >= 2) {
            REAL(1, d);
            c.tx_direction = float(d * DEG2RAD);
        }
        recalc_config(1);
        rput(r, "set_tx_direction %1.1f # in degrees\r\n", c.tx_direction / DEG2RAD);
    } else if (IS("set_tx_focus")) {
        if (n >= 2) {
            REAL(1, f);
            c.tx_focus = float(f);
        }
        if (n >= 3) {
            INT(2, 0, 65535, a);
            c.tx_apz_mode = uint16_t(a);
        }
        if (n >= 4) {
            INT(3, 0, 65535, a);
            c.tx_apz_amp = uint16_t(a);
        }
        recalc_config(1);
        if (n >= 3)
            rput(r, "set_tx_focus %1.1f %d %d # in meter, apz mode, apz amp\r\n", c.tx_focus, c.tx_apz_mode,
                 c.tx_apz_amp);
        else
            rput(r, "set_tx_focus %1.1f # in meter\r\n", c.tx_focus);
    } else if (IS("set_tx_aperture")) {
        if (n >= 2) {
            INT(1, 0, 65535, a);
            c.tx_aperture = uint16_t(a);
        }
        if (n >= 3) {
            INT(2, 0, 65535, a);
            c.tx_apz_mode = uint16_t(a);
        }
        recalc_config(1);
        if (n >= 3)
            rput(r, "set_tx_aperture %d %d # in elements, apz mode\r\n", c.tx_aperture, c.tx_apz_mode);
        else
            rput(r, "set_tx_aperture %d # in elements\r\n", c.tx_aperture);
    } else if (IS("set_tx_opening_angle")) {
        if (n == 2) {
            REAL(1, o);
            c.tx_opening_angle = float(o * DEG2RAD);
            recalc_config(1);
        }
        rput(r, "set_tx_opening_angle %1.1f # in degrees \r\n", c.tx_opening_angle / DEG2RAD);
    } else if (IS("set_tx_beam_number")) {
        if (n == 2) {
            INT(1, 0, 65535, v);
            c.tx_beam_number = uint16_t(v);
            recalc_config(1);
        }
        rput(r, "set_tx_beam_number %d\r\n", c.tx_beam_number);
    } else if (IS("set_mf_decimation")) {
        if (n == 2) {
            INT(1, 0, 255, v);
            c.mf_decimation = uint8_t(v);
            recalc_config(1);
        }
        rput(r, "set_mf_decimation %d\r\n", c.mf_decimation);
    } else if (IS("set_ch_sweep")) {
        if (n == 2) {
            INT(1, INT16_MIN, INT16_MAX, v);
            c.ch_sweep = int16_t(v);
        }
        rput(r, "set_ch_sweep %d\r\n", c.ch_sweep);
    } else if (IS("set_tx")) {
        if (n >= 5) {
            REAL(1, f);
            REAL(2, bw);
            INT(3, INT32_MIN, INT32_MAX, amp);
            REAL(4, len);
            // Typed units become Hz and seconds. "set_tx 400 80 10 40" stores 400000 Hz, 80000 Hz,
            // amplitude 10 and 0.00004 s, and the reply converts them back. Fewer than four values
            // leave the pulse unchanged.
            c.tx_freq = float(f * 1000.0);
            c.tx_bw = float(bw * 1000.0);
            c.tx_amp = int32_t(amp);
            c.tx_len = float(len * 1e-6);
            if (n >= 6) c.match_filter_on = arg_int(w[5]) != 0 ? 1 : 0;
            if (n >= 7) {
                REAL(6, mod);
                c.tx_mod_freq = float(mod);
            }
            recalc_config(1);
        }
        rput(r, "set_tx %1.2f %1.2f %d %1.1f %d # f0 in kHz, bw in kHz, amp, len in us, match-filter\r\n",
             c.tx_freq / 1000.0, c.tx_bw / 1000.0, c.tx_amp, c.tx_len * 1e6, c.match_filter_on);
    } else if (IS("set_rx")) {
        if (n >= 2) {
            REAL(1, f);
            // A negative frequency is a switch and not a value: the receiver follows the
            // transmitter and the stored rx_freq is left alone. Zero or more turns following off
            // and is stored in Hz.
            c.rx_follows_tx = f < 0 ? 1 : 0;
            if (f >= 0) c.rx_freq = float(f * 1000.0);
        }
        if (n >= 3) {
            REAL(2, bw);
            c.rx_bw = float(bw * 1000.0);
        }
        if (n >= 4) {
            REAL(3, len);
            c.rx_len = float(len * 1e-6);
        }
        recalc_config(1);
        rput(r, "set_rx %1.2f %1.2f %1.1f # f0 in kHz, bw in kHz, len in us\r\n", c.rx_freq / 1000.0,
             c.rx_bw / 1000.0, c.rx_len * 1e6);
    } else if (IS("set_sweeptype") || IS("set_sweep_type")) {
        if (n == 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            c.sweep_type = uint16_t(v < 0 ? 0 : (v > 2 ? 2 : v));
        }
        recalc_config(1);
        rput(r, "set_sweeptype %d # %s\r\n", c.sweep_type, name_of(sweeptype_name, 3, c.sweep_type));
    } else if (IS("set_alt_mf")) {
        if (n == 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            c.alt_mf = uint16_t(v < 0 ? 0 : (v > 2 ? 2 : v));
        }
        recalc_config(1);
        rput(r, "set_alt_mf %d # %s\r\n", c.alt_mf, name_of(alt_mf_name, 4, c.alt_mf));
    } else if (IS("set_gain")) {
        if (n >= 2) {
            REAL(1, g0);
            // The total gain is limited to -10 to 80 dB and then split so that the digital part is
            // a multiple of 6 dB; the analog part takes the remainder. The reply prints the sum
            // and both parts.
            const double g = g0 < -10 ? -10 : (g0 > 80 ? 80 : g0);
            double analog;
            if (c.vga_ramp != 0) {
                // With a ramp set, the analog part is only the remainder within 0 to 6. Adding
                // 120, a multiple of 6, keeps the argument of fmod positive for gains down to -10.
                // For 50 dB, fmod(170, 6) is 2, so the digital part is 48.
                analog = std::fmod(g + 120.0, 6.0);
            } else {
                // Without a ramp the analog part carries the gain up to 35 dB. 20 dB is all
                // analog. For 50 dB, A is 35, fmod(135, 6) adds 3, and the split is 38 analog and
                // 12 digital. For -10 dB, A is 0, the analog part 2 and the digital part -12.
                const double A = g < 0 ? 0 : (g > 35 ? 35 : g);
                analog = A + std::fmod(g - A + 120.0, 6.0);
            }
            c.analog_gain = float(analog);
            c.digital_gain = float(g - analog);
            recalc_config(1);
        }
        rput(r, "set_gain %3.0f # dB (analog = %fdB digital=%fdB\r\n", double(c.analog_gain + c.digital_gain),
             c.analog_gain, c.digital_gain);
    } else if (IS("set_gain_raw")) {
        if (n >= 2) {
            REAL(1, adc);
            c.adc_gain = float(adc);
        }
        if (n >= 5) {
            INT(2, INT32_MIN, INT32_MAX, bf);
            INT(3, INT32_MIN, INT32_MAX, mf);
            INT(4, INT32_MIN, INT32_MAX, vf);
            // The three digital gains go through configure_gain, not straight into the
            // configuration; the reply reads them back from the configuration after the
            // recalculation.
            configure_gain(int(bf), int(mf), int(vf));
        }
        if (n >= 2) recalc_config(1);
        rput(r, "set_gain_raw %1.2f %d %d %d # ADC, BF, MF, VF\r\n", c.adc_gain, c.bf_gain, c.mf_gain, c.vf_gain);
    } else if (IS("set_gain_ref")) {
        if (n >= 5) {
            INT(1, -64, 64, bf);
            INT(2, -64, 64, bp);
            INT(3, -64, 64, mf);
            INT(4, -64, 64, vf);
            sonar_config_gain.gain_ref_bf = int32_t(bf);
            sonar_config_gain.gain_ref_bp = int32_t(bp);
            sonar_config_gain.gain_ref_mf = int32_t(mf);
            sonar_config_gain.gain_ref_vf = int32_t(vf);
            // The references live in sonar_config_gain, outside the main configuration, so this
            // flag tells the recalculation that they changed.
            c.gain_ref_changed = 1;
            recalc_config(1);
        }
        rput(r, "set_gain_ref %d %d %d %d # BF, BP, MF, VF\r\n", sonar_config_gain.gain_ref_bf,
             sonar_config_gain.gain_ref_bp, sonar_config_gain.gain_ref_mf, sonar_config_gain.gain_ref_vf);
    } else if (IS("autogain")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, m);
            c.autogain_mode = int32_t(m);
        }
        recalc_config(1);
        rput(r, "autogain %d # %s\r\n", c.autogain_mode, name_of(autogain_mode_name, 3, c.autogain_mode));
    } else if (IS("set_vga")) {
        if (n == 2) {
            REAL(1, ramp);
            // Held as 15 times the typed figure and divided again for the reply: 2 dB/100m is
            // stored as 30. set_gain tests this field, so a ramp changed after set_gain does not
            // alter the analog and digital split until set_gain is sent again.
            c.vga_ramp = float(ramp * 15.0);
        }
        recalc_config(1);
        rput(r, "set_vga %0.5f # Ramp dB/100m\r\n", c.vga_ramp / 15.0);
    } else if (IS("dyn_compress")) {
        if (n >= 2) {
            INT(1, 0, 65535, v);
            c.dyn_compress = uint16_t(v);
        }
        configure_dyn_compress(c.dyn_compress);
        rput(r, "dyn_compress %d\r\n", c.dyn_compress);
    } else if (IS("set_rate")) {
        if (n == 2) {
            REAL(1, hz);
            // Zero or a negative rate asks for automatic pinging. ping_rate is not written in that
            // case.
            if (hz <= 0) {
                c.trigger_mode = uint16_t(adaptive_pingrate_enabled ? 3 : 2);
            } else {
                // A fixed rate ends the full-range, adaptive and external modes, which are
                // numbered above 1, but leaves time-synchronised triggering in force. The rate is
                // then limited to 0.1 to 60 Hz.
                if (c.trigger_mode > 1) c.trigger_mode = 0;
                c.ping_rate = float(hz < 0.1 ? 0.1 : (hz > 60 ? 60 : hz));
            }
            recalc_config(1);
        }
        // In the automatic modes the rate is printed with its sign reversed, so a client sees from
        // the number that it is not a fixed setting.
        if (c.trigger_mode == 2 || c.trigger_mode == 3)
            rput(r, "set_rate %1.1f # in Hz (Auto pingrate)\r\n", -c.ping_rate);
        else
            rput(r, "set_rate %1.1f # in Hz\r\n", c.ping_rate);
    } else if (IS("set_tp_rate") || IS("set_wc_rate")) {
        if (n == 2) {
            REAL(1, hz);
            // Values below -1 become -1 and values above 60 become 60. A negative rate means each
            // ping, and the reply then gives the negated ping rate in place of the stored number.
            c.tp_rate = float(hz < -1 ? -1 : (hz > 60 ? 60 : hz));
        }
        if (c.tp_rate < 0)
            rput(r, "set_tp_rate %1.1f # in Hz (Full pingrate)\r\n", -c.ping_rate);
        else
            rput(r, "set_tp_rate %1.1f # in Hz\r\n", c.tp_rate);
    } else if (IS("set_tp_range")) {
        if (n == 2) {
            REAL(1, v);
            c.tp_range = float(v);
            recalc_config(1);
        }
        rput(r, "set_tp_range %6.2f\r\n", c.tp_range);
    } else if (IS("set_snippet_rate")) {
        if (n == 2) {
            REAL(1, v);
            c.snippet_rate = float(v);
            recalc_config(1);
        }
        rput(r, "set_snippet_rate %1.1f # in Hz\r\n", c.snippet_rate);
    } else if (IS("set_snippet_predict")) {
        if (n == 2) {
            INT(1, INT16_MIN, INT16_MAX, v);
            c.snippet_predict = int16_t(v);
            recalc_config(1);
        }
        rput(r, "set_snippet_predict %d\r\n", c.snippet_predict);
    } else if (IS("set_sidescan_rate")) {
        if (n == 2) {
            REAL(1, hz);
            c.sidescan_rate = float(hz < -1 ? -1 : (hz > 60 ? 60 : hz));
        }
        rput(r, "set_sidescan_rate %1.1f # in Hz\r\n", c.sidescan_rate);
    } else if (IS("set_adaptive_pingrate")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, on);
            // The flag is stored as well as the mode. Switching off changes the mode only if it is
            // 3 now, so a fixed or external trigger is not disturbed; the reply reports the mode
            // and not the flag.
            adaptive_pingrate_enabled = on != 0;
            if (on)
                c.trigger_mode = 3;
            else if (c.trigger_mode == 3)
                c.trigger_mode = 2;
        }
        recalc_config(1);
        rput(r, "set_adaptive_pingrate %d\r\n", c.trigger_mode == 3 ? 1 : 0);
    } else if (IS("set_trigger_mode")) {
        if (n == 2) {
            INT(1, INT32_MIN, INT32_MAX, m);
            c.trigger_mode = uint16_t(m < 0 ? 0 : (m > 5 ? 5 : m));
        }
        recalc_config(1);
        rput(r, "set_trigger_mode %d # %s\r\n", c.trigger_mode, name_of(trigger_mode_name, 6, c.trigger_mode));
    } else if (IS("set_trigger_delay")) {
        if (n == 2) {
            REAL(1, ms);
            c.trigger_delay = float(ms * 0.001);
        }
        recalc_config(1);
        rput(r, "set_trigger_delay %4.1f # ms\r\n", c.trigger_delay * 1000.0);
    } else if (IS("set_trigger_width")) {
        if (n == 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            // Kept within 1 to 131071, so a zero or negative request gives the shortest width and
            // not a wrapped unsigned number.
            c.trigger_width = uint32_t(v < 1 ? 1 : (v > 131071 ? 131071 : v));
        }
        recalc_config(1);
        rput(r, "set_trigger_width %d\r\n", int(c.trigger_width));
    } else if (IS("set_232")) {
        if (n >= 2) c.rs232_to_dsp = arg_int(w[1]) != 0 ? 1 : 0;
        recalc_config(1);
        rtext(r, c.rs232_to_dsp ? "set_232 1 # UART enabled\r\n" : "set_232 0 # Ext trig enabled\r\n");
    } else if (IS("set_geom_cor")) {
        if (n == 2) {
            INT(1, 0, 255, v);
            c.geom_cor = uint8_t(v);
        }
        rput(r, "set_geom_cor %d \r\n", c.geom_cor);
    } else if (IS("set_snippet_mode")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, m);
            c.snippet_mode = int32_t(m);
        }
        recalc_config(1);
        rput(r, "set_snippet_mode  %d # %s\r\n", c.snippet_mode, name_of(snippet_mode_name, 2, c.snippet_mode));
    } else if (IS("set_snippet_offset")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            c.snippet_offset = int32_t(v);
        }
        recalc_config(1);
        rput(r, "snippet_offset %d\r\n", c.snippet_offset);
    } else if (IS("set_samples")) {
        long v = 0;
        if (n != 2 || !arg_hex_or_dec(w[1], &v)) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        // This command has no query form and refuses a missing number. The count, limited to 16 to
        // 2048, goes to set_num_samples, and the reply shows what the register reads back, which
        // need not be the number typed.
        set_num_samples(uint16_t(v < 16 ? 16 : (v > 2048 ? 2048 : v)));
        rput(r, "set_samples %d\r\n", read_mapped_fpgareg(PPI_NUM_LINES_ADDR));
    } else {
        return false;
    }
#undef IS
    return true;
}
#define IS(word) (strcmp(cmd, word) == 0)
// ---------------------------------------------------------------------------------------------
// Detection, channel and hardware commands.

// Word i as a hex or decimal number within [lo, hi], or "Illegal parameters" and true returned.
#define HEX(i, lo, hi, out)                                              \
    long out = 0;                                                        \
    if (!arg_hex_or_dec(w[i], &out) || out < (lo) || out > (hi)) {       \
        rtext(r, "Illegal parameters\r\n");                              \
        return true;                                                     \
    }


// Prints 128 flags as eight rows of sixteen; flags must point to at least 128 entries. The first
// row is labelled 0-15 and the last 112-127.
void channel_table_reply(reply_buf& r, const uint8_t* flags) {
    for (int c0 = 0; c0 < 128; c0 += 16) {
        const uint8_t* f = flags + c0;
        rput(r, "Ch %3d-%3d: %d%d%d%d%d%d%d%d %d%d%d%d%d%d%d%d\r\n", c0, c0 + 15, f[0], f[1], f[2], f[3], f[4], f[5],
             f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], f[14], f[15]);
    }
}

// Shared by set_autogate and its preset command. It ends without a line break so that each caller
// can append its own legend; the order of the numbers matches the arguments of set_autogate.
void autogate_reply(reply_buf& r, const char* head) {
    const bath_params_t& b = bath_params;
    rput(r, "%s %d %d %d %d %d %d %d", head, b.bath_mode, b.autogate_intensity, b.autogate_strength, b.autogate_diff,
         b.autogate_group, b.autogate_slack, b.autogate_time);
}

// One register as index, name, decimal and hexadecimal. The value is passed in and not read here,
// so after setreg the line shows what was sent.
void reg_line(reply_buf& r, const char* head, uint32_t addr, uint16_t v) {
    rput(r, "%s%02d %s \t= %6d \t(0x%04x)\r\n", head, int(addr), fpgareg_name(addr), v, v);
}

// Follows the same contract as acquisition_command. The settings are spread over two records, the
// main configuration and bath_params; changes to the second are stored without a recalculation.
bool detection_command(reply_buf& r, const char* cmd, int n, char** w) {
    sonar_config_t& c = sonar_config_fpga;
    bath_params_t& b = bath_params;
    if (IS("set_mix")) {
        // Three arguments set phase, amplitude and auto factor independently. With one or two, the
        // amplitude gain is derived from the phase gain further down, and a second argument is
        // then the auto factor and not the amplitude.
        if (n >= 4) {
            INT(1, 0, UINT16_MAX, ph);
            INT(2, 0, UINT16_MAX, amp);
            INT(3, 0, UINT16_MAX, fac);
            c.phase_gain = uint16_t(ph);
            c.amp_gain = uint16_t(amp);
            c.auto_factor = uint16_t(fac);
            recalc_config(1);
            rput(r, "set_mix %d %d %d #Bottom detect gain set: Phase, Amp, Auto facto factor\r\n", c.phase_gain,
                 c.amp_gain, c.auto_factor);
            return true;
        }
        if (n >= 2) {
            INT(1, 0, UINT16_MAX, ph);
            c.phase_gain = uint16_t(ph);
            // The amplitude gain falls with the square of what the phase gain leaves over. Phase 0
            // gives q = 4095 and amplitude 32751, phase 32767 gives 2048 and 8192, and phase 65535
            // gives 0. q is at most 4095, so the result fits in 16 bits.
            const long q = (65535 - ph) / 16;
            c.amp_gain = uint16_t(q * q / 512);
            if (n == 3) {
                INT(2, 0, UINT16_MAX, fac);
                c.auto_factor = uint16_t(fac);
            }
            recalc_config(1);
        }
        rput(r, "set_mix %d #Bottom detect gain set: Phase=%d, Amp=%d Auto facto factor=%d\r\n", c.phase_gain,
             c.phase_gain, c.amp_gain, c.auto_factor);
    } else if (IS("set_bath_mode")) {
        if (n >= 2) {
            INT(1, INT16_MIN, INT16_MAX, m);
            b.bath_mode = int16_t(m);
            // Reset each time a mode is set, so a second mode from an earlier command does not
            // linger when only one is given.
            b.bath_mode2 = -1;
            if (n >= 3) {
                INT(2, INT16_MIN, INT16_MAX, m2);
                b.bath_mode2 = int16_t(m2);
            }
        }
        if (n >= 3)
            rput(r, "set_bath_mode %d %d\r\n", b.bath_mode, b.bath_mode2);
        else
            rput(r, "set_bath_mode %d\r\n", b.bath_mode);
    } else if (IS("set_autogate") || IS("autogate")) {
        // The array ties argument order to fields; autogate_reply and the legend must keep the
        // same order.
        int16_t* fields[7] = {&b.bath_mode,      &b.autogate_intensity, &b.autogate_strength, &b.autogate_diff,
                              &b.autogate_group, &b.autogate_slack,     &b.autogate_time};
        long v[7];
        for (int i = 1; i < n && i <= 7; ++i)
            if (!arg_int_in(w[i], INT16_MIN, INT16_MAX, &v[i - 1])) {
                rtext(r, "Illegal parameters\r\n");
                return true;
            }
        // Storing starts only after the loop above has checked all the words, so a refused command
        // leaves the parameters as they were. Arguments left out keep their values, and words
        // beyond the seventh are ignored.
        for (int i = 1; i < n && i <= 7; ++i) *fields[i - 1] = int16_t(v[i - 1]);
        autogate_reply(r, "set_autogate");
        rtext(r, " # Mode Intensity Strength Diff Group Slack Time\r\n");
    } else if (IS("set_autogate_preset")) {
        if (n >= 2) {
            INT(1, INT16_MIN, INT16_MAX, p);
            // Each row gives slack, device motion and statistics motion. Numbers outside 0 to 3
            // take the nearest row, so 9 selects the last one with 75, 100 and 150.
            static const int16_t presets[4][3] = {{1001, 350, 500}, {500, 350, 250}, {200, 200, 150}, {75, 100, 150}};
            const int k = p <= 0 ? 0 : (p >= 3 ? 3 : int(p));
            autogate_preset = int16_t(k);
            // These fields can also be set by set_autogate, set_dev_filter, stat_threshold and
            // set_quality_param. A preset overwrites what those stored, and whichever command
            // comes last is in force.
            b.autogate_slack = presets[k][0];
            b.dev_motion = presets[k][1];
            b.stat_motion = presets[k][2];
            b.quality_time = 0;
        }
        char head[48];
        snprintf(head, sizeof(head), "set_autogate_preset %d #", autogate_preset);
        autogate_reply(r, head);
        rtext(r, "  Mode Intensity Strength Diff Group Slack Time\r\n");
    } else if (IS("set_quality_param")) {
        if (n >= 3) {
            INT(1, INT16_MIN, INT16_MAX, s);
            INT(2, INT16_MIN, INT16_MAX, t);
            b.quality_swath = int16_t(s);
            b.quality_time = int16_t(t);
        }
        rput(r, "set_quality_pram %d %d # Swath Time \r\n", b.quality_swath, b.quality_time);
    } else if (IS("stat_threshold")) {
        if (n == 4 || n == 5) {
            HEX(1, INT16_MIN, INT16_MAX, g);
            HEX(2, INT16_MIN, INT16_MAX, colin);
            HEX(3, INT16_MIN, INT16_MAX, snr);
            // The motion limit follows the colinearity limit unless a fourth number is given:
            // "stat_threshold 5 20 10" stores 20 for both.
            long motion = colin;
            if (n == 5 && (!arg_hex_or_dec(w[4], &motion) || motion < INT16_MIN || motion > INT16_MAX)) {
                rtext(r, "Illegal parameters\r\n");
                return true;
            }
            b.stat_group = int16_t(g);
            b.stat_colin = int16_t(colin);
            b.stat_snr = int16_t(snr);
            b.stat_motion = int16_t(motion);
        } else if (n != 1) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        if (n == 5)
            rput(r, "stat_threshold %d %d %d %d # Group size, Colin lim, SNr lim, Motion lim\r\n", b.stat_group,
                 b.stat_colin, b.stat_snr, b.stat_motion);
        else
            rput(r, "stat_threshold %d %d %d # Group size, Colin lim, SNr lim\r\n", b.stat_group, b.stat_colin,
                 b.stat_snr);
    } else if (IS("stat_threshold_md")) {
        int16_t* fields[4] = {&b.md_mean, &b.md_beam, &b.md_sample, &b.md_guard};
        long v[4];
        for (int i = 1; i < n && i <= 4; ++i)
            if (!arg_hex_or_dec(w[i], &v[i - 1]) || v[i - 1] < INT16_MIN || v[i - 1] > INT16_MAX) {
                rtext(r, "Illegal parameters\r\n");
                return true;
            }
        // As in set_autogate, nothing is stored until all given words are valid. This command also
        // takes hexadecimal numbers, and a word that is no number is an error here instead of 0.
        for (int i = 1; i < n && i <= 4; ++i) *fields[i - 1] = int16_t(v[i - 1]);
        rput(r, "stat_threshold_md %d %d %d %d # SNr lim mean, SNr lim beam, SNr lim sample,Guard band\r\n", b.md_mean,
             b.md_beam, b.md_sample, b.md_guard);
    } else if (IS("set_dev_filter")) {
        int16_t* fields[7] = {&b.dev_model,  &b.dev_min,  &b.dev_rel,    &b.dev_slope,
                              &b.dev_motion, &b.dev_time, &b.dev_sn_time};
        long v[7];
        for (int i = 1; i < n && i <= 7; ++i)
            if (!arg_int_in(w[i], INT16_MIN, INT16_MAX, &v[i - 1])) {
                rtext(r, "Illegal parameters\r\n");
                return true;
            }
        for (int i = 1; i < n && i <= 7; ++i) *fields[i - 1] = int16_t(v[i - 1]);
        rput(r, "set_dev_filter %d %d %d %d %d %d %d # model min rel slope motion dev_time sn_time\r\n", b.dev_model,
             b.dev_min, b.dev_rel, b.dev_slope, b.dev_motion, b.dev_time, b.dev_sn_time);
    } else if (IS("intensity_threshold")) {
        if (n >= 2) {
            HEX(1, INT16_MIN, INT16_MAX, v);
            // The same field as the third argument of stat_threshold, so each of the two commands
            // overrides the other.
            b.stat_snr = int16_t(v);
        }
        rput(r, "Intensity limits set: %d\r\n", b.stat_snr);
    } else if (IS("vert_filter_len") || IS("set_vert_filter")) {
        if (n >= 2) {
            INT(1, 0, UINT16_MAX, len);
            // Preloaded with the adjustments in force, so arguments left out keep them. All words
            // are checked before the filter is touched.
            long a0 = c.vert_filter_adj0, a1 = c.vert_filter_adj1;
            if (n >= 3 && !arg_int_in(w[2], INT16_MIN, INT16_MAX, &a0)) {
                rtext(r, "Illegal parameters\r\n");
                return true;
            }
            if (n >= 4 && !arg_int_in(w[3], INT16_MIN, INT16_MAX, &a1)) {
                rtext(r, "Illegal parameters\r\n");
                return true;
            }
            // Length 0 is applied by a recalculation of its own before the new length and
            // adjustments go in. Merging the two steps would let the recalculation see only the
            // final values.
            c.vert_filter_len = 0;
            recalc_config(1);
            c.vert_filter_len = uint16_t(len);
            c.vert_filter_adj0 = int16_t(a0);
            c.vert_filter_adj1 = int16_t(a1);
            recalc_config(1);
        }
        rput(r, IS("vert_filter_len") ? "Vert filter len set %d\r\n" : "set_vert_filter %d\r\n", c.vert_filter_len);
    } else if (IS("err_threshold")) {
        if (n >= 2) {
            HEX(1, 0, UINT16_MAX, v);
            c.phase_err_threshold = uint16_t(v);
            // The beamformer-style recalculation is not used here; the phase parameters are
            // written directly. Offset and skew have to be passed along with their present values
            // because the call sets all three together.
            configure_phase_bottom_params(c.phase_err_threshold, c.phase_offset, uint16_t(c.phase_hor_skew));
        }
        rput(r, "Phase Err-threshold set =%d\r\n", c.phase_err_threshold);
    } else if (IS("amp_hor_skew")) {
        if (n >= 2) {
            REAL(1, v);
            // The fraction is dropped and the result limited to -7 to 7 beams. The field is
            // unsigned, so negative values are held in two's complement: -3.7 becomes -3 and is
            // stored as 65533. Readers must cast back to int16_t, as the lines below do.
            c.amp_hor_skew = uint16_t(int16_t(std::max(-7.0, std::min(7.0, std::trunc(v)))));
        }
        configure_amp_hor_skew(int16_t(c.amp_hor_skew));
        rput(r, "amp_hor_skew  %d #Amp branch hor adj in beams\r\n", int16_t(c.amp_hor_skew));
    } else if (IS("phase_hor_skew")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            // The unit is 1/32 of a beam, so the limits -256 and 255 stand for -8 and just under
            // +8 beams.
            c.phase_hor_skew = int16_t(std::max(-256L, std::min(255L, v)));
            configure_phase_bottom_params(c.phase_err_threshold, c.phase_offset, uint16_t(c.phase_hor_skew));
        }
        rput(r, "phase_hor_skew %d #Phase branch hor adj in beams/32\r\n", c.phase_hor_skew);
    } else if (IS("phase_vert_skew")) {
        if (n >= 2) {
            INT(1, INT32_MIN, INT32_MAX, v);
            c.phase_vert_skew = uint16_t(std::max(0L, std::min(4L, v)));
            configure_phase_branch_delay(c.phase_vert_skew);
        }
        rput(r, "phase_vert_skew %d #Phase branch vert adj in 78kHz samples\r\n", c.phase_vert_skew);
    } else if (IS("peak_detect_mode")) {
        if (n >= 2) {
            INT(1, 0, UINT8_MAX, m);
            peak_detect_mode = int16_t(m);
        }
        rput(r, "Peak detect mode = %d\r\n", peak_detect_mode);
    } else if (IS("bath_params")) {
        rput(r, "Vert:BW_ref=%d,F_gain=%d , Hor:BW_ref=%d, F_gain=%d\r\n", c.vert_bw_ref, c.vert_f_gain, c.hor_bw_ref,
             c.hor_f_gain);
        rput(r, "Amp-threshold set: VertBW=%d, HorBW=%d, Rel =%d\r\n", c.vert_bw, c.hor_bw, c.amp_rel);
        rput(r, "Vert filter len set: %d\r\n", c.vert_filter_len);
        rput(r, "Phase Err-threshold set =%d\r\n", c.phase_err_threshold);
        rput(r, "Bottom detect gain set: Phase=%d, Amp=%d\r\n", c.phase_gain, c.amp_gain);
        rput(r, "Statistical limits set: Leap dist=%d SNr=%d, Diff=%d\r\n", b.stat_group, b.stat_snr, b.stat_colin);
    } else if (IS("set_mute") || IS("set_unmute") || IS("set_invert") || IS("set_uninvert")) {
        const bool mute_table = IS("set_mute") || IS("set_unmute");
        const uint8_t value = (IS("set_mute") || IS("set_invert")) ? 1 : 0;
        uint8_t* table = mute_table ? sonar_config_bad_elements : sonar_config_inverted_elements;
        // -1 stands for all channels. It results from a missing argument or a number too large for
        // a long, and any number outside 0 to 127 is treated alike, so "set_mute 200" mutes the
        // entire array. A word without a number reads as channel 0.
        long ch = -1;
        if (n >= 2 && !arg_int_in(w[1], LONG_MIN, LONG_MAX, &ch)) ch = -1;
        if (ch >= 0 && ch <= 127)
            table[ch] = value;
        else
            memset(table, value, 128);
        // Only the table contents changed, not a field of the configuration, so the beamformer
        // setup has to be forced.
        c.force_bf_config = 1;
        recalc_config(1);
        channel_table_reply(r, table);
    } else {
        return false;
    }
    return true;
}

// Direct register access for FPGA, AD-board and ADC, with the same return contract as the groups
// above. Most of these words insist on an exact argument count and answer "Syntax error"
// otherwise. Numbers may be hexadecimal or decimal.
bool hardware_command(reply_buf& r, const char* cmd, int n, char** w) {
    if (IS("getreg")) {
        if (n != 2) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, 0xFFFFFFFFL, a);
        // The HEX limits only keep the number within 32 bits; whether a register with that index
        // exists is decided here, before it is accessed.
        if (!fpgareg_index_valid(uint32_t(a))) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        reg_line(r, "OK ", uint32_t(a), read_mapped_fpgareg(uint32_t(a)));
    } else if (IS("setreg")) {
        if (n != 3) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, 0xFFFFFFFFL, a);
        // Any number the reader accepts is allowed, and the low 16 bits are written: -1 becomes
        // 0xffff and 0x12345 becomes 0x2345.
        HEX(2, LONG_MIN, LONG_MAX, v);
        if (!fpgareg_index_valid(uint32_t(a))) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        write_mapped_fpgareg(uint32_t(a), uint16_t(v));
        reg_line(r, "OK ", uint32_t(a), uint16_t(v));
    } else if (IS("getregs")) {
        // One line for each register. If the list is longer than the reply buffer, rput cuts it at
        // the end of the buffer.
        for (uint32_t a = 0; a < NUM_FPGA_REGS; ++a) reg_line(r, "", a, read_mapped_fpgareg(a));
    } else if (IS("dumpreg")) {
        if (n != 3) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, 0xFFFFFFFFL, a);
        HEX(2, LONG_MIN, LONG_MAX, len);
        for (long off = 0; off < len; off += 16) {
            uint16_t v[16];
            for (int i = 0; i < 16; ++i) v[i] = read_mapped_fpgareg(uint32_t(a + off + i));
            char line[160];
            snprintf(line, sizeof(line),
                     "%08x: %04x %04x %04x %04x   %04x %04x %04x %04x     %04x %04x %04x %04x   %04x %04x %04x "
                     "%04x\r\n",
                     unsigned(a + off), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                     v[13], v[14], v[15]);
            // Stops before a row that would not fit, so the reply ends on a whole line. A row has
            // 99 characters, so 41 rows, or 656 values, fit in 4096 bytes. This also ends the loop
            // when a huge length is asked for.
            if (r.used + strlen(line) >= MSG_BUF_SIZE) break;
            rtext(r, line);
        }
    } else if (IS("setadboard")) {
        if (n != 4) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, UINT16_MAX, a);
        HEX(2, 0, UINT16_MAX, v);
        HEX(3, 0, UINT16_MAX, mask);
        // Bit n of the mask selects board n, and bits above 7 have no effect: mask 0x05 writes
        // boards 0 and 2. The first failing write ends the command, and boards already written
        // keep the new value.
        for (int bd = 0; bd < 8; ++bd)
            if ((mask >> bd) & 1)
                if (adboard_write(bd, uint16_t(a), uint16_t(v)) != 0) {
                    rtext(r, "Illegal parameters\r\n");
                    return true;
                }
        rput(r, "OK, AD-board addr:0x%04x val:0x%04x mask:0x%04x\r\n", unsigned(a), unsigned(v), unsigned(mask));
    } else if (IS("getadboard")) {
        if (n != 3) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, UINT16_MAX, a);
        HEX(2, 0, UINT16_MAX, mask);
        // Picks the lowest board set in the mask, since a read can return only one value. 0x0c
        // reads board 2. The search stops at 7, so a mask without any of the bits 0 to 6 reads
        // board 7.
        int bd = 0;
        while (bd < 7 && !((mask >> bd) & 1)) ++bd;
        uint16_t v = 0;
        adboard_read(bd, uint16_t(a), &v);
        rput(r, "0x%02x\r\n", v & 0xFF);
    } else if (IS("setalladc") || IS("setalladc_sim")) {
        if (n != 3) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, UINT16_MAX, a);
        HEX(2, 0, UINT16_MAX, v);
        if (IS("setalladc_sim")) {
            // This variant writes converters 0 to 15 one after the other and does not check the
            // result, while setalladc uses the confirming write with retry.
            for (int adc = 0; adc < 16; ++adc) adc_write_single(adc, uint16_t(a), uint16_t(v));
            rput(r, "ADC addr:0x%04x val:0x%04x ALL\r\n", unsigned(a), unsigned(v));
            return true;
        }
        const int rc = adc_write_all_confirm_retry(uint16_t(a), uint16_t(v));
        if (rc != 0) {
            // A failure is logged as critical as well as answered, so it also shows up apart from
            // this client's reply. The code in the reply is the low 16 bits of the result.
            critical(0x1201, "ADC spi communication failed\n");
            rput(r, "ERROR, ADC spi communication failed with code 0x%04x\r\n", unsigned(rc) & 0xFFFF);
        } else {
            rput(r, "OK, ADC addr:0x%04x val:0x%04x ALL\r\n", unsigned(a), unsigned(v));
        }
    } else if (IS("setadc")) {
        if (n != 4) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, UINT16_MAX, a);
        HEX(2, 0, UINT16_MAX, v);
        HEX(3, 0, 15, adc);
        adc_write_single(int(adc), uint16_t(a), uint16_t(v));
        uint16_t back = 0;
        adc_read_single(int(adc), uint16_t(a), &back);
        // The comparison uses the low 8 bits read back, so a value above 0xff is answered with
        // "Err" and both numbers. back starts at 0, which gives a defined result if the read
        // stores nothing.
        back &= 0xFF;
        if (back == v)
            rput(r, "OK, ADC addr:0x%04x val:0x%04x adc:%d\r\n", unsigned(a), unsigned(v), int(adc));
        else
            rput(r, "Err, ADC addr:0x%04x val:0x%04x (not 0x%04x) adc:%d\r\n", unsigned(a), back, unsigned(v), int(adc));
    } else if (IS("getadc")) {
        if (n != 3) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, UINT16_MAX, a);
        HEX(2, 0, 15, adc);
        uint16_t v = 0;
        adc_read_single(int(adc), uint16_t(a), &v);
        rput(r, "0x%02x\r\n", v & 0xFF);
    } else {
        return false;
    }
    return true;
}

// Transmitter commands, the last group userinterface tries; a word refused here is answered as
// unknown. The supply, steering and trigger rate commands only acknowledge with their own name and
// do not echo values.
bool vexa_command(reply_buf& r, const char* cmd, int n, char** w) {
    if (IS("set_vexa_psu")) {
        // All six arguments are required, since the regulator call takes the full set and no
        // earlier values are kept here to fill gaps.
        if (n != 7) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        INT(1, INT32_MIN, INT32_MAX, on);
        INT(2, INT16_MIN, INT16_MAX, p);
        INT(3, INT16_MIN, INT16_MAX, i);
        INT(4, INT16_MIN, INT16_MAX, d);
        REAL(5, idle);
        REAL(6, mute);
        vexa_set_regulator_param(int(on), int(p), int(i), int(d), float(idle), float(mute));
        rtext(r, "set_vexa_psu\r\n");
    } else if (IS("set_vexa_steer")) {
        if (n != 2) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        INT(1, INT16_MIN, INT16_MAX, v);
        vexa_set_steer(int16_t(v));
        rtext(r, "set_vexa_steer\r\n");
    } else if (IS("set_vexa_trigger_rate")) {
        if (n != 2) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        REAL(1, hz);
        vexa_set_trigger_rate(float(hz));
        rtext(r, "set_vexa_trigger_rate\r\n");
    } else if (IS("set_vexa_mute") || IS("set_vexa_unmute") || IS("set_vexa_pos") || IS("set_vexa_neg")) {
        // An explicit negative number is passed on as 0xFFFF. A word without a number reads as
        // element 0.
        long e = -1;
        if (n >= 2 && !arg_int_in(w[1], INT32_MIN, INT32_MAX, &e)) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        // Without an element the masks are only shown.
        const int el = e < 0 ? 0xFFFF : int(e);
        char text[80];
        if (IS("set_vexa_mute") || IS("set_vexa_unmute")) {
            if (n >= 2 && IS("set_vexa_mute"))
                vexa_mute_element(el);
            else if (n >= 2)
                vexa_unmute_element(el);
            vexa_sprint_mute_mask(text);
        } else {
            if (n >= 2 && IS("set_vexa_neg"))
                vexa_neg_element(el);
            else if (n >= 2)
                vexa_pos_element(el);
            vexa_sprint_pol_mask(text);
        }
        rput(r, "%s\r\n", text);
    } else if (IS("getvexareg") || IS("setvexareg")) {
        const bool set = IS("setvexareg");
        // Setting takes board, register and value, reading only the first two, so one branch can
        // serve both with this count.
        if (n != (set ? 4 : 3)) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, 3, bd);
        // The limit also guards the name table lookup below. This pair reaches registers 0 to 9;
        // getvexaregs lists 0 to 15.
        HEX(2, 0, 9, a);
        uint16_t v;
        if (set) {
            HEX(3, LONG_MIN, LONG_MAX, val);
            v = uint16_t(val);
            write_mapped_vexareg(uint32_t(bd), uint32_t(a), v);
        } else {
            v = read_mapped_vexareg(uint32_t(bd), uint32_t(a));
        }
        rput(r, "OK board %d %s \t= %6d \t(0x%04x)\r\n", int(bd), vexaregs_names[a], v, v);
    } else if (IS("getvexaregs")) {
        if (n != 2) {
            rtext(r, "Syntax error\r\n");
            return true;
        }
        HEX(1, 0, 3, bd);
        for (int a = 0; a < 16; ++a) {
            const uint16_t v = read_mapped_vexareg(uint32_t(bd), uint32_t(a));
            // Registers 11, 12, 14 and 15 hold signed 12-bit readings. Bit 11 is the sign, so
            // 0xFF5 is 4085 - 4096 = -11. The value is computed for each register but used only
            // for those four.
            const int s12 = (v & 0x800) ? int(v & 0xFFF) - 4096 : int(v & 0xFFF);
            // Register 2 holds a period that is shown as a rate: 20 gives 50 Hz. 0 and 1 both
            // print 1000 Hz, which avoids a division by zero. For the voltages, a reading of 11 is
            // 1.00 V in registers 11 and 14, and 61 is 2.00 V in registers 12 and 15. Register 13
            // drops its low four bits: 0x190 is 25 C.
            if (a == 2)
                rput(r, "%s \t= %6d \t(0x%04x) (%6.2fHz)\r\n", vexaregs_names[a], v, v, v < 2 ? 1000.0 : 1000.0 / v);
            else if (a == 11 || a == 14)
                rput(r, "%s \t= %6d \t(0x%04x) (%6.2fV)\r\n", vexaregs_names[a], v, v, s12 / 11.0);
            else if (a == 12 || a == 15)
                rput(r, "%s \t= %6d \t(0x%04x) (%6.2fV)\r\n", vexaregs_names[a], v, v, s12 * 2.0 / 61.0);
            else if (a == 13)
                rput(r, "%s \t= %6d \t(0x%04x) (%dC)\r\n", vexaregs_names[a], v, v, v >> 4);
            else
                rput(r, "%s \t= %6d \t(0x%04x)\r\n", vexaregs_names[a], v, v);
        }
    } else if (IS("getvexareg_raw") || IS("setvexareg_raw")) {
        // Same idea as getvexareg but over the raw bus, with any register up to 255 and an
        // explicit length in bytes.
        const bool set = IS("setvexareg_raw");
        if (n != (set ? 5 : 4)) {
            rtext(r, set ? "Syntax error\r\n" : "Illegal parameters\r\n");
            return true;
        }
        HEX(1, 0, 3, bd);
        HEX(2, 0, 255, a);
        long val = 0;
        if (set && !arg_hex_or_dec(w[3], &val)) {
            rtext(r, "Illegal parameters\r\n");
            return true;
        }
        // The length is the last word of both forms: word 4 after the value when writing, word 3
        // when reading. The limit of 4 matches the size of the byte array.
        HEX(set ? 4 : 3, 1, 4, len);
        // The low byte goes first: 0x1234 with length 2 sends 0x34 and then 0x12. When reading,
        // val is 0, so the array starts out cleared.
        uint8_t bytes[4] = {uint8_t(val), uint8_t(val >> 8), uint8_t(val >> 16), uint8_t(val >> 24)};
        // The raw bus is switched on just for this transfer and off again before the result is
        // examined, so the error return below cannot leave it enabled.
        enable_vexa_raw_i2c();
        const int rc = set ? write_vexa_raw_i2c(bytes, int(len), int(a), int(bd))
                           : read_vexa_raw_i2c(bytes, int(len), int(a), int(bd));
        disable_vexa_raw_i2c();
        if (rc != 0) {
            rtext(r, "ERROR, VEXA raw bus did not answer\r\n");
            return true;
        }
        if (set) {
            rput(r, "OK board %d\t= %6d \t(0x%04x)\r\n", int(bd), int(val), unsigned(val));
        } else {
            uint32_t v = 0;
            // Puts the bytes together in the same low-first order; bytes beyond len are left out
            // and count as 0.
            for (int i = 0; i < len; ++i) v |= uint32_t(bytes[i]) << (8 * i);
            rput(r, "OK board %d\t= %6d \t(0x%08x)\r\n", int(bd), int(v), v);
        }
    } else {
        return false;
    }
    return true;
}
#undef HEX
#undef IS

#undef REAL
#undef INT

// Falls back to source 9, which the help text lists as none, when the configured source reports a
// nonzero status. The configuration itself is not changed.
void cmd_time(reply_buf& r) {
    int src = sonar_config_fpga.time_source;
    if (time_status(nullptr, src) != 0) src = 9;
    time_line(r, "", src);
}

}  // namespace

// Splits the line in place, so its contents are altered. The words known here are tried first,
// then the four group handlers in turn until one returns true. Refused arguments and unknown words
// also return 0; the error is told only in the reply text.
int userinterface(char* line, int length, char* reply) {
    reply[0] = 0;
    reply_buf r{reply, 0};
    if (!line || length <= 0) return 0;
    // After this limit the terminator is written at line[length], one byte past the text, so the
    // buffer needs room for length + 1 bytes. msg_in_buf has that extra byte.
    if (length > MSG_BUF_SIZE) length = MSG_BUF_SIZE;
    line[length] = 0;

    // The pointers refer into line and are valid only as long as it is. Bytes outside 33 to 126,
    // such as blanks, tabs and line ends, are overwritten with zeros and so end the words.
    // "set_rate 10\r\n" gives n = 2 with "set_rate" and "10"; n counts the command itself.
    char* w[MAX_WORDS];
    int n = 0;
    int i = 0;
    while (i < length && n < MAX_WORDS) {
        while (i < length && !(line[i] >= 33 && line[i] <= 126)) line[i++] = 0;
        if (i >= length) break;
        w[n++] = &line[i];
        if (n == MAX_WORDS) {
            // The 32nd word keeps its first character only.
            if (i + 1 <= length) line[i + 1] = 0;
            break;
        }
        while (i < length && line[i] >= 33 && line[i] <= 126) ++i;
    }
    // A blank line gives an empty reply and does not reload the watchdog, which happens further
    // down.
    if (n == 0) return 0;
    const char* cmd = w[0];
    sonar_config_t& c = sonar_config_fpga;
    // Reloaded before the word is looked up, so an unknown or refused command also counts as a
    // sign of life from the client.
    watchdog_timer = c.watchdog_reload;

#define IS(word) (strcmp(cmd, word) == 0)
    // Has to come first in the chain to take effect.
    if (is_reserved(cmd)) {
        rtext(r, "Unknown command\r\n");
    } else if (IS("exit")) {
        rtext(r, "Splitte mine bramseil!\r\n");
        return -1;
    } else if (IS("help")) {
        rtext(r, kHelpText);
    } else if (IS("morehelp")) {
        rtext(r, kMoreHelpText);
    } else if (IS("default") || IS("set_default")) {
        restore_config(1);
        rtext(r, "Default config set\r\n");
    } else if (IS("force_update")) {
        // Makes the recalculation run in full although no setting has changed.
        c.force_recalc = 1;
        recalc_config(1);
        rtext(r, "Update forced\r\n");
    } else if (IS("version")) {
        rtext(r, "version " KESTRO_VERSION "\r\n");
    } else if (IS("dsp_revision")) {
        rtext(r, kestro_revision_text);
    } else if (IS("fpga_revision")) {
        char rev[128];
        fpga_revision_text(rev);
        rput(r, "%s\n", rev);
    } else if (IS("revision")) {
        char rev[128];
        fpga_revision_text(rev);
        rput(r, "DSP:\r\n----\r\n%sFPGA:\r\n-----\r\n%s\n", kestro_revision_text, rev);
        ad_revision(r, "\r\nAD:\r\n---\r\n");
        rtext(r, "\r\n\r\n");
        if (partno_opt4 >= 'c') {
            char v[65];
            vexa_read_version(v);
            rput(r, "VEXA:\r\n-----\r\n%.64s\n", v);
        }
    } else if (IS("info")) {
        status_report(r);
    } else if (IS("info_to_log")) {
        // The report goes into a local buffer, because the client only gets an acknowledgement
        // while the text goes to the log.
        char text[MSG_BUF_SIZE];
        reply_buf t{text, 0};
        text[0] = 0;
        status_report(t);
        pri_info("%s", text);
        rtext(r, "info_to_log\r\n");
    } else if (IS("more_info") || IS("more_info_to_log")) {
        char text[MSG_BUF_SIZE];
        reply_buf t{text, 0};
        text[0] = 0;
        rtext(t, "===Calib file===\n");
        char header[MSG_BUF_SIZE];
        // Header values are read into locals on purpose: asking for information must not change
        // the calibration settings that load_calib stored in the globals. Header and status share
        // one buffer, so a long header cuts off the end of the status.
        float v;
        int16_t D, d, Ds;
        if (calib_fp && read_info_from_calib_file(calib_fp, header, MSG_BUF_SIZE, c.tx_freq, &v, &D, &d, &Ds) == 0)
            rtext(t, header);
        else
            rtext(t, "No calib file, using default");
        rtext(t, "\n");
        status_report(t);
        if (IS("more_info")) {
            rtext(r, text);
        } else {
            pri_info("%s", text);
            rtext(r, "more_info_to_log\r\n");
        }
    } else if (IS("vexa_info")) {
        char text[MSG_BUF_SIZE];
        print_vexa_info(text, sizeof(text));
        rtext(r, text);
    } else if (IS("serial")) {
        rput(r, "serial %d\r\n", serial_number);
    } else if (IS("partno")) {
        rput(r, "partno %d-%d-%c%c%c%c%c%c\r\n", partno_major, partno_rev, partno_opt1, partno_opt2, partno_opt3,
             partno_opt4, partno_opt5, partno_opt6);
    } else if (IS("bit_log")) {
        // The log is written straight into reply and r does not learn of it: used remains 0.
        // Appending through r after a successful read would overwrite the log text, so only the
        // empty case does so, after resetting the buffer.
        if (read_log(reply, MSG_BUF_SIZE) <= 0) {
            reply[0] = 0;
            r.used = 0;
            rtext(r, "BIT log is empty\n");
        }
    } else if (IS("ntp_log")) {
        if (read_ntp_log(reply, MSG_BUF_SIZE) <= 0) {
            reply[0] = 0;
            r.used = 0;
            rtext(r, "NTP log is empty\n");
        }
    } else if (IS("set_bit_log_level")) {
        if (n >= 2) {
            int level = arg_int(w[1]);
            if (level < 0) level = 0;
            if (level > 4) level = 4;
            c.bit_log_level = uint8_t(level);
        }
        // Called on a plain query too, so the logger is brought in line with the stored level,
        // which is kept within 0 to 4.
        set_log_level(c.bit_log_level);
        rput(r, "set_bit_log_level %d\r\n", c.bit_log_level);
    } else if (IS("peak_signal")) {
        rput(r, "peak_signal %d %d %d %d # ADC BF BP MF\r\n", peak_signal_adc, peak_signal_bf, peak_signal_bp,
             peak_signal_mf);
        // Reading resets the peaks, so each answer covers the time since the previous peak_signal
        // command. Two clients polling it take readings away from each other.
        peak_signal_adc = peak_signal_bf = peak_signal_bp = peak_signal_mf = 0;
    } else if (IS("why")) {
        rtext(r, "Keep calm and survey on\r\n");
    } else if (IS("verbose")) {
        long v = 0;
        if (n >= 2 && !arg_int_in(w[1], 0, UINT8_MAX, &v)) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) verbose = uint8_t(v);
        rput(r, "Verbose level %d\r\n", verbose);
    } else if (IS("START")) {
        rtext(r, "Received START command\r\n");
    } else if (IS("set_gate")) {
        rtext(r, "set_gate command OBSOLETED\r\n");
    } else if (IS("set_watchdog")) {
        long v = 0;
        if (n >= 2 && !arg_int_in(w[1], INT16_MIN, INT16_MAX, &v)) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) {
            c.watchdog_reload = int16_t(v);
            // The countdown was already reloaded with the old setting on entry, so it is loaded
            // again for the new one to apply at once. A query therefore shows the full reload
            // value, not what had been left before.
            watchdog_timer = c.watchdog_reload;
        }
        rput(r, "set_watchdog %d # s remaining before watchdog reboot (-1=off)\r\n", int(watchdog_timer));
    } else if (IS("temperature")) {
        rput(r, "temperature %4.1f # deg C\n", sensor.mb_temperature);
    } else if (IS("read_psensor")) {
        cmd_read_psensor(r, n, w);
    } else if (IS("sound_velocity")) {
        double v = 0;
        if (n >= 2 && !arg_real_in(w[1], -DBL_MAX, DBL_MAX, &v)) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) {
            // Zero or less selects the measured velocity, and so does a word without a number,
            // since that reads as 0. The configuration takes whatever snd_velocity holds at that
            // moment.
            if (v <= 0) {
                snd_velocity_auto = 1;
                c.sound_velocity = snd_velocity;
            } else {
                snd_velocity_auto = 0;
                // A fixed velocity is limited to 1300 to 2100 m/s and replaces the shared
                // snd_velocity as well, so 1000 is held and answered as 1300.
                snd_velocity = float(v < 1300 ? 1300 : (v > 2100 ? 2100 : v));
                c.sound_velocity = snd_velocity;
            }
            c.svp_state = svp_status_code();
            recalc_config(1);
        }
        sound_velocity_reply(r);
    } else if (IS("set_sound_velocity_filter")) {
        double v = 0;
        if (n >= 2 && !arg_float(w[1], &v)) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) c.sound_velocity_filter = float(v);
        rput(r, "set_sound_velocity_filter %f # in m/s\r\n", c.sound_velocity_filter);
    } else if (IS("time")) {
        cmd_time(r);
    } else if (IS("set_time_source")) {
        long v = 0;
        if (n >= 2 && !arg_int_in(w[1], INT8_MIN, INT8_MAX, &v)) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) {
            c.time_source = int8_t(v);
            recalc_config(1);
        }
        rput(r, "set_time_source %d # %s\r\n", c.time_source, get_time_source_name(c.time_source));
    } else if (IS("set_time")) {
        // A query has no time to echo and prints NaN; the current time comes from the time
        // command.
        double t = NAN;
        if (n >= 2) {
            // Only times the clock can hold: 1970 up to the year 10000.
            if (!arg_real_in(w[1], 0.0, MAX_CLOCK_TIME, &t) || !valid_clock_time(t)) {
                rtext(r, "Illegal parameters\r\n");
                return 0;
            }
            set_zda_correction(t);
        }
        rput(r, "set_time %f #\r\n", t);
    } else if (IS("set_time_sync") || IS("set_sync_on_global_time")) {
        // The gains start from the values in force, so leaving them out keeps them. All three
        // words are checked before the trigger mode or the controller is touched.
        double sp = 0, pg = time_sync_p_gain, ig = time_sync_i_gain;
        if (n >= 2 && (!arg_real_in(w[1], -DBL_MAX, DBL_MAX, &sp) || (n >= 3 && !arg_float(w[2], &pg)) ||
                       (n >= 4 && !arg_float(w[3], &ig)))) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) {
            // Giving a set point also switches to time-synchronised triggering. The phase counter
            // and the scan tuning restart from 0, so the controller does not begin with a
            // correction left from an earlier run. The set point is limited to -1 to 1.
            c.trigger_mode = 1;
            time_sync_phase_counter = 0;
            ppi_set_scan_tune(0);
            time_sync_set_point = float(sp < -1 ? -1 : (sp > 1 ? 1 : sp));
            time_sync_p_gain = float(pg);
            time_sync_i_gain = float(ig);
        }
        rput(r, "set_time_sync %f %f %f #on set P I\r\n ", time_sync_set_point, time_sync_p_gain, time_sync_i_gain);
    } else if (IS("set_ntp_server")) {
        cmd_set_ntp_server(r, n, w);
    } else if (IS("load_vexa")) {
        cmd_load_vexa(r, n, w);
    } else if (IS("load_calib")) {
        cmd_load_calib(r, n, w);
    } else if (IS("run_bit_test")) {
        cmd_run_bit_test(r, n, w);
    } else if (IS("set_disable_config_in_irq")) {
        if (n >= 2) ppi_set_disable_config_in_irq(arg_int(w[1]));
        rtext(r, "set_disable_config_in_irq #\r\n");
    } else if (IS("on")) {
        c.power_request = 1;
        // Must precede the reply, which explains the rx_on value computed here. A head that is
        // dry, too warm or without clients can stay off although the request is now stored.
        recompute_power();
        power_reply(r, "on #");
    } else if (IS("off")) {
        c.power_request = 0;
        recompute_power();
        rtext(r, "off #Turning Tx and ADCs off\r\n");
    } else if (IS("set_power")) {
        // Any nonzero number asks for power and is stored as 1. Without an argument the stored
        // request is kept, but the power state is still worked out afresh.
        if (n >= 2) c.power_request = arg_int(w[1]) != 0 ? 1 : 0;
        recompute_power();
        if (c.power_request)
            power_reply(r, "set_power 1 #");
        else
            rtext(r, "set_power 0 #Turning Tx and ADCs off\r\n");
    } else if (IS("auto_power_off")) {
        long v = 0;
        if (n >= 2 && !arg_int_in(w[1], INT16_MIN, INT16_MAX, &v)) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) c.auto_power_off = int16_t(v);
        recompute_power();
        if (c.auto_power_off < 0)
            rput(r, "auto_power_off %d # hard off\r\n", c.auto_power_off);
        else
            rput(r, "auto_power_off %d # %s\r\n", c.auto_power_off, c.auto_power_off ? "on" : "off");
    } else if (IS("set_sidescan_mode")) {
        cmd_set_sidescan_mode(r, n, w);
    } else if (!acquisition_command(r, cmd, n, w) && !detection_command(r, cmd, n, w) &&
               !hardware_command(r, cmd, n, w) && !vexa_command(r, cmd, n, w)) {
        // Reached only when each of the four group handlers above has returned false, so nothing
        // has been appended before this text.
        rtext(r, "Unknown command\r\n");
    }
#undef IS
    (void)name_of;
    return 0;
}
