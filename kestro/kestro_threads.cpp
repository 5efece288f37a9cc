#include "kestro/kestro_threads.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kestro/bundle_data.h"
#include "kestro/convenience.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"

sensor_t sensor = {};
float snd_velocity = 1500;
int snd_velocity_auto = 1;
uint16_t snd_velocity_readout_errcnt = 0;
uint16_t snd_velocity_readout_zerocnt = 0;
uint16_t peak_signal_adc = 0, peak_signal_bf = 0, peak_signal_bp = 0, peak_signal_mf = 0;
double bathy_thread_clock = 0, tp_thread_clock = 0, snippet_thread_clock = 0, periodic_thread_clock = 0;
double ticks_per_sec = 1.2e8;

int pwr_ctrl_has_svp() { return snd_velocity_readout_errcnt < 15 ? 1 : 0; }
int pwr_ctrl_wet() { return snd_velocity_readout_zerocnt < 15 ? 1 : 0; }

uint8_t svp_status_code() {
    if (!snd_velocity_auto) return 3;
    if (!pwr_ctrl_has_svp()) return 0;
    return pwr_ctrl_wet() ? 2 : 1;
}

// Boot rule of the power state: a negative auto-power-off follows the request; otherwise the
// head stays off without data clients (the full power decision runs in the periodic task).
int boot_power_state() {
    const sonar_config_t& c = sonar_config_fpga;
    if (c.auto_power_off < 0) return c.power_request;
    if (sensor.mb_temperature >= 60.0f) {
        info("Over temperature! Turning off TX and ADCs!\n");
        return 0;
    }
    if (c.auto_power_off != 0) return 0;
    return c.power_request;
}

static void sleep_ms(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void configure_adc() {
    if (adc_write_all_confirm_retry(0x14, 0x01) == 0)
        debug("Success setting ADC in 2\xCD\x84'comp mode\n");
    else
        critical(0x1201, "Failed to set ADC in 2\xCD\x84'comp mode via SPI\n");
    if (adc_write_all_confirm_retry(0x08, 0x00) == 0)
        debug("Success setting ADC in full power up\n");
    else
        critical(0x1202, "Failed to set ADC in full power up via SPI\n");
    sleep_ms(50);
    if (adc_write_all_confirm_retry(0x21, 0x10) == 0)
        debug("Success setting ADC Flp to 3.1MHz\n");
    else
        critical(0x1203, "Failed to set ADC Flp to 3.1MHz via SPI\n");
    sleep_ms(10);
}

void send_to_all_heartbeat_clients(const uint8_t* data, size_t len) {
    for (int i = 0; i < CLIENTLIST_SIZE; ++i) {
        const int fd = heartbeat_clientlist[i];
        if (fd < 0) continue;
        size_t done = 0;
        bool failed = false;
        while (done < len) {
            const ssize_t n = send(fd, data + done, len - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed = true;
                break;
            }
            done += size_t(n);
        }
        if (failed) {
            heartbeat_clientlist_remove(fd);
            close(fd);
        }
    }
}

int periodic_send_heartbeat(uint8_t* packet) {
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
        sensor.uptime = uint32_t(si.uptime);
        if (si.totalram > 0)
            sensor.memory_usage = float(double(si.totalram - si.freeram) * 100.0 / double(si.totalram));
    }
    sensor.input_voltage = 27.0f;
    sensor.internal_pressure = 1000.0f;
    sonar_config_fpga_applied.svp_state = svp_status_code();
    bundle_heartbeat_packet(packet, &sensor);
    calc_packet_crc(packet);
    send_to_all_heartbeat_clients(packet, HEARTBEAT_PACKET_SIZE);
    return int(HEARTBEAT_PACKET_SIZE);
}

// Streaming threads: the ping loops and packet batching are built on these entry points.
void* stream_bath_data_thread_func(void*) { return nullptr; }
void* stream_tp_data_thread_func(void*) { return nullptr; }
void* stream_snippet_data_thread_func(void*) { return nullptr; }

// Periodic task: four turns a second; the heartbeat goes out every fourth turn, from the first.
void* periodic_task_thread_func(void*) {
    uint8_t packet[HEARTBEAT_PACKET_SIZE];
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (unsigned long runcounter = 0;; ++runcounter) {
        struct timespec cpu;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        periodic_thread_clock = double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9;
        if (runcounter % 4 == 0) {
            update_epoch(nullptr, 255);
            periodic_send_heartbeat(packet);
            if (watchdog_timer > 0) --watchdog_timer;
        }
        check_pps_sync();
        run_pending_recalc_config();
        deadline.tv_nsec += 250000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_nsec -= 1000000000L;
            deadline.tv_sec += 1;
        }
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
    pthread_sigmask(SIG_BLOCK, &block, &old);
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

// Built-in tests: the channel-order, ADC-noise and transmitter tests run on these entry points.
int bit_channel_order_test(int* code) {
    if (code) *code = -1;
    return -1;
}
int bit_adc_noise_test() { return -1; }
int bit_vexa_tx_test() { return -1; }
