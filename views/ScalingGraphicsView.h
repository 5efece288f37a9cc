#pragma once
// A graphics view that scales one scene rectangle uniformly into its widget, keeping a margin in
// pixels around it, never scrolls, and reports the mouse to its owner.

#include <QGraphicsView>

class QGraphicsPixmapItem;
#include <QRectF>

#include <array>

class ScalingGraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ScalingGraphicsView(QGraphicsScene* scene = nullptr, QWidget* parent = nullptr);

    // Ignores invalid rectangles and the one already stored; otherwise stores it and rescales.
    void setPreTransformRect(const QRectF& rect);
    QRectF preTransformRect() const { return m_preTransformRect; }
    void setTopMargin(int pixels) { m_margins[0] = pixels; }
    void setRightMargin(int pixels) { m_margins[1] = pixels; }
    void setBottomMargin(int pixels) { m_margins[2] = pixels; }
    void setLeftMargin(int pixels) { m_margins[3] = pixels; }
    void setMargins(int pixels) { m_margins = {pixels, pixels, pixels, pixels}; }
    // Top, right, bottom, left.
    std::array<int, 4> margins() const { return m_margins; }
    void scaleSceneToDimensions(int width, int height);
    bool isMouseInside() const { return m_mouseInside; }
    void setReportsPaints(bool on) { m_reportsPaints = on; }
    // An image item whose opaque pixmap is drawn only scaled: in a paint of the whole viewport the
    // background is not drawn under it. Null: the background everywhere.
    void setOpaqueItem(QGraphicsPixmapItem* item) { m_opaqueItem = item; }

    QSize minimumSizeHint() const override;

signals:
    void MouseMoved(QMouseEvent* event);
    void MouseLeft(QEvent* event);
    void MousePress(QMouseEvent* event);
    // After each paint of the view, when its owner asked for it.
    void Painted();

public slots:
    void scaleSceneToCurrentDimensions();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    QGraphicsPixmapItem* m_opaqueItem = nullptr;
    bool m_wholePaint = false;  // the paint under way covers the whole viewport
    QRectF m_preTransformRect;
    std::array<int, 4> m_margins{{0, 0, 0, 0}};
    bool m_mouseInside = false;
    bool m_reportsPaints = false;
};
