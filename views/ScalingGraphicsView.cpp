#include "views/ScalingGraphicsView.h"

#include "views/DeviceFill.h"
#include "views/LabelExclusion.h"
#include "views/LayerItem.h"

#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& ScalingGraphicsViewLog() { return log4cpp::Category::getInstance("ScalingGraphicsView"); }
}  // namespace

ScalingGraphicsView::ScalingGraphicsView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScalingGraphicsView::setPreTransformRect(const QRectF& rect)
{
    if (!rect.isValid() || rect == m_preTransformRect)
        return;
    m_preTransformRect = rect;
    scaleSceneToCurrentDimensions();
}

namespace {
// Pixels by which the room asked for may differ from the room a scale was fit with (the rooms
// asked for leave as much to spare).
constexpr int kRoomSlack = 2;
}  // namespace

void ScalingGraphicsView::setSideRoom(std::function<int(double)> room, bool left, bool right)
{
    const bool sides = left != m_roomLeft || right != m_roomRight;
    m_roomLeft = left;
    m_roomRight = right;
    m_sideRoom = std::move(room);
    if (sides)
        m_roomUsed = -1;
    // A new scale only where the room at the scale there is differs from the one it was fit with.
    const int asked = m_sideRoom ? m_sideRoom(transform().m11()) : 0;
    if (!m_preTransformRect.isEmpty() && std::abs(asked - m_roomUsed) > kRoomSlack)
        scaleSceneToCurrentDimensions();
}

void ScalingGraphicsView::scaleSceneToCurrentDimensions() { scaleSceneToDimensions(width(), height()); }

void ScalingGraphicsView::scaleSceneToDimensions(int width, int height)
{
    if (m_preTransformRect.isEmpty()) {
        ScalingGraphicsViewLog().debug("Pre-Transform Rect not set for object \"%s\"", objectName().toUtf8().constData());
        return;
    }
    try {
        const int top = m_margins[0], bottom = m_margins[2];
        // The scale with the sides' room for a scale: the room asked for at the scale without it,
        // then at the scale that room gives.
        int left = 0, right = 0;
        double s = 0.0;
        for (int step = 0, room = 0; step < 3; ++step) {
            // A side without margin (where a neighbour meets the view) gets no room either.
            right = m_margins[1] > 0 ? std::max(m_margins[1], m_roomRight ? room : 0) : 0;
            left = m_margins[3] > 0 ? std::max(m_margins[3], m_roomLeft ? room : 0) : 0;
            const double aw = double(width) - left - right;
            const double ah = double(height) - top - bottom;
            // A view smaller than its margins would get a singular transform that the items invert
            // when they paint: keep the transform it has.
            if (!(aw > 0.0) || !(ah > 0.0))
                return;
            s = std::min(aw / m_preTransformRect.width(), ah / m_preTransformRect.height());
            if (!std::isfinite(s) || !(s > 0.0))
                return;
            const int asked = m_sideRoom ? m_sideRoom(s) : 0;
            m_roomUsed = room;
            if (asked <= room + (room > 0 ? kRoomSlack : 0))
                break;
            room = asked;
        }
        resetTransform();
        const QRectF r = m_preTransformRect;
        const QRectF shown(QPointF(r.left() - left / s, r.top() - top / s),
                           QPointF(r.right() + right / s, r.bottom() + bottom / s));
        if (QGraphicsScene* sc = scene()) {
            const QSignalBlocker block(sc);
            sc->setSceneRect(shown);
        }
        setSceneRect(shown);
        scale(s, s);
    } catch (const std::exception& e) {
        ScalingGraphicsViewLog().error("Scaling the scene failed: %s", e.what());
    }
}

QSize ScalingGraphicsView::minimumSizeHint() const { return QSize(0, 0); }

void ScalingGraphicsView::mousePressEvent(QMouseEvent* event)
{
    emit MousePress(event);
    QGraphicsView::mousePressEvent(event);
}

void ScalingGraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMoved(event);
    QGraphicsView::mouseMoveEvent(event);
}

void ScalingGraphicsView::enterEvent(QEvent* event)
{
    m_mouseInside = true;
    QWidget::enterEvent(event);
}

