// Real-vector sorting, heaps, order types, brackets, sorted sets and sort indices,
// against numpy where it has an equal.
#include "Fatal.h"

#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// n values with many repeats: multiples of 0.5 in [-10, 10].
std::vector<double> withRepeats(int n, int seed)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) {
        // Half an integer is exact in binary, so tests can compare these values with ==. Just 41
        // different values exist, so any longer vector must contain ties. The seed is a by-value
        // parameter, so the caller's variable stays the same.
        x = 0.5 * i4_uniform_ab(-20, 20, seed);
    }
    return v;
}

TEST(ScatterInterpSort, InPlaceSortsAgreeWithNumpy)
{
    const std::vector<double> data = withRepeats(300, 4711);
    const std::vector<double> ref = pythonNumbers(
        "import numpy as np\nprint(' '.join(repr(float(x)) for x in np.sort(np.array(" +
            pyList(data) + "))))\n",
        "sort_ref.py");
    ASSERT_EQ(data.size(), ref.size());
    // Equal doubles cannot be told apart, so reversing the ascending reference is a valid
    // reference for the descending sorts, ties included.
    std::vector<double> desc(ref.rbegin(), ref.rend());
    struct Case { const char* name; std::function<void(int, double*)> sort; bool ascending; };
    const Case cases[] = {
        {"bubble_a", r8vec_sort_bubble_a, true}, {"bubble_d", r8vec_sort_bubble_d, false},
        {"insert_a", r8vec_sort_insert_a, true}, {"shell_a", r8vec_sort_shell_a, true},
        {"heap_a", r8vec_sort_heap_a, true},     {"heap_d", r8vec_sort_heap_d, false},
        {"quick_a", r8vec_sort_quick_a, true},
    };
    for (const Case& c : cases) {
        // Sorting happens in place, so each routine needs its own copy; otherwise the later ones
        // would receive data that is already sorted.
        std::vector<double> a = data;
        c.sort(static_cast<int>(a.size()), a.data());
        EXPECT_EQ(c.ascending ? ref : desc, a) << c.name;
    }
}

TEST(ScatterInterpSort, IndexSortsOrderTheValuesAndLeaveThemInPlace)
{
    std::vector<double> data = withRepeats(257, 99);
    const int n = static_cast<int>(data.size());
    // The insertion index sort is held to numpy's stable order: equal values must keep their
    // original sequence. With 257 values drawn from 41 there are ties to prove it.
    const std::vector<double> stable = pythonNumbers(
        "import numpy as np\nprint(' '.join(str(int(i)) for i in np.argsort(np.array(" +
            pyList(data) + "), kind='stable')))\n",
        "argsort_ref.py");
    const std::vector<double> before = data;
    std::unique_ptr<int[]> ins(r8vec_sort_insert_index_a(n, data.data()));
    ASSERT_EQ(static_cast<size_t>(n), stable.size());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(static_cast<int>(stable[static_cast<size_t>(i)]), ins[i]) << i;
    }
    std::unique_ptr<int[]> up(r8vec_sort_heap_index_a_new(n, data.data()));
    std::unique_ptr<int[]> down(r8vec_sort_heap_index_d_new(n, data.data()));
    // The heap index sorts may order ties either way, so they are not compared with numpy. It is
    // enough that neighbouring values are in order and that each position occurs exactly once,
    // which these counters check.
    std::vector<int> seenUp(static_cast<size_t>(n), 0), seenDown(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        ++seenUp[static_cast<size_t>(up[i])];
        ++seenDown[static_cast<size_t>(down[i])];
        if (i > 0) {
            EXPECT_LE(data[static_cast<size_t>(up[i - 1])], data[static_cast<size_t>(up[i])]);
            EXPECT_GE(data[static_cast<size_t>(down[i - 1])], data[static_cast<size_t>(down[i])]);
        }
    }
    EXPECT_EQ(std::vector<int>(static_cast<size_t>(n), 1), seenUp);
    EXPECT_EQ(std::vector<int>(static_cast<size_t>(n), 1), seenDown);
    // Index sorts must report the order without moving the data.
    EXPECT_EQ(before, data);

    // Ascending order is 10, 20, 30, found at positions 1, 2 and 0; the descending result is the
    // same list reversed.
    double small[] = {30, 10, 20};
    std::unique_ptr<int[]> a(r8vec_sort_heap_index_a_new(3, small));
    std::unique_ptr<int[]> d(r8vec_sort_heap_index_d_new(3, small));
    EXPECT_EQ((std::vector<int>{1, 2, 0}), std::vector<int>(a.get(), a.get() + 3));
    EXPECT_EQ((std::vector<int>{0, 2, 1}), std::vector<int>(d.get(), d.get() + 3));
    // For zero elements these routines return null and allocate nothing that needs freeing.
    EXPECT_EQ(nullptr, r8vec_sort_heap_index_a_new(0, small));
    EXPECT_EQ(nullptr, r8vec_sort_insert_index_a(0, small));

    // Mask sort: positions into the mask, ordered by the masked values.
    double vals[] = {5, 1, 4, 2, 3};
    // The mask holds 1-based positions and selects 5, 4 and 3. The result holds 0-based positions
    // within the mask: the smallest value, 3, comes from mask entry 2, so the answer is {2, 1, 0}.
    int mask[] = {1, 3, 5};
    std::unique_ptr<int[]> m(r8vec_sort_heap_mask_a(5, vals, 3, mask));
    EXPECT_EQ((std::vector<int>{2, 1, 0}), std::vector<int>(m.get(), m.get() + 3));
    std::unique_ptr<int[]> one(r8vec_sort_heap_mask_a(5, vals, 1, mask));
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(nullptr, r8vec_sort_heap_mask_a(5, vals, 0, mask));
}

