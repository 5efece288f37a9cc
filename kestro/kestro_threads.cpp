/*
 * Runs the sonar head's background work: three detached threads build and stream bathymetry, image
 * and snippet or sidescan packets to client sockets, and a fourth reads sensors, decides power,
 * sends heartbeats and feeds the watchdog. The bathymetry thread sets the pace: it fills a ring of
 * ping records, and the snippet thread waits for matching records there before it bundles. Packet
 * building is serialized by one mutex and the ring by another. The threads read the applied
 * configuration, while the periodic turn and the built-in tests write the requested one and then
 * call for a recalculation. The built-in tests at the end run in the caller's thread and take
 * their images into buffers that are allocated once.
 */
#include "kestro/kestro_threads.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestro/alg.h"
#include "kestro/bundle_data.h"
#include "kestro/cmath.h"
#include "kestro/convenience.h"
#include "kestro/demo_data.h"
#include "kestro/i2c_devices.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/ntp.h"
#include "kestro/ppi_data.h"
#include "kestro/simroot.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"

sensor_t sensor = {};
float snd_velocity = 1500;
int snd_velocity_auto = 1;
// Both counters are compared with 15 below: 14 failed readouts still count as a working probe, the
// 15th does not. The zero counter works the same way for the wet state.
uint16_t snd_velocity_readout_errcnt = 0;
uint16_t snd_velocity_readout_zerocnt = 0;
uint16_t peak_signal_adc = 0, peak_signal_bf = 0, peak_signal_bp = 0, peak_signal_mf = 0;
double bathy_thread_clock = 0, tp_thread_clock = 0, snippet_thread_clock = 0, periodic_thread_clock = 0;
double ticks_per_sec = 1.2e8;

int pwr_ctrl_has_svp() { return snd_velocity_readout_errcnt < 15 ? 1 : 0; }
int pwr_ctrl_wet() { return snd_velocity_readout_zerocnt < 15 ? 1 : 0; }

// The order of the checks decides the code: 3 for a manually set velocity whatever the probe does,
// 0 for too many readout errors, then 2 while the zero count is below its limit and 1 once it is
// reached.
uint8_t svp_status_code() {
    if (!snd_velocity_auto) return 3;
    if (!pwr_ctrl_has_svp()) return 0;
    return pwr_ctrl_wet() ? 2 : 1;
}

// Boot rule of the power state: a negative auto-power-off follows the request; otherwise the
// head stays off without data clients (the full power decision runs in the periodic task).
int boot_power_state() {
    // This reads the requested configuration, not the applied one. With a power request of 1, an
    // auto-power-off of -1 or 0 gives 1 and a positive one gives 0; a temperature of 60 or more
    // gives 0 except in the negative case, which returns before that check.
    const sonar_config_t& c = sonar_config_fpga;
    if (c.auto_power_off < 0) return c.power_request;
    if (sensor.mb_temperature >= 60.0f) {
        info("Over temperature! Turning off TX and ADCs!\n");
        return 0;
    }
    if (c.auto_power_off != 0) return 0;
    return c.power_request;
}

static void sleep_ms_boot(long ms) {
    // nanosleep writes the unslept time back into ts, so a signal only splits the wait and the
    // loop finishes the remainder.
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void configure_adc() {
    // Each write is confirmed and retried inside the call. A step that still fails is only logged
    // as critical, and the following steps run all the same, so the caller gets no result to
    // check.
    if (adc_write_all_confirm_retry(0x14, 0x01) == 0)
        debug("Success setting ADC in 2\xCD\x84'comp mode\n");
    else
        critical(0x1201, "Failed to set ADC in 2\xCD\x84'comp mode via SPI\n");
    if (adc_write_all_confirm_retry(0x08, 0x00) == 0)
        debug("Success setting ADC in full power up\n");
    else
        critical(0x1202, "Failed to set ADC in full power up via SPI\n");
    sleep_ms_boot(50);
    if (adc_write_all_confirm_retry(0x21, 0x10) == 0)
        debug("Success setting ADC Flp to 3.1MHz\n");
    else
        critical(0x1203, "Failed to set ADC Flp to 3.1MHz via SPI\n");
    sleep_ms_boot(10);
}

// ---------------------------------------------------------------------------------------------
// Senders

namespace {
// Holds what differs between the four client lists, so that one sender and one reaper can serve
// them all. The first three texts are formats for one descriptor; sending_me takes descriptor,
// byte count and text, in that order. The remove function must belong to the same list that is
// passed along with the texts.
struct send_texts {
    const char* not_taking;
    const char* undead;
    const char* exception;
    const char* sending_me;
    bool snippet_error_text;
    int (*remove)(int);
};

const send_texts bath_texts = {"Bath data client %d is not taking data kicking him out\n",
                               "Bath data client %d is undead, slaying it\n",
                               "Bath data client %d has rasied an exception, kicking him out\n",
                               "Bath data client %d is sending me %d bytes of data: \"%s\"\n", false,
                               bath_data_clientlist_remove};
const send_texts heartbeat_texts = {"Heartbeat client %d is not taking data kicking him out\n",
                                    "Heartbeat client %d is undead, slaying it\n",
                                    "Heartbeat client %d has rasied an exception, kicking him out\n",
                                    "Heartbeat client %d is sending me %d bytes of data: \"%s\"\n", false,
                                    heartbeat_clientlist_remove};
const send_texts tp_texts = {"tp data client %d is not taking data kicking him out\n",
                             "Tp data client %d is undead, slaying it\n",
                             "tp data client %d is raising exception, kicking him out\n",
                             "tp data client %d is sending me %d bytes of data: \"%s\"\n", false,
                             tp_data_clientlist_remove};
const send_texts snippet_texts = {"Snippet data client %d is not taking data kicking him out\n",
                                  "Snippet data client %d is undead, slaying it\n",
                                  "Snippet data client %d is raising exception, kicking him out\n",
                                  "Snippet data client %d is sending me %d bytes of data: \"%s\"\n", true,
                                  snippet_data_clientlist_remove};

void drop_client(int* list, int slot, const send_texts& t, const char* text) {
    // The descriptor is kept in a local because the slot is overwritten before the close.
    const int fd = list[slot];
    debug(text, fd);
    // Off the list first, so that a new client that gets the same descriptor is never closed.
    t.remove(fd);
    list[slot] = -1;
    close(fd);
}

// Returns how many clients were given the whole packet (a client whose socket is not writable
// skips it).
int send_to_list(int* list, int* zombies, const send_texts& t, const uint8_t* data, size_t len) {
    // Only used slots are polled, packed at the front of fds. slot_of maps a list index to its
    // place there, or -1: with clients in slots 0 and 3, slot_of[3] is 1.
    struct pollfd fds[CLIENTLIST_SIZE];
    int slot_of[CLIENTLIST_SIZE];
    int n = 0;
    for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
        slot_of[i] = -1;
        // Zero and negative entries both mean a free slot, so descriptor 0 can never serve as a
        // client.
        if (list[i] > 0) {
            slot_of[i] = n;
            fds[n++] = {list[i], short(POLLIN | POLLOUT | POLLPRI), 0};
        }
    }
    int delivered = 0;
    if (n == 0) return delivered;
    // Waits at most 1 ms for the first event. A timeout returns 0 and goes on, so each client then
    // counts as not writable; an error leaves the zombie counts as they were.
    if (poll(fds, nfds_t(n), 1) < 0) return delivered;
    for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
        // The list can change while poll waits. A slot that no longer holds the polled descriptor
        // is left alone, since the events belong to the former client.
        if (slot_of[i] < 0 || list[i] != fds[slot_of[i]].fd) continue;
        const short ev = fds[slot_of[i]].revents;
        const int fd = list[i];
        // A socket in error counts as writable: its send then fails and drops it.
        if (ev & (POLLOUT | POLLERR | POLLHUP)) {
            zombies[i] = 0;
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // the process would get SIGPIPE, which ends it by default.
            const ssize_t sent = send(fd, data, len, MSG_NOSIGNAL);
            if (sent < 0 || size_t(sent) != len) {
                // A failed send, or a short one that would leave the client a torn packet.
                if (sent < 0) {
                    if (t.snippet_error_text)
                        fprintf(stderr, "Snippet send returns %s\n", strerror(errno));
                    else
                        fprintf(stderr, "Server-send() error\n");
                }
                // The descriptor is closed after this, so the rest of the loop body must be
                // skipped: it would read from or drop a client that is gone.
                drop_client(list, i, t, t.not_taking);
                continue;
            }
            ++delivered;
        } else {
            // Counts calls in a row in which the client could not take data, as a writable socket
            // sets it back to 0. With the initial limit of 10000 the client goes on the 10001st
            // miss.
            ++zombies[i];
        }
        if (zombies[i] > data_client_undead_limit) {
            drop_client(list, i, t, t.undead);
        } else if (ev & POLLPRI) {
            drop_client(list, i, t, t.exception);
        } else if (ev & POLLIN) {
            char buf[32];
            // Clients are not expected to talk, so input is only logged. Reading 31 of the 32
            // bytes leaves room for the terminator, and MSG_DONTWAIT keeps the sender from
            // blocking here.
            const ssize_t got = recv(fd, buf, 31, MSG_DONTWAIT);
            if (got > 0) {
                buf[got] = 0;
                debug(t.sending_me, fd, int(got), buf);
            }
        }
    }
    return delivered;
}

