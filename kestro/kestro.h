#pragma once
// Head-side server core: identity of the sonar, client lists of the five ports, boot sequence
// and the accept-and-serve loop of the command link.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#define KESTRO_VERSION "4.7.237"
extern const char kestro_revision_text[];

constexpr int CLIENTLIST_SIZE = 8;
constexpr int MSG_BUF_SIZE = 4096;

extern int cmd_clientlist[CLIENTLIST_SIZE];
extern int bath_data_clientlist[CLIENTLIST_SIZE];
extern int heartbeat_clientlist[CLIENTLIST_SIZE];
extern int tp_data_clientlist[CLIENTLIST_SIZE];
extern int snippet_data_clientlist[CLIENTLIST_SIZE];
// Consecutive sends that found a data client not writable, per slot of each data list.
extern int bath_data_zombie_count[CLIENTLIST_SIZE];
extern int heartbeat_zombie_count[CLIENTLIST_SIZE];
extern int tp_data_zombie_count[CLIENTLIST_SIZE];
extern int snippet_data_zombie_count[CLIENTLIST_SIZE];

extern char msg_in_buf[MSG_BUF_SIZE + 1];
extern char msg_out_buf[MSG_BUF_SIZE];

extern int32_t serial_number;
extern int32_t partno_major;
extern int32_t partno_rev;
extern char partno_opt1, partno_opt2, partno_opt3, partno_opt4, partno_opt5, partno_opt6;
extern uint8_t verbose;
extern int debug_serial_console;

extern FILE* calib_fp;
extern char calib_path[132];
extern float calib_version;
// Detection presets held outside the configuration and detection records.
extern int16_t autogate_preset, peak_detect_mode;
extern int16_t calib_D, calib_d, calib_D_scale;
extern uint16_t syscr_reg, swrst_reg;
extern char ad_fw_rev[9];
extern double main_thread_clock;
extern volatile pid_t ntpd_pid;
// Software watchdog countdown in seconds (-1 off), reloaded by every command.
extern volatile int16_t watchdog_timer;
// Time-synchronised triggering (set_time_sync).
extern float time_sync_set_point, time_sync_p_gain, time_sync_i_gain;
extern int time_sync_phase_counter;

#define KESTRO_CLIENTLIST_DECL(list)          \
    int list##_num();                         \
    int list##_count();                       \
    void list##_clear();                      \
    int list##_index(int socket);             \
    int list##_available();                   \
    int list##_add(int socket);               \
    int list##_remove(int socket);            \
    int list##_max();
KESTRO_CLIENTLIST_DECL(cmd_clientlist)
KESTRO_CLIENTLIST_DECL(bath_data_clientlist)
KESTRO_CLIENTLIST_DECL(heartbeat_clientlist)
KESTRO_CLIENTLIST_DECL(tp_data_clientlist)
KESTRO_CLIENTLIST_DECL(snippet_data_clientlist)
#undef KESTRO_CLIENTLIST_DECL
void clear_all_clientlists();

// Part number: parses the -N text into model, revision and letters, then normalises them.
void parse_partno(const char* text);
void lowercase_partno_letters();
void normalise_partno();

// Boot pieces, also used by tests that run the interpreter without sockets.
void kestro_init_state();    // maths tables, configuration store, client lists, register file
void init_default_setting();  // boot defaults of the configuration
void kestro_finish_boot();   // system on, slot 1 stored, sound velocity set, applied

// Turns one command line into one reply (reply holds MSG_BUF_SIZE bytes); returns -1 for exit.
int userinterface(char* line, int length, char* reply);

// The whole program: options, boot and the serving loop.
int kestro_main(int argc, char** argv);

void showUsage(const char* program);
