#pragma once

#include <cstdint>

// Tick positions for an axis from low to high: writes the first and last tick and the
// step, and returns the number of steps between them. Returns 0 (outputs untouched)
// when the span rounds to 0, when high is 0 or below, or when the span is not finite.
int32_t CalculateTickSpacing(double low, double high, double* first, double* last, double* step, bool clamp,
                             int32_t wanted);
