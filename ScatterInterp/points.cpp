/*
 * Finds extremes of 2D and 3D points in flat arrays of doubles, and orders, sorts, permutes and
 * prints them. Several public functions only pass dimension 2 or 3 to a shared helper. sortQuick
 * repeatedly calls partQuick, which splits a segment around its first point, while
 * r82row_sort_heap_index_a leaves the points in place and orders indices instead. Row layout keeps
 * a point's coordinates together; the col printers read each coordinate as a separate run of n
 * values.
 */
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"
#include "ScatterInterp/Permute.h"

#include <cmath>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>

using si_internal::fatalHead;

namespace {

// Scans one coordinate at a time, so the result may mix points: (1, 5) and (4, 2) have the maximum
// (4, 5). Returns nullptr for n < 1; otherwise the caller frees the dim values with delete[].
double* extremes(int n, const double a[], int dim, bool wantMax)
{
    if (n < 1) {
        return nullptr;
    }
    double* r = new double[dim];
    for (int k = 0; k < dim; ++k) {
        r[k] = a[k];
        for (int j = 1; j < n; ++j) {
            const double v = a[static_cast<long long>(j) * dim + k];
            if (wantMax ? (r[k] < v) : (v < r[k])) {
                r[k] = v;
            }
        }
    }
    return r;
}

void swapPoints(double* a, int i, int j, int dim)
{
    // 1-based positions
    for (int k = 0; k < dim; ++k) {
        const double t = a[static_cast<long long>(i - 1) * dim + k];
        a[static_cast<long long>(i - 1) * dim + k] = a[static_cast<long long>(j - 1) * dim + k];
        a[static_cast<long long>(j - 1) * dim + k] = t;
    }
}

} // namespace

namespace si_internal {

// Partitions the points around the first one. On return positions 1..l hold smaller points,
// l+1..r-1 points equal to the key and r..n larger ones, all 1-based. Shown by first coordinate
// alone, 3, 1, 3, 5 becomes 1, 3, 3, 5 with l = 1 and r = 4. The key buffer holds three values, so
// dim must not exceed 3.
void partQuick(int n, double a[], int& l, int& r, int dim, const char* name, const char* failText)
{
    if (n < 1) {
        fatalHead(name);
        std::cerr << "  N < 1.\n";
        throw std::runtime_error(std::string(name) + failText);
    }
    if (n == 1) {
        l = 0;
        r = 2;
        return;
    }
    double key[3];
    for (int k = 0; k < dim; ++k) {
        key[k] = a[k];
    }
    int m = 1;
    l = 1;
    r = n + 1;
    // Between steps positions 1..m equal the key, m+1..l are smaller, l+1..r-1 are unread and r..n
    // are larger. A larger point trades places with the last unread one, which is then examined
    // next at the same l + 1; hence i only counts steps and is not a position.
    for (int i = 2; i <= n; ++i) {
        double* p = a + static_cast<long long>(l) * dim; // the point at position l+1
        if (r8vec_gt(dim, p, key)) {
            r = r - 1;
            swapPoints(a, r, l + 1, dim);
        } else if (r8vec_eq(dim, p, key)) {
            m = m + 1;
            swapPoints(a, m, l + 1, dim);
            l = l + 1;
        } else if (r8vec_lt(dim, p, key)) {
            l = l + 1;
        }
    }
    // Slides the smaller points over the m key copies at the front. Source and target can overlap,
    // so the copy must run upward. The key copies are then rewritten behind them from the saved
    // key.
    for (int i = 0; i < l - m; ++i) {
        for (int k = 0; k < dim; ++k) {
            a[static_cast<long long>(i) * dim + k] = a[static_cast<long long>(i + m) * dim + k];
        }
    }
    l = l - m;
    for (int i = l; i < l + m; ++i) {
        for (int k = 0; k < dim; ++k) {
            a[static_cast<long long>(i) * dim + k] = key[k];
        }
    }
}

// Quicksort without recursion, in place: it finishes the smaller side first and keeps the start of
// each postponed larger side in rsave. base is the segment's 1-based start in the whole array,
// while l and r from partQuick count within the segment.
void sortQuick(int n, double a[], int dim, const char* name, const char* partName,
               const char* failText)
{
    const int levelMax = 30;
    if (n < 1) {
        fatalHead(name);
        std::cerr << "  N < 1.\n";
        throw std::runtime_error(std::string(name) + failText);
    }
    if (n == 1) {
        return;
    }
    int rsave[levelMax + 1];
    int level = 1;
    // Sentinel one past the end, so the outermost postponed side gets its length from the same
    // subtraction as the others.
    rsave[0] = n + 1;
    int base = 1;
    int segment = n;
    while (0 < segment) {
        int l = 0;
        int r = 0;
        partQuick(segment, a + static_cast<long long>(base - 1) * dim, l, r, dim, partName, failText);
        if (1 < l) {
            // rsave has room for 30 entries above the sentinel; a deeper split throws and leaves
            // the array partly ordered.
            if (levelMax < level) {
                fatalHead(name);
                std::cerr << "  Exceeding recursion maximum of " << levelMax << "\n";
                throw std::runtime_error(std::string(name) + " error");
            }
            level = level + 1;
            segment = l;
            rsave[level - 1] = r + base - 1;
        } else if (r < segment) {
            // At most one smaller point exists and it is in place, so work moves straight to the
            // larger side. A larger side of one point, r == segment, needs no pass.
            segment = segment + 1 - r;
            base = base + r - 1;
        } else {
            // Resumes the latest postponed side, which ends where the one saved before it starts.
            // An empty side, left when no point exceeded the key, is skipped.
            for (;;) {
                if (1 < level) {
                    base = rsave[level - 1];
                    segment = rsave[level - 2] - rsave[level - 1];
                    level = level - 1;
                    if (0 < segment) {
                        break;
                    }
                } else {
                    segment = 0;
                    break;
                }
            }
        }
    }
}

} // namespace si_internal

