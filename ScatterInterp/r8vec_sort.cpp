// Real vectors: sorting in place and by index, heaps, indexed heaps and order types.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <iostream>
#include <stdexcept>
#include <utility>

using si_internal::fatalHead;

namespace {

// Sorts double arrays in place or through an index, and keeps heaps whose root is entry 0 and
// whose children of k are 2k + 1 and 2k + 2. heapBuild sifts each parent down, from the last one
// to the root; the in-place heap sorts call it on ever shorter prefixes and move the root behind
// the prefix. Index sorts share indexHeapSort, which leaves the values alone and yields 0-based
// positions. The indexed heap routines work on one set of n, a and indx, and insertion and
// extraction keep n in step with the heap.
void heapBuild(int n, double a[], bool descending)
{
    // Entries from n / 2 on have no children, so the work starts at the last parent: with n = 5
    // that is entry 1, whose children are 3 and 4.
    for (int k = n / 2 - 1; 0 <= k; --k) {
        const double key = a[k];
        int parent = k;
        for (;;) {
            int child = 2 * parent + 1;
            if (n <= child) {
                break;
            }
            if (child + 1 < n) {
                // The stronger child has to move up, or the new parent would break the heap order
                // against its sibling.
                if (descending ? (a[child] < a[child + 1]) : (a[child + 1] < a[child])) {
                    child = child + 1;
                }
            }
            if (descending ? (key < a[child]) : (a[child] < key)) {
                a[parent] = a[child];
                parent = child;
            } else {
                break;
            }
        }
        a[parent] = key;
    }
}

// Index heap sort of count items whose values are value(k), k = 0..count-1, into indx.
template <typename Value>
void indexHeapSort(int count, int indx[], bool descending, const Value& value)
{
    for (int i = 0; i < count; ++i) {
        indx[i] = i;
    }
    // With a single item ir would fall from 1 to 0, miss the stop at ir == 1 and run off the
    // array.
    if (count == 1) {
        return;
    }
    auto before = [&](double x, double y) { return descending ? (y < x) : (x < y); };
    // l and ir are 1-based. While l > 1 the loop builds the heap; after that each round moves the
    // root to place ir and sifts the displaced item in from the top.
    int l = count / 2 + 1;
    int ir = count;
    for (;;) {
        int indxt = 0;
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
        const double aval = value(indxt);
        int i = l;
        int j = l + l;
        while (j <= ir) {
            // Picks the child that comes later in the wanted order, because the root is placed at
            // the end of the shrinking range.
            if (j < ir && before(value(indx[j - 1]), value(indx[j]))) {
                j = j + 1;
            }
            if (before(aval, value(indx[j - 1]))) {
                indx[i - 1] = indx[j - 1];
                i = j;
                j = j + j;
            } else {
                j = ir + 1;
            }
        }
        indx[i - 1] = indxt;
    }
}

} // namespace

// Exchanges a[i] with any smaller later entry rather than swapping neighbours. After pass i, a[i]
// holds the smallest of the entries from i on.
void r8vec_sort_bubble_a(int n, double a[])
{
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (a[j] < a[i]) {
                std::swap(a[i], a[j]);
            }
        }
    }
}

void r8vec_sort_bubble_d(int n, double a[])
{
    for (int i = 0; i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (a[i] < a[j]) {
                std::swap(a[i], a[j]);
            }
        }
    }
}

void r8vec_sort_insert_a(int n, double a[])
{
    for (int i = 1; i < n; ++i) {
        const double x = a[i];
        int j = i - 1;
        // The bound is tested first so that a[-1] is not read. The strict comparison keeps equal
        // values in their original order.
        while (0 <= j && x < a[j]) {
            a[j + 1] = a[j];
            --j;
        }
        a[j + 1] = x;
    }
}

