// "-m": a PNG whose columns are directions and whose rows are ranges drawn as a wedge, apex at
// the bottom, saved as an RGBA PNG.
#include "zqm_tool/Commands.h"

#include "model/Geometry.h"
#include "zqm_tool/InputFile.h"

#include <lodepng.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

namespace zqm {
namespace {

// Single precision, matching the CV_32F angles that cv::cartToPolar produces in radians.
constexpr float kDegToRad = 0.017453292f;
constexpr int kMaxWidth = 32767;  // the remap's limit for an image side
// The most pixels an input may declare (256 MB decoded); its size is checked before decoding.
constexpr std::uint64_t kMaxInputPixels = std::uint64_t(1) << 26;

// The whole input file; a missing file reads as empty (the decoder then reports it).
bool LoadFile(const std::string& name, std::vector<unsigned char>& bytes)
{
    // Only ENOENT ends here as success with no bytes; another stat failure goes on to the open,
    // which reports its own error.
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 && errno == ENOENT) return true;
    std::string error;
    std::FILE* f = OpenRegularFile(name, "rb", error);
    if (!f) {
        std::cout.flush();
        std::cerr << "Unable to open " << name << ": " << error << std::endl;
        return false;
    }
    unsigned char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // The loop ends on both end of file and read error, so the stream has to be asked before
    // fclose discards it.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        std::cout.flush();
        std::cerr << "Reading " << name << " failed" << std::endl;
    }
    return ok;
}

// Succeeds only if write, flush and close all do, since buffered bytes can still fail at the last
// two.
bool SaveFile(const std::vector<unsigned char>& png, const std::string& name)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) {
        std::cout.flush();
        std::cerr << "encoder error 79: " << lodepng_error_text(79) << ": " << name << ": " << std::strerror(errno)
                  << std::endl;
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0;
    // Kept now because fclose may overwrite errno; the message below uses this copy unless the
    // close alone failed.
    const int error = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    ReportOutputFailure(name + ": " + std::strerror(written ? errno : error));
    return false;
}

}  // namespace

