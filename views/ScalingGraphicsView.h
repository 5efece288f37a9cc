#pragma once
// A graphics view that scales one scene rectangle uniformly into its widget, keeping a margin in
// pixels around it, never scrolls, and reports the mouse to its owner.
//
// Items that change rarely (LayerItem) may be drawn through cached layers: each is drawn once in
// device pixels, its drawn pixels kept, and those composited in its place in the paint order,
// until it, its transform or opacity, the view's transform or size or the labels' kept-clear area
// changes. One layer per item: translucent pixels of two items composited as one layer would
// round otherwise than drawn one over the other; for the same reason an item whose own
// translucent strokes or texts cross each other is cached in passes that do not, or not at all
// (LayerItem::LayerPasses). Only paints of the viewport into a raster backing store use the
// layers, composited within the painted region; other paints draw every item as a plain
// QGraphicsView does.

#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <QTransform>

#include <array>
#include <functional>
#include <cstdint>
#include <vector>

class QGraphicsPixmapItem;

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
    // Pixels kept free beside the rectangle on the given sides where their margins are smaller but
    // not 0 (room for texts the items draw there), asked for a view scale; none by default.
    void setSideRoom(std::function<int(double scale)> room, bool left = true, bool right = true);
    void scaleSceneToDimensions(int width, int height);
    bool isMouseInside() const { return m_mouseInside; }
    void setReportsPaints(bool on) { m_reportsPaints = on; }
    // The items drawn through cached layers; each must be a LayerItem. None: plain painting.
    void setLayerItems(const std::vector<QGraphicsItem*>& items);
    // Off, every item paints directly in every paint, as without layer items.
    void setLayersEnabled(bool on);
    bool layersEnabled() const { return m_layersEnabled; }
    // An image item whose opaque pixmap is drawn only scaled: in a paint of the whole viewport the
    // background is not drawn under it. Null: the background everywhere.
    void setOpaqueItem(QGraphicsPixmapItem* item) { m_opaqueItem = item; }
    // An item that covers, opaque, what of the opaque item's pixmap does not show (null: none). A
    // paint of the whole viewport into a raster backing store fills the pixels the cover paints
    // from a record of them instead of painting it. Set again whenever the cover's picture changes.
    void setOpaqueItemCover(const QGraphicsItem* cover);
    // How often a layer was drawn into its image since the view was made.
    int64_t layerRedraws() const { return m_layerRedraws; }
    // How often a layer's pixels were composited into a paint since the view was made.
    int64_t layerComposites() const { return m_layerComposites; }
    // How often the opaque item was drawn only where its filled cover leaves it.
    int64_t imageCuts() const { return m_imageCuts; }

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
    void drawItems(QPainter* painter, int numItems, QGraphicsItem* items[],
                   const QStyleOptionGraphicsItem options[]) override;

public:
    // A run of pixels of one row, [begin, end).
    struct Span {
        int y, begin, end;
    };

private:
    struct LayerEntry {
        const QGraphicsItem* item = nullptr;
        uint64_t revision = 0;
        qreal opacity = 1.0;
        QTransform transform;
        bool operator==(const LayerEntry& o) const
        {
            return item == o.item && revision == o.revision && opacity == o.opacity && transform == o.transform;
        }
    };
    struct Layer {
        std::vector<LayerEntry> entries;
        QTransform viewTransform;
        QRegion keptClear;
        QSize size;
        QPainter::RenderHints hints;
        bool drawn = false;  // the sheets hold the entries' picture
        uint64_t lastUse = 0;
        // The drawn pixels of each entry, or of each pass of an entry drawn in passes, composited
        // one after the other.
        struct Sheet {
            std::vector<Span> spans;  // the rows' runs of drawn pixels
            std::vector<quint32> pixels;  // their premultiplied pixels, span after span
        };
        std::vector<Sheet> sheets;
    };
    bool isLayerItem(const QGraphicsItem* item) const;
    void updateIndirectPainting();
    // The layer of a run of layer items painted with the hints given, made when there is none.
    Layer& layerFor(int count, QGraphicsItem* items[], QPainter::RenderHints hints);
    // Draws a run of layer items through its layer, drawing it anew when it is stale.
    void drawLayer(QPainter* painter, int count, QGraphicsItem* items[], const QStyleOptionGraphicsItem options[]);

    bool paintsViewportDirectly(const QPainter* painter) const;
    // The spans of device pixels the cover paints in this paint, and their one pixel value; null
    // when they cannot be filled directly (no cover, a cover that is not opaque).
    const std::vector<Span>* coverSpans(const QPainter* painter, quint32* pixel);
    // The raster image of a plain pixel format the painter paints the viewport into at a
    // whole-pixel offset (the backing store), with that offset; null for any other device.
    QImage* backingStoreOf(const QPainter* painter, QPoint* offset) const;
    // Fills the cover's pixels straight into the painter's raster image; false when it cannot.
    bool fillCover(QPainter* painter);
    // Paints one item as it paints at that device transform, on a clear scratch image of the
    // viewport's size.
    void paintAlone(const QGraphicsItem* item, const QTransform& transform, QPainter::RenderHints hints);
    // The device pixels the opaque item needs to draw in a paint whose cover is filled directly:
    // per row, up to a little into the cover's last run where that run reaches the image's end.
    // Null when it must draw all of them.
    const QRegion* imageCut(const QPainter* painter);
    // Draws one item within a region of device pixels.
    void drawItemWithin(QPainter* painter, const QRegion& device, QGraphicsItem* items[],
                        const QStyleOptionGraphicsItem options[]);
    // Draws the opaque item within its cut.
    void drawCutImage(QPainter* painter, const QRegion& cut, QGraphicsItem* items[],
                      const QStyleOptionGraphicsItem options[]);
    // Before the cover: draws the rest of the opaque item when the cover's record changed since
    // the cut was made from it.
    void drawImageBeyondCut(QPainter* painter, const QRegion& cut, QGraphicsItem* items[],
                            const QStyleOptionGraphicsItem options[]);

    QGraphicsPixmapItem* m_opaqueItem = nullptr;
    const QGraphicsItem* m_cover = nullptr;
    struct {
        QTransform transform;
        QSize size;
        QPainter::RenderHints hints;
        std::vector<Span> spans;
        quint32 pixel = 0;
        bool fillable = false;
        bool valid = false;
        uint64_t generation = 0;  // counts the records made
    } m_coverPixels;  // what the cover painted at the last paint's transform
    struct {
        QTransform transform;
        QPointF offset;
        QSize pixmapSize;
        QPainter::RenderHints hints;
        uint64_t coverGeneration = 0;
        QRegion clip;
        bool cuts = false;
        bool valid = false;
    } m_imageCut;  // what of the opaque item the cover's record leaves to draw
    std::vector<QGraphicsItem*> m_layerItems;
    std::vector<Layer> m_layers;
    QImage m_scratch;  // where a layer is drawn before its drawn pixels are taken
    bool m_layersEnabled = true;
    QRegion m_paintRegion;  // what the paint under way covers of the viewport, empty between paints
    int64_t m_layerRedraws = 0;
    int64_t m_layerComposites = 0;
    int64_t m_imageCuts = 0;
    uint64_t m_layerUses = 0;

    QRectF m_preTransformRect;
    std::array<int, 4> m_margins{{0, 0, 0, 0}};
    std::function<int(double)> m_sideRoom;
    int m_roomUsed = 0;  // the room asked for at the last scale
    bool m_roomLeft = true, m_roomRight = true;
    bool m_mouseInside = false;
    bool m_reportsPaints = false;
};
