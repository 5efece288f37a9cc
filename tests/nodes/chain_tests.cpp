// The packet builder's copies confuse GCC's bounds analysis once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#include "Engine/PacketBuilder.h"
#pragma GCC diagnostic pop
#include "NodeTestSupport.h"
#include "support/FloatDisplayChain.h"
#include "support/LogCapture.h"

#include "Engine/SonarPacketDecoder.h"
#include "model/SonarSetup.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThresholdNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Attaches a sink for one call and returns the last packet the node sent, or null when it sent
// none, which is how these tests recognise a dropped record. The sink is a local variable and the
// node outlives it, so it is removed before the function returns. A node that sends several
// packets per input needs a Sink of its own, because the earlier packets are not returned here.
template <typename Node>
std::shared_ptr<ZELKPacket> RunOne(Node& node, const std::shared_ptr<ZELKPacket>& in) {
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(in);
    node.RemoveOutput(&sink);
    const auto packets = sink.Packets();
    return packets.empty() ? nullptr : packets.back();
}

// Returns a copy, so the values survive when a node refills the same packet on its next run. The
// cast is unchecked: p must not be null and must be a SonarScan32fPacket.
std::vector<float> FloatsOf(const std::shared_ptr<ZELKPacket>& p) {
    return std::static_pointer_cast<SonarScan32fPacket>(p)->GetData()->GetSamples();
}

// The result refers into the packet and is valid only while someone holds that packet. A temporary
// from RunOne lives to the end of the full expression, long enough for ScanValues(ScanOf(...)).
// The cast is unchecked here too.
const SonarScan& ScanOf(const std::shared_ptr<ZELKPacket>& p) {
    return *std::static_pointer_cast<SonarScanPacket>(p)->GetData();
}

// The tolerance is relative above 1 and absolute below: an expected 500 may be off by 0.5, an
// expected 0 by 0.001. Sizes are compared first, so the loop cannot read past the shorter vector.
void ExpectNear(const std::vector<float>& actual, const std::vector<double>& expected, double tol = 1e-3) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tol * std::max(1.0, std::fabs(expected[i]))) << "at " << i;
}

// values must hold w × h numbers, line after line. max_range is not set here; tests whose result
// depends on range set it on the returned packet.
std::shared_ptr<MassSideScan32fPacket> Picture(int w, int h, const std::vector<float>& values) {
    auto p = std::make_shared<MassSideScan32fPacket>();
    p->width = w;
    p->height = h;
    p->image = std::make_shared<std::vector<float>>(values);
    return p;
}

}  // namespace

// Float conversion ----------------------------------------------------------------------------

TEST(ConvertTo32f, RoundTripAndRounding) {
    ConvertTo32f to;
    ConvertFrom32f from;
    // 8-bit input with both ends of its range. Whole numbers up to 65535 are exact in a float, so
    // the comparison below needs no tolerance.
    auto eight = MakeScan(TestPing(2, 2, 0), {0, 7, 200, 255});
    auto floats = RunOne(to, ScanPacket(eight));
    ASSERT_TRUE(floats);
    EXPECT_EQ(floats->GetType(), SonarScan32fType);
    EXPECT_EQ(FloatsOf(floats), (std::vector<float>{0, 7, 200, 255}));
    EXPECT_EQ(std::static_pointer_cast<SonarScan32fPacket>(floats)->GetData()->GetScan(), eight) << "no copy of the source";

    // Back: nearest, halves to even, saturating to the source's width.
    struct Case {
        int format;
        std::vector<float> in;
        std::vector<int> out;
    };
    // 2.5 goes to 2 and 3.5 to 4, where rounding halves up would give 3 and 4. NaN becomes 0, and
    // 70000 stops at 65535 instead of wrapping to 4464.
    const Case cases[] = {
        {0, {300.4f, -3.0f, 2.5f, 3.5f}, {255, 0, 2, 4}},
        {2, {70000.0f, 1000.5f, 1001.5f, std::nanf("")}, {65535, 1000, 1002, 0}},
    };
    for (const Case& c : cases) {
        // The source holds zeros, so any other value in the result must have come from the floats.
        auto scan = MakeScan(TestPing(2, 2, c.format), {0, 0, 0, 0});
        scan->beam_angles = {0.1f, 0.2f};
        // The angles and the beam range are not part of the float samples. They reach the result
        // only if the node carries them over from the source scan.
        scan->SetBeamRange({1, 1});
        // The float record takes over the vector it is given, so each case hands in a copy and
        // stays readable for the comparison.
        auto p = std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>(scan, std::vector<float>(c.in)));
        auto out = RunOne(from, p);
        ASSERT_TRUE(out);
        EXPECT_EQ(ScanValues(ScanOf(out)), c.out);
        EXPECT_EQ(ScanOf(out).beam_angles, (std::vector<float>{0.1f, 0.2f}));
        EXPECT_EQ(ScanOf(out).GetBeamRange(), SonarScan::Range(1, 1));
        EXPECT_TRUE(scan->samples.empty()) << "the source's buffer moved on";
    }
}

// One sidescan line stored as 16-bit magnitudes (code 2) and as (I, Q) pairs (code 35) reaches
// the float chain as the same line.
TEST(ConvertTo32f, ComplexSidescanGivesTheMagnitudeLine) {
    const std::vector<std::pair<int16_t, int16_t>> iq = {{3, 4}, {-6, 8}, {0, 0}, {-32768, -32768}, {1, 1}, {300, -400}};
    // Magnitudes are cut, not rounded: (-32768, -32768) has length 46340.95 and gives 46340, and
    // (1, 1) has 1.41 and gives 1. The first pair also shows that the squares are summed without
    // overflowing.
    const std::vector<float> magnitudes = {5, 10, 0, 46340, 1, 500};
    // Wraps the bytes as 2 beams × 3 samples, so the same six samples need 12 bytes in format 2
    // and 24 in format 35.
    const auto line = [](int format, const std::vector<uint8_t>& bytes) {
        auto scan = std::make_shared<SideScan>();
        scan->header.ping = TestPing(2, 3, format);
        scan->samples = bytes;
        return std::make_shared<SideScanPacket>(scan);
    };
    std::vector<uint8_t> plain, complex;
    for (size_t i = 0; i < iq.size(); ++i) {
        const uint16_t m = uint16_t(magnitudes[i]);
        plain.insert(plain.end(), {uint8_t(m & 0xff), uint8_t(m >> 8)});
        for (int16_t v : {iq[i].first, iq[i].second}) complex.insert(complex.end(), {uint8_t(uint16_t(v) & 0xff), uint8_t(uint16_t(v) >> 8)});
    }
    ConvertTo32f to;
    std::vector<std::vector<float>> got;
    for (const auto& p : {line(2, plain), line(35, complex)}) {
        auto out = RunOne(to, p);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->GetType(), SideScan32fType);
        // Copied out at once, since the second line goes through the same converter.
        got.push_back(std::static_pointer_cast<SideScan32fPacket>(out)->GetData()->GetSamples());
    }
    EXPECT_EQ(got[0], magnitudes);
    EXPECT_EQ(got[1], got[0]);
    // Back from floats, the complex line is the 16-bit line of its magnitudes.
    ConvertFrom32f from;
    auto back = RunOne(from, RunOne(to, line(35, complex)));
    ASSERT_TRUE(back);
    const SideScan& side = *std::static_pointer_cast<SideScanPacket>(back)->GetData();
    // The phase is gone once the samples are magnitudes, so the way back cannot restore pairs. The
    // header has to change to format 2 as well, or a reader would take the 12 bytes for three I/Q
    // pairs.
    EXPECT_EQ(side.header.ping.sample_format, 2);
    EXPECT_EQ(side.samples, plain);
    // Half the bytes of a complex line are missing: refused, not read as 16-bit values.
    complex.resize(complex.size() / 2);
    EXPECT_FALSE(RunOne(to, line(35, complex)));
}

TEST(ConvertTo32f, ReusesItsPacketAndHandlesEmptyScans) {
    ConvertTo32f to;
    auto first = RunOne(to, ScanPacket(MakeScan(TestPing(1, 2), {1, 2})));
    auto second = RunOne(to, ScanPacket(MakeScan(TestPing(0, 5), {})));
    ASSERT_TRUE(first && second);
    // Both results are the same packet, so first shows the second scan by now. Whoever needs a
    // result beyond the next run has to copy it or be done with it before.
    EXPECT_EQ(first.get(), second.get());
    // Zero beams are a valid, empty scan: it is passed on, and nothing of the two samples before
    // it may remain.
    EXPECT_TRUE(FloatsOf(second).empty());
}

TEST(ConvertTo32f, MalformedRecordsAreLoggedAndDropped) {
    LogCapture toLog("ConvertTo32f"), fromLog("ConvertFrom32f");
    ConvertTo32f to;
    auto shortScan = MakeScan(TestPing(4, 4), {1, 2, 3});  // 16 samples announced, 3 present
    EXPECT_FALSE(RunOne(to, ScanPacket(shortScan)));
    EXPECT_TRUE(toLog.Has("ConvertTo32f::_ProcessScan: Exception :: "));
    // A packet without a record is dropped instead of being dereferenced.
    EXPECT_FALSE(RunOne(to, std::make_shared<SonarScanPacket>(nullptr)));
    // A count of -1 must be refused before it becomes a size, where it would turn into a huge
    // unsigned number.
    auto negative = MakeScan(TestPing(-1, 4), {});
    EXPECT_FALSE(RunOne(to, ScanPacket(negative)));

    // A float record without its source (what copying one yields) cannot go back.
    ConvertFrom32f from;
    // The integer record is rebuilt from the header, angles and width of the source scan. A
    // default-made float record has no source to take them from.
    EXPECT_FALSE(RunOne(from, std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>())));
    EXPECT_TRUE(fromLog.Has("ConvertFrom32f::_ProcessScan32f: Exception :: "));
    // And the node still works afterwards.
    EXPECT_TRUE(RunOne(to, ScanPacket(MakeScan(TestPing(1, 1), {9}))));
}

