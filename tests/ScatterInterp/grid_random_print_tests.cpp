// Real-vector spacings, refinement, grids and enumerations; random vectors, prints and the
// file writer; the text and external-sort utilities.
#include "Fatal.h"

#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// Runs the vector routines on tiny inputs whose results can be worked out by hand and compares
// values, printed text and refusal messages with literals. Routines that return a new array go
// through take, and routines that print go through captured, so each check reduces to comparing
// vectors or strings. Invalid arguments are wrapped in lambdas and handed to expectFatal with the
// exact message. The random tests instead rebuild the seed sequence in Python and require each
// routine to consume a fixed number of steps of it.
std::vector<double> take(double* p, int n)
{
    // The unique_ptr frees the array with delete[] after the returned vector has been filled, so p
    // must come from new[] and hold at least n values.
    std::unique_ptr<double[]> owned(p);
    return std::vector<double>(p, p + n);
}

// Capture has to start before f runs, and calls must not nest, because GoogleTest allows one
// stdout capture at a time.
std::string captured(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

TEST(ScatterInterpGrids, Spacings)
{
    EXPECT_EQ((std::vector<double>{0, 0.25, 0.5, 0.75, 1}), take(r8vec_linspace_new(5, 0, 1), 5));
    EXPECT_EQ((std::vector<double>{0, 0.25, 0.5, 0.75, 1}), take(r8vec_even_new(5, 0, 1), 5));
    // A single point has no spacing, so the midpoint of the interval is returned: (1 + 3) / 2 = 2.
    EXPECT_EQ((std::vector<double>{2}), take(r8vec_linspace_new(1, 1, 3), 1));
    // This spacing leaves out both ends and divides the interval into n + 1 parts, giving 1/4, 2/4
    // and 3/4, while the midspace call below takes centres of n equal cells, 1/4 and 3/4.
    EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75}), take(r8vec_linspace2_new(3, 0, 1), 3));
    EXPECT_EQ((std::vector<double>{0.25, 0.75}), take(r8vec_midspace_new(2, 0, 1), 2));
    // The index counts from 1, so the second of five points on [0, 1] is 0.25.
    EXPECT_EQ(0.25, r8vec_even_select(5, 0, 1, 2));
    EXPECT_EQ(0.5, r8vec_even_select(1, 0, 1, 1));
    EXPECT_EQ(0.75, r8vec_even2_select(2, 0, 1, 2));
    // The exact comparison is deliberate: cos(pi/2) in double precision is about 6e-17, so the
    // middle point of an odd count has to be set to zero rather than taken from the cosine.
    EXPECT_EQ((std::vector<double>{-1, 0, 1}), take(r8vec_cheby_extreme_new(3, -1, 1), 3));
    EXPECT_EQ((std::vector<double>{-1, 0, 1}), take(r8vec_cheby1space_new(3, -1, 1), 3));
    const std::vector<double> z = take(r8vec_cheby_zero_new(3, -1, 1), 3);
    EXPECT_NEAR(-std::sqrt(3.0) / 2, z[0], 1e-15);
    EXPECT_EQ(0, z[1]);
    const std::vector<double> c2 = take(r8vec_cheby2space_new(3, 0, 2), 3);
    EXPECT_NEAR(1 - std::sqrt(0.5), c2[0], 1e-15);
    EXPECT_NEAR(1, c2[1], 1e-15);
    // The two-point Legendre nodes -1/sqrt(3) and 1/sqrt(3) on [-1, 1] are shifted by 1 to lie in
    // [0, 2].
    const std::vector<double> lg = take(r8vec_legendre_new(2, 0, 2), 2);
    EXPECT_NEAR(1 - 1 / std::sqrt(3.0), lg[0], 1e-15);
    EXPECT_NEAR(1 + 1 / std::sqrt(3.0), lg[1], 1e-15);
}

