#pragma once
// Polar scan (one row per sample, one column per beam) to Cartesian wedge image in the
// geometry of a CoordinateConverter. The beam and sample maps are cached and rebuilt only when
// the geometry or the scan's shape changes; pixels whose map points outside the scan keep
// their value (OpenCV remap with a transparent border). Runs on the image processor's thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CoordinateConverter;
class SonarScan;

namespace log4cpp {
class Category;
}

struct RemapParameters {
    std::vector<float> beam_map;    // fractional beam index per image pixel, row-major
    std::vector<float> sample_map;  // fractional sample index per image pixel
    std::vector<float> beam_angles; // radians, 0 = the sonar's axis
    int32_t samples = 0;
    int32_t beams = 0;
    int32_t height = 0;
    int32_t width = 0;
    double start_range = 0.0;
    double stop_range = 0.0;

    // Same shape, ranges within 0.01 m, angles within 0.0001 rad.
    bool operator==(const RemapParameters& other) const;
    bool operator!=(const RemapParameters& other) const { return !(*this == other); }
};

struct RemapParametersROI : RemapParameters {
    RemapParametersROI() = default;
    explicit RemapParametersROI(const RemapParameters& p) : RemapParameters(p) {}
    uint32_t window_start = 0;  // first element of the window in the square tables
    int32_t row_length = 0;     // elements per table row
    uint8_t mirrored = 0;
    double rotation = 0.0;      // radians
};

class ImageRemapper {
public:
    explicit ImageRemapper(std::shared_ptr<CoordinateConverter> converter);
    ~ImageRemapper();

    // Full maps of exactly the image's size; false when not forced and the parameters equal
    // the current ones (nothing recomputed).
    bool Update(const RemapParameters& parameters, bool forced);
    // Window into square tables centred on the sonar; falls back to Update when the window
    // does not fit.
    bool UpdateROI(const RemapParameters& parameters, bool forced);
    void Remap(const SonarScan& scan, SonarScan& output);
    void RemapROI(const SonarScan& scan, SonarScan& output);
    // Modes 2 and 3 place the window at the image corner; mode 2 also widens the sector by margin.
    void SetDisplayMode(int mode, double margin);

    const std::shared_ptr<RemapParameters>& GetParameters() const { return m_parameters; }
    const std::shared_ptr<RemapParametersROI>& GetParametersROI() const { return m_parametersROI; }
    // Counts map rebuilds (full and window), for callers that cache per geometry.
    uint64_t GetBuildCount() const { return m_buildCount; }
    bool IsWindowOrigin() const { return m_windowOrigin.load(); }

    static log4cpp::Category& s_log;

    // The 16-bit remap works on output tiles of this size.
    static constexpr int kTileRows = 16;
    static constexpr int kTileColumns = 64;

private:
    void _ComputeMapping1(const RemapParameters& parameters);
    void _ComputeMappingROI(const RemapParameters& parameters);
    // Window position in the square tables; false when it does not fit.
    bool _Window(int& column, int& row) const;
    void _Apply(const SonarScan& scan, SonarScan& output, const RemapParameters& p, const float* beamMap,
                const float* sampleMap, size_t mapStep);

    std::shared_ptr<CoordinateConverter> m_converter;
    std::shared_ptr<RemapParameters> m_parameters;
    std::shared_ptr<RemapParametersROI> m_parametersROI;
    std::atomic<bool> m_windowOrigin{false};

    std::vector<float> m_rangeTable;
    std::vector<float> m_angleTable;
    std::vector<float> m_sampleTable;
    std::vector<float> m_beamTable;
    float m_lastSamplesPerPixel = 0.0f;
    int m_tableHalf = 0;  // H of the square tables (side 2H)
    int m_beamRowsFrom = -1;  // first table row the beam table was computed for
    uint64_t m_buildCount = 0;
    uint64_t m_appliedBuild = ~uint64_t(0);
    const float* m_appliedMap = nullptr;
    // The source rectangle each output tile reads, kept per map build, and a summary of which
    // blocks of an 8-bit scan are non-zero: tiles that read only zeros and hold only zeros stay.
    struct SparseTiles;
    std::unique_ptr<SparseTiles> m_sparse;
};
