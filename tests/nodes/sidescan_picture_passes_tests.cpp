// The passes behind the sidescan node (TVG, clamping, brightness and contrast, conversion to 16
// bit) over pictures whose passes wait and are applied together, against the same nodes over plain
// pictures, each pass applied over the whole picture in turn: the same bits, in the 16-bit
// pictures handed on and in the floats left in the picture.
#include "NodeTestSupport.h"

#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/PictureStages.h"
#include "nodes/SideScanNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThresholdNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct Passes {
    bool tvg = true;
    float brightness = 1.2f, contrast = 1.1f;
    bool clamp = true;
};

// TVG, clamping, brightness and contrast and the conversion in a row, as on the sidescan thread.
struct Chain {
    TVGNode tvg;
    ThresholdNode threshold;
    BrightnessContrastNode brightness;
    ConvertFrom32f fromFloat;
    Sink sink;

    explicit Chain(const Passes& p) : threshold(p.clamp ? 1.0f : 2.0f, 0.0f, p.clamp ? 65535.0f : 1.0f, 65535.0f) {
        tvg.SetTVGParameters(p.tvg, 20.0f, 10.0f, 0.0f);
        brightness.SetBrightnessContrast(p.brightness, p.contrast);
        tvg.AddOutput(&threshold);
        threshold.AddOutput(&brightness);
        brightness.AddOutput(&fromFloat);
        fromFloat.AddOutput(&sink);
    }
    std::vector<unsigned short> Last16() {
        const auto packets = sink.Packets();
        if (packets.empty()) return {};
        return *std::static_pointer_cast<MassSideScan16uPacket>(packets.back())->image;
    }
};

template <typename Packet>
std::shared_ptr<Packet> Picture(int w, int h, const std::vector<float>& values) {
    auto p = std::make_shared<Packet>();
    p->width = w;
    p->height = h;
    p->min_range = 2.0;
    p->max_range = 60.0;
    p->image = std::make_shared<std::vector<float>>(values);
    return p;
}

// Samples across the 16-bit range and beyond, ties of the rounding, and values no pass expects.
std::vector<float> Samples(size_t n) {
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -1.0f, -0.0f, 0.5f, 1.5f, 2.5f, 65534.5f,
                              65535.5f, 70000.0f, 1e-30f};
    std::vector<float> v(n);
    uint32_t seed = 7;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = i % 13 < 12 && seed % 5 == 0 ? specials[i % 12] : float(seed >> 16) * 0.37f;
    }
    return v;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(SideScanPicturePasses, WaitingPassesGiveThePassesInTurn) {
    struct Case {
        int w, h;
        size_t extra;  // samples of the buffer past width × height (a merger's buffer that grew)
        Passes passes;
    };
    const Case cases[] = {
        {1600, 8, 0, {}},
        {7, 5, 3, {}},                       // lines and blocks that are no multiple of eight samples
        {5000, 3, 11, {}},                   // lines longer than a block
        {64, 70, 0, {false, 1.2f, 1.1f, true}},  // TVG off
        {64, 70, 0, {true, 1.0f, 1.0f, true}},   // brightness and contrast neutral
        {64, 70, 5, {true, 0.8f, 1.3f, false}},  // clamping off (lower threshold above the upper)
        {64, 70, 0, {false, 1.0f, 1.0f, false}}, // nothing but the conversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " + " << c.extra);
        const std::vector<float> values = Samples(size_t(c.w) * size_t(c.h) + c.extra);
        Chain plain(c.passes), staged(c.passes);
        auto reference = Picture<MassSideScan32fPacket>(c.w, c.h, values);
        auto waiting = Picture<StagedSideScan32fPacket>(c.w, c.h, values);
        plain.tvg.ProcessPacket(reference);
        staged.tvg.ProcessPacket(waiting);
        ASSERT_EQ(plain.sink.Packets().size(), 1u);
        ASSERT_EQ(staged.sink.Packets().size(), 1u);
        EXPECT_EQ(staged.Last16(), plain.Last16());
        EXPECT_TRUE(SameBits(*waiting->image, *reference->image));
        EXPECT_FALSE(waiting->HasStages());
    }
}

