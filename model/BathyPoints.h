#pragma once
// Bathymetry record (packet type 4): the 160-byte header and the detections by kind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#pragma pack(push, 1)
struct BathyHeader {
    float sound_velocity;
    float sample_rate;
    int32_t point_count;
    int32_t ping_number;
    double ping_time;
    double time_tag;
    float ping_rate;
    uint8_t reserved1[2];
    uint8_t flags;               // bits 4-5 head index, bit 6 joint ping numbering
    uint8_t reserved2[5];
    uint16_t tx_steering_code;
    uint16_t tx_steering_number;
    float tx_steering_angle;
    float head_value;
    float tx_frequency;
    float bandwidth;
    float pulse_length;
    float unfiltered_sound_velocity;
    uint8_t reserved3[12];
    float nadir_angle_correction;  // rad, subtracted from detection angles by GetNadirDepth
    double receive_time;
    int32_t sonar_id_number;
    int32_t privilege;
    uint8_t reserved4[56];
};

struct BathyPoint {
    uint32_t sample;      // detection time as sample index from transmit
    float angle;          // rad
    float uncertainty;
    float intensity;
    uint16_t point_flags; // bits 9-12: detection kind
    uint8_t quality;      // 3 good, 0 rejected, >1 usable
    uint8_t quality_aux;

    bool IsGood() const { return quality == 3; }
    bool IsRejected() const { return quality == 0; }
    bool IsDetection() const { return !(sample == 1 && intensity == 0.0f); }
};

// One georeferenced detection, written by the georeferencing node.
struct GeorefPoint {
    double northing;
    double easting;
    int16_t zone;      // negative in the southern hemisphere
    double z;
    double value;
    uint8_t quality;
};
#pragma pack(pop)
using GeoreferencedPoint = GeorefPoint;
// The gridding name of a georeferenced point: z is its height, value its intensity, quality its flag.
using GridPoint = GeorefPoint;

static_assert(sizeof(BathyHeader) == 160, "BathyHeader is 160 bytes");
static_assert(offsetof(BathyHeader, ping_time) == 16, "layout");
static_assert(offsetof(BathyHeader, ping_rate) == 32, "layout");
static_assert(offsetof(BathyHeader, flags) == 38, "layout");
static_assert(offsetof(BathyHeader, tx_steering_code) == 44, "layout");
static_assert(offsetof(BathyHeader, head_value) == 52, "layout");
static_assert(offsetof(BathyHeader, unfiltered_sound_velocity) == 68, "layout");
static_assert(offsetof(BathyHeader, nadir_angle_correction) == 84, "layout");
static_assert(offsetof(BathyHeader, receive_time) == 88, "layout");
static_assert(offsetof(BathyHeader, privilege) == 100, "layout");
static_assert(sizeof(BathyPoint) == 20, "BathyPoint is 20 bytes");
static_assert(offsetof(BathyPoint, point_flags) == 16, "layout");
static_assert(offsetof(BathyPoint, quality) == 18, "layout");
static_assert(sizeof(GeorefPoint) == 35, "GeorefPoint is 35 bytes");
static_assert(offsetof(GeorefPoint, zone) == 16, "layout");
static_assert(offsetof(GeorefPoint, z) == 18, "layout");
static_assert(offsetof(GeorefPoint, value) == 26, "layout");
static_assert(offsetof(GeorefPoint, quality) == 34, "layout");

struct TimeSpan {
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    TimeSpan() = default;
    TimeSpan(double f, double l) : first(f), last(l) {}
    bool IsValid() const { return first <= last; }
};

class BathyPoints {
public:
    static constexpr int kKindCount = 5;
    using PointLists = std::array<std::vector<BathyPoint>, kKindCount>;

    BathyPoints();

    BathyHeader& GetHeader() { return header; }
    const BathyHeader& GetHeader() const { return header; }

    // Kind = (point_flags >> 9) & 15; kinds 0-3 have their own list, the rest share the fifth.
    static int ListIndex(const BathyPoint& p);
    void AddPoint(const BathyPoint& p);
    std::vector<BathyPoint> GetAllPoints() const;
    double GetMaxRange() const;
    double GetMaxGoodRange() const;
    double GetMaxDepth(double angleCorrection) const;
    unsigned GetNadirDepth() const;
    TimeSpan GetTimeSpan() const;
    double GetLastDetectionTime() const;
    // The supplementary points when there are any, else the main detections (kind 0).
    const std::vector<BathyPoint>& GetSupplementaryOrMainPoints() const;

    int GetPingNumber() const { return header.ping_number; }
    double GetTime() const { return header.ping_time; }
    double GetTimeStamp() const { return header.receive_time; }
    int GetHeadIndex() const { return (header.flags >> 4) & 3; }
    uint32_t GetPingKey() const { return uint32_t(header.ping_number) + (uint32_t(GetHeadIndex()) << 29); }

    BathyHeader header;
    PointLists points;
    PointLists processed_points;
    // Detections a node puts in place of the main ones for the bottom follower and the display;
    // copied with the record, not part of the recorded layout.
    std::vector<BathyPoint> supplementary_points;
    std::vector<GeorefPoint> georef_points;
    double angle_offset = 0.0;
    double compensation_value = 0.0;
    int lost_ping_count = 0;
};
