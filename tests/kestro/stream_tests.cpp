// Packet builders, bottom detection, demo data, gates and timing, the senders, the power rule and
// the periodic task of the head.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kestro/alg.h"
#include "kestro/bitmaptext.h"
#include "kestro/bundle_data.h"
#include "kestro/demo_data.h"
#include "kestro/kestro.h"
#include "kestro/kestro_threads.h"
#include "kestro/simroot.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"
#include "protocol/SonarPacketHeader.h"

namespace {

using kestro_test::Boot;
using kestro_test::Cmd;

uint32_t StreamU32(const uint8_t* p, size_t o) { return sonar_protocol::LoadU32(p + o); }
float StreamF32(const uint8_t* p, size_t o) {
    float f;
    memcpy(&f, p + o, 4);
    return f;
}

// A detection array with every beam at one sample number, strength and amplitude.
std::vector<uint16_t> Detections(uint16_t sample, uint16_t strength, uint16_t amp) {
    // 512 pairs of sample and strength come first, then 512 amplitudes: beam 10 has its sample at
    // 20, its strength at 21 and its amplitude at 1034.
    std::vector<uint16_t> d(1536);
    for (int b = 0; b < 512; ++b) {
        d[2 * b] = sample;
        d[2 * b + 1] = strength;
        d[1024 + b] = amp;
    }
    return d;
}

// A step of 4 over 512 beams gives 128 records, and a packet is a 112-byte header plus 20 bytes a
// record, so 112 + 20 * 128 = 2672. The same sum gives 5232 for the 256 records of the resampled
// packet.
TEST(BathyPacket, StepsSizesGatesAndMerge) {
    Boot();
    std::vector<uint8_t> p(BATHY_PACKET_MAX_SIZE), q(BATHY_PACKET_MAX_SIZE);
    auto det = Detections(2000, 400, 100);
    uint16_t regs[NUM_FPGA_REGS];
    read_mapped_fpgaregs(regs);
    reset_ping_number();
    // Without the angle-by-range corrections the record angles are the beam angles.
    memset(applied_sonar_config_teta_corr1, 0, sizeof(applied_sonar_config_teta_corr1));
    bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, regs, nullptr, 4, 0);
    EXPECT_EQ(StreamU32(p.data(), 32), 128u);
    EXPECT_EQ(StreamU32(p.data(), 8), 2672u);
    EXPECT_EQ(StreamU32(p.data(), 36), 1u);
    EXPECT_EQ(sonar_protocol::PayloadCrc(p.data(), 2672), calc_packet_crc(p.data()));
    // Record 0 comes from beam 2.
    EXPECT_FLOAT_EQ(StreamF32(p.data(), 112 + 4), applied_sonar_config_teta[2]);

    // A gate whose upper value is below 2 rejects the beam when checked.
    std::vector<uint16_t> gates(1024);
    for (int b = 0; b < 512; ++b) {
        gates[2 * b] = 1;
        gates[2 * b + 1] = 60000;
    }
    // Beam 10 alone gets the upper value 1. With step 1, record 10 belongs to beam 10, so the
    // record read below is the one whose gate was closed.
    gates[2 * 10 + 1] = 1;
    for (int check : {0, 1}) {
        bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, regs, gates.data(), 1, check);
        const uint8_t* rec = p.data() + 112 + 20 * 10;
        uint16_t flags;
        memcpy(&flags, rec + 16, 2);
        // Without the check the flags stay 7; with it the two low bits go, which leaves 4, and the
        // last byte of the record is cleared.
        EXPECT_EQ(flags, check ? 4 : 7);
        if (check) {
            EXPECT_EQ(rec[19], 0);
        }
    }

    resample_and_bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, regs, nullptr, 0);
    EXPECT_EQ(StreamU32(p.data(), 32), 256u);
    EXPECT_EQ(StreamU32(p.data(), 8), 5232u);

    // Merge stops at 2048 records.
    sonar_protocol::StoreU32(p.data() + 32, 2000);
    // The counts are set by hand: 2000 + 100 would be 2100, so the merge has to drop 52 records,
    // and the size field must follow the clipped count.
    sonar_protocol::StoreU32(q.data() + 32, 100);
    EXPECT_EQ(bathy_packet_merge(p.data(), q.data()), 2048);
    EXPECT_EQ(StreamU32(p.data(), 8), 112u + 20u * 2048u);
}

