#include "imaging/LeakageDetectionNode.h"

#include "imaging/ByteScan.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/LeakageDetectionMessengers.h"
#include "imaging/Serial2.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "nodes/NodeSupport.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>

log4cpp::Category& LeakageDetectionNode::s_log = log4cpp::Category::getInstance("LeakageDetectionNode");

namespace {
// round() into 0..255; NaN gives 0.
double Byte(double v) {
    if (!(v > 0.0)) return 0.0;
    return std::min(255.0, std::round(v));
}

#if defined(__x86_64__)
// The step below, 64 pixels at a time with AVX-512BW from column c on: returns the first column
// not done. A block whose heat does not change (no heat and no motion, as over most of a frame)
// is not written back.
__attribute__((target("avx512bw"))) int CoolAndHeatAvx512(const uint8_t* m, uint8_t* h, int c, int columns,
                                                           uint8_t cooling, uint8_t heating, bool track, int hot,
                                                           int& first, int& last) {
    const __m512i cool = _mm512_set1_epi8(char(cooling)), warm = _mm512_set1_epi8(char(heating));
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i above = _mm512_set1_epi8(char(track ? hot + 1 : 0));
    for (; c + 64 <= columns; c += 64) {
        const __m512i mv = _mm512_loadu_si512(m + c);
        const __m512i hv = _mm512_loadu_si512(h + c);
        // motion > 1 exactly where motion - 1 (saturating) is not 0.
        const __mmask64 moving = _mm512_test_epi8_mask(_mm512_subs_epu8(mv, one), _mm512_subs_epu8(mv, one));
        const __m512i out = _mm512_adds_epu8(_mm512_subs_epu8(hv, cool), _mm512_maskz_mov_epi8(moving, warm));
        if (_mm512_cmpneq_epu8_mask(out, hv)) _mm512_storeu_si512(h + c, out);
        if (track) {
            const uint64_t hotBits = _mm512_cmpge_epu8_mask(out, above);
            if (hotBits) {
                first = std::min(first, c + __builtin_ctzll(hotBits));
                last = std::max(last, c + 63 - __builtin_clzll(hotBits));
            }
        }
    }
    return c;
}

// The same, 32 pixels at a time with AVX2.
__attribute__((target("avx2"))) int CoolAndHeatAvx2(const uint8_t* m, uint8_t* h, int c, int columns,
                                                     uint8_t cooling, uint8_t heating, bool track, int hot, int& first,
                                                     int& last) {
    const __m256i cool = _mm256_set1_epi8(char(cooling)), warm = _mm256_set1_epi8(char(heating));
    const __m256i one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
    const __m256i above = _mm256_set1_epi8(char(track ? hot + 1 : 0));
    for (; c + 32 <= columns; c += 32) {
        const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + c));
        const __m256i hv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + c));
        const __m256i still = _mm256_cmpeq_epi8(_mm256_subs_epu8(mv, one), zero);
        const __m256i out = _mm256_adds_epu8(_mm256_subs_epu8(hv, cool), _mm256_andnot_si256(still, warm));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(out, hv)) != -1)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + c), out);
        if (track) {
            const unsigned hotBits = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(out, above), out)));
            if (hotBits) {
                first = std::min(first, c + __builtin_ctz(hotBits));
                last = std::max(last, c + 31 - __builtin_clz(hotBits));
            }
        }
    }
    return c;
}
#endif

using byte_scan::AnyAbove1;
using byte_scan::AnyNonZero;

// heat = saturate(saturate(heat - cooling) + (motion > 1 ? heating : 0)), pixel by pixel in one
// pass: what thresholding the motion image and subtracting and adding whole images give. The
// compiler does not turn these byte-wide saturating steps into vector instructions, so they
// are written with AVX-512BW and AVX2 where the processor has them, then SSE2 (16 pixels a
// step), each taking what the wider one left, the rest pixel by pixel. Returns the smallest
// rectangle that holds every new heat above hot (all of the map when hot is below 0, an empty
// one when no pixel is hotter).
// warmRows holds a flag per row, 0 for a row known to hold no heat: such a row stays cold (and is
// not read) unless its motion heats it. The flags are brought up to date.
cv::Rect CoolAndHeat(const cv::Mat& motion, cv::Mat& heat, uint8_t cooling, uint8_t heating, int hot,
                     std::vector<uint8_t>& warmRows) {
    const int rows = heat.rows, columns = heat.cols;
    const bool track = hot >= 0 && hot < 255;
#if defined(__x86_64__)
    static const int wide = __builtin_cpu_supports("avx512bw") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
#endif
    if (warmRows.size() != size_t(rows)) warmRows.assign(size_t(rows), 1);
    int top = rows, bottom = -1, left = columns, right = -1;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* m = motion.ptr<uint8_t>(r);
        uint8_t* h = heat.ptr<uint8_t>(r);
        // A cold row without motion above 1 (no byte with a bit above the lowest) stays cold.
        if (!warmRows[size_t(r)] && (!heating || !AnyAbove1(m, size_t(columns)))) continue;
        int first = columns, last = -1;
        int c = 0;
#if defined(__x86_64__)
        if (wide == 2) c = CoolAndHeatAvx512(m, h, c, columns, cooling, heating, track, hot, first, last);
        if (wide >= 1) c = CoolAndHeatAvx2(m, h, c, columns, cooling, heating, track, hot, first, last);
#endif
#if defined(__SSE2__)
        const __m128i cool = _mm_set1_epi8(char(cooling)), warm = _mm_set1_epi8(char(heating));
        const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
        const __m128i above = _mm_set1_epi8(char(track ? hot + 1 : 0));
        for (; c + 16 <= columns; c += 16) {
            const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + c));
            const __m128i hv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + c));
            // motion > 1 exactly where motion - 1 (saturating) is not 0.
            const __m128i still = _mm_cmpeq_epi8(_mm_subs_epu8(mv, one), zero);
            const __m128i add = _mm_andnot_si128(still, warm);
            const __m128i out = _mm_adds_epu8(_mm_subs_epu8(hv, cool), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(h + c), out);
            // out > hot exactly where max(out, hot + 1) is out.
            const int hotBits = track ? _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(out, above), out)) : 0;
            if (hotBits) {
                first = std::min(first, c + __builtin_ctz(unsigned(hotBits)));
                last = std::max(last, c + 31 - __builtin_clz(unsigned(hotBits)));
            }
        }