TEST(ScatterInterpGrids, RefinementAndItsRefusals)
{
    double x[] = {0, 1, 3};
    // One extra point per interval turns 3 values into (3 - 1) * (1 + 1) + 1 = 5, which is the
    // length take must be given.
    EXPECT_EQ((std::vector<double>{0, 0.5, 1, 2, 3}), take(r8vec_expand_linear(3, x, 1), 5));
    // The outer points continue the refined spacing next to them: steps of 0.5 below 0 and a step
    // of 1 above 3. The length is 2 + 5 + 1 = 8.
    EXPECT_EQ((std::vector<double>{-1, -0.5, 0, 0.5, 1, 2, 3, 4}),
              take(r8vec_expand_linear2(3, x, 2, 1, 1), 8));
    // A lone value is accepted when nothing is asked for before or after it. With BEFORE = 1 there
    // is no interval to take a step from, and the table below expects a refusal.
    EXPECT_EQ((std::vector<double>{0}), take(r8vec_expand_linear2(1, x, 0, 3, 0), 1));

    // One fill point goes into [0, 1] and none into [1, 3], so shared ends are stored once and 4
    // of the 8 slots are used.
    int nfill[] = {1, 0};
    double xval[8];
    int nval = 0;
    r8vec_even2(8, nfill, 3, x, nval, xval);
    EXPECT_EQ(4, nval);
    EXPECT_EQ((std::vector<double>{0, 0.5, 1, 3}), std::vector<double>(xval, xval + 4));

    // 4 extra points over lengths 1 and 2: about one third and two thirds of them.
    double ev[7];
    r8vec_even3(3, 7, x, ev);
    EXPECT_EQ((std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}), std::vector<double>(ev, ev + 7));
    // Equal values make the total length zero, so sharing out points by length would divide by
    // zero; the result must still be five copies of 2.
    double flat[] = {2, 2, 2};
    double fv[5] = {9, 9, 9, 9, 9};
    r8vec_even3(3, 5, flat, fv);
    EXPECT_EQ((std::vector<double>(5, 2.0)), std::vector<double>(fv, fv + 5));

    int bad[] = {-2, 0};
    // Each case holds the call, the short label and the full message. The lambdas capture by
    // reference and reuse the buffers above, whose contents no longer matter.
    struct Case { std::function<void()> f; const char* what; const char* err; };
    const Case cases[] = {
        {[&] { r8vec_expand_linear(3, x, -1); }, "R8VEC_EXPAND_LINEAR error",
         "\nR8VEC_EXPAND_LINEAR - Fatal error!\n  FAT = -1 but it must be at least 0.\n"},
        {[&] { r8vec_expand_linear(0, x, 1); }, "R8VEC_EXPAND_LINEAR error",
         "\nR8VEC_EXPAND_LINEAR - Fatal error!\n  N = 0 but it must be at least 1.\n"},
        {[&] { r8vec_expand_linear2(1, x, 1, 0, 0); }, "R8VEC_EXPAND_LINEAR2 error",
         "\nR8VEC_EXPAND_LINEAR2 - Fatal error!\n  N = 1 but it must be at least 2.\n"},
        {[&] { r8vec_expand_linear2(3, x, 0, 0, -1); }, "R8VEC_EXPAND_LINEAR2 error",
         "\nR8VEC_EXPAND_LINEAR2 - Fatal error!\n  AFTER = -1 but it must be at least 0.\n"},
        {[&] { r8vec_expand_linear2(3, x, -3, 0, 0); }, "R8VEC_EXPAND_LINEAR2 error",
         "\nR8VEC_EXPAND_LINEAR2 - Fatal error!\n  BEFORE = -3 but it must be at least 0.\n"},
        {[&] { r8vec_even2(8, bad, 3, x, nval, xval); }, "R8VEC_EVEN2 error",
         "\nR8VEC_EVEN2 - Fatal error!\n  NFILL[I-1] is negative for I = 1\n  NFILL[I-1] = -2\n"},
        {[&] { r8vec_even2(3, nfill, 3, x, nval, xval); }, "R8VEC_EVEN2 error",
         "\nR8VEC_EVEN2 - Fatal error!\n  MAXVAL = 3 is not large enough.\n"
         "  for the storage for interval I = 2\n"},
        {[&] { r8vec_even3(3, 2, x, ev); }, "R8VEC_EVEN3 error",
         "\nR8VEC_EVEN3 - Fatal error!\n  NVAL = 2 is less than NOLD = 3.\n"},
    };
    for (const Case& c : cases) {
        expectFatal(c.f, c.what, c.err);
    }
}

