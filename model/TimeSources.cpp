/*
 * Looks up a time source's display text in a fixed table whose order must follow the head's
 * numbering, after a range check.
 */
#include "model/TimeSources.h"

const char* TimeSourceName(int32_t source)
{
    static const char* const names[] = {"IRIG-B pos",  "NTP",         "IRIG-B neg", "NTP+PPS pos", "NTP+PPS neg",
                                        "ZDA+PPS pos", "ZDA+PPS neg", "ZDA",        "Free run",    "None"};
    if (source < 0 || source >= int32_t(sizeof names / sizeof names[0]))
        return "Unknown";
    return names[source];
}
