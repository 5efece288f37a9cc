/*
 * Checks, draws, inverts and applies permutations stored as n consecutive values in any order,
 * counted from a given base. firstMissing decides validity for the boolean checks and for
 * perm_check2, which perm_inverse calls before it follows cycles in place. i4vec_permute lets
 * perm0_check reject p before the data goes to applyPermutation.
 */
#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/Internal.h"
#include "ScatterInterp/Permute.h"

#include <iostream>
#include <stdexcept>
#include <vector>

using si_internal::fatalHead;

namespace si_internal {

// Returns the smallest absent value of base..base+n-1, or base + n when none is absent. Since p
// has n entries, covering all n values also rules out duplicates: {0, 2, 2} with base 0 gives 1.
// Out-of-range entries are ignored and show up as a gap.
int firstMissing(int n, const int p[], int base)
{
    // One bit a value: the same answer as searching p for every value in turn, in linear time.
    std::vector<bool> seen(static_cast<size_t>(n > 0 ? n : 0), false);
    for (int i = 0; i < n; ++i) {
        // Widened first, so an extreme entry minus base cannot overflow int.
        const long long v = static_cast<long long>(p[i]) - base;
        if (0 <= v && v < n) {
            seen[static_cast<size_t>(v)] = true;
        }
    }
    for (int v = 0; v < n; ++v) {
        if (!seen[static_cast<size_t>(v)]) {
            return base + v;
        }
    }
    return base + n;
}

} // namespace si_internal

namespace {

bool permCheck(int n, int p[], int base, const char* name)
{
    if (n <= 0) {
        return true;
    }
    const int missing = si_internal::firstMissing(n, p, base);
    if (missing == base + n) {
        return true;
    }
    std::cout << "\n" << name << " - Fatal error!\n";
    std::cout << "  Permutation is missing value " << missing << "\n";
    return false;
}

// Fisher-Yates shuffle: step j swaps a pick from positions j..n-1 into place j and leaves it
// there. The caller frees the result with delete[], also the empty array returned for n <= 0.
int* permUniform(int n, int& seed, int base)
{
    if (n <= 0) {
        return new int[0];
    }
    int* p = new int[n];
    for (int i = 0; i < n; ++i) {
        p[i] = i + base;
    }
    for (int j = 0; j < n; ++j) {
        const int k = i4_uniform_ab(j, n - 1, seed);
        const int t = p[j];
        p[j] = p[k];
        p[k] = t;
    }
    return p;
}

} // namespace

bool perm0_check(int n, int p[])
{
    return permCheck(n, p, 0, "PERM0_CHECK");
}

bool perm1_check(int n, int p[])
{
    return permCheck(n, p, 1, "PERM1_CHECK");
}

int perm_check2(int n, int p[], int base)
{
    if (n <= 0) {
        return 0;
    }
    const int missing = si_internal::firstMissing(n, p, base);
    if (missing == base + n) {
        return 0;
    }
    fatalHead("PERM_CHECK2");
    std::cerr << "  Could not find occurrence of value " << missing << "\n";
    return 1;
}

int* perm0_uniform_new(int n, int& seed)
{
    return permUniform(n, seed, 0);
}

int* perm1_uniform_new(int n, int& seed)
{
    return permUniform(n, seed, 1);
}

void perm_inverse(int n, int p[])
{
    if (n <= 0) {
        fatalHead("PERM_INVERSE");
        std::cerr << "  Input value of N = " << n << "\n";
        throw std::runtime_error("Permutation inversion failed, negative input value");
    }
    const int base = i4vec_min(n, p);
    for (int i = 0; i < n; ++i) {
        // Shifted to 1..n so that a minus sign can serve as a mark; zero could not carry one.
        p[i] = p[i] + 1 - base;
    }
    if (perm_check2(n, p, 1) != 0) {
        fatalHead("PERM_INVERSE");
        std::cerr << "  The input array does not represent\n";
        std::cerr << "  a proper permutation.\n";
        throw std::runtime_error("Permutation inversion failed, improper permutation");
    }
    // Mark each cycle by sign, then reverse it.
    for (int i = 1; i <= n; ++i) {
        int i1 = p[i - 1];
        while (i < i1) {
            const int i2 = p[i1 - 1];
            p[i1 - 1] = -i2;
            i1 = i2;
        }
        p[i - 1] = -p[i - 1]; // -sign(v) * abs(v)
    }
    // Each cycle is now negative only at its smallest position; {2, 3, 1} has become {-2, 3, 1}.
    // The walk starts there, writes each predecessor into its successor's slot and stops after
    // reading the negative entry, giving {3, 1, 2}. Reversed entries are positive, so later i skip
    // them.
    for (int i = 1; i <= n; ++i) {
        int i1 = -p[i - 1];
        if (0 <= i1) {
            int i0 = i;
            for (;;) {
                const int i2 = p[i1 - 1];
                p[i1 - 1] = i0;
                if (i2 < 0) {
                    break;
                }
                i0 = i1;
                i1 = i2;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        p[i] = p[i] + base - 1;
    }
}

void i4vec_permute(int n, int p[], int a[])
{
    if (!perm0_check(n, p)) {
        fatalHead("I4VEC_PERMUTE");
        std::cerr << "  PERM0_CHECK rejects permutation.\n";
        throw std::runtime_error("I4VEC_PERMUTE reject permutation");
    }
    si_internal::applyPermutation(n, p, a, 1);
}
