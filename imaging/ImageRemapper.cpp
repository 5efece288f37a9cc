#include "imaging/ImageRemapper.h"

#include "imaging/CoordinateConverter.h"
#include "model/SonarScan.h"

#include <QDebug>

#include <log4cpp/Category.hh>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>

log4cpp::Category& ImageRemapper::s_log = log4cpp::Category::getInstance("ImageRemapper");

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double Milliseconds() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

void LogTiming(log4cpp::Category& log, const Stopwatch& watch) {
    const double ms = watch.Milliseconds();
    if (ms >= 1.0 && log.isDebugEnabled()) log.debugStream() << "Image Remap Calculation: " << ms << " ms";
}
}  // namespace

bool RemapParameters::operator==(const RemapParameters& o) const {
    if (height != o.height || width != o.width || samples != o.samples || beams != o.beams) return false;
    if (std::fabs(start_range - o.start_range) > 0.01 || std::fabs(stop_range - o.stop_range) > 0.01) return false;
    if (beam_angles.size() != o.beam_angles.size()) return false;
    for (size_t i = 0; i < beam_angles.size(); ++i)
        if (!(std::fabs(beam_angles[i] - o.beam_angles[i]) < 0.0001f)) return false;
    return true;
}

ImageRemapper::ImageRemapper(std::shared_ptr<CoordinateConverter> converter)
    : m_converter(std::move(converter)),
      m_parameters(std::make_shared<RemapParameters>()),
      m_parametersROI(std::make_shared<RemapParametersROI>()) {}

ImageRemapper::~ImageRemapper() = default;

void ImageRemapper::SetDisplayMode(int mode, double margin) {
    m_windowOrigin.store(mode == 2 || mode == 3);
    m_converter->SetSectorMargin(mode == 2 ? margin : 0.0);
}

bool ImageRemapper::Update(const RemapParameters& parameters, bool forced) {
    if (!forced && *m_parameters == parameters) return false;
    const auto& oldAngles = m_parameters->beam_angles;
    if (!oldAngles.empty() && !parameters.beam_angles.empty() && s_log.isInfoEnabled()) {
        s_log.infoStream() << "Beams: (" << oldAngles.front() / kDeg << "," << oldAngles.back() / kDeg << ") --> ("
                           << parameters.beam_angles.front() / kDeg << "," << parameters.beam_angles.back() / kDeg
                           << ")";
    }
    Stopwatch watch;
    _ComputeMapping1(parameters);
    LogTiming(s_log, watch);
    return true;
}

void ImageRemapper::_ComputeMapping1(const RemapParameters& parameters) {
    auto current = std::make_shared<RemapParameters>(parameters);
    current->beam_map.clear();
    current->sample_map.clear();
    const CoordinateConverter& c = *m_converter;
    const int w = std::max(0, parameters.width), h = std::max(0, parameters.height);
    const size_t count = size_t(w) * size_t(h);
    std::vector<float> beamMap(count, -1.0f), sampleMap(count, -1.0f);

    const double scale = c.GetScale() != 0.0 ? c.GetScale() : 1.0;
    const double rotation = c.GetRotation().Degrees();
    Vector2D v = c.ImagePixelToMetric(0.0, 0.0);
    v.Rotate(Angle(rotation));
    const double rotationRad = rotation * kDeg;

    const std::vector<float>& raw = parameters.beam_angles;
    const double sign = c.IsMirrored() ? -1.0 : 1.0;
    const double span = parameters.stop_range - parameters.start_range;
    if (!raw.empty() && span > 0.0) {
        const double first = sign * raw.front() + kHalfPi;
        const double last = sign * raw.back() + kHalfPi;
        const double diff = last - first != 0.0 ? last - first : 1.0;
        const double k = (double(parameters.beams) - 1.0) / diff;
        const double samplesPerMetre = double(parameters.samples) / span;
        for (int row = 0; row < h; ++row) {
            const double y = -row / scale + v.y;
            float* b = beamMap.data() + size_t(row) * size_t(w);
            float* s = sampleMap.data() + size_t(row) * size_t(w);
            for (int col = 0; col < w; ++col) {
                const double x = col / scale + v.x;
                double angle = std::atan2(y, x) - rotationRad;
                if (angle < -kHalfPi) angle += kTwoPi;
                s[col] = float((std::sqrt(x * x + y * y) - parameters.start_range) * samplesPerMetre);
                b[col] = float((angle - first) * k);
            }
        }
    }
    current->beam_map = std::move(beamMap);
    current->sample_map = std::move(sampleMap);
    m_parameters = std::move(current);
    ++m_buildCount;
    qDebug() << "offset+range: " << parameters.stop_range;
}

