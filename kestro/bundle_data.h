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

// ---------------------------------------------------------------------------------------------
// Ping packets. Builders fill a caller-owned buffer; the caller computes the CRC.

constexpr uint32_t BATHY_PACKET_HEADER_SIZE = 112;
constexpr uint32_t BATHY_RECORD_SIZE = 20;
constexpr uint32_t BATHY_MAX_RECORDS = 2048;
constexpr uint32_t BATHY_PACKET_MAX_SIZE = 41072;
constexpr uint32_t IMAGE_HEADER_SIZE = 192;
constexpr uint32_t SNIPPET_PACKET_SIZE = 135360;
constexpr uint32_t SIDESCAN_PACKET_MAX_SIZE = 131264;
constexpr uint32_t TP_PACKET_MAX_SIZE = 67108864u + 192u;
// Offset of the detection array of a bathymetry ring record that the snippet builder reads.
constexpr uint32_t RING_RECORD_DETECTIONS2_OFFSET = 3164;

// Persistent per-beam state of the quality pass (caller-owned, kept from ping to ping).
struct bathy_quality_state_t {
    int32_t sum[512];
    int32_t dev[512];
    uint16_t saved_quality[512];
    uint16_t colin[512];
};

int bundle_bathy_packet(uint8_t* packet, const uint16_t* detections, const uint16_t* reference, float rate, int beams,
                        const uint16_t* snapshot, const uint16_t* gates, int step, int check);
int resample_and_bundle_bathy_packet(uint8_t* packet, const uint16_t* detections, const uint16_t* reference,
                                     float rate, int beams, const uint16_t* snapshot, const uint16_t* gates,
                                     int check);
int bundle_md_bathy_packet(uint8_t* packet, const uint16_t* candidates, const uint16_t* reference, float rate,
                           const uint16_t* snapshot, const uint16_t* gates, int mean_factor, int reference_factor,
                           int table_factor, int gate_margin);
// sidescan: the sidescan input record (92-byte snapshot, then 8-byte samples).
int bundle_bathy_packet_from_sidescan(uint8_t* packet, const uint8_t* sidescan, int samples, const uint16_t* gates);
int bathy_packet_merge(uint8_t* destination, const uint8_t* source);
int bathy_packet_quality(uint8_t* packet, int snr_threshold, int time_tolerance, int leap_tolerance, int min_run,
                         bathy_quality_state_t* filter_state, int colinearity_weight, int time_weight);
int bathy_packet_uncertainty(uint8_t* packet, const uint16_t* values, int resampled);
// The uncertainties of the first count records interpolated by a resampling table.
int bathy_packet_uncertainty_by_table(uint8_t* packet, const uint16_t* values, int count, const int16_t* ch,
                                      const uint8_t* weight);
// Standard detections in the beam distribution of a `set_resample` data type code.
int distribute_and_bundle_bathy_packet(uint8_t* packet, const uint16_t* detections, const uint16_t* reference,
                                       float rate, int32_t code, const uint16_t* snapshot, const uint16_t* gates,
                                       int check);
uint16_t find_intensity_by_sn(uint16_t sample);
int compare_sn_function(const void* a, const void* b);
void set_bathy_output_code(uint8_t* packet, uint16_t code);
// Writes the 64-bit send time at offset into the packet.
void put_packet_time(uint8_t* packet, uint32_t offset, double time);

// Water column: the image samples are already at offset 192. Returns the packet size.
uint32_t bundle_tp_packet(uint8_t* packet, const uint16_t* snapshot);
// Number of bytes of image data bundle_tp_packet will frame for this snapshot (before the angles).
uint64_t tp_packet_data_bytes(const uint16_t* snapshot);
void bundle_snippet_packet(uint8_t* packet, const uint8_t* snippet_record, const uint8_t* centre_record,
                           const uint8_t* detection_record, int32_t offset);
void bundle_sidescan_packet(uint8_t* packet, const uint8_t* sidescan_record, uint16_t samples);
void bundle_georef_sidescan_packet(uint8_t* packet, const uint8_t* sidescan_record, uint16_t samples);
float calc_gain(int test_point, const uint16_t* snapshot);
// Time stamp of the ping of a snapshot in the configured time source (source 9 when not usable).
double ping_time_from_snapshot(const uint16_t* snapshot);
// Time now in the configured time source (source 9 when not usable), for send times.
double send_time_now();
