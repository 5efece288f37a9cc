// Simulated snippet data device: in snippet mode one record of the register snapshot, the snippet
// configuration block and 128 x 512 samples per due ping; in sidescan mode the snapshot and
// sidescan samples of four words. Fed by the demo generators, paced by the ping counter.

#include <pthread.h>

#include <cstring>

#include "kestro/demo_data.h"
#include "kestro/logging.h"
#include "kestro/simroot.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"

namespace {
pthread_mutex_t dev_mutex = PTHREAD_MUTEX_INITIALIZER;
bool dev_open = false;
char dev_path[512] = "";
int dev_mode = 1;        // 1 snippets, 0 sidescan
int dev_enabled = 0;
int dev_decimation = 1;
uint32_t last_ping = 0;  // ping of the last record delivered
bool have_last = false;
}  // namespace

int snippet_dev_open(const char* head_path) {
    char path[512];
    if (!head_path || sim_path(head_path, path, sizeof(path)) != 0) return -1;
    pthread_mutex_lock(&dev_mutex);
    snprintf(dev_path, sizeof(dev_path), "%s", path);
    dev_open = true;
    have_last = false;
    pthread_mutex_unlock(&dev_mutex);
    return 0;
}

void snippet_dev_close() {
    pthread_mutex_lock(&dev_mutex);
    dev_open = false;
    dev_enabled = 0;
    pthread_mutex_unlock(&dev_mutex);
}

int snippet_dev_request(int request, int value) {
    pthread_mutex_lock(&dev_mutex);
    int rc = 0;
    if (!dev_open) {
        rc = -1;
    } else {
        switch (request) {
            case 1: dev_mode = value ? 1 : 0; break;
            case 3: dev_enabled = value ? 1 : 0; break;
            case 4: dev_decimation = value < 1 ? 1 : value; break;
            default: rc = -1; break;
        }
    }
    pthread_mutex_unlock(&dev_mutex);
    return rc;
}

int snippet_dev_mode() { return dev_mode; }
int snippet_dev_decimation() { return dev_decimation; }

int snippet_dev_read(uint8_t* buffer, uint32_t max, int timeout_ms) {
    pthread_mutex_lock(&dev_mutex);
    const bool ok = dev_open && dev_enabled;
    const int mode = dev_mode;
    const uint32_t dec = uint32_t(dev_decimation);
    uint32_t last = have_last ? last_ping : sim_ping_counter();
    pthread_mutex_unlock(&dev_mutex);
    if (!ok || !buffer) return -1;
    // The record of the first ping at least `dec` pings after the last one.
    uint32_t now = sim_ping_counter();
    int waited = 0;
    while (now - last < dec || now == last) {
        if (waited >= timeout_ms) return 0;
        const uint32_t before = now;
        if (sim_wait_for_ping_after(before, 100, &now) != 0) waited += 100;
    }
    pthread_mutex_lock(&dev_mutex);
    last_ping = now;
    have_last = true;
    pthread_mutex_unlock(&dev_mutex);

    const uint32_t regs_bytes = NUM_FPGA_REGS * 2;
    if (max < SNIPPET_SAMPLES_OFFSET) return -1;
    uint16_t regs[NUM_FPGA_REGS];
    if (!read_mapped_fpgaregs(regs)) memset(regs, 0, sizeof(regs));
    memcpy(buffer, regs, regs_bytes);
    if (mode == 1) {
        if (max < SNIPPET_RECORD_SIZE) return -1;
        memset(buffer + regs_bytes, 0, SNIPPET_SAMPLES_OFFSET - regs_bytes);
        fetch_demo_snippet_data(buffer);
        return int(SNIPPET_RECORD_SIZE);
    }
    if (max < regs_bytes + DEMO_SIDESCAN_SAMPLES * 8) return -1;
    int32_t samples = sonar_config_fpga_applied.sidescan_max_samples;
    if (samples < 1) samples = 1;
    if (samples > int32_t(DEMO_SIDESCAN_SAMPLES)) samples = int32_t(DEMO_SIDESCAN_SAMPLES);
    // Beam words: one beam in each half of the fan.
    uint8_t* s = buffer + regs_bytes;
    for (uint32_t i = 0; i < DEMO_SIDESCAN_SAMPLES; ++i) {
        const uint16_t port = 64, stbd = 447;
        memcpy(s + 8 * size_t(i) + 2, &port, 2);
        memcpy(s + 8 * size_t(i) + 6, &stbd, 2);
    }
    fetch_demo_sidescan_data(buffer);
    return int(regs_bytes + uint32_t(samples) * 8);
}
