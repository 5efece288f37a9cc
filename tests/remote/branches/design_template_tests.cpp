// Design templates: the coordinate file, its failures, UTM against cs2cs, interpolated heights
// against scipy, chunks and cursors, and two readers at the same time.

#include "remote/branches/DesignTemplateReader.h"
#include "support/LogCapture.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

namespace {

// Binary mode keeps line ends and the byte order mark as given. The stream closes on return, so
// the caller can read the file at once; a repeated name overwrites the earlier file.
std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream f(path, std::ios::binary);
    f << text;
    return path;
}

// Random points over about 560 m x 560 m near 59.9 N 10.7 E, heights a smooth surface.
std::string RandomTemplate(unsigned seed, int points, double lat0 = 59.9, double lon0 = 10.7) {
    // A fixed seed repeats the same points on each run with the same standard library.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::ostringstream o;
    // Twelve digits leave ten decimals of a degree at latitude 59.9, about 0.01 mm. The default
    // six digits would put the points on steps of about 11 m, and many would coincide.
    o.precision(12);
    o << "latitude,longitude,height\n";
    for (int i = 0; i < points; ++i) {
        const double a = u(rng), b = u(rng);
        // For a = 0.5 and b = 0 this writes latitude 59.9025 and height -21.25. Heights stay
        // between -28 and -17.
        o << lat0 + 0.005 * a << "," << lon0 + 0.01 * b << "," << -20.0 - 5.0 * a * a + 3.0 * std::sin(6.0 * b) << "\n";
    }
    return o.str();
}

struct Chunks {
    std::vector<size_t> sizes;
    std::vector<int> progress;
    std::map<GridCellKey, GridCellStats> cells;
};

// Draws chunks until the reader flags the last one. The position is kept in the reader, so this
// uses up the given bin size: a second call on the same reader finds no cells left.
Chunks InterpolateAll(DesignTemplateReader& reader, double bin) {
    Chunks c;
    // The bound ends the loop if the last-chunk flag never comes.
    for (int guard = 0; guard < 1000; ++guard) {
        auto [grid, progress] = reader.Interpolate("pardo", 7, bin);
        EXPECT_EQ(grid->database_name, "pardo");
        EXPECT_EQ(grid->grid_line_id, 7);
        c.sizes.push_back(grid->cells.size());
        c.progress.push_back(progress);
        for (const auto& cell : grid->cells)
            EXPECT_TRUE(c.cells.insert(cell).second) << "a centre is interpolated once";
        if (grid->is_last_chunk)
            break;
    }
    return c;
}

TEST(FileParser, LinesCommasDuplicatesAndOrder) {
    LogCapture log("FileParser");
    const std::string path = WriteFile("parse.txt",
                                       "\xEF\xBB\xBF"
                                       "lat lon height\r\n"
                                       "59.1,10.2,-12.5\r\n"
                                       "59.1 10.2 -99\n"   // the same point again: the first height stays
                                       "59,1 10,2 -12,5\n"  // commas are blanks: 59, 1, 10
                                       "60.5\t9.0  7 trailing words\n"
                                       "-33.9 151.2 3\n");
    // Six lines give four points: the header has no numbers, and the third line repeats a point.
    // Tabs and repeated blanks separate fields too, and text after the third number is ignored.
    const auto points = FileParser::ReadCoordinates(path);
    // The parser keeps angles in radians; dividing by r turns them back into the degrees of the
    // file.
    const double r = M_PI / 180.0;
    std::vector<std::tuple<double, double, double>> got;
    for (const auto& p : points)
        got.emplace_back(p.first.latitude / r, p.first.longitude / r, p.second);
    ASSERT_EQ(got.size(), 4u);
    // Ordered by longitude, then latitude.
    const double expected[4][3] = {{59, 1, 10}, {60.5, 9.0, 7}, {59.1, 10.2, -12.5}, {-33.9, 151.2, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::get<0>(got[size_t(i)]), expected[i][0], 1e-9) << i;
        EXPECT_NEAR(std::get<1>(got[size_t(i)]), expected[i][1], 1e-9) << i;
        // Heights are compared exactly because they undergo no unit conversion, while the angles
        // went through radians and back.
        EXPECT_EQ(std::get<2>(got[size_t(i)]), expected[i][2]) << i;
    }
    EXPECT_EQ(log.Count("Could not extract any data from line 1"), 1u);
    EXPECT_FALSE(log.Has("lat lon")) << "the log shows no file content";
}

