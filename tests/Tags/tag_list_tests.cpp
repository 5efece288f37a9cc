// The tag table and the timeline over a recorded data machine playing a recording written here:
// the table's texts, seeking by click, edit, delete and export through the context menu and a
// double click, a gone facade; the timeline's bar placements and its reaction to the facade.
#include "FakePlayback.h"
#include "TagsTestSupport.h"

#include "RecordedSession/RecordedSession.h"
#include "Tags/FrameTagDialog.h"
#include "Tags/TagEventView.h"
#include "Tags/TagListModel.h"
#include "Tags/TagListView.h"

#include <QAction>
#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

#include <ctime>

using namespace tagtest;

namespace {

QString LocalClock(double t)
{
    const std::time_t s = std::time_t(t);
    std::tm parts{};
    localtime_r(&s, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return text;
}

struct Played {
    playtest::SessionFolder folder;
    Playback facade;
    std::shared_ptr<zelk_gui_facade::SelectedPlaybackVeduru>& playback = facade.selected;
    explicit Played(const std::vector<TAG_INFO>& tags)
    {
        WriteRecording(folder, tags);
        EXPECT_TRUE(facade.Open(folder.Path()));
    }
    void Barrier() const { facade.Barrier(); }
};

// Looks the frames of its tags up and counts the look-ups; times past 50 s have no frame.
class CountingPlayback : public FakePlayback {
public:
    CountingPlayback(std::int32_t frames, TagInfoSet tags) : FakePlayback(frames), m_tags(std::move(tags)) {}
    int Time2AbsoluteFrame(double time) const override
    {
        ++lookups;
        return time > 50.0 ? -1 : int(time);
    }
    TagInfoSet GetAllTags() override { return m_tags; }
    mutable int lookups = 0;

private:
    TagInfoSet m_tags;
};

TEST(TagEventView, LooksTheFramesUpOnceWhenTheTagsChangeAndSkipsATagWithoutFrame)
{
    auto playback = std::make_shared<CountingPlayback>(
        60, TagInfoSet{MakeTag(3, 3.0, 0.0, "first"), MakeTag(8, 8.0, 4.0, "span"), MakeTag(9, 55.0, 0.0, "past")});
    TagEventView view;
    view.resize(206, 20);
    view.show();
    view.SetVeduru(std::shared_ptr<zelk_gui_facade::IPlayback>(playback));
    emit playback->PlaybackChanged(zelk_gui_facade::PlaybackHint(zelk_gui_facade::PlaybackHint::DisplaySetupChanged));
    EXPECT_EQ(playback->lookups, 6);  // start and end of each tag
    ASSERT_EQ(view.GetScene()->items().size(), 2);  // the tag past the recording is left out

    // Redraws draw from the kept frames.
    for (int width : {300, 180, 400}) {
        view.resize(width, 20);
        QApplication::processEvents();
    }
    EXPECT_EQ(playback->lookups, 6);
    const QList<QGraphicsItem*> items = view.GetScene()->items(Qt::AscendingOrder);
    ASSERT_EQ(items.size(), 2);
    int x = 0, w = 0;
    TagEventView::PlaceBar(8, 12, 60, view.width(), x, w);
    EXPECT_EQ(static_cast<QGraphicsRectItem*>(items[1])->rect(), QRectF(x, 0, w, view.height()));

    // A change of the tags looks them up again.
    emit playback->PlaybackChanged(zelk_gui_facade::PlaybackHint(zelk_gui_facade::PlaybackHint::TagsChanged));
    EXPECT_EQ(playback->lookups, 12);
}

}  // namespace

TEST(TagListModel, ShowsTheTagsAndSeeksToAClickedOne)
{
    Played p({MakeTag(3, 103.0, 0.0, "first"), MakeTag(8, 108.0, 2.0, u8"gr\u00fcn")});
    TagListModel model(p.playback);
    EXPECT_TRUE(model.IsConnected());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Ping");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Desc.");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Time");
    EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "2");
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 0)).toLongLong(), 8);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString::fromUtf8(u8"gr\u00fcn"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), LocalClock(108.0));
    // An elided description reads whole in its tool tip; the other columns have none.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::ToolTipRole).toString(), QString::fromUtf8(u8"gr\u00fcn"));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    EXPECT_FALSE(model.data(model.index(5, 0)).isValid());

    model.TagClicked(model.index(1, 0));
    p.Barrier();
    EXPECT_EQ(p.facade.Machine().GetCurrentFramenumber(), 7);  // ping 8
    model.TagClicked(model.index(9, 0));  // no tag: nothing
    p.Barrier();
    EXPECT_EQ(p.facade.Machine().GetCurrentFramenumber(), 7);

    // Removing changes the table once the facade reports it.
    model.RemoveTag(model.index(0, 0));
    p.Barrier();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString::fromUtf8(u8"gr\u00fcn"));
}