#endif
        for (; c < columns; ++c) {
            const int cooled = std::max(int(h[c]) - int(cooling), 0);
            h[c] = uint8_t(std::min(cooled + (m[c] > 1 ? int(heating) : 0), 255));
            if (track && h[c] > hot) {
                first = std::min(first, c);
                last = c;
            }
        }
        warmRows[size_t(r)] = AnyNonZero(h, size_t(columns));
        if (last >= 0) {
            top = std::min(top, r);
            bottom = r;
            left = std::min(left, first);
            right = std::max(right, last);
        }
    }
    if (hot < 0) return cv::Rect(0, 0, columns, rows);
    if (bottom < 0) return cv::Rect();
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}
}  // namespace

LeakageDetectionNode::LeakageDetectionNode(int modemReplyWaitMs, int modemWriteWaitMs)
    : m_serial(std::make_unique<LeakageDetectionSerialMessenger>()),
      m_ethernet(std::make_unique<LeakageDetectionEithernetMessenger>(modemReplyWaitMs, modemWriteWaitMs)),
      m_heat(std::make_shared<Heat_>()),
      m_converter(std::make_shared<CoordinateConverter>()) {
    m_parameters.kernel_size = 3;
    m_parameters.heat_thresh = 50;
    m_parameters.size_thresh = 10;
    m_parameters.heating_factor = 4;
    m_parameters.cooling_factor = 1;
    m_drawContour = ReadLeakageDrawContour();
}

LeakageDetectionNode::~LeakageDetectionNode() {
    m_ethernet.reset();
    m_serial.reset();
}

void LeakageDetectionNode::EnableLeakageDetection(bool on) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_enabled = on;
    if (!on) ResetHeatMap();
}

void LeakageDetectionNode::SetLeakageDetectionPars(LeakageDetectionParameters parameters) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_parameters = parameters;
}

LeakageDetectionParameters LeakageDetectionNode::GetParameters() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_parameters;
}

void LeakageDetectionNode::ResetHeatMap() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_heat = std::make_shared<Heat_>();
}

void LeakageDetectionNode::SetMotionDetector(MotionDetectProcessor* detector) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_ethernet->SetMotionDetector(detector);
}

void LeakageDetectionNode::ApplyEthernetSettings(const LeakageEthernetMessengerParameters& parameters) {
    m_ethernet->ApplySettings(parameters);
}

void LeakageDetectionNode::ApplySerialSettings(const LeakageSerialMessengerParameters& parameters) {
    m_serial->SetPortName(parameters.port_name);
    m_serial->SetBaudRate(parameters.baud_rate);
    if (parameters.enabled)
        m_serial->Connect();
    else
        m_serial->Disconnect();
}

void LeakageDetectionNode::ResetModem() { m_ethernet->ResetModem(); }

bool LeakageDetectionNode::IsSerialOutputConnected() { return m_serial->IsConnected(); }
bool LeakageDetectionNode::IsEthernetOutputConnected() const { return m_ethernet->IsLinkConnected(); }

cv::Mat LeakageDetectionNode::GetHeat() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_heat->heat.clone();
}

std::vector<LeakageDetectionPoint> LeakageDetectionNode::GetLastDetections() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_lastDetections;
}

void LeakageDetectionNode::ProcessScanEntry(const SCAN_PACKET& scan) {
    // The motion image is only read, and before it is handed on: no copy of it is made.
    if (m_enabled)
        _ProcessScan(scan);
    else
        SendToOutputs(scan);
}

void LeakageDetectionNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const SonarSetup setup(packet->GetData());
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_converter->SetFromSonarSetup(setup);
}

