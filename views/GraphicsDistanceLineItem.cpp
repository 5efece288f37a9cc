/*
 * Computes a range ruler in metres, maps it to the scene and draws it with ticks and labels that
 * keep clear of each other. Recompute builds the metric ruler and ticks and ends in
 * _UpdateSceneGeometry, which derives the scene lines and label positions that painting works
 * from. LabelArea and paint choose their labels through the same routine, _PlaceLabels. A ruler
 * that was given a peer also leaves out labels that would meet the peer's.
 */
#include "views/GraphicsDistanceLineItem.h"

#include "imaging/CoordinateConverter.h"
#include "model/TickSpacing.h"
#include "model/Units.h"
#include "views/LabelExclusion.h"
#include "views/PolyLineItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QPen RulerPen(const QColor& colour)
{
    return QPen(QBrush(colour), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
}

QPointF ToQt(const Vector2D& v) { return QPointF(v.x, v.y); }

}  // namespace

GraphicsDistanceLineItem::GraphicsDistanceLineItem(QGraphicsItem* parent)
    : QGraphicsItem(parent),
      m_converter(std::make_shared<CoordinateConverter>()),
      m_rulerPen(RulerPen(QColor(144, 238, 144, 255))),
      m_textPen(RulerPen(zelk_gui_facade::RangeLabelColour())),
      m_font("Bitstream Vera Sans Mono", 10)
{
    // Takes no mouse buttons, so clicks reach the items beneath the ruler.
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(5);
}

GraphicsDistanceLineItem::~GraphicsDistanceLineItem() = default;

// m_converter is set in the constructor and a null argument never replaces it, so the other
// methods use it unchecked. The old connection is dropped first, or a replaced converter that is
// still held elsewhere would go on triggering Recompute.
void GraphicsDistanceLineItem::SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter)
{
    if (m_converter)
        QObject::disconnect(m_updateConnection);
    if (!converter)
        return;
    m_converter = std::move(converter);
    m_updateConnection = connect(m_converter.get(), &CoordinateConverter::CoordinateConversionUpdated, this,
                                 &GraphicsDistanceLineItem::Recompute);
}

void GraphicsDistanceLineItem::SetBeam(int index, int count)
{
    m_beamIndex = index;
    m_beamCount = count;
    Recompute();
}

void GraphicsDistanceLineItem::SetMetricUnits(bool metric)
{
    m_metricUnits = metric;
    Recompute();
}

// The side is read when Recompute builds the ticks, so a new side shows after the next one.
void GraphicsDistanceLineItem::SetTickMarks(bool visible, int side)
{
    prepareGeometryChange();
    m_ticksVisible = visible;
    m_tickSide = side;
    TouchLayer();
}

// The spacing is chosen in the unit shown, so that the labels are round numbers there, and then
// turned back into metres. A step of 10 ft comes back as 3.048 m.
void GraphicsDistanceLineItem::CalculateTicks(double start, double stop, double& first, double& last,
                                              double& step) const
{
    if (!m_metricUnits) {
        start = MetersToFeet(start);
        stop = MetersToFeet(stop);
    }
    CalculateTickSpacing(start, stop, &first, &last, &step, true, 10);
    if (!m_metricUnits) {
        first = FeetToMeters(first);
        last = FeetToMeters(last);
        step = FeetToMeters(step);
    }
}

void GraphicsDistanceLineItem::Recompute()
{
    TouchLayer();
    const CoordinateConverter& c = *m_converter;
    // Without a range the previous ruler and ticks stay as they are.
    if (!c.HasRange())
        return;
    double angle = 0.0;
    switch (m_angleMode) {
    case 0:
        angle = c.GetStartAngle();
        break;
    case 1:
        angle = c.GetEndAngle();
        break;
    case 2: {
        // Beams count from the end angle towards the start angle. With end 60, start -60 and beam
        // 64 of 256, the fraction is 0.25 and the angle 60 - 120 * 0.25 = 30. A count of 0 gives
        // the end angle.
        const double fraction = m_beamCount != 0 ? double(m_beamIndex) / double(m_beamCount) : 0.0;
        angle = c.GetEndAngle() + (c.GetStartAngle() - c.GetEndAngle()) * fraction;
        break;
    }
    default:
        break;
    }
    const double r0 = c.IsSonarIncluded() ? 0.0 : c.GetStartRange();
    m_metricRuler.start.SetPolar(r0, Angle(angle));
    m_metricRuler.end.SetPolar(c.GetStopRange(), Angle(angle));

    m_ticks.clear();
    double first = 0.0, last = 0.0, step = 0.0;
    // The polar round trip leaves the length a hair short of the stop range; a stop range of
    // 50 m keeps its tick at 50.
    const double length = std::round(m_metricRuler.end.Length() * 1e9) / 1e9;
    CalculateTicks(c.GetStartRange(), length, first, last, step);
    // Only the direction matters here, since _UpdateSceneGeometry sets the drawn length. Sides 1
    // and 2 are the two perpendiculars to the ruler; other values give a fixed direction.
    Vector2D direction;
    if (m_tickSide == 1)
        direction.SetPolar(1.0, Angle(angle + 90.0));
    else if (m_tickSide == 2)
        direction.SetPolar(1.0, Angle(angle - 90.0));
    else
        direction.SetPolar(1.0, Angle(0.0));
    // A zero step would never end the loop below; the negated test catches NaN as well.
    if (!(step > 0.0))
        step = 1.0;
    // The first value gets no tick, and the small tolerance keeps the last one despite rounding in
    // the sum. From 0 to 50 in steps of 10, the ticks are 10, 20, 30, 40 and 50.
    for (double v = first + step; v <= last + 1e-5; v += step) {
        Vector2D foot;
        foot.SetPolar(v, Angle(angle));
        m_ticks[v] = LineSegment(foot, foot.Plus(direction));
    }
    _UpdateSceneGeometry();
}

