#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kestro/zelk_io.h"
#include "kestro/convenience.h"
#include "kestro/kestro.h"
#include "kestro/kestro_threads.h"
#include "kestro/ntp.h"
#include "kestro/simroot.h"
#include "kestro/sonar_config.h"
#include "kestro_test_util.h"

namespace {

using kestro_test::Cmd;

struct Interpreter : ::testing::Test {
    void SetUp() override { kestro_test::Boot(); }
};

TEST_F(Interpreter, GeneralReplies) {
    int result = 0;
    struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"version", "version 4.7.237\r\n"},
        {"  version\r\n", "version 4.7.237\r\n"},
        {"VERSION", "Unknown command\r\n"},
        {"no_such_word 1 2", "Unknown command\r\n"},
        {"tune_adcs", "Unknown command\r\n"},
        {"set_map", "Unknown command\r\n"},
        {"why", "Keep calm and survey on\r\n"},
        {"START", "Received START command\r\n"},
        {"set_gate 1 2", "set_gate command OBSOLETED\r\n"},
        {"serial", "serial 0\r\n"},
        {"partno", "partno 62810-1-acdaca\r\n"},
        {"set_bit_log_level 9", "set_bit_log_level 4\r\n"},
        {"set_bit_log_level -3", "set_bit_log_level 0\r\n"},
        {"set_bit_log_level", "set_bit_log_level 0\r\n"},
        {"verbose 3", "Verbose level 3\r\n"},
        {"force_update", "Update forced\r\n"},
        {"sound_velocity 2500", "sound_velocity 2100.000000 # in m/s (set)\r\n"},
        {"sound_velocity 1400.5", "sound_velocity 1400.500000 # in m/s (set)\r\n"},
        {"sound_velocity 0", "sound_velocity -1400.500000 # in m/s (measured)\r\n"},
        {"sound_velocity nan", "sound_velocity -1400.500000 # in m/s (measured)\r\n"},
        {"set_sound_velocity_filter 2", "set_sound_velocity_filter 2.000000 # in m/s\r\n"},
        {"read_psensor", "1000.000hPa  0.00C\r\n"},
        {"read_psensor 1 5", "Illegal parameters\r\n"},
        {"read_psensor 1", "Syntax error\r\n"},
        {"read_psensor 0x1 zz", "Illegal parameters\r\n"},
        {"read_psensor 0x1 2", "OK 01:      0 (0x00000000)\r\n"},
        {"set_time_source 1", "set_time_source 1 # NTP\r\n"},
        {"set_time_source 55", "set_time_source 9 # None\r\n"},
        {"set_time 1.5", "set_time 1.500000 #\r\n"},
        {"set_time", "set_time nan #\r\n"},
        {"set_time_sync 5 0.2 0.3", "set_time_sync 1.000000 0.200000 0.300000 #on set P I\r\n "},
        {"set_disable_config_in_irq 1", "set_disable_config_in_irq #\r\n"},
        {"run_bit_test", "Syntax error\r\n"},
        {"run_bit_test 7", "bit_test not defined \r\n"},
        {"load_vexa", "Syntax error\r\n"},
        {"load_calib a b", "Syntax error\r\n"},
        {"temperature", "temperature  0.0 # deg C\n"},
        {"peak_signal", "peak_signal 0 0 0 0 # ADC BF BP MF\r\n"},
        {"vexa_info", "Unit does not have VEXA features enabled\n"},
        {"info_to_log", "info_to_log\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cmd(c.line, &result), c.reply) << c.line;
        EXPECT_EQ(result, 0) << c.line;
    }
    EXPECT_EQ(sonar_config_fpga.trigger_mode, 1);  // set_time_sync
    EXPECT_EQ(Cmd("exit", &result), "Splitte mine bramseil!\r\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Cmd("", &result), "");
    EXPECT_EQ(Cmd(" \t\r\n", &result), "");
    EXPECT_EQ(result, 0);
}

TEST_F(Interpreter, WordsAndLineLimits) {
    // Two lines in one chunk are one command line.
    EXPECT_EQ(Cmd("set_bit_log_level\r\n2"), "set_bit_log_level 2\r\n");
    // 40 words: the 32nd word is cut to its first character, the rest is ignored.
    std::string line = "verbose";
    for (int i = 1; i < 40; ++i) line += " 7";
    EXPECT_EQ(Cmd(line), "Verbose level 7\r\n");
    // Control characters and bytes above 126 separate words.
    EXPECT_EQ(Cmd(std::string("\x01version\xff")), "version 4.7.237\r\n");
}

TEST_F(Interpreter, HelpTexts) {
    const std::string help = Cmd("help");
    EXPECT_EQ(help.rfind("Zelk hydrographers interface:\r\n", 0), 0u);
    EXPECT_LE(help.size(), 4095u);
    for (const char* h : {"- MODE CONTROL       -", "- RANGE,RES AND ANGLE-", "- TX GAIN PINGRATE   -",
                          "- ENVIRONMENT        -", "- GATES AND SNIPPETS -", "- POWER CONTROL      -"})
        EXPECT_NE(help.find(h), std::string::npos) << h;
    const std::string more = Cmd("morehelp");
    EXPECT_EQ(more.rfind("Zelk hydrographers interface:\r\n", 0), 0u);
    EXPECT_NE(more.find("load_calib"), std::string::npos);
    const std::string rev = Cmd("revision");
    EXPECT_EQ(rev.rfind("DSP:\r\n----\r\n10.3.2 cleanup\r\n", 0), 0u);
    EXPECT_NE(rev.find("\r\nAD:\r\n---\r\n0.0.0\r\n\r\n"), std::string::npos);
    EXPECT_EQ(Cmd("dsp_revision"), kestro_revision_text);
    const std::string inf = Cmd("info");
    EXPECT_EQ(inf.rfind("==DSP revision==\n", 0), 0u);
    EXPECT_NE(inf.find("Partno: #62810-1-acdaca\n"), std::string::npos);
    EXPECT_NE(inf.find("SVP detected: True, SVP wet: True, Data clients connected: 0"), std::string::npos);
    EXPECT_LE(inf.size(), 4095u);
    EXPECT_EQ(Cmd("more_info").rfind("===Calib file===\nNo calib file, using default\n==DSP revision==", 0), 0u);
}

TEST_F(Interpreter, WatchdogReloadedByEveryCommand) {
    EXPECT_EQ(Cmd("set_watchdog 5"), "set_watchdog 5 # s remaining before watchdog reboot (-1=off)\r\n");
    watchdog_timer = 1;
    Cmd("unknown_word");
    EXPECT_EQ(watchdog_timer, 5);
    watchdog_timer = 2;
    Cmd("version");
    EXPECT_EQ(watchdog_timer, 5);
}

TEST_F(Interpreter, TimeServerIsValidatedAndNoDaemonRuns) {
    EXPECT_EQ(Cmd("set_ntp_server -oProxyCommand=x"), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("set_ntp_server host;rm"), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("set_ntp_server pool.ntp.org"), "set_ntp_server pool.ntp.org \n");
    EXPECT_EQ(Cmd("set_ntp_server"), "set_ntp_server pool.ntp.org \n");
    EXPECT_EQ(ntpd_pid, 0);
}

TEST_F(Interpreter, ClientFileNamesStayBelowTheSimulationRoot) {
    const std::string root = kestro_test::TempDir("kestro_sim");
    const std::string outside = kestro_test::TempDir("kestro_outside");
    sim_root_set(root.c_str());
    mkdir((root + "/mnt").c_str(), 0755);
    FILE* f = fopen((root + "/mnt/calib.xml").c_str(), "w");
    fputs("<version>\n1.0\n</version>\n<partno>\n1234-2-b\n</partno>\n<sonar_serial>\n42\n</sonar_serial>\n", f);
    fclose(f);
    f = fopen((outside + "/secret.xml").c_str(), "w");
    fputs("secret\n", f);
    fclose(f);
    symlink((outside + "/secret.xml").c_str(), (root + "/mnt/link.xml").c_str());

    EXPECT_EQ(Cmd("load_calib /mnt/calib.xml"),
              "\nOpen calibration file /mnt/calib.xml with info:\nCalib version 1.00\nCalib sonar partno 1234-2\n"
              "Calib sonar serial 42\nCalib file version: 1.00\nSonar: pn:1234-2b sn:42\nRx: sn:0\n\n");
    EXPECT_EQ(Cmd("load_calib ../../etc/passwd"), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("load_calib /mnt/../../x"), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("load_calib /mnt/link.xml"), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("load_calib /" + std::string(140, 'a')), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("load_calib /mnt/none.xml"), "\nUnable to open calibration file /mnt/none.xml\n");
    EXPECT_EQ(Cmd("load_vexa /mnt/none.rbf"), "No such file /mnt/none.rbf\r\n");
    EXPECT_EQ(Cmd("load_vexa ../vexa.rbf"), "Illegal parameters\r\n");
    EXPECT_EQ(Cmd("load_vexa /mnt/calib.xml"), "Configuring VEXA from  /mnt/calib.xml, success\r\n");
    vexa_sim_control().prog_done_stays_clear = true;
    EXPECT_EQ(Cmd("load_vexa /mnt/calib.xml"), "Configuring VEXA from  /mnt/calib.xml, failed\r\n");
    vexa_sim_control().prog_done_stays_clear = false;
    sim_root_set(nullptr);
}

TEST_F(Interpreter, ValuesOutsideTheirFieldAreRefusedAndChangeNothing) {
    sonar_config_t& c = sonar_config_fpga;
    Cmd("set_sound_velocity_filter 5");
    Cmd("set_watchdog 30");
    Cmd("set_time_sync 0.5 0.25 0.125");
    const int trigger_mode = c.trigger_mode = 0;
    struct {
        const char* line;
    } refused[] = {
        {"set_sound_velocity_filter 1e308"}, {"set_sound_velocity_filter -1e39"}, {"set_sound_velocity_filter 1e400"},
        {"set_time_sync 0 1e40"},            {"set_time_sync 0 1 -1e40"},         {"set_time_sync 1e400"},
        {"set_watchdog 65536"},              {"set_watchdog -32769"},             {"set_watchdog 99999999999999999999"},
        {"verbose 256"},                     {"set_time_source 128"},             {"auto_power_off 40000"},
        {"sound_velocity 1e400"},            {"set_time 1e19"},                   {"set_time 1e308"},
        {"set_time -1e19"},                  {"set_time -1"},                     {"set_time 253402300800"},
    };
    for (const auto& k : refused) EXPECT_EQ(Cmd(k.line), "Illegal parameters\r\n") << k.line;
    EXPECT_FLOAT_EQ(c.sound_velocity_filter, 5.0f);
    EXPECT_EQ(c.watchdog_reload, 30);
    EXPECT_EQ(watchdog_timer, 30);
    EXPECT_EQ(c.trigger_mode, trigger_mode);
    EXPECT_EQ(Cmd("set_time_sync"), "set_time_sync 0.500000 0.250000 0.125000 #on set P I\r\n ");
    EXPECT_EQ(Cmd("auto_power_off"), "auto_power_off 1 # on\r\n");
    // The limits themselves are taken.
    EXPECT_EQ(Cmd("set_watchdog 32767"), "set_watchdog 32767 # s remaining before watchdog reboot (-1=off)\r\n");
    EXPECT_EQ(Cmd("set_watchdog -1"), "set_watchdog -1 # s remaining before watchdog reboot (-1=off)\r\n");
    EXPECT_EQ(Cmd("verbose 255"), "Verbose level 255\r\n");
    EXPECT_EQ(Cmd("set_sound_velocity_filter 3e38").rfind("set_sound_velocity_filter 3000000", 0), 0u);
    EXPECT_EQ(Cmd("sound_velocity 1e308"), "sound_velocity 2100.000000 # in m/s (set)\r\n");
    EXPECT_EQ(Cmd("set_time 1700000000"), "set_time 1700000000.000000 #\r\n");
}

TEST_F(Interpreter, TimeStampsStayBoundedWhateverTheZdaTime) {
    // The log stamps every line with the ZDA time; with a far-off time it used to spin forever.
    EXPECT_EQ(Cmd("set_time_source 7"), "set_time_source 7 # ZDA\r\n");
    for (double t : {1e19, 1e308, -1e19}) {
        set_zda_correction(t);  // as a stray caller might
        update_epoch(nullptr, 7);
        const std::string reply = Cmd("time");
        EXPECT_EQ(reply.rfind("Year = ", 0), 0u) << reply;
    }
    set_zda_correction(os_time());
    update_epoch(nullptr, 7);
    EXPECT_EQ(Cmd("set_time_source 9"), "set_time_source 9 # None\r\n");
}

TEST_F(Interpreter, TimeReplyPadsTheSecondsToTwoDigits) {
    // 2023-11-14 22:13:02.1 UTC: the seconds read "02.1xx", never "2.1xx".
    EXPECT_EQ(Cmd("set_time_source 7"), "set_time_source 7 # ZDA\r\n");
    set_zda_correction(1699999982.1);
    update_epoch(nullptr, 7);
    const std::string reply = Cmd("time");
    EXPECT_NE(reply.find(" 22:13:02."), std::string::npos) << reply;
    set_zda_correction(os_time());
    update_epoch(nullptr, 7);
    EXPECT_EQ(Cmd("set_time_source 9"), "set_time_source 9 # None\r\n");
}

TEST_F(Interpreter, BitTestRestoresTheConfiguration) {
    sonar_config_fpga.focus = 25;
    recalc_config(1);
    // The simulated head answers the test modes: both receive tests pass on its images.
    wait_irq_timeout_ms = 0;
    bit_fetch_pause_ms = 0;
    EXPECT_EQ(Cmd("run_bit_test 1"), "bit_channel_order_test SUCCESS (0)\r\n");
    EXPECT_EQ(Cmd("run_bit_test 2"), "bit_adc_noise_test SUCCESS\r\n");
    wait_irq_timeout_ms = 2000;
    bit_fetch_pause_ms = 20;
    EXPECT_FLOAT_EQ(sonar_config_fpga.focus, 25);
    EXPECT_EQ(sonar_config_fpga.power_request, 0);
}

}  // namespace
