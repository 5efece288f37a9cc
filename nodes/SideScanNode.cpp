/*
 * Collects sidescan pings as lines, newest first, and renders the lines of the last seconds into a
 * picture of fixed size. A scan is checked by the AddLine of its sample type, laid out and stored
 * by _AddLine, and, when the frame interval has passed, drawn by _BuildPicture; a true result
 * tells the node that a new picture is ready. SideScanNode keeps one accumulator for 16-bit and
 * one for float samples, steers both from system state packets and sends out only finished
 * pictures. A recursive lock guards the accumulator's lines and render state.
 */
#include "nodes/SideScanNode.h"

#include "model/SideScan.h"
#include "model/SystemState.h"
#include "nodes/NodeSupport.h"
#include "nodes/PictureStages.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using node_support::CheckedSampleCount;
using node_support::RecordOf;
using node_support::RunGuarded;

template <typename T>
log4cpp::Category& SideScanAccumulator<T>::s_log = log4cpp::Category::getInstance("SideScanAccumulator");
log4cpp::Category& SideScanNode::s_log = log4cpp::Category::getInstance("SideScanNode");

namespace {
// Clock values are in ticks of 100 ns, while line time stamps are in seconds and are scaled by
// this before they are compared.
constexpr double kTicksPerSecond = 10000000.0;
// Longest line (samples of all channels, blind zones included) that a scan may make.
constexpr int64_t kMaxLineSamples = int64_t(1) << 24;
// Largest raw image (samples) a render resamples; taller estimates lose their oldest rows.
constexpr size_t kMaxRawSamples = size_t(1) << 28;

// Row count of a picture: at least one row, and at most twice the rows a full window holds, so
// that two lines with almost equal time stamps cannot ask for an unbounded raw image.
uint32_t BoundedRows(double estimate, size_t lineCount, double pingRate, double length) {
    // With 10 pings a second, a 30 s window and 100 lines the cap is 600, so an estimate of 5000
    // becomes 600. With 700 lines held the cap stays 700. A ping rate that is not finite leaves
    // the line count as the cap.
    double cap = double(lineCount);
    const double full = 2.0 * pingRate * length;
    if (std::isfinite(full) && full > cap) cap = std::min(full, 1.0e6);
    // Written as a negation so that NaN also ends up as one row.
    if (!(estimate >= 1.0)) return 1;
    return uint32_t(std::min(estimate, std::max(cap, 1.0)));
}
}  // namespace

// m_nextPictureTime is read from m_clock, so m_clock has to be declared before it in the class.
template <typename T>
SideScanAccumulator<T>::SideScanAccumulator(TickClock clock)
    : m_clock(std::move(clock)), m_nextPictureTime(m_clock()) {}

template <typename T>
void SideScanAccumulator<T>::SetFrameRate(double framesPerSecond) {
    // The negated test turns away NaN along with zero and negative rates.
    if (!(framesPerSecond > 0.0)) {
        s_log.warnStream() << "sidescan frame rate " << framesPerSecond << " ignored";
        return;
    }
    // The interval is cut to whole milliseconds: 30 frames a second give 33 ms, and rates above
    // 1000 give 0. The upper bound keeps very small rates within 32 bits. A picture time already
    // set is not moved; the new interval counts from the next render.
    const double ms = std::min(1000.0 / framesPerSecond, double(std::numeric_limits<int32_t>::max()));
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_frameInterval = int32_t(ms);
}

template <typename T>
int32_t SideScanAccumulator<T>::GetFrameInterval() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_frameInterval;
}

// Leaves the next picture time alone, so the frame pacing runs on; Reset restarts it as well.
template <typename T>
void SideScanAccumulator<T>::Clear() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_lines.clear();
    m_rendered = false;
}

template <typename T>
void SideScanAccumulator<T>::Reset() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_nextPictureTime = m_clock();
    m_lines.clear();
    m_rendered = false;
}

template <typename T>
size_t SideScanAccumulator<T>::LineCount() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_lines.size();
}

template <typename T>
std::deque<SideScanLine<T>> SideScanAccumulator<T>::GetLines() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_lines;
}