// Snippets back from floats, pings of different sizes in turn into the node's one buffer: each
// holds its own converted samples (a source buffer longer than its floats keeps its tail), and
// the source keeps its samples.
TEST(ConvertFrom32f, SnippetsOfChangingSizesComeBackWhole) {
    ConvertFrom32f from;
    // source is what the snippet holds before, expected what the output must hold. 258 is 0x0102
    // and appears as the bytes 2, 1. The third case has two floats for six bytes, so 0xaa and 0xbb
    // are the tail that stays. The last case grows again after shorter pings, and its -1 becomes
    // 0.
    const struct {
        std::vector<uint8_t> source;
        std::vector<float> floats;
        std::vector<uint8_t> expected;
    } cases[] = {
        {{1, 0, 2, 0, 3, 0, 4, 0}, {5.0f, 6.4f, 7.6f, 70000.0f}, {5, 0, 6, 0, 8, 0, 0xff, 0xff}},
        {{9, 0, 9, 0}, {1.0f, 258.0f}, {1, 0, 2, 1}},
        {{1, 0, 2, 0, 0xaa, 0xbb}, {3.0f, 4.0f}, {3, 0, 4, 0, 0xaa, 0xbb}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0.0f, -1.0f, 2.0f, 3.0f}, {0, 0, 0, 0, 2, 0, 3, 0}},
    };
    // The buffers go 8, 4, 6 and 8 bytes long, so leftovers of a longer ping or a buffer that
    // stayed too small would both show.
    for (const auto& c : cases) {
        auto snippet = std::make_shared<SnippetScan>();
        snippet->header.ping = TestPing(2, int(c.floats.size() / 2), 2);
        snippet->samples = c.source;
        snippet->window_start = {0, 5};
        snippet->bottom_sample = {1, 6};
        auto out = RunOne(from, std::make_shared<SnippetScan32fPacket>(
                                    std::make_shared<SnippetScan32f>(snippet, std::vector<float>(c.floats))));
        ASSERT_TRUE(out);
        EXPECT_EQ(std::static_pointer_cast<SnippetScanPacket>(out)->GetData()->samples, c.expected);
        // Unlike the scan conversion above, which takes the buffer out of its source, snippets
        // leave the source as it was.
        EXPECT_EQ(snippet->samples, c.source);
    }
}

TEST(ConvertFrom32f, PictureBufferGrowsAndIsShared) {
    ConvertFrom32f from;
    // A picture of six values first, then one of two, both through the same node.
    auto big = RunOne(from, Picture(3, 2, {1, 2, 3, 4, 5, 70000}));
    auto small = RunOne(from, Picture(2, 1, {7.5f, 8.5f}));
    ASSERT_TRUE(big && small);
    auto b = std::static_pointer_cast<MassSideScan16uPacket>(big);
    auto s = std::static_pointer_cast<MassSideScan16uPacket>(small);
    EXPECT_EQ(s->GetType(), MassSideScan16uType);
    // The buffer is shared between the pictures, so sending the second one also rewrites the start
    // of the first. Its first six values stay valid only until the next picture.
    EXPECT_EQ(b->image, s->image);
    EXPECT_EQ(s->width, 2);
    // Two values were overwritten, 7.5 and 8.5 both going to the even 8. The other four are left
    // from the first picture, so a reader must go by width × height and not by the size of the
    // vector.
    EXPECT_EQ(*s->image, (std::vector<unsigned short>{8, 8, 3, 4, 5, 65535}));
}

TEST(S7kConvertTo32f, SnippetLeavesAsFloatThenBackscatter) {
    S7kConvertTo32f to;
    auto snippet = std::make_shared<SnippetScan>();
    snippet->header.ping = TestPing(2, 1, 0);
    snippet->samples = {3, 4};
    snippet->window_start = {0, 5};
    // One input gives two packets here, and their order matters, so a sink that stays attached is
    // used in place of RunOne.
    Sink sink;
    to.AddOutput(&sink);
    to.ProcessPacket(std::make_shared<SnippetScanPacket>(snippet));
    ASSERT_EQ(sink.Types(), (std::vector<int>{SnippetScan32fType, SnippetScanBSType}));
    auto bs = std::static_pointer_cast<SnippetScanBSPacket>(sink.Packets()[1])->GetData();
    EXPECT_NE(bs->GetScan(), snippet) << "a deep copy";
    EXPECT_EQ(bs->GetScan()->window_start, snippet->window_start);
    EXPECT_EQ(bs->samples, (std::vector<float>{3, 4}));

    // The next ping's copy never lands in a copy still held downstream, and a released one takes
    // the whole next ping, fewer samples included.
    const std::shared_ptr<SnippetScan> held = bs->GetScan();
    // Starts as a copy of the first snippet and then gets a different size, other samples and
    // other window starts, so a member that was not copied anew would show its old value.
    auto second = std::make_shared<SnippetScan>(*snippet);
    second->header.ping = TestPing(2, 2, 0);
    second->samples = {7, 8, 9, 10};
    second->window_start = {1, 6};
    to.ProcessPacket(std::make_shared<SnippetScanPacket>(second));
    EXPECT_EQ(held->samples, (std::vector<uint8_t>{3, 4}));
    EXPECT_EQ(held->window_start, snippet->window_start);
    // bs is the record of the first ping, filled again by the second: its source pointer has moved
    // on, while held still shows the first scan.
    EXPECT_NE(bs->GetScan(), held);
    EXPECT_EQ(bs->GetScan()->samples, second->samples);
    EXPECT_EQ(bs->samples, (std::vector<float>{7, 8, 9, 10}));
    to.ProcessPacket(std::make_shared<SnippetScanPacket>(snippet));
    // Two samples after four: the reused copy must shrink, or the 9 and 10 of the ping before
    // would remain at its end.
    EXPECT_EQ(bs->GetScan()->samples, snippet->samples);
    EXPECT_EQ(bs->GetScan()->window_start, snippet->window_start);
    EXPECT_EQ(bs->GetScan()->header.ping.sample_count, 1);
    EXPECT_EQ(bs->samples, (std::vector<float>{3, 4}));
}

// Gain compensation ---------------------------------------------------------------------------

TEST(GainCompensation, FixedGainAndRampAgainstHandTable) {
    // Samples 10..13 (first sample index 10); ramp from 0 dB at sample 11 to 20 dB at 13:
    // 0, 0, 10, 20 dB, linear 1, 1, 3.1623, 10. Fixed gain 2.
    PingHeader h = TestPing(2, 4, 2);
    h.t0 = 10;
    h.gain = 2.0f;
    h.vga_start_sample = 11;
    h.vga_start_gain = 0.0f;
    h.vga_end_sample = 13;
    h.vga_end_gain = 20.0f;
    // Equal input values, so differences in the output come from the gain alone.
    const std::vector<int> in(8, 1000);

    DisplayGain gain;
    gain.SetEnabled(true);
    auto out = RunOne(gain, ScanPacket(MakeScan(h, in)));
    ASSERT_TRUE(out);
    // Samples lie beam by beam within a row, so each factor appears twice. 1000 / 2 = 500 for
    // samples 10 and 11, 500 / 3.1623 = 158.1 for sample 12 and 500 / 10 = 50 for sample 13.
    EXPECT_EQ(ScanValues(ScanOf(out)), (std::vector<int>{500, 500, 500, 500, 158, 158, 50, 50}));
    EXPECT_EQ(ScanOf(out).header.ping.gain, 2.0f) << "enabled: header gain kept";

    // The float form, then a scan with fewer samples (the table follows the geometry).
    std::vector<float> floats(in.begin(), in.end());
    // The integer scan supplies the header, the floats supply the samples.
    auto f = std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>(MakeScan(h, in), std::move(floats)));
    ExpectNear(FloatsOf(RunOne(gain, f)), {500, 500, 500, 500, 158.114, 158.114, 50, 50});
    // Samples 10 and 11 are left, both before the ramp begins to rise. A table kept from the
    // four-sample scan would have the wrong length.
    h.sample_count = 2;
    EXPECT_EQ(ScanValues(ScanOf(RunOne(gain, ScanPacket(MakeScan(h, {1000, 1000, 1000, 1000}))))),
              (std::vector<int>{500, 500, 500, 500}));

    gain.SetEnabled(false);
    h.sample_count = 4;
    out = RunOne(gain, ScanPacket(MakeScan(h, in)));
    // Disabled means that the ramp is left out, not that nothing happens: the fixed gain of 2 is
    // still divided out.
    EXPECT_EQ(ScanValues(ScanOf(out)), std::vector<int>(8, 500));
    EXPECT_EQ(ScanOf(out).header.ping.gain, 1.0f) << "disabled: header gain becomes 1";
}

