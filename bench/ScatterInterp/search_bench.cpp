// triangulation_search_delaunay and pwl_interp_2d_scattered_value beside CGAL's locate (with
// the previous face as hint) plus barycentric weights, on the same 10^5 points and queries:
// a 1000 x 1000 raster in row order (as design templates are gridded) and 10^4 random queries.
// Prints ns/query, steps/query and the ratio once a sample of values agrees, and SciPy's
// LinearNDInterpolator time on the same data.
#include "ScatterInterp/ScatterInterp.h"
#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Delaunay = CGAL::Delaunay_triangulation_2<K, Tds>;

const int kPoints = 100000;
const int kRaster = 1000;
const int kRandomQueries = 10000;

// Sample value at a point. The field is curved on purpose of the comparison: any triangle
// reproduces a plane exactly, so with a linear field two searches could end in different triangles
// and still agree.
double field(double x, double y)
{
    return std::sin(x / 97.0) + std::cos(y / 71.0) + 1e-6 * x * y;
}

// One set of points held in both triangulations, with the two query sets. Coordinates are flat x,
// y pairs, nodes and neighbors hold three entries per triangle, and ok tells whether r8tris2
// succeeded.
struct Data {
    std::vector<double> xy;
    std::vector<double> z;
    int triangles = 0;
    std::vector<int> nodes;
    std::vector<int> neighbors;
    Delaunay dt;
    std::vector<double> raster;  // row order
    std::vector<double> random;  // random order
    bool ok = false;
};

// Builds the data on the first call and hands out the same object afterwards. main calls it before
// the benchmarks run, so the build stays out of their times. The fixed seed gives the same points
// and queries in each run.
Data& data()
{
    static Data d = [] {
        Data s;
        std::mt19937_64 gen(20261217u);
        std::uniform_real_distribution<double> dist(0.0, 1000.0);
        s.xy.resize(2 * static_cast<size_t>(kPoints));
        for (double& v : s.xy) {
            v = dist(gen);
        }
        s.z.resize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            s.z[static_cast<size_t>(i)] = field(s.xy[2 * static_cast<size_t>(i)], s.xy[2 * static_cast<size_t>(i) + 1]);
        }
        // A triangulation of n points, h of them on the hull, has 2n - 2 - h triangles. With h at
        // least 3 that is at most 2n - 5, here 199,995 triangles or 599,985 entries.
        s.nodes.resize(3 * static_cast<size_t>(2 * kPoints - 5));
        s.neighbors.resize(s.nodes.size());
        // z was computed from xy before this call and CGAL's points are copied from it afterwards,
        // so index i must still mean the same point once the call returns. A successful call
        // leaves the points in the caller's order.
        s.ok = r8tris2(kPoints, s.xy.data(), s.triangles, s.nodes.data(), s.neighbors.data()) == 0;
        std::vector<std::pair<K::Point_2, int>> pts;
        for (int i = 0; i < kPoints; ++i) {
            // The index i travels as the vertex info, since CGAL stores vertices in its own order;
            // cgal() uses it to find the z value.
            pts.emplace_back(K::Point_2(s.xy[2 * static_cast<size_t>(i)], s.xy[2 * static_cast<size_t>(i) + 1]), i);
        }
        s.dt.insert(pts.begin(), pts.end());
        for (int r = 0; r < kRaster; ++r) {
            for (int c = 0; c < kRaster; ++c) {
                // Queries sit at cell centres, from 0.5 to 999.5, with x changing fastest, so
                // neighbouring queries are one unit apart except at a row change. Near the border
                // a centre can fall outside the hull of the random points.
                s.raster.push_back(c + 0.5);
                s.raster.push_back(r + 0.5);
            }
        }
        // The margin of 5 keeps random queries away from the border of the square, where the hull
        // may not reach.
        std::uniform_real_distribution<double> inner(5.0, 995.0);
        for (int i = 0; i < kRandomQueries; ++i) {
            s.random.push_back(inner(gen));
            s.random.push_back(inner(gen));
        }
        return s;
    }();
    return d;
}

struct Result {
    double value = 0;
    bool inside = false;
};

