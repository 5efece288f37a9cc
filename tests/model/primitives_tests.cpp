// Image and vector primitives and the Gaussian motion detector. The wavelet is checked
// against PyWavelets, which the test runs under Debian's python3.
#include "model/GaussMotionDetector.h"
#include "model/ImagePrimitives.h"
#include "model/IppWorkspace.h"
#include "model/VectorOperations.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns the message of a std::logic_error thrown by f, or an empty string when nothing is
// thrown. Exceptions of other kinds pass through and fail the test.
std::string LogicError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(VectorOperations, Medians)
{
    VectorOperations v;
    const float f3[] = {3, 1, 2};
    const float f4[] = {4, 1, 3, 2};
    const uint8_t b4[] = {4, 1, 3, 2};
    const uint8_t b2[] = {255, 254};
    EXPECT_EQ(v.MedianValue(f3, 3), 2.0f);
    // An even count averages the two middle values: sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
    EXPECT_EQ(v.MedianValue(f4, 4), 2.5f);
    // The byte version divides as integers, so the same values give 5 / 2 = 2.
    EXPECT_EQ(v.MedianValue(b4, 4), 2);
    // 255 + 254 = 509 halves to 254; a sum kept in 8 bits would wrap to 253 and give 126.
    EXPECT_EQ(v.MedianValue(b2, 2), 254);  // no overflow in the sum
    EXPECT_EQ(v.MedianValue(f4, 1), 4.0f);
    EXPECT_EQ(f4[0], 4.0f);  // the input is untouched
    const std::string msg = "VectorOperations: MedianValue: Can't operate on arrays of length 0 or less.";
    EXPECT_EQ(LogicError([&] { v.MedianValue(f3, 0); }), msg);
    EXPECT_EQ(LogicError([&] { v.MedianValue(b4, -1); }), msg);
}

TEST(VectorOperations, HighIntensityLocations)
{
    VectorOperations v;
    // The sevens show that the output is cleared first: entries outside the processed windows come
    // out as 0, not 7.
    std::vector<uint8_t> out(10, 7);
    const float data[10] = {1, 5, 2, 9, 3, 8, 8, 8, 8, 8};
    // Only the window 0..4 is processed (5 + 5 is not below 10); median 3, factor 1: >= 3 kept.
    v.HighIntensityLocations(data, 10, 5, 5, 1.0f, out.data());
    EXPECT_EQ(out, (std::vector<uint8_t> {0, 5, 0, 9, 3, 0, 0, 0, 0, 0}));
    // Overlapping windows OR their results; step 2 processes windows at 0, 2, 4 (4 + 5 < 10).
    v.HighIntensityLocations(data, 10, 5, 2, 1.0f, out.data());
    // Window 2..6 holds 2, 9, 3, 8, 8 with median 8 and keeps 9, 8, 8; window 4..8 also has median
    // 8 and adds the eights up to index 8. The 3 at index 4 stays because window 0..4 kept it, and
    // index 9 lies in no window.
    EXPECT_EQ(out, (std::vector<uint8_t> {0, 5, 0, 9, 3, 8, 8, 8, 8, 0}));
    // Window not shorter than the profile: nothing processed.
    v.HighIntensityLocations(data, 10, 10, 1, 1.0f, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(10, 0));
    EXPECT_EQ(LogicError([&] { v.HighIntensityLocations(data, 0, 5, 1, 1.0f, out.data()); }),
              "VectorOperations: HighIntensityLocations: Can't operate on arrays of length 0 or less.");
    // A zero window length is reported by the median step, hence the other method's name in the
    // message.
    EXPECT_EQ(LogicError([&] { v.HighIntensityLocations(data, 10, 0, 1, 1.0f, out.data()); }),
              "VectorOperations: MedianValue: Can't operate on arrays of length 0 or less.");
    // A step of zero or less would never move the window forward, so it must throw; the wording is
    // left open.
    EXPECT_NE(LogicError([&] { v.HighIntensityLocations(data, 10, 5, 0, 1.0f, out.data()); }), "");
    EXPECT_NE(LogicError([&] { v.HighIntensityLocations(data, 10, 5, -3, 1.0f, out.data()); }), "");
}