// Lays out the lines held now in the width and row count of the last render, so lines added since
// then are included. A line wider than that render keeps its row, but the row stays zero.
template <typename T>
std::vector<T> SideScanAccumulator<T>::GetRawImage() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_rendered) return {};
    const size_t W = m_rawWidth, R = m_rawRows;
    std::vector<T> raw(W * R, T(0));
    size_t row = 0;
    for (const auto& l : m_lines) {
        if (row >= R) break;
        if (l.samples.size() <= W)
            std::copy(l.samples.begin(), l.samples.end(),
                      raw.begin() + std::ptrdiff_t(row * W + (W - l.samples.size()) / 2));
        ++row;
    }
    return raw;
}

template <typename T>
uint32_t SideScanAccumulator<T>::RawWidth() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_rawWidth;
}

template <typename T>
uint32_t SideScanAccumulator<T>::RawRows() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_rawRows;
}

template <typename T>
int64_t SideScanAccumulator<T>::GetNextPictureTime() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_nextPictureTime;
}

template <typename T>
void SideScanAccumulator<T>::_Warn(const char* what) {
    // One message per run of unusable scans.
    if (m_warned) return;
    // _AddLine clears this as soon as a scan passes the checks, which lets the next bad one be
    // reported.
    m_warned = true;
    s_log.warnStream() << "sidescan scan ignored: " << what;
}

template <>
bool SideScanAccumulator<uint16_t>::AddLine(const SideScan& scan) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const PingHeader& h = scan.header.ping;
    // A negative first sample is passed over without a warning; the line layout needs a blind zone
    // of zero or more samples.
    if (h.t0 < 0) return false;
    // Has to come before the cast to uint16_t below, which relies on 2-byte samples.
    if (scan.StoredBytesPerSample() != 2) {
        _Warn("the 16-bit path takes 2-byte samples only");
        return false;
    }
    try {
        CheckedSampleCount(h.beam_count, h.sample_count, 2, scan.samples.size(), "sidescan");
    } catch (const std::length_error& e) {
        _Warn(e.what());
        return false;
    }
    return _AddLine(scan.header, reinterpret_cast<const uint16_t*>(scan.samples.data()), h.beam_count,
                    h.sample_count);
}

template <>
bool SideScanAccumulator<float>::AddLine(const SideScan32f& scan) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The float record holds only samples; geometry and time come from the scan it points to, so
    // without that there is nothing to place them by.
    if (!scan.scan) {
        _Warn("float sidescan without its header");
        return false;
    }
    const PingHeader& h = scan.scan->header.ping;
    if (h.t0 < 0) return false;
    try {
        CheckedSampleCount(h.beam_count, h.sample_count, sizeof(float), scan.samples.size() * sizeof(float),
                           "float sidescan");
    } catch (const std::length_error& e) {
        _Warn(e.what());
        return false;
    }
    return _AddLine(scan.scan->header, scan.samples.data(), h.beam_count, h.sample_count);
}