// Our search: value of the piecewise-linear interpolant, and the steps taken.
Result ours(Data& d, const double* q, long long& steps)
{
    int t = 0, edge = 0, step = 0;
    double a = 0, b = 0, g = 0;
    // The three weights a, b and g belong to the triangle's first, second and third node. Triangle
    // t and the node numbers count from 0, as the indexing below shows.
    triangulation_search_delaunay(kPoints, d.xy.data(), 3, d.triangles, d.nodes.data(),
                                  d.neighbors.data(), const_cast<double*>(q), t, a, b, g, edge, step);
    // Adds to the caller's total, so one counter can run over a whole query set.
    steps += step;
    const int* v = &d.nodes[3 * static_cast<size_t>(t)];
    // An edge other than 0 marks a query outside the triangulation. The value is still computed
    // then, so a caller that compares values must look at inside first.
    return {a * d.z[static_cast<size_t>(v[0])] + b * d.z[static_cast<size_t>(v[1])] + g * d.z[static_cast<size_t>(v[2])],
            edge == 0};
}

// CGAL: locate with the previous face as hint, then barycentric weights.
Result cgal(Data& d, const double* q, Delaunay::Face_handle& hint)
{
    const K::Point_2 p(q[0], q[1]);
    // The face found becomes the next query's starting point, which makes the walk short when
    // queries follow one another closely.
    hint = d.dt.locate(p, hint);
    // Outside the hull CGAL returns an infinite face. One of its vertices has no real coordinates,
    // so this test must come before the points are read.
    if (d.dt.is_infinite(hint)) {
        return {0, false};
    }
    const auto& a = hint->vertex(0)->point();
    const auto& b = hint->vertex(1)->point();
    const auto& c = hint->vertex(2)->point();
    // det is twice the signed area of the triangle, and each weight is the area opposite its
    // vertex divided by the whole. For a = (0,0), b = (4,0), c = (0,2) and p = (1,1), det is 8, wb
    // is 2/8 = 0.25, wc is 4/8 = 0.5 and wa is the remaining 0.25.
    const double det = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
    const double wb = ((p.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (p.y() - a.y())) / det;
    const double wc = ((b.x() - a.x()) * (p.y() - a.y()) - (p.x() - a.x()) * (b.y() - a.y())) / det;
    const double wa = 1.0 - wb - wc;
    return {wa * d.z[static_cast<size_t>(hint->vertex(0)->info())] +
                wb * d.z[static_cast<size_t>(hint->vertex(1)->info())] +
                wc * d.z[static_cast<size_t>(hint->vertex(2)->info())],
            true};
}

// Filled by searchLoop and read by main's table, with the query set's name as the key. If the
// library calls a benchmark more than once, the last call's average stays.
std::map<std::string, double> g_stepsPerQuery;

// Times one search per query, a whole pass over the set being one iteration. The sum of the values
// goes to DoNotOptimize so that the compiler can't drop the searches.
void searchLoop(benchmark::State& state, const std::vector<double>& queries, const char* key)
{
    Data& d = data();
    if (!d.ok) {
        state.SkipWithError("r8tris2 failed");
        return;
    }
    const size_t n = queries.size() / 2;
    long long steps = 0;
    long long runs = 0;
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += ours(d, &queries[2 * i], steps).value;
        }
        benchmark::DoNotOptimize(sum);
        ++runs;
    }
    // Steps are counted over all passes, so they are divided by passes times queries.
    g_stepsPerQuery[key] = static_cast<double>(steps) / (static_cast<double>(runs) * n);
    state.SetItemsProcessed(static_cast<int64_t>(runs * static_cast<long long>(n)));
}

void cgalLoop(benchmark::State& state, const std::vector<double>& queries)
{
    Data& d = data();
    const size_t n = queries.size() / 2;
    long long runs = 0;
    for (auto _ : state) {
        // Each pass starts without a hint, so no pass gains from where the previous one ended;
        // within a pass the hint carries over from query to query.
        Delaunay::Face_handle hint;
        double sum = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += cgal(d, &queries[2 * i], hint).value;
        }
        benchmark::DoNotOptimize(sum);
        ++runs;
    }
    state.SetItemsProcessed(static_cast<int64_t>(runs * static_cast<long long>(n)));
}

