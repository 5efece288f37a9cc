// Pings per second through the position compensation node (1024 detections of three kinds)
// and the georeferencing node (with and without a ray tracer), each beside its bare operation
// in the same run: a plain copy and sort of the same detection vectors, and a bare UTM
// projection plus a 3×3 rotation of the same points. Prints the ratios.

#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SoundVelocityProfile.h"
#include "model/Utm.h"
#include "navigation/GeoReferencingNode.h"
#include "navigation/PositionCompensationNode.h"
#include "navigation/FakePosData.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// Ping time in seconds. The clocks given to both nodes return kT0 + 10, so every ping is already
// ten seconds old when it arrives.
constexpr double kT0 = 1000.0;
constexpr float kRate = 20000.0f;
constexpr int kDetections = 1024;

// Ends the node graph. Handing the pointer to DoNotOptimize keeps the compiler from treating the
// result as unused.
class NullNode : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override { benchmark::DoNotOptimize(p.get()); }
};

// Builds the ping that all four benchmarks share, so that each node and its bare counterpart work
// on the same detections.
std::shared_ptr<BathyPoints> Ping(double receiveTime)
{
    auto ping = std::make_shared<BathyPoints>();
    BathyHeader& h = ping->header;
    h.sample_rate = kRate;
    h.sound_velocity = 1500.0f;
    h.ping_time = kT0;
    h.receive_time = receiveTime;
    h.flags = 6;
    const float width = float(130.0 * M_PI / 180.0);
    // Writes the width, 130 degrees or about 2.269 rad, as four raw bytes at offset 80 of the
    // header. This depends on the layout of BathyHeader: moving its fields changes what is written
    // here.
    std::memcpy(reinterpret_cast<uint8_t*>(&h) + 80, &width, 4);
    for (int i = 0; i < kDetections; ++i) {
        BathyPoint p{};
        // Samples run from 2000 to 4046 and angles from -60 to +60 degrees, converted to radians.
        // Dividing by kDetections - 1 puts the last detection exactly on +60.
        p.sample = 2000 + uint32_t(i) * 2;
        p.angle = float((-60.0 + 120.0 * i / (kDetections - 1)) * M_PI / 180.0);
        p.quality = 3;
        // Detections 0 to 767 go to points[0]; 768 to 1023 alternate between points[1] and
        // points[2], 128 in each.
        p.intensity = 1.0f;
        // Three quarters main detections (enough to be compensated), the rest kinds 1 and 2.
        ping->points[i < kDetections * 3 / 4 ? 0 : std::size_t(1 + i % 2)].push_back(p);
    }
    return ping;
}

// Navigation at time t. The roll changes with t by at most 0.02 either way, while heading and
// position stay fixed; the position is the one that BM_BareUtmAndRotation projects.
std::shared_ptr<FakePosData> Nav(double t)
{
    FakePosData::Values v;
    v.time = t;
    v.roll = 0.02 * std::sin(t);
    v.heading = 1.0;
    v.latitude = 0.7;
    v.longitude = 0.1;
    return FakePosData::Make(FakePosData::kAttitude | FakePosData::kPosition | FakePosData::kHeave, v);
}

