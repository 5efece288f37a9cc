/*
 * Shows one frame for each protege of the facade, side by side in a splitter, and moves a frame
 * out into a window of its own and back. The facade's state drives it: a change signal runs
 * _UpdateLayout, which compares the proteges with the frames at hand and adds, highlights, moves
 * or deletes frames. A click or a menu choice moves no widget directly; it goes to the facade
 * side, and the widgets follow when an update reads the new state. A frame sits either in the
 * splitter or in a window recorded in m_poppedOut, and its holder owns it.
 */
#include "app/MultiSonarView.h"

#include "facade/DisplayVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "views/ImageAndInfoView.h"
#include "views/TextOverlay.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QSplitterHandle>

#include <algorithm>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

// The selector names the frame's object name, so the border stays off other QFrames inside it,
// labels included. _BuildLayout must set the same name or the highlight vanishes.
const char kHighlighted[] = "QFrame#LayoutFrame{ border: 1px; border-color: white; border-style: solid; }";
const char kNotHighlighted[] = "QFrame#LayoutFrame{ border: 1px; border-color: black; border-style: solid; }";

// The handle between the views: lighter than the dark base, with a grip in its middle, so that
// a user sees where to drag.
class SonarSplitterHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), underMouse() ? QColor(0x80, 0x80, 0x80) : QColor(0x5a, 0x5a, 0x5a));
        // A horizontal splitter has upright handles, so the five dots are stacked along y;
        // otherwise they run along x. With a centre at y = 199 they stand at 187, 193, 199, 205
        // and 211.
        const bool across = orientation() == Qt::Horizontal;
        const QPoint centre = rect().center();
        for (int i = -2; i <= 2; ++i) {
            const QPoint at = across ? QPoint(centre.x(), centre.y() + i * 6) : QPoint(centre.x() + i * 6, centre.y());
            painter.fillRect(QRect(at - QPoint(1, 1), QSize(2, 2)), QColor(0xd0, 0xd0, 0xd0));
        }
    }
};

class SonarSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter calls this for each widget it takes in and owns the handle it gets back.
    QSplitterHandle* createHandle() override { return new SonarSplitterHandle(orientation(), this); }
};

}  // namespace

PoppedOutEntry::~PoppedOutEntry()
{
    // Deletion waits for the event loop, because an entry may be erased while the window's own
    // close event is still on the stack. The window takes along whatever item is still its child,
    // so an item to be kept must be moved out first.
    if (window)
        window->deleteLater();
}

// ---- one frame

SonarLayoutItem::SonarLayoutItem(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

SonarLayoutItem::~SonarLayoutItem() = default;

ImageAndInfoView* SonarLayoutItem::GetView() const { return m_view; }

// The splitter's children can't collapse, so this width is the limit when a handle is dragged. An
// overlay hint of 300 gives at least 308; before the view exists the plain widget hint stands.
QSize SonarLayoutItem::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    const TextOverlay* overlay = m_view ? m_view->GetTextOverlay() : nullptr;
    // The overlay's lines with the frame and its margins round them.
    if (overlay)
        least.setWidth(std::max(least.width(), overlay->sizeHint().width() + 8));
    return least;
}

// Call it once with a display that is already bound: each non-null call builds a new frame and
// view, and Qt refuses a second layout on the same widget. Null only drops the display.
void SonarLayoutItem::SetDisplayVeduru(const std::shared_ptr<DisplayVeduru>& display)
{
    m_display = display;
    if (!display)
        return;
    // The lambda reads m_display instead of capturing the shared pointer: a copy held by the
    // display's own connection would keep the display alive for good.
    connect(display.get(), &IVeduruSignals::DisplayChanged, this, [this](DisplayHint hint) {
        if (!hint.Has(1) || !m_display)
            return;
        const DisplayLayout layout = m_display->GetDisplayLayout();
        _UpdateRecordingLabel(layout.recording, layout.recordingFile);
    });
    const DisplayLayout layout = display->GetDisplayLayout();
    _BuildLayout(layout.live, display);
}

