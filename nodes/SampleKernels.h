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

// float(std::pow(10.0, x)), the same float for every x, at a fraction of the cost: a polynomial
// whose error bound shows it rounds to the same float, std::pow where that bound cannot tell.
float PowerOfTenAsFloat(double x);
// out[i] = PowerOfTenAsFloat(x[i])
void PowersOfTenAsFloat(const double* x, size_t n, float* out);

// data[i] *= factors[i]
void Multiply(float* data, const float* factors, size_t n);
// Row r of a rows × columns image times rowFactors[r].
void MultiplyRows(float* data, const float* rowFactors, size_t rows, size_t columns);
// Row r of a rows × columns image divided by (divisor × rowFactors[r]).
void DivideRows(float* data, float divisor, const float* rowFactors, size_t rows, size_t columns);
// Row r of a rows × columns image divided by divisors[r].
void DivideRowsBy(float* data, const float* divisors, size_t rows, size_t columns);
// maxima[r] = the largest sample of row r of a rows × columns image.
void RowMaxima(const uint8_t* src, size_t rows, size_t columns, uint16_t* maxima);
void RowMaxima(const uint16_t* src, size_t rows, size_t columns, uint16_t* maxima);
// One step of a row chain: every sample of row r divided by, or multiplied by, values[r].
struct RowStep {
    bool divide;
    const float* values;
};
// 16-bit samples of a rows × columns image to floats, each row through the steps in order, and
// back into 16-bit as FloatToU16 does, in one pass; the same results as the separate loops.
// Returns whether any float before the rounding exceeded threshold.
bool U16ThroughRowsToU16(const uint16_t* src, size_t rows, size_t columns, const RowStep* steps, size_t stepCount,
                         uint16_t* dst, float threshold);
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
