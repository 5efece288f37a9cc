// Whole ping sets (512-beam bathymetry, 512 x 5200 water column, snippets) through the
// real-time 7k export node into a file, in pings/s and MB/s, beside a plain sequential write
// of the same byte count per ping to the same folder. The ratio is printed at the end.

#include "Export/S7kExportNode.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"

#include "bench/support/CounterReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBeams = 512;
constexpr int kSamples = 5200;
constexpr int kSnippetLength = 32;
constexpr int kReopenEvery = 32;  // pings per file, so the benchmark does not fill the disk
std::map<std::string, double> g_rate;
// Written by BM_ExportNode and read by BM_PlainWrite, so the node benchmark has to be registered
// first. Zero means that it has not run.
double g_bytesPerPing = 0.0;

// The folder is made on the first call and the path is then fixed. Its name holds the process id,
// which execv keeps, so both passes through main arrive at the same folder. The trailing slash
// lets callers append a file name directly.
std::string Folder()
{
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("s7k_node_bench_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(d);
        return d + "/";
    }();
    return dir;
}

PingHeader Header(int beams, int samples)
{
    PingHeader p{};
    p.sound_velocity = 1500.0f;
    p.sample_rate = 19531.25f;
    p.beam_count = beams;
    p.sample_count = samples;
    p.sample_format = 3;
    p.tx_frequency = 400000.0f;
    p.bandwidth = 80000.0f;
    p.pulse_length = 0.0001f;
    p.ping_time = 1700000000.0;
    return p;
}

// One ping set that is built once and reused for the whole run. Only number and time change
// between pings, so filling the samples costs nothing in the timed loop.
struct PingPackets {
    std::shared_ptr<BathyPoints> bathy = std::make_shared<BathyPoints>();
    std::shared_ptr<SonarScan> scan = std::make_shared<SonarScan>();
    std::shared_ptr<SnippetScan> snippets = std::make_shared<SnippetScan>();

    PingPackets()
    {
        bathy->header.sound_velocity = 1500.0f;
        bathy->header.sample_rate = 78125.0f;
        scan->header.ping = Header(kBeams, kSamples);
        scan->samples.resize(size_t(kBeams) * kSamples * 2);
        for (size_t i = 0; i < scan->samples.size(); ++i) scan->samples[i] = uint8_t(i * 31);
        snippets->header.ping = Header(kBeams, kSnippetLength);
        snippets->samples.resize(size_t(kBeams) * kSnippetLength * 2, 9);
        for (int b = 0; b < kBeams; ++b) {
            // Spreads the beams evenly from -1.1 at beam 0 to 1.1 at beam 511; all three packets
            // get the same angles.
            const float a = -1.1f + 2.2f * float(b) / (kBeams - 1);
            BathyPoint p{};
            // Detections count at 78125 Hz, the scan and snippets at 19531.25 Hz, a quarter of it.
            // For beam 0, detection 8000 lies at 0.1024 s, which is scan sample 2000, the start of
            // its snippet window.
            p.sample = uint32_t(8000 + b);
            p.angle = a;
            p.quality = 3;
            bathy->AddPoint(p);
            scan->beam_angles.push_back(a);
            snippets->beam_angles.push_back(a);
            snippets->window_start.push_back(uint16_t(2000 + b));
            snippets->bottom_sample.push_back(uint16_t(2010 + b));
        }
    }
    // Gives the three packets the same number and time, so that they belong to one ping. Time
    // advances by 0.05 s a ping: ping 32 lies 1.6 s after ping 0.
    void SetPing(int n)
    {
        bathy->header.ping_number = n;
        scan->header.ping.ping_number = n;
        snippets->header.ping.ping_number = n;
        const double t = 1700000000.0 + 0.05 * n;
        bathy->header.ping_time = t;
        scan->header.ping.ping_time = t;
        snippets->header.ping.ping_time = t;
    }
};

