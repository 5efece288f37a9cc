// The rotator terminal as a person sees it: a real window under Xvfb, the X screen grabbed over
// the window. Its background is black and its texts are yellow, at the smallest size the window
// allows and at 1600 x 1000. ZELK_SCREENSHOT_DIR keeps the pictures for a look.
#include "services/FilePath.h"
#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Shares {
    double black = 0, yellow = 0, grey = 0;
};

Shares Measure(const QImage& image)
{
    Shares s;
    const double n = double(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 16 && c.green() < 16 && c.blue() < 16) s.black += 1;
            if (c.red() > 180 && c.green() > 180 && c.blue() < 90) s.yellow += 1;
            // The port box and the buttons: a mid grey, dark enough under their yellow text.
            if (c.red() >= 0x40 && c.red() <= 0x8C && std::abs(c.green() - c.red()) < 6 && std::abs(c.blue() - c.red()) < 6)
                s.grey += 1;
        }
    }
    s.black /= n;
    s.yellow /= n;
    s.grey /= n;
    return s;
}

TEST(RotatorTerminalOnScreen, BlackBackgroundYellowTexts)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (xvfb-run missing)";
    QTemporaryDir folder;
    OverrideApplicationFolder(folder.path());
    RotatorTerminal::SetPortLister([] { return QStringList{"ttyUSB0", "ttyUSB1"}; });
    {
        RotatorTerminal terminal;
        terminal.move(0, 0);
        for (int i = 0; i < 6; ++i)
            QMetaObject::invokeMethod(&terminal, "_AppendCommandHistory", Q_ARG(QString, QString("Sent: #AMRL0000R\\r\\n %1").arg(i)));
        QMetaObject::invokeMethod(&terminal, "_OnParsedValue", Q_ARG(QString, "PanAngle"), Q_ARG(QVariant, 90.02));
        QMetaObject::invokeMethod(&terminal, "_OnLoadReport", Q_ARG(double, 12.5), Q_ARG(int, 3));
        terminal.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal));
        for (const QSize size : {terminal.minimumSize(), QSize(1600, 1000)}) {
            terminal.resize(size);
            QTest::qWait(300);
            const QRect frame = terminal.geometry();
            const QImage shot = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                    .toImage();
            ASSERT_EQ(shot.size(), size);
            if (const char* dir = std::getenv("ZELK_SCREENSHOT_DIR"))
                shot.save(QDir(dir).filePath(QString("rotator_terminal_%1x%2.png").arg(size.width()).arg(size.height())));
            const Shares s = Measure(shot);
            EXPECT_GT(s.black, 0.4) << size.width();
            EXPECT_GT(s.yellow, 0.002) << size.width();
            EXPECT_GT(s.grey, 0.002) << size.width();  // the port box and the buttons
        }
    }
    RotatorTerminal::SetPortLister({});
    OverrideApplicationFolder(QString());
}

}  // namespace
