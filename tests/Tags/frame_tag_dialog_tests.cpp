// The tag dialog and its launcher: keys, new and edited tags, rich text read back as plain text,
// recorder failures in the "Error" box, gone recorders, the two-click duration tag on a double
// and on a played recording.
#include "TagsTestSupport.h"

#include "RecordedSession/RecordedSession.h"
#include "Tags/FrameTagDialog.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

using namespace tagtest;
using zelk_gui_facade::FrameTagDialog;

// Keys are sent to the text edit, since that is where the operator types: the dialog has to catch
// Return there before the edit turns it into a line break.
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
        // The ping value packs 3 into the upper 32 bits and 7 into the lower ones, 12884901895 in
        // all. A tag made directly by the dialog must come out with ping 7.
        recorder->now = {42.5, (std::uint64_t(3) << 32) | 7u};
        FrameTagDialog dialog(recorder);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Insert tag description");
        QTest::keyClicks(dialog.GetTextEdit(), "wreck");
        QTest::keyClick(dialog.GetTextEdit(), c.key, c.modifiers);
        EXPECT_EQ(dialog.isVisible(), !c.accepts) << int(c.key);
        // Keypad Enter has only added a line break so far. Return then closes the dialog, so all
        // four cases end with one accepted tag and share the checks below.
        if (!c.accepts) {
            EXPECT_EQ(dialog.GetTextEdit()->toPlainText(), "wreck\n");
            QTest::keyClicks(dialog.GetTextEdit(), "site");
            QTest::keyClick(dialog.GetTextEdit(), Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible());
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // An ASSERT, because tags[0] is read next and does not exist if the recorder was not
        // called.
        ASSERT_EQ(recorder->calls, std::vector<std::string>{"TagScan"});
        const TagInfo& tag = recorder->tags[0];
        EXPECT_EQ(tag.GetPingNumber(), 7);  // the low 32 bits only
        EXPECT_EQ(tag.GetTime(), 42.5);
        EXPECT_EQ(tag.GetDescription(), c.accepts ? "wreck" : "wreck\nsite");
        // The new tag must have an identifier of its own, not the one a default-constructed
        // TagInfo has, because later edits and deletes are matched by identifier.
        EXPECT_NE(tag.GetIdentifier(), TagInfo().GetIdentifier());
    }
}

// The stored text is read as HTML when shown, so a line break counts as white space and becomes a
// blank, and markup disappears. Accepting writes back the plain text of what is shown:
// "<b>bold</b> wreck" is stored as "bold wreck" even though nothing was typed.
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
        // An edit replaces the description only. Identifier and duration must survive, or the
        // recorder could not match the edited tag to the stored one and a duration tag would lose
        // its length.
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
    // The recorder throws std::runtime_error for TagScan and ModifyTag but std::logic_error for
    // DeleteTag, so the dialog has to handle both families of std::exception and show the what()
    // text unchanged.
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
        // Edit cases pass true for deleting on cancel; otherwise reject() would not reach
        // DeleteTag and the third case would have no failure to show.
        std::unique_ptr<FrameTagDialog> dialog =
            c.edit ? std::make_unique<FrameTagDialog>(recorder, MakeTag(1, 1.0, 0.0, "x"), true)
                   : std::make_unique<FrameTagDialog>(recorder);
        dialog->show();
        // Must exist before the dialog is closed. The box is checked right after accept() or
        // reject() with no event processing in between, so it has to open and close inside that
        // call; the closer's timer fires in the box's own event loop, and without it the test
        // would wait for a click.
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
    // Outlives the recorder, which is destroyed at the end of the block below, so each lock() of
    // this pointer gives null.
    std::weak_ptr<ITagRecorder> gone;
    {
        auto recorder = std::make_shared<FakeRecorder>();
        gone = recorder;
    }
    // With no recorder there is no ping to tag, so the dialog is built without a text edit.
    // Callers of GetTextEdit() have to expect null here.
    FrameTagDialog fresh(gone);
    EXPECT_EQ(fresh.GetTextEdit(), nullptr);
    fresh.show();
    fresh.accept();
    EXPECT_FALSE(fresh.isVisible());

    // An edit dialog gets its text from the tag handed in, so its text edit exists even without a
    // recorder.
    FrameTagDialog edit(gone, MakeTag(1, 1.0, 0.0, "x"), true);
    edit.GetTextEdit()->setPlainText("y");
    edit.accept();  // nothing to store it in, no failure
    // Called on a dialog that is already closed, and with deleting on cancel switched on: the
    // delete has no recorder to go to either, and the result changes from Accepted to Rejected.
    edit.reject();
    EXPECT_EQ(edit.result(), QDialog::Rejected);

    FrameTagDialogLauncher launcher(gone, nullptr);
    // The start needs the recorder's current ping and time; without them no pending tag is made.
    launcher.SetDurationTag(true);
    EXPECT_EQ(launcher.GetPendingTag(), nullptr);
    launcher.ShowDialog();  // still shown, empty
    ASSERT_NE(launcher.GetDialog(), nullptr);
    EXPECT_TRUE(launcher.GetDialog()->isVisible());
    EXPECT_EQ(launcher.GetDialog()->GetTextEdit(), nullptr);
}

