/*
 * Refreshes a black status strip from the display's status record and wraps its items over several
 * lines when the view is narrow. The constructor replaces the designer's row with a flow layout;
 * later, a status hint runs four refresh steps in turn, each locking the display again and reading
 * a fresh record. The 7k squares get their state through holders that may delay it, and one
 * single-shot timer, set anew after each update and timeout, shows what was delayed. Style sheets
 * come from two caches keyed by colour number.
 */
#include "views/StatusBarWidget.h"

#include "facade/DisplayVeduru.h"
#include "services/FeatureConstants.h"
#include "views/ApplanixStatusBar.h"
#include "views/StatusSetters.h"

#include "ui_StatusBarWidget.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QPalette>

#include <algorithm>
#include <map>
#include <vector>

namespace zelk_gui_facade {

namespace {

constexpr int kVersionMajor = 11;
constexpr int kVersionMinor = 3;
constexpr int kVersionPatch = 0;

}  // namespace

namespace {

// The shared style sheets of the colour codes a status record uses, made once.
const QString& Cached(uint16_t colour, QString (*style)(int), std::map<uint16_t, QString>& cache)
{
    // Colour numbers with a style of their own; another number gets the entry under 0xFFFF, which
    // is made with -1.
    static const uint16_t known[] = {Qt::white, Qt::darkGray, Qt::lightGray, Qt::red, Qt::green, Qt::yellow,
                                     Qt::darkYellow};
    // The first call fills the whole map and later ones only read it. Nothing is erased and
    // std::map does not move its elements, so returned references stay valid. The key is the
    // colour alone, so each style function needs its own cache.
    if (cache.empty()) {
        for (uint16_t c : known)
            cache[c] = style(c);
        cache[0xFFFF] = style(-1);
    }
    const auto it = cache.find(colour);
    return it != cache.end() ? it->second : cache[0xFFFF];
}

// The status items in lines: left to right at their size hints, a new line where the next item
// would not fit, so no item is ever squeezed below its text. An item's own gap stands before it
// only inside a line; the item marked to the right ends its line a trailing gap short of the edge.
class StatusFlowLayout : public QLayout
{
public:
    StatusFlowLayout(int spacing, int lineSpacing) : m_spacing(spacing), m_lineSpacing(lineSpacing) {}
    ~StatusFlowLayout() override
    {
        // A layout owns its items but not the widgets in them, so the widgets outlive this loop.
        for (const Entry& e : m_entries)
            delete e.item;
    }

    void Add(QWidget* w, int gap, bool right)
    {
        // addWidget() creates the layout item itself and passes it to addItem(), which has no
        // parameter for gap or side, so both wait in m_pending for that call.
        m_pending = {nullptr, gap, right};
        addWidget(w);
    }
    void SetTrailingGap(int gap) { m_trailing = gap; }