TEST(ScatterInterpSort, HeapsAndIndexedHeaps)
{
    std::vector<double> a = withRepeats(41, 5);
    std::vector<double> b = a;
    r8vec_heap_d(41, a.data());
    r8vec_heap_a(41, b.data());
    // In a 0-based heap the parent of k is (k - 1) / 2. Starting from 1 skips the root and
    // compares each other element with its parent: never larger in the descending heap, never
    // smaller in the ascending one.
    for (int k = 1; k < 41; ++k) {
        EXPECT_GE(a[static_cast<size_t>((k - 1) / 2)], a[static_cast<size_t>(k)]);
        EXPECT_LE(b[static_cast<size_t>((k - 1) / 2)], b[static_cast<size_t>(k)]);
    }
    // A priority queue over positions drains in descending value order.
    std::vector<double> v = withRepeats(30, 77);
    std::vector<int> indx(31);
    int n = 0;
    // The insert routine raises n itself, so the loop passes only the new position i. The heap
    // orders positions by the values in v, and v stays as it is.
    for (int i = 0; i < 30; ++i) {
        r8vec_indexed_heap_d_insert(n, v.data(), indx.data(), i);
    }
    EXPECT_EQ(30, n);
    // Starts above any value in v, so the first extraction passes the comparison.
    double last = 1e9;
    std::vector<int> drained;
    while (n > 0) {
        // r8vec_indexed_heap_d_max looks at the top without removing it, so it has to be compared
        // before the extraction, which lowers n and rearranges indx.
        EXPECT_EQ(indx[0], r8vec_indexed_heap_d_max(n, v.data(), indx.data()));
        const int top = r8vec_indexed_heap_d_extract(n, v.data(), indx.data());
        EXPECT_LE(v[static_cast<size_t>(top)], last);
        last = v[static_cast<size_t>(top)];
        drained.push_back(top);
    }
    // After sorting, the drained list must read 0 to 29, which shows that no position was lost or
    // returned twice.
    std::sort(drained.begin(), drained.end());
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(i, drained[static_cast<size_t>(i)]);
    }
}