TEST(ImagePrimitives, ConversionsAndThresholds)
{
    const float src[] = {2.5f, 3.5f, -3.0f, 300.0f, 0.49f, 70000.0f, std::nanf(""), 254.5f};
    uint8_t b[8];
    uint16_t u[8];
    FloatToByte(src, 4, 2, b);
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 254.5 gives 254. Values
    // outside the range stick to its ends, and NaN becomes 0.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t> {2, 4, 0, 255, 0, 255, 0, 254}));
    FloatToUShort(src, 8, 1, u);
    EXPECT_EQ(std::vector<uint16_t>(u, u + 8), (std::vector<uint16_t> {2, 4, 0, 300, 0, 65535, 0, 254}));
    float back[8];
    ByteToFloat(b, 8, 1, back);
    // The 300 was cut to 255 on the way to bytes, so converting back cannot recover it.
    EXPECT_EQ(back[3], 255.0f);
    UShortToFloat(u, 8, 1, back);
    EXPECT_EQ(back[5], 65535.0f);
    // The single-value conversion truncates, unlike the array version: 2.9 gives 2 where rounding
    // would give 3.
    EXPECT_EQ(FloatValueToUShort(2.9f), 2);
    EXPECT_EQ(FloatValueToUShort(-1.5f), 0);
    EXPECT_EQ(FloatValueToUShort(1e9f), 65535);
    EXPECT_EQ(UShortValueToFloat(65535), 65535.0f);

    const float t[] = {0.99f, 1.0f, 1.01f, -5.0f};
    float td[4];
    ThresholdToZero(t, 2, 2, td, 1.0f);
    // A value equal to the threshold is kept; only smaller ones become 0.
    EXPECT_EQ(std::vector<float>(td, td + 4), (std::vector<float> {0.0f, 1.0f, 1.01f, 0.0f}));
    EXPECT_EQ(MaxValue(t, 4), 1.01f);
    EXPECT_EQ(MinValue(t, 4), -5.0f);
    // A length of zero or less gives 0 without reading the array.
    EXPECT_EQ(MaxValue(t, 0), 0.0f);
    EXPECT_EQ(MinValue(t, -2), 0.0f);
}

