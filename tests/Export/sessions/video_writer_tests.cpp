// The video writer read back by ffprobe: container and codec per table entry, size, every frame
// written (x264's delayed frames flushed), time stamps at 25 and 49 fps, FFV1 key frames, a file
// without frames finished; and the failures Open, WriteFrame and Finish report.
#include "ExportTestSupport.h"

#include "Export/sessions/FFMpegWrapper.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <vector>

using exporttest::Probe;
using exporttest::ProbeVideo;

namespace {

// A BGRA frame whose colours move with the index, so no two frames are alike.
std::vector<uint8_t> Frame(int width, int height, int index)
{
    // The casts make the product size_t arithmetic rather than int. Rows lie one after another
    // without padding, so at width 96 the pixel x=1, y=2 starts at byte (2 * 96 + 1) * 4 = 772.
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // The conversion to uint8_t wraps modulo 256, so large coordinates stay valid: x = 95
            // in frame 0 gives 285, stored as 29.
            p[0] = uint8_t(x * 3 + index * 20);
            p[1] = uint8_t(y * 5 + index * 7);
            p[2] = uint8_t((x + y + index * 11) & 0xFF);
            p[3] = 255;
        }
    return px;
}

// Runs one whole writer life: Open, one WriteFrame per index stamped i / fps, then Finish. It
// returns a value, so it can only use EXPECT; the path comes back even after a failure, and the
// caller's probe then fails as well.
QString Write(const QTemporaryDir& dir, const QString& name, int codec, int fps, int frames, int width = 96,
              int height = 64)
{
    const QString path = dir.filePath(name);
    FFMpegWrapper writer;
    EXPECT_TRUE(writer.Open(path.toStdString(), width, height, fps, codec)) << name.toStdString();
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> px = Frame(width, height, i);
        EXPECT_TRUE(writer.WriteFrame(px.data(), double(i) / double(fps))) << i;
    }
    // Finish has to come before the path is handed out, because callers read the file at once. It
    // also closes the writer, hence the IsOpen check.
    EXPECT_TRUE(writer.Finish());
    EXPECT_FALSE(writer.IsOpen());
    return path;
}

}  // namespace

TEST(FFMpegWrapper, CodecTableInItsOrder)
{
    FFMpegWrapper writer;
    const std::vector<VideoCodecInfo>& codecs = writer.GetCodecs();
    // Stops the test on a wrong size, as the checks below index the table directly.
    ASSERT_EQ(codecs.size(), 3u);
    EXPECT_EQ(codecs[0].codec, 145);
    EXPECT_EQ(codecs[0].name, "VP8");
    EXPECT_EQ(codecs[0].extension, "webm");
    EXPECT_EQ(codecs[1].codec, 28);
    EXPECT_EQ(codecs[1].name, "x264");
    EXPECT_EQ(codecs[1].extension, "mkv");
    EXPECT_EQ(codecs[2].codec, 34);
    EXPECT_EQ(codecs[2].name, "FFV1");
    EXPECT_EQ(codecs[2].extension, "mkv");
}

TEST(FFMpegWrapper, EachCodecGivesItsContainerWithEveryFrameAtItsTime)
{
    QTemporaryDir dir;
    struct Case {
        int codec;
        const char* file;
        const char* format;
        const char* codecName;
    } cases[] = {
        {145, "a.webm", "matroska,webm", "vp8"},
        {28, "b.mkv", "matroska,webm", "h264"},
        {34, "c.mkv", "matroska,webm", "ffv1"},
    };
    // A failed ASSERT in this loop ends the whole test, so the codecs after it are not tried.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const int frames = 7;
        const QString path = Write(dir, c.file, c.codec, 25, frames);
        const Probe p = ProbeVideo(path);
        ASSERT_TRUE(p.ok) << p.error.toStdString();
        EXPECT_EQ(p.format, c.format);
        EXPECT_EQ(p.codec, c.codecName);
        EXPECT_EQ(p.width, 96);
        EXPECT_EQ(p.height, 64);
        EXPECT_EQ(p.readFrames, frames);
        // Guards the indexing in the loop below.
        ASSERT_EQ(p.times.size(), size_t(frames));
        // Time multiplied by the rate gives back the frame number: frame 3 at 0.12 s is 3.0. The
        // tolerance of 0.05 frames is 2 ms at 25 fps.
        for (int i = 0; i < frames; ++i)
            EXPECT_NEAR(p.times[size_t(i)] * 25.0, double(i), 0.05) << i;
        // Only FFV1 is held to key frames throughout; the other two codecs may predict a frame
        // from earlier ones.
        if (c.codec == 34) {
            for (int key : p.keyFrames)
                EXPECT_EQ(key, 1);
        }
    }
}

