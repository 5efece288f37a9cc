/*
 * Shows the recording's tags as bars in a graphics scene, in two steps. _PlaceTags turns the tags'
 * times into frame numbers through the facade and keeps them in m_placed; _Draw turns those frames
 * into pixels from m_frames and m_size. RefreshTags runs both steps, while a resize runs only the
 * second. Changes arrive through _OnPlaybackChanged, which reads the tags again when their list or
 * the frame count changes.
 */
#include "Tags/TagEventView.h"

#include "facade/api/IVeduruSignals.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QResizeEvent>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <ctime>
#include <exception>

namespace {
log4cpp::Category& TagEventViewLog() { return log4cpp::Category::getInstance("TagEventView"); }

constexpr int kMargin = 3;
constexpr int kMinimumBarWidth = 3;

// Used here for durations: 3725.8 s gives "01:02:05". UTC is needed because local time would add
// the zone's offset.
QString UtcClock(double seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm parts{};
    if (!gmtime_r(&t, &parts)) return QString();
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &parts);
    return QString::fromLatin1(text, int(n));
}

// A cast across to another base of the same object; it gives null for an empty pointer or a facade
// without signals.
zelk_gui_facade::IVeduruSignals* Signals(const std::shared_ptr<zelk_gui_facade::IPlayback>& f)
{
    return dynamic_cast<zelk_gui_facade::IVeduruSignals*>(f.get());
}

TagInfoSet AllTags(const std::shared_ptr<zelk_gui_facade::IPlayback>& f)
{
    auto* recorder = dynamic_cast<ITagRecorder*>(f.get());
    return recorder ? recorder->GetAllTags() : TagInfoSet();
}
}  // namespace

using zelk_gui_facade::IPlayback;
using zelk_gui_facade::PlaybackHint;

// m_scene is declared before m_view and so exists when the view is built on it.
TagEventView::TagEventView(QWidget* parent)
    : QWidget(parent), m_scene(new QGraphicsScene(this)), m_view(new QGraphicsView(m_scene, this)),
      m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_view, 0, 0);
    m_scene->setBackgroundBrush(QBrush(QColor(51, 51, 51), Qt::SolidPattern));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TagEventView::SetVeduru(std::weak_ptr<IPlayback> facade)
{
    // Drops the old connection first; setting the same facade twice would otherwise deliver each
    // change twice.
    if (const std::shared_ptr<IPlayback> old = m_facade.lock())
        if (zelk_gui_facade::IVeduruSignals* emitter = Signals(old)) disconnect(emitter, nullptr, this, nullptr);
    // Nothing is read or redrawn here: the bars stay until the next refresh or resize.
    m_facade = std::move(facade);
    if (const std::shared_ptr<IPlayback> f = m_facade.lock())
        if (zelk_gui_facade::IVeduruSignals* emitter = Signals(f))
            connect(emitter, &zelk_gui_facade::IVeduruSignals::PlaybackChanged, this, &TagEventView::_OnPlaybackChanged);
}

void TagEventView::OnSonarSetupChanged(std::shared_ptr<ISonarSetup>, int) {}

void TagEventView::RefreshTags(uint32_t frames, TagInfoSet tags)
{
    m_frames = frames;
    m_tags = std::move(tags);
    _PlaceTags();
    _Draw();
}

void TagEventView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_size = event->size();
    m_scene->setSceneRect(0, 0, m_view->width(), m_view->height());
    _Draw();
}

void TagEventView::_OnPlaybackChanged(PlaybackHint hint)
{
    const std::shared_ptr<IPlayback> f = m_facade.lock();
    if (!f) return;
    try {
        // Handled before the tag hint, so that a change carrying both hints refreshes the tags
        // with the new frame count.
        if (hint.Has(PlaybackHint::DisplaySetupChanged)) {
            const std::int32_t count = f->GetDisplaySettings().numberOfFrames;
            const std::uint32_t frames = count > 0 ? std::uint32_t(count) : 0u;
            // Other display changes leave the count alone and cost no tag read. If AllTags throws,
            // m_frames keeps its old value and the next display change tries again.
            if (frames != m_frames) RefreshTags(frames, AllTags(f));
        }
        if (hint.Has(PlaybackHint::TagsChanged)) RefreshTags(m_frames, AllTags(f));
    } catch (const std::exception& e) {
        TagEventViewLog().error(std::string("Reading the tags failed: ") + e.what());
    }
}

// Example: width 106 and 101 frames give w = 100 and last = 100. Frames 20 to 50 then run from
// 21.5 to 51.5, so x = 21 and barWidth = 30. A tag on the single frame 20 gets the minimum width
// 3.
void TagEventView::PlaceBar(std::uint32_t s, std::uint32_t e, std::uint32_t frames, int width, int& x, int& barWidth)
{
    // Frames 0..N-1 spread over W = width - 6; one frame (N - 1 = 0) puts every bar at the
    // left edge, no frames (N - 1 wraps to the largest count) nearly so.
    const double w = double(width - 2 * kMargin);
    const std::uint32_t last = frames - 1u;
    const auto at = [&](std::uint32_t frame) { return last == 0 ? 0.0 : double(frame) * w / double(last); };
    const double left = at(s) + kMargin - 1.5;
    const double right = at(e) + kMargin - 1.5;
    x = int(left);
    barWidth = std::max(int(right - left), kMinimumBarWidth);
}

void TagEventView::_PlaceTags()
{
    // Cleared before the facade is checked, so no old places outlive it.
    m_placed.clear();
    const std::shared_ptr<IPlayback> f = m_facade.lock();
    if (!f) return;
    m_placed.reserve(m_tags.size());
    for (const TAG_INFO& tag : m_tags) {
        if (!tag) continue;
        PlacedTag placed;
        // The arg calls apply to the literal alone, so a "%1" typed in a description stays as it
        // is.
        placed.toolTip = QString::fromStdString(tag->GetDescription()) +
                         QString("\nPing Number: %1\nDuration: %2")
                             .arg(tag->GetPingNumber())
                             .arg(UtcClock(tag->GetDuration()));
        try {
            placed.start = f->Time2AbsoluteFrame(tag->GetTime());
            placed.end = f->Time2AbsoluteFrame(tag->GetTime() + tag->GetDuration());
        } catch (const std::exception& ex) {
            TagEventViewLog().error(std::string("Placing a tag failed: ") + ex.what());
            // Only this tag is left out; the others are still placed.
            continue;
        }
        m_placed.push_back(std::move(placed));
    }
}

void TagEventView::_Draw()
{
    // Deletes the former bars, which would otherwise pile up with each redraw.
    m_scene->clear();
    if (m_facade.expired()) return;
    const int height = m_size.height();
    for (const PlacedTag& tag : m_placed) {
        // Must come before the unsigned casts below, where -1 would turn into 4294967295.
        if (tag.start < 0 || tag.end < 0) continue;
        int x = 0, width = 0;
        PlaceBar(std::uint32_t(tag.start), std::uint32_t(tag.end), m_frames, m_size.width(), x, width);
        QGraphicsRectItem* bar = m_scene->addRect(x, 0, width, height, QPen(QColor(Qt::darkCyan)),
                                                  QBrush(Qt::darkCyan, Qt::SolidPattern));
        bar->setToolTip(tag.toolTip);
        // Half transparent, so that overlapping tags remain visible.
        bar->setOpacity(0.5);
    }
}

#include "moc_TagEventView.cpp"