// The first click keeps a pending tag in memory, the second completes it and opens the dialog.
// Time and ping come from the earlier of the two positions and the duration is the distance
// between them. Started at 10.0 and ended at 7.0, the tag has time 7.0, duration 3.0 and the ping
// of the second click. Unlike a tag made directly by the dialog, it keeps the upper 32 bits of the
// ping.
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

        // The launcher asks the recorder for its position during the click, so now has to be set
        // before each SetDurationTag call.
        recorder->now = c.start;
        launcher.SetDurationTag(true);
        EXPECT_TRUE(recorder->calls.empty()) << "written on OK only";
        ASSERT_NE(launcher.GetPendingTag(), nullptr);
        EXPECT_EQ(std::uint64_t(launcher.GetPendingTag()->GetPingNumber()), c.start.second);  // all 64 bits
        // A copy of the value, not of the shared pointer, so that changes to the pending tag
        // cannot alter what the finished tag is compared with.
        const TagInfo started = *launcher.GetPendingTag();
        recorder->now = c.end;
        launcher.SetDurationTag(false);
        FrameTagDialog* dialog = launcher.GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->parentWidget(), &parent);
        dialog->GetTextEdit()->setPlainText("anchor drag");
        dialog->accept();
        ASSERT_EQ(recorder->calls, (std::vector<std::string>{"TagScan"}));
        const TagInfo& ended = recorder->tags[0];
        EXPECT_TRUE(ended.SameIdentifier(started));
        EXPECT_EQ(ended.GetTime(), c.time);
        EXPECT_EQ(ended.GetDuration(), c.duration);
        EXPECT_EQ(ended.GetPingNumber(), c.ping);
        EXPECT_EQ(ended.GetDescription(), "anchor drag");
    }

    // The next dialog replaces the last one.
    auto recorder = std::make_shared<FakeRecorder>();
    FrameTagDialogLauncher launcher(recorder, nullptr);
    launcher.ShowDialog();
    // A QPointer turns null when its object is destroyed, where a plain pointer would dangle. No
    // events are processed before the check, so the old dialog has to be gone by the time the
    // second ShowDialog returns, and pointers from GetDialog() do not outlive the next call.
    QPointer<FrameTagDialog> first = launcher.GetDialog();
    launcher.ShowDialog();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(launcher.GetDialog(), nullptr);
}