void LeakageDetectionNode::_ProcessScan(const SCAN_PACKET& packet) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (packet && packet->GetData()) _Analyse(*packet->GetData());
    SendToOutputs(packet);
}

void LeakageDetectionNode::_Analyse(const SonarScan& scan) {
    const PingHeader& h = scan.header.ping;
    if (m_converter->GetImageSize() != h.sample_count) m_converter->SetImageSize(h.sample_count);
    std::shared_ptr<Heat_> heat = m_heat;
    if (h.beam_count <= 0 || h.sample_count <= 0 || scan.samples.empty()) return;
    if (scan.BytesPerSample() != 1) {
        s_log.warn("Motion image with " + std::to_string(scan.BytesPerSample()) + " bytes per pixel not analysed");
        return;
    }
    try {
        node_support::CheckedSampleCount(h.beam_count, h.sample_count, 1, scan.samples.size(), "motion image");
    } catch (const std::exception& e) {
        s_log.warn(std::string("Motion image not analysed: ") + e.what());
        return;
    }
    const cv::Mat motion(h.sample_count, h.beam_count, CV_8U, const_cast<uint8_t*>(scan.samples.data()));
    cv::Mat& H = heat->heat;
    if (H.rows != h.sample_count || H.cols != h.beam_count) {
        s_log.info("Image resize detected, flushing heat map");
        H = cv::Mat::zeros(h.sample_count, h.beam_count, CV_8U);
        heat->warmRows.assign(size_t(h.sample_count), 0);
    }
    // The detection's threshold on the heat map as cv::threshold takes it (NaN or 255 and above
    // find nothing, and no rectangle is needed).
    const double threshold = m_parameters.heat_thresh;
    const int hot = threshold < 255.0 ? int(std::max(std::floor(threshold), -1.0)) : 255;
    const cv::Rect hotRect = CoolAndHeat(motion, H, uint8_t(Byte(m_parameters.cooling_factor)),
                                         uint8_t(Byte(m_parameters.heating_factor)), hot, heat->warmRows);

    std::vector<std::vector<cv::Point>> outlines;
    std::vector<LeakageDetectionPoint> batch;
    _Detect(H, hotRect, outlines, batch);

    if (m_showHeatMap) {
        // The outlines are drawn on a copy of the heat map, made only for a heat map shown with them.
        cv::Mat E = H;
        if (m_drawContour && !outlines.empty()) {
            E = H.clone();
            cv::drawContours(E, outlines, -1, cv::Scalar(254), 2, cv::LINE_AA);
        }
        const QString text = m_ethernet->GetLastAlarmText();
        emit HeatMapReady(_HeatMapImage(E), text);
    }
    m_lastDetections = batch;
    if (m_sendMessages) {
        auto points = std::make_shared<std::vector<LeakageDetectionPoint>>(std::move(batch));
        static_cast<IMessenger&>(*m_serial).AddDetections(points);
        static_cast<IMessenger&>(*m_ethernet).AddDetections(points);
    }
}

void LeakageDetectionNode::_Detect(const cv::Mat& heat, const cv::Rect& hot,
                                   std::vector<std::vector<cv::Point>>& outlines,
                                   std::vector<LeakageDetectionPoint>& batch) {
    const double threshold = m_parameters.heat_thresh;
    if (!(threshold < 255.0)) return;  // nothing can be hotter (NaN included)
    if (hot.empty()) return;
    // Outside the rectangle the thresholded map is 0, so the outer outlines found inside it,
    // moved by its corner, are those of the whole map, in the same order.
    cv::threshold(heat(hot), m_binary, std::floor(threshold), 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> found;
    cv::findContours(m_binary, found, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE, hot.tl());
    const double pixelArea = m_converter->GetPixelArea();
    const double minArea = m_parameters.size_thresh / 100.0;
    std::map<double, LeakageDetectionPoint, std::greater<double>> byArea;
    for (auto& outline : found) {
        const cv::Moments m = cv::moments(outline, false);
        if (!(m.m00 > 0.0)) continue;  // a line or a point has no centre
        const double area = m.m00 * pixelArea;
        if (!(area > minArea)) continue;
        const Vector2D centre = m_converter->ImagePixelToMetric(m.m10 / m.m00, m.m01 / m.m00);
        LeakageDetectionPoint p;
        p.value = area;
        p.position = {centre.x, centre.y};
        byArea[m.m00] = p;
        outlines.push_back(std::move(outline));
    }
    for (const auto& entry : byArea) batch.push_back(entry.second);
}

QImage LeakageDetectionNode::_HeatMapImage(const cv::Mat& image) {
    if (m_display.rows != image.rows || m_display.cols != image.cols) m_display.create(image.rows, image.cols, CV_8U);
    cv::normalize(image, m_display, 0, 255, cv::NORM_MINMAX, CV_8U);
    return QImage(m_display.data, m_display.cols, m_display.rows, int(m_display.step), QImage::Format_Grayscale8)
        .copy();
}

#include "moc_LeakageDetectionNode.cpp"
