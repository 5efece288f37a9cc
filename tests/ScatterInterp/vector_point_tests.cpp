// Permutations, point arrays and real vectors.
#include "ScatterInterp/Numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks permutations, point arrays and real vectors on small inputs with results worked out by
// hand, plus a few seeded random runs that test one routine against another. Many routines change
// their argument in place, so the table-driven tests hand each case its own copy. Those that
// return a new array are held in unique_ptr, which frees it. Messages are captured from standard
// output or standard error, depending on the routine. This helper puts a braced list inside
// parentheses, which lets its commas pass through the test macros.
std::vector<double> pts(std::initializer_list<double> v)
{
    return std::vector<double>(v);
}

TEST(ScatterInterpPermutations, Inverse)
{
    // The smallest entry sets the base, and the inverse comes back in the same base. In the first
    // case the entry at position 0 is 2, so the inverse holds 0 at position 2.
    struct Case { std::vector<int> p; std::vector<int> inv; };
    const Case cases[] = {
        {{2, 0, 1}, {1, 2, 0}},
        {{3, 1, 2}, {2, 3, 1}},
        {{5, 6, 7}, {5, 6, 7}},      // identity in base 5
        {{0}, {0}},
        {{4, 3, 1, 5, 2, 7, 6}, {3, 5, 2, 1, 4, 7, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int> p = c.p;
        perm_inverse(static_cast<int>(p.size()), p.data());
        EXPECT_EQ(c.inv, p);
    }

    // Random permutations: the inverse composes to the identity.
    int seed = 2024;
    // A correct inverse undoes p: for each i, looking up q at p[i] must lead back to i. Size 1 is
    // the smallest the inverse accepts.
    for (int n : {1, 2, 10, 257}) {
        std::unique_ptr<int[]> p(perm0_uniform_new(n, seed));
        std::vector<int> q(p.get(), p.get() + n);
        perm_inverse(n, q.data());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(i, q[static_cast<size_t>(p[i])]);
        }
    }
}

TEST(ScatterInterpPermutations, Failures)
{
    std::vector<int> bad = {0, 0, 2};
    testing::internal::CaptureStderr();
    // The inner catch checks the text and rethrows, since EXPECT_THROW itself looks only at the
    // type.
    EXPECT_THROW(
        {
            try {
                perm_inverse(3, bad.data());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ("Permutation inversion failed, improper permutation", e.what());
                throw;
            }
        },
        std::runtime_error);
    const std::string err = testing::internal::GetCapturedStderr();
    // The array is shifted to base 1 before it is checked, so {0,0,2} is examined as {1,1,3} and
    // the value reported missing is 2, not 1.
    EXPECT_EQ("\nPERM_CHECK2 - Fatal error!\n  Could not find occurrence of value 2\n"
              "\nPERM_INVERSE - Fatal error!\n  The input array does not represent\n"
              "  a proper permutation.\n",
              err);
    EXPECT_EQ((std::vector<int>{1, 1, 3}), bad); // left shifted to base 1

    testing::internal::CaptureStderr();
    // An empty permutation is an error for the inverse, although perm0_check below accepts n = 0.
    EXPECT_THROW(perm_inverse(0, bad.data()), std::runtime_error);
    EXPECT_EQ("\nPERM_INVERSE - Fatal error!\n  Input value of N = 0\n",
              testing::internal::GetCapturedStderr());

    int p[] = {0, 2, 2};
    // The check reports on standard output and returns false; it does not throw. Here 2 appears
    // twice, so 1 is the missing value.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(perm0_check(3, p));
    EXPECT_EQ("\nPERM0_CHECK - Fatal error!\n  Permutation is missing value 1\n",
              testing::internal::GetCapturedStdout());
    EXPECT_TRUE(perm0_check(0, p));
    int q[] = {1, 3, 2};
    EXPECT_TRUE(perm1_check(3, q));

    // Apply routines refuse a bad permutation and leave the data alone.
    double a[] = {10, 20, 30};
    // Both streams are captured because a refusal writes to each: the check to standard output,
    // the routine that throws to standard error.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_THROW(r8vec_permute(3, p, a), std::runtime_error);
    // From p + 1 the one-entry permutation is {2}, which is invalid because a single entry has to
    // be 0.
    EXPECT_THROW(r82row_permute(1, p + 1, a), std::runtime_error);
    int ia[] = {1, 2, 3};
    EXPECT_THROW(i4vec_permute(3, p, ia), std::runtime_error);
    const std::string err2 = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, err2.find("R82ROW_PERMUTE - Fatal error!\n  PERM0_CHECK rejects permutation.\n"));
    // The order of work matters: had entries moved before the check, a failed call would leave the
    // data half permuted.
    EXPECT_EQ(10, a[0]);
    EXPECT_EQ(30, a[2]);
}

