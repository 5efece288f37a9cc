#pragma once
// Log of the head: a text file, copies on standard error, message kinds with enable masks,
// time stamps of the selected time source and numeric codes for warnings and errors.

#include <cstdint>

enum log_msg_id { LOG_DEBUG = 0, LOG_INFO, LOG_WARNING, LOG_ERROR, LOG_CRITICAL, LOG_TIMING, LOG_PRI_INFO };

extern uint32_t enable_msg_id_stdout;
extern uint32_t enable_msg_id_logfile;

void init_logging(const char* path);
void close_logging();
void set_log_level(int level);
void set_log_mode();

void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void pri_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void critical(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies the last size-1 bytes of the log file into buffer, zero-terminated; returns the count
// including the zero, or 0 when the file is empty or cannot be read.
int read_log(char* buffer, int size);

void tic();
long toc();
long stoc(const char* label);

const char* id_str(int id);