// Stores one ping as a line and returns true only if a new picture was rendered. The input is
// sample-major, with all channels of one sample side by side.
template <typename T>
bool SideScanAccumulator<T>::_AddLine(const SideScanHeader& header, const T* samples, int64_t channels,
                                      int64_t count) {
    const PingHeader& h = header.ping;
    const int64_t first = h.t0;
    // Each channel is given its blind zone of t0 samples. The product is formed in 64 bits and
    // limited before any memory is taken for the line.
    const int64_t lineLength = channels * (first + count);
    if (lineLength > kMaxLineSamples) {
        _Warn("line longer than 16777216 samples");
        return false;
    }
    m_warned = false;

    // Channel-major copy of the sample-major input, port reversed.
    const size_t total = size_t(channels * count);
    if (m_work.size() != total) m_work.resize(total, T(0));
    for (int64_t s = 0; s < count; ++s)
        for (int64_t c = 0; c < channels; ++c) m_work[size_t(c * count + s)] = samples[size_t(s * channels + c)];
    // With two channels the first half is the whole port channel. Reversed, its farthest sample
    // comes first and its nearest lies towards the middle of the line.
    std::reverse(m_work.begin(), m_work.begin() + std::ptrdiff_t(total / 2));

    // The line, written once: the first channel, zeros up to the rest (both blind zones), the
    // rest, zeros to the end.
    SideScanLine<T> line;
    const size_t length = size_t(lineLength);
    line.samples.reserve(length);
    const size_t head = std::min({size_t(count), total, length});
    line.samples.insert(line.samples.end(), m_work.begin(), m_work.begin() + std::ptrdiff_t(head));
    // For two channels, t0 = 3 and 4 samples each, the line has 14 values: port at 0 to 3, six
    // zeros at 4 to 9, starboard from 10 to 13. Range zero is thus in the middle of the line,
    // which is why lines of different length can later be centred on one another.
    const size_t restAt = size_t(2 * first + count);
    if (total > head && restAt < length) {
        const size_t rest = std::min(total - head, length - restAt);
        line.samples.insert(line.samples.end(), restAt - head, T(0));
        line.samples.insert(line.samples.end(), m_work.begin() + std::ptrdiff_t(head),
                            m_work.begin() + std::ptrdiff_t(head + rest));
    }
    line.samples.resize(length, T(0));

    const double c = ping_math::SoundVelocity(h.sound_velocity);
    const double fs = h.sample_rate;
    // With a divisor of 2, 1500 m/s and 30000 samples a second, a sample is 0.025 m and sample
    // 1000 lies at 25 m.
    const double metresPerSample = c / (ping_math::RangeDivisor(h.test_point) * fs);
    line.time_stamp = header.receive_time;
    line.first_time = double(first) / fs;
    line.last_time = double(first + count) / fs;
    line.sound_velocity = c;
    line.first_range = metresPerSample * double(first);
    line.max_range = double(first + count) * metresPerSample;
    line.ping_rate = h.ping_rate;
    // Newest at the front is relied on throughout: the cut-off is taken from the front, the oldest
    // line from the back, and row 0 of the picture is the newest line.
    m_lines.push_front(std::move(line));

    // The window ends at the line just added (not at the clock), so that recorded time stamps
    // keep their lines.
    const double L = std::trunc(std::max(m_length.load(), 0.0));
    // The length counts in whole seconds, so 0.5 becomes 0, which drops all lines and gives no
    // picture. NaN ends here too.
    if (!(L >= 1.0)) {
        m_lines.clear();
        return false;
    }
    // A newest line at 100 s and a length of 30 put the cut-off at 70 s; a line at exactly 70 s
    // stays. The whole deque is searched because time stamps need not fall from front to back.
    const double cutOff = m_lines.front().time_stamp * kTicksPerSecond - L * kTicksPerSecond;
    m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                 [&](const SideScanLine<T>& l) { return l.time_stamp * kTicksPerSecond < cutOff; }),
                  m_lines.end());

    // The clock only paces the rendering; a line that comes too early for a picture is still kept
    // for the next one.
    if (m_clock() > m_nextPictureTime) return _BuildPicture(h.ping_rate, cutOff);
    return false;
}

