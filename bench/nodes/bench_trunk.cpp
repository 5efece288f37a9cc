// A bathymetry ping of 1024 main detections and 256 multidetect points (kinds 1 to 3) through
// the bathymetry nodes of the trunk in their order, destacker on, beside a plain copy of the
// same record in the same run. Prints pings/s and the ratio of the two.

#include "model/BathyPoints.h"
#include "model/SonarSetup.h"
#include "model/SonarSetupData.h"
#include "nodes/BathyHeaderFields.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/BeamPatternCorrectionNode.h"
#include "nodes/DestackingNode.h"
#include "nodes/EquiangularToEquidistantResampling.h"
#include "nodes/SmilingBottomCorrectorNode.h"
#include "services/FeatureConstants.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/CounterReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

namespace {

// Compares the work of the bathymetry node chain with the cost of merely copying its input record.
// Both benchmarks copy the same prepared ping in each iteration and end in the same kind of sink,
// so what differs is the nodes in between. The chain is wired once and receives a sonar setup
// before the first ping. The rates reach the global map through the reporter, and main prints
// their ratio when both are there.
std::map<std::string, double> g_pingsPerSecond;

// Puts the kind into the flags from bit 9 upwards: kind 0 leaves them 0, and kinds 1, 2 and 3 give
// 512, 1024 and 1536. The value initialisation zeroes the remaining fields.
BathyPoint Point(uint32_t sample, float angle, int kind) {
    BathyPoint p{};
    p.sample = sample;
    p.angle = angle;
    p.intensity = 100.0f;
    p.point_flags = uint16_t(kind << 9);
    p.quality = 3;
    return p;
}

// Models a flat bottom: the sample number grows with 1 / cos(angle), from about 2000 straight down
// to about 3702 at the edges. The header's direction of 0 and opening of 2 describe the same fan
// as the angles from -1 to 1.
BathyPoints MakePing() {
    BathyPoints b;
    b.header.sound_velocity = 1500.0f;
    b.header.sample_rate = 20000.0f;
    b.header.tx_steering_angle = 0.05f;
    bathy_header::SetTypeCode(b.header, 6);  // equiangular spacing
    bathy_header::SetSwathDirection(b.header, 0.0f);
    bathy_header::SetSwathOpening(b.header, 2.0f);
    // The fixed seed makes both benchmarks work on an identical ping.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
    for (int i = 0; i < 1024; ++i) {
        const float a = -1.0f + 2.0f * float(1023 - i) / 1023.0f;  // descending: the sort has work
        b.points[0].push_back(Point(uint32_t(std::lround(2000.0 / std::cos(a) + jitter(rng))), a, 0));
    }
    for (int i = 0; i < 256; ++i) {
        const float a = -1.0f + 2.0f * float(i) / 255.0f;
        // The multidetect points lie above the bottom, at 1900 instead of 2000, and cycle through
        // kinds 1, 2, 3 by index. The small angle offset keeps the first one off the main
        // detection at -1.
        b.AddPoint(Point(uint32_t(std::lround(1900.0 / std::cos(a))), a + 0.001f, 1 + i % 3));
    }
    return b;
}

// Shows the packet to the optimiser, so the work that led to it cannot be removed as unused.
class Drain : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override { benchmark::DoNotOptimize(packet.get()); }
};

void BM_CopyBaseline(benchmark::State& state) {
    const BathyPoints ping = MakePing();
    Drain drain;
    // The trunk benchmark makes this same copy for each ping, so its time contains the baseline: a
    // ratio of 5 means four copy times spent beyond the copy.
    for (auto _ : state) drain.ProcessPacket(std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>(ping)));
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrunkBathymetry(benchmark::State& state) {
    const BathyPoints ping = MakePing();
    DestackerSettings destacker;
    // Set before the node is constructed from these settings below.
    destacker.enabled = true;
    SmilingBottomCorrectorNode smile;
    BeamGeometryNode geometry;
    DestackingNode destack(destacker);
    BeamPatternCorrectionNode pattern(5.0);
    Iss2MainNode iss2main;
    const feature_constants::ResamplingTuning tuning;
    EquiangularToEquidistantResamplingNode resample(1024, tuning);
    BathyQualityFilterNode quality;
    MultidetectPointsMappingNode mapping;
    Drain drain;
    IProcessPacketNode* chain[] = {&smile, &geometry, &destack, &pattern, &iss2main, &resample, &quality, &mapping, &drain};
    // Links each element to the one after it, so the array's order is the order of processing. The
    // bound stops at the last but one: nine entries make eight links, and the sink gets no output.
    for (size_t i = 0; i + 1 < sizeof chain / sizeof chain[0]; ++i) chain[i]->AddOutput(chain[i + 1]);
    auto setup = std::make_shared<SonarSetup>();
    setup->SetGuiGateMode(1);
    setup->SetStartDepth(5.0);
    // The setup enters at the head of the chain before the timed loop, so its handling is not
    // measured and it precedes the first ping.
    smile.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0)));
    // Each pass gets its own copy, so ping stays as MakePing built it and the descending angles
    // are there to be sorted again.
    for (auto _ : state) smile.ProcessPacket(std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>(ping)));
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_TrunkBathymetry)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("pings/s", g_pingsPerSecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The suffix is part of the registered name and goes with the minimum time of 1.0 above; under
    // another time the lookup finds 0 and nothing is printed.
    const double trunk = g_pingsPerSecond["BM_TrunkBathymetry/min_time:1.000"];
    const double copy = g_pingsPerSecond["BM_CopyBaseline/min_time:1.000"];
    if (trunk > 0 && copy > 0)
        std::printf("trunk bathymetry nodes %.0f pings/s, plain record copy %.0f pings/s: the trunk takes %.1fx the copy time\n",
                    trunk, copy, copy / trunk);
    return 0;
}
