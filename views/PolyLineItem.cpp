#include "views/PolyLineItem.h"

#include "imaging/CoordinateConverter.h"
#include "model/Units.h"
#include "views/LabelExclusion.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QPen LinePen(const QColor& colour, double width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
}

// Coordinates within 1e-8 of a whole number become that number.
double Snapped(double v)
{
    const double r = double(qRound64(v));
    return std::fabs(v - r) <= 1e-8 ? r : v;
}

// ---- bottom points set straight into a raster image

// floor() of a value well inside the int range.
inline int FloorOf(double v)
{
    const int t = int(v);
    return t > v ? t - 1 : t;
}

// Pixels whose centres lie in (lo, hi]: those the raster engine fills for one side of a point's
// square, away from an exact tie. Exact for values well inside the int range.
inline bool CentredSpan(double lo, double hi, int& first, int& last)
{
    first = FloorOf(lo - 0.5) + 1;
    last = FloorOf(hi - 0.5);
    if (last + 0.5 > hi)
        --last;
    return first <= last;
}

// An edge this close to a pixel centre is left to the engine's own rounding.
inline bool NearPixelCentre(double v)
{
    const double d = v - 0.5;
    return std::fabs(d - FloorOf(d + 0.5)) < 1e-9;
}

// The raster image a painter fills as it is, for squares of opaque points: a plain uniform scale
// (and shift), full opacity, source-over and no clip of its own; none otherwise.
QImage* DirectTarget(const QPainter* painter)
{
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter->hasClipping() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->testRenderHint(QPainter::Antialiasing))
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // A shared image would be copied by the write, away from the pixels the engine paints.
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) ||
        !image->isDetached())
        return nullptr;
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxScale || !(t.m11() > 0.0) || t.m11() != t.m22())
        return nullptr;
    return image;
}

// A pen whose points the engine fills as squares of whole pixels of one opaque colour, with its
// pixel value; 0 otherwise (a thin pen, a round cap, a pattern, a translucent colour).
quint32 SquarePixel(const QPen& pen, double scale)
{
    const double width = pen.widthF() * scale;
    if (pen.style() != Qt::SolidLine || pen.isCosmetic() || pen.capStyle() == Qt::RoundCap ||
        pen.brush().style() != Qt::SolidPattern || !pen.brush().transform().isIdentity() || !(width > 1.0 + 1e-6) ||
        width > 64.0)
        return 0;
    const QColor colour = pen.color();
    if (colour.alpha() != 255)
        return 0;
    return 0xff000000u | (colour.rgba() & 0xffffffu);
}

// Draws each point as the raster engine draws it with its pen, straight into the image, in order;
// false (nothing drawn) where the painter or a pen does not allow it.
template <typename PenOf>
bool DrawSquaresDirectly(QPainter* painter, const QPolygonF& points, const QPen pens[5], PenOf penOf)
{
    QImage* target = DirectTarget(painter);
    if (!target)
        return false;
    const QTransform t = painter->deviceTransform();
    const double scale = t.m11();
    quint32 pixels[5];
    for (int q = 0; q < 5; ++q)
        pixels[q] = SquarePixel(pens[q], scale);
    for (int i = 0; i < points.size(); ++i)
        if (pixels[penOf(i)] == 0)
            return false;
    const QRegion systemClip = painter->paintEngine()->systemClip();
    const QRegion clipRegion = systemClip.isEmpty() ? QRegion(target->rect()) : systemClip & target->rect();
    const std::vector<QRect> clip(clipRegion.begin(), clipRegion.end());
    uchar* bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    for (int i = 0; i < points.size(); ++i) {
        const int q = penOf(i);
        // The engine strokes a point as a line 1/63 long with square caps.
        const double cx = t.m11() * points[i].x() + t.dx(), cy = t.m22() * points[i].y() + t.dy();
        // Far outside every image a square draws nothing; a coordinate that is no finite number
        // goes to the engine.
        const bool finite = std::isfinite(cx) && std::isfinite(cy);
        if (finite && (std::fabs(cx) > 1e7 || std::fabs(cy) > 1e7))
            continue;
        const double half = pens[q].widthF() * scale / 2;
        const double x0 = cx - half, x1 = cx + scale / 63. + half, y0 = cy - half, y1 = cy + half;
        if (!finite || NearPixelCentre(x0) || NearPixelCentre(x1) || NearPixelCentre(y0) || NearPixelCentre(y1)) {
            painter->setPen(pens[q]);
            painter->drawPoints(&points[i], 1);
            continue;
        }
        int left, right, top, bottom;
        if (!CentredSpan(x0, x1, left, right) || !CentredSpan(y0, y1, top, bottom))
            continue;
        for (const QRect& r : clip) {
            const int l = std::max(left, r.left()), rr = std::min(right, r.right());
            const int tp = std::max(top, r.top()), b = std::min(bottom, r.bottom());
            for (int y = tp; y <= b && l <= rr; ++y)
                std::fill_n(reinterpret_cast<quint32*>(bits + y * stride) + l, rr - l + 1, pixels[q]);
        }
    }
    return true;
}

}  // namespace

