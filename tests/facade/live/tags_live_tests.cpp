// A duration tag during a live recording from kestro: the tag recorded at its start through the
// head's machine, then ended (text and duration) the way the tag dialog ends it, read back from
// the finished recording.
#include "BathyFixture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"

#include <filesystem>

using namespace zelk_gui_facade;
namespace fs = std::filesystem;

// The tag is written twice under one identifier, first without its end and then with it, and the
// finished file must hold a single entry with the later values.
TEST_F(BathyOnKestro, ADurationTagEndedDuringARecordingKeepsItsTextAndDuration)
{
    ConnectSingle();
    QTemporaryDir area;
    const QString session = area.filePath("tagged");
    veduru->SetPlaying(true);
    FlushAll();
    ASSERT_TRUE(veduru->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
    // A true result of SetRecording means that the start was accepted; the recording flag follows
    // later, so it is waited for.
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().recording; }, 20000)) << errors.join(" | ").toStdString();

    const auto machine = veduru->GetHeads().front().machine;
    ITagRecorder& recorder = *machine;
    // Waits for a first numbered ping, so that the tag's start refers to data of this head.
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetCurrentPingTime().second > 0; }, 20000));
    const ZELK_PING_TIME start = recorder.GetCurrentPingTime();
    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    tag->SetTime(start.first);
    tag->SetPingNumber(std::int64_t(start.second));
    recorder.TagScan(tag);
    // The duration is the difference of two ping times. Without a later ping it would be 0 and the
    // check for a positive duration would fail.
    ASSERT_TRUE(WaitUntil([&] { return recorder.GetCurrentPingTime().first > start.first; }, 20000));

    // A copy keeps the identifier, by which the stored tag is matched below, and leaves the object
    // already handed to the recorder unchanged.
    auto ended = std::make_shared<TagInfo>(*tag);
    ended->SetDuration(recorder.GetCurrentPingTime().first - start.first);
    ended->SetDescription("cable crossing");
    recorder.ModifyTag(ended);
    FlushAll();
    EXPECT_TRUE(veduru->SetRecording(false, RecordingInfo()));
    // The session is opened again below, so the recording has to have ended first.
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetBathyState().recording; }, 20000));
    veduru->Disconnect();

    RecordedSession recorded;
    ASSERT_TRUE(recorded.OpenRecording(session));
    const TagInfoSet tags = recorded.GetAllTags();
    ASSERT_EQ(tags.size(), 1u);
    const TAG_INFO& stored = *tags.begin();
    EXPECT_TRUE(stored->SameIdentifier(*tag));
    EXPECT_EQ(stored->GetDescription(), "cable crossing");
    EXPECT_EQ(stored->GetDuration(), ended->GetDuration());
    EXPECT_GT(stored->GetDuration(), 0.0);
    // The ping number stays that of the start, although the tag was ended at a later ping.
    EXPECT_EQ(stored->GetPingNumber(), std::int64_t(start.second));
}
