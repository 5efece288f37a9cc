// GGA sentences against gpsbabel and pynmea2, the NMEA readers of Debian.
#include "navigation/NmeaGGA.h"

#include "navigation/ToolRun.h"
#include "support/LogCapture.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// 2024-01-01 12:03:04 UTC.
constexpr std::time_t kNoon = 1704110584;

// gpsbabel's unicsv line of one sentence: "No,Latitude,Longitude,Altitude,FIX,HDOP,Satellites,Date,Time".
std::string Gpsbabel(const std::string& sentences, const std::string& name) {
    // GGA carries only a time of day, so the date is supplied to the reader. utc=0 keeps the
    // printed times in UTC, whatever the machine's time zone.
    const std::string path = WriteTempFile(name, sentences);
    return RunCommand("gpsbabel -t -i nmea,date=20240101 -f " + path + " -o unicsv,utc=0 -F -");
}

// pynmea2's reading of each line: "lat lon hh:mm:ss" or the exception's class name.
std::string Pynmea(const std::vector<std::string>& sentences, const std::string& name) {
    // Builds a Python list with one quoted literal per sentence. A good sentence prints six
    // fields, which callers read in order: latitude, longitude, time, quality, satellites, HDOP.
    std::ostringstream script;
    script << "import pynmea2\nfor line in [";
    for (const std::string& s : sentences) {
        // Each sentence must end in CR LF, which is cut here: a raw line break inside the quotes
        // would be a Python syntax error.
        script << "'" << s.substr(0, s.size() - 2) << "',";
    }
    script << "]:\n"
              "    try:\n"
              "        m = pynmea2.parse(line, check=True)\n"
              "        print('%.7f %.7f %s %s %s %s' % (m.latitude, m.longitude, m.timestamp, m.gps_qual, "
              "m.num_sats, m.horizontal_dil))\n"
              "    except Exception as e:\n"
              "        print(type(e).__name__)\n";
    return RunPython(script.str(), name);
}

TEST(NmeaGga, ComposedSentencesPassBothReaders) {
    struct Case {
        double lat, lon;
        const char* text;  // before the checksum
        double expectLat, expectLon;
    };
    // Degrees become degrees and minutes: 179.75 is 179 degrees and 0.75 * 60 = 45 minutes,
    // written 17945.00000, with the sign moved into the hemisphere letter.
    const Case cases[] = {
        {59.5, 10.25, "$GPGGA,120304,5930.00000,N,01015.00000,E,1,10,1.0,000.0,M,00.0,M,,", 59.5, 10.25},
        {-0.5, -179.75, "$GPGGA,120304,0030.00000,S,17945.00000,W,1,10,1.0,000.0,M,00.0,M,,", -0.5, -179.75},
        {0, 0, "$GPGGA,120304,0000.00000,N,00000.00000,E,1,10,1.0,000.0,M,00.0,M,,", 0, 0},
        // Minutes that round to 60 carry into the degrees.
        {59.9999999999, -9.9999999999, "$GPGGA,120304,6000.00000,N,01000.00000,W,1,10,1.0,000.0,M,00.0,M,,", 60, -10},
    };
    std::string all;
    std::vector<std::string> sentences;
    // gpsbabel merges sentences of one time into one fix: one second apart.
    std::time_t t = kNoon;
    for (const Case& c : cases) {
        std::string text = c.text;
        // Index 12 is the last digit of the seconds: "$GPGGA," fills 0 to 6 and 120304 fills 7 to
        // 12. The cases run from '4' to '7'; one digit has room for six cases.
        text[12] = char('4' + (t - kNoon));
        const std::string s = ComposeGga(c.lat, c.lon, t++);
        EXPECT_EQ(s, AppendNmeaChecksum(text));
        // The five characters cut off are '*', two checksum digits, CR and LF.
        ASSERT_EQ(s.substr(0, s.size() - 5), text);
        EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
        EXPECT_TRUE(IsValidGga(NmeaGGA(s)));
        EXPECT_NEAR(ParseGgaLatitude(NmeaGGA(s)), c.expectLat, 1e-9);
        EXPECT_NEAR(ParseGgaLongitude(NmeaGGA(s)), c.expectLon, 1e-9);
        sentences.push_back(s);
        all += s;
    }
    const std::string babel = Gpsbabel(all, "composed.nmea");
    EXPECT_EQ(babel.find("Invalid"), std::string::npos) << babel;
    int second = 4;
    for (const Case& c : cases) {
        char line[128];
        // The row number in front is left out, since find() matches from the latitude on. The
        // seconds count up from 04 in step with the composed times.
        std::snprintf(line, sizeof line, "%.6f,%.6f,0.0,\"3d\",1.00,10,2024/01/01,12:03:%02d", c.expectLat,
                      c.expectLon, second++);
        EXPECT_NE(babel.find(line), std::string::npos) << line << "\n" << babel;
    }
    std::istringstream py(Pynmea(sentences, "composed.py"));
    second = 4;
    for (const Case& c : cases) {
        double lat = 0, lon = 0;
        std::string time, qual, sats, hdop;
        // If pynmea2 rejected a sentence, its exception name would stop the number extraction
        // here, and the empty strings would fail the checks below.
        py >> lat >> lon >> time >> qual >> sats >> hdop;
        // The script prints seven decimals, so the comparison can be no tighter than that.
        EXPECT_NEAR(lat, c.expectLat, 1e-7);
        EXPECT_NEAR(lon, c.expectLon, 1e-7);
        EXPECT_EQ(time, "12:03:0" + std::to_string(second++));
        EXPECT_EQ(qual + " " + sats + " " + hdop, "1 10 1.0");
    }
}