// Returns 0-based positions in ascending order of value, with ties in original order: 30 10 20
// gives 1 2 0. The caller frees the array with delete[]; n <= 0 gives null.
int* r8vec_sort_insert_index_a(int n, double a[])
{
    if (n <= 0) {
        return nullptr;
    }
    int* indx = new int[n];
    for (int i = 0; i < n; ++i) {
        indx[i] = i;
    }
    for (int i = 1; i < n; ++i) {
        const double x = a[i];
        int j = i - 1;
        while (0 <= j && x < a[indx[j]]) {
            indx[j + 1] = indx[j];
            --j;
        }
        indx[j + 1] = i;
    }
    return indx;
}

void r8vec_sort_shell_a(int n, double a[])
{
    if (n <= 1) {
        return;
    }
    // Largest k with 3^k < 2n + 1; increments (3^k - 1) / 2 down to 1.
    long long power = 1;
    int maxpow = 0;
    // For n = 10 the bound is 21, so power stops at 9 and the increments are 4 and 1. The long
    // long arithmetic keeps 2n + 1 from overflowing for large n.
    while (power * 3 < 2LL * n + 1) {
        power = power * 3;
        ++maxpow;
    }
    for (int ipow = maxpow; 1 <= ipow; --ipow) {
        const int inc = static_cast<int>((power - 1) / 2);
        power = power / 3;
        for (int k = 0; k < inc; ++k) {
            for (int i = k + inc; i < n; i += inc) {
                const double v = a[i];
                int j = i - inc;
                while (k <= j && v < a[j]) {
                    a[j + inc] = a[j];
                    j -= inc;
                }
                a[j + inc] = v;
            }
        }
    }
}

void r8vec_heap_a(int n, double a[])
{
    heapBuild(n, a, false);
}

void r8vec_heap_d(int n, double a[])
{
    heapBuild(n, a, true);
}

void r8vec_sort_heap_a(int n, double a[])
{
    if (n <= 1) {
        return;
    }
    // A max-heap puts the largest entry of the first k at a[0], and the swap moves it to its final
    // place. The heap is rebuilt over the whole prefix each time, so the total work grows with the
    // square of n.
    for (int k = n; 2 <= k; --k) {
        r8vec_heap_d(k, a);
        std::swap(a[0], a[k - 1]);
    }
}

void r8vec_sort_heap_d(int n, double a[])
{
    if (n <= 1) {
        return;
    }
    // The same scheme with a min-heap sends the smallest entries to the back, which gives
    // descending order.
    for (int k = n; 2 <= k; --k) {
        r8vec_heap_a(k, a);
        std::swap(a[0], a[k - 1]);
    }
}

// The positions written are 0-based, while r8vec_index_search and its relatives expect 1-based
// ones; add 1 before passing them there.
void r8vec_sort_heap_index_a(int n, double a[], int indx[])
{
    if (n < 1) {
        return;
    }
    indexHeapSort(n, indx, false, [a](int k) { return a[k]; });
}

int* r8vec_sort_heap_index_a_new(int n, double a[])
{
    if (n < 1) {
        return nullptr;
    }
    int* indx = new int[n];
    r8vec_sort_heap_index_a(n, a, indx);
    return indx;
}

void r8vec_sort_heap_index_d(int n, double a[], int indx[])
{
    if (n < 1) {
        return;
    }
    indexHeapSort(n, indx, true, [a](int k) { return a[k]; });
}

int* r8vec_sort_heap_index_d_new(int n, double a[])
{
    if (n < 1) {
        return nullptr;
    }
    int* indx = new int[n];
    r8vec_sort_heap_index_d(n, a, indx);
    return indx;
}

// mask holds 1-based positions in a, but the result holds 0-based places in mask, so the k-th
// smallest is a[mask[indx[k]] - 1]. For a = 9 4 7 and mask = 1 3 the result is 1 0. The caller
// frees it.
int* r8vec_sort_heap_mask_a(int n, double a[], int mask_num, int mask[])
{
    if (n < 1 || mask_num < 1) {
        return nullptr;
    }
    int* indx = new int[mask_num];
    indexHeapSort(mask_num, indx, false, [a, mask](int k) { return a[mask[k] - 1]; });
    return indx;
}