// Without data to send, a list's thread still looks for clients that hung up (end of stream or
// a socket error) and removes them, so connect-and-close clients never fill the list.
void reap_hung_up(int* list, const send_texts& t) {
    struct pollfd fds[CLIENTLIST_SIZE];
    int slot_of[CLIENTLIST_SIZE];
    int n = 0;
    for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
        slot_of[i] = -1;
        if (list[i] > 0) {
            slot_of[i] = n;
            fds[n++] = {list[i], short(POLLIN | POLLRDHUP), 0};
        }
    }
    // The zero timeout makes this a pure check that never waits, so a caller has to do its own
    // sleeping.
    if (n == 0 || poll(fds, nfds_t(n), 0) <= 0) return;
    for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
        if (slot_of[i] < 0 || list[i] != fds[slot_of[i]].fd) continue;
        const short ev = fds[slot_of[i]].revents;
        if (!ev) continue;
        const int fd = list[i];
        // These three flags settle the matter without a read. For readable or half-closed sockets
        // the read below decides, because POLLRDHUP can arrive while unread bytes are still
        // queued.
        bool gone = (ev & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (!gone && (ev & (POLLIN | POLLRDHUP))) {
            char buf[32];
            const ssize_t got = recv(fd, buf, 31, MSG_DONTWAIT);
            if (got > 0) {
                buf[got] = 0;
                debug(t.sending_me, fd, int(got), buf);
            }
            // A read of 0 is the end of the stream. The excluded error numbers are passing
            // conditions and keep the client. One that sent bytes before closing survives this
            // pass and is dropped once its queue has been read empty, at 31 bytes a call.
            gone = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        }
        if (gone) {
            info("Data client %d hung up\n", fd);
            drop_client(list, i, t, t.not_taking);
        }
    }
}

double thread_cpu_now() {
    // Measures the calling thread only, so each thread has to store its own clock. The periodic
    // turn takes differences of these values to get the load.
    struct timespec cpu;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
}