TEST(FileParser, SkippedLinesDoNotFloodTheLog) {
    // A hundred lines that are no points, each long enough to be noticed if it were copied into
    // the log.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += std::string(1000, 'x') + "\n";
    text += "59.9 10.7 1\n";
    LogCapture log("FileParser");
    EXPECT_EQ(FileParser::ReadCoordinates(WriteFile("flood.txt", text)).size(), 1u);
    const auto lines = log.Lines();
    // The first kLoggedSkippedLines skipped lines get a message each, and one closing message
    // gives the total of 100.
    ASSERT_EQ(lines.size(), size_t(FileParser::kLoggedSkippedLines + 1));
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].message.find("xxx"), std::string::npos) << lines[i].message;
    EXPECT_NE(lines.back().message.find("100 lines"), std::string::npos) << lines.back().message;
}

// This is the peak of the process so far, in KiB on Linux, and it never falls. The difference of
// two calls therefore shows only growth beyond the earlier peak.
long MaxResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Files that are no regular file, too large or hold endless lines are refused or skipped at once,
// and what they hold never reaches the log.
TEST(FileParser, HostileFiles) {
    const std::string fifo = ::testing::TempDir() + "template.fifo";
    ::unlink(fifo.c_str());
    // mkfifo fails if the path exists, hence the unlink before it to clear a FIFO left by an
    // earlier run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = ::testing::TempDir() + "template.dir";
    ::mkdir(directory.c_str(), 0700);
    // 5000 line ends plus a 12-byte point line make the 5012 bytes named in the expected message.
    // The same file is read again below with a higher cap, where the blank lines yield no points.
    const std::string big = WriteFile("big.txt", std::string(5000, '\n') + "59.9 10.7 1\n");
    struct Case {
        const char* what;
        std::string path;
        int64_t maxBytes;
        bool notFound;     // FileNotFoundException, else runtime_error
        std::string text;  // the start of the message
    } cases[] = {
        {"FIFO (no writer: an open would block)", fifo, 1 << 20, true, "Error opening file: " + fifo + " is not"},
        {"character device", "/dev/zero", 1 << 20, true, "Error opening file: /dev/zero is not a regular file"},
        {"directory", directory, 1 << 20, true, "Error opening file: " + directory + " is not"},
        {"over the size cap", big, 4096, false, "File too large: " + big + " has 5012 bytes, at most 4096"},
    };
    for (const Case& c : cases) {
        // Handlers are tried in order, so the specific exception stands before the general
        // runtime_error. Each handler then checks that this case expected its kind.
        try {
            FileParser::ReadCoordinates(c.path, c.maxBytes);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const FileParser::FileNotFoundException& e) {
            EXPECT_TRUE(c.notFound) << c.what << ": " << e.what();
            // rfind with position 0 can match only at the start, so this is a "starts with" test.
            EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << c.what << ": " << e.what();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.notFound) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << c.what << ": " << e.what();
        }
    }
    EXPECT_EQ(FileParser::ReadCoordinates(big, 1 << 20).size(), 1u);

    // A 48 MiB line (no newline until its end) between two points: skipped without being kept.
    const std::string endless = ::testing::TempDir() + "endless.txt";
    {
        std::ofstream f(endless, std::ios::binary);
        f << "59.9 10.7 1\nSECRET";
        const std::string block(1 << 20, 'S');
        for (int i = 0; i < 48; ++i)
            f << block;
        f << "\n59.91 10.71 2\nSECRET line that is not a point\n";
    }
    LogCapture log("FileParser");
    // Measured after the 1 MiB block and the file were made, so their memory is not charged to the
    // parser. The limit of 24 MiB is half the long line, so holding that line whole would show up
    // as growth.
    const long before = MaxResidentKiB();
    EXPECT_EQ(FileParser::ReadCoordinates(endless).size(), 2u);
    EXPECT_LT(MaxResidentKiB() - before, 24 * 1024) << "the long line was kept";
    EXPECT_EQ(log.Count("line 2: longer than"), 1u);
    EXPECT_EQ(log.Count("line 4"), 1u);
    EXPECT_FALSE(log.Has("SECRET"));
    ::unlink(endless.c_str());
}

