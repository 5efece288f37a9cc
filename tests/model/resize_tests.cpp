// The antialiased cubic resize against Pillow's BICUBIC resampling (the reference) and OpenCV's
// area resampling (a looser anchor for shrinking).
#include "model/IppWorkspace.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

struct Fixture {
    const char* name;
    int sw, sh, dw, dh;
    bool striped;  // 0/1 column stripes; else a smooth surface
};

std::vector<float> Source(const Fixture& f) {
    std::vector<float> v(size_t(f.sw) * size_t(f.sh));
    for (int y = 0; y < f.sh; ++y)
        for (int x = 0; x < f.sw; ++x)
            v[size_t(y) * size_t(f.sw) + size_t(x)] =
                f.striped ? float(x % 2) : float(100.0 + 60.0 * std::sin(x * 0.07) * std::cos(y * 0.11) + 0.3 * x);
    return v;
}

void WriteFloats(const std::string& path, const std::vector<float>& v) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
}

std::vector<float> ReadFloats(const std::string& path, size_t n) {
    std::vector<float> v(n, NAN);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(float)));
    return in.gcount() == std::streamsize(n * sizeof(float)) ? v : std::vector<float>();
}

// Pillow's BICUBIC resize of a float "F" image.
std::vector<float> PillowResize(const Fixture& f, const std::vector<float>& src) {
    const std::string in = ::testing::TempDir() + "resize_in.raw", out = ::testing::TempDir() + "resize_out.raw";
    WriteFloats(in, src);
    std::ostringstream script;
    script << "from PIL import Image\n"
           << "data = open('" << in << "', 'rb').read()\n"
           << "im = Image.frombytes('F', (" << f.sw << ", " << f.sh << "), data, 'raw', 'F;32F')\n"
           << "r = im.resize((" << f.dw << ", " << f.dh << "), Image.BICUBIC)\n"
           << "open('" << out << "', 'wb').write(r.tobytes('raw', 'F;32F'))\n"
           << "print('ok')\n";
    const std::string said = RunPython(script.str(), "resize.py");
    EXPECT_NE(said.find("ok"), std::string::npos) << said;
    return ReadFloats(out, size_t(f.dw) * size_t(f.dh));
}

double MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) d = std::max(d, double(std::fabs(a[i] - b[i])));
    return d;
}

}  // namespace

TEST(AntialiasedResize, AgreesWithPillowBicubic) {
    // Tolerance: 1e-4 of the fixture's value range (float rounding of the separable sums).
    const Fixture fixtures[] = {
        {"smooth, shrink 10x wide, enlarge tall", 400, 45, 40, 80, false},
        {"smooth, enlarge both", 30, 20, 75, 52, false},
        {"smooth, shrink both by odd factors", 210, 99, 30, 33, false},
        {"stripes, shrink 4x", 64, 6, 16, 6, true},
        {"stripes, enlarge", 9, 5, 31, 17, true},
        {"stripes, shrink 10x, enlarge tall", 16000, 4, 1600, 8, true},
        // Windows wider than the row itself: read from zero-padded copies, the weights renormalised.
        {"one column widened", 1, 3, 5, 4, false},
        {"two columns to five", 2, 6, 5, 3, false},
        {"three columns to one", 3, 2, 1, 2, false},
        {"five columns to two, enlarge tall", 5, 4, 2, 7, true},
    };
    IppWorkspace ws;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const auto src = Source(f);
        std::vector<float> ours(size_t(f.dw) * size_t(f.dh), -1.0f);
        ASSERT_TRUE(ws.ResizeFloat(src.data(), f.sw, f.sh, ours.data(), f.dw, f.dh));
        const auto pillow = PillowResize(f, src);
        ASSERT_EQ(pillow.size(), ours.size());
        const double range = f.striped ? 1.0 : 160.0;
        EXPECT_LE(MaxDifference(ours, pillow), 1e-4 * range);
        if (f.striped && f.sw == 4 * f.dw) {
            // Away from the clipped border windows the stripes average out.
            for (int y = 0; y < f.dh; ++y)
                for (int x = 2; x < f.dw - 2; ++x) EXPECT_NEAR(ours[size_t(y * f.dw + x)], 0.5f, 1e-5) << x;
        }
    }
}

