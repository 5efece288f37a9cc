#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kestro/logging.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"

namespace {

std::string SlurpVexaFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Writes of one port in the simulator's log.
std::vector<uint16_t> Writes(uint32_t addr) {
    std::vector<uint16_t> out;
    for (const vexa_sim_event& e : vexa_sim_log())
        if (e.addr == addr) out.push_back(e.value);
    return out;
}

class Vexa : public ::testing::Test {
protected:
    void SetUp() override { Start("62810-1-bbbdbb"); }
    void Start(const char* partno) {
        kestro_test::Boot(partno);
        map_fpgaregs(3);
        reset_vexaregs();
        vexa_init();
        vexa_sim_clear_log();
        log_path = kestro_test::TempDir("kestro_vexa") + "/kestro.log";
        init_logging(log_path.c_str());
        set_log_level(4);
    }
    // Advances the simulated ping counter so that every reading refreshes.
    void Ping(int n = 1) {
        for (int i = 0; i < n; ++i) sim_ping_tick();
    }
    std::string log_path;
};

TEST_F(Vexa, RawTransfersSplitIntoPiecesOfFourBytes) {
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(write_vexa_raw_i2c(bytes, 5, 0x10, 2), 0);
    EXPECT_EQ(Writes(VEXA_I2C_CMD), (std::vector<uint16_t>{0x1A13, 0x0214}));
    uint8_t back[5] = {};
    ASSERT_EQ(read_vexa_raw_i2c(back, 5, 0x10, 2), 0);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), std::vector<uint8_t>(bytes, bytes + 5));

    // Steering all boards at once writes offset and slope to 0x60..0x63 of each board.
    vexa_sim_clear_log();
    vexa_set_dir_now(0.2f, 1500.0f);
    const int16_t slope = vexa_table_slope(0);
    EXPECT_EQ(Writes(VEXA_I2C_CMD), (std::vector<uint16_t>{0x1863, 0x1963}));
    for (int b = 0; b < 2; ++b) {
        const uint8_t* s = vexa_sim_control().i2c[b];
        EXPECT_EQ(uint16_t(s[0x60] | s[0x61] << 8), uint16_t(8192 - slope));
        EXPECT_EQ(int16_t(s[0x62] | s[0x63] << 8), slope);
    }
    EXPECT_EQ(vexa_direction_count(), 1);
    EXPECT_EQ(Writes(VEXA_RAW_ENABLE), (std::vector<uint16_t>{2, 0}));

    // A master that stays busy ends the transfer with an error instead of hanging.
    vexa_sim_control().i2c_busy = true;
    EXPECT_NE(write_vexa_raw_i2c(bytes, 5, 0x10, 2), 0);
    EXPECT_NE(SlurpVexaFile(log_path).find("VEXA I2C master stays busy"), std::string::npos);
}