TEST(FileParser, PrintableFileNames) {
    EXPECT_EQ(PrintableFileName("/data/a b#1.txt"), "/data/a b#1.txt");
    // Control bytes become \x and two hex digits, so a line end in a name cannot begin a new log
    // line. The backslash is escaped as well, otherwise a name holding the text \x0a would look
    // the same as one holding a line end.
    EXPECT_EQ(PrintableFileName("/tmp/x\n2026-01-01 FATAL\x1b[31m\\"), "/tmp/x\\x0a2026-01-01 FATAL\\x1b[31m\\x5c");
}

// A thin sliver along the diagonal of its bounding box, and a bin size whose one centre lies inside
// the box but far from the sliver.
const char* const kSliver = "59.9 10.7 1\n59.9009 10.7018 2\n59.90091 10.70179 3\n";
// Builds a reader just to learn the three UTM nodes, then searches for a fitting bin size. Returns
// 0 when there is none, which the caller must check.
double BinWithOneCentreOutsideTheSliver() {
    const std::vector<double> xy =
        DesignTemplateReader(WriteFile("sliver.txt", kSliver), {1.0}, [] {}).GetNodeCoordinates();
    // The coordinates alternate easting and northing, so even indexes are eastings and odd ones
    // northings.
    const double minE = std::min({xy[0], xy[2], xy[4]}), maxE = std::max({xy[0], xy[2], xy[4]});
    const double minN = std::min({xy[1], xy[3], xy[5]}), maxN = std::max({xy[1], xy[3], xy[5]});
    // The box measures roughly 100 m each way, so the search starts near that size; much smaller
    // bins would put several centres inside.
    for (double s = 101.0; s < 400.0; s += 1.0) {
        // Cells start at multiples of s and the centre lies half a cell further. With s = 101 and
        // minE = 595050 the cell starts at 594991 and its centre 595041.5 is still left of the
        // box, so the step below moves it to 595142.5.
        double e = std::floor(minE / s) * s + s / 2, n = std::floor(minN / s) * s + s / 2;
        if (minE > e)
            e += s;
        if (n < minN)
            n += s;
        const double u = (e - minE) / (maxE - minE), v = (n - minN) / (maxN - minN);  // 0..1 across the box
        // The sliver follows the diagonal, where u and v are nearly equal. A difference above 0.2
        // puts the centre well away from it, though still inside the box.
        if (e < maxE && n < maxN && std::fabs(u - v) > 0.2)
            return s;
    }
    return 0.0;
}

