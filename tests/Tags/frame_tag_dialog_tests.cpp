// The tag dialog and its launcher: keys, new and edited tags, rich text read back as plain text,
// recorder failures in the "Error" box, gone recorders, the two-click duration tag on a double
// and on a played recording.
#include "TagsTestSupport.h"

#include "RecordedSession/RecordedSession.h"
#include "Tags/FrameTagDialog.h"

#include <QTest>
#include <QTextEdit>

using namespace tagtest;
using zelk_gui_facade::FrameTagDialog;

TEST(FrameTagDialog, ReturnAcceptsWithAnyModifierAndKeypadEnterBreaksTheLine)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool accepts;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Return, Qt::ShiftModifier, true},
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, false},
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<FakeRecorder>();
        recorder->now = {42.5, (std::uint64_t(3) << 32) | 7u};
        FrameTagDialog dialog(recorder);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Insert tag description");
        QTest::keyClicks(dialog.GetTextEdit(), "wreck");
        QTest::keyClick(dialog.GetTextEdit(), c.key, c.modifiers);
        EXPECT_EQ(dialog.isVisible(), !c.accepts) << int(c.key);
        if (!c.accepts) {
            EXPECT_EQ(dialog.GetTextEdit()->toPlainText(), "wreck\n");
            QTest::keyClicks(dialog.GetTextEdit(), "site");
            QTest::keyClick(dialog.GetTextEdit(), Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible());
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"TagScan"});
        const TagInfo& tag = recorder->tags[0];
        EXPECT_EQ(tag.GetPingNumber(), 7);  // the low 32 bits only
        EXPECT_EQ(tag.GetTime(), 42.5);
        EXPECT_EQ(tag.GetDescription(), c.accepts ? "wreck" : "wreck\nsite");
        EXPECT_NE(tag.GetIdentifier(), TagInfo().GetIdentifier());
    }
}

TEST(FrameTagDialog, AnEditedTagIsShownAsRichTextAndStoredAsPlainText)
{
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"pipe\nline", "pipe line"},
        {"<b>bold</b> wreck", "bold wreck"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<FakeRecorder>();
        const TAG_INFO tag = MakeTag(12, 3.0, 4.0, c.stored);
        FrameTagDialog dialog(recorder, tag, false);
        EXPECT_EQ(dialog.GetTextEdit()->toPlainText(), c.shown);
        dialog.accept();
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"ModifyTag"});
        EXPECT_EQ(recorder->tags[0].GetDescription(), c.shown);
        EXPECT_TRUE(recorder->tags[0].SameIdentifier(*tag));
        EXPECT_EQ(recorder->tags[0].GetDuration(), 4.0);
    }

    // Cancel deletes the tag only when asked to.
    for (bool deleteOnCancel : {false, true}) {
        auto recorder = std::make_shared<FakeRecorder>();
        FrameTagDialog dialog(recorder, MakeTag(12, 3.0, 0.0, "kept"), deleteOnCancel);
        dialog.reject();
        EXPECT_EQ(recorder->calls, deleteOnCancel ? std::vector<std::string>{"DeleteTag"} : std::vector<std::string>{});
    }
}

TEST(FrameTagDialog, RecorderFailuresAreShownAndTheDialogStillCloses)
{
    struct Case {
        const char* throwOn;
        bool edit;
        bool accept;
        const char* message;
    } cases[] = {
        {"TagScan", false, true, "TagScan refused"},
        {"ModifyTag", true, true, "ModifyTag refused"},
        {"DeleteTag", true, false, "Not Implemented"},  // a live recorder refuses deletes
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<FakeRecorder>();
        recorder->throwOn = c.throwOn;
        std::unique_ptr<FrameTagDialog> dialog =
            c.edit ? std::make_unique<FrameTagDialog>(recorder, MakeTag(1, 1.0, 0.0, "x"), true)
                   : std::make_unique<FrameTagDialog>(recorder);
        dialog->show();
        MessageBoxCloser closer;
        if (c.accept)
            dialog->accept();
        else
            dialog->reject();
        EXPECT_FALSE(dialog->isVisible()) << c.throwOn;
        ASSERT_EQ(closer.seen.size(), 1u) << c.throwOn;
        EXPECT_EQ(closer.seen[0].first, "Error");
        EXPECT_EQ(closer.seen[0].second, c.message);
    }
}