void BM_ExportNode(benchmark::State& state)
{
    const std::string path = Folder() + "node.s7k";
    S7kRealTimeExportNode node(0);
    auto setup = std::make_shared<SonarSetup>();
    node.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, SonarSetupPacket::kAllChanged));
    auto sys = std::make_shared<SystemState>();
    // The flags match what the loop sends: water column and snippets on, sidescan off because no
    // such packet follows.
    sys->SetWaterColumnStreaming(true);
    sys->SetSnippetStreaming(true);
    sys->SetSideScanStreaming(false);
    node.ProcessPacket(std::make_shared<SystemStatePacket>(sys, SystemStatePacket::kAllChanged));
    node.SetEnabled(true);
    PingPackets ping;
    // The wrappers are made once from the shared pointers; SetPing then changes the objects behind
    // those pointers before each round.
    const auto bathy = std::make_shared<BathyPointsPacket>(ping.bathy);
    const auto scan = std::make_shared<SonarScanPacket>(ping.scan);
    const auto snippets = std::make_shared<SnippetScanPacket>(ping.snippets);
    node.OpenFile(path);
    int n = 0;
    double bytes = 0.0;
    for (auto _ : state) {
        // With 128 iterations the file is changed at pings 32, 64 and 96, with the clock stopped.
        // The size is read after closing, when the file is complete, and before reopening, because
        // the next file uses the same path. The byte sum relies on each opening starting an empty
        // file.
        if (n > 0 && n % kReopenEvery == 0) {
            state.PauseTiming();
            node.CloseFile();
            bytes += double(std::filesystem::file_size(path));
            node.OpenFile(path);
            state.ResumeTiming();
        }
        ping.SetPing(n++);
        node.ProcessPacket(scan);
        node.ProcessPacket(snippets);
        node.ProcessPacket(bathy);
    }
    node.CloseFile();
    // Adds the last file, which the loop did not count.
    bytes += double(std::filesystem::file_size(path));
    // An average over the run, so whatever is written once per file is spread over its pings.
    g_bytesPerPing = bytes / n;
    state.SetItemsProcessed(n);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["pings/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}
// The fixed count becomes part of the benchmark's name, and main looks the result up as
// "iterations:128"; change both together.
BENCHMARK(BM_ExportNode)->Unit(benchmark::kMillisecond)->Iterations(128);

// The same bytes per ping written plainly, one flushed write per ping.
void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = Folder() + "plain.bin";
    // If the node benchmark was filtered out, 5.4e6 bytes are used, slightly more than the 512 x
    // 5200 x 2 = 5324800 sample bytes of a ping.
    const size_t perPing = size_t(g_bytesPerPing > 0 ? g_bytesPerPing : 5.4e6);
    std::vector<char> buffer(perPing, 'x');
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    int n = 0;
    for (auto _ : state) {
        if (n > 0 && n % kReopenEvery == 0) {
            state.PauseTiming();
            f.close();
            // Truncating at the same interval as the node keeps the file at 32 pings or fewer.
            f.open(path, std::ios::binary | std::ios::trunc);
            state.ResumeTiming();
        }
        ++n;
        f.write(buffer.data(), std::streamsize(buffer.size()));
        // Hands the data to the operating system for each ping; it does not wait for the disk.
        f.flush();
    }
    state.SetItemsProcessed(n);
    state.counters["pings/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(n) * double(perPing) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(128);

}  // namespace

int main(int argc, char** argv)
{
    // The node's calibration tables look in the user's settings folder: run with a private one
    // (settings paths are fixed before main, hence the exec).
    if (!std::getenv("ZELK_BENCH_PRIVATE_HOME")) {
        setenv("XDG_CONFIG_HOME", (Folder() + "config").c_str(), 1);
        setenv("HOME", Folder().c_str(), 1);
        setenv("ZELK_BENCH_PRIVATE_HOME", "1", 1);
        execv("/proc/self/exe", argv);
        // Reached only if execv failed, since it does not return on success.
        std::perror("execv");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("MB/s", g_rate);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Also removes the private settings, so it must come after the last benchmark.
    std::filesystem::remove_all(Folder());
    // A name that was not run yields 0 from the map, and the summary is then left out.
    const double node = g_rate["BM_ExportNode/iterations:128"], plain = g_rate["BM_PlainWrite/iterations:128"];
    // Both rates refer to the same bytes per ping, so the inverse ratio of the rates is the ratio
    // of the times: 500 MB/s against 1500 MB/s prints 3.00x.
    if (node > 0 && plain > 0)
        std::printf("export node %.1f MB/s (%.0f bytes a ping), plain write of the same bytes %.1f MB/s: %.2fx the "
                    "plain write's time\n",
                    node, g_bytesPerPing, plain, plain / node);
    return 0;
}
