// The overlay items: conversion and bounds, constant screen widths, depth labels, bottom pens,
// rulers, and the draggable lines with their gate handlers.

#include "ViewsTestSupport.h"

#include "views/DragableLineItem.h"
#include "views/GraphicsDistanceLineItem.h"
#include "views/LabelExclusion.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

using zelk_gui_facade::BottomLineItem;

namespace {

// Scene = metres, and the pen each polyline is drawn with.
class PlainLine : public DragableLineItem {
public:
    QPointF MetricToScene(const Vector2D& p) override { return QPointF(p.x, p.y); }
    void DrawPolyline(QPainter* painter, const QStyleOptionGraphicsItem* o, QWidget* w, const QPolygonF& l) override
    {
        // The pen is read on entry, when its width has already been adapted to the view's scale.
        widths.push_back(painter->pen().widthF());
        DragableLineItem::DrawPolyline(painter, o, w, l);
    }
    using DragableLineItem::mousePressEvent;
    using DragableLineItem::mouseMoveEvent;
    using DragableLineItem::mouseReleaseEvent;
    // One entry per polyline drawn, added up over all paints, so back() belongs to the latest one.
    std::vector<double> widths;
};

QImage RenderScene(QGraphicsView& view, int w, int h)
{
    view.resize(w, h);
    view.show();
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Source and target have the same size, so a viewport pixel lands on the image pixel of the
    // same coordinates. Tests rely on this when they look up label rectangles in the image.
    view.render(&painter, QRectF(0, 0, w, h), QRect(0, 0, w, h));
    return image;
}

void SceneMouse(DragableLineItem& item, QEvent::Type type, QPointF scenePos)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(scenePos);
    e.setButton(Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    // The handlers are called directly, so the item needs no scene. The cast is unchecked and
    // reaches the handlers that PlainLine makes public: the item passed in must really be a
    // PlainLine.
    auto& p = static_cast<PlainLine&>(item);
    if (type == QEvent::GraphicsSceneMousePress)
        p.mousePressEvent(&e);
    else if (type == QEvent::GraphicsSceneMouseMove)
        p.mouseMoveEvent(&e);
    else
        p.mouseReleaseEvent(&e);
}

TEST(ScalingGraphicsView, ScalesThePreTransformRectIntoTheWidgetWithItsMargins)
{
    // The smaller ratio wins: 400 / 100 = 4 against 300 / 100 = 3 gives 3. With a top margin of 30
    // the height left is 270, so the scale is 2.7, and the scene starts 30 / 2.7 units above the
    // rectangle to keep those 30 pixels free.
    struct Case {
        int w, h, top;
        double scale, sceneTop;
    } cases[] = {{400, 300, 0, 3.0, 0.0}, {400, 300, 30, 2.7, -30.0 / 2.7}};
    for (const Case& c : cases) {
        QGraphicsScene scene;
        ScalingGraphicsView view(&scene);
        view.resize(c.w, c.h);
        view.setTopMargin(c.top);
        view.setPreTransformRect(QRectF(0, 0, 100, 100));
        view.scaleSceneToDimensions(c.w, c.h);
        EXPECT_DOUBLE_EQ(view.transform().m11(), c.scale) << c.top;
        EXPECT_DOUBLE_EQ(view.transform().m22(), c.scale);
        EXPECT_NEAR(scene.sceneRect().top(), c.sceneTop, 1e-9);
        EXPECT_DOUBLE_EQ(scene.sceneRect().width(), 100.0);
    }

    // Invalid rectangles are ignored; a view smaller than its margins keeps a usable transform.
    QGraphicsScene scene;
    ScalingGraphicsView view(&scene);
    view.setPreTransformRect(QRectF(0, 0, 100, 100));
    // A rectangle of zero width would leave no scale to compute, so the one set before has to
    // stay.
    view.setPreTransformRect(QRectF(0, 0, 0, 100));
    EXPECT_EQ(view.preTransformRect(), QRectF(0, 0, 100, 100));
    view.scaleSceneToDimensions(400, 300);
    view.setMargins(45);
    // 10 pixels less a margin of 45 is negative. The scale of 3 from the 400 x 300 call must
    // survive, since a zero or negative one would make the transform useless for mapping points
    // back.
    view.scaleSceneToDimensions(10, 10);
    EXPECT_TRUE(view.transform().isInvertible());
    EXPECT_DOUBLE_EQ(view.transform().m11(), 3.0);
    EXPECT_EQ(view.minimumSizeHint(), QSize(0, 0));
}

TEST(PolyLineItem, SnapsNearlyWholeSceneCoordinatesAndBoundsItsPoints)
{
    PlainLine line;
    // The first x is 4e-9 off a whole number and becomes exactly 3; the y beside it is 1e-5 off
    // and has to stay as it is. The exact comparisons below tell the two apart.
    line.SetLines({{Vector2D(3.000000004, 3.00001), Vector2D(-2.0, 7.5)}});
    ASSERT_EQ(line.GetSceneLines().size(), 1);
    EXPECT_EQ(line.GetSceneLines()[0][0].x(), 3.0);
    EXPECT_EQ(line.GetSceneLines()[0][0].y(), 3.00001);
    // Grown by 10 on every side (a draggable line).
    EXPECT_EQ(line.boundingRect(), QRectF(QPointF(-12.0, 3.00001 - 10.0), QPointF(13.0, 17.5)));

    // Without any point there is nothing to grow a margin around, so the bounds are a null
    // rectangle at the origin.
    PolyLineItem empty;
    empty.SetLines({{}});
    EXPECT_EQ(empty.boundingRect(), QRectF(0, 0, 0, 0));
}

TEST(PolyLineItem, KeepsItsScreenWidthWhateverTheZoom)
{
    QGraphicsScene scene;
    ScalingGraphicsView view(&scene);
    // The scene takes ownership in addItem, so the item is created with new and not deleted here.
    auto* line = new PlainLine;
    QPen pen = line->GetPen();
    pen.setWidthF(1.0);
    line->SetPen(pen);
    line->SetLines({{Vector2D(0, 0), Vector2D(10, 0)}});
    scene.addItem(line);
    // At four times the zoom a pen of 1 has to be 0.25 scene units wide, which is 1 pixel again on
    // the screen.
    view.scale(4, 4);
    RenderScene(view, 100, 100);
    ASSERT_FALSE(line->widths.empty());
    EXPECT_DOUBLE_EQ(line->widths.back(), 0.25);
}

TEST(BathyGridItem, LabelsDepthsInTheUnitAndScalesItsTextWithALowerLimit)
{
    QGraphicsScene scene;
    ScalingGraphicsView view(&scene);
    auto* grid = new BathyGridItem(true, false);
    grid->SetCoordinateConverter(SectorConverter());
    grid->SetMetricUnits(true);
    scene.addItem(grid);
    ASSERT_FALSE(grid->GetLines().empty());
    // Each line is horizontal; the 10 m line reads 32.8 ft.
    bool found = false;
    for (const Polyline& l : grid->GetLines()) {
        ASSERT_EQ(l.size(), 2u);
        EXPECT_DOUBLE_EQ(l[0].y, l[1].y);
        if (std::fabs(l[0].y - 10.0) < 1e-9)
            found = true;
    }
    EXPECT_TRUE(found);
    // LabelText takes metres in both unit settings and converts only the text: 10 m * 3.28 = 32.8
    // ft.
    EXPECT_EQ(grid->LabelText(10.0), "10.0 m");
    grid->SetMetricUnits(false);
    EXPECT_EQ(grid->LabelText(10.0), "32.8 ft");

    // The bounds reach 90 units times the text scale to the left of the lines. Adding 90 while the
    // scale is 1 therefore gives the left end of the lines themselves.
    const double linesLeft = grid->boundingRect().left() + 90.0;  // text scale 1 before any paint
    view.scale(10, 10);
    RenderScene(view, 200, 200);
    // The text scale is 1 / 10 = 0.1 at this zoom, held at its lower limit of 0.15. It is the
    // paint that updates it, hence the render before this check. The room for the text then
    // shrinks to 90 * 0.15 = 13.5 units.
    EXPECT_DOUBLE_EQ(grid->GetTextScale(), 0.15);
    grid->Regenerate();
    EXPECT_NEAR(grid->boundingRect().left(), linesLeft - 13.5, 1e-9);
}

// A laid-out label against drawText of its text at the same baseline: the same pixels for label
// fonts at the grid's text scales, whole and fractional view offsets, both raster formats.
TEST(LaidOutLabel, DrawsItsTextAsDrawTextDoes)
{
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (const double scale : {0.31, 0.77, 1.0, 1.25, 2.05, 3.3})
            for (const QString& text : {QString("28.0 m"), QString("-28.0 m"), QString("1000.0 ft")}) {
                SCOPED_TRACE(QString("%1 at %2").arg(text).arg(scale).toStdString());
                QImage expected(400, 300, format), got(400, 300, format);
                QFont font("Bitstream Vera Sans Mono", 10);
                // The size offsets the view scale: about 32 points at 0.31 and about 3 at 3.3. The
                // 0.15 limit would take hold above a scale of 6.7, beyond those tried here.
                font.setPointSizeF(10.0 * std::max(0.15, 1.0 / scale));
                // One layout serves all eight positions below, so it must not depend on where the
                // label is drawn.
                const LaidOutLabel label(text, font, &got);
                for (int i = 0; i < 8; ++i) {
                    QTransform view;
                    // The offsets run through different pixel fractions: i = 0 gives the whole 11,
                    // 7 and i = 1 gives 11.37, 7.21.
                    view.translate(0.37 * i + 11.0, 0.21 * (i % 5) + 7.0);
                    view.scale(scale, scale);
                    // Dividing by the scale keeps the text at about the same device position at
                    // every scale; the last baseline is near 257, 221 before the offset, inside
                    // the 400 x 300 image.
                    const QPoint baseline(int((40 + 31 * i) / scale), int((60 + 23 * i) / scale));
                    // Both images are cleared for each offset, so a mismatch belongs to the offset
                    // named in the message and not to text left from an earlier one.
                    expected.fill(QColor(20, 30, 40));
                    got.fill(QColor(20, 30, 40));
                    for (QImage* image : {&expected, &got}) {
                        QPainter p(image);
                        p.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
                        p.setTransform(view);
                        p.setFont(font);
                        p.setPen(zelk_gui_facade::RangeLabelColour());
                        if (image == &expected)
                            p.drawText(baseline, text);
                        else
                            label.Draw(&p, baseline);
                    }
                    ASSERT_EQ(got, expected) << "offset " << i;
                }
            }
}

TEST(BottomLineItem, DrawsEachPointWithThePenOfItsQuality)
{
    BottomLineItem bottom;
    // The last digit of each colour is the quality it must end up at, so a mix-up in the argument
    // order shows directly in the table below.
    bottom.SetQualityPens(3, 0xff000003u, 0xff000002u, 0xff000001u, 0xff000000u, 0xff000004u);
    // Colours come as good, low SNR, flyer, bad, multi-detect; pens are by quality 0 .. 4.
    const struct {
        int quality;
        QRgb colour;
    } cases[] = {{-3, 0xff000000u}, {0, 0xff000000u}, {1, 0xff000001u}, {2, 0xff000002u},
                 {3, 0xff000003u},  {4, 0xff000004u}, {7, 0xff000004u}, {15, 0xff000004u}};
    // Qualities outside 0 .. 4 are held at the nearest end: -3 takes the pen of 0, while 7 and 15
    // take that of 4.
    for (const auto& c : cases) {
        EXPECT_EQ(bottom.PenForQuality(c.quality).color().rgba(), c.colour) << c.quality;
        EXPECT_EQ(bottom.PenForQuality(c.quality).widthF(), 3.0);
    }

    // Without a view the factor is 1; a point without a quality takes the quality-0 pen.
    BottomLineItem dots;
    auto converter = SectorConverter();
    dots.SetCoordinateConverter(converter);
    // Three points but two qualities: 7 is held at 4, 3 is used as it is, and the third point
    // falls back to quality 0.
    dots.SetBottom({Vector2D(0, 10), Vector2D(0, 20), Vector2D(0, 30)}, {7, 3});
    QImage image(800, 800, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // This puts the apex at pixel 400, 600. The converter gives 500 pixels for 50 m, so a depth of
    // 20 m lies at row 600 - 200 = 400.
    painter.translate(400, 600);
    dots.paint(&painter, nullptr, nullptr);
    painter.end();
    const auto at = [&](double y) { return image.pixel(400, int(600 - 10 * y)); };
    // No pens were set on this item, so these are its default colours.
    EXPECT_EQ(at(10), 0xff55ffffu);  // multi-detect
    EXPECT_EQ(at(20), 0xff00ff00u);  // good
    EXPECT_EQ(at(30), 0xff800000u);  // bad
}

TEST(BottomLineItem, OverlappingPointsLookAsWhenDrawnOneByOne)
{
    // Dense points whose squares overlap, in runs of one quality and alone; one translucent pen.
    auto converter = SectorConverter();
    std::vector<Vector2D> points;
    std::vector<int32_t> qualities;
    // Neighbours are 0.1 m or 1 pixel apart and their squares 3 pixels wide, so they overlap. The
    // qualities form a run of 40, a single point, a run of 39, and then a mix that keeps changing
    // between 4 and 2.
    for (int i = 0; i < 120; ++i) {
        points.emplace_back(-6.0 + 0.1 * i, 20.0 + 0.05 * (i % 7));
        qualities.push_back(i < 40 ? 0 : i < 41 ? 3 : i < 80 ? 1 : (i % 3 == 0 ? 4 : 2));
    }
    // The flyer pen draws the run of quality 1. At half opacity two overlapping squares blend
    // twice, so drawing that run as one merged shape would give a different picture.
    for (const uint32_t flyer : {0xff0000ffu, 0x800000ffu}) {
        BottomLineItem bottom;
        bottom.SetCoordinateConverter(converter);
        bottom.SetQualityPens(3, 0xff00ff00u, 0xffff8c00u, flyer, 0xff800000u, 0xff55ffffu);
        bottom.SetBottom(points, qualities);
        const auto render = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(800, 800, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.translate(400, 600);
            draw(painter);
            return image;
        };
        const QImage item = render([&](QPainter& p) { bottom.paint(&p, nullptr, nullptr); });
        const QImage oneByOne = render([&](QPainter& p) {
            // The scene points keep the order and number of the points set, so one index serves
            // both them and the qualities.
            const QPolygonF& line = bottom.GetSceneLines().front();
            for (int i = 0; i < line.size(); ++i) {
                p.setPen(bottom.PenForQuality(qualities[size_t(i)]));
                p.drawPoints(&line[i], 1);
            }
        });
        EXPECT_TRUE(item == oneByOne) << std::hex << flyer;
    }
}

TEST(BottomLineItem, PointsSetStraightIntoAnImageLookAsThePaintEngineDrawsThem)
{
    // Points at random places, on whole and half pixels (edges on pixel centres) and far off, every pen
    // width the options offer, at the view's own scale and at another (fractional widths), both
    // raster formats, with and without a system clip as a partial repaint has. The engine's own
    // drawing, which a clip of the painter's own keeps, is the reference. A translucent pen and an
    // antialiased paint are left to the engine.
    auto converter = SectorConverter();
    std::vector<Vector2D> points;
    std::vector<int32_t> qualities;
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    uint32_t seed = 7;
    const auto next = [&seed] {
        // The unsigned product wraps modulo 2^32 by definition. The upper 24 bits divided by 2^24
        // give a value from 0 up to, but not including, 1, so next() * 5.0 below never reaches 5.
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    // Odd points are random. Even ones lie on a grid of 0.25 m or 2.5 pixels, so they alternate
    // between whole and half pixels: i = 2 gives x = -9.75 m, or -97.5 pixels.
    for (int i = 0; i < 400; ++i) {
        if (i % 2)
            points.emplace_back(-20.0 + 40.0 * next(), 5.0 + 30.0 * next());
        else
            points.emplace_back(-10.0 + 0.25 * (i / 2 % 80), 20.0 + 0.25 * (i % 9));
        qualities.push_back(i % 97 < 40 ? 3 : int(next() * 5.0));
    }
    // Points far outside the image, and one that is no number.
    for (const Vector2D& p : {Vector2D(4e6, 20.0), Vector2D(-3.0, -9e7), Vector2D(std::nan(""), 20.0)}) {
        // Points and qualities are inserted at the same index to stay paired. Index 100 falls
        // inside a run of quality 3, so the strays sit in the middle of points drawn with one pen.
        points.insert(points.begin() + 100, p);
        qualities.insert(qualities.begin() + 100, 3);
    }
    // The view's scale sets the pen width in scene units and the painter's scale turns it into
    // pixels. Where both agree they cancel out; in the last placement a pen of 3 becomes 3 *
    // 1.3719, about 4.1 pixels.
    const struct {
        double view, painter;
        QPointF shift;
    } placements[] = {{1.0, 1.0, {400, 600}},         {1.0, 1.0, {400.5, 600.25}}, {2.0, 2.0, {400, 900}},
                      {0.5, 0.5, {400, 400}},         {1.3719, 1.3719, {400.3, 700.9}},
                      {0.7311, 0.7311, {401.1, 500.6}}, {1.0, 1.3719, {400.3, 700.9}}};
    // Two separate rectangles with a gap of 10 rows between them, so clipping to their common
    // bounds would draw too much.
    const QRegion partial = QRegion(100, 150, 500, 260) + QRegion(350, 420, 200, 300);
    for (const int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
        for (const uint32_t flyer : {0xff0000ffu, 0x800000ffu})
            for (const auto& at : placements)
                for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
                    for (const bool clipped : {false, true})
                        for (const bool antialiased : {false, true}) {
                            // Antialiasing is tried with one pen set only. That leaves 20 + 1
                            // combinations of width, flyer colour and antialiasing for each of 7
                            // placements, 2 formats and 2 clip states: 588 comparisons.
                            if (antialiased && (width != 3 || flyer != 0xff0000ffu))
                                continue;
                            QGraphicsScene scene;
                            // The view is never shown. It is there to give the item a view scale,
                            // which may differ from that of the painter used below.
                            QGraphicsView view(&scene);
                            view.setTransform(QTransform::fromScale(at.view, at.view));
                            auto* bottom = new BottomLineItem;
                            scene.addItem(bottom);
                            bottom->SetCoordinateConverter(converter);
                            bottom->SetQualityPens(width, 0xff00ff00u, 0xffff8c00u, flyer, 0xff800000u, 0xff55ffffu);
                            bottom->SetBottom(points, qualities);
                            const auto render = [&](bool engine) {
                                QImage image(800, 800, format);
                                image.fill(0xff203040u);
                                if (clipped)
                                    image.paintEngine()->setSystemClip(partial);
                                QPainter painter(&image);
                                // The clip is set before translate and scale, so it is in image
                                // pixels and cuts off nothing; its presence alone is what selects
                                // the engine's drawing.
                                if (engine)
                                    painter.setClipRect(image.rect());
                                painter.setRenderHint(QPainter::Antialiasing, antialiased);
                                painter.translate(at.shift);
                                painter.scale(at.painter, at.painter);
                                bottom->paint(&painter, nullptr, nullptr);
                                painter.end();
                                return image;
                            };
                            EXPECT_TRUE(render(false) == render(true))
                                << "width " << width << " flyer " << std::hex << flyer << std::dec << " view "
                                << at.view << " painter " << at.painter << " format " << format << " clipped "
                                << clipped << " antialiased " << antialiased;
                        }
}

// The engine draws this one's points itself: a clip of the painter's own keeps them from being
// set straight into the image, and covers the whole window.
class EngineDrawnBottom : public BottomLineItem {
public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        // Save and restore keep the wide clip from reaching whatever is painted after this item.
        painter->save();
        // setClipRect takes item coordinates, so the device rectangle of 10000 pixels to each side
        // is mapped back through the inverse transform first.
        painter->setClipRect(painter->transform().inverted().mapRect(QRectF(-1e4, -1e4, 2e4, 2e4)));
        BottomLineItem::paint(painter, option, widget);
        painter->restore();
    }
};

TEST(BottomLineItem, AWindowShowsThePointsAsThePaintEngineDrawsThem)
{
    // In a window, where the viewport lies inside the view's frame in the backing store and a
    // small repaint is clipped to its region, at the view's scale as the wedge sets it.
    auto converter = SectorConverter();
    // Each window owns its view as a child and each scene owns its item. The two sets are built
    // alike except for the item's class, so any difference in the pictures comes from how the
    // points are drawn.
    QWidget windows[2];
    QGraphicsScene scenes[2];
    BottomLineItem* items[2] = {new BottomLineItem, new EngineDrawnBottom};
    QGraphicsView* views[2];
    for (int k = 0; k < 2; ++k) {
        // A fixed scene rectangle keeps the view from shifting as the points change. At 0.7313 it
        // takes about 512 x 219 pixels and fits the 620 x 450 view without scroll bars.
        scenes[k].setSceneRect(-350, -350, 700, 300);
        scenes[k].addItem(items[k]);
        items[k]->SetCoordinateConverter(converter);
        items[k]->SetQualityPens(3, 0xff00ff00u, 0xffff8c00u, 0xff0000ffu, 0xff800000u, 0xff55ffffu);
        views[k] = new QGraphicsView(&scenes[k], &windows[k]);
        views[k]->setGeometry(13, 21, 620, 450);
        views[k]->setTransform(QTransform::fromScale(0.7313, 0.7313));
        windows[k].resize(660, 500);
        windows[k].show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows[k]));
    }
    for (int ping = 0; ping < 4; ++ping) {
        std::vector<Vector2D> points;
        std::vector<int32_t> qualities;
        for (int i = 0; i < 300; ++i) {
            points.emplace_back(-30.0 + 0.2 * i, 25.0 + 3.0 * std::sin(0.05 * i + ping));
            // The qualities come in runs of 7 and move on by one with each ping, so the colours
            // change along with the curve.
            qualities.push_back((i / 7 + ping) % 5);
        }
        for (int k = 0; k < 2; ++k) {
            items[k]->SetBottom(points, qualities);
            // The last pings repaint only a band across the points.
            if (ping >= 2)
                views[k]->viewport()->repaint(QRect(100, 120 + 20 * ping, 300, 90));
            else
                views[k]->viewport()->repaint();
        }
        // The picture is taken from the screen because grabbing the widget would paint it anew
        // into a pixmap, past the backing store that this test is about.
        const QImage shown = windows[0].windowHandle()->screen()->grabWindow(windows[0].winId()).toImage();
        const QImage expected = windows[1].windowHandle()->screen()->grabWindow(windows[1].winId()).toImage();
        EXPECT_TRUE(shown == expected) << "ping " << ping;
    }
}

TEST(GraphicsDistanceLineItem, TicksTheRulerFromItsFirstStepToItsEnd)
{
    GraphicsDistanceLineItem ruler;
    auto converter = SectorConverter();
    ruler.SetCoordinateConverter(converter);
    ruler.SetTickMarks(true, 1);
    ruler.Recompute();
    std::vector<double> values;
    for (const auto& [v, tick] : ruler.GetTicks())
        values.push_back(v);
    // The 50 m range is ticked every 5 m: there is no tick at 0, and the tenth one lies on the end
    // itself.
    ASSERT_EQ(values.size(), 10u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], 5.0 * double(i + 1), 1e-9);
    EXPECT_EQ(ruler.TickText(5.0), "5 m");
    EXPECT_EQ(ruler.TickText(50.0), "50 m");
    // Along the start angle (135 degrees) from the apex to the stop range.
    EXPECT_NEAR(ruler.GetMetricRuler().end.GetAngle().Degrees(), 135.0, 1e-9);
    EXPECT_NEAR(ruler.GetMetricRuler().end.Length(), 50.0, 1e-9);
    // 50 m are 500 pixels, and 500 * cos(135 degrees) = -353.553.
    EXPECT_NEAR(ruler.GetSceneRuler().end.x, -353.553, 1e-3);

