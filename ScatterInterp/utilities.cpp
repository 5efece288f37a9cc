// Text and sort utilities: trimmed length, the reverse-communication heap sort, time stamps.
#include "ScatterInterp/Matrix.h"
#include "ScatterInterp/Internal.h"

#include <ctime>
#include <iostream>
#include <string>

int s_len_trim(std::string s)
{
    size_t n = s.size();
    while (0 < n && s[n - 1] == ' ') {
        --n;
    }
    return static_cast<int>(n);
}

namespace si_internal {

void HeapSortMachine::request(int action, int ri, int rj, int& indx, int& io, int& jo)
{
    i = ri;
    j = rj;
    indx = action;
    io = ri;
    jo = rj;
}

void HeapSortMachine::siftStep(int& indx, int& io, int& jo)
{
    const int c = 2 * node;
    if (c == size) {
        node = c;
        request(-1, c, c / 2, indx, io, jo);
    } else if (c < size) {
        request(-2, c, c + 1, indx, io, jo);
    } else {
        afterSift(indx, io, jo);
    }
}

void HeapSortMachine::afterSift(int& indx, int& io, int& jo)
{
    // The node's sift is over: start the next subtree root, or exchange the top away.
    if (1 < root) {
        root = root - 1;
        node = root;
        siftStep(indx, io, jo);
    } else if (size == 1) {
        request(0, 0, 0, indx, io, jo);
    } else {
        request(1, size, 1, indx, io, jo);
        size = size - 1;
    }
}

void HeapSortMachine::step(int n, int& indx, int& io, int& jo, int isgn)
{
    switch (indx) {
    case 0:
        if (n < 2) {
            request(0, 0, 0, indx, io, jo);
            return;
        }
        size = n;
        root = n / 2;
        node = root;
        siftStep(indx, io, jo);
        return;
    case 1:
        node = root;
        siftStep(indx, io, jo);
        return;
    case 2:
        siftStep(indx, io, jo);
        return;
    case -1:
        if (0 < isgn) {
            request(2, i, j, indx, io, jo);
        } else {
            afterSift(indx, io, jo);
        }
        return;
    case -2: {
        const int child = isgn < 0 ? i + 1 : i;
        node = child;
        request(-1, child, child / 2, indx, io, jo);
        return;
    }
    default:
        // Not a state the machine hands out: end the sort.
        request(0, 0, 0, indx, io, jo);
        return;
    }
}

} // namespace si_internal

namespace {

// The one sort through sort_heap_external in progress, shared by every caller in the process.
si_internal::HeapSortMachine g_sort;

} // namespace

void sort_heap_external(int n, int& indx, int& i, int& j, int isgn)
{
    g_sort.step(n, indx, i, j, isgn);
}

void timestamp()
{
    char text[40];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const size_t length = std::strftime(text, sizeof text, "%d %B %Y %I:%M:%S %p", &local);
    std::cout << std::string(text, length) << "\n";
}