TEST(GainCompensation, LongRecordsMatchTheFloatFormRounded) {
    // 64 beams x 200 samples with a ramp, longer than the node's work blocks: each 16-bit result
    // is the float form's result clamped and rounded.
    PingHeader h = TestPing(64, 200, 2);
    // The samples run from 10 to 209, so the record has a stretch before the ramp, the ramp from
    // 40 to 170 and a stretch after it.
    h.t0 = 10;
    h.gain = 2.0f;
    h.vga_start_sample = 40;
    h.vga_start_gain = 0.0f;
    h.vga_end_sample = 170;
    h.vga_end_gain = 30.0f;
    std::vector<int> in(64 * 200);
    // 7919 is odd, so the products repeat modulo 65536 only after 65536 steps, and the 12800
    // inputs are all different and spread over the full range.
    for (size_t i = 0; i < in.size(); ++i) in[i] = int((i * 7919) % 65536);
    DisplayGain gain;
    gain.SetEnabled(true);
    const std::vector<int> integer = ScanValues(ScanOf(RunOne(gain, ScanPacket(MakeScan(h, in)))));
    // 16-bit integers are exact in a float, so both forms start from the same numbers.
    std::vector<float> floats(in.begin(), in.end());
    const std::vector<float> reference = FloatsOf(
        RunOne(gain, std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>(MakeScan(h, in), std::move(floats)))));
    ASSERT_EQ(integer.size(), reference.size());
    // No tolerance: nearbyint rounds halves to even in the default mode, and the integer path has
    // to agree on every sample, at the block borders too.
    for (size_t i = 0; i < integer.size(); ++i)
        ASSERT_EQ(integer[i], int(std::nearbyint(std::clamp(reference[i], 0.0f, 65535.0f)))) << "sample " << i;
}

namespace {
// The gain curve as it was first written: each record's curve worked out from its own samples.
std::vector<float> GainCurveFromItsOwnSamples(const PingHeader& h) {
    // Taken as 64-bit numbers, so the differences of sample indexes below cannot overflow.
    const int64_t L = h.sample_count, s0 = h.t0, t1 = h.vga_start_sample, t2 = h.vga_end_sample;
    const float g1 = h.vga_start_gain, g2 = h.vga_end_gain;
    std::vector<float> curve(size_t(std::max<int64_t>(L, 0)), 0.0f);
    // n1 and n2 are the ramp points counted from the first sample and held inside the record.
    // First sample 10, 200 samples and a ramp from 40 to 170 give n1 = 30 and n2 = 160: indexes 0
    // to 29 have g1, 30 to 159 the ramp, 160 to 199 g2.
    const int64_t n1 = std::clamp<int64_t>(t1 - s0, 0, L);
    const int64_t n2 = std::clamp<int64_t>(t2 - s0, 0, L);
    for (int64_t i = 0; i < n1; ++i) curve[size_t(i)] = g1;
    // Guards the division. With t1 equal to t2, n1 equals n2 as well, so no index is left without
    // a value.
    if (t2 != t1) {
        const float slope = (g2 - g1) / float(t2 - t1);
        for (int64_t i = n1; i < n2; ++i) curve[size_t(i)] = float(s0 + i - t1) * slope + g1;
    }
    // The order of the loops counts when the ramp runs backwards. For first sample 5, 90 samples
    // and a ramp from 60 to 20, n1 is 55 and n2 is 15: the first loop writes g1 up to index 54,
    // the middle one does nothing, and this one overwrites from 15 on. The curve steps from g1 to
    // g2 at t2.
    for (int64_t i = n2; i < L; ++i) curve[size_t(i)] = g2;
    // Decibels to an amplitude factor: 20 dB give 10, 6.02 dB give 2.
    for (float& v : curve) v = std::pow(10.0f, v / 20.0f);
    return curve;
}
}  // namespace

TEST(GainCompensation, CurvesOfRecordsInTurnAreTheirOwn) {
    // One table follows records whose first sample, length and ramp move (the curves of later
    // records come from the samples worked out for earlier ones); each curve is the one worked out
    // from the record alone.
    struct Record {
        // t1 and t2 are the ramp's start and end sample and g2 its end gain; the start gain is 1.5
        // dB throughout.
        int t0, samples, t1, t2;
        float g2;
    };
    // The list shortens the record, moves its start later and earlier, jumps to 100000 where g2
    // alone applies, and comes back. Then the ramp runs backwards, shrinks to a point at 60, and a
    // record without samples comes in between, after which the curve of the sixth record must
    // appear once more.
    const Record records[] = {
        {10, 200, 40, 170, 30.0f}, {10, 120, 40, 170, 30.0f}, {30, 150, 40, 170, 30.0f},
        {0, 300, 40, 170, 30.0f},  {100000, 50, 40, 170, 30.0f}, {5, 90, 40, 170, 30.0f},
        {5, 90, 60, 20, 12.0f},    {0, 40, 60, 20, 12.0f},       {70, 40, 60, 60, 12.0f},
        {5, 0, 40, 170, 30.0f},    {5, 90, 40, 170, 30.0f},
    };
    // One table for the whole list, since the carry-over from record to record is what is tested.
    GainCompensationTable table;
    for (const Record& r : records) {
        PingHeader h = TestPing(3, r.samples, 2);
        h.t0 = r.t0;
        h.vga_start_sample = r.t1;
        h.vga_start_gain = 1.5f;
        h.vga_end_sample = r.t2;
        h.vga_end_gain = r.g2;
        table.UpdateForScan(h);
        // Equality to the last bit: a value reused from an earlier record must be the one its own
        // calculation would give.
        EXPECT_EQ(table.GetCurve(), GainCurveFromItsOwnSamples(h))
            << "first sample " << r.t0 << ", " << r.samples << " samples, ramp " << r.t1 << " to " << r.t2;
    }
}

TEST(GainCompensation, RampOutsideTheSamplesAndZeroGain) {
    struct Case {
        int t1, t2;
        float g1, g2, fixedGain;
        int format, sample;
        int expected;
    };
    // In the first two rows the samples 10 and 11 lie wholly behind or wholly before the ramp: 20
    // dB divide 1000 by 10, 6.0206 dB divide it by 2. A fixed gain of 0.5 doubles, so 200 becomes
    // 400 and stops at 255.
    const Case cases[] = {
        {0, 5, 6.0206f, 20.0f, 1.0f, 2, 1000, 100},     // both ramp points before the samples: g2 everywhere
        {100, 200, 6.0206f, 20.0f, 1.0f, 2, 1000, 500},  // both beyond: g1 everywhere
        {0, 0, 0.0f, 0.0f, 0.5f, 0, 200, 255},           // 8-bit saturates
        {0, 0, 0.0f, 0.0f, 0.5f, 2, 40000, 65535},       // 16-bit saturates
        {11, 13, 0.0f, 20.0f, 0.0f, 2, 1234, 1234},      // zero gain: nothing divided, not even the ramp
    };
    for (const Case& c : cases) {
        PingHeader h = TestPing(1, 2, c.format);
        h.t0 = 10;
        h.gain = c.fixedGain;
        h.vga_start_sample = c.t1;
        h.vga_start_gain = c.g1;
        h.vga_end_sample = c.t2;
        h.vga_end_gain = c.g2;
        DisplayGain gain;
        gain.SetEnabled(true);
        auto out = RunOne(gain, ScanPacket(MakeScan(h, {c.sample, c.sample})));
        ASSERT_TRUE(out);
        EXPECT_EQ(ScanValues(ScanOf(out)), (std::vector<int>{c.expected, c.expected})) << c.t1 << " " << c.t2;
    }
    // Not enabled with gain 0: samples untouched, header gain still 1.
    DisplayGain off;
    PingHeader h = TestPing(1, 1);
    // A gain of 0 cannot be divided out. The sample passes as it is, and the header still gets the
    // 1 that marks a record without remaining gain.
    h.gain = 0.0f;
    auto out = RunOne(off, ScanPacket(MakeScan(h, {77})));
    EXPECT_EQ(ScanValues(ScanOf(out)), std::vector<int>{77});
    EXPECT_EQ(ScanOf(out).header.ping.gain, 1.0f);
}

TEST(GainCompensation, BathymetryAndMotionGain) {
    auto bathy = std::make_shared<BathyPoints>();
    // For bathymetry the fixed gain is in head_value: 8 / 4 = 2, and the field then becomes 1 as
    // the header gain of a scan does.
    bathy->header.head_value = 4.0f;
    BathyPoint p{};
    p.sample = 10;
    p.intensity = 8.0f;
    bathy->points[0] = {p};
    bathy->points[1] = {p};
    GainCompensation plain;
    auto out = RunOne(plain, std::make_shared<BathyPointsPacket>(bathy));
    ASSERT_TRUE(out);
    EXPECT_EQ(bathy->points[0][0].intensity, 2.0f);
    EXPECT_EQ(bathy->points[1][0].intensity, 8.0f) << "multi-detections keep their amplitudes";
    EXPECT_EQ(bathy->header.head_value, 1.0f);

    // Motion: fixed gain only, header kept, whatever the flag.
    MotionGain motion;
    // Enabled on purpose, together with an end gain of 40 dB. A ramp that was applied would divide
    // by up to 100 more, so 100 and 200 show that it was not.
    motion.SetEnabled(true);
    PingHeader h = TestPing(1, 2);
    h.gain = 4.0f;
    h.vga_end_sample = 1;
    h.vga_end_gain = 40.0f;
    auto m = RunOne(motion, ScanPacket(MakeScan(h, {400, 800})));
    EXPECT_EQ(ScanValues(ScanOf(m)), (std::vector<int>{100, 200}));
    EXPECT_EQ(ScanOf(m).header.ping.gain, 4.0f);
}