TEST_F(Vexa, BufferTransfersAreCheckedAndRetried) {
    int16_t delays[64] = {};
    ASSERT_EQ(write_delay_to_vexa(delays, 64), 0);
    EXPECT_EQ(Writes(VEXA_BUF_CTRL), (std::vector<uint16_t>{0x4000, 0x4020}));
    EXPECT_EQ(Writes(VEXA_I2C_CMD), (std::vector<uint16_t>{0x4079, 0x4179}));
    vexa_sim_clear_log();
    ASSERT_EQ(write_delay_to_vexa(delays, 32), 0);
    EXPECT_EQ(Writes(VEXA_BUF_CTRL), (std::vector<uint16_t>{0x4000}));

    // A pulse of 700 words: buffer 0 full, buffer 1 with the rest and zeros; one failed check on buffer 3.
    std::vector<uint16_t> pulse(700, 0x1111);
    vexa_sim_clear_log();
    vexa_sim_control().good_checks_first = 3;
    vexa_sim_control().fail_checks = 1;
    ASSERT_EQ(write_pulse_to_vexa(pulse.data(), 700, 0x80), 0);
    std::vector<uint16_t> want;
    for (int k = 0; k < 16; ++k) {
        want.push_back(uint16_t(0x80 | k << 8));
        if (k == 3) want.push_back(0x0380);
    }
    EXPECT_EQ(Writes(VEXA_BUF_CTRL), want);
    const std::string log = SlurpVexaFile(log_path);
    EXPECT_NE(log.find("CRC error in write VEXA pulse buffer 3, retries 254"), std::string::npos);
    EXPECT_EQ(log.find("CRC error in write VEXA pulse buffer 3 \n"), std::string::npos);
    std::vector<uint16_t> data = Writes(VEXA_BUF_DATA);
    EXPECT_TRUE(data.empty());  // data words are counted, not logged
    EXPECT_EQ(vexa_sim_control().buf_words, 512);

    // With the budget spent, the error is logged and the transfer goes on.
    vexa_sim_clear_log();
    vexa_sim_control().good_checks_first = 0;
    vexa_sim_control().fail_checks = 1000;
    const int8_t codes[64] = {};
    EXPECT_EQ(write_apz_to_vexa(codes, 64), 0);
    EXPECT_EQ(Writes(VEXA_BUF_CTRL).size(), 256u + 1u);
    EXPECT_NE(SlurpVexaFile(log_path).find("CRC error in write VEXA apz ch 0-31 board 0\n"), std::string::npos);
    EXPECT_NE(SlurpVexaFile(log_path).find("CRC error in write VEXA apz ch 32-63 board 1\n"), std::string::npos);

    // A port that stays busy fails the transfer.
    vexa_sim_control().fail_checks = 0;
    vexa_sim_control().buf_busy = true;
    EXPECT_NE(write_apz_to_vexa(codes, 64), 0);
}

TEST_F(Vexa, FirmwareImageGoesOutInBlocksOf256Words) {
    const std::string path = kestro_test::TempDir("kestro_vexa_img") + "/vexa.rbf";
    for (int size : {600, 601, 0}) {
        FILE* f = fopen(path.c_str(), "wb");
        for (int i = 0; i < size; ++i) fputc(i & 0xFF, f);
        fclose(f);
        f = fopen(path.c_str(), "rb");
        vexa_sim_clear_log();
        vexa_sim_control().prog_words = 0;
        EXPECT_EQ(prog_vexa_from_file(f), 0) << size;
        fclose(f);
        if (size == 0) {
            EXPECT_TRUE(Writes(VEXA_PROG_CTRL).empty());
        } else {
            EXPECT_EQ(Writes(VEXA_PROG_CTRL), (std::vector<uint16_t>{0x80FF, 0x012B})) << size;
            EXPECT_EQ(vexa_sim_control().prog_words, 300);
        }
    }
    FILE* f = fopen(path.c_str(), "wb");
    for (int i = 0; i < 600; ++i) fputc(i & 0xFF, f);
    fclose(f);
    f = fopen(path.c_str(), "rb");
    vexa_sim_control().prog_done_stays_clear = true;
    EXPECT_NE(prog_vexa_from_file(f), 0);
    vexa_sim_control().prog_busy = true;
    EXPECT_NE(prog_vexa_from_file(f), 0);
    fclose(f);
}

TEST_F(Vexa, VersionTextDecidesCompatibility) {
    EXPECT_TRUE(vexa_version_compatible);
    EXPECT_NE(std::string(vexa_version_string).find("100kHz"), std::string::npos);
    // The low-frequency model needs "100kHz" firmware: without it charging stays safe and the
    // apodisation zero.
    kestro_test::Boot("62840-1-bbbdbb");
    map_fpgaregs(3);
    reset_vexaregs();
    vexa_sim_set_version(0, "VEXA 2.1 200kHz");
    vexa_init();
    EXPECT_FALSE(vexa_version_compatible);
    EXPECT_NE(SlurpVexaFile(log_path).find("VEXA firmware not compatible with HW"), std::string::npos);
    vexa_charge_cycles[0] = 3000;
    vexa_ramp_cycles[0] = 9000;
    vexa_on();
    EXPECT_EQ(read_mapped_vexareg(0, VEXA_REG_PSU_RAMP), 20000);
    EXPECT_EQ(read_mapped_vexareg(0, VEXA_REG_PSU_CHARGE), 4);
    uint8_t codes[64];
    for (uint8_t& c : codes) c = 5;
    set_vexa_apz(codes);
    for (int e = 0; e < 64; ++e) EXPECT_EQ(applied_apz[e], 0);
    EXPECT_FLOAT_EQ(vexa_pitch, 0.00645f);
    EXPECT_FLOAT_EQ(vexa_cap, 0.0050439f);
}