TEST(IppWorkspace, CopiesSumsAndReplicates)
{
    IppWorkspace ws;
    const float src[] = {0.5f, 0.51f, 2.0f, 0.0f, -1.0f, 300.0f};
    float dst[6] = {9, 9, 9, 9, 9, 9};
    ws.MaskedCopy(src, 3, 2, dst);
    // 0.5 is not copied but 0.51 is. Skipped places keep the 9 that was there, so the caller must
    // fill dst beforehand.
    EXPECT_EQ(std::vector<float>(dst, dst + 6), (std::vector<float> {9, 0.51f, 2.0f, 9, 9, 300.0f}));

    float sums[2];
    ws.RowSums(src, 3, 2, sums);
    EXPECT_FLOAT_EQ(sums[0], 3.01f);
    EXPECT_FLOAT_EQ(sums[1], 299.0f);

    const uint8_t column[] = {1, 2, 3};
    std::vector<uint8_t> img(12, 0);
    ws.ReplicateColumn(column, 3, 4, img.data());
    EXPECT_EQ(img, (std::vector<uint8_t> {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
    ws.ReplicateColumn(column, 3, 0, img.data());  // width 0 writes nothing

    // A constant image stays constant under interpolation whose weights add up to 1, so the check
    // does not depend on the filter used.
    std::vector<float> small(4 * 4, 42.0f), big(8 * 6, 0.0f);
    EXPECT_TRUE(ws.ResizeFloat(small.data(), 4, 4, big.data(), 8, 6));
    for (float v : big)
        EXPECT_NEAR(v, 42.0f, 1e-3);
    std::vector<uint16_t> s16(4 * 4, 1000), d16(2 * 2, 0);
    EXPECT_TRUE(ws.ResizeUShort(s16.data(), 4, 4, d16.data(), 2, 2));
    EXPECT_EQ(d16, std::vector<uint16_t>(4, 1000));
    // An empty target size is refused with false rather than an exception.
    EXPECT_FALSE(ws.ResizeFloat(small.data(), 4, 4, big.data(), 0, 6));
}

TEST(IppWorkspace, MorphologyRemovesSpecksAndFillsGaps)
{
    IppWorkspace ws;  // mask 2 wide, 4 high
    const int w = 16, h = 16;
    // Prepares the morphology for this image size before the first open or close.
    ws.InitMorphology(w, h);
    std::vector<uint8_t> img(w * h, 0), out(w * h, 0);
    img[3 * w + 3] = 255;  // a speck
    for (int y = 6; y < 12; ++y)
        for (int x = 8; x < 12; ++x)
            img[size_t(y * w + x)] = 255;  // a block that holds the mask
    // Opening keeps only what the 2 × 4 mask fits into. The single pixel is too small, while the
    // block of 4 × 6 pixels holds it.
    ws.MorphOpen(img.data(), w, h, out.data());
    EXPECT_EQ(out[3 * w + 3], 0);
    EXPECT_EQ(out[8 * w + 9], 255);
    // Closing fills a one-pixel gap inside the block.
    img[8 * w + 9] = 0;
    ws.MorphClose(img.data(), w, h, out.data());
    EXPECT_EQ(out[8 * w + 9], 255);
}

TEST(IppWorkspace, WaveletMatchesPyWaveletsAndReconstructs)
{
    const int w = 24, h = 20;
    // A fixed seed gives the same image on every run, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(0.0f, 255.0f);
    std::vector<float> img(w * h);
    for (float& v : img)
        v = dist(rng);
    IppWorkspace ws;
    // Each of the four bands has half the width and height, here 12 × 10, and the caller provides
    // the memory.
    const int hw = w / 2, hh = h / 2;
    std::vector<float> a(hw * hh), dx(hw * hh), dy(hw * hh), dxy(hw * hh);
    ws.WaveletForward(img.data(), w, h, a.data(), dx.data(), dy.data(), dxy.data());

    std::ostringstream values;
    // Nine significant digits are enough to carry a float through decimal text without loss, so
    // both sides transform the same image.
    values.precision(9);
    for (float v : img)
        values << v << ",";
    // The script prints two lines for each band, the values in row order and then the number of
    // columns, in the order that the array below lists our bands.
    const std::string out = RunPython(
        "import numpy as np, pywt\n"
        "x = np.array([" + values.str() + "], dtype=np.float64).reshape(" + std::to_string(h) + "," +
        std::to_string(w) + ")\n"
        "cA, (cH, cV, cD) = pywt.dwt2(x, 'db3', mode='zero')\n"
        "for band in (cA, cV, cH, cD):\n"
        "    print(' '.join('%.6f' % v for v in band.ravel()))\n"
        "    print(band.shape[1])\n",
        "wavelet_ref.py");
    std::istringstream ref(out);
    const std::vector<float>* mine[] = {&a, &dx, &dy, &dxy};  // pywt's cV is the detail along rows
    for (const auto* band : mine) {
        std::string line;
        ASSERT_TRUE(std::getline(ref, line)) << out;
        std::istringstream nums(line);
        std::vector<double> r;
        double v;
        while (nums >> v)
            r.push_back(v);
        std::string colsLine;
        std::getline(ref, colsLine);
        // PyWavelets also keeps the border coefficients, so its rows are longer than ours: (24 + 6
        // - 1) / 2 = 14 columns against 12. Its values must be indexed with its own column count.
        const int cols = std::stoi(colsLine);
        // Our coefficient i is PyWavelets' i + 1; away from the borders both read the same samples.
        int compared = 0;
        // The bound keeps the samples read inside the image: y runs from 1 to 8 and x from 1 to
        // 10, which gives 80 comparisons per band.
        for (int y = 1; 2 * y + 3 <= h - 1; ++y)
            for (int x = 1; 2 * x + 3 <= w - 1; ++x) {
                EXPECT_NEAR((*band)[size_t(y * hw + x)], r[size_t((y + 1) * cols + x + 1)], 2e-3)
                    << "at " << x << "," << y;
                ++compared;
            }
        // Guards against loop bounds that compare nothing and so pass unnoticed.
        EXPECT_GT(compared, 40);
    }

    std::vector<float> back(w * h, -1.0f);
    ws.WaveletInverse(a.data(), dx.data(), dy.data(), dxy.data(), w, h, back.data());
    // Only the interior is compared, six pixels in from each edge, which is the length of the db3
    // filter. The half-size bands lack the extra border coefficients that an exact result at the
    // edges needs.
    for (int y = 6; y < h - 6; ++y)
        for (int x = 6; x < w - 6; ++x)
            EXPECT_NEAR(back[size_t(y * w + x)], img[size_t(y * w + x)], 1e-2) << x << "," << y;
}

TEST(IppWorkspace, InpaintingFillsFromTheSurroundings)
{
    IppWorkspace ws;
    const int w = 20, h = 10;
    std::vector<float> img(w * h, 100.25f);
    std::vector<uint8_t> mask(w * h, 0);
    for (int y = 4; y < 6; ++y)
        for (int x = 8; x < 12; ++x) {
            // The hole is zeroed, so a pixel that was not filled would miss the expected 100 by
            // far.
            img[size_t(y * w + x)] = 0.0f;
            mask[size_t(y * w + x)] = 255;
        }
    // This pixel lies outside the mask and above 255, to show that the call changes unmasked
    // pixels too.
    img[0] = 300.7f;
    // Works in place, and the whole image comes back as whole numbers in 0..255: 100.25 turns into
    // about 100 and 300.7 into 255.
    ws.InpaintFloat(img.data(), w, h, mask.data(), 3.0f);
    for (float v : img) {
        EXPECT_EQ(v, std::floor(v));
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 255.0f);
    }
    EXPECT_NEAR(img[size_t(5 * w + 10)], 100.0f, 1.0f);
    EXPECT_EQ(img[0], 255.0f);
}

namespace {
// Collects what the detector logs for as long as the object lives. Passing the appender by pointer
// gives it to the category, which deletes it on removal, so the struct must not delete it and must
// not be copied.
struct WarnCapture {
    log4cpp::StringQueueAppender* queue = new log4cpp::StringQueueAppender("warn-capture");
    WarnCapture() { log4cpp::Category::getInstance("GaussMotionDetector").addAppender(queue); }
    ~WarnCapture() { log4cpp::Category::getInstance("GaussMotionDetector").removeAppender(queue); }
    // Empties the queue while reading it, so the next call returns only lines logged since.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        while (!queue->getQueue().empty()) {
            out.push_back(queue->getQueue().front());
            queue->getQueue().pop();
        }
        return out;
    }
};

// Looks for a part of a line, because the appender's layout may put other text around the message.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}
}  // namespace