TEST(S7KGain, SnippetsAlwaysTakeTheFullCompensation) {
    // Window starts 0 and 2, two samples each; ramp 0 dB at 0 to 20 dB at 4:
    // samples 0..3 at 0, 5, 10, 15 dB.
    auto snippet = std::make_shared<SnippetScan>();
    snippet->header.ping = TestPing(2, 2, 2);
    // The ramp rises by 20 dB over 4 samples, 5 dB per sample. At sample 3 that is 15 dB, a factor
    // of 5.623, and 1000 becomes 177.8.
    snippet->header.ping.sample_rate = 4.0f;
    snippet->header.ping.vga_start_sample = 0;
    snippet->header.ping.vga_end_sample = 4;
    snippet->header.ping.vga_end_gain = 20.0f;
    // The beams start at different samples, so one row of the record needs a different factor for
    // each beam: in row 0 beam 0 is at sample 0 and beam 1 at sample 2.
    snippet->window_start = {0, 2};
    S7KGain gain;  // not enabled
    std::vector<float> floats(4, 1000.0f);
    auto packet = std::make_shared<SnippetScan32fPacket>(std::make_shared<SnippetScan32f>(snippet, std::move(floats)));
    auto out = std::static_pointer_cast<SnippetScan32fPacket>(RunOne(gain, packet));
    ASSERT_TRUE(out);
    // Element i × beams + b: beam 0 at samples 0, 1; beam 1 at samples 2, 3.
    ExpectNear(out->GetData()->samples, {1000.0, 316.228, 562.341, 177.828});
    EXPECT_EQ(snippet->header.ping.gain, 1.0f);
}

TEST(S7kSnippetCurves, EachBeamReadsItsOwnWindowRecordAfterRecord) {
    // 13 beams (more than one step of the wide loops, and a rest) through one gain node and one
    // TVG node, records in turn with the same, other and again the first windows: every beam's
    // column is what a two-beam record with that beam's window start for both beams gives a
    // fresh node (TVG curves need two beams).
    const std::vector<uint16_t> first = {0, 7, 3, 120, 64, 5, 5, 200, 1, 90, 33, 150, 2};
    const std::vector<uint16_t> other = {9, 1, 44, 0, 250, 6, 7, 8, 100, 11, 12, 13, 140};
    struct Record {
        const std::vector<uint16_t>* starts;
        int samples;
    };
    // The repeated record can use what was prepared for the one before. The change to other and
    // back must not leave anything of the wrong windows, and the last record has the same windows
    // with fewer samples.
    const Record records[] = {{&first, 37}, {&first, 37}, {&other, 37}, {&first, 37}, {&first, 21}};
    const auto snippet = [](const std::vector<uint16_t>& starts, int samples, const std::vector<float>& values) {
        auto s = std::make_shared<SnippetScan>();
        s->header.ping = TestPing(int(starts.size()), samples, 2);
        s->header.ping.sample_rate = 750.0f;  // curves longer than every window: one curve for all
        s->header.ping.gain = 2.0f;
        s->header.ping.vga_start_sample = 4;
        s->header.ping.vga_start_gain = 0.0f;
        s->header.ping.vga_end_sample = 180;
        s->header.ping.vga_end_gain = 30.0f;
        s->window_start = starts;
        return std::make_shared<SnippetScan32fPacket>(std::make_shared<SnippetScan32f>(s, std::vector<float>(values)));
    };
    const auto samplesOf = [](const std::shared_ptr<ZELKPacket>& p) {
        // A dropped packet becomes an empty vector, which then fails the size check instead of
        // being dereferenced.
        return p ? std::static_pointer_cast<SnippetScan32fPacket>(p)->GetData()->samples : std::vector<float>{};
    };
    S7KGain gain;
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 30.0f, 2.0f);
    for (size_t k = 0; k < std::size(records); ++k) {
        const std::vector<uint16_t>& starts = *records[k].starts;
        const size_t B = starts.size(), N = size_t(records[k].samples);
        std::vector<float> values(B * N);
        // The record number k enters the values, so two records with the same windows still differ
        // in their samples.
        for (size_t i = 0; i < values.size(); ++i) values[i] = float(1000 + (i * 7919 + k) % 50000);
        // Each call of snippet makes a new record, so what the gain node does to its input cannot
        // reach the TVG node.
        const std::vector<float> gained = samplesOf(RunOne(gain, snippet(starts, int(N), values)));
        const std::vector<float> weighted = samplesOf(RunOne(tvg, snippet(starts, int(N), values)));
        ASSERT_EQ(gained.size(), B * N);
        ASSERT_EQ(weighted.size(), B * N);
        // Had a node passed its input through, the comparison with the fresh nodes would succeed
        // without showing anything.
        ASSERT_NE(gained, values);
        ASSERT_NE(weighted, values);
        for (size_t b = 0; b < B; ++b) {
            std::vector<float> column(2 * N);
            // Column b of the wide record becomes both beams of the narrow one: row i holds
            // values[i × B + b] twice, so either beam of the result can be read, here the one at 2
            // × i.
            for (size_t i = 0; i < N; ++i) column[2 * i] = column[2 * i + 1] = values[i * B + b];
            // New nodes for each beam, so the reference has never seen another record.
            S7KGain freshGain;
            TVGNode freshTvg;
            freshTvg.SetTVGParameters(true, 20.0f, 30.0f, 2.0f);
            const std::vector<float> g = samplesOf(RunOne(freshGain, snippet({starts[b], starts[b]}, int(N), column)));
            const std::vector<float> t = samplesOf(RunOne(freshTvg, snippet({starts[b], starts[b]}, int(N), column)));
            ASSERT_EQ(g.size(), 2 * N);
            ASSERT_EQ(t.size(), 2 * N);
            for (size_t i = 0; i < N; ++i) {
                // Compared bit for bit. With 13 beams some columns go through the wide step and
                // some through the rest, and both have to give the same float.
                ASSERT_EQ(gained[i * B + b], g[2 * i]) << "gain, record " << k << ", beam " << b << ", sample " << i;
                ASSERT_EQ(weighted[i * B + b], t[2 * i]) << "TVG, record " << k << ", beam " << b << ", sample " << i;
            }
        }
    }
}

// Time-varied gain ----------------------------------------------------------------------------

namespace {
// 2 beams × 3 samples at 1 m per sample (c 1500, fs 750), first sample 1: ranges 1 to 4 m,
// curve points at 1, 2.5 and 4 m.
SCAN32F_PACKET TvgScan(float value = 10.0f, int t0 = 1, int testPoint = 11, float fs = 750.0f, float c = 1500.0f) {
    // The metres per sample are 1500 / (2 × 750) = 1. The range ends at first sample + count, 1 +
    // 3 = 4 m, and three points spread evenly from 1 to 4 m lie 1.5 m apart, not 1 m.
    PingHeader h = TestPing(2, 3);
    h.sample_rate = fs;
    h.sound_velocity = c;
    h.t0 = t0;
    h.test_point = testPoint;
    return std::make_shared<SonarScan32fPacket>(
        std::make_shared<SonarScan32f>(MakeScan(h, std::vector<int>(6, 0)), std::vector<float>(6, value)));
}
// Reads the gain from the integer scan behind the float record. The cast is unchecked and expects
// a SonarScan32fPacket.
float HeaderGainOf(const std::shared_ptr<ZELKPacket>& p) {
    return std::static_pointer_cast<SonarScan32fPacket>(p)->GetData()->GetScan()->header.ping.gain;
}
}  // namespace

TEST(TVGNode, CurveAgainstHandTable) {
    struct Case {
        float k, alpha, G;
        std::vector<double> factors;  // at 1, 2.5, 4 m
        float headerGain;
    };
    // With k 20 the factor is the range itself and with k 40 its square, 2.5² = 6.25. In the third
    // row 2·1000·2.5/1000 = 5 dB give 1.778. The header gain follows G alone: 6.0206 dB make it 2,
    // whatever spreading and absorption are.
    const Case cases[] = {
        {20.0f, 0.0f, 0.0f, {1.0, 2.5, 4.0}, 1.0f},
        {20.0f, 0.0f, 6.0206f, {2.0, 5.0, 8.0}, 2.0f},
        {0.0f, 1000.0f, 0.0f, {1.258925, 1.778279, 2.511886}, 1.0f},  // 2·α·R/1000 dB
        {40.0f, 0.0f, 0.0f, {1.0, 6.25, 16.0}, 1.0f},
    };
    for (const Case& c : cases) {
        TVGNode tvg;
        tvg.SetTVGParameters(true, c.k, c.alpha, c.G);
        auto out = RunOne(tvg, TvgScan());
        ASSERT_TRUE(out);
        std::vector<double> expected;
        // A row has two beams at the same range, so each factor is expected twice in succession.
        for (double f : c.factors) expected.insert(expected.end(), {10 * f, 10 * f});
        ExpectNear(FloatsOf(out), expected);
        EXPECT_NEAR(HeaderGainOf(out), c.headerGain, 1e-4);
    }
}