void sleep_us(long us) {
    if (us <= 0) return;
    // Splits the time because tv_nsec must stay below one second: 1500000 us becomes 1 s and
    // 500000000 ns.
    struct timespec ts = {us / 1000000L, (us % 1000000L) * 1000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
}  // namespace

int send_to_all_bath_clients(const uint8_t* d, size_t n) {
    return send_to_list(bath_data_clientlist, bath_data_zombie_count, bath_texts, d, n);
}
int send_to_all_tp_clients(const uint8_t* d, size_t n) {
    return send_to_list(tp_data_clientlist, tp_data_zombie_count, tp_texts, d, n);
}
int send_to_all_snippet_clients(const uint8_t* d, size_t n) {
    return send_to_list(snippet_data_clientlist, snippet_data_zombie_count, snippet_texts, d, n);
}
int send_to_all_heartbeat_clients(const uint8_t* d, size_t n) {
    return send_to_list(heartbeat_clientlist, heartbeat_zombie_count, heartbeat_texts, d, n);
}
// Called when there is nothing to send, since a dead client is otherwise noticed only by a failed
// send. The heartbeat list has no such call: its packet goes out regularly, and the send itself
// drops dead clients.
void reap_hung_up_bath_clients() { reap_hung_up(bath_data_clientlist, bath_texts); }
void reap_hung_up_tp_clients() { reap_hung_up(tp_data_clientlist, tp_texts); }
void reap_hung_up_snippet_clients() { reap_hung_up(snippet_data_clientlist, snippet_texts); }

// ---------------------------------------------------------------------------------------------
// Streaming state

volatile float sim_ping_rate = 0;
// At 250000 us there are four periodic turns a second, so work done every 4th turn runs once a
// second and work done every 12th turn every three seconds. Changing the period stretches all of
// these intervals with it.
volatile long periodic_period_us = 250000;
volatile int data_client_undead_limit = 10000;
volatile int pwr_ctrl_clients = 0;

// Finished packets lie back to back from the start, and the size variable tells how many bytes are
// valid. There is no index: a walk finds the next packet from the length stored at offset 8 of
// each one.
uint8_t bathy_packet_heap[BATHY_PACKET_HEAP_SIZE];
uint32_t bathy_packet_heap_size = 0;
uint8_t sidescan_packet_heap[SIDESCAN_PACKET_HEAP_SIZE];
uint32_t sidescan_packet_heap_size = 0;

namespace {
// Guards the ring, its ping counters and the newest index. The bathymetry thread signals the
// condition once for each ping, and the snippet thread waits on it for records that have not
// arrived yet.
pthread_mutex_t bathy_update_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t bathy_update_condition = PTHREAD_COND_INITIALIZER;
// Serializes the code that numbers, builds and time-stamps packets in the streaming threads.
// Socket sends are kept outside it, so a slow client does not stop the other threads from
// bundling.
pthread_mutex_t bundle_data_mutex = PTHREAD_MUTEX_INITIALIZER;

// Ring of ping records: 92-byte register snapshot, two detection arrays (at 92 and 3164), the
// smoothed amplitudes (6236) and the gates in use (7260).
constexpr uint32_t REC_DET1 = 92;
// A detection array is 1536 words, or 3072 bytes, so the second starts at 92 + 3072 = 3164 and
// ends at 6236. The 512 smoothed words after it take 1024 bytes, which gives 7260 for the gates.
constexpr uint32_t REC_DET2 = RING_RECORD_DETECTIONS2_OFFSET;
constexpr uint32_t REC_SMOOTH = 6236;
constexpr uint32_t REC_GATES = 7260;
uint8_t bathy_ring[BATHY_RING_SIZE][BATHY_RECORD_BYTES];
uint32_t bathy_ring_ping[BATHY_RING_SIZE];  // module ping counter of each record (0: empty)
volatile int bathy_data_index = 0;
volatile uint16_t deepest_bathy_sample = 0;
volatile float bathy_gate_time = 0;
bathy_quality_state_t quality_state;
// Filtered seafloor model of the latest flush, 1024 words in pairs for 512 beams. It stays zero
// until the first flush, and packets built between flushes use the values of the flush before.
uint16_t last_gate_est[1024];

uint32_t packet_size(const uint8_t* p) { return sonar_protocol::LoadU32(p + 8); }
uint32_t packet_type(const uint8_t* p) { return sonar_protocol::LoadU32(p + 4); }

float pacing_rate() {
    // A non-zero simulation rate wins, then a positive applied rate, then 10 Hz. A negative
    // simulation rate is passed through; the bathymetry thread does not sleep for it and so runs
    // unpaced.
    const float r = sim_ping_rate;
    if (r != 0) return r;
    return sonar_config_fpga_applied.ping_rate > 0 ? sonar_config_fpga_applied.ping_rate : 10.0f;
}

void fill_quality(uint8_t* p, uint8_t q) {
    // The record count comes from the packet itself, so it is capped at BATHY_MAX_RECORDS to keep
    // the writes in the buffer. Records are 20 bytes long with the quality at byte 18.
    const uint32_t n = sonar_protocol::LoadU32(p + 32);
    for (uint32_t k = 0; k < n && k < BATHY_MAX_RECORDS; ++k) p[BATHY_PACKET_HEADER_SIZE + 20 * k + 18] = q;
}

void fill_quality_pattern(uint8_t* p) {
    static const uint8_t pattern[4] = {3, 1, 3, 2};
    const uint32_t n = sonar_protocol::LoadU32(p + 32);
    for (uint32_t k = 0; k < n && k < BATHY_MAX_RECORDS; ++k)
        p[BATHY_PACKET_HEADER_SIZE + 20 * k + 18] = pattern[k % 4];
}

// Mode 4: standard detections with quality and uncertainty.
void build_mode4(uint8_t* p, const uint16_t* det, const uint16_t* regs, const uint16_t* gates, float rate) {
    const sonar_config_t& a = sonar_config_fpga_applied;
    // The packet has to be filled first, because quality and uncertainty are then worked out on it
    // in place.
    distribute_and_bundle_bathy_packet(p, det, nullptr, rate, a.resample_mode, regs, gates, 1);
    const bath_params_t& b = bath_params;
    // A negative SNR limit switches the quality filter off: each detection gets 3, and
    // quality_state is left untouched.
    if (b.stat_snr < 0)
        fill_quality(p, 3);
    else
        bathy_packet_quality(p, b.stat_snr, b.stat_motion, b.stat_colin, b.stat_group, &quality_state,
                             b.quality_swath, b.quality_time);
    const hor_distribution_t d = hor_distribution(a.resample_mode);
    // The uncertainty must follow the same beam spread as the packet. When the spread has a
    // resampling table, its channels and weights are used; otherwise only the spacing flag is
    // passed.
    if (const resample_table_t* t = applied_resample_table(d))
        bathy_packet_uncertainty_by_table(p, last_gate_est, t->count, t->ch, t->weight);
    else
        bathy_packet_uncertainty(p, last_gate_est, d.spacing == 1 ? 1 : 0);
}
}  // namespace

// Copies the whole packet or nothing: on -1 the heap is unchanged and the packet is lost to the
// clients. The sum is taken in 64 bits so that a huge length field cannot wrap around and pass the
// check.
int bathy_packet_heap_append(const uint8_t* packet) {
    const uint32_t size = packet_size(packet);
    if (uint64_t(bathy_packet_heap_size) + size > BATHY_PACKET_HEAP_SIZE - 1) return -1;
    memcpy(bathy_packet_heap + bathy_packet_heap_size, packet, size);
    bathy_packet_heap_size += size;
    return 0;
}

// Stamps one common time into each queued packet just before sending. The CRC set when the packet
// was built no longer fits after that, so it is calculated again, after the time and not before.
void bathy_packet_heap_timetag_and_crc(double time) {
    uint32_t at = 0;
    while (at + BATHY_PACKET_HEADER_SIZE <= bathy_packet_heap_size) {
        uint8_t* p = bathy_packet_heap + at;
        const uint32_t size = packet_size(p);
        // A length below the header size would stall or misalign the walk, and one beyond the heap
        // would run past the valid bytes. Either ends the walk and leaves the remaining packets as
        // they are.
        if (size < BATHY_PACKET_HEADER_SIZE || at + size > bathy_packet_heap_size) break;
        put_packet_time(p, 48, time);
        calc_packet_crc(p);
        at += size;
    }
}

int sidescan_packet_heap_append(const uint8_t* packet) {
    const uint32_t size = packet_size(packet);
    // Same bound as for the bathymetry heap, written differently: the total must stay below the
    // heap size, so the last byte is never used.
    if (uint64_t(sidescan_packet_heap_size) + size >= SIDESCAN_PACKET_HEAP_SIZE) return -1;
    memcpy(sidescan_packet_heap + sidescan_packet_heap_size, packet, size);
    sidescan_packet_heap_size += size;
    return 0;
}

void sidescan_packet_heap_timetag_and_crc(double time) {
    uint32_t at = 0;
    while (at + 24 <= sidescan_packet_heap_size) {
        uint8_t* p = sidescan_packet_heap + at;
        const uint32_t size = packet_size(p);
        if (size < 24 || at + size > sidescan_packet_heap_size) break;
        const uint32_t type = packet_type(p);
        // The time field lies at offset 48 in type 1 packets and at 112 in the others. The sizes
        // 56 and 120 make sure that eight bytes exist there; a shorter packet gets no time but
        // still a new CRC.
        if (type == 1 && size >= 56)
            put_packet_time(p, 48, time);
        else if (type != 1 && size >= 120)
            put_packet_time(p, 112, time);
        calc_packet_crc(p);
        at += size;
    }
}

// Builds the packet of one output mode in p and queues a copy, so the buffer is free again on
// return. Gives 1 when queued and 0 for an unknown mode or a full heap. The caller holds the
// bundle mutex, which also protects the static scratch array. Only mode 16 needs p2.
int bathy_mode_packets(int mode, uint8_t* p, uint8_t* p2, const uint8_t* record, const uint16_t* regs, float rate) {
    const uint16_t* det1 = reinterpret_cast<const uint16_t*>(record + REC_DET1);
    const uint16_t* det2 = reinterpret_cast<const uint16_t*>(record + REC_DET2);
    const uint16_t* gates = reinterpret_cast<const uint16_t*>(record + REC_GATES);
    const sonar_config_t& a = sonar_config_fpga_applied;
    const bath_params_t& b = bath_params;
    const hor_distribution_t d = hor_distribution(a.resample_mode);
    // A 256-beam spread with spacing 0 steps through the 512 detections by two, which leaves 256;
    // other spreads use each one.
    const int step = d.beams == 256 && d.spacing == 0 ? 2 : 1;
    static uint16_t scratch[1536];
    uint16_t code;
    switch (mode) {
        case 0:
        case 1:
            if (mode == 1) {
                // Mode 1 runs the seafloor model on a copy, so the ring record stays as fetched
                // for the second mode and for the snippets. The model output is not used here;
                // what counts is the detection copy after the call.
                memcpy(scratch, det1, sizeof(scratch));
                uint16_t model[1024];
                seafloor_model_3(scratch, model, b.autogate_diff, b.autogate_group, b.autogate_intensity,
                                 b.autogate_strength);
                det1 = scratch;
            }
            distribute_and_bundle_bathy_packet(p, det1, nullptr, rate, a.resample_mode, regs, gates, 1);
            code = 1;
            break;
        case 2:
            memset(scratch, 0, sizeof(scratch));
            for (int i = 0; i < 512; ++i) {
                // Shows the gate model as if it were detections: the even word of each pair holds
                // the sample number, and the odd word and the amplitudes stay 0.
                scratch[2 * i] = last_gate_est[2 * i];
                scratch[2 * i + 1] = 0;
            }
            bundle_bathy_packet(p, scratch, nullptr, rate, 512, regs, nullptr, step, 0);
            code = 33;
            break;
        case 3:
        case 6:
            // Test patterns of the detector (its register mirror is all zero in this build).
            memset(scratch, 0, sizeof(scratch));
            bundle_bathy_packet(p, scratch, nullptr, rate, 512, regs, nullptr, step, 0);
            if (mode == 3) fill_quality_pattern(p);
            code = mode == 3 ? 20 : 21;
            break;
        case 4:
            build_mode4(p, det1, regs, gates, rate);
            code = 0;
            break;
        case 5:
            bundle_bathy_packet(p, det2, nullptr, rate, 512, regs, gates, step, 0);
            code = 34;
            break;
        case 7:
        case 8:
        case 9:
        case 10:
        case 12:
        case 13:
        case 14:
        case 15: {
            // Indexed by mode: mode 7 gives code 17, mode 9 gives 16 and mode 15 gives 35. The
            // entry for mode 11 is not used, as that mode has a case of its own. A new mode in
            // this group needs its entry here.
            static const uint16_t codes[16] = {0, 0, 0, 0, 0, 0, 0, 17, 19, 16, 18, 0, 255, 255, 255, 35};
            memset(scratch, 0, sizeof(scratch));
            bundle_bathy_packet(p, scratch, nullptr, rate, 512, regs, nullptr, 1, 0);
            fill_quality(p, 3);
            code = codes[mode];
            break;
        }
        case 11:
            bundle_md_bathy_packet(p, det2, det1, rate, regs, gates, b.md_mean, b.md_beam, b.md_sample, b.md_guard);
            fill_quality(p, 3);
            code = 2;
            break;
        case 16:
            // Combines the standard packet of mode 4 with the packet of mode 11. The qualities of
            // the second must be filled in before the merge, since the result is sent from p
            // alone.
            build_mode4(p, det1, regs, gates, rate);
            bundle_md_bathy_packet(p2, det2, det1, rate, regs, gates, b.md_mean, b.md_beam, b.md_sample, b.md_guard);
            fill_quality(p2, 3);
            bathy_packet_merge(p, p2);
            code = 3;
            break;
        default: return 0;
    }
    // The output code is part of the packet, so it has to be in place before the CRC is
    // calculated.
    set_bathy_output_code(p, code);
    calc_packet_crc(p);
    return bathy_packet_heap_append(p) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Streaming threads

void* stream_bath_data_thread_func(void*) {
    // The buffers live as long as the thread, whose loop never ends. If one cannot be had, only
    // this thread stops and the others keep running.
    uint8_t* packet = static_cast<uint8_t*>(calloc(1, BATHY_PACKET_MAX_SIZE));
    if (!packet) {
        critical(0x1301, "stream_data_thread could not allocate memory for bathy_packet\n");
        return nullptr;
    }
    uint8_t* packet2 = static_cast<uint8_t*>(calloc(1, BATHY_PACKET_MAX_SIZE));
    if (!packet2) {
        critical(0x1302, "stream_data_thread could not allocate memory for bathy_packet2\n");
        free(packet);
        return nullptr;
    }
    uint16_t gate_est[1024];
    uint16_t fpgaregs[NUM_FPGA_REGS];
    uint16_t points[1536];
    // Pings since the last flush.
    uint32_t count = 0;
    for (;;) {
        bathy_thread_clock = thread_cpu_now();
        // 1. One ping.
        pthread_mutex_lock(&bathy_update_mutex);
        // Fills the slot after the newest one, which is the oldest in the ring. The index moves
        // only after the data is in, and the lock keeps the snippet thread from searching the ring
        // meanwhile.
        const int idx = (bathy_data_index + 1) % BATHY_RING_SIZE;
        uint8_t* rec = bathy_ring[idx];
        const uint32_t ping_counter = sim_ping_tick();
        // The slot still holds an old ping. If the registers cannot be read, zeros replace them so
        // that the old interrupt count is not matched again.
        if (!read_mapped_fpgaregs(reinterpret_cast<uint16_t*>(rec))) memset(rec, 0, NUM_FPGA_REGS * 2);
        fetch_demo_bath_data(reinterpret_cast<uint16_t*>(rec + REC_DET1));
        fetch_demo_bath_data(reinterpret_cast<uint16_t*>(rec + REC_DET2));
        const float pr = pacing_rate();
        // Sets the ping pace: 10 Hz gives 100000 us. The time for the rest of the loop comes on
        // top, so the true rate is a little lower.
        if (pr > 0) sleep_us(long(1e6 / pr));
        // 2. The newest record.
        bathy_ring_ping[idx] = ping_counter;
        bathy_data_index = idx;
        pthread_cond_broadcast(&bathy_update_condition);
        pthread_mutex_unlock(&bathy_update_mutex);
        uint16_t* snap = reinterpret_cast<uint16_t*>(rec);
        // Forced into the snapshot before the copy is taken, so that the record and fpgaregs
        // agree. The same number goes into proc_delay for the delay of this path.
        snap[PPI_MUX_CTRL_ADDR] = 17;
        memcpy(fpgaregs, snap, sizeof(fpgaregs));
        // 3. Delays and rate of the detections.
        const float tx_delay = calc_tx_delay(fpgaregs);
        const float pdelay = proc_delay(17);
        vexa_run_reg();
        // The register holds the decimation minus one: 0 gives 78125 Hz and 4 gives 15625 Hz. The
        // addition also rules out a division by zero.
        const float fs = 78125.0f / float(fpgaregs[MFIR_DECIMATION] + 1);
        // Turns the delays into whole samples, rounded down: 1 ms at 15625 Hz is 15.6 samples and
        // gives 15.
        const int det_offset = int((pdelay + tx_delay) * fs);
        // 4. Packets.
        if (bath_data_clientlist_count() > 0) {
            pthread_mutex_lock(&bundle_data_mutex);
            // The amplitudes are the last 512 words of the detection array: 2048 bytes, or 1024
            // words, come before them.
            qfilt_u16(reinterpret_cast<const uint16_t*>(rec + REC_DET1 + 2048),
                      reinterpret_cast<uint16_t*>(rec + REC_SMOOTH), 512, 5);
            // The gates are stored with the record because the periodic model update changes them,
            // while the packets should carry the ones in use for this ping.
            memcpy(rec + REC_GATES, fpga_mirror_peak_detection_params0, 2048);
            const uint32_t ping = get_ping_number_from_fpgaregs(fpgaregs);
            if (!ping_number_stigmatized(ping)) {
                const float rate = fs;
                bathy_mode_packets(bath_params.bath_mode, packet, packet2, rec, fpgaregs, rate);
                // A second mode of -1 means none. Both modes can share the buffers because the
                // first packet has already been copied to the heap.
                if (bath_params.bath_mode2 != -1)
                    bathy_mode_packets(bath_params.bath_mode2, packet, packet2, rec, fpgaregs, rate);
            }
            pthread_mutex_unlock(&bundle_data_mutex);
        } else {
            // No bathymetry packet numbers this ping: count it here, so that the ping's
            // water-column, snippet and sidescan packets still carry a number of their own (a
            // forward-looking head's only client reads the water column).
            pthread_mutex_lock(&bundle_data_mutex);
            get_demo_ping_number(1);
            pthread_mutex_unlock(&bundle_data_mutex);
        }
        // 5. Flush at most about 20 times a second.
        ++count;
        const float ping_rate = sonar_config_fpga_applied.ping_rate;
        // At 100 Hz five pings give 100, which is not above the rate, so the sixth flushes, about
        // 17 times a second. At 10 Hz each ping flushes. Model, gates and peak values below are
        // updated at the same pace.
        if (float(count) * 20.0f > ping_rate) {
            // With the receiver off, queued packets are thrown away. The hung-up check then takes
            // the place of the send, so closed clients still disappear.
            const bool sending = bathy_packet_heap_size > 0 && sonar_config_fpga_applied.rx_on;
            if (bathy_packet_heap_size > 0) {
                pthread_mutex_lock(&bundle_data_mutex);
                bathy_packet_heap_timetag_and_crc(send_time_now());
                pthread_mutex_unlock(&bundle_data_mutex);
                // The whole heap goes out in a single send, so a client gets all the queued
                // packets or is dropped.
                if (sending) send_to_all_bath_clients(bathy_packet_heap, bathy_packet_heap_size);
                bathy_packet_heap_size = 0;
            }
            if (!sending) reap_hung_up_bath_clients();
            const sonar_config_t& a = sonar_config_fpga_applied;
            // Automatic weights need both a non-zero factor and sonar mode 1. The angle is
            // estimated from the smoothed second detection array, with the opening angle divided
            // over 512 beams, and then turned into new weights.
            if (a.auto_factor != 0 && a.sonar_mode == 1) {
                uint16_t smooth[512];
                int16_t aoi[512];
                qfilt_u16_2(reinterpret_cast<const uint16_t*>(rec + REC_DET2), smooth, 512, 5);
                aoi_estimator(smooth, aoi, 512, 10, a.opening_angle / 512.0f, det_offset);
                uint16_t weights[1024];
                calc_weighted_sum_params_from_aoi(aoi, a.phase_gain, a.amp_gain, a.auto_factor, weights);
                set_weighted_sum_params(weights);
            }
            // The model gets a copy, so the ring record that the snippet thread may bundle later
            // is not altered.
            memcpy(points, rec + REC_DET1, sizeof(points));
            seafloor_model_3(points, gate_est, bath_params.autogate_diff, bath_params.autogate_group,
                             bath_params.autogate_intensity, bath_params.autogate_strength);
            const bath_params_t& b = bath_params;
            seafloor_points_deviation_filter(gate_est, b.dev_model, b.dev_min, b.dev_rel, b.dev_slope, b.dev_motion,
                                             b.dev_time, b.dev_sn_time);
            // Saved after the deviation filter but before the gates are set. Mode 2 output and the
            // uncertainties therefore show the filtered model itself, without the slack that is
            // handed to the gate setting.
            memcpy(last_gate_est, gate_est, sizeof(last_gate_est));
            set_sub_gates_from_model(gate_est, b.autogate_slack, b.autogate_time);
            uint16_t deepest_model = 0;
            for (int i = 0; i < 512; ++i)
                if (gate_est[2 * i] > deepest_model) deepest_model = gate_est[2 * i];
            // Depth of the model as a time, used by the adaptive ping rate. At 15625 Hz with an
            // offset of 15, a deepest sample of 1577 gives 1562 / 15625, about 0.1 s.
            bathy_gate_time = fs > 0 ? float(deepest_model - det_offset) / fs : 0.0f;
            sensor.ping_number = get_ping_number_from_fpgaregs(fpgaregs);
            // Lets the sidescan code end its samples near the deepest detection.
            deepest_bathy_sample = calc_max_bathy_sample_number(reinterpret_cast<const uint16_t*>(rec + REC_DET1));
            sensor.peak_adc = fpgaregs[AD_PEAK_VAL];
            sensor.peak_bf = fpgaregs[BF_PEAK_VAL];
            sensor.peak_bp = fpgaregs[BP_PEAK_VAL];
            sensor.peak_mf = fpgaregs[MF_PEAK_VAL];
            // The peak_signal values only rise here; sensor keeps the value of the latest flushed
            // ping.
            if (sensor.peak_adc > peak_signal_adc) peak_signal_adc = sensor.peak_adc;
            if (sensor.peak_bf > peak_signal_bf) peak_signal_bf = sensor.peak_bf;
            if (sensor.peak_bp > peak_signal_bp) peak_signal_bp = sensor.peak_bp;
            if (sensor.peak_mf > peak_signal_mf) peak_signal_mf = sensor.peak_mf;
            count = 0;
        }
    }
    return nullptr;
}

void* stream_tp_data_thread_func(void*) {
    uint8_t* packet = static_cast<uint8_t*>(malloc(TP_PACKET_MAX_SIZE));
    if (!packet) {
        critical(0x1303, "stream_tp_data_thread could not allocate memory for tp_data\n");
        return nullptr;
    }
    uint16_t fpgaregs[NUM_FPGA_REGS];
    unsigned turn = 0, last_frame = 0;
    int sweep_channel = 0;
    for (;; turn = (turn + 1) % 4096) {
        tp_thread_clock = thread_cpu_now();
        const sonar_config_t& a = sonar_config_fpga_applied;
        unsigned N = 1;
        // Image spacing in loop turns: a ping rate of 20 and an image rate of 5 give 4. A zero
        // rate, or one above the ping rate, gives 0 and means an image each turn. A negative rate
        // leaves the 1 set above.
        if (a.tp_rate >= 0) N = (a.tp_rate == 0 || a.tp_rate > a.ping_rate) ? 0 : unsigned(std::lround(a.ping_rate / a.tp_rate));
        // Turns are passes of this loop, not pings; a skipped one takes 20 ms. The unsigned
        // remainder survives the wrap of turn: with last_frame at 4094 and turn at 2, the distance
        // is 4.
        if ((turn - last_frame) % 4096 < N) {
            sleep_us(20000);
            continue;
        }
        last_frame = turn;
        if (a.ch_sweep != 0) {
            // The sweep step may be negative. Adding 512 before the second remainder keeps the
            // channel in 0 to 511: from 0, a step of -1 leads to 511.
            sweep_channel = ((sweep_channel + a.ch_sweep) % 512 + 512) % 512;
            write_mapped_fpgareg(LVDS_CTRL_ADDR, uint16_t(sweep_channel));
        }
        if (tp_data_clientlist_count() > 0 && a.rx_on) {
            if (fetch_next_image_from_ppi(reinterpret_cast<uint16_t*>(packet + IMAGE_HEADER_SIZE), fpgaregs) == 0) {
                // Replaces the fetched register before bundling, so the packet is built with this
                // steering slope.
                fpgaregs[VEXA_STEER_SLOPE] = vexa_demo_steer_slope();
                pthread_mutex_lock(&bundle_data_mutex);
                const uint32_t size = bundle_tp_packet(packet, fpgaregs);
                // The send time goes in before the CRC, which covers it.
                put_packet_time(packet, 112, send_time_now());
                calc_packet_crc(packet);
                pthread_mutex_unlock(&bundle_data_mutex);
                send_to_all_tp_clients(packet, size);
            }
            sleep_us(10000);
        } else {
            reap_hung_up_tp_clients();
            sleep_us(100000);
        }
    }
    return nullptr;
}

namespace {
// Ring record whose ping has the given 16-bit interrupt count, or null.
const uint8_t* ring_record_for(uint16_t irq) {
    for (int i = 0; i < BATHY_RING_SIZE; ++i) {
        // Without this check an unused, all-zero slot would match an interrupt count of 0. The
        // caller must hold the ring mutex during the search.
        if (bathy_ring_ping[i] == 0) continue;
        const uint16_t* r = reinterpret_cast<const uint16_t*>(bathy_ring[i]);
        if (r[BATHY_IRQ_CNT] == irq) return bathy_ring[i];
    }
    return nullptr;
}

void send_sidescan(uint8_t* packet, const uint8_t* record, int length) {
    const sonar_config_t& a = sonar_config_fpga_applied;
    const uint16_t mode = a.sidescan_mode;
    const uint16_t* regs = reinterpret_cast<const uint16_t*>(record);
    // The record starts with the register snapshot and then has 8 bytes per sample. With 92 bytes
    // of registers, a length of 8092 gives 1000 samples.
    const int delivered = (length - int(NUM_FPGA_REGS * 2)) / 8;
    int limit = a.sidescan_max_samples;
    int samples;
    // Bit 8 ties the length to the seafloor: the deepest detection is turned into seconds, the
    // start time of the sidescan data is taken off, and the rest is counted at the sidescan rate.
    // A rate of 0 or less stands for 78125 Hz.
    if (mode & 8) {
        const float fs = 78125.0f / float(regs[MFIR_DECIMATION] + 1);
        const double t = double(deepest_bathy_sample) / fs - calc_tx_delay(regs) - proc_delay(17);
        const double start = double(calc_accoustic_lead()) + calc_tx2rx_delay(regs) - proc_delay(14);
        const double ss = (t - start) * (a.sidescan_sample_rate > 0 ? a.sidescan_sample_rate : 78125.0f);
        samples = ss < limit ? int(ss) : limit;
    } else {
        samples = limit - 10;
    }
    // The order of these limits matters. The minimum of 100 comes first and the delivered count
    // after it, so a short record wins and nothing is read beyond its end; a record shorter than
    // its registers gives 0.
    if (samples < 100) samples = 100;
    if (samples > delivered) samples = delivered;
    if (samples < 0) samples = 0;
    pthread_mutex_lock(&bundle_data_mutex);
    if (mode & 4)
        bundle_georef_sidescan_packet(packet, record, uint16_t(samples));
    else
        bundle_sidescan_packet(packet, record, uint16_t(samples));
    const uint32_t size = packet_size(packet);
    // A large packet skips the heap and goes out at once. The mutex is released before the send,
    // and on this path before the early return as well.
    if (size > 16384) {
        calc_packet_crc(packet);
        pthread_mutex_unlock(&bundle_data_mutex);
        if (a.rx_on) send_to_all_snippet_clients(packet, size);
        return;
    }
    sidescan_packet_heap_append(packet);
    pthread_mutex_unlock(&bundle_data_mutex);
    // Small packets are collected until more than 4096 bytes are queued. As only packets up to
    // 16384 bytes get here, the heap holds at most 20480 bytes when it is flushed.
    if (sidescan_packet_heap_size > 4096) {
        pthread_mutex_lock(&bundle_data_mutex);
        sidescan_packet_heap_timetag_and_crc(send_time_now());
        pthread_mutex_unlock(&bundle_data_mutex);
        if (a.rx_on) send_to_all_snippet_clients(sidescan_packet_heap, sidescan_packet_heap_size);
        sidescan_packet_heap_size = 0;
    }
}
}  // namespace

void* stream_snippet_data_thread_func(void*) {
    uint8_t* sidescan_packet = static_cast<uint8_t*>(malloc(SIDESCAN_PACKET_MAX_SIZE));
    if (!sidescan_packet) {
        critical(0x1304, "stream_data_thread could not allocate memory for sidescan_packet\n");
        return nullptr;
    }
    uint8_t* snippet_packet = static_cast<uint8_t*>(malloc(SNIPPET_PACKET_SIZE));
    if (!snippet_packet) {
        critical(0x1305, "stream_data_thread could not allocate memory for snippet_packet\n");
        free(sidescan_packet);
        return nullptr;
    }
    uint8_t* record = static_cast<uint8_t*>(malloc(SNIPPET_RECORD_SIZE));
    if (!record) {
        critical(0x1306, "stream_data_thread could not allocate memory for snippet_data\n");
        // Each later failure has to free the buffers obtained before it.
        free(sidescan_packet);
        free(snippet_packet);
        return nullptr;
    }
    for (;;) {
        snippet_thread_clock = thread_cpu_now();
        const sonar_config_t& a = sonar_config_fpga_applied;
        // Without clients or with the receiver off the device is not read at all. The 100 ms sleep
        // is also the longest delay before a new client is noticed here.
        if (snippet_data_clientlist_count() == 0 || !a.rx_on) {
            reap_hung_up_snippet_clients();
            sleep_us(100000);
            continue;
        }
        const int n = snippet_dev_read(record, SNIPPET_RECORD_SIZE, 1000);
        if (n <= 0) {
            error(0x1307, "Snippet thread read ret = %d", n);
            sleep_us(100000);
            continue;
        }
        const uint16_t* regs = reinterpret_cast<const uint16_t*>(record);
        if (ping_number_stigmatized(get_ping_number_from_fpgaregs(regs))) continue;
        // Bit 1 selects sidescan in place of snippets. Sidescan needs no ring record, so it leaves
        // before the wait below; bits 4 and 8 then shape its packet.
        if (a.sidescan_mode & 1) {
            send_sidescan(sidescan_packet, record, n);
            continue;
        }
        // Snippets pair with the bathymetry of their ping and of the ping before.
        const uint16_t irq = regs[BATHY_IRQ_CNT];
        const uint8_t* same = nullptr;
        const uint8_t* previous = nullptr;
        int retries = 0;
        pthread_mutex_lock(&bathy_update_mutex);
        // The snippet record may arrive before its bathymetry. Up to five waits of 2 s follow the
        // first search, and the wait frees the mutex so that the bathymetry thread can add pings.
        for (;;) {
            same = ring_record_for(irq);
            // The cast keeps the 16-bit count correct at its wrap: the ping before 0 is 65535.
            previous = ring_record_for(uint16_t(irq - 1));
            if ((same && previous) || retries >= 5) break;
            ++retries;
            struct timespec until;
            // A condition set up with the default initializer measures its deadline on the
            // realtime clock, so the monotonic clock would not fit here.
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_sec += 2;
            pthread_cond_timedwait(&bathy_update_condition, &bathy_update_mutex, &until);
        }
        pthread_mutex_unlock(&bathy_update_mutex);
        if (!same || !previous) {
            const int i = bathy_data_index;
            auto cnt = [&](int k) {
                // Counts of the latest records, newest first. Twice the ring size is added so that
                // the index does not go negative when k reaches back past slot 0.
                return int(reinterpret_cast<const uint16_t*>(bathy_ring[(i - k + 2 * BATHY_RING_SIZE) % BATHY_RING_SIZE])[BATHY_IRQ_CNT]);
            };
            debug("Snippet_IRQ=%d Bathy = %d %d %d %d  retries = %d", int(irq), cnt(0), cnt(1), cnt(2), cnt(3),
                  retries);
            continue;
        }
        pthread_mutex_lock(&bundle_data_mutex);
        bundle_snippet_packet(snippet_packet, record, previous, same, a.snippet_offset);
        calc_packet_crc(snippet_packet);
        pthread_mutex_unlock(&bundle_data_mutex);
        if (a.rx_on) send_to_all_snippet_clients(snippet_packet, SNIPPET_PACKET_SIZE);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Periodic task and protection

namespace {
bool over_temperature = false;
int under_voltage_state = 0;
int under_voltage_delay = 0;
// One bit per supply. Bits are only ever set in this code, so each supply is reported once per run
// even if it recovers and fails again.
uint16_t power_fail_reported = 0;
int watchdog_fd = -1;
unsigned long watchdog_bytes = 0;
int last_time_source = -1, last_time_status = -1;
// Previous counter and time of the tick-rate measurement. have_snap stays false until there is a
// first pair, because one reading alone gives no interval.
uint32_t last_snap_counter = 0;
double last_snap_time = 0;
bool have_snap = false;
double util_wall_start = 0;
double util_cpu_start[5] = {0, 0, 0, 0, 0};

double wall_now() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

void pwr_state_reset() {
    // Clears the protection state without logging a recovery, so the next decision starts as after
    // a boot.
    over_temperature = false;
    under_voltage_state = 0;
    under_voltage_delay = 0;
}

// Returns the request or 0. It keeps state between calls and its delays count calls, so it must be
// called at a steady pace; the periodic task does so every 4th turn. Temperature comes first, then
// voltage, then the client rule. A negative auto_power_off bypasses all of them and leaves the
// state alone.
int pwr_state(int request, int auto_power_off, int clients, float temperature, float voltage) {
    if (auto_power_off < 0) return request;
    if (temperature >= 60.0f) {
        if (!over_temperature) info("Over temperature! Turning off TX and ADCs!\n");
        over_temperature = true;
        return 0;
    }
    // The first value below 60 ends the over-temperature state; there is no margin between off and
    // on.
    if (over_temperature) {
        info("Over temperature recovered.\n");
        over_temperature = false;
    }
    const bool low = voltage <= 19.0f;
    // With a constantly low input the power is cut for three calls and then tried for two. Calls 1
    // to 3 return 0, calls 4 and 5 go on to the client rule, and call 6 cuts the power again.
    switch (under_voltage_state) {
        case 0:
            if (low) {
                info("Input under voltage! Turning off TX and ADCs!\n");
                under_voltage_state = 1;
                under_voltage_delay = 2;
                return 0;
            }
            break;
        case 1:
            // The voltage is not looked at until the delay has run out, so even a brief dip keeps
            // the power off for three calls.
            if (under_voltage_delay > 0) {
                --under_voltage_delay;
                return 0;
            }
            if (!low) {
                info("Input under voltage recovered\n");
                under_voltage_state = 0;
            } else {
                under_voltage_state = 2;
                under_voltage_delay = 1;
            }
            break;
        default:
            if (under_voltage_delay > 0) {
                --under_voltage_delay;
            } else if (!low) {
                info("Input under voltage recovered\n");
                under_voltage_state = 0;
            } else {
                under_voltage_state = 1;
                under_voltage_delay = 2;
                return 0;
            }
            break;
    }
    if (clients == 0 && auto_power_off != 0) return 0;
    return request;
}

int count_data_clients() {
    // Heartbeat clients are left out, so a listener on that list alone does not keep the head
    // powered.
    return bath_data_clientlist_count() + tp_data_clientlist_count() + snippet_data_clientlist_count();
}

int watchdog_open() {
    char path[512];
    if (sim_path("/dev/watchdog", path, sizeof(path)) != 0) return -1;
    // The simulated device is a plain file below the simulation root; its folder is made here.
    char dir[512];
    snprintf(dir, sizeof(dir), "%s", path);
    char* slash = strrchr(dir, '/');
    // The second test keeps a path directly below the root from being cut to an empty folder name.
    // The mkdir result is not needed: the folder may exist already, and open shows whether the
    // path works.
    if (slash && slash != dir) {
        *slash = 0;
        mkdir(dir, 0755);
    }
    // A repeated call closes the former descriptor first and starts the feed count at 0 again.
    if (watchdog_fd >= 0) close(watchdog_fd);
    watchdog_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    watchdog_bytes = 0;
    debug("Set watchdog interval to %d\n", 30);
    return watchdog_fd >= 0 ? 0 : -1;
}

unsigned long watchdog_feed_count() { return watchdog_bytes; }

int periodic_send_heartbeat(uint8_t* packet) {
    bundle_heartbeat_packet(packet, &sensor);
    calc_packet_crc(packet);
    send_to_all_heartbeat_clients(packet, HEARTBEAT_PACKET_SIZE);
    return int(HEARTBEAT_PACKET_SIZE);
}

// One pass of the household work. Turn 0 runs all the blocks, as 0 divides by both 12 and 4, so a
// first heartbeat goes out straight away. The packet buffer must hold HEARTBEAT_PACKET_SIZE bytes.
void periodic_task_turn(unsigned long runcounter, uint8_t* packet) {
    periodic_thread_clock = thread_cpu_now();
    sonar_config_t& c = sonar_config_fpga;
    // Every 12th turn: load figures and time status.
    if (runcounter % 12 == 0) {
        const double now = wall_now();
        const double cpu[5] = {main_thread_clock, bathy_thread_clock, tp_thread_clock, snippet_thread_clock,
                               periodic_thread_clock};
        const double wall = now - util_wall_start;
        // The first pass only stores a baseline. From then on the load is CPU time over wall time:
        // 0.15 s used within 3 s is 5 percent. The total adds five threads and can pass 100 on
        // several cores.
        if (util_wall_start > 0 && wall > 0) {
            float u[5];
            for (int i = 0; i < 5; ++i) {
                const double d = cpu[i] - util_cpu_start[i];
                u[i] = float(d > 0 ? 100.0 * d / wall : 0.0);
            }
            sensor.util_main = u[0];
            sensor.util_bathy = u[1];
            sensor.util_tp = u[2];
            sensor.util_snippet = u[3];
            sensor.util_periodic = u[4];
            sensor.util_total = u[0] + u[1] + u[2] + u[3] + u[4];
        }
        util_wall_start = now;
        for (int i = 0; i < 5; ++i) util_cpu_start[i] = cpu[i];
        const int src = sonar_config_fpga_applied.time_source;
        update_ntp_status_from_log(src == 3 || src == 4 ? 0.25f : 0.01f);
        const int st = time_status(nullptr, src);
        // Logged on a change only, otherwise the same line would appear every 12th turn.
        if (st != last_time_status || src != last_time_source) {
            info("Time status change: Source %s Status = %d\n", get_time_source_name(src), st);
            last_time_status = st;
            last_time_source = src;
        }
    }
    // Every 4th turn: sensors, power, heartbeat, watchdog.
    if (runcounter % 4 == 0) {
        struct sysinfo si;
        if (sysinfo(&si) == 0) {
            sensor.uptime = uint32_t(si.uptime);
            if (si.totalram > 0)
                sensor.memory_usage = float(double(si.totalram - si.freeram) * 100.0 / double(si.totalram));
        }
        if (i2c_has_temp()) {
            const float t = i2c_read_temp();
            // An implausible reading is dropped and the last good value stays, as this temperature
            // decides over the power further down.
            if (t > -40.0f && t < 150.0f) sensor.mb_temperature = t;
        }
        if (i2c_has_psens1()) {
            sensor.internal_pressure = i2c_read_psens1_pressure();
            sensor.psens_temperature = i2c_read_psens1_temperature();
        } else if (i2c_has_psens2()) {
            i2c_update_psens2();
            sensor.internal_pressure = i2c_read_psens2_pressure();
            sensor.psens_temperature = i2c_read_psens2_temperature();
        }
        // Lower part options get a fixed 27 V, which is above the 19 V limit, so the under-voltage
        // logic never acts on them.
        sensor.input_voltage = partno_opt4 > 'b' ? vexa_get_input_voltage() : 27.0f;
        const uint16_t v = read_mapped_fpgareg(31);
        const float previous_siu = sensor.siu_voltage;
        if (v > 3) {
            sensor.siu_voltage = float(v) * 0.125f;
            // A step is 0.125 V, so 87 is 10.875 V and 88 exactly 11 V. Testing the previous value
            // as well logs the drop once and not at each reading.
            if (v <= 87 && previous_siu >= 11.0f) info("Low SIU voltage (< 11.0V) detected ");
        } else {
            sensor.siu_voltage = 0;
        }
        sensor.ping_number = get_ping_number_from_irq_count_value(read_mapped_fpgareg(BATHY_IRQ_CNT));
        // The client count, temperature and voltage must be fresh before the power decision below.
        // Its result goes into the requested configuration, which is why the recalculation comes
        // after it.
        pwr_ctrl_clients = count_data_clients();
        c.svp_state = svp_status_code();
        if (c.auto_power_off < 0)
            c.rx_on = uint8_t(c.power_request ? 1 : 0);
        else
            c.rx_on = uint8_t(pwr_state(c.power_request, c.auto_power_off, pwr_ctrl_clients, sensor.mb_temperature,
                                        sensor.input_voltage) ? 1 : 0);
        recalc_config(0);
        uint16_t regs[NUM_FPGA_REGS];
        if (read_mapped_fpgaregs(regs)) {
            const int src = sonar_config_fpga_applied.time_source;
            update_epoch(regs, src);
            const double now = snap_irigbregs_to_gm(regs, src);
            // The counter is put together from two 16-bit registers and cut to 31 bits.
            const uint32_t counter = (uint32_t(regs[SNAP_REFCNT_1]) << 16 | regs[SNAP_REFCNT_0]) & 0x7fffffffu;
            if (have_snap) {
                // The mask makes the difference right across the wrap: from 0x7ffffff0 to 0x10
                // there are 32 ticks.
                const uint32_t ticks = (counter - last_snap_counter) & 0x7fffffffu;
                const double dt = now - last_snap_time;
                // Only intervals within about 10 million ticks of 120 million count, which leaves
                // out missed or repeated snapshots. The new value gets a weight of 0.3: measuring
                // 1.21e8 against 1.2e8 gives 1.203e8.
                if (ticks >= 110000001u && ticks <= 129999999u && dt > 0)
                    ticks_per_sec = 0.3 * (double(ticks) / dt) + 0.7 * ticks_per_sec;
            }
            have_snap = true;
            last_snap_counter = counter;
            last_snap_time = now;
        }
        periodic_send_heartbeat(packet);
        // A positive timer loses one each time this block runs. A negative one is never changed,
        // so it feeds the watchdog without end. At 0 the feeding stops, the transmitter is turned
        // off and the ADC register is written, again on each pass until something sets the timer
        // anew.
        if (watchdog_timer > 0) watchdog_timer = int16_t(watchdog_timer - 1);
        if (watchdog_timer != 0) {
            if (watchdog_fd >= 0) {
                const char zero = 0;
                if (write(watchdog_fd, &zero, 1) == 1) ++watchdog_bytes;
            }
        } else {
            set_tx_off();
            adc_write_all(0x08, 0x01);
        }
    }
    // Every turn.
    check_pps_sync();
    // Gain and ping rate adapt to received data, so they rest while the receiver is off.
    if (sonar_config_fpga_applied.rx_on) {
        run_autogain(sonar_config_fpga_applied.autogain_mode);
        run_adaptive_pingrate(1.0f, bathy_gate_time);
    }
    run_pending_recalc_config();
    const uint16_t fail = read_mapped_fpgareg(VMON);
    static const char* const fail_text[4] = {
        "Power failure detected 0.9V supply", "Power failure detected 1.8V supply",
        "Power failure detected 2.5V supply", "Power failure detected 3.3V supply"};
    for (int bit = 0; bit < 4; ++bit) {
        // The fail bit must be set and not yet reported. The bit number also selects the text and
        // is added to the error code.
        if ((fail & (1u << bit)) && !(power_fail_reported & (1u << bit))) {
            critical(0x1310 + uint32_t(bit), "%s", fail_text[bit]);
            power_fail_reported = uint16_t(power_fail_reported | (1u << bit));
        }
    }
}

void* periodic_task_thread_func(void*) {
    // A failed open does not stop the thread; the turns then simply skip feeding.
    watchdog_open();
    uint8_t* packet = static_cast<uint8_t*>(calloc(1, HEARTBEAT_PACKET_SIZE));
    if (!packet) {
        critical(0x1308, "periodic_thread could not allocate memory for heartbeat_packet\n");
        return nullptr;
    }
    struct timespec deadline;
    // The schedule is kept as absolute times, so the work done in a turn does not lengthen the
    // period.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (unsigned long runcounter = 0;; ++runcounter) {
        periodic_task_turn(runcounter, packet);
        const long period = periodic_period_us > 0 ? periodic_period_us : 250000;
        deadline.tv_nsec += (period % 1000000L) * 1000L;
        deadline.tv_sec += period / 1000000L;
        // clock_nanosleep rejects a nanosecond part of a full second or more, so the excess moves
        // to the seconds.
        while (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            deadline.tv_sec += 1;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double left = double(deadline.tv_sec - now.tv_sec) + double(deadline.tv_nsec - now.tv_nsec) * 1e-9;
        const double p = double(period) * 1e-6;
        // With a period of 250 ms, a turn of 220 ms leaves 30 ms. That is below the fifth of 50
        // ms, so the next turn starts 50 ms from now and lost turns are not made up in a burst.
        if (left > p || left < p / 5.0) {
            // Behind or far ahead: restart the schedule from now (at least a fifth of a period).
            const double wait = left > p ? p : p / 5.0;
            deadline = now;
            deadline.tv_nsec += long(wait * 1e9);
            while (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_nsec -= 1000000000L;
                deadline.tv_sec += 1;
            }
        }
        // This call returns the error number itself and does not set errno. As the deadline is
        // absolute, an interrupted sleep can be repeated with the same value.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
    return nullptr;
}

void start_service_threads() {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    // New threads inherit the signal mask. Blocking both signals during creation sends SIGINT and
    // SIGTERM to the threads that had them unblocked before, and the old mask comes back at the
    // end.
    pthread_sigmask(SIG_BLOCK, &block, &old);
    ppi_set_paced(1);
    struct {
        const char* text;
        void* (*fn)(void*);
    } threads[4] = {{"Starting bathy data server", stream_bath_data_thread_func},
                    {"Starting tp data server", stream_tp_data_thread_func},
                    {"Starting snippet/sidescan data server", stream_snippet_data_thread_func},
                    {"Starting periodic household process", periodic_task_thread_func}};
    for (auto& t : threads) {
        printf("%s\n", t.text);
        pthread_t id;
        if (pthread_create(&id, nullptr, t.fn, nullptr) == 0)
            pthread_detach(id);
        else
            critical(0x1204, "Could not start thread: %s\n", t.text);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Built-in tests.

uint16_t* bit_image_buffer = nullptr;
uint32_t* bit_power_buffer = nullptr;
uint8_t* bit_fpgaregs = nullptr;
// When set, this function supplies the test images in place of the image port, and each successful
// image counts as fresh.
bit_image_hook_t bit_image_hook = nullptr;
int bit_fetch_pause_ms = 20;
// Limits the tries for one image. Together with the 20 ms pause, 250 tries take at least 5 s
// before a test gives up.
int bit_fetch_limit = 250;
int bit_test_element = 0;

namespace {
// Covers both layouts used below: 64 rows of 512 beams are 32768 words and 128 rows of 128
// channels are 16384.
constexpr size_t BIT_IMAGE_WORDS = 65536;

// Allocates only what is still null, so it can be called at the start of each test. After a
// failure the buffers already obtained are kept for the next call.
int bit_alloc() {
    if (!bit_image_buffer) bit_image_buffer = static_cast<uint16_t*>(calloc(BIT_IMAGE_WORDS, sizeof(uint16_t)));
    if (!bit_image_buffer) {
        fprintf(stderr, "bit_test could not allocate memory for image\n");
        return -1;
    }
    if (!bit_power_buffer) bit_power_buffer = static_cast<uint32_t*>(calloc(512, sizeof(uint32_t)));
    if (!bit_power_buffer) {
        fprintf(stderr, "bit_test could not allocate memory for power\n");
        return -1;
    }
    if (!bit_fpgaregs) bit_fpgaregs = static_cast<uint8_t*>(calloc(92, 1));
    if (!bit_fpgaregs) {
        fprintf(stderr, "stream_tp_data_thread could not allocate memory for bit_fpgaregs\n");
        return -1;
    }
    return 0;
}

// The head's test modes in a build without receive hardware: test mode 3 feeds one beam from
// its element, test mode 6 gives every unmuted channel noise that grows with the analog gain.
void bit_sim_image(uint16_t* img) {
    const sonar_config_t& a = sonar_config_fpga_applied;
    static uint32_t seed = 12345;
    if (a.bf_mode == 3) {
        memset(img, 0, 64 * 512 * sizeof(uint16_t));
        const int beam = a.bf_test_a;
        if (beam >= 0 && beam < 512)
            for (int s = 0; s < 64; ++s) img[s * 512 + beam] = 1000;
    } else {
        // Doubles with each full 10 dB: 200 at gain 0, 400 at 10 and 3200 at 40. These values lie
        // inside the limits of the noise test.
        const double level = 200.0 * std::pow(2.0, std::floor(a.analog_gain / 10.0));
        for (int row = 0; row < 128; ++row)
            for (int ch = 0; ch < 128; ++ch) {
                seed = seed * 1103515245u + 12345u;
                const double u = double((seed >> 8) & 0xFFFF) / 65535.0 * 2.0 - 1.0;
                // Uniform noise between -1 and 1 has an RMS of 1/sqrt(3), so the factor sqrt(3)
                // makes the RMS equal to level. At gain 40 the peak is about 5543, well within 16
                // bits.
                const double v = sonar_config_bad_elements[ch] ? 0.0 : level * std::sqrt(3.0) * u;
                img[row * 128 + ch] = uint16_t(int16_t(std::lround(v)));
            }
    }
}

// Waits for a few pings, then takes images until one belongs to a ping after the configuration
// change (min_ping: a further lower bound). Bounded: -1 when no image comes.
int bit_acquire(uint32_t min_ping) {
    wait_n_pings(3);
    for (int tries = 0; tries < bit_fetch_limit; ++tries) {
        int rc;
        bool fresh;
        if (bit_image_hook) {
            rc = bit_image_hook(bit_image_buffer, reinterpret_cast<uint16_t*>(bit_fpgaregs));
            fresh = true;
        } else {
            rc = fetch_next_image_from_ppi(bit_image_buffer, reinterpret_cast<uint16_t*>(bit_fpgaregs));
            const uint32_t ping = get_ping_number_from_irq_count();
            // An image counts only when its ping is usable and later than min_ping; otherwise it
            // could still show the settings from before the change.
            fresh = !ping_number_stigmatized(ping) && ping > min_ping;
            // Overwrites the fetched samples with the simulated ones; the fetch itself still
            // provides the registers and the return code.
            if (rc >= 0) bit_sim_image(bit_image_buffer);
        }
        if (bit_fetch_pause_ms > 0) usleep(useconds_t(bit_fetch_pause_ms) * 1000);
        if (rc >= 0 && fresh) return 0;
    }
    error(0x1301, "bit_test: no image from the image port\n");
    return -1;
}

// Receive settings common to the channel and noise tests: no transmit amplitude, zero gain and a
// short range. It only fills the requested configuration, so the caller has to add its own fields
// and then recalculate.
void bit_common_rx(sonar_config_t& c) {
    c.gate_mode = 0;
    c.trigger_mode = 2;
    c.vga_ramp = 0;
    c.analog_gain = 0;
    c.digital_gain = 0;
    c.start_range = 0;
    c.stop_range = 2;
    c.tp = 11;
    c.rx_follows_tx = 1;
    c.tx_amp = 0;
    c.match_filter_on = 1;
    c.autogain_mode = 2;
    configure_gain(15, 11, 5);
    c.tx_freq = c.rx_freq = 400000;
    c.tx_bw = c.rx_bw = 80000;
    c.tx_len = c.rx_len = 50e-6f;
    c.flip = 0;
}
}  // namespace

// Enables beams 30 to 33 one after the other and checks that the signal appears on that beam only.
// Gives 0 for success, 1 when only stray signals were seen, 2 when only the beam's own signal was
// missing, and a negative number when both occurred or no image came.
int bit_channel_order_test() {
    if (bit_alloc() != 0) return -1;
    sonar_config_t& c = sonar_config_fpga;
    int element = 0;
    // Takes the highest good element from 64 downwards, and 0 if none of them is good.
    for (int e = 64; e >= 0; --e)
        if (!sonar_config_bad_elements[e]) {
            element = e;
            break;
        }
    bit_test_element = element;
    bit_common_rx(c);
    c.max_samples = 64;
    c.beams = 512;
    c.bf_mode = 3;
    c.bf_test_a = element;
    c.bf_test_b = 127;
    recalc_config(1);
    const uint32_t start = get_ping_number_from_irq_count();
    int mask = 3, offset = 0;
    for (int j = 30; j <= 33; ++j) {
        c.bf_test_a = j;
        recalc_config(1);
        if (bit_acquire(start + 2) != 0) {
            warning(0x1302, "bit_channel_order_test failed\n");
            return -1;
        }
        // Bit 0 stands for a signal on the enabled beam, bit 1 for silence on the others. With the
        // simulated image the enabled beam sums to 16 * 1000 * 1000 = 16000000 and the rest to 0,
        // so both bits stay.
        int m = 3;
        for (int l = 0; l < 512; ++l) {
            uint32_t sum = 0;
            for (int s = 0; s < 16; ++s) {
                const int32_t v = int16_t(bit_image_buffer[s * 512 + l]);
                sum += uint32_t(v * v);
            }
            bit_power_buffer[l] = sum;
            if (l == j && sum == 0) {
                info("bit_channel_order_test, no signal on ch %3d when %3d enabled\n", l, j);
                m &= ~1;
            } else if (l != j && sum != 0) {
                info("bit_channel_order_test, signal on ch %3d when %3d enabled\n", l, j);
                m &= ~2;
                // Distance of the stray signal, wrapped to 0 to 127: beam 33 with 30 enabled gives
                // 3, beam 10 gives 108. The last stray signal found is the one that counts.
                offset = ((l - j) % 128 + 128) % 128;
            }
        }
        // The AND collects over the four beams, so one bad beam is enough to clear a bit for the
        // whole test.
        mask &= m;
    }
    switch (mask) {
    case 3: debug("bit_channel_order_test success\n"); return 0;
    case 1: return 1;
    case 2: return 2;
    default:
        warning(0x1302, "bit_channel_order_test failed\n");
        // A stray signal 128 beams away has offset 0; it must not read as success.
        return offset == 0 ? -128 : -offset;
    }
}

int bit_adc_noise_test() {
    if (bit_alloc() != 0) return -1;
    sonar_config_t& c = sonar_config_fpga;
    bit_common_rx(c);
    c.bf_mode = 6;
    c.bf_test_b = 127;
    c.bf_test_c = 0;
    c.max_samples = 256;
    c.beams = 128;
    recalc_config(1);
    bool ok = true;
    // Nine gain steps from 0 to 40 dB. A step without an image fails the test, but the later gains
    // are still measured so that the log is complete.
    for (int g = 0; g <= 40; g += 5) {
        c.analog_gain = float(g);
        recalc_config(1);
        if (bit_acquire(0) != 0) {
            ok = false;
            continue;
        }
        // The band follows the gain: 62 to 1000 below 10 dB, 125 to 2000 below 20, 250 to 4000
        // below 30, and 500 to 8000 from there on.
        const int lo = g < 10 ? 62 : g < 20 ? 125 : g < 30 ? 250 : 500;
        const int high = lo == 62 ? 1000 : lo * 16;
        for (int ch = 0; ch < 128; ++ch) {
            uint32_t sum = 0;
            for (int row = 0; row < 128; ++row) {
                const int32_t v = int16_t(bit_image_buffer[row * 128 + ch]);
                // Dividing each square before adding keeps the sum in 32 bits: a full-scale sample
                // gives 2^30 / 128 = 2^23, and 128 of them reach 2^30. The sum is then already the
                // mean, and its root is the RMS level.
                sum += uint32_t(v * v) / 128;
            }
            const int level = int(int_sqrt32(sum));
            if (level < lo || level > high) {
                warning(0x1303, "BIT_ADC_TEST: Noise on ch %d with vga at %4.1fdB measures %d limit is %d to %d", ch,
                        double(g), level, lo, high);
                ok = false;
            }
        }
    }
    if (ok) {
        info("bit_adc_noise_test success\n");
        return 0;
    }
    warning(0x1304, "bit_adc_noise_test failed\n");
    return -1;
}

int bit_vexa_tx_test() {
    // At most two boards are tested, as leak has two entries and droop has 32 for each board.
    // Without a board there is nothing to test, and that counts as success.
    const int nb = std::min(vexa_board_count(), 2);
    if (nb == 0) return 0;
    if (bit_alloc() != 0) return -1;
    sonar_config_t& c = sonar_config_fpga;
    c.gate_mode = 0;
    c.start_range = 0;
    c.stop_range = 2;
    c.trigger_mode = 2;
    c.mf_decimation = 4;
    c.tx_freq = 400000;
    c.tx_bw = 0;
    c.tx_amp = 15;
    c.tx_len = 3.2e-3f;
    c.tx_apz_mode = 0;
    c.tx_apz_amp = 6;
    recalc_config(1);
    double leak[2] = {0, 0};
    vexa_mute_element(-1);
    wait_n_pings(2);
    for (int k = 0; k < 32; ++k) {
        // Averages the droop energy over 32 pings after the mute call, before single elements are
        // enabled. This leakage is taken off each later reading, so it has to be measured first.
        for (int b = 0; b < nb; ++b) leak[b] += vexa_get_droop_energy(b);
        wait_n_pings(1);
    }
    for (int b = 0; b < nb; ++b) {
        leak[b] /= 32;
        info("VEXA BIT e_leak[%d] = %3.0fmJ", b, leak[b] * 1000);
    }
    vexa_unmute_element(0);
    vexa_unmute_element(32);
    wait_n_pings(2);
    double droop[64] = {};
    for (int e = 0; e < 32; ++e) {
        vexa_mute_element(-1);
        // One element of each board is measured at the same time; the second board has its
        // elements at 32 to 63. The two pings waited afterwards let the new setting take effect
        // before the readings.
        for (int b = 0; b < nb; ++b) vexa_unmute_element(e + 32 * b);
        wait_n_pings(2);
        for (int k = 0; k < 8; ++k) {
            for (int b = 0; b < nb; ++b) droop[e + 32 * b] += vexa_get_droop_energy(b) - leak[b];
            wait_n_pings(1);
        }
        for (int b = 0; b < nb; ++b) droop[e + 32 * b] /= 8;
        if (nb == 2)
            info("VEXA BIT e_droop[%02d] = %3.0fmJ e_droop[%02d] = %3.0fmJ", e, droop[e] * 1000, e + 32,
                 droop[e + 32] * 1000);
        else
            info("VEXA BIT e_droop[%02d] = %3.0fmJ", e, droop[e] * 1000);
    }
    char list[64 * 8 + 1];
    size_t used = 0;
    list[0] = 0;
    for (int e = 0; e < 32 * nb; ++e)
        used += size_t(snprintf(list + used, sizeof(list) - used, "%4.0f,", droop[e] * 1000));
    // Puts the terminator over the last comma.
    if (used > 0) list[used - 1] = 0;
    info("VEXA BIT e_droop_mJ = [%s]", list);
    // Mutes the elements again, so that the last pair tested does not stay enabled after the test.
    vexa_mute_element(-1);
    info("bit_vexa_tx_test success\n");
    return 0;
}
