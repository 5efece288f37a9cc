// Sidescan pictures over long sessions, compared bit for bit with the whole-picture render: every
// kept line composed into one raw image, the raw image resized whole by a plain copy of the cubic
// resize's arithmetic (its taps, its order of sums, its rounding to 16 bit).
#include "NodeTestSupport.h"

#include "model/SideScan.h"
#include "nodes/SideScanNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr int kW = 1600, kH = 800;
constexpr double kTicks = 10000000.0;

// The taps of one axis, as the resize makes them: windows of live weights, padded to a multiple
// of `step` and kept inside [0, span).
struct Taps {
    int taps = 0;
    std::vector<int> first, count;
    std::vector<float> weights;

    static double Cubic(double x) {
        constexpr double a = -0.5;
        x = std::fabs(x);
        if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
        if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
        return 0.0;
    }

    Taps(int in, int out, int step) {
        const double scale = double(in) / double(out);
        const double filterScale = std::max(scale, 1.0);
        const double support = 2.0 * filterScale;
        const int widest = int(std::ceil(support)) * 2 + 1;
        std::vector<double> w(static_cast<size_t>(widest));
        std::vector<float> live(size_t(out) * size_t(widest), 0.0f);
        std::vector<int> liveFirst(static_cast<size_t>(out));
        count.assign(size_t(out), 0);
        int most = 1;
        for (int i = 0; i < out; ++i) {
            const double centre = (i + 0.5) * scale;
            const int lo = std::max(int(centre - support + 0.5), 0);
            const int n = std::min(std::min(int(centre + support + 0.5), in) - lo, widest);
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                w[size_t(k)] = Cubic((k + lo - centre + 0.5) / filterScale);
                sum += w[size_t(k)];
            }
            int b = 0, e = std::max(n, 0);
            while (b < e && w[size_t(b)] == 0.0) ++b;
            while (e > b && w[size_t(e - 1)] == 0.0) --e;
            liveFirst[size_t(i)] = lo + b;
            count[size_t(i)] = e - b;
            for (int k = b; k < e; ++k)
                live[size_t(i) * size_t(widest) + size_t(k - b)] = float(sum != 0.0 ? w[size_t(k)] / sum : 0.0);
            most = std::max(most, e - b);
        }
        taps = step > 1 ? (most + step - 1) / step * step : most;
        const int span = std::max(in, taps);
        first.assign(size_t(out), 0);
        weights.assign(size_t(out) * size_t(taps), 0.0f);
        for (int i = 0; i < out; ++i) {
            const int f = step > 1 ? std::min(liveFirst[size_t(i)], span - taps) : liveFirst[size_t(i)];
            first[size_t(i)] = f;
            for (int k = 0; k < count[size_t(i)]; ++k)
                weights[size_t(i) * size_t(taps) + size_t(liveFirst[size_t(i)] - f + k)] =
                    live[size_t(i) * size_t(widest) + size_t(k)];
        }
    }
};

uint16_t Round16(float v) { return uint16_t(std::clamp(int32_t((v + 8388608.0f) - 8388608.0f), 0, 65535)); }
void Put(float v, float& out) { out = v; }
void Put(float v, uint16_t& out) { out = Round16(v); }

// The whole resize of a sw × sh image into kW × kH: along x in four partial sums over the padded
// windows (zeros past the row), then along y summing the live taps in order.
template <typename T>
std::vector<T> ResizeWhole(const std::vector<T>& raw, int sw, int sh) {
    std::vector<float> rows(size_t(sw == kW ? sw : kW) * size_t(sh));
    if (sw == kW) {
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = float(raw[i]);
    } else {
        const Taps t(sw, kW, 4);
        std::vector<float> row(size_t(sw) + size_t(t.taps) + 4, 0.0f);  // zeros past the row
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) row[size_t(x)] = float(raw[size_t(y) * size_t(sw) + size_t(x)]);
            for (int x = 0; x < kW; ++x) {
                const float* in = row.data() + t.first[size_t(x)];
                const float* w = t.weights.data() + size_t(x) * size_t(t.taps);
                float a[4] = {};
                for (int k = 0; k < t.taps; k += 4)
                    for (int j = 0; j < 4; ++j) a[j] += w[k + j] * in[k + j];
                rows[size_t(y) * kW + size_t(x)] = (a[0] + a[1]) + (a[2] + a[3]);
            }
        }
    }
    std::vector<T> out(size_t(kW) * kH);
    if (sh == kH) {
        if constexpr (std::is_same<T, float>::value)
            std::memcpy(out.data(), rows.data(), sizeof(float) * out.size());
        else
            for (size_t i = 0; i < out.size(); ++i) Put(rows[i], out[i]);
        return out;
    }
    const Taps t(sh, kH, 1);
    std::vector<float> acc(kW);
    for (int i = 0; i < kH; ++i) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int k = 0; k < t.count[size_t(i)]; ++k) {
            const float* in = rows.data() + size_t(t.first[size_t(i)] + k) * kW;
            const float w = t.weights[size_t(i) * size_t(t.taps) + size_t(k)];
            for (int x = 0; x < kW; ++x) acc[size_t(x)] += in[x] * w;
        }
        for (int x = 0; x < kW; ++x) Put(acc[size_t(x)], out[size_t(i) * kW + size_t(x)]);
    }
    return out;
}

