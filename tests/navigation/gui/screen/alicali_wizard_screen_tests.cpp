// The heading alignment wizard in a real window on the pre-alignment page while the manager warns:
// the orange warning strip across the top, the wizard's gray below it.

#include "navigation/AliCaliMan.h"
#include "navigation/gui/ApplanixAliCaliWizard.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

TEST(AliCaliWizardOnScreen, TheWarningStripIsOrangeAcrossTheTop)
{
    // Pixels are compared here, so the test is skipped where there is no display to show the
    // window on.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    auto manager = std::make_unique<ApplanixAliCaliMan>(OffsetsVector{1.0, 0.0, 0.0}, 1.0,
                                                        new ConvergenceMonitor(0.5, 0.1, 30.0));
    // Kept because the wizard takes over the manager in the next line; the pointer is good only
    // while the wizard lives.
    AliCaliMan* man = manager.get();
    ApplanixAliCaliWizard wizard(std::move(manager));
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    AliCaliState state;
    state.page = 3;
    state.rmsIncreasing = true;
    state.warningText = "Heading RMS error increasing - check lever arms, antenna connections etc.";
    state.headingRms = 2.5;
    state.progress = 40;
    // Emitted from outside in the manager's place, so the page and warning are set without any
    // alignment running. The state is a local, passed by address.
    emit man->StateChanged(&state);
    // Lets the newly shown strip be laid out and painted before its geometry and pixels are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(wizard.findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(),
              "prepareForCalibrationPage");

    const QImage image = wizard.grab().toImage();
    if (const char* dir = std::getenv("ZELK_SCREENSHOT_DIR"))
        image.save(QDir(dir).filePath("alicali_wizard_warning.png"));
    auto* strip = wizard.findChild<QLabel*>("warningMessageLabel");
    ASSERT_TRUE(strip && strip->isVisible());
    const QRect r = strip->geometry();
    // The multiplication comes first: an 800 pixel wide image gives 720, whereas 9 / 10 alone
    // would be 0 in integers.
    EXPECT_GT(r.width(), image.width() * 9 / 10) << "across the dialog";
    EXPECT_LT(r.top(), 20) << "at the top";
    // Colours are compared exactly, so the sampled points must avoid the blended edges of text.
    const QColor orange(255, 165, 0);
    const QColor gray(84, 84, 84);
    // Above the text line: the strip's own colour from end to end.
    for (int x = r.left() + 2; x < r.right() - 2; x += 37)
        EXPECT_EQ(image.pixelColor(x, r.top() + 1), orange) << x;
    // Below the strip: gray, outside the page's texts and pictures.
    for (const QPoint& p : {QPoint(r.center().x(), r.bottom() + 3), QPoint(3, image.height() - 3),
                            QPoint(image.width() - 3, image.height() - 3), QPoint(3, image.height() / 2)})
        EXPECT_EQ(image.pixelColor(p), gray) << p.x() << "," << p.y();
    // Every third pixel each way is sampled: a 300 by 300 area gives 10,000 samples, of which more
    // than 5,000 must be gray. Blended pixels count only in the total.
    int grayBelow = 0, orangeBelow = 0, total = 0;
    for (int y = r.bottom() + 1; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            grayBelow += c == gray;
            orangeBelow += c == orange;
            ++total;
        }
    EXPECT_GT(grayBelow, total / 2) << "mostly the wizard's gray";
    EXPECT_EQ(orangeBelow, 0) << "no orange outside the strip";
}