void SonarLayoutItem::_BuildLayout(bool showLabels, const std::shared_ptr<DisplayVeduru>& display)
{
    m_layoutFrame = new QFrame(this);
    m_layoutFrame->setFrameShape(QFrame::Box);
    m_layoutFrame->setObjectName(QStringLiteral("LayoutFrame"));
    m_layoutFrame->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_layoutFrame, 0, 1);
    m_view = new ImageAndInfoView(m_layoutFrame);
    m_view->SetVeduru(display);
    // Without a live layout the labels are never made, and _UpdateRecordingLabel returns at once.
    if (showLabels)
        _CreateRecordingLabels(grid);
    auto* box = new QHBoxLayout(m_layoutFrame);
    // One pixel is left round the view, the width of the border that SetHighlighted colours.
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(m_view);
    setLayout(grid);
}

void SonarLayoutItem::_CreateRecordingLabels(QGridLayout* grid)
{
    m_recordingLabel = new QLabel(QStringLiteral("[RECORDING]"), this);
    m_recordingLabel->setObjectName(QStringLiteral("RecordingLabel"));
    m_recordingLabel->setTextFormat(Qt::PlainText);
    m_recordingLabel->setFont(QFont(QStringLiteral("Bitstream Vera Sans Mono"), 25));
    m_recordingLabel->setMargin(5);
    m_recordingLabel->setStyleSheet(QStringLiteral("QLabel{ color: red; background-color: transparent; }"));
    m_recordingLabel->hide();
    // A row of their own under the view, shown while recording: nothing of the view lies under
    // them (the overlay's lines, the notification panel).
    // The row lives in a widget of its own: an empty layout in the grid (no recording, both
    // labels hidden) would cap the view's column at its size hint, and a forward-looking view,
    // whose hint is narrow, would stand as a thin column amid the window.
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("RecordingRow"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_recordingLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("FileLabel"));
    m_fileLabel->setTextFormat(Qt::PlainText);
    QFont font = m_fileLabel->font();
    font.setPointSize(10);
    m_fileLabel->setFont(font);
    m_fileLabel->setMargin(10);
    // Dimmer than the view's white texts, still 5.8:1 on the dark base.
    m_fileLabel->setStyleSheet(QStringLiteral("QLabel{ color: #B0B0B0; background-color: transparent; }"));
    m_fileLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long file name is cut at the left rather than widening the window.
    m_fileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fileLabel->hide();
    row->addWidget(m_fileLabel, 1);
    grid->addWidget(holder, 1, 1);
}

void SonarLayoutItem::_UpdateRecordingLabel(bool recording, const QString& text)
{
    if (!m_recordingLabel || !m_fileLabel)
        return;
    if (recording) {
        m_recordingLabel->show();
        m_recordingLabel->raise();
        m_fileLabel->setText(text);
        // The label may show only the end of a long name, so the tool tip carries all of it.
        m_fileLabel->setToolTip(text);
        m_fileLabel->show();
    } else {
        m_recordingLabel->hide();
        m_fileLabel->hide();
    }
}

// Gives -1 while no display is set; otherwise the id under which MultiSonarView matches this item
// to its protege.
int SonarLayoutItem::GetProtegeId() const
{
    return m_display ? int(m_display->GetProtegeId()) : -1;
}

void SonarLayoutItem::SetHighlighted(bool on)
{
    // Setting a style sheet polishes the frame and everything in it again, even when the text is
    // the same, and the layout is updated on every change of the head's state.
    const QLatin1String sheet(on ? kHighlighted : kNotHighlighted);
    if (m_layoutFrame && m_layoutFrame->styleSheet() != sheet)
        m_layoutFrame->setStyleSheet(sheet);
}

// Only passes the flag on. The item changes its place when MultiSonarView::_UpdateLayout finds the
// protege's poppedOut changed.
void SonarLayoutItem::SetPoppedOut(bool poppedOut)
{
    if (m_display)
        m_display->SetProtegeFlag(poppedOut);
}

void SonarLayoutItem::mousePressEvent(QMouseEvent* event)
{
    // buttons() holds all buttons down at this moment, so a right press while the left one is held
    // selects too.
    if (event->buttons() & Qt::LeftButton) {
        emit ItemSelected(GetProtegeId());
        event->accept();
    }
}

