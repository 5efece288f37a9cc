#pragma once
// NTP status of the head, read from the time daemon's log (below the simulation root), and the
// time server setting. The daemon itself is not started in the simulator.

#include <cstddef>

// Sets the log path ("" restores the default "/var/log/ntpd.log" below the simulation root)
// and forgets the open stream and the status.
void ntp_set_log_path(const char* path);
void update_ntp_status_from_log(float limit);
int ntp_status(double* sync_time, float* offset);
const char* ntp_status_string();
const char* ntp_server_ip_string();
int read_ntp_log(char* buffer, int length);

// Time server: validated by the caller; stored (at most 255 characters). Returns the pid of the
// started daemon (0: the simulator starts none).
int ntp_set_server(const char* host);
const char* ntp_get_server();