bool ImageRemapper::_Window(int& column, int& row) const {
    const CoordinateConverter& c = *m_converter;
    const int h = c.GetImageSize(), w = c.GetImageWidth();
    if (h <= 0 || w <= 0) return false;
    const Vector2D p = m_windowOrigin.load() ? c.GetOriginPixel() : c.GetSecondOriginPixel();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    // p is the image's top-left corner relative to the sonar, which sits at (h, h) of the table.
    const double colF = std::round(h + p.x), rowF = std::round(h + p.y);
    if (colF < 0.0 || rowF < 0.0 || colF + w > 2.0 * h || rowF + h > 2.0 * h) return false;
    column = int(colF);
    row = int(rowF);
    return true;
}

bool ImageRemapper::UpdateROI(const RemapParameters& parameters, bool forced) {
    int column = 0, row = 0;
    if (!_Window(column, row) || parameters.height != m_converter->GetImageSize() ||
        parameters.width != m_converter->GetImageWidth())
        return Update(parameters, forced);
    Stopwatch watch;
    _ComputeMappingROI(parameters);
    LogTiming(s_log, watch);
    return true;
}

void ImageRemapper::_ComputeMappingROI(const RemapParameters& parameters) {
    const CoordinateConverter& c = *m_converter;
    int column = 0, row = 0;
    _Window(column, row);
    const int h = c.GetImageSize();
    const int n = 2 * h;
    const size_t cells = size_t(n) * size_t(n);

    // Take the tables back from the current window parameters.
    std::shared_ptr<RemapParametersROI> old = m_parametersROI;
    if (old->beam_map.size() == cells) m_beamTable = std::move(old->beam_map);
    if (old->sample_map.size() == cells) m_sampleTable = std::move(old->sample_map);
    auto current = std::make_shared<RemapParametersROI>(parameters);
    current->beam_map.clear();
    current->sample_map.clear();

    bool tablesNew = false;
    if (m_rangeTable.size() != cells || m_tableHalf != h) {
        m_tableHalf = h;
        m_beamTable.assign(cells, -1.0f);
        m_sampleTable.assign(cells, 0.0f);
        m_rangeTable.resize(cells);
        m_angleTable.resize(cells);
        for (int r = 0; r < n; ++r) {
            const double y = double(h - 1 - r);
            for (int col = 0; col < n; ++col) {
                const double x = double(col - h);
                const size_t i = size_t(r) * size_t(n) + size_t(col);
                m_rangeTable[i] = float(std::sqrt(x * x + y * y));
                m_angleTable[i] = float(std::atan2(y, x));
            }
        }
        tablesNew = true;
    }
    if (m_beamTable.size() != cells) m_beamTable.assign(cells, -1.0f);
    if (m_sampleTable.size() != cells) m_sampleTable.assign(cells, 0.0f);

    // Sample table: range in pixels to sample index.
    const double span = parameters.stop_range - parameters.start_range;
    if (span > 0.0 && parameters.stop_range > 0.0) {
        const double d = parameters.samples / span * parameters.start_range;
        Vector2D edge;
        edge.SetPolar(c.GetStopRange(), Angle(c.GetStartAngle()));
        const Vector2D px = c.MetricToPixel(edge.x, edge.y);
        const double rho = px.Length();
        const double g = c.GetFixedStopRange() > 0.0 ? c.GetFixedStopRange() : c.GetStopRange();
        if (rho > 0.0 && g > 0.0) {
            const double s = double(h) / (rho * (parameters.stop_range / g)) * (parameters.samples + d) / double(h);
            if (tablesNew || std::fabs(s - m_lastSamplesPerPixel) > 0.005 ||
                std::fabs(parameters.start_range - old->start_range) > 0.01 ||
                std::fabs(parameters.stop_range - old->stop_range) > 0.01 || parameters.samples != old->samples ||
                parameters.height != old->height) {
                const float sf = float(s), df = float(d);
                for (size_t i = 0; i < cells; ++i) m_sampleTable[i] = m_rangeTable[i] * sf - df;
                ++m_buildCount;
            }
            m_lastSamplesPerPixel = float(s);
        }
    }

    // Beam table, for the window's rows only.
    const bool mirrored = c.IsMirrored();
    const double rotation =
        (m_windowOrigin.load() ? c.GetTotalRotation().Degrees() : c.GetRotation().Degrees()) * kDeg;
    const std::vector<float>& a = parameters.beam_angles;
    const std::vector<float>& oa = old->beam_angles;
    const bool angleChange = a.empty() != oa.empty() ||
                             (!a.empty() && !oa.empty() &&
                              (std::fabs(a.front() - oa.front()) > 0.001f || std::fabs(a.back() - oa.back()) > 0.001f));
    current->mirrored = mirrored ? 1 : 0;
    current->rotation = rotation;
    if (tablesNew || (old->mirrored != 0) != mirrored || angleChange || parameters.beams != old->beams ||
        std::fabs(rotation - old->rotation) > 0.001 || parameters.height != old->height || row != m_beamRowsFrom) {
        if (!a.empty()) {
            const double b0 = a.front(), b1 = a.back();
            double f = mirrored ? kHalfPi - b0 + rotation : b0 + kHalfPi + rotation;
            const double b1p = mirrored ? b1 : -b1;
            double spread = std::fabs((kHalfPi - b1p + rotation) - f);
            if (spread == 0.0) spread = 1.0;
            while (f > kPi) f -= kTwoPi;
            while (f <= -kPi) f += kTwoPi;
            const double k = (double(parameters.beams) - 1.0) / spread;
            const size_t from = size_t(row) * size_t(n), to = from + size_t(h) * size_t(n);
            for (size_t i = from; i < to; ++i) {
                double v = double(m_angleTable[i]) - f;
                if (mirrored) v = -v;
                if (v < 0.0) v += kTwoPi;
                m_beamTable[i] = float(v * k);
            }
        } else {
            std::fill(m_beamTable.begin(), m_beamTable.end(), -1.0f);
        }
        m_beamRowsFrom = row;
        ++m_buildCount;
    }
    current->window_start = uint32_t(size_t(row) * size_t(n) + size_t(column));
    current->row_length = n;
    current->beam_map = std::move(m_beamTable);
    current->sample_map = std::move(m_sampleTable);
    m_beamTable.clear();
    m_sampleTable.clear();
    m_parametersROI = std::move(current);
}