// A node with an output that does not read waiting passes applies them before handing on: that
// output sees the samples the passes in turn give, whether it comes before or after the rest.
TEST(SideScanPicturePasses, OutputsThatDoNotReadThemSeeAppliedSamples) {
    const std::vector<float> values = Samples(size_t(40) * 30);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "before the chain" : "after the chain");
        std::vector<float> seenPlain, seenStaged;
        Chain plain(Passes{}), staged(Passes{});
        Sink plainTap, stagedTap;
        plainTap.onPacket = [&](const std::shared_ptr<ZELKPacket>& p) {
            seenPlain = *std::static_pointer_cast<MassSideScan32fPacket>(p)->image;
        };
        stagedTap.onPacket = [&](const std::shared_ptr<ZELKPacket>& p) {
            seenStaged = *std::static_pointer_cast<MassSideScan32fPacket>(p)->image;
        };
        if (first) {
            plain.threshold.AddOutputFirst(&plainTap);
            staged.threshold.AddOutputFirst(&stagedTap);
        } else {
            plain.threshold.AddOutput(&plainTap);
            staged.threshold.AddOutput(&stagedTap);
        }
        plain.tvg.ProcessPacket(Picture<MassSideScan32fPacket>(40, 30, values));
        staged.tvg.ProcessPacket(Picture<StagedSideScan32fPacket>(40, 30, values));
        ASSERT_FALSE(seenPlain.empty());
        EXPECT_TRUE(SameBits(seenStaged, seenPlain));
        EXPECT_EQ(staged.Last16(), plain.Last16());
    }
}

// Passes in another order than TVG, clamping, brightness: applied as they came.
TEST(SideScanPicturePasses, PassesInAnotherOrderAreAppliedAsTheyCame) {
    const std::vector<float> values = Samples(size_t(1601) * 9 + 4);
    std::vector<unsigned short> results[2];
    std::vector<float> floats[2];
    for (int staged = 0; staged < 2; ++staged) {
        BrightnessContrastNode brightness;
        ThresholdNode threshold;
        ConvertFrom32f fromFloat;
        Sink sink;
        brightness.SetBrightnessContrast(0.9f, 1.4f);
        brightness.AddOutput(&threshold);
        threshold.AddOutput(&fromFloat);
        fromFloat.AddOutput(&sink);
        std::shared_ptr<MassSideScan32fPacket> picture =
            staged ? std::shared_ptr<MassSideScan32fPacket>(Picture<StagedSideScan32fPacket>(1601, 9, values))
                   : Picture<MassSideScan32fPacket>(1601, 9, values);
        brightness.ProcessPacket(picture);
        ASSERT_EQ(sink.Packets().size(), 1u);
        results[staged] = *std::static_pointer_cast<MassSideScan16uPacket>(sink.Packets().back())->image;
        floats[staged] = *picture->image;
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_TRUE(SameBits(floats[1], floats[0]));
}

// The pictures of a session from the sidescan node itself, through the passes, against a plain copy
// of each picture through the same passes.
TEST(SideScanPicturePasses, SessionPicturesMatchThePassesInTurn) {
    int64_t now = int64_t(1.7e9 * 1e7);
    SideScanNode node([&] { return now; });
    node.SetSideScanLength(4.0);
    Chain staged(Passes{}), plain(Passes{});
    // A plain copy of each picture first, before the staged chain changes the shared image.
    class PlainCopy : public ProcessPacketNodeBase {
    protected:
        void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& p) override {
            auto copy = std::make_shared<MassSideScan32fPacket>(*p);
            copy->image = std::make_shared<std::vector<float>>(*p->image);
            SendToOutputs(copy);
        }
    } copier;
    copier.AddOutput(&plain.tvg);
    node.AddOutput(&copier);
    node.AddOutput(&staged.tvg);

    SideScanHeader header;
    std::memset(&header, 0, sizeof(header));
    header.ping = TestPing(2, 3000, 5);
    header.ping.sound_velocity = 1500.0f;
    header.ping.sample_rate = 78125.0f;
    header.ping.test_point = 11;
    header.ping.ping_rate = 30.0f;
    uint32_t seed = 3;
    size_t compared = 0;
    for (int ping = 0; ping < 200; ++ping) {
        now += 10000000 / 30;
        auto scan = std::make_shared<SideScan>();
        scan->header = header;
        scan->header.receive_time = double(now) / 1e7;
        std::vector<float> samples(6000);
        for (float& v : samples) {
            seed = seed * 1664525u + 1013904223u;
            v = float(seed >> 17);
        }
        node.ProcessPacket(std::make_shared<SideScan32fPacket>(std::make_shared<SideScan32f>(scan, std::move(samples))));
        const auto a = plain.sink.Packets(), b = staged.sink.Packets();
        ASSERT_EQ(a.size(), b.size());
        if (a.size() > compared) {
            ASSERT_EQ(staged.Last16(), plain.Last16()) << "picture " << a.size();
            compared = a.size();
        }
    }
    EXPECT_GT(compared, 20u);
}