TEST(ScatterInterpSort, OrderTypesAndPartition)
{
    struct Case { std::vector<double> a; int want; };
    // The codes are 2 for strictly ascending, 1 for ascending with ties, 0 for all equal, 3 for
    // descending with ties, 4 for strictly descending and -1 for no order. A single value counts
    // as all equal, and {1, 2, 2, 1} loses its order at the last element.
    const Case cases[] = {{{1, 2, 3}, 2}, {{1, 1, 2}, 1}, {{2, 2}, 0}, {{3, 1, 2}, -1},
                          {{3, 2, 1}, 4}, {{3, 3, 1}, 3}, {{3, 2, 2}, 3}, {{5}, 0},
                          {{1, 2, 2, 1}, -1}};
    for (const Case& c : cases) {
        std::vector<double> a = c.a;
        EXPECT_EQ(c.want, r8vec_order_type(static_cast<int>(a.size()), a.data())) << pyList(c.a);
    }
    // The first value, 3, is the key. Two values are smaller, three are equal and two are larger,
    // so the equal block fills indices 2 to 4.
    double p[] = {3, 5, 1, 3, 2, 7, 3};
    int l = 0, r = 0;
    r8vec_part_quick_a(7, p, l, r);
    EXPECT_EQ(2, l);
    EXPECT_EQ(6, r);
    for (int i = 0; i < 7; ++i) {
        // l is the 0-based start of the equal block, while r is the 1-based position of the first
        // larger value, hence r - 1 in the test. Order inside the lower and upper blocks is left
        // open.
        EXPECT_TRUE(i < l ? p[i] < 3 : (i < r - 1 ? p[i] == 3 : p[i] > 3)) << i;
    }
}

TEST(ScatterInterpSort, QuickSortLevelLimitAndFailures)
{
    // Descending input of 32 and 33 values lies on either side of the level limit: the shorter
    // vector is sorted and the longer one must fail.
    std::vector<double> d32(32), d33(33);
    for (int i = 0; i < 33; ++i) {
        // d32 has just 32 entries, so the last pass may write to d33 alone.
        if (i < 32) {
            d32[static_cast<size_t>(i)] = 32 - i;
        }
        d33[static_cast<size_t>(i)] = 33 - i;
    }
    r8vec_sort_quick_a(32, d32.data());
    EXPECT_TRUE(std::is_sorted(d32.begin(), d32.end()));
    double x[1] = {0};
    int l = 0, r = 0, n = 0;
    int indx[1] = {0};
    struct Case { std::function<void()> f; const char* what; const char* err; };
    // The lambdas refer to the locals above, which must live until the loop has finished. With n
    // at 0, the extraction case sees an empty heap.
    const Case cases[] = {
        {[&] { r8vec_sort_quick_a(33, d33.data()); }, "R8VEC_SORT_QUICK_A error",
         "\nR8VEC_SORT_QUICK_A - Fatal error!\n  Exceeding recursion maximum of 30\n"},
        {[&] { r8vec_sort_quick_a(0, x); }, "R8VEC_SORT_QUICK_A error",
         "\nR8VEC_SORT_QUICK_A - Fatal error!\n  N < 1.\n"},
        {[&] { r8vec_part_quick_a(0, x, l, r); }, "R8VEC_PART_QUICK_A error",
         "\nR8VEC_PART_QUICK_A - Fatal error!\n  N < 1.\n"},
        {[&] { r8vec_indexed_heap_d_extract(n, x, indx); }, "R8VEC_INDEXED_HEAP_D_EXTRACT error",
         "\nR8VEC_INDEXED_HEAP_D_EXTRACT - Fatal error!\n  The heap is empty.\n"},
    };
    for (const Case& c : cases) {
        expectFatal(c.f, c.what, c.err);
    }
}

