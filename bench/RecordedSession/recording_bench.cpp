// Recording throughput: water-column pings (512 beams x 1024 samples x 2 bytes) with
// bathymetry written into a recording file, against a plain sequential write of the same
// bytes to the same folder; and read-back by ping number. Playback look-ups: every frame of a
// 10 000-frame session turned into its ping key and back, against a bare array look-up.
// Prints the ratios at the end.
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/ZelkFile_V7.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {
constexpr int kPings = 60;  // one second of pings at 60 pings/s
// The samples of one ping take 512 × 1024 × 2 = 1,048,576 bytes, so an iteration of 60 pings
// writes about 63 MB.
constexpr int kBeams = 512, kSamples = 1024;

// The bare file, the recordings and the session all lie in this folder, so they share one disk. It
// is removed with its contents at program exit.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::shared_ptr<SonarScan> Scan(int ping)
{
    SonarScanHeader h;
    // Zeroes the fields that aren't set below, which would otherwise hold indeterminate values.
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = kBeams;
    h.ping.sample_count = kSamples;
    h.ping.sample_format = 2;
    h.ping.ping_number = ping;
    // Dividing by 60.0 keeps the fraction that integer division would drop: ping 30 is received at
    // 1000.5 and ping 60 at 1001.0.
    h.receive_time = 1000.0 + ping / 60.0;
    // Every byte is the low byte of the ping number, so pings 1 to 60 differ in content. The
    // vector is moved into the scan, which spares a second copy of the megabyte.
    std::vector<std::uint8_t> s(std::size_t(kBeams) * kSamples * 2, std::uint8_t(ping));
    return std::make_shared<SonarScan>(h, std::move(s), std::vector<float>(kBeams, 0.1f));
}

// Carries the same ping number and receive time as Scan(ping), with one point per beam, so the two
// describe the same ping.
std::shared_ptr<BathyPoints> Bathy(int ping)
{
    auto b = std::make_shared<BathyPoints>();
    std::memset(&b->GetHeader(), 0, sizeof(BathyHeader));
    b->GetHeader().ping_number = ping;
    b->GetHeader().receive_time = 1000.0 + ping / 60.0;
    for (int i = 0; i < kBeams; ++i) b->AddPoint(BathyPoint{std::uint32_t(i), 0.0f, 0.0f, 0.0f, 0, 3, 0});
    return b;
}

// Built once by the initializing lambda and shared by the write and read benchmarks. Index i holds
// ping i + 1, and the 60 scans stay in memory until the program ends.
const std::vector<std::shared_ptr<SonarScan>>& Scans()
{
    static std::vector<std::shared_ptr<SonarScan>> v = [] {
        std::vector<std::shared_ptr<SonarScan>> out;
        for (int i = 0; i < kPings; ++i) out.push_back(Scan(i + 1));
        return out;
    }();
    return v;
}

// Runs parallel to Scans(): the same index gives the same ping number in both lists.
const std::vector<std::shared_ptr<BathyPoints>>& Bathys()
{
    static std::vector<std::shared_ptr<BathyPoints>> v = [] {
        std::vector<std::shared_ptr<BathyPoints>> out;
        for (int i = 0; i < kPings; ++i) out.push_back(Bathy(i + 1));
        return out;
    }();
    return v;
}

std::uint64_t BytesPerPing()
{
    // Has to agree with the four writes in BM_BareSequentialWrite: 256 + 1,048,576 + 2,048 + 160 +
    // 10,240 = 1,061,280 bytes. Both write benchmarks report their byte rate from this sum.
    return 256 + std::uint64_t(kBeams) * kSamples * 2 + 4 * kBeams + 160 + 20 * kBeams;
}

// The baseline writes each ping as four blocks in a row, with no index or other structure.
// fdatasync is part of each iteration, so the time includes waiting for the data to reach the disk
// and not just the page cache.
void BM_BareSequentialWrite(benchmark::State& state)
{
    const std::string path = Folder().filePath("bare.bin").toStdString();
    std::vector<std::uint8_t> header(256), bathy(160 + 20 * kBeams), angles(4 * kBeams);
    for (auto _ : state) {
        // O_TRUNC empties the file at the start of every iteration, so each one grows it from
        // zero.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const auto& s : Scans()) {
            benchmark::DoNotOptimize(::write(fd, header.data(), header.size()));
            benchmark::DoNotOptimize(::write(fd, s->GetSamples().data(), s->GetSamples().size()));
            benchmark::DoNotOptimize(::write(fd, angles.data(), angles.size()));
            benchmark::DoNotOptimize(::write(fd, bathy.data(), bathy.size()));
        }
        ::fdatasync(fd);
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * kPings);
    state.SetBytesProcessed(std::int64_t(state.iterations() * kPings * BytesPerPing()));
}

void BM_RecordingWrite(benchmark::State& state)
{
    const std::string path = Folder().filePath("rec.zqm").toStdString();
    for (auto _ : state) {
        // A new file object per iteration puts creating and closing the recording into the
        // measured time, next to the scan and bathymetry of each ping. The byte rate uses
        // BytesPerPing(), not the size of the file, so it compares directly with the bare write.
        ZelkFile_V7 f;
        f.Create(path);
        for (int i = 0; i < kPings; ++i) {
            f.WriteScan(*Scans()[std::size_t(i)]);
            f.WriteBathy(*Bathys()[std::size_t(i)]);
        }
        f.Close();
    }
    state.SetItemsProcessed(state.iterations() * kPings);
    state.SetBytesProcessed(std::int64_t(state.iterations() * kPings * BytesPerPing()));
}