TEST(DesignTemplateReader, FailureTexts) {
    const std::string missing = ::testing::TempDir() + "no-such-template.txt";
    const char* const triangle = "59.9 10.7 1\n59.9001 10.7002 2\n59.9002 10.6999 3\n";
    const double sliverBin = BinWithOneCentreOutsideTheSliver();
    // Without a usable size the last case would run with bin 0 and meet the invalid bin size error
    // instead of the one it is for.
    ASSERT_GT(sliverBin, 0.0);
    enum Kind { NotFound, Parse, Processing };
    struct Case {
        const char* what;
        const char* content;  // null: the file is missing
        std::vector<double> bins;
        double interpolate;  // the bin size asked for after construction; 0: none
        Kind kind;
        std::string text;  // the message, or its start when it ends in "*"
        bool parsed;       // the on-parsed callback ran
    } cases[] = {
        {"missing file", nullptr, {1.0}, 0, NotFound, "Error opening file: " + missing, false},
        {"empty file", "", {1.0}, 0, Parse, "Empty file: *", false},
        {"header only", "lat,lon,height\n", {1.0}, 0, Parse, "Error reading coordinates from file: *", false},
        {"across a zone border", "59.9 5.9 1\n59.95 6.1 1\n59.92 6.0 2\n", {1.0}, 0, Processing,
         "Design template stretches across multiple UTM zones", true},
        {"across the equator", "0.001 10.0 1\n-0.001 10.001 1\n0.0005 10.002 2\n", {1.0}, 0, Processing,
         "Design template stretches across multiple UTM zones", true},
        {"two points", "59.9 10.7 1\n59.91 10.71 2\n", {1.0}, 0, Processing,
         "Triangulation failed: fewer than three points", true},
        {"collinear points", "0.0 10.0 1\n0.0 10.001 2\n0.0 10.002 3\n", {1.0}, 0, Processing,
         "Triangulation of the design template failed", true},
        {"coincident points", "59.9 10.7 1\n59.9 10.700000000000001 2\n59.91 10.71 3\n59.92 10.69 3\n", {1.0}, 0,
         Processing, "Triangulation failed: *", true},
        {"bin size 0", triangle, {0.0}, 0, Processing, "Invalid bin size: *", true},
        {"bin size under the smallest", triangle, {1e-6}, 0, Processing, "Invalid bin size: 0.000001 is smaller*", true},
        {"unprepared bin size", triangle, {1000.0}, 2.0, Processing, "Unprepared interpolation", true},
        {"no centre at all", triangle, {1000.0}, 1000.0, Processing, "No grid points to interpolate", true},
        {"every centre outside", kSliver, {sliverBin}, sliverBin, Processing,
         "No grid points inside the convex hull of the design template", true},
    };
    // Cases with interpolate 0 must throw in the constructor, which reads, projects, triangulates
    // and prepares the bin sizes. The last three cases must construct and then throw in
    // Interpolate.
    for (const Case& c : cases) {
        const std::string path = c.content ? WriteFile("case.txt", c.content) : missing;
        // Tells the two stages apart: errors of opening or parsing leave it false, while the
        // processing errors come after the callback has run.
        bool parsed = false;
        try {
            DesignTemplateReader reader(path, c.bins, [&] { parsed = true; });
            if (c.interpolate > 0)
                reader.Interpolate("pardo", 1, c.interpolate);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const std::exception& e) {
            // A pointer dynamic_cast gives null for another type, so the right text in the wrong
            // exception class still fails.
            const bool kindOk = (c.kind == NotFound && dynamic_cast<const DesignTemplateReader::FileNotFoundException*>(&e)) ||
                                (c.kind == Parse && dynamic_cast<const DesignTemplateReader::FileParseException*>(&e)) ||
                                (c.kind == Processing && dynamic_cast<const DesignTemplateReader::ProcessingException*>(&e));
            EXPECT_TRUE(kindOk) << c.what << ": " << e.what();
            const std::string text = e.what();
            if (c.text.back() == '*')
                EXPECT_EQ(text.rfind(c.text.substr(0, c.text.size() - 1), 0), 0u) << c.what << ": " << text;
            else
                EXPECT_EQ(text, c.text) << c.what;
        }
        EXPECT_EQ(parsed, c.parsed) << c.what;
    }
    // The triangle spans about 17 m by 22 m. Cells of 5 m number about 20 and stay under the limit
    // of 100, while 1 m cells go over it.
    DesignTemplateLimits fewCells;
    fewCells.maxCells = 100;
    const std::string path = WriteFile("case.txt", triangle);
    EXPECT_NO_THROW(DesignTemplateReader(path, {5.0}, [] {}, fewCells));
    try {
        // The first bin size fits, so this also shows that a later entry in the list is checked
        // during construction.
        DesignTemplateReader(path, {5.0, 1.0}, [] {}, fewCells);
        ADD_FAILURE() << "no exception for too many cells";
    } catch (const DesignTemplateReader::ProcessingException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Too many grid cells: ", 0), 0u) << e.what();
    }
}

