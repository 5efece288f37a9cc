#pragma once
// Per-sample loops of the float image chain over packed arrays of n elements. Conversions to
// integers round to nearest (a half to the even neighbour) and saturate; NaN becomes 0.

#include <cstddef>
#include <cstdint>

namespace kernels {

void U8ToFloat(const uint8_t* src, size_t n, float* dst);
void U16ToFloat(const uint16_t* src, size_t n, float* dst);
void FloatToU8(const float* src, size_t n, uint8_t* dst);
void FloatToU16(const float* src, size_t n, uint16_t* dst);

// data[i] *= factors[i]
void Multiply(float* data, const float* factors, size_t n);
// Row r of a rows × columns image times rowFactors[r].
void MultiplyRows(float* data, const float* rowFactors, size_t rows, size_t columns);
// Row r of a rows × columns image divided by (divisor × rowFactors[r]).
void DivideRows(float* data, float divisor, const float* rowFactors, size_t rows, size_t columns);
// data[i] = data[i] / (divisor × table[i]): both divisions in one
void DivideByConstantAndTable(float* data, float divisor, const float* table, size_t n);
// data[i] /= divisor
void DivideByConstant(float* data, float divisor, size_t n);
// data[i] = data[i] * scale, then data[i] += offset (two steps, as two primitive calls would)
void ScaleAndShift(float* data, float scale, float offset, size_t n);
// Values below lower become belowValue, values above upper become aboveValue; others stay.
void ThresholdLowerUpper(float* data, size_t n, float lower, float belowValue, float upper, float aboveValue);
// dst[i] = src[i] < level ? 0 : src[i]
void ThresholdBelowToZero(const uint8_t* src, size_t n, uint8_t level, uint8_t* dst);
void ThresholdBelowToZero(const uint16_t* src, size_t n, uint16_t level, uint16_t* dst);
// data[i] = table[data[i]] (table of 256 or 65536 entries)
void Lookup(uint8_t* data, size_t n, const uint8_t* table);
void Lookup(uint16_t* data, size_t n, const uint16_t* table);

}  // namespace kernels
