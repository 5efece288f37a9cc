// NMEA sentences given to the head: ZDA time and the probe's sound velocity.

#include <gtest/gtest.h>

#include <string>

#include "kestro/convenience.h"
#include "kestro/kestro_threads.h"

namespace {

double fake_now = 1700000000.0;
double FakeClock() { return fake_now; }

TEST(Nmea, SentencesAndWhatTheyChange) {
    // A fixed clock makes the time handling independent of the day the test runs.
    set_os_time_func(FakeClock);
    reset_time_sources();
    const double zda_2020 = 1577836800.0 + 86400 + 43200 + 0.25;  // 2 January 2020 12:00:00.25
    // "$PVPTU,SV," and ten more characters: the velocity field is at offsets 20-27 from the '$'.
    const std::string sv = "$PVPTU,SV,000000.00,";
    struct Case {
        const char* name;
        std::string text;
        float velocity;  // 0: unchanged, still automatic
        double zda;      // 0: no ZDA time taken
    } cases[] = {
        {"velocity", sv + "1497.250,*3A", 1497.25f, 0},
        {"velocity after junk before the '$'", "\r\n12" + sv + "1502.500,*3A", 1502.5f, 0},
        {"velocity cut after offset 27", sv + "1497.25987654", 1497.259f, 0},
        {"just below the upper limit", sv + "2099.900,", 2099.9f, 0},
        {"lower limit is refused", sv + "1300.000,", 0, 0},
        {"upper limit is refused", sv + "2100.000,", 0, 0},
        {"negative velocity", sv + "-1500.00,", 0, 0},
        {"no number", sv + "abcdefgh,", 0, 0},
        {"27 characters after the '$'", sv + "1497.250", 0, 0},
        {"other proprietary sentence", "$PVPTU,SX,000000.00,1497.250,", 0, 0},
        {"no '$'", "PVPTU,SV,000000.00,1497.250,", 0, 0},
        {"empty", "", 0, 0},
        {"only a '$'", "$", 0, 0},
        {"ZDA", "$GPZDA,120000.25,02,01,2020,00,00*45", 0, zda_2020},
        {"ZDA of another talker after junk", "xy$INZDA,120000.25,02,01,2020,00,00*45", 0, zda_2020},
        {"ZDA the parser refuses", "$GPZDA,990000.00,01,01,2020,00,00*45", 0, 0},
        {"ZDA too short", "$GPZDA,120000.00,01,01,2020,00", 0, 0},
        {"other sentence", "$GPGGA,120000.00,5000.000,N,00800.000,E,1,08,1.0,10.0,M,0.0,M,,*47", 0, 0},
    };
    const double earlier = 1600000000.0;
    for (const auto& c : cases) {
        // Velocity, automatic flag and ZDA time are set again before each case, so a refused
        // sentence is recognised by these values staying put and no case profits from the one
        // before.
        snd_velocity = 1500.0f;
        snd_velocity_auto = 1;
        set_zda_correction(earlier);
        nmea_interface(c.text.c_str());
        if (c.velocity > 0) {
            // Accepted velocities lie strictly between 1300 and 2100; taking one also ends the
            // automatic mode.
            EXPECT_FLOAT_EQ(snd_velocity, c.velocity) << c.name;
            EXPECT_EQ(snd_velocity_auto, 0) << c.name;
            EXPECT_EQ(svp_status_code(), 3) << c.name;
        } else {
            EXPECT_FLOAT_EQ(snd_velocity, 1500.0f) << c.name;
            EXPECT_EQ(snd_velocity_auto, 1) << c.name;
        }
        // A case with a velocity must leave the ZDA time alone, and a ZDA case the velocity.
        EXPECT_DOUBLE_EQ(get_last_good_zda_ts(), c.zda > 0 ? c.zda : earlier) << c.name;
    }
    // A null sentence has to be tolerated.
    nmea_interface(nullptr);
    // The clock and the time sources are shared by the whole process, so they are put back for
    // later tests.
    set_os_time_func(nullptr);
    reset_time_sources();
}

}  // namespace