TEST(BathyPacket, QualityAndUncertaintyPassesSurviveDegenerateInput) {
    Boot();
    std::vector<uint8_t> p(BATHY_PACKET_MAX_SIZE);
    auto det = Detections(3000, 800, 100);
    bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 1, nullptr, nullptr, 1, 0);
    ASSERT_EQ(StreamU32(p.data(), 32), 1u);
    bathy_quality_state_t st{};
    // One record: the colinearity step has no line and is skipped.
    bathy_packet_quality(p.data(), 6, 150, 75, 20, &st, 64, 0);
    std::vector<uint16_t> values(1024, 0);
    // The second word of a pair is the one used: index 1 belongs to beam 0 and arrives as the
    // float at byte 8 of record 0.
    values[1] = 77;
    EXPECT_EQ(bathy_packet_uncertainty(p.data(), values.data(), 0), 1);
    EXPECT_EQ(StreamF32(p.data(), 112 + 8), 77.0f);

    // A steady flat bottom over many pings: the time filter settles and the records pass.
    bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, nullptr, nullptr, 2, 0);
    bathy_quality_state_t st2{};
    int passed = 0;
    for (int ping = 0; ping < 30; ++ping) {
        // The packet is built anew on each turn while st2 carries over, which lets the filter
        // settle. The last ping is the one judged: step 2 gives 256 records and all must pass.
        bundle_bathy_packet(p.data(), det.data(), nullptr, 78125.0f, 512, nullptr, nullptr, 2, 0);
        passed = bathy_packet_quality(p.data(), 6, 150, 75, 20, &st2, 64, 0);
    }
    EXPECT_EQ(passed, 256);
}

TEST(ImagePackets, SizesAnglesGainAndPingNumbers) {
    Boot();
    std::vector<uint8_t> rec(SNIPPET_RECORD_SIZE), p(SNIPPET_PACKET_SIZE);
    read_mapped_fpgaregs(reinterpret_cast<uint16_t*>(rec.data()));
    std::vector<uint8_t> ring(12380, 0);
    // An invalid gate must still leave defined values in the packet: beam 5 then reports start -1
    // and detection 1.
    sonar_config_gate_valid[5] = 0;
    bundle_snippet_packet(p.data(), rec.data(), ring.data(), ring.data(), 0);
    // The packet ends with two arrays of 512 16-bit words, the starts at 133312 and the detections
    // at 134336, so it closes at 134336 + 1024 = 135360.
    EXPECT_EQ(StreamU32(p.data(), 8), 135360u);
    EXPECT_EQ(StreamU32(p.data(), 32), 512u);
    EXPECT_EQ(StreamU32(p.data(), 36), 128u);
    int16_t start;
    uint16_t det;
    memcpy(&start, p.data() + 133312 + 2 * 5, 2);
    memcpy(&det, p.data() + 134336 + 2 * 5, 2);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(det, 1);

    bundle_sidescan_packet(p.data(), rec.data(), 0);
    EXPECT_EQ(StreamU32(p.data(), 8), 192u);
    bundle_georef_sidescan_packet(p.data(), rec.data(), 0);
    EXPECT_EQ(StreamU32(p.data(), 8), 2240u);
    EXPECT_EQ(calc_gain(9, nullptr), 0.000030517578125f);

    // Water column of a single beamformed channel: one angle, teta[700 mod 512].
    uint16_t regs[NUM_FPGA_REGS] = {};
    regs[PPI_MUX_CTRL_ADDR] = 3;
    regs[LVDS_CTRL_ADDR] = 700;
    regs[PPI_NUM_LINES_ADDR] = 4;
    std::vector<uint8_t> wc(192 + 2 * 256 * 4 + 4);
    // One channel of 512 two-byte samples follows the 192 header bytes, and a single float angle
    // closes the packet: 1220 bytes in all.
    const uint32_t size = bundle_tp_packet(wc.data(), regs);
    EXPECT_EQ(size, 192u + 2u * 1u * 512u + 4u);
    EXPECT_FLOAT_EQ(StreamF32(wc.data(), size - 4), applied_sonar_config_teta[188]);

    // After three bathymetry packets the next water-column packet carries ping 3.
    reset_ping_number();
    std::vector<uint8_t> b(BATHY_PACKET_MAX_SIZE);
    auto d = Detections(2000, 400, 100);
    // The ping counter is global, hence the reset above. Bathymetry packets advance it, and the
    // water-column packet repeats the latest number at byte 108.
    for (int i = 0; i < 3; ++i) bundle_bathy_packet(b.data(), d.data(), nullptr, 78125.0f, 512, regs, nullptr, 1, 0);
    bundle_tp_packet(wc.data(), regs);
    EXPECT_EQ(StreamU32(wc.data(), 108), 3u);
}