TEST(NmeaGga, NormaliseDropsTheTimeFraction) {
    // The time has a fraction and the checksum is a dummy: the result must carry 120304 and a
    // newly computed checksum.
    const std::string rtk = "$GPGGA,120304.50,5930.0000,N,01015.0000,E,4,12,0.8,10.0,M,40.0,M,1.0,0000*00\r\n";
    const std::string normal = NormalizeGga(NmeaGGA(rtk));
    EXPECT_EQ(normal, AppendNmeaChecksum("$GPGGA,120304,5930.0000,N,01015.0000,E,4,12,0.8,10.0,M,40.0,M,1.0,0000"));
    // Without a fraction the text is returned as it is, line end or not; invalid ones too.
    for (const std::string& same : {normal, normal.substr(0, normal.size() - 2), std::string("$GPGGA,1.5,2*00\r\n")}) {
        // The third text does have a fraction, but only three fields. It is no valid GGA and comes
        // back unchanged, its checksum included.
        EXPECT_EQ(NormalizeGga(NmeaGGA(same)), same);
    }
    const std::string babel = Gpsbabel(normal, "normal.nmea");
    EXPECT_NE(babel.find("1,59.500000,10.250000,10.0,"), std::string::npos) << babel;
    EXPECT_NE(babel.find(",0.80,12,2024/01/01,12:03:04"), std::string::npos) << babel;
    EXPECT_EQ(babel.find("Invalid"), std::string::npos) << babel;
    EXPECT_EQ(Pynmea({normal}, "normal.py"), "59.5000000 10.2500000 12:03:04 4 12 0.8\n");
}

TEST(NmeaGga, WrongChecksumIsRejectedByBothReaders) {
    std::string bad = ComposeGga(59.5, 10.25, kNoon);
    // Changes the last checksum digit, which stands before CR LF. Either branch yields a different
    // digit that is still valid hex, so only the value is wrong.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    EXPECT_NE(Gpsbabel(bad, "bad.nmea").find("Invalid NMEA checksum"), std::string::npos);
    EXPECT_EQ(Pynmea({bad}, "bad.py"), "ChecksumError\n");
}

