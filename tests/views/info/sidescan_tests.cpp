// The sidescan display: its scales follow the swath, the units and the layout's time span; the
// picture is refitted only when its size changes.
#include "FakeDisplay.h"

#include "views/SideScanDisplay.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>

#include <QApplication>

#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

using namespace zelk_gui_facade;

namespace {

QwtScaleDiv Division(QwtScaleWidget* scale) { return scale->scaleDraw()->scaleDiv(); }

// Makes the data of one sidescan picture. The time and speed set the swath, the distance sound
// covers there and back: 0.05 s at 1000 m/s is 50 m of path, 25 m to each side.
std::shared_ptr<ProcessedSideScanData> Picture(int width, int height, double time, double speed)
{
    auto data = std::make_shared<ProcessedSideScanData>();
    data->image = QImage(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it gives the picture a known content.
    data->image.fill(Qt::gray);
    data->end_time = time;
    data->sound_velocity = speed;
    return data;
}

}  // namespace

TEST(SideScanDisplay, ScalesFollowTheSwathUnitsAndSpan)
{
    auto display = std::make_shared<FakeDisplay>();
    SideScanDisplay ss;
    ss.SetVeduru(display);
    // Before any picture or layout the scales already have a range, 10 m to the side and 30 s
    // back.
    EXPECT_EQ(Division(ss.GetDistanceScale()).lowerBound(), -10.0);
    EXPECT_EQ(Division(ss.GetTimeScale()).lowerBound(), -30.0);
    EXPECT_EQ(ss.GetBaseView()->objectName(), QStringLiteral("_baseView"));

    // The display fetches the picture when SSReady arrives, so it has to be in the fake before the
    // signal.
    display->sidescan = Picture(64, 32, 0.05, 1000.0);
    emit display->SSReady();
    EXPECT_EQ(ss.GetHalfWidth(), 25);
    EXPECT_EQ(Division(ss.GetDistanceScale()).lowerBound(), -25.0);
    EXPECT_EQ(Division(ss.GetDistanceScale()).upperBound(), 25.0);
    // This pointer is used again after the unit change, so the display has to keep its scale draw
    // and change the labels within it, not install a new one.
    const QwtScaleDraw* draw = ss.GetDistanceScale()->scaleDraw();
    // Distances carry no sign, port and starboard reading alike, while the time scale below keeps
    // its minus for the past.
    EXPECT_EQ(draw->label(-20).text(), QStringLiteral("20 m"));
    EXPECT_EQ(draw->label(20).text(), QStringLiteral("20 m"));
    EXPECT_EQ(ss.GetTimeScale()->scaleDraw()->label(-10).text(), QStringLiteral("-10 s"));

    display->options.metric = false;
    emit display->OptionsChanged(OptionsHint(2));  // whatever the flag word
    // 25 m / 0.3048 is 82.02 ft. The existing picture's scale changes at once, without another
    // SSReady.
    EXPECT_NEAR(Division(ss.GetDistanceScale()).upperBound(), 82.02, 0.005);
    EXPECT_NEAR(Division(ss.GetDistanceScale()).lowerBound(), -82.02, 0.005);
    EXPECT_EQ(draw->label(-20).text(), QStringLiteral("20 ft"));

    display->layout.sidescanLength = 12.0;
    // The new length of 12 s is already in the layout, but these bits do not announce a layout
    // change, so the scale must stay at -30 until bit 1 comes.
    emit display->DisplayChanged(DisplayHint(2 | 4 | 8));
    EXPECT_EQ(Division(ss.GetTimeScale()).lowerBound(), -30.0);
    emit display->DisplayChanged(DisplayHint(1));
    EXPECT_EQ(Division(ss.GetTimeScale()).lowerBound(), -12.0);
    EXPECT_EQ(Division(ss.GetTimeScale()).upperBound(), 0.0);
}

TEST(SideScanDisplay, NarrowSwathKeepsAUnitScale)
{
    SideScanDisplay ss;
    ss.ShowSideScan(QImage(8, 8, QImage::Format_RGB32), 0.001, 1500.0);  // 0.75 m
    // Half of 0.001 s times 1500 m/s is 0.75 m, which is cut to 0, not rounded to 1. The scale
    // then falls back to one unit on each side, since a range from 0 to 0 could not be drawn.
    EXPECT_EQ(ss.GetHalfWidth(), 0);
    EXPECT_EQ(Division(ss.GetDistanceScale()).lowerBound(), -1.0);
    EXPECT_EQ(Division(ss.GetDistanceScale()).upperBound(), 1.0);
}

TEST(SideScanDisplay, RefitsOnlyWhenThePictureSizeChanges)
{
    SideScanDisplay ss;
    ss.resize(400, 300);
    ss.show();
    QImage image(100, 50, QImage::Format_RGB32);
    ss.ShowSideScan(image, 0.05, 1000.0);
    EXPECT_FALSE(ss.GetBaseView()->transform().isIdentity());

    // The identity serves as a mark: a refit would overwrite it, so finding it untouched after a
    // picture of the same size proves that none took place.
    ss.GetBaseView()->resetTransform();
    ss.ShowSideScan(image, 0.05, 1000.0);
    EXPECT_TRUE(ss.GetBaseView()->transform().isIdentity());

    // Only the width differs from the picture before, which is enough to require a new fit.
    ss.ShowSideScan(QImage(200, 50, QImage::Format_RGB32), 0.05, 1000.0);
    EXPECT_FALSE(ss.GetBaseView()->transform().isIdentity());

    // Stretched to the view: the picture's corners map to the view's corners.
    const QRect mapped = ss.GetBaseView()->mapFromScene(QRectF(0, 0, 200, 50)).boundingRect();
    const QRect viewport = ss.GetBaseView()->viewport()->rect();
    // A few pixels of tolerance, as the corners are mapped to whole view coordinates.
    EXPECT_NEAR(mapped.width(), viewport.width(), 3);
    EXPECT_NEAR(mapped.height(), viewport.height(), 3);
}

// The view paints as one with a cached black background under the picture: its viewport grabs
// the same pixels for pictures and view sizes whose scales are whole, fractional, up and down.
TEST(SideScanDisplay, PictureLooksAsOverACachedBackground)
{
    struct Case {
        QSize picture, view;
    };
    // The last pair stretches the width about 6.3 times and shrinks the height to about 0.62, so
    // both directions occur in one picture; 300 x 200 in a view of the same size is the nearly
    // unscaled case.
    const Case cases[] = {
        {{1600, 800}, {1180, 350}}, {{160, 80}, {403, 301}}, {{300, 200}, {300, 200}}, {{97, 413}, {611, 257}}};
    for (const Case& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB32);
        // The pattern changes from pixel to pixel in all three channels, so a small shift or a
        // different smoothing shows up in the comparison.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255));
        SideScanDisplay ss;
        ss.show();
        // Comes after show, whose layout pass would otherwise give the view its own size again.
        ss.GetBaseView()->resize(c.view);
        ss.ShowSideScan(picture, 0.05, 1000.0);

        // The view as set up with a cached background.
        QGraphicsScene scene;
        scene.setBackgroundBrush(Qt::black);
        auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(picture));
        item->setTransformationMode(Qt::SmoothTransformation);
        scene.addItem(item);
        QGraphicsView reference(&scene);
        reference.setCacheMode(QGraphicsView::CacheBackground);
        reference.setOptimizationFlag(QGraphicsView::DontSavePainterState);
        reference.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.setRenderHints(reference.renderHints() | QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        reference.viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        // Takes the size the view really has, so that both fits start from the same viewport.
        reference.resize(ss.GetBaseView()->size());
        reference.show();
        reference.fitInView(QRectF(picture.rect()), Qt::IgnoreAspectRatio);
        // Equal transforms are the condition for comparing pixels; if they differ, the picture
        // comparison below would say nothing about the painting.
        ASSERT_EQ(reference.viewportTransform(), ss.GetBaseView()->viewportTransform()) << c.view.width();
        const QImage shown = ss.GetBaseView()->viewport()->grab().toImage();
        EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0)) << c.view.width();
        EXPECT_TRUE(shown == reference.viewport()->grab().toImage()) << c.view.width();
    }
}