// Times the batch call, which interpolates the whole query set at once. Allocating and freeing the
// result array falls inside the timed loop, unlike in searchLoop, which needs no array.
void pwlLoop(benchmark::State& state, const std::vector<double>& queries)
{
    Data& d = data();
    if (!d.ok) {
        state.SkipWithError("r8tris2 failed");
        return;
    }
    const int n = static_cast<int>(queries.size() / 2);
    long long runs = 0;
    for (auto _ : state) {
        // The call returns an array that the caller owns, and unique_ptr releases it with delete[]
        // at the end of the pass. The const_cast relies on the call leaving the queries unchanged,
        // as the other benchmarks use the same vector.
        std::unique_ptr<double[]> zi(pwl_interp_2d_scattered_value(
            kPoints, d.xy.data(), d.z.data(), d.triangles, d.nodes.data(), d.neighbors.data(), n,
            const_cast<double*>(queries.data())));
        benchmark::DoNotOptimize(zi.get());
        ++runs;
    }
    state.SetItemsProcessed(static_cast<int64_t>(runs * static_cast<long long>(n)));
}

void BM_search_raster(benchmark::State& s) { searchLoop(s, data().raster, "raster"); }
void BM_cgal_raster(benchmark::State& s) { cgalLoop(s, data().raster); }
void BM_pwl_raster(benchmark::State& s) { pwlLoop(s, data().raster); }
void BM_search_random(benchmark::State& s) { searchLoop(s, data().random, "random"); }
void BM_cgal_random(benchmark::State& s) { cgalLoop(s, data().random); }
void BM_pwl_random(benchmark::State& s) { pwlLoop(s, data().random); }

// A raster pass makes 1,000,000 queries and a random pass 10,000. The raster benchmarks set their
// own minimum time through SmokeOr, while the random ones keep the library's setting.
BENCHMARK(BM_search_raster)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_cgal_raster)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_pwl_raster)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_search_random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cgal_random)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pwl_random)->Unit(benchmark::kMillisecond);

// Largest difference between our values and CGAL's on every 97th query inside the hull,
// relative to the range of the values.
double sampleDisagreement(const std::vector<double>& queries)
{
    Data& d = data();
    Delaunay::Face_handle hint;
    // The limits start reversed, so the first accepted sample sets both.
    double lo = 1e300, hi = -1e300, worst = 0;
    // Needed by ours() but dropped here, so this check leaves the reported steps per query alone.
    long long steps = 0;
    // 97 shares no factor with the row length of 1000, so the raster samples move through the
    // columns instead of staying in a few. It takes 10,310 raster samples and 104 random ones.
    for (size_t i = 0; i < queries.size() / 2; i += 97) {
        const Result a = ours(d, &queries[2 * i], steps);
        const Result b = cgal(d, &queries[2 * i], hint);
        if (!a.inside || !b.inside) {
            continue;
        }
        lo = std::min(lo, b.value);
        hi = std::max(hi, b.value);
        worst = std::max(worst, std::fabs(a.value - b.value));
    }
    // Without a spread of values to divide by, the plain difference is returned, which is 0 if no
    // sample was inside for both.
    return hi > lo ? worst / (hi - lo) : worst;
}