// Renders the held lines into m_picture. False means that the picture must not be sent, as its
// fields may already be new while its image is not.
template <typename T>
bool SideScanAccumulator<T>::_BuildPicture(double pingRate, double cutOff) {
    if (m_lines.empty()) return false;
    const SideScanLine<T>* widest = &m_lines.front();
    double minFirst = widest->first_range, maxRange = widest->max_range, maxLast = widest->last_time;
    for (const auto& l : m_lines) {
        // The strict comparison picks the newest of equally wide lines. Start time and sound
        // velocity come from this line, while the ranges and the end time span all lines.
        if (l.samples.size() > widest->samples.size()) widest = &l;
        minFirst = std::min(minFirst, l.first_range);
        maxRange = std::max(maxRange, l.max_range);
        maxLast = std::max(maxLast, l.last_time);
    }
    const size_t W = widest->samples.size();
    if (W == 0) return false;

    const double length = m_length.load();
    const size_t count = m_lines.size();
    double estimate;
    if (count == 1) {
        // A single line has no time span to measure, so the row count of a full window is assumed
        // and the line takes only the first row.
        estimate = pingRate * length;
    } else {
        const SideScanLine<T>& oldest = m_lines.back();
        const double span = m_lines.front().time_stamp - oldest.time_stamp;
        // The window counts as still filling while its oldest line is more than three ping periods
        // newer than the cut-off.
        const bool filling = oldest.time_stamp * kTicksPerSecond - cutOff > 3.0 * kTicksPerSecond / oldest.ping_rate;
        // While filling, the count is scaled up to the full window: 50 lines over 10 s of a 20 s
        // window give 100 rows, of which the lower 50 stay empty. The picture so fills at a steady
        // scale instead of stretching the first lines. Once full, each line is one row.
        estimate = (filling && span > 0.0) ? std::trunc(double(count) / (span / length)) : double(count);
    }
    uint32_t R = BoundedRows(estimate, count, pingRate, length);
    // A width of 1048576 samples leaves 256 rows. The row loop below stops at R, so the lines left
    // out are those at the back.
    if (W * size_t(R) > kMaxRawSamples) R = uint32_t(std::max<size_t>(kMaxRawSamples / W, 1));
    m_rawWidth = uint32_t(W);
    m_rawRows = R;

    m_rendered = true;

    // Counted from now, not from the previous due time, so late pictures are not caught up. It is
    // set before the resampling, so a failed render also waits a full interval.
    m_nextPictureTime = m_clock() + int64_t(m_frameInterval) * 10000;

    // Allocated only when missing; otherwise the same buffer is written over, and whoever shares
    // the pointer sees the new picture.
    if (!m_picture.image)
        m_picture.image = std::make_shared<std::vector<T>>(size_t(kPictureWidth) * kPictureHeight, T(0));
    m_picture.width = kPictureWidth;
    m_picture.height = kPictureHeight;
    m_picture.start_time = widest->first_time;
    m_picture.end_time = maxLast;
    m_picture.sound_velocity = widest->sound_velocity;
    m_picture.min_range = minFirst;
    m_picture.max_range = maxRange;
    // Every kept line has its row of the picture's width, made once while the width stays:
    // filtered along x, or at the picture's own width the line centred as floats. A render
    // makes the rows of the lines new since, and resamples all rows along y.
    m_zeroRow.assign(size_t(kPictureWidth), 0.0f);
    // Rows without a line all point at this one zero row, so nothing may be written through these
    // pointers.
    m_rowPointers.assign(R, m_zeroRow.data());
    std::vector<SideScanLine<T>*> fresh;
    size_t row = 0;
    for (auto& l : m_lines) {
        if (row >= R) break;
        // Centring and scale both depend on the widest line, so a change of W makes every kept row
        // out of date.
        if (!l.along_x || l.along_x_width != W) {
            // A row nobody else holds is made again in place.
            if (l.along_x && l.along_x.use_count() == 1 && l.along_x->size() == size_t(kPictureWidth))
                std::fill(l.along_x->begin(), l.along_x->end(), 0.0f);
            else
                l.along_x = std::make_shared<std::vector<float>>(size_t(kPictureWidth), 0.0f);
            l.along_x_width = W;
            // The pointers into the deque hold because no line is added or removed before the
            // function ends.
            fresh.push_back(&l);
        }
        m_rowPointers[row] = l.along_x->data();
        ++row;
    }
    if (W == size_t(kPictureWidth)) {
        for (SideScanLine<T>* l : fresh)
            std::copy(l->samples.begin(), l->samples.end(),
                      l->along_x->begin() + std::ptrdiff_t((W - l->samples.size()) / 2));
    } else if (!fresh.empty()) {
        // The new lines as raw image rows: the widest as they are, narrower ones centred with
        // zeros either side (read in place, the zeros left to the filter).
        m_inputs.resize(fresh.size());
        m_outputs.resize(fresh.size());
        m_offsets.resize(fresh.size());
        m_lengths.resize(fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            const auto& samples = fresh[i]->samples;
            m_inputs[i] = samples.data();
            // W is the widest line, so this cannot go negative: 800 samples in a width of 1000
            // start at 100.
            m_offsets[i] = int((W - samples.size()) / 2);
            m_lengths[i] = int(samples.size());
            m_outputs[i] = fresh[i]->along_x->data();
        }
        if (!m_workspace.ResizeRowsAlongX(m_inputs.data(), int(m_inputs.size()), int(W), m_outputs.data(),
                                          kPictureWidth, m_offsets.data(), m_lengths.data())) {
            // Rows left unfiltered are made again by the next render.
            for (SideScanLine<T>* l : fresh) l->along_x.reset();
            return false;
        }
    }
    // Decided at compile time, since the float pointer below could not be taken from a 16-bit
    // image.
    if constexpr (std::is_same<T, float>::value) {
        // As many rows as the picture: the rows themselves, bits and all.
        if (R == uint32_t(kPictureHeight)) {
            float* out = m_picture.image->data();
            for (uint32_t r = 0; r < R; ++r, out += kPictureWidth)
                std::memcpy(out, m_rowPointers[r], sizeof(float) * size_t(kPictureWidth));
            return true;
        }
    }
    return m_workspace.ResizeAlongY(m_rowPointers.data(), int(R), kPictureWidth, m_picture.image->data(),
                                    kPictureHeight);
}