// A node that meets records of other lengths and ranges in turn, and new parameters between
// them, gives each record what a node that meets only that record gives it.
TEST(TVGNode, RecordsInTurnGetTheirOwnCurve) {
    struct Record {
        int samples, t0;
        float fs;
    };
    // Earlier records return later in the list, and the fifth differs from the first in its sample
    // rate alone. A curve kept under too few of its inputs would be taken for the wrong record.
    const Record records[] = {{3, 1, 750.0f}, {5, 2, 750.0f}, {3, 1, 750.0f}, {5, 2, 750.0f}, {3, 1, 500.0f},
                              {3, 1, 750.0f}, {7, 0, 750.0f}, {5, 2, 750.0f}};
    const auto scan = [](const Record& r) {
        PingHeader h = TestPing(2, r.samples);
        h.sample_rate = r.fs;
        h.sound_velocity = 1500.0f;
        h.t0 = r.t0;
        std::vector<float> values(size_t(2 * r.samples));
        // Rising values that are never 0, so a factor that ended up at the wrong sample changes
        // the result.
        for (size_t i = 0; i < values.size(); ++i) values[i] = 3.0f + float(i);
        return std::make_shared<SonarScan32fPacket>(
            std::make_shared<SonarScan32f>(MakeScan(h, std::vector<int>(values.size(), 0)), std::move(values)));
    };
    // The second set changes k alone, the third α and G. The node keeps the curves of the set
    // before until it learns of the change.
    const float parameters[][3] = {{20.0f, 10.0f, 3.0f}, {30.0f, 10.0f, 3.0f}, {30.0f, 40.0f, -2.0f}};
    TVGNode node;
    for (const auto& p : parameters) {
        node.SetTVGParameters(true, p[0], p[1], p[2]);
        for (const Record& r : records) {
            TVGNode alone;
            alone.SetTVGParameters(true, p[0], p[1], p[2]);
            // scan is called once for each node, so neither gets a record the other has already
            // weighted.
            EXPECT_EQ(FloatsOf(RunOne(node, scan(r))), FloatsOf(RunOne(alone, scan(r))))
                << r.samples << " samples from " << r.t0 << " at " << r.fs << " Hz, k " << p[0];
        }
    }
}

// The curve a scan gets is, float for float, the one expression per sample:
// float(10^((k·log10 R + 2·α·R/1000 + G) / 20)), long enough for many thousand points.
TEST(TVGNode, CurveIsTheOneExpressionPerSample) {
    struct Case {
        float k, alpha, G;
        int samples, t0;
    };
    // Long and short records of even and odd length, one without spreading, one without
    // absorption, and one that begins at range 0. Two samples is the least for which the step
    // below is defined.
    const Case cases[] = {{20.0f, 60.0f, 3.0f, 7000, 20},   {40.0f, 10.0f, -12.5f, 5003, 0},
                          {0.0f, 1000.0f, 0.0f, 4096, 7},   {30.0f, 0.0f, 0.0f, 2, 1},
                          {12.3f, 187.0f, 41.0f, 9999, 300}};
    for (const Case& c : cases) {
        PingHeader h = TestPing(2, c.samples);
        h.sample_rate = 37500.0f;
        h.sound_velocity = 1493.5f;
        h.t0 = c.t0;
        // The samples are 1.0, so what comes out is the factor itself, without a further
        // multiplication and its rounding.
        auto packet = std::make_shared<SonarScan32fPacket>(std::make_shared<SonarScan32f>(
            MakeScan(h, std::vector<int>(size_t(2 * c.samples), 0)), std::vector<float>(size_t(2 * c.samples), 1.0f)));
        TVGNode tvg;
        tvg.SetTVGParameters(true, c.k, c.alpha, c.G);
        const std::vector<float> got = FloatsOf(RunOne(tvg, packet));
        ASSERT_EQ(got.size(), size_t(2 * c.samples));
        const double m = ping_math::SoundVelocity(h.sound_velocity) / (ping_math::RangeDivisor(h.test_point) * h.sample_rate);
        const double start = m * h.t0, end = (double(h.t0) + h.sample_count) * m;
        // The points run from r0 to end inclusive, hence the division by one less than the count.
        // A negative start is held at 0, because log10 has no value there.
        const double r0 = start > 0.0 ? start : 0.0, step = (end - r0) / double(c.samples - 1);
        // Widened to double before the arithmetic. Calculating in float would round differently
        // and break the exact comparison.
        const double k = c.k, alpha = c.alpha, G = c.G;
        for (int i = 0; i < c.samples; ++i) {
            const double r = r0 + double(i) * step;
            // Without spreading the term is left out, since 0 × log10(0) is NaN. With spreading,
            // range 0 gives minus infinity, and the factor 10^(-inf) comes out as 0.
            const double spreadingTerm = k == 0.0 ? 0.0 : k * std::log10(r);
            const double tvgDb = spreadingTerm + 2.0 * alpha * r / 1000.0 + G;
            // Rounded to float once, at the very end.
            const float expected = float(std::pow(10.0, tvgDb / 20.0));
            ASSERT_EQ(got[size_t(2 * i)], expected) << "k " << c.k << ", sample " << i;
            ASSERT_EQ(got[size_t(2 * i + 1)], expected) << "k " << c.k << ", sample " << i;
        }
    }
}

TEST(TVGNode, OffOrZeroLeavesSamplesButSetsHeaderGain) {
    TVGNode zero;
    zero.SetTVGParameters(true, 0.0f, 0.0f, 0.0f);
    auto out = RunOne(zero, TvgScan(7.0f));
    EXPECT_EQ(FloatsOf(out), std::vector<float>(6, 7.0f));
    // The header takes the gain that belongs to G, 10^(0/20) = 1, even though no sample was
    // touched.
    EXPECT_EQ(HeaderGainOf(out), 1.0f);

    TVGNode off;
    off.SetTVGParameters(false, 20.0f, 10.0f, 20.0f);
    out = RunOne(off, TvgScan(7.0f));
    EXPECT_EQ(FloatsOf(out), std::vector<float>(6, 7.0f));
    // Switching the node off stops the weighting of the samples, not the header entry: 20 dB still
    // give 10.
    EXPECT_NEAR(HeaderGainOf(out), 10.0f, 1e-4);
}

TEST(TVGNode, RangeRules) {
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
    // First sample index 0: range 0 blanks the first sample of every beam.
    auto atZero = FloatsOf(RunOne(tvg, TvgScan(10.0f, 0)));
    // The first two floats are the first sample of beam 0 and beam 1. At range 0 the spreading
    // term is minus infinity and the factor 0.
    EXPECT_EQ(atZero[0], 0.0f);
    EXPECT_EQ(atZero[1], 0.0f);
    EXPECT_GT(atZero[2], 0.0f);

    // Metres per sample is 1 in this reference; each variation below is chosen to arrive at the
    // same value.
    const auto reference = FloatsOf(RunOne(tvg, TvgScan()));
    // Type code 37 quarters the metres per sample: a quarter of the sample rate gives the same.
    TVGNode t37;
    t37.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
    // 187.5 is 750 / 4, which makes up for the smaller step per sample, so the curve is again 1,
    // 2.5 and 4 m.
    ExpectNear(FloatsOf(RunOne(t37, TvgScan(10.0f, 1, 37, 187.5f))), {reference.begin(), reference.end()});
    // Sound velocity 0 or NaN is 1500.
    for (float c : {0.0f, std::nanf("")}) {
        TVGNode t;
        t.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
        ExpectNear(FloatsOf(RunOne(t, TvgScan(10.0f, 1, 11, 750.0f, c))), {reference.begin(), reference.end()});
    }
    // No spreading: no blanking at range 0 (the term is left out rather than 0 × log 0).
    TVGNode absorptionOnly;
    absorptionOnly.SetTVGParameters(true, 0.0f, 1000.0f, 0.0f);
    // At range 0 the absorption is 0 dB as well, so the factor is 1 and the 10 stays.
    EXPECT_EQ(FloatsOf(RunOne(absorptionOnly, TvgScan(10.0f, 0)))[0], 10.0f);
}

TEST(TVGNode, SidescanPictureLines) {
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
    // Half width 2: curve at 0 and 4 m (factors 0 and 4), port reversed then starboard.
    auto even = Picture(4, 2, std::vector<float>(8, 10.0f));
    even->max_range = 4.0;
    auto out = std::static_pointer_cast<MassSideScan32fPacket>(RunOne(tvg, even));
    ASSERT_TRUE(out);
    EXPECT_EQ(*out->image, (std::vector<float>{40, 0, 0, 40, 40, 0, 0, 40}));
    // Half of 5 is 2, so four factors serve five columns, and the fifth column repeats the
    // outermost factor 4. The second line starts again with 40, which shows that lines are counted
    // by the full width.
    auto odd = Picture(5, 2, std::vector<float>(10, 10.0f));
    odd->max_range = 4.0;
    out = std::static_pointer_cast<MassSideScan32fPacket>(RunOne(tvg, odd));
    EXPECT_EQ(*out->image, (std::vector<float>{40, 0, 0, 40, 40, 40, 0, 0, 40, 40}));

    // Each sample of each line takes its column's factor (curve at 0, 2 and 4 m), float and 16-bit.
    const std::vector<float> factors = {4, 2, 0, 0, 2, 4};
    // Values 1 to 18, all different, with small whole factors. The largest product is 18 × 4 = 72,
    // so float and 16-bit results are both exact.
    std::vector<float> values(18), expected(18);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = float(i + 1);
        expected[i] = values[i] * factors[i % 6];
    }
    auto tall = Picture(6, 3, values);
    tall->max_range = 4.0;
    out = std::static_pointer_cast<MassSideScan32fPacket>(RunOne(tvg, tall));
    ASSERT_TRUE(out);
    EXPECT_EQ(*out->image, expected);
    auto wide = std::make_shared<MassSideScan16uPacket>();
    wide->width = 6;
    wide->height = 3;
    wide->max_range = 4.0;
    // The same numbers as 16-bit values, so the expected vector can be used for both forms.
    wide->image = std::make_shared<std::vector<unsigned short>>(values.begin(), values.end());
    auto out16 = std::static_pointer_cast<MassSideScan16uPacket>(RunOne(tvg, wide));
    ASSERT_TRUE(out16);
    EXPECT_EQ(*out16->image, std::vector<unsigned short>(expected.begin(), expected.end()));
}

