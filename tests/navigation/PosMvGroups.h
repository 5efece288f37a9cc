#pragma once
// POS MV data groups for the parser tests, with their checksum written.

#include "navigation/ApplanixFrame.h"
#include "navigation/GroupBytes.h"

#include <string>

namespace posmv {

using testgroups::Put;

inline std::string Bytes(const std::vector<std::uint8_t>& g) { return std::string(g.begin(), g.end()); }

// A group of the given total length with its time fields, checksummed.
inline std::vector<std::uint8_t> Group(std::uint16_t id, std::size_t length, std::uint8_t timeTypes = 1,
                                       double time1 = 100.0, double time2 = 0.0) {
    auto g = testgroups::MakeGroup(id, length);
    if (length >= 34) {
        Put<double>(g, 8, time1);
        Put<double>(g, 16, time2);
        g[32] = timeTypes;
    }
    return g;
}

inline std::string Seal(std::vector<std::uint8_t> g) {
    ApplanixFrame::WriteChecksum(g.data(), g.size());
    return Bytes(g);
}

// Group 3 with n channel entries, GPS week and GPS-UTC offset; length overrides 84 + 20 n.
inline std::string Gnss(std::uint32_t week, double offset, std::uint8_t channels = 2, std::uint8_t timeTypes = 1,
                        std::size_t length = 0) {
    auto g = Group(3, length ? length : 84 + 20 * channels, timeTypes, 50.0);
    g[35] = channels;
    const std::size_t tail = 38 + 20 * std::size_t(channels);
    if (tail + 46 <= g.size()) {
        Put<std::uint32_t>(g, tail + 14, week);
        Put<double>(g, tail + 18, offset);
    }
    return Seal(g);
}

inline std::string Vessel(double time1, double lat, std::uint8_t timeTypes = 1, std::size_t length = 140) {
    auto g = Group(1, length, timeTypes, time1);
    if (length >= 50) Put<double>(g, 34, lat);
    return Seal(g);
}

inline std::string Sensor(double time1, double lat, std::uint8_t timeTypes = 1) {
    auto g = Group(102, 136, timeTypes, time1);
    Put<double>(g, 34, lat);
    return Seal(g);
}

// Group 111: the heave time fields at 54 carry the time.
inline std::string Heave(double heaveTime1, float heave, std::uint8_t timeTypes = 1) {
    auto g = Group(111, 84, timeTypes, 0.0);
    Put<float>(g, 34, heave);
    Put<double>(g, 54, heaveTime1);
    return Seal(g);
}

inline std::string Accuracy(double time1, float northRms, std::uint8_t timeTypes = 1, std::size_t length = 88) {
    auto g = Group(2, length, timeTypes, time1);
    if (length >= 38) Put<float>(g, 34, northRms);
    return Seal(g);
}

inline std::string General(std::size_t length, std::uint32_t statusA, std::uint32_t ext2 = 0, std::uint8_t timeTypes = 1) {
    auto g = Group(10, length, timeTypes, 200.0);
    Put<std::uint32_t>(g, 34, statusA);
    if (length >= 72) Put<std::uint32_t>(g, 64, ext2);
    return Seal(g);
}

inline std::string Versions(const std::string& systemText) {
    auto g = Group(99, 420);
    testgroups::PutText(g, 34, systemText);
    return Seal(g);
}

// Group 112 with the text at offset 36 (its length before it), padded to a multiple of 4.
inline std::string Nmea(const std::string& text, std::uint16_t id = 112) {
    std::size_t length = 36 + text.size() + 4;
    length = (length + 3) / 4 * 4;
    auto g = Group(id, length);
    Put<std::uint16_t>(g, 34, static_cast<std::uint16_t>(text.size()));
    testgroups::PutText(g, 36, text);
    return Seal(g);
}

}  // namespace posmv