TEST(Heaps, AppendLimitAndTimeTags) {
    Boot();
    std::vector<uint8_t> p(BATHY_PACKET_MAX_SIZE);
    auto d = Detections(2000, 400, 100);
    bundle_bathy_packet(p.data(), d.data(), nullptr, 78125.0f, 512, nullptr, nullptr, 1, 0);  // 10352 bytes
    bathy_packet_heap_size = 0;
    int appended = 0;
    while (bathy_packet_heap_append(p.data()) == 0) ++appended;
    // The limit is strict: an append that would bring the heap to exactly BATHY_PACKET_HEAP_SIZE
    // is refused, hence the - 1 before the division.
    EXPECT_EQ(appended, int((BATHY_PACKET_HEAP_SIZE - 1) / 10352));
    bathy_packet_heap_timetag_and_crc(1234.5);
    // The packets lie back to back and are equally long here, so a stride of 10352 (112 + 20 *
    // 512) lands on each header.
    for (uint32_t at = 0; at < bathy_packet_heap_size; at += 10352) {
        double t;
        memcpy(&t, bathy_packet_heap + at + 48, 8);
        EXPECT_EQ(t, 1234.5);
        EXPECT_EQ(StreamU32(bathy_packet_heap, at + 20), sonar_protocol::PayloadCrc(bathy_packet_heap + at, 10352));
    }
    bathy_packet_heap_size = 0;

    std::vector<uint8_t> rec(SNIPPET_RECORD_SIZE), s(SIDESCAN_PACKET_MAX_SIZE);
    bundle_sidescan_packet(s.data(), rec.data(), 702);  // 3000 bytes
    sidescan_packet_heap_size = 0;
    EXPECT_EQ(sidescan_packet_heap_append(s.data()), 0);
    EXPECT_EQ(sidescan_packet_heap_append(s.data()), 0);
    EXPECT_EQ(sidescan_packet_heap_size, 6000u);
    sidescan_packet_heap_timetag_and_crc(99.0);
    double t;
    // A sidescan packet keeps its time at byte 112, not at 48 as a bathymetry packet does. Reading
    // the second packet shows that the pass goes beyond the first.
    memcpy(&t, sidescan_packet_heap + 3000 + 112, 8);
    EXPECT_EQ(t, 99.0);
    sidescan_packet_heap_size = 0;
}

TEST(BottomDetection, SmoothingModelAndFilter) {
    std::vector<uint16_t> in(2000, 1000), out(2000);
    qfilt_u16(in.data(), out.data(), 2000, 5);
    EXPECT_NEAR(out[1000], 984, 2);
    EXPECT_LT(out[0], 984);

    Boot();
    // Flat bottom: every beam good but the weak one and the two end beams without neighbours on
    // both sides (leaps with runs of 0); the model follows the detections.
    auto det = Detections(0, 400, 100);
    // A flat bottom lies at a slant range of depth / cos(angle). The table holds the cosine scaled
    // by 32767, so a beam with the entry 16384 (60 degrees) gets sample 3999, about twice the 2000
    // straight down.
    for (int b = 0; b < 512; ++b) det[2 * b] = uint16_t(2000.0 * 32767.0 / sonar_config_cos_aoi[b]);
    det[2 * 300 + 1] = 99;  // too weak
    std::vector<uint16_t> model(1024);
    // The model call clears the sample of a rejected beam in det itself, so the values to compare
    // with are copied first.
    const auto want = det;
    const int good = seafloor_model_3(det.data(), model.data(), 50, 30, 25, 100);
    EXPECT_EQ(good, 512 - 4 - 1 - 2);
    EXPECT_EQ(det[2 * 300], 0);
    for (int b : {20, 100, 256, 400, 490}) EXPECT_NEAR(model[2 * b], want[2 * b], want[2 * b] / 25) << b;  // the tables are coarse at the edges

    seafloor_points_deviation_filter_expand();
    // Expanding puts the filter state at 8192, and one run with shift 2 takes off a quarter: (8192
    // - 2048 + 50) >> 2 = 1548. The width therefore cannot collapse after a single good ping.
    seafloor_points_deviation_filter(model.data(), 0, 50, 2, 1, 200, 2, 1);
    for (int b = 0; b < 512; ++b) EXPECT_GE(model[2 * b + 1], (8192 - (8192 >> 2) + 50) >> 2);

    // Degenerate fits answer without dividing by zero.
    int32_t x[3] = {5, 5, 5}, y[3] = {1, 2, 3}, slope = 9, icpt = 9;
    lin_fit(x, y, 0, &slope, &icpt);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(icpt, 0);
    lin_fit(x, y, 3, &slope, &icpt);
    int32_t c0, c1, c2, xm;
    quad_fit(x, y, 3, &c0, &c1, &c2, &xm);
    EXPECT_EQ(xm, 5);
    EXPECT_EQ(roll_est(Detections(1000, 0, 0).data()), 0.0f);

    std::vector<uint8_t> p(BATHY_PACKET_MAX_SIZE);
    auto deep = Detections(60000, 400, 100);
    bundle_bathy_packet(p.data(), deep.data(), nullptr, 78125.0f, 512, nullptr, nullptr, 1, 0);
    sonar_protocol::StoreU32(p.data() + 28, 1);  // 1 Hz samples: far beyond 1000 m
    memcpy(p.data() + 24, &sonar_config_fpga_applied.sound_velocity, 4);
    // Byte 16 of a record holds the low flag bits; with 7 the records count as good, so the depth
    // limit decides the answer.
    for (uint32_t k = 0; k < 512; ++k) p[112 + 20 * k + 16] = 7;
    float one = 1.0f;
    memcpy(p.data() + 28, &one, 4);
    // At one sample a second, sample 60000 is tens of thousands of kilometres away; such a depth
    // is answered with the fixed value 1.
    EXPECT_EQ(calc_nadir_depth(p.data()), 1.0f);
}

