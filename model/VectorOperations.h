#pragma once
// Medians and windowed high-intensity locations of one profile, with reused scratch arrays.
// Not safe for concurrent use.

#include <cstdint>
#include <vector>

class VectorOperations {
public:
    // out[i] = byte value of data[i] when data[i] reaches median × factor of a processed
    // window (starting at k × step while window + k × step < length) that holds i, else 0.
    // Throws std::logic_error for length <= 0, window <= 0 (median error) or step < 1.
    void HighIntensityLocations(const float* data, int length, int window, int step, float factor, uint8_t* out);
    // Median; the mean of the two middle values for an even length (bytes: halved down).
    // Throws std::logic_error for length <= 0.
    float MedianValue(const float* data, int length);
    uint8_t MedianValue(const uint8_t* data, int length);
    static void ClearBytes(uint8_t* data, int length);

private:
    std::vector<float> m_window;
    std::vector<uint8_t> m_windowBytes;
    std::vector<uint8_t> m_outCopy;
    std::vector<uint8_t> m_byteMedian;
    std::vector<float> m_floatMedian;
};
