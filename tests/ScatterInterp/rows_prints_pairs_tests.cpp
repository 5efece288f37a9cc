// Row-pointer matrices, the matrix and table prints, the triangulation printout, and pairs
// and triples of values.
#include "Fatal.h"

#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/ScatterInterp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace si_test;

namespace {

// Copies n values out of an array made with new[] and frees it, even if the copy throws. The
// pointer is dead to the caller afterwards.
std::vector<double> takeRows(double* p, long long n)
{
    std::unique_ptr<double[]> owned(p);
    return std::vector<double>(p, p + n);
}

// Returns what f writes to stdout. Captures cannot be nested, so f must not open one.
std::string capturedPrint(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Right-aligned in a field of k characters, as setw does.
std::string w(int k, const std::string& s)
{
    // Text that already fills the field is returned whole, not cut. The size test also keeps the
    // unsigned subtraction from wrapping around.
    return s.size() >= static_cast<size_t>(k) ? s : std::string(static_cast<size_t>(k) - s.size(), ' ') + s;
}

// Splits output into lines without their newlines. A newline at the very end does not produce an
// extra empty line.
std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

TEST(ScatterInterpRowPointers, ConversionsAndSolve)
{
    double a[] = {1, 2, 3, 4, 5, 6}; // 2 x 3 by columns
    // Row pointers are indexed [row][column], so r[0][2] is the value at offset 0 + 2 * 2 in the
    // column-major source, which is 5.
    double** r = r8mat_to_r8rmat(2, 3, a);
    EXPECT_EQ(5, r[0][2]);
    EXPECT_EQ(2, r[1][0]);
    // The copy and its source are deleted separately below, so the copy must have storage of its
    // own.
    double** c = r8rmat_copy_new(2, 3, r);
    EXPECT_EQ(std::vector<double>(a, a + 6), takeRows(r8rmat_to_r8mat(2, 3, c), 6));
    r8rmat_delete(2, 3, c);
    r8rmat_delete(2, 3, r);
    // Rows of length zero must still be allocated and freed without trouble.
    double** z = r8rmat_zeros(2, 0);
    r8rmat_delete(2, 0, z);
    double** zz = r8rmat_zeros(2, 2);
    EXPECT_EQ(0, zz[1][1]);
    r8rmat_delete(2, 2, zz);
    double** p = r8pp_new(3, 2);
    p[2][1] = 1;
    r8pp_delete(3, 2, p);
    double** u = r8rmat_new(1, 1);
    r8rmat_delete(1, 1, u);
    // Column pointers reverse the index order: cm[1][0] is column 1, row 0.
    double** cm = r8mat_to_r8cmat_new(2, 3, a);
    EXPECT_EQ(3, cm[1][0]);
    EXPECT_EQ(6, cm[2][1]);
    r8cmat_delete(2, 3, cm);

    // Exchange at the first step: [[0, 1], [1, 0]] x = b gives (b1, b0).
    double swap[] = {0, 1, 1, 0};
    double** s = r8mat_to_r8rmat(2, 2, swap);
    double b[] = {3, 7};
    // The first pivot is zero, so the solver has to exchange rows before it can divide.
    EXPECT_EQ((std::vector<double>{7, 3}), takeRows(r8rmat_fs_new(2, s, b), 2));
    // The matrix and right-hand side must come back unchanged, so elimination may not run in the
    // caller's storage. b is also needed again for the singular case below.
    EXPECT_EQ(0, s[0][0]);
    EXPECT_EQ(3, b[0]);
    r8rmat_delete(2, 2, s);
    // Agrees with the dense solver.
    int seed = 17;
    // The matrix draw advances the seed, so the right-hand side that follows comes from a later
    // part of the same stream.
    std::vector<double> d = takeRows(r8mat_uniform_ab_new(6, 6, -1, 1, seed), 36);
    std::vector<double> rhs = takeRows(r8vec_uniform_ab_new(6, -1, 1, seed), 6);
    double** dr = r8mat_to_r8rmat(6, 6, d.data());
    const std::vector<double> x1 = takeRows(r8rmat_fs_new(6, dr, rhs.data()), 6);
    const std::vector<double> x2 = takeRows(r8mat_fs_new(6, d.data(), rhs.data()), 6);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(x2[static_cast<size_t>(i)], x1[static_cast<size_t>(i)], 1e-13);
    r8rmat_delete(6, 6, dr);
    // Stored by columns, this is the matrix with rows (0,1) and (0,1). Its first column holds no
    // usable pivot, so not even a row exchange helps and step 0 must fail.
    double zero[] = {0, 0, 1, 1};
    double** zr = r8mat_to_r8rmat(2, 2, zero);
    expectFatal([&] { delete[] r8rmat_fs_new(2, zr, b); }, "R8RMAT_FS_NEW error",
                "\nR8RMAT_FS_NEW - Fatal error!\n  Zero pivot on step 0\n");
    r8rmat_delete(2, 2, zr);
}

TEST(ScatterInterpMatrixPrint, PageLayouts)
{
    double a[] = {1, 2, 3, 4};
    // Labels count from 0. Each heading takes 7 characters plus 7 blanks, the same 14 as a value
    // of 12 plus its 2 blanks, which keeps the columns aligned.
    const std::string page = "\nA\n\n  Col:    " + w(7, "0") + "       " + w(7, "1") + "       \n  Row\n\n" +
                             w(5, "0") + ": " + w(12, "1") + "  " + w(12, "3") + "  \n" + w(5, "1") + ": " +
                             w(12, "2") + "  " + w(12, "4") + "  \n";
    EXPECT_EQ(page, capturedPrint([&] { r8mat_print(2, 2, a, "A"); }));
    double** r = r8mat_to_r8rmat(2, 2, a);
    // The row-pointer print must produce the same page, character for character.
    EXPECT_EQ(page, capturedPrint([&] { r8rmat_print(2, 2, r, "A"); }));
    r8rmat_delete(2, 2, r);
    // In the transposed layout the rows run across and each line is one column, so the first line
    // reads 1, 2.
    const std::string tpage = "\nA\n\n  Row: " + w(7, "0") + "       " + w(7, "1") + "       \n  Col\n\n" +
                              w(5, "0") + ":" + w(14, "1") + w(14, "2") + "\n" + w(5, "1") + ":" +
                              w(14, "3") + w(14, "4") + "\n";
    EXPECT_EQ(tpage, capturedPrint([&] { r8mat_transpose_print(2, 2, a, "A"); }));
    // Either dimension being zero is enough for the marker: no rows here, no columns in the next
    // check.
    EXPECT_EQ("\nE\n\n  (None)\n", capturedPrint([&] { r8mat_print(0, 3, a, "E"); }));
    EXPECT_EQ("\nE\n\n  (None)\n", capturedPrint([&] { r8mat_transpose_print(3, 0, a, "E"); }));

    std::vector<double> big(21);
    for (int k = 0; k < 21; ++k) big[static_cast<size_t>(k)] = k;
    const std::vector<std::string> l = lines(capturedPrint([&] { r8mat_print(3, 7, big.data(), "B"); }));
    int pages = 0;
    // rfind with position 0 tests whether the line starts with the text, and the bool adds 0 or 1
    // to the count. Seven columns do not fit on one page, so the heading appears twice.
    for (const std::string& s : l) pages += s.rfind("  Col:", 0) == 0;
    EXPECT_EQ(2, pages);
    EXPECT_NE(std::string::npos, capturedPrint([&] { r8mat_print(3, 7, big.data(), "B"); }).find(w(7, "6") + "       \n"));
    // The range is given as first row, first column, last row, last column, counting from 1. The
    // last row, 9, lies beyond the 3 rows and has to be clipped, leaving rows 2 and 3, which the
    // print labels 1 and 2.
    const std::vector<std::string> some =
        lines(capturedPrint([&] { r8mat_print_some(3, 7, big.data(), 2, 1, 9, 7, "B"); }));
    int rowsShown = 0;
    for (const std::string& s : some) rowsShown += s.rfind(w(5, "1") + ": ", 0) == 0 || s.rfind(w(5, "2") + ": ", 0) == 0;
    EXPECT_EQ(4, rowsShown); // rows 1 and 2 on each of the two pages
    // The first row lies outside the requested range, so its label 0 must not appear.
    EXPECT_EQ(std::string::npos, capturedPrint([&] { r8mat_print_some(3, 7, big.data(), 2, 1, 9, 7, "B"); }).find(w(5, "0") + ": "));
    const std::vector<std::string> tp = lines(capturedPrint([&] { r8mat_transpose_print(7, 2, big.data(), "T"); }));
    int rowPages = 0, colLines = 0;
    for (const std::string& s : tp) {
        rowPages += s.rfind("  Row:", 0) == 0;
        // Column lines have their colon at position 5, after a 5-character label. The heading has
        // a colon in the same place and must be excluded; the length test comes first so that s[5]
        // exists.
        colLines += s.size() > 6 && s[5] == ':' && s.rfind("  Row:", 0) != 0;
    }
    EXPECT_EQ(2, rowPages);
    // Both columns are repeated on each of the two row pages.
    EXPECT_EQ(4, colLines);
    const std::vector<std::string> tp3 =
        lines(capturedPrint([&] { r8mat_transpose_print_some(7, 2, big.data(), 1, 1, 3, 2, "T"); }));
    // The counter is reused from the check above. Rows 1 to 3 fit on a single page.
    rowPages = 0;
    for (const std::string& s : tp3) rowPages += s.rfind("  Row:", 0) == 0;
    EXPECT_EQ(1, rowPages);
}

TEST(ScatterInterpMatrixPrint, TrianglesPlotsAndTables)
{
    // The lower triangle is packed column by column: 1, 2, 3 are column 1, then 4, 5 are column 2
    // from the diagonal down, and 6 is the last diagonal entry. Row 2 therefore prints 2 and 4.
    // All values being whole numbers selects the narrow layout.
    double packed[] = {1, 2, 3, 4, 5, 6};
    const std::string ints = "\nL\n\n  Col   " + w(6, "1") + w(6, "2") + w(6, "3") + "\n  Row  \n" +
                             "  " + w(6, "1") + w(6, "1") + "\n" + "  " + w(6, "2") + w(6, "2") + w(6, "4") + "\n" +
                             "  " + w(6, "3") + w(6, "3") + w(6, "5") + w(6, "6") + "\n";
    EXPECT_EQ(ints, capturedPrint([&] { r8mat_l_print(3, 3, packed, "L"); }));
    // A single fraction is enough to switch the whole print to 14-character fields.
    double dec[] = {1, 2.5, 3, 4, 5, 6};
    const std::string decimal = capturedPrint([&] { r8mat_l_print(3, 3, dec, "L"); });
    // Comparing the found position with 0 checks that the output begins with this text and leaves
    // the remaining rows open.
    EXPECT_EQ(0u, decimal.find("\nL\n\n  Col " + w(14, "1") + w(14, "2") + w(14, "3") + "\n  Row  \n  " +
                               w(6, "1") + w(14, "1") + "\n  " + w(6, "2") + w(14, "2.5") + w(14, "4") + "\n"));
    double wide[] = {1, 2.5, 3, 1e7, 5, 6}; // not all integers, and a large magnitude
    const std::string wideOut = capturedPrint([&] { r8mat_l_print(3, 3, wide, "L"); });
    EXPECT_EQ(0u, wideOut.find("\nL\n\n  Col " + w(7, "1") + "       " + w(7, "2") + "       " + w(7, "3") +
                               "       \n  Row \n" + w(6, "1") + w(14, "1") + "\n"));
    // n > m: only the columns the rows reach.
    double wideTri[] = {1, 2, 3}; // 2 x 3 lower: column 1 holds rows 1..2, column 2 row 2
    // A 2 x 3 lower triangle has no entries in column 3, so the heading stops at 2 and exactly
    // three packed values are read.
    const std::string nm = capturedPrint([&] { r8mat_l_print(2, 3, wideTri, "L"); });
    EXPECT_EQ("\nL\n\n  Col   " + w(6, "1") + w(6, "2") + "\n  Row  \n  " + w(6, "1") + w(6, "1") + "\n  " +
                  w(6, "2") + w(6, "2") + w(6, "3") + "\n",
              nm);

    double strict[] = {7, 8, 9}; // 3 x 3 strictly lower: (2,1)=7, (3,1)=8, (3,2)=9
    // A strictly lower triangle has nothing in row 1 or in the last column, so the table starts at
    // row 2 and shows two columns.
    EXPECT_EQ("\nS\n\n  Col   " + w(7, "1") + "       " + w(7, "2") + "       \n  Row\n" + w(5, "2") + ": " +
                  w(12, "7") + "\n" + w(5, "3") + ": " + w(12, "8") + " " + w(12, "9") + "\n",
              capturedPrint([&] { r8slmat_print(3, 3, strict, "S"); }));
    // With a single row there is nothing below the diagonal, and the title is all that is printed.
    EXPECT_EQ("\nS\n", capturedPrint([&] { r8slmat_print(1, 3, strict, "S"); }));

    std::vector<double> signs(150);
    // Values cycle through -1, 0 and 1 in storage order. With two rows, row 1 takes k = 0, 2, 4,
    // which are -1, 1 and 0, and this gives the repeating -+0 expected below.
    for (int k = 0; k < 150; ++k) signs[static_cast<size_t>(k)] = (k % 3) - 1.0;
    const std::string plot = capturedPrint([&] { r8mat_plot(2, 75, signs.data(), "P"); });
    // Columns are labelled by their last digit. The line ending right after 12345 belongs to the
    // last page, which holds the five columns 71 to 75.
    EXPECT_NE(std::string::npos, plot.find("\n          12345\n\n"));
    EXPECT_NE(std::string::npos, plot.find("\n          1234567890"));
    EXPECT_NE(std::string::npos, plot.find(w(6, "1") + "    -+0-+0"));
    // The sign alone decides, however tiny the value. A NaN is neither less than nor equal to
    // zero, so it ends up with the plus sign.
    EXPECT_EQ('-', r8mat_plot_symbol(-1e-300));
    EXPECT_EQ('0', r8mat_plot_symbol(0.0));
    EXPECT_EQ('+', r8mat_plot_symbol(std::nan("")));

    EXPECT_EQ("  p : " "  ( " + w(12, "1.5") + ", " + w(12, "-2") + " )\n",
              capturedPrint([] { r8r8_print(1.5, -2, "p"); }));
    double x[10], y[10], z[10];
    for (int i = 0; i < 10; ++i) x[i] = i, y[i] = 10 * i, z[i] = -i;
    auto pair = [&](int i) {
        return w(6, std::to_string(i)) + ": " + w(14, std::to_string(i)) + "  " + w(14, std::to_string(10 * i));
    };
    EXPECT_EQ("\nV\n\n" + pair(0) + "\n" + pair(1) + "\n", capturedPrint([&] { r8vec2_print(2, x, y, "V"); }));
    // The limit of 4 counts output lines: two leading entries, a line of dots and the final entry.
    EXPECT_EQ("\nV\n\n" + pair(0) + "\n" + pair(1) + "\n......  ..............  ..............\n" + pair(9) + "\n",
              capturedPrint([&] { r8vec2_print_some(10, x, y, 4, "V"); }));
    // A limit of 2 leaves no room for dots and a last entry, so the remark is appended to the
    // second line instead.
    EXPECT_EQ("\nV\n\n" + pair(0) + "\n" + pair(1) + "...more entries...\n",
              capturedPrint([&] { r8vec2_print_some(10, x, y, 2, "V"); }));
    // A limit of 0 suppresses everything, including the title.
    EXPECT_EQ("", capturedPrint([&] { r8vec2_print_some(10, x, y, 0, "V"); }));
    // The pointers are moved on by one, so the printed values are those of entry 1 while the label
    // still starts at 0.
    EXPECT_EQ("\nT\n\n" + w(4, "0") + ": " + w(10, "1") + "  " + w(10, "10") + "  " + w(10, "-1") + "\n",
              capturedPrint([&] { r8vec3_print(1, x + 1, y + 1, z + 1, "T"); }));
}

TEST(ScatterInterpTriangulationPrint, SmallTriangulationAndForeignNeighbourCodes)
{
    // The unit square split into two triangles by r8tris2.
    std::vector<double> xy = {0, 0, 1, 0, 1, 1, 0, 1};
    // Four points with at least 3 on the hull give at most 2 * 4 - 2 - 3 = 3 triangles, so there
    // is room for three triples; count tells how many are filled.
    std::vector<int> nodes(3 * 3), nbrs(3 * 3);
    int count = 0;
    ASSERT_EQ(0, r8tris2(4, xy.data(), count, nodes.data(), nbrs.data()));
    ASSERT_EQ(2, count);
    const std::string out = capturedPrint([&] {
        triangulation_order3_print(4, count, xy.data(), nodes.data(), nbrs.data());
    });
    EXPECT_EQ(0u, out.find("\nTRIANGULATION_ORDER3_PRINT\n  Information defining a triangulation.\n\n"
                           "  The number of nodes is 4\n\n  Node coordinates\n"));
    EXPECT_NE(std::string::npos, out.find("\n  The number of triangles is 2\n"));
    EXPECT_NE(std::string::npos, out.find("\n  The number of boundary points is 4\n"));
    const std::string head = "     #   Tri  Side    N1    N2\n\n";
    std::istringstream rows(out.substr(out.find(head) + head.size()));
    std::vector<std::pair<int, int>> hull;
    int k, t, s, n1, n2;
    while (rows >> k >> t >> s >> n1 >> n2) hull.emplace_back(n1, n2);
    // The order of the edges is not fixed, so they are sorted first. Their direction does count:
    // (3,0) closes the square counterclockwise.
    std::sort(hull.begin(), hull.end());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 0}}), hull);

    std::vector<int> foreign = nbrs;
    // Negative neighbour entries mark hull sides and encode where the boundary continues. Setting
    // them all to -1 destroys that link, and the printer must notice it instead of following the
    // codes.
    for (int& v : foreign) if (v < 0) v = -1; // not r8tris2's hull codes
    const std::string sorry = capturedPrint([&] {
        triangulation_order3_print(4, count, xy.data(), nodes.data(), foreign.data());
    });
    const std::string tail = "\n  Sorry, this data does not use the R8TRIS2\n  convention for convex hull segments.\n";
    // Guards the subtraction below, which would wrap around if the output were shorter than the
    // tail. The apology must be the last thing printed.
    ASSERT_GE(sorry.size(), tail.size());
    EXPECT_EQ(tail, sorry.substr(sorry.size() - tail.size()));
}