namespace {

// Part print of points whose coordinate k of entry i sits at a[offset(i, k)].
template <typename Offset>
void printPart(int n, const double a[], int max_print, const std::string& title, int dim,
               Offset offset)
{
    if (max_print < 1 || n < 1) {
        return;
    }
    auto line = [&](int i, const char* sep, const char* end) {
        std::cout << "  " << std::setw(8) << i << sep;
        for (int k = 0; k < dim; ++k) {
            if (k > 0) {
                std::cout << "  ";
            }
            std::cout << std::setw(14) << a[offset(i, k)];
        }
        std::cout << end;
    };
    std::cout << "\n" << title << "\n\n";
    // With n = 10 and max_print = 4 this prints rows 0 and 1, a row of dots and row 9. Below 3
    // there is no room for dots, so the last printed row carries the remark instead.
    if (n <= max_print) {
        for (int i = 0; i < n; ++i) {
            line(i, "  ", "\n");
        }
    } else if (3 <= max_print) {
        for (int i = 0; i < max_print - 2; ++i) {
            line(i, ": ", "\n");
        }
        std::cout << "  ........";
        for (int k = 0; k < dim; ++k) {
            std::cout << "  ..............";
        }
        std::cout << "\n";
        line(n - 1, ": ", "\n");
    } else {
        for (int i = 0; i < max_print - 1; ++i) {
            line(i, ": ", "\n");
        }
        line(max_print - 1, ": ", "  ...more entries...\n");
    }
}

} // namespace

double r82_dist_l2(double p1[], double p2[])
{
    return std::sqrt((p1[0] - p2[0]) * (p1[0] - p2[0]) + (p1[1] - p2[1]) * (p1[1] - p2[1]));
}

