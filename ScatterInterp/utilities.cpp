// Text and sort utilities: trimmed length, the reverse-communication heap sort, time stamps.
#include "ScatterInterp/Matrix.h"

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

namespace {

// The one sort in progress: the items of the last request, the subtree root of the building
// phase, the node being sifted and the heap size. Shared by every caller in the process.
struct ExternalHeapSort {
    int i = 0;
    int j = 0;
    int root = 0;
    int node = 0;
    int size = 0;
};
ExternalHeapSort g_sort;

void request(int action, int i, int j, int& indx, int& io, int& jo)
{
    g_sort.i = i;
    g_sort.j = j;
    indx = action;
    io = i;
    jo = j;
}

// The node's sift is over: start the next subtree root, or exchange the top away.
void afterSift(int& indx, int& i, int& j);

void siftStep(int& indx, int& i, int& j)
{
    const int c = 2 * g_sort.node;
    if (c == g_sort.size) {
        g_sort.node = c;
        request(-1, c, c / 2, indx, i, j);
    } else if (c < g_sort.size) {
        request(-2, c, c + 1, indx, i, j);
    } else {
        afterSift(indx, i, j);
    }
}

void afterSift(int& indx, int& i, int& j)
{
    if (1 < g_sort.root) {
        g_sort.root = g_sort.root - 1;
        g_sort.node = g_sort.root;
        siftStep(indx, i, j);
    } else if (g_sort.size == 1) {
        request(0, 0, 0, indx, i, j);
    } else {
        request(1, g_sort.size, 1, indx, i, j);
        g_sort.size = g_sort.size - 1;
    }
}

} // namespace

void sort_heap_external(int n, int& indx, int& i, int& j, int isgn)
{
    switch (indx) {
    case 0:
        if (n < 2) {
            request(0, 0, 0, indx, i, j);
            return;
        }
        g_sort.size = n;
        g_sort.root = n / 2;
        g_sort.node = g_sort.root;
        siftStep(indx, i, j);
        return;
    case 1:
        g_sort.node = g_sort.root;
        siftStep(indx, i, j);
        return;
    case 2:
        siftStep(indx, i, j);
        return;
    case -1:
        if (0 < isgn) {
            request(2, g_sort.i, g_sort.j, indx, i, j);
        } else {
            afterSift(indx, i, j);
        }
        return;
    case -2: {
        const int child = isgn < 0 ? g_sort.i + 1 : g_sort.i;
        g_sort.node = child;
        request(-1, child, child / 2, indx, i, j);
        return;
    }
    default:
        // Not a state this routine hands out: end the sort.
        request(0, 0, 0, indx, i, j);
        return;
    }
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
