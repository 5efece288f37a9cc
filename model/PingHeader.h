#pragma once
// The 168-byte ping header that water-column, sidescan and snippet packets carry verbatim
// (bytes 24-191 of the data packet). Little-endian, packed.

#include <cmath>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct PingHeader {
    float sound_velocity;       // m/s; 0 or NaN: unknown (1500 is used)
    float sample_rate;          // Hz
    int32_t beam_count;
    int32_t sample_count;       // samples per beam (snippet: window length)
    double ping_time;           // transmit time, head clock, s
    int32_t sample_format;      // data type code of one sample
    int32_t t0;                 // index of the first delivered sample
    float gain;                 // linear receive gain
    int32_t test_point;         // head processing stage; 37 changes the range factor
    float direction;            // receive sector centre, rad
    float opening_angle;        // receive sector width, rad
    float tx_frequency;         // Hz
    float bandwidth;            // Hz
    float pulse_length;         // s
    int32_t tx_power_level;
    uint16_t aperture_d;
    uint16_t aperture_small_d;
    float array_geometry_b;
    float array_geometry_a;
    float ping_rate;            // Hz
    float unfiltered_sound_velocity;
    int32_t ping_number;
    double time_tag;            // head time of sending, s
    int32_t head_constant;
    int32_t vga_start_sample;
    float vga_start_gain;
    int32_t vga_end_sample;
    float vga_end_gain;
    uint16_t tx_steering_code;
    uint16_t tx_steering_number;
    float tx_steering_angle;    // degrees
    float tx_voltage;           // V
    uint8_t flags;              // bits 4-5 head index, bit 6 joint ping numbering
    uint8_t reserved[39];
};
#pragma pack(pop)

static_assert(sizeof(PingHeader) == 168, "PingHeader is 168 bytes");
static_assert(offsetof(PingHeader, ping_time) == 16, "layout");
static_assert(offsetof(PingHeader, sample_format) == 24, "layout");
static_assert(offsetof(PingHeader, test_point) == 36, "layout");
static_assert(offsetof(PingHeader, tx_power_level) == 60, "layout");
static_assert(offsetof(PingHeader, aperture_d) == 64, "layout");
static_assert(offsetof(PingHeader, aperture_small_d) == 66, "layout");
static_assert(offsetof(PingHeader, array_geometry_b) == 68, "layout");
static_assert(offsetof(PingHeader, ping_rate) == 76, "layout");
static_assert(offsetof(PingHeader, ping_number) == 84, "layout");
static_assert(offsetof(PingHeader, time_tag) == 88, "layout");
static_assert(offsetof(PingHeader, head_constant) == 96, "layout");
static_assert(offsetof(PingHeader, vga_end_gain) == 112, "layout");
static_assert(offsetof(PingHeader, tx_steering_code) == 116, "layout");
static_assert(offsetof(PingHeader, tx_steering_angle) == 120, "layout");
static_assert(offsetof(PingHeader, tx_voltage) == 124, "layout");
static_assert(offsetof(PingHeader, flags) == 128, "layout");

namespace ping_math {

// Bytes per sample of a sample-format code.
inline int BytesPerSample(int format) {
    switch (format) {
    case 2: case 3: return 2;
    case 4: case 5: case 21: case 35: return 4;
    case 6: case 7: case 23: return 8;
    default: return 1;
    }
}

// Bytes per sample as a decoded record holds them. Format 35 is a complex I/Q pair on the wire;
// water-column and snippet records hold it as 2-byte magnitudes, sidescan records keep the 4-byte
// pairs (keepsIqPairs). Every other format is held as it arrives.
inline int StoredBytesPerSample(int format, bool keepsIqPairs = false) {
    if (format == 35 && !keepsIqPairs) return 2;
    return BytesPerSample(format);
}

// Sound velocity used in range computations: 1500 m/s when the head gave none.
inline double SoundVelocity(float c) { return (c == 0.0f || std::isnan(c)) ? 1500.0 : double(c); }

// Range factor divisor: 8 for test point 37, otherwise 2.
inline double RangeDivisor(int test_point) { return test_point == 37 ? 8.0 : 2.0; }

inline int HeadIndex(uint8_t flags) { return (flags >> 4) & 3; }
inline bool FlagBit6(uint8_t flags) { return (flags >> 6) & 1; }
inline uint32_t PingKey(int32_t ping_number, uint8_t flags) {
    return uint32_t(ping_number) + (uint32_t(HeadIndex(flags)) << 29);
}

}  // namespace ping_math
