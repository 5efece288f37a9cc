// Real vectors: brackets and searches in ascending vectors, values equal within a tolerance,
// merging, and sorted indices over unsorted arrays.
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

using si_internal::fatalHead;

// Finds where values fall in ascending arrays, groups values that agree within a tolerance, merges
// sorted arrays, and maintains unsorted arrays through a sorted index. The bracket routines build
// on one another: a guess is tried first, then a scan or a bisection takes over. In the
// r8vec_index_* routines x keeps its storage order while indx lists 1-based positions in ascending
// order of value; r8vec_index_search supplies the places that insertion and deletion work from.
// Index bases differ between routines, so check whether a result counts from 0 or 1 before passing
// it on.
void r8vec_bracket(int n, double x[], double xval, int& left, int& right)
{
    for (int i = 2; i <= n - 1; ++i) {
        if (xval < x[i - 1]) {
            left = i - 1;
            right = i;
            return;
        }
    }
    left = n - 1;
    right = n;
}

// Tries the neighbourhood of the 1-based guess start before scanning. An exact hit on x(s - 1)
// through x(s + 2) gives left == right; a hit farther away comes back from r8vec_bracket as an
// ordinary interval.
void r8vec_bracket2(int n, double x[], double xval, int start, int& left, int& right)
{
    if (n < 1) {
        fatalHead("R8VEC_BRACKET2");
        std::cerr << "  N < 1.\n";
        throw std::runtime_error("R8VEC_BRACKET2 error");
    }
    if (start < 1 || n < start) {
        // An unusable guess is replaced by the middle entry, for example 3 when n = 5.
        start = (n + 1) / 2;
    }
    const int s = start;
    auto at = [x](int k) { return x[k - 1]; }; // 1-based
    if (xval == at(s)) {
        left = s;
        right = s;
        return;
    }
    if (at(s) < xval) {
        if (s == n) {
            left = s;
            right = -1;
        } else if (xval == at(s + 1)) {
            left = s + 1;
            right = s + 1;
        } else if (xval < at(s + 1)) {
            left = s;
            right = s + 1;
        } else if (s + 1 == n) {
            left = s + 1;
            right = -1;
        } else if (xval == at(s + 2)) {
            left = s + 2;
            right = s + 2;
        } else if (xval < at(s + 2)) {
            left = s + 1;
            right = s + 2;
        } else {
            // The tail from x(s + 2) on is searched as an array of its own, so its 1-based answers
            // are shifted by s + 1. With n = 6 and s = 1 the call sees x(3) to x(6), and a local
            // pair 2, 3 becomes 4, 5.
            r8vec_bracket(n - s - 1, x + s + 1, xval, left, right);
            left = left + s + 1;
            right = right + s + 1;
        }
        return;
    }
    if (s == 1) {
        left = -1;
        right = 1;
    } else if (xval == at(s - 1)) {
        left = s - 1;
        right = s - 1;
    } else if (at(s - 1) < xval) {
        left = s - 1;
        right = s;
    } else {
        // Below x(s - 1): the first s - 1 entries, but never fewer than two, so that a value
        // below x(1) gets the first interval as from any other start.
        r8vec_bracket(s - 1 < 2 ? 2 : s - 1, x, xval, left, right);
    }
}