TEST(ScatterInterpPermutations, ApplyAndDraw)
{
    int p[] = {2, 0, 1};
    double a[] = {10, 20, 30};
    // p names the source of each slot: new a[0] is old a[2] = 30, then a[0] = 10 and a[1] = 20.
    r8vec_permute(3, p, a);
    EXPECT_EQ(30, a[0]);
    EXPECT_EQ(10, a[1]);
    EXPECT_EQ(20, a[2]);
    EXPECT_EQ(2, p[0]); // p comes back unchanged
    EXPECT_EQ(0, p[1]);
    EXPECT_EQ(1, p[2]);

    std::vector<double> xy = pts({0, 0, 1, 1, 2, 2, 3, 3});
    int p4[] = {3, 2, 0, 1};
    // Whole points move, so x and y stay paired: slot 0 receives point 3 and slot 2 receives point
    // 0.
    r82row_permute(4, p4, xy.data());
    EXPECT_EQ(pts({3, 3, 2, 2, 0, 0, 1, 1}), xy);

    // The seed is passed by reference and advanced, so equal starting seeds must give equal
    // permutations.
    int s1 = 99;
    int s2 = 99;
    std::unique_ptr<int[]> a1(perm0_uniform_new(20, s1));
    std::unique_ptr<int[]> a2(perm0_uniform_new(20, s2));
    EXPECT_TRUE(std::equal(a1.get(), a1.get() + 20, a2.get()));
    int s3 = 99;
    // Twenty single draws bring s3 to the same state as one permutation of 20. Code that goes on
    // drawing from the seed afterwards depends on this count.
    for (int i = 0; i < 20; ++i) {
        r8_uniform_01(s3);
    }
    EXPECT_EQ(s3, s1); // one seed step an entry
    testing::internal::CaptureStdout();
    EXPECT_TRUE(perm0_check(20, a1.get()));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    int s4 = 5;
    // An empty draw leaves the seed untouched.
    std::unique_ptr<int[]> e(perm0_uniform_new(0, s4));
    EXPECT_EQ(5, s4);
}

