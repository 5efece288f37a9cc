/*
 * Boots the sonar head and then serves its TCP clients from one ppoll loop. Boot order matters:
 * options, register window, defaults, calibration overrides, RC file and full power come before
 * the worker threads start. Command text travels from the socket through msg_in_buf, userinterface
 * and msg_out_buf into a per-slot output buffer that is sent without blocking. Data connections
 * are accepted and entered in their lists here, but the loop does not poll them afterwards. The
 * slot number in a list ties a socket to its waiting output or its zombie counter.
 */
#include "kestro/kestro.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "kestro/bundle_data.h"
#include "kestro/calib_file.h"
#include "kestro/cmath.h"
#include "kestro/convenience.h"
#include "kestro/i2c_devices.h"
#include "kestro/kestro_threads.h"
#include "kestro/logging.h"
#include "kestro/simroot.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"
#include "protocol/SonarModels.h"

// The text ends in a line break plus one more newline, and the greeting in kestro_main relies on
// that last character being the blank line it can leave out.
const char kestro_revision_text[] = "10.3.2 cleanup\r\n Version: " KESTRO_VERSION "\r\n Compiled:" __DATE__
                                    " " __TIME__ "\r\n\n";

// A slot holds a socket number or -1 when free. Static storage starts as zeros, which would count
// as connected sockets, so clear_all_clientlists must run before the lists are used. The zombie
// counters below share the slot numbers.
int cmd_clientlist[CLIENTLIST_SIZE];
int bath_data_clientlist[CLIENTLIST_SIZE];
int heartbeat_clientlist[CLIENTLIST_SIZE];
int tp_data_clientlist[CLIENTLIST_SIZE];
int snippet_data_clientlist[CLIENTLIST_SIZE];
int bath_data_zombie_count[CLIENTLIST_SIZE];
int heartbeat_zombie_count[CLIENTLIST_SIZE];
int tp_data_zombie_count[CLIENTLIST_SIZE];
int snippet_data_zombie_count[CLIENTLIST_SIZE];

// One byte longer than the largest receive, so that a full read can still be terminated.
char msg_in_buf[MSG_BUF_SIZE + 1];
char msg_out_buf[MSG_BUF_SIZE];

int32_t serial_number = 0;
int32_t partno_major = 0;
int32_t partno_rev = 0;
char partno_opt1 = 'x', partno_opt2 = 'x', partno_opt3 = 'x', partno_opt4 = 'x', partno_opt5 = 'x',
     partno_opt6 = 'x';
uint8_t verbose = 0;
int debug_serial_console = 0;

FILE* calib_fp = nullptr;
char calib_path[132] = "";
float calib_version = 0;
int16_t autogate_preset = 2;
int16_t peak_detect_mode = 0;
// The value -1 means that the calibration file gave nothing, and kestro_main then keeps the
// configured default.
int16_t calib_D = -1, calib_d = -1, calib_D_scale = -1;
uint16_t syscr_reg = 0, swrst_reg = 0;
char ad_fw_rev[9] = {0};
double main_thread_clock = 0;
volatile pid_t ntpd_pid = 0;
volatile int16_t watchdog_timer = -1;
float time_sync_set_point = 0, time_sync_p_gain = 0.1f, time_sync_i_gain = 0;
int time_sync_phase_counter = 0;

// ---------------------------------------------------------------------------------------------
// Client lists

namespace {
int list_count(const int* l) {
    int n = 0;
    for (int i = 0; i < CLIENTLIST_SIZE; ++i)
        if (l[i] >= 0) ++n;
    return n;
}
void list_clear(int* l) {
    for (int i = 0; i < CLIENTLIST_SIZE; ++i) l[i] = -1;
}
// Searching for -1 finds the lowest free slot, which list_add and list_available use. The
// generated public index functions turn negative sockets away first, so a caller cannot mistake a
// free slot for a client.
int list_index(const int* l, int s) {
    for (int i = 0; i < CLIENTLIST_SIZE; ++i)
        if (l[i] == s) return i;
    return -1;
}
int list_available(const int* l) { return list_index(l, -1) >= 0 ? 1 : 0; }
// An empty list gives 0, not -1.
int list_max(const int* l) {
    int m = 0;
    for (int i = 0; i < CLIENTLIST_SIZE; ++i)
        if (l[i] > m) m = l[i];
    return m;
}
void log_counts(bool with_heartbeat) {
    const int c = list_count(cmd_clientlist), b = list_count(bath_data_clientlist);
    const int t = list_count(tp_data_clientlist), s = list_count(snippet_data_clientlist);
    if (with_heartbeat) {
        const int h = list_count(heartbeat_clientlist);
        info("%d clients currently connected. Cmd=%d Bath=%d Tp=%d Snippet=%d Heartbeat=%d\n", c + b + t + s + h, c,
             b, t, s, h);
    } else {
        info("%d clients currently connected. Cmd=%d Bath=%d Tp=%d Snippet=%d\n", c + b + t + s, c, b, t, s);
    }
}
// Takes the lowest free slot and returns -1 for a negative socket or a full list. Duplicates are
// not looked for: a socket added twice holds two slots, and one list_remove frees only the first.
int list_add(int* l, int s, const char* added_fmt, bool hb) {
    if (s < 0) return -1;
    const int i = list_index(l, -1);
    if (i < 0) return -1;
    l[i] = s;
    info(added_fmt, s);
    log_counts(hb);
    return 0;
}
// Only frees the slot; closing the socket is left to the caller.
int list_remove(int* l, int s, const char* removed_fmt) {
    if (s < 0) return -1;
    const int i = list_index(l, s);
    if (i < 0) return -1;
    l[i] = -1;
    info(removed_fmt, s);
    return 0;
}
}  // namespace