TEST(DemoData, FirstPingBannerAndText) {
    Boot();
    reset_demo_data();
    auto det = Detections(0, 0, 0);
    fetch_demo_bath_data(det.data());
    for (int b : {0, 3, 132, 300, 511}) {
        EXPECT_EQ(det[2 * b + 1], 200) << b;
        EXPECT_EQ(det[1024 + b], 100) << b;
    }
    EXPECT_EQ(det[2 * 200], det[2 * (511 - 200)]);  // symmetric fan, flat 10 m

    uint8_t col[128];
    // The 7s reveal any byte the call leaves unwritten. The text starts with blanks, so the first
    // column must come out as zeros.
    memset(col, 7, sizeof(col));
    get_col_from_string("    KAVDEN    ", col, 128, 3.85f);
    for (uint8_t v : col) EXPECT_EQ(v, 0);

    std::vector<uint8_t> row(64);
    get_row_from_string("AB", 4, row.data(), 64, 0.2f, 1);
    EXPECT_EQ(row[0], (bitmap_font8x8['A'][1] >> 7) & 1);
    get_row_from_string("ABCDEFGH", 4, row.data(), 64, 0.2f, 0);  // wider than the row: clipped
}

TEST(GatesAndTiming, GatesWordsAndRates) {
    Boot();
    sonar_config_t& c = sonar_config_fpga;
    float start[512], stop[512];
    uint8_t valid[512];
    // Sound travels out and back, so a range r gives the time 2 * r / c: at 1500 m/s, 1 m is 1.33
    // ms and 50 m is 66.7 ms.
    calc_range_gates_time(1.0f, 50.0f, 1500.0f, start, stop, valid);
    EXPECT_FLOAT_EQ(start[0], 2.0f / 1500.0f);
    EXPECT_FLOAT_EQ(stop[511], 100.0f / 1500.0f);
    // Beams past 80 degrees see no depth window.
    for (int b = 0; b < 512; ++b) sonar_config_256_div_cos_aoi[b] = 256;
    // The table is 256 / cos(angle): 256 is straight down, and 2000 means a cosine of 0.128, about
    // 82.6 degrees.
    sonar_config_256_div_cos_aoi[0] = 2000;
    calc_depth_gates_time(10.0f, 11.0f, 1500.0f, start, stop, valid);
    EXPECT_EQ(valid[0], 0);
    EXPECT_EQ(valid[1], 1);
    set_bathy_gates_with_limit(start, stop, valid, 0.0f, 1.0f);
    // A beam without a window is written as 0 and 1. Its upper value is below 2, which is what the
    // packet builder rejects when it checks gates.
    EXPECT_EQ(fpga_mirror_peak_detection_params0[0], 0);
    EXPECT_EQ(fpga_mirror_peak_detection_params0[1], 1);
    start[2] = -1.0f;  // before the receive window: at most sample 6
    stop[2] = -1.0f;
    valid[2] = 1;
    set_bathy_gates_with_limit(start, stop, valid, -1.0f, 1.0f);
    // Entries 4 and 5 belong to beam 2. Even a window that ended before reception keeps an upper
    // sample of at least 17, so it cannot be mistaken for an invalid beam.
    EXPECT_EQ(fpga_mirror_peak_detection_params0[4], 1);
    EXPECT_GE(fpga_mirror_peak_detection_params0[5], 17);

    EXPECT_EQ(calc_h_decimation(512), 0);
    // The result is the step between beams less one: 512 / 64 - 1 = 7.
    EXPECT_EQ(calc_h_decimation(64), 7);
    c.tx_len = 0.001f;
    c.trigger_mode = 0;
    c.ping_rate = 50;
    c.range_time = 0.01f;
    ASSERT_EQ(calc_pingrate(&c), 0);
    // Ten pings of 1 ms fill 1 percent of a second; the pulse length, not range_time, holds the
    // rate down here.
    EXPECT_FLOAT_EQ(c.ping_rate, 10.0f);
    c.tx_len = 0.0001f;
    c.trigger_mode = 1;
    c.ping_rate = 13.7f;
    calc_pingrate(&c);
    EXPECT_FLOAT_EQ(c.ping_rate, 13.0f);

    // The adaptive rate keeps range_time within 0.008 s and the outer gate.
    c.gate_max_time = 0.2f;
    c.ping_rate = 1;
    for (int i = 0; i < 3; ++i) sim_ping_tick();
    // A wanted time of 0 is lifted to 0.008 s, and the 5 s asked for later is cut to
    // gate_max_time.
    run_adaptive_pingrate(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.range_time, 0.008f);
    for (int i = 0; i < 3; ++i) sim_ping_tick();
    run_adaptive_pingrate(1.0f, 5.0f);
    EXPECT_FLOAT_EQ(c.range_time, 0.2f);
}