void BM_PositionCompensation(benchmark::State& state)
{
    PositionCompensationNode node([] { return kT0 + 10.0; });
    NullNode sink;
    node.AddOutput(&sink);
    node.RollCompensate(true);
    // Eleven navigation packets from kT0 - 0.5 to kT0 + 0.5 s surround the ping time. They are fed
    // before the loop, so they are not timed.
    for (int i = -5; i <= 5; ++i)
        node.ProcessPacket(std::make_shared<PosDataPacket>(Nav(kT0 + 0.1 * i)));
    // One ping is reused for the whole run. Each iteration pays for a new packet around it, but
    // not for building the detections.
    const auto ping = Ping(kT0);
    for (auto _ : state)
        node.ProcessPacket(std::make_shared<BathyPointsPacket>(ping));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Bare counterpart of the compensation: copies the ping, then copies, sorts and stores each of its
// three detection vectors.
void BM_CopyAndSort(benchmark::State& state)
{
    const auto ping = Ping(kT0);
    for (auto _ : state) {
        auto copy = std::make_shared<BathyPoints>(*ping);
        for (int k = 0; k < 3; ++k) {
            // A second copy is sorted, so points keeps its order and processed_points receives the
            // sorted one. Ping fills each vector by rising angle, so the sort meets data already
            // in order.
            auto v = copy->points[std::size_t(k)];
            std::sort(v.begin(), v.end(), [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; });
            copy->processed_points[std::size_t(k)] = std::move(v);
        }
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Argument 0 runs with the default settings, argument 1 with a ray tracer and a sonar draft of 5.
void BM_GeoReferencing(benchmark::State& state)
{
    GeoreferencingSettings s;
    if (state.range(0)) {
        // Three heading lines come before the pairs of depth and sound velocity, which falls from
        // 1500 at the surface to 1480 at 400.
        std::istringstream profile("h\nh\nh\n0 1500\n50 1490\n100 1485\n400 1480\n");
        s.rayTracer = std::make_shared<Sound_velocity_profile>(profile);
        s.sonarDraft = 5.0;
    }
    // Expired pings are georeferenced at once with the navigation held.
    auto node = CreateGeoReferencingNode(s, [] { return kT0 + 10.0; });
    NullNode sink;
    node->AddOutput(&sink);
    for (int i = -5; i <= 5; ++i)
        node->ProcessPacket(std::make_shared<PosDataPacket>(Nav(kT0 + 0.05 * i)));
    const auto ping = Ping(kT0);
    // Adds the other two kinds to points[0], which then holds 768 + 128 + 128 = 1024 detections,
    // as many as the bare loop handles.
    for (int k = 1; k < 3; ++k)
        ping->points[0].insert(ping->points[0].end(), ping->points[std::size_t(k)].begin(),
                               ping->points[std::size_t(k)].end());
    for (auto _ : state)
        node->ProcessPacket(std::make_shared<BathyPointsPacket>(ping));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_BareUtmAndRotation(benchmark::State& state)
{
    const auto ping = Ping(kT0);
    const double c = std::cos(0.3), s = std::sin(0.3);
    // A rotation by 0.3 rad about the z axis, fixed for the run, so its sine and cosine are not
    // part of the timing.
    const double m[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    for (auto _ : state) {
        // The position is projected once per ping, not once per detection; the points are then
        // added to it as offsets.
        const UtmPosition u = UtmProjection(0.7, 0.1, 0, true);
        std::vector<GeorefPoint> out;
        out.reserve(kDetections);
        for (int k = 0; k < 3; ++k)
            for (const BathyPoint& p : ping->points[std::size_t(k)]) {
                // 0.0375 equals 1500 / (2 * 20000), the range per sample for two-way travel at the
                // ping's sound velocity and sample rate. Sample 2000 lies at 75 m.
                const double r = p.sample * 0.0375;
                const double v[3] = {r * std::cos(p.angle), r * std::sin(p.angle), 0.0};
                GeorefPoint g{};
                g.easting = u.easting + m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2];
                g.northing = u.northing + m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2];
                g.z = m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2];
                out.push_back(g);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_PositionCompensation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyAndSort)->Unit(benchmark::kMicrosecond);
// The two arguments become the name endings /0 and /1, by which main looks up the straight and the
// ray-traced run.
BENCHMARK(BM_GeoReferencing)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareUtmAndRotation)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Pings per second from the median time of one ping.
    const auto rate = [&reporter](const char* name) {
        // One iteration is one ping, so the rate is the inverse of the time: 20 µs gives 50000
        // pings/s. Zero stands for no result and is caught again before each division below.
        const double t = reporter.RealSeconds(name);
        return t > 0 ? 1.0 / t : 0.0;
    };
    const double compensation = rate("BM_PositionCompensation"), copy = rate("BM_CopyAndSort");
    const double straight = rate("BM_GeoReferencing/0"), traced = rate("BM_GeoReferencing/1");
    const double bare = rate("BM_BareUtmAndRotation");
    // The ratios are node rate over bare rate, so a value below 1 means the node is slower than
    // its bare operation.
    std::printf("compensation %.0f pings/s, copy+sort %.0f pings/s, ratio %.2f\n", compensation, copy,
                copy > 0 ? compensation / copy : 0.0);
    std::printf("georeferencing %.0f pings/s straight, %.0f pings/s ray-traced, bare UTM+rotation %.0f pings/s, "
                "ratios %.2f and %.2f\n",
                straight, traced, bare, bare > 0 ? straight / bare : 0.0, bare > 0 ? traced / bare : 0.0);
    return 0;
}