TEST(ScatterInterpSearch1d, BracketsAgreeWithSearchsorted)
{
    int seed = 31337;
    std::vector<double> t(40);
    for (double& v : t) {
        v = r8_uniform_ab(-5, 5, seed);
    }
    r8vec_sort_heap_a(40, t.data());
    // Copying the upper neighbour down keeps the sorted order and creates an interval of zero
    // width.
    t[10] = t[11]; // a repeated knot
    std::vector<double> q(200);
    for (double& v : q) {
        v = r8_uniform_ab(-6, 6, seed);
    }
    // Random queries would hardly ever hit a knot, so both ends and the repeated knot are added by
    // hand. The query range is wider than the knots, which also provides values outside the table.
    q[0] = t[0];
    q[1] = t[39];
    q[2] = t[11];
    // 1-based bracket of r8vec_bracket: first i in 2..n-1 with q < t[i-1], clamped.
    const std::vector<double> ref = pythonNumbers(
        "import numpy as np\nt=np.array(" + pyList(t) + ")\nq=np.array(" + pyList(q) +
            ")\nn=len(t)\n"
            "s=np.searchsorted(t,q,side='right')\n"
            "print(' '.join(str(int(min(max(k,1),n-1))) for k in s))\n",
        "bracket_ref.py");
    ASSERT_EQ(q.size(), ref.size());
    std::vector<int> left4(q.size());
    r8vec_bracket4(40, t.data(), 200, q.data(), left4.data());
    std::unique_ptr<int[]> b6(r8vec_bracket6(40, t.data(), 200, q.data()));
    for (size_t i = 0; i < q.size(); ++i) {
        const int want = static_cast<int>(ref[i]); // 1-based left end
        int left = 0, right = 0;
        r8vec_bracket(40, t.data(), q[i], left, right);
        EXPECT_EQ(want, left) << q[i];
        EXPECT_EQ(want + 1, right);
        // bracket3/4 and bracket5: any 0-based l with t[l] <= q <= t[l+1] (clamped outside).
        int l3 = static_cast<int>(i) % 39;
        r8vec_bracket3(40, t.data(), q[i], l3);
        // Several answers can be right at a knot: for q equal to t[10] and t[11], the intervals 9,
        // 10 and 11 all contain it. The test therefore checks containment instead of a fixed
        // index.
        for (const int l : {l3, left4[i]}) {
            if (t[0] <= q[i] && q[i] <= t[39]) {
                EXPECT_LE(t[static_cast<size_t>(l)], q[i]);
                EXPECT_LE(q[i], t[static_cast<size_t>(l) + 1]);
            } else {
                // Outside the table both routines return the nearest end interval, 0 or 38, while
                // r8vec_bracket6 answers -1.
                EXPECT_EQ(q[i] < t[0] ? 0 : 38, l) << q[i];
            }
        }
        if (q[i] < t[0] || t[39] < q[i]) {
            EXPECT_EQ(-1, b6[i]);
        } else {
            EXPECT_LE(t[static_cast<size_t>(b6[i])], q[i]);
            EXPECT_LE(q[i], t[static_cast<size_t>(b6[i]) + 1]);
        }
    }
    double four[] = {1, 2, 3, 4};
    double three[] = {1, 2, 3};
    // The top knot belongs to the last interval, [2, 3], which is index 1 counted from 0. A value
    // above it, or an empty table, gives -1.
    EXPECT_EQ(1, r8vec_bracket5(3, three, 3));
    EXPECT_EQ(-1, r8vec_bracket5(3, three, 3.5));
    EXPECT_EQ(-1, r8vec_bracket5(0, three, 1));
    int l = 0, r = 0;
    // r8vec_bracket counts from 1 and clamps, so 9 lies in the last of three intervals, (3, 4).
    r8vec_bracket(4, four, 9, l, r);
    EXPECT_EQ(3, l);
    EXPECT_EQ(4, r);
}