TEST(ScatterInterpGrids, MeshesProductsAndMirrors)
{
    double xv[] = {1, 2}, yv[] = {10, 20, 30};
    double xm[6], ym[6];
    // The x index runs fastest, so the 2 by 3 mesh lists both x values for y = 10 before moving on
    // to 20.
    r8vec_mesh_2d(2, 3, xv, yv, xm, ym);
    EXPECT_EQ((std::vector<double>{1, 2, 1, 2, 1, 2}), std::vector<double>(xm, xm + 6));
    EXPECT_EQ((std::vector<double>{10, 10, 20, 20, 30, 30}), std::vector<double>(ym, ym + 6));

    double x[12];
    // Each call fills one coordinate of the six points, which are stored as consecutive pairs, so
    // both are needed before x can be read. Factors are supplied in order from 0.
    r8vec_direct_product(0, 2, xv, 2, 6, x);
    r8vec_direct_product(1, 3, yv, 2, 6, x);
    EXPECT_EQ((std::vector<double>{1, 10, 2, 10, 1, 20, 2, 20, 1, 30, 2, 30}),
              std::vector<double>(x, x + 12));
    double w[6];
    // Here the factors are multiplied into one weight per point, for example 2 * 30 = 60 for the
    // last. The array starts uninitialised, so factor 0 has to come first to set it.
    r8vec_direct_product2(0, 2, xv, 2, 6, w);
    r8vec_direct_product2(1, 3, yv, 2, 6, w);
    EXPECT_EQ((std::vector<double>{10, 20, 20, 40, 30, 60}), std::vector<double>(w, w + 6));

    double a[] = {1, 2};
    // Signs flip like a binary counter with the first entry fastest. False means more images
    // remain; true comes with the wrap back to all positive values.
    EXPECT_FALSE(r8vec_mirror_next(2, a));
    EXPECT_EQ((std::vector<double>{-1, 2}), std::vector<double>(a, a + 2));
    double b[] = {-1, -2};
    EXPECT_TRUE(r8vec_mirror_next(2, b));
    EXPECT_EQ((std::vector<double>{1, 2}), std::vector<double>(b, b + 2));

    // In the box [0, 1] x [0, 2] the point (0.25, 0.5) has its images in order, then done.
    double lo[] = {0, 0}, hi[] = {1, 2}, p[] = {0.25, 0.5};
    // Passing true starts a new sequence. The step limit keeps the loop finite if done never comes
    // back true.
    bool done = true;
    int steps = 0;
    do {
        r8vec_mirror_ab_next(2, lo, hi, p, done);
        ++steps;
    } while (!done && steps < 20);
    EXPECT_LT(steps, 20);
    double out[] = {2, 0.5};
    done = true;
    expectFatal([&] { r8vec_mirror_ab_next(2, lo, hi, out, done); }, "R8VEC_MIRROR_AB_NEXT error",
                "\nR8VEC_MIRROR_AB_NEXT - Fatal error!\n  Not every X(I) <= B(I).\n");
    double under[] = {-1, 0.5};
    expectFatal([&] { r8vec_mirror_ab_next(2, lo, hi, under, done); }, "R8VEC_MIRROR_AB_NEXT error",
                "\nR8VEC_MIRROR_AB_NEXT - Fatal error!\n  Not every A(I) <= X(I).\n");
}

