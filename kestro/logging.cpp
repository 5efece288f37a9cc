/*
 * Formats printf-style messages and writes them to standard error and, once init_logging has
 * opened one, to a log file, each gated by its own bit mask. The public functions generated by the
 * macros all end in log_v, which holds one semaphore while it writes, so lines from different
 * threads do not mix. A second stream on the same file serves read_log, which takes that semaphore
 * too. tic, toc and stoc measure processor time apart from this path.
 */
#include "kestro/logging.h"

#include <semaphore.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kestro/convenience.h"
#include "kestro/sonar_config.h"

// Bit n enables message id n. 94 is binary 1011110: everything but debug (bit 0) and timing (bit
// 5); 92 also drops info (bit 1).
uint32_t enable_msg_id_stdout = 94;
uint32_t enable_msg_id_logfile = 92;

namespace {
FILE* log_wr = nullptr;
FILE* log_rd = nullptr;
sem_t logging_semaphore;
bool sem_ready = false;
struct timespec tic_mark = {0, 0};

// Indexed by log_msg_id, so the order must match the enum. The last entry ends its own line, which
// puts the message on the next one.
const char* const prefixes[] = {"DEBUG\t - ",   "INFO\t - ",     "WARNING\t - ", "ERROR\t - ",
                                "CRITICAL\t - ", "TIMING\t - ", "PRI_INFO\t - \n"};

void lock() {
    if (!sem_ready) {
        sem_init(&logging_semaphore, 0, 1);
        sem_ready = true;
    }
    // sem_wait also returns nonzero when a signal interrupts it; retrying ensures that the caller
    // really holds the semaphore.
    while (sem_wait(&logging_semaphore) != 0) {
    }
}
void unlock() { sem_post(&logging_semaphore); }

void write_line(FILE* f, int id, const char* stamp, const char* msg, bool add_nl) {
    fputs(prefixes[id], f);
    if (stamp) fputs(stamp, f);
    fputs(msg, f);
    if (add_nl) fputc('\n', f);
}

void log_v(int id, bool has_code, uint32_t code, const char* format, va_list ap) {
    char msg[4096];
    vsnprintf(msg, sizeof(msg), format, ap);
    // Decided from the format, not the finished text: a newline anywhere in the format suppresses
    // the added one, while one that arrives through an argument does not.
    const bool add_nl = strchr(format, '\n') == nullptr;
    lock();
    char stamp[64];
    const char* st = nullptr;
    if (id != LOG_DEBUG) {
        const double t = snap_irigbregs_to_gm(nullptr, sonar_config_fpga.time_source);
        int year = 0, doy = 0, hour = 0, minute = 0;
        float seconds = 0;
        gm_to_irigb(t, &year, &doy, &hour, &minute, &seconds);
        snprintf(stamp, sizeof(stamp), "[%4d:%03d %02d:%02d:%06.3f] ", year, doy, hour, minute, seconds);
        st = stamp;
    }
    const uint32_t bit = 1u << id;
    // Despite its name, this mask governs standard error.
    if (enable_msg_id_stdout & bit) write_line(stderr, id, st, msg, add_nl);
    if (log_wr) {
        if (enable_msg_id_logfile & bit) write_line(log_wr, id, st, msg, add_nl);
        // Flushing makes the text visible to read_log, which reads through a separate stream.
        fflush(log_wr);
    }
    // The code line ignores both masks, so it appears even when the text is masked out. Error code
    // 42 gives "CODE:0003-0000002a".
    if (has_code) {
        const int severity = id;  // warning 2, error 3, critical 4
        fprintf(stderr, "CODE:%04x-%08x\n", severity, code);
        if (log_wr) {
            fprintf(log_wr, "CODE:%04x-%08x\n", severity, code);
            fflush(log_wr);
        }
    }
    unlock();
}
}  // namespace