TEST(ScatterInterpSearch1d, Bracket2FromEveryStart)
{
    double x[] = {1, 2, 3, 4, 5, 6, 7};
    // Whatever the start guess, the answer brackets the value: an equal entry (l = r) or the
    // interval around it.
    for (const double v : {0.5, 1.0, 1.5, 2.0, 4.0, 4.5, 5.0, 6.5, 7.0, 8.0}) {
        // Valid starts are 1 to 7, so 0 and 8 also test guesses that lie outside the array.
        for (int start = 0; start <= 8; ++start) {
            int l = 0, r = 0;
            r8vec_bracket2(7, x, v, start, l, r);
            const std::string at = std::to_string(v) + " start " + std::to_string(start) +
                                   " -> " + std::to_string(l) + "," + std::to_string(r);
            if (v < x[0] || x[6] < v) {
                // beyond the data: the side marker, or the end interval of the plain bracket
                EXPECT_TRUE(v < x[0] ? ((l == -1 && r == 1) || (l == 1 && r == 2))
                                     : ((l == 7 && r == -1) || (l == 6 && r == 7)))
                    << at;
            } else if (l == -1) {
                // Values outside the data were dealt with above, so v is inside here and the
                // condition cannot hold. A side marker for an inside value thus fails the test,
                // and the next branch does the same for the upper side.
                EXPECT_TRUE(r == 1 && v < x[0]) << at;
            } else if (r == -1) {
                EXPECT_TRUE(l == 7 && x[6] < v) << at;
            } else if (l == r) {
                EXPECT_EQ(v, x[l - 1]) << at;
            } else {
                EXPECT_EQ(l + 1, r) << at;
                EXPECT_TRUE(x[l - 1] <= v && v <= x[r - 1]) << at;
            }
        }
    }
    struct Case { double v; int start; int left; int right; };
    // Fixed answers for chosen starts: a hit at the start or on a neighbour, the intervals next to
    // it, both side markers, and distant targets such as 6.5 from start 1, which must end in (6,
    // 7).
    const Case cases[] = {{4, 4, 4, 4},  {5, 4, 5, 5},  {6, 4, 6, 6},  {3, 4, 3, 3},
                          {4.5, 4, 4, 5}, {5.5, 4, 5, 6}, {3.5, 4, 3, 4}, {0.5, 1, -1, 1},
                          {8, 7, 7, -1}, {7.5, 6, 7, -1}, {6.5, 1, 6, 7},  {1.5, 6, 1, 2}};
    for (const Case& c : cases) {
        int l = 0, r = 0;
        r8vec_bracket2(7, x, c.v, c.start, l, r);
        EXPECT_EQ(c.left, l) << c.v << " start " << c.start;
        EXPECT_EQ(c.right, r) << c.v << " start " << c.start;
    }
    int l = 0, r = 0;
    expectFatal([&] { r8vec_bracket2(0, x, 1, 1, l, r); }, "R8VEC_BRACKET2 error",
                "\nR8VEC_BRACKET2 - Fatal error!\n  N < 1.\n");
    // One knot forms no interval, so these routines refuse fewer than two.
    expectFatal([&] { r8vec_bracket3(1, x, 1, l); }, "R8VEC_BRACKET3 error",
                "\nR8VEC_BRACKET3 - Fatal error!\n  N must be at least 2.\n");
    int left[1];
    expectFatal([&] { r8vec_bracket4(1, x, 1, x, left); }, "R8VEC_BRACKET4 error",
                "\nR8VEC_BRACKET4 - Fatal error!\n  NT must be at least 2.\n");
}

TEST(ScatterInterpSearch1d, RangesSplitsAndNearest)
{
    double a[] = {1, 2, 2, 3, 5, 8};
    int lo = 0, hi = 0;
    struct Range { double lo, hi; int i_lo, i_hi; };
    // Indices count from 0 and both ends are included, so i_hi - i_lo + 1 is the number of hits.
    // For 2..3 that is 3 - 1 + 1 = 3. A gap such as 3.5..4.5 gives (4, 3), and a range beyond
    // either end gives (-1, -2); both come out as 0.
    const Range ranges[] = {{2, 3, 1, 3}, {0, 1, 0, 0}, {2.5, 4.9, 3, 3}, {3.5, 4.5, 4, 3},
                            {9, 10, -1, -2}, {-2, 0.5, -1, -2}, {0, 100, 0, 5}};
    for (const Range& c : ranges) {
        r8vec_sorted_range(6, a, c.lo, c.hi, lo, hi);
        EXPECT_EQ(c.i_lo, lo) << c.lo << ".." << c.hi;
        EXPECT_EQ(c.i_hi, hi) << c.lo << ".." << c.hi;
    }
    double five[] = {5};
    r8vec_sorted_range(1, five, 4, 6, lo, hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(0, hi);
    r8vec_sorted_range(1, five, 6, 7, lo, hi);
    EXPECT_EQ(-1, lo);
    EXPECT_EQ(-2, hi);

    double s[] = {1, 2, 2, 3};
    int lt = 0, gt = 0;
    // Positions count from 1: the last value below 2 is at 1 and the first above it at 4. For 0
    // nothing lies below, so the pair is (0, 1), and an empty array gives -1 for both.
    r8vec_sorted_split(4, s, 2, lt, gt);
    EXPECT_EQ(1, lt);
    EXPECT_EQ(4, gt);
    r8vec_sorted_split(4, s, 0, lt, gt);
    EXPECT_EQ(0, lt);
    EXPECT_EQ(1, gt);
    r8vec_sorted_split(0, s, 0, lt, gt);
    EXPECT_EQ(-1, lt);
    EXPECT_EQ(-1, gt);

    double u[] = {5, 1, 7, 2, 9, 3};
    // The input is unsorted and is rearranged in place. 1, 2 and 3 do not exceed 4, so they must
    // fill the first three places in whatever order, and the count returned is 3.
    const int k = r8vec_split(6, u, 4);
    EXPECT_EQ(3, k);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(i < 3, u[i] <= 4) << i;
    }

    struct Near { double v; int want; };
    // Results count from 1, and a tie goes to the higher value: 1.5 is midway between 1 and 2 and
    // gives 2, 4 is midway between 3 and 5 and gives 5, and 6.5 gives 6 where 6.4 still gives 5.
    const Near near[] = {{-1, 1}, {1.4, 1}, {1.5, 2}, {2.9, 4}, {4, 5}, {6.4, 5}, {6.5, 6}, {99, 6}};
    for (const Near& c : near) {
        EXPECT_EQ(c.want, r8vec_sorted_nearest(6, a, c.v)) << c.v;
        // None of the table's values occurs in a, so the binary search must return 0 or less for
        // each of them.
        EXPECT_EQ(r8vec_search_binary_a(6, a, c.v) > 0, c.v == 5.0) << c.v;
    }
    EXPECT_EQ(-1, r8vec_sorted_nearest(0, a, 1));
    // The value 2 is stored twice, so the test compares the value found and accepts either
    // position.
    EXPECT_EQ(2, a[r8vec_search_binary_a(6, a, 2) - 1]);
}

