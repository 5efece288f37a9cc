#pragma once
// The water-column transpose of the 7k sample records: a sample-major scan of 16-bit values
// becomes one run per beam.

#include <cstddef>
#include <cstdint>

namespace S7kDataDefinitions {

// Writes beam b's samples [first, first + counts[b]) of src (one row of `beams` 16-bit values
// per sample) to beamOut[b], two bytes each, in blocks of 8 beams × 8 samples. Every count is
// at most `longest`, and src holds at least first + longest rows.
void TransposeBeams(const uint8_t* src, size_t beams, int64_t first, const int64_t* counts, int64_t longest,
                    uint8_t* const* beamOut);

}  // namespace S7kDataDefinitions
