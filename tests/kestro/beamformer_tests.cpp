/*
 * Checks the numbers that the sonar configuration code computes: per-beam element weights and
 * delays, filter taps with their gains, and the beam and weighting tables. Inputs and results
 * partly pass through global state (the sonar_config_ arrays and structs), which tests prepare
 * with Boot or Fan and sometimes overwrite on purpose. Such an override has to come after the call
 * that fills the array and before the call that reads it. Results are compared with geometry
 * worked out in the test, with fixed values, or with a frequency response that scipy computes from
 * the same taps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "../support/RunPython.h"
#include "kestro/sonar_config.h"
#include "kestro/vert_filter_table.h"
#include "kestro_test_util.h"

namespace {

using kestro_test::Boot;

std::string Taps(const int16_t* t, int n) {
    std::ostringstream s;
    s << "[";
    for (int i = 0; i < n; ++i) s << (i ? "," : "") << t[i];
    s << "]";
    return s.str();
}

// Default arc, beams spread over 160 degrees.
void Fan() {
    Boot();
    calc_element_geometry(&sonar_config_fpga);
    calc_beam_directions(&sonar_config_fpga);
}

TEST(Beamformer, FocusedDelaysAlignAFocusSourceWithinOneStep) {
    Fan();
    static int16_t apz[512][128], dly[512][128];
    const float c = 1500, F = 10;
    calc_beamformer(64, F, c, 84.05556f, 0, apz, dly);
    for (int b : {0, 100, 255, 256, 400, 511}) {
        const double th = sonar_config_teta[b];
        const double px = std::sin(th) * F, pz = std::cos(th) * F;
        double lo = 1e9, hi = -1e9;
        int dmax = 0, active = 0;
        for (int e = 0; e < 128; ++e) {
            if (apz[b][e] <= 0) continue;
            ++active;
            const double dx = px - sonar_config_x_el[e], dz = pz - sonar_config_z_el[e];
            // Delays count steps of a 5 MHz clock, 0.2 us each. Travel time plus delay should be
            // the same for all weighted elements, so the spread hi - lo times 5e6 is the error in
            // steps.
            const double arrival = std::sqrt(dx * dx + dz * dz) / c + dly[b][e] / 5e6;
            lo = std::fmin(lo, arrival);
            hi = std::fmax(hi, arrival);
            dmax = std::max<int>(dmax, dly[b][e]);
        }
        ASSERT_GT(active, 10) << "beam " << b;
        EXPECT_LE((hi - lo) * 5e6, 1.0) << "beam " << b;
        EXPECT_EQ(dmax, 507) << "beam " << b;
        for (int e = 0; e < 128; ++e) {
            EXPECT_GE(dly[b][e], 0);
            EXPECT_LE(dly[b][e], 507);
            EXPECT_LE(apz[b][e], 127);
        }
    }
}

TEST(Beamformer, FullApertureKeepsTheReferenceWithinOneElementOfTheCentre) {
    Fan();
    static int16_t apz[512][128], dly[512][128];
    calc_beamformer(128, 10, 1500, 84.05556f, 1, apz, dly);
    // Half window 1: the window stays centred on element 63 or 64 also for beams steered 25
    // degrees off (elements whose delays leave 0..507 are dropped further out).
    for (int b : {180, 200, 255, 256, 311, 330}) {
        // Weighted mean element index: equal weights on 63 and 64 give 63.5, the middle of 0..127.
        double sw = 0, se = 0;
        for (int e = 0; e < 128; ++e) {
            sw += apz[b][e];
            se += double(apz[b][e]) * e;
        }
        ASSERT_GT(sw, 0);
        EXPECT_NEAR(se / sw, 63.5, 1.0) << b;
    }
}

TEST(Beamformer, SplitSubBeamPastTheLastElementLosesThoseEntries) {
    Fan();
    sonar_config_fpga.bf_mode = 1;
    calc_subarrays(&sonar_config_fpga);
    calc_subarray_steering(&sonar_config_fpga);
    // Push the last sub-beam's centre to the edge so that its window would reach past element 127.
    sonar_config_2x_cel_sub[127] = 255;
    static int16_t apz[512][128], dly[512][128];
    calc_split_beamformer(sonar_config_d_sub, sonar_config_D_sub, 10, 1500, 0.154915f, apz, dly);
    // Four beams per sub-beam, each window 21 wide and 7 further on: beam 508 covers 107..127, 509
    // starts at 114, 510 at 121 and 511 at 128, together 42 elements. The centre is stored
    // doubled, so 255 stands for 127.5 and first is (213 + 1) / 2 = 107.
    const int span = 3 * 7 + 21;
    const int first = ((255 - span) + 1) / 2;  // 107: the sub-beam would cover 107..148
    // Beam 511's window (128..148) lies wholly past the array; beam 510's (121..141) keeps 121..127.
    for (int e = 0; e < 128; ++e) {
        EXPECT_EQ(apz[511][e], 0) << e;
        EXPECT_EQ(dly[511][e], 0) << e;
    }
    EXPECT_EQ(apz[510][first + 2 * 7 - 1], 0);
    EXPECT_GT(apz[510][127], 0);
    // Ordinary sub-beams keep a full window of D entries per beam with delays around 507.
    int n = 0;
    for (int e = 0; e < 128; ++e)
        if (apz[256][e] > 0) {
            ++n;
            EXPECT_GT(dly[256][e], 400);
        }
    EXPECT_EQ(n, 21);
}

TEST(Beamformer, BadElementsMuteAndInvertedElementsNegateInEveryBeam) {
    Fan();
    static int16_t apz[512][128], dly[512][128];
    calc_beamformer(64, 10, 1500, 84.05556f, 1, apz, dly);
    // Set after calc_beamformer, so apz and dly stay as the unmodified reference and the flags act
    // only in calc_beamformer_config.
    sonar_config_bad_elements[60] = 1;
    sonar_config_inverted_elements[66] = 1;
    static beamformer_config_t blk;
    calc_beamformer_config(apz, dly, 0, &blk);
    long sum = 0;
    for (int b = 0; b < 512; ++b) {
        EXPECT_EQ(blk.apz[b][60], 0);
        EXPECT_EQ(blk.delay[b][60], dly[b][60]);
        EXPECT_EQ(blk.apz[b][66], -apz[b][66]);
        for (int e = 0; e < 128; ++e) sum += blk.apz[b][e];
    }
    // The shift by 9 divides by the 512 beams and rounds down: a sum of 5000 gives 9. Muted and
    // negated weights are already in the sum.
    EXPECT_FLOAT_EQ(blk.gain, float(std::labs(sum) >> 9));
    // Flip reverses the element order.
    sonar_config_bad_elements[60] = 0;
    sonar_config_inverted_elements[66] = 0;
    calc_beamformer_config(apz, dly, 1, &blk);
    // Element e takes the values of 127 - e, so 0 reads 127 and 5 reads 122.
    EXPECT_EQ(blk.apz[10][0], apz[10][127]);
    EXPECT_EQ(blk.delay[300][5], dly[300][122]);
}

TEST(Beamformer, TestPatterns) {
    static int16_t apz[512][128], dly[512][128];
    struct Case {
        int type, a, b, c, beam, el, apz, delay;
    } cases[] = {
        {0, 5, 100, 30, 130, 7, 100, 30},    // element (a + k) mod 128
        {1, 7, 200, 90, 7, 72, 90, 0},       // element b mod 128 of beam a
        {2, 3, 10, 50, 400, 3, 127, 210},    // delay b + k c / 100
        {2, 3, 10, 500, 511, 3, 127, 507},   // clamped
        {3, 64, 0, 20, 300, 64, 60, 0},      // apodisation b + k c / 100
        {4, 0, 100, 40, 8, 2, 100, 0},       // element a + k/4
        {4, 0, 100, 40, 8, 3, 40, 0},        // and its neighbours
        {4, 0, 100, 40, 0, 127, 40, 0},      // wrapping below 0
    };
    // In the fourth case beam 511 would get 10 + 500 x 511 / 100 = 2565, which is cut to 507; in
    // the last, beam 0 is centred on element 0 and its lower neighbour becomes 127.
    for (const Case& k : cases) {
        calc_test_beamformer(k.type, k.a, k.b, k.c, apz, dly);
        EXPECT_EQ(apz[k.beam][k.el], k.apz) << "type " << k.type;
        EXPECT_EQ(dly[k.beam][k.el], k.delay) << "type " << k.type;
    }
    calc_test_beamformer(1, 600, 1, 1, apz, dly);  // no such beam
    // The tables still held the last case's values, so zeros here show that the call clears them
    // even for a beam it cannot set.
    for (int b = 0; b < 512; ++b)
        for (int e = 0; e < 128; ++e) ASSERT_EQ(apz[b][e], 0);
}

TEST(Filters, BandpassPassbandAndGainAgainstFreqz) {
    Boot();
    int16_t taps[80];
    calc_bandpass_filter(0, 80000, 0, taps);
    // Centre frequency 0 gives a single tap of 127 at index 40, which delays and scales a signal
    // but keeps its shape.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(taps[i], i == 40 ? 127 : 0);

    calc_bandpass_filter(400000, 80000, 0, taps);
    // Fills sonar_config_gain from the taps, so it has to run before the gain is read.
    set_bandpass_filter(taps, 400000);
    const double gain = sonar_config_gain.bp_gain_value * std::ldexp(1.0, sonar_config_gain.gain_ref_bp);
    // scipy finds the band where the response is at least 1/sqrt(2) of its peak, and four times
    // the response at 400 kHz, the figure that the stored value and its power of two must
    // reproduce.
    const std::string out = RunPython(
        "import numpy as np\nfrom scipy.signal import freqz\n"
        "h = np.array(" + Taps(taps, 80) + ", float)\n"
        "w, H = freqz(h, worN=20000, fs=1.25e6)\n"
        "m = np.abs(H); band = w[m >= m.max() / np.sqrt(2)]\n"
        "print('%.0f %.0f %.4f' % (band.min(), band.max(), 4 * abs(np.sum(h * np.exp(-2j*np.pi*4e5/1.25e6*np.arange(80))))))\n",
        "bp.py");
    double lo = 0, hi = 0, g = 0;
    ASSERT_EQ(sscanf(out.c_str(), "%lf %lf %lf", &lo, &hi, &g), 3) << out;
    // One bin is 15625 Hz, so the band must reach from 375625 or lower to 424375 or higher; the
    // checks after it pin the edges to within 2 kHz.
    const double bin = 1.25e6 / 80;
    EXPECT_LE(lo, 360000 + bin);
    EXPECT_GE(hi, 440000 - bin);
    EXPECT_NEAR(lo, 358000, 2000);
    EXPECT_NEAR(hi, 439000, 2000);
    EXPECT_NEAR(gain, g, 1e-3 * g);
    EXPECT_EQ(sonar_config_gain.bp_gain_log2, int(std::log2(sonar_config_gain.bp_gain_value)));

    // Bandwidth 0: one cosine bin, symmetric about the centre.
    calc_bandpass_filter(400000, 0, 0, taps);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(taps[i], taps[79 - i]);
    EXPECT_NE(taps[40], 0);
}

TEST(Filters, MatchFilterIsTheTimeReversedReplicaAndLimitsItsLength) {
    Boot();
    int16_t taps[256];
    // 2 ms at 312.5 kHz is 625 samples: limited to 256.
    calc_match_filter(100000, 20000, 0.002f, 0, 1, 312500, taps);
    EXPECT_NE(taps[0], 0);
    EXPECT_NE(taps[250], 0);
    // 0.5 ms: 156 taps centred, the rest 0.
    calc_match_filter(100000, 20000, 0.0005f, 0, 1, 312500, taps);
    // 156 taps leave 100 free, 50 on each side, so the replica occupies 50..205.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(taps[i], 0);
    for (int i = 206; i < 256; ++i) EXPECT_EQ(taps[i], 0);
    set_match_filter(taps, 100000);
    const double gain = sonar_config_gain.mf_gain_value * std::ldexp(1.0, sonar_config_gain.gain_ref_mf);
    const std::string out = RunPython(
        "import numpy as np\nfrom scipy.signal import freqz\n"
        "h = np.array(" + Taps(taps, 256) + ", float)\n"
        "w, H = freqz(h, worN=8192, fs=312500)\n"
        "m = np.abs(H); band = w[m >= m.max() / 2]\n"
        "print('%.0f %.0f %.4f' % (band.min(), band.max(), 4 * abs(np.sum(h * np.exp(-2j*np.pi*1e5/312500*np.arange(256))))))\n",
        "mf.py");
    double lo = 0, hi = 0, g = 0;
    ASSERT_EQ(sscanf(out.c_str(), "%lf %lf %lf", &lo, &hi, &g), 3) << out;
    const double bin = 312500.0 / 156;
    EXPECT_LE(lo, 90000 + bin);
    EXPECT_GE(hi, 110000 - bin);
    EXPECT_NEAR(gain, g, 1e-3 * g);
    // Dirac form.
    calc_bp_match_filter(0, 0, 312500, taps);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(taps[i], i == 128 ? 126 : 0);
    // Unknown sweep type: all 0.
    calc_match_filter(100000, 20000, 0.0005f, 3, 0, 312500, taps);
    // The array held the single tap at 128 before, so this also shows that it is overwritten.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(taps[i], 0);
}

TEST(Filters, VerticalFilterRowsAndDelays) {
    struct Row {
        int n;
        int32_t w[9];
        int16_t d0, d1;
        float delay;
    } rows[] = {
        {0, {-140416470, 187472803, 0, 0, 560399078, 1120798157, 560399078, 0, 0}, 30, 31, 1},
        {3, {-140416470, 187472803, 0, 0, 560399078, 1120798157, 560399078, 0, 0}, 30, 31, 1},
        {10, {-2099249155, 1493585588, -368824259, 0, 397015987, 1191047963, 1191047963, 397015987, 0}, 30, 35, 4},
        {50, {-989658966, 1371283383, -846198896, 196186685, 195222001, 780888006, 1171332009, 780888006, 195222001},
         28, 44, 24},
        {254, {-1057272698, 1561708687, -1025332141, 252460774, 331861805, 1327447223, 1991170834, 1327447223,
               331861805},
         28, 54, 124},
        // Lengths past the table get its last row.
        {255, {-1057272698, 1561708687, -1025332141, 252460774, 331861805, 1327447223, 1991170834, 1327447223,
               331861805},
         28, 54, 124},
        {900, {-1057272698, 1561708687, -1025332141, 252460774, 331861805, 1327447223, 1991170834, 1327447223,
               331861805},
         28, 54, 124},
    };
    for (const Row& r : rows) {
        uint8_t blk[40];
        EXPECT_FLOAT_EQ(calc_vert_filter_params(r.n, blk), r.delay) << r.n;
        int32_t w[9];
        int16_t d[2];
        // The 40 bytes hold nine int32 words and then two int16 values; memcpy reads them without
        // asking the byte array for int32 alignment.
        memcpy(w, blk, 36);
        memcpy(d, blk + 36, 4);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(w[i], r.w[i]) << r.n << " word " << i;
        EXPECT_EQ(d[0], r.d0);
        EXPECT_EQ(d[1], r.d1);
    }
    EXPECT_FLOAT_EQ(vert_filter_delay_table[100], 48);
    EXPECT_FLOAT_EQ(vert_filter_delay_table[200], 97);
    for (int n = 1; n < VERT_FILTER_ROWS; ++n) EXPECT_GE(vert_filter_delay_table[n], vert_filter_delay_table[n - 1]);
}

TEST(Beams, DirectionsResamplingAndWeights) {
    Fan();
    const sonar_config_t& c = sonar_config_fpga;
    // The first beam centre lies half a beam inside the sector edge: over 160 degrees a beam is
    // 0.3125 wide and beam 0 points at about -79.84.
    EXPECT_NEAR(sonar_config_teta[0], -c.opening_angle / 2 + c.opening_angle / 1024, 1e-6);
    EXPECT_NEAR(sonar_config_teta_sub[0], (sonar_config_teta[0] + sonar_config_teta[3]) / 2, 1e-6);
    calc_resampled_beam_directions();
    // Resampled angles are equidistant in tangent and the weights place each between its channels.
    for (int k = 1; k < 255; ++k) {
        const int j = sonar_config_resample_ch[k];
        EXPECT_LE(sonar_config_teta[j], sonar_config_teta_resampled[k]);
        EXPECT_LT(sonar_config_teta_resampled[k], sonar_config_teta[j + 1]);
    }
    uint16_t w[1024];
    calc_weighted_sum_params(1, 50000, 1838, w);
    // The first 512 weights climb from both ends in steps of 1838 >> 4 = 114, reaching 1710 at
    // index 15; further in, the full 1838 applies.
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[15], 15 * (1838 >> 4));
    EXPECT_EQ(w[511 - 15], 15 * (1838 >> 4));
    EXPECT_EQ(w[100], 1838);
    // The second half has a notch around its index 256 with steps of 50000 >> 5 = 1562. The middle
    // gets one step, not 0; 31 away it is 48422, and at 32 the full 50000, not 32 x 1562 = 49984.
    EXPECT_EQ(w[512 + 256], 50000 >> 5);
    EXPECT_EQ(w[512 + 256 + 31], 31 * (50000 >> 5));
    EXPECT_EQ(w[512 + 256 - 31], 31 * (50000 >> 5));
    EXPECT_EQ(w[512 + 256 + 32], 50000);
    calc_weighted_sum_params(0, 50000, 1838, w);
    EXPECT_EQ(w[3], 0xffff);
    EXPECT_EQ(w[600], 0);
    uint32_t bpm[16];
    calc_BPM_identity(bpm);
    // Two 16-bit entries share a word, low half first, so an entry is half-word 4 x row + column:
    // row 2, column 2 is number 10, the low half of word 5.
    EXPECT_EQ(bpm[0] & 0xffff, 32767u);  // row 0, column 0
    EXPECT_EQ(bpm[2] >> 16, 32767u);     // row 1, column 1
    EXPECT_EQ(bpm[5] & 0xffff, 32767u);  // row 2, column 2
    EXPECT_EQ(bpm[7] >> 16, 32767u);     // row 3, column 3
    for (int i = 8; i < 16; ++i) EXPECT_EQ(bpm[i], 0u);
}

TEST(Beams, ApproximateTransmitCorrectionFollowsTheExactOne) {
    Fan();
    static float exact[512][32], approx[512][32];
    const float dirs[3] = {0.0f, 0.1f, -0.2f};
    calc_sonar_to_cp_corrections(sonar_config_teta, dirs, 3, sonar_config_teta, exact);
    calc_approx_sonar_to_cp_corrections(sonar_config_teta, dirs, 3, sonar_config_teta, approx);
    // Only every thirteenth beam from 100 to 399 is compared, so the test says nothing about the
    // accuracy of the outer beams.
    for (int j = 0; j < 3; ++j)
        for (int i = 100; i < 412; i += 13) EXPECT_NEAR(approx[i][j], exact[i][j], 0.01) << i << " " << j;
    EXPECT_NEAR(exact[300][0], 0, 1e-6);
}

}  // namespace