void SonarLayoutItem::contextMenuEvent(QContextMenuEvent* event)
{
    const std::shared_ptr<GUIProtege> protege = m_display ? m_display->GetProtege() : nullptr;
    const bool poppedOut = protege && protege->poppedOut;
    QMenu menu(this);
    QAction* action = menu.addAction(poppedOut ? tr("Pop in") : tr("Pop out"));
    // The state is captured when the menu is built, so the action does what its text says even if
    // the flag changes while the menu is open.
    connect(action, &QAction::triggered, this, [this, poppedOut] { SetPoppedOut(!poppedOut); });
    menu.exec(event->globalPos());
}

// ---- popped-out window

PoppedOutSonarItem::PoppedOutSonarItem(SonarLayoutItem* item, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Window), m_item(item)
{
    auto* layout = new QHBoxLayout(this);
    if (item) {
        // Leaving the old parent takes the item out of the splitter. Qt hides a widget whose
        // parent changes, hence the show() below.
        item->setParent(nullptr);
        layout->addWidget(item, 1);
        item->show();
    }
    log4cpp::Category::getInstance("PoppedOutSonarItem").info("Failed to restore state from file, restoring to default");
    resize(600, 450);
}

PoppedOutSonarItem::~PoppedOutSonarItem() = default;

void PoppedOutSonarItem::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window. It is destroyed when _SetPoppedOut(id, false) has put the
    // item back in the splitter and erases the entry.
    if (m_item)
        m_item->SetPoppedOut(false);
    QWidget::closeEvent(event);
}

// ---- the layout

MultiSonarView::MultiSonarView(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_splitter(new SonarSplitter(Qt::Horizontal, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    m_splitter->setObjectName(QStringLiteral("SonarViewSplitter"));
    // A view is never squeezed below its minimum (its overlay) nor collapsed away.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(6);
    // Remembers the shares the user dragged, one set for each number of views: sizes 900 and 300
    // are kept as 0.75 and 0.25 under 2. _ShareOut applies them when that number of views is
    // reached again.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_splitter->sizes();
        double total = 0.0;
        for (int size : sizes)
            total += size;
        if (sizes.size() < 2 || total <= 0.0)
            return;
        std::vector<double> shares;
        for (int size : sizes)
            shares.push_back(size / total);
        m_lastShares[sizes.size()] = shares;
    });
}

MultiSonarView::~MultiSonarView()
{
    // The windows are this view's children; they go with it.
    for (auto& entry : m_poppedOut)
        entry.second->window = nullptr;
}

void MultiSonarView::SetVeduru(const std::shared_ptr<Veduru>& veduru)
{
    // Held weakly, so this view doesn't prolong the facade's life; each use locks it first. No
    // frame is made here, the first ones come with a matching change signal.
    m_veduru = veduru;
    if (!veduru)
        return;
    connect(veduru.get(), &IVeduruSignals::VeduruChanged, this, [this](VeduruHint hint) {
        if (hint.Has(1))
            _UpdateLayout();
    });
}

PoppedOutSonarItem* MultiSonarView::GetPoppedOut(int protegeId) const
{
    const auto it = m_poppedOut.find(protegeId);
    return it == m_poppedOut.end() ? nullptr : it->second->window.data();
}

// Frames found for a protege are struck off the map, so what remains has no protege any more. With
// frames 1 and 2 and proteges 2 and 3, frame 2 stays, 3 is added and 1 is removed.
void MultiSonarView::_UpdateLayout()
{
    const std::shared_ptr<Veduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const int current = veduru->GetCurrentProtege().id;
    std::map<int, SonarLayoutItem*> items = _CollectItems();
    for (const GUIProtege& protege : veduru->GetProteges()) {
        const auto it = items.find(protege.id);
        if (it != items.end()) {
            it->second->SetHighlighted(protege.id == current);
            items.erase(it);
        } else {
            _AddSonarItem(protege);
        }
        // Must follow _AddSonarItem: a new protege that is already popped out needs its item in
        // the splitter to be moved from there.
        _SetPoppedOut(protege.id, protege.poppedOut);
    }
    for (const auto& gone : items) {
        // An item in the splitter is deleted by itself; a popped-out one goes with its window when
        // the entry is erased. Both deletions are deferred, so an update set off from the item's
        // own mouse or menu handler leaves it valid until that returns.
        if (m_splitter->indexOf(gone.second) >= 0)
            gone.second->deleteLater();
        else
            m_poppedOut.erase(gone.first);
    }
}

