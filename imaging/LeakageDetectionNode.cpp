#include "imaging/LeakageDetectionNode.h"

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

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

log4cpp::Category& LeakageDetectionNode::s_log = log4cpp::Category::getInstance("LeakageDetectionNode");

namespace {
// round() into 0..255; NaN gives 0.
double Byte(double v) {
    if (!(v > 0.0)) return 0.0;
    return std::min(255.0, std::round(v));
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
    if (m_enabled)
        ProcessPacketNodeBase::ProcessScanEntry(scan);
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
    const SCAN_PACKET& own = _GetOwnScan();
    if (own && own->GetData()) _Analyse(*own->GetData());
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
    }
    cv::Mat T;
    cv::threshold(motion, T, 1, Byte(m_parameters.heating_factor), cv::THRESH_BINARY);
    cv::subtract(H, cv::Scalar(Byte(m_parameters.cooling_factor)), H);
    cv::add(H, T, H);

    std::vector<std::vector<cv::Point>> outlines;
    std::vector<LeakageDetectionPoint> batch;
    _Detect(H, outlines, batch);

    cv::Mat E = H.clone();
    if (m_drawContour && !outlines.empty()) cv::drawContours(E, outlines, -1, cv::Scalar(254), 2, cv::LINE_AA);
    if (m_showHeatMap) {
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

void LeakageDetectionNode::_Detect(const cv::Mat& heat, std::vector<std::vector<cv::Point>>& outlines,
                                   std::vector<LeakageDetectionPoint>& batch) {
    const double threshold = m_parameters.heat_thresh;
    if (!(threshold < 255.0)) return;  // nothing can be hotter (NaN included)
    cv::Mat B;
    cv::threshold(heat, B, std::floor(threshold), 255, cv::THRESH_BINARY);
    std::vector<std::vector<cv::Point>> found;
    cv::findContours(B, found, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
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