void ScalingGraphicsView::leaveEvent(QEvent* event)
{
    m_mouseInside = false;
    emit MouseLeft(event);
    QWidget::leaveEvent(event);
}

void ScalingGraphicsView::resizeEvent(QResizeEvent* event)
{
    scaleSceneToDimensions(event->size().width(), event->size().height());
}

void ScalingGraphicsView::paintEvent(QPaintEvent* event)
{
    m_paintRegion = event->region() & viewport()->rect();
    // The labels this paint draws, which every line keeps clear of, before any item paints.
    QRegion labels;
    const QTransform view = viewportTransform();
    for (QGraphicsItem* item : m_layerItems)
        if (auto* layered = dynamic_cast<LayerItem*>(item); layered && item->isVisible())
            labels += layered->LabelArea(item->deviceTransform(view), viewport(), viewport());
    zelk_gui_facade::SetDrawnLabelArea(viewport(), labels);
    QGraphicsView::paintEvent(event);
    m_paintRegion = QRegion();
    if (m_reportsPaints)
        emit Painted();
}

// ---- cached layers

namespace {
uint64_t g_layerRevisions = 0;
}  // namespace

LayerItem::LayerItem() : m_layerRevision(++g_layerRevisions) {}

LayerItem::~LayerItem() = default;

void LayerItem::TouchLayer() { m_layerRevision = ++g_layerRevisions; }

void ScalingGraphicsView::setLayerItems(const std::vector<QGraphicsItem*>& items)
{
    m_layerItems = items;
    m_layers.clear();
    updateIndirectPainting();
    viewport()->update();
}

void ScalingGraphicsView::setLayersEnabled(bool on)
{
    if (on == m_layersEnabled)
        return;
    m_layersEnabled = on;
    m_layers.clear();
    updateIndirectPainting();
    viewport()->update();
}

void ScalingGraphicsView::updateIndirectPainting()
{
    // Items reach drawItems() only with indirect painting; without layers the view paints as usual.
    setOptimizationFlag(QGraphicsView::IndirectPainting, m_layersEnabled && !m_layerItems.empty());
}

bool ScalingGraphicsView::isLayerItem(const QGraphicsItem* item) const
{
    // A pointer is only compared here: an item of the list may be gone and its address reused.
    return std::find(m_layerItems.begin(), m_layerItems.end(), item) != m_layerItems.end() &&
           dynamic_cast<const LayerItem*>(item) != nullptr;
}

bool ScalingGraphicsView::paintsViewportDirectly(const QPainter* painter) const
{
    return !m_paintRegion.isEmpty() && painter->device() == viewport() && painter->worldTransform() == viewportTransform() &&
           viewport()->devicePixelRatioF() == 1.0;
}

void ScalingGraphicsView::setOpaqueItemCover(const QGraphicsItem* cover)
{
    // The cover's own change of picture repaints what it covers.
    m_cover = cover;
    m_coverPixels.valid = false;
}

const std::vector<ScalingGraphicsView::Span>* ScalingGraphicsView::coverSpans(const QPainter* painter, quint32* pixel)
{
    const QGraphicsItem* cover = m_cover;
    if (!cover || cover->scene() != scene() || !cover->isVisible() || cover->effectiveOpacity() < 1.0)
        return nullptr;
    const QTransform transform = cover->deviceTransform(painter->worldTransform());
    const QSize size = viewport()->size();
    // Of the hints, only antialiasing changes a fill's pixels; the items before the cover may
    // change the others.
    const QPainter::RenderHints hints = painter->renderHints() & QPainter::Antialiasing;
    auto& c = m_coverPixels;
    if (!c.valid || c.transform != transform || c.size != size || c.hints != hints) {
        // The cover painted as it paints over the pixmap, on a clear image: its pixels are the ones
        // drawn, all of one opaque value, or it is painted each time.
        paintAlone(cover, transform, painter->renderHints());
        c.spans.clear();
        c.pixel = 0;
        c.fillable = true;
        for (int y = 0; y < size.height() && c.fillable; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(m_scratch.constScanLine(y));
            for (int x = 0; x < size.width() && c.fillable;) {
                while (x < size.width() && line[x] == 0)
                    ++x;
                const int first = x;
                for (; x < size.width() && line[x] != 0; ++x) {
                    if (c.pixel == 0)
                        c.pixel = line[x];
                    if (line[x] != c.pixel || qAlpha(line[x]) != 255) {
                        c.fillable = false;
                        break;
                    }
                }
                if (x > first && c.fillable)
                    c.spans.push_back({y, first, x});
            }
        }
        c.transform = transform;
        c.size = size;
        c.hints = hints;
        c.valid = true;
        ++c.generation;
    }
    if (!c.fillable)
        return nullptr;
    *pixel = c.pixel;
    return &c.spans;
}

