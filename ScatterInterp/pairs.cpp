// Parallel arrays treated as pairs and triples: comparison, sorting, repeats and sorted
// indices with bisection search and unique insertion.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <iostream>
#include <stdexcept>
#include <utility>

using si_internal::fatalHead;

// Lexicographic order with exact comparison: y counts only when neither x is smaller. A NaN makes
// both tests of its coordinate false and so acts as a tie there.
int r8r8_compare(double x1, double y1, double x2, double y2)
{
    if (x1 < x2) return -1;
    if (x2 < x1) return 1;
    if (y1 < y2) return -1;
    if (y2 < y1) return 1;
    return 0;
}

int r8r8r8_compare(double x1, double y1, double z1, double x2, double y2, double z2)
{
    const int c = r8r8_compare(x1, y1, x2, y2);
    if (c != 0) return c;
    if (z1 < z2) return -1;
    if (z2 < z1) return 1;
    return 0;
}

// i and j are 1-based, matching the positions that HeapSortMachine hands to sortPairs.
int r8vec2_compare(int /*n*/, double a1[], double a2[], int i, int j)
{
    return r8r8_compare(a1[i - 1], a2[i - 1], a1[j - 1], a2[j - 1]);
}

namespace {

// The machine never sees the data. After each step a positive indx asks for a swap of items i and
// j, a negative one asks for their comparison, whose result goes back through isgn, and zero means
// finished.
void sortPairs(int n, double a1[], double a2[], bool ascending)
{
    // A private machine: sorts of different arrays on different threads stay apart.
    si_internal::HeapSortMachine machine;
    int indx = 0;
    int i = 0;
    int j = 0;
    int isgn = 0;
    for (;;) {
        machine.step(n, indx, i, j, isgn);
        if (0 < indx) {
            // Both arrays are swapped together, otherwise the pairs would be torn apart.
            std::swap(a1[i - 1], a1[j - 1]);
            std::swap(a2[i - 1], a2[j - 1]);
        } else if (indx < 0) {
            isgn = r8vec2_compare(n, a1, a2, i, j);
            // Flipping the sign reverses the whole pair order, ties in the first array included.
            isgn = ascending ? isgn : -isgn;
        } else {
            break;
        }
    }
}

} // namespace

void r8vec2_sort_a(int n, double a1[], double a2[])
{
    sortPairs(n, a1, a2, true);
}

void r8vec2_sort_d(int n, double a1[], double a2[])
{
    sortPairs(n, a1, a2, false);
}

// Heap sort of an index only; x and y stay as they are. Returns new 0-based indices for the caller
// to delete[], or null when n < 1: x = {3, 1, 2} gives {1, 2, 0}. Equal pairs may come out in
// either order.
int* r8vec2_sort_heap_index_a(int n, double x[], double y[])
{
    if (n < 1) {
        return nullptr;
    }
    int* indx = new int[n];
    for (int i = 0; i < n; ++i) {
        indx[i] = i;
    }
    if (n == 1) {
        return indx;
    }
    auto less = [x, y](int p, int q) { return x[p] < x[q] || (x[p] == x[q] && y[p] < y[q]); };
    // l, ir, i and j are 1-based places. While l is above 1 the loop builds the heap from the last
    // parent, n/2, down to the root; after that each pass extracts one maximum.
    int l = n / 2 + 1;
    int ir = n;
    for (;;) {
        int indxt = 0;
        if (1 < l) {
            l = l - 1;
            indxt = indx[l - 1];
        } else {
            // The root is the largest remaining pair, so it goes to the end of the heap, and the
            // index it displaces is sifted down from the top.
            indxt = indx[ir - 1];
            indx[ir - 1] = indx[0];
            ir = ir - 1;
            if (ir == 1) {
                indx[0] = indxt;
                break;
            }
        }
        int i = l;
        int j = l + l;
        while (j <= ir) {
            if (j < ir && less(indx[j - 1], indx[j])) {
                j = j + 1;
            }
            if (less(indxt, indx[j - 1])) {
                indx[i - 1] = indx[j - 1];
                i = j;
                j = j + j;
            } else {
                // Pushes j past ir to end the sift.
                j = ir + 1;
            }
        }
        indx[i - 1] = indxt;
    }
    return indx;
}

// Compacts the distinct pairs to the front of both arrays. Duplicates must be adjacent, because
// each pair is compared only with the last one kept.
void r8vec2_sorted_unique(int n, double a1[], double a2[], int& unique_num)
{
    unique_num = 0;
    if (n <= 0) {
        return;
    }
    unique_num = 1;
    for (int i = 1; i < n; ++i) {
        if (a1[i] != a1[unique_num - 1] || a2[i] != a2[unique_num - 1]) {
            a1[unique_num] = a1[i];
            a2[unique_num] = a2[i];
            ++unique_num;
        }
    }
}

// Leaves the pairs alone and records the 1-based position of the first of each run. (1,1), (1,1),
// (2,5) gives unique_num = 2 and indx = {1, 3, 0}; unused slots stay zero.
void r8vec2_sorted_unique_index(int n, double a1[], double a2[], int& unique_num, int indx[])
{
    unique_num = 0;
    if (n <= 0) {
        return;
    }
    i4vec_zeros(n, indx);
    unique_num = 1;
    indx[0] = 1;
    for (int i = 2; i <= n; ++i) {
        const int last = indx[unique_num - 1];
        if (a1[i - 1] != a1[last - 1] || a2[i - 1] != a2[last - 1]) {
            indx[unique_num] = i;
            ++unique_num;
        }
    }
}

