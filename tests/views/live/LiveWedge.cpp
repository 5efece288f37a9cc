/*
 * Turns the wedge's line items and coordinate converter into plain values a test can poll. The
 * line accessors return an empty or zero result while their item is missing, so they can be called
 * before any record has arrived. The pixel helpers share one path: metric to scene pixel through
 * the converter, then scene to viewport through the view's current transform.
 */
#include "LiveWedge.h"

#include "imaging/CoordinateConverter.h"
#include "views/DragableLineItem.h"
#include "views/GraphicsDistanceLineItem.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"

QPolygonF LiveWedge::StartGateLine() const
{
    if (!m_startGateLine || m_startGateLine->GetSceneLines().isEmpty())
        return {};
    return m_startGateLine->GetSceneLines().first();
}

bool LiveWedge::StartGateDragging() const { return m_startGateLine && m_startGateLine->IsDragging(); }

double LiveWedge::StartGateDragDepth() const { return m_startGateLine ? m_startGateLine->DragOffset().y : 0.0; }

size_t LiveWedge::BottomPoints() const
{
    if (!m_bottomLine || !m_bottomLine->isVisible() || m_bottomLine->GetLines().empty())
        return 0;
    return m_bottomLine->GetLines().front().size();
}

QPoint LiveWedge::WidgetPixel(double x, double y, bool relative) const
{
    const auto c = GetConverter();
    const Vector2D p = relative ? c->MetricToPixelRelative(x, y) : c->MetricToPixel(x, y);
    const QPoint v = GetView()->mapFromScene(QPointF(p.x, p.y));
    // The extra step from viewport to wedge widget, which ViewportPixel leaves out because its
    // result goes to the viewport itself.
    return GetView()->viewport()->mapTo(this, v);
}

QPoint LiveWedge::ViewportPixel(double range, double degrees) const
{
    Vector2D m;
    m.SetPolar(range, Angle(degrees));
    const Vector2D p = GetConverter()->MetricToPixel(m.x, m.y);
    return GetView()->mapFromScene(QPointF(p.x, p.y));
}

// -2 stands for a missing indicator and cannot be mistaken for a beam index counted from 0.
int LiveWedge::ChannelBeam() const { return m_channelIndicator ? m_channelIndicator->GetBeamIndex() : -2; }
int LiveWedge::ChannelBeamCount() const { return m_channelIndicator ? m_channelIndicator->GetBeamCount() : -2; }
bool LiveWedge::ChannelShown() const { return m_channelIndicator && m_channelIndicator->isVisible(); }