    // Mode 2 without a beam count lies on the end angle; a beam index moves it.
    GraphicsDistanceLineItem beam;
    beam.SetCoordinateConverter(converter);
    beam.SetAngleMode(2);
    // A beam count of 0 must not be divided by; the ruler then lies on the converter's 45 degree
    // side. With 64 beams, beam 8 is 8 / 64 of the 90 degree sector further on, at 56.25 degrees.
    beam.SetBeam(0, 0);
    EXPECT_NEAR(beam.GetMetricRuler().end.GetAngle().Degrees(), 45.0, 1e-9);
    beam.SetBeam(8, 64);
    EXPECT_NEAR(beam.GetMetricRuler().end.GetAngle().Degrees(), 45.0 + 90.0 * 8 / 64, 1e-9);

    // A converter without range changes nothing.
    GraphicsDistanceLineItem none;
    // This converter was never given scan parameters. The ruler has to keep its initial state: no
    // ticks and zero length.
    none.SetCoordinateConverter(std::make_shared<CoordinateConverter>());
    none.Recompute();
    EXPECT_TRUE(none.GetTicks().empty());
    EXPECT_EQ(none.GetMetricRuler().end.Length(), 0.0);
}

TEST(DragableLineItem, GrabsWithinTenUnitsOfTheLineOnly)
{
    PlainLine line;
    line.SetLines({{Vector2D(0, 0), Vector2D(100, 0)}});
    const QRectF band = line.shape().boundingRect();
    // The grab area reaches 10 units to both sides of the line but not past its ends, hence 100 x
    // 20. The bounds below are larger, 120 x 20, and so enclose it.
    EXPECT_NEAR(band.width(), 100.0, 1e-9);
    EXPECT_NEAR(band.height(), 20.0, 1e-9);
    EXPECT_EQ(line.boundingRect(), QRectF(-10, -10, 120, 20));
    EXPECT_TRUE(line.shape().contains(QPointF(50, 9)));
    EXPECT_FALSE(line.shape().contains(QPointF(50, 11)));

    PlainLine dot;
    // One point makes no line, so there is nothing to grab and no area to repaint.
    dot.SetLines({{Vector2D(5, 5)}});
    EXPECT_TRUE(dot.shape().isEmpty());
    EXPECT_TRUE(dot.boundingRect().isNull());
}

