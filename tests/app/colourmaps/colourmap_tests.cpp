// Colour-map files and their lookup tables.

#include "app/colourmaps/ColourMap.h"
#include "services/FilePath.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// Writes small colour-map files into temporary folders, loads them and compares single table
// entries, packed as 0xAARRGGBB, with values worked out by hand. Parsing of one stop line is
// checked apart from loading, and the table built from the stops is checked at its ends, in its
// middle and after a range is set. The last test covers turning a map name into a file path, which
// depends on an application folder shared by the whole process.
uint32_t Grey(int v) { return 0xFF000000u + uint32_t(v) * 0x010101u; }

QString WriteMap(const QTemporaryDir& dir, const QString& name, const QString& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // The temporary stream flushes when this statement ends and the file closes on return, so a
    // map loaded from the returned path reads the whole text.
    QTextStream(&f) << text;
    return path;
}

TEST(ColourMap, DefaultRampsAtBothSizes) {
    ColourMap big(16), small(8);
    ASSERT_EQ(big.GetColorTable().size(), 65536u);
    EXPECT_EQ(big.GetColorTable()[0], 0xFF000000u);
    // Entries are rounded to the nearest grey: 32767 / 65535 * 255 is 127.498 and gives 127, while
    // the next index gives 127.502 and so 128.
    EXPECT_EQ(big.GetColorTable()[32767], Grey(127));
    EXPECT_EQ(big.GetColorTable()[32768], Grey(128));
    EXPECT_EQ(big.GetColorTable()[65534], 0xFFFFFFFFu);
    EXPECT_EQ(big.GetColorTable()[65535], 0xFFFFFFFFu);
    ASSERT_EQ(small.GetColorTable().size(), 256u);
    EXPECT_EQ(small.GetColorTable()[127], Grey(127));
    EXPECT_EQ(small.GetColorTable()[128], Grey(128));
    EXPECT_EQ(small.GetColorTable()[255], 0xFFFFFFFFu);
}

