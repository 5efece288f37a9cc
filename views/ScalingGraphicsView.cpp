#include "views/ScalingGraphicsView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <cmath>
#include <exception>

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& Log() { return log4cpp::Category::getInstance("ScalingGraphicsView"); }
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

void ScalingGraphicsView::scaleSceneToCurrentDimensions() { scaleSceneToDimensions(width(), height()); }

void ScalingGraphicsView::scaleSceneToDimensions(int width, int height)
{
    if (m_preTransformRect.isEmpty()) {
        Log().debug("Pre-Transform Rect not set for object \"%s\"", objectName().toUtf8().constData());
        return;
    }
    try {
        const int top = m_margins[0], right = m_margins[1], bottom = m_margins[2], left = m_margins[3];
        const double aw = double(width) - left - right;
        const double ah = double(height) - top - bottom;
        // A view smaller than its margins would get a singular transform that the items invert
        // when they paint: keep the transform it has.
        if (!(aw > 0.0) || !(ah > 0.0))
            return;
        const double s = std::min(aw / m_preTransformRect.width(), ah / m_preTransformRect.height());
        if (!std::isfinite(s) || !(s > 0.0))
            return;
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
        Log().error("Scaling the scene failed: %s", e.what());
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
    m_wholePaint = (QRegion(viewport()->rect()) - event->region()).isEmpty();
    QGraphicsView::paintEvent(event);
    m_wholePaint = false;
    if (m_reportsPaints)
        emit Painted();
}

void ScalingGraphicsView::drawBackground(QPainter* painter, const QRectF& rect)
{
    const QGraphicsPixmapItem* opaque = m_opaqueItem;
    const QBrush brush = scene() ? scene()->backgroundBrush() : backgroundBrush();
    const QTransform transform = opaque ? opaque->deviceTransform(painter->worldTransform()) : QTransform();
    const bool skip = opaque && scene() && opaque->scene() == scene() && opaque->isVisible() &&
                      opaque->effectiveOpacity() >= 1.0 && !opaque->pixmap().isNull() &&
                      !opaque->pixmap().hasAlphaChannel() && transform.type() <= QTransform::TxScale &&
                      brush.style() == Qt::SolidPattern && brush.isOpaque() && m_wholePaint &&
                      painter->device() == viewport() && painter->worldTransform() == viewportTransform();
    if (!skip) {
        QGraphicsView::drawBackground(painter, rect);
        return;
    }
    // The pixels whose centres lie well inside the image's device rectangle all take its opaque
    // pixels; the background goes everywhere else.
    const QRectF device = transform.mapRect(QRectF(opaque->offset(), QSizeF(opaque->pixmap().size())));
    const QRect inner(QPoint(int(std::ceil(device.left())) + 1, int(std::ceil(device.top())) + 1),
                      QPoint(int(std::floor(device.right())) - 2, int(std::floor(device.bottom())) - 2));
    const QRegion area = inner.isValid() ? QRegion(viewport()->rect()) - QRegion(inner) : QRegion(viewport()->rect());
    painter->save();
    painter->setWorldTransform(QTransform());
    for (const QRect& r : area)
        painter->fillRect(r, brush);
    painter->restore();
}
