// Ten grids of 100,000 cells through PostgresWriter::OnGridReady into the stub's staging table,
// beside a bare COPY of the same rows into the same private server; and design-template
// interpolation (10,000 points, bin 0.5 m) beside scipy's LinearNDInterpolator on the same centres.

#include "remote/PostgresWriter.h"
#include "remote/branches/DesignTemplateReader.h"
#include "services/CredentialStore.h"
#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Holds nothing: a read finds no secret and a write reports failure, so no stored password takes
// part in a run. Deleting reports success because there is nothing to remove.
class NoSecrets : public ICredentialStore {
public:
    bool WriteSecret(const QString&, const QString&) override { return false; }
    std::optional<QString> ReadSecret(const QString&) override { return std::nullopt; }
    bool DeleteSecret(const QString&) override { return true; }
};

// The short run writes two small grids.
const int kGrids = SmokeOr(10, 2);
// Rows per iteration are kGrids * kCells: 10 x 100,000 = 1,000,000, or 2 x 2,000 = 4,000 in the
// short run.
const size_t kCells = SmokeOr<size_t>(100000, 2000);
std::string g_dir;    // private folder of this run
// libpq takes a host that begins with a slash as a socket folder, so this must stay an absolute
// path.
std::string g_state;  // the server's socket folder
// Filled once by MakeGrids and read by both writer benchmarks, so they store the same cells and
// building them is not timed.
std::vector<std::shared_ptr<Grid>> g_grids;

// Returns stdout and stderr together, or an empty string if the shell cannot be started; the exit
// status is dropped. It reads to end of file, so a process the command leaves running must not
// keep the pipe open, or this call would not return.
std::string Run(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p)
        pclose(p);
    return out;
}

// The caller must PQfinish the result even when connecting failed, since libpq reports failure
// through PQstatus on the returned object. The port is part of the socket's file name, so it has
// to equal the one main passes to the server script.
PGconn* Connect() {
    const std::string info = "host='" + g_state + "' port=40802 user=postgres dbname=other";
    return PQconnectdb(info.c_str());
}

void Exec(PGconn* c, const char* sql) { PQclear(PQexec(c, sql)); }

// Points lie one metre apart in rows of 1,000, so no two share a position. For i = 12345 the
// easting is 500345, the northing offset 12, z -10.08 and value 104. A full grid covers 100 m of
// northing and the next starts 1,000 m further north, so grids do not overlap.
void MakeGrids() {
    for (int g = 0; g < kGrids; ++g) {
        auto grid = std::make_shared<Grid>();
        grid->database_name = "other";
        grid->grid_line_id = 1;
        for (size_t i = 0; i < kCells; ++i) {
            GridPoint p{};
            p.zone = 32;
            p.northing = 6500000.0 + double(g) * 1000.0 + double(i / 1000);
            p.easting = 500000.0 + double(i % 1000);
            p.z = -10.0 - double(i % 13) * 0.01;
            p.value = 100.0 + double(i % 7);
            grid->AddPoint(p, 1.0);
        }
        g_grids.push_back(grid);
    }
}

