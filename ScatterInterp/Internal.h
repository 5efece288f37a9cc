#pragma once

// Helpers shared by the library's sources; not exported.

#include <iostream>

namespace si_internal {

// Writes the blank line and "NAME - Fatal error!" that open every diagnostic.
inline void fatalHead(const char* name, const char* lead = "\n")
{
    std::cerr << lead << name << " - Fatal error!\n";
}

// Truncating conversion to int that stays defined outside the int range (NaN gives 0).
inline int toInt(double x)
{
    if (!(x == x)) {
        return 0;
    }
    if (x >= 2147483647.0) {
        return 2147483647;
    }
    if (x <= -2147483648.0) {
        return -2147483647 - 1;
    }
    return static_cast<int>(x);
}

// One step of the Park-Miller minimal standard generator (Schrage's method).
inline void seedStep(int& seed)
{
    const int k = seed / 127773;
    seed = 16807 * (seed - k * 127773) - k * 2836;
    if (seed < 0) {
        seed += 2147483647;
    }
}

// Edge numbers 1..3 cycled: i4_wrap(e, 1, 3) for e in 0..4.
inline int wrap3(int e)
{
    return e < 1 ? e + 3 : (e > 3 ? e - 3 : e);
}

inline double maxOf(double a, double b)
{
    return b < a ? a : b;
}

// Lexicographic comparisons of small coordinate tuples.
inline bool lexLess(int n, const double* a, const double* b)
{
    for (int i = 0; i < n; ++i) {
        if (a[i] < b[i]) {
            return true;
        }
        if (b[i] < a[i]) {
            return false;
        }
    }
    return false;
}

// Partition around the first item (items of dim doubles, compared lexicographically):
// items 1..l are less than it, l+1..r-1 equal, r..n greater (1-based). n < 1 reports under
// name and throws name + failText.
void partQuick(int n, double a[], int& l, int& r, int dim, const char* name, const char* failText);

// Quick sort with an explicit stack of 30 levels over partQuick; beyond that it throws
// name + " error".
void sortQuick(int n, double a[], int dim, const char* name, const char* partName,
               const char* failText);

// The reverse-communication heap sort: one step per call, requests returned in indx
// (0 done, 1 and 2 exchange items i and j, -1 and -2 compare them, answer in isgn).
struct HeapSortMachine {
    int i = 0;
    int j = 0;
    int root = 0;
    int node = 0;
    int size = 0;
    void step(int n, int& indx, int& io, int& jo, int isgn);

private:
    void request(int action, int ri, int rj, int& indx, int& io, int& jo);
    void siftStep(int& indx, int& io, int& jo);
    void afterSift(int& indx, int& io, int& jo);
};

} // namespace si_internal