TEST(FrameTagDialogLauncher, DurationTagOnAPlayedRecording)
{
    playtest::SessionFolder folder;
    WriteRecording(folder, {});
    // Accepted: text and duration reach the file; cancelled: nothing was written.
    for (bool accept : {true, false}) {
        {
            // Facade and launcher live in this inner block so that the recording is let go before
            // the file is opened again below.
            Playback facade;
            ASSERT_TRUE(facade.Open(folder.Path()));
            const std::shared_ptr<zelk_gui_facade::SelectedPlaybackVeduru> playback = facade.selected;
            FrameTagDialogLauncher launcher(playback, nullptr);
            // Frames count from 0 and pings from 1, so frame 6 is ping 7. The seek is queued;
            // without the barrier the click could still read the position before it.
            facade.Machine().SeekToFramenumber(6);
            facade.Barrier();
            launcher.SetDurationTag(true);
            facade.Barrier();
            EXPECT_TRUE(playback->GetAllTags().empty()) << "written on OK only";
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
        // A duration tag keeps the whole ping value, so the upper bits are masked off before the
        // comparison. The ping is 3, from the second click, and not the 7 the tag was started on.
        EXPECT_EQ(tag->GetPingNumber() & 0x1FFFFFFF, 3);  // frame 2 holds ping 3
        EXPECT_GE(tag->GetDuration(), 0.0);
        // Clear the file's tags for the next round.
        RecordedSession editor;
        ASSERT_TRUE(editor.OpenRecording(folder.Path()));
        // The cancel round uses the same folder and expects an empty list before its dialog opens,
        // so a tag left here would fail it.
        ASSERT_TRUE(editor.DeleteTag(tag));
    }
}

// A ping that has a tag gets no second one: the dialog edits the tag it has (its text shown), the
// file keeps one record of it; a cancelled duration tag and a delete of another tag of the ping
// leave it in list and file; the recording refuses a second tag of a ping outright.
TEST(FrameTagDialog, ASecondTagOfAPingEditsTheFirstAndCancelLeavesItAlone)
{
    playtest::SessionFolder folder;
    // Ping 3 at 103 s is what frame 2 of the recording holds, so seeking there puts the playback
    // on a tagged ping.
    const TAG_INFO first = MakeTag(3, 103.0, 0.0, "First tag text");
    WriteRecording(folder, {first, MakeTag(8, 108.0, 0.0, "Pipe crossing at the northern end")});
    // Opens a new session on each call, so it reports what the file holds and not what the
    // playback has in memory. The open is checked with EXPECT because ASSERT cannot be used in a
    // lambda that returns a value.
    const auto reread = [&] {
        RecordedSession session;
        EXPECT_TRUE(session.OpenRecording(folder.Path()));
        std::vector<std::string> texts;
        for (const TAG_INFO& t : session.GetAllTags()) texts.push_back(t->GetDescription());
        return texts;
    };
    {
        Playback facade;
        ASSERT_TRUE(facade.Open(folder.Path()));
        const std::shared_ptr<zelk_gui_facade::SelectedPlaybackVeduru> playback = facade.selected;
        facade.Machine().SeekToFramenumber(2);  // ping 3
        facade.Barrier();

        // Insert a tag on the tagged ping: the edit of its tag.
        {
            FrameTagDialog dialog(playback);
            // The dialog looks for a tag of the current ping while it is constructed, which is why
            // the seek and its barrier come first.
            ASSERT_TRUE(dialog.EditsExistingTag());
            EXPECT_EQ(dialog.GetTextEdit()->toPlainText(), "First tag text");
            auto* note = dialog.findChild<QLabel*>("existingTagNote");
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), "Ping 3 already has a tag: edit its text");
            dialog.GetTextEdit()->setPlainText("Second tag same ping");
            dialog.accept();
            facade.Barrier();
        }
        // Still two: the accept changed the tag of ping 3 and added none.
        ASSERT_EQ(playback->GetAllTags().size(), 2u);
        // The two-click duration tag on the same ping, cancelled: nothing changes.
        {
            FrameTagDialogLauncher launcher(playback, nullptr);
            launcher.SetDurationTag(true);
            facade.Barrier();
            // No seek since the first click, so both ends are ping 3. The dialog then opens on the
            // tag that ping already has, with the text saved a moment ago, and not on the pending
            // one.
            launcher.SetDurationTag(false);
            ASSERT_NE(launcher.GetDialog(), nullptr);
            EXPECT_TRUE(launcher.GetDialog()->EditsExistingTag());
            EXPECT_EQ(launcher.GetDialog()->GetTextEdit()->toPlainText(), "Second tag same ping");
            launcher.GetDialog()->reject();
            facade.Barrier();
        }
        EXPECT_EQ(playback->GetAllTags().size(), 2u);
        // A delete of a tag of ping 3 with another identifier removes nothing.
        EXPECT_FALSE(playback->DeleteTag(MakeTag(3, 103.0, 0.0, "stranger")));
        facade.Barrier();
        EXPECT_EQ(playback->GetAllTags().size(), 2u);
    }
    // Read after the block has released the playback. The expected order relies on the tag set
    // listing ping 3 before ping 8.
    EXPECT_EQ(reread(), (std::vector<std::string>{"Second tag same ping", "Pipe crossing at the northern end"}));

    // The recording itself: a second tag of a tagged ping is refused and not appended.
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(folder.Path()));
    // The file is closed again when the lambda returns, before TagScan is tried.
    const QByteArray before = [&] {
        QFile f(QString::fromStdString(folder.File()));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    try {
        // The time differs from the stored tag's 103.0, so the refusal has to go by the ping
        // number alone.
        session.TagScan(MakeTag(3, 103.5, 0.0, "Second tag same ping"));
        ADD_FAILURE() << "a second tag of ping 3 was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Ping 3 already has a tag: the new tag was not saved");
    }
    QFile after(QString::fromStdString(folder.File()));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE, a difference prints the short message and not the bytes of both
    // files.
    EXPECT_TRUE(after.readAll() == before) << "the file changed";
    EXPECT_EQ(session.GetAllTags().size(), 2u);
}

