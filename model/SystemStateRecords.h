#pragma once
// Plain value records nested in the system state; all are copied whole.

#include <cstdint>
#include <string>
#include <vector>

struct LeakageDetectionParameters
{
    int32_t kernel_size = 3;
    double heat_thresh = 50.0;     // heat threshold
    double size_thresh = 10.0;     // area threshold
    double heating_factor = 4.0;
    double cooling_factor = 1.0;
};

struct LeakageSerialMessengerParameters
{
    bool enabled = false;
    std::string port_name;
    int32_t baud_rate = 0;
};

struct LeakageEthernetMessengerParameters
{
    bool enabled = false;
    uint32_t address = 0;  // IPv4 address as a number
    int32_t port = 0;
};

struct CommandServiceParams
{
    bool listening = false;
    int32_t command_port = 9201;
    int32_t image_port = 9202;
};

struct SLSParameters
{
    double angular_threshold = 0.77;
    double pixel_threshold = 0.62;
    int32_t memorized_frames = 11;
    double window_size = 0.068;
    double rejection_threshold = 1.25;
    double step_size = 0.47;
};

// A part of the wedge chosen for motion detection. Angles are stored in radians about the
// sonar axis ((degrees - 90) x 0.017453292); the range limits in metres.
struct SubWedgeParams
{
    bool enabled = false;
    float end_angle = 0.0f;
    float start_angle = 0.0f;
    float range_start = 0.0f;
    float range_end = 0.0f;

    // All four values exactly 0 (the flag is not looked at).
    bool IsZero() const;
    float GetStartDeg() const;
    float GetEndDeg() const;
    void SetStartDeg(float degrees);
    void SetEndDeg(float degrees);
};
bool operator==(const SubWedgeParams& a, const SubWedgeParams& b);
inline bool operator!=(const SubWedgeParams& a, const SubWedgeParams& b) { return !(a == b); }

// Background model of the motion detector.
struct BackgroundModelParameters
{
    int32_t num_frames = 100;       // frames from which the model is estimated
    int32_t max_num_mixtures = 4;   // Gaussian models per pixel
    double priorback = 0.6;         // prior probability of background
    double updateback = 0.01;       // rate of change of the background model
};
bool operator==(const BackgroundModelParameters& a, const BackgroundModelParameters& b);
inline bool operator!=(const BackgroundModelParameters& a, const BackgroundModelParameters& b) { return !(a == b); }

struct MotionParameters
{
    bool enable_md = false;
    int32_t background_algorithm = 0;  // 0 MOG2, 1 Gaussian-mixture foreground model; not compared
    double extra_value = -1.0;         // not stored in the settings files
    BackgroundModelParameters background;
    SubWedgeParams sub_wedge;
};
// background_algorithm is not compared.
bool operator==(const MotionParameters& a, const MotionParameters& b);
inline bool operator!=(const MotionParameters& a, const MotionParameters& b) { return !(a == b); }

struct GraphicsParameters
{
    bool opengl = false;
    bool antialiasing = false;
    bool hg = false;
};

// ARGB colours of the detection classes.
struct BathyPointsColor
{
    uint32_t good = 0xFF00FF00u;
    uint32_t low_snr = 0xFFFF8C00u;
    uint32_t flyer = 0xFFFFFF00u;
    uint32_t bad = 0xFF800000u;
    uint32_t md = 0xFF55FFFFu;
};

struct S7kSettings
{
    // Words 0 to 4 select (non-zero) bathymetry, water column, sidescan, snippets, navigation;
    // word 5 is not used; words 6 to 9 are the saturation states of those four streams (1 normal,
    // 2 saturated).
    int32_t values[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    uint16_t port = 7000;
    bool auto_start = true;
    bool force_push = false;
    bool limit_7042 = true;
    bool real_time_export = true;
    std::vector<uint16_t> forced_s7k_records;
    bool md_enable_upper = true;
    bool md_enable_lower = true;
};
bool operator==(const S7kSettings& a, const S7kSettings& b);
inline bool operator!=(const S7kSettings& a, const S7kSettings& b) { return !(a == b); }

struct MultidetectControls
{
    double constants[10] = {64, 0, 32, 0, 12, 0, 0, 10, 320, 0};
    double sensitivity = 0.0;
};

struct AutoAdaptiveGates
{
    int32_t avg_duration = 0;
    double upper_limit = 0.0;
    double lower_limit = 0.0;
};

// Zoom region of the water-column image (fractions of the image); nothing writes it after
// construction.
struct ZoomRecord
{
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;
};
static_assert(sizeof(ZoomRecord) == 32, "zoom record is a 32-byte block");
