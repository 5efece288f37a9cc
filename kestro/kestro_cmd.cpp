// Command interpreter of the head: one command line in, one reply text out.

#include <sys/sysinfo.h>
#include <time.h>

#include <errno.h>

#include <cctype>
#include <cfloat>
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

constexpr int MAX_WORDS = 32;
constexpr double RAD2DEG = 180.0 / M_PI;

struct reply_buf {
    char* buf;
    size_t used;
};

void rput(reply_buf& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void rput(reply_buf& r, const char* format, ...) {
    if (r.used >= MSG_BUF_SIZE - 1) return;
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(r.buf + r.used, MSG_BUF_SIZE - r.used, format, ap);
    va_end(ap);
    if (n < 0) return;
    r.used += size_t(n);
    if (r.used > MSG_BUF_SIZE - 1) r.used = MSG_BUF_SIZE - 1;
}

void rtext(reply_buf& r, const char* text) { rput(r, "%s", text); }

// Leading decimal integer; a word without a number gives 0.
int arg_int(const char* w) { return atoi(w); }

// Leading decimal real; a word without a number (or a non-finite one) gives 0.
double arg_real(const char* w) {
    const char* p = w;
    while (*p == ' ' || *p == '\t') ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    if (!isdigit((unsigned char)*q) && !(*q == '.' && isdigit((unsigned char)q[1]))) return 0.0;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return 0.0;
    const double v = strtod(p, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Leading decimal integer within [lo, hi]; false when the number lies outside (also when it
// overflows). A word without a number reads 0, as arg_int.
bool arg_int_in(const char* w, long lo, long hi, long* out) {
    errno = 0;
    char* end = nullptr;
    long v = strtol(w, &end, 10);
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
    if ((isdigit((unsigned char)*q) || (*q == '.' && isdigit((unsigned char)q[1]))) &&
        !(q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))) {
        v = strtod(p, nullptr);
        if (!std::isfinite(v)) return false;
    }
    if (!(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

// A real that a float field holds.
bool arg_float(const char* w, double* out) { return arg_real_in(w, -FLT_MAX, FLT_MAX, out); }

// Decimal, or hexadecimal after "0x"/"0X", optionally negative; false when not such a number.
bool arg_hex_or_dec(const char* w, long* out) {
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
        if (v > 0xffffffffL) return false;
    }
    *out = neg ? -v : v;
    return true;
}

const char* name_of(const char* const* table, int n, int index) {
    return (index >= 0 && index < n) ? table[index] : "UNDEFINED!";
}

void ad_revision(reply_buf& r, const char* prefix) {
    if ((unsigned char)ad_fw_rev[2] > '/')
        rput(r, "%sGIT: %s", prefix, ad_fw_rev);
    else
        rput(r, "%s%d.%d.%d", prefix, (unsigned char)ad_fw_rev[3], (unsigned char)ad_fw_rev[2],
             (unsigned char)ad_fw_rev[1]);
}

void fpga_revision_text(char* rev) {
    if (!read_mapped_revision(rev)) snprintf(rev, 128, "FPGA rev not available");
    rev[127] = 0;
}

void time_line(reply_buf& r, const char* prefix, int source) {
    const double t = snap_irigbregs_to_gm(nullptr, source);
    int year, doy, hour, minute;
    float sec;
    gm_to_irigb(t, &year, &doy, &hour, &minute, &sec);
    rput(r, "%sYear = %d doy= %d %02d:%02d:%05.3f Unix_ts=%f\r\n", prefix, year, doy, hour, minute, sec, t);
}

double thread_seconds_main() { return main_thread_clock; }

void status_report(reply_buf& r) {
    char rev[128];
    fpga_revision_text(rev);
    rput(r, "==DSP revision==\n%s==FPGA revision==\n%s", kestro_revision_text, rev);
    ad_revision(r, "\n==AD revision==\n");
    rtext(r, "\n");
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
    double sync = 0;
    float offset = 0;
    ntp_status(&sync, &offset);
    rput(r, "NTP Server = %s Status = %s Age = %fs Offset = %fms\r\n", ntp_server_ip_string(), ntp_status_string(),
         os_time() - sync, double(offset) * 1000.0);
    rput(r, "SYSCR = 0x%04x SWRST = 0x%04x\r\n", syscr_reg, swrst_reg);
    struct sysinfo si;
    memset(&si, 0, sizeof(si));
    sysinfo(&si);
    const long up = si.uptime;
    rput(r, "System   : total uptime  = %7lds  utilization = %5.1f%%  (%03ld days %02ld:%02ld:%02ld)\r\n", up,
         sensor.util_total, up / 86400, (up / 3600) % 24, (up / 60) % 60, up % 60);
    rput(r, "Main     : total runtime = %7.2fs  utilization = %5.1f%%\r\n", thread_seconds_main(), sensor.util_main);
    rput(r, "Bathy    : total runtime = %7.2fs  utilization = %5.1f%%\r\n", bathy_thread_clock, sensor.util_bathy);
    rput(r, "TP       : total runtime = %7.2fs  utilization = %5.1f%%\r\n", tp_thread_clock, sensor.util_tp);
    rput(r, "SS/SP    : total runtime = %7.2fs  utilization = %5.1f%%\r\n", snippet_thread_clock, sensor.util_snippet);
    rput(r, "Periodic : total runtime = %7.2fs  utilization = %5.1f%%\r\n", periodic_thread_clock,
         sensor.util_periodic);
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
    "set_resample [mode]             : horizontal resampling 0 undef, 1 512 EA, 2 256 EA, 3 256 ED\r\n"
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

bool is_reserved(const char* w) {
    static const char* const reserved[] = {"tune_adcs", "set_noise", "set_branch", "sw_tp", "set_map"};
    for (const char* r : reserved)
        if (strcmp(w, r) == 0) return true;
    return false;
}

// Reply for the sound velocity in its current mode.
void sound_velocity_reply(reply_buf& r) {
    if (!snd_velocity_auto)
        rput(r, "sound_velocity %f # in m/s (set)\r\n", sonar_config_fpga.sound_velocity);
    else if (pwr_ctrl_has_svp() && pwr_ctrl_wet())
        rput(r, "sound_velocity %f # in m/s (measured)\r\n", -snd_velocity);
    else if (pwr_ctrl_has_svp())
        rtext(r, "sound_velocity 0 # in m/s (sensor dry)\r\n");
    else
        rtext(r, "sound_velocity NaN # in m/s (no sensor)\r\n");
}

void cmd_load_calib(reply_buf& r, int n, char** w) {
    if (n != 2) {
        rtext(r, "Syntax error\r\n");
        return;
    }
    char path[600];
    if (sim_client_path(w[1], path, sizeof(path)) != 0) {
        rtext(r, "Illegal parameters\r\n");
        return;
    }
    if (calib_fp) fclose(calib_fp);
    bool not_regular = false;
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
        fclose(calib_fp);
        calib_fp = nullptr;
        rput(r, "\nNot valid calibration file %s\n", w[1]);
        return;
    }
    if (calib_d > 0) sonar_config_fpga.subarray_d = calib_d;
    if (calib_D > 0) sonar_config_fpga.subarray_D = calib_D;
    if (calib_D_scale >= 0) sonar_config_fpga.D_scale = calib_D_scale;
    sonar_config_fpga.force_recalc = 1;
    recalc_config(1);
    rput(r, "\nOpen calibration file %s with info:\n%s\n", w[1], header);
}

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

void cmd_run_bit_test(reply_buf& r, int n, char** w) {
    if (n < 2) {
        rtext(r, "Syntax error\r\n");
        return;
    }
    const int test = arg_int(w[1]);
    store_config(0);
    sonar_config_fpga.power_request = 1;
    sonar_config_fpga.rx_on = 1;
    recalc_config(1);
    if (test == 1) {
        int code = 0;
        const int res = bit_channel_order_test(&code);
        rput(r, "bit_channel_order_test %s (%d)\r\n", res == 0 ? "SUCCESS" : "FAILED", code);
    } else if (test == 2) {
        rput(r, "bit_adc_noise_test %s\r\n", bit_adc_noise_test() == 0 ? "SUCCESS" : "FAILED");
    } else if (test == 3) {
        rput(r, "bit_vexa_tx_test %s\r\n", bit_vexa_tx_test() == 0 ? "SUCCESS" : "FAILED");
    } else {
        rtext(r, "bit_test not defined \r\n");
    }
    restore_config(0);
    recalc_config(1);
}

void cmd_set_ntp_server(reply_buf& r, int n, char** w) {
    if (n >= 2) {
        if (w[1][0] == '-' || valid_hostname(w[1]) != 0) {
            rtext(r, "Illegal parameters\r\n");
            return;
        }
        ntp_set_server(w[1]);
        info("Starting ntpd: %s %s %s %s  pid = %d\n", "/sbin/ntpd", "-n", "-p", ntp_get_server(), int(ntpd_pid));
    }
    rput(r, "set_ntp_server %s \n", ntp_get_server());
}

void cmd_read_psensor(reply_buf& r, int n, char** w) {
    if (n == 1) {
        if (i2c_has_psens1()) {
            sensor.internal_pressure = i2c_read_psens1_pressure();
            sensor.psens_temperature = i2c_read_psens1_temperature();
        } else if (i2c_has_psens2()) {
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
    c.rx_on = uint8_t(pwr_state(c.power_request, c.auto_power_off, pwr_ctrl_clients, sensor.mb_temperature,
                                sensor.input_voltage)
                          ? 1
                          : 0);
    recalc_config(1);
}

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

void cmd_set_sidescan_mode(reply_buf& r, int n, char** w) {
    sonar_config_t& c = sonar_config_fpga;
    if (n >= 2) {
        const int m = arg_int(w[1]);
        int mode;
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

void cmd_time(reply_buf& r) {
    int src = sonar_config_fpga.time_source;
    if (time_status(nullptr, src) != 0) src = 9;
    time_line(r, "", src);
}

}  // namespace

int userinterface(char* line, int length, char* reply) {
    reply[0] = 0;
    reply_buf r{reply, 0};
    if (!line || length <= 0) return 0;
    if (length > MSG_BUF_SIZE) length = MSG_BUF_SIZE;
    line[length] = 0;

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
    if (n == 0) return 0;
    const char* cmd = w[0];
    sonar_config_t& c = sonar_config_fpga;
    watchdog_timer = c.watchdog_reload;

#define IS(word) (strcmp(cmd, word) == 0)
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
        set_log_level(c.bit_log_level);
        rput(r, "set_bit_log_level %d\r\n", c.bit_log_level);
    } else if (IS("peak_signal")) {
        rput(r, "peak_signal %d %d %d %d # ADC BF BP MF\r\n", peak_signal_adc, peak_signal_bf, peak_signal_bp,
             peak_signal_mf);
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
            if (v <= 0) {
                snd_velocity_auto = 1;
                c.sound_velocity = snd_velocity;
            } else {
                snd_velocity_auto = 0;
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
        double sp = 0, pg = time_sync_p_gain, ig = time_sync_i_gain;
        if (n >= 2 && (!arg_real_in(w[1], -DBL_MAX, DBL_MAX, &sp) || (n >= 3 && !arg_float(w[2], &pg)) ||
                       (n >= 4 && !arg_float(w[3], &ig)))) {
            rtext(r, "Illegal parameters\r\n");
            return 0;
        }
        if (n >= 2) {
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
        recompute_power();
        power_reply(r, "on #");
    } else if (IS("off")) {
        c.power_request = 0;
        recompute_power();
        rtext(r, "off #Turning Tx and ADCs off\r\n");
    } else if (IS("set_power")) {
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
    } else {
        // The remaining acquisition, detection and hardware commands join this table.
        rtext(r, "Unknown command\r\n");
    }
#undef IS
    (void)name_of;
    return 0;
}
