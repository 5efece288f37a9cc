// The sidescan display: its scales follow the swath, the units and the layout's time span; the
// picture is refitted only when its size changes.
#include "FakeDisplay.h"

#include "views/SideScanDisplay.h"

#include <QGraphicsView>
#include <QImage>
#include <QScrollBar>

#include <string>

#include <qwt_scale_div.h>
#include <qwt_scale_widget.h>

using namespace zelk_gui_facade;

namespace {

QwtScaleDiv Division(QwtScaleWidget* scale) { return scale->scaleDraw()->scaleDiv(); }

std::shared_ptr<ProcessedSideScanData> Picture(int width, int height, double time, double speed)
{
    auto data = std::make_shared<ProcessedSideScanData>();
    data->image = QImage(width, height, QImage::Format_RGB32);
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
    EXPECT_EQ(Division(ss.GetDistanceScale()).lowerBound(), -10.0);
    EXPECT_EQ(Division(ss.GetTimeScale()).lowerBound(), -30.0);
    EXPECT_EQ(ss.GetBaseView()->objectName(), QStringLiteral("_baseView"));

    display->sidescan = Picture(64, 32, 0.05, 1000.0);
    emit display->SSReady();
    EXPECT_EQ(ss.GetHalfWidth(), 25);
    EXPECT_EQ(Division(ss.GetDistanceScale()).lowerBound(), -25.0);
    EXPECT_EQ(Division(ss.GetDistanceScale()).upperBound(), 25.0);
    const QwtScaleDraw* draw = ss.GetDistanceScale()->scaleDraw();
    EXPECT_EQ(draw->label(-20).text(), QStringLiteral("20 m"));
    EXPECT_EQ(draw->label(20).text(), QStringLiteral("20 m"));
    EXPECT_EQ(ss.GetTimeScale()->scaleDraw()->label(-10).text(), QStringLiteral("-10 s"));

    display->options.metric = false;
    emit display->OptionsChanged(OptionsHint(2));  // whatever the flag word
    EXPECT_NEAR(Division(ss.GetDistanceScale()).upperBound(), 82.02, 0.005);
    EXPECT_NEAR(Division(ss.GetDistanceScale()).lowerBound(), -82.02, 0.005);
    EXPECT_EQ(draw->label(-20).text(), QStringLiteral("20 ft"));

    display->layout.sidescanLength = 12.0;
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

    ss.GetBaseView()->resetTransform();
    ss.ShowSideScan(image, 0.05, 1000.0);
    EXPECT_TRUE(ss.GetBaseView()->transform().isIdentity());

    ss.ShowSideScan(QImage(200, 50, QImage::Format_RGB32), 0.05, 1000.0);
    EXPECT_FALSE(ss.GetBaseView()->transform().isIdentity());

    // Stretched to the view: the picture's corners map to the view's corners.
    const QRect mapped = ss.GetBaseView()->mapFromScene(QRectF(0, 0, 200, 50)).boundingRect();
    const QRect viewport = ss.GetBaseView()->viewport()->rect();
    EXPECT_NEAR(mapped.width(), viewport.width(), 3);
    EXPECT_NEAR(mapped.height(), viewport.height(), 3);
}

TEST(SideScanDisplay, PaintsWhatAViewWithACachedBlackBackgroundPaints)
{
    // The black background goes only around the opaque picture; the viewport's pixels are those
    // of a view that blits its cached background under the picture, whatever the picture's size
    // against the view's, into either format of a backing store.
    const struct {
        QSize view, picture;
    } cases[] = {{{400, 300}, {100, 50}}, {{400, 300}, {383, 277}}, {{523, 411}, {800, 1600}}, {{260, 240}, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.view.width()) + "x" + std::to_string(c.view.height()) + " picture " +
                     std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()));
        SideScanDisplay ss;
        ss.resize(c.view);
        ss.show();
        QImage picture(c.picture, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb((x * 13) & 255, (y * 7) & 255, (x + y) & 255));
        ss.ShowSideScan(picture, 0.05, 1000.0);
        QGraphicsView* view = ss.GetBaseView();

        QGraphicsView reference(view->scene());
        reference.setCacheMode(QGraphicsView::CacheBackground);
        reference.setRenderHints(view->renderHints());
        reference.setOptimizationFlags(view->optimizationFlags());
        reference.setFrameShape(QFrame::NoFrame);
        reference.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        reference.resize(view->viewport()->size());
        reference.show();
        reference.setTransform(view->transform());
        reference.horizontalScrollBar()->setValue(view->horizontalScrollBar()->value());
        reference.verticalScrollBar()->setValue(view->verticalScrollBar()->value());
        ASSERT_EQ(reference.viewport()->size(), view->viewport()->size());
        ASSERT_EQ(reference.viewportTransform(), view->viewportTransform());

        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            QImage expected(view->viewport()->size(), format), shown(view->viewport()->size(), format);
            expected.fill(Qt::magenta);
            shown.fill(Qt::magenta);
            reference.viewport()->render(&expected, QPoint(), QRegion(), QWidget::RenderFlags());
            view->viewport()->render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
            EXPECT_TRUE(shown == expected) << "format " << int(format);
            // Black around the picture, and none of the fill colour left.
            EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
            EXPECT_FALSE(shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::magenta));
        }
    }
}