QImage* ScalingGraphicsView::backingStoreOf(const QPainter* painter, QPoint* offset) const
{
    const QTransform view = painter->worldTransform();
    QPaintEngine* engine = painter->paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    QImage* target = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // The device transform is the view's shifted by the viewport's place in the backing store, a
    // whole number of pixels (up to the rounding of adding it).
    const QTransform shift = painter->deviceTransform();
    const double dx = shift.dx() - view.dx(), dy = shift.dy() - view.dy();
    *offset = QPoint(qRound(dx), qRound(dy));
    const bool shifted = view.type() <= QTransform::TxScale && shift.m11() == view.m11() &&
                         shift.m12() == view.m12() && shift.m21() == view.m21() && shift.m22() == view.m22() &&
                         shift.m13() == 0.0 && shift.m23() == 0.0 && shift.m33() == 1.0 &&
                         std::fabs(dx - offset->x()) < 1e-9 && std::fabs(dy - offset->y()) < 1e-9;
    const bool direct = engine && engine->type() == QPaintEngine::Raster && target && !painter->hasClipping() &&
                        (target->format() == QImage::Format_ARGB32_Premultiplied ||
                         target->format() == QImage::Format_RGB32) &&
                        shifted && target->devicePixelRatio() == 1.0 &&
                        target->rect().contains(QRect(*offset, viewport()->size()));
    return direct ? target : nullptr;
}

namespace {

#if defined(__x86_64__)
__attribute__((target("avx2"))) void FillRunAvx2(quint32* d, quint32 pixel, int n)
{
    const __m256i p = _mm256_set1_epi32(int(pixel));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), p);
    for (; i < n; ++i)
        d[i] = pixel;
}
#endif

// n pixels of one value.
inline void FillRun(quint32* d, quint32 pixel, int n)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        FillRunAvx2(d, pixel, n);
        return;
    }
#endif
    std::fill(d, d + n, pixel);
}

}  // namespace

bool ScalingGraphicsView::fillCover(QPainter* painter)
{
    if (!paintsViewportDirectly(painter))
        return false;
    // As a layer is composited, within the painted region.
    QPoint offset;
    QImage* target = backingStoreOf(painter, &offset);
    if (!target)
        return false;
    quint32 pixel = 0;
    const std::vector<Span>* spans = coverSpans(painter, &pixel);
    if (!spans)
        return false;
    const bool whole = m_paintRegion.rectCount() == 1 && m_paintRegion.boundingRect() == viewport()->rect();
    uchar* bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    for (const Span& span : *spans) {
        quint32* line = reinterpret_cast<quint32*>(bits + (span.y + offset.y()) * stride) + offset.x();
        if (whole) {
            FillRun(line + span.begin, pixel, span.end - span.begin);
            continue;
        }
        for (const QRect& r : m_paintRegion) {
            if (span.y < r.top() || span.y > r.bottom())
                continue;
            const int from = std::max(span.begin, r.left()), to = std::min(span.end, r.right() + 1);
            if (from < to)
                FillRun(line + from, pixel, to - from);
        }
    }
    return true;
}

void ScalingGraphicsView::paintAlone(const QGraphicsItem* item, const QTransform& transform,
                                     QPainter::RenderHints hints)
{
    const QSize size = viewport()->size();
    if (m_scratch.size() != size)
        m_scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_scratch.fill(0);
    QPainter p(&m_scratch);
    p.setRenderHints(hints);
    p.setWorldTransform(transform);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->boundingRect();
    const_cast<QGraphicsItem*>(item)->paint(&p, &option, viewport());
}