TEST(FFMpegWrapper, TimeStampsAreRoundedSoNoneRepeatsAt49Fps)
{
    QTemporaryDir dir;
    // 1/49 s at 49 fps is 0.9999999999999999 frames: truncation would repeat stamp 0.
    const QString path = Write(dir, "49.mkv", 34, 49, 60);
    const Probe p = ProbeVideo(path);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.readFrames, 60);
    ASSERT_EQ(p.times.size(), 60u);
    // Neighbouring frames lie about 20.4 ms apart, so the stamps must still rise strictly after
    // rounding to whole milliseconds.
    for (size_t i = 1; i < p.times.size(); ++i)
        EXPECT_GT(p.times[i], p.times[i - 1]) << i;
}

TEST(FFMpegWrapper, AFileWithoutFramesIsFinished)
{
    QTemporaryDir dir;
    // With a count of 0 the loop in Write never runs, so Finish directly follows Open.
    EXPECT_TRUE(exporttest::IsFinishedEmptyMatroska(Write(dir, "empty.webm", 145, 10, 0), "V_VP8"));
    EXPECT_TRUE(exporttest::IsFinishedEmptyMatroska(Write(dir, "empty.mkv", 28, 10, 0), "V_MPEG4/ISO/AVC"));

    // An unfinished file is told apart: its segment size is still unknown.
    const QString path = dir.filePath("open.mkv");
    FFMpegWrapper writer;
    ASSERT_TRUE(writer.Open(path.toStdString(), 32, 32, 10, 34));
    // The same path is checked before and after Finish, so nothing but Finish can account for the
    // different answers.
    EXPECT_FALSE(exporttest::IsFinishedEmptyMatroska(path, "V_MS/VFW/FOURCC"));
    EXPECT_TRUE(writer.Finish());
    EXPECT_TRUE(exporttest::IsFinishedEmptyMatroska(path, "V_MS/VFW/FOURCC"));
}

TEST(FFMpegWrapper, DestroyingAnOpenWriterFinishesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dropped.mkv");
    {
        // The inner scope ends the writer's life before the probe reads the file. Finish is not
        // called here, so the destructor has to flush the x264 frames still held back.
        FFMpegWrapper writer;
        ASSERT_TRUE(writer.Open(path.toStdString(), 64, 48, 5, 28));
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint8_t> px = Frame(64, 48, i);
            // The 5.0 keeps this a floating-point division, giving 0, 0.2 and 0.4. An integer
            // division would stamp all three frames 0, and repeated stamps are refused.
            ASSERT_TRUE(writer.WriteFrame(px.data(), i / 5.0));
        }
    }
    const Probe p = ProbeVideo(path);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.readFrames, 3);
}

TEST(FFMpegWrapper, FailuresAreReported)
{
    QTemporaryDir dir;
    const std::vector<uint8_t> px = Frame(32, 32, 0);
    // Each row breaks one thing and keeps the rest usable, so a refusal can be put down to that
    // one value.
    struct Case {
        const char* what;
        QString path;
        int width, height, fps, codec;
    } cases[] = {
        {"unknown codec", dir.filePath("a.mkv"), 32, 32, 10, 99},
        {"no container for the name", dir.filePath("a.notavideo"), 32, 32, 10, 28},
        {"folder missing", dir.filePath("missing/a.mkv"), 32, 32, 10, 28},
        {"no size", dir.filePath("b.mkv"), 0, 32, 10, 28},
        {"no frame rate", dir.filePath("c.mkv"), 32, 32, 0, 28},
    };
    for (const Case& c : cases) {
        // A fresh writer per row keeps one failure from influencing the next.
        FFMpegWrapper writer;
        EXPECT_FALSE(writer.Open(c.path.toStdString(), c.width, c.height, c.fps, c.codec)) << c.what;
        EXPECT_FALSE(writer.IsOpen()) << c.what;
        EXPECT_FALSE(writer.WriteFrame(px.data(), 0.0)) << c.what;
        // After a failed Open, Finish reports false, unlike the file without frames above, where
        // Open had succeeded.
        EXPECT_FALSE(writer.Finish()) << c.what;
    }

    // A time stamp that does not follow the last one is refused.
    FFMpegWrapper writer;
    ASSERT_TRUE(writer.Open(dir.filePath("d.mkv").toStdString(), 32, 32, 10, 34));
    EXPECT_TRUE(writer.WriteFrame(px.data(), 0.5));
    EXPECT_FALSE(writer.WriteFrame(px.data(), 0.5));
    // NaN compares false with every number, so a check written as "new <= last" would let it
    // through.
    EXPECT_FALSE(writer.WriteFrame(px.data(), std::nan("")));
    // A refused frame leaves the writer open and the last accepted stamp unchanged: 0.6 still
    // follows 0.5, and the file ends up with the two accepted frames.
    EXPECT_TRUE(writer.WriteFrame(px.data(), 0.6));
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(ProbeVideo(dir.filePath("d.mkv")).readFrames, 2);
}