TEST(DragableLineItem, GateHandlersClampThePreviewAndTheOffsetTheyLeave)
{
    auto converter = SectorConverter(50.0, 135.0, 45.0, 5.0, 20.0);
    const LineMaker depthLine = [](GridFactory* f, double v) { return f->MakeDepthLine(v); };
    // The depth is the gate plus the offset, with the start gate at 5 and the stop gate at 20. A
    // start at 5 + 30 = 35 is held at the stop, 20, and one at 5 - 10 at 0. A stop at 20 - 30 is
    // held at the start, 5, but has no upper limit here: 120 m passes although the range is 50.
    struct Case {
        bool start;
        bool metric;
        double offset;
        double depth;
        const char* label;
    } cases[] = {
        {true, true, 30.0, 20.0, "Start Depth 20.0m"},   {true, true, -10.0, 0.0, "Start Depth 0.0m"},
        {true, true, 3.5, 8.5, "Start Depth 8.5m"},      {false, true, -30.0, 5.0, "Stop Depth 5.0m"},
        {false, false, 10.0, 30.0, "Stop Depth 98.4ft"}, {false, true, 100.0, 120.0, "Stop Depth 120.0m"},
    };
    for (const Case& c : cases) {
        PlainLine item;
        item.SetCoordinateConverter(converter);
        item.SetMetricUnits(c.metric);
        const DragHandler h = c.start ? MakeStartDepthDragHandler(depthLine) : MakeStopDepthDragHandler(depthLine);
        QString label;
        // The handler reads and rewrites this offset. The depth drag must change y only, so x
        // carries a value that has to come back untouched.
        Vector2D offset(1.0, c.offset);
        h(&item, item.GetGridFactory(), converter, label, offset);
        EXPECT_EQ(label, c.label);
        // The offset is cut back along with the depth: 30 becomes 20 - 5 = 15. Gate plus offset
        // thus equals the depth shown in the label.
        EXPECT_NEAR(offset.y, c.depth - (c.start ? 5.0 : 20.0), 1e-9) << c.label;
        EXPECT_EQ(offset.x, 1.0);
        ASSERT_EQ(item.GetPreviewLines().size(), 1u);
        EXPECT_NEAR(item.GetPreviewLines()[0][0].y, c.depth, 1e-9);
    }
}