TEST(Power, RuleAndCommands) {
    // The second argument of pwr_state is the automatic mode: -1 ignores clients, heat and
    // voltage, 0 ignores the client count, and 1 needs a client. The last two arguments are
    // temperature and voltage; 60 degrees is already too hot, 59 is not. The low-voltage cycle is
    // remembered between calls, hence the resets.
    pwr_state_reset();
    EXPECT_EQ(pwr_state(1, -1, 0, 90.0f, 5.0f), 1);
    EXPECT_EQ(pwr_state(1, 1, 0, 20.0f, 27.0f), 0);
    EXPECT_EQ(pwr_state(1, 0, 0, 20.0f, 27.0f), 1);
    EXPECT_EQ(pwr_state(1, 1, 2, 60.0f, 27.0f), 0);
    EXPECT_EQ(pwr_state(1, 1, 2, 59.0f, 27.0f), 1);
    // 18 V: off for three checks, on for two, and so on.
    pwr_state_reset();
    std::vector<int> seen;
    for (int i = 0; i < 10; ++i) seen.push_back(pwr_state(1, 1, 1, 20.0f, 18.0f));
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 1, 0, 0, 0, 1, 1}));
    pwr_state_reset();

    Boot();
    sensor.mb_temperature = 20.0f;
    sensor.input_voltage = 27.0f;
    pwr_ctrl_clients = 0;
    EXPECT_EQ(Cmd("on"), "on #Keeping off, waiting for data clients\r\n");
    EXPECT_EQ(Cmd("auto_power_off -1"), "auto_power_off -1 # hard off\r\n");
    EXPECT_EQ(Cmd("on"), "on #Turning Tx and ADCs on\r\n");
    EXPECT_EQ(sonar_config_fpga_applied.rx_on, 1);
    EXPECT_EQ(Cmd("off"), "off #Turning Tx and ADCs off\r\n");
    EXPECT_EQ(sonar_config_fpga_applied.rx_on, 0);
    EXPECT_EQ(Cmd("set_power 0"), "set_power 0 #Turning Tx and ADCs off\r\n");
    EXPECT_EQ(Cmd("auto_power_off 1"), "auto_power_off 1 # on\r\n");
    pwr_ctrl_clients = 1;
    // The reply shows the value put in force, not the one typed: 5 becomes 1, and further down
    // sidescan mode 40 becomes 31 and 4 becomes 0.
    EXPECT_EQ(Cmd("set_power 5"), "set_power 1 #Turning Tx and ADCs on\r\n");
    pwr_ctrl_clients = 0;
    EXPECT_EQ(Cmd("set_sidescan_mode 40"), "set_sidescan_mode 31 # cropped georef sidescan amp\r\n");
    EXPECT_EQ(Cmd("set_sidescan_mode 4"), "set_sidescan_mode 0 # snippets\r\n");
}

