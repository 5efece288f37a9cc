/*
 * Derives the time synchronisation status from the last complete line of the time daemon's log.
 * update_ntp_status_from_log does the parsing and stores the outcome in file-level variables; the
 * getters only return those, so they are as fresh as its last call. The log stream is opened on
 * first need and kept until ntp_set_log_path closes it.
 */
#include "kestro/ntp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestro/logging.h"
#include "kestro/simroot.h"

namespace {
std::string log_path_override;
FILE* ntp_log = nullptr;
int status = 1;
double sync_time_s = 0;
float last_offset = 0;
char server[33] = "";
char time_server[256] = "";

FILE* open_log() {
    // A failed open is not remembered, so a log that appears later is picked up by a later call.
    if (ntp_log) return ntp_log;
    char path[600];
    if (!log_path_override.empty())
        snprintf(path, sizeof(path), "%s", log_path_override.c_str());
    else if (sim_path("/var/log/ntpd.log", path, sizeof(path)) != 0)
        return nullptr;
    ntp_log = open_regular_file(path);
    return ntp_log;
}

// Copies the last (length-1) bytes of the log; returns the byte count (without the zero).
long tail(char* buffer, long length) {
    // Written before length is checked, so callers must pass room for at least one byte.
    buffer[0] = 0;
    FILE* f = open_log();
    if (!f || length <= 1) return 0;
    clearerr(f);
    if (fseek(f, 0, SEEK_END) != 0) return 0;
    const long size = ftell(f);
    if (size <= 0) return 0;
    long start = size - (length - 1);
    if (start < 0) start = 0;
    fseek(f, start, SEEK_SET);
    const size_t n = fread(buffer, 1, size_t(size - start), f);
    buffer[n] = 0;
    return long(n);
}
}  // namespace

void ntp_set_log_path(const char* path) {
    log_path_override = path ? path : "";
    if (ntp_log) fclose(ntp_log);
    ntp_log = nullptr;
    status = 1;
    sync_time_s = 0;
    last_offset = 0;
    server[0] = 0;
}

void update_ntp_status_from_log(float limit) {
    char buf[128];
    const long n = tail(buf, sizeof(buf));
    // Kept so that a message is logged when the status changes, not at each update.
    const int previous = status;
    if (n <= 0) {
        status = 1;
        return;
    }
    // The last complete line.
    long end = n;
    while (end > 0 && (buf[end - 1] == '\n' || buf[end - 1] == '\r')) --end;
    // For "a\nbc" nothing was stripped, so end equals n; the loops drop "bc" and then the break,
    // leaving "a".
    if (end == n) {  // last line has no line break yet: take the one before it
        while (end > 0 && buf[end - 1] != '\n') --end;
        while (end > 0 && (buf[end - 1] == '\n' || buf[end - 1] == '\r')) --end;
    }
    // Ending the text here keeps the searches below within this one line. A line too long for the
    // buffer loses its beginning, and without "peer:" it counts as a parse error.
    buf[end] = 0;
    long start = end;
    while (start > 0 && buf[start - 1] != '\n') --start;
    const char* line = buf + start;
    const char* peer = strstr(line, "peer:");
    const char* time = strstr(line, "time:");
    if (!peer || !time) {
        status = 2;
        return;
    }
    char host[33];
    if (sscanf(peer + 5, " %32s", host) != 1) host[0] = 0;
    snprintf(server, sizeof(server), "%s", host);
    // Tested before the offset, which is not required on a timeout line. The last sync time and
    // offset stay as they were.
    if (strstr(line, "timeout:")) {
        status = 3;
        if (previous != 3) info("NTP: Timeout from %s\n", server);
        return;
    }
    const char* off = strstr(line, "offset:");
    const char* del = off ? strstr(off, "delay:") : nullptr;
    if (!off || !del) {
        status = 2;
        return;
    }
    const double t = strtod(time + 5, nullptr);
    const double o = strtod(off + 7, nullptr);
    // From NTP seconds since 1900 to Unix seconds since 1970: 3913056000 becomes 1704067200.
    sync_time_s = t - 2208988800.0;
    last_offset = float(o);
    // An offset equal to the limit still counts as in sync; with limit 0.5, -0.6 does not.
    if (o > limit || o < -limit) {
        status = 4;
        if (previous != 4) info("NTP: Offset from %s out of limits: %f\n", server, o);
    } else {
        status = 0;
        if (previous != 0) info("NTP: Sync with %s at time %f offset %f\n", server, sync_time_s, o);
    }
}

int ntp_status(double* sync_time, float* offset) {
    if (sync_time) *sync_time = sync_time_s;
    if (offset) *offset = last_offset;
    return status;
}

const char* ntp_status_string() {
    switch (status) {
        case 0: return "OK";
        case 1: return "No msg received";
        case 2: return "Parse error";
        case 3: return "Timeout";
        case 4: return "Out of sync";
        default: return "Unknown";
    }
}

const char* ntp_server_ip_string() { return server; }

int read_ntp_log(char* buffer, int length) {
    if (!buffer || length <= 0) return 0;
    const long n = tail(buffer, length);
    return n > 0 ? int(n) + 1 : 0;
}

int ntp_set_server(const char* host) {
    snprintf(time_server, sizeof(time_server), "%s", host ? host : "");
    return 0;
}

const char* ntp_get_server() { return time_server; }