// Sends one grid at a time and waits for its callback, so the rate covers finished writes and not
// just the hand-off to the writer.
void BM_WriterOnGridReady(benchmark::State& state) {
    PostgresWriter writer(GridDatabaseSettings{QString::fromStdString(g_state), 40802, "postgres", 5}, nullptr);
    PGconn* admin = Connect();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty table; emptying it goes through a separate
        // connection and is not timed.
        Exec(admin, "TRUNCATE grid_data_staging");
        state.ResumeTiming();
        for (const auto& grid : g_grids) {
            // Both callbacks need the same promise, and a promise cannot be copied, hence the
            // shared pointer. Exactly one callback must fire, once: a second set_value throws, and
            // with none the get() below waits forever.
            auto done = std::make_shared<std::promise<bool>>();
            writer.OnGridReady(grid, [done] { done->set_value(true); },
                               [done](std::string e) {
                                   std::cerr << e.substr(0, 300) << "\n";
                                   done->set_value(false);
                               });
            if (!done->get_future().get()) {
                state.SkipWithError("a grid was not written");
                break;
            }
        }
    }
    PQfinish(admin);
    // kIsRate divides by the elapsed time, which is wall time here because of UseRealTime: 2
    // iterations of 1,000,000 rows in 4 s give 500,000 rows/s.
    state.counters["rows_per_s"] = benchmark::Counter(double(kGrids * kCells) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

// The same rows and number formats as text COPY lines.
std::string CopyRows(const Grid& grid) {
    std::string out;
    // A line for these grids is about 144 characters, so 160 per cell avoids regrowing the string.
    out.reserve(grid.cells.size() * 160);
    char line[512];
    for (const auto& c : grid.cells) {
        const GridCellStats& s = c.second;
        // The COPY statement names no columns, so the field order here must follow the table's.
        // snprintf returns the full length even when it truncates, so the append below relies on a
        // line fitting in 512 bytes.
        const int n = std::snprintf(line, sizeof line,
                                    "%d\t%d\t%.3f\t%.3f\t%d\t%.3f\t%.3f\t%.15f\t%.15f\t%.3f\t%.3f\t%.15f\t%.15f\n",
                                    grid.grid_line_id, c.first.zone, c.first.easting, c.first.northing, s.points_in_bin,
                                    s.min_height, s.max_height, s.sum_height, s.sum_height_squared, s.min_intensity,
                                    s.max_intensity, s.sum_intensity, s.sum_intensity_squared);
        out.append(line, size_t(n));
    }
    return out;
}

void BM_BareCopy(benchmark::State& state) {
    PGconn* c = Connect();
    if (PQstatus(c) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(c));
        PQfinish(c);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Exec(c, "TRUNCATE grid_data_staging");
        state.ResumeTiming();
        for (const auto& grid : g_grids) {
            // Formatting is inside the timed part, so the figure is for text building plus COPY.
            const std::string rows = CopyRows(*grid);
            PQclear(PQexec(c, "COPY grid_data_staging FROM STDIN"));
            PQputCopyData(c, rows.data(), int(rows.size()));
            // A null message ends the data normally; any other text would make the server fail the
            // COPY.
            PQputCopyEnd(c, nullptr);
            PGresult* r = PQgetResult(c);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                state.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
            // The connection accepts no new command until PQgetResult has returned null.
            while ((r = PQgetResult(c)))
                PQclear(r);
        }
    }
    PQfinish(c);
    state.counters["rows_per_s"] = benchmark::Counter(double(kGrids * kCells) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

// About 10,000 points over 200 m x 200 m: 160,000 centres at 0.5 m (the short run: 500 points
// over 20 m x 20 m).
std::string TemplatePath() {
    const std::string path = g_dir + "/template.txt";
    std::ofstream f(path);
    // The default six digits would round latitudes to 0.0001 degrees, about 11 m.
    f.precision(12);
    // The fixed seed makes every call write the same points, so the scipy comparison can call this
    // again and get the nodes that BM_Interpolate used.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int points = SmokeOr(10000, 500);
    const double extent = SmokeOr(1.0, 0.1);
    for (int i = 0; i < points; ++i) {
        const double a = u(rng), b = u(rng);
        f << 59.9 + 0.0018 * extent * a << " " << 10.7 + 0.0036 * extent * b << " "
          << -15.0 - 4.0 * a + std::sin(5.0 * b) << "\n";
    }
    return path;
}

size_t g_centres = 0;

void BM_Interpolate(benchmark::State& state) {
    // Building the reader stays outside the loop, so only interpolation is measured.
    const DesignTemplateReader prepared(TemplatePath(), {0.5}, [] {});
    size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Interpolate moves on through the chunks, so each iteration needs a fresh copy that
        // starts at the first one.
        DesignTemplateReader reader = prepared;
        state.ResumeTiming();
        cells = 0;
        for (;;) {
            auto chunk = reader.Interpolate("pardo", 1, 0.5);
            cells += chunk.first->cells.size();
            if (chunk.first->is_last_chunk)
                break;
        }
    }
    g_centres = cells;
    state.counters["centres_per_s"] =
        benchmark::Counter(double(cells) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// scipy on the same nodes and centres: evaluation only, the interpolator built beforehand.
double ScipyCentresPerSecond() {
    const DesignTemplateReader reader(TemplatePath(), {0.5}, [] {});
    std::ofstream nodes(g_dir + "/nodes.txt"), centres(g_dir + "/centres.txt");
    nodes.precision(17);
    centres.precision(17);
    const auto points = FileParser::ReadCoordinates(TemplatePath());
    size_t k = 0;
    for (const auto& p : points) {
        // Coordinates are interleaved, so point 3 is at indexes 6 and 7. The depth comes from the
        // parsed file, which requires both sequences to be in the same order.
        nodes << reader.GetNodeCoordinates()[2 * k] << " " << reader.GetNodeCoordinates()[2 * k + 1] << " " << p.second
              << "\n";
        ++k;
    }
    DesignTemplateReader copy = reader;
    for (;;) {
        auto chunk = copy.Interpolate("pardo", 1, 0.5);
        // Cell keys are corners; half the 0.5 m bin leads to the centre, for example 500000.5 to
        // 500000.75.
        for (const auto& c : chunk.first->cells)
            centres << c.first.easting + 0.25 << " " << c.first.northing + 0.25 << "\n";
        if (chunk.first->is_last_chunk)
            break;
    }
    // Closing flushes the buffers, which must happen before Python reads the files. The script's
    // temporary stream closes at the end of its own statement.
    nodes.close();
    centres.close();
    const std::string script = g_dir + "/scipy_rate.py";
    std::ofstream(script) << "import time, numpy as np\n"
                             "from scipy.interpolate import LinearNDInterpolator\n"
                             "n = np.loadtxt('" << g_dir << "/nodes.txt')\n"
                             "c = np.loadtxt('" << g_dir << "/centres.txt')\n"
                             "f = LinearNDInterpolator(n[:, :2], n[:, 2])\n"
                             "best = 1e9\n"
                             "for _ in range(" << SmokeOr(5, 1) << "):\n"
                             "    t = time.perf_counter(); f(c); best = min(best, time.perf_counter() - t)\n"
                             "print(len(c) / best)\n";
    const std::string out = Run("/usr/bin/python3 " + script);
    // atof gives 0 when the output does not start with a number, as with a Python traceback; main
    // then prints a ratio of 0.
    return std::atof(out.c_str());
}

}  // namespace

// Real time is needed because much of the work happens in the server process, which this thread's
// CPU time would miss.
BENCHMARK(BM_WriterOnGridReady)->Unit(benchmark::kMillisecond)->Iterations(SmokeOr(2, 1))->UseRealTime();
BENCHMARK(BM_BareCopy)->Unit(benchmark::kMillisecond)->Iterations(SmokeOr(2, 1))->UseRealTime();
BENCHMARK(BM_Interpolate)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must come before the benchmarks run, since that is when the writer is built.
    SetCredentialStore(std::make_shared<NoSecrets>());
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/griddb_bench.XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    g_dir = tmpl;
    g_state = g_dir + "/pg";
    const std::string script = std::string(ZELK_SOURCE_DIR) + "/tests/remote/pg_server.sh";
    std::cout << Run("sh " + script + " start " + g_state + " 40802");
    // The start script signals that there is no server by leaving a SKIP file; if it can be
    // opened, only the interpolation benchmark runs.
    std::ifstream skip(g_state + "/SKIP");
    const bool haveServer = !skip;

    MakeGrids();
    benchmark::Initialize(&argc, argv);
    // One run of every benchmark, so that a --benchmark_out file holds them all.
    MedianReporter reporter;
    if (!haveServer)
        std::cout << "no PostgreSQL server: the writer benchmarks are left out\n";
    benchmark::RunSpecifiedBenchmarks(&reporter, haveServer ? "BM_(WriterOnGridReady|BareCopy|Interpolate)" : "BM_Interpolate");

    if (haveServer) {
        const double writer = reporter.Counter("BM_WriterOnGridReady", "rows_per_s");
        const double copy = reporter.Counter("BM_BareCopy", "rows_per_s");
        std::printf("writer %.0f rows/s, bare COPY %.0f rows/s, ratio writer/COPY %.3f\n", writer, copy,
                    copy > 0 ? writer / copy : 0.0);
    }
    const double ours = reporter.Counter("BM_Interpolate", "centres_per_s");
    const double scipy = ScipyCentresPerSecond();
    std::printf("Interpolate %.0f centres/s (%zu centres), scipy LinearNDInterpolator %.0f centres/s, ratio %.3f\n", ours,
                g_centres, scipy, scipy > 0 ? ours / scipy : 0.0);

    // The server's folder lies inside g_dir, so the server is stopped before the folder is
    // deleted.
    Run("sh " + script + " stop " + g_state);
    Run("rm -rf '" + g_dir + "'");
    return 0;
}