// The time scale's end labels ("0 s", "-30 s") are drawn whole: no glyph pixel on the scale's
// first or last row, where the widget cuts it, at the display's smallest and at a large size.
TEST(SideScanDisplay, EndLabelsOfTheTimeScaleAreWhole)
{
    SideScanDisplay display;
    display.ShowSideScan(QImage(64, 64, QImage::Format_RGB32), 0.2, 1500.0);
    // The minimum size leaves the labels the least room, so it is the likelier one to cut them;
    // the large one checks the usual proportions.
    for (const QSize size : {display.minimumSizeHint(), QSize(1280, 500)}) {
        display.resize(size);
        display.show();
        QApplication::processEvents();
        QwtScaleWidget* scale = display.GetTimeScale();
        const QImage image = scale->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // With so few rows the first and the last would lie next to each other and the check would
        // mean nothing.
        ASSERT_GT(image.height(), 4);
        for (const int y : {0, image.height() - 1}) {
            // Counts pixels brighter than the dark ground on one edge row; a label that runs past
            // the widget leaves part of a glyph there, a whole one leaves the row empty.
            int lit = 0;
            for (int x = 0; x < image.width() * 2 / 3; ++x)  // the labels, left of the ticks
                lit += qGray(image.pixel(x, y)) > 60;
            EXPECT_EQ(lit, 0) << "a label cut at row " << y << " of " << image.height() << " at " << size.width()
                              << "x" << size.height();
        }
    }
}