TEST_F(Vexa, TriggerRateAndChargeLimit) {
    struct Case {
        bool rate;
        float value;
        int interval;
    } cases[] = {{true, 0.5f, 1000}, {true, 250.0f, 10}, {false, 2.0f, 1000}, {true, 10.0f, 100}};
    for (const Case& c : cases) {
        if (c.rate)
            vexa_set_trigger_rate(c.value);
        else
            vexa_set_trigger_period(c.value);
        EXPECT_EQ(vexa_trigger_interval, c.interval) << c.value;
        EXPECT_EQ(read_mapped_vexareg(0, VEXA_REG_RATE), c.interval);
        EXPECT_EQ(read_mapped_vexareg(1, VEXA_REG_RATE), c.interval);
    }
    EXPECT_EQ(vexa_max_charge_cycles, 3632);
    // The period is read back from board 0.
    write_mapped_vexareg(0, VEXA_REG_RATE, 250);
    EXPECT_FLOAT_EQ(vexa_get_trigger_period(), 0.25f);
    EXPECT_FLOAT_EQ(vexa_get_trigger_rate(), 4.0f);
}

TEST_F(Vexa, FilteredReadings) {
    vexa_sim_state& sim = vexa_sim_control();
    sim.vout_override[0] = 400;
    sim.vout_override[1] = 401;
    write_mapped_vexareg(0, VEXA_REG_PSU_CHARGE, 100);
    write_mapped_vexareg(1, VEXA_REG_PSU_CHARGE, 100);
    Ping();
    EXPECT_FLOAT_EQ(vexa_tx_voltage(), 40.0f);
    // Readings that scale to 0 or to 1000 and more leave the median as it is.
    for (int raw : {0, 1100}) {
        write_mapped_vexareg(0, VEXA_REG_VOUT_POST, uint16_t(raw));
        Ping();
        EXPECT_EQ(read_vexa_vout(0), 400) << raw;
    }
    // No reading refreshes twice in one ping.
    write_mapped_vexareg(0, VEXA_REG_VOUT_POST, 330);
    Ping();
    EXPECT_EQ(read_vexa_vout(0), 400);
    write_mapped_vexareg(0, VEXA_REG_VOUT_POST, 330);
    EXPECT_EQ(read_vexa_vout(0), 400);
    Ping();
    EXPECT_EQ(read_vexa_vout(0), 300);
    EXPECT_FLOAT_EQ(vexa_get_input_voltage(), 27.0f);

    Start("62810-1-bbbbbb");
    EXPECT_TRUE(std::isnan(vexa_tx_voltage()));
    char text[256];
    print_vexa_info(text, sizeof(text));
    EXPECT_STREQ(text, "Unit does not have VEXA features enabled\n");
}