const QRegion* ScalingGraphicsView::imageCut(const QPainter* painter)
{
    const QGraphicsPixmapItem* image = m_opaqueItem;
    if (!image || image->scene() != scene() || !image->isVisible() || image->pixmap().isNull())
        return nullptr;
    QPoint offset;
    quint32 pixel = 0;
    if (!backingStoreOf(painter, &offset))
        return nullptr;
    const std::vector<Span>* spans = coverSpans(painter, &pixel);
    if (!spans)
        return nullptr;
    const QTransform transform = image->deviceTransform(painter->worldTransform());
    const QPainter::RenderHints hints = painter->renderHints();
    auto& k = m_imageCut;
    if (!k.valid || k.coverGeneration != m_coverPixels.generation || k.transform != transform ||
        k.offset != image->offset() || k.pixmapSize != image->pixmap().size() || k.hints != hints) {
        // Where the image draws, row by row: painted as it paints, on a clear image.
        const QSize size = viewport()->size();
        paintAlone(image, transform, hints);
        // A row turned by the transform samples its last few pixels otherwise when it ends
        // sooner: the cut goes that far into the cover, which fills them anyway.
        constexpr int kTail = 16;
        std::vector<QRect> rows;
        rows.reserve(size_t(size.height()));
        k.cuts = false;
        auto span = spans->begin();
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(m_scratch.constScanLine(y));
            int end = size.width();
            while (end > 0 && line[end - 1] == 0)
                --end;
            int first = 0;
            while (first < end && line[first] == 0)
                ++first;
            // The cover's last run on this row.
            const Span* last = nullptr;
            for (; span != spans->end() && span->y <= y; ++span)
                if (span->y == y)
                    last = &*span;
            int keep = size.width();
            if (end > first && last && last->end >= end && last->begin + kTail < last->end) {
                keep = std::max(first, last->begin + kTail);
                k.cuts = true;
            }
            if (keep <= first && end > first)
                continue;  // covered whole: the row is not drawn
            if (!rows.empty() && rows.back().width() == keep && rows.back().bottom() == y - 1)
                rows.back().setBottom(y);
            else
                rows.emplace_back(0, y, keep, 1);
        }
        k.clip = QRegion();
        if (k.cuts && !rows.empty())
            k.clip.setRects(rows.data(), int(rows.size()));
        k.transform = transform;
        k.offset = image->offset();
        k.pixmapSize = image->pixmap().size();
        k.hints = hints;
        k.coverGeneration = m_coverPixels.generation;
        k.valid = true;
    }
    return k.cuts ? &k.clip : nullptr;
}

void ScalingGraphicsView::drawItemWithin(QPainter* painter, const QRegion& device, QGraphicsItem* items[],
                                         const QStyleOptionGraphicsItem options[])
{
    painter->save();
    const QTransform view = painter->worldTransform();
    painter->resetTransform();
    painter->setClipRegion(device);
    painter->setWorldTransform(view);
    QGraphicsView::drawItems(painter, 1, items, options);
    painter->restore();
}

void ScalingGraphicsView::drawCutImage(QPainter* painter, const QRegion& cut, QGraphicsItem* items[],
                                       const QStyleOptionGraphicsItem options[])
{
    drawItemWithin(painter, cut, items, options);
    ++m_imageCuts;
}

void ScalingGraphicsView::drawImageBeyondCut(QPainter* painter, const QRegion& cut, QGraphicsItem* items[],
                                             const QStyleOptionGraphicsItem options[])
{
    // The cover's record the cut was made from still holds: the cover fills what was cut away.
    quint32 pixel = 0;
    if (coverSpans(painter, &pixel) && m_coverPixels.generation == m_imageCut.coverGeneration)
        return;
    drawItemWithin(painter, QRegion(viewport()->rect()) - cut, items, options);
}