bool MapPngToWedge(const std::string& png, const std::string& output, std::int32_t quality, double angle1,
                   double angle2)
{
    // Turns angles measured from straight up into angles from the x axis: -60 to 60 becomes 30 to
    // 150.
    const double theta1 = angle1 + 90.0, theta2 = angle2 + 90.0;
    std::vector<unsigned char> encoded;
    if (!LoadFile(png, encoded)) return false;
    std::vector<unsigned char> rgba;
    unsigned w = 0, h = 0;
    lodepng::State state;
    // The header first: the angles and the declared size are checked before anything is decoded.
    const unsigned headerError = lodepng_inspect(&w, &h, &state, encoded.data(), encoded.size());
    if (headerError) {
        std::cout << "decoder error " << headerError << ": " << lodepng_error_text(headerError) << std::endl;
        return false;
    }
    try {
        const WedgeBox box = WedgeBoundingBox(theta1, theta2, double(h), 0.0, true);
        const double widthExtent = box.max_x - box.min_x, heightExtent = box.max_y - box.min_y;
        const int m = quality == 2 ? 1024 : quality == 0 ? 384 : 768;
        // The output is m rows high and its width follows the box's proportions: with m = 768, a
        // box 200 wide and 100 high gives 1536 columns. A flat box yields 0 and is refused below.
        const double columns = heightExtent > 0.0 ? std::floor(m * widthExtent / heightExtent) : 0.0;
        const float t1 = float(theta1) * kDegToRad, t2 = float(theta2) * kDegToRad;
        // The negated range test also rejects NaN. Equal angles are refused because t2 - t1 is a
        // divisor later; t2 below t1 is allowed and reverses the column order.
        if (!(columns >= 1.0 && columns <= kMaxWidth) || !(t2 != t1) || !std::isfinite(t2 - t1)) {
            std::cout.flush();
            std::cerr << "The wedge from " << angle1 << " to " << angle2 << " degrees has no usable size" << std::endl;
            return false;
        }
        if (w > unsigned(kMaxWidth) || h > unsigned(kMaxWidth) || std::uint64_t(w) * h > kMaxInputPixels) {
            std::cout.flush();
            std::cerr << "The image " << png << " declares " << w << " x " << h << " pixels, more than the "
                      << kMaxInputPixels << " this tool maps" << std::endl;
            return false;
        }
        // A fresh state decodes to lodepng's default of 8-bit RGBA whatever the PNG stores, which
        // the CV_8UC4 view below relies on.
        lodepng::State decoder;
        const unsigned decodeError = lodepng::decode(rgba, w, h, decoder, encoded);
        if (decodeError) {
            std::cout << "decoder error " << decodeError << ": " << lodepng_error_text(decodeError) << std::endl;
            return false;
        }
        const int n = int(columns);
        // Output pixels per input row: 768 / 512 = 1.5, so three output pixels span two ranges.
        const float s = float(m) / float(h);

        // Box coordinates of every output pixel, then polar coordinates, then source positions.
        cv::Mat xs(1, n, CV_32F), ys(m, 1, CV_32F);
        for (int c = 0; c < n; ++c) xs.at<float>(0, c) = float(box.min_x) + float(c) / s;
        // Image rows count downwards while y grows upwards, so row 0 takes max_y.
        for (int r = 0; r < m; ++r) ys.at<float>(r, 0) = float(box.max_y) - float(r) / s;
        cv::Mat x, y, rho, phi;
        cv::repeat(xs, m, 1, x);
        cv::repeat(ys, 1, n, y);
        cv::cartToPolar(x, y, rho, phi);  // phi in [0, 2 pi)
        cv::Mat column;
        // Linear map sending t1 to column 0 and t2 to column w - 1. With w = 101, t1 = 0.5 and t2
        // = 2.5, the scale is 50 and the shift -25, so 1.5 lands on column 50. rho needs no such
        // step, as it already counts input rows.
        phi.convertTo(column, CV_32F, double((float(w) - 1.0f) / (t2 - t1)), double(-t1 * (float(w) - 1.0f) / (t2 - t1)));

        // A view onto rgba without a copy, so that vector must stay alive and unresized until the
        // remap is done.
        const cv::Mat source(int(h), int(w), CV_8UC4, rgba.data());
        cv::Mat wedge(m, n, CV_8UC4, cv::Scalar::all(0));
        // Replicating the border keeps cubic sampling from blending edge pixels with a background
        // colour, but it also paints positions beyond the input, hence the mask that follows.
        cv::remap(source, wedge, column, rho, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
        // Positions outside the input stay transparent black.
        cv::Mat inside = (column >= 0.0f) & (column <= float(w) - 1.0f) & (rho <= float(h) - 1.0f);
        wedge.setTo(cv::Scalar::all(0), ~inside);

        lodepng::State out;
        out.info_raw.colortype = LCT_RGBA;
        out.info_raw.bitdepth = 8;
        out.info_png.color.colortype = LCT_RGBA;
        out.info_png.color.bitdepth = 8;
        // Otherwise the encoder could choose a smaller colour type, such as grey or palette, for a
        // simple picture.
        out.encoder.auto_convert = 0;
        std::vector<unsigned char> file;
        // lodepng expects rows without gaps; wedge qualifies as a freshly allocated matrix,
        // whereas a sub-rectangle of a larger one would not.
        const unsigned encodeError = lodepng::encode(file, wedge.data, unsigned(n), unsigned(m), out);
        if (encodeError) {
            std::cout.flush();
            std::cerr << "encoder error " << encodeError << ": " << lodepng_error_text(encodeError) << std::endl;
            return false;
        }
        // The output is opened only now, so an earlier failure leaves an existing file untouched.
        return SaveFile(file, output);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "Unable to map " << png << " to a wedge:\n\tException: " << e.what() << std::endl;
        return false;
    }
}

}  // namespace zqm