TEST(GaussMotionDetector, FindsAMovingBlockAndReinitialisesOnResize)
{
    const int w = 64, h = 48;
    GaussMotionDetector det(100, 4, 0.6, 0.01);
    EXPECT_EQ(det.Model().models, 4);
    EXPECT_FLOAT_EQ(det.Model().prior, 0.6f);
    EXPECT_FLOAT_EQ(det.Model().rate, 0.01f);
    EXPECT_EQ(det.Model().window, 100);
    EXPECT_TRUE(det.NeedsInit());

    std::mt19937 rng(3);
    std::uniform_int_distribution<int> noise(-2, 2);
    std::vector<uint8_t> background(w * h), frame(w * h), mask(w * h);
    // The background lies in 60..78 and the noise adds at most 2 either way, so the bytes cannot
    // wrap.
    for (int i = 0; i < w * h; ++i)
        background[size_t(i)] = uint8_t(60 + (i % 7) * 3);
    for (int f = 0; f < 40; ++f) {
        for (int i = 0; i < w * h; ++i)
            frame[size_t(i)] = uint8_t(background[size_t(i)] + noise(rng));
        // Forty frames let the model settle on the background before the block appears.
        det.Detect(frame.data(), mask.data(), w, h);
        EXPECT_FALSE(det.NeedsInit());
    }
    // A bright block appears.
    for (int y = 10; y < 22; ++y)
        for (int x = 20; x < 32; ++x)
            frame[size_t(y * w + x)] = 250;
    det.Detect(frame.data(), mask.data(), w, h);
    // The middle of the 12 × 12 block, far enough from its edges that the opening and closing
    // cannot decide the result.
    EXPECT_NE(mask[size_t(16 * w + 26)], 0);
    // Rows from 30 down start eight rows below the block, more than the mask's height of 4, so the
    // block cannot spread into them and any hit would be noise.
    int farAway = 0;
    for (int y = 30; y < h; ++y)
        for (int x = 0; x < w; ++x)
            farAway += mask[size_t(y * w + x)] != 0;
    EXPECT_EQ(farAway, 0);

    // Another size starts a new model with a new reference image.
    std::vector<uint8_t> other(32 * 16, 80), otherMask(32 * 16, 1);
    det.Detect(other.data(), otherMask.data(), 32, 16);
    // Detect has already taken over the new size, so asking again reports no change.
    EXPECT_FALSE(det.SizeChanged(32, 16));
    EXPECT_EQ(det.ReferenceImage().size(), 32u * 16u);
    EXPECT_FALSE(det.Aborted());
    det.Reset();
    EXPECT_TRUE(det.NeedsInit());
}

