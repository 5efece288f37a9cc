#pragma once

// In-place application of a 0-based permutation to items of `width` doubles or ints (not exported).

namespace si_internal {

// First value of base..base+n-1 that does not occur in p, or base+n when all occur.
int firstMissing(int n, const int p[], int base);

// Follows the cycles of p (values 0..n-1, already checked), moving whole items;
// p is returned unchanged.
template <typename T>
void applyPermutation(int n, int p[], T* a, int width)
{
    for (int i = 0; i < n; ++i) {
        p[i] += 1;
    }
    T saved[3];
    for (int start = 1; start <= n; ++start) {
        if (p[start - 1] < 0) {
            continue;
        }
        if (p[start - 1] == start) {
            p[start - 1] = -p[start - 1];
            continue;
        }
        for (int k = 0; k < width; ++k) {
            saved[k] = a[static_cast<long long>(start - 1) * width + k];
        }
        int put = start;
        for (;;) {
            const int get = p[put - 1];
            p[put - 1] = -p[put - 1];
            T* dst = a + static_cast<long long>(put - 1) * width;
            if (get == start) {
                for (int k = 0; k < width; ++k) {
                    dst[k] = saved[k];
                }
                break;
            }
            const T* src = a + static_cast<long long>(get - 1) * width;
            for (int k = 0; k < width; ++k) {
                dst[k] = src[k];
            }
            put = get;
        }
    }
    for (int i = 0; i < n; ++i) {
        p[i] = -p[i] - 1;
    }
}

} // namespace si_internal
