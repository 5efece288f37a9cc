#pragma once
// Sidescan pictures: every sidescan scan of one head becomes a line (port reversed, the two
// blind zones, starboard); the lines of the last seconds are rendered, newest on top, into a
// 1600 × 800 picture at most once per frame interval. 16-bit scans give 16-bit pictures
// (type 9), float scans float pictures (type 11).

#include "model/IppWorkspace.h"
#include "model/MovingAverage.h"
#include "model/ProcessPacketNodeBase.h"
#include "nodes/SideScanFilterConfig.h"
#include "nodes/SideScanPicture.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace log4cpp {
class Category;
}
class SideScan;
class SideScan32f;
struct SideScanHeader;

template <typename T>
struct SideScanLine {
    std::vector<T> samples;
    double time_stamp = 0.0;      // s since 1970-01-01 UTC
    double first_time = 0.0;      // s, first sample index / sample rate
    double last_time = 0.0;       // s, (first sample index + count) / sample rate
    double sound_velocity = 0.0;  // m/s
    double first_range = 0.0;     // m
    double max_range = 0.0;       // m
    double ping_rate = 0.0;       // pings per second
    // The line as a row of the picture's width, made at raw width along_x_width: filtered along
    // x, or centred as floats when that width is the picture's (kept by the renderer).
    std::shared_ptr<std::vector<float>> along_x;
    size_t along_x_width = 0;
};

template <typename T>
class SideScanAccumulator {
public:
    using Scan = std::conditional_t<std::is_same<T, float>::value, SideScan32f, SideScan>;
    static constexpr int32_t kPictureWidth = 1600;
    static constexpr int32_t kPictureHeight = 800;

    explicit SideScanAccumulator(TickClock clock = SystemClockTicks);
    SideScanAccumulator(const SideScanAccumulator&) = delete;
    SideScanAccumulator& operator=(const SideScanAccumulator&) = delete;

    // Adds the scan as the newest line and renders a picture when one is due; true when a new
    // picture was rendered. Scans with a negative first sample index are ignored; scans whose
    // samples do not fit their buffer (or, 16-bit, are not 2 bytes wide) are ignored with a WARN.
    bool AddLine(const Scan& scan);
    const SideScanPicture<T>& GetPicture() const { return m_picture; }

    void SetLength(double seconds) { m_length.store(seconds); }
    double GetLength() const { return m_length.load(); }
    // Frame interval = 1000 / rate ms, truncated; a rate of 0 or less, or NaN, is ignored.
    void SetFrameRate(double framesPerSecond);
    int32_t GetFrameInterval();
    // Drops the lines; the next picture time and the picture stay.
    void Clear();
    // As Clear, and a picture is due with the next scan.
    void Reset();

    size_t LineCount();
    // Copies of the kept lines (newest first), and the raw image the kept lines make at the
    // latest render's width and row count (the latest render's own while no line came since).
    std::deque<SideScanLine<T>> GetLines();
    std::vector<T> GetRawImage();
    uint32_t RawWidth();
    uint32_t RawRows();
    int64_t GetNextPictureTime();

    static log4cpp::Category& s_log;

private:
    bool _AddLine(const SideScanHeader& header, const T* samples, int64_t channels, int64_t count);
    bool _BuildPicture(double pingRate, double cutOff);
    void _Warn(const char* what);

    TickClock m_clock;
    SideScanPicture<T> m_picture;
    IppWorkspace m_workspace;
    int32_t m_frameInterval = 66;
    std::atomic<double> m_length{0.0};
    std::recursive_mutex m_lock;
    std::vector<T> m_work;
    int64_t m_nextPictureTime;
    std::deque<SideScanLine<T>> m_lines;
    uint32_t m_rawWidth = 0;
    uint32_t m_rawRows = 0;
    bool m_rendered = false;
    std::vector<const T*> m_inputs;  // the new lines' samples, their windows and their rows
    std::vector<int> m_offsets, m_lengths;
    std::vector<float*> m_outputs;
    std::vector<float> m_zeroRow;
    std::vector<const float*> m_rowPointers;
    bool m_warned = false;
};

template <>
bool SideScanAccumulator<uint16_t>::AddLine(const SideScan& scan);
template <>
bool SideScanAccumulator<float>::AddLine(const SideScan32f& scan);
extern template class SideScanAccumulator<uint16_t>;
extern template class SideScanAccumulator<float>;

class SideScanNode : public ProcessPacketNodeBase, public SideScanFilterConfig {
public:
    explicit SideScanNode(TickClock clock = SystemClockTicks);

    void SetSideScanLength(double seconds) override;
    void ClearSideScan() override;

    SideScanAccumulator<uint16_t>& Accumulator16u() { return m_accumulator16u; }
    SideScanAccumulator<float>& Accumulator32f() { return m_accumulator32f; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) override;

private:
    SideScanAccumulator<uint16_t> m_accumulator16u;
    SideScanAccumulator<float> m_accumulator32f;
    bool m_display = false;
};

// Change-mask bits of state packets that the sidescan node follows.
namespace sidescan_bits {
constexpr uint64_t kStateDisplaySideScan = 0x0000080000000000ull;
constexpr uint64_t kStatePlaying = 0x0000000000000004ull;
constexpr uint64_t kStateSideScanFps = 0x0000000008000000ull;
}  // namespace sidescan_bits