TEST(ScatterInterpPairs, CompareSortAndRepeats)
{
    EXPECT_EQ(1, r8r8_compare(1, 5, 1, 2));
    EXPECT_EQ(0, r8r8_compare(1, 2, 1, 2));
    // The first components decide when they differ, so 0 against 1 wins although 9 is larger than
    // 0.
    EXPECT_EQ(-1, r8r8_compare(0, 9, 1, 0));
    EXPECT_EQ(-1, r8r8r8_compare(0, 0, 1, 0, 0, 2));
    EXPECT_EQ(1, r8r8r8_compare(0, 1, 0, 0, 0, 2));

    // Sorts against Python's tuple order.
    int seed = 4;
    // With values from 0 to 5 there are at most 36 different pairs, so 60 draws are certain to
    // contain repeats and many ties in the first component.
    const int n = 60;
    std::vector<double> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        a[static_cast<size_t>(i)] = i4_uniform_ab(0, 5, seed);
        b[static_cast<size_t>(i)] = i4_uniform_ab(0, 5, seed);
    }
    const std::vector<double> ref = pythonNumbers(
        "p=sorted(zip(" + pyList(a) + "," + pyList(b) + "))\n"
        "print(' '.join(repr(float(v)) for t in p for v in t))\n",
        "pairs_ref.py");
    ASSERT_EQ(static_cast<size_t>(2 * n), ref.size());
    // The sorts work in place on copies. a and b must keep their order, because the index sort
    // below refers to positions in them.
    std::vector<double> sa = a, sb = b;
    r8vec2_sort_a(n, sa.data(), sb.data());
    std::vector<double> da = a, db = b;
    r8vec2_sort_d(n, da.data(), db.data());
    std::unique_ptr<int[]> idx(r8vec2_sort_heap_index_a(n, a.data(), b.data()));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(ref[static_cast<size_t>(2 * i)], sa[static_cast<size_t>(i)]);
        EXPECT_EQ(ref[static_cast<size_t>(2 * i + 1)], sb[static_cast<size_t>(i)]);
        // The descending result is the ascending reference read from the back.
        EXPECT_EQ(ref[static_cast<size_t>(2 * (n - 1 - i))], da[static_cast<size_t>(i)]);
        EXPECT_EQ(ref[static_cast<size_t>(2 * (n - 1 - i) + 1)], db[static_cast<size_t>(i)]);
        // The index sort returns 0-based positions, so a and b seen through idx must appear in
        // order.
        EXPECT_EQ(ref[static_cast<size_t>(2 * i)], a[static_cast<size_t>(idx[i])]);
        EXPECT_EQ(ref[static_cast<size_t>(2 * i + 1)], b[static_cast<size_t>(idx[i])]);
    }
    // Ties in the first component are broken by the second, also in descending order: (1,3) comes
    // before (1,2).
    double d1[] = {1, 1, 0}, d2[] = {2, 3, 9};
    r8vec2_sort_d(3, d1, d2);
    EXPECT_EQ((std::vector<double>{1, 1, 0}), std::vector<double>(d1, d1 + 3));
    EXPECT_EQ((std::vector<double>{3, 2, 9}), std::vector<double>(d2, d2 + 3));
    // An empty input gives null rather than an empty array.
    EXPECT_EQ(nullptr, r8vec2_sort_heap_index_a(0, d1, d2));
    std::unique_ptr<int[]> one(r8vec2_sort_heap_index_a(1, d1, d2));
    EXPECT_EQ(0, one[0]);
    // A pair sort in progress does not disturb the process-wide external sort.
    int action = 0, i = 0, j = 0;
    // This sort asks its caller for comparisons and exchanges through action, i and j, and keeps
    // its progress between calls. Starting with action 0 begins a new sort of three items, which
    // is deliberately left unfinished here.
    sort_heap_external(3, action, i, j, 0);
    const std::vector<int> before = {action, i, j};
    r8vec2_sort_a(n, a.data(), b.data());
    int action2 = action, i2 = i, j2 = j;
    // Continues the interrupted sort, with -1 answering that item i comes before item j. Had the
    // pair sort shared the same saved progress, this answer would meet the wrong state.
    sort_heap_external(3, action2, i2, j2, -1);
    EXPECT_NE(0, action2);
    EXPECT_EQ(before[0], -2);

    double u1[] = {1, 1, 1, 2}, u2[] = {1, 1, 2, 2};
    int count = 0;
    int first[4] = {9, 9, 9, 9};
    // Reports the 1-based position where each distinct pair first occurs: (1,1) at 1, (1,2) at 3
    // and (2,2) at 4. The input must be sorted so that equal pairs are adjacent. The unused fourth
    // slot, 9 before the call, becomes 0.
    r8vec2_sorted_unique_index(4, u1, u2, count, first);
    EXPECT_EQ(3, count);
    EXPECT_EQ((std::vector<int>{1, 3, 4, 0}), std::vector<int>(first, first + 4));
    // Moves the distinct pairs to the front of the same arrays; only the first count entries
    // matter afterwards.
    r8vec2_sorted_unique(4, u1, u2, count);
    EXPECT_EQ(3, count);
    EXPECT_EQ((std::vector<double>{1, 1, 2}), std::vector<double>(u1, u1 + 3));
    EXPECT_EQ((std::vector<double>{1, 2, 2}), std::vector<double>(u2, u2 + 3));
    double s1[] = {1, 2}, s2[] = {2, 1};
    // Both sums are 3, and the first one wins. Positions count from 1, and -1 stands for empty
    // input.
    EXPECT_EQ(1, r8vec2_sum_max_index(2, s1, s2));
    EXPECT_EQ(-1, r8vec2_sum_max_index(0, s1, s2));
    // Compares stored pairs by 1-based position: pair 2 is (2,1) and pair 1 is (1,2), so the
    // result is 1.
    EXPECT_EQ(1, r8vec2_compare(2, s1, s2, 2, 1));
}