// Builds the public functions of one list by pasting its name, so cmd_clientlist yields
// cmd_clientlist_add and the rest. The second argument must be a string literal, because it is
// joined to the log text at compile time; the third only chooses whether the log line after an add
// includes heartbeat clients.
#define KESTRO_CLIENTLIST_DEF(list, what, hb)                                                            \
    int list##_num() { return list_count(list); }                                                        \
    int list##_count() { return list_count(list); }                                                      \
    void list##_clear() { list_clear(list); }                                                            \
    int list##_index(int socket) { return socket < 0 ? -1 : list_index(list, socket); }                 \
    int list##_available() { return list_available(list); }                                              \
    int list##_add(int socket) { return list_add(list, socket, "Added " what " client on socket %d\n", hb); } \
    int list##_remove(int socket) { return list_remove(list, socket, "Removed " what " client on socket %d\n"); } \
    int list##_max() { return list_max(list); }
KESTRO_CLIENTLIST_DEF(cmd_clientlist, "command", false)
KESTRO_CLIENTLIST_DEF(bath_data_clientlist, "bath", false)
KESTRO_CLIENTLIST_DEF(heartbeat_clientlist, "heartbeat", true)
KESTRO_CLIENTLIST_DEF(tp_data_clientlist, "tp", false)
KESTRO_CLIENTLIST_DEF(snippet_data_clientlist, "snippet", false)
#undef KESTRO_CLIENTLIST_DEF

void clear_all_clientlists() {
    list_clear(cmd_clientlist);
    list_clear(bath_data_clientlist);
    list_clear(heartbeat_clientlist);
    list_clear(tp_data_clientlist);
    list_clear(snippet_data_clientlist);
    // The counters belong to slots, so they are emptied along with the lists.
    memset(bath_data_zombie_count, 0, sizeof(bath_data_zombie_count));
    memset(heartbeat_zombie_count, 0, sizeof(heartbeat_zombie_count));
    memset(tp_data_zombie_count, 0, sizeof(tp_data_zombie_count));
    memset(snippet_data_zombie_count, 0, sizeof(snippet_data_zombie_count));
}

// ---------------------------------------------------------------------------------------------
// Part number

