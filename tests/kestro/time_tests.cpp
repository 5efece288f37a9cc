/*
 * Exercises the time conversions, the time sources with their status codes, the NTP log reader and
 * small parsing helpers. The fixture replaces the system clock with a variable that the tests move
 * forward by hand, so ages and update intervals can be tried without waiting. Epochs, corrections
 * and the NTP status are global and outlast a call, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kestro/convenience.h"
#include "kestro/ntp.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"

namespace {

// The value is not set back between tests, so expectations are written relative to it.
double time_fake_now = 1700000000.0;
double TimeFakeClock() { return time_fake_now; }

struct TimeFixture : ::testing::Test {
    void SetUp() override {
        set_os_time_func(TimeFakeClock);
        reset_time_sources();
        reset_fpgaregs();
        map_fpgaregs(3);
    }
    void TearDown() override {
        set_os_time_func(nullptr);
        ntp_set_log_path("");
    }
};

TEST_F(TimeFixture, Conversions) {
    EXPECT_DOUBLE_EQ(irigb_to_gm(2020, 1, 0, 0, 0), 1577836800.0);
    EXPECT_DOUBLE_EQ(irigb_to_gm(1970, 1, 0, 0, 0), 0.0);
    int y, doy, h, m;
    float s;
    // Days of the year count from 1: 59 days after 1 January is day 60, which is 29 February in
    // 2020.
    gm_to_irigb(1577836800.0 + 86400 * 59 + 3600 * 13 + 60 * 7 + 9.5, &y, &doy, &h, &m, &s);
    EXPECT_EQ(y, 2020);
    EXPECT_EQ(doy, 60);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(m, 7);
    EXPECT_FLOAT_EQ(s, 9.5f);
    // Leap year end.
    gm_to_irigb(irigb_to_gm(2020, 366, 23, 59, 59), &y, &doy, &h, &m, &s);
    EXPECT_EQ(y, 2020);
    EXPECT_EQ(doy, 366);
}

TEST_F(TimeFixture, CalendarConversionIsClosedFormAndBounded) {
    int y, doy, h, m;
    float s;
    struct {
        double t;
        int year, doy, hour;
    } cases[] = {
        {0.0, 1970, 1, 0},
        {-1.0, 1969, 365, 23},
        {951782400.0, 2000, 60, 0},            // 29 February 2000
        {4107542400.0, 2100, 60, 0},           // 1 March 2100 (2100 is no leap year)
        {4133894400.0, 2100, 365, 0},          // 31 December 2100
        {253402300799.0, 9999, 365, 23},
        {-62135596800.0, 1, 1, 0},             // 1 January of the year 1
    };
    for (const auto& c : cases) {
        gm_to_irigb(c.t, &y, &doy, &h, &m, &s);
        EXPECT_EQ(y, c.year) << c.t;
        EXPECT_EQ(doy, c.doy) << c.t;
        EXPECT_EQ(h, c.hour) << c.t;
        if (c.t >= 0) {
            EXPECT_DOUBLE_EQ(irigb_to_gm(y, doy, h, m, s), c.t) << c.t;
        }
    }
    // Times no clock holds convert at once to some bounded calendar value.
    for (double t : {1e19, 1e308, -1e19, -1e308, double(INFINITY), double(-INFINITY), double(NAN)}) {
        // Converting a double to an integer type that cannot hold it is undefined in C++, so such
        // input has to be bounded before it is split into days and hours. The year is left
        // unchecked here.
        gm_to_irigb(t, &y, &doy, &h, &m, &s);
        EXPECT_GE(doy, 1) << t;
        EXPECT_LE(doy, 366) << t;
        EXPECT_TRUE(h >= 0 && h < 24 && m >= 0 && m < 60) << t;
    }
    // The valid range is half open: 0 belongs to it, MAX_CLOCK_TIME does not.
    EXPECT_TRUE(valid_clock_time(0.0));
    EXPECT_FALSE(valid_clock_time(-1.0));
    EXPECT_FALSE(valid_clock_time(MAX_CLOCK_TIME));
    EXPECT_FALSE(valid_clock_time(double(NAN)));
}

TEST_F(TimeFixture, ZdaParser) {
    // Negative results are error codes: -3 for an empty string, -1 for a missing dollar sign, -2
    // for a sentence that is too short.
    EXPECT_DOUBLE_EQ(zda_to_gm(""), -3.0);
    EXPECT_DOUBLE_EQ(zda_to_gm("no dollar"), -1.0);
    EXPECT_DOUBLE_EQ(zda_to_gm("$GPZDA,120000.00,01,01,2020,00"), -2.0);  // 30 characters
    EXPECT_DOUBLE_EQ(zda_to_gm("$GPZDA,120000.25,02,01,2020,00,00*45"), 1577836800.0 + 86400 + 43200 + 0.25);
    // The last two fields are the local zone, here 1 h 30 min, which is taken off: 12:00 becomes
    // 10:30.
    EXPECT_DOUBLE_EQ(zda_to_gm("$GPZDA,120000.00,01,01,2020,01,30*45"), 1577836800.0 + 43200 - 5400);
    // A sentence with a field out of range is skipped.
    EXPECT_LT(zda_to_gm("$GPZDA,990000.00,01,01,2020,00,00*45"), 0.0);
}

TEST_F(TimeFixture, SourcesAndStatus) {
    // Source 9 gives counter times.
    uint16_t snap[NUM_FPGA_REGS] = {};
    snap[TX_TRIG_REFCNT_2] = 1;  // high half 1, low half 0
    EXPECT_NEAR(tx_fpgaregs_to_gm(snap, 9), 35.7913941333, 1e-9);
    // OS clock: the epoch is now minus the counter time (the live counter reads 0).
    update_epoch(nullptr, 1);
    EXPECT_DOUBLE_EQ(snap_irigbregs_to_gm(nullptr, 1), time_fake_now);
    time_fake_now += 0.5;  // not yet due
    update_epoch(nullptr, 1);
    // The counter stands at 0, so the reported time is the stored epoch and lags until an update
    // is due. After 0.5 s the old epoch still holds; after 1.1 s a new one is taken.
    EXPECT_DOUBLE_EQ(snap_irigbregs_to_gm(nullptr, 1), time_fake_now - 0.5);
    time_fake_now += 0.6;
    update_epoch(nullptr, 1);
    EXPECT_DOUBLE_EQ(snap_irigbregs_to_gm(nullptr, 1), time_fake_now);

    // IRIG-B registers all 0: DOY bit, not synchronised, no PPS.
    EXPECT_EQ(time_status(nullptr, 0), 1 | 8 | 16);
    EXPECT_EQ(time_status(nullptr, 8), 0);
    EXPECT_EQ(time_status(nullptr, 9), 0);
    // ZDA received 61 s ago.
    set_zda_correction(time_fake_now);
    EXPECT_EQ(time_status(nullptr, 7), 0);
    time_fake_now += 61;
    EXPECT_EQ(time_status(nullptr, 7), 1);
    EXPECT_EQ(time_status(nullptr, 5), 1 + 32);

    struct {
        int status;
        const char* name;
    } names[] = {{0, "OK"}, {10, "No PPS"}, {12, "No NMEA/ZDA"}, {14, "No PPS or NMEA/ZDA"}, {8, "IRIG-B Out-of-sync"},
                 {24, "IRIG-B and PPS Out-of-sync"}, {20, "No signal"}, {25, "No signal"}, {3, "No signal"}};
    // With 8 set, 2 and 4 name the missing PPS and NMEA/ZDA, so 14 names both. Combinations
    // without a name of their own, such as 20, 25 or 3, read as no signal.
    for (const auto& n : names) EXPECT_STREQ(get_irigb_status_name(n.status), n.name) << n.status;
    EXPECT_STREQ(get_time_source_name(9), "None");
}

TEST_F(TimeFixture, NtpStatusFromLog) {
    const std::string dir = kestro_test::TempDir("kestro_ntp");
    const std::string log = dir + "/ntpd.log";
    ntp_set_log_path(log.c_str());
    update_ntp_status_from_log(0.01f);
    EXPECT_EQ(ntp_status(nullptr, nullptr), 1);  // no log
    const double sync = time_fake_now - 10;
    {
        FILE* f = fopen(log.c_str(), "w");
        fprintf(f, "some older line\n");
        // NTP counts seconds from 1900 and the clock here from 1970; 2208988800 is the difference.
        fprintf(f, "peer: 10.1.2.3 time: %.3f offset: 0.020 delay: 0.001\n", sync + 2208988800.0);
        fclose(f);
    }
    // The argument is the largest offset accepted: the logged 0.020 fails against 0.01 and passes
    // against 0.25 below.
    update_ntp_status_from_log(0.01f);
    EXPECT_EQ(ntp_status(nullptr, nullptr), 4);
    EXPECT_STREQ(ntp_status_string(), "Out of sync");
    EXPECT_STREQ(ntp_server_ip_string(), "10.1.2.3");
    EXPECT_EQ(time_status(nullptr, 1), 4);
    update_ntp_status_from_log(0.25f);
    double t = 0;
    float off = 0;
    EXPECT_EQ(ntp_status(&t, &off), 0);
    EXPECT_NEAR(t, sync, 1e-3);
    EXPECT_FLOAT_EQ(off, 0.02f);
    EXPECT_EQ(time_status(nullptr, 1), 0);
    time_fake_now += 400;  // older than 300 s
    // The age is judged when the status is asked for, without a new look at the log: 10 + 400 s is
    // past the limit.
    EXPECT_EQ(time_status(nullptr, 1), 5);
    {
        FILE* f = fopen(log.c_str(), "a");
        fprintf(f, "peer: 10.1.2.3 time: 1 timeout: yes\n");
        fprintf(f, "garbage without the fields\n");
        fclose(f);
    }
    update_ntp_status_from_log(0.25f);
    // The newest line that has the fields decides, so the timeout replaces the earlier good line
    // and the garbage after it is passed over.
    EXPECT_EQ(ntp_status(nullptr, nullptr), 2);
    char buf[16];
    // A buffer of 16 gets the last 15 characters of the file and a terminator.
    EXPECT_EQ(read_ntp_log(buf, sizeof(buf)), 16);
    EXPECT_STREQ(buf, "out the fields\n");
}

TEST(Parsing, Helpers) {
    struct {
        const char* text;
        int kind, value;
    } nums[] = {{"0", 1, 0}, {"42", 1, 42}, {"-7", 1, -7}, {"0x1F", 2, 31}, {"x10", 2, 16},
                {"0b101", 3, 5}, {"b11", 3, 3}, {"-0x2", 2, -2}, {"12a", 0, 0}, {"", 0, 0}, {"0x", 0, 0}};
    for (const auto& n : nums) {
        int v = 0;
        // The kind tells the base: 1 decimal, 2 hexadecimal, 3 binary. 0 means no number, and v is
        // then not compared.
        EXPECT_EQ(atoi2(n.text, &v), n.kind) << n.text;
        if (n.kind) {
            EXPECT_EQ(v, n.value) << n.text;
        }
    }
    EXPECT_EQ(valid_hostname("pool.ntp.org"), 0);
    EXPECT_EQ(valid_hostname("a b"), -1);
    EXPECT_EQ(valid_hostname(""), -1);
    EXPECT_EQ(valid_hostname(std::string(256, 'a').c_str()), -1);
    uint8_t ip[4];
    EXPECT_EQ(ip_addr_from_string("10.0.255.1", ip), 0);
    EXPECT_EQ(ip[2], 255);
    EXPECT_EQ(ip_addr_from_string("10.0.256.1", ip), -1);
    // The two 16-bit halves trade places while the bytes inside them keep their order.
    EXPECT_EQ(htofl(0x12345678u), 0x56781234u);
    char digits[8];
    // The last eight digits fill the array and leave no room for a terminator, so the string is
    // built with an explicit length.
    itoa8(1234567890u, digits);
    EXPECT_EQ(std::string(digits, 8), "34567890");
}

}  // namespace