// Records longer than the node's work blocks (64 rows of 64 beams, 16 of 256 beams) and of odd
// row counts: the 8- and 16-bit forms give what the float form gives, rounded and clamped.
TEST(TVGNode, LongIntegerRecordsMatchTheFloatFormRounded) {
    struct Case {
        const char* what;
        int beams, samples, format;
    };
    // The row counts are no multiple of the block lengths: 203 rows are three blocks of 64 and a
    // rest of 11, and 37 rows are two blocks of 16 and a rest of 5. The words scan and snippets in
    // the label choose the branch below, so a new row has to be labelled to match; anything else
    // is treated as a picture.
    const Case cases[] = {
        {"16-bit scan", 64, 203, 2}, {"8-bit scan", 64, 203, 0}, {"wide 16-bit scan", 256, 37, 2},
        {"16-bit snippets", 64, 203, 2}, {"8-bit snippets", 48, 95, 0}, {"picture", 70, 131, 2},
    };
    const auto clampRound = [](float v, int format) {
        return int(std::nearbyint(std::clamp(v, 0.0f, format == 0 ? 255.0f : 65535.0f)));
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        PingHeader h = TestPing(c.beams, c.samples, c.format);
        h.sample_rate = 750.0f;
        h.t0 = 3;
        const int top = c.format == 0 ? 256 : 65536;
        std::vector<int> in(size_t(c.beams) * size_t(c.samples));
        // The inputs fill the lowest eighth of the range, below 8192 for 16 bits and below 32 for
        // 8 bits. That leaves room for the factors, so the comparison is not merely one of
        // saturated values.
        for (size_t i = 0; i < in.size(); ++i) in[i] = int((i * 7919) % size_t(top / 8));
        const std::vector<float> floats(in.begin(), in.end());
        TVGNode integer, reference;
        // Separate nodes with equal parameters, so the float reference owes nothing to what the
        // integer node prepared.
        for (TVGNode* node : {&integer, &reference}) node->SetTVGParameters(true, 20.0f, 30.0f, 2.0f);
        std::vector<int> got;
        std::vector<float> expected;
        if (what.find("scan") != std::string::npos) {
            got = ScanValues(ScanOf(RunOne(integer, ScanPacket(MakeScan(h, in)))));
            expected = FloatsOf(RunOne(reference, std::make_shared<SonarScan32fPacket>(
                                                      std::make_shared<SonarScan32f>(MakeScan(h, in), std::vector<float>(floats)))));
        } else if (what.find("snippets") != std::string::npos) {
            // Makes a new snippet on each call, as the integer run writes into the one it gets.
            const auto snippet = [&] {
                auto s = std::make_shared<SnippetScan>();
                s->header.ping = h;
                s->samples = MakeScan(h, in)->samples;
                // The window starts jump between 5 and 304, so neighbouring beams read different
                // places of the curve.
                for (int b = 0; b < c.beams; ++b) s->window_start.push_back(uint16_t(5 + (b * 37) % 300));
                return s;
            };
            auto out = std::static_pointer_cast<SnippetScanPacket>(
                RunOne(integer, std::make_shared<SnippetScanPacket>(snippet())));
            ASSERT_TRUE(out) << what;
            for (size_t i = 0; i < in.size(); ++i) {
                // Zeroed first, as the 8-bit branch assigns a byte. The 16-bit branch uses memcpy
                // because the byte buffer need not be aligned for 16-bit access.
                uint16_t v = 0;
                if (c.format == 0)
                    v = out->GetData()->samples[i];
                else
                    std::memcpy(&v, out->GetData()->samples.data() + 2 * i, 2);
                got.push_back(v);
            }
            auto ref = std::static_pointer_cast<SnippetScan32fPacket>(RunOne(
                reference, std::make_shared<SnippetScan32fPacket>(std::make_shared<SnippetScan32f>(snippet(), std::vector<float>(floats)))));
            ASSERT_TRUE(ref) << what;
            expected = ref->GetData()->samples;
        } else {
            auto wide = std::make_shared<MassSideScan16uPacket>();
            wide->width = c.beams;
            wide->height = c.samples;
            // A picture has no ping header, so its curve follows from max_range and the width.
            // Both forms get the same 40 m.
            wide->max_range = 40.0;
            wide->image = std::make_shared<std::vector<unsigned short>>(in.begin(), in.end());
            auto out = std::static_pointer_cast<MassSideScan16uPacket>(RunOne(integer, wide));
            ASSERT_TRUE(out) << what;
            got.assign(out->image->begin(), out->image->end());
            auto picture = Picture(c.beams, c.samples, floats);
            picture->max_range = 40.0;
            auto ref = std::static_pointer_cast<MassSideScan32fPacket>(RunOne(reference, picture));
            ASSERT_TRUE(ref) << what;
            expected = *ref->image;
        }
        ASSERT_EQ(got.size(), expected.size()) << what;
        // Rounded input equals itself, so a node that did nothing would pass the loop below; this
        // line rules that out.
        ASSERT_NE(expected, floats) << what << ": the TVG changed nothing";
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], clampRound(expected[i], c.format)) << what << ", sample " << i;
    }
}

TEST(TVGNode, SnippetsAndBackscatterMember) {
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
    // fs 4, 187.5 m per sample; 4 curve points at 0, 250, 500, 750 m; beam 0 from sample 0, beam 1 from 2.
    auto snippet = std::make_shared<SnippetScan>();
    snippet->header.ping = TestPing(2, 2, 2);
    // The step is 1500 / (2 × 4) = 187.5 m, and 4 × 187.5 = 750 m is the end of the curve. Four
    // points from 0 to 750 m lie 250 m apart.
    snippet->header.ping.sample_rate = 4.0f;
    snippet->window_start = {0, 2};
    auto packet = std::make_shared<SnippetScan32fPacket>(
        std::make_shared<SnippetScan32f>(snippet, std::vector<float>(4, 1.0f)));
    auto out = std::static_pointer_cast<SnippetScan32fPacket>(RunOne(tvg, packet));
    ASSERT_TRUE(out);
    // Stored row by row: beam 0 at point 0 and beam 1 at point 2, then beam 0 at point 1 and beam
    // 1 at point 3.
    ExpectNear(out->GetData()->samples, {0.0, 500.0, 250.0, 750.0});

    // Member 8 stays off until an absorption is given, then keeps 40·log10 R and follows only α.
    TVGNode node;
    node.SetTVGParameters(false, 10.0f, 0.0f, 3.0f);
    EXPECT_FALSE(node.Member(8).IsEnabled());
    node.SetTVGParameters(false, 10.0f, 5.0f, 3.0f);
    // The flag given is false, yet α = 5 turns member 8 on. Its own state depends on the
    // absorption and not on the flag.
    EXPECT_TRUE(node.Member(8).IsEnabled());
    EXPECT_EQ(node.Member(8).GetSpreading(), 40.0f);
    EXPECT_EQ(node.Member(8).GetGain(), 0.0f);
    node.SetTVGParameters(false, 30.0f, 5.0f, 3.0f);
    EXPECT_EQ(node.Member(8).GetSpreading(), 40.0f);
    EXPECT_FALSE(node.Member(6).IsEnabled());
    // Member 6 takes the new k of 30 and stays off with the flag, in contrast to member 8 just
    // above.
    EXPECT_EQ(node.Member(6).GetSpreading(), 30.0f);
}

TEST(TVGNode, BathymetryIndexesAreCheckedAgainstTheCurve) {
    LogCapture log("TVGNode");
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
    // fs 750, c 1500: the largest index 900 exceeds fs, so the curve has 900 points up to 900 m.
    auto bathy = std::make_shared<BathyPoints>();
    bathy->header.sample_rate = 750.0f;
    bathy->header.sound_velocity = 1500.0f;
    BathyPoint a{}, b{};
    a.sample = 100;
    a.intensity = 1.0f;
    b.sample = 900;
    b.intensity = 1.0f;
    // Index 100 lies inside the curve. Index 900 is one beyond the last of 900 points and must be
    // limited to index 899 instead of being read past the end.
    bathy->points[0] = {a, b};
    bathy->points[2] = {a};
    ASSERT_TRUE(RunOne(tvg, std::make_shared<BathyPointsPacket>(bathy)));
    // 900 points from 0 to 900 m are 900/899 m apart, so index 100 is at 100.11 m, and with k 20
    // the range is the factor.
    EXPECT_NEAR(bathy->points[0][0].intensity, 100.0 * 900.0 / 899.0, 1e-2);
    EXPECT_NEAR(bathy->points[0][1].intensity, 900.0, 1e-2) << "past the curve: its last value";
    // The same sample number as in the main list, but kind 2 is not weighted.
    EXPECT_EQ(bathy->points[2][0].intensity, 1.0f);
    EXPECT_EQ(bathy->header.head_value, 1.0f);

    auto empty = std::make_shared<BathyPoints>();
    empty->header.sample_rate = 750.0f;
    // An active TVG needs a main detection and drops a ping without one. The node that is off does
    // not look for any and passes the same ping on.
    EXPECT_FALSE(RunOne(tvg, std::make_shared<BathyPointsPacket>(empty)));
    EXPECT_TRUE(log.Has("Bathy contains no DPs"));
    TVGNode off;
    EXPECT_TRUE(RunOne(off, std::make_shared<BathyPointsPacket>(empty)));
}