TEST(TagListView, ContextMenuEditsDeletesAndExports)
{
    Played p({MakeTag(3, 103.0, 0.0, "first"), MakeTag(6, 106.0, 0.0, "second")});
    // The export's span: from the tag's own frame to the frame of its end.
    const TAG_INFO spanned = MakeTag(4, 103.7, 2.0, "spanned");
    p.playback->TagScan(spanned);
    p.Barrier();

    TagListView view(new TagListModel(p.playback));
    view.show();
    EXPECT_TRUE(view.isEnabled());
    QStringList texts;
    for (QAction* a : view.GetMenu()->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Edit", "Export to File", "Delete"}));
    EXPECT_EQ(view.columnWidth(0), 50);
    EXPECT_EQ(view.contextMenuPolicy(), Qt::CustomContextMenu);
    ASSERT_EQ(view.model()->rowCount(), 3);

    // A click on a row seeks to its tag.
    view.setCurrentIndex(view.model()->index(2, 0));
    p.Barrier();
    EXPECT_EQ(p.facade.Machine().GetCurrentFramenumber(), 5);

    // Edit: the dialog on that tag; Cancel keeps it, Ok stores the new text.
    view.GetAction("Edit")->trigger();
    ASSERT_NE(view.GetDialog(), nullptr);
    EXPECT_TRUE(view.GetDialog()->isModal());
    EXPECT_EQ(view.GetDialog()->GetTextEdit()->toPlainText(), "second");
    view.GetDialog()->reject();
    p.Barrier();
    ASSERT_EQ(view.model()->rowCount(), 3);
    const QRect cell = view.visualRect(view.model()->index(2, 1));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_NE(view.GetDialog(), nullptr);
    view.GetDialog()->GetTextEdit()->setPlainText("renamed");
    QTest::keyClick(view.GetDialog()->GetTextEdit(), Qt::Key_Return);
    p.Barrier();
    EXPECT_EQ(view.model()->data(view.model()->index(2, 1)).toString(), "renamed");

    // Export to File: the tag's span becomes a recording in "<session>/Exports" holding the tag.
    view.setCurrentIndex(view.model()->index(1, 0));
    {
        MessageBoxCloser closer;
        view.GetAction("Export to File")->trigger();
        EXPECT_TRUE(closer.seen.empty());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const QStringList exports = QDir(p.folder.Path() + "/Exports").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(exports.size(), 1);
    RecordedSession copy;
    ASSERT_TRUE(copy.OpenRecording(p.folder.Path() + "/Exports/" + exports[0]));
    const int first = p.playback->Time2AbsoluteFrame(103.7), last = p.playback->Time2AbsoluteFrame(105.7);
    EXPECT_EQ(copy.GetNumberOfFrames(), unsigned(last - first + 1));
    std::vector<std::string> copied;
    for (const TAG_INFO& t : copy.GetAllTags()) copied.push_back(t->GetDescription());
    EXPECT_NE(std::find(copied.begin(), copied.end(), "spanned"), copied.end());

    // Delete.
    view.setCurrentIndex(view.model()->index(0, 0));
    view.GetAction("Delete")->trigger();
    p.Barrier();
    EXPECT_EQ(view.model()->rowCount(), 2);

    // An export that writes nothing is reported.
    QDir(p.folder.Path() + "/Exports").removeRecursively();
    QFile blocker(p.folder.Path() + "/Exports");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MessageBoxCloser closer;
    view.setCurrentIndex(view.model()->index(0, 0));
    view.GetAction("Export to File")->trigger();
    ASSERT_EQ(closer.seen.size(), 1u);
    EXPECT_EQ(closer.seen[0].first, "Export to File");
}

TEST(TagListView, AGoneFacadeDisablesTheTableAndItsActions)
{
    std::weak_ptr<zelk_gui_facade::IPlayback> gone;
    {
        Played p({MakeTag(3, 103.0, 0.0, "first")});
        gone = p.playback;
    }
    TagListView view(new TagListModel(gone));
    EXPECT_FALSE(view.isEnabled());
    EXPECT_FALSE(view.GetModel()->IsConnected());
    EXPECT_EQ(view.model()->rowCount(), 0);
    EXPECT_TRUE(view.GetModel()->GetTagRecorder().expired());

    // The facade goes while the table shows its tags: the actions do nothing.
    auto played = std::make_unique<Played>(std::vector<TAG_INFO>{MakeTag(3, 103.0, 0.0, "first")});
    TagListModel model(played->playback);
    ASSERT_EQ(model.rowCount(), 1);
    played.reset();
    model.TagClicked(model.index(0, 0));
    model.RemoveTag(model.index(0, 0));
    EXPECT_FALSE(model.ExportTag(model.index(0, 0)));
    EXPECT_TRUE(model.GetTagRecorder().expired());
}

TEST(TagEventView, BarPlacements)
{
    struct Case {
        std::uint32_t s, e, frames;
        int width;
        int x, barWidth;
    } cases[] = {
        {0, 10, 11, 106, 1, 100},  // W = 100 over 10 frame steps
        {5, 5, 11, 106, 51, 3},    // a one-frame bar is 3 wide
        {5, 6, 11, 106, 51, 10},
        {10, 10, 11, 106, 101, 3},
        {0, 0, 1, 106, 1, 3},      // one frame: every bar at the left edge
        {3, 7, 1, 106, 1, 3},
        {0, 0, 0, 106, 1, 3},      // no frames
        {2, 4, 0, 106, 1, 3},
        {1, 2, 3, 6, 1, 3},        // no room: W = 0
    };
    for (const Case& c : cases) {
        int x = -1, w = -1;
        TagEventView::PlaceBar(c.s, c.e, c.frames, c.width, x, w);
        EXPECT_EQ(x, c.x) << c.s << " " << c.e << " " << c.frames;
        EXPECT_EQ(w, c.barWidth) << c.s << " " << c.e << " " << c.frames;
    }
}

TEST(TagEventView, DrawsTheTagsOfTheFacadeAndNothingOnceItIsGone)
{
    Played p({MakeTag(3, 103.0, 0.0, "first"), MakeTag(6, 106.0, 90.0, "long")});
    TagEventView view;
    view.resize(206, 20);
    view.show();
    EXPECT_EQ(view.GetScene()->backgroundBrush().color(), QColor(51, 51, 51));
    EXPECT_EQ(view.GetView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view.SetVeduru(p.playback);
    EXPECT_TRUE(view.GetScene()->items().isEmpty());  // the first change draws

    // The frame counters the facade refreshes bring the frame count and the tags.
    emit p.playback->PlaybackChanged(zelk_gui_facade::PlaybackHint(zelk_gui_facade::PlaybackHint::DisplaySetupChanged));
    EXPECT_EQ(view.GetFrameCount(), 10u);
    const QList<QGraphicsItem*> items = view.GetScene()->items(Qt::AscendingOrder);
    ASSERT_EQ(items.size(), 2);
    auto* first = static_cast<QGraphicsRectItem*>(items[0]);
    int x = 0, w = 0;
    TagEventView::PlaceBar(std::uint32_t(p.playback->Time2AbsoluteFrame(103.0)),
                           std::uint32_t(p.playback->Time2AbsoluteFrame(103.0)), 10, view.width(), x, w);
    EXPECT_EQ(first->rect(), QRectF(x, 0, w, view.height()));
    EXPECT_EQ(first->brush().color(), QColor(Qt::darkCyan));
    EXPECT_EQ(first->opacity(), 0.5);
    EXPECT_EQ(first->toolTip(), "first\nPing Number: 3\nDuration: 00:00:00");
    EXPECT_EQ(items[1]->toolTip(), "long\nPing Number: 6\nDuration: 00:01:30");

    // A new tag is drawn on the tags bit.
    p.playback->TagScan(MakeTag(9, 109.0, 0.0, "new"));
    p.Barrier();
    EXPECT_EQ(view.GetScene()->items().size(), 3);

    // Gone: a resize clears the timeline and draws nothing.
    std::weak_ptr<zelk_gui_facade::SelectedPlaybackVeduru> watch = p.playback;
    p.playback.reset();
    ASSERT_TRUE(watch.expired());
    view.resize(300, 20);
    QApplication::processEvents();
    EXPECT_TRUE(view.GetScene()->items().isEmpty());
}