TEST(ScatterInterpPairs, SortedIndexSearchAndUniqueInsert)
{
    double x[4], y[4];
    int order[4];
    // error starts at 7 so that the check in the loop proves the routine sets it to 0.
    int n = 0, position = 0, error = 7;
    const std::pair<double, double> values[] = {{1, 1}, {0, 5}, {1, 1}, {2, 0}};
    const int want[] = {1, 2, 1, 3};
    // New pairs are appended at the end of x and y, and only order is kept sorted. The third value
    // repeats (1,1), so it must report the existing position 1 and leave n alone.
    for (int k = 0; k < 4; ++k) {
        r8r8vec_index_insert_unique(3, n, x, y, order, values[k].first, values[k].second, position, error);
        EXPECT_EQ(want[k], position);
        EXPECT_EQ(0, error);
    }
    EXPECT_EQ(3, n);
    // order lists 1-based storage positions by rising pair: (0,5) is stored at 2, (1,1) at 1 and
    // (2,0) at 3.
    EXPECT_EQ((std::vector<int>{2, 1, 3}), std::vector<int>(order, order + 3));
    error = 0;
    testing::internal::CaptureStderr();
    try {
        // The stated capacity is 3 and already used up, although the arrays have a fourth slot.
        // The pair is new, so it needs space and the call must throw.
        r8r8vec_index_insert_unique(3, n, x, y, order, 5, 5, position, error);
        ADD_FAILURE() << "expected the capacity error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("R8R8VEC_INDEX_INSERT_UNIQUE error", e.what());
    }
    EXPECT_EQ("\nR8R8VEC_INDEX_INSERT_UNIQUE - Fatal error!\n  Not enough space to store new data.\n",
              testing::internal::GetCapturedStderr());
    // The failure is reported by the exception alone: error keeps its value and the count does not
    // grow.
    EXPECT_EQ(0, error);
    EXPECT_EQ(3, n);

    int below = 0, match = 0, above = 0;
    r8r8vec_index_search(n, x, y, order, -1, 0, below, match, above);
    // below, match and above are 1-based places in the sorted order. A match of 0 means not found,
    // and a value smaller than everything lies between places 0 and 1.
    EXPECT_EQ((std::vector<int>{0, 0, 1}), (std::vector<int>{below, match, above}));
    r8r8vec_index_search(n, x, y, order, 9, 0, below, match, above);
    // Beyond the last pair, below is n and above is n + 1.
    EXPECT_EQ((std::vector<int>{3, 0, 4}), (std::vector<int>{below, match, above}));
    r8r8vec_index_search(n, x, y, order, 0.5, 0, below, match, above);
    EXPECT_EQ((std::vector<int>{1, 0, 2}), (std::vector<int>{below, match, above}));
    r8r8vec_index_search(n, x, y, order, 1, 1, below, match, above);
    // On a hit at place 2, below and above are its direct neighbours, 1 and 3.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), (std::vector<int>{below, match, above}));
    r8r8vec_index_search(0, x, y, order, 1, 1, below, match, above);
    // An empty list yields zeros throughout, unlike a miss in a filled list, where above is below
    // + 1.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), (std::vector<int>{below, match, above}));

    // Triples, against python's sorted tuples; the capacity error is a status.
    int seed = 21;
    const int cap = 40;
    std::vector<double> tx(cap), ty(cap), tz(cap);
    std::vector<int> to(cap);
    int tn = 0, tpos = 0, terr = 0;
    std::vector<double> vx, vy, vz;
    for (int k = 0; k < 30; ++k) {
        // The three initialisers run from left to right, so the order of the draws is fixed. Only
        // 27 triples are possible, so 30 draws must contain duplicates.
        const double a = i4_uniform_ab(0, 2, seed), b = i4_uniform_ab(0, 2, seed), c = i4_uniform_ab(0, 2, seed);
        vx.push_back(a), vy.push_back(b), vz.push_back(c);
        r8r8r8vec_index_insert_unique(cap, tn, tx.data(), ty.data(), tz.data(), to.data(), a, b, c, tpos, terr);
        EXPECT_EQ(0, terr);
        // The position counts from 1 and is valid for new and repeated triples alike.
        EXPECT_EQ(a, tx[static_cast<size_t>(tpos - 1)]);
    }
    // The script prints the number of distinct triples first and the sorted triples after it,
    // which is why the loop below reads from 1 + 3 * k.
    const std::vector<double> ref = pythonNumbers(
        "s=sorted(set(zip(" + pyList(vx) + "," + pyList(vy) + "," + pyList(vz) + ")))\n"
        "print(len(s), ' '.join(repr(float(v)) for t in s for v in t))\n",
        "triples_ref.py");
    ASSERT_FALSE(ref.empty());
    ASSERT_EQ(static_cast<int>(ref[0]), tn);
    for (int k = 0; k < tn; ++k) {
        // Follows the sorted order to the storage position and converts it from 1-based to
        // 0-based.
        const size_t p = static_cast<size_t>(to[static_cast<size_t>(k)] - 1);
        EXPECT_EQ(std::make_tuple(ref[1 + 3 * k], ref[2 + 3 * k], ref[3 + 3 * k]),
                  std::make_tuple(tx[p], ty[p], tz[p]));
    }
    int full = tn;
    testing::internal::CaptureStderr();
    // Passing tn as the capacity makes the list exactly full. The value 7 lies outside the drawn
    // range, so the triple is new and cannot be answered by a match.
    r8r8r8vec_index_insert_unique(tn, full, tx.data(), ty.data(), tz.data(), to.data(), 7, 7, 7, tpos, terr);
    EXPECT_EQ("\nR8R8R8VEC_INDEX_INSERT_UNIQUE - Fatal error!\n  Not enough space to store new data.\n",
              testing::internal::GetCapturedStderr());
    // Unlike the pair routine, this one prints its message and returns with the status set to 1,
    // without throwing.
    EXPECT_EQ(1, terr);
    EXPECT_EQ(tn, full);
}

} // namespace
