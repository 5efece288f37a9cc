#pragma once
// Enumerations over int32 values that the system state stores as plain numbers; they travel
// through queued calls under their own type names.

#include <QMetaType>

#include <cstdint>

// Which streams feed the sidescan display.
enum StreamingMode : int32_t {
    SideScanStreaming = 0,          // sidescan stream on, sidescan mode 1
    SideScanMode9Streaming = 1,     // sidescan stream on, sidescan mode 9
    UnchangedStreaming = 2,         // no stream change
    SnippetAndSideScanStreaming = 3,
    NoSideScanStreaming = 4,        // sidescan stream off unless a 7k client wants it
};
Q_DECLARE_METATYPE(StreamingMode)

// How the sonar pings; any other value stands for no mode.
enum PingMode : int32_t {
    PingModeContinuous = 0,
    PingModeFixed = 1,      // fixed ping rate
    PingModeFullRange = 2,
    PingModeAdaptive = 3,
    PingModeExternal = 4,   // external trigger
};
Q_DECLARE_METATYPE(PingMode)

// The signal index (0 to 3) of a multi-frequency transmission that is displayed.
enum MsbDisplayedFrequency : int32_t {
    MsbSignal0 = 0,
    MsbSignal1 = 1,
    MsbSignal2 = 2,
    MsbSignal3 = 3,
};
Q_DECLARE_METATYPE(MsbDisplayedFrequency)