TEST(FrameTagDialog, AGoneRecorderLeavesNothingButClosing)
{
    std::weak_ptr<ITagRecorder> gone;
    {
        auto recorder = std::make_shared<FakeRecorder>();
        gone = recorder;
    }
    FrameTagDialog fresh(gone);
    EXPECT_EQ(fresh.GetTextEdit(), nullptr);
    fresh.show();
    fresh.accept();
    EXPECT_FALSE(fresh.isVisible());

    FrameTagDialog edit(gone, MakeTag(1, 1.0, 0.0, "x"), true);
    edit.GetTextEdit()->setPlainText("y");
    edit.accept();  // nothing to store it in, no failure
    edit.reject();
    EXPECT_EQ(edit.result(), QDialog::Rejected);

    FrameTagDialogLauncher launcher(gone, nullptr);
    launcher.SetDurationTag(true);
    EXPECT_EQ(launcher.GetPendingTag(), nullptr);
    launcher.ShowDialog();  // still shown, empty
    ASSERT_NE(launcher.GetDialog(), nullptr);
    EXPECT_TRUE(launcher.GetDialog()->isVisible());
    EXPECT_EQ(launcher.GetDialog()->GetTextEdit(), nullptr);
}

TEST(FrameTagDialogLauncher, DurationTagStartsAtItsEarlierEnd)
{
    struct Case {
        ZELK_PING_TIME start, end;
        double time, duration;
        std::int64_t ping;
    } cases[] = {
        {{10.0, (std::uint64_t(1) << 32) | 5u}, {14.5, 9}, 10.0, 4.5, (std::int64_t(1) << 32) | 5},
        {{10.0, 5}, {7.0, (std::uint64_t(2) << 32) | 3u}, 7.0, 3.0, (std::int64_t(2) << 32) | 3},  // sought back
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<FakeRecorder>();
        QWidget parent;
        FrameTagDialogLauncher launcher(recorder, &parent);
        launcher.SetDurationTag(false);  // no pending tag: nothing
        EXPECT_EQ(launcher.GetDialog(), nullptr);

        recorder->now = c.start;
        launcher.SetDurationTag(true);
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"TagScan"});
        EXPECT_EQ(std::uint64_t(recorder->tags[0].GetPingNumber()), c.start.second);  // all 64 bits
        recorder->now = c.end;
        launcher.SetDurationTag(false);
        FrameTagDialog* dialog = launcher.GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->parentWidget(), &parent);
        dialog->GetTextEdit()->setPlainText("anchor drag");
        dialog->accept();
        ASSERT_EQ(recorder->calls, (std::vector<std::string>{"TagScan", "ModifyTag"}));
        const TagInfo& ended = recorder->tags[1];
        EXPECT_TRUE(ended.SameIdentifier(recorder->tags[0]));
        EXPECT_EQ(ended.GetTime(), c.time);
        EXPECT_EQ(ended.GetDuration(), c.duration);
        EXPECT_EQ(ended.GetPingNumber(), c.ping);
        EXPECT_EQ(ended.GetDescription(), "anchor drag");
    }

    // The next dialog replaces the last one.
    auto recorder = std::make_shared<FakeRecorder>();
    FrameTagDialogLauncher launcher(recorder, nullptr);
    launcher.ShowDialog();
    QPointer<FrameTagDialog> first = launcher.GetDialog();
    launcher.ShowDialog();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(launcher.GetDialog(), nullptr);
}

TEST(FrameTagDialogLauncher, DurationTagOnAPlayedRecording)
{
    playtest::SessionFolder folder;
    WriteRecording(folder, {});
    // Accepted: text and duration reach the file; cancelled: the started tag is deleted.
    for (bool accept : {true, false}) {
        {
            Playback facade;
            ASSERT_TRUE(facade.Open(folder.Path()));
            const std::shared_ptr<zelk_gui_facade::SelectedPlaybackVeduru> playback = facade.selected;
            FrameTagDialogLauncher launcher(playback, nullptr);
            facade.Machine().SeekToFramenumber(6);
            facade.Barrier();
            launcher.SetDurationTag(true);
            facade.Barrier();
            ASSERT_EQ(playback->GetAllTags().size(), 1u);
            facade.Machine().SeekToFramenumber(2);  // ended before its start
            facade.Barrier();
            launcher.SetDurationTag(false);
            ASSERT_NE(launcher.GetDialog(), nullptr);
            if (accept) {
                launcher.GetDialog()->GetTextEdit()->setPlainText("jetty");
                launcher.GetDialog()->accept();
            } else {
                launcher.GetDialog()->reject();
            }
            facade.Barrier();
        }
        RecordedSession reread;
        ASSERT_TRUE(reread.OpenRecording(folder.Path()));
        const TagInfoSet tags = reread.GetAllTags();
        if (!accept) {
            EXPECT_TRUE(tags.empty());
            continue;
        }
        ASSERT_EQ(tags.size(), 1u);
        const TAG_INFO& tag = *tags.begin();
        EXPECT_EQ(tag->GetDescription(), "jetty");
        EXPECT_EQ(tag->GetPingNumber() & 0x1FFFFFFF, 3);  // frame 2 holds ping 3
        EXPECT_GE(tag->GetDuration(), 0.0);
        // Clear the file's tags for the next round.
        RecordedSession editor;
        ASSERT_TRUE(editor.OpenRecording(folder.Path()));
        ASSERT_TRUE(editor.DeleteTag(tag));
    }
}