void ScalingGraphicsView::drawBackground(QPainter* painter, const QRectF& rect)
{
    const QGraphicsPixmapItem* opaque = m_opaqueItem;
    const QBrush brush = scene() ? scene()->backgroundBrush() : backgroundBrush();
    const QTransform transform = opaque ? opaque->deviceTransform(painter->worldTransform()) : QTransform();
    const bool skip = opaque && scene() && opaque->scene() == scene() && opaque->isVisible() &&
                      opaque->effectiveOpacity() >= 1.0 && !opaque->pixmap().isNull() &&
                      !opaque->pixmap().hasAlphaChannel() && transform.type() <= QTransform::TxScale &&
                      brush.style() == Qt::SolidPattern && brush.isOpaque() && paintsViewportDirectly(painter);
    if (!skip) {
        QGraphicsView::drawBackground(painter, rect);
        return;
    }
    // The pixels whose centres lie well inside the image's device rectangle all take its opaque
    // pixels; the background goes everywhere else.
    const QRectF device = transform.mapRect(QRectF(opaque->offset(), QSizeF(opaque->pixmap().size())));
    const QRect inner = PixelsWhollyInside(device);
    const QRegion area = inner.isValid() ? QRegion(viewport()->rect()) - QRegion(inner) : QRegion(viewport()->rect());
    FillDeviceRegion(painter, area, brush);
}

void ScalingGraphicsView::drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                                    const QStyleOptionGraphicsItem options[])
{
    // Layers hold device pixels of a whole paint of this viewport at its own transform; a partial
    // paint, a render into another target or a scaled device draws every item itself.
    const bool useLayers = m_layersEnabled && !m_layerItems.empty() && paintsViewportDirectly(painter);
    const bool cover = m_cover && paintsViewportDirectly(painter);
    if (!useLayers && !cover) {
        QGraphicsView::drawItems(painter, numItems, items, options);
        return;
    }
    // The items handed over include hidden ones and ones outside the painted region, which the
    // scene passes over: those go to the scene too, so a layer never shows what it would not draw.
    const QTransform view = painter->worldTransform();
    const auto fromLayer = [&](const QGraphicsItem* item) {
        if (!useLayers || !isLayerItem(item->topLevelItem()) || !item->isVisible() || item->effectiveOpacity() < 0.001)
            return false;
        const QRect bounds = item->deviceTransform(view).mapRect(item->boundingRect()).toAlignedRect();
        return m_paintRegion.intersects(bounds.adjusted(-2, -2, 2, 2));
    };
    // The image needs drawing only where its filled cover leaves it, when the cover comes after it.
    const QRegion* cut = nullptr;
    int cutImage = -1;  // where the image drawn within its cut is among the items
    if (cover) {
        const auto image = std::find(items, items + numItems, m_opaqueItem);
        if (image != items + numItems && std::find(image, items + numItems, m_cover) != items + numItems)
            cut = imageCut(painter);
    }
    for (int i = 0; i < numItems;) {
        if (cover && items[i] == m_cover) {
            if (cutImage >= 0)
                drawImageBeyondCut(painter, *cut, items + cutImage, options + cutImage);
            if (!fillCover(painter))
                QGraphicsView::drawItems(painter, 1, items + i, options + i);
            ++i;
            continue;
        }
        if (cut && items[i] == m_opaqueItem) {
            drawCutImage(painter, *cut, items + i, options + i);
            cutImage = i;
            ++i;
            continue;
        }
        const bool cached = fromLayer(items[i]);
        int end = i + 1;
        while (!cached && end < numItems && !fromLayer(items[end]) && !(cover && items[end] == m_cover) &&
               !(cut && items[end] == m_opaqueItem))
            ++end;
        if (cached)
            drawLayer(painter, end - i, items + i, options + i);
        else
            QGraphicsView::drawItems(painter, end - i, items + i, options + i);
        i = end;
    }
}

namespace {

// The pixels a layer drew: per row, the runs of non-transparent pixels, runs less than a few
// pixels apart joined.
std::vector<ScalingGraphicsView::Span> DrawnSpans(const QImage& image)
{
    constexpr int kJoin = 8;
    std::vector<ScalingGraphicsView::Span> spans;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && line[x] == 0)
                ++x;
            if (x == w)
                break;
            const int first = x;
            int last = x;
            for (int gap = 0; x < w && gap <= kJoin; ++x) {
                if (line[x] != 0) {
                    last = x;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            spans.push_back({y, first, last + 1});
            x = last + 1;
        }
    }
    return spans;
}

// x * a / 255 per channel, rounded as the raster paint engine rounds it.
inline quint32 ByteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