TEST(NmeaGga, SentencesFromPynmeaAreParsedAlike) {
    // The coordinates include values next to the limits, 0.0001 minutes from the equator and from
    // 90 and 180 degrees. As an example, 4807.038 is 48 + 7.038 / 60 = 48.1173.
    const std::string script =
        "import pynmea2\n"
        "for lat, ns, lon, ew in [('4807.038', 'N', '01131.000', 'E'), ('3352.1234', 'S', '15112.5678', 'W'),\n"
        "                         ('0000.0001', 'N', '17959.9999', 'W'), ('8959.9999', 'S', '00000.0000', 'E')]:\n"
        "    m = pynmea2.GGA('GP', 'GGA', ('123519', lat, ns, lon, ew, '1', '08', '0.9', '545.4', 'M', '46.9', 'M', "
        "'', ''))\n"
        "    print(str(m))\n"
        "    print('%.9f %.9f' % (m.latitude, m.longitude))\n";
    std::istringstream out(RunPython(script, "generated.py"));
    std::string sentence;
    int count = 0;
    while (std::getline(out, sentence)) {
        double lat = 0, lon = 0;
        out >> lat >> lon;
        // The extraction stops before the newline that follows the longitude. Left there, it would
        // make the next getline return an empty sentence.
        out.ignore(1);
        const NmeaGGA gga(sentence + "\r\n");
        EXPECT_TRUE(IsValidGga(gga)) << sentence;
        EXPECT_NEAR(ParseGgaLatitude(gga), lat, 1e-8) << sentence;
        EXPECT_NEAR(ParseGgaLongitude(gga), lon, 1e-8) << sentence;
        // The sentence already has pynmea2's checksum, which is cut and computed again, so
        // equality means that both agree on it.
        EXPECT_EQ(AppendNmeaChecksum(sentence), sentence + "\r\n");
        ++count;
    }
    // Without this count a script that printed nothing would pass, as the loop would never run.
    EXPECT_EQ(count, 4);
}

TEST(NmeaGga, FieldsAndValidity) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A valid GGA has exactly 15 fields, the header included, and starts with $GPGGA or $INGGA in
    // upper case. The checksum may be wrong or absent.
    const Case cases[] = {
        {"$GPGGA,1,2,3,4,5,6,7,8,9,10,11,12,13,14*00\r\n", true},
        {"$INGGA,1,2,3,4,5,6,7,8,9,10,11,12,13,14", true},
        {"$GPGGA,1,2,3,4,5,6,7,8,9,10,11,12,13*00\r\n", false},
        {"$GPGGA,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15*00\r\n", false},
        {"$GNGGA,1,2,3,4,5,6,7,8,9,10,11,12,13,14*00\r\n", false},
        {"$gpgga,1,2,3,4,5,6,7,8,9,10,11,12,13,14*00\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidGga(NmeaGGA(c.text)), c.valid) << c.text;
    // Everything from '*' on is cut and empty fields are kept. Without a '*' the line end stays in
    // the last field.
    EXPECT_EQ(SplitNmeaFields(NmeaGGA("$GPGGA,a,,b*5F\r\n")), (std::vector<std::string>{"$GPGGA", "a", "", "b"}));
    EXPECT_EQ(SplitNmeaFields(NmeaGGA("$GPGGA,a\r\n")), (std::vector<std::string>{"$GPGGA", "a\r\n"}));
    EXPECT_EQ(SplitNmeaFields(NmeaGGA("abc*12")), (std::vector<std::string>{"abc"}));
}

TEST(NmeaGga, CoordinateParsing) {
    struct Case {
        const char* text;
        double lat, lon;
        size_t errors;
    };
    // 5930.5000 is 59 + 30.5 / 60 = 59.50833 degrees, negative for S. A failed coordinate gives
    // 0.0, the same as the equator, so the count of logged errors tells them apart; a text with
    // too few fields logs none.
    const Case cases[] = {
        {"$GPGGA,1,5930.5000,S,01015.0000,E,1", -59.50833333333333, 10.25, 0},
        {"$GPGGA,1,5930.5000,N,01015.0000,W,1", 59.50833333333333, -10.25, 0},
        {"$GPGGA,1,,N,01015.0000,E,1", 0.0, 10.25, 1},          // empty value
        {"$GPGGA,1,5930.5000,,01015.0000,,1", 0.0, 0.0, 2},      // empty hemispheres
        {"$GPGGA,1,5930.5000,E,01015.0000,N,1", 0.0, 0.0, 2},    // swapped hemispheres
        {"$GPGGA,1,nan,N,inf,E,1", 0.0, 0.0, 2},                 // not finite
        {"$GPGGA,1,5930.5000", 0.0, 0.0, 0},                     // too few fields
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count covers only the two parses below.
        LogCapture log("NmeaGGA");
        EXPECT_NEAR(ParseGgaLatitude(NmeaGGA(c.text)), c.lat, 1e-12) << c.text;
        EXPECT_NEAR(ParseGgaLongitude(NmeaGGA(c.text)), c.lon, 1e-12) << c.text;
        EXPECT_EQ(log.Count("Parsing of NMEA GGA"), c.errors) << c.text;
        // Each message must quote the sentence on a line of its own, so the log shows which input
        // failed.
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.priority, 300);
            EXPECT_NE(line.message.find(std::string("\n") + c.text), std::string::npos);
        }
    }
}