std::map<int, SonarLayoutItem*> MultiSonarView::_CollectItems() const
{
    std::map<int, SonarLayoutItem*> items;
    for (int i = 0; i < m_splitter->count(); ++i)
        if (auto* item = qobject_cast<SonarLayoutItem*>(m_splitter->widget(i)))
            items[item->GetProtegeId()] = item;
    // Popped-out items count as present; otherwise each update would add a second frame for their
    // protege.
    for (const auto& entry : m_poppedOut)
        if (entry.second->window && entry.second->window->GetItem())
            items[entry.second->window->GetItem()->GetProtegeId()] = entry.second->window->GetItem();
    return items;
}

void MultiSonarView::_AddSonarItem(const GUIProtege& protege)
{
    auto* item = new SonarLayoutItem();
    connect(item, &SonarLayoutItem::ItemSelected, this, [this](int id) {
        if (const auto veduru = m_veduru.lock())
            veduru->Select(id);
    });
    auto display = std::make_shared<DisplayVeduru>();
    if (const auto veduru = m_veduru.lock()) {
        switch (protege.mode) {
        case Bathy: display->BindBathy(veduru->GetBathyVeduru(protege.id)); break;
        case FWD: display->BindFWD(veduru->GetFWDVeduru(protege.id)); break;
        case Playback: display->BindPlayback(veduru->GetPlaybackVeduru(protege.id)); break;
        }
    }
    // The display is bound before this call, since SetDisplayVeduru reads its layout at once to
    // decide on the recording labels. The splitter then becomes the parent of the item.
    item->SetDisplayVeduru(display);
    m_splitter->addWidget(item);
    _ShareOut();
}

// Call it after the splitter has gained a view. A width of 1206 with two views and one 6 pixel
// handle leaves 1200, so 600 each, or 900 and 300 with remembered shares of 0.75 and 0.25.
void MultiSonarView::_ShareOut()
{
    const int count = m_splitter->count();
    if (count < 2)
        return;
    int room = m_splitter->orientation() == Qt::Horizontal ? m_splitter->width() : m_splitter->height();
    room -= (count - 1) * m_splitter->handleWidth();
    // Not laid out yet: the shares stand as proportions until it is.
    if (room < count * 100)
        room = count * 1000;
    const auto last = m_lastShares.find(count);
    QList<int> sizes;
    // The index stays in range because shares are stored under their own count. Rounding down may
    // lose a pixel or so, which QSplitter spreads by itself.
    for (int i = 0; i < count; ++i)
        sizes << int(room * (last != m_lastShares.end() ? last->second[size_t(i)] : 1.0 / count));
    m_splitter->setSizes(sizes);
}

SonarLayoutItem* MultiSonarView::_FindItemInSplitter(int protegeId) const
{
    for (int i = 0; i < m_splitter->count(); ++i) {
        auto* item = qobject_cast<SonarLayoutItem*>(m_splitter->widget(i));
        if (item && item->GetProtegeId() == protegeId)
            return item;
    }
    return nullptr;
}

// Safe to repeat with the same value: popping in without an entry, or popping out an item no
// longer in the splitter, returns without a change.
void MultiSonarView::_SetPoppedOut(int protegeId, bool poppedOut)
{
    if (!poppedOut) {
        const auto it = m_poppedOut.find(protegeId);
        if (it == m_poppedOut.end())
            return;
        if (it->second->window && it->second->window->GetItem()) {
            // The item must move to the splitter before the entry is erased, or it would be
            // destroyed with the window.
            m_splitter->addWidget(it->second->window->GetItem());
            _ShareOut();
        }
        m_poppedOut.erase(it);
        return;
    }
    SonarLayoutItem* item = _FindItemInSplitter(protegeId);
    if (!item)
        return;
    auto* window = new PoppedOutSonarItem(item, this);
    window->show();
    m_poppedOut[protegeId] = std::make_unique<PoppedOutEntry>(window);
}

}  // namespace zelk_gui_facade

#include "moc_MultiSonarView.cpp"
