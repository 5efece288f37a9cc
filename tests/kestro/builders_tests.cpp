// Behaviour of the bathymetry builders (angle order, the corr1 switch, multi-detection with its
// intensity table, detections from sidescan), the angle-of-incidence estimate and the sidescan
// and snippet demo generators, from the worked examples of their definitions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestro/alg.h"
#include "kestro/bitmaptext.h"
#include "kestro/bundle_data.h"
#include "kestro/demo_data.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"
#include "protocol/SonarPacketHeader.h"

namespace {

uint32_t U32(const uint8_t* p, size_t o) { return sonar_protocol::LoadU32(p + o); }
uint16_t U16(const uint8_t* p, size_t o) {
    uint16_t v;
    memcpy(&v, p + o, 2);
    return v;
}
float F32(const uint8_t* p, size_t o) {
    float f;
    memcpy(&f, p + o, 4);
    return f;
}
const uint8_t* Rec(const std::vector<uint8_t>& p, int k) { return p.data() + 112 + 20 * k; }

// Booted head with every per-beam angle and delay correction cleared; restored afterwards.
struct Builders : ::testing::Test {
    std::vector<float> corr0, corr1, calib, vexa;
    std::vector<int16_t> delay;
    uint16_t regs[NUM_FPGA_REGS];
    std::vector<uint8_t> p = std::vector<uint8_t>(BATHY_PACKET_MAX_SIZE);