// The default number format keeps six significant digits, which hides the rounding of the unit
// conversion: 3.048 m reads "10 ft".
QString GraphicsDistanceLineItem::TickText(double value) const
{
    const double shown = m_metricUnits ? value : MetersToFeet(value);
    return QString("%1 %2").arg(shown).arg(m_metricUnits ? "m" : "ft");
}

// Also sets m_scaledFont, which paint draws with. The text offsets were measured in the old font,
// so they are dropped whenever the size changes.
const QFontMetricsF& GraphicsDistanceLineItem::_ScaledMetrics(double scale) const
{
    // Before the first paint the scale is not known yet (0).
    const double size = std::max(0.01, m_font.pointSizeF() * scale);
    if (size != m_scaledPointSize || !m_scaledMetrics) {
        m_scaledFont = m_font;
        m_scaledFont.setPointSizeF(size);
        m_scaledMetrics.emplace(m_scaledFont);
        m_scaledPointSize = size;
        m_textOffsets.clear();
    }
    return *m_scaledMetrics;
}

QPointF GraphicsDistanceLineItem::_TextOffset(const QString& text) const
{
    // Kept per text while the scaled font stays.
    const QFontMetricsF& metrics = _ScaledMetrics(m_textScale);
    auto known = m_textOffsets.constFind(text);
    if (known != m_textOffsets.constEnd())
        return *known;
    if (m_textOffsets.size() >= 16)
        m_textOffsets.clear();
    // Subtracted from a centre point, this gives the start of the text's baseline. A text 30 wide
    // and 15 high has the offset (15, -5), so it starts 15 to the left and 5 below.
    const QPointF offset(metrics.horizontalAdvance(text) / 2.0, -metrics.height() / 3.0);
    m_textOffsets.insert(text, offset);
    return offset;
}

void GraphicsDistanceLineItem::_UpdateSceneGeometry()
{
    const CoordinateConverter& c = *m_converter;
    if (!c.HasRange())
        return;
    // Must come before m_sceneRuler changes, because boundingRect() is computed from it and the
    // scene has to learn of the change first.
    prepareGeometryChange();
    m_sceneRuler = LineSegment(c.MetricToPixel(m_metricRuler.start.x, m_metricRuler.start.y),
                               c.MetricToPixel(m_metricRuler.end.x, m_metricRuler.end.y));
    // One offset, measured on the stop range text, serves all tick labels.
    const QPointF offset = _TextOffset(QString("%1 m").arg(c.GetStopRange()));
    const double offsetLength = std::hypot(offset.x(), offset.y());
    m_sceneTicks.clear();
    m_labelPositions.clear();
    for (const auto& [value, tick] : m_ticks) {
        LineSegment s(c.MetricToPixel(tick.start.x, tick.start.y), c.MetricToPixel(tick.end.x, tick.end.y));
        s.SetLength(m_tickLength);
        m_sceneTicks.push_back(s);
        Vector2D unit = s.Direction();
        const double len = unit.Length();
        if (len > 0.0)
            unit.Scale(1.0 / len);
        // The label's centre lies past the tick's end by 10 units plus half the offset's length.
        // For the offset (15, -5) that is about 10 + 7.9 = 17.9.
        const Vector2D pos = s.end.Plus(unit.Scaled(10.0 + offsetLength / 2.0));
        m_labelPositions[value] = ToQt(pos) - offset;
    }
    const QPointF endOffset = _TextOffset("R");
    LineSegment longer = m_sceneRuler;
    longer.SetLength(m_sceneRuler.Length() + 10.0);
    m_endLabelPosition = ToQt(longer.end) - endOffset;
    update();
}

// The margin of 45 on each side makes room for the ticks and labels, which lie outside the ruler
// line.
QRectF GraphicsDistanceLineItem::boundingRect() const
{
    const Vector2D& a = m_sceneRuler.start;
    const Vector2D& b = m_sceneRuler.end;
    return QRectF(std::min(a.x, b.x) - 45.0, std::min(a.y, b.y) - 45.0, std::fabs(a.x - b.x) + 90.0,
                  std::fabs(a.y - b.y) + 90.0);
}