    void addItem(QLayoutItem* item) override
    {
        Entry e = m_pending;
        e.item = item;
        m_entries.push_back(e);
        // Reset, so an item that arrives without Add() gets no gap and no right mark.
        m_pending = {};
    }
    int count() const override { return int(m_entries.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        return index >= 0 && index < count() ? m_entries[size_t(index)].item : nullptr;
    }
    // The caller owns the returned item. Null for an index out of range is what ends a
    // take-until-null loop.
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = m_entries[size_t(index)].item;
        m_entries.erase(m_entries.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // Makes the parent layout ask heightForWidth(); without it a narrow strip would get no room
    // for its further lines.
    bool hasHeightForWidth() const override { return true; }
    // A dry run of Place(): the same line breaks as in setGeometry(), but no item is moved.
    int heightForWidth(int width) const override { return Place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        Place(rect, true);
    }
    // The wish is one single line. With a spacing of 6, items 15 and 40 wide and a gap of 10
    // before the second, the width is 15 + 6 + 10 + 40 = 71 plus margins.
    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        bool first = true;
        for (const Entry& e : m_entries) {
            if (e.item->isEmpty())
                continue;
            const QSize hint = Hint(e);
            width += (first ? 0 : m_spacing + e.gap) + hint.width() + (e.right ? m_trailing : 0);
            height = std::max(height, hint.height());
            first = false;
        }
        return Margined(QSize(width, height));
    }
    // Lines can break before any item, so the widest single item sets the least width. Gaps do not
    // count, as they fall away at the start of a line.
    QSize minimumSize() const override
    {
        int width = 0;
        int height = 0;
        for (const Entry& e : m_entries)
            if (!e.item->isEmpty()) {
                const QSize hint = Hint(e);
                width = std::max(width, hint.width() + (e.right ? m_trailing : 0));
                height = std::max(height, hint.height());
            }
        return Margined(QSize(width, height));
    }

private:
    // gap comes on top of the layout's spacing; right moves the item to the right end of its line.
    struct Entry {
        QLayoutItem* item = nullptr;
        int gap = 0;
        bool right = false;
    };

    static QSize Hint(const Entry& e) { return e.item->sizeHint().expandedTo(e.item->minimumSize()); }

    QSize Margined(QSize size) const
    {
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    // Places the items in rect (when apply) and returns the height the lines take.
    int Place(const QRect& outer, bool apply) const
    {
        // Callers pass the outer rectangle; the margins come off here and are added to the
        // returned height again at the end.
        const QRect rect = outer.marginsRemoved(contentsMargins());
        struct Placed {
            const Entry* entry;
            int x;
            QSize size;
        };
        std::vector<std::vector<Placed>> lines(1);
        int x = rect.left();
        for (const Entry& e : m_entries) {
            if (e.item->isEmpty())
                continue;
            QSize size = Hint(e);
            // An item wider than the whole line is cut to the line's width, since a new line would
            // not help it.
            size.setWidth(std::min(size.width(), rect.width()));
            const int tail = e.right ? m_trailing : 0;
            int gap = lines.back().empty() ? 0 : m_spacing + e.gap;
            // QRect::right() is left + width - 1, hence the + 1. In a width of 100 with spacing 6,
            // items of 40 and 50 end at 96 and share a line; a third of 20 would end at 122 and
            // starts the next one. The check for an empty line keeps a first item from opening
            // another line.
            if (!lines.back().empty() && x + gap + size.width() + tail > rect.right() + 1) {
                lines.emplace_back();
                x = rect.left();
                gap = 0;
            }
            int left = x + gap;
            // Pushes the item to the right edge, but not back over its predecessor: with width
            // 100, trailing gap 4 and item width 30 it starts at 66, or further right if the line
            // is already that full.
            if (e.right)
                left = std::max(left, rect.right() + 1 - tail - size.width());
            lines.back().push_back({&e, left, size});
            x = left + size.width();
        }
        int y = rect.top();
        bool firstLine = true;
        for (const auto& line : lines) {
            // The first line stays empty when no item is shown; the result is then just the
            // margins.
            if (line.empty())
                continue;
            int height = 0;
            for (const Placed& p : line)
                height = std::max(height, p.size.height());
            if (!firstLine)
                y += m_lineSpacing;
            // Each item is centred in the height of its line, so small squares stand level with
            // the middle of taller labels.
            if (apply)
                for (const Placed& p : line)
                    p.entry->item->setGeometry(
                        QRect(QPoint(p.x, y + (height - p.size.height()) / 2), p.size));
            y += height;
            firstLine = false;
        }
        const QMargins m = contentsMargins();
        return y - rect.top() + m.top() + m.bottom();
    }

    std::vector<Entry> m_entries;
    // Gap and side for the next addItem(), set by Add().
    Entry m_pending;
    int m_spacing;
    int m_lineSpacing;
    int m_trailing = 0;
};

// Moves the designer's one row of status items into lines that wrap: its fixed spacers become the
// gaps before the items, the stretch before the version marks it to stand at the right.
void WrapIndicatorRow(QBoxLayout* column, QBoxLayout* row)
{
    // Takes over the row's spacing and margins, with 2 pixels between lines.
    auto* flow = new StatusFlowLayout(row->spacing(), 2);
    flow->setContentsMargins(row->contentsMargins());
    int gap = 0;
    bool right = false;
    QWidget* last = nullptr;
    std::vector<std::pair<QWidget*, std::pair<int, bool>>> widgets;
    while (QLayoutItem* item = row->takeAt(0)) {
        // Fixed spacers in a row add up, so two of 5 and 10 give the next widget a gap of 15. An
        // expanding one adds no width and only sets the right mark.
        if (QSpacerItem* spacer = item->spacerItem()) {
            if (spacer->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
                right = true;
            else
                gap += spacer->sizeHint().width();
        } else if (QWidget* w = item->widget()) {
            widgets.push_back({w, {gap, right}});
            gap = 0;
            right = false;
            last = w;
        }
        // Deletes the layout item or spacer; a widget held by the item stays alive.
        delete item;
    }
    // The position must be read before the row is removed, so that the new layout can take the
    // same place in the column.
    const int index = column->indexOf(row);
    column->removeItem(row);
    delete row;
    for (const auto& w : widgets)
        flow->Add(w.first, w.second.first, w.second.second);
    // What is left in gap stood after the last widget and becomes the trailing gap.
    flow->SetTrailingGap(last ? gap : 0);
    column->insertLayout(std::max(index, 0), flow);
}

}  // namespace

const QString& FrameColourStyle(uint16_t colour)
{
    static std::map<uint16_t, QString> cache;
    return Cached(colour, &feature_constants::StatusStyleSheet, cache);
}

const QString& LabelColourStyle(uint16_t colour)
{
    static std::map<uint16_t, QString> cache;
    return Cached(colour, &feature_constants::StatusLabelStyleSheet, cache);
}

StatusBarWidget::StatusBarWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::StatusBarWidget)
{
    m_ui->setupUi(this);
    WrapIndicatorRow(m_ui->verticalLayout, m_ui->indicatorRow);
    // The row was deleted in WrapIndicatorRow(), so the generated pointer must not be left
    // dangling.
    m_ui->indicatorRow = nullptr;
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black, Qt::SolidPattern));
    setPalette(p);
    setAutoFillBackground(true);
    SetIndicatorSize(QSize(15, 15));
    m_ui->bathymetryFrame->hide();
    m_ui->sideScanFrame->hide();
    m_ui->waterColumnFrame->hide();
    m_ui->snippetFrame->hide();
    m_ui->bathyPointQuality->hide();
    SetVersion(QStringLiteral("Unknown"));
    m_ui->applanixStatusBar->hide();
    // The lambda shares ownership of the timer, so the clock lives as long as m_now or a copy of
    // it.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return int64_t(clock->elapsed()); };
    m_s7kTimer = new QTimer(this);
    m_s7kTimer->setObjectName(QStringLiteral("s7kHoldTimer"));
    m_s7kTimer->setSingleShot(true);
    // Shows each state that has become due, then sets the timer for the next one, as a single-shot
    // timer does not restart itself.
    connect(m_s7kTimer, &QTimer::timeout, this, [this] {
        const int64_t now = m_now();
        for (int i = 0; i < 4; ++i)
            if (m_s7kSquares[i].TakeDue(now))
                _ShowS7kSquare(i);
        _ScheduleS7kSquares();
    });
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
StatusBarWidget::~StatusBarWidget() = default;

// Takes milliseconds and must not be empty, since each 7k update and timeout calls it.
void StatusBarWidget::SetClock(std::function<int64_t()> now) { m_now = std::move(now); }

ApplanixStatusBar* StatusBarWidget::GetInsStatusBar() const { return m_ui->applanixStatusBar; }

// Equal minimum and maximum sizes fix the squares. The text labels are hidden but still get their
// texts from the refresh steps.
void StatusBarWidget::SetIndicatorSize(QSize size)
{
    for (QWidget* w : {m_ui->bathyPointStatus, m_ui->bathymetryStatus, m_ui->sideScanStatus, m_ui->waterColumnStatus,
                       m_ui->snippetStatus, m_ui->POS_Status})
        w->hide();
    for (QWidget* w : {m_ui->bathyPointFrame, m_ui->bathymetryFrame, m_ui->sideScanFrame, m_ui->waterColumnFrame,
                       m_ui->snippetFrame, m_ui->POS_Frame, m_ui->s7kBathyFrame, m_ui->s7kSSFrame, m_ui->s7kWCFrame,
                       m_ui->s7kSNFrame}) {
        w->setMinimumSize(size);
        w->setMaximumSize(size);
    }
}

// Gives for example "Version: 11.3.0   FW: Unknown". The two-argument arg() replaces both places
// in one pass, so a "%" sequence in the firmware text is not taken for a place marker.
void StatusBarWidget::SetVersion(const QString& firmware)
{
    const QString program = QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionPatch);
    SetTextIfChanged(m_ui->versionLabel, QStringLiteral("Version: %1   FW: %2").arg(program, firmware));
}

// Only a weak pointer is kept, so the strip does not keep the display alive; null detaches it from
// later refreshes.
void StatusBarWidget::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    m_veduru = veduru;
    m_ui->applanixStatusBar->SetVeduru(veduru);
    if (veduru)
        connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
                [this](DisplayHint flags) { _OnDisplayChanged(flags); });
}