TEST(ScatterInterpSearch1d, TolerantSetsAndMerge)
{
    // With tolerance 0.1, 1.05 is dropped because it is just 0.05 above the 1 already kept, while
    // 1.2 is 0.2 above it and starts a new entry. The first value of a group represents it.
    double a[] = {1, 1.05, 1.2, 2};
    int num = 0;
    std::unique_ptr<double[]> u(r8vec_sorted_unique(4, a, 0.1, num));
    ASSERT_EQ(3, num);
    EXPECT_EQ(1, u[0]);
    EXPECT_EQ(1.2, u[1]);
    EXPECT_EQ(2, u[2]);
    EXPECT_EQ(nullptr, r8vec_sorted_unique(0, a, 0.1, num));
    EXPECT_EQ(0, num);
    EXPECT_EQ(3, r8vec_sorted_unique_count(4, a, 0.1));

    double b[] = {3, 1, 3.01, 7, 1};
    EXPECT_EQ(3, r8vec_unique_count(5, b, 0.05));
    // Within 0.05 the values form the groups 3, 1 and 7. r8vec_unique_index numbers them in order
    // of appearance, giving {0, 1, 0, 2, 1}, while r8vec_first_index gives the position of each
    // group's first member, so 7 yields 3 instead of 2.
    std::unique_ptr<int[]> g(r8vec_unique_index(5, b, 0.05));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 2, 1}), std::vector<int>(g.get(), g.get() + 5));
    std::unique_ptr<int[]> f(r8vec_first_index(5, b, 0.05));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 3, 1}), std::vector<int>(f.get(), f.get() + 5));

    int undx[5], xdnu[5];
    // Here groups are numbered by ascending value: 1 is group 0, 3 is group 1 and 7 is group 2.
    // undx leads from a group to a member of b and xdnu from each member to its group. The
    // argument 3 is the unique count confirmed above.
    r8vec_undex(5, b, 3, 0.05, undx, xdnu);
    EXPECT_EQ(1.0, b[undx[0]]);
    EXPECT_EQ(7.0, b[undx[2]]);
    EXPECT_EQ((std::vector<int>{1, 0, 1, 2, 0}), std::vector<int>(xdnu, xdnu + 5));

    double h[] = {1, 1, 2, 3, 3, 3, 4};
    double auniq[2];
    int acount[2];
    // h has four distinct values, but there is room for two, so counting stops with 1 seen twice
    // and 2 seen once. The output arrays must hold at least that maximum.
    r8vec_sorted_unique_hist(7, h, 0.0, 2, num, auniq, acount);
    EXPECT_EQ(2, num);
    EXPECT_EQ(2, acount[0]);
    EXPECT_EQ(1, acount[1]);

    // Merge against numpy's union.
    int seed = 12;
    std::vector<double> x = withRepeats(60, seed), y = withRepeats(45, seed + 1);
    // The merge refuses unsorted input, so both vectors are sorted first.
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    const std::vector<double> ref = pythonNumbers(
        "import numpy as np\nprint(' '.join(repr(float(v)) for v in np.union1d(" + pyList(x) +
            "," + pyList(y) + ")))\n",
        "union_ref.py");
    int nc = 0;
    std::unique_ptr<double[]> c(r8vec_sorted_merge_a(60, x.data(), 45, y.data(), nc));
    EXPECT_EQ(ref, std::vector<double>(c.get(), c.get() + nc));

    // The 3 present in both inputs appears once in the result, leaving five values out of six.
    double ok[] = {1, 3, 5}, ok2[] = {2, 3, 6};
    std::unique_ptr<double[]> c2(r8vec_sorted_merge_a(3, ok, 3, ok2, nc));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 5, 6}), std::vector<double>(c2.get(), c2.get() + nc));

    // Refusals: descending or unordered inputs, A tested first; no exception.
    double down[] = {3, 2, 1}, mixed[] = {1, 3, 2};
    struct Case { double* a; double* b; const char* err; };
    const Case cases[] = {
        {down, ok, "\nR8VEC_SORTED_MERGE_A - Fatal error!\n  The input array A is not ascending sorted.\n"},
        {ok, mixed, "\nR8VEC_SORTED_MERGE_A - Fatal error!\n  The input array B is not ascending sorted.\n"},
        {mixed, down, "\nR8VEC_SORTED_MERGE_A - Fatal error!\n  The input array A is not ascending sorted.\n"},
    };
    for (const Case& cs : cases) {
        testing::internal::CaptureStderr();
        // nc is set to 7 before each call, so reading 0 afterwards shows that a refusal resets the
        // count.
        nc = 7;
        EXPECT_EQ(nullptr, r8vec_sorted_merge_a(3, cs.a, 3, cs.b, nc));
        EXPECT_EQ(cs.err, testing::internal::GetCapturedStderr());
        EXPECT_EQ(0, nc);
    }
}