TEST(DesignTemplateReader, UtmCoordinatesMatchCs2cs) {
    // The sign of the zone carries the hemisphere. Longitude 10.7 gives floor(190.7 / 6) + 1 = 32,
    // and 151.2 gives 56, negative because latitude -33.9 is south.
    struct Case {
        double lat0, lon0;
        int zone;
    } cases[] = {{59.9, 10.7, 32}, {-33.9, 151.2, -56}};
    for (const Case& c : cases) {
        const std::string text = RandomTemplate(11, 20, c.lat0, c.lon0);
        DesignTemplateReader reader(WriteFile("utm.txt", text), {1.0}, [] {});
        ASSERT_EQ(reader.GetUtmZone(), c.zone);
        // The nodes in the reader's order (longitude, then latitude), projected by cs2cs.
        const auto points = FileParser::ReadCoordinates(WriteFile("utm.txt", text));
        std::ostringstream in;
        in.precision(15);
        for (const auto& p : points)
            in << p.first.longitude * 180.0 / M_PI << " " << p.first.latitude * 180.0 / M_PI << "\n";
        const std::string input = WriteFile("cs2cs_in.txt", in.str());
        // Longitude is written first because +proj=longlat takes it in that order. Four decimals
        // are finer than the 1 mm tolerance. Error output joins the pipe, where it stops the
        // number parsing below.
        const std::string cmd = "cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=utm +zone=" +
                                std::to_string(std::abs(c.zone)) + (c.zone < 0 ? " +south" : "") +
                                " +datum=WGS84 < '" + input + "' 2>&1";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        const std::vector<double>& xy = reader.GetNodeCoordinates();
        size_t i = 0;
        double e = 0, n = 0, h = 0;
        while (std::fscanf(pipe, "%lf %lf %lf", &e, &n, &h) == 3) {
            // Checked before indexing, so surplus output from cs2cs ends the test instead of
            // reading past the nodes.
            ASSERT_LT(2 * i + 1, xy.size());
            EXPECT_NEAR(xy[2 * i], e, 1e-3) << "easting of node " << i;
            EXPECT_NEAR(xy[2 * i + 1], n, 1e-3) << "northing of node " << i;
            ++i;
        }
        pclose(pipe);
        // Without this count, a cs2cs that is absent or fails at once would let the loop run zero
        // times and the test pass.
        EXPECT_EQ(i, points.size()) << "cs2cs answered every point";
    }
}

