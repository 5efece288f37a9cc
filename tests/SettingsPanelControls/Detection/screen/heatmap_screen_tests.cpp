// The heat-map window on screen: 800 x 550, the controls on the left, the heat map scaled into
// the view on the right (red only right of the controls), the caption's white text in the
// view's bottom band.
#include "../DetectionFakes.h"

#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "SettingsPanelControls/Detection/LeakageDetectionControl.h"
#include "support/RunPython.h"
#include "views/ScalingGraphicsView.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Feeds a black image with a red disc and a caption through a fake detection part into a real
// HeatMapViewer, then judges the pixels the X server shows. The test first waits for the window
// and then for the disc to appear in a screen grab. The grab is saved as a PNG, and a Python
// script checks it against the widget positions measured here.
TEST(HeatMapOnScreen, PictureRightOfTheControlsCaptionAtTheBottom)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    auto part = std::make_shared<detectiontest::FakeDetection>(2);
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        // Without antialiasing the source holds only pure red and pure black, so blended edge
        // pixels can come only from scaling.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        // Radius 60 gives about 11,300 red pixels in the source, well above the 1000 the script
        // asks for after scaling.
        p.drawEllipse(QPoint(128, 128), 60, 60);
    }
    QWidget owner;
    auto* viewer = new HeatMapViewer(&owner);
    viewer->move(0, 0);
    viewer->SetDetectionVeduru(part);
    // Nothing here calls show(), so the viewer has to show itself for this wait to succeed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    EXPECT_EQ(viewer->size(), QSize(800, 550));
    // Image and text are both in place before Report(), so a single report covers the two.
    part->Settings().image = image;
    part->Settings().text = QStringLiteral("LEAK AREA 12.5 M2 AT 3.1 / 17.9");
    part->Report(2);

    auto* controls = viewer->findChild<zelk_gui_facade::LeakageDetectionControl*>();
    auto* view = viewer->findChild<ScalingGraphicsView*>();
    ASSERT_TRUE(controls && view);
    const QPoint viewAt = view->mapToGlobal(QPoint(0, 0));
    const int controlsRight = controls->mapToGlobal(QPoint(controls->width(), 0)).x();
    QImage grab;
    // The X server has painted once the disc shows.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Window 0 means the whole screen, so the crop is cut at the viewer's position and its
        // pixel (0, 0) should be the viewer's top left corner.
        grab = QGuiApplication::primaryScreen()->grabWindow(0, viewer->x(), viewer->y(), 800, 550).toImage();
        const QPoint centre = view->mapTo(viewer, QPoint(view->width() / 2, view->height() / 2));
        return grab.pixelColor(centre) == QColor(255, 0, 0);
    }, 10000));
    QDir().mkpath(QStringLiteral(ZELK_TEST_OUTPUT_DIR));
    const QString png = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/heatmap_window.png");
    ASSERT_TRUE(grab.save(png));

    // The script gets positions relative to the viewer, which are the picture's own coordinates.
    // The caption band is the view's last 60 rows: with vy = 0 and vh = 550 it starts at y = 490,
    // and a white pixel at y = 489 fails. The red limits leave some room for scaled edges.
    const std::string script = QStringLiteral(R"(
import sys
from PIL import Image
im = Image.open("%1").convert("RGB")
w, h = im.size
controls_right, vx, vy, vw, vh = %2, %3, %4, %5, %6
px = im.load()
red = [(x, y) for y in range(h) for x in range(w) if px[x, y][0] > 200 and px[x, y][1] < 60 and px[x, y][2] < 60]
white = [(x, y) for y in range(vy, vy + vh) for x in range(vx, vx + vw) if min(px[x, y]) > 230]
errors = []
if (w, h) != (800, 550): errors.append("size %dx%d" % (w, h))
if len(red) < 1000: errors.append("too little red: %d" % len(red))
if red and min(x for x, _ in red) < controls_right: errors.append("red left of the controls at x=%d" % min(x for x, _ in red))
if len(white) < 20: errors.append("no caption: %d white pixels" % len(white))
band = vy + vh - 60
if white and min(y for _, y in white) < band: errors.append("white above the bottom band at y=%d" % min(y for _, y in white))
print("OK" if not errors else "; ".join(errors))
)")
                                   .arg(png)
                                   .arg(controlsRight - viewer->x())
                                   .arg(viewAt.x() - viewer->x())
                                   .arg(viewAt.y() - viewer->y())
                                   .arg(view->width())
                                   .arg(view->height())
                                   .toStdString();
    const std::string out = RunPython(script, "heatmap_pixels.py");
    // print() adds the newline. On failure the output lists the script's errors, and the message
    // names the saved picture.
    EXPECT_EQ(out, "OK\n") << png.toStdString();
    // The viewer is a child of owner. Deleting it here detaches it, so owner does not delete it a
    // second time.
    delete viewer;
}

}  // namespace
