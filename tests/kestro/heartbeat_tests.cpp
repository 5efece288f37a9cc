/*
 * Checks the bytes of the heartbeat packet and the values that the ping packets take from shared
 * state. The heartbeat test fills a sensor record and the applied configuration, bundles them, and
 * reads the fields back at fixed offsets. The second test sets the probe state in the applied
 * configuration and looks at the sound velocity and ping number that the getters return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kestro/bundle_data.h"
#include "kestro/sonar_config.h"
#include "kestro_test_util.h"
#include "protocol/SonarPacketHeader.h"

namespace {

float F32(const uint8_t* p) {
    // The bits are loaded as an integer and copied into a float, which avoids reading the byte
    // buffer through a float pointer.
    uint32_t u = sonar_protocol::LoadU32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

TEST(Heartbeat, LayoutAndZeroRanges) {
    kestro_test::Boot();
    // Set after Boot, which would overwrite it, and in the applied record, where the bundler takes
    // it from.
    sonar_config_fpga_applied.sound_velocity = 1487.5f;
    sonar_config_fpga_applied.svp_state = 1;
    sensor_t s = {};
    s.mb_temperature = 31.5f;
    s.psens_temperature = 22.0f;
    s.internal_pressure = 1001.0f;
    s.siu_voltage = 12.0f;
    s.input_voltage = 27.0f;
    s.peak_adc = 100;
    s.peak_mf = 400;
    s.util_total = 9.0f;
    s.memory_usage = 42.0f;
    s.uptime = 3600;
    s.ping_number = 77;
    uint8_t p[HEARTBEAT_PACKET_SIZE];
    // The buffer starts as 0xAA, so a zero found later was written by the bundler and not left
    // over.
    memset(p, 0xAA, sizeof(p));
    bundle_heartbeat_packet(p, &s);
    // Must come before ReadHeader, because it also stores the CRC in the packet that h is read
    // from.
    const uint32_t crc = calc_packet_crc(p);
    const SonarPacketHeader h = sonar_protocol::ReadHeader(p);
    EXPECT_EQ(h.preamble, 0xDEADBEEFu);
    EXPECT_EQ(p[0], 0xEF);
    EXPECT_EQ(h.type, 7u);
    EXPECT_EQ(h.size, 280u);
    EXPECT_EQ(h.version, 1u);
    EXPECT_EQ(h.reserved, 0u);
    EXPECT_EQ(h.crc, crc);
    EXPECT_FLOAT_EQ(F32(p + 24), 1487.5f);  // raw value whatever the state
    EXPECT_EQ(sonar_protocol::LoadU32(p + 32), 1u);
    EXPECT_FLOAT_EQ(F32(p + 80), 31.5f);
    EXPECT_FLOAT_EQ(F32(p + 84), 22.0f);
    EXPECT_FLOAT_EQ(F32(p + 116), 1001.0f);
    EXPECT_FLOAT_EQ(F32(p + 120), 12.0f);
    EXPECT_FLOAT_EQ(F32(p + 124), 27.0f);
    EXPECT_FLOAT_EQ(F32(p + 156), 100.0f);
    EXPECT_FLOAT_EQ(F32(p + 168), 400.0f);
    EXPECT_FLOAT_EQ(F32(p + 192), 9.0f);
    EXPECT_FLOAT_EQ(F32(p + 224), 42.0f);
    EXPECT_EQ(sonar_protocol::LoadU32(p + 228), 3600u);
    EXPECT_EQ(sonar_protocol::LoadU32(p + 232), 77u);
    // Pairs of first offset and end offset, the end not included; the last pair runs to the packet
    // size of 280. Bytes neither listed here nor read above, such as 28 to 31, are not checked.
    const int zero[][2] = {{44, 48}, {48, 76}, {88, 116}, {128, 156}, {172, 192}, {216, 224}, {236, 280}};
    for (const auto& z : zero)
        for (int i = z[0]; i < z[1]; ++i) EXPECT_EQ(p[i], 0) << i;
}

TEST(PingPackets, SoundVelocityByProbeState) {
    kestro_test::Boot();
    sonar_config_fpga_applied.sound_velocity = 1490.0f;
    sonar_config_fpga_applied.svp_state = 0;
    uint32_t bits;
    float v = get_sound_velocity();
    // State 0 gives a quiet NaN, which compares unequal even to itself, so its bits are compared.
    memcpy(&bits, &v, 4);
    EXPECT_EQ(bits, 0x7FC00000u);
    sonar_config_fpga_applied.svp_state = 1;
    EXPECT_EQ(get_sound_velocity(), 0.0f);
    for (uint8_t st : {2, 3}) {
        sonar_config_fpga_applied.svp_state = st;
        EXPECT_EQ(get_sound_velocity(), 1490.0f);
    }
    // The state is still 3 from the loop and the velocity 1490, yet the unfiltered value is 0.
    EXPECT_EQ(get_unfiltered_sound_velocity(), 0.0f);
    reset_ping_number();
    // The demo call moves the shared counter, and get_ping_number then returns the same 3.
    EXPECT_EQ(get_demo_ping_number(3), 3u);
    EXPECT_EQ(get_ping_number(), 3u);
}

}  // namespace
