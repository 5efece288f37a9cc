#pragma once
// Tables of megabytes that are built once and read often. Each 4 KB page of a new table costs a
// page fault on first touch; the kernel is asked to back such tables with 2 MB pages instead.
#include <cstddef>
#include <vector>

// Asks for huge pages over the whole 2 MB pages inside [data, data + bytes); a no-op where the
// kernel offers none or the range holds no whole huge page.
void AdviseHugePages(void* data, std::size_t bytes);

// v = n copies of value; memory newly allocated for it is advised as above before it is touched.
template <typename T>
void AssignLarge(std::vector<T>& v, std::size_t n, const T& value) {
    if (v.capacity() < n) {
        std::vector<T>().swap(v);
        v.reserve(n);
        AdviseHugePages(v.data(), n * sizeof(T));
    }
    v.assign(n, value);
}