double InverseViewScale(const QGraphicsItem* item)
{
    const QGraphicsScene* scene = item ? item->scene() : nullptr;
    if (!scene || scene->views().isEmpty())
        return 1.0;
    bool invertible = false;
    const QTransform inverse = scene->views().first()->transform().inverted(&invertible);
    if (!invertible || !std::isfinite(inverse.m22()))
        return 1.0;
    return inverse.m22();
}

PolyLineItem::PolyLineItem(QGraphicsItem* parent)
    : QGraphicsItem(parent),
      m_converter(std::make_shared<CoordinateConverter>()),
      m_gridFactory(std::make_unique<GridFactory>()),
      m_pen(LinePen(QColor(200, 200, 200, 255), 1.0))
{
}

PolyLineItem::~PolyLineItem() = default;

void PolyLineItem::SetLineGenerator(LineGenerator generator)
{
    m_generator = std::move(generator);
    Regenerate();
}

void PolyLineItem::SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter)
{
    if (m_converter)
        QObject::disconnect(m_updateConnection);
    if (!converter)
        return;
    m_converter = std::move(converter);
    m_updateConnection = connect(m_converter.get(), &CoordinateConverter::CoordinateConversionUpdated, this,
                                 &PolyLineItem::Regenerate);
    m_gridFactory->SetConverter(m_converter);
}

void PolyLineItem::SetLines(Grid lines)
{
    m_metricLines = std::move(lines);
    UpdateGeometry();
}

void PolyLineItem::SetMetricUnits(bool metric)
{
    m_metricUnits = metric;
    m_gridFactory->SetMetric(metric);
    Regenerate();
}

void PolyLineItem::Regenerate()
{
    if (m_generator)
        m_generator(this, m_gridFactory.get());
    UpdateGeometry();
}

QRectF PolyLineItem::ConvertLines(const Grid& metric, ScenePolylines& scene)
{
    // Written over the polylines already there: a new geometry of the same lines allocates nothing.
    scene.resize(int(metric.size()));
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    bool any = false;
    for (size_t i = 0; i < metric.size(); ++i) {
        const Polyline& line = metric[i];
        QPolygonF& polygon = scene[int(i)];
        polygon.resize(int(line.size()));
        QPointF* out = polygon.data();
        for (const Vector2D& p : line) {
            const QPointF q = MetricToScene(p);
            const double x = Snapped(q.x()), y = Snapped(q.y());
            *out++ = QPointF(x, y);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            any = true;
        }
    }
    if (!any)
        return QRectF(0, 0, 0, 0);
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

void PolyLineItem::SetBounds(const QRectF& bounds)
{
    prepareGeometryChange();
    m_bounds = bounds;
    TouchLayer();
}

void PolyLineItem::UpdateGeometry()
{
    QRectF rect = ConvertLines(m_metricLines, m_sceneLines);
    AdjustBoundingRect(rect);
    SetBounds(rect);
}

QPointF PolyLineItem::MetricToScene(const Vector2D& point)
{
    const Vector2D p = m_converter->MetricToPixel(point.x, point.y);
    return QPointF(p.x, p.y);
}

void PolyLineItem::AdjustBoundingRect(QRectF&) {}

void PolyLineItem::DrawPolyline(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*,
                                const QPolygonF& polyline)
{
    painter->drawPolyline(polyline);
}

QRectF PolyLineItem::boundingRect() const { return m_bounds; }

int PolyLineItem::LineReach() const { return int(std::ceil(m_pen.widthF())) + 2; }

void PolyLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    std::optional<zelk_gui_facade::KeptClearClip> clip;
    if (m_keepsClear)
        clip.emplace(painter, widget, boundingRect(), LineReach(), &m_sceneLines);
    QPen pen = m_pen;
    pen.setWidthF(pen.widthF() * InverseViewScale(this));
    painter->setPen(pen);
    for (const QPolygonF& polyline : m_sceneLines)
        DrawPolyline(painter, option, widget, polyline);
}