void StatusBarWidget::_OnDisplayChanged(DisplayHint flags)
{
    if (!flags.Has(DisplayHint::StatusChanged))
        return;
    using Step = void (StatusBarWidget::*)(const StatusBarInfo&);
    for (Step step : {&StatusBarWidget::_UpdateS7kIndicators, &StatusBarWidget::_UpdateInsBarVisibility,
                      &StatusBarWidget::_UpdatePositionIndicator, &StatusBarWidget::_UpdateStreamIndicators}) {
        // Locked anew for each step: if the display goes away in between, the remaining steps are
        // dropped.
        const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
        if (!veduru)
            return;
        const StatusBarInfo status = veduru->GetStatusBarInfo();
        (this->*step)(status);
    }
}

void StatusBarWidget::_UpdateS7kIndicators(const StatusBarInfo& status)
{
    // One reading of the clock serves all four squares, so they are judged at the same moment.
    const int64_t now = m_now();
    for (int i = 0; i < 4; ++i)
        if (m_s7kSquares[i].Offer({status.s7kInfo.streams[i].colour, status.s7kInfo.streams[i].text}, now))
            _ShowS7kSquare(i);
    _ScheduleS7kSquares();
}

void StatusBarWidget::_ShowS7kSquare(int i)
{
    // The order must match that of s7kInfo.streams, as one index serves both.
    QWidget* squares[4] = {m_ui->s7kBathyFrame, m_ui->s7kSSFrame, m_ui->s7kWCFrame, m_ui->s7kSNFrame};
    const S7kSquare& shown = m_s7kSquares[i].Shown();
    SetStyleIfChanged(squares[i], FrameColourStyle(shown.colour));
    SetToolTipIfChanged(squares[i], shown.text);
}