// SciPy's LinearNDInterpolator on the same points and queries, timed in Debian's python.
std::string scipyTimes()
{
    Data& d = data();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/search_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return "(no temporary folder for the SciPy run)";
    }
    const std::string base = dir;
    // Writes the raw doubles without a header, which is what np.fromfile reads by default; the
    // script then restores the x, y pairs with reshape.
    auto dump = [&](const std::string& name, const std::vector<double>& v) {
        FILE* f = std::fopen((base + "/" + name).c_str(), "wb");
        if (f == nullptr) return false;
        const bool ok = std::fwrite(v.data(), sizeof(double), v.size(), f) == v.size();
        // fclose stands first so that the file is closed even after a short write, and its result
        // catches errors that appear when buffered data is flushed.
        return std::fclose(f) == 0 && ok;
    };
    if (!dump("xy", d.xy) || !dump("z", d.z) || !dump("raster", d.raster) || !dump("random", d.random)) {
        return "(could not write the SciPy inputs)";
    }
    const std::string script = base + "/scipy_times.py";
    FILE* s = std::fopen(script.c_str(), "w");
    if (s == nullptr) return "(could not write the SciPy script)";
    // The text passes through fprintf, so a percent sign meant for Python is doubled and the
    // single %s takes the folder. The script times the build separately and keeps the best of
    // three passes per query set.
    std::fprintf(s,
                 "import time, numpy as np\n"
                 "from scipy.interpolate import LinearNDInterpolator\n"
                 "b='%s/'\n"
                 "xy=np.fromfile(b+'xy').reshape(-1,2); z=np.fromfile(b+'z')\n"
                 "t=time.perf_counter(); f=LinearNDInterpolator(xy,z); build=time.perf_counter()-t\n"
                 "out=[]\n"
                 "for name in ('raster','random'):\n"
                 "    q=np.fromfile(b+name).reshape(-1,2)\n"
                 "    best=1e9\n"
                 "    for _ in range(3):\n"
                 "        t=time.perf_counter(); f(q); best=min(best,time.perf_counter()-t)\n"
                 "    out.append('%%s %%.1f ns/query' %% (name, best*1e9/len(q)))\n"
                 "print('SciPy LinearNDInterpolator: build %%.0f ms, ' %% (build*1e3) + ', '.join(out))\n",
                 base.c_str());
    std::fclose(s);
    // Error output is joined to the normal output, so a missing SciPy shows up in the returned
    // text instead of a time.
    FILE* p = popen(("/usr/bin/python3 " + script + " 2>&1").c_str(), "r");
    std::string text;
    if (p != nullptr) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
        // Waits for Python to end, so the inputs are not removed while it still reads them.
        pclose(p);
    }
    // rmdir removes only an empty folder, so a further file written above must also be named here.
    for (const char* name : {"xy", "z", "raster", "random", "scipy_times.py"}) {
        std::remove((base + "/" + name).c_str());
    }
    rmdir(dir);
    return text.empty() ? "(SciPy run printed nothing)" : text;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!data().ok) {
        std::fprintf(stderr, "r8tris2 failed on the benchmark points\n");
        return 1;
    }
    // Colour codes are left out when the output goes to a file or pipe.
    MedianReporter reporter(isatty(1) ? benchmark::ConsoleReporter::OO_Defaults : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::string closing;
    std::printf("\n%-8s %12s %12s %12s %10s %10s %14s\n", "queries", "search ns", "pwl ns", "CGAL ns",
                "ratio", "steps/q", "agreement");
    for (const char* set : {"raster", "random"}) {
        const std::vector<double>& q = std::string(set) == "raster" ? data().raster : data().random;
        const double n = static_cast<double>(q.size() / 2);
        // The names are put together from the set's name, so renaming a benchmark function means
        // changing this too.
        const std::string s = std::string("BM_search_") + set, c = std::string("BM_cgal_") + set,
                          w = std::string("BM_pwl_") + set;
        // A command-line filter can leave out either side, and then there is no ratio to print.
        if (!reporter.Has(s) || !reporter.Has(c)) {
            continue;
        }
        const double disagreement = sampleDisagreement(q);
        const bool agree = disagreement <= 1e-12;
        // The time is for a whole pass, so it is divided by the queries in it: 0.5 s for a raster
        // pass is 500 ns per query.
        const double ours_ns = reporter.RealSeconds(s) * 1e9 / n, cgal_ns = reporter.RealSeconds(c) * 1e9 / n;
        const double pwl_ns = reporter.RealSeconds(w) * 1e9 / n;
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.2f", ours_ns / cgal_ns);
        // A ratio between searches that give different values would mean nothing, so the word
        // takes its place; the times and the disagreement are printed anyway.
        std::printf("%-8s %12.1f %12.1f %12.1f %10s %10.2f %14.1e\n", set, ours_ns, pwl_ns, cgal_ns,
                    agree ? ratio : "(differ)", g_stepsPerQuery[set], disagreement);
        // Keeps the first set that has both results, which is the raster unless it was filtered
        // out, for printing as the last line.
        if (closing.empty()) {
            char line[160];
            std::snprintf(line, sizeof line, "%s queries: search %.1f ns, CGAL locate %.1f ns, search/CGAL %s\n", set,
                          ours_ns, cgal_ns, agree ? ratio : "(values differ)");
            closing = line;
        }
    }
    std::printf("(ratio = search / CGAL locate with hint plus weights; printed once a sample of values\n"
                " agrees within 1e-12 of their range; goal: within 2)\n");
    std::printf("%s", scipyTimes().c_str());
    std::printf("%s", closing.c_str());
    return 0;
}