// ---- LaidOutLabel

LaidOutLabel::LaidOutLabel(const QString& text, const QFont& font, QPaintDevice* device)
{
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    m_runs = layout.glyphRuns();
    m_ascent = line.ascent();
}

void LaidOutLabel::Draw(QPainter* painter, const QPointF& baseline) const
{
    for (const QGlyphRun& run : m_runs)
        painter->drawGlyphRun(QPointF(baseline.x(), baseline.y() - m_ascent), run);
}

// ---- BathyGridItem

namespace {
// Device pixels between a depth label's end and its line.
constexpr double kLabelGap = 6.0;
}

BathyGridItem::BathyGridItem(bool showLabels, bool labelAtSecondPoint)
    : m_showLabels(showLabels), m_labelAtSecondPoint(labelAtSecondPoint), m_font("Bitstream Vera Sans Mono", 10)
{
    SetLineGenerator([](PolyLineItem* item, GridFactory* factory) { item->SetLines(factory->MakeDepthGrid()); });
}

void BathyGridItem::SetFontPointSize(double size)
{
    if (!(size > 0.0))
        return;
    const double points = zelk_gui_facade::LegibleTextPoints(size);
    if (points == m_font.pointSizeF())
        return;
    m_font.setPointSizeF(points);
    m_labelMetrics.reset();
    UpdateGeometry();
}

QPointF BathyGridItem::MetricToScene(const Vector2D& point)
{
    const Vector2D p = m_converter->MetricToPixelRelative(point.x, point.y);
    return QPointF(p.x, p.y);
}

QString BathyGridItem::LabelText(double depth) const
{
    const double value = m_metricUnits ? depth : MetersToFeet(depth);
    return QString("%1 %2").arg(value, 0, 'f', 1).arg(m_metricUnits ? "m" : "ft");
}

int BathyGridItem::LabelRoom(double textScale) const
{
    if (!m_showLabels || !m_converter || !m_converter->HasRange())
        return 0;
    // A pixel more for the rounding of the label's place.
    return int(std::ceil(_WidestLabel(std::max(0.15, textScale)) + kLabelGap)) + 1;
}

int BathyGridItem::LabelSides() const
{
    const int anchorIndex = m_labelAtSecondPoint ? 1 : 0;
    int sides = 0;
    for (const QPolygonF& line : m_sceneLines) {
        if (line.size() <= anchorIndex || line.size() < 2)
            continue;
        const QPointF anchor = line[anchorIndex], other = line[anchorIndex == 0 ? line.size() - 1 : 0];
        // As the labels are placed: beyond the anchor, away from the rest of the line.
        sides |= other.x() < anchor.x() ? 2 : 1;
    }
    return sides;
}

double BathyGridItem::_WidestLabel(double scale) const
{
    if (!m_converter || !m_converter->HasRange())
        return 0.0;
    // The deepest label is the widest.
    const QString text = LabelText(m_converter->GetStopRange());
    if (text != m_widest.text || m_font != m_widest.font) {
        m_widest.text = text;
        m_widest.font = m_font;
        m_widest.byScale.clear();
    }
    // Drawn at a text scale, a font's hinted width may differ from its own size's: measured per
    // step of 5 % in the scale.
    const int step = int(std::lround(std::log(std::max(scale, 1e-3)) * 20.0));
    const auto known = m_widest.byScale.constFind(step);
    if (known != m_widest.byScale.constEnd())
        return *known;
    const double at = std::exp(step / 20.0);
    QFont scaled = m_font;
    scaled.setPointSizeF(m_font.pointSizeF() * at);
    const QRectF box = QFontMetricsF(m_font).boundingRect(text);
    const QRectF drawn = QFontMetricsF(scaled).boundingRect(text);
    // A twentieth more: the scale within its step.
    const double widest = 1.05 * std::max({box.right(), box.width(), drawn.right() / at, drawn.width() / at});
    if (m_widest.byScale.size() > 64)
        m_widest.byScale.clear();
    m_widest.byScale.insert(step, widest);
    return widest;
}

void BathyGridItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    m_drawnLabels.clear();
    m_paintedLines.clear();
    m_paintedLabels.clear();
    m_paintedPolylinesOnly = true;
    m_paintedTransform = painter->worldTransform();
    const QTransform& t = painter->worldTransform();
    {
        // The lines keep clear of the overlay, the legends and the labels; the labels, drawn
        // over all the lines, were left out where they would meet the first two.
        const zelk_gui_facade::KeptClearClip clip(painter, widget, boundingRect(), LineReach(), &m_sceneLines);
        QPen pen = m_pen;
        pen.setWidthF(pen.widthF() * InverseViewScale(this));
        painter->setPen(pen);
        for (const QPolygonF& polyline : m_sceneLines) {
            PolyLineItem::DrawPolyline(painter, option, widget, polyline);
            if (polyline.size() == 2)
                m_paintedLines.push_back(t.map(QLineF(polyline[0], polyline[1])));
            else
                m_paintedPolylinesOnly = false;
        }
    }
    const std::vector<std::optional<PlacedLabel>> labels =
        _PlaceLabels(painter->combinedTransform(), painter->device(), widget);
    int line = -1;
    for (size_t i = 0; i < size_t(m_sceneLines.size()); ++i) {
        line += m_sceneLines[int(i)].size() == 2;
        if (labels[i]) {
            _DrawLabel(painter, *labels[i]);
            m_paintedLabels.push_back({line, labels[i]->device});
        }
    }
    m_painted = true;
    ++m_paints;
}

void BathyGridItem::PaintLayerPass(QPainter* painter, int pass, const QStyleOptionGraphicsItem* option,
                                   QWidget* widget)
{
    if (pass == 0) {
        const zelk_gui_facade::KeptClearClip clip(painter, widget, boundingRect(), LineReach(), &m_sceneLines);
        QPen pen = m_pen;
        pen.setWidthF(pen.widthF() * InverseViewScale(this));
        painter->setPen(pen);
        for (const QPolygonF& polyline : m_sceneLines)
            PolyLineItem::DrawPolyline(painter, option, widget, polyline);
        return;
    }
    m_drawnLabels.clear();
    for (const auto& placed : _PlaceLabels(painter->combinedTransform(), painter->device(), widget))
        if (placed)
            _DrawLabel(painter, *placed);
}

namespace {

double PointSegmentDistance(const QPointF& p, const QLineF& s)
{
    const QPointF d = s.p2() - s.p1();
    const double l2 = QPointF::dotProduct(d, d);
    const double t = l2 > 0.0 ? std::clamp(QPointF::dotProduct(p - s.p1(), d) / l2, 0.0, 1.0) : 0.0;
    const QPointF c = s.p1() + t * d;
    return std::hypot(p.x() - c.x(), p.y() - c.y());
}

double SegmentDistance(const QLineF& a, const QLineF& b)
{
    if (a.intersects(b, nullptr) == QLineF::BoundedIntersection)
        return 0.0;
    return std::min({PointSegmentDistance(a.p1(), b), PointSegmentDistance(a.p2(), b), PointSegmentDistance(b.p1(), a),
                     PointSegmentDistance(b.p2(), a)});
}

}  // namespace

int BathyGridItem::LayerPasses(const QTransform& deviceTransform) const
{
    if (!m_painted || !m_paintedPolylinesOnly || deviceTransform != m_paintedTransform)
        return 0;
    // The answer stays until the next paint or change of the item.
    if (m_passes.paints != m_paints || m_passes.revision != LayerRevision()) {
        m_passes.paints = m_paints;
        m_passes.revision = LayerRevision();
        m_passes.count = _CountLayerPasses();
    }
    return m_passes.count;
}

int BathyGridItem::_CountLayerPasses() const
{
    // Pixels a line of the pen's width may set lie within this distance of it; those of a label
    // within this margin around its text box.
    const double lineReach = m_pen.widthF() * 0.75 + 1.5;
    const double labelMargin = 3.0;
    for (size_t i = 0; i < m_paintedLines.size(); ++i)
        for (size_t j = i + 1; j < m_paintedLines.size(); ++j)
            if (SegmentDistance(m_paintedLines[i], m_paintedLines[j]) < 2.0 * lineReach + 1.0)
                return 0;
    for (size_t k = 0; k < m_paintedLabels.size(); ++k) {
        const QRectF box = QRectF(m_paintedLabels[k].device).adjusted(-labelMargin, -labelMargin, labelMargin, labelMargin);
        for (size_t m = k + 1; m < m_paintedLabels.size(); ++m)
            if (box.intersects(
                    QRectF(m_paintedLabels[m].device).adjusted(-labelMargin, -labelMargin, labelMargin, labelMargin)))
                return 0;
        // Drawn in passes, a label goes over the lines painted after it.
        const QRectF reach = box.adjusted(-lineReach, -lineReach, lineReach, lineReach);
        for (size_t j = size_t(m_paintedLabels[k].line) + 1; j < m_paintedLines.size(); ++j)
            if (zelk_gui_facade::SegmentMeets(m_paintedLines[j].p1(), m_paintedLines[j].p2(), reach))
                return 0;
    }
    return 2;
}

