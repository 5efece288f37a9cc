/*
 * Lets the user pick a sub-wedge, a range and angle section of the sonar wedge, by dragging its
 * two arcs, its two side lines or a handle in its middle. All of them work on m_params: the line
 * generators read it, a line drag shows a preview and changes it on release, and a handle drag
 * changes it at every step. The result goes to the display through _Publish(), on release or once
 * the converter has a range. Angles are limited in degrees, with the start angle as the upper and
 * the end angle as the lower bound.
 */
#include "views/SubWedgeSelector.h"

#include "facade/WedgeVeduru.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/GridFactory.h"
#include "views/DragableLineItem.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace zelk_gui_facade {

namespace {

constexpr double kPi = 3.141592653589793;

Vector2D Polar(double length, double degrees)
{
    Vector2D v;
    v.SetPolar(length, Angle(degrees));
    return v;
}

}  // namespace

SubWedgeSelector::SubWedgeSelector(std::shared_ptr<CoordinateConverter> converter, QGraphicsItem* parent)
    : QGraphicsItem(parent)
{
    // Stays false without a converter; with one, ResetToDefaults() below turns it on.
    m_params.enabled = false;
    for (auto& line : m_lines)
        line = new DragableLineItem(this);
    // The lines must exist by now, because this call also hands the converter to each of them. The
    // defaults after it read the converter's limits.
    SetCoordinateConverter(std::move(converter));
    ResetToDefaults();
    // While this is false, the first conversion update with a range computes the defaults again.
    m_sized = m_converter && m_converter->HasRange();
    _UpdateHandle();
    for (Line line : {NearArc, FarArc, StartAngleLine, EndAngleLine})
        _SetupLine(line);
    SetPen(QPen(QBrush(QColor(200, 30, 180, 255)), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    SetZValue(10);
    setAcceptHoverEvents(true);
}

DragableLineItem* SubWedgeSelector::GetLine(Line line) const { return m_lines[size_t(line)]; }

// The lines are child items and go with the selector.
SubWedgeSelector::~SubWedgeSelector() = default;

void SubWedgeSelector::SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter)
{
    // Drops the link to the previous converter, so that its updates no longer reach this selector.
    // Null is allowed and leaves the selector without one.
    disconnect(m_converterConnection);
    m_converter = std::move(converter);
    if (m_converter)
        m_converterConnection = connect(m_converter.get(), &CoordinateConverter::CoordinateConversionUpdated, this,
                                        &SubWedgeSelector::_OnConversionUpdated);
    for (auto& line : m_lines)
        if (line)
            line->SetCoordinateConverter(m_converter);
}

void SubWedgeSelector::SetWedgeVeduru(const std::weak_ptr<WedgeVeduru>& veduru)
{
    m_veduru = veduru;
    if (const auto v = veduru.lock()) {
        const SubWedgeParams current = v->GetWedgeSettings().motionDisplay;
        // A sub-wedge already set in the display wins over the defaults. Marking it as sized keeps
        // the first range update from overwriting it.
        if (!current.IsZero()) {
            m_params = current;
            m_params.enabled = true;
            m_fromFacade = true;
            m_sized = true;
            _RefreshLines();
        }
    }
    // Before the converter has a range the defaults are a sub-wedge of no size: nothing is sent.
    if (m_converter && m_converter->HasRange())
        _Publish();
}

// Takes the middle third of the wedge in angle and range. Limits of -60 to 60 degrees and 0 to 90
// in range give start 20, end -20 and ranges 30 to 60. Without a converter the values are cleared
// and just the enabled flag is kept.
void SubWedgeSelector::ResetToDefaults()
{
    if (!m_converter) {
        const bool enabled = m_params.enabled;
        m_params = SubWedgeParams();
        m_params.enabled = enabled;
        return;
    }
    const double lo = m_converter->GetEndAngle();
    const double hi = m_converter->GetStartAngle();
    const double rmin = m_converter->GetStartRange();
    const double rmax = m_converter->GetStopRange();
    m_params.enabled = true;
    const double m = (lo + hi) / 2.0;
    const double s = (hi - lo) / 6.0;
    m_params.SetStartDeg(float(m + s));
    m_params.SetEndDeg(float(m - s));
    const double mr = (rmin + rmax) / 2.0;
    const double sr = (rmax - rmin) / 6.0;
    m_params.range_start = float(mr - sr);
    m_params.range_end = float(mr + sr);
}

void SubWedgeSelector::SetPen(const QPen& pen)
{
    for (auto& line : m_lines)
        if (line)
            line->SetPen(pen);
}

// A child's z value ranks it among the selector's children only, so the selector's own value is
// set too, to place the group among the other scene items.
void SubWedgeSelector::SetZValue(double z)
{
    for (auto& line : m_lines)
        if (line)
            line->setZValue(z);
    setZValue(z);
}

// Only the handle square belongs to this item; the lines are items with bounds of their own. The
// default shape follows this rectangle, so it is also the area that takes hover and mouse events.
QRectF SubWedgeSelector::boundingRect() const { return m_handle; }

// Nothing is drawn for the handle; the cursor set on hover shows where it is.
void SubWedgeSelector::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void SubWedgeSelector::_UpdateHandle()
{
    if (!m_converter || !m_converter->HasRange())
        return;
    // The handle is a 30 pixel square around the middle of the sub-wedge: start 20, end -20 and
    // ranges 30 to 60 put it at angle 0 and range 45.
    const double angle = (double(m_params.GetStartDeg()) + double(m_params.GetEndDeg())) / 2.0;
    const double range = (double(m_params.range_start) + double(m_params.range_end)) / 2.0;
    const Vector2D p = Polar(range, angle);
    const Vector2D c = m_converter->MetricToPixel(p.x, p.y);
    // Must come before m_handle changes, as the scene needs the old bounds to keep its index
    // right.
    prepareGeometryChange();
    m_handle = QRectF(c.x - 15.0, c.y - 15.0, 30.0, 30.0);
}

void SubWedgeSelector::_OnConversionUpdated()
{
    if (!m_converter || !m_converter->HasRange())
        return;
    // The first range: the defaults take the wedge's size, and the facade learns them.
    if (!m_sized) {
        if (!m_fromFacade)
            ResetToDefaults();
        m_sized = true;
        _RefreshLines();
    }
    // Still false if no display could be reached so far, so each update tries again until one has
    // taken the values.
    if (!m_published)
        _Publish();
    _UpdateHandle();
}

void SubWedgeSelector::_RefreshLines()
{
    for (auto& line : m_lines)
        if (line)
            line->Regenerate();
}

// Without a live display nothing happens, and m_published keeps its value.
void SubWedgeSelector::_Publish()
{
    const auto v = m_veduru.lock();
    if (!v)
        return;
    _UpdateHandle();
    m_published = true;
    v->SetSubWedgeParams(m_params);
}

void SubWedgeSelector::_RefreshAndPublish()
{
    _RefreshLines();
    _Publish();
}

void SubWedgeSelector::_SetupLine(Line which)
{
    DragableLineItem* line = m_lines[size_t(which)];
    if (!line)
        return;
    // Capturing p by reference binds to m_params itself, not to this local name, so the generators
    // stay valid after the return and read the current values at each Regenerate().
    const SubWedgeParams& p = m_params;
    switch (which) {
    case NearArc:
        line->SetLineGenerator([&p](PolyLineItem* item, GridFactory* f) {
            item->SetLines({f->MakeArc(p.GetEndDeg(), p.GetStartDeg(), p.range_start)});
        });
        break;
    case FarArc:
        line->SetLineGenerator([&p](PolyLineItem* item, GridFactory* f) {
            item->SetLines({f->MakeArc(p.GetEndDeg(), p.GetStartDeg(), p.range_end)});
        });
        break;
    case StartAngleLine:
        line->SetLineGenerator([&p](PolyLineItem* item, GridFactory* f) {
            item->SetLines({f->MakeAngleLine(p.GetStartDeg(), p.range_start, p.range_end)});
        });
        break;
    case EndAngleLine:
        line->SetLineGenerator([&p](PolyLineItem* item, GridFactory* f) {
            item->SetLines({f->MakeAngleLine(p.GetEndDeg(), p.range_start, p.range_end)});
        });
        break;
    }

    const size_t index = size_t(which);
    // Limits the dragged position, draws the preview and stores the limited position for the
    // release handler. m_params stays untouched until then.
    line->SetDragHandler([this, which, index](DragableLineItem* item, GridFactory* f,
                                              std::shared_ptr<CoordinateConverter> c, QString& tooltip, Vector2D&) {
        tooltip.clear();
        const SubWedgeParams& s = m_params;
        const double start = s.GetStartDeg();
        const double end = s.GetEndDeg();
        const double nearRange = s.range_start;
        const double farRange = s.range_end;
        Vector2D p = item->OffsetFrom(Vector2D());
        Grid preview;
        switch (which) {
        case NearArc: {
            // A position with negative y counts as range 0. The arc then stops at the far range:
            // with ranges 30 to 60, a drag to 80 gives 60.
            if (p.y < 0.0)
                p = Vector2D();
            if (p.Length() > farRange)
                p.SetLength(farRange);
            const double r = p.Length();
            preview.push_back(f->MakeArc(end, start, r));
            // The side pieces are drawn only when the section grows: a drag from 30 to 20 joins
            // the new arc to the old one by lines from 20 to 30.
            if (nearRange > r) {
                preview.push_back(f->MakeAngleLine(start, r, nearRange));
                preview.push_back(f->MakeAngleLine(end, r, nearRange));
            }
            break;
        }
        case FarArc: {
            // The wedge's end is applied first and the near range second, so the far arc does not
            // pass below the near one. With near range 30 and stop range 90, a drag to 100 gives
            // 90 and one to 10 gives 30.
            if (p.Length() > c->GetStopRange())
                p.SetLength(c->GetStopRange());
            if (nearRange > p.Length())
                p.SetLength(nearRange);
            const double r = p.Length();
            preview.push_back(f->MakeArc(end, start, r));
            if (r > farRange) {
                preview.push_back(f->MakeAngleLine(start, r, farRange));
                preview.push_back(f->MakeAngleLine(end, r, farRange));
            }
            break;
        }
        case EndAngleLine: {
            double a = p.GetAngle().Degrees();
            // Kept between the wedge's lower limit and the start angle: with -60 and 20, a drag to
            // -75 gives -60 and one to 35 gives 20.
            a = std::min(std::max(a, c->GetEndAngle()), start);
            p.SetAngle(Angle(a));
            preview.push_back(f->MakeAngleLine(a, nearRange, farRange));
            if (end > a) {
                preview.push_back(f->MakeArc(a, end, nearRange));
                preview.push_back(f->MakeArc(a, end, farRange));
            }
            break;
        }
        case StartAngleLine: {
            double a = p.GetAngle().Degrees();
            // The mirror case, kept between the end angle and the wedge's upper limit.
            a = std::max(std::min(a, c->GetStartAngle()), end);
            p.SetAngle(Angle(a));
            preview.push_back(f->MakeAngleLine(a, nearRange, farRange));
            if (a > start) {
                preview.push_back(f->MakeArc(start, a, nearRange));
                preview.push_back(f->MakeArc(start, a, farRange));
            }
            break;
        }
        }
        item->SetPreviewLines(std::move(preview));
        // The release handler commits this value, so the result is the one the preview showed.
        m_limited[index] = p;
        m_dragStepped[index] = true;
    });

    line->SetReleaseHandler([this, which, index](DragableLineItem*, std::shared_ptr<CoordinateConverter>) {
        // A press and release without a drag step changed nothing: nothing is sent.
        if (!m_dragStepped[index])
            return;
        // Cleared for the next press, which must not commit an old position again.
        m_dragStepped[index] = false;
        const Vector2D p = m_limited[index];
        switch (which) {
        case NearArc:
            m_params.range_start = float(p.Length());
            break;
        case FarArc:
            m_params.range_end = float(p.Length());
            break;
        case StartAngleLine:
            m_params.SetStartDeg(float(p.GetAngle().Degrees()));
            break;
        case EndAngleLine:
            m_params.SetEndDeg(float(p.GetAngle().Degrees()));
            break;
        }
        _RefreshAndPublish();
    });
}

void SubWedgeSelector::hoverEnterEvent(QGraphicsSceneHoverEvent*) { setCursor(Qt::SizeAllCursor); }

void SubWedgeSelector::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { unsetCursor(); }

void SubWedgeSelector::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the mouse grabber, so the moves and the release come
    // here even when the pointer leaves the handle.
    event->accept();
    if (!m_converter)
        return;
    const QPointF s = event->scenePos();
    m_lastPosition = m_converter->PixelToMetric(s.x(), s.y());
    m_handleDrag = true;
}