namespace {

// Largest lo in [lo, hi] with t[lo] <= tval, given t[lo] <= tval.
int bisectLeft(const double t[], double tval, int lo, int hi)
{
    while (lo < hi) {
        // The midpoint is rounded up because lo = mid has to make progress. With lo = 3 and hi =
        // 4, rounding down would give mid = 3 and the loop would not end.
        const int mid = (lo + hi + 1) / 2;
        if (t[mid] <= tval) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

} // namespace

// left is both the starting guess and the 0-based answer, so it must be set before the call; a
// guess outside 0..n-2 is replaced by the middle. Values below t[0] end in interval 0 and values
// above t[n - 1] in interval n - 2. A value equal to t[left + 1] keeps the guess it came with, so
// the answer at a knot can depend on the guess.
void r8vec_bracket3(int n, double t[], double tval, int& left)
{
    if (n < 2) {
        fatalHead("R8VEC_BRACKET3");
        std::cerr << "  N must be at least 2.\n";
        throw std::runtime_error("R8VEC_BRACKET3 error");
    }
    if (left < 0 || n - 2 < left) {
        left = (n - 1) / 2;
    }
    if (tval < t[left]) {
        if (left == 0) {
            return;
        } else if (left == 1) {
            left = 0;
        } else if (t[left - 1] <= tval) {
            left = left - 1;
        } else if (tval <= t[1]) {
            left = 0;
        } else {
            // The earlier tests leave t[1] < tval < t[left - 1], which gives bisectLeft its
            // precondition and a range that is not empty.
            left = bisectLeft(t, tval, 1, left - 2);
        }
    } else if (t[left + 1] < tval) {
        if (left == n - 2) {
            return;
        } else if (left == n - 3 || tval <= t[left + 2]) {
            left = left + 1;
        } else if (t[n - 2] <= tval) {
            left = n - 2;
        } else {
            // Here t[left + 2] < tval < t[n - 2], so the answer lies between left + 2 and n - 3.
            left = bisectLeft(t, tval, left + 2, n - 3);
        }
    }
}

void r8vec_bracket4(int nt, double t[], int ns, double s[], int left[])
{
    if (nt < 2) {
        fatalHead("R8VEC_BRACKET4");
        std::cerr << "  NT must be at least 2.\n";
        throw std::runtime_error("R8VEC_BRACKET4 error");
    }
    for (int i = 0; i < ns; ++i) {
        // r8vec_bracket3 reads left[i] as its guess, so it is set first. Each value starts from
        // the middle interval and does not profit from the one before it.
        left[i] = (nt - 1) / 2;
        r8vec_bracket3(nt, t, s[i], left[i]);
    }
}

// Returns the 0-based l with xd[l] <= xi < xd[l + 1], or -1 when xi lies outside the data or nd <
// 1. The top value xd[nd - 1] belongs to the last interval, nd - 2; with nd = 1 an exact match
// gives 0.
int r8vec_bracket5(int nd, double xd[], double xi)
{
    if (nd < 1 || xi < xd[0] || xd[nd - 1] < xi) {
        return -1;
    }
    int l = 0;
    int h = nd - 1;
    while (l + 1 < h) {
        const int m = (l + h) / 2;
        if (xi < xd[m]) {
            h = m;
        } else {
            l = m;
        }
    }
    return l;
}

// The caller owns the returned array and frees it with delete[]. When ni <= 0 it has no entries
// but is not null. Values outside xd are marked -1.
int* r8vec_bracket6(int nd, double xd[], int ni, double xi[])
{
    int* b = new int[ni < 0 ? 0 : ni];
    for (int i = 0; i < ni; ++i) {
        b[i] = r8vec_bracket5(nd, xd, xi[i]);
    }
    return b;
}

// Returns a 1-based position, or -1 if aval is absent. With duplicates it is whichever match the
// halving meets first: 1 2 2 2 3 searched for 2 gives 3.
int r8vec_search_binary_a(int n, double a[], double aval)
{
    int lo = 1;
    int hi = n;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (a[mid - 1] == aval) {
            return mid;
        } else if (a[mid - 1] < aval) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

// Returns a 1-based position, or -1 for an empty vector. Values beyond either end get that end
// without any bisection.
int r8vec_sorted_nearest(int n, double a[], double value)
{
    if (n < 1) {
        return -1;
    }
    if (n == 1) {
        return 1;
    }
    // When the first entry is not below the last, only the two ends are compared. The constant
    // vector 5 5 5 gives 3 for value 4, and 1 for value 5 or 6.
    if (!(a[0] < a[n - 1])) {
        if (value < a[n - 1]
            || (value <= a[0] && std::fabs(value - a[n - 1]) < std::fabs(value - a[0]))) {
            return n;
        }
        return 1;
    }
    if (value < a[0]) {
        return 1;
    }
    if (a[n - 1] < value) {
        return n;
    }
    int lo = 1;
    int hi = n;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (value == a[mid - 1]) {
            return mid;
        } else if (value < a[mid - 1]) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    // The strict comparison sends a tie to the upper neighbour: 2.5 between 2 and 3 selects 3.
    if (std::fabs(value - a[lo - 1]) < std::fabs(value - a[hi - 1])) {
        return lo;
    }
    return hi;
}

// Results are 0-based and inclusive, and i_hi < i_lo means that no entry lies in the range.
void r8vec_sorted_range(int n, double r[], double r_lo, double r_hi, int& i_lo, int& i_hi)
{
    // These presets make i_hi - i_lo + 1 equal 0 for callers that count entries without testing
    // for an empty range.
    i_lo = -1;
    i_hi = -2;
    if (n < 1 || r[n - 1] < r_lo || r_hi < r[0]) {
        return;
    }
    if (n == 1) {
        if (r_lo <= r[0] && r[0] <= r_hi) {
            i_lo = 0;
            i_hi = 0;
        }
        return;
    }
    // First entry >= r_lo and last entry <= r_hi.
    i_lo = static_cast<int>(std::lower_bound(r, r + n, r_lo) - r);
    // When the range falls into a gap, both searches stop at the same entry and i_hi ends one
    // below i_lo. For 1 4 9 and the range 5 to 6 the result is i_lo = 2, i_hi = 1.
    i_hi = static_cast<int>(std::upper_bound(r, r + n, r_hi) - r) - 1;
    if (n - 1 < i_lo) {
        i_lo = n - 1;
        i_hi = i_lo - 1;
    }
    if (i_hi < 0) {
        i_hi = 0;
        i_lo = i_hi + 1;
    }
}

// i_lt is the 1-based position of the last entry below split and i_gt that of the first entry
// above it. For 1 3 3 7 and split 3 they are 1 and 4. If no entry qualifies, i_lt is 0 or i_gt is
// n + 1; an empty vector gives -1 for both.
void r8vec_sorted_split(int n, double a[], double split, int& i_lt, int& i_gt)
{
    if (n <= 0) {
        i_lt = -1;
        i_gt = -1;
        return;
    }
    i_lt = static_cast<int>(std::lower_bound(a, a + n, split) - a);
    i_gt = static_cast<int>(std::upper_bound(a, a + n, split) - a) + 1;
}

// Partitions a in place and returns how many entries are <= split, which is also the 0-based start
// of the larger ones. The order within each part is not kept: 5 1 4 2 with split 3 becomes 2 1 4 5
// and returns 2.
int r8vec_split(int n, double a[], double split)
{
    int lo = 0;
    int hi = n - 1;
    while (lo <= hi) {
        if (split < a[lo]) {
            std::swap(a[lo], a[hi]);
            // lo stays where it is, because the entry just swapped in from the end has not been
            // examined yet.
            --hi;
        } else {
            ++lo;
        }
    }
    return lo < 0 ? 0 : lo;
}

// first[i] is the lowest j whose value lies within tol of a[i], or i itself. Closeness does not
// carry over: for 0, 0.8, 1.6 and tol 1 the result is 0 0 1, so first[i] need not be a group's
// opening entry.
int* r8vec_first_index(int n, double a[], double tol)
{
    int* first = new int[n < 0 ? 0 : n];
    for (int i = 0; i < n; ++i) {
        first[i] = i;
        for (int j = 0; j < i; ++j) {
            if (std::fabs(a[i] - a[j]) <= tol) {
                first[i] = j;
                break;
            }
        }
    }
    return first;
}

// Counts the entries that have no earlier entry within tol, whether or not that earlier entry was
// itself counted.
int r8vec_unique_count(int n, double a[], double tol)
{
    int count = 0;
    for (int i = 0; i < n; ++i) {
        bool repeat = false;
        for (int j = 0; j < i; ++j) {
            if (std::fabs(a[i] - a[j]) <= tol) {
                repeat = true;
                break;
            }
        }
        if (!repeat) {
            ++count;
        }
    }
    return count;
}

// Numbers the groups from 0 in order of first appearance. Membership is measured from the entry
// that opened the group, so 0, 0.8, 1.6 with tol 1 give groups 0 0 1.
int* r8vec_unique_index(int n, double a[], double tol)
{
    int* group = new int[n < 0 ? 0 : n];
    for (int i = 0; i < n; ++i) {
        group[i] = -1;
    }
    int groups = 0;
    for (int i = 0; i < n; ++i) {
        if (group[i] == -1) {
            group[i] = groups;
            for (int j = i + 1; j < n; ++j) {
                if (group[j] == -1 && std::fabs(a[i] - a[j]) <= tol) {
                    group[j] = groups;
                }
            }
            ++groups;
        }
    }
    return group;
}

double* r8vec_sorted_unique(int n, double a[], double tol, int& unique_num)
{
    unique_num = 0;
    if (n <= 0) {
        return nullptr;
    }
    std::vector<double> kept;
    kept.push_back(a[0]);
    for (int i = 1; i < n; ++i) {
        // Comparing with the last kept value rather than the previous entry stops a slow drift
        // from merging into one value: 0, 0.8, 1.6 with tol 1 keeps 0 and 1.6.
        if (tol < std::fabs(a[i] - kept.back())) {
            kept.push_back(a[i]);
        }
    }
    unique_num = static_cast<int>(kept.size());
    double* u = new double[kept.size()];
    std::copy(kept.begin(), kept.end(), u);
    return u;
}

// Compares direct neighbours, so a chain of small steps counts as one value: 0, 0.8, 1.6 with tol
// 1 gives 1.
int r8vec_sorted_unique_count(int n, double a[], double tol)
{
    if (n < 1) {
        return 0;
    }
    int count = 1;
    for (int i = 1; i < n; ++i) {
        if (tol < std::fabs(a[i] - a[i - 1])) {
            ++count;
        }
    }
    return count;
}

void r8vec_sorted_unique_hist(int n, double a[], double tol, int maxuniq, int& unique_num,
                              double auniq[], int acount[])
{
    unique_num = 0;
    // Once the output is full, the first further distinct value sets this flag and the remaining
    // entries are left uncounted. With maxuniq = 0 it also keeps the test below from reading
    // auniq[-1].
    bool beyond = false;
    for (int i = 0; i < n; ++i) {
        if (i == 0 || beyond || tol < std::fabs(a[i] - auniq[unique_num - 1])) {
            if (unique_num < maxuniq) {
                auniq[unique_num] = a[i];
                acount[unique_num] = 1;
                ++unique_num;
                beyond = false;
            } else {
                beyond = true;
            }
        } else {
            acount[unique_num - 1] += 1;
        }
    }
}

namespace {

// indx must visit x_val in ascending order. undx[j] receives the position of the entry that opened
// group j, and xdnu[i] the group of entry i, both 0-based. For 30 10 30 with tol 0, xdnu is 1 0 1.
// undx needs room for as many groups as are found, since no limit is passed in.
void undexBy(int x_num, const double x_val[], double tol, const int indx[], int undx[], int xdnu[])
{
    if (x_num < 1) {
        return;
    }
    int j = 0;
    undx[0] = indx[0];
    xdnu[indx[0]] = 0;
    for (int i = 1; i < x_num; ++i) {
        if (tol < std::fabs(x_val[indx[i]] - x_val[undx[j]])) {
            ++j;
            undx[j] = indx[i];
        }
        xdnu[indx[i]] = j;
    }
}

} // namespace

void r8vec_undex(int x_num, double x_val[], int /*x_unique_num*/, double tol, int undx[],
                 int xdnu[])
{
    // The sort returns null when x_num < 1; undexBy leaves before touching it in that case.
    std::unique_ptr<int[]> indx(r8vec_sort_heap_index_a_new(x_num, x_val));
    undexBy(x_num, x_val, tol, indx.get(), undx, xdnu);
}

void r8vec_sorted_undex(int x_num, double x_val[], int /*x_unique_num*/, double tol, int undx[],
                        int xdnu[])
{
    std::vector<int> indx(static_cast<size_t>(x_num < 0 ? 0 : x_num));
    // The values are already ascending, so the identity index stands in for a sort.
    for (int i = 0; i < x_num; ++i) {
        indx[static_cast<size_t>(i)] = i;
    }
    undexBy(x_num, x_val, tol, indx.data(), undx, xdnu);
}

// Merges two ascending vectors and drops repeated values: 1 3 and 1 2 give 1 2 3 with nc = 3.
// Order types 0, 1 and 2 are accepted. Other input prints a message and returns null with nc = 0
// instead of throwing, so callers have to test the result.
double* r8vec_sorted_merge_a(int na, double a[], int nb, double b[], int& nc)
{
    nc = 0;
    const int orderA = r8vec_order_type(na, a);
    const int orderB = r8vec_order_type(nb, b);
    if (orderA < 0 || 2 < orderA || orderB < 0 || 2 < orderB) {
        fatalHead("R8VEC_SORTED_MERGE_A");
        std::cerr << (orderA < 0 || 2 < orderA ? "  The input array A is not ascending sorted.\n"
                                               : "  The input array B is not ascending sorted.\n");
        return nullptr;
    }
    const int na0 = na < 0 ? 0 : na;
    const int nb0 = nb < 0 ? 0 : nb;
    std::vector<double> c;
    c.reserve(static_cast<size_t>(na0) + static_cast<size_t>(nb0));
    int ja = 0;
    int jb = 0;
    while (ja < na0 || jb < nb0) {
        double v;
        if (ja < na0 && (nb0 <= jb || a[ja] <= b[jb])) {
            v = a[ja++];
        } else {
            v = b[jb++];
        }
        if (c.empty() || c.back() < v) {
            c.push_back(v);
        }
    }
    nc = static_cast<int>(c.size());
    double* out = new double[c.size()];
    std::copy(c.begin(), c.end(), out);
    return out;
}

// Reports 1-based places in indx, not positions in x; equal = 0 means not found. For x = 5 1 3 and
// indx = 2 3 1, searching 3 gives 1, 2, 3 and searching 4 gives 2, 0, 3. With duplicates the
// entries at less and more may equal xval too.
void r8vec_index_search(int n, double x[], int indx[], double xval, int& less, int& equal,
                        int& more)
{
    if (n <= 0) {
        less = 0;
        equal = 0;
        more = 0;
        return;
    }
    auto at = [x, indx](int k) { return x[indx[k - 1] - 1]; }; // k-th smallest, 1-based
    const double xlo = at(1);
    const double xhi = at(n);
    if (xval < xlo) {
        less = 0, equal = 0, more = 1;
    } else if (xval == xlo) {
        less = 0, equal = 1, more = 2;
    } else if (xhi < xval) {
        less = n, equal = 0, more = n + 1;
    } else if (xval == xhi) {
        less = n - 1, equal = n, more = n + 1;
    } else {
        int lo = 1;
        int hi = n;
        // The end tests leave xlo < xval < xhi, so lo < hi holds on entry and the bracket narrows
        // to two adjacent places.
        while (lo + 1 != hi) {
            const int mid = (lo + hi) / 2;
            if (xval == at(mid)) {
                less = mid - 1, equal = mid, more = mid + 1;
                return;
            } else if (xval < at(mid)) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        less = lo, equal = 0, more = hi;
    }
}

namespace {

// The value goes to the end of x and only the index is shifted, so positions handed out earlier
// stay valid. Both arrays need room for n + 1 entries. With unique set, a value already present
// leaves everything unchanged.
void indexInsert(int& n, double x[], int indx[], double xval, bool unique)
{
    if (n <= 0) {
        n = 1;
        x[0] = xval;
        indx[0] = 1;
        return;
    }
    int less = 0;
    int equal = 0;
    int more = 0;
    r8vec_index_search(n, x, indx, xval, less, equal, more);
    if (unique && equal != 0) {
        return;
    }
    x[n] = xval;
    // Runs downward so that no entry is overwritten before it is copied. Inserting 4 into x = 5 1
    // 3, indx = 2 3 1 frees place 3 and gives indx = 2 3 4 1.
    for (int i = n; more <= i; --i) {
        indx[i] = indx[i - 1];
    }
    indx[more - 1] = n + 1;
    n = n + 1;
}

// Removes the index places from..to (1-based, inclusive) and their values from x2.
void removePlaces(int& n2, double x2[], int indx2[], int from, int to)
{
    // Positions are 1-based, so both tables have an extra slot 0 that is not used.
    std::vector<char> gone(static_cast<size_t>(n2) + 1, 0);
    for (int k = from; k <= to; ++k) {
        gone[static_cast<size_t>(indx2[k - 1])] = 1;
    }
    std::vector<int> newPos(static_cast<size_t>(n2) + 1, 0);
    int kept = 0;
    for (int p = 1; p <= n2; ++p) {
        if (!gone[static_cast<size_t>(p)]) {
            ++kept;
            newPos[static_cast<size_t>(p)] = kept;
            // Compacting in place works because kept never exceeds p, so the write does not
            // overtake the read.
            x2[kept - 1] = x2[p - 1];
        }
    }
    int w = 0;
    for (int k = 1; k <= n2; ++k) {
        if (k < from || to < k) {
            // The surviving places keep their order but must name the new positions. For x2 = 7 3
            // 7 1, indx2 = 4 2 1 3 and places 3 to 4, the values become 3 1 and the index 2 1.
            indx2[w++] = newPos[static_cast<size_t>(indx2[k - 1])];
        }
    }
    for (int k = w; k < n2; ++k) {
        indx2[k] = 0;
    }
    n2 = kept;
}

} // namespace

void r8vec_index_insert(int& n, double x[], int indx[], double xval)
{
    indexInsert(n, x, indx, xval, false);
}

void r8vec_index_insert_unique(int& n, double x[], int indx[], double xval)
{
    indexInsert(n, x, indx, xval, true);
}

// Works on copies in x2 and indx2, which need room for n entries. If xval is absent they are plain
// copies; if it occurs several times, only the match found by the search goes.
void r8vec_index_delete_one(int n, double x[], int indx[], double xval, int& n2, double x2[],
                            int indx2[])
{
    n2 = n < 0 ? 0 : n;
    for (int i = 0; i < n2; ++i) {
        x2[i] = x[i];
        indx2[i] = indx[i];
    }
    int less = 0;
    int equal = 0;
    int more = 0;
    r8vec_index_search(n2, x2, indx2, xval, less, equal, more);
    if (equal == 0) {
        return;
    }
    const int j = indx2[equal - 1];
    for (int i = j; i < n2; ++i) {
        x2[i - 1] = x2[i];
    }
    for (int i = equal; i < n2; ++i) {
        indx2[i - 1] = indx2[i];
    }
    // Values stored behind position j have moved down by one, so index entries above j follow.
    // Deleting 1 from x = 5 1 3, indx = 2 3 1 leaves 5 3 and 2 1.
    for (int i = 0; i < n2 - 1; ++i) {
        if (j < indx2[i]) {
            indx2[i] = indx2[i] - 1;
        }
    }
    n2 = n2 - 1;
}

void r8vec_index_delete_all(int n, double x[], int indx[], double xval, int& n2, double x2[],
                            int indx2[])
{
    n2 = n < 0 ? 0 : n;
    for (int i = 0; i < n2; ++i) {
        x2[i] = x[i];
        indx2[i] = indx[i];
    }
    int less = 0;
    int equal = 0;
    int more = 0;
    r8vec_index_search(n2, x2, indx2, xval, less, equal, more);
    if (equal == 0) {
        return;
    }
    // The search yields just one match, but equal values sit next to each other in index order, so
    // widening in both directions finds the whole run.
    int from = equal;
    while (1 < from && x2[indx2[from - 2] - 1] == xval) {
        --from;
    }
    int to = equal;
    while (to < n2 && x2[indx2[to] - 1] == xval) {
        ++to;
    }
    removePlaces(n2, x2, indx2, from, to);
}

// Reads x in index order, so equal values are adjacent and one look back is enough. The output is
// stored in ascending order, which makes indx2 simply 1..n2.
void r8vec_index_delete_dupes(int n, double x[], int indx[], int& n2, double x2[], int indx2[])
{
    std::vector<double> kept;
    for (int i = 0; i < n; ++i) {
        const double v = x[indx[i] - 1];
        if (kept.empty() || v != kept.back()) {
            kept.push_back(v);
        }
    }
    n2 = static_cast<int>(kept.size());
    for (int i = 0; i < n2; ++i) {
        x2[i] = kept[static_cast<size_t>(i)];
        indx2[i] = i + 1;
    }
}

// y keeps the order of first appearance and indy sorts it: 3 1 3 2 gives y = 3 1 2 and indy = 2 3
// 1. The places left over are filled with -1, so use n2, not the fill value, to find the end.
void r8vec_index_sort_unique(int n, double x[], int& n2, double y[], int indy[])
{
    n2 = 0;
    for (int i = 0; i < n; ++i) {
        r8vec_index_insert_unique(n2, y, indy, x[i]);
    }
    for (int i = n2; i < n; ++i) {
        y[i] = -1.0;
        indy[i] = -1;
    }
}

// Sorts x through a copy, since writing x directly would destroy values still to be read. indx is
// not updated and no longer describes x afterwards.
void r8vec_index_order(int n, double x[], int indx[])
{
    std::vector<double> y(x, x + (n < 0 ? 0 : n));
    for (int i = 0; i < n; ++i) {
        x[i] = y[static_cast<size_t>(indx[i] - 1)];
    }
}

// The results are 0-based places in indx, whose entries are 1-based, so the first value in range
// is r[indx[i_lo] - 1].
void r8vec_index_sorted_range(int n, double r[], int indx[], double r_lo, double r_hi, int& i_lo,
                              int& i_hi)
{
    std::vector<double> v(static_cast<size_t>(n < 0 ? 0 : n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)] = r[indx[i] - 1];
    }
    r8vec_sorted_range(n, v.data(), r_lo, r_hi, i_lo, i_hi);
}