    void SetUp() override {
        kestro_test::Boot();
        corr0.assign(applied_sonar_config_teta_corr0, applied_sonar_config_teta_corr0 + 512);
        corr1.assign(applied_sonar_config_teta_corr1, applied_sonar_config_teta_corr1 + 512);
        calib.assign(sonar_config_teta_by_beam_corr_calib, sonar_config_teta_by_beam_corr_calib + 512);
        vexa.assign(&sonar_config_teta_corr_vexa[0][0], &sonar_config_teta_corr_vexa[0][0] + 512 * 32);
        delay.assign(applied_sonar_config_delay_corr, applied_sonar_config_delay_corr + 512);
        memset(applied_sonar_config_teta_corr0, 0, sizeof(applied_sonar_config_teta_corr0));
        memset(applied_sonar_config_teta_corr1, 0, sizeof(applied_sonar_config_teta_corr1));
        memset(sonar_config_teta_by_beam_corr_calib, 0, sizeof(sonar_config_teta_by_beam_corr_calib));
        memset(sonar_config_teta_corr_vexa, 0, sizeof(sonar_config_teta_corr_vexa));
        memset(applied_sonar_config_delay_corr, 0, sizeof(applied_sonar_config_delay_corr));
        read_mapped_fpgaregs(regs);
    }
    void TearDown() override {
        memcpy(applied_sonar_config_teta_corr0, corr0.data(), sizeof(applied_sonar_config_teta_corr0));
        memcpy(applied_sonar_config_teta_corr1, corr1.data(), sizeof(applied_sonar_config_teta_corr1));
        memcpy(sonar_config_teta_by_beam_corr_calib, calib.data(), sizeof(sonar_config_teta_by_beam_corr_calib));
        memcpy(&sonar_config_teta_corr_vexa[0][0], vexa.data(), sizeof(sonar_config_teta_corr_vexa));
        memcpy(applied_sonar_config_delay_corr, delay.data(), sizeof(applied_sonar_config_delay_corr));
    }
    // Transmit-delay offset D of the plain builder, read back from a built record.
    int32_t Offset(float rate) {
        std::vector<uint16_t> det(1536, 0);
        det[0] = 20000;
        bundle_bathy_packet(p.data(), det.data(), nullptr, rate, 1, regs, nullptr, 0, 0);
        return int32_t(U32(p.data(), 112)) - 20000;
    }
};

TEST_F(Builders, Corr1SwitchesAtThirtyOneSamples) {
    const float rate = 78125.0f;
    const int32_t D = Offset(rate);
    std::vector<uint16_t> det(1536, 0);
    for (int b = 0; b < 512; ++b) det[2 * b] = uint16_t(1000 - D);
    const struct {
        int beam;
        int32_t s;
        double corr;  // the corr1 term expected
    } cases[] = {{10, 30, 3.0 * 0.033333335}, {11, 31, 3.0 / 31.0}, {12, 1, 3.0 * 0.033333335}, {13, 600, 3.0 / 600.0}};
    for (const auto& c : cases) {
        applied_sonar_config_teta_corr1[c.beam] = 3.0f;
        det[2 * c.beam] = uint16_t(c.s - D);
    }
    bundle_bathy_packet(p.data(), det.data(), nullptr, rate, 512, regs, nullptr, 1, 0);
    for (const auto& c : cases) {
        const uint8_t* r = Rec(p, c.beam);
        EXPECT_EQ(U32(r, 0), uint32_t(c.s)) << c.beam;
        EXPECT_NEAR(F32(r, 4), applied_sonar_config_teta[c.beam] + c.corr, 2e-6) << c.beam;
    }
    // A corrected sample number of 0 or below is stored as 1 and takes the short-range term.
    det[2 * 12] = uint16_t(-5 - D);
    bundle_bathy_packet(p.data(), det.data(), nullptr, rate, 512, regs, nullptr, 1, 0);
    EXPECT_EQ(U32(Rec(p, 12), 0), 1u);
    EXPECT_NEAR(F32(Rec(p, 12), 4), applied_sonar_config_teta[12] + 0.1, 2e-6);
}

TEST_F(Builders, AngleOrderReplacesAndMarksOutOfOrderBeams) {
    const float* teta = applied_sonar_config_teta;
    ASSERT_GT(teta[511], teta[0]);  // the booted fan ascends
    ASSERT_GT(teta[101], teta[100]);
    std::vector<uint16_t> det(1536, 0);
    for (int b = 0; b < 512; ++b) {
        det[2 * b] = 3000;
        det[2 * b + 1] = 400;  // quality int_sqrt16(200) = 14
        det[1024 + b] = 100;
    }
    // Beam 100 falls below beam 99; beam 102 falls back to beam 100's own angle, beam 103 lies
    // just above that but below beam 101.
    const float a99 = teta[99];
    applied_sonar_config_teta_corr0[100] = (teta[99] - teta[100]) - 0.001f;
    applied_sonar_config_teta_corr0[102] = teta[100] - teta[102];
    applied_sonar_config_teta_corr0[103] = (teta[100] + 0.0001f) - teta[103];
    bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, regs, nullptr, 1, 1);
    struct {
        int beam;
        uint16_t flags;
        float angle;
    } expect[] = {
        {99, 7, a99},
        {100, 4, a99},                         // takes the comparison value: beam 99's angle
        {101, 7, teta[101]},                   // compared with beam 100's own (computed) angle
        {102, 4, teta[101]},
        {103, 7, teta[100] + 0.0001f},         // above beam 102's computed angle: in order
        {104, 7, teta[104]},
    };
    for (const auto& e : expect) {
        const uint8_t* r = Rec(p, e.beam);
        EXPECT_EQ(U16(r, 16), e.flags) << e.beam;
        EXPECT_NEAR(F32(r, 4), e.angle, 1e-6) << e.beam;
        EXPECT_EQ(r[19], e.flags == 7 ? 14 : 0) << e.beam;
        EXPECT_EQ(r[18], 0) << e.beam;
    }
    // The first beam is compared against -10 and always passes.
    EXPECT_EQ(U16(Rec(p, 0), 16), 7);
    // Without the check the same detections keep their own angles.
    bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, regs, nullptr, 1, 0);
    EXPECT_EQ(U16(Rec(p, 100), 16), 7);
    EXPECT_NEAR(F32(Rec(p, 100), 4), teta[99] - 0.001f, 1e-6);
}