void ImageRemapper::Remap(const SonarScan& scan, SonarScan& output) {
    const RemapParameters& p = *m_parameters;
    const bool mapsReady = p.beam_map.size() == size_t(std::max(0, p.width)) * size_t(std::max(0, p.height));
    _Apply(scan, output, p, mapsReady ? p.beam_map.data() : nullptr, mapsReady ? p.sample_map.data() : nullptr,
           size_t(std::max(0, p.width)));
}

void ImageRemapper::RemapROI(const SonarScan& scan, SonarScan& output) {
    int column = 0, row = 0;
    const RemapParametersROI& p = *m_parametersROI;
    if (!_Window(column, row) || p.row_length <= 0 || p.height != m_converter->GetImageSize() ||
        p.width != m_converter->GetImageWidth()) {
        Remap(scan, output);
        return;
    }
    const size_t start = size_t(row) * size_t(p.row_length) + size_t(column);
    const size_t end = start + (size_t(std::max(0, p.height - 1)) * size_t(p.row_length)) + size_t(std::max(0, p.width));
    if (p.beam_map.size() < end || p.sample_map.size() < end) {
        Remap(scan, output);
        return;
    }
    _Apply(scan, output, p, p.beam_map.data() + start, p.sample_map.data() + start, size_t(p.row_length));
}

void ImageRemapper::_Apply(const SonarScan& scan, SonarScan& output, const RemapParameters& p, const float* beamMap,
                           const float* sampleMap, size_t mapStep) {
    const int bps = scan.StoredBytesPerSample();
    const int w = std::max(0, p.width), h = std::max(0, p.height);
    const size_t bytes = size_t(w) * size_t(h) * size_t(bps);
    // A buffer of the same shape keeps its content while the maps stay; a new shape or new maps
    // start from zeros so that nothing of an earlier geometry remains outside the wedge.
    const bool sameShape = output.header.ping.beam_count == w && output.header.ping.sample_count == h &&
                           output.StoredBytesPerSample() == bps && output.samples.size() == bytes;
    output.header = scan.header;
    output.header.ping.beam_count = w;
    output.header.ping.sample_count = h;
    if (!sameShape || m_appliedBuild != m_buildCount || m_appliedMap != beamMap) output.samples.assign(bytes, 0);
    m_appliedBuild = m_buildCount;
    m_appliedMap = beamMap;
    output.beam_angles = scan.beam_angles;

    const PingHeader& in = scan.header.ping;
    if (!beamMap || !sampleMap || w == 0 || h == 0 || in.beam_count != p.beams || in.sample_count != p.samples)
        return;
    if (bps != 1 && bps != 2) return;
    const size_t needed = size_t(std::max(0, in.beam_count)) * size_t(std::max(0, in.sample_count)) * size_t(bps);
    if (in.beam_count <= 0 || in.sample_count <= 0 || scan.samples.size() < needed) return;

    const int type = bps == 1 ? CV_8UC1 : CV_16UC1;
    const cv::Mat src(in.sample_count, in.beam_count, type, const_cast<uint8_t*>(scan.samples.data()));
    cv::Mat dst(h, w, type, output.samples.data());
    const cv::Mat mapX(h, w, CV_32FC1, const_cast<float*>(beamMap), mapStep * sizeof(float));
    const cv::Mat mapY(h, w, CV_32FC1, const_cast<float*>(sampleMap), mapStep * sizeof(float));
    cv::remap(src, dst, mapX, mapY, bps == 1 ? cv::INTER_CUBIC : cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
}