// The result is 1-based, or -1 for empty input. The strict comparison keeps the first of several
// equal sums.
int r8vec2_sum_max_index(int n, double a[], double b[])
{
    if (n < 1) {
        return -1;
    }
    int best = 1;
    double sum = a[0] + b[0];
    for (int i = 2; i <= n; ++i) {
        if (sum < a[i - 1] + b[i - 1]) {
            sum = a[i - 1] + b[i - 1];
            best = i;
        }
    }
    return best;
}

namespace {

// Index search over sorted places; cmp(place, value) compares the entry in that place.
template <typename Compare>
void indexSearch(int n, const Compare& cmp, int& less, int& equal, int& more)
{
    // An empty list reports 0 for all three places. Otherwise equal is the matching place or 0,
    // and less and more are the places on either side, with 0 and n + 1 standing for the ends.
    if (n < 1) {
        less = equal = more = 0;
        return;
    }
    int c = cmp(1);
    if (c > 0) { // value below the first entry
        less = 0, equal = 0, more = 1;
        return;
    }
    if (c == 0) {
        less = 0, equal = 1, more = 2;
        return;
    }
    c = cmp(n);
    if (c < 0) {
        less = n, equal = 0, more = n + 1;
        return;
    }
    if (c == 0) {
        less = n - 1, equal = n, more = n + 1;
        return;
    }
    // Both ends have been checked, so n is at least 2, the entry at lo lies below the value and
    // the one at hi above. Each step keeps that true until they are adjacent. Searching 25 in 10,
    // 20, 30 moves lo to 2 and ends with less = 2, more = 3.
    int lo = 1;
    int hi = n;
    while (lo + 1 != hi) {
        const int mid = (lo + hi) / 2;
        c = cmp(mid);
        if (c == 0) {
            less = mid - 1, equal = mid, more = mid + 1;
            return;
        }
        if (c > 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    less = lo, equal = 0, more = hi;
}

// Only prints; each caller decides whether to throw or to set ierror.
void capacityError(const char* name)
{
    fatalHead(name);
    std::cerr << "  Not enough space to store new data.\n";
}

} // namespace

// indx lists 1-based positions of the points in ascending order, and less, equal and more are
// places in indx, not positions in x and y.
void r8r8vec_index_search(int n, double x[], double y[], int indx[], double xval, double yval,
                          int& less, int& equal, int& more)
{
    indexSearch(
        n,
        [&](int place) {
            const int p = indx[place - 1] - 1;
            return r8r8_compare(x[p], y[p], xval, yval);
        },
        less, equal, more);
}

void r8r8r8vec_index_search(int n, double x[], double y[], double z[], int indx[], double xval,
                            double yval, double zval, int& less, int& equal, int& more)
{
    indexSearch(
        n,
        [&](int place) {
            const int p = indx[place - 1] - 1;
            return r8r8r8_compare(x[p], y[p], z[p], xval, yval, zval);
        },
        less, equal, more);
}

// Returns in ival the 1-based position of the point, whether found or added. A full table throws
// here, and ierror is 0 on every normal return.
void r8r8vec_index_insert_unique(int maxn, int& n, double x[], double y[], int indx[],
                                 double xval, double yval, int& ival, int& ierror)
{
    ierror = 0;
    if (n < 1) {
        if (maxn < 1) {
            capacityError("R8R8VEC_INDEX_INSERT_UNIQUE");
            throw std::runtime_error("R8R8VEC_INDEX_INSERT_UNIQUE error");
        }
        n = 1;
        x[0] = xval;
        y[0] = yval;
        indx[0] = 1;
        ival = 1;
        return;
    }
    int less = 0, equal = 0, more = 0;
    r8r8vec_index_search(n, x, y, indx, xval, yval, less, equal, more);
    // A known point is answered before the capacity check, so lookups still work when the table is
    // full.
    if (equal != 0) {
        ival = indx[equal - 1];
        return;
    }
    if (maxn <= n) {
        capacityError("R8R8VEC_INDEX_INSERT_UNIQUE");
        throw std::runtime_error("R8R8VEC_INDEX_INSERT_UNIQUE error");
    }
    // Coordinates are appended and only indx is reordered, so positions returned earlier stay
    // valid.
    x[n] = xval;
    y[n] = yval;
    ival = n + 1;
    // Shifts from the top down so that no index is overwritten before it is copied. Adding x = 2
    // to {1, 3} with indx {1, 2} finds more = 2 and leaves indx = {1, 3, 2}.
    for (int i = n; more <= i; --i) {
        indx[i] = indx[i - 1];
    }
    indx[more - 1] = n + 1;
    n = n + 1;
}

// Works like the two-coordinate version, except that a full table sets ierror = 1 and returns with
// n and ival untouched, so the caller must test ierror before using ival.
void r8r8r8vec_index_insert_unique(int maxn, int& n, double x[], double y[], double z[],
                                   int indx[], double xval, double yval, double zval, int& ival,
                                   int& ierror)
{
    ierror = 0;
    if (n < 1) {
        if (maxn < 1) {
            capacityError("R8R8R8VEC_INDEX_INSERT_UNIQUE");
            ierror = 1;
            return;
        }
        n = 1;
        x[0] = xval;
        y[0] = yval;
        z[0] = zval;
        indx[0] = 1;
        ival = 1;
        return;
    }
    int less = 0, equal = 0, more = 0;
    r8r8r8vec_index_search(n, x, y, z, indx, xval, yval, zval, less, equal, more);
    if (equal != 0) {
        ival = indx[equal - 1];
        return;
    }
    if (maxn <= n) {
        capacityError("R8R8R8VEC_INDEX_INSERT_UNIQUE");
        ierror = 1;
        return;
    }
    x[n] = xval;
    y[n] = yval;
    z[n] = zval;
    ival = n + 1;
    for (int i = n; more <= i; --i) {
        indx[i] = indx[i - 1];
    }
    indx[more - 1] = n + 1;
    n = n + 1;
}