TEST(DesignTemplateReader, ChunksAndHeightsMatchScipy) {
    const std::string path = WriteFile("template.txt", RandomTemplate(5, 300));
    int parsedCalls = 0;
    // 1.0 is listed twice on purpose. The callback still runs once, as it belongs to the file and
    // not to a bin size.
    DesignTemplateReader reader(path, {1.0, 5.0, 1.0}, [&] { ++parsedCalls; });
    EXPECT_EQ(parsedCalls, 1);
    const Chunks fine = InterpolateAll(reader, 1.0);
    // At least three chunks, so that the check for full chunks below covers two or more.
    ASSERT_GE(fine.sizes.size(), 3u);
    for (size_t i = 0; i + 1 < fine.sizes.size(); ++i)
        EXPECT_EQ(fine.sizes[i], DesignTemplateReader::kCellsPerChunk) << "chunk " << i;
    EXPECT_LE(fine.sizes.back(), DesignTemplateReader::kCellsPerChunk);
    for (size_t i = 0; i < fine.progress.size(); ++i) {
        // Progress stays within 10 to 99 even on the last chunk and never falls from one chunk to
        // the next.
        EXPECT_GE(fine.progress[i], 10);
        EXPECT_LE(fine.progress[i], 99);
        if (i) {
            EXPECT_GE(fine.progress[i], fine.progress[i - 1]);
        }
    }
    // Each distinct bin size has its own cursor: finishing the 1 m grid leaves the 5 m grid at its
    // start.
    const Chunks coarse = InterpolateAll(reader, 5.0);
    EXPECT_EQ(coarse.sizes.size(), 1u);
    // The bin size listed twice shares its cursor: nothing is left for the second pass.
    auto [again, progress] = reader.Interpolate("pardo", 7, 1.0);
    // Asking again after the end is no error; it gives an empty chunk that is flagged as last.
    EXPECT_TRUE(again->is_last_chunk);
    EXPECT_TRUE(again->cells.empty());
    EXPECT_GE(progress, 10);
    EXPECT_LE(progress, 99);

    // scipy's Delaunay interpolation of the same nodes at the same centres.
    std::ostringstream nodes, centres;
    // Seventeen digits carry a double through text unchanged, so the comparison sees the reader's
    // own values.
    nodes.precision(17);
    centres.precision(17);
    const std::vector<double>& xy = reader.GetNodeCoordinates();
    const auto points = FileParser::ReadCoordinates(path);
    size_t k = 0;
    // The parser's map and the node array share one order, so the k-th point supplies the height
    // of node k.
    for (const auto& p : points) {
        nodes << xy[2 * k] << " " << xy[2 * k + 1] << " " << p.second << "\n";
        ++k;
    }
    for (const Chunks* c : {&fine, &coarse}) {
        const double bin = c == &fine ? 1.0 : 5.0;
        for (const auto& cell : c->cells) {
            // One point per cell means sum_height is the interpolated height itself, which is what
            // goes into the centres file.
            EXPECT_EQ(cell.second.points_in_bin, 1);
            EXPECT_EQ(cell.second.sum_intensity, 0.0);
            // A key is the lower corner of its cell, so half a bin leads to the centre: easting
            // 595000 with bin 5 becomes 595002.5.
            centres << cell.first.easting + bin / 2 << " " << cell.first.northing + bin / 2 << " "
                    << cell.second.sum_height << "\n";
        }
    }
    // The file names must match those loaded in the script below.
    WriteFile("nodes.txt", nodes.str());
    WriteFile("centres.txt", centres.str());
    const std::string dir = ::testing::TempDir();
    const std::string out = RunPython(
        "import numpy as np\n"
        "from scipy.spatial import Delaunay\n"
        "from scipy.interpolate import LinearNDInterpolator\n"
        "n = np.loadtxt('" + dir + "nodes.txt')\n"
        "c = np.loadtxt('" + dir + "centres.txt')\n"
        "f = LinearNDInterpolator(Delaunay(n[:, :2]), n[:, 2])\n"
        "z = f(c[:, :2])\n"
        "print('cells', len(c), 'outside', int(np.isnan(z).sum()), 'maxdiff', float(np.nanmax(np.abs(z - c[:, 2]))))\n",
        "scipy_check.py");
    // The starting values would fail the checks, so they cannot pass for a result.
    int cells = 0, outside = -1;
    double maxdiff = 1.0;
    ASSERT_EQ(std::sscanf(out.c_str(), "cells %d outside %d maxdiff %lf", &cells, &outside, &maxdiff), 3) << out;
    EXPECT_EQ(size_t(cells), fine.cells.size() + coarse.cells.size());
    // Checked separately because nanmax leaves out centres that scipy finds outside the hull, so
    // maxdiff alone would not show them.
    EXPECT_EQ(outside, 0);
    EXPECT_LT(maxdiff, 1e-6);
}

TEST(DesignTemplateReader, TwoReadersAtOnceMatchSingleRuns) {
    const std::string a = WriteFile("a.txt", RandomTemplate(21, 400));
    const std::string b = WriteFile("b.txt", RandomTemplate(22, 150, 59.95, 10.75));
    // Each run has its own reader, so the two threads share no reader state through the test.
    auto run = [](const std::string& path) {
        DesignTemplateReader reader(path, {1.0}, [] {});
        return InterpolateAll(reader, 1.0).cells;
    };
    const auto singleA = run(a), singleB = run(b);
    std::map<GridCellKey, GridCellStats> bothA, bothB;
    // Each thread writes only its own map, and both joins come before the maps are read.
    std::thread ta([&] { bothA = run(a); });
    std::thread tb([&] { bothB = run(b); });
    ta.join();
    tb.join();
    auto same = [](const std::map<GridCellKey, GridCellStats>& x, const std::map<GridCellKey, GridCellStats>& y) {
        // Equal sizes are needed first, since the loop below tests only i for the end and moves j
        // along with it.
        if (x.size() != y.size())
            return false;
        // Keys are equal when neither is less than the other. Heights must match to the last bit,
        // as the same input should take the same path through the calculation.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first < j->first || j->first < i->first || i->second.sum_height != j->second.sum_height)
                return false;
        return true;
    };
    EXPECT_TRUE(same(singleA, bothA));
    EXPECT_TRUE(same(singleB, bothB));
}

}  // namespace