TEST(NmeaGga, ChecksumWriter) {
    // '$' is not part of the sum. The running XOR after 'G', 'P', 'G', 'G' is 17, then 56 with
    // 'A', 7A with the comma and 4B with '1'.
    const std::string expected = "$GPGGA,1*" + std::string("4B") + "\r\n";  // 'G'^'P'^'G'^'G'^'A'^','^'1'
    EXPECT_EQ(AppendNmeaChecksum("GPGGA,1"), expected);
    EXPECT_EQ(AppendNmeaChecksum("$GPGGA,1*00\r\n"), expected);
    EXPECT_EQ(AppendNmeaChecksum(""), "");
    // A line end without '*' stays inside the body.
    EXPECT_EQ(AppendNmeaChecksum("$A\r\n"), "$A\r\n*" + std::string("46") + "\r\n");
}

TEST(NmeaGga, StreamSplitter) {
    const std::string gga = ComposeGga(59.5, 10.25, kNoon);
    // A complete sentence of another type: it must be consumed without reaching the callback.
    const std::string gsa = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        size_t ggas;
        std::string rest;
    };
    // The limit shows in the last two rows: 7 + 90 = 97 bytes without a line end are dropped,
    // while 7 + 75 = 82 bytes stay in the buffer, as their line end may still come.
    const Case cases[] = {
        {"garbage, GSA, GGA, partial", {"xx" + gsa + gga + "$GPG"}, 1, "$GPG"},
        {"no start marker", {"abc\r\nxyz"}, 0, ""},
        {"sentence split in its marker", {gsa + "$G", "P" + gga.substr(3)}, 1, ""},
        {"sentence split after one byte", {"$", gga.substr(1)}, 1, ""},
        {"overlong run before a GGA", {"$GP" + std::string(100, 'x'), gga}, 1, ""},
        {"overlong run at the end", {gga + "$GPGGA," + std::string(90, '1')}, 1, ""},
        {"complete run of 82 bytes waits", {"$GPGGA," + std::string(75, '1')}, 0, "$GPGGA," + std::string(75, '1')},
    };
    for (const Case& c : cases) {
        NmeaStreamSplitter splitter;
        std::vector<std::string> got;
        splitter.callback = [&](const NmeaGGA& g) { got.push_back(g.GetSentence()); };
        for (const std::string& chunk : c.chunks) {
            // The caller appends to the buffer itself. Feed then takes out what is finished and
            // leaves a partial sentence for the next chunk.
            splitter.buffer += chunk;
            splitter.Feed();
        }
        EXPECT_EQ(got.size(), c.ggas) << c.name;
        for (const std::string& s : got) EXPECT_EQ(s, gga) << c.name;
        EXPECT_EQ(splitter.buffer, c.rest) << c.name;
    }
    // A stream that never ends a sentence keeps the buffer within one sentence; no callback is fine.
    NmeaStreamSplitter silent;
    for (int i = 0; i < 1000; ++i) {
        silent.buffer += "$GPGGA,123";
        silent.Feed();
        // Each round adds the 10 bytes of "$GPGGA,123", hence the allowance above the longest
        // sentence.
        ASSERT_LE(silent.buffer.size(), NmeaStreamSplitter::kMaxSentenceLength + 10);
    }
}

}  // namespace