// The picture of the kept lines (newest first) after a line of ping rate `pingRate` came, for a
// length of `length` seconds: row count, raw image and fields as the whole-picture render made them.
template <typename T>
SideScanPicture<T> Reference(const std::deque<SideScanLine<T>>& lines, double pingRate, double length) {
    SideScanPicture<T> p;
    const SideScanLine<T>* widest = &lines.front();
    double minFirst = widest->first_range, maxRange = widest->max_range, maxLast = widest->last_time;
    for (const auto& l : lines) {
        if (l.samples.size() > widest->samples.size()) widest = &l;
        minFirst = std::min(minFirst, l.first_range);
        maxRange = std::max(maxRange, l.max_range);
        maxLast = std::max(maxLast, l.last_time);
    }
    const size_t W = widest->samples.size();
    const double cutOff = lines.front().time_stamp * kTicks - std::trunc(length) * kTicks;
    double estimate = double(lines.size());
    if (lines.size() == 1) {
        estimate = pingRate * length;
    } else {
        const auto& oldest = lines.back();
        const double span = lines.front().time_stamp - oldest.time_stamp;
        if (oldest.time_stamp * kTicks - cutOff > 3.0 * kTicks / oldest.ping_rate && span > 0.0)
            estimate = std::trunc(double(lines.size()) / (span / length));
    }
    // At least one row, at most twice a full window's (the sessions here stay far inside).
    const double cap = std::max(double(lines.size()), 2.0 * pingRate * length);
    const size_t R = estimate >= 1.0 ? size_t(std::min(estimate, cap)) : 1;
    std::vector<T> raw(W * R, T(0));
    for (size_t row = 0; row < std::min(R, lines.size()); ++row) {
        const auto& s = lines[row].samples;
        std::copy(s.begin(), s.end(), raw.begin() + std::ptrdiff_t(row * W + (W - s.size()) / 2));
    }
    p.image = std::make_shared<std::vector<T>>(ResizeWhole(raw, int(W), int(R)));
    p.width = kW;
    p.height = kH;
    p.start_time = widest->first_time;
    p.end_time = maxLast;
    p.sound_velocity = widest->sound_velocity;
    p.min_range = minFirst;
    p.max_range = maxRange;
    return p;
}

// One stretch of a session: pings at a rate, with a line shape, after an optional change.
struct Stretch {
    const char* what;
    int pings;
    double rate;     // pings per second (the scans' stamps and the clock follow it)
    int n, first;    // samples per channel, first sample index
    double length;   // sidescan length set before the stretch
    bool clear;      // ClearSideScan before the stretch
};

template <typename T>
struct Session {
    int64_t now = int64_t(1.7e9 * kTicks);
    uint32_t seed = 7;
    SideScanNode node{[this] { return now; }};
    std::shared_ptr<std::vector<T>> handedOn;
    int pictures = 0;

    // Samples with the whole range, both ends included, so that the cubic's overshoot meets the
    // 16-bit clamp; float samples carry fractions.
    T Sample() {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        if (r % 11 == 0) return T(0);
        if (r % 13 == 0) return T(65535);
        if constexpr (std::is_same<T, float>::value)
            return float(r % 65536) + float(r % 7) * 0.125f;
        else
            return T(r % 65536);
    }

    void Run(const Stretch& s, double& length, double& rate) {
        if (s.length != length) node.SetSideScanLength(length = s.length);
        if (s.clear) node.ClearSideScan();
        rate = s.rate;
        for (int i = 0; i < s.pings; ++i) {
            now += int64_t(kTicks / s.rate);
            auto scan = std::make_shared<SideScan>();
            scan->header.ping = TestPing(2, s.n, std::is_same<T, float>::value ? 5 : 2);
            scan->header.ping.t0 = s.first;
            scan->header.ping.ping_rate = float(s.rate);
            scan->header.receive_time = double(now) / kTicks;
            scan->header.sonar_id_number = 3;
            std::vector<T> samples(size_t(2) * size_t(s.n));
            for (T& v : samples) v = Sample();
            const size_t before = size_t(pictures);
            if constexpr (std::is_same<T, float>::value) {
                node.ProcessPacket(std::make_shared<SideScan32fPacket>(
                    std::make_shared<SideScan32f>(scan, std::move(samples))));
            } else {
                scan->samples.resize(samples.size() * 2);
                std::memcpy(scan->samples.data(), samples.data(), scan->samples.size());
                node.ProcessPacket(std::make_shared<SideScanPacket>(scan));
            }
            if (size_t(pictures) == before) continue;
            SCOPED_TRACE(testing::Message() << s.what << ", ping " << i);
            Compare();
            if (testing::Test::HasFatalFailure()) return;
        }
    }

