#pragma once
// Whole-image conversions and small array operations on packed single-channel images
// (row step = width × sample size). Byte and 16-bit conversions round to nearest (ties to
// even) and saturate.

#include <cstdint>

void FloatToByte(const float* src, int width, int height, uint8_t* dst);
void FloatToUShort(const float* src, int width, int height, uint16_t* dst);
void ByteToFloat(const uint8_t* src, int width, int height, float* dst);
void UShortToFloat(const uint16_t* src, int width, int height, float* dst);
// dst = src where src >= level, 0 where src < level.
void ThresholdToZero(const float* src, int width, int height, float* dst, float level);
// Largest / smallest element; 0 when length <= 0.
float MaxValue(const float* data, int length);
float MinValue(const float* data, int length);
float UShortValueToFloat(uint16_t value);
// Truncates toward zero and saturates to 0..65535 (NaN gives 0).
uint16_t FloatValueToUShort(float value);

// The single-sample conversions used above.
uint8_t ToByte(float v);
uint16_t ToUShort(float v);
