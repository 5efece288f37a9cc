// zqm_tool's conversion and wedge mapping, run as the program, each beside its bare operation:
// -c over 200 water-column packets of the largest size (about 200 MB) against reading the same
// file with zlib's crc32 of every body; -m of a 512 x 400 PNG to 1773 x 1024 against one cubic
// cv::remap with the same maps. Prints the ratios at the end.
#include "model/Geometry.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <lodepng.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kPackets = 200;
constexpr int kBeams = 512, kSamples = 1024;

// The template is a writable array because mkdtemp replaces its X characters in place. The static
// is filled once, so the inputs and the outputs of all benchmarks share one directory for the
// whole run.
std::string Folder()
{
    static const std::string dir = [] {
        char name[] = "/tmp/zqm_tool_bench.XXXXXX";
        return std::string(::mkdtemp(name) ? name : "/tmp");
    }();
    return dir;
}

// Copies byte by byte, so the offset needs no alignment. Callers name T explicitly, since the type
// fixes how many bytes are written, and they must keep at + sizeof(T) within the vector.
template <typename T>
void Put(std::vector<std::uint8_t>& v, std::size_t at, T x)
{
    std::memcpy(v.data() + at, &x, sizeof(T));
}

// 200 packets of 1 050 816 bytes: 512 beams x 1024 16-bit samples and the beam angles.
const std::string& WaterColumnFile()
{
    // Built on the first call and reused. The benchmarks call this before their timing loops, so
    // writing the file is not measured.
    static const std::string path = [] {
        const std::string p = Folder() + "/WC.BIN";
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<std::uint8_t> packet(24 + 168 + 2 * kBeams * kSamples + 4 * kBeams);
        // Bytes below 192 stay zero except for the fields put below. The body gets a pattern that
        // repeats every 256 bytes.
        for (std::size_t i = 192; i < packet.size(); ++i) packet[i] = std::uint8_t(i * 7);
        Put<std::uint32_t>(packet, 0, 0xDEADBEEF);
        Put<std::uint32_t>(packet, 4, 2);
        Put<std::uint32_t>(packet, 8, std::uint32_t(packet.size()));
        Put<std::uint32_t>(packet, 12, 3);
        Put<float>(packet, 24, 1500.0f);
        Put<float>(packet, 28, 20000.0f);
        Put<std::int32_t>(packet, 32, kBeams);
        Put<std::int32_t>(packet, 36, kSamples);
        Put<double>(packet, 40, 1.7e9);
        Put<std::int32_t>(packet, 48, 2);
        Put<float>(packet, 100, 20.0f);
        for (int k = 0; k < kPackets; ++k) {
            Put<std::int32_t>(packet, 108, k + 1);
            Put<double>(packet, 40, 1.7e9 + k * 0.05);
            // The checksum comes last because it covers everything from byte 24 on, including the
            // two values just changed at 108 and 40. Its own field at 20 lies outside that range.
            Put<std::uint32_t>(packet, 20, std::uint32_t(crc32(0, packet.data() + 24, uInt(packet.size() - 24))));
            std::fwrite(packet.data(), 1, packet.size(), f);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

// Repeats the size formula of WaterColumnFile, so the two must change together: 200 x 1,050,816 =
// 210,163,200 bytes.
std::int64_t FileBytes() { return std::int64_t(kPackets) * (24 + 168 + 2 * kBeams * kSamples + 4 * kBeams); }

// Runs the program through the shell, so the measured time includes starting both. The output is
// discarded, and a nonzero exit status marks the benchmark as failed with the command as its
// message.
void RunTool(benchmark::State& state, const std::string& args)
{
    const std::string command = std::string(ZQM_TOOL_BIN) + " " + args + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_BareReadWithCrc(benchmark::State& state)
{
    const std::string& file = WaterColumnFile();
    std::vector<std::uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        uLong crc = 0;
        // One checksum is carried across the 1 MiB chunks, without regard to packet borders. It
        // therefore also covers the 24 bytes before each body, 4,800 bytes in all, which is
        // negligible here.
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) crc = crc32(crc, buffer.data(), uInt(n));
        std::fclose(f);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
}

void BM_ConvertWaterColumn(benchmark::State& state)
{
    const std::string& file = WaterColumnFile();
    const std::string out = Folder() + "/out/sonarFile.zqm";
    for (auto _ : state) {
        RunTool(state, "-c " + file + " -o " + out);
        // Removes the result so that the next iteration does not find an old file. The removal is
        // inside the timed loop.
        std::remove(out.c_str());
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
}

constexpr unsigned kPngW = 512, kPngH = 400;

const std::string& InputPng()
{
    static const std::string path = [] {
        std::vector<unsigned char> rgba(kPngW * kPngH * 4);
        // Every fourth byte is alpha and stays opaque; the colour bytes vary.
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = (i % 4 == 3) ? 255 : std::uint8_t(i * 13);
        const std::string p = Folder() + "/in.png";
        lodepng::encode(p, rgba, kPngW, kPngH);
        return p;
    }();
    return path;
}

void BM_MapPngToWedge(benchmark::State& state)
{
    const std::string& png = InputPng();
    for (auto _ : state) RunTool(state, "-m 60 -60 -q 2 -o " + Folder() + "/out.png " + png);
}

// The maps -m uses for 60 / -60 degrees at quality 2, then one remap per iteration.
void BM_BareRemap(benchmark::State& state)
{
    const WedgeBox box = WedgeBoundingBox(150.0, 30.0, kPngH, 0.0, true);
    // The width follows the box's proportions. A sector from 30 to 150 degrees is about 1.732
    // times as wide as it is high, so 1024 rows give 1773 columns.
    const int m = 1024, n = int(m * (box.max_x - box.min_x) / (box.max_y - box.min_y));
    const float s = float(m) / float(kPngH);
    cv::Mat mapX(m, n, CV_32F), mapY(m, n, CV_32F);
    const float t1 = 150.0f * 0.017453292f, t2 = 30.0f * 0.017453292f;
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c) {
            // Turns an output pixel into box coordinates, with s = 2.56 pixels per source row.
            // Image rows run downwards, so row 0 lies at max_y.
            const float x = float(box.min_x) + float(c) / s, y = float(box.max_y) - float(r) / s;
            float phi = std::atan2(y, x);
            // atan2 gives negative angles below the axis; a full turn brings them into the range
            // in which t1 and t2 are expressed.
            if (phi < 0) phi += 6.2831855f;
            // Linear from t1 at column 0 to t2 at column 511, so 90 degrees falls on 255.5. The
            // radius below is used directly as the source row.
            mapX.at<float>(r, c) = (phi - t1) * float(kPngW - 1) / (t2 - t1);
            mapY.at<float>(r, c) = std::hypot(x, y);
        }
    cv::Mat source(int(kPngH), int(kPngW), CV_8UC4, cv::Scalar(10, 20, 30, 255)), wedge;
    for (auto _ : state) {
        cv::remap(source, wedge, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        benchmark::DoNotOptimize(wedge.data);
    }
}

}  // namespace

// Real time is needed because the tool works in a child process, whose CPU time would not count
// for this one.
BENCHMARK(BM_BareReadWithCrc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConvertWaterColumn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareRemap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapPngToWedge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Median milliseconds per run.
    const double bare = reporter.RealSeconds("BM_BareReadWithCrc") * 1e3;
    const double convert = reporter.RealSeconds("BM_ConvertWaterColumn") * 1e3;
    const double remap = reporter.RealSeconds("BM_BareRemap") * 1e3;
    const double map = reporter.RealSeconds("BM_MapPngToWedge") * 1e3;
    if (remap > 0 && map > 0)
        std::cout << "-m (whole program: decode, maps, remap, encode) " << map << " ms, bare remap " << remap
                  << " ms: ratio " << map / remap << "\n";
    // Both medians must be positive, as they serve as divisors. A conversion of 500 ms, for
    // example, would print about 420 MB/s.
    if (bare > 0 && convert > 0)
        std::cout << "-c " << convert << " ms (" << double(FileBytes()) / 1e6 / (convert / 1000.0)
                  << " MB/s), bare read with CRC " << bare << " ms: ratio " << convert / bare << "\n";
    const std::string cleanup = "rm -rf " + Folder();
    if (std::system(cleanup.c_str()) != 0) std::cerr << "could not remove " << Folder() << "\n";
    benchmark::Shutdown();
    return 0;
}
