// r8tris2 against CGAL's Delaunay_triangulation_2 on the same uniform random points.
// Prints both times, their ratio and how each grows with n.
#include "ScatterInterp/ScatterInterp.h"
#include "bench/support/MedianReporter.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;

// Random points for a size, made once and shared by both benchmarks so that they triangulate the
// same input. The seed depends on n, so a size has the same points in each run. References stay
// valid as further sizes are added, because std::map does not move its elements.
const std::vector<double>& points(int n)
{
    static std::map<int, std::vector<double>> cache;
    auto it = cache.find(n);
    if (it == cache.end()) {
        std::mt19937_64 gen(20240601u + static_cast<unsigned>(n));
        std::uniform_real_distribution<double> dist(0.0, 1000.0);
        std::vector<double> xy(2 * static_cast<size_t>(n));
        for (double& v : xy) {
            v = dist(gen);
        }
        it = cache.emplace(n, std::move(xy)).first;
    }
    return it->second;
}

void BM_r8tris2(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // A copy, because r8tris2 takes a writable array and the cached points must stay as they are
    // for CGAL.
    std::vector<double> xy = points(n);
    // Room for the largest possible result: n points give at most 2n - 5 triangles, which is
    // 19,995 triangles or 59,985 entries for 10,000 points. The arrays are reused, so allocating
    // them is not timed.
    std::vector<int> nodes(3 * static_cast<size_t>(2 * n - 5));
    std::vector<int> nbrs(nodes.size());
    int count = 0;
    for (auto _ : state) {
        // A successful call leaves the points in the caller's order again.
        const int result = r8tris2(n, xy.data(), count, nodes.data(), nbrs.data());
        if (result != 0) {
            state.SkipWithError("r8tris2 failed");
            // After SkipWithError the loop has to be left. The order of the points is also no
            // longer certain after a failed call.
            break;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["triangles"] = count;
}

void BM_cgal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& xy = points(n);
    std::vector<K::Point_2> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Converting to CGAL's point type happens before the timed loop.
        pts.emplace_back(xy[2 * i], xy[2 * i + 1]);
    }
    size_t faces = 0;
    for (auto _ : state) {
        // A new triangulation in each iteration, so its allocation and release count towards
        // CGAL's time.
        Delaunay dt;
        dt.insert(pts.begin(), pts.end());
        // Counts finite faces, so it can be compared with the triangle counter of r8tris2.
        faces = dt.number_of_faces();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["triangles"] = static_cast<double>(faces);
}

// Regular k x k grids, as design templates and surveys produce (every square cocircular).
const std::vector<double>& grid(int side)
{
    static std::map<int, std::vector<double>> cache;
    auto it = cache.find(side);
    if (it == cache.end()) {
        std::vector<double> xy;
        xy.reserve(2 * static_cast<size_t>(side) * side);
        for (int r = 0; r < side; ++r) {
            for (int c = 0; c < side; ++c) {
                // Multiples of 2.5 of this size are exact in a double, so the four corners of a
                // square lie exactly on one circle and both diagonals are valid Delaunay edges.
                xy.push_back(2.5 * c);
                xy.push_back(2.5 * r);
            }
        }
        it = cache.emplace(side, std::move(xy)).first;
    }
    return it->second;
}

void BM_r8tris2_grid(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    std::vector<double> xy = grid(side);
    const int n = side * side;
    // The bound is not reached on a grid, where many points lie on the hull: side 100 gives 2 x 99
    // x 99 = 19,602 triangles, within the room for 19,995.
    std::vector<int> nodes(3 * static_cast<size_t>(2 * n - 5));
    std::vector<int> nbrs(nodes.size());
    int count = 0;
    for (auto _ : state) {
        if (r8tris2(n, xy.data(), count, nodes.data(), nbrs.data()) != 0) {
            state.SkipWithError("r8tris2 failed");
            break;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["triangles"] = count;
}

void BM_cgal_grid(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<double>& xy = grid(side);
    std::vector<K::Point_2> pts;
    for (size_t i = 0; i < xy.size() / 2; ++i) {
        pts.emplace_back(xy[2 * i], xy[2 * i + 1]);
    }
    size_t faces = 0;
    for (auto _ : state) {
        Delaunay dt;
        dt.insert(pts.begin(), pts.end());
        faces = dt.number_of_faces();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["triangles"] = static_cast<double>(faces);
}

// main compares only sizes found on both sides, so a size added to one benchmark needs adding to
// its partner. The grid sizes are sides: 300 means 90,000 points.
BENCHMARK(BM_r8tris2)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgal)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The fixed count of one iteration makes each run a single triangulation, while CGAL's grid
// benchmark lets the library choose the count.
BENCHMARK(BM_r8tris2_grid)->Arg(100)->Arg(200)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgal_grid)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

// Collects the mean real time of every run beside the normal console output.
class CollectingReporter : public MedianReporter {
public:
    CollectingReporter() : MedianReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    // Median milliseconds per run, by function name and size.
    std::map<std::string, std::map<int, double>> Times() const
    {
        std::map<std::string, std::map<int, double>> times;
        for (const std::string& name : Names()) {
            // The function name ends at the first slash and the size follows it. atoi stops at the
            // next character that is not a digit, so BM_r8tris2_grid/100/iterations:1 is filed
            // under BM_r8tris2_grid and 100. A name without a slash gets size 0.
            const size_t slash = name.find('/');
            const std::string function = name.substr(0, slash);
            const int n = slash == std::string::npos ? 0 : std::atoi(name.c_str() + slash + 1);
            times[function][n] = RealSeconds(name) * 1e3;
        }
        return times;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto times = reporter.Times();
    for (const char* kind : {"", "_grid"}) {
    // operator[] adds an empty map for a benchmark that did not run, so its table has a heading
    // and no rows. Adding the second entry leaves the first reference valid.
    const auto& ours = times[std::string("BM_r8tris2") + kind];
    const auto& ref = times[std::string("BM_cgal") + kind];
    std::printf("\n%10s %14s %14s %8s %12s %12s\n", *kind ? "grid side" : "points", "r8tris2 ms",
                "CGAL ms", "ratio", "growth ours", "growth CGAL");
    // The map runs through sizes in rising order, so this holds the next smaller size compared; 0
    // means there is none yet, and the growth columns show a dash.
    int prevN = 0;
    for (const auto& [n, t] : ours) {
        auto it = ref.find(n);
        if (it == ref.end()) {
            continue;
        }
        std::string g1 = "-";
        std::string g2 = "-";
        if (prevN > 0 && ref.count(prevN)) {
            // Exponent p of t ~ n^p between consecutive sizes; n log n gives a bit above 1.
            const double dn = std::log(static_cast<double>(n) / prevN);
            // If ten times the points take 11.5 times as long, the exponent is log 11.5 / log 10,
            // about 1.0607. Cutting the text to five characters shows 1.060, without rounding.
            g1 = std::to_string(std::log(t / ours.at(prevN)) / dn).substr(0, 5);
            g2 = std::to_string(std::log(it->second / ref.at(prevN)) / dn).substr(0, 5);
        }
        std::printf("%10d %14.2f %14.2f %8.2f %12s %12s\n", n, t, it->second, t / it->second,
                    g1.c_str(), g2.c_str());
        prevN = n;
    }
    }
    // A grid has side squared points, so time proportional to the points already gives an exponent
    // of 2 per side.
    std::printf("(grid growth exponents are per side: n log n in points is about 2.1 per side)\n");
    // The same exponent worked out for an exact n log n cost: log10(12.5) = 1.097 for the first
    // step and log10(12) = 1.079 for the second, as a yardstick for the growth columns.
    auto nlogn = [](double a, double b) { return std::log(b * std::log(b) / (a * std::log(a))) / std::log(b / a); };
    std::printf("(n log n grows with exponent %.3f from 1e4 to 1e5 and %.3f from 1e5 to 1e6)\n",
                nlogn(1e4, 1e5), nlogn(1e5, 1e6));
    // The closing line: the largest point set both triangulated.
    const auto& ours = times["BM_r8tris2"];
    const auto& ref = times["BM_cgal"];
    // Goes from the largest size down and stops at the first one that CGAL also ran with a time
    // above 0, which keeps the division valid.
    for (auto it = ours.rbegin(); it != ours.rend(); ++it)
        if (ref.count(it->first) && ref.at(it->first) > 0) {
            std::printf("%d points: r8tris2 %.2f ms, CGAL %.2f ms, r8tris2/CGAL %.2f\n", it->first, it->second,
                        ref.at(it->first), it->second / ref.at(it->first));
            break;
        }
    return 0;
}