double r83_norm(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

void r82_uniform_ab(double b, double c, int& seed, double r[])
{
    for (int i = 0; i < 2; ++i) {
        r[i] = r8_uniform_ab(b, c, seed);
    }
}

void r82_print(double a[], std::string title)
{
    std::cout << "  " << title << " : " << ": ( " << std::setw(12) << a[0] << ", "
              << std::setw(12) << a[1] << " )\n";
}

double* r82row_max(int n, double a[])
{
    return extremes(n, a, 2, true);
}

double* r82row_min(int n, double a[])
{
    return extremes(n, a, 2, false);
}

double* r83row_max(int n, double a[])
{
    return extremes(n, a, 3, true);
}

double* r83row_min(int n, double a[])
{
    return extremes(n, a, 3, false);
}

// Returns 0 if all points are equal, 1 or 2 for ascending, 3 or 4 for descending and -1 for no
// order; 2 and 4 mean strictly so.
int r82row_order_type(int n, double a[])
{
    if (n < 2) {
        return 0;
    }
    int i = 0;
    int order = 0;
    // Looks for the first point that differs from point 0. Once i is past 1, equal points were
    // skipped and the order cannot be strict: (1, 1), (1, 1), (2, 0) starts as 1.
    for (;;) {
        ++i;
        if (n <= i) {
            return 0;
        }
        double* p = a + 2 * static_cast<long long>(i);
        if (r8vec_lt(2, a, p)) {
            order = (i == 1) ? 2 : 1;
            break;
        }
        if (r8vec_gt(2, a, p)) {
            order = (i == 1) ? 4 : 3;
            break;
        }
    }
    for (;;) {
        ++i;
        if (n <= i) {
            break;
        }
        double* p = a + 2 * static_cast<long long>(i);
        double* q = a + 2 * static_cast<long long>(i - 1);
        if (order == 1) {
            if (r8vec_lt(2, p, q)) {
                return -1;
            }
        } else if (order == 2) {
            if (r8vec_lt(2, p, q)) {
                return -1;
            } else if (r8vec_eq(2, p, q)) {
                order = 1;
            }
        } else if (order == 3) {
            if (r8vec_gt(2, p, q)) {
                return -1;
            }
        } else if (order == 4) {
            if (r8vec_gt(2, p, q)) {
                return -1;
            } else if (r8vec_eq(2, p, q)) {
                order = 3;
            }
        }
    }
    return order;
}

void r82row_part_quick_a(int n, double a[], int& l, int& r)
{
    si_internal::partQuick(n, a, l, r, 2, "R82ROW_PART_QUICK_A", " invalid parameters");
}

void r83row_part_quick_a(int n, double a[], int& l, int& r)
{
    si_internal::partQuick(n, a, l, r, 3, "R83ROW_PART_QUICK_A", " invalid parameters");
}

void r82row_sort_quick_a(int n, double a[])
{
    si_internal::sortQuick(n, a, 2, "R82ROW_SORT_QUICK_A", "R82ROW_PART_QUICK_A",
                           " invalid parameters");
}

void r83row_sort_quick_a(int n, double a[])
{
    si_internal::sortQuick(n, a, 3, "R83ROW_SORT_QUICK_A", "R83ROW_PART_QUICK_A",
                           " invalid parameters");
}

// Heap sort on indices: a stays unchanged, and point indx[i] is the i-th in ascending order. The
// caller frees the array with delete[]. Equal points may come out in any order.
int* r82row_sort_heap_index_a(int n, double a[])
{
    if (n < 1) {
        return nullptr;
    }
    int* indx = new int[n];
    for (int i = 0; i < n; ++i) {
        indx[i] = i;
    }
    // The loop below ends only when ir drops to exactly 1, so a single point must leave here.
    if (n == 1) {
        return indx;
    }
    // Lexicographic "<" on points named by index; the key's coordinates stay in registers.
    auto less = [a](int i, int j) {
        const double* p = a + 2 * static_cast<long long>(i);
        const double* q = a + 2 * static_cast<long long>(j);
        return p[0] < q[0] || (!(q[0] < p[0]) && p[1] < q[1]);
    };
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        int indxt;
        // While l exceeds 1 this builds the heap, from the last parent n / 2 to the root. After
        // that each pass moves the index of the largest point to slot ir, shrinks the heap and
        // sifts the displaced index down.
        if (1 < l) {
            l = l - 1;
            indxt = indx[l - 1];
        } else {
            indxt = indx[ir - 1];
            indx[ir - 1] = indx[0];
            ir = ir - 1;
            if (ir == 1) {
                indx[0] = indxt;
                break;
            }
        }
        const double kx = a[2 * static_cast<long long>(indxt)];
        const double ky = a[2 * static_cast<long long>(indxt) + 1];
        int i = l;
        int j = l + l;
        // Heap nodes are 1-based with children at 2i and 2i + 1, hence the -1 on array accesses.
        while (j <= ir) {
            if (j < ir && less(indx[j - 1], indx[j])) {
                j = j + 1;
            }
            const double* q = a + 2 * static_cast<long long>(indx[j - 1]);
            if (kx < q[0] || (!(q[0] < kx) && ky < q[1])) {
                indx[i - 1] = indx[j - 1];
                i = j;
                j = j + j;
            } else {
                break;
            }
        }
        indx[i - 1] = indxt;
    }
    return indx;
}

void r82row_permute(int n, int p[], double a[])
{
    if (!perm0_check(n, p)) {
        fatalHead("R82ROW_PERMUTE");
        std::cerr << "  PERM0_CHECK rejects permutation.\n";
        throw std::runtime_error("PERM0_CHECK invalid parameters");
    }
    si_internal::applyPermutation(n, p, a, 2);
}

void r82row_print(int n, double a[], std::string title)
{
    std::cout << "\n" << title << "\n\n";
    for (int j = 0; j < n; ++j) {
        std::cout << "  " << std::setw(8) << j << ": " << std::setw(14) << a[2 * j] << "  "
                  << std::setw(14) << a[2 * j + 1] << "\n";
    }
}

void r82row_print_part(int n, double a[], int max_print, std::string title)
{
    printPart(n, a, max_print, title, 2,
              [](int i, int k) { return 2 * static_cast<long long>(i) + k; });
}

// Column layout holds all first coordinates, then all second ones. For n = 4 the second coordinate
// of point 1 is a[5], where the row layout has it at a[3].
void r82col_print_part(int n, double a[], int max_print, std::string title)
{
    printPart(n, a, max_print, title, 2,
              [n](int i, int k) { return i + static_cast<long long>(k) * n; });
}

void r83row_print_part(int n, double a[], int max_print, std::string title)
{
    printPart(n, a, max_print, title, 3,
              [](int i, int k) { return 3 * static_cast<long long>(i) + k; });
}

void r83col_print_part(int n, double a[], int max_print, std::string title)
{
    printPart(n, a, max_print, title, 3,
              [n](int i, int k) { return i + static_cast<long long>(k) * n; });
}