// Each data type code of `set_resample` gives its beam count, equiangular (even steps of angle)
// or equidistant (even steps of tan on a flat bottom); the mixed code is equiangular within 50
// degrees of the centre and equidistant beyond.
TEST_F(Builders, EachDataTypeCodeRunsItsBeamDistribution) {
    std::vector<uint16_t> det(1536, 0);
    for (int b = 0; b < 512; ++b) {
        det[2 * b] = 3000;
        det[1024 + b] = 100;
    }
    enum Spacing { EA, ED, Mixed };
    const struct {
        int code;
        uint32_t beams;
        Spacing spacing;
    } cases[] = {{0, 512, EA},  {1, 512, EA},  {6, 512, EA},   {2, 256, EA},   {7, 256, EA},     {3, 256, ED},
                 {5, 256, ED},  {4, 512, ED},  {8, 1024, EA},  {9, 1024, EA},  {10, 1024, ED},   {11, 0, Mixed}};
    for (const auto& c : cases) {
        ASSERT_EQ(distribute_and_bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, c.code, regs, nullptr,
                                                     0),
                  1)
            << c.code;
        const uint32_t n = U32(p.data(), 32);
        std::vector<double> a(n);
        for (uint32_t k = 0; k < n; ++k) a[k] = F32(Rec(p, int(k)), 4);
        if (c.spacing == Mixed) {
            EXPECT_GT(n, 1024u) << c.code;
        } else {
            EXPECT_EQ(n, c.beams) << c.code;
        }
        ASSERT_GE(n, 2u) << c.code;
        // Steps in angle (EA) or in tan (ED), each against the mean step.
        const auto x = [&](double angle, bool tan) { return tan ? std::tan(angle) : angle; };
        const auto evenly = [&](uint32_t from, uint32_t to, bool tan) {
            const double mean = (x(a[to], tan) - x(a[from], tan)) / double(to - from);
            double worst = 0;
            for (uint32_t k = from; k < to; ++k)
                worst = std::max(worst, std::fabs(x(a[k + 1], tan) - x(a[k], tan) - mean) / mean);
            return worst;
        };
        if (c.spacing == Mixed) {
            const double mid = (a.front() + a.back()) / 2, lo = mid - 50 * M_PI / 180, hi = mid + 50 * M_PI / 180;
            uint32_t first = 0, last = n - 1;
            while (a[first] < lo) ++first;
            while (a[last] > hi) --last;
            EXPECT_LT(evenly(first, last, false), 0.1) << "centre equiangular";
            EXPECT_LT(evenly(last + 1, n - 1, true), 0.1) << "edge equidistant";
        } else {
            // (The weights' 1/256 steps leave a few per cent at the 80 degree edges.)
            EXPECT_LT(evenly(0, n - 1, c.spacing == ED), 0.1) << c.code;
            EXPECT_GT(evenly(0, n - 1, c.spacing != ED), 0.5) << c.code << " is not the other spacing";
        }
    }
}

// Reference detections whose every fourth beam makes the intensity table: entry e of the sorted
// table has sample number 100 + 10 e and intensity 1000 + e. The beams are stored in descending
// order of sample number, so the table must be sorted.
std::vector<uint16_t> TableReference() {
    std::vector<uint16_t> ref(1536, 0);
    for (int b = 0; b < 512; ++b) {
        ref[2 * b] = 50;
        ref[2 * b + 1] = 160;  // (160 >> 4) + 1 = 11
        ref[1024 + b] = 0;
    }
    for (int e = 0; e < 128; ++e) {
        ref[2 * (4 * e)] = uint16_t(100 + 10 * (127 - e));
        ref[1024 + 4 * e] = uint16_t(1000 + (127 - e));
    }
    return ref;
}