// Order is priority: tick labels are tried from the smallest value up and the end label last, and
// a label that meets an earlier one is dropped. Rectangles are compared in device pixels, rounded
// outwards, so the result depends on the transform passed in.
std::vector<GraphicsDistanceLineItem::Label> GraphicsDistanceLineItem::_PlaceLabels(
    const QTransform& toDevice, const QWidget* widget, const std::vector<std::pair<QString, QRect>>* peer)
{
    std::vector<Label> placed;
    if (m_metricRuler.end.Length() == 0.0)
        return placed;
    m_textScale = InverseViewScale(this);
    const QFontMetricsF& metrics = _ScaledMetrics(m_textScale);
    std::vector<std::pair<QString, QRect>> taken;
    const auto place = [&](const QString& text, const QPointF& position) {
        const QRect device = toDevice.mapRect(metrics.boundingRect(text).translated(position)).toAlignedRect();
        if (!_LabelFree(widget, device, taken, peer))
            return;
        taken.emplace_back(text, device);
        placed.push_back({text, position, device});
    };
    if (m_ticksVisible)
        for (const auto& [value, position] : m_labelPositions)
            place(TickText(value), position);
    if (!m_label.isEmpty())
        place(m_label, m_endLabelPosition);
    return placed;
}

QRegion GraphicsDistanceLineItem::LabelArea(const QTransform& deviceTransform, QPaintDevice*, const QWidget* viewport)
{
    // Cleared even when the item is hidden, so that a hidden ruler does not push labels off the
    // one that has it as peer. The peer's plan counts only as far as its own LabelArea has already
    // run.
    m_plannedLabels.clear();
    QRegion area;
    if (!isVisible())
        return area;
    for (const Label& label : _PlaceLabels(deviceTransform, viewport, m_labelPeer ? &m_labelPeer->m_plannedLabels : nullptr)) {
        m_plannedLabels.emplace_back(label.text, label.device);
        area += label.device.adjusted(-1, -1, 1, 1);
    }
    return area;
}

void GraphicsDistanceLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    if (m_metricRuler.end.Length() == 0.0)
        return;
    m_textScale = InverseViewScale(this);
    {
        // The lines keep clear of the overlay, the legends and the labels.
        QVector<QPolygonF> lines;
        lines.push_back(QPolygonF(QVector<QPointF>{ToQt(m_sceneRuler.start), ToQt(m_sceneRuler.end)}));
        if (m_ticksVisible)
            for (const LineSegment& t : m_sceneTicks)
                lines.push_back(QPolygonF(QVector<QPointF>{ToQt(t.start), ToQt(t.end)}));
        const zelk_gui_facade::KeptClearClip clip(painter, widget, boundingRect(),
                                                  int(std::ceil(m_rulerPen.widthF())) + 2, &lines);
        QPen pen = m_rulerPen;
        // Line width and font size are multiplied by the same factor, so they keep their
        // proportion at any view scale.
        pen.setWidthF(pen.widthF() * m_textScale);
        painter->setPen(pen);
        painter->drawLine(ToQt(m_sceneRuler.start), ToQt(m_sceneRuler.end));
        if (m_ticksVisible)
            for (const LineSegment& t : m_sceneTicks)
                painter->drawLine(ToQt(t.start), ToQt(t.end));
    }
    // The combined transform ends in the painted widget's own coordinates (see DeviceLabelRect).
    const std::vector<Label> labels =
        _PlaceLabels(painter->combinedTransform(), widget, m_labelPeer ? &m_labelPeer->GetDrawnLabels() : nullptr);
    m_drawnLabels.clear();
    // _PlaceLabels has just brought m_scaledFont to the current text scale, so the font must be
    // set after that call.
    painter->setFont(m_scaledFont);
    painter->setPen(m_textPen);
    for (const Label& label : labels) {
        painter->drawText(label.position, label.text);
        m_drawnLabels.emplace_back(label.text, label.device);
    }
}

// Without a widget the edge test is skipped.
bool GraphicsDistanceLineItem::_LabelFree(const QWidget* widget, const QRect& device,
                                          const std::vector<std::pair<QString, QRect>>& taken,
                                          const std::vector<std::pair<QString, QRect>>* peer) const
{
    if (!zelk_gui_facade::LabelAllowed(widget, device))
        return false;
    // A label the view's edge would cut is left out (a glyph's bearing of a pixel or two is no cut).
    if (widget && !widget->rect().adjusted(-2, -2, 2, 2).contains(device))
        return false;
    // A gap of two pixels keeps neighbouring labels apart.
    const QRect spaced = device.adjusted(-2, -2, 2, 2);
    for (const auto& drawn : taken)
        if (drawn.second.intersects(spaced))
            return false;
    if (peer)
        for (const auto& drawn : *peer)
            if (drawn.second.intersects(spaced))
                return false;
    return true;
}

#include "moc_GraphicsDistanceLineItem.cpp"
