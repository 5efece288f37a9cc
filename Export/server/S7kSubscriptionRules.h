#pragma once
// Which 7k record types a client may subscribe to under a sonar setup, and which subscriber
// count of the 7k settings each type raises.

#include <cstdint>

namespace s7k_subscriptions {

// typeFlag: the sonar type's flag (no 7018 and 7042 at all); mode: the setup's operation mode.
bool IsSupported(uint32_t recordType, bool typeFlag, int mode);

// Index of the S7kSettings count the type raises (0 bathymetry, 1 water column, 2 sidescan,
// 3 snippets, 4 navigation), or -1 for types that change no count.
int CountIndex(uint32_t recordType);

}  // namespace s7k_subscriptions
