/*
 * Turns pointer positions into a sector outline in the scene and, on a left click, into a sector
 * request to the facade. OnMouseMove computes the sector into m_chosen and marks it valid in
 * m_haveSector; OnMousePress sends what was computed last. SetActive frames this: switching on
 * stores the sector in force, switching off hands it back. Pointer moves have no effect until a
 * converter is set and the tool is active.
 */
#include "views/AcousticZoomTool.h"

#include "CustomControls/RangeValues.h"
#include "facade/WedgeVeduru.h"
#include "imaging/CoordinateConverter.h"
#include "model/Geometry.h"

#include <QBrush>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPolygonF>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& AcousticZoomToolLog() { return log4cpp::Category::getInstance("AcousticZoomTool"); }

}  // namespace

AcousticZoomTool::AcousticZoomTool(QGraphicsScene* scene, QObject* parent) : QObject(parent), m_scene(scene)
{
    m_sectorItem = new QGraphicsPathItem;
    m_sectorItem->setZValue(3);
    m_sectorItem->setOpacity(0.5);
    m_sectorItem->setBrush(QBrush(Qt::darkGray, Qt::SolidPattern));
    m_sectorItem->setVisible(false);
    if (scene)
        scene->addItem(m_sectorItem);
    // Read once here; this tool keeps the same list of range values for its whole life.
    m_rangeValues = ReadRangeValues();
}

AcousticZoomTool::~AcousticZoomTool()
{
    // A scene that went first took the item with it.
    if (m_scene)
        delete m_sectorItem;
}

void AcousticZoomTool::SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter)
{
    m_converter = std::move(converter);
}

void AcousticZoomTool::SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru) { m_veduru = veduru; }

void AcousticZoomTool::SetActive(bool on)
{
    // The item belongs to the scene, so it is touched only while the QPointer still holds one.
    if (m_scene)
        m_sectorItem->setVisible(on && m_haveSector);
    m_active = on;
    const auto v = m_veduru.lock();
    if (!v)
        return;
    // Each switch-on replaces m_saved. Switching off does not look at m_active, so the restore
    // also happens after a click has already cleared it.
    if (on) {
        const WedgeSettings s = v->GetWedgeSettings();
        m_saved = {s.viewingSector, s.direction, s.startRange, s.stopRange};
    } else if (m_saved.startRange > 0.0 || m_saved.stopRange > 0.0 || m_saved.direction > 0.0 ||
               m_saved.open > 0.0) {
        v->RestoreSectorParameters(m_saved.startRange, m_saved.stopRange, m_saved.direction, m_saved.open);
    }
}

void AcousticZoomTool::OnMouseMove(int x, int y)
{
    if (!m_active || !m_converter || !m_scene)
        return;
    const CoordinateConverter& c = *m_converter;
    const Vector2D p = c.PixelToMetric(x, y);
    const double ang = p.GetAngle().Degrees();
    const double d = p.Length();
    const double lo = c.GetEndAngle();
    const double hi = c.GetStartAngle();

    // Centres 45 degrees on the pointer with the lower edge rounded to a whole degree: a pointer
    // at 90 gives 68 to 113, which is later sent as direction 68 + 22.5 - 90 = 0.5.
    double a0 = std::floor(ang - 22.5 + 0.5);
    double a1 = a0 + 45.0;
    if (lo > a0) {
        // A wedge narrower than 45 degrees: the sector drawn covers it and ends at its edge.
        a0 = lo;
        a1 = std::min(lo + 45.0, hi);
    } else if (a1 > hi) {
        // Past the upper edge the sector slides back at full width: with hi = 135, a pointer at
        // 130 gives 108 to 153, moved to 90 to 135.
        a1 = hi;
        a0 = hi - 45.0;
    }

    // A span of no metres (a list entry that is no number reads 0) draws and applies nothing.
    const double s = SnapToRangeValue(m_rangeValues, 0.3 * c.GetRangeSpan());
    // The negated test also catches NaN. Clearing m_haveSector keeps a click from sending the
    // previous sector.
    if (!(s > 0.0)) {
        m_haveSector = false;
        m_sectorItem->setVisible(false);
        return;
    }
    // Centred on the pointer, then shifted without changing its depth. With a displayed range of 0
    // to 100 and s = 20, a pointer at 5 gives 0 to 20 and one at 95 gives 80 to 100.
    double r0 = d - s / 2.0;
    double r1 = d + s / 2.0;
    if (c.GetStartRange() > r0) {
        r0 = c.GetStartRange();
        r1 = r0 + s;
    } else if (r1 > c.GetStopRange()) {
        r0 = c.GetStopRange() - s;
        r1 = c.GetStopRange();
    }

    const auto at = [&c](double r, double degrees) {
        Vector2D v;
        v.SetPolar(r, Angle(degrees));
        const Vector2D px = c.MetricToPixel(v.x, v.y);
        return QPointF(px.x, px.y);
    };
    QPolygonF polygon;
    // The outline runs along the far arc from a1 down to a0 in 2-degree steps, then back along the
    // near arc, ending where it began. The exact corners are added separately because the steps
    // may miss them.
    polygon << at(r0, a1);
    for (double i = std::trunc(a1); i > a0; i -= 2.0)
        polygon << at(r1, i);
    polygon << at(r1, a0) << at(r0, a0);
    for (double i = std::trunc(a0); i < a1; i += 2.0)
        polygon << at(r0, i);
    polygon << at(r0, a1);
    QPainterPath path;
    path.addPolygon(polygon);
    m_sectorItem->setPath(path);
    m_sectorItem->setVisible(true);

    // The opening sent stays 45 degrees also where the wedge is narrower: the head clamps it.
    m_chosen = {45.0, a0 + 22.5 - 90.0, r0, r1};
    m_haveSector = true;
}

void AcousticZoomTool::OnMousePress(QMouseEvent* event)
{
    if (!m_active || !event || event->button() != Qt::LeftButton || !m_haveSector)
        return;
    // With the facade gone the click changes nothing and the tool stays active.
    const auto v = m_veduru.lock();
    if (!v)
        return;
    std::ostringstream text;
    text << "Acoustic Zoom: start: " << m_chosen.startRange << ", stop: " << m_chosen.stopRange
         << ", direction: " << m_chosen.direction << ", open: " << m_chosen.open;
    AcousticZoomToolLog().info(text.str());
    if (m_scene)
        m_sectorItem->setVisible(false);
    // Cleared before the request goes out, so IsActive already reads false during the call;
    // m_saved is kept for the later switch-off.
    m_active = false;
    v->SetSectorParameters(m_chosen.startRange, m_chosen.stopRange, m_chosen.direction, m_chosen.open);
}

}  // namespace zelk_gui_facade

#include "moc_AcousticZoomTool.cpp"