TEST(ScatterInterpRandom, SeedsStepLikeTheMinimalStandardGenerator)
{
    // Each routine's seed after its draws against exact 16807 s mod (2^31 - 1).
    const std::vector<double> ref = pythonNumbers(
        "s=1\nout=[]\nfor k in range(12):\n  s=16807*s%2147483647\n  out.append(s)\n"
        "print(' '.join(str(v) for v in out))\n",
        "seed_ref.py");
    ASSERT_EQ(12u, ref.size());
    // Steps count from 1, so after(1) is 16807, the seed left by a single draw from seed 1. The
    // size check above keeps this indexing in range.
    auto after = [&](int steps) { return static_cast<int>(ref[static_cast<size_t>(steps - 1)]); };
    double r[6], lo[] = {0, 1, 2}, hi[] = {1, 2, 3};
    struct Case { const char* name; std::function<void(int&)> draw; int steps; };
    const Case cases[] = {
        {"uniform_01", [&](int& s) { r8vec_uniform_01(3, s, r); }, 3},
        {"uniform_01_new", [&](int& s) { delete[] r8vec_uniform_01_new(5, s); }, 5},
        {"uniform_ab", [&](int& s) { r8vec_uniform_ab(2, 3, 4, s, r); }, 2},
        {"uniform_ab_new", [&](int& s) { delete[] r8vec_uniform_ab_new(4, 3, 4, s); }, 4},
        {"uniform_abvec", [&](int& s) { r8vec_uniform_abvec(3, lo, hi, s, r); }, 3},
        {"uniform_abvec_new", [&](int& s) { delete[] r8vec_uniform_abvec_new(3, lo, hi, s); }, 3},
        {"normal_01 1", [&](int& s) { r8vec_normal_01(1, s, r); }, 2},
        {"normal_01 3", [&](int& s) { delete[] r8vec_normal_01_new(3, s); }, 4},
        {"normal_01 4", [&](int& s) { delete[] r8vec_normal_01_new(4, s); }, 4},
        {"normal_01 5", [&](int& s) { delete[] r8vec_normal_01_new(5, s); }, 6},
        {"normal_ab 6", [&](int& s) { delete[] r8vec_normal_ab_new(6, 1, 2, s); }, 6},
        {"uniform_unit 3", [&](int& s) { delete[] r8vec_uniform_unit_new(3, s); }, 4},
    };
    // Each case restarts from seed 1. Normal values are made in pairs from two uniforms, so an odd
    // count rounds up: 1 value costs 2 steps, 3 cost 4 and 5 cost 6, and a unit vector in 3
    // dimensions costs the same 4.
    for (const Case& c : cases) {
        int seed = 1;
        c.draw(seed);
        EXPECT_EQ(after(c.steps), seed) << c.name;
    }
    int seed = 1;
    r8vec_uniform_01(2, seed, r);
    // The factor is very nearly 1 / 2147483647, which maps the new seed into (0, 1). The seed
    // advances before it is scaled, so the first value uses 16807 and not 1.
    EXPECT_EQ(16807 * 4.656612875e-10, r[0]);
    EXPECT_EQ(after(2) * 4.656612875e-10, r[1]);
    r8vec_uniform_abvec(3, lo, hi, seed, r);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lo[i] <= r[i] && r[i] <= hi[i]);
    }
    seed = 1;
    std::unique_ptr<double[]> n4(r8vec_normal_01_new(4, seed));
    // One pair of uniforms yields two normals by Box-Muller, sharing the radius and taking the
    // cosine and the sine of the same angle.
    const double u1 = after(1) * 4.656612875e-10, u2 = after(2) * 4.656612875e-10;
    EXPECT_DOUBLE_EQ(std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2), n4[0]);
    EXPECT_DOUBLE_EQ(std::sqrt(-2 * std::log(u1)) * std::sin(6.283185307179586 * u2), n4[1]);
    seed = 5;
    std::unique_ptr<double[]> unit(r8vec_uniform_unit_new(7, seed));
    EXPECT_NEAR(1, r8vec_norm(7, unit.get()), 1e-15);

    // Entries line up with zeroDraws by position. The last name repeats R8VEC_UNIFORM_01_NEW
    // because the normal routine has no check text of its own here: the refusal is reported under
    // the uniform routine's name.
    const char* names[] = {"R8VEC_UNIFORM_01", "R8VEC_UNIFORM_01_NEW", "R8VEC_UNIFORM_AB",
                           "R8VEC_UNIFORM_AB_NEW", "R8VEC_UNIFORM_ABVEC", "R8VEC_UNIFORM_ABVEC_NEW",
                           "R8VEC_UNIFORM_01_NEW"};
    const std::function<void(int&)> zeroDraws[] = {
        [&](int& s) { r8vec_uniform_01(3, s, r); },
        [&](int& s) { delete[] r8vec_uniform_01_new(3, s); },
        [&](int& s) { r8vec_uniform_ab(3, 0, 1, s, r); },
        [&](int& s) { delete[] r8vec_uniform_ab_new(3, 0, 1, s); },
        [&](int& s) { r8vec_uniform_abvec(3, lo, hi, s, r); },
        [&](int& s) { delete[] r8vec_uniform_abvec_new(3, lo, hi, s); },
        [&](int& s) { delete[] r8vec_normal_01_new(3, s); },
    };
    for (int i = 0; i < 7; ++i) {
        int zero = 0;
        expectFatal([&] { zeroDraws[i](zero); }, std::string(names[i]) + " error",
                    std::string("\n") + names[i] + " - Fatal error!\n  Input value of SEED = 0.\n");
        // A refused call must leave the caller's seed unchanged.
        EXPECT_EQ(0, zero);
    }
}

