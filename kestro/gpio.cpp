/*
 * Opens the GPIO device read-only below the simulation root and remembers the last routing value
 * asked for. The setter stores 1 for any non-zero argument and does not touch the descriptor, so
 * it works without a successful open.
 */
#include "kestro/gpio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "kestro/logging.h"
#include "kestro/simroot.h"

namespace {
int gpio_fd = -1;
int gpio_last = 0;
}  // namespace

int gpio_open() {
    char path[512];
    if (sim_path("/dev/gpio0", path, sizeof(path)) == 0) gpio_fd = open(path, O_RDONLY | O_CLOEXEC);
    if (gpio_fd < 0) {
        fprintf(stderr, "Error opening /dev/gpioc0\n");
        error(0x1432, "gpio_driver: unable to request GPIO RS232_DSP_nFPGA\n");
        return -1;
    }
    return 0;
}

void gpio_close() {
    if (gpio_fd >= 0) close(gpio_fd);
    gpio_fd = -1;
}

int set_rs232_dsp_nfpga(int on) {
    gpio_last = on ? 1 : 0;
    return 0;
}

int gpio_value() { return gpio_last; }