void StatusBarWidget::_ScheduleS7kSquares()
{
    const int64_t now = m_now();
    int64_t due = -1;
    for (const auto& square : m_s7kSquares) {
        // A negative value means nothing is waiting. Values of 400, -1, 150 and 700 start the
        // timer with 150; if all are negative it is stopped.
        const int64_t in = square.DueIn(now);
        if (in >= 0 && (due < 0 || in < due))
            due = in;
    }
    if (due < 0)
        m_s7kTimer->stop();
    else
        m_s7kTimer->start(int(due));
}

void StatusBarWidget::_UpdateInsBarVisibility(const StatusBarInfo& status)
{
    const bool wanted = status.insConnection.statusBarEnabled;
    // isHidden() tells the bar's own flag, whereas isVisible() would also be false while the strip
    // itself is not on screen. Equal values here mean that the bar is in the wrong state.
    if (m_ui->applanixStatusBar->isHidden() == wanted)
        m_ui->applanixStatusBar->setVisible(wanted);
}

void StatusBarWidget::_UpdatePositionIndicator(const StatusBarInfo& status)
{
    const INSStatusPart& pos = status.insStatus.dataStatus;
    SetStyleIfChanged(m_ui->POS_Label, LabelColourStyle(pos.level));
    SetTextIfChanged(m_ui->POS_Status, pos.shortText);
    SetToolTipIfChanged(m_ui->POS_Frame, pos.text);
    SetStyleIfChanged(m_ui->POS_Frame, FrameColourStyle(pos.colour));
    // An empty mode leaves the last label text standing.
    if (!pos.mode.isEmpty())
        SetTextIfChanged(m_ui->POS_Label, pos.mode);
}

void StatusBarWidget::_UpdateStreamIndicators(const StatusBarInfo& status)
{
    const SonarStatusGroup& bpq = status.sonarStatus.groups[SonarStatusInfo::BottomSearch];
    // The hidden label serves as memory of the last description, and the tool tip is renewed along
    // with it.
    if (bpq.description != m_ui->bathyPointStatus->text()) {
        m_ui->bathyPointStatus->setText(bpq.description);
        SetToolTipIfChanged(m_ui->bathyPointFrame, bpq.description);
    }
    SetStyleIfChanged(m_ui->bathyPointFrame, FrameColourStyle(bpq.secondColour));

    struct Stream {
        QLabel* name;
        QLabel* status;
        QFrame* square;
    };
    const Stream streams[4] = {{m_ui->bathymetryLabel, m_ui->bathymetryStatus, m_ui->bathymetryFrame},
                               {m_ui->sideScanLabel, m_ui->sideScanStatus, m_ui->sideScanFrame},
                               {m_ui->waterColumnLabel, m_ui->waterColumnStatus, m_ui->waterColumnFrame},
                               {m_ui->snippetLabel, m_ui->snippetStatus, m_ui->snippetFrame}};
    for (int i = 0; i < 4; ++i) {
        // Relies on the four groups following each other from Bathymetry in the order of the table
        // above.
        const SonarStatusGroup& g = status.sonarStatus.groups[SonarStatusInfo::Bathymetry + i];
        SetStyleIfChanged(streams[i].name, LabelColourStyle(g.firstColour));
        SetTextIfChanged(streams[i].status, g.state);
        SetToolTipIfChanged(streams[i].square, g.description);
        SetStyleIfChanged(streams[i].square, FrameColourStyle(g.secondColour));
    }
}

bool StatusBarWidget::event(QEvent* e)
{
    // Caught before QWidget hands it to a mouse handler. Any button counts, and so does a release
    // that a child label or frame leaves unhandled, as Qt passes it up to the parent.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock())
            veduru->RequestNotification();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace zelk_gui_facade

#include "moc_StatusBarWidget.cpp"
