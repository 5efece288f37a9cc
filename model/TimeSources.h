#pragma once
// The head's time sources by number, as the head names them: 0 IRIG-B positive, 1 NTP, 2 IRIG-B
// negative, 3 NTP with PPS positive, 4 NTP with PPS negative, 5 ZDA with PPS positive, 6 ZDA with
// PPS negative, 7 ZDA, 8 free run (the head's own clock), 9 none.

#include <cstdint>

constexpr int32_t kFreeRunTimeSource = 8;

// "IRIG-B pos", "Free run", ...; "Unknown" outside 0-9.
const char* TimeSourceName(int32_t source);
