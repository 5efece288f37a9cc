/*
 * Shows the Applanix part of the display's status as coloured squares in a row that wraps. A
 * DisplayChanged signal carrying StatusChanged leads to _Refresh, which fetches the status and
 * passes it to _Apply. Some labels hidden in the constructor still serve as the memory of the last
 * text, against which _Apply decides whether to update a square. The event filter remembers where
 * tool tips opened, so that a tip on screen can follow a text that changes under it.
 */
#include "views/ApplanixStatusBar.h"

#include "app/colourmaps/ColorName.h"
#include "facade/DisplayVeduru.h"
#include "views/StatusSetters.h"

#include "ui_ApplanixStatusBar.h"

#include <QEvent>
#include <QLayout>
#include <QList>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace zelk_gui_facade {

// The INS row's groups left to right, wrapping onto a further row where the width ends, so that
// no group is cut on a narrow view; the row's height follows its width.
class InsStatusWrapLayout : public QLayout {
public:
    // Margins are zero because _Place uses the full rectangle and does not take them into account.
    explicit InsStatusWrapLayout(int spacing) : m_spacing(spacing) { setContentsMargins(0, 0, 0, 0); }
    ~InsStatusWrapLayout() override
    {
        // The layout owns its items. Deleting a widget's item leaves the widget itself alive; that
        // belongs to its parent.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return m_items.size(); }
    // QList::value gives nullptr for an index out of range, which is how Qt's layout code
    // recognises the end.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        // QList::takeAt needs a valid index, so the check comes first; the nullptr also ends the
        // destructor's loop.
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Orientations(); }
    bool hasHeightForWidth() const override { return true; }
    // A trial run that moves nothing. The zero height is harmless, as _Place never reads the
    // height of its rectangle.
    int heightForWidth(int width) const override { return _Place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override
    {
        // The base class stores the rectangle that geometry() returns.
        QLayout::setGeometry(rect);
        _Place(rect, true);
    }
    // One row of everything.
    QSize sizeHint() const override
    {
        int width = 0, height = 0, shown = 0;
        for (const QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            // Spacing goes in front of every shown item but the first: widths 40 and 30 with
            // spacing 5 give 75.
            width += item->sizeHint().width() + (shown++ ? m_spacing : 0);
            height = std::max(height, item->sizeHint().height());
        }
        return QSize(width, height);
    }
    // The widest group: narrower, a group would be cut.
    QSize minimumSize() const override
    {
        // Width and height are maximised separately, so they can come from different groups.
        QSize least;
        for (const QLayoutItem* item : m_items)
            if (!item->isEmpty())
                least = least.expandedTo(item->sizeHint());
        return least;
    }

private:
    // Serves both measuring and placing, so the height reported and the rows laid out cannot
    // disagree. With width 100, spacing 5 and groups 40, 50 and 30 wide, all 10 high, the first
    // two end at 95, the third starts a row at y = 15, and the result is 25.
    int _Place(const QRect& rect, bool apply) const
    {
        int x = rect.x(), y = rect.y(), rowHeight = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize size = item->sizeHint();
            // QRect::right() is x + width - 1, hence the + 1. The first group of a row never
            // wraps, so one wider than the row is still placed and leaves no empty row above it.
            if (x > rect.x() && x + size.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight + m_spacing;
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + m_spacing;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

QString InsFrameStyle(uint16_t colour)
{
    // A QFrame type selector matches subclasses too, so the colour also reaches QLabel children of
    // the styled frame.
    return QStringLiteral("QFrame{background-color:%1}")
        .arg(StyleSheets::ColorName(static_cast<Qt::GlobalColor>(colour)));
}

ApplanixStatusBar::ApplanixStatusBar(QWidget* parent) : QWidget(parent), m_ui(new Ui::ApplanixStatusBar)
{
    m_ui->setupUi(this);
    // The designer's single row becomes a wrapping one: the label and each group of squares stay
    // whole, the fixed spacers give way to the row's spacing.
    {
        QLayout* row = layout();
        // Read before the old layout is deleted below.
        const int spacing = row->spacing() + 3;
        std::vector<QWidget*> groups;
        // takeAt hands over the item, so it is deleted here, spacers included; the widgets are
        // collected first, in their left-to-right order.
        while (QLayoutItem* item = row->takeAt(0)) {
            if (item->widget())
                groups.push_back(item->widget());
            delete item;
        }
        // QWidget accepts a new layout only once the old one is gone.
        delete row;
        auto* wrap = new InsStatusWrapLayout(spacing);
        for (QWidget* group : groups)
            wrap->addWidget(group);
        setLayout(wrap);
        // sizePolicy() returns a copy, so the change counts only after it is set back.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Hidden but not unused: _Apply still writes the mode, health and fault texts into their
    // labels. The casts give the braced list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(m_ui->insModeStatus), static_cast<QWidget*>(m_ui->insHealthStatus),
                       static_cast<QWidget*>(m_ui->insFaultDetectionStatus),
                       static_cast<QWidget*>(m_ui->insLoggingStatus), static_cast<QWidget*>(m_ui->attitudeStatus),
                       static_cast<QWidget*>(m_ui->headingStatus), static_cast<QWidget*>(m_ui->positionStatus),
                       static_cast<QWidget*>(m_ui->ntripClientStatus), static_cast<QWidget*>(m_ui->rtkServerStatus),
                       static_cast<QWidget*>(m_ui->rtkServer)})
        w->hide();
    // These three groups must match the arrays in eventFilter.
    m_ui->insMode->installEventFilter(this);
    m_ui->accuracy->installEventFilter(this);
    m_ui->ntripClient->installEventFilter(this);
    m_ui->primaryGNSSStatus->setStyleSheet(QStringLiteral("QLabel{color:#000000}"));
    m_ui->secondaryGNSSStatus->setStyleSheet(QStringLiteral("QLabel{color:#000000}"));
}

// Defined here, where the Ui class is complete, as the unique_ptr needs to delete it.
ApplanixStatusBar::~ApplanixStatusBar() = default;

void ApplanixStatusBar::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    // Held weakly: the row does not keep the facade alive, and _Refresh does nothing once it has
    // gone.
    m_veduru = veduru;
    // With this as context object, Qt drops the connection when the row is destroyed.
    if (veduru)
        connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
                [this](DisplayHint flags) { _OnDisplayChanged(flags); });
}

void ApplanixStatusBar::_OnDisplayChanged(DisplayHint flags)
{
    if (flags.Has(DisplayHint::StatusChanged))
        _Refresh();
}

void ApplanixStatusBar::_Refresh()
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    const StatusBarInfo status = veduru->GetStatusBarInfo();
    _Apply(status.applanixStatus);
}