TEST(TVGNode, BathymetryFollowsParameterChanges) {
    // fs 750, c 1500: a 750-point curve to 750 m; the detection at index 100 lies at 100·750/749 m.
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 0.0f, 0.0f);
    // Each call makes a new ping of amplitude 1, so the amplitude read afterwards is the factor.
    auto ping = [] {
        auto bathy = std::make_shared<BathyPoints>();
        bathy->header.sample_rate = 750.0f;
        bathy->header.sound_velocity = 1500.0f;
        BathyPoint p{};
        p.sample = 100;
        p.intensity = 1.0f;
        bathy->points[0] = {p};
        return bathy;
    };
    const double range = 100.0 * 750.0 / 749.0;
    struct Step {
        float k, alpha, G;
    };
    // The same geometry every ping: only the parameters change the curve.
    for (const Step& step : {Step{20.0f, 0.0f, 0.0f}, Step{20.0f, 0.0f, 20.0f}, Step{40.0f, 0.0f, 20.0f},
                             Step{20.0f, 500.0f, -6.0f}}) {
        // Step by step G, then k, then k, α and G together change. Since the geometry stays, a
        // node that compared only the geometry would go on using the curve of the step before.
        tvg.SetTVGParameters(true, step.k, step.alpha, step.G);
        auto bathy = ping();
        ASSERT_TRUE(RunOne(tvg, std::make_shared<BathyPointsPacket>(bathy)));
        // In the second step this is 20·log10(100.13) + 20 = 60.01 dB, a factor of about 1001.
        const double dB = step.k * std::log10(range) + 2.0 * step.alpha * range / 1000.0 + step.G;
        EXPECT_NEAR(bathy->points[0][0].intensity, std::pow(10.0, dB / 20.0), 1e-3 * std::pow(10.0, dB / 20.0))
            << "k " << step.k << " alpha " << step.alpha << " G " << step.G;
        EXPECT_NEAR(bathy->header.head_value, std::pow(10.0, step.G / 20.0), 1e-4);
    }
    // Switched off and on again with new values: the next ping follows them.
    tvg.SetTVGParameters(false, 20.0f, 0.0f, 0.0f);
    tvg.SetTVGParameters(true, 20.0f, 0.0f, 20.0f);
    auto bathy = ping();
    ASSERT_TRUE(RunOne(tvg, std::make_shared<BathyPointsPacket>(bathy)));
    EXPECT_NEAR(bathy->points[0][0].intensity, 10.0 * range, 1e-3 * 10.0 * range);
}

TEST(TVGNode, RecordsWithoutSampleRatePassUnchanged) {
    // The metres per sample come from a division by the sample rate, so 0, a negative rate and NaN
    // give no usable range.
    for (float fs : {0.0f, -750.0f, std::nanf("")}) {
        LogCapture log("TVGNode");
        TVGNode tvg;
        tvg.SetTVGParameters(true, 20.0f, 10.0f, 6.0f);

        auto bathy = std::make_shared<BathyPoints>();
        bathy->header.sample_rate = fs;
        bathy->header.head_value = 0.5f;
        BathyPoint p{};
        p.sample = 10;
        p.intensity = 3.0f;
        bathy->points[0] = {p};
        EXPECT_TRUE(RunOne(tvg, std::make_shared<BathyPointsPacket>(bathy))) << fs;
        EXPECT_EQ(bathy->points[0][0].intensity, 3.0f);
        // The header keeps its 0.5 as well. A ping that was processed would have 10^(6/20), about
        // 2, in its place, so the refusal has to come before any write.
        EXPECT_EQ(bathy->header.head_value, 0.5f);

        auto snippet = std::make_shared<SnippetScan>();
        snippet->header.ping = TestPing(2, 2, 2);
        snippet->header.ping.sample_rate = fs;
        // Also not 1 and not the value for 6 dB, so a header that was written to would be noticed.
        snippet->header.ping.gain = 0.5f;
        snippet->window_start = {0, 1};
        snippet->samples = {1, 0, 2, 0, 3, 0, 4, 0};
        const std::vector<uint8_t> raw = snippet->samples;
        EXPECT_TRUE(RunOne(tvg, std::make_shared<SnippetScanPacket>(snippet))) << fs;
        EXPECT_EQ(snippet->samples, raw);
        EXPECT_EQ(snippet->header.ping.gain, 0.5f);

        auto floats = std::make_shared<SnippetScan32fPacket>(
            std::make_shared<SnippetScan32f>(snippet, std::vector<float>(4, 2.0f)));
        EXPECT_TRUE(RunOne(tvg, floats)) << fs;
        EXPECT_EQ(floats->GetData()->samples, std::vector<float>(4, 2.0f));
        // Made from the float record as it came out of the run before, which has just been shown
        // to hold its 2.0 still.
        auto backscatter = std::make_shared<SnippetScanBSPacket>(
            std::make_shared<SnippetScanBS>(*floats->GetData()));
        EXPECT_TRUE(RunOne(tvg, backscatter)) << fs;
        EXPECT_EQ(backscatter->GetData()->samples, std::vector<float>(4, 2.0f));

        // One warning each for bathymetry, integer snippets, float snippets and backscatter. The
        // records are recognised beforehand and do not end in the node's exception handling.
        EXPECT_EQ(log.Count("passed without TVG"), 4u) << fs;
        EXPECT_FALSE(log.Has("Exception"));
    }
}

// Thresholds ----------------------------------------------------------------------------------

TEST(ThresholdNode, ClampsIntoSixteenBitRange) {
    ThresholdNode threshold;
    // Anything below 1 becomes 0 and not 1, so 0.999 goes to 0 as -20 does. 1.0 itself is kept,
    // and 65535 is the upper limit.
    auto out = RunOne(threshold, FloatScanPacket(1, 5, {0.999f, 1.0f, 65535.5f, -20.0f, 65535.0f}));
    EXPECT_EQ(FloatsOf(out), (std::vector<float>{0.0f, 1.0f, 65535.0f, 0.0f, 65535.0f}));
    auto picture = std::static_pointer_cast<MassSideScan32fPacket>(RunOne(threshold, Picture(2, 1, {0.5f, 70000.0f})));
    EXPECT_EQ(*picture->image, (std::vector<float>{0.0f, 65535.0f}));
}

TEST(NoiseThresholdNode, LevelsPerSampleWidth) {
    struct Case {
        double threshold;
        int format;
        std::vector<int> in, out;
    };
    // The level is the threshold times full scale, cut to a whole number: 0.5 × 255 = 127.5 gives
    // 127. Samples equal to the level stay and smaller ones become 0. For 1.5 the product 98302
    // would wrap to 32766, so the level is held at 65535.
    const Case cases[] = {
        {0.5, 0, {127, 126, 255, 0}, {127, 0, 255, 0}},
        {0.5, 2, {32767, 32766, 65535, 100}, {32767, 0, 65535, 0}},
        {1.0, 0, {254, 255, 10, 255}, {0, 255, 0, 255}},
        // Above 1.0 is full scale, not a wrapped level (1.5 would act as 32766).
        {1.5, 2, {40000, 65535, 65534, 32766}, {0, 65535, 0, 0}},
    };
    for (const Case& c : cases) {
        NoiseThresholdNode noise;
        noise.SetThreshold(c.threshold);
        auto in = ScanPacket(MakeScan(TestPing(2, 2, c.format), c.in));
        auto out = RunOne(noise, in);
        ASSERT_TRUE(out);
        // The result is a packet of its own, which lets other receivers of the input go on reading
        // the unfiltered samples.
        EXPECT_NE(out.get(), in.get());
        EXPECT_EQ(ScanValues(ScanOf(out)), c.out) << c.threshold;
        EXPECT_EQ(ScanValues(*in->GetData()), c.in) << "input untouched";
    }
    NoiseThresholdNode off;
    for (double t : {0.0, -0.5}) {
        off.SetThreshold(t);
        auto in = ScanPacket(MakeScan(TestPing(1, 1, 0), {3}));
        // A threshold of 0 or less means no filtering. The very same packet is handed on, with no
        // copy made.
        EXPECT_EQ(RunOne(off, in).get(), in.get());
    }
    off.SetThreshold(0.5);
    auto f = FloatScanPacket(1, 1, {3.0f});
    // Float scans have no integer level to compare with and pass as they are, even while a
    // threshold is set.
    EXPECT_EQ(RunOne(off, f).get(), f.get());

    Sink sink;
    off.AddOutput(&sink);
    // The setup does not come in as a packet but is turned into one by this call, so the sink is
    // attached by hand.
    off.PushSonarSetup(std::make_shared<SonarSetup>());
    ASSERT_EQ(sink.Types(), std::vector<int>{SonarSetupType});
    EXPECT_EQ(std::static_pointer_cast<SonarSetupPacket>(sink.Packets()[0])->GetHint(), SonarSetupPacket::kAllChanged);
}

// Brightness, contrast and gamma --------------------------------------------------------------