TEST(GaussMotionDetector, FailedModelAbortsForGoodWithZeroMasks)
{
    WarnCapture capture;
    GaussMotionDetector det;  // no parameters yet: the model cannot be made
    std::vector<uint8_t> frame(16 * 8, 100), mask(16 * 8, 9);
    det.Detect(frame.data(), mask.data(), 16, 8);
    EXPECT_TRUE(det.Aborted());
    // The mask is written even on failure: the nines become zeros, so a caller sees no motion
    // instead of old data.
    EXPECT_EQ(mask, std::vector<uint8_t>(16 * 8, 0));
    auto lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Contains(lines, "InitializeModel:  _abortDetect set to true because ippi state could not be "
                                "allocated memory (probably because there are too many pitch intervals)."));
    EXPECT_TRUE(Contains(lines, "Detect: Aborting! to prevent crash."));

    // Even with good parameters the aborted state stays.
    det.SetParameters(100, 4, 0.6, 0.01);
    // Filled with nines again, or the zeros left from the first call would pass the check by
    // themselves.
    std::fill(mask.begin(), mask.end(), 9);
    det.Detect(frame.data(), mask.data(), 16, 8);
    EXPECT_EQ(mask, std::vector<uint8_t>(16 * 8, 0));
    lines = capture.Take();
    // The second call tries to initialise again and takes another path: it finds no state to
    // release, returns early, and Detect aborts as before. Exactly these two lines are new since
    // the last Take.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Contains(lines, "InitializeModel: ippi state is not released since it was not properly allocated "
                                "in the first place. Returning method!"));
    EXPECT_TRUE(Contains(lines, "Detect: Aborting! to prevent crash."));
}