// Pixel by pixel; transparent sources leave the target, opaque ones replace it.
inline void BlendRunScalar(quint32* d, const quint32* s, int n)
{
    for (; n > 0; --n, ++s, ++d) {
        const quint32 p = *s;
        if (p >= 0xff000000u)
            *d = p;
        else if (p != 0)
            *d = p + ByteMul(*d, qAlpha(~p));
    }
}

#if defined(__x86_64__)
// ByteMul per channel in 16-bit lanes, eight pixels a step: every product and every rounding sum
// stays below 2^16, so no lane carries into the next and each channel rounds as ByteMul rounds it.
// An opaque source multiplies the target by 0, a transparent one by 255, which gives each channel
// back: one formula holds for every pixel.
__attribute__((target("avx2"))) void BlendRunAvx2(quint32* d, const quint32* s, int n)
{
    const __m256i ff = _mm256_set1_epi16(0x00ff), half = _mm256_set1_epi16(0x0080);
    const __m256i ones = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (_mm256_testz_si256(p, p))
            continue;  // nothing drawn here: the target stays
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i a0 = _mm256_srli_epi32(_mm256_xor_si256(p, ones), 24);  // 255 - alpha
        const __m256i a = _mm256_or_si256(a0, _mm256_slli_epi32(a0, 16));
        __m256i even = _mm256_mullo_epi16(_mm256_and_si256(x, ff), a);
        __m256i odd = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
        even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(even, _mm256_srli_epi16(even, 8)), half), 8);
        odd = _mm256_andnot_si256(ff, _mm256_add_epi16(_mm256_add_epi16(odd, _mm256_srli_epi16(odd, 8)), half));
        const __m256i r = _mm256_add_epi32(p, _mm256_or_si256(even, odd));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
    }
    BlendRunScalar(d + i, s + i, n - i);
}
#endif

// Source-over of n premultiplied pixels onto n others, as the raster engine composites an image at
// full opacity: d = s + ByteMul(d, 255 - alpha(s)).
inline void BlendRun(quint32* d, const quint32* s, int n)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        BlendRunAvx2(d, s, n);
        return;
    }
#endif
    BlendRunScalar(d, s, n);
}

// The spans' pixels, stored one after the other, onto the target at an offset, within the
// painted region only (viewport coordinates): outside it the target keeps its pixels.
void BlendSpans(QImage& target, const QPoint& offset, const std::vector<ScalingGraphicsView::Span>& spans,
                const std::vector<quint32>& pixels, const QRegion& painted, const QRect& viewport)
{
    const quint32* s = pixels.data();
    const bool whole = painted.rectCount() == 1 && painted.boundingRect() == viewport;
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto row = [&](const ScalingGraphicsView::Span& span) {
        return reinterpret_cast<quint32*>(bits + (span.y + offset.y()) * stride) + offset.x();
    };
    // Most spans lie on rows of their own: the target's pixels are fetched a few spans ahead.
    constexpr size_t kAhead = 6;
    for (size_t k = 0; k < spans.size(); ++k) {
        const ScalingGraphicsView::Span& span = spans[k];
        quint32* line = row(span);
        if (whole) {
            if (k + kAhead < spans.size())
                __builtin_prefetch(row(spans[k + kAhead]) + spans[k + kAhead].begin, 1);
            BlendRun(line + span.begin, s, span.end - span.begin);
        } else {
            for (const QRect& r : painted) {
                if (span.y < r.top() || span.y > r.bottom())
                    continue;
                const int from = std::max(span.begin, r.left()), to = std::min(span.end, r.right() + 1);
                if (from < to)
                    BlendRun(line + from, s + (from - span.begin), to - from);
            }
        }
        s += span.end - span.begin;
    }
}

}  // namespace

ScalingGraphicsView::Layer& ScalingGraphicsView::layerFor(int count, QGraphicsItem* items[],
                                                           QPainter::RenderHints hints)
{
    // Paints of different parts of the viewport hand over different items, and items painted
    // before may leave different hints: each run of items keeps its layer per hints.
    const auto same = [&](const Layer& layer) {
        if (layer.hints != hints || layer.entries.size() != size_t(count))
            return false;
        for (int i = 0; i < count; ++i)
            if (layer.entries[size_t(i)].item != items[i])
                return false;
        return true;
    };
    ++m_layerUses;
    auto found = std::find_if(m_layers.begin(), m_layers.end(), same);
    if (found == m_layers.end()) {
        // A few layers per item at most: past that the one unused longest is drawn anew.
        if (m_layers.size() < 4 * m_layerItems.size()) {
            m_layers.emplace_back();
            found = m_layers.end() - 1;
        } else {
            found = std::min_element(m_layers.begin(), m_layers.end(),
                                     [](const Layer& a, const Layer& b) { return a.lastUse < b.lastUse; });
            *found = Layer();
        }
    }
    found->lastUse = m_layerUses;
    return *found;
}

