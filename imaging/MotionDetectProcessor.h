#pragma once
// Motion node: each water-column scan becomes the foreground mask of a Gaussian-mixture
// background model. One model per pitch interval; a ping feeds only the model of the
// interval its transmit angle plus pitch falls in. The mask is written into the node's own
// copy of the scan, never into the incoming record.

#include "imaging/MotionDetectMachine.h"
#include "model/ProcessPacketNodeBase.h"

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GaussMotionDetector;
class SonarScan;

namespace log4cpp {
class Category;
}

class MotionDetectProcessor : public ProcessPacketNodeBase, public MotionDetectMachine {
public:
    // 100-ns ticks of the system clock; the system clock when not given.
    using Clock = std::function<int64_t()>;
    // Reads the pitch intervals from the "Leakage" store (writing the default list when empty).
    explicit MotionDetectProcessor(Clock clock = Clock());
    ~MotionDetectProcessor() override;

    void EnableMotionDetection(bool on) override;
    void SetMotionDetectionParameters(MotionParameters parameters) override;
    void StopLearning(bool) override {}
    void EnableSubWedge(bool) override {}
    void SetSubWedgeParams(SubWedgeParams) override {}

    // Rebuilds the detector map; a list holding a non-finite value is refused (ERROR, false).
    bool SetPitchIntervals(std::vector<double> pitches);
    // The keys of the detector map, ascending, the closing key and -180 included.
    std::vector<double> GetPitchIntervals();
    void PauseDetection(int64_t milliseconds);

    bool IsDetectionEnabled() const { return m_enabled.load(); }
    // Key of the interval that serves the angle in degrees, or NaN when no detector serves it.
    double IntervalFor(float angle);

    static log4cpp::Category& s_log;

    // The own record takes the scan's header, angles and ranges but not its samples: those are
    // read from the scan and the mask is written into the own record's buffer.
    void ProcessScanEntry(const SCAN_PACKET& scan) override;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;

private:
    using DetectorMap = std::map<double, std::unique_ptr<GaussMotionDetector>>;

    std::unique_ptr<GaussMotionDetector> _NewDetector() const;
    GaussMotionDetector* _Lookup(float angle, DetectorMap::const_iterator* where = nullptr);
    // False when the scan cannot be analysed (it is then blanked).
    bool _Detect(const SonarScan& in, SonarScan& scan, GaussMotionDetector& detector);
    bool _Make8Bit(const SonarScan& scan, cv::Mat& image);
    void _DetectWhole(SonarScan& scan, GaussMotionDetector& detector, const cv::Mat& image);
    bool _DetectSubWedge(SonarScan& scan, GaussMotionDetector& detector, const cv::Mat& image);
    // At most the incoming record's sample bytes (available) are written, all zero.
    static void _Blank(SonarScan& scan, uint64_t bytes, size_t available);
    int64_t _Now() const;

    Clock m_clock;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_blankPending{true};
    std::mutex m_mutex;
    DetectorMap m_detectors;
    cv::Mat m_subWedgeImage;
    cv::Mat m_conversionImage;
    std::vector<uint8_t> m_mask;
    int64_t m_resumeTime = 0;
    MotionParameters m_parameters;
};
