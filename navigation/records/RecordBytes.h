#pragma once
// Little-endian field access on byte buffers through explicit copies (no casts of unaligned data).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "navigation records assume a little-endian host");

namespace RecordBytes {

template <typename T>
inline T Read(const std::uint8_t* bytes, std::size_t offset) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

template <typename T>
inline void Write(std::uint8_t* bytes, std::size_t offset, T value) {
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    std::memcpy(bytes + offset, &value, sizeof(T));
}

}  // namespace RecordBytes
