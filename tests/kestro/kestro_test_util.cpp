/*
 * Boots the global configuration from a part number without the program's sockets, runs command
 * lines through userinterface, and makes folders for the tests' files.
 */
#include "kestro_test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kestro/convenience.h"
#include "kestro/kestro_threads.h"
#include "kestro/logging.h"
#include "kestro/ntp.h"
#include "kestro/sonar_config.h"

namespace kestro_test {

void Boot(const char* partno) {
    ad_filter_settle_us = 0;
    serial_number = 0;
    debug_serial_console = 0;
    kestro_init_state();
    reset_time_sources();
    // Parsing, lower case and normalising must come before init_default_setting, because the
    // defaults depend on the final model and letters.
    parse_partno(partno);
    lowercase_partno_letters();
    normalise_partno();
    snd_velocity_readout_errcnt = 0;
    snd_velocity_readout_zerocnt = 0;
    sonar_config_fpga.system_on = 0;
    init_default_setting();
    kestro_finish_boot();
}

std::string Cmd(const std::string& line, int* result) {
    std::vector<char> buf(line.begin(), line.end());
    // The zero padding ends the text for userinterface; the line must fit into MSG_BUF_SIZE
    // characters.
    buf.resize(MSG_BUF_SIZE + 1, 0);
    char reply[MSG_BUF_SIZE];
    const int r = userinterface(buf.data(), int(line.size()), reply);
    if (result) *result = r;
    return reply;
}

std::string TempDir(const char* name) {
    const char* home = getenv("HOME");
    std::string base = home && *home ? home : "/tmp";
    // The process id keeps test programs running at the same time apart.
    std::string dir = base + "/" + name + "." + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    return dir;
}

}  // namespace kestro_test