void BathyGridItem::AdjustBoundingRect(QRectF& rect)
{
    const double widest = _WidestLabel(m_textScale) * m_textScale;
    // Room for the widest label beside the lines, on either side.
    const double room = std::max(90.0 * m_textScale, widest + 2.0 * kLabelGap * m_textScale);
    rect.setLeft(rect.left() - room);
    rect.setRight(rect.right() + room);
    rect.setBottom(rect.bottom() + 45.0);
}

std::optional<BathyGridItem::PlacedLabel> BathyGridItem::_PlaceLabel(const QTransform& toDevice, QPaintDevice* device,
                                                                     const QWidget* widget, const QPolygonF& polyline)
{
    const int anchorIndex = m_labelAtSecondPoint ? 1 : 0;
    if (!m_showLabels || polyline.size() <= anchorIndex || !m_labelMetrics)
        return std::nullopt;
    const QPointF anchor = polyline[anchorIndex];
    const QString text = LabelText(m_converter->PixelToMetricRelative(anchor.x(), anchor.y()).y);
    auto known = m_labelLayouts.constFind(text);
    if (known == m_labelLayouts.constEnd())
        known = m_labelLayouts.insert(text,
                                      {m_labelMetrics->boundingRect(text), LaidOutLabel(text, m_labelFont, device)});
    // Beyond the line's end, a gap from it, whatever its width: left of a line that runs on to
    // the right, right of one that runs on to the left.
    const QPointF other = polyline[anchorIndex == 0 ? polyline.size() - 1 : 0];
    const bool before = !(other.x() < anchor.x());
    const double gap = kLabelGap * m_textScale;
    const int x = int(before ? std::floor(anchor.x() - gap - known->bounds.right())
                             : std::ceil(anchor.x() + gap - known->bounds.left()));
    const int y = int(anchor.y());
    const QRect box = toDevice.mapRect(known->bounds.translated(x, y)).toAlignedRect();
    if (!zelk_gui_facade::LabelAllowed(widget, box))
        return std::nullopt;
    return PlacedLabel{text, QPoint(x, y), box, &known->glyphs};
}

QRegion BathyGridItem::LabelArea(const QTransform& deviceTransform, QPaintDevice* device, const QWidget* viewport)
{
    QRegion area;
    if (!m_showLabels || !isVisible())
        return area;
    for (const auto& placed : _PlaceLabels(deviceTransform, device, viewport))
        if (placed)
            area += placed->device.adjusted(-1, -1, 1, 1);
    return area;
}

std::vector<std::optional<BathyGridItem::PlacedLabel>> BathyGridItem::_PlaceLabels(const QTransform& toDevice,
                                                                                    QPaintDevice* device,
                                                                                    const QWidget* widget)
{
    std::vector<std::optional<PlacedLabel>> placed(size_t(m_sceneLines.size()));
    if (!m_showLabels)
        return placed;
    m_textScale = std::max(0.15, InverseViewScale(this));
    // The scaled font, its metrics and the labels' layouts stay while the font, the scale and the
    // device's resolution (at which the painter resolves its font) do; they are renewed before
    // the labels are placed, so the glyphs the placed labels point at stay while they are drawn.
    const double size = m_font.pointSizeF() * m_textScale;
    const int dpi = device ? device->logicalDpiY() : 0;
    if (!m_labelMetrics || size != m_labelFont.pointSizeF() || dpi != m_labelDpi ||
        m_labelLayouts.size() + m_sceneLines.size() > 256) {
        m_labelFont = m_font;
        m_labelFont.setPointSizeF(size);
        m_labelMetrics.emplace(m_labelFont);
        m_labelDpi = dpi;
        m_labelLayouts.clear();
    }
    for (int i = 0; i < m_sceneLines.size(); ++i)
        placed[size_t(i)] = _PlaceLabel(toDevice, device, widget, m_sceneLines[i]);
    // Labels that would meet each other are thinned: every second line keeps its label, then
    // every fourth, and so on, until no two of those left meet (a gap of two pixels between).
    const auto meet = [&](size_t step) {
        for (size_t a = 0; a < placed.size(); a += step) {
            if (!placed[a])
                continue;
            const QRect spaced = placed[a]->device.adjusted(-2, -2, 2, 2);
            for (size_t b = a + step; b < placed.size(); b += step)
                if (placed[b] && spaced.intersects(placed[b]->device))
                    return true;
        }
        return false;
    };
    size_t step = 1;
    while (step < placed.size() && meet(step))
        step *= 2;
    if (step > 1)
        for (size_t i = 0; i < placed.size(); ++i)
            if (i % step != 0)
                placed[i].reset();
    return placed;
}