TEST(ScatterInterpPrint, VectorLayouts)
{
    double a[] = {1, -2.5, 1e-7, 1234567, 5};
    EXPECT_EQ("\nv\n\n"
              "         0:              1\n"
              "         1:           -2.5\n",
              captured([&] { r8vec_print(2, a, "v"); }));
    // This layout numbers from 1, unlike r8vec_print, and a lower bound of 0 is raised to 1.
    EXPECT_EQ("\nv\n\n"
              "         1:              1\n"
              "         2:           -2.5\n",
              captured([&] { r8vec_print_part(5, a, 0, 2, "v"); }));
    // The limit counts lines: with 4 allowed, two values, the dots and the last value are printed.
    // A limit of 2 leaves no room for that, so the next case marks the cut on its last line.
    EXPECT_EQ("\nv\n\n"
              "         0:              1\n"
              "         1:           -2.5\n"
              "  ........  ..............\n"
              "         4:              5\n",
              captured([&] { r8vec_print_some(5, a, 4, "v"); }));
    EXPECT_EQ("\nv\n\n"
              "         0:              1\n"
              "         1:           -2.5  ...more entries...\n",
              captured([&] { r8vec_print_some(5, a, 2, "v"); }));
    EXPECT_EQ("\nv\n\n"
              "         0               1\n"
              "         1            -2.5\n",
              captured([&] { r8vec_print_some(2, a, 2, "v"); }));
    EXPECT_EQ("", captured([&] { r8vec_print_some(5, a, 0, "v"); }));
    EXPECT_EQ("x :               1          -2.5         1e-07   1.23457e+06             5\n",
              captured([&] { r8vec_transpose_print(5, a, "x :"); }));
    // Later lines are indented by the title up to its last non-blank character.
    double six[] = {1, 2, 3, 4, 5, 6};
    // The first line keeps the full title with its two trailing blanks, while the second is
    // indented by 2. Replacing the four title characters with two lines up the columns in the
    // expected text.
    EXPECT_EQ("ab               1             2             3             4             5\n"
              "                 6\n",
              captured([&] { r8vec_transpose_print(6, six, "ab  "); }).replace(0, 4, "ab"));
    EXPECT_EQ("", captured([&] { r8vec_transpose_print(0, a, "x"); }));
    // Mask entries count from 1, so 5 picks the last value and 2 picks -2.5, while the first
    // column numbers the mask from 0.
    int mask[] = {5, 2};
    EXPECT_EQ("\n  Masked vector printout:\n\nm\n\n"
              "       0:      5             5\n"
              "       1:      2          -2.5\n",
              captured([&] { r8vec_mask_print(5, a, 2, mask, "m"); }));
    const std::string p16 = captured([&] { r8vec_print_16(1, a + 1, "s"); });
    EXPECT_EQ("\ns\n\n         0:                     -2.5\n", p16);
    // Stream precision persists after a print, so the default of 6 is put back for whatever writes
    // to std::cout next.
    std::cout << std::setprecision(6);
}