TEST(AntialiasedResize, ShrinkingStaysNearAreaResampling) {
    // Area resampling is a box filter: on a smooth surface the two agree within 1 % of the range.
    const Fixture f{"smooth", 1600, 45, 160, 15, false};
    const auto src = Source(f);
    IppWorkspace ws;
    std::vector<float> ours(size_t(f.dw) * size_t(f.dh));
    ASSERT_TRUE(ws.ResizeFloat(src.data(), f.sw, f.sh, ours.data(), f.dw, f.dh));
    cv::Mat area;
    cv::resize(cv::Mat(f.sh, f.sw, CV_32F, const_cast<float*>(src.data())), area, cv::Size(f.dw, f.dh), 0, 0,
               cv::INTER_AREA);
    const std::vector<float> reference(area.begin<float>(), area.end<float>());
    EXPECT_LE(MaxDifference(ours, reference), 0.01 * 160.0);
}

TEST(AntialiasedResize, SixteenBitRoundsAndSaturates) {
    // Cubic overshoot at a step is clipped to the 16-bit range; values round to nearest.
    const uint16_t src[] = {0, 0, 65535, 65535, 0, 0, 65535, 65535};
    uint16_t dst[14] = {};
    IppWorkspace ws;
    ASSERT_TRUE(ws.ResizeUShort(src, 4, 2, dst, 7, 2));
    std::vector<float> f(src, src + 8), fd(14);
    ASSERT_TRUE(ws.ResizeFloat(f.data(), 4, 2, fd.data(), 7, 2));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(dst[i], uint16_t(std::clamp(std::nearbyint(fd[size_t(i)]), 0.0f, 65535.0f))) << i;
    EXPECT_FALSE(ws.ResizeUShort(src, 4, 2, dst, 0, 2));

    // Many fractional and saturating values, over both passes and over each pass alone.
    const struct {
        int sw, sh, dw, dh;
    } shapes[] = {{37, 23, 50, 11}, {37, 23, 12, 23}, {37, 23, 37, 40}, {16, 16, 16, 16}};
    for (const auto& s : shapes) {
        std::vector<uint16_t> in(size_t(s.sw) * size_t(s.sh)), out(size_t(s.dw) * size_t(s.dh));
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint16_t((i * 7919u) % 3 == 0 ? 65535 : (i * 2654435761u) >> 20);
        std::vector<float> inF(in.begin(), in.end()), outF(out.size());
        ASSERT_TRUE(ws.ResizeUShort(in.data(), s.sw, s.sh, out.data(), s.dw, s.dh));
        ASSERT_TRUE(ws.ResizeFloat(inF.data(), s.sw, s.sh, outF.data(), s.dw, s.dh));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], uint16_t(std::clamp(std::nearbyint(outF[i]), 0.0f, 65535.0f))) << s.sw << "x" << s.sh << " " << i;
    }
}

TEST(AntialiasedResize, SixteenBitWideRowsMatchTheFloatPath) {
    // 16-bit rows are filtered from float copies made in runs along the row; a picture wider
    // than one run, and narrow ones, give the rounded float results.
    const struct {
        int sw, sh, dw, dh;
    } shapes[] = {{16000, 9, 1600, 20}, {2000, 3, 700, 3}, {3, 5, 7, 2}};
    IppWorkspace ws;
    for (const auto& s : shapes) {
        std::vector<uint16_t> in(size_t(s.sw) * size_t(s.sh)), out(size_t(s.dw) * size_t(s.dh));
        for (size_t i = 0; i < in.size(); ++i) in[i] = uint16_t((i * 2654435761u) >> 16);
        std::vector<float> inF(in.begin(), in.end()), outF(out.size());
        ASSERT_TRUE(ws.ResizeUShort(in.data(), s.sw, s.sh, out.data(), s.dw, s.dh));
        ASSERT_TRUE(ws.ResizeFloat(inF.data(), s.sw, s.sh, outF.data(), s.dw, s.dh));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], uint16_t(std::clamp(std::nearbyint(outF[i]), 0.0f, 65535.0f))) << s.sw << "x" << s.sh << " " << i;
    }
}
