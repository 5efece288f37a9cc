#pragma once
// Size rules of the ping records as the recording file holds them.

#include "model/PingHeader.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace zelk_layout {

struct Dims {
    std::uint64_t beams;
    std::uint64_t samples;
};

// Beam and sample counts of a header; none when either is negative.
inline std::optional<Dims> SampleDims(std::int32_t beams, std::int32_t samples)
{
    if (beams < 0 || samples < 0) return std::nullopt;
    return Dims{std::uint64_t(beams), std::uint64_t(samples)};
}

// Sample bytes held for these counts: beams x samples x bytes per sample of the format, or
// x the stored bytes per sample (format 35 turned into 2-byte magnitudes by the decoder).
inline bool SampleBytesMatch(const Dims& d, std::int32_t format, std::uint64_t bytes)
{
    const std::uint64_t cells = d.beams * d.samples;  // both below 2^31
    if (cells > std::numeric_limits<std::uint64_t>::max() / 8) return false;
    if (bytes == cells * std::uint64_t(ping_math::BytesPerSample(format))) return true;
    return bytes == cells * std::uint64_t(ping_math::StoredBytesPerSample(format));
}

}  // namespace zelk_layout