TEST(DragableLineItem, ADragKeepsTheHandlersOffsetAndEndsWithoutItsPreview)
{
    auto converter = SectorConverter(50.0, 135.0, 45.0, 5.0, 20.0);
    PlainLine item;
    item.SetCoordinateConverter(converter);
    item.SetLines({{Vector2D(-10, 5), Vector2D(10, 5)}});
    item.SetDragHandler(MakeStartDepthDragHandler([](GridFactory* f, double v) { return f->MakeDepthLine(v); }));
    std::vector<double> sent;
    // The handler reads the offset from the item, so a release must call it before the drag state
    // is cleared; the checks after the release expect an offset of 0.
    item.SetReleaseHandler([&](DragableLineItem* i, std::shared_ptr<CoordinateConverter> c) {
        sent.push_back(i->DragOffset().y + c->GetScanStart());
    });
    // Scene rows are -10 per metre: 30 m down is 300 pixels down.
    SceneMouse(item, QEvent::GraphicsSceneMousePress, QPointF(0, -50));
    SceneMouse(item, QEvent::GraphicsSceneMouseMove, QPointF(0, -350));
    EXPECT_TRUE(item.IsDragging());
    EXPECT_FALSE(item.GetPreviewLines().empty());
    // 5 + 30 = 35 m is held at the stop gate of 20 m, which leaves an offset of 15.
    EXPECT_NEAR(item.DragOffset().y, 15.0, 1e-9);
    SceneMouse(item, QEvent::GraphicsSceneMouseRelease, QPointF(0, -350));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0], 20.0, 1e-9);  // the preview's 20 m, not 5 + 30
    EXPECT_TRUE(item.GetPreviewLines().empty());
    EXPECT_FALSE(item.IsDragging());
    EXPECT_EQ(item.DragOffset().y, 0.0);

    // Without a range a press starts no drag, and the release calls nothing.
    PlainLine still;
    still.SetCoordinateConverter(std::make_shared<CoordinateConverter>());
    // A call here would add an entry to sent, so its unchanged size of 1 below proves that the
    // handler was not run.
    still.SetReleaseHandler([&](DragableLineItem*, std::shared_ptr<CoordinateConverter>) { sent.push_back(-1); });
    SceneMouse(still, QEvent::GraphicsSceneMousePress, QPointF(0, 0));
    SceneMouse(still, QEvent::GraphicsSceneMouseMove, QPointF(0, 10));
    SceneMouse(still, QEvent::GraphicsSceneMouseRelease, QPointF(0, 10));
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_FALSE(still.IsDragging());
}

}  // namespace