TEST(BrightnessContrastNode, LinearMap) {
    BrightnessContrastNode bc;
    // In its initial state the node changes nothing and does not limit either: -5 and 70000 leave
    // as they came.
    EXPECT_EQ(FloatsOf(RunOne(bc, FloatScanPacket(1, 2, {-5.0f, 70000.0f}))), (std::vector<float>{-5.0f, 70000.0f}));
    // The map is x × brightness + 32767.5 × (1 - contrast). With contrast 1 the offset is 0, and
    // only the factor 2 acts.
    bc.SetBrightnessContrast(2.0f, 1.0f);
    EXPECT_EQ(FloatsOf(RunOne(bc, FloatScanPacket(1, 2, {3.0f, 100.0f}))), (std::vector<float>{6.0f, 200.0f}));
    bc.SetBrightnessContrast(1.0f, 0.0f);
    // Contrast 0 adds the full 32767.5 to the 10. For the 8-bit scan after it the middle is 127.5:
    // 10 becomes 137.5 and rounds to the even 138, and 200 would be 327.5 and stops at 255.
    EXPECT_EQ(FloatsOf(RunOne(bc, FloatScanPacket(1, 1, {10.0f}))), std::vector<float>{32777.5f});
    EXPECT_EQ(ScanValues(ScanOf(RunOne(bc, ScanPacket(MakeScan(TestPing(1, 2, 0), {200, 10}))))),
              (std::vector<int>{255, 138}));
    bc.SetBrightnessContrast(1.0f, 2.0f);
    // Contrast 2 makes the offset negative: 40000 - 32767.5 = 7232.5.
    EXPECT_EQ(FloatsOf(RunOne(bc, FloatScanPacket(1, 1, {40000.0f}))), std::vector<float>{7232.5f});
    EXPECT_EQ(bc.GetContrast(), 2.0f);

    auto empty = std::make_shared<MassSideScan16uPacket>();
    empty->image = std::make_shared<std::vector<unsigned short>>();
    // A picture without any pixels is returned as the same packet.
    EXPECT_EQ(RunOne(bc, empty).get(), empty.get());
}

TEST(GammaFilterNode, CurvesOfBothWidths) {
    GammaFilterNode gamma;
    // 1 is the identity, and 0 and negative values are treated like it. They have no usable
    // reciprocal as an exponent.
    for (double g : {1.0, 0.0, -2.0}) {
        gamma.SetGammaCorrection(g);
        EXPECT_EQ(ScanValues(ScanOf(RunOne(gamma, ScanPacket(MakeScan(TestPing(1, 2, 2), {16384, 3}))))),
                  (std::vector<int>{16384, 3}));
    }
    gamma.SetGammaCorrection(2.0);
    // 16-bit: (16384 / 65536)^0.5 × 65535 = 32767.5, to the even 32768; 65535 has no upper level.
    EXPECT_EQ(ScanValues(ScanOf(RunOne(gamma, ScanPacket(MakeScan(TestPing(1, 4, 2), {16384, 0, 65535, 65534}))))),
              (std::vector<int>{32768, 0, 65535, 65534}));
    // 8-bit: the inverse of values[k] = nearest((k / 256)^0.5 × 255).
    CompensateGamma curve;
    curve.SetGamma(2.0);
    const auto values = curve.CurveValues(8);
    ASSERT_EQ(values.size(), 256u);
    // 255 × (64/256)^0.5 is 127.5 and rounds to 128. Index 65 gives 128.49 and also 128, so two
    // levels share a value, and index 66 is the first with 129.
    EXPECT_EQ(values[64], 128);
    EXPECT_EQ(values[65], 128);
    EXPECT_EQ(values[66], 129);
    // The inverse takes the highest level whose value does not exceed the sample: 128 leads to 65,
    // not 64. Value 1 falls between values[0] = 0 and values[1] = 16 and leads to 0. So an 8-bit
    // 128 goes down to 65, while in 16 bits 16384 goes up to 32768.
    EXPECT_EQ(ScanValues(ScanOf(RunOne(gamma, ScanPacket(MakeScan(TestPing(1, 4, 0), {128, 1, 16, 255}))))),
              (std::vector<int>{65, 0, 1, 255}));
    // Four-byte samples are handled as bytes over beams × samples bytes.
    auto wide = MakeScan(TestPing(1, 2, 4), {});
    // Beams × samples is 2, so the first two of eight bytes are mapped, 128 to 65 and 16 to 1, and
    // the six 9s stay.
    wide->samples = {128, 16, 9, 9, 9, 9, 9, 9};
    RunOne(gamma, ScanPacket(wide));
    EXPECT_EQ(wide->samples, (std::vector<uint8_t>{65, 1, 9, 9, 9, 9, 9, 9}));

    auto picture = std::static_pointer_cast<MassSideScan32fPacket>(RunOne(gamma, Picture(1, 1, {16384.0f})));
    // Floats are neither looked up nor rounded, so the half of 32767.5 is still there.
    EXPECT_NEAR((*picture->image)[0], 32767.5f, 1e-2);
}

TEST(GammaFilterNode, ChangingTwiceBuildsOnce) {
    CompensateGamma curve;
    curve.SetGamma(1.5);
    // Setting the exponent only marks the curve as out of date. The table is built at the first
    // use, so the one for 1.5 never comes into being, and the second use finds the table for 2.0
    // ready.
    curve.SetGamma(2.0);
    std::vector<uint8_t> bytes{128};
    curve.ApplyInteger(bytes.data(), 1, 1);
    curve.ApplyInteger(bytes.data(), 1, 1);
    EXPECT_EQ(curve.GetBuildCount(), 1);
}

// Whole chain ---------------------------------------------------------------------------------

TEST(FloatChain, DecodedPingToIntegerOutput) {
    // A 16-bit water-column ping as the head sends it: 4 beams × 8 samples, fixed gain 2,
    // gain ramp 0 dB at sample 2 to 12 dB at sample 6.
    const int beams = 4, count = 8;
    PingHeader h = test_packets::Ping(beams, count, 7, 2);
    h.gain = 2.0f;
    h.vga_start_sample = 2;
    h.vga_start_gain = 0.0f;
    h.vga_end_sample = 6;
    h.vga_end_gain = 12.0f;
    std::vector<uint16_t> raw(size_t(beams * count));
    // The values rise from 200 to 3207 without a repeat, so a sample in the wrong place would not
    // match its expected value.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint16_t(200 + 97 * i);
    std::vector<uint8_t> bytes(raw.size() * 2);
    std::memcpy(bytes.data(), raw.data(), bytes.size());
    const auto packet = test_packets::WaterColumn(h, bytes, {-0.3f, -0.1f, 0.1f, 0.3f});
    SonarPacketDecoder decoder;
    std::vector<std::shared_ptr<SonarScan>> decoded;
    size_t consumed = 0;
    decoder.SplitWaterColumn(decoded, packet.data(), packet.size(), consumed);
    ASSERT_EQ(decoded.size(), 1u);
    // A copy, because nodes of the chain write to headers on the way. The reference below needs
    // the header as it was decoded.
    const PingHeader ping = decoded[0]->header.ping;

    FloatDisplayChain chain;
    Sink sink;
    chain.gain.SetEnabled(true);
    chain.tvg.SetTVGParameters(true, 20.0f, 50.0f, 3.0f);
    chain.bc.SetBrightnessContrast(1.5f, 0.9f);
    chain.gamma.SetGammaCorrection(1.5);
    // The sink is attached to the last node before the ping goes in at the first. A packet is
    // passed on during ProcessPacket, so a sink added later would miss it.
    chain.gamma.AddOutput(&sink);
    chain.to.ProcessPacket(ScanPacket(decoded[0]));
    // The chain begins and ends with an integer scan: the floats are converted back before the
    // packet leaves the gamma node.
    ASSERT_EQ(sink.Types(), std::vector<int>{SonarScanType});
    const SonarScan& out = ScanOf(sink.Packets()[0]);
    EXPECT_EQ(out.header.ping.ping_number, 7);
    EXPECT_EQ(out.beam_angles.size(), size_t(beams));

    // The same arithmetic in double precision, sample by sample.
    const double mps = 1500.0 / (2.0 * ping.sample_rate);
    // r1 belongs to the sample after the last one, as in the node's curve, and the points are
    // spread from r0 to r1.
    const double r0 = mps * ping.t0, r1 = mps * (ping.t0 + ping.sample_count);
    const auto values = ScanValues(out);
    ASSERT_EQ(values.size(), raw.size());
    int compared = 0;
    for (int s = 0; s < count; ++s) {
        const int abs = ping.t0 + s;
        // 12 dB over four samples are 3 dB per sample, so sample 4 has 6 dB.
        double ramp = abs < 2 ? 0.0 : abs >= 6 ? 12.0 : (abs - 2) * 3.0;
        const double r = std::max(r0, 0.0) + s * (r1 - std::max(r0, 0.0)) / (count - 1);
        const double tvgDb = 20.0 * std::log10(r) + 2.0 * 50.0 * r / 1000.0 + 3.0;
        for (int b = 0; b < beams; ++b) {
            const size_t i = size_t(s * beams + b);
            // Fixed gain and ramp are divided out, then the range gain is multiplied in. The steps
            // that follow limit and round, so they have to come in the order of the chain.
            double x = raw[i] / 2.0 / std::pow(10.0, ramp / 20.0) * std::pow(10.0, tvgDb / 20.0);
            // The threshold step: below 1 becomes 0, and the top is held at 65535 before
            // brightness can raise it.
            x = x < 1.0 ? 0.0 : std::min(x, 65535.0);
            // Brightness 1.5 and contrast 0.9 give an offset of 3276.75, so even a sample the
            // threshold set to 0 ends up above it.
            x = x * 1.5 + (32767.5 - 0.9 * 32767.5);
            // Rounded to 16 bits before the gamma, because the gamma works on levels. Calculating
            // on with the fraction would differ from the chain.
            const double v = std::nearbyint(std::clamp(x, 0.0, 65535.0));
            // The top level is left out of the power, as in the gamma curve: it has no level above
            // it and stays 65535.
            const double expected = v >= 65535.0 ? v : std::nearbyint(std::pow(v / 65536.0, 1.0 / 1.5) * 65535.0);
            // Two levels of tolerance, since the chain calculates in float and a difference of one
            // level before the gamma can grow a little in it.
            EXPECT_NEAR(values[i], expected, 2.0) << "sample " << s << " beam " << b;
            ++compared;
        }
    }
    // Confirms that the loops really covered all 32 samples.
    EXPECT_EQ(compared, beams * count);
}
