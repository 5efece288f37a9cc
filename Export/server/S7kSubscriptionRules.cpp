/*
 * Two stateless switches over the record type number; a type listed in neither is unsupported and
 * raises no count.
 */
#include "Export/server/S7kSubscriptionRules.h"

namespace s7k_subscriptions {

bool IsSupported(uint32_t t, bool typeFlag, int mode) {
    if (typeFlag && (t == 7018 || t == 7042)) return false;
    const bool fullMode = mode == 1 || mode == 7;
    switch (t) {
    case 1003: case 1012: case 1013: case 1015: case 1016:
    case 7000: case 7004: case 7030: case 7503:
        return true;
    case 1017: case 7006: case 7027:
        return fullMode || mode == 6;
    // Mode 6 refuses these but allows the group above; mode 0, for example, does the reverse.
    case 7007: case 7028: case 7042: case 7058:
        return mode != 6;
    default:
        return false;
    }
}

int CountIndex(uint32_t t) {
    switch (t) {
    case 7006: case 7027: return 0;
    case 7042: return 1;
    case 7007: return 2;
    case 7028: case 7058: return 3;
    case 1003: case 1012: case 1013: case 1015: case 1017: return 4;
    // Supported types such as 7000 and 7503 also end here, so -1 does not mean unsupported and
    // must be checked before indexing.
    default: return -1;
    }
}

}  // namespace s7k_subscriptions