// A label's rectangle is measured in the painted widget's own coordinates also when the paint is
// redirected (into its window's backing store, or a pixmap its parent is grabbed into): there the
// kept-clear area of the widget holds, and the overlay's place is known.
TEST(LabelExclusion, LabelRectsAreInThePaintedWidgetsCoordinates)
{
    // The rectangle and the verdict are taken inside paintEvent, while the painter is still
    // redirected, and read by the test after the paint.
    class Probe : public QWidget {
    public:
        using QWidget::QWidget;
        QRect drawn;
        bool allowed = true;
    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.translate(5, 5);
            drawn = zelk_gui_facade::DeviceLabelRect(&painter, QRectF(10, 20, 30, 10));
            allowed = zelk_gui_facade::LabelAllowed(this, drawn);
        }
    };
    QWidget window;
    window.resize(400, 300);
    auto* probe = new Probe(&window);
    // The label is at 15, 25 in the probe, so at 65, 65 in the window. The area at 60, 60 would
    // cover it if the two coordinate systems were mixed up.
    probe->setGeometry(50, 40, 200, 100);
    for (const QRect& area : {QRect(), QRect(0, 0, 12, 12), QRect(20, 30, 5, 5), QRect(60, 60, 40, 20)}) {
        SCOPED_TRACE(area.x());
        zelk_gui_facade::SetLabelExclusion(probe, area);
        // grab() paints the window and its child into a pixmap, so both results are fresh for
        // every area.
        window.grab();
        EXPECT_EQ(probe->drawn, QRect(15, 25, 30, 10));
        // Only an area over the label itself keeps it out; the same area in the window's
        // coordinates (60,60) does not.
        EXPECT_EQ(probe->allowed, area != QRect(20, 30, 5, 5));
    }
}

