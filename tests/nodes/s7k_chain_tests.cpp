// The 7k chain's float stages (convert, gain, TVG, saturation check, convert back) with the
// water column deferred to one pass, against the same nodes fed the plainly converted floats:
// every output byte, header, float and saturation state the same, ping after ping.

#include "NodeTestSupport.h"

#include "Engine/StateManager.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/S7KStatusNode.h"
#include "nodes/TVGNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// The chain as the live 7k branch connects it, or without the saturation check as the export
// graph does; a sink beside the conversion back reads the float record after it has run.
struct FloatChain {
    FloatChain(std::unique_ptr<ConvertTo32f> first, bool withStatus) : to(std::move(first)) {
        to->AddOutput(&gain);
        gain.AddOutput(&tvg);
        ProcessPacketNodeBase& last = withStatus ? static_cast<ProcessPacketNodeBase&>(status) : tvg;
        if (withStatus) tvg.AddOutput(&status);
        last.AddOutput(&from);
        last.AddOutput(&floats);
        from.AddOutput(&out);
        status.SetStateManager(&manager);
    }
    std::unique_ptr<ConvertTo32f> to;
    S7KGain gain;
    TVGNode tvg;
    S7KStatusNode status;
    ConvertFrom32f from;
    Sink floats, out;
    StateManager manager;
};

struct Ping {
    int format, beams, samples;
    float headerGain;
    bool gainOn;
    bool tvgOn;
    float spreading, absorption, tvgGain;
    int top;  // samples drawn from [0, top)
};

std::shared_ptr<SonarScan> MakePing(const Ping& p, int number) {
    PingHeader h = TestPing(p.beams, p.samples, p.format);
    h.ping_number = number;
    h.gain = p.headerGain;
    h.t0 = 20 + number;
    h.vga_start_sample = 30;
    h.vga_start_gain = 2.0f;
    h.vga_end_sample = 30 + p.samples / 2;
    h.vga_end_gain = 24.0f;
    std::mt19937 rng(uint32_t(number) * 7919u + 11u);
    std::uniform_int_distribution<int> d(0, p.top - 1);
    std::vector<int> values(size_t(p.beams) * size_t(p.samples));
    for (int& v : values) v = d(rng);
    auto scan = MakeScan(h, values);
    for (int b = 0; b < p.beams; ++b) scan->beam_angles[size_t(b)] = -1.0f + 0.01f * float(b);
    return scan;
}

std::vector<float> FloatsOf(const std::shared_ptr<ZELKPacket>& p) {
    return std::static_pointer_cast<SonarScan32fPacket>(p)->GetData()->GetSamples();
}

const SonarScan& ScanOf(const std::shared_ptr<ZELKPacket>& p) {
    return *std::static_pointer_cast<SonarScanPacket>(p)->GetData();
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(S7kChain, DeferredWaterColumnGivesTodaysRecordsBitForBit) {
    // 16-bit pings of the head's width and an odd one (a tail shorter than a vector), 8-bit pings;
    // header gains that divide, skip the division (0), go negative (clamped to 0) and overflow to
    // infinity (saturated); TVG on, off and on with all coefficients 0; the TVG changing mid-way.
    const Ping pings[] = {
        {2, 512, 300, 2.0f, true, true, 20.0f, 60.0f, 3.0f, 65536},
        {2, 512, 300, 2.0f, true, true, 20.0f, 60.0f, 3.0f, 20000},
        {2, 37, 45, 1.5f, false, true, 30.0f, 10.0f, -6.0f, 65536},
        {2, 37, 45, 0.0f, true, true, 30.0f, 10.0f, -6.0f, 65536},
        {2, 64, 80, -1.5f, true, true, 20.0f, 60.0f, 3.0f, 65536},
        {2, 64, 80, 1e-30f, true, false, 20.0f, 60.0f, 3.0f, 65536},
        {2, 64, 80, 3.0f, true, true, 0.0f, 0.0f, 0.0f, 65536},
        {0, 48, 70, 0.5f, true, true, 20.0f, 60.0f, 3.0f, 256},
        {0, 33, 21, 2.0f, false, false, 20.0f, 60.0f, 3.0f, 256},
        {2, 512, 300, 0.25f, true, true, 40.0f, 5.0f, 12.0f, 4000},
        {2, 512, 300, 8.0f, true, true, 40.0f, 5.0f, 12.0f, 4000},
    };
    for (const bool withStatus : {true, false}) {
        SCOPED_TRACE(withStatus ? "with the saturation check" : "without the saturation check");
        FloatChain deferred(std::make_unique<S7kConvertTo32f>(), withStatus);
        FloatChain reference(std::make_unique<ConvertTo32f>(), withStatus);
        int number = 0;
        bool sawSaturated = !withStatus;
        for (const Ping& p : pings) {
            SCOPED_TRACE("ping " + std::to_string(number));
            for (FloatChain* c : {&deferred, &reference}) {
                c->gain.SetEnabled(p.gainOn);
                c->tvg.SetTVGParameters(p.tvgOn, p.spreading, p.absorption, p.tvgGain);
                c->floats.Clear();
                c->out.Clear();
                c->to->ProcessPacket(ScanPacket(MakePing(p, number)));
            }
            ++number;
            ASSERT_EQ(deferred.out.Packets().size(), 1u);
            ASSERT_EQ(reference.out.Packets().size(), 1u);
            const SonarScan& got = ScanOf(deferred.out.Packets()[0]);
            const SonarScan& want = ScanOf(reference.out.Packets()[0]);
            EXPECT_EQ(got.samples, want.samples);
            EXPECT_EQ(std::memcmp(&got.header, &want.header, sizeof(got.header)), 0);
            EXPECT_EQ(got.beam_angles, want.beam_angles);
            EXPECT_EQ(deferred.manager.GetS7kSettings().values[7], reference.manager.GetS7kSettings().values[7]);
            sawSaturated |= deferred.manager.GetS7kSettings().values[7] == 2;
            ASSERT_EQ(deferred.floats.Packets().size(), 1u);
            EXPECT_TRUE(SameBits(FloatsOf(deferred.floats.Packets()[0]), FloatsOf(reference.floats.Packets()[0])));
        }
        // The session saturates and recovers: both states were seen.
        EXPECT_TRUE(sawSaturated);
        if (withStatus) {
            EXPECT_EQ(deferred.manager.GetS7kSettings().values[7], 1);
        }
    }
}

TEST(S7kChain, DeferredRecordRefusesASourceChangedUnderIt) {
    S7kConvertTo32f to;
    Sink sink;
    to.AddOutput(&sink);
    auto scan = MakeScan(TestPing(2, 2), {1, 2, 3, 4});
    to.ProcessPacket(ScanPacket(scan));
    ASSERT_EQ(sink.Packets().size(), 1u);
    SonarScan32f& record = *std::static_pointer_cast<SonarScan32fPacket>(sink.Packets()[0])->GetData();
    ASSERT_TRUE(record.IsDeferred());
    EXPECT_EQ(record.SampleCount(), 4u);
    scan->samples.clear();
    EXPECT_THROW(record.GetSamples(), std::logic_error);

    // A source too short for its header never becomes a record.
    auto shortScan = MakeScan(TestPing(2, 2), {1, 2, 3, 4});
    shortScan->samples.resize(6);
    sink.Clear();
    to.ProcessPacket(ScanPacket(shortScan));
    EXPECT_TRUE(sink.Packets().empty());
}