// The template bodies are in this source file, so other sources can link only against the two
// types instantiated here.
template class SideScanAccumulator<uint16_t>;
template class SideScanAccumulator<float>;

// Node -----------------------------------------------------------------------------------------

SideScanNode::SideScanNode(TickClock clock) : m_accumulator16u(clock), m_accumulator32f(clock) {}

void SideScanNode::SetSideScanLength(double seconds) {
    m_accumulator16u.SetLength(seconds);
    m_accumulator32f.SetLength(seconds);
}

void SideScanNode::ClearSideScan() {
    m_accumulator16u.Clear();
    m_accumulator32f.Clear();
}

// Setups are neither used nor passed on.
void SideScanNode::_ProcessSonarSetup(const SETUP_PACKET&) {}

void SideScanNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const SystemState& state = *packet->GetData();
    const uint64_t mask = packet->GetHint();
    // The value is compared as well as the hint bit, so a repeated message does not wipe the
    // picture.
    if ((mask & sidescan_bits::kStateDisplaySideScan) && state.GetDisplaySideScan() != m_display) {
        m_display = state.GetDisplaySideScan();
        m_accumulator16u.Reset();
        m_accumulator32f.Reset();
    }
    // No comparison here: every packet that carries this bit while not playing empties both
    // accumulators.
    if ((mask & sidescan_bits::kStatePlaying) && !state.GetPlaying()) {
        m_accumulator16u.Reset();
        m_accumulator32f.Reset();
    }
    if (mask & sidescan_bits::kStateSideScanFps) {
        m_accumulator16u.SetFrameRate(state.GetSideScanFps());
        m_accumulator32f.SetFrameRate(state.GetSideScanFps());
    }
}

void SideScanNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    std::shared_ptr<MassSideScan16uPacket> out;
    RunGuarded(s_log, "SideScanNode::_ProcessSideScan", [&] {
        const SideScan& scan = RecordOf(packet);
        if (m_accumulator16u.AddLine(scan))
            out = MakeMassSideScanPacket<MassSideScan16uPacket>(m_accumulator16u.GetPicture(),
                                                                scan.header.sonar_id_number);
    });
    // Sent after the guarded part and with the accumulator's lock released by AddLine, so slow
    // outputs do not hold up other callers of the accumulator.
    if (out) SendToOutputs(out);
}

void SideScanNode::_ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) {
    std::shared_ptr<MassSideScan32fPacket> out;
    RunGuarded(s_log, "SideScanNode::_ProcessSideScan32f", [&] {
        const SideScan32f& scan = RecordOf(packet);
        // AddLine refuses a scan without its header, so a picture made here comes from one that
        // has it.
        if (m_accumulator32f.AddLine(scan))
            out = MakeMassSideScanPacket<StagedSideScan32fPacket>(m_accumulator32f.GetPicture(),
                                                                scan.scan ? scan.scan->header.sonar_id_number : 0);
    });
    if (out) SendToOutputs(out);
}