TEST(ColourMap, StopLines) {
    struct Case {
        const char* line;
        double position;
        int r, g, b;
    } cases[] = {
        {"[0.5 color rgbt <0.2, 0.4, 0.6, 0.0>]", 0.5, 51, 102, 153},
        {"[0.25 color rgbt <0.7, 1.0, 0.0, 0.0>]", 0.25, 178, 255, 0},
        {"[0.5 color rgb <0.2, 0.4, 0.6>]", 0.5, 51, 102, 0},        // blue token "0.6>]" reads as 0
        {"[0.5 color", 0.5, 0, 0, 0},                                 // missing tokens read as 0
        {"[x color rgbt <a, 0.4, 0.6, 0.0>]", 0.0, 0, 102, 153},      // non-numbers read as 0
        {"[1.7 color rgbt <2.0, -1, 0.6, 0.0>]", 1.0, 255, 0, 153},   // clamped into range
        {"[-3 color rgbt <0, 0, 0, 0>]", 0.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ColourMapStop s = ColourMap::ParseStopLine(QString::fromLatin1(c.line));
        EXPECT_DOUBLE_EQ(s.position, c.position) << c.line;
        // Channels are cut, not rounded: 0.7 * 255 = 178.5 is expected as 178.
        EXPECT_EQ(s.red, c.r) << c.line;
        EXPECT_EQ(s.green, c.g) << c.line;
        EXPECT_EQ(s.blue, c.b) << c.line;
    }
}

TEST(ColourMap, LoadsAFileAndSkipsRepeatedLines) {
    QTemporaryDir dir;
    const QString path = WriteMap(dir, QStringLiteral("two.povray"),
                                  QStringLiteral("// a colour map\n"
                                                 "color_map {\n"
                                                 "  [0.0 color rgbt <1.0, 0.0, 0.0, 0.0>]\n"
                                                 "  [0.0 color rgbt <1.0, 0.0, 0.0, 0.0>]\n"
                                                 "  [1.0 color rgbt <0.0, 0.0, 1.0, 0.0>]\n"
                                                 "  [0.0 color rgbt <1.0, 0.0, 0.0, 0.0>]\n"
                                                 "}\n"));
    ColourMap map(8);
    map.Load(path);
    // Equal neighbours collapse; the same line after another one counts again.
    ASSERT_EQ(map.GetStops().size(), 3u);
    // The table spreads red to blue; the last pair (1.0 to 0.0) writes nothing; the end takes the last stop.
    EXPECT_EQ(map.GetColorTable()[0], 0xFFFF0000u);
    // Index 254 lies 254/255 of the way from red to blue, which leaves red 1 and blue 254.
    EXPECT_EQ(map.GetColorTable()[254], 0xFF0100FEu);
    EXPECT_EQ(map.GetColorTable()[255], 0xFFFF0000u);
}

TEST(ColourMap, BadFilesGiveTheDefaultMapAndNeverLeaveTheTable) {
    QTemporaryDir dir;
    LogCapture log("ColourMap");
    ColourMap map(8);
    // A red to green gradient differs from the default at both ends, so the checks after the load
    // prove that the table was replaced.
    map.SetGradient(255, 0, 0, 0, 255, 0);
    map.Load(dir.filePath(QStringLiteral("missing.povray")));
    EXPECT_TRUE(log.Has("Unable to open colourmap at " + dir.filePath(QStringLiteral("missing.povray")).toStdString()));
    EXPECT_EQ(map.GetColorTable()[0], 0xFF000000u);
    EXPECT_EQ(map.GetColorTable()[255], 0xFFFFFFFFu);

    // Set again because the failed load above already left the default map, which would hide a
    // load that changes nothing.
    map.SetGradient(255, 0, 0, 0, 255, 0);
    map.Load(WriteMap(dir, QStringLiteral("empty.povray"), QStringLiteral("no stops here\n")));
    EXPECT_EQ(map.GetStops().size(), 2u);
    EXPECT_EQ(map.GetColorTable()[255], 0xFFFFFFFFu);

    // Stops far outside 0..1 are clamped: the table is filled, never overrun.
    ColourMap big(16);
    big.Load(WriteMap(dir, QStringLiteral("wild.povray"),
                      QStringLiteral("[-5 color rgbt <0, 0, 0, 0>]\n[1e9 color rgbt <1, 1, 1, 0>]\n")));
    EXPECT_EQ(big.GetColorTable().size(), 65536u);
    EXPECT_EQ(big.GetColorTable()[65535], 0xFFFFFFFFu);
    // With the positions clamped to 0 and 1 the two stops form the plain black to white ramp,
    // hence the same middle value as the default map.
    EXPECT_EQ(big.GetColorTable()[32768], Grey(128));
}

TEST(ColourMap, CloseStopsAndRange) {
    ColourMap map(8);
    map.SetGradient(0, 0, 0, 0, 0, 0);  // all black
    QTemporaryDir dir;
    // 0.5 and 0.501 round to the same index: that pair writes nothing.
    map.Load(WriteMap(dir, QStringLiteral("close.povray"),
                      QStringLiteral("[0.0 color rgbt <0, 0, 0, 0>]\n[0.5 color rgbt <1, 0, 0, 0>]\n"
                                     "[0.501 color rgbt <0, 1, 0, 0>]\n[1.0 color rgbt <0, 0, 1, 0>]\n")));
    // 0.5 * 255 = 127.5 and 0.501 * 255 = 127.755 both round to 128, where the blend from green to
    // blue begins.
    EXPECT_EQ(map.GetColorTable()[128], 0xFF00FF00u);  // second pair starts at index 128
    // The range squeezes the loaded stops between indices 100 and 200; entries below take the
    // first stop's colour and entries above the last one's. Without it, index 50 would be a dark
    // red and 220 a mix of green and blue.
    map.SetRange(100, 200);
    EXPECT_EQ(map.GetLower(), 100);
    EXPECT_EQ(map.GetColorTable()[50], 0xFF000000u);
    EXPECT_EQ(map.GetColorTable()[220], 0xFF0000FFu);
}

TEST(ColourMap, NamesAreOneFileInTheColourMapFolder) {
    QTemporaryDir dir;
    OverrideApplicationFolder(dir.path());
    EXPECT_EQ(ColourMapFilePath(QStringLiteral("rust2")), dir.path() + QStringLiteral("/colourmaps/rust2.povray"));
    EXPECT_EQ(ColourMapFilePath(QStringLiteral("my map #2")),
              dir.path() + QStringLiteral("/colourmaps/my map #2.povray"));
    // A separator, a parent folder, an empty name or a line break yields an empty path, whereas
    // the spaces and the # above are kept as they are.
    for (const char* bad : {"../secret", "a/b", "..", "", "x\ny"})
        EXPECT_TRUE(ColourMapFilePath(QString::fromLatin1(bad)).isEmpty()) << bad;
    OverrideApplicationFolder(QString());
}

}  // namespace