void BM_ReadBackByPingNumber(benchmark::State& state)
{
    const std::string path = Folder().filePath("read.zqm").toStdString();
    {
        // The inner block ends the writing object's life before the same path is opened for
        // reading.
        ZelkFile_V7 f;
        f.Create(path);
        for (int i = 0; i < kPings; ++i) f.WriteScan(*Scans()[std::size_t(i)]);
    }
    ZelkFile_V7 f;
    f.Open(path, true);
    // The map from ping number to index is fetched once, before the loop. What is timed is walking
    // it and reading each scan by its index.
    const auto pings = f.GetScanPingMap(0);
    for (auto _ : state) {
        for (const auto& [ping, index] : pings) benchmark::DoNotOptimize(f.ReadScan(index));
    }
    state.SetItemsProcessed(state.iterations() * kPings);
}

constexpr int kSessionFrames = 10000;

// A session folder of kSessionFrames bathymetry frames in one segment.
RecordedSession& LargeSession()
{
    // Built at the first call and kept, so the session is written and indexed once however often
    // the benchmark function is entered.
    static std::unique_ptr<RecordedSession> session = [] {
        const QString folder = Folder().filePath("session");
        QDir().mkpath(folder + "/0");
        ZelkFile_V7 f;
        f.Create((folder + "/0/sonarFile.zqm").toStdString());
        SegmentInfo seg;
        // Both ends belong to the segment: 0 to 9999 are the 10,000 frames written below.
        seg.absoluteStartBathy = 0;
        seg.absoluteStopBathy = kSessionFrames - 1;
        f.WriteSegment(0, seg);
        // One object serves all frames; its three points stay the same, and the loop changes the
        // ping number and receive time before each write.
        auto b = std::make_shared<BathyPoints>();
        std::memset(&b->GetHeader(), 0, sizeof(BathyHeader));
        for (int i = 0; i < 3; ++i) b->AddPoint(BathyPoint{std::uint32_t(i), 0.0f, 0.0f, 0.0f, 0, 3, 0});
        for (int i = 0; i < kSessionFrames; ++i) {
            // Frame 0 becomes ping 100 and frame 9999 ping 10,099. Frames and pings differ by an
            // offset, so a look-up can't pass by returning its argument.
            b->GetHeader().ping_number = 100 + i;
            b->GetHeader().receive_time = 1000.0 + i / 20.0;
            f.WriteBathy(*b);
        }
        // The file is closed before RecordedSession is built on the folder.
        f.Close();
        return std::make_unique<RecordedSession>(folder);
    }();
    return *session;
}

void BM_SessionFrameLookups(benchmark::State& state)
{
    RecordedSession& s = LargeSession();
    // With another frame count the loop would ask for frames the session doesn't have, and the
    // time would not stand for 10,000 look-ups.
    if (s.GetNumberOfFrames() != unsigned(kSessionFrames)) state.SkipWithError("session not indexed");
    for (auto _ : state) {
        // Each pass goes from frame to ping key and back, so one counted item is two session
        // calls.
        for (int frame = 0; frame < kSessionFrames; ++frame)
            benchmark::DoNotOptimize(s.UniquePing2AbsoluteFrame(s.AbsalouteFrame2UniquePing(frame)));
    }
    state.SetItemsProcessed(state.iterations() * kSessionFrames);
}

void BM_BareFrameLookups(benchmark::State& state)
{
    std::vector<std::uint32_t> keys(kSessionFrames);
    // The same numbering as in the session, here as a plain array: frame 5 reads 105, and 105 -
    // 100 gives 5 again. DoNotOptimize below keeps the compiler from dropping the unused results.
    for (int i = 0; i < kSessionFrames; ++i) keys[std::size_t(i)] = std::uint32_t(100 + i);
    for (auto _ : state) {
        for (int frame = 0; frame < kSessionFrames; ++frame)
            benchmark::DoNotOptimize(int(keys[std::size_t(frame)] - 100u));
    }
    state.SetItemsProcessed(state.iterations() * kSessionFrames);
}

}  // namespace

// Wall-clock time is used for all five, since waiting for the disk hardly shows in CPU time.
BENCHMARK(BM_BareSequentialWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordingWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBackByPingNumber)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareFrameLookups)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SessionFrameLookups)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These names must match the functions registered above.
    const double bare = reporter.RealSeconds("BM_BareSequentialWrite");
    const double rec = reporter.RealSeconds("BM_RecordingWrite");
    const double bareLookups = reporter.RealSeconds("BM_BareFrameLookups");
    const double lookups = reporter.RealSeconds("BM_SessionFrameLookups");
    // One iteration covers all 10,000 frames, so its time is already that of a whole playback:
    // 0.001 s prints as 1 ms, and beside 0.00001 s for the array the ratio is 100.
    if (bareLookups > 0 && lookups > 0)
        std::cout << "session / bare look-ups of " << kSessionFrames << " frames: " << lookups / bareLookups
                  << " (a whole playback costs " << lookups * 1e3 << " ms of look-ups)\n";
    // Printed when both times are known. 60 pings in 0.5 s are 120 pings/s, and beside a bare
    // write of 0.4 s the ratio is 1.25.
    if (bare > 0 && rec > 0)
        std::cout << "recording " << kPings / rec << " pings/s (needed: 60), bare sequential write " << kPings / bare
                  << " pings/s: recording / bare write time " << rec / bare << " (goal at most 1.5)\n";
    benchmark::Shutdown();
    return 0;
}
