/*
 * Lays out a zero-filled group with its frame, then lets tests write and read fields by byte
 * offset. Offsets are not checked, so a field must fit inside the vector, and numbers are stored
 * in the host's byte order.
 */
#pragma once
// Builds POS MV groups byte by byte for the record tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testgroups {

inline std::vector<std::uint8_t> MakeGroup(std::uint16_t id, std::size_t length) {
    std::vector<std::uint8_t> g(length, 0);
    std::memcpy(g.data(), "$GRP", 4);
    // Leaves out the first 8 bytes: a 140-byte group stores 132.
    const std::uint16_t count = static_cast<std::uint16_t>(length - 8);
    std::memcpy(g.data() + 4, &id, 2);
    std::memcpy(g.data() + 6, &count, 2);
    g[length - 2] = '$';
    g[length - 1] = '#';
    return g;
}

template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, T value) {
    // Copying bytes also works at offsets that are not aligned for T.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

template <typename T>
T Get(const std::uint8_t* bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

inline void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& text) {
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

}  // namespace testgroups
