/*
 * Writes small calibration texts to temporary streams and checks what the calibration readers
 * return, store and leave untouched. CalibFile owns a stream, Report reduces the info call to its
 * text, and MultiFreq builds the input with three frequency sections. Tests call several readers
 * one after another on the same stream, so a reader may not depend on where the previous one
 * stopped. calib_file_mode and the multifreq list are globals that describe the last info read, so
 * they are checked right after one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kestro/calib_file.h"
#include "kestro_test_util.h"

namespace {

// The version digits must stay three characters long at offset 10, right after "<version>" and its
// newline: the version-gate cases overwrite them with replace(10, 3, ...).
const char* kHeader = "<version>\n1.0\n</version>\n<partno>\n62810-2-b\n</partno>\n<sonar_serial>\n77\n</sonar_serial>\n";

// Owns the stream until the end of its scope. Keep it as a named local and do not copy it, since
// each copy's destructor would close the same stream.
struct CalibFile {
    FILE* fp;
    explicit CalibFile(const std::string& text) {
        fp = tmpfile();
        fputs(text.c_str(), fp);
        // The position stays at the end of the text, so a reader finds something only if it
        // rewinds first.
        fflush(fp);
    }
    ~CalibFile() { fclose(fp); }
};

// size may not exceed the 4096 bytes of buf, and the returned text relies on the reader having
// terminated it. The four value outputs are dropped; only the text and the result code get out.
std::string Report(FILE* fp, float freq, int* result = nullptr, int size = 4096) {
    char buf[4096];
    float v = -7;
    int16_t D = -7, d = -7, Ds = -7;
    const int r = read_info_from_calib_file(fp, buf, size, freq, &v, &D, &d, &Ds);
    if (result) *result = r;
    return buf;
}

TEST(CalibFile, HeaderReportAndValidity) {
    CalibFile f(std::string("# comment\n   \n") + kHeader +
                "<rx_serial>\n5\n</rx_serial>\n<info>\n   free text here\n</info>\n"
                "<calib_rx_aperture>\n60,20,1\n</calib_rx_aperture>\n");
    char buf[4096];
    float v = 0;
    int16_t D = 0, d = 0, Ds = 0;
    ASSERT_EQ(read_info_from_calib_file(f.fp, buf, sizeof buf, 0, &v, &D, &d, &Ds), 0);
    // The partno line drops the letter of 62810-2-b, while the summary line joins it without the
    // dash as 62810-2b. The comment and blank lines at the top leave no trace, and the free text
    // loses its leading spaces.
    EXPECT_STREQ(buf,
                 "Calib version 1.00\nCalib sonar partno 62810-2\nCalib sonar serial 77\nCalib rx serial 5\n"
                 "free text here\nCalib aperture specified 60 / 20 progressive\n"
                 "Calib file version: 1.00\nSonar: pn:62810-2b sn:77\nRx: sn:5\n");
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(D, 60);
    EXPECT_EQ(d, 20);
    EXPECT_EQ(Ds, 1);
    // Mode 1 is a valid file without frequency sections; the tests below expect 2 with such
    // sections and 0 for a rejected header.
    EXPECT_EQ(calib_file_mode(), 1);
    // Cut to the buffer, terminated.
    ASSERT_EQ(read_info_from_calib_file(f.fp, buf, 10, 0, &v, &D, &d, &Ds), 0);
    // Ten bytes hold nine characters and the terminator.
    EXPECT_STREQ(buf, "Calib ver");
    // Without a report buffer the outputs still come.
    ASSERT_EQ(read_info_from_calib_file(f.fp, nullptr, 0, 0, &v, &D, &d, &Ds), 0);
}

TEST(CalibFile, InvalidHeadersLeaveTheOutputsAlone) {
    const char* cases[] = {
        "<partno>\n1-1\n</partno>\n<sonar_serial>\n7\n</sonar_serial>\n",                        // no version
        "<version>\n1.0\n</version>\n<sonar_serial>\n7\n</sonar_serial>\n",                      // no part number
        "<version>\n1.0\n</version>\n<partno>\n1-1\n</partno>\n",                                 // no serial
        "<version>\n1.0\n</version>\n<partno>\n1-1\nxyz\n</partno>\n<sonar_serial>\n7\n</sonar_serial>\n",  // last fails
        // An unclosed header section swallows the following tags as values.
        "<version>\n1.0\n<partno>\n1-1\n</partno>\n<sonar_serial>\n7\n</sonar_serial>\n",
        "",
    };
    for (const char* text : cases) {
        CalibFile f(text);
        char buf[4096];
        float v = -7;
        // The sentinel -7 is in none of the texts, so finding it afterwards shows that a rejected
        // header wrote nothing.
        int16_t D = -7, d = -7, Ds = -7;
        EXPECT_EQ(read_info_from_calib_file(f.fp, buf, sizeof buf, 0, &v, &D, &d, &Ds), -1) << text;
        EXPECT_FLOAT_EQ(v, -7);
        EXPECT_EQ(D, -7);
        EXPECT_EQ(Ds, -7);
        // The mode is the exception: it is reset to 0 rather than kept from an earlier good file.
        EXPECT_EQ(calib_file_mode(), 0);
    }
}

// A missing variant number is read as 1 and a missing letter as a, so 1234 becomes 1234-1a. The
// letter is accepted with or without a dash before it.
TEST(CalibFile, PartNumberForms) {
    struct Case {
        const char* line;
        const char* summary;
    } cases[] = {
        {"1234", "pn:1234-1a"}, {"1234-3", "pn:1234-3a"}, {"1234-3c", "pn:1234-3c"}, {"1234-3-d", "pn:1234-3d"}};
    for (const Case& c : cases) {
        CalibFile f(std::string("<version>\n2\n</version>\n<partno>\n") + c.line +
                    "\n</partno>\n<sonar_serial>\n1\n</sonar_serial>\n");
        int r = 0;
        const std::string rep = Report(f.fp, 0, &r);
        EXPECT_EQ(r, 0) << c.line;
        EXPECT_NE(rep.find(c.summary), std::string::npos) << rep;
    }
    CalibFile f("<version>\n2\n</version>\n<partno>\n1234\n</partno>\n<sonar_serial>\n1\n</sonar_serial>\n");
    EXPECT_NE(Report(f.fp, 0).find("Calib sonar partno 1234-1\n"), std::string::npos);
    // No aperture section: D and d -1, D_scale 0.
    float v;
    // Starting at 5 proves that a missing aperture section writes its defaults instead of leaving
    // the outputs alone.
    int16_t D = 5, d = 5, Ds = 5;
    ASSERT_EQ(read_info_from_calib_file(f.fp, nullptr, 0, 0, &v, &D, &d, &Ds), 0);
    EXPECT_EQ(D, -1);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(Ds, 0);
}

// Element 0 gets a different x in each section (0.1, 0.4, 0.7), so x[0] alone tells which section
// a reader used. The mute table exists only under 400.
std::string MultiFreq() {
    std::string s = kHeader;
    s += "<calib_freq_200>\n<rx_el_pos>\n0,0.1,0,0.2\n</rx_el_pos>\n<beam_angle_corr>\n3,0.5\n</beam_angle_corr>\n"
         "</calib_freq_200>\n";
    s += "<calib_freq_400>\n<rx_el_pos>\n0,0.4,0,0.2\n</rx_el_pos>\n<rx_el_mute>\n9\n</rx_el_mute>\n</calib_freq_400>\n";
    s += "<calib_freq_600.1>\n<rx_el_pos>\n0,0.7,0,0.2\n</rx_el_pos>\n</calib_freq_600.1>\n";
    return s;
}

TEST(CalibFile, FrequencySectionsAreChosenByTheClosestDeclaredFrequency) {
    CalibFile f(MultiFreq());
    int r = 0;
    const std::string rep = Report(f.fp, 300000, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(calib_file_mode(), 2);
    ASSERT_EQ(multifreq_list_len, 3);
    EXPECT_NE(rep.find("Multifreq: 200.0kHz, 400.0kHz, 600.1kHz, \nUsing calib for freq = 200.0kHz\n"),
              std::string::npos)
        << rep;
    // Halfway between 200 and 400: the one declared first.
    EXPECT_FLOAT_EQ(get_closest_freq(300000), 200000);
    // 390 kHz is 10 kHz from 400 and 190 kHz from 200.
    EXPECT_FLOAT_EQ(get_closest_freq(390000), 400000);
    float x[128] = {0}, y[128] = {0}, z[128] = {0}, a[128] = {0};
    struct Case {
        float freq;
        float x0;
    } cases[] = {{190000, 0.1f}, {390000, 0.4f}, {200100, 0.1f}};
    for (const Case& c : cases) {
        // Cleared for each case, so that a value left by the previous one cannot pass for a fresh
        // read.
        x[0] = 0;
        EXPECT_EQ(read_rx_el_pos_from_calib_file(f.fp, x, y, z, a, 128, 0, c.freq), 0);
        EXPECT_FLOAT_EQ(x[0], c.x0) << c.freq;
    }
    // 600.1 kHz has no exact binary form: its section is never entered.
    x[0] = 0;
    EXPECT_EQ(read_rx_el_pos_from_calib_file(f.fp, x, y, z, a, 128, 0, 600100), -1);
    EXPECT_FLOAT_EQ(x[0], 0);
    // Frequency 0: every section of the kind, in file order (the last wins).
    EXPECT_EQ(read_rx_el_pos_from_calib_file(f.fp, x, y, z, a, 128, 0, 0), 0);
    EXPECT_FLOAT_EQ(x[0], 0.7f);
    // Tables only in the 400 kHz section.
    uint8_t mute[128] = {0}, inv[128] = {0};
    // 200 kHz has a section of its own but no mute table in it; the reader fails instead of
    // borrowing the table from the 400 kHz section.
    EXPECT_EQ(read_rx_el_mute_from_calib_file(f.fp, mute, inv, 128, 200000), -1);
    EXPECT_EQ(mute[9], 0);
    EXPECT_EQ(read_rx_el_mute_from_calib_file(f.fp, mute, inv, 128, 400000), 0);
    EXPECT_EQ(mute[9], 1);
}

TEST(CalibFile, MoreThanSixteenSectionsKeepTheFirstSixteen) {
    std::string s = kHeader;
    // The tags count in kHz and the list in Hz, so index 15 holds section 16: 1600 kHz, or
    // 1600000. The four extra sections are ignored without failing the read.
    for (int k = 1; k <= 20; ++k) s += "<calib_freq_" + std::to_string(k * 100) + ">\n</calib_freq_>\n";
    CalibFile f(s);
    int r = 0;
    Report(f.fp, 0, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(multifreq_list_len, 16);
    EXPECT_FLOAT_EQ(multifreq_list[15], 1600000);
}

TEST(CalibFile, TablesWithMirrorVersionGateAndBadLines) {
    // Element 500, mute entry 200 and the line without numbers are there to be skipped: they must
    // neither fail the read nor stop the valid rows from being stored.
    const std::string tables =
        "<rx_el_pos>\n0,0.1,0,0.2\n500,1,1,1\nnot a number\n</rx_el_pos>\n"
        "<beam_angle_corr>\n0,0.25\n</beam_angle_corr>\n<rx_el_mute>\n3\n200\n</rx_el_mute>\n"
        "<rx_el_invert>\n4\n</rx_el_invert>\n";
    {
        CalibFile f(std::string(kHeader) + tables);
        float x[128] = {0}, y[128] = {0}, z[128] = {0}, a[128] = {0};
        // With the mirror argument at 1, element i lands at 127 - i with x negated and z kept, so
        // element 0 goes to 127 as -0.1. The angle is then atan2(x, z) of the mirrored position.
        ASSERT_EQ(read_rx_el_pos_from_calib_file(f.fp, x, y, z, a, 128, 1, 0), 0);
        EXPECT_FLOAT_EQ(x[127], -0.1f);
        EXPECT_FLOAT_EQ(z[127], 0.2f);
        EXPECT_FLOAT_EQ(a[127], float(std::atan2(-0.1, 0.2)));
        EXPECT_FLOAT_EQ(x[0], 0);
        float t[512] = {0};
        ASSERT_EQ(read_beam_angle_corr_from_calib_file(f.fp, t, 512, 1, 0), 0);
        // The same mirroring over 512 beams: beam 0 becomes 511 and its correction changes sign.
        EXPECT_FLOAT_EQ(t[511], -0.25f);
        uint8_t mute[128] = {0}, inv[128] = {0};
        // This reader takes no mirror argument, so mute and invert entries stay at the index given
        // in the file.
        ASSERT_EQ(read_rx_el_mute_from_calib_file(f.fp, mute, inv, 128, 0), 0);
        EXPECT_EQ(mute[3], 1);
        EXPECT_EQ(inv[4], 1);
        EXPECT_EQ(inv[3], 0);
        float aa[256];
        EXPECT_EQ(read_angle_angle_corr_from_calib_file(f.fp, aa, 256, 0, 0), -1);  // no curve section
    }
    // Tables before the version, or a version outside 1.0 .. 3.0: nothing applied, yet success.
    for (const std::string& text :
         {tables + kHeader, std::string(kHeader).replace(10, 3, "3.0") + tables,
          std::string(kHeader).replace(10, 3, "0.5") + tables}) {
        // The upper bound is exclusive, as 3.0 itself is already refused.
        CalibFile f(text);
        float x[128] = {0}, y[128] = {0}, z[128] = {0}, a[128] = {0};
        EXPECT_EQ(read_rx_el_pos_from_calib_file(f.fp, x, y, z, a, 128, 1, 0), 0);
        EXPECT_FLOAT_EQ(x[127], 0);
        uint8_t mute[128] = {0}, inv[128] = {0};
        EXPECT_EQ(read_rx_el_mute_from_calib_file(f.fp, mute, inv, 128, 0), 0);
        EXPECT_EQ(mute[3], 0);
    }
    // No version at all: the readers fail.
    CalibFile f(tables);
    float x[128], y[128], z[128], a[128];
    EXPECT_EQ(read_rx_el_pos_from_calib_file(f.fp, x, y, z, a, 128, 0, 0), -1);
}

TEST(CalibFile, AngleToAngleCurve) {
    // A single point gives a constant curve over all 256 entries.
    CalibFile one(std::string(kHeader) + "<angle_angle_corr>\n0.3,0.01\n</angle_angle_corr>\n");
    float t[256];
    ASSERT_EQ(read_angle_angle_corr_from_calib_file(one.fp, t, 256, 0, 0), 0);
    for (float v : t) ASSERT_FLOAT_EQ(v, 0.01f);
    // Unsorted points, interpolated; the output runs from -pi/2 to +pi/2.
    CalibFile two(std::string(kHeader) + "<angle_angle_corr>\n1,2\n-1,-2\n</angle_angle_corr>\n");
    ASSERT_EQ(read_angle_angle_corr_from_calib_file(two.fp, t, 256, 0, 0), 0);
    // The ends are held, not extrapolated: entry 0 lies at -pi/2, where the line of slope 2 would
    // give about -3.14, but it keeps the -2 of the outermost point.
    EXPECT_FLOAT_EQ(t[0], -2);
    EXPECT_FLOAT_EQ(t[255], 2);
    // Entry i lies at (2i + 1 - 256) * pi / 510. For 140 that is 25 * pi / 510, about 0.154, so
    // the value is about 0.308.
    const double ang = (2.0 * 140 + 1 - 256) * M_PI / (2.0 * 256 - 2);
    EXPECT_NEAR(t[140], 2 * ang, 1e-5);
    ASSERT_EQ(read_angle_angle_corr_from_calib_file(two.fp, t, 256, 1, 0), 0);
    // Mirroring negates both angle and correction, which leaves a line through the origin as it
    // was.
    EXPECT_NEAR(t[140], 2 * ang, 1e-5);  // mirrored twice over: same line
}

}  // namespace