TEST_F(Vexa, RegulatorMutesOnLowInputAndKeepsOperatorCharge) {
    vexa_sim_state& sim = vexa_sim_control();
    vexa_set_trigger_rate(10);
    uint8_t codes[64];
    for (uint8_t& c : codes) c = 3;
    set_vexa_apz(codes);
    calc_vexa_pulse(400000, 20000, 13, 0.0002f, 0, 0, nullptr);  // targets 40.0 V
    vexa_on();
    Ping();
    vexa_run_reg();
    EXPECT_TRUE(vexa_apz_global_enable);
    EXPECT_GT(vexa_charge_cycles[0], 0);
    EXPECT_LE(vexa_charge_cycles[0], 3632);
    EXPECT_GE(read_mapped_vexareg(0, VEXA_REG_PSU_RAMP), 2000);
    EXPECT_EQ(applied_apz[10], 3);

    // Input below the mute threshold: this ping and four more are muted.
    sim.vin = 150;
    vexa_reset_readings();
    Ping();
    vexa_run_reg();
    EXPECT_FALSE(vexa_apz_global_enable);
    EXPECT_EQ(applied_apz[10], 0);
    sim.vin = 270;
    vexa_reset_readings();
    for (int i = 0; i < 4; ++i) {
        Ping();
        vexa_run_reg();
        EXPECT_FALSE(vexa_apz_global_enable) << i;
    }
    Ping();
    vexa_run_reg();
    EXPECT_TRUE(vexa_apz_global_enable);
    EXPECT_EQ(applied_apz[10], 3);
    const std::string log = SlurpVexaFile(log_path);
    EXPECT_NE(log.find("freezing charge rate, muting tx"), std::string::npos);
    EXPECT_NE(log.find("unfreezing charge rate, unmuting tx"), std::string::npos);

    // An input that sags by more than 5 V while charging mutes as well.
    sim.vin_sag = 60;
    vexa_reset_readings();
    Ping();
    vexa_run_reg();
    EXPECT_FALSE(vexa_apz_global_enable);
    sim.vin_sag = 0;

    // A negative target leaves the operator's charge cycles alone; target 0 stops charging.
    vexa_set_psu(-1, 5000, 1234);
    Ping();
    vexa_run_reg();
    EXPECT_EQ(vexa_charge_cycles[0], 1234);
    EXPECT_EQ(read_mapped_vexareg(0, VEXA_REG_PSU_CHARGE), 1234);
    vexa_set_psu(0, 5000, 1234);
    Ping();
    vexa_run_reg();
    EXPECT_EQ(vexa_charge_cycles[0], 0);
    vexa_off();
    EXPECT_EQ(read_mapped_vexareg(1, VEXA_REG_PSU_RAMP), 20000);
    EXPECT_EQ(read_mapped_vexareg(1, VEXA_REG_PSU_CHARGE), 4);
}

TEST_F(Vexa, SteeringSlopesAndSweeps) {
    vexa_set_flip(1);
    vexa_set_hw_flip(0);
    EXPECT_EQ(vexa_dir_to_slope(float(M_PI / 2), 1500.0f), 1155);
    EXPECT_EQ(vexa_dir_to_slope(0.0f, 1500.0f), 0);
    EXPECT_EQ(vexa_slope_to_dir(0, 1500.0f), 0.0f);
    EXPECT_NEAR(vexa_slope_to_dir(1155, 1500.0f), M_PI / 2, 0.05);
    vexa_set_hw_flip(1);
    EXPECT_EQ(vexa_dir_to_slope(float(M_PI / 2), 1500.0f), -1155);
    EXPECT_NEAR(vexa_slope_to_dir(1155, 1500.0f), -M_PI / 2, 0.05);

    // Table entries are clamped to +-2047.
    vexa_set_hw_flip(0);
    const float c2046 = float(6.4e8 * double(vexa_pitch) / 2046.6);
    vexa_set_sweep(0, float(M_PI / 2), 1, c2046);
    EXPECT_EQ(vexa_table_slope(0), 2047);
    const float c3000 = float(6.4e8 * double(vexa_pitch) / 3000.0);
    vexa_set_sweep(0, float(-M_PI / 2), 1, c3000);
    EXPECT_EQ(vexa_table_slope(0), -2047);

    vexa_set_sweep(1.0f, 0, 3, 1500.0f);
    EXPECT_EQ(vexa_direction_count(), 3);
    EXPECT_FLOAT_EQ(vexa_nr_to_dir(0), -0.5f);
    EXPECT_FLOAT_EQ(vexa_nr_to_dir(1), 0.0f);
    EXPECT_FLOAT_EQ(vexa_nr_to_dir(2), 0.5f);
    EXPECT_EQ(vexa_slope_to_nr(uint16_t(vexa_table_slope(2))), 2);
    EXPECT_EQ(vexa_slope_to_nr(uint16_t(vexa_table_slope(0))), 0);
    EXPECT_EQ(vexa_slope_to_nr(999), 0);
    vexa_set_sinusoidal_sweep(1.0f, 0, 3, 1500.0f);
    EXPECT_NEAR(vexa_nr_to_dir(0), 0.5, 1e-6);
    EXPECT_NEAR(vexa_nr_to_dir(1), -0.25, 1e-6);
    EXPECT_NEAR(vexa_nr_to_dir(2), -0.25, 1e-6);
    vexa_set_random_sweep(1.0f, 0, 5, 1500.0f);
    std::vector<float> dirs(vexa_get_directions(), vexa_get_directions() + 5);
    std::sort(dirs.begin(), dirs.end());
    EXPECT_FLOAT_EQ(dirs[0], -0.5f);
    EXPECT_FLOAT_EQ(dirs[4], 0.5f);

    vexa_set_sweep(0.6f, 0, 4, 1500.0f);
    std::vector<int16_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(vexa_get_demo_slopeval(1));
    EXPECT_EQ(got, (std::vector<int16_t>{vexa_table_slope(1), vexa_table_slope(2), vexa_table_slope(3),
                                         vexa_table_slope(0)}));

    // Steering registers by the board count.
    vexa_set_steer(100);
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(read_mapped_vexareg(uint32_t(b), VEXA_REG_STEER_OFFSET), 8192 - 200);
        EXPECT_EQ(read_mapped_vexareg(uint32_t(b), VEXA_REG_STEER_SLOPE), 100);
    }
}