// A live recording (deletes refused with "Not Implemented"): a tagged ping offers its tag for
// editing, and a cancelled duration tag writes nothing and needs no delete.
TEST(FrameTagDialogLauncher, OnALiveRecordingCancelWritesNothingAndATaggedPingOffersItsTag)
{
    auto recorder = std::make_shared<FakeRecorder>();
    recorder->throwOn = "DeleteTag";
    const TAG_INFO first = MakeTag(5, 10.0, 0.0, "First tag text");
    recorder->listed = {first};
    // Ping 5 is the ping of the listed tag, which makes the dialog below an edit although no tag
    // is passed to it.
    recorder->now = {10.0, 5};
    // Lives for the whole test. The recorder throws before it notes a refused call, so an
    // attempted delete would not appear in calls; it would show up here as an error box.
    MessageBoxCloser closer;
    {
        FrameTagDialog dialog(recorder);
        ASSERT_TRUE(dialog.EditsExistingTag());
        EXPECT_EQ(dialog.GetTextEdit()->toPlainText(), "First tag text");
        dialog.GetTextEdit()->setPlainText("Second tag same ping");
        dialog.accept();
    }
    ASSERT_EQ(recorder->calls, std::vector<std::string>{"ModifyTag"});
    EXPECT_TRUE(recorder->tags[0].SameIdentifier(*first));
    EXPECT_EQ(recorder->tags[0].GetDescription(), "Second tag same ping");

    FrameTagDialogLauncher launcher(recorder, nullptr);
    // Pings 7 and 9 have no listed tag, so this time the dialog holds the pending tag, which so
    // far exists in the launcher only.
    recorder->now = {12.0, 7};
    launcher.SetDurationTag(true);
    recorder->now = {14.0, 9};
    launcher.SetDurationTag(false);
    ASSERT_NE(launcher.GetDialog(), nullptr);
    EXPECT_FALSE(launcher.GetDialog()->EditsExistingTag());
    launcher.GetDialog()->reject();
    // The list was not cleared, so its single entry is the edit from the first half; a write by
    // the cancelled tag would add a second one.
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"ModifyTag"}) << "nothing written for the cancelled tag";
    EXPECT_TRUE(closer.seen.empty()) << "no error to show";
}
