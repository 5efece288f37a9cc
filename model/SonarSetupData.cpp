/*
 * Moves data between raw bytes, strings and the packed setup record. Incoming bytes are padded or
 * cut in a scratch image, have their flags normalised there and only then reach the record, so no
 * bool in it is loaded with an invalid value.
 */
#include "model/SonarSetupData.h"

#include <algorithm>
#include <cstring>

namespace
{
template <std::size_t N>
void StoreText(char (&field)[N], const std::string& text)
{
    // Clears the whole field, so no tail of a longer earlier text remains in the record; 60
    // characters for the 51-byte sonar_id are stored as 50 plus a NUL.
    std::memset(field, 0, N);
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
}

template <std::size_t N>
std::string LoadText(const char (&field)[N])
{
    // The search is bounded by the field, since loaded bytes may lack a NUL; the text is then all
    // N characters.
    const void* end = std::memchr(field, '\0', N);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : N;
    return std::string(field, n);
}

// Offsets of the one-byte flags; a byte other than 0 or 1 there would not be a valid bool.
constexpr std::size_t kBoolOffsets[] = {
    offsetof(SonarSetupData, toggle_matchfilter), offsetof(SonarSetupData, toggle_auto_bandwidth),
    offsetof(SonarSetupData, auto_ping_rate),     offsetof(SonarSetupData, auto_focus),
    offsetof(SonarSetupData, acoustic_zoom),      offsetof(SonarSetupData, flip_image),
    offsetof(SonarSetupData, adaptive_ping_rate_v6), offsetof(SonarSetupData, primary_of_pair),
};
}  // namespace

void NormaliseSetupFlags(unsigned char* recordBytes)
{
    // Works on bytes because reading an invalid bool is undefined. A new bool field in the record
    // needs its offset in this table.
    for (std::size_t off : kBoolOffsets)
        if (recordBytes[off] > 1)
            recordBytes[off] = 1;
}

void SonarSetupDataFromBytes(SonarSetupData& record, const void* bytes, std::size_t size)
{
    unsigned char raw[sizeof(SonarSetupData)] = {};
    if (bytes)
        std::memcpy(raw, bytes, std::min(size, sizeof raw));
    NormaliseSetupFlags(raw);
    std::memcpy(&record, raw, sizeof raw);
}

void SetSonarId(SonarSetupData& record, const std::string& id) { StoreText(record.sonar_id, id); }
void SetDspVersion(SonarSetupData& record, const std::string& version) { StoreText(record.dsp_version, version); }
std::string GetSonarId(const SonarSetupData& record) { return LoadText(record.sonar_id); }
std::string GetDspVersion(const SonarSetupData& record) { return LoadText(record.dsp_version); }

bool operator==(const MsbSet& a, const MsbSet& b)
{
    // Floats are compared exactly, so a set containing a NaN is unequal even to itself.
    return a.frequency == b.frequency && a.bandwidth == b.bandwidth && a.pulse_amplitude == b.pulse_amplitude &&
           a.sweep_time == b.sweep_time;
}

bool operator==(const MsbSettings& a, const MsbSettings& b) { return a.set1 == b.set1 && a.set2 == b.set2; }