void ApplanixStatusBar::_Apply(const ApplanixStatusInfo& info)
{
    using P = ApplanixStatusInfo;
    const auto& parts = info.parts;

    // These squares follow their text: a new colour under an unchanged text is not shown.
    auto textedSquare = [](const ApplanixStatusPart& part, QLabel* status, QWidget* group, QWidget* frame) {
        // The hidden label holds the last text; the tool tip goes to the group and the colour to
        // the frame.
        if (part.text == status->text())
            return;
        SetTextIfChanged(status, part.text);
        SetToolTipIfChanged(group, part.text);
        SetStyleIfChanged(frame, InsFrameStyle(part.colour));
    };
    textedSquare(parts[P::GnssPage], m_ui->insModeStatus, m_ui->insMode, m_ui->insModeFrame);
    textedSquare(parts[P::Navigation], m_ui->insHealthStatus, m_ui->insHealth, m_ui->insHealthFrame);
    textedSquare(parts[P::Faults], m_ui->insFaultDetectionStatus, m_ui->insFaultDetection,
                 m_ui->insFaultDetectionFrame);
    // Here the tool tip itself is the last text, so the comparison must come before it is
    // overwritten.
    if (parts[P::Logging].text != m_ui->insLogging->toolTip()) {
        SetToolTipIfChanged(m_ui->insLogging, parts[P::Logging].text);
        SetStyleIfChanged(m_ui->insLoggingFrame, InsFrameStyle(parts[P::Logging].colour));
    }
    // One tool tip covers the three accuracy squares, whose colours come from three other parts.
    // From here on text and colour are compared separately, so a colour can change alone.
    SetToolTipIfChanged(m_ui->accuracy, parts[P::AttitudePage].text);
    SetStyleIfChanged(m_ui->headingFrame, InsFrameStyle(parts[P::HeadingAlignment].colour));
    SetStyleIfChanged(m_ui->attitudeFrame, InsFrameStyle(parts[P::GamsA].colour));
    SetStyleIfChanged(m_ui->positionFrame, InsFrameStyle(parts[P::GamsB].colour));
    // The satellite squares show text2 in a visible label, unlike the squares above, which use
    // text.
    SetTextIfChanged(m_ui->primaryGNSSStatus, parts[P::PrimarySatellites].text2);
    SetStyleIfChanged(m_ui->primaryGNSSFrame, InsFrameStyle(parts[P::PrimarySatellites].colour));
    SetTextIfChanged(m_ui->secondaryGNSSStatus, parts[P::SecondarySatellites].text2);
    SetStyleIfChanged(m_ui->secondaryGNSSFrame, InsFrameStyle(parts[P::SecondarySatellites].colour));
    SetToolTipIfChanged(m_ui->ntripClient, parts[P::NtripClient].text);
    SetStyleIfChanged(m_ui->ntripClientFrame, InsFrameStyle(parts[P::NtripClient].colour));
}

bool ApplanixStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // Both arrays share one index: group i keeps its tip position in positions[i].
    QWidget* groups[3] = {m_ui->insMode, m_ui->accuracy, m_ui->ntripClient};
    QPoint* positions[3] = {&m_insModePos, &m_accuracyPos, &m_ntripClientPos};
    // Only the position is noted; the event goes on, and Qt opens the tip as usual.
    if (event->type() == QEvent::ToolTip) {
        const QPoint global = static_cast<QHelpEvent*>(event)->globalPos();
        for (int i = 0; i < 3; ++i)
            if (groups[i]->underMouse())
                *positions[i] = global;
    } else if (event->type() == QEvent::ToolTipChange && QToolTip::isVisible()) {
        QWidget* w = qobject_cast<QWidget*>(watched);
        int watchedIndex = -1;
        for (int i = 0; i < 3; ++i)
            if (groups[i] == w)
                watchedIndex = i;
        // Setting a new tool tip does not alter one already on screen, so it is shown again at the
        // remembered place. A null point means that no tip position has been noted for this group.
        if (watchedIndex >= 0 && w->underMouse() && !positions[watchedIndex]->isNull()) {
            for (int i = 0; i < 3; ++i)
                if (groups[i]->underMouse()) {
                    QToolTip::showText(*positions[i], w->toolTip());
                    break;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zelk_gui_facade

#include "moc_ApplanixStatusBar.cpp"
