// GaussMixtureModel and GaussMotionDetector against OpenCV's bgsegm MOG (the reference): equal
// masks on realistic sequences, a bounded share of differing pixels on uniform noise. The model
// also against its former one-block layout: the same masks bit for bit everywhere.
#include "model/GaussMixtureModel.h"
#include "model/GaussMotionDetector.h"
#include "model/mixture/ReferenceMixtureModel.h"

#include <gtest/gtest.h>
#include <opencv2/bgsegm.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;

uint8_t Clamp(double v)
{
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Frame f of a sequence, given its size.
using Maker = std::function<Frame(int f, int w, int h, std::mt19937& rng)>;

Maker NoiseAroundBackground(double sigma)
{
    return [sigma](int, int w, int h, std::mt19937& rng) {
        std::normal_distribution<double> noise(0.0, sigma);
        Frame out(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out[size_t(y * w + x)] = Clamp(40 + 3 * (x % 11) + 2 * (y % 7) + noise(rng));
        return out;
    };
}

// Noise around a background with bright and dark blocks that move every frame.
Maker MovingBlocks()
{
    const Maker background = NoiseAroundBackground(2.5);
    return [background](int f, int w, int h, std::mt19937& rng) {
        Frame out = background(f, w, h, rng);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (std::abs(x - (5 + 2 * f) % w) < 6 && std::abs(y - h / 3) < 5)
                    out[size_t(y * w + x)] = 230;
                if (std::abs(x - w / 2) < 4 && std::abs(y - (3 + f) % h) < 7)
                    out[size_t(y * w + x)] = 5;
            }
        return out;
    };
}

// The sonar benchmark's frames: 16-bit noise in 4000..9000 and a moving echo, shifted to 8 bits.
Maker SonarLike()
{
    return [](int f, int w, int h, std::mt19937& rng) {
        std::uniform_int_distribution<int> noise(4000, 9000);
        Frame out(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool echo = std::abs(y - 30 - 4 * (f % 20)) < 8 && std::abs(x - 20 - f % 17) < 6;
                out[size_t(y * w + x)] = Clamp((echo ? 60000 : noise(rng)) / 257.0);
            }
        return out;
    };
}

// Each pixel switches between two levels of its own with noise (water column with a second
// scatterer); about one frame in ten shows the second level.
Maker TwoLevels()
{
    return [](int, int w, int h, std::mt19937& rng) {
        std::normal_distribution<double> noise(0.0, 4.0);
        std::uniform_int_distribution<int> pick(0, 9);
        Frame out(size_t(w) * size_t(h));
        for (int i = 0; i < w * h; ++i) {
            const double level = pick(rng) == 0 ? 160 + (i * 37) % 80 : 30 + (i * 13) % 60;
            out[size_t(i)] = Clamp(level + noise(rng));
        }
        return out;
    };
}

Frame Uniform(int, int w, int h, std::mt19937& rng)
{
    std::uniform_int_distribution<int> any(0, 255);
    Frame out(size_t(w) * size_t(h));
    for (auto& v : out)
        v = uint8_t(any(rng));
    return out;
}

struct Sequence {
    std::string name;
    Maker make;
    int width, height, frames, models;
    float prior;
    std::vector<float> rates;  // per frame, the last one repeated
};

float RateAt(const Sequence& s, int f)
{
    return s.rates[std::min(size_t(f), s.rates.size() - 1)];
}

// Frames of the sequence whose masks differ in at least one pixel, and the pixels that differ.
struct Difference {
    int frames = 0;
    long pixels = 0;
    std::string first;
};

Difference CompareWithReference(const Sequence& s)
{
    std::mt19937 rng(17);
    auto reference = cv::bgsegm::createBackgroundSubtractorMOG(100, s.models, double(s.prior));
    GaussMixtureModel model(s.width, s.height, s.models, s.prior);
    Frame mask(size_t(s.width) * size_t(s.height));
    cv::Mat expected;
    Difference diff;
    for (int f = 0; f < s.frames; ++f) {
        Frame frame = s.make(f, s.width, s.height, rng);
        const float rate = RateAt(s, f);
        reference->apply(cv::Mat(s.height, s.width, CV_8U, frame.data()), expected, double(rate));
        model.Apply(frame.data(), mask.data(), rate);
        long differing = 0;
        for (size_t i = 0; i < mask.size(); ++i)
            differing += mask[i] != expected.data[i];
        if (differing) {
            if (!diff.frames)
                diff.first = "frame " + std::to_string(f);
            ++diff.frames;
            diff.pixels += differing;
        }
    }
    return diff;
}

TEST(GaussMixtureModel, MasksEqualTheReferenceOnRealisticSequences)
{
    const std::vector<float> changing = {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f,
                                         0.1f,  0.1f,  0.1f,  0.1f,  0.1f,  0.0f,  0.0f,  0.0f,  0.0f,  0.0f,
                                         1.0f,  0.3f,  0.05f, 0.05f, 0.02f, 0.5f,  0.01f};
    const std::vector<Sequence> sequences = {
        {"noise around a background", NoiseAroundBackground(3.0), 64, 48, 120, 4, 0.6f, {0.01f}},
        {"moving blocks", MovingBlocks(), 64, 48, 120, 4, 0.6f, {0.01f}},
        {"changing learning rate", MovingBlocks(), 64, 48, 90, 4, 0.6f, changing},
        {"sonar-like", SonarLike(), 96, 160, 60, 4, 0.6f, {0.01f}},
        {"one Gaussian", MovingBlocks(), 64, 48, 80, 1, 0.6f, {0.05f}},
        {"three Gaussians", TwoLevels(), 64, 48, 150, 3, 0.7f, {0.03f}},
        {"odd size", MovingBlocks(), 61, 37, 80, 4, 0.6f, {0.01f}},
    };
    for (const Sequence& s : sequences) {
        const Difference diff = CompareWithReference(s);
        EXPECT_EQ(diff.pixels, 0) << s.name << ": " << diff.frames << " frames differ, the first at "
                                  << diff.first;
    }
}

TEST(GaussMixtureModel, FewPixelsDifferFromTheReferenceElsewhere)
{
    // Where Gaussians of near-equal weight / sigma trade places (uniform noise, a second level,
    // fast learning, priors far from the default) the reference sometimes keeps an order the
    // model changes: a small share of pixels may differ.
    const std::vector<std::pair<Sequence, double>> sequences = {
        {{"uniform noise", Uniform, 64, 64, 300, 4, 0.6f, {0.01f}}, 1e-3},
        {{"uniform noise, fast learning", Uniform, 64, 64, 200, 4, 0.6f, {0.1f}}, 3e-3},
        {{"uniform noise, five Gaussians", Uniform, 64, 64, 200, 5, 0.7f, {0.02f}}, 1e-3},
        {{"moving blocks, fast learning", MovingBlocks(), 64, 48, 80, 4, 0.6f, {0.2f}}, 1e-3},
        {{"two levels", TwoLevels(), 64, 48, 200, 4, 0.6f, {0.01f}}, 1e-4},
        {{"two levels, learning 0.02", TwoLevels(), 64, 48, 200, 4, 0.6f, {0.02f}}, 1e-4},
        {{"two levels, prior 0.3", TwoLevels(), 64, 48, 150, 4, 0.3f, {0.05f}}, 3e-3},
        {{"two levels, prior 0.9", TwoLevels(), 64, 48, 150, 4, 0.9f, {0.05f}}, 3e-3},
        {{"moving blocks, prior 0.995", MovingBlocks(), 64, 48, 80, 4, 0.995f, {0.05f}}, 3e-3},
        {{"seven Gaussians", TwoLevels(), 64, 48, 150, 7, 0.6f, {0.03f}}, 1e-4},
        // The cumulative weight reaches the prior only through rounding.
        {{"prior 1", MovingBlocks(), 64, 48, 40, 4, 1.0f, {0.01f}}, 1e-2},
    };
    for (const auto& [s, bound] : sequences) {
        const Difference diff = CompareWithReference(s);
        const double share = double(diff.pixels) / (double(s.width) * s.height * s.frames);
        EXPECT_LE(share, bound) << s.name << ": " << diff.pixels << " pixels";
        std::printf("%s: %ld of %ld pixels differ (%.2g)\n", s.name.c_str(), diff.pixels,
                    long(s.width) * s.height * s.frames, share);
    }
}

// Every path of the model: first-Gaussian matches (sonar-like, noise), misses, moves and
// replacements (uniform noise, two levels), one to seven Gaussians (seven has no compiled
// step of its own), priors where the quick path is off, restarts by a rate of 1, a rate of 0,
// and sizes that leave a partial block.
TEST(GaussMixtureModel, MasksEqualTheFormerLayoutBitForBit)
{
    const std::vector<float> changing = {0.01f, 0.01f, 0.1f, 0.1f, 0.0f, 0.0f, 1.0f, 0.3f, 0.05f, 0.5f, 0.01f};
    const std::vector<Sequence> sequences = {
        {"sonar-like", SonarLike(), 96, 160, 60, 4, 0.6f, {0.01f}},
        {"uniform noise", Uniform, 64, 64, 120, 4, 0.6f, {0.01f}},
        {"uniform noise, fast learning", Uniform, 48, 32, 80, 4, 0.6f, {0.2f}},
        {"two levels, one Gaussian", TwoLevels(), 64, 48, 60, 1, 0.6f, {0.05f}},
        {"two levels, two Gaussians", TwoLevels(), 64, 48, 80, 2, 0.6f, {0.03f}},
        {"two levels, three Gaussians", TwoLevels(), 64, 48, 80, 3, 0.7f, {0.03f}},
        {"two levels, five Gaussians", TwoLevels(), 64, 48, 80, 5, 0.6f, {0.03f}},
        {"uniform noise, seven Gaussians", Uniform, 64, 48, 80, 7, 0.6f, {0.02f}},
        {"moving blocks, prior 0.995", MovingBlocks(), 64, 48, 60, 4, 0.995f, {0.05f}},
        {"moving blocks, prior 1", MovingBlocks(), 64, 48, 40, 4, 1.0f, {0.01f}},
        {"changing learning rate", TwoLevels(), 64, 48, 60, 4, 0.6f, changing},
        {"odd size", TwoLevels(), 61, 37, 60, 4, 0.6f, {0.02f}},
        {"one pixel", Uniform, 1, 1, 60, 4, 0.6f, {0.05f}},
        {"one row, partial block", Uniform, 21, 1, 60, 3, 0.6f, {0.05f}},
    };
    for (const Sequence& s : sequences) {
        std::mt19937 rng(23);
        reference::ReferenceMixtureModel former(s.width, s.height, s.models, s.prior);
        GaussMixtureModel model(s.width, s.height, s.models, s.prior);
        Frame expected(size_t(s.width) * size_t(s.height)), mask(expected.size());
        long foreground = 0;
        for (int f = 0; f < s.frames; ++f) {
            const Frame frame = s.make(f, s.width, s.height, rng);
            former.Apply(frame.data(), expected.data(), RateAt(s, f));
            model.Apply(frame.data(), mask.data(), RateAt(s, f));
            ASSERT_EQ(mask, expected) << s.name << ", frame " << f;
            foreground += std::count(expected.begin(), expected.end(), uint8_t(255));
        }
        // Misses show as foreground (never with a single Gaussian, whose weight is all).
        if (s.models > 1 && s.prior < 1.0f) {
            EXPECT_GT(foreground, 0) << s.name;
        }
    }
}

// The detector as it was built on bgsegm: the reference mask (raw) opened and closed with a
// 2 × 4 mask anchored at (1, 2), replicated borders (out).
void ReferenceDetect(cv::Ptr<cv::bgsegm::BackgroundSubtractorMOG>& mog, const Frame& frame, int w, int h,
                     float rate, Frame& raw, Frame& out)
{
    cv::Mat mask, opened, closed;
    mog->apply(cv::Mat(h, w, CV_8U, const_cast<uint8_t*>(frame.data())), mask, double(rate));
    raw.assign(mask.data, mask.data + size_t(w) * size_t(h));
    const cv::Mat kernel = cv::Mat::ones(4, 2, CV_8U);
    cv::morphologyEx(mask, opened, cv::MORPH_OPEN, kernel, cv::Point(1, 2), 1, cv::BORDER_REPLICATE);
    cv::morphologyEx(opened, closed, cv::MORPH_CLOSE, kernel, cv::Point(1, 2), 1, cv::BORDER_REPLICATE);
    out.assign(closed.data, closed.data + size_t(w) * size_t(h));
}

TEST(GaussMotionDetector, MasksAndReferenceImageEqualTheBgsegmDetectorAcrossAResize)
{
    GaussMotionDetector detector(100, 4, 0.6, 0.01);
    std::mt19937 rng(5);
    const Maker blocks = MovingBlocks(), sonar = SonarLike();
    struct Stage {
        Maker make;
        int w, h, frames;
    };
    for (const Stage& stage : {Stage{blocks, 64, 48, 60}, Stage{sonar, 80, 120, 40}, Stage{blocks, 64, 48, 30}}) {
        // A new size starts a new model on both sides.
        auto reference = cv::bgsegm::createBackgroundSubtractorMOG(100, 4, 0.6);
        // The background keeps the frame's samples where no foreground was seen.
        Frame background(size_t(stage.w) * size_t(stage.h), 0);
        for (int f = 0; f < stage.frames; ++f) {
            const Frame frame = stage.make(f, stage.w, stage.h, rng);
            Frame raw, expected, mask(frame.size(), 7);
            ReferenceDetect(reference, frame, stage.w, stage.h, 0.01f, raw, expected);
            for (size_t i = 0; i < frame.size(); ++i)
                background[i] = raw[i] ? background[i] : frame[i];
            detector.Detect(frame.data(), mask.data(), stage.w, stage.h);
            ASSERT_EQ(mask, expected) << stage.w << " x " << stage.h << ", frame " << f;
            ASSERT_EQ(detector.ReferenceImage(), background) << stage.w << " x " << stage.h << ", frame " << f;
        }
        EXPECT_FALSE(detector.Aborted());
    }
}

}  // namespace