TEST(ScatterInterpSearch1d, SortedIndexAgreesWithPythonLists)
{
    // Insert, search and delete through the index, mirrored by a sorted python-free list.
    int seed = 2024;
    // The index is 1-based: x[indx[k] - 1] is the k-th smallest value, while x itself need not be
    // sorted. Both arrays have spare room because inserting adds an entry at no more than 64 in
    // total.
    std::vector<double> x(64), x2(64);
    std::vector<int> indx(64), indx2(64);
    int n = 0;
    std::vector<double> mirror;
    for (int i = 0; i < 40; ++i) {
        const double v = 0.5 * i4_uniform_ab(0, 12, seed);
        r8vec_index_insert(n, x.data(), indx.data(), v);
        // The mirror stays sorted, duplicates included. With 13 possible values and 40 insertions,
        // repeats are certain.
        mirror.insert(std::upper_bound(mirror.begin(), mirror.end(), v), v);
    }
    ASSERT_EQ(40, n);
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(mirror[static_cast<size_t>(k)], x[static_cast<size_t>(indx[k] - 1)]);
    }
    int less = 0, equal = 0, more = 0;
    // The three results are 1-based positions in the index: the last smaller entry, a match or 0,
    // and the first larger entry. Below all data this gives (0, 0, 1), and above all 40 entries
    // (40, 0, 41).
    r8vec_index_search(n, x.data(), indx.data(), -1, less, equal, more);
    EXPECT_EQ((std::vector<int>{0, 0, 1}), (std::vector<int>{less, equal, more}));
    r8vec_index_search(n, x.data(), indx.data(), 100, less, equal, more);
    EXPECT_EQ((std::vector<int>{40, 0, 41}), (std::vector<int>{less, equal, more}));
    // Stored values are multiples of 0.5, so 2.25 can never match. The two reads below need stored
    // values on both sides of it; otherwise less or more would point outside the entries.
    r8vec_index_search(n, x.data(), indx.data(), 2.25, less, equal, more);
    EXPECT_EQ(0, equal);
    EXPECT_LT(x[static_cast<size_t>(indx[less - 1] - 1)], 2.25);
    EXPECT_GT(x[static_cast<size_t>(indx[more - 1] - 1)], 2.25);

    const double gone = mirror[10];
    int n2 = 0;
    // One occurrence alone is removed, even when the value is repeated. Input and output arrays
    // are separate, so x keeps its 40 entries for the unique sort further down.
    r8vec_index_delete_one(n, x.data(), indx.data(), gone, n2, x2.data(), indx2.data());
    mirror.erase(std::find(mirror.begin(), mirror.end(), gone));
    ASSERT_EQ(39, n2);
    for (int k = 0; k < n2; ++k) {
        EXPECT_EQ(mirror[static_cast<size_t>(k)], x2[static_cast<size_t>(indx2[k] - 1)]);
    }
    std::vector<double> x3(64);
    std::vector<int> indx3(64);
    int n3 = 0;
    r8vec_index_delete_all(n2, x2.data(), indx2.data(), mirror[20], n3, x3.data(), indx3.data());
    // The value must be copied before the removal. std::remove takes it by reference and shifts
    // elements as it goes, so passing mirror[20] directly could change the value being compared
    // halfway through.
    const double all = mirror[20];
    mirror.erase(std::remove(mirror.begin(), mirror.end(), all), mirror.end());
    ASSERT_EQ(static_cast<int>(mirror.size()), n3);
    for (int k = 0; k < n3; ++k) {
        EXPECT_EQ(mirror[static_cast<size_t>(k)], x3[static_cast<size_t>(indx3[k] - 1)]);
    }
    // After this deletion the index slot behind the last live entry must read 0.
    EXPECT_EQ(0, indx3[static_cast<size_t>(n3)]);

    int nd = 0;
    std::vector<double> xd(64);
    std::vector<int> id(64);
    r8vec_index_delete_dupes(n3, x3.data(), indx3.data(), nd, xd.data(), id.data());
    std::vector<double> distinct = mirror;
    // std::unique drops neighbouring repeats only, which suffices because the mirror is sorted.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct, std::vector<double>(xd.begin(), xd.begin() + nd));
    // The values come out compact and ascending, so the last index entry must equal the count nd.
    EXPECT_EQ(nd, id[static_cast<size_t>(nd - 1)]);

    std::vector<double> y(40);
    std::vector<int> indy(40);
    int ny = 0;
    std::vector<double> raw(x.begin(), x.begin() + 40);
    r8vec_index_sort_unique(40, raw.data(), ny, y.data(), indy.data());
    std::vector<double> sortedUnique = raw;
    std::sort(sortedUnique.begin(), sortedUnique.end());
    sortedUnique.erase(std::unique(sortedUnique.begin(), sortedUnique.end()), sortedUnique.end());
    ASSERT_EQ(static_cast<int>(sortedUnique.size()), ny);
    // This routine marks the slot behind the last entry with -1, unlike the 0 expected after
    // deleting all copies. At most 13 distinct values exist, so the slot lies inside the 40
    // entries.
    EXPECT_EQ(-1, indy[static_cast<size_t>(ny)]);
    // Rearranges y into index order, so that it can then be compared directly, without going
    // through indy.
    r8vec_index_order(ny, y.data(), indy.data());
    EXPECT_EQ(sortedUnique, std::vector<double>(y.begin(), y.begin() + ny));

    // Insert-unique into an empty index.
    double e[4];
    int ie[4];
    int ne = 0;
    r8vec_index_insert_unique(ne, e, ie, 5);
    // Inserting 5 again must change nothing: the count stays 1 and the index still points to the
    // first slot.
    r8vec_index_insert_unique(ne, e, ie, 5);
    EXPECT_EQ(1, ne);
    EXPECT_EQ(1, ie[0]);

    double r[] = {5, 1, 3, 3, 9};
    // Followed through this 1-based index, r reads 1, 3, 3, 5, 9. The values from 2 to 5 are 3, 3
    // and 5, at 0-based index positions 1 to 3, with both ends included.
    int ir[] = {2, 3, 4, 1, 5};
    int ilo = 0, ihi = 0;
    r8vec_index_sorted_range(5, r, ir, 2, 5, ilo, ihi);
    EXPECT_EQ(1, ilo);
    EXPECT_EQ(3, ihi);
}

} // namespace