TEST_F(Builders, IntensityTableLookup) {
    std::vector<uint16_t> cand(1536, 0);
    auto ref = TableReference();
    bundle_md_bathy_packet(p.data(), cand.data(), ref.data(), 78125.0f, regs, nullptr, 0, 0, 16, 0);
    const struct {
        uint16_t s, intensity;
    } cases[] = {
        {89, 0},       // s + 10 below the first entry
        {90, 1001},    // from entry 32 downward to entry 1
        {100, 1001},   //
        {800, 1069},   // entry 70 holds 800: not below s, so the last step goes down
        {805, 1071},   // entry 70 is below s: the last step goes up
        {5000, 1127},  // beyond the table: entry 127
        {741, 1065},   // entry 64 (740) below s: the search starts at 96
    };
    for (const auto& c : cases) EXPECT_EQ(find_intensity_by_sn(c.s), c.intensity) << c.s;
    // Entries are ordered by sample number.
    uint16_t a[2] = {7, 0}, b[2] = {9, 0};
    EXPECT_LT(compare_sn_function(a, b), 0);
    EXPECT_GT(compare_sn_function(b, a), 0);
    // table_factor 0 leaves the table as it is.
    std::vector<uint16_t> other(1536, 7);
    bundle_md_bathy_packet(p.data(), cand.data(), other.data(), 78125.0f, regs, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(find_intensity_by_sn(800), 1069);
}

TEST_F(Builders, MultiDetectionKeepsOnlyCandidatesPassingAllTests) {
    const float rate = 78125.0f;  // the applied sample rate: gate scale m = 256
    ASSERT_FLOAT_EQ(sonar_config_fpga_applied.sample_rate, rate);
    const int32_t D = Offset(rate);
    auto kept = [&](std::vector<int>* beams) {
        beams->clear();
        const uint32_t n = U32(p.data(), 32);
        EXPECT_EQ(U32(p.data(), 8), 112 + 20 * n);
        for (uint32_t k = 0; k < n; ++k) {
            const float a = F32(Rec(p, int(k)), 4);
            int best = 0;
            for (int b = 1; b < 512; ++b)
                if (std::fabs(applied_sonar_config_teta[b] - a) < std::fabs(applied_sonar_config_teta[best] - a))
                    best = b;
            beams->push_back(best);
        }
    };
    std::vector<int> beams;

    // 1. Gate with margin 50: lower 1000, upper 2001 give 1050 <= sample <= 1950; no delay added.
    std::vector<uint16_t> cand(1536, 0), ref(1536, 0), gates(1024);
    for (int b = 0; b < 512; ++b) {
        gates[2 * b] = 1000;
        gates[2 * b + 1] = 2001;
        ref[2 * b + 1] = 160;
    }
    cand[2 * 3] = 1049;
    cand[2 * 4] = 1050;
    cand[2 * 5] = 1950;
    cand[2 * 6] = 1951;
    cand[2 * 4 + 1] = 1100;  // quality int_sqrt16(1100 / 11) = 10
    applied_sonar_config_teta_corr0[4] = 0.5f;  // not applied by this builder
    const uint32_t ping = get_ping_number();
    bundle_md_bathy_packet(p.data(), cand.data(), ref.data(), rate, regs, gates.data(), 0, 0, 0, 50);
    kept(&beams);
    EXPECT_EQ(beams, (std::vector<int>{4, 5}));
    EXPECT_EQ(U32(p.data(), 36), ping + 1);  // a new ping
    const uint8_t* r = Rec(p, 0);
    ASSERT_GT(1050 + D, 1);
    EXPECT_EQ(U32(r, 0), uint32_t(1050 + D));
    EXPECT_NEAR(F32(r, 4), applied_sonar_config_teta[4], 1e-6);
    EXPECT_EQ(U16(r, 16), 7);
    EXPECT_EQ(r[19], 10);

    // 2. Mean of the reference amplitudes (sum >> 9) times mean_factor / 16.
    for (int b = 0; b < 512; ++b) {
        ref[1024 + b] = 1600;
        cand[2 * b] = 3000;
        cand[1024 + b] = 0;
    }
    cand[1024 + 0] = 1599;
    cand[1024 + 1] = 1600;
    bundle_md_bathy_packet(p.data(), cand.data(), ref.data(), rate, regs, nullptr, 16, 0, 0, 0);
    kept(&beams);
    EXPECT_EQ(beams, (std::vector<int>{1}));

    // 3. The beam's own reference amplitude times reference_factor / 16.
    ref[1024 + 5] = 100;
    cand[1024 + 0] = cand[1024 + 1] = 0;
    cand[1024 + 5] = 200;
    cand[1024 + 6] = 3199;
    cand[1024 + 7] = 3200;
    bundle_md_bathy_packet(p.data(), cand.data(), ref.data(), rate, regs, nullptr, 0, 32, 0, 0);
    kept(&beams);
    EXPECT_EQ(beams, (std::vector<int>{5, 7}));

    // 4. The intensity table at the candidate's sample number times table_factor / 16; below the
    //    table (sample + 10 under its first entry) the test does not apply.
    auto table = TableReference();
    for (int b = 0; b < 512; ++b) {
        cand[2 * b] = 5000;
        cand[1024 + b] = 0;
    }
    cand[2 * 20] = 89;
    cand[2 * 21] = 800;
    cand[1024 + 21] = 1068;
    cand[2 * 22] = 805;
    cand[1024 + 22] = 1071;
    cand[1024 + 23] = 1127;
    bundle_md_bathy_packet(p.data(), cand.data(), table.data(), rate, regs, nullptr, 0, 0, 16, 0);
    kept(&beams);
    EXPECT_EQ(beams, (std::vector<int>{20, 22, 23}));
}

TEST_F(Builders, DetectionsFromSidescanAverageTenSamplesPerPair) {
    const sonar_config_t& a = sonar_config_fpga_applied;
    const float r = a.sidescan_sample_rate, sr = a.sample_rate;
    const int samples = 16384;
    std::vector<uint8_t> ss(92 + 8 * samples, 0);
    memcpy(ss.data(), regs, 92);
    const int64_t A = int64_t((double(calc_accoustic_lead()) + calc_tx2rx_delay(regs) - proc_delay(14) - 0.00001) * r);
    const int64_t B = int64_t(-(double(calc_tx_delay(regs)) + proc_delay(17)) * sr);
    ASSERT_GT(A - B, 0);  // every sample index lies above a lower gate of 0
    auto put = [&](int k, int pair, uint16_t amp, uint16_t beam) {
        memcpy(&ss[92 + 8 * k + 4 * pair], &amp, 2);
        memcpy(&ss[92 + 8 * k + 4 * pair + 2], &beam, 2);
    };
    for (int k = 0; k < 10; ++k) {
        put(k, 0, uint16_t(100 + k), 200);
        put(k, 1, 50, uint16_t(300 + k % 2));
    }
    for (int k = 10; k < 20; ++k) {
        put(k, 0, 999, 0);    // beam 0 is never counted
        put(k, 1, 70, 400);
    }
    put(25, 1, 80, 511);  // beam 511 neither
    std::vector<uint16_t> gates(1024);
    for (int b = 0; b < 512; ++b) {
        gates[2 * b] = 0;
        gates[2 * b + 1] = 65535;
    }
    const uint32_t ping = get_ping_number();
    EXPECT_EQ(bundle_bathy_packet_from_sidescan(p.data(), ss.data(), 30, gates.data()), 3);
    EXPECT_EQ(U32(p.data(), 32), 3u);
    EXPECT_EQ(U32(p.data(), 36), ping);  // not a new ping
    EXPECT_FLOAT_EQ(F32(p.data(), 28), r);
    const struct {
        uint32_t sample;
        int beam;
    } expect[] = {{uint32_t(A + 4), 300}, {uint32_t(A + 4), 200}, {uint32_t(A + 14), 400}};  // second pair first
    for (int k = 0; k < 3; ++k) {
        const uint8_t* rec = Rec(p, k);
        EXPECT_EQ(U32(rec, 0), expect[k].sample) << k;
        EXPECT_FLOAT_EQ(F32(rec, 4), applied_sonar_config_teta[expect[k].beam]) << k;
        EXPECT_FLOAT_EQ(F32(rec, 8), 65535.0f) << k;
        EXPECT_EQ(U16(rec, 16), 7) << k;
        EXPECT_EQ(rec[18], 4) << k;
    }
    // Mean amplitudes 50 and 104 (100..109) scaled alike.
    EXPECT_NEAR(F32(Rec(p, 1), 12) / F32(Rec(p, 0), 12), 104.0 / 50.0, 1e-5);

    // A gate that excludes the samples leaves no record.
    for (int b = 0; b < 512; ++b) gates[2 * b + 1] = uint16_t(A - B);
    EXPECT_EQ(bundle_bathy_packet_from_sidescan(p.data(), ss.data(), 30, gates.data()), 0);

    // Both pairs counted everywhere: the packet fills to its 2048-record capacity and stops.
    for (int k = 0; k < samples; ++k) {
        put(k, 0, 10, 100);
        put(k, 1, 10, 200);
    }
    for (int b = 0; b < 512; ++b) gates[2 * b + 1] = 65535;
    EXPECT_EQ(bundle_bathy_packet_from_sidescan(p.data(), ss.data(), samples, gates.data()), 2048);
    EXPECT_EQ(U32(p.data(), 8), BATHY_PACKET_MAX_SIZE);
}

TEST(AngleOfIncidence, RampAndEnds) {
    // A ramp of 10 samples per beam over a span of 10 beams at 0.002 rad per beam:
    // K = trunc(162.97466172610083 / sin(0.02)) = 8149, d = 100.
    std::vector<uint16_t> in(512);
    for (int b = 0; b < 512; ++b) in[b] = uint16_t(1000 + 10 * b);
    std::vector<int16_t> out(512, 0);
    aoi_estimator(in.data(), out.data(), 512, 10, 0.002f, 0);
    // b = 5: r = trunc(1050 / 32) = 32, v = trunc(100 x 8149 / 32) = 25465, 25465 - 24^3 = 11641.
    EXPECT_EQ(out[5], 11641);
    for (int b = 0; b < 5; ++b) EXPECT_EQ(out[b], out[5]) << b;
    // b = 506: r = trunc(6060 / 32) = 189, v = 4311, 4311 - 4^3 = 4247.
    EXPECT_EQ(out[506], 4247);
    for (int b = 507; b < 512; ++b) EXPECT_EQ(out[b], out[506]) << b;
    // The offset is taken off the range first: b = 5 with offset 26: r = trunc(1024 / 32) = 32.
    aoi_estimator(in.data(), out.data(), 512, 10, 0.002f, 26);
    EXPECT_EQ(out[5], 11641);
    // The span counts modulo 256: 266 is 10 again.
    aoi_estimator(in.data(), out.data(), 512, 266, 0.002f, 0);
    EXPECT_EQ(out[5], 11641);
    // A flat bottom has no slope.
    std::fill(in.begin(), in.end(), 3000);
    aoi_estimator(in.data(), out.data(), 512, 10, 0.002f, 0);
    for (int16_t v : out) EXPECT_EQ(v, 0);
}

struct DemoGenerators : ::testing::Test {
    std::string old_dir;
    void SetUp() override {
        kestro_test::Boot();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        old_dir = cwd;
        ASSERT_EQ(chdir(kestro_test::TempDir("kestro_demo").c_str()), 0);
        remove("sidescan_demotext.txt");
        reset_demo_data();
    }
    void TearDown() override {
        reset_demo_data();
        remove("sidescan_demotext.txt");
        EXPECT_EQ(chdir(old_dir.c_str()), 0);
    }
};

// Both amplitudes of a sidescan demo record as one vector (beam words left out).
std::vector<uint16_t> Amplitudes(const std::vector<uint8_t>& rec) {
    std::vector<uint16_t> a(2 * DEMO_SIDESCAN_SAMPLES);
    for (uint32_t i = 0; i < DEMO_SIDESCAN_SAMPLES; ++i) {
        a[2 * i] = U16(rec.data(), 92 + 8 * i);
        a[2 * i + 1] = U16(rec.data(), 92 + 8 * i + 4);
    }
    return a;
}

TEST_F(DemoGenerators, SidescanDrawsEachLineOverFortyPingsMirrored) {
    FILE* f = fopen("sidescan_demotext.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("AB\n", f);  // one line, ended like any text file
    fclose(f);
    std::vector<uint8_t> rec(92 + 8 * DEMO_SIDESCAN_SAMPLES);
    for (uint32_t i = 0; i < DEMO_SIDESCAN_SAMPLES; ++i) {
        const uint16_t beam = 0xBEEF;
        memcpy(&rec[92 + 8 * i + 2], &beam, 2);
        memcpy(&rec[92 + 8 * i + 6], &beam, 2);
    }
    std::vector<std::vector<uint16_t>> pings;
    for (int ping = 0; ping < 81; ++ping) {
        fetch_demo_sidescan_data(rec.data());
        pings.push_back(Amplitudes(rec));
    }
    // Ping 0 shows glyph row 7 of "AB" centred in a 32768-pixel row at scale 32: 'A' covers
    // pixels 16128..16383 and 'B' 16384..16639. The first amplitude runs outward over 'B', the
    // second mirrored over 'A'.
    auto pixel = [](int pos) {
        if (pos >= 16128 && pos < 16384) return (bitmap_font8x8['A'][7] >> (7 - (pos - 16128) / 32)) & 1;
        if (pos >= 16384 && pos < 16640) return (bitmap_font8x8['B'][7] >> (7 - (pos - 16384) / 32)) & 1;
        return 0;
    };
    const std::vector<uint16_t>& p0 = pings[0];
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(p0[2 * i], pixel(16384 + i) * 1000) << i;
        EXPECT_EQ(p0[2 * i + 1], pixel(16384 - i) * 1000) << i;
    }
    for (uint32_t i = 0; i < DEMO_SIDESCAN_SAMPLES; ++i) EXPECT_EQ(U16(rec.data(), 92 + 8 * i + 2), 0xBEEF);
    // Ping 39 draws glyph row 0; the line then starts again at row 7 on ping 40 and ping 80.
    std::vector<uint8_t> row(32768);
    get_row_from_string("AB", 32, row.data(), 32768, 0.0f, 0);
    EXPECT_EQ(pings[39][0], row[16384] * 1000);
    EXPECT_EQ(pings[40], pings[0]);
    EXPECT_EQ(pings[80], pings[0]);
    EXPECT_NE(pings[20], pings[0]);
}

TEST_F(DemoGenerators, SidescanWithoutFileShowsTheBuiltInText) {
    std::vector<uint8_t> rec(92 + 8 * DEMO_SIDESCAN_SAMPLES);
    fetch_demo_sidescan_data(rec.data());
    std::vector<uint8_t> row(32768);
    get_row_from_string("Kavden ZELK", 32, row.data(), 32768, 1.0f, 0);
    const auto a = Amplitudes(rec);
    for (uint32_t i = 0; i < DEMO_SIDESCAN_SAMPLES; ++i) {
        ASSERT_EQ(a[2 * i], row[16384 + i] * 1000) << i;
        ASSERT_EQ(a[2 * i + 1], row[16384 - i] * 1000) << i;
    }
}

TEST_F(DemoGenerators, SnippetRamps) {
    std::vector<uint8_t> rec(SNIPPET_RECORD_SIZE, 0xAA);
    fetch_demo_snippet_data(rec.data());
    for (int k : {0, 1, 3, 255, 511})
        for (int j : {0, 1, 64, 127}) EXPECT_EQ(U16(rec.data(), 1116 + 2 * (128 * k + j)), uint16_t(j * k)) << k;
    EXPECT_EQ(U16(rec.data(), 1116 + 2 * (128 * 511 + 127)), 64897);
    EXPECT_EQ(rec[1115], 0xAA);  // the register part before the samples is left alone
}

}  // namespace
