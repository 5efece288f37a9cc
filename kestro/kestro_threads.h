#pragma once
// Worker threads of the head and the state they share with the command link: the periodic
// task (sensors, heartbeat), the four streaming threads, the converter set-up at boot, the
// sound-velocity probe state and the built-in tests.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Sound-velocity probe state.
extern float snd_velocity;
extern int snd_velocity_auto;
extern uint16_t snd_velocity_readout_errcnt;
extern uint16_t snd_velocity_readout_zerocnt;
int pwr_ctrl_has_svp();
int pwr_ctrl_wet();
// Probe status code: 3 fixed mode, else 2 wet, 1 dry, 0 no probe.
uint8_t svp_status_code();
// Parses one NMEA text from its first '$': a ZDA sentence sets the time correction (a sentence
// the ZDA parser refuses changes nothing); "$PVPTU,SV" with more than 27 characters after the '$'
// sets the fixed sound velocity from the characters at offsets 20-27 when it lies strictly
// between 1300 and 2100 m/s.
void nmea_interface(const char* text);

// Peak values collected by the bathymetry thread (reported and cleared by peak_signal).
extern uint16_t peak_signal_adc, peak_signal_bf, peak_signal_bp, peak_signal_mf;
// Processor seconds used by each thread, and the ticks-per-second estimate.
extern double bathy_thread_clock, tp_thread_clock, snippet_thread_clock, periodic_thread_clock;
extern double ticks_per_sec;

// Power state of the receive chain at boot.
int boot_power_state();
// Power decision (0 off, else on) from the request, the auto-power-off setting (negative: follow
// the request), the number of data clients, the motherboard temperature and the input voltage.
int pwr_state(int request, int auto_power_off, int clients, float temperature, float input_voltage);
void pwr_state_reset();
// Data clients (bathymetry, water column, snippets) counted by the periodic task once a second.
extern volatile int pwr_ctrl_clients;
int count_data_clients();
// Three confirmed converter writes of the boot sequence.
void configure_adc();

// Simulation pacing: the demo pings run at sim_ping_rate Hz when it is above 0, at the configured
// ping rate when it is 0, and unpaced when it is negative (benchmarks). The periodic task turns
// every periodic_period_us microseconds (250000 on the head).
extern volatile float sim_ping_rate;
extern volatile long periodic_period_us;
// Consecutive unwritable sends after which a data client counts as undead (10000 on the head).
extern volatile int data_client_undead_limit;

// Streaming state shared with the interpreter and tests.
constexpr int BATHY_RING_SIZE = 8;
constexpr uint32_t BATHY_RECORD_BYTES = 12380;
constexpr uint32_t BATHY_PACKET_HEAP_SIZE = 657152;
constexpr uint32_t SIDESCAN_PACKET_HEAP_SIZE = 65536;
extern uint8_t bathy_packet_heap[BATHY_PACKET_HEAP_SIZE];
extern uint32_t bathy_packet_heap_size;
extern uint8_t sidescan_packet_heap[SIDESCAN_PACKET_HEAP_SIZE];
extern uint32_t sidescan_packet_heap_size;
// Appends a packet (its header's size) when the heap then holds at most 657151 bytes; 0, else -1.
int bathy_packet_heap_append(const uint8_t* packet);
// Writes time at byte 48 of every heap packet and recomputes each CRC.
void bathy_packet_heap_timetag_and_crc(double time);
// Sidescan heap: appends while the heap stays below 65536 bytes; 0, else -1.
int sidescan_packet_heap_append(const uint8_t* packet);
// Writes the send time into every sidescan heap packet (byte 48 of type 1, 112 of the others)
// and recomputes the CRCs.
void sidescan_packet_heap_timetag_and_crc(double time);
// Builds the packets of one bathymetry mode from a ring record into packet (packet2 is scratch
// for the merged modes) and appends them to the heap; returns the number appended.
int bathy_mode_packets(int mode, uint8_t* packet, uint8_t* packet2, const uint8_t* record, const uint16_t* regs,
                       float rate);

// Readers of files of data packets. From the current position they look for the preamble at
// every byte offset, wrapping once to the start of the file. 0: found without wrapping, 1: found
// after wrapping, -1: none within one file length (or the file cannot be read).
// seek_next_header leaves the file at the preamble. The fetch readers read the packet there into
// packet and leave the file after it; a preamble whose size is below the header and the kind's
// fixed part, above the kind's buffer (41072 bytes bathymetry, 64 MiB + 192 water column, 131264
// sidescan, 135360 snippet) or past the end of the file is passed over.
int seek_next_header(FILE* file);
int fetch_next_bath_packet_from_file(uint8_t* packet, FILE* file);
int fetch_next_watercol_packet_from_file(uint8_t* packet, FILE* file);
int fetch_next_sidescan_packet_from_file(uint8_t* packet, FILE* file);
int fetch_next_snippet_packet_from_file(uint8_t* packet, FILE* file);

// Starts the streaming threads and the periodic task; the termination signals stay with the
// calling thread.
void start_service_threads();
void* stream_bath_data_thread_func(void*);
void* stream_tp_data_thread_func(void*);
void* stream_snippet_data_thread_func(void*);
void* periodic_task_thread_func(void*);

// Send buf to every client of one list (one sending thread per list): wait at most 1 ms for
// writability, one send per writable client; drop clients whose send fails or falls short, that
// stay unwritable for more than 10000 calls, or that raise an exception; read and log what a
// client writes. Returns how many clients were given the packet.
int send_to_all_bath_clients(const uint8_t* data, size_t len);
int send_to_all_tp_clients(const uint8_t* data, size_t len);
int send_to_all_snippet_clients(const uint8_t* data, size_t len);
int send_to_all_heartbeat_clients(const uint8_t* data, size_t len);
// For a list's own thread when it has nothing to send: removes clients that hung up (end of
// stream or a socket error) and logs what the others wrote.
void reap_hung_up_bath_clients();
void reap_hung_up_tp_clients();
void reap_hung_up_snippet_clients();
// One heartbeat: build the packet from the sensor record, CRC, send. Returns the packet size.
int periodic_send_heartbeat(uint8_t* packet);
// One turn of the periodic task (runcounter counts turns from 0).
void periodic_task_turn(unsigned long runcounter, uint8_t* heartbeat_packet);
// Watchdog device of the head (below the simulation root); opened by the periodic task.
int watchdog_open();
// Bytes written to the watchdog device since it was opened.
unsigned long watchdog_feed_count();

// Built-in tests (result 0 success). The channel-order test also answers 1 (signal on other beams
// too), 2 (no signal on the test beam) or minus the last offset of a stray signal.
int bit_channel_order_test();
int bit_adc_noise_test();
int bit_vexa_tx_test();
// Image source of the tests in place of the image port (0: an image of the current settings).
typedef int (*bit_image_hook_t)(uint16_t* image, uint16_t* regs);
extern bit_image_hook_t bit_image_hook;
// Pause after each image fetch (ms) and the number of fetches before the test gives up.
extern int bit_fetch_pause_ms, bit_fetch_limit;
extern uint16_t* bit_image_buffer;
// Receive element the last channel-order test used.
extern int bit_test_element;
