/*
 * Computes medians of float and byte arrays and marks the samples of a profile that stand out
 * against the median of a sliding window. HighIntensityLocations calls MedianValue for each
 * window, scales the result to a threshold and merges what passes into one byte array. The scratch
 * vectors are members that keep their size between calls, so repeated profiles of one length need
 * no new allocation.
 */
#include "model/VectorOperations.h"

#include "model/ImagePrimitives.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
const char* kMedianError = "VectorOperations: MedianValue: Can't operate on arrays of length 0 or less.";

// Old contents survive when the size already fits, so callers must overwrite what they read.
template <typename T>
void Fit(std::vector<T>& v, int length)
{
    if (v.size() != size_t(length))
        v.resize(size_t(length), T(0));
}
}  // namespace

float VectorOperations::MedianValue(const float* data, int length)
{
    if (length <= 0)
        throw std::logic_error(kMedianError);
    if (length == 1)
        return data[0];
    Fit(m_floatMedian, length);
    std::copy(data, data + length, m_floatMedian.begin());
    // Sorting works on the copy, leaving the caller's samples in order. The data must hold no NaN,
    // which would break the ordering std::sort relies on.
    std::sort(m_floatMedian.begin(), m_floatMedian.end());
    const size_t h = size_t(length / 2);
    if (length % 2)
        return m_floatMedian[h];
    return (m_floatMedian[h - 1] + m_floatMedian[h]) * 0.5f;
}

uint8_t VectorOperations::MedianValue(const uint8_t* data, int length)
{
    if (length <= 0)
        throw std::logic_error(kMedianError);
    if (length == 1)
        return data[0];
    Fit(m_byteMedian, length);
    std::copy(data, data + length, m_byteMedian.begin());
    std::sort(m_byteMedian.begin(), m_byteMedian.end());
    const size_t h = size_t(length / 2);
    if (length % 2)
        return m_byteMedian[h];
    // The sum is formed in unsigned so that it cannot wrap at 256; middle values 10 and 13 give 23
    // >> 1 = 11.
    return uint8_t((unsigned(m_byteMedian[h - 1]) + unsigned(m_byteMedian[h])) >> 1);
}

void VectorOperations::ClearBytes(uint8_t* data, int length)
{
    if (length > 0)
        std::memset(data, 0, size_t(length));
}

void VectorOperations::HighIntensityLocations(const float* data, int length, int window, int step, float factor,
                                              uint8_t* out)
{
    if (length <= 0)
        throw std::logic_error(
            "VectorOperations: HighIntensityLocations: Can't operate on arrays of length 0 or less.");
    if (step < 1)
        throw std::logic_error("VectorOperations: HighIntensityLocations: step must be 1 or more.");
    ClearBytes(out, length);
    Fit(m_window, length);
    Fit(m_windowBytes, length);
    Fit(m_outCopy, length);
    // The bound is strict: with length 10, window 4 and step 3 the windows start at 0 and 3, and
    // samples 7 to 9 stay 0. A window as long as the profile is not processed at all. The 64-bit
    // arithmetic keeps k * step from overflowing near the end of the int range.
    for (long long k = 0; (long long)window + k * step < length; ++k) {
        const int s = int(k * step);
        const float level = MedianValue(data + s, window) * factor;
        // Clears what the previous window left, since the conversion below covers the whole
        // length.
        std::fill(m_window.begin(), m_window.end(), 0.0f);
        for (int j = 0; j < window; ++j)
            m_window[size_t(s + j)] = data[s + j] >= level ? data[s + j] : 0.0f;
        FloatToByte(m_window.data(), length, 1, m_windowBytes.data());
        std::memcpy(m_outCopy.data(), out, size_t(length));
        // Windows overlap when step is less than window. OR keeps a sample that passed in an
        // earlier window even if it misses the threshold of this one.
        for (int i = 0; i < length; ++i)
            out[i] = uint8_t(m_outCopy[size_t(i)] | m_windowBytes[size_t(i)]);
    }
}
