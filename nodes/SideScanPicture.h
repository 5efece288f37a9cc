#pragma once
// A rendered sidescan picture, and the mass sidescan packet made from one.

#include "model/NodePackets.h"

#include <cstdint>
#include <memory>
#include <vector>

template <typename T>
struct SideScanPicture {
    std::shared_ptr<std::vector<T>> image;  // width × height samples, row 0 the newest line
    int32_t width = 0;
    int32_t height = 0;
    double start_time = 0.0;      // s, two-way time of the first sample of the widest line
    double end_time = 0.0;        // s, largest two-way time of a last sample
    double sound_velocity = 0.0;  // m/s, of the widest line
    double min_range = 0.0;       // m
    double max_range = 0.0;       // m
};

// A new packet with the picture's fields; it shares the picture's image.
template <typename Packet, typename T>
std::shared_ptr<Packet> MakeMassSideScanPacket(const SideScanPicture<T>& picture, int32_t sonarIdNumber) {
    auto packet = std::make_shared<Packet>();
    packet->image = picture.image;
    packet->width = picture.width;
    packet->height = picture.height;
    packet->start_time = picture.start_time;
    packet->end_time = picture.end_time;
    packet->sound_velocity = picture.sound_velocity;
    packet->min_range = picture.min_range;
    packet->max_range = picture.max_range;
    packet->sonar_id_number = sonarIdNumber;
    return packet;
}

// The picture fields of a packet (sharing its image).
template <typename T, int id>
SideScanPicture<T> PictureOf(const MassSideScanPacket<T, id>& packet) {
    SideScanPicture<T> p;
    p.image = packet.image;
    p.width = packet.width;
    p.height = packet.height;
    p.start_time = packet.start_time;
    p.end_time = packet.end_time;
    p.sound_velocity = packet.sound_velocity;
    p.min_range = packet.min_range;
    p.max_range = packet.max_range;
    return p;
}
