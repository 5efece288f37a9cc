/*
 * Arranges two items in one or two rows, depending on whether their preferred widths fit the width
 * on offer. Place holds all the arithmetic: setGeometry calls it to move the items, while sizeHint
 * and heightForWidth call it only to measure, so the announced height matches the later placement.
 * The layout owns its items from addItem until takeAt hands them back.
 */
#include "CustomControls/FlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {

constexpr int kRowHeight = 40;
// Leaves a gap of 4 pixels below the first row, so two rows take 84 pixels.
constexpr int kSecondRowTop = 44;
constexpr int kTwoRowHeight = kSecondRowTop + kRowHeight;
// A measured height from this on means two rows.
constexpr int kTwoRowThreshold = 60;

}  // namespace

FlowLayout::FlowLayout(int margin, int horizontalSpacing_, int verticalSpacing_)
    : horizontalSpacing(horizontalSpacing_), verticalSpacing(verticalSpacing_)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. Deleting a widget's layout
    // item leaves the widget itself alive.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items.append(item);
    // A further item is still stored, counted and deleted with the layout, but Place gives it no
    // geometry.
    if (items.size() > 2)
        log4cpp::Category::getInstance("FlowLayout").warn("Flow Layout only supports 2 layout items");
}

int FlowLayout::count() const { return items.size(); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must not
    // fail.
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that geometry() returns, which sizeHint uses when there
    // is no parent widget.
    QLayout::setGeometry(rect);
    Place(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    const QWidget* parent = parentWidget();
    const int width = parent ? parent->width() - 20 : geometry().width();
    const int height = Place(QRect(0, 0, width, 0), true);
    const int w0 = items.size() > 0 ? items.at(0)->sizeHint().width() : 0;
    const int w1 = items.size() > 1 ? items.at(1)->sizeHint().width() : 0;
    // The row count is read back from the height: without margins, one row measures 40 and two
    // rows 84.
    const int itemsWidth = height >= kTwoRowThreshold ? std::max(w0, w1) : w0 + w1;
    return QSize(itemsWidth + 2 * HorizontalSpacing(), height);
}

// A zero minimum lets the parent become narrower than both items side by side, which is what
// brings on the second row.
QSize FlowLayout::minimumSize() const { return QSize(0, 0); }

Qt::Orientations FlowLayout::expandingDirections() const { return Qt::Vertical; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return Place(QRect(0, 0, width, 0), true); }

int FlowLayout::HorizontalSpacing() const
{
    if (horizontalSpacing >= 0)
        return horizontalSpacing;
    QObject* p = parent();
    if (!p)
        return -1;
    if (p->isWidgetType()) {
        auto* w = static_cast<QWidget*>(p);
        return w->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, w);
    }
    // The parent of a layout that is not a widget is another layout, so the cast holds.
    return static_cast<QLayout*>(p)->spacing();
}

int FlowLayout::Place(const QRect& rect, bool measureOnly) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const int margins = top + bottom;
    if (items.isEmpty())
        return margins;
    // Items are placed from the parent widget's top left corner; the margins only narrow the
    // usable width and add to the height.
    const int usable = rect.width() - left - right;
    if (items.size() == 1) {
        if (!measureOnly)
            items.at(0)->setGeometry(QRect(0, 0, usable, kRowHeight));
        return margins + kRowHeight;
    }
    QLayoutItem* first = items.at(0);
    QLayoutItem* second = items.at(1);
    const int w0 = first->sizeHint().width();
    const int w1 = second->sizeHint().width();
    // An exact fit stays in one row.
    if (w0 + w1 > usable) {
        if (!measureOnly) {
            first->setGeometry(QRect(0, 0, usable, kRowHeight));
            second->setGeometry(QRect(0, kSecondRowTop, usable, kRowHeight));
        }
        return margins + kTwoRowHeight;
    }
    // With hints of 120 and 80 in 300 pixels, each item gets 50 more: 170 and 130. An odd spare
    // pixel stays unused at the right.
    const int extra = (usable - w0 - w1) / 2;
    if (!measureOnly) {
        first->setGeometry(QRect(0, 0, w0 + extra, kRowHeight));
        second->setGeometry(QRect(w0 + extra, 0, w1 + extra, kRowHeight));
    }
    return margins + kRowHeight;
}
