#pragma once
// The head's acquisition configuration as one packed little-endian record of 8262 bytes.
// Recordings store it whole, so every field keeps its byte offset; fields that newer versions
// no longer read stay in place because older recordings are still read through them.

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)

// One multi-frequency transmit set (16 bytes).
struct MsbSet
{
    float frequency;        // kHz
    float bandwidth;        // kHz
    int32_t pulse_amplitude;
    float sweep_time;       // microseconds
};

struct SonarSetupData
{
    int32_t range_start_v0;          // 0
    int32_t range_span_v0;           // 4
    int32_t gain;                    // 8
    float focus;                     // 12
    float end_angle;                 // 16
    float start_angle;               // 20
    float ping_rate;                 // 24 (int32 in versions 0 and 1)
    int32_t sound_velocity_v5;       // 28
    int32_t frequency;               // 32
    int32_t bandwidth;               // 36
    int32_t sweep_time;              // 40
    uint8_t reserved_44[4];          // 44
    bool toggle_matchfilter;         // 48
    bool toggle_auto_bandwidth;      // 49
    bool auto_ping_rate;             // 50
    int32_t test_point;              // 51
    uint8_t reserved_55[8];          // 55
    int32_t pulse_amplitude;         // 63
    uint8_t reserved_67[5];          // 67
    bool auto_focus;                 // 72
    bool acoustic_zoom;              // 73
    int32_t orientation_angle_v7;    // 74
    bool flip_image;                 // 78
    char sonar_id[51];               // 79
    int32_t version;                 // 130
    int32_t reserved_134;            // 134
    float start_v4;                  // 138
    float stop_depth_v4;             // 142
    int32_t mode;                    // 146
    int32_t vertical_resolution;     // 150
    int32_t amp_phase;               // 154
    int32_t mix_amplitude;           // 158
    double vga_ramp;                 // 162
    double vga_second;               // 170
    int32_t adaptive_gate;           // 178
    int32_t group_size;              // 182
    int32_t intensity_limit;         // 186
    int32_t colin_limit;             // 190
    int32_t resampling;              // 194
    int32_t roll_compensation;       // 198
    char dsp_version[20];            // 202
    bool adaptive_ping_rate_v6;      // 222
    int32_t sonar_gate_mode;         // 223
    int32_t autogain;                // 227
    int32_t horizontal_resolution;   // 231
    double start_scan;               // 235
    double stop_scan;                // 243
    uint8_t reserved_251[4];         // 251
    float sound_velocity;            // 255
    int32_t sidescan_mode;           // 259
    int32_t tx_beam_number;          // 263
    float tx_direction;              // 267
    float tx_opening_angle;          // 271
    int32_t trigger_mode;            // 275
    int32_t id_number;               // 279
    int32_t privilege;               // 283
    bool primary_of_pair;            // 287
    double secondary_range_cutoff;   // 288
    double wedge_overlap;            // 296
    float tilt_angle;                // 304
    uint8_t reserved_308[1];         // 308
    float sidescan_split_dir;        // 309
    float sidescan_split_width;      // 313
    int32_t beam_count_v12;          // 317
    int32_t sonar_kind;              // 321
    double roll_margin;              // 325
    double tp_range;                 // 333
    int32_t aperture_size;           // 341
    int32_t aperture_shading;        // 345
    float orientation_angle;         // 349
    int32_t multidetect_thresholds[5];  // 353
    int32_t gui_gate_mode;           // 373
    MsbSet msb2;                     // 377 (the second set lies before the first)
    MsbSet msb1;                     // 393
    uint8_t reserved_409[7853];      // 409, zero-filled to the record size
};

#pragma pack(pop)

static_assert(sizeof(MsbSet) == 16, "MSB set is 16 bytes");
static_assert(offsetof(MsbSet, frequency) == 0 && offsetof(MsbSet, bandwidth) == 4 &&
                  offsetof(MsbSet, pulse_amplitude) == 8 && offsetof(MsbSet, sweep_time) == 12,
              "MSB set layout");
static_assert(sizeof(bool) == 1, "bool fields are one byte");
static_assert(sizeof(SonarSetupData) == 8262, "setup record is 8262 bytes");