// A view too small for the ticks: the labels that would cover one drawn before them (on the
// ruler or on its peer) or stand over the view's edge are left out, the others drawn.
TEST(GraphicsDistanceLineItem, LeavesOutLabelsThatWouldCoverAnotherOrBeCut)
{
    auto converter = SectorConverter();
    QGraphicsScene scene;
    auto* left = new GraphicsDistanceLineItem;
    auto* right = new GraphicsDistanceLineItem;
    for (auto [ruler, mode, label] : {std::make_tuple(left, 0, "L"), std::make_tuple(right, 1, "R")}) {
        ruler->SetCoordinateConverter(converter);
        ruler->SetAngleMode(mode);
        ruler->SetLabel(label);
        ruler->SetTickMarks(true, 1);
        ruler->Recompute();
        scene.addItem(ruler);
    }
    // The right ruler leaves out labels that would cover the left one's. The left one was added to
    // the scene first, and items of equal stacking order are painted in that order, so its labels
    // are known by then.
    right->SetLabelPeer(left);
    for (const QSize size : {QSize(900, 700), QSize(200, 150)}) {
        SCOPED_TRACE(size.width());
        QGraphicsView view(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.fitInView(scene.itemsBoundingRect(), Qt::KeepAspectRatio);
        // The grab runs a full paint at the fitted scale, which is what fills the lists of drawn
        // labels read next.
        view.viewport()->grab();
        std::vector<std::pair<QString, QRect>> all = left->GetDrawnLabels();
        // begin() and end() come from two calls, so GetDrawnLabels must return a reference to one
        // list and not a copy.
        all.insert(all.end(), right->GetDrawnLabels().begin(), right->GetDrawnLabels().end());
        // Without a minimum, rulers that left out all their labels would pass the checks below.
        EXPECT_GE(all.size(), 4u);
        const QRect area = view.viewport()->rect().adjusted(-2, -2, 2, 2);
        for (std::size_t a = 0; a < all.size(); ++a) {
            EXPECT_TRUE(area.contains(all[a].second)) << all[a].first.toStdString();
            for (std::size_t b = a + 1; b < all.size(); ++b)
                EXPECT_FALSE(all[a].second.intersects(all[b].second))
                    << all[a].first.toStdString() << " and " << all[b].first.toStdString();
        }
    }
}

// Range labels of the grid and of the rulers are drawn in one grey brighter than 4.5:1 on black,
// and never in the overlay's white.
TEST(RangeLabels, GridAndRulerLabelsShareAReadableGreyThatIsNotWhite)
{
    const QColor grey = zelk_gui_facade::RangeLabelColour();
    // This is the sRGB channel made linear, as in the WCAG contrast formula. Black has luminance
    // 0, so the contrast is (L + 0.05) / 0.05, and 4.5 needs a channel of about 117 or more. For a
    // grey the channel weights add up to 1, so red alone stands for the whole colour.
    const auto luminance = [](int c) {
        const double s = c / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    EXPECT_GE((luminance(grey.red()) + 0.05) / 0.05, 4.5);
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue() && grey.red() < 255);

    const auto converter = SectorConverter();
    auto* grid = new BathyGridItem(true, false);
    grid->SetCoordinateConverter(converter);
    grid->SetMetricUnits(true);
    auto* ruler = new GraphicsDistanceLineItem;
    ruler->SetCoordinateConverter(converter);
    ruler->SetLabel("L");
    ruler->SetTickMarks(true, 1);
    ruler->Recompute();
    // Each item joins a scene local to its own turn, which deletes it at the end of that turn.
    // Neither item may be used after its turn; the comparison with grid below looks only at the
    // pointer.
    const std::vector<std::pair<const char*, QGraphicsItem*>> items = {{"grid", grid}, {"ruler", ruler}};
    for (const auto& [name, item] : items) {
        SCOPED_TRACE(name);
        QGraphicsScene scene;
        scene.addItem(item);
        QGraphicsView view(&scene);
        view.setBackgroundBrush(Qt::black);
        const QImage image = RenderScene(view, 900, 700);
        std::vector<QRect> labels;
        if (item == grid)
            for (const QRect& r : grid->GetDrawnLabels())
                labels.push_back(r);
        else
            for (const auto& drawn : ruler->GetDrawnLabels())
                labels.push_back(drawn.second);
        // An empty list would let the check for grey pixels pass without looking at any label.
        ASSERT_GE(labels.size(), 3u);
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += image.pixelColor(x, y) == QColor(Qt::white);
        EXPECT_EQ(white, 0);
        for (const QRect& r : labels) {
            // Smoothed glyph edges mix with the black behind them, so one pixel of the exact grey
            // in each rectangle is enough. bottom() and right() are the last row and column inside
            // a QRect, hence the inclusive loops.
            int inGrey = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    inGrey += image.pixelColor(x, y) == grey;
            EXPECT_GT(inGrey, 0) << r.x() << "," << r.y();
        }
    }
}
