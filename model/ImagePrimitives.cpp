/*
 * Converts packed images sample by sample, with Count fixing the loop length and ToByte or
 * ToUShort doing the narrowing.
 */
#include "model/ImagePrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
size_t Count(int width, int height)
{
    // A non-positive side gives 0, so the loops do not run and no sample is touched. Widening
    // before the product keeps 50000 × 50000 from overflowing int.
    return (width > 0 && height > 0) ? size_t(width) * size_t(height) : 0;
}
}  // namespace

uint8_t ToByte(float v)
{
    // NaN is caught first because clamp would let it through, and converting it to an integer is
    // undefined. Otherwise 2.5 gives 2, 3.5 gives 4 and 300 gives 255.
    if (std::isnan(v))
        return 0;
    const float r = std::nearbyint(v);
    return uint8_t(std::clamp(r, 0.0f, 255.0f));
}

uint16_t ToUShort(float v)
{
    if (std::isnan(v))
        return 0;
    const float r = std::nearbyint(v);
    return uint16_t(std::clamp(r, 0.0f, 65535.0f));
}

void FloatToByte(const float* src, int width, int height, uint8_t* dst)
{
    const size_t n = Count(width, height);
    for (size_t i = 0; i < n; ++i)
        dst[i] = ToByte(src[i]);
}

void FloatToUShort(const float* src, int width, int height, uint16_t* dst)
{
    const size_t n = Count(width, height);
    for (size_t i = 0; i < n; ++i)
        dst[i] = ToUShort(src[i]);
}

void ByteToFloat(const uint8_t* src, int width, int height, float* dst)
{
    const size_t n = Count(width, height);
    for (size_t i = 0; i < n; ++i)
        dst[i] = float(src[i]);
}

void UShortToFloat(const uint16_t* src, int width, int height, float* dst)
{
    const size_t n = Count(width, height);
    for (size_t i = 0; i < n; ++i)
        dst[i] = float(src[i]);
}

void ThresholdToZero(const float* src, int width, int height, float* dst, float level)
{
    const size_t n = Count(width, height);
    // A NaN sample does not compare below level, so it is copied unchanged.
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i] < level ? 0.0f : src[i];
}

float MaxValue(const float* data, int length)
{
    if (length <= 0)
        return 0.0f;
    return *std::max_element(data, data + length);
}

float MinValue(const float* data, int length)
{
    if (length <= 0)
        return 0.0f;
    return *std::min_element(data, data + length);
}

float UShortValueToFloat(uint16_t value)
{
    return float(value);
}

uint16_t FloatValueToUShort(float value)
{
    if (std::isnan(value))
        return 0;
    // 2.9 gives 2 here, where ToUShort gives 3.
    const float t = std::trunc(value);
    return uint16_t(std::clamp(t, 0.0f, 65535.0f));
}