#define ZELK_SETUP_OFFSET(field, offset) \
    static_assert(offsetof(SonarSetupData, field) == (offset), #field " at " #offset)
ZELK_SETUP_OFFSET(range_start_v0, 0);
ZELK_SETUP_OFFSET(range_span_v0, 4);
ZELK_SETUP_OFFSET(gain, 8);
ZELK_SETUP_OFFSET(focus, 12);
ZELK_SETUP_OFFSET(end_angle, 16);
ZELK_SETUP_OFFSET(start_angle, 20);
ZELK_SETUP_OFFSET(ping_rate, 24);
ZELK_SETUP_OFFSET(sound_velocity_v5, 28);
ZELK_SETUP_OFFSET(frequency, 32);
ZELK_SETUP_OFFSET(bandwidth, 36);
ZELK_SETUP_OFFSET(sweep_time, 40);
ZELK_SETUP_OFFSET(reserved_44, 44);
ZELK_SETUP_OFFSET(toggle_matchfilter, 48);
ZELK_SETUP_OFFSET(toggle_auto_bandwidth, 49);
ZELK_SETUP_OFFSET(auto_ping_rate, 50);
ZELK_SETUP_OFFSET(test_point, 51);
ZELK_SETUP_OFFSET(reserved_55, 55);
ZELK_SETUP_OFFSET(pulse_amplitude, 63);
ZELK_SETUP_OFFSET(reserved_67, 67);
ZELK_SETUP_OFFSET(auto_focus, 72);
ZELK_SETUP_OFFSET(acoustic_zoom, 73);
ZELK_SETUP_OFFSET(orientation_angle_v7, 74);
ZELK_SETUP_OFFSET(flip_image, 78);
ZELK_SETUP_OFFSET(sonar_id, 79);
ZELK_SETUP_OFFSET(version, 130);
ZELK_SETUP_OFFSET(reserved_134, 134);
ZELK_SETUP_OFFSET(start_v4, 138);
ZELK_SETUP_OFFSET(stop_depth_v4, 142);
ZELK_SETUP_OFFSET(mode, 146);
ZELK_SETUP_OFFSET(vertical_resolution, 150);
ZELK_SETUP_OFFSET(amp_phase, 154);
ZELK_SETUP_OFFSET(mix_amplitude, 158);
ZELK_SETUP_OFFSET(vga_ramp, 162);
ZELK_SETUP_OFFSET(vga_second, 170);
ZELK_SETUP_OFFSET(adaptive_gate, 178);
ZELK_SETUP_OFFSET(group_size, 182);
ZELK_SETUP_OFFSET(intensity_limit, 186);
ZELK_SETUP_OFFSET(colin_limit, 190);
ZELK_SETUP_OFFSET(resampling, 194);
ZELK_SETUP_OFFSET(roll_compensation, 198);
ZELK_SETUP_OFFSET(dsp_version, 202);
ZELK_SETUP_OFFSET(adaptive_ping_rate_v6, 222);
ZELK_SETUP_OFFSET(sonar_gate_mode, 223);
ZELK_SETUP_OFFSET(autogain, 227);
ZELK_SETUP_OFFSET(horizontal_resolution, 231);
ZELK_SETUP_OFFSET(start_scan, 235);
ZELK_SETUP_OFFSET(stop_scan, 243);
ZELK_SETUP_OFFSET(reserved_251, 251);
ZELK_SETUP_OFFSET(sound_velocity, 255);
ZELK_SETUP_OFFSET(sidescan_mode, 259);
ZELK_SETUP_OFFSET(tx_beam_number, 263);
ZELK_SETUP_OFFSET(tx_direction, 267);
ZELK_SETUP_OFFSET(tx_opening_angle, 271);
ZELK_SETUP_OFFSET(trigger_mode, 275);
ZELK_SETUP_OFFSET(id_number, 279);
ZELK_SETUP_OFFSET(privilege, 283);
ZELK_SETUP_OFFSET(primary_of_pair, 287);
ZELK_SETUP_OFFSET(secondary_range_cutoff, 288);
ZELK_SETUP_OFFSET(wedge_overlap, 296);
ZELK_SETUP_OFFSET(tilt_angle, 304);
ZELK_SETUP_OFFSET(reserved_308, 308);
ZELK_SETUP_OFFSET(sidescan_split_dir, 309);
ZELK_SETUP_OFFSET(sidescan_split_width, 313);
ZELK_SETUP_OFFSET(beam_count_v12, 317);
ZELK_SETUP_OFFSET(sonar_kind, 321);
ZELK_SETUP_OFFSET(roll_margin, 325);
ZELK_SETUP_OFFSET(tp_range, 333);
ZELK_SETUP_OFFSET(aperture_size, 341);
ZELK_SETUP_OFFSET(aperture_shading, 345);
ZELK_SETUP_OFFSET(orientation_angle, 349);
ZELK_SETUP_OFFSET(multidetect_thresholds, 353);
ZELK_SETUP_OFFSET(gui_gate_mode, 373);
ZELK_SETUP_OFFSET(msb2, 377);
ZELK_SETUP_OFFSET(msb1, 393);
ZELK_SETUP_OFFSET(reserved_409, 409);
#undef ZELK_SETUP_OFFSET

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE single and double");

// Record size on disk and in memory.
constexpr std::size_t kSonarSetupDataSize = sizeof(SonarSetupData);

// Copies raw record bytes (for example from a file) into a record. Shorter input leaves the
// rest zero; longer input is cut at the record size. Flag bytes other than 0 and 1 read as 1.
void SonarSetupDataFromBytes(SonarSetupData& record, const void* bytes, std::size_t size);
// Sets flag bytes other than 0 and 1 of a record image to 1, so they read as valid bools.
void NormaliseSetupFlags(unsigned char* recordBytes);

// Stores text in the fixed text fields, cut so that the terminating NUL always fits
// (sonar_id: 50 characters, dsp_version: 19).
void SetSonarId(SonarSetupData& record, const std::string& id);
void SetDspVersion(SonarSetupData& record, const std::string& version);
std::string GetSonarId(const SonarSetupData& record);
std::string GetDspVersion(const SonarSetupData& record);

// Transmit beam sequence: record fields 263, 267, 271.
struct TxSettings
{
    int32_t beams = 0;
    float direction = 0.0f;  // degrees
    float opening = 0.0f;    // degrees
};

// The two multi-frequency sets, first set first.
struct MsbSettings
{
    MsbSet set1{400.0f, 80.0f, 15, 400.0f};
    MsbSet set2{400.0f, 80.0f, 15, 0.0f};
};

bool operator==(const MsbSet& a, const MsbSet& b);
inline bool operator!=(const MsbSet& a, const MsbSet& b) { return !(a == b); }
bool operator==(const MsbSettings& a, const MsbSettings& b);
inline bool operator!=(const MsbSettings& a, const MsbSettings& b) { return !(a == b); }

// Head time source: 0 IRIG-B positive, 1 NTP, 2 IRIG-B negative, 3 NTP with PPS positive,
// 4 NTP with PPS negative, 5 ZDA with PPS positive, 6 ZDA with PPS negative.
struct TimingSource
{
    int32_t source = 0;
    std::string server;  // NTP server name
};