TEST_F(Vexa, PulseFocusAndApodisation) {
    static uint8_t buf[16384];
    auto word = [&](int i) { return uint16_t(buf[2 * i] | buf[2 * i + 1] << 8); };
    calc_vexa_pulse(400000, 0, 20, 100.3e-6f, 0, 0, buf);  // 501.5 samples: 500 used
    EXPECT_EQ(vexa_v_target[0], 750);
    int first = -1, last = -1;
    for (int i = 0; i < 8192; ++i)
        if (word(i)) {
            if (first < 0) first = i;
            last = i;
        }
    EXPECT_GE(first, 4033);
    EXPECT_LE(last, 4033 + 124);
    EXPECT_GT(last - first, 100);
    calc_vexa_pulse(400000, 0, -3, 100e-6f, 0, 0, buf);
    EXPECT_EQ(vexa_v_target[1], 12);
    for (int i = 0; i < 8192; ++i)
        if (word(i)) {
            EXPECT_GE(i, (32768 - 498) / 8);
            EXPECT_LE(i, (32768 - 498) / 8 + 124);
        }
    EXPECT_EQ(vexa_sqrt_plen, 7);

    int16_t delays[64];
    calc_vexa_focus(10.0f, 0.0f, 1500.0f, delays);
    EXPECT_EQ(delays[31], delays[32]);
    EXPECT_LT(delays[0], delays[31]);
    EXPECT_EQ(delays[0], delays[63]);
    EXPECT_NEAR(delays[31], 4000, 1);

    uint8_t codes[64];
    calc_vexa_apz(0, 10, 5, codes);
    for (int e = 0; e < 64; ++e) EXPECT_EQ(codes[e], (e >= 27 && e <= 36) ? 5 : 0) << e;
    calc_vexa_apz(15, 0, 9, codes);
    for (int e = 0; e < 64; ++e) EXPECT_EQ(codes[e], e == 5 ? 9 : 0) << e;
    EXPECT_EQ(apz_function(0.5f), 3);
    EXPECT_EQ(apz_function(-0.95f), -6);
    EXPECT_EQ(apz_function(0.08f), 0);

    // Masks: muting gives 0, inverting -4 (sent as 0xC); an unchanged table is not sent again.
    vexa_on();
    for (uint8_t& c : codes) c = 4;
    set_vexa_apz(codes);
    vexa_mute_element(5);
    EXPECT_EQ(applied_apz[5], 0);
    vexa_unmute_element(5);
    vexa_sim_clear_log();
    vexa_neg_element(5);
    EXPECT_EQ(applied_apz[5], -4);
    EXPECT_EQ(Writes(VEXA_BUF_CTRL), (std::vector<uint16_t>{0x8000, 0x8020}));
    vexa_sim_clear_log();
    set_vexa_apz(nullptr);
    EXPECT_TRUE(Writes(VEXA_BUF_CTRL).empty());
    vexa_pos_element(5);
    vexa_mute_element(0xFFFF);
    for (int e = 0; e < 64; ++e) EXPECT_EQ(applied_apz[e], 0);
    char text[80];
    EXPECT_EQ(vexa_sprint_mute_mask(text), 73);

    Start("62810-1-bbbcbb");
    vexa_mute_element(0);
    EXPECT_EQ(vexa_sprint_mute_mask(text), 37);
    EXPECT_STREQ(text, "|00000000 00000000 00000000 00000001|");
}

}  // namespace
