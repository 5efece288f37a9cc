// The export of a tagged span into a new recording: the span's pings in order with one setup,
// the tags from its first to its last ping, the result on a missing recording; the written
// recording read back by zqm_tool and by a recorded session.
#include "PlaybackFixtures.h"

#include "RecordedSession/RecordedSession.h"
#include "machines/ExportRecordingSpan.h"

#include <QDir>
#include <QProcess>

using namespace playtest;

namespace {

TAG_INFO Tag(std::int64_t ping, const char* text)
{
    auto t = std::make_shared<TagInfo>(TagInfo::CreateNew());
    t->SetPingNumber(ping);
    t->SetDescription(text);
    t->SetTime(100.0 + double(ping));
    return t;
}

// Ten water-column pings 1..10 (frames 0..9) and tags around the span of frames 2..5 (pings 3..6).
void WriteTaggedSession(SessionFolder& folder)
{
    std::vector<Ping> pings = Pings({101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
    for (Ping& p : pings) p.bathy = false;
    folder.Write(pings, false, [](ZelkFile_V7& f) {
        for (const TAG_INFO& t : {Tag(2, "before"), Tag(3, "first"), Tag(5, "inside"), Tag(6, "last"),
                                  Tag(7, "after"), Tag((std::int64_t(1) << 32) | 4, "upper half set")})
            ASSERT_TRUE(f.AddTag(*t));
    });
}

QString ZqmInfo(const QString& file)
{
    QProcess p;
    p.start(ZQM_TOOL_BIN, {"-i", file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(SpanExport, WritesTheSpanWithItsTagsIntoANewRecording)
{
    SessionFolder source;
    WriteTaggedSession(source);
    const QString exports = source.Path() + "/Exports";

    QString written;
    ASSERT_TRUE(ExportRecordingSpan(source.Path(), exports, 2, 5, &written));
    EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(exports).absoluteFilePath());
    EXPECT_TRUE(ZqmInfo(written + "/0/sonarFile.zqm").contains("Water column count:\t4")) << ZqmInfo(written + "/0/sonarFile.zqm").toStdString();

    RecordedSession copy;
    ASSERT_TRUE(copy.OpenRecording(written));
    ASSERT_EQ(copy.GetNumberOfFrames(), 4u);
    std::vector<std::uint32_t> pings;
    for (int frame = 0; frame < 4; ++frame) pings.push_back(copy.AbsalouteFrame2UniquePing(frame) & 0x1FFFFFFF);
    EXPECT_EQ(pings, (std::vector<std::uint32_t>{3, 4, 5, 6}));
    EXPECT_EQ(copy.GetSegments().size(), 1u);
    std::vector<std::string> tags;
    for (const TAG_INFO& t : copy.GetAllTags()) tags.push_back(t->GetDescription());
    EXPECT_EQ(tags, (std::vector<std::string>{"first", "inside", "last"}));

    // A second export of the same span goes to a folder of its own; the first stays whole.
    QString second;
    ASSERT_TRUE(ExportRecordingSpan(source.Path(), exports, 5, 2, &second));  // ends given in either order
    EXPECT_NE(second, written);
    RecordedSession again;
    ASSERT_TRUE(again.OpenRecording(second));
    EXPECT_EQ(again.GetNumberOfFrames(), 4u);
    EXPECT_EQ(copy.GetNumberOfFrames(), 4u);

    // One frame: a tag at that ping is its only tag; a last frame past the end ends at the last.
    QString one;
    ASSERT_TRUE(ExportRecordingSpan(source.Path(), exports, 5, 5, &one));
    RecordedSession single;
    ASSERT_TRUE(single.OpenRecording(one));
    EXPECT_EQ(single.GetNumberOfFrames(), 1u);
    ASSERT_EQ(single.GetAllTags().size(), 1u);
    EXPECT_EQ((*single.GetAllTags().begin())->GetDescription(), "last");
    QString tail;
    ASSERT_TRUE(ExportRecordingSpan(source.Path(), exports, 8, 500, &tail));
    RecordedSession end;
    ASSERT_TRUE(end.OpenRecording(tail));
    EXPECT_EQ(end.GetNumberOfFrames(), 2u);
}

TEST(SpanExport, ReportsWhatItCouldNotWrite)
{
    QTemporaryDir empty;
    EXPECT_FALSE(ExportRecordingSpan(empty.path(), empty.path() + "/Exports", 0, 3));
    EXPECT_FALSE(QDir(empty.path() + "/Exports").exists());

    SessionFolder source;
    WriteTaggedSession(source);
    EXPECT_FALSE(ExportRecordingSpan(source.Path(), source.Path() + "/Exports", 40, 50));
    // A target that cannot be a folder.
    QFile blocker(source.Path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(ExportRecordingSpan(source.Path(), source.Path() + "/blocked", 0, 3));
}
