// The float loops of the image chain, in whichever build the processor picks, against plain
// per-element loops: the same bits for every length around the vector widths and for values
// that round, overflow, underflow or are not numbers.

#include "nodes/SampleKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::vector<float> Values(size_t n, uint32_t seed) {
    const float special[] = {0.0f, -0.0f, 1.0f / 3.0f, 65535.5f, 1e-40f, -1e-40f, 3e38f, -3e38f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 12345.678f};
    std::vector<float> v(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = (x >> 28) < 3 ? special[(x >> 8) % 12] : float(int32_t(x >> 8) - (1 << 23)) / 77.0f;
    }
    return v;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

TEST(SampleKernels, FloatLoopsGiveThePlainLoopsBits) {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    lengths.push_back(1600 * 3 + 5);
    for (size_t n : lengths) {
        const std::vector<float> data = Values(n, uint32_t(n) + 1), factors = Values(n, uint32_t(n) + 99);
        std::vector<uint16_t> wide(n);
        for (size_t i = 0; i < n; ++i) wide[i] = uint16_t(i * 2654435761u >> 16);

        std::vector<float> got(n), expected(n);
        kernels::U16ToFloat(wide.data(), n, got.data());
        for (size_t i = 0; i < n; ++i) expected[i] = float(wide[i]);
        EXPECT_TRUE(SameBits(got, expected)) << "U16ToFloat " << n;

        got = data;
        kernels::Multiply(got.data(), factors.data(), n);
        for (size_t i = 0; i < n; ++i) expected[i] = data[i] * factors[i];
        EXPECT_TRUE(SameBits(got, expected)) << "Multiply " << n;

        got = data;
        kernels::DivideByConstantAndTable(got.data(), 3.7f, factors.data(), n);
        for (size_t i = 0; i < n; ++i) expected[i] = data[i] / (3.7f * factors[i]);
        EXPECT_TRUE(SameBits(got, expected)) << "DivideByConstantAndTable " << n;

        got = data;
        kernels::DivideByConstant(got.data(), 0.3f, n);
        for (size_t i = 0; i < n; ++i) expected[i] = data[i] / 0.3f;
        EXPECT_TRUE(SameBits(got, expected)) << "DivideByConstant " << n;

        got = data;
        kernels::ScaleAndShift(got.data(), 1.7f, 32767.5f, n);
        for (size_t i = 0; i < n; ++i) {
            const volatile float scaled = data[i] * 1.7f;  // two roundings, as the kernel's contract says
            expected[i] = scaled + 32767.5f;
        }
        EXPECT_TRUE(SameBits(got, expected)) << "ScaleAndShift " << n;

        got = data;
        kernels::ThresholdLowerUpper(got.data(), n, -100.0f, 1.0f, 5000.0f, 65535.0f);
        for (size_t i = 0; i < n; ++i) {
            const float v = data[i];
            expected[i] = v < -100.0f ? 1.0f : (v > 5000.0f ? 65535.0f : v);
        }
        EXPECT_TRUE(SameBits(got, expected)) << "ThresholdLowerUpper " << n;

        // Rows: 3 of n / 3 columns each.
        const size_t columns = n / 3, rows = 3;
        const std::vector<float> rowFactors = {0.5f, 3.1f, -7.25f};
        got = data;
        kernels::MultiplyRows(got.data(), rowFactors.data(), rows, columns);
        expected = data;
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns; ++c) expected[r * columns + c] = data[r * columns + c] * rowFactors[r];
        EXPECT_TRUE(SameBits(got, expected)) << "MultiplyRows " << n;

        got = data;
        kernels::DivideRows(got.data(), 1.3f, rowFactors.data(), rows, columns);
        expected = data;
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns; ++c)
                expected[r * columns + c] = data[r * columns + c] / (1.3f * rowFactors[r]);
        EXPECT_TRUE(SameBits(got, expected)) << "DivideRows " << n;
    }
}

