/*
 * Follows one log file through its life: opening, level changes, message masks, code lines,
 * reading back and closing. The steps share the logger's global masks and the growing file, so
 * their order matters: a text that must be absent is looked for before anything writes it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kestro/logging.h"
#include "kestro_test_util.h"

namespace {

// Opens the file anew while the logger still holds it, so a message is only seen if the logger has
// already flushed it.
std::string SlurpLogFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Logging, MasksCodesAndReadBack) {
    const std::string path = kestro_test::TempDir("kestro_log") + "/kestro.log";
    init_logging(path.c_str());
    EXPECT_EQ(enable_msg_id_stdout, 94u);
    // 94 - 92 = 2: the file mask lacks a single bit that stdout has, which fits the info line
    // missing from the file below.
    EXPECT_EQ(enable_msg_id_logfile, 92u);

    info("hidden from the file");
    EXPECT_EQ(SlurpLogFile(path).find("hidden"), std::string::npos);
    set_log_level(3);
    info("shown %d", 1);
    std::string text = SlurpLogFile(path);
    EXPECT_NE(text.find("INFO\t - ["), std::string::npos);
    EXPECT_NE(text.find("] shown 1\n"), std::string::npos);

    // A format with its own line break gets no second one.
    info("own break\n");
    text = SlurpLogFile(path);
    EXPECT_NE(text.find("own break\n"), std::string::npos);
    EXPECT_EQ(text.find("own break\n\n"), std::string::npos);

    // Debug lines carry no time stamp; they reach the file only at level 4.
    debug("dbg line");
    EXPECT_EQ(SlurpLogFile(path).find("dbg line"), std::string::npos);
    set_log_level(4);
    debug("dbg line");
    EXPECT_NE(SlurpLogFile(path).find("DEBUG\t - dbg line\n"), std::string::npos);

    // A warning masked off everywhere still writes its code line.
    enable_msg_id_stdout = 0;
    enable_msg_id_logfile = 0;
    warning(0x1234, "masked warning");
    text = SlurpLogFile(path);
    EXPECT_EQ(text.find("masked warning"), std::string::npos);
    // The number after CODE: is the message id, 2 for a warning, followed by the code as eight hex
    // digits.
    EXPECT_NE(text.find("CODE:0002-00001234\n"), std::string::npos);
    critical(0xabcdef01, "x");
    EXPECT_NE(SlurpLogFile(path).find("CODE:0004-abcdef01\n"), std::string::npos);

    // Level 7 leaves only priority-info lines.
    set_log_level(7);
    error(1, "an error line");
    pri_info("a priority line");
    text = SlurpLogFile(path);
    EXPECT_EQ(text.find("an error line"), std::string::npos);
    EXPECT_NE(text.find("PRI_INFO\t - \n["), std::string::npos);

    // Read-back: whole file when shorter, tail otherwise.
    char buf[8192];
    const size_t len = SlurpLogFile(path).size();
    // The count includes the closing zero byte, so a buffer of 11 receives the last 10 characters.
    EXPECT_EQ(read_log(buf, sizeof(buf)), int(len) + 1);
    EXPECT_EQ(std::string(buf), SlurpLogFile(path));
    char small[11];
    EXPECT_EQ(read_log(small, sizeof(small)), 11);
    EXPECT_EQ(std::string(small), SlurpLogFile(path).substr(len - 10));

    EXPECT_STREQ(id_str(2), "WARNING\t - ");
    EXPECT_STREQ(id_str(9), "");
    close_logging();
    EXPECT_EQ(read_log(buf, sizeof(buf)), 0);
    // The mask is global; later tests get the start value back.
    enable_msg_id_stdout = 94;
}

}  // namespace