TEST(ScatterInterpPoints, OrderTypeAndSorts)
{
    // Points compare by x first and y on ties. The codes are 2 for strictly ascending, 1 for
    // ascending with repeats, 4 and 3 for the descending pair, 0 for all equal and -1 for no
    // order. {1,0, 0,5} is descending although its y rises, because x decides.
    struct Case { std::vector<double> p; int want; };
    const Case cases[] = {
        {{0, 0, 1, 0, 2, 0}, 2},
        {{0, 0, 0, 0, 1, 0}, 1},
        {{1, 0, 0, 5}, 4},
        {{0, 1, 0, 0, 0, 2}, -1},
        {{3, 3}, 0},
        {{1, 1, 1, 1, 1, 1}, 0},
        {{2, 0, 1, 0, 1, 0}, 3},
    };
    for (const Case& c : cases) {
        std::vector<double> p = c.p;
        EXPECT_EQ(c.want, r82row_order_type(static_cast<int>(p.size() / 2), p.data()));
    }

    std::vector<double> a = pts({1, 2, 0, 5, 1, 1});
    // The two points with x = 1 are ordered by y, so (1,1) comes before (1,2).
    r82row_sort_quick_a(3, a.data());
    EXPECT_EQ(pts({0, 5, 1, 1, 1, 2}), a);

    std::vector<double> part = pts({2, 0, 3, 0, 1, 0, 2, 0});
    int l = 0, r = 0;
    // The split is around the point (2,0). Counting from 1, l is the last smaller point and r the
    // first larger one, so the points equal to it are those strictly between: 2 and 3.
    r82row_part_quick_a(4, part.data(), l, r);
    EXPECT_EQ(1, l);
    EXPECT_EQ(4, r);
    EXPECT_EQ(pts({1, 0, 2, 0, 2, 0, 3, 0}), part);

    std::vector<double> h = pts({1, 0, 0, 1, 0, 0});
    // The result lists 0-based positions in sorted order: (0,0) is point 2, (0,1) point 1 and
    // (1,0) point 0.
    std::unique_ptr<int[]> idx(r82row_sort_heap_index_a(3, h.data()));
    EXPECT_EQ(2, idx[0]);
    EXPECT_EQ(1, idx[1]);
    EXPECT_EQ(0, idx[2]);
    // No points means a null result, so a caller has to test for it before indexing.
    EXPECT_EQ(nullptr, r82row_sort_heap_index_a(0, h.data()));
    EXPECT_EQ(nullptr, r82row_max(0, h.data()));

    // Random points with repeats: the heap index and the quick sort agree with each other.
    int seed = 17;
    // Coordinates from 0 to 20 allow 441 different points, so 500 draws must contain repeats.
    std::vector<double> rnd(2 * 500);
    for (double& v : rnd) {
        v = i4_uniform_ab(0, 20, seed);
    }
    std::unique_ptr<int[]> ri(r82row_sort_heap_index_a(500, rnd.data()));
    std::vector<double> byIndex(rnd.size());
    for (int i = 0; i < 500; ++i) {
        // The index may list equal points in another order than the sort does, but their
        // coordinates are the same, so the two arrays can still be compared entry by entry.
        byIndex[2 * i] = rnd[2 * ri[i]];
        byIndex[2 * i + 1] = rnd[2 * ri[i] + 1];
    }
    std::vector<double> q = rnd;
    r82row_sort_quick_a(500, q.data());
    EXPECT_EQ(q, byIndex);
    EXPECT_GE(r82row_order_type(500, q.data()), 1);

    std::vector<double> r3 = {1, 2, 3, 1, 2, 2, 0, 9, 9};
    // Triples compare in the same way, with z deciding when x and y tie: (1,2,2) comes before
    // (1,2,3).
    r83row_sort_quick_a(3, r3.data());
    EXPECT_EQ((std::vector<double>{0, 9, 9, 1, 2, 2, 1, 2, 3}), r3);

    // The maximum is taken for each coordinate separately, so (1,9,9) need not be one of the
    // points.
    std::unique_ptr<double[]> mx(r83row_max(3, r3.data()));
    EXPECT_EQ(1, mx[0]);
    EXPECT_EQ(9, mx[1]);
    EXPECT_EQ(9, mx[2]);
}

TEST(ScatterInterpPoints, QuickSortDepthLimit)
{
    // On strictly descending points the depth grows with the count, not with its logarithm. Even
    // halving would need about six levels for 33 points, yet these pass the limit of 30. The two
    // sizes fix the boundary: 32 sorts silently and 33 throws.
    for (int n : {32, 33}) {
        std::vector<double> a(2 * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            a[2 * i] = n - i;
            a[2 * i + 1] = 0;
        }
        testing::internal::CaptureStderr();
        if (n == 32) {
            r82row_sort_quick_a(n, a.data());
            EXPECT_EQ(2, r82row_order_type(n, a.data()));
            EXPECT_EQ("", testing::internal::GetCapturedStderr());
        } else {
            try {
                r82row_sort_quick_a(n, a.data());
                // This is reached only if no exception came. It records a failure without
                // throwing, so the capture below is still closed.
                ADD_FAILURE() << "expected the depth limit";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ("R82ROW_SORT_QUICK_A error", e.what());
            }
            EXPECT_EQ("\nR82ROW_SORT_QUICK_A - Fatal error!\n  Exceeding recursion maximum of 30\n",
                      testing::internal::GetCapturedStderr());
        }
    }
    testing::internal::CaptureStderr();
    // The count is tested before any data is read, so a null pointer does no harm here.
    EXPECT_THROW(r82row_sort_quick_a(0, nullptr), std::runtime_error);
    int l, r;
    EXPECT_THROW(r83row_part_quick_a(0, nullptr, l, r), std::runtime_error);
    EXPECT_EQ("\nR82ROW_SORT_QUICK_A - Fatal error!\n  N < 1.\n"
              "\nR83ROW_PART_QUICK_A - Fatal error!\n  N < 1.\n",
              testing::internal::GetCapturedStderr());
}