TEST(ScatterInterpPrint, WriteReportsOpenAndWriteFailures)
{
    double a[] = {1.5, -2};
    const std::string path = testing::TempDir() + "r8vec_write.txt";
    // The file is read back straight away, so the routine must have flushed or closed it before
    // returning.
    r8vec_write(2, a, path);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ("               1.5\n                -2\n", text.str());

    testing::internal::CaptureStderr();
    r8vec_write(2, a, testing::TempDir() + "no/such/folder/out.txt");
    EXPECT_EQ("\nR8VEC_WRITE - Fatal error!\n  Could not open the output file.\n",
              testing::internal::GetCapturedStderr());
    std::ifstream none(testing::TempDir() + "no/such/folder/out.txt");
    EXPECT_FALSE(none.good());

    testing::internal::CaptureStderr();
    // On Linux this device opens normally but fails writes for lack of space. Two short lines fit
    // in the stream buffer, so the error normally appears only at the flush or close.
    r8vec_write(2, a, "/dev/full");
    EXPECT_EQ("\nR8VEC_WRITE - Fatal error!\n  Could not write the output file.\n",
              testing::internal::GetCapturedStderr());
}

TEST(ScatterInterpUtilities, TrimHeapSortAndTimestamp)
{
    EXPECT_EQ(2, s_len_trim("ab  "));
    EXPECT_EQ(0, s_len_trim("   "));
    EXPECT_EQ(0, s_len_trim(""));
    // Only blanks are trimmed; a trailing tab counts towards the length.
    EXPECT_EQ(2, s_len_trim("a\t"));

    // The request sequence for two items.
    int action = 0, i = 0, j = 0;
    // An action of 0 starts a sort. A negative action asks for items i and j to be compared, a
    // positive one for a swap, and 0 on return means finished. Answering -1 says item 2 precedes
    // item 1, which leads to the swap request.
    sort_heap_external(2, action, i, j, 0);
    EXPECT_EQ((std::vector<int>{-1, 2, 1}), (std::vector<int>{action, i, j}));
    sort_heap_external(2, action, i, j, -1);
    EXPECT_EQ((std::vector<int>{1, 2, 1}), (std::vector<int>{action, i, j}));
    sort_heap_external(2, action, i, j, 0);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), (std::vector<int>{action, i, j}));
    for (int n : {0, 1}) {
        action = 0;
        sort_heap_external(n, action, i, j, 0);
        EXPECT_EQ(0, action);
    }
    // Sorting random items with repeats through the requests.
    int seed = 77;
    // Values from 0 to 9 guarantee repeats in the two longer lists, so the equal answer 0 is
    // exercised too.
    for (int n : {3, 7, 64, 101}) {
        std::vector<int> items(static_cast<size_t>(n));
        for (int& v : items) {
            v = i4_uniform_ab(0, 9, seed);
        }
        action = 0;
        int answer = 0, guard = 0;
        for (;;) {
            sort_heap_external(n, action, i, j, answer);
            // The guard ends the loop if the requests never finish.
            if (action == 0 || ++guard > 100000) break;
            if (action > 0) {
                std::swap(items[static_cast<size_t>(i - 1)], items[static_cast<size_t>(j - 1)]);
            } else {
                const int a = items[static_cast<size_t>(i - 1)], b = items[static_cast<size_t>(j - 1)];
                answer = a < b ? -1 : (a > b ? 1 : 0);
            }
        }
        // Items change only through swaps, so being in order is enough to show that the same
        // values were sorted.
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << n;
    }

    const std::string stamp = captured([] { timestamp(); });
    // The whole output must match, including the newline. The hour is on a 12-hour clock, and the
    // pattern for seconds leaves room for a leap second.
    EXPECT_TRUE(std::regex_match(
        stamp, std::regex("[0-3][0-9] [A-Z][a-z]+ [0-9]{4} [01][0-9]:[0-5][0-9]:[0-6][0-9] (AM|PM)\n")))
        << stamp;
}

} // namespace