void init_logging(const char* path) {
    // Resets both masks, so a set_log_level call must come after this one to last.
    enable_msg_id_stdout = 94;
    enable_msg_id_logfile = 92;
    if (!sem_ready) {
        sem_init(&logging_semaphore, 0, 1);
        sem_ready = true;
    }
    if (path) {
        log_wr = fopen(path, "w");
        if (log_wr)
            fprintf(stderr, "\nOpen log file for writing %s\n", path);
        else
            fprintf(stderr, "\nUnable to open log file for writing%s\n", path);
        if (log_wr) {
            log_rd = fopen(path, "r");
            if (log_rd)
                fprintf(stderr, "\nopen log file for reading %s\n", path);
            else
                fprintf(stderr, "\nunable to open log file for reading%s\n", path);
        }
    }
}

void close_logging() {
    lock();
    if (log_wr) fclose(log_wr);
    if (log_rd) fclose(log_rd);
    log_wr = log_rd = nullptr;
    unlock();
}

// Affects the file only. Each step adds kinds: 80 is critical and pri_info, 88 adds error, 92
// warning, 94 info, 127 debug and timing; other levels leave pri_info alone.
void set_log_level(int level) {
    switch (level) {
        case 0: enable_msg_id_logfile = 80; break;
        case 1: enable_msg_id_logfile = 88; break;
        case 2: enable_msg_id_logfile = 92; break;
        case 3: enable_msg_id_logfile = 94; break;
        case 4: enable_msg_id_logfile = 127; break;
        default: enable_msg_id_logfile = 64; break;
    }
}

void set_log_mode() {}

#define KESTRO_LOG_FN(name, id)             \
    void name(const char* format, ...) {    \
        va_list ap;                         \
        va_start(ap, format);               \
        log_v(id, false, 0, format, ap);    \
        va_end(ap);                         \
    }
KESTRO_LOG_FN(debug, LOG_DEBUG)
KESTRO_LOG_FN(info, LOG_INFO)
KESTRO_LOG_FN(pri_info, LOG_PRI_INFO)
#undef KESTRO_LOG_FN

#define KESTRO_LOG_CODE_FN(name, id)                      \
    void name(uint32_t code, const char* format, ...) {   \
        va_list ap;                                       \
        va_start(ap, format);                             \
        log_v(id, true, code, format, ap);                \
        va_end(ap);                                       \
    }
KESTRO_LOG_CODE_FN(warning, LOG_WARNING)
KESTRO_LOG_CODE_FN(error, LOG_ERROR)
KESTRO_LOG_CODE_FN(critical, LOG_CRITICAL)
#undef KESTRO_LOG_CODE_FN

int read_log(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    lock();
    if (!log_rd) {
        unlock();
        return 0;
    }
    clearerr(log_rd);
    if (fseek(log_rd, 0, SEEK_END) != 0) {
        unlock();
        return 0;
    }
    const long length = ftell(log_rd);
    if (length <= 0) {
        unlock();
        return 0;
    }
    // One byte is kept for the zero: with length 1000 and size 101, reading starts at 900 and
    // takes 100 bytes.
    long start = length - size + 1;
    if (start < 0) start = 0;
    fseek(log_rd, start, SEEK_SET);
    const size_t n = fread(buffer, 1, size_t(length - start), log_rd);
    buffer[n] = 0;
    unlock();
    return n > 0 ? int(n) + 1 : 0;
}

// Processor time of the whole process, so time spent sleeping or waiting does not count.
void tic() { clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &tic_mark); }

static long elapsed_us() {
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // The nanosecond difference may be negative; the seconds make up for it: 1.9 s to 2.1 s gives
    // 1000000 - 800000 = 200000.
    return long((now.tv_sec - tic_mark.tv_sec) * 1000000L + (now.tv_nsec - tic_mark.tv_nsec) / 1000L);
}

long toc() {
    const long us = elapsed_us();
    if (enable_msg_id_stdout & (1u << LOG_TIMING)) fprintf(stderr, "Elapsed %ld us\n", us);
    return us;
}

long stoc(const char* label) {
    const long us = elapsed_us();
    if (enable_msg_id_stdout & (1u << LOG_TIMING)) fprintf(stderr, "%s %ld us\n", label ? label : "", us);
    return us;
}

const char* id_str(int id) { return (id >= 0 && id <= 6) ? prefixes[id] : ""; }