void parse_partno(const char* text) {
    partno_major = 0;
    partno_rev = 0;
    partno_opt1 = partno_opt2 = partno_opt3 = partno_opt4 = partno_opt5 = partno_opt6 = 'x';
    if (!text) return;
    while (*text && !isdigit((unsigned char)*text)) ++text;
    // Text without a digit leaves the zeros and 'x' letters set above.
    if (!*text) return;
    int m = 0, r = 0;
    char c[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The longest form is tried first and the first complete match wins. For "123-1-abcd" the
    // forms with six and five letters fall short, the one with four returns 6, and the last two
    // letters stay 'x'. The final form takes a letter directly after the revision, as in "123-4b".
    if (sscanf(text, "%d-%d-%c%c%c%c%c%c", &m, &r, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 8 ||
        sscanf(text, "%d-%d-%c%c%c%c%c", &m, &r, &c[0], &c[1], &c[2], &c[3], &c[4]) == 7 ||
        sscanf(text, "%d-%d-%c%c%c%c", &m, &r, &c[0], &c[1], &c[2], &c[3]) == 6 ||
        sscanf(text, "%d-%d-%c%c%c", &m, &r, &c[0], &c[1], &c[2]) == 5 ||
        sscanf(text, "%d-%d-%c%c", &m, &r, &c[0], &c[1]) == 4 ||
        sscanf(text, "%d-%d-%c", &m, &r, &c[0]) == 3 || sscanf(text, "%d-%d%c", &m, &r, &c[0]) == 3) {
    } else {
        // The failed attempts above may have stored part of their values, so everything is cleared
        // before the plain number and revision are read. "123" alone gives revision 0, which
        // normalise_partno raises to 1.
        m = r = 0;
        for (char& x : c) x = 'x';
        sscanf(text, "%d-%d", &m, &r);
    }
    partno_major = m;
    partno_rev = r;
    partno_opt1 = c[0];
    partno_opt2 = c[1];
    partno_opt3 = c[2];
    partno_opt4 = c[3];
    partno_opt5 = c[4];
    partno_opt6 = c[5];
}

void lowercase_partno_letters() {
    char* l[6] = {&partno_opt1, &partno_opt2, &partno_opt3, &partno_opt4, &partno_opt5, &partno_opt6};
    for (char* c : l) *c = char(tolower((unsigned char)*c));
}

// Brings any parsed part number into the ranges that the rest of the boot expects. The letters
// must already be lower case, since each range test compares with lower-case letters.
void normalise_partno() {
    using namespace sonar_models;
    const int default_model = PartNumber(HeadDefaultModel());
    const int first_model = PartNumber(HeadFirstModel());
    if (partno_major == default_model) {
        // Short form of the default model: with no second letter, the first one really selects
        // option 4. Revision 1 with the single letter 'b' becomes option 1 'a' and option 4 'b'.
        // This has to come before the fallbacks below, which replace the 'x' it tests for.
        if (partno_rev == 1 && partno_opt2 == 'x') {
            partno_opt4 = partno_opt1 == 'b' ? 'b' : 'a';
            partno_opt1 = 'a';
        }
    } else if (!FindModel(partno_major)) {
        // An unknown model turns into the default one only after the short-form test, so its
        // letters are not moved.
        partno_major = default_model;
    }
    if (partno_rev == 0) partno_rev = 1;
    if (partno_opt1 != 'a' && partno_opt1 != 'p' && partno_opt1 != 't') partno_opt1 = 'a';
    const bool first = partno_major == first_model;
    if (partno_opt2 < 'a' || partno_opt2 > 'g') partno_opt2 = first ? 'g' : 'c';
    if (partno_opt3 < 'a' || partno_opt3 > 'g') partno_opt3 = 'd';
    const bool opt5_valid = partno_opt5 >= 'a' && partno_opt5 <= 'j';
    // A valid option 4 is kept and only option 5 is filled in; otherwise both depend on the model,
    // and option 4 also on the revision.
    if (partno_opt4 >= 'a' && partno_opt4 <= 'd') {
        if (!opt5_valid) partno_opt5 = first ? 'f' : 'c';
    } else if (first) {
        partno_opt4 = 'a';
        if (!opt5_valid) partno_opt5 = 'f';
    } else {
        partno_opt4 = (partno_major == default_model && partno_rev == 1) ? 'a' : 'b';
        if (!opt5_valid) partno_opt5 = 'c';
    }
    // strchr also finds the terminating zero of its string, hence the separate test for 0. The
    // letter 'a' is not in the accepted set, so an entered 'a' becomes 'o' on models that default
    // to it.
    if (!strchr("bfosu", partno_opt6) || partno_opt6 == 0)
        partno_opt6 = HeadDefaultsToApplicationO(partno_major) ? 'o' : 'a';
}

// ---------------------------------------------------------------------------------------------
// Boot

void kestro_init_state() {
    init_cmath();
    init_config();
    clear_all_clientlists();
    reset_fpgaregs();
    reset_vexaregs();
    map_fpgaregs(3);
    reset_recalc_state();
    reset_ping_counter();
    snippet_dev_open("/dev/snippet0");
}

void init_default_setting() {
    info("Init_default_setting\n");
    set_log_level(3);
    write_mapped_fpgareg(VGA_CTRL_ADDR, 0);
    // The general defaults are loaded first, so the individual settings further down have the last
    // word.
    config_set_defaults(&sonar_config_fpga);
    write_mapped_fpgareg(TR_MODULE_CTRL_ADDR, 15);
    // Detection defaults and the detector's skews.
    bath_params_set_defaults(&bath_params);
    autogate_preset = 2;
    peak_detect_mode = 0;
    configure_amp_hor_skew(0);
    configure_phase_bottom_params(400, 0, 0);
    configure_phase_branch_delay(0);
    // Sound velocity: measured, except on forward-looking models.
    snd_velocity = 1500;
    snd_velocity_auto = sonar_models::IsForwardLookingModel(partno_major) ? 0 : 1;
    sonar_config_fpga.sound_velocity = 1500;
    // Power state of the receive chain.
    sonar_config_fpga.rx_on = uint8_t(boot_power_state());
    recalc_config(0);
    configure_dyn_compress(sonar_config_fpga.dyn_compress);
    recalc_config(1);
    configure_gain(7, 7, 5);
    sonar_config_fpga.snippet_mode = 0;
    sonar_config_fpga.snippet_predict = 0;
    time_sync_set_point = 0;
    time_sync_p_gain = 0.1f;
    time_sync_i_gain = 0;
    debug("Init default settings complete");
}

// Runs after the RC file. The sound velocity therefore starts at 1500 whatever the script left in
// these two variables, and the watchdog starts from the reload value that the script may have
// changed.
void kestro_finish_boot() {
    debug("BOOT: Turning on full system");
    sonar_config_fpga.system_on = 1;
    store_config(1);
    snd_velocity_readout_errcnt = 0;
    snd_velocity_readout_zerocnt = 0;
    snd_velocity = 1500;
    sonar_config_fpga.sound_velocity = 1500;
    recalc_config(1);
    watchdog_timer = sonar_config_fpga.watchdog_reload;
}

void showUsage(const char* program) {
    printf("Usage: %s [OPTIONS] \n", program);
    printf(
        "Starts the Kestro.\n"
        "Server for dumping Zelk data over a TCP link \n"
        "\t-P port  \t TCP-port to listen to (default:2209)\n"
        "\t-p port  \t Bathy TCP-port to listen to (default:2210)\n"
        "\t-s svp_serial_port\t Serial port for reading sound velocity data\n"
        "\t-n nmea_serial_port\t Serial port for reaing NMEA messages\n"
        "\t-V version\t print version number and exit\n"
        "\t-r revision\t print full revisionstring and exit\n"
        "\t-W version\t print fpga version number and exit\n"
        "\t-R revision\t print full fpga revisionstring and exit\n"
        "\t-S serial_number\t Input sonar serial number\n"
        "\t-N part_number\t Input sonar part number\n"
        "\t-C calib file\t Read calib from input file\n"
        "\t-v level\t run with given verbosity level\t\n"
        "\t-t time_source\t default time source 0:IRIGB 1:NTP-TIME\t\n"
        "\t-f file\t Execute commands from file at startup\n"
        "\t-c \t Start up with serial port connected to debug console A\n"
        "\t-D folder\t Simulation root for every device and system file\n"
        "\t-B address\t Local address to listen on (default: any)\n"
        "\t-L file\t Log file (default: ./kestro.log)\n"
        "\t-F hz\t Simulated ping clock (default: the configured ping rate)\n"
        "\t-H ms\t Period of the household task (default: 250)\n"
        "\t-Z count\t Unwritable sends before a data client is dropped (default: 10000)\n");
    printf("\n");
}

namespace {

volatile sig_atomic_t caught_signal = 0;

// The handlers only store the number. Printing and killing the child are left to the loop, because
// most library calls are not allowed inside a signal handler.
void siginthandler(int sig) { caught_signal = sig; }
void sigtermhandler(int sig) { caught_signal = sig; }

// Called from the loop, outside signal context. The process id is cleared only when the kill
// succeeded.
[[noreturn]] void exit_on_signal() {
    const int sig = caught_signal;
    if (ntpd_pid != 0) {
        if (kill(ntpd_pid, SIGKILL) == 0) ntpd_pid = 0;
    }
    if (sig == SIGINT)
        printf("Caught interrupt signal %d\n", sig);
    else
        printf("Caught terminate signal %d\n", sig);
    // _exit does not flush stdio, so the message would be lost without this.
    fflush(stdout);
    _exit(1);
}

void install_signal_handlers() {
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = siginthandler;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = sigtermhandler;
    sigaction(SIGTERM, &sa, nullptr);
    // With SIGPIPE ignored, writing to a closed connection returns an error instead of ending the
    // process.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
}

struct listen_kind {
    const char* label;       // for the failure texts
    const char* listen_log;  // after listen
    int port;
    int fd;
};

int open_listener(listen_kind& k, const struct in_addr& bind_addr) {
    k.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (k.fd < 0) {
        fprintf(stderr, "Could not create %s TCP-socket\n", k.label);
        return -1;
    }
    int yes = 1;
    // Allows a restarted program to bind while connections of the previous run are still in
    // TIME_WAIT.
    if (setsockopt(k.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes)) < 0) {
        fprintf(stderr, "Server-setsockopt() error\n");
        return -1;
    }
    struct sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr = bind_addr;
    a.sin_port = htons(uint16_t(k.port));
    if (bind(k.fd, (struct sockaddr*)&a, sizeof(a)) < 0) {
        fprintf(stderr, "Could not bind to %s TCP-socket\n", k.label);
        error(0x1101, "bind to port %d failed: %s\n", k.port, strerror(errno));
        return -1;
    }
    if (listen(k.fd, 8) < 0) {
        fprintf(stderr, "Could not listen to %s TCP-socket\n", k.label);
        return -1;
    }
    // The format comes from the listen_kind and must hold exactly one %d for the port.
    info(k.listen_log, k.port);
    return 0;
}

// Replies to command clients go out without blocking the loop: what the socket does not take at
// once waits here (the client's further commands wait in its socket meanwhile), and a client
// that leaves a reply unread for longer than the send time-out is dropped.
constexpr double CMD_SEND_TIMEOUT_S = 1.0;
// The bytes from off up to len are still to be sent, with off <= len <= sizeof(data); equal values
// mean that nothing waits. The field since is set only when an empty buffer starts to fill, so a
// client that reads a few bytes at a time does not push its deadline back.
struct cmd_output {
    char data[2 * MSG_BUF_SIZE];
    size_t len;
    size_t off;
    double since;  // when the reply began to wait
};
cmd_output cmd_out[CLIENTLIST_SIZE];

// The monotonic clock does not jump when the system time is set, which would otherwise drop
// clients early or keep them too long.
double monotonic_now() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool cmd_output_pending(int slot) { return cmd_out[slot].off < cmd_out[slot].len; }

// Sends what waits for the slot; false on a send error (reported, the output is discarded).
bool cmd_output_flush(int slot, int fd) {
    cmd_output& o = cmd_out[slot];
    while (o.off < o.len) {
        const ssize_t n = send(fd, o.data + o.off, o.len - o.off, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // A full socket buffer is not an error: off keeps the position, and the loop continues
        // when the socket reports POLLOUT.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) {
            fprintf(stderr, "Server-send() error\n");
            // The socket stays open here. With nothing waiting, the loop goes back to polling it
            // for input, and the read then reveals the broken connection and closes it.
            o.off = o.len = 0;
            return false;
        }
        o.off += size_t(n);
    }
    o.off = o.len = 0;
    return true;
}

void send_text(int slot, int fd, const char* text, size_t len) {
    if (slot < 0) return;
    cmd_output& o = cmd_out[slot];
    if (!cmd_output_pending(slot)) {
        o.off = o.len = 0;
        // The waiting time counts from here, even if more text is appended before the buffer
        // drains.
        o.since = monotonic_now();
    } else if (o.off > 0) {
        // Moves the unsent rest to the front to make room: with len 100 and off 40, 60 bytes move
        // and len becomes 60.
        memmove(o.data, o.data + o.off, o.len - o.off);
        o.len -= o.off;
        o.off = 0;
    }
    // Text that does not fit is cut at the end of the buffer.
    if (len > sizeof(o.data) - o.len) len = sizeof(o.data) - o.len;
    memcpy(o.data + o.len, text, len);
    o.len += len;
    cmd_output_flush(slot, fd);
}

// Limits blocking sends on the socket to one second. Command replies use MSG_DONTWAIT and are
// bounded by CMD_SEND_TIMEOUT_S instead.
void set_send_timeout(int fd) {
    struct timeval tv = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

const char* peer_text(const struct sockaddr_in& a, char* buf, size_t n) {
    if (!inet_ntop(AF_INET, &a.sin_addr, buf, socklen_t(n))) snprintf(buf, n, "?");
    return buf;
}

void close_cmd_client(int fd) {
    // The slot has to be looked up before the list entry is removed. Emptying its output keeps
    // unsent text from reaching the next client that gets this slot.
    const int slot = cmd_clientlist_index(fd);
    if (slot >= 0) cmd_out[slot].off = cmd_out[slot].len = 0;
    close(fd);
    cmd_clientlist_remove(fd);
    info("%d cmd-clients currently connected\n", cmd_clientlist_count());
}

void run_rc_file(const char* path) {
    debug("BOOT: Reading in RC file");
    FILE* f = fopen(path, "r");
    if (!f) {
        // A missing script is only a warning, and the boot goes on.
        warning(0x1102, "Unable to open rc file %s", path);
        return;
    }
    info("Running rc script from file %s", path);
    char line[MSG_BUF_SIZE + 1];
    while (fgets(line, MSG_BUF_SIZE, f)) {
        line[MSG_BUF_SIZE] = 0;
        info("RC: %s ", line);
        // The line still carries its newline. The result is not looked at, so a command that would
        // say goodbye to a client does not stop the script.
        userinterface(line, int(strlen(line)), msg_out_buf);
        info("RC: %s ", msg_out_buf);
    }
    fclose(f);
}

// A TCP port number 1 to 65535 in decimal digits only, or -1.
int parse_port(const char* text) {
    if (!text || !*text) return -1;
    long v = 0;
    for (const char* p = text; *p; ++p) {
        if (!isdigit((unsigned char)*p)) return -1;
        v = v * 10 + (*p - '0');
        // Testing after each digit keeps v small however long the text is: "70000" is refused at
        // its fifth digit.
        if (v > 65535) return -1;
    }
    // Zeros alone pass the digit test but are no usable port.
    return v >= 1 ? int(v) : -1;
}

// CPU time of the calling thread only, so time spent waiting in ppoll does not count.
double thread_cpu_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

// Returns 0 after the options that only print, after the usage text for an unknown option, and
// when the register window or the VEXA device is not available. Bad option values, listener
// failures and a failed ppoll return 1. Once serving, the normal way out is exit_on_signal.
int kestro_main(int argc, char** argv) {
    // 1. Tables, configuration store, client lists, signals.
    kestro_init_state();
    install_signal_handlers();
    // The termination signals are taken only while the loop waits (ppoll), so none is lost
    // between the flag test and the wait; the worker threads inherit the blocked mask.
    sigset_t term_signals, wait_mask;
    sigemptyset(&term_signals);
    sigaddset(&term_signals, SIGINT);
    sigaddset(&term_signals, SIGTERM);
    // wait_mask receives the mask in force before this call, so other signals blocked by the
    // parent stay blocked during the wait. The two termination signals are removed explicitly in
    // case they were blocked as well. One that arrives during boot stays pending until the first
    // ppoll.
    pthread_sigmask(SIG_BLOCK, &term_signals, &wait_mask);
    sigdelset(&wait_mask, SIGINT);
    sigdelset(&wait_mask, SIGTERM);
    // 2. Register window.
    const int mapped = map_fpgaregs(3);

    // 3. Options.
    int cmd_port = 2209, bath_port = 2210, time_source_opt = -1;
    const char* i2c_dev = "/dev/i2c-0";
    const char* calib_opt = "/mnt/calib.xml";
    const char* rc_file = nullptr;
    const char* log_path = "./kestro.log";
    const char* bind_text = nullptr;
    int opt;
    // Silences getopt's own messages; an unknown option shows the usage text instead.
    opterr = 0;
    while ((opt = getopt(argc, argv, "P:p:s:n:i:VrcWR?hv:S:N:C:f:t:D:B:L:F:H:Z:")) != -1) {
        switch (opt) {
            case 'P':
            case 'p': {
                const int port = parse_port(optarg);
                if (port < 0) {
                    fprintf(stderr, "Invalid port for -%c: %s (1 to 65535)\n", opt, optarg);
                    showUsage(argv[0]);
                    return 1;
                }
                (opt == 'P' ? cmd_port : bath_port) = port;
                break;
            }
            case 's':
            // Both options take their argument and ignore it.
            case 'n': break;
            case 'i': i2c_dev = optarg; break;
            case 'V': printf(KESTRO_VERSION "\n"); return 0;
            case 'r': printf("%s", kestro_revision_text); return 0;
            case 'W':
            case 'R': {
                char rev[128];
                if (mapped && read_mapped_revision(rev))
                    printf("%s", rev);
                else
                    printf("FPGA rev not available");
                printf("\n");
                return 0;
            }
            case 'S': {
                const char* p = optarg;
                while (*p && !isdigit((unsigned char)*p)) ++p;
                // The number starts at the first digit, so "#1234" gives 1234; without digits the
                // serial number stays as it was.
                if (*p) serial_number = atoi(p);
                break;
            }
            case 'N': parse_partno(optarg); break;
            case 'C': calib_opt = optarg; break;
            case 'v': {
                char* end = nullptr;
                errno = 0;
                const long v = strtol(optarg, &end, 10);
                // Refuses text without a number, trailing characters such as "12x", and values
                // that do not fit the uint8_t.
                if (end == optarg || *end || errno == ERANGE || v < 0 || v > 255) {
                    fprintf(stderr, "Invalid verbosity level for -v: %s (0 to 255)\n", optarg);
                    showUsage(argv[0]);
                    return 1;
                }
                verbose = uint8_t(v);
                break;
            }
            case 't': {
                // Negative values leave the configured source; anything above 9 means 9.
                errno = 0;
                // Text that does not begin with a number reads as 0 and so selects source 0.
                const long v = strtol(optarg, nullptr, 10);
                time_source_opt = v < 0 ? -1 : (v > 9 ? 9 : int(v));
                break;
            }
            case 'f': rc_file = optarg; break;
            case 'c': debug_serial_console = 1; break;
            // The I2C and calibration paths are resolved after the option loop, so -D may stand
            // before or after -i and -C.
            case 'D': sim_root_set(optarg); break;
            case 'B': bind_text = optarg; break;
            case 'L': log_path = optarg; break;
            case 'F': sim_ping_rate = float(atof(optarg)); break;
            case 'Z': {
                const long z = atol(optarg);
                // Anything outside 1 to 1000000, text included, falls back to 10000.
                data_client_undead_limit = z > 0 && z <= 1000000 ? int(z) : 10000;
                break;
            }
            case 'H': {
                const long ms = atol(optarg);
                // Milliseconds become microseconds, so 100 gives 100000; zero, negative values and
                // text give 250 ms.
                periodic_period_us = ms > 0 ? ms * 1000L : 250000L;
                break;
            }
            case 'h':
            case '?':
            default: showUsage(argv[0]); return 0;
        }
    }
    struct in_addr bind_addr;
    bind_addr.s_addr = htonl(INADDR_ANY);
    // inet_pton accepts dotted numeric addresses only, so a host name is refused. Without -B the
    // servers listen on all interfaces.
    if (bind_text && inet_pton(AF_INET, bind_text, &bind_addr) != 1) {
        fprintf(stderr, "Not an IPv4 address: %s\n", bind_text);
        return 1;
    }
    // Must come before normalise_partno, which would replace upper-case letters with defaults.
    lowercase_partno_letters();
    init_logging(log_path);
    normalise_partno();

    // 4. Register window.
    if (!mapped) {
        // Tested only after the options, so that the version and usage texts can be printed
        // without the register window.
        fprintf(stderr, "FPGA not configured, aborting\n\n");
        return 0;
    }

    // 5. Board revisions and reset registers.
    for (int i = 0; i < 8; ++i) ad_fw_rev[i] = char(read_mapped_fpgareg(uint32_t(8 + i)) & 0xff);
    // Registers 8 to 15 each supplied one character in their low byte; the ninth byte ends the
    // string.
    ad_fw_rev[8] = 0;
    set_log_level(3);
    debug("BOOT: Reading SYSCR");
    {
        const char* names[2] = {"/sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers/SYSCR",
                                "/sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers/SWRST"};
        uint16_t* regs[2] = {&syscr_reg, &swrst_reg};
        for (int i = 0; i < 2; ++i) {
            char path[512];
            // A path that cannot be built is treated like a file that cannot be opened: the error
            // is logged and the register value stays 0.
            FILE* f = sim_path(names[i], path, sizeof(path)) == 0 ? open_regular_file(path) : nullptr;
            if (!f) {
                error(0x1103, i == 0 ? "Unable to open SYSCR file" : "Unable to open SWRST file");
                continue;
            }
            unsigned v = 0;
            if (fscanf(f, "%x", &v) == 1) *regs[i] = uint16_t(v);
            fclose(f);
        }
        debug("SYSCR = %04x", syscr_reg);
        debug("SWRST = %04x", swrst_reg);
    }

    // 6. Identity.
    printf("Welcome to Kestro\r\n%s", kestro_revision_text);
    printf("Serial number: #%d\n Partno: #%d-%d-%c%c%c%c%c%c\n", serial_number, partno_major, partno_rev,
           partno_opt1, partno_opt2, partno_opt3, partno_opt4, partno_opt5, partno_opt6);

    // 7. I2C bus.
    debug("BOOT: Opening I2C bus");
    {
        char path[512];
        if (sim_path(i2c_dev, path, sizeof(path)) != 0 || i2c_open(path) != 0) {
            fprintf(stderr, "open_port: Unable to open %s \n", i2c_dev);
        } else {
            float t = 0;
            for (int i = 0; i < 10; ++i) t = i2c_read_temp();
            // Only the last of the ten readings is kept.
            sensor.mb_temperature = t;
            printf("Temp read = %f deg C\n", t);
        }
    }

    // 8. Calibration file.
    {
        char path[512];
        // An empty path stands for one that could not be resolved, and leads to the same message
        // as a missing file.
        if (sim_path(calib_opt, path, sizeof(path)) != 0) path[0] = 0;
        // Keeps the path as given, not the one below the simulation root, cut to the buffer size
        // if needed.
        snprintf(calib_path, sizeof(calib_path), "%s", calib_opt);
        calib_fp = path[0] ? open_regular_file(path) : nullptr;
        if (!calib_fp) {
            fprintf(stderr, "\nUnable to open calibration file %s\n", calib_opt);
        } else if (read_info_from_calib_file(calib_fp, msg_out_buf, MSG_BUF_SIZE, 0, &calib_version,
                                             &calib_D, &calib_d, &calib_D_scale) != 0) {
            fprintf(stderr, "\nNot valid calibration file %s\n", calib_opt);
            fclose(calib_fp);
            // From here on a non-null calib_fp means an open file whose information was read
            // successfully; on success it stays open.
            calib_fp = nullptr;
        } else {
            debug("BOOT: Open calibration file %s with info:\n%s\n", calib_opt, msg_out_buf);
        }
    }

    // 9. Listening sockets.
    debug("BOOT: Starting TCP servers");
    // The order is fixed: index k also selects the poll entry, the client list, the zombie
    // counters and the log format in the loop. Only the first two ports can be changed by options.
    listen_kind kinds[5] = {
        {"Command", "Command server listening on TCP port %d \n", cmd_port, -1},
        {"Command", "Bath data server listening on TCP port %d \n", bath_port, -1},
        {"Command", "Heartbeat data server listening on TCP port %d \n", 2213, -1},
        {"Command", "Tp data server listening on TCP port %d \n", 2211, -1},
        {"Command", "Snippet data server listening on TCP port %d \n", 2212, -1},
    };
    for (listen_kind& k : kinds)
        if (open_listener(k, bind_addr) != 0) return 1;

    // 10. Transmitter.
    if (partno_opt4 == 'c' || partno_opt4 == 'd') {
        debug("BOOT: Opening VEXA interface");
        printf("Opening VEXA device ");
        if (vexa_init() != 0) return 0;
    }

    // 11. Converters.
    debug("BOOT: Configuring ADCs");
    configure_adc();

    // 12-14. Defaults, forced time source, calibration values.
    debug("BOOT: Set default values");
    // The system stays off while defaults and the RC file are applied; kestro_finish_boot switches
    // it on.
    sonar_config_fpga.system_on = 0;
    init_default_setting();
    if (time_source_opt >= 0) {
        // Applied after init_default_setting, so that loading the defaults does not undo the
        // choice.
        sonar_config_fpga.time_source = int8_t(time_source_opt < 9 ? time_source_opt : 9);
        printf("Forcing time source to %d (%s)\n\r", sonar_config_fpga.time_source,
               get_time_source_name(sonar_config_fpga.time_source));
    }
    if (calib_d > 0) sonar_config_fpga.subarray_d = calib_d;
    if (calib_D > 0) sonar_config_fpga.subarray_D = calib_D;
    // Unlike the two spacings above, a scale of 0 is a valid value, so only the negative marker is
    // skipped.
    if (calib_D_scale >= 0) sonar_config_fpga.D_scale = calib_D_scale;

    // 15. RC file.
    if (rc_file) run_rc_file(rc_file);

    // 16. Full system.
    kestro_finish_boot();

    // 17. Worker threads (they leave the termination signals to this thread).
    debug("BOOT: Starting service threads");
    // Started last, when the configuration is complete and the termination signals are already
    // blocked for the threads to inherit.
    start_service_threads();

    // 18. Serve.
    debug("BOOT: Waiting for clients\n");
    // Output to a file or pipe is buffered, and without this the boot messages could stay unseen
    // while the loop waits.
    fflush(stdout);
    // The five listeners take the first entries, followed by one entry for each connected command
    // client.
    struct pollfd fds[5 + CLIENTLIST_SIZE];
    for (;;) {
        main_thread_clock = thread_cpu_seconds();
        // The flag is tested before each wait; a signal during ppoll leads back here through the
        // EINTR branch.
        if (caught_signal) exit_on_signal();
        int nfds = 0;
        for (const listen_kind& k : kinds) fds[nfds++] = {k.fd, POLLIN, 0};
        // Maps a list slot to its poll entry, or -1 if the slot was not polled in this round.
        int slot_of[CLIENTLIST_SIZE];
        double wait_s = -1;  // until the next reply deadline; none: no time-out
        const double now = monotonic_now();
        for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
            slot_of[i] = -1;
            if (cmd_clientlist[i] > 0) {
                slot_of[i] = nfds;
                // A client with a reply waiting is only written to until the reply is out.
                const bool pending = cmd_output_pending(i);
                fds[nfds++] = {cmd_clientlist[i], short(pending ? POLLOUT : POLLIN), 0};
                if (pending) {
                    // A reply waiting since 100.0 has 0.7 s left at 100.3. The smallest rest among
                    // the clients sets the time-out, and an overdue one sets it to 0.
                    double left = cmd_out[i].since + CMD_SEND_TIMEOUT_S - now;
                    if (left < 0) left = 0;
                    if (wait_s < 0 || left < wait_s) wait_s = left;
                }
            }
        }
        struct timespec wait_ts;
        if (wait_s >= 0) {
            wait_ts.tv_sec = time_t(wait_s);
            // The extra millisecond makes the loop wake after the deadline; waking just before it
            // would find nothing to drop and go round again. A wait of 0.7 s becomes about 701 ms.
            wait_ts.tv_nsec = long((wait_s - double(wait_ts.tv_sec)) * 1e9) + 1000000L;  // past the deadline
            // ppoll rejects a nanosecond part of a full second or more: 0.9995 s plus the
            // millisecond carries over to 1 s and about 500000 ns.
            if (wait_ts.tv_nsec >= 1000000000L) {
                wait_ts.tv_sec += 1;
                wait_ts.tv_nsec -= 1000000000L;
            }
        }
        const int r = ppoll(fds, nfds_t(nfds), wait_s >= 0 ? &wait_ts : nullptr, &wait_mask);
        if (r < 0) {
            if (errno == EINTR) continue;
            fprintf(stderr, "Server-select() error\n");
            return 1;
        }
        // New connections: command, bathymetry, heartbeat, water column, snippet.
        static const char* const new_conn_fmt[5] = {
            "New CMD connection from %s on socket %d\n", "New BATH connection from %s on socket %d\n",
            "New HEARTBEAT connection from %s on socket %d\n", "New TP connection from %s on socket %d\n",
            "New SS/SP connection from %s on socket %d\n"};
        // These two arrays follow the order of kinds; command clients have no zombie counter.
        int* lists[5] = {cmd_clientlist, bath_data_clientlist, heartbeat_clientlist, tp_data_clientlist,
                         snippet_data_clientlist};
        int* zombies[5] = {nullptr, bath_data_zombie_count, heartbeat_zombie_count, tp_data_zombie_count,
                           snippet_data_zombie_count};
        for (int k = 0; k < 5; ++k) {
            if (!(fds[k].revents & POLLIN)) continue;
            struct sockaddr_in peer;
            socklen_t plen = sizeof(peer);
            const int fd = accept4(kinds[k].fd, (struct sockaddr*)&peer, &plen, SOCK_CLOEXEC);
            if (fd < 0) {
                fprintf(stderr, "Server-accept() error\n");
                continue;
            }
            char addr[INET_ADDRSTRLEN];
            peer_text(peer, addr, sizeof(addr));
            int* list = lists[k];
            if (!list_available(list)) {
                // Only a command client is told why it is refused, since it reads text; data
                // connections are closed without a message. The length 34 leaves out the
                // terminating zero.
                if (k == 0) {
                    info("Politely rejecting connection from %s on socket %d, clientlist full\n", addr, fd);
                    send(fd, "Too many clients have connected.\r\n", 34, MSG_NOSIGNAL);
                }
                close(fd);
                continue;
            }
            info("Server-accept() %d...\n", fd);
            set_send_timeout(fd);
            if (k == 0) {
                cmd_clientlist_add(fd);
                info(new_conn_fmt[0], addr, fd);
                char greeting[MSG_BUF_SIZE];
                // The revision text, its closing blank line after the identity lines: a client
                // that reads the welcome to its blank line has the head's part number.
                const int rev = int(sizeof(kestro_revision_text)) - 2;
                // rev leaves out the terminating zero and the last newline of the revision text,
                // so the first blank line a client sees comes after the part number.
                const int n = snprintf(greeting, sizeof(greeting),
                                       "Welcome to Kestro\r\n%.*s Serial number: #%d\r\n Partno: #%d-%d-%c%c%c%c%c%c\r\n\n",
                                       rev, kestro_revision_text, serial_number, partno_major, partno_rev, partno_opt1,
                                       partno_opt2, partno_opt3, partno_opt4, partno_opt5, partno_opt6);
                const int slot = cmd_clientlist_index(fd);
                // Starts the new client with an empty buffer, so that the greeting is the first
                // thing it receives.
                if (slot >= 0) cmd_out[slot].off = cmd_out[slot].len = 0;
                send_text(slot, fd, greeting, size_t(n));
            } else {
                switch (k) {
                    case 1: bath_data_clientlist_add(fd); break;
                    case 2: heartbeat_clientlist_add(fd); break;
                    case 3: tp_data_clientlist_add(fd); break;
                    default: snippet_data_clientlist_add(fd); break;
                }
                const int slot = list_index(list, fd);
                // The counter may still hold the count of an earlier client in this slot, and the
                // new one must not inherit it.
                if (slot >= 0) zombies[k][slot] = 0;
                info(new_conn_fmt[k], addr, fd);
            }
        }
        // Command clients, in slot order.
        for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
            // Clients accepted earlier in this round have no poll entry yet and wait for the next
            // one.
            if (slot_of[i] < 0) continue;
            const struct pollfd& p = fds[slot_of[i]];
            const int fd = p.fd;
            // The slot may have changed hands since the poll, in which case the results belong to
            // another socket.
            if (cmd_clientlist[i] != fd) continue;
            if (p.events & POLLOUT) {
                // Nobody is left to read the reply, so the client is closed without waiting for
                // its deadline.
                if (p.revents & (POLLHUP | POLLERR)) {
                    info("Cmd-client %d hung up\n", fd);
                    close_cmd_client(fd);
                } else if (p.revents & POLLOUT) {
                    cmd_output_flush(i, fd);
                }
                // No command is read in this round even if the reply is now out; the next round
                // polls for input again. This keeps a client's replies in order and its buffer
                // from filling up.
                continue;
            }
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // MSG_DONTWAIT keeps the loop from blocking when the reported input turns out not to
            // be there.
            const ssize_t n = recv(fd, msg_in_buf, MSG_BUF_SIZE, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                // Zero means that the peer closed the connection in order; a negative value is a
                // socket error.
                if (n == 0)
                    info("Cmd-client %d hung up\n", fd);
                else
                    info("Error from cmd-client %d\n", fd);
                close_cmd_client(fd);
                continue;
            }
            msg_in_buf[n] = 0;
            const int result = userinterface(msg_in_buf, int(n), msg_out_buf);
            // Bounded by the buffer size in case the reply holds no terminator.
            const size_t len = strnlen(msg_out_buf, MSG_BUF_SIZE - 1);
            if (len > 0) send_text(i, fd, msg_out_buf, len);
            // The reply was handed to send_text first, so a goodbye text gets one attempt to go
            // out; closing discards whatever is still waiting.
            if (result == -1) {
                info("Cmd-clinet %d said goodbye\n", fd);
                close_cmd_client(fd);
            }
        }
        // Clients that leave a reply unread past the send time-out are dropped, so that one
        // stalled client never holds up the others.
        const double after = monotonic_now();
        for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
            const int fd = cmd_clientlist[i];
            // Clients without a waiting reply may stay idle for as long as they like.
            if (fd <= 0 || !cmd_output_pending(i)) continue;
            if (after - cmd_out[i].since < CMD_SEND_TIMEOUT_S) continue;
            warning(0x1106, "Cmd-client %d does not read its replies, dropping it\n", fd);
            close_cmd_client(fd);
        }
    }
}