    void Compare() {
        auto& acc = [this]() -> SideScanAccumulator<T>& {
            if constexpr (std::is_same<T, float>::value)
                return node.Accumulator32f();
            else
                return node.Accumulator16u();
        }();
        const auto lines = acc.GetLines();
        ASSERT_FALSE(lines.empty());
        const SideScanPicture<T> want = Reference(lines, lines.front().ping_rate, acc.GetLength());
        const SideScanPicture<T>& got = acc.GetPicture();
        ASSERT_EQ(got.image, handedOn);
        ASSERT_EQ(got.width, kW);
        ASSERT_EQ(got.height, kH);
        EXPECT_EQ(got.start_time, want.start_time);
        EXPECT_EQ(got.end_time, want.end_time);
        EXPECT_EQ(got.sound_velocity, want.sound_velocity);
        EXPECT_EQ(got.min_range, want.min_range);
        EXPECT_EQ(got.max_range, want.max_range);
        ASSERT_EQ(got.image->size(), want.image->size());
        if (std::memcmp(got.image->data(), want.image->data(), sizeof(T) * want.image->size()) == 0) return;
        size_t at = 0;
        while (std::memcmp(&(*got.image)[at], &(*want.image)[at], sizeof(T)) == 0) ++at;
        FAIL() << "first difference at row " << at / kW << " column " << at % kW << ": " << (*got.image)[at]
               << " against " << (*want.image)[at] << " (" << acc.RawWidth() << " x " << acc.RawRows() << " from "
               << lines.size() << " lines)";
    }
};

template <typename T>
class Catch : public ProcessPacketNodeBase {
public:
    explicit Catch(Session<T>& s) : m_session(s) {}

protected:
    void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& p) override { Take(p->image); }
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& p) override { Take(p->image); }

private:
    template <typename Image>
    void Take(const Image& image) {
        if constexpr (std::is_same<Image, std::shared_ptr<std::vector<T>>>::value) m_session.handedOn = image;
        ++m_session.pictures;
    }
    Session<T>& m_session;
};

// A session through the start (the window filling), steady windows with fewer and with more raw
// rows than the picture and with exactly as many, lines as wide as the picture, range changes
// that change the width, lines of mixed widths, a shorter and a longer length, and a clear.
const Stretch kSession[] = {
    {"filling, wider than the picture", 60, 20.0, 1100, 0, 2.0, false},
    {"steady, fewer rows than the picture", 30, 20.0, 1100, 0, 2.0, false},
    {"range change: narrower lines beside wider", 25, 20.0, 600, 40, 2.0, false},
    {"lines as wide as the picture", 50, 20.0, 800, 0, 2.0, false},
    {"shorter length", 20, 20.0, 800, 0, 1.0, false},
    {"as many rows as the picture, as wide", 1000, 399.7, 800, 0, 2.0, false},
    {"as many rows as the picture, narrower", 1100, 399.7, 700, 0, 2.0, false},
    {"more rows than the picture", 200, 440.0, 700, 0, 2.0, false},
    {"cleared, one line, then a few", 12, 15.0, 900, 3, 2.0, true},
    {"longer length, filling again", 40, 15.0, 900, 3, 4.0, false},
};

template <typename T>
void RunSession() {
    Session<T> session;
    Catch<T> sink(session);
    session.node.AddOutput(&sink);
    // 20 pictures a second: a picture every few pings also at the highest rates here.
    session.node.Accumulator16u().SetFrameRate(20.0);
    session.node.Accumulator32f().SetFrameRate(20.0);
    double length = 0.0, rate = 0.0;
    for (const Stretch& s : kSession) {
        session.Run(s, length, rate);
        if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(session.pictures, 100);
}

}  // namespace

TEST(SideScanRender, FloatPicturesEqualTheWholePictureRender) { RunSession<float>(); }

TEST(SideScanRender, SixteenBitPicturesEqualTheWholePictureRender) { RunSession<uint16_t>(); }
