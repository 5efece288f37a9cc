#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kestro/kestro_threads.h"
#include "kestro/logging.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Images of the test beam layout (64 samples by 512 beams) and of the noise layout (128 by 128).
int extra_beam = -1;     // a further beam that carries signal
int dead_beam = -1;      // a test beam without signal
int noisy_channel = -1;  // a channel far too loud at noisy_gain
int noisy_gain = 20;
int fetches = 0;

int FeedImage(uint16_t* img, uint16_t*) {
    ++fetches;
    const sonar_config_t& a = sonar_config_fpga_applied;
    if (a.bf_mode == 3) {
        memset(img, 0, 64 * 512 * 2);
        for (int beam : {a.bf_test_a, extra_beam})
            if (beam >= 0 && beam != dead_beam)
                for (int s = 0; s < 64; ++s) img[s * 512 + beam] = 300;
        return 0;
    }
    const int g = int(a.analog_gain);
    const int level = 200 << (g / 10);
    for (int row = 0; row < 128; ++row)
        for (int ch = 0; ch < 128; ++ch) {
            int v = (row % 2 ? level : -level);
            if (ch == noisy_channel && g == noisy_gain) v *= 50;
            img[row * 128 + ch] = uint16_t(int16_t(std::max(-32768, std::min(32767, v))));
        }
    return 0;
}

class BuiltInTest : public ::testing::Test {
protected:
    void SetUp() override { Start("62810-1-bbbbbb"); }
    void Start(const char* partno) {
        kestro_test::Boot(partno);
        map_fpgaregs(3);
        reset_vexaregs();
        vexa_init();
        log_path = kestro_test::TempDir("kestro_bit") + "/kestro.log";
        init_logging(log_path.c_str());
        set_log_level(4);
        bit_image_hook = FeedImage;
        bit_fetch_pause_ms = 0;
        wait_irq_timeout_ms = 0;
        extra_beam = dead_beam = noisy_channel = -1;
        fetches = 0;
    }
    void TearDown() override {
        bit_image_hook = nullptr;
        bit_fetch_pause_ms = 20;
        wait_irq_timeout_ms = 2000;
        memset(sonar_config_bad_elements, 0, 128);
    }
    std::string log_path;
};

TEST_F(BuiltInTest, ChannelOrder) {
    struct Case {
        int extra, dead, result;
        const char* line;
    } cases[] = {
        {-1, -1, 0, "bit_channel_order_test success"},
        {35, -1, 1, "bit_channel_order_test, signal on ch  35 when  30 enabled"},
        {-1, 31, 2, "bit_channel_order_test, no signal on ch  31 when  31 enabled"},
    };
    for (const Case& c : cases) {
        extra_beam = c.extra;
        dead_beam = c.dead;
        EXPECT_EQ(bit_channel_order_test(), c.result) << c.line;
        EXPECT_NE(Slurp(log_path).find(c.line), std::string::npos) << c.line;
    }
    EXPECT_EQ(fetches, 12);
    EXPECT_EQ(bit_test_element, 64);

    // A stray signal and a dead beam: failed, with minus the offset of the stray beam.
    extra_beam = 40;
    dead_beam = 32;
    EXPECT_EQ(bit_channel_order_test(), -(40 - 33));
    EXPECT_NE(Slurp(log_path).find("bit_channel_order_test failed"), std::string::npos);

    memset(sonar_config_bad_elements, 1, 128);
    extra_beam = dead_beam = -1;
    EXPECT_EQ(bit_channel_order_test(), 0);
    EXPECT_EQ(bit_test_element, 0);
}

TEST_F(BuiltInTest, AdcNoise) {
    EXPECT_EQ(bit_adc_noise_test(), 0);
    EXPECT_NE(Slurp(log_path).find("bit_adc_noise_test success"), std::string::npos);
    EXPECT_EQ(fetches, 9);

    noisy_channel = 7;
    EXPECT_EQ(bit_adc_noise_test(), -1);
    const std::string log = Slurp(log_path);
    EXPECT_EQ(CountOf(log, "BIT_ADC_TEST: Noise on ch"), 1u);
    EXPECT_NE(log.find("BIT_ADC_TEST: Noise on ch 7 with vga at 20.0dB measures"), std::string::npos);
    EXPECT_NE(log.find("limit is 250 to 4000"), std::string::npos);
    EXPECT_EQ(CountOf(log, "bit_adc_noise_test failed"), 1u);
}

TEST_F(BuiltInTest, NoImageEndsTheTestAsFailed) {
    bit_image_hook = [](uint16_t*, uint16_t*) { return -1; };
    bit_fetch_limit = 5;
    EXPECT_NE(bit_adc_noise_test(), 0);
    EXPECT_NE(bit_channel_order_test(), 0);
    bit_fetch_limit = 250;
    EXPECT_NE(Slurp(log_path).find("bit_test: no image from the image port"), std::string::npos);
}

TEST_F(BuiltInTest, TransmitterTest) {
    EXPECT_EQ(bit_vexa_tx_test(), 0);
    EXPECT_EQ(Slurp(log_path).find("VEXA BIT"), std::string::npos);
    EXPECT_EQ(kestro_test::Cmd("run_bit_test 3"), "bit_vexa_tx_test SUCCESS\r\n");

    Start("62810-1-bbbdbb");
    EXPECT_EQ(bit_vexa_tx_test(), 0);
    const std::string log = Slurp(log_path);
    EXPECT_NE(log.find("VEXA BIT e_leak[1] = "), std::string::npos);
    const size_t at = log.find("VEXA BIT e_droop_mJ = [");
    ASSERT_NE(at, std::string::npos);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(CountOf(line, ","), 63u);
    EXPECT_EQ(line.back(), ']');
    EXPECT_EQ(vexa_mute_mask[0], 0xFFFFFFFFu);
    EXPECT_EQ(vexa_mute_mask[1], 0xFFFFFFFFu);
}

}  // namespace
