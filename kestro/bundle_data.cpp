/*
 * Builds packet headers and the heartbeat payload from the applied sonar configuration and a
 * sensor record, and keeps a running ping counter. The header is written first, then the payload;
 * calc_packet_crc must come last, because the checksum covers the payload and takes its length
 * from the header. Numbers are stored through StoreU32, floating-point values as their bit
 * patterns.
 */
#include "kestro/bundle_data.h"

#include <cstring>

#include "kestro/convenience.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"

namespace {
volatile uint32_t ping_number = 0;

void put_f32(uint8_t* p, float v) {
    uint32_t u;
    memcpy(&u, &v, 4);
    sonar_protocol::StoreU32(p, u);
}
void put_u32(uint8_t* p, uint32_t v) { sonar_protocol::StoreU32(p, v); }
void put_f64(uint8_t* p, double v) {
    uint64_t u;
    memcpy(&u, &v, 8);
    // The low half goes first, four bytes before the high half.
    sonar_protocol::StoreU32(p, uint32_t(u));
    sonar_protocol::StoreU32(p + 4, uint32_t(u >> 32));
}
}  // namespace

void bundle_packet_header(uint8_t* packet, uint32_t type, uint32_t size, uint32_t version) {
    SonarPacketHeader h;
    h.type = type;
    h.size = size;
    h.version = version;
    h.reserved = 0;
    h.crc = 0;
    sonar_protocol::WriteHeader(packet, h);
}

uint32_t calc_packet_crc(uint8_t* packet) { return sonar_protocol::StorePacketCrc(packet); }

void bundle_heartbeat_packet(uint8_t* p, const sensor_t* s) {
    bundle_packet_header(p, sonar_protocol::PACKET_HEARTBEAT, HEARTBEAT_PACKET_SIZE, HEARTBEAT_PACKET_VERSION);
    // Clears the whole payload so that fields not written below go out as zero; without a sensor
    // record just the configuration and time fields are filled.
    memset(p + 24, 0, HEARTBEAT_PACKET_SIZE - 24);
    const sonar_config_t& a = sonar_config_fpga_applied;
    put_f32(p + 24, a.sound_velocity);
    put_f32(p + 28, a.sound_velocity_unfiltered);
    put_u32(p + 32, a.svp_state);
    put_f64(p + 36, snap_irigbregs_to_gm(nullptr, a.time_source));
    put_u32(p + 44, 0);
    put_u32(p + 76, uint32_t(time_status(nullptr, a.time_source)));
    if (!s) return;
    put_f32(p + 80, s->mb_temperature);
    put_f32(p + 84, s->psens_temperature);
    put_f32(p + 116, s->internal_pressure);
    put_f32(p + 120, s->siu_voltage);
    put_f32(p + 124, s->input_voltage);
    put_f32(p + 156, float(s->peak_adc));
    put_f32(p + 160, float(s->peak_bf));
    put_f32(p + 164, float(s->peak_bp));
    put_f32(p + 168, float(s->peak_mf));
    put_f32(p + 192, s->util_total);
    put_f32(p + 196, s->util_main);
    put_f32(p + 200, s->util_bathy);
    put_f32(p + 204, s->util_tp);
    put_f32(p + 208, s->util_snippet);
    put_f32(p + 212, s->util_periodic);
    put_f32(p + 216, 0.0f);
    put_f32(p + 220, 0.0f);
    put_f32(p + 224, s->memory_usage);
    put_u32(p + 228, s->uptime);
    put_u32(p + 232, s->ping_number);
}

float get_sound_velocity() {
    const sonar_config_t& a = sonar_config_fpga_applied;
    switch (a.svp_state) {
        case 2:
        case 3: return a.sound_velocity;
        // State 0 gives a quiet NaN, which compares unequal even to itself, so callers need isnan
        // to detect it. States other than 0, 2 and 3 give 0.
        case 0: {
            const uint32_t bits = 0x7FC00000u;
            float f;
            memcpy(&f, &bits, 4);
            return f;
        }
        default: return 0.0f;
    }
}

float get_unfiltered_sound_velocity() { return sonar_config_fpga_applied.sound_velocity_unfiltered; }

uint32_t get_ping_number_from_fpgaregs(const uint16_t* snapshot) {
    // Without a snapshot the conversion runs on a count of 0.
    return get_ping_number_from_irq_count_value(snapshot ? snapshot[BATHY_IRQ_CNT] : 0);
}

uint32_t get_demo_ping_number(uint32_t n) {
    // The caller gets the number after the step: following a reset, n of 3 returns 3.
    ping_number = ping_number + n;
    return ping_number;
}

uint32_t get_ping_number() { return ping_number; }
void reset_ping_number() { ping_number = 0; }