// The one-pass row chain against the separate loops: every step shape, with row factors that keep
// the order of values and ones that do not (negative, zero, infinite, NaN), for column counts
// around the vector widths; five steps take the plain loop on any processor.
TEST(SampleKernels, RowChainGivesTheSeparateLoopsIntegers) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> factorSets = {
        {0.5f, 3.1f, 1e-30f}, {2.0f, 1.0f / 3.0f, 7e4f}, {-1.5f, 0.0f, 2.0f}, {inf, 1.0f, nan}};
    const std::vector<std::vector<bool>> shapes = {{}, {true}, {false}, {true, false}, {false, true}, {true, false, true},
                                                   {false, true, true, false},
                                                   // past the vector paths' step counts: the plain loop
                                                   {true, false, true, false, true}};
    for (size_t columns = 0; columns <= 40; ++columns) {
        const size_t rows = 3, n = rows * columns;
        std::vector<uint16_t> src(n);
        for (size_t i = 0; i < n; ++i) src[i] = uint16_t(i * 2654435761u >> 16);
        for (const std::vector<bool>& shape : shapes)
            for (size_t set = 0; set < factorSets.size(); ++set) {
                // Up to three steps take consecutive sets. Longer shapes take one set for every
                // step: through all four sets each row would meet a zero, an infinity or a NaN and
                // come out as 0 or 65535 whatever the loop did.
                const size_t stride = shape.size() > 3 ? 0 : 1;
                std::vector<kernels::RowStep> steps;
                for (size_t k = 0; k < shape.size(); ++k)
                    steps.push_back({shape[k], factorSets[(set + stride * k) % factorSets.size()].data()});
                std::vector<float> floats(n);
                float largest = -inf;
                for (size_t r = 0; r < rows; ++r)
                    for (size_t c = 0; c < columns; ++c) {
                        float v = float(src[r * columns + c]);
                        for (const kernels::RowStep& s : steps) v = s.divide ? v / s.values[r] : v * s.values[r];
                        floats[r * columns + c] = v;
                        largest = v > largest ? v : largest;
                    }
                std::vector<uint16_t> expected(n);
                kernels::FloatToU16(floats.data(), n, expected.data());
                // Thresholds at, just below and away from the largest value tell whether any exceeds.
                for (const float threshold : {65535.0f, 1000.5f, 0.0f, -1.0f, largest, std::nextafter(largest, -inf)}) {
                    const bool above = std::any_of(floats.begin(), floats.end(), [&](float v) { return v > threshold; });
                    std::vector<uint16_t> got(n);
                    EXPECT_EQ(kernels::U16ThroughRowsToU16(src.data(), rows, columns, steps.data(), steps.size(),
                                                           got.data(), threshold),
                              above)
                        << columns << " columns, shape " << shape.size() << ", set " << set << ", threshold "
                        << threshold;
                    EXPECT_EQ(got, expected) << columns << " columns, shape " << shape.size() << ", set " << set;
                }
            }
    }
}

// The TVG curve's powers of ten against std::pow, one at a time and in runs: a dense sweep over
// the gains a curve reaches, the exponents whose power lies next to a halfway point between two
// floats (where a close approximation rounds the other way), and values outside the fast path.
TEST(SampleKernels, PowerOfTenGivesStdPowsFloat) {
    std::vector<double> xs;
    for (double x = -12.0; x <= 12.0; x += 1.0 / 65536.0 + 1e-9) xs.push_back(x);
    // Halfway between neighbouring floats: x = log10 of the midpoint lands within a few bits of it.
    uint32_t bits = 0x3f800000u;
    for (int k = 0; k < 200000; ++k) {
        bits = bits * 1664525u + 1013904223u;
        const uint32_t positiveNormal = 0x00800000u + bits % (0x7f000000u - 0x00800000u);
        float f;
        std::memcpy(&f, &positiveNormal, sizeof f);
        const double midpoint = (double(f) + double(std::nextafter(f, std::numeric_limits<float>::infinity()))) / 2.0;
        const double x = std::log10(midpoint);
        xs.insert(xs.end(), {x, std::nextafter(x, -400.0), std::nextafter(x, 400.0)});
    }
    xs.insert(xs.end(), {0.0, -0.0, 1.0, -1.0, 38.5, 39.0, -37.9, -45.0, -46.0, 300.0, 301.0, -320.0, 1e6, -1e6,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()});
    std::vector<float> run(xs.size());
    kernels::PowersOfTenAsFloat(xs.data(), xs.size(), run.data());
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < xs.size(); ++i) {
        const float expected = float(std::pow(10.0, xs[i]));
        ASSERT_TRUE(same(run[i], expected)) << "run, x = " << xs[i];
        ASSERT_TRUE(same(kernels::PowerOfTenAsFloat(xs[i]), expected)) << "one, x = " << xs[i];
    }
}
