#pragma once
// Packet builders of the head: the 24-byte header (shared framing library), the payload CRC,
// the heartbeat payload and the values shared by all ping packets.

#include <cstddef>
#include <cstdint>

#include "protocol/SonarPacketHeader.h"

constexpr uint32_t HEARTBEAT_PACKET_SIZE = 280;
constexpr uint32_t HEARTBEAT_PACKET_VERSION = 1;

// Sensor and load figures refreshed by the periodic task; the heartbeat copies them.
struct sensor_t {
    float mb_temperature;
    float internal_pressure;
    float psens_temperature;
    float input_voltage;
    float siu_voltage;
    uint16_t peak_adc, peak_bf, peak_bp, peak_mf;
    float util_total, util_main, util_bathy, util_tp, util_snippet, util_periodic;
    float reserved0, reserved1;
    float memory_usage;
    uint32_t uptime;
    uint32_t ping_number;
};
extern sensor_t sensor;

// Writes the header fields (preamble, type, size, version, reserved 0, crc 0) into packet.
void bundle_packet_header(uint8_t* packet, uint32_t type, uint32_t size, uint32_t version);
// CRC-32 of bytes 24..size-1 (size from the header), stored at offset 20 and returned.
uint32_t calc_packet_crc(uint8_t* packet);
// Fills a 280-byte heartbeat buffer (without its CRC).
void bundle_heartbeat_packet(uint8_t* packet, const sensor_t* s);

float get_sound_velocity();
float get_unfiltered_sound_velocity();
uint32_t get_ping_number_from_fpgaregs(const uint16_t* snapshot);
uint32_t get_demo_ping_number(uint32_t n);
uint32_t get_ping_number();
void reset_ping_number();
