#pragma once
// Simulation root: every device and system path of the head lies below one folder, so the
// simulator never touches the machine's own devices.

#include <cstddef>
#include <cstdio>

// Sets the root folder (nullptr or "" restores the default: $KESTRO_SIM_ROOT or "./kestro-sim").
void sim_root_set(const char* path);
const char* sim_root_get();

// Joins a head path such as "/dev/watchdog" below the root. Returns 0, or -1 when the result
// does not fit into out_len bytes (out then holds an empty text).
int sim_path(const char* head_path, char* out, size_t out_len);

// Maximum length of a file name given by a client (load_calib, load_vexa).
constexpr size_t SIM_CLIENT_NAME_MAX = 131;

// Turns a file name given by a client into a path below the root. Refuses (-1) names that are
// empty, longer than SIM_CLIENT_NAME_MAX, hold control characters or a ".." component, or that
// resolve (through links) outside the root. Returns 0 and the path otherwise; the file itself
// need not exist.
int sim_client_path(const char* name, char* out, size_t out_len);

// Opens a regular file for reading without ever blocking (a FIFO or device below the root would
// stall the caller). Returns null when it does not open or is not a regular file; not_regular
// (optional) then tells which.
FILE* open_regular_file(const char* path, bool* not_regular = nullptr);