void r8vec_sort_quick_a(int n, double a[])
{
    si_internal::sortQuick(n, a, 1, "R8VEC_SORT_QUICK_A", "R8VEC_PART_QUICK_A", " error");
}

void r8vec_part_quick_a(int n, double a[], int& l, int& r)
{
    si_internal::partQuick(n, a, l, r, 1, "R8VEC_PART_QUICK_A", " error");
}

// Returns 0 for a constant vector or fewer than two entries, 1 for ascending with ties, 2 for
// strictly ascending, 3 and 4 for the descending counterparts, and -1 for no order.
int r8vec_order_type(int n, double a[])
{
    if (n < 2) {
        return 0;
    }
    int i = 0;
    int order = 0;
    for (;;) {
        ++i;
        if (n <= i) {
            return 0;
        }
        if (a[0] < a[i]) {
            // A difference that first shows up after entry 1 means the vector opened with a tie,
            // so it cannot be strict: 1 1 2 is type 1.
            order = (i == 1) ? 2 : 1;
            break;
        }
        if (a[i] < a[0]) {
            order = (i == 1) ? 4 : 3;
            break;
        }
    }
    for (;;) {
        ++i;
        if (n <= i) {
            break;
        }
        const double p = a[i];
        const double q = a[i - 1];
        if (order == 1) {
            if (p < q) {
                return -1;
            }
        } else if (order == 2) {
            if (p < q) {
                return -1;
            } else if (p == q) {
                // A later tie lowers strict to non-strict for good: 1 2 2 starts as type 2 and
                // ends as type 1.
                order = 1;
            }
        } else if (order == 3) {
            if (q < p) {
                return -1;
            }
        } else if (order == 4) {
            if (q < p) {
                return -1;
            } else if (p == q) {
                order = 3;
            }
        }
    }
    return order;
}

// Builds a max-heap by moving entries of indx only. indx holds 0-based positions in a, and
// a[indx[0]] becomes the largest of the listed values.
void r8vec_indexed_heap_d(int n, double a[], int indx[])
{
    for (int k = n / 2 - 1; 0 <= k; --k) {
        const int key = indx[k];
        const double keyValue = a[key];
        int parent = k;
        for (;;) {
            int child = 2 * parent + 1;
            if (n <= child) {
                break;
            }
            if (child + 1 < n && a[indx[child]] < a[indx[child + 1]]) {
                child = child + 1;
            }
            if (keyValue < a[indx[child]]) {
                indx[parent] = indx[child];
                parent = child;
            } else {
                break;
            }
        }
        indx[parent] = key;
    }
}

// indx must already be a heap with room for one more entry, and a[indx_insert] must hold its value
// before the call. The gap rises from the new leaf, pulling smaller parents down, until a parent
// is at least as large.
void r8vec_indexed_heap_d_insert(int& n, double a[], int indx[], int indx_insert)
{
    int i = n;
    while (0 < i) {
        const int parent = (i - 1) / 2;
        if (a[indx_insert] <= a[indx[parent]]) {
            break;
        }
        indx[i] = indx[parent];
        i = parent;
    }
    indx[i] = indx_insert;
    n = n + 1;
}

// Returns the position in a of the largest value, not the value itself. The last leaf replaces the
// root and the heap is rebuilt over the remaining n - 1 entries; an empty heap throws.
int r8vec_indexed_heap_d_extract(int& n, double a[], int indx[])
{
    if (n <= 0) {
        fatalHead("R8VEC_INDEXED_HEAP_D_EXTRACT");
        std::cerr << "  The heap is empty.\n";
        throw std::runtime_error("R8VEC_INDEXED_HEAP_D_EXTRACT error");
    }
    const int top = indx[0];
    if (n == 1) {
        n = 0;
        return top;
    }
    indx[0] = indx[n - 1];
    n = n - 1;
    r8vec_indexed_heap_d(n, a, indx);
    return top;
}

// The heap must hold at least one entry, because indx[0] is read without looking at n.
int r8vec_indexed_heap_d_max(int /*n*/, double /*a*/[], int indx[])
{
    return indx[0];
}