void ScalingGraphicsView::drawLayer(QPainter* painter, int count, QGraphicsItem* items[],
                                    const QStyleOptionGraphicsItem options[])
{
    const QTransform view = painter->worldTransform();
    QPoint offset;
    QImage* target = backingStoreOf(painter, &offset);
    if (!target) {
        QGraphicsView::drawItems(painter, count, items, options);
        return;
    }
    const QSize size = viewport()->size();
    std::vector<LayerEntry> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QGraphicsItem* item = items[i];
        entries.push_back({item, dynamic_cast<const LayerItem*>(item)->LayerRevision(), item->effectiveOpacity(),
                           item->deviceTransform(view)});
    }
    const QRegion keptClear = zelk_gui_facade::LinesKeptClearArea(viewport());
    const QPainter::RenderHints hints = painter->renderHints();
    Layer& layer = layerFor(count, items, hints);
    const bool same = entries == layer.entries && view == layer.viewTransform && keptClear == layer.keptClear &&
                      size == layer.size && hints == layer.hints;
    // An item whose last paint cannot be cached keeps painting itself.
    bool cacheable = same;
    for (int i = 0; i < count && cacheable; ++i)
        cacheable = dynamic_cast<const LayerItem*>(items[i])->LayerPasses(entries[size_t(i)].transform) > 0;
    if (!cacheable) {
        // Items that changed since the last paint may change again at the next one (a turning
        // wedge): they paint directly until they stay as they are for a paint.
        layer.entries = std::move(entries);
        layer.viewTransform = view;
        layer.keptClear = keptClear;
        layer.size = size;
        layer.hints = hints;
        layer.drawn = false;
        layer.sheets.clear();
        QGraphicsView::drawItems(painter, count, items, options);
        return;
    }
    if (!layer.drawn) {
        if (m_scratch.size() != size)
            m_scratch = QImage(size, QImage::Format_ARGB32_Premultiplied);
        // Each item, or each pass of one, paints as it would on the viewport (same transform,
        // opacity, hints and widget) on a clear scratch image, and only its drawn pixels are kept:
        // source-over of a transparent pixel keeps the one below.
        const auto drawSheet = [&](const std::function<void(QPainter&)>& paint) {
            m_scratch.fill(0);
            QPainter p(&m_scratch);
            p.setRenderHints(hints);
            paint(p);
            p.end();
            Layer::Sheet sheet;
            sheet.spans = DrawnSpans(m_scratch);
            for (const Span& span : sheet.spans) {
                const auto* line = reinterpret_cast<const quint32*>(m_scratch.constScanLine(span.y));
                sheet.pixels.insert(sheet.pixels.end(), line + span.begin, line + span.end);
            }
            layer.sheets.push_back(std::move(sheet));
        };
        layer.sheets.clear();
        for (int i = 0; i < count; ++i) {
            const LayerEntry& entry = layer.entries[size_t(i)];
            auto* cached = dynamic_cast<LayerItem*>(items[i]);
            const int passes = cached->LayerPasses(entry.transform);
            for (int pass = 0; pass < passes; ++pass)
                drawSheet([&](QPainter& p) {
                    p.setWorldTransform(entry.transform);
                    p.setOpacity(entry.opacity);
                    if (passes == 1)
                        items[i]->paint(&p, &options[i], viewport());
                    else
                        cached->PaintLayerPass(&p, pass, &options[i], viewport());
                });
        }
        layer.drawn = true;
        ++m_layerRedraws;
    }
    for (const Layer::Sheet& sheet : layer.sheets)
        BlendSpans(*target, offset, sheet.spans, sheet.pixels, m_paintRegion, viewport()->rect());
    ++m_layerComposites;
}

#include "moc_ScalingGraphicsView.cpp"