void SubWedgeSelector::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_handleDrag || !m_converter || !m_converter->HasRange())
        return;
    const CoordinateConverter& c = *m_converter;
    const double lo = c.GetEndAngle();
    const double hi = c.GetStartAngle();
    const double rmin = c.GetStartRange();
    const double rmax = c.GetStopRange();
    const QPointF s = event->scenePos();
    const Vector2D p = c.PixelToMetric(s.x(), s.y());
    const double angle = p.GetAngle().Degrees();
    // Such a step is skipped and m_lastPosition stays, so the next accepted step covers the whole
    // way since the last one.
    if (p.Length() > rmax || angle < lo || angle > hi)
        return;
    const double dr = p.Length() - m_lastPosition.Length();
    // In radians, the unit in which start_angle and end_angle are moved below; the limits use
    // degrees.
    const double da = (angle - m_lastPosition.GetAngle().Degrees()) * kPi / 180.0;

    // The section keeps a depth of at least 5 % of the stop range. With a stop range of 100,
    // ranges 30 to 60 and a step of 50, the far end stops at 100 and the near end goes to 80: it
    // is squeezed at the edge rather than stopped.
    const double w = rmax * 0.05;
    const double n = std::max(rmin, double(m_params.range_start) + dr);
    const double f = std::min(double(m_params.range_end) + dr, rmax);
    m_params.range_end = float(std::max(f, n + w));
    m_params.range_start = float(std::min(double(m_params.range_end) - w, n));

    m_params.start_angle = float(m_params.start_angle + da);
    m_params.end_angle = float(m_params.end_angle + da);
    // First the wedge's limits, then a width of at least 4 degrees. With a lower limit of -60, a
    // start of -57 and an end of -62, the end becomes -60 and the start -56.
    m_params.SetStartDeg(std::min(m_params.GetStartDeg(), float(hi)));
    m_params.SetEndDeg(std::max(float(lo), m_params.GetEndDeg()));
    m_params.SetStartDeg(std::max(m_params.GetEndDeg() + 4.0f, m_params.GetStartDeg()));
    m_params.SetEndDeg(std::min(m_params.GetEndDeg(), m_params.GetStartDeg() - 4.0f));

    // Only the lines follow during the drag; the handle square and the display are brought up to
    // date on release.
    _RefreshLines();
    m_lastPosition = p;
}

void SubWedgeSelector::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    // A plain click on the handle also publishes, as the press alone sets the flag. Without a
    // converter the press set nothing and nothing is sent.
    const bool dragged = m_handleDrag;
    m_handleDrag = false;
    if (dragged)
        _RefreshAndPublish();
}

}  // namespace zelk_gui_facade

#include "moc_SubWedgeSelector.cpp"