TEST(ScatterInterpPoints, PartPrints)
{
    std::vector<double> a = pts({1, 2, 3, 4, 5, 6, 7, 8});
    testing::internal::CaptureStdout();
    // A limit of 3 for four points prints the first, a row of dots and the last. With a limit of 2
    // there is no room for that, so the next call prints two points and adds a remark to the
    // second.
    r82row_print_part(4, a.data(), 3, "P");
    // The column form stores all x before all y, so point 0 is (1,5), whereas the row form reads
    // the same array as (1,2).
    r82col_print_part(4, a.data(), 2, "C");
    // A limit of 0 suppresses the title as well, so nothing of this call appears in the expected
    // text.
    r82row_print_part(4, a.data(), 0, "none");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("\nP\n\n"
              "         0:              1               2\n"
              "  ........  ..............  ..............\n"
              "         3:              7               8\n"
              "\nC\n\n"
              "         0:              1               5\n"
              "         1:              2               6  ...more entries...\n",
              out);
}

TEST(ScatterInterpVectors, Rearrangements)
{
    // Lambdas without captures convert to the plain function pointer op.
    struct Case { const char* name; void (*op)(double*); std::vector<double> want; };
    // Positive rotations move entries right, and the amount is taken modulo 5, so 7 acts as 2 and
    // -1 as 4. The cyclic permutation goes the other way: slot i receives entry i+2. The plain
    // shift fills the vacated places with 0, whereas the circular one wraps round like the
    // rotation.
    const Case cases[] = {
        {"rotate 2", [](double* v) { r8vec_rotate(5, v, 2); }, {4, 5, 1, 2, 3}},
        {"rotate -1", [](double* v) { r8vec_rotate(5, v, -1); }, {2, 3, 4, 5, 1}},
        {"rotate 7", [](double* v) { r8vec_rotate(5, v, 7); }, {4, 5, 1, 2, 3}},
        {"cyclic 2", [](double* v) { r8vec_permute_cyclic(5, 2, v); }, {3, 4, 5, 1, 2}},
        {"shift 1", [](double* v) { r8vec_shift(1, 5, v); }, {0, 1, 2, 3, 4}},
        {"shift -1", [](double* v) { r8vec_shift(-1, 5, v); }, {2, 3, 4, 5, 0}},
        {"circular 2", [](double* v) { r8vec_shift_circular(2, 5, v); }, {4, 5, 1, 2, 3}},
        {"reverse", [](double* v) { r8vec_reverse(5, v); }, {5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> v = {1, 2, 3, 4, 5};
        c.op(v.data());
        EXPECT_EQ(c.want, v) << c.name;
    }
    std::vector<double> r6 = {1, 2, 3, 4, 5, 6};
    r8vec_rotate(6, r6.data(), 2); // two cycles
    EXPECT_EQ((std::vector<double>{5, 6, 1, 2, 3, 4}), r6);

    std::vector<double> b = {0, 1, 1};
    // The last entry is the lowest binary digit: 011 is 3 and becomes 100. All ones wrap round to
    // zeros.
    r8vec_binary_next(3, b.data());
    EXPECT_EQ((std::vector<double>{1, 0, 0}), b);
    std::vector<double> b2 = {1, 1};
    r8vec_binary_next(2, b2.data());
    EXPECT_EQ((std::vector<double>{0, 0}), b2);

    double s[] = {1, -2, 1};
    // Entry i is the sign of the sum of the first i values, so there is one more entry than input.
    // The sums are 0, 1, -1 and 0.
    std::unique_ptr<double[]> sg(r8vec_sign3_running(3, s));
    EXPECT_EQ((std::vector<double>{0, 1, -1, 0}), std::vector<double>(sg.get(), sg.get() + 4));

    double x[] = {1, 2, 3};
    double fx[3];
    r8vec_step(2, 3, x, fx);
    // The step includes its own position: at x = 2 the value is already 1.
    EXPECT_EQ(1, fx[1]);
    EXPECT_EQ(0, fx[0]);

    std::vector<double> ins = {1, 2, 0};
    // Positions count from 1, and n is the number of entries before the call, so position n+1
    // appends. The array must have room for one more.
    r8vec_insert(2, ins.data(), 3, 9);
    EXPECT_EQ((std::vector<double>{1, 2, 9}), ins);
    // n is again 2, so the 9 counts as spare room and is overwritten as 1 and 2 move up.
    r8vec_insert(2, ins.data(), 1, 7);
    EXPECT_EQ((std::vector<double>{7, 1, 2}), ins);
    testing::internal::CaptureStderr();
    EXPECT_THROW(r8vec_insert(2, ins.data(), 0, 9), std::runtime_error);
    EXPECT_EQ("\nR8VEC_INSERT - Fatal error!\n  Illegal insertion position = 0\n",
              testing::internal::GetCapturedStderr());

    int n = 2;
    double* grow = r8vec_copy_new(2, x);
    // Appending replaces the array as well as the count, so both are passed by address. grow is a
    // raw pointer for that reason and is deleted by hand at the end.
    r8vec_append(&n, &grow, 4);
    EXPECT_EQ(3, n);
    EXPECT_EQ(4, grow[2]);
    delete[] grow;

    std::unique_ptr<double[]> st(r8vec_stutter_new(2, x, 3));
    EXPECT_EQ((std::vector<double>{1, 1, 1, 2, 2, 2}), std::vector<double>(st.get(), st.get() + 6));

    std::unique_ptr<double[]> sm(r8vec_softmax(3, x));
    EXPECT_NEAR(1.0, sm[0] + sm[1] + sm[2], 1e-15);
    EXPECT_LT(sm[0], sm[2]);

    double p[] = {1, 2};
    double q[] = {1, 3};
    // The first entries tie, so the second decide, 2 against 3.
    EXPECT_TRUE(r8vec_lt(2, p, q));
    EXPECT_TRUE(r8vec_gt(2, q, p));
    EXPECT_FALSE(r8vec_eq(2, p, q));
    EXPECT_EQ(-1, r8vec_compare(2, p, q));
    EXPECT_EQ(0, r8vec_compare(2, p, p));
}

TEST(ScatterInterpVectors, ReductionsAndTests)
{
    double o[] = {0, 0};
    double v34[] = {3, 4};
    EXPECT_EQ(5, r8vec_distance(2, o, v34));
    EXPECT_EQ(5, r8vec_diff_norm(2, o, v34));
    EXPECT_EQ(25, r8vec_normsq_affine(2, o, v34));
    double t[] = {1, -5, 5};
    // The index routines do not share a base: this one counts from 1, and the next finds the same
    // entry, -5, but counts from 0. Of -5 and 5, equal in size, the first wins.
    EXPECT_EQ(2, r8vec_amax_index(3, t));
    EXPECT_EQ(1, r8vec_max_abs_index(3, t));
    EXPECT_EQ(1, r8vec_amin_index(3, t));
    EXPECT_EQ(2, r8vec_max_index(3, t));
    // With no entries the 0-based search returns -1, which cannot be a valid index.
    EXPECT_EQ(-1, r8vec_max_index(0, t));
    EXPECT_EQ(5, r8vec_amax(3, t));
    EXPECT_EQ(11, r8vec_asum(3, t));
    EXPECT_EQ(-25, r8vec_product(3, t));
    double z[] = {0, 2, 0, -1};
    // This norm counts the nonzero entries, the next takes the largest magnitude, and the last is
    // the cube root of 8 + 1.
    EXPECT_EQ(2, r8vec_norm_l0(4, z));
    EXPECT_EQ(2, r8vec_norm_li(4, z));
    EXPECT_NEAR(std::cbrt(9.0), r8vec_norm_lp(4, z, 3), 1e-15);
    double neg[] = {-1, 0};
    // When no entry qualifies the result is the largest double, so it still works as the start of
    // a further minimum.
    EXPECT_EQ(1.7976931348623157e308, r8vec_min_pos(2, neg));
    EXPECT_EQ(1.7976931348623157e308, r8vec_amin(0, neg));

    // The result has length 1 and is perpendicular to (3,4): 3*0.8 - 4*0.6 = 0.
    std::unique_ptr<double[]> w(r8vec_any_normal(2, v34));
    EXPECT_DOUBLE_EQ(0.8, w[0]);
    EXPECT_DOUBLE_EQ(-0.6, w[1]);

    double e1[] = {1, 0, 0};
    double e2[] = {0, 1, 0};
    std::unique_ptr<double[]> e3(r8vec_cross_product_3d(e1, e2));
    EXPECT_EQ(1, e3[2]);
    EXPECT_EQ(1, r8vec_scalar_triple_product(e1, e2, e3.get()));
    std::unique_ptr<double[]> vt(r8vec_vector_triple_product(e1, e1, e2)); // e1 x (e1 x e2) = -e2
    EXPECT_EQ(-1, vt[1]);
    EXPECT_EQ(1, r8vec_cross_product_2d(e1, e2));

    double a[] = {3, 4};
    double pdir[] = {1, 0};
    double an[2], ap[2];
    // a is split relative to pdir: the parallel part is (3,0) and the remainder (0,4), so the two
    // add up to a again.
    r8vec_polarize(2, a, pdir, an, ap);
    EXPECT_EQ(3, ap[0]);
    EXPECT_EQ(4, an[1]);

    double hv[] = {3, 4, 0};
    std::unique_ptr<double[]> hc(r8vec_house_column(3, hv, 1));
    EXPECT_NEAR(1.0, r8vec_norm(3, hc.get()), 1e-15);
    // The norm of (3,4,0) is 5, and it is added to the first entry with the same sign to avoid
    // cancellation. That gives (8,4,0), whose length is the square root of 80.
    EXPECT_NEAR(8.0 / std::sqrt(80.0), hc[0], 1e-15);

    double one[] = {1, -1};
    testing::internal::CaptureStderr();
    // The divisor here is the signed sum, 1 - 1 = 0, so the call throws although the entries are
    // not zero.
    EXPECT_THROW(r8vec_normalize_l1(2, one), std::runtime_error);
    EXPECT_THROW(r8vec_normalize(2, o), std::runtime_error);
    EXPECT_THROW(r8vec_any_normal(1, o), std::runtime_error);
    EXPECT_EQ("\nR8VEC_NORMALIZE_L1 - Fatal error!\n  The vector entries sum to 0.\n"
              "\nR8VEC_NORMALIZE - Fatal error!\n  The vector norm is 0.\n"
              "\nR8VEC_ANY_NORMAL - Fatal error!\n  Called with DIM_NUM < 2.\n",
              testing::internal::GetCapturedStderr());

    double bin[] = {0, 1, 1};
    EXPECT_TRUE(r8vec_is_binary(3, bin));
    // Equal neighbours pass the ascending test but fail the strict and the distinct one. In the
    // same way the leading 0 is nonnegative but not positive.
    EXPECT_TRUE(r8vec_is_ascending(3, bin));
    EXPECT_FALSE(r8vec_is_ascending_strictly(3, bin));
    EXPECT_FALSE(r8vec_is_distinct(3, bin));
    EXPECT_TRUE(r8vec_is_in_01(3, bin));
    EXPECT_TRUE(r8vec_is_nonnegative(3, bin));
    EXPECT_FALSE(r8vec_is_positive(3, bin));
    EXPECT_TRUE(r8vec_is_nonzero_any(3, bin));
    EXPECT_FALSE(r8vec_is_negative_any(3, bin));
    // For an empty vector a test on all entries holds and a test for some entry fails, as usual in
    // logic.
    EXPECT_TRUE(r8vec_is_zero(0, bin));
    EXPECT_FALSE(r8vec_is_negative_any(0, bin));
    double half[] = {0.5};
    EXPECT_FALSE(r8vec_is_integer(1, half));
}

} // namespace
