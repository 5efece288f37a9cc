// "-m": PNG images made and read back by PIL (Debian's python3).
#include "support/RunPython.h"
#include "zqm_tool/ToolRunner.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using zqm_test::Result;
using zqm_test::Tool;

// Writes a w x h opaque RGBA PNG whose columns run from red (first) to blue (last).
void MakePng(const Tool& t, const std::string& name, int w, int h)
{
    // The gradient divides by w - 1, so w must be at least 2. With w = 512, column 0 is (255, 0,
    // 0, 255) and column 511 is (0, 0, 255, 255). The rows are all alike, so the colour of an
    // output pixel tells which input column it came from.
    const std::string out = RunPython("from PIL import Image\n"
                                      "w, h = " + std::to_string(w) + ", " + std::to_string(h) + "\n"
                                      "im = Image.new('RGBA', (w, h))\n"
                                      "im.putdata([(255 * (w - 1 - x) // (w - 1), 0, 255 * x // (w - 1), 255)"
                                      " for y in range(h) for x in range(w)])\n"
                                      "im.save('" + t.Path(name) + "')\n",
                                      "make_png.py");
    // ASSERT_EQ returns from MakePng only, and needs a void function to do so; after a failure the
    // calling test still goes on without a good image.
    ASSERT_EQ(out, "");
}

// Size, mode, colour type byte, and the pixels the checks look at, as one line.
std::string Describe(const Tool& t, const std::string& name)
{
    // Byte 25 of a PNG is the colour type: 8 bytes of signature, 8 of chunk length and type, 8 of
    // width and height and 1 of bit depth come before it. The last field prints True when each
    // alpha is 0 or 255, and the word partial otherwise.
    return RunPython("from PIL import Image\n"
                     "p = '" + t.Path(name) + "'\n"
                     "raw = open(p, 'rb').read()\n"
                     "im = Image.open(p)\n"
                     "w, h = im.size\n"
                     "px = im.load()\n"
                     "corners = [px[0, 0][3], px[w - 1, 0][3], px[0, h - 1][3], px[w - 1, h - 1][3]]\n"
                     "apex = px[w // 2, h - 1]\n"
                     "left, right = px[w // 4, h // 4], px[3 * w // 4, h // 4]\n"
                     "print(w, h, im.mode, raw[25], corners, apex[3], left[0] > left[2], right[2] > right[0],"
                     " set(px[x, y][3] for x in range(w) for y in range(h)) <= {0, 255} or 'partial')\n",
                     "describe_png.py");
}

TEST(WedgeMapping, SizesModeAndShape)
{
    struct Case {
        int w, h;
        const char* a1;
        const char* a2;
        const char* quality;
        int columns, rows;
    };
    // The expected width is the height times 2 * sin(angle), cut to whole pixels: 1024 * 1.7321
    // gives 1773 and 768 * 1.4142 gives 1086. Quality 7 expects the same size as quality 1.
    const std::vector<Case> cases = {
        {512, 400, "60", "-60", "2", 1773, 1024},
        {300, 120, "45", "-45", "1", 1086, 768},
        {300, 120, "45", "-45", "0", 543, 384},
        {300, 120, "45", "-45", "7", 1086, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a1) + " " + c.a2 + " q" + c.quality);
        Tool t;
        MakePng(t, "in.png", c.w, c.h);
        const Result r = t.Run({"-m", c.a1, c.a2, "-q", c.quality, "-o", "wedge.png", "in.png"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // Colour type 6 (RGBA); the corners lie outside the sector, the apex is the bottom middle;
        // the first column (red) is drawn on the left, the last (blue) on the right.
        const std::string expected = std::to_string(c.columns) + " " + std::to_string(c.rows) +
                                     " RGBA 6 [0, 0, 0, 0] 255 True True";
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with"
        // and a mismatch gives npos.
        EXPECT_EQ(Describe(t, "wedge.png").rfind(expected, 0), 0u) << Describe(t, "wedge.png");
    }
}

TEST(WedgeMapping, DefaultOutputAndErrors)
{
    Tool t;
    MakePng(t, "in.png", 64, 32);
    // With neither -o nor -q the image lands in out.png at 768 rows, and 768 * 1.7321 gives the
    // 1330 columns checked below.
    Result r = t.Run({"-m", "60", "-60", "in.png"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Describe(t, "out.png").rfind("1330 768 RGBA 6", 0), 0u) << "quality 1 by default";

    t.Write("empty.png", "");
    t.Write("text.png", "not a png at all");
    for (const char* input : {"missing.png", "empty.png", "text.png"}) {
        // Clears what an earlier pass may have left, so that the Exists check speaks for this
        // input alone.
        QFile::remove(QString::fromStdString(t.Path("o.png")));
        r = t.Run({"-m", "60", "-60", "-o", "o.png", input});
        EXPECT_EQ(r.code, 2) << input;
        // The decoder error is looked for on standard output, the encoder error further down on
        // standard error.
        EXPECT_NE(r.out.find("decoder error "), std::string::npos) << input << r.out;
        EXPECT_FALSE(t.Exists("o.png")) << "nothing is written after a decoder error";
    }

    r = t.Run({"-m", "60", "-60", "-o", "no/such/folder/o.png", "in.png"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("encoder error 79: failed to open file for writing"), std::string::npos) << r.err;
    r = t.Run({"-m", "10", "10", "-o", "o.png", "in.png"});
    EXPECT_EQ(r.code, 2) << "a wedge without width";
    EXPECT_FALSE(t.Exists("o.png"));
    // /dev/full opens like a normal file and fails its writes for lack of space, so this run gets
    // past the opening and ends with 1, where the path that could not be opened ended with 2.
    r = t.Run({"-m", "60", "-60", "-o", "/dev/full", "in.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Writing the output failed"), std::string::npos) << r.err;
}

// A small file that declares a huge image: refused from its header, before any decoding, and a
// wedge without width is refused before the size matters.
TEST(WedgeMapping, DeclaredSizeAndAnglesAreCheckedBeforeDecoding)
{
    Tool t;
    // The data holds only 8 rows of 1 + 4 * 30000 equal-looking bytes, which compress to very
    // little, while the header claims 30000 rows. The chunk checksums are computed properly, so a
    // refusal cannot come from a bad CRC.
    const std::string out = RunPython("import struct, zlib\n"
                                      "def chunk(kind, data):\n"
                                      "    return struct.pack('>I', len(data)) + kind + data + "
                                      "struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)\n"
                                      "w = h = 30000\n"
                                      "rows = zlib.compress((b'\\0' + b'\\x80' * (4 * w)) * 8)\n"
                                      "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))"
                                      " + chunk(b'IDAT', rows) + chunk(b'IEND', b'')\n"
                                      "open('" + t.Path("huge.png") + "', 'wb').write(png)\n",
                                      "make_huge_png.py");
    ASSERT_EQ(out, "");
    Result r = t.Run({"-m", "60", "-60", "-o", "o.png", "huge.png"});
    EXPECT_EQ(r.code, 2);
    // The limit equals 8192 x 8192 pixels; 30000 x 30000 is 900000000.
    EXPECT_NE(r.err.find("The image huge.png declares 30000 x 30000 pixels, more than the 67108864 this tool maps"),
              std::string::npos)
        << r.err << r.out;
    EXPECT_FALSE(t.Exists("o.png"));
    // Size and angles are both unacceptable here, so the message shows which of the two checks
    // comes first.
    r = t.Run({"-m", "10", "10", "-o", "o.png", "huge.png"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("has no usable size"), std::string::npos) << r.err;
}

}  // namespace