TEST(Senders, NonReadingClientIsDroppedOthersGetWholePackets) {
    Boot();
    int slow[2], fast[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, slow), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fast), 0);
    int small = 4096;
    setsockopt(slow[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    ASSERT_EQ(heartbeat_clientlist_add(slow[0]), 0);
    ASSERT_EQ(heartbeat_clientlist_add(fast[0]), 0);
    ASSERT_EQ(write(fast[1], "hello", 5), 5);  // logged and ignored
    // The limit is global: it is lowered so that the stalled client is given up soon, and raised
    // again after the loop.
    data_client_undead_limit = 5;
    std::vector<uint8_t> pkt(HEARTBEAT_PACKET_SIZE);
    bundle_heartbeat_packet(pkt.data(), &sensor);
    calc_packet_crc(pkt.data());
    std::vector<uint8_t> got(HEARTBEAT_PACKET_SIZE);
    int calls = 0;
    while (heartbeat_clientlist_index(slow[0]) >= 0 && calls < 2000) {
        send_to_all_heartbeat_clients(pkt.data(), pkt.size());
        ++calls;
        // The fast client is read after each send, so its buffer does not fill up. Comparing whole
        // packets shows that a stalled neighbour costs it no bytes.
        ASSERT_EQ(recv(fast[1], got.data(), got.size(), MSG_WAITALL), ssize_t(got.size()));
        ASSERT_EQ(got, pkt);
    }
    EXPECT_LT(calls, 2000);
    EXPECT_LT(heartbeat_clientlist_index(slow[0]), 0);
    EXPECT_GE(heartbeat_clientlist_index(fast[0]), 0);
    data_client_undead_limit = 10000;
    heartbeat_clientlist_remove(fast[0]);
    close(fast[0]);
    close(fast[1]);
    close(slow[1]);
}

TEST(PeriodicTask, HeartbeatEveryFourthTurnAndWatchdog) {
    Boot();
    // The simulated root is set before the watchdog is opened so that the open already works below
    // the temporary directory. It is global and is cleared at the end.
    sim_root_set(kestro_test::TempDir("periodic").c_str());
    ASSERT_EQ(watchdog_open(), 0);
    int hb[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, hb), 0);
    ASSERT_EQ(heartbeat_clientlist_add(hb[0]), 0);
    std::vector<uint8_t> packet(HEARTBEAT_PACKET_SIZE);
    watchdog_timer = -1;
    // Four turns make a second, so 12 turns give 3 heartbeats and 3 feeds.
    for (unsigned long t = 0; t < 12; ++t) periodic_task_turn(t, packet.data());
    int beats = 0;
    std::vector<uint8_t> buf(HEARTBEAT_PACKET_SIZE);
    // The sends are done by now, so the socket is drained without waiting, and an empty queue ends
    // the loop.
    while (recv(hb[1], buf.data(), buf.size(), MSG_DONTWAIT | MSG_WAITALL) == ssize_t(buf.size())) {
        EXPECT_EQ(StreamU32(buf.data(), 4), 7u);
        EXPECT_EQ(StreamU32(buf.data(), 20), sonar_protocol::PayloadCrc(buf.data(), 280));
        ++beats;
    }
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(watchdog_feed_count(), 3u);  // watchdog off: fed every second
    // Countdown of two seconds without a command: fed once more, then no longer; transmitter off.
    set_tx_on();
    watchdog_timer = 2;
    // The turn number goes on at 12 to keep the rhythm of four. Three seconds pass: the countdown
    // falls from 2 to 1 with a feed, then to 0, where feeding stops and the transmitter is
    // switched off.
    for (unsigned long t = 12; t < 24; ++t) periodic_task_turn(t, packet.data());
    EXPECT_EQ(watchdog_feed_count(), 4u);
    EXPECT_EQ(watchdog_timer, 0);
    EXPECT_EQ(tx_is_on(), 0);
    Cmd("why");  // any command reloads the countdown
    EXPECT_EQ(watchdog_timer, sonar_config_fpga.watchdog_reload);
    heartbeat_clientlist_remove(hb[0]);
    close(hb[0]);
    close(hb[1]);
    sim_root_set(nullptr);
}

}  // namespace