void BathyGridItem::_DrawLabel(QPainter* painter, const PlacedLabel& placed)
{
    m_drawnLabels.insert(placed.text, placed.device);
    // At full strength: with the grid's half opacity the labels would read 3.5:1.
    painter->save();
    painter->setFont(m_labelFont);
    painter->setOpacity(1.0);
    // On a dark backing of its own: over bright echoes the grey would not read. Opaque and on
    // whole device pixels, so that a label cached in a layer of its own paints what drawing it
    // directly paints.
    painter->save();
    painter->resetTransform();
    painter->setViewTransformEnabled(false);
    painter->fillRect(placed.device.adjusted(-1, -1, 1, 1), Qt::black);
    painter->restore();
    painter->setPen(zelk_gui_facade::RangeLabelColour());
    placed.glyphs->Draw(painter, QPointF(placed.baseline));
    painter->restore();
}

// ---- BottomLineItem

namespace zelk_gui_facade {

QList<QPen> CreateBottomQualityPens(uint32_t colour3, uint32_t colour2, uint32_t colour1, uint32_t colour0,
                                    uint32_t colour4, int width)
{
    QList<QPen> pens;
    for (uint32_t argb : {colour0, colour1, colour2, colour3, colour4})
        pens.append(LinePen(QColor::fromRgba(argb), width));
    return pens;
}

BottomLineItem::BottomLineItem()
    : m_qualityPens(CreateBottomQualityPens(0xff00ff00u, 0xffff8c00u, 0xffffff00u, 0xff800000u, 0xff55ffffu, 2))
{
    // The detections are data, not a grid: they show under the overlay as well.
    m_keepsClear = false;
}

void BottomLineItem::SetBottom(std::vector<Vector2D> points, const std::vector<int32_t>& qualities)
{
    m_metricLines.clear();
    m_metricLines.push_back(std::move(points));
    if (&qualities != &m_qualities)
        m_qualities = qualities;
    Regenerate();
}

void BottomLineItem::SetQualityPens(int width, uint32_t good, uint32_t lowSnr, uint32_t flyer, uint32_t bad,
                                    uint32_t multi)
{
    m_qualityPenWidth = width;
    m_qualityPens = CreateBottomQualityPens(good, lowSnr, flyer, bad, multi, width);
}

const QPen& BottomLineItem::PenForQuality(int quality) const
{
    return m_qualityPens[std::clamp(quality, 0, 4)];
}

void BottomLineItem::DrawPolyline(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*,
                                  const QPolygonF& polyline)
{
    const double factor = InverseViewScale(this);
    QPen pens[5];
    for (int q = 0; q < 5; ++q) {
        pens[q] = m_qualityPens[q];
        pens[q].setWidthF(pens[q].widthF() * factor);
    }
    const auto penIndex = [this](int i) {
        return std::clamp(size_t(i) < m_qualities.size() ? m_qualities[size_t(i)] : 0, 0, 4);
    };
    if (DrawSquaresDirectly(painter, polyline, pens, penIndex))
        return;
    // Runs of one pen go in one call: without antialiasing their squares cover the same pixels as
    // one call per point (the paint engine itself strokes a translucent pen's points one by one).
    for (int i = 0; i < polyline.size();) {
        const int q = penIndex(i);
        int end = i + 1;
        if (!painter->testRenderHint(QPainter::Antialiasing))
            while (end < polyline.size() && penIndex(end) == q)
                ++end;
        painter->setPen(pens[q]);
        painter->drawPoints(&polyline[i], end - i);
        i = end;
    }
}

}  // namespace zelk_gui_facade

#include "moc_PolyLineItem.cpp"
