// The colour-map bar and the bottom-quality key, painted offscreen and read back pixel by pixel.

#include "services/FilePath.h"
#include "support/LogCapture.h"
#include "views/BathBottomQualityLegend.h"
#include "views/ColorMapLegendView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdlib>

using zelk_gui_facade::BathBottomQualityLegend;
using zelk_gui_facade::ColorMapLegendView;

namespace {

// Paints the two legends offscreen and checks single pixels of the grabbed image. A widget needs
// an application object, so both fixtures call this first; it creates one on first use, and it
// lives until the process ends. The colour-map tests write map files into a temporary application
// folder, set a map by name and probe the bar's ends. The quality tests paint on black and probe
// the swatches and the text at fixed positions, so these numbers must follow the legends' own
// drawing coordinates.
void EnsureApplication()
{
    // QApplication keeps references to argc and argv for its whole life, so they must not be
    // locals of this call.
    static int argc = 1;
    static char name[] = "views_legends_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // Has to be set before the application is constructed, which is when Qt picks its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

QImage Grab(QWidget& w)
{
    // A fixed format without transparency makes pixel values from different grabs comparable.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Same colour within a few steps per channel (gradient interpolation, smooth edges).
::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance = 4)
{
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QColor(actual).name().toStdString() << " is not near "
                                         << QColor(expected).name().toStdString();
}

// An application folder with colour maps "twostop" (red at the bottom, blue at the top) and,
// outside the colour-map folder, "x" (all green).
class ColorMapLegendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("colourmaps"));
        Write(QStringLiteral("colourmaps/twostop.povray"),
              "#declare twostop = color_map {\n"
              "  [0.0 color rgbt <1.0, 0.0, 0.0, 0.0>]\n"
              "  [1.0 color rgbt <0.0, 0.0, 1.0, 0.0>]\n"
              "}\n");
        // Valid stops in a place that must not be reached: were "../x" followed, the bar would
        // turn green.
        Write(QStringLiteral("x.povray"),
              "  [0.0 color rgbt <0.0, 1.0, 0.0, 0.0>]\n"
              "  [1.0 color rgbt <0.0, 1.0, 0.0, 0.0>]\n");
        OverrideApplicationFolder(m_dir.path());
    }
    // Clears the global override, as the temporary folder is removed together with the fixture.
    void TearDown() override { OverrideApplicationFolder(QString()); }

    void Write(const QString& name, const char* text)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        // The temporary stream flushes when the statement ends, while the file is still open.
        QTextStream(&f) << text;
    }

    // The bar's colours one pixel inside its outline, at the bottom and the top, and that the
    // columns right of the bar show only the background.
    void ExpectBar(ColorMapLegendView& legend, QRgb bottom, QRgb top)
    {
        // Column 10 lies within the bar, and columns 22 to 39 must all equal the rightmost one,
        // sampled at mid-height.
        legend.resize(40, 200);
        const QImage image = Grab(legend);
        EXPECT_TRUE(Near(image.pixel(10, image.height() - 2), bottom));
        EXPECT_TRUE(Near(image.pixel(10, 1), top));
        const QRgb background = image.pixel(image.width() - 1, 100);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 22; x < image.width(); ++x)
                ASSERT_EQ(image.pixel(x, y), background) << "drawn at " << x << "," << y;
    }

    QTemporaryDir m_dir;
};

TEST_F(ColorMapLegendTest, DefaultMapIsBlackAtTheBottomAndWhiteAtTheTop)
{
    ColorMapLegendView legend;
    ExpectBar(legend, qRgb(0, 0, 0), qRgb(255, 255, 255));
}

TEST_F(ColorMapLegendTest, LoadedMapRunsFromTheFirstStopAtTheBottomToTheLastAtTheTop)
{
    // Created before the map is set, so that it catches the line logged while loading.
    LogCapture log("ColorMapLegendDisplay");
    ColorMapLegendView legend;
    legend.SetColorMap(QStringLiteral("twostop"));
    const std::string path = (m_dir.path() + QStringLiteral("/colourmaps/twostop.povray")).toStdString();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::INFO);
    EXPECT_EQ(log.Lines()[0].message, "Using colourMap: " + path);
    ExpectBar(legend, qRgb(255, 0, 0), qRgb(0, 0, 255));
}

TEST_F(ColorMapLegendTest, NameOutsideTheColourMapFolderLoadsNothing)
{
    ColorMapLegendView legend;
    // A good map is loaded first, so the black-to-white bar expected next proves a fall back to
    // the default and not a map that was never replaced.
    legend.SetColorMap(QStringLiteral("twostop"));
    legend.SetColorMap(QStringLiteral("../x"));
    ExpectBar(legend, qRgb(0, 0, 0), qRgb(255, 255, 255));
    // A missing map falls back to the default bar as well.
    legend.SetColorMap(QStringLiteral("twostop"));
    legend.SetColorMap(QStringLiteral("nosuchmap"));
    ExpectBar(legend, qRgb(0, 0, 0), qRgb(255, 255, 255));
}

class QualityLegendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        m_legend.resize(120, 140);
        QPalette palette = m_legend.palette();
        // HasWhite looks for bright pixels, which works as long as the background is dark.
        palette.setColor(QPalette::Window, Qt::black);
        m_legend.setPalette(palette);
        m_legend.setAutoFillBackground(true);
    }

    // The fill of each row's swatch, top to bottom.
    static std::vector<QRgb> RowColours(const QImage& image)
    {
        std::vector<QRgb> colours;
        // Five baselines from 45 to 125 in steps of 20, each sampled 5 pixels higher, at 40, 60,
        // 80, 100 and 120, inside the swatch.
        for (int y = 45; y <= 125; y += 20)
            colours.push_back(image.pixel(10, y - 5));
        return colours;
    }

    // Some pixel of the rectangle is bright (white text on the black background).
    static bool HasWhite(const QImage& image, const QRect& rect)
    {
        // bottom() and right() are the last row and column inside the rectangle, hence the
        // inclusive limits.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (qRed(image.pixel(x, y)) > 180 && qGreen(image.pixel(x, y)) > 180 &&
                    qBlue(image.pixel(x, y)) > 180)
                    return true;
        return false;
    }

    BathBottomQualityLegend m_legend;
};

TEST_F(QualityLegendTest, DefaultRowsInClassOrderUnderTheTitle)
{
    const QImage image = Grab(m_legend);
    // QImage::save does not create missing folders.
    QDir().mkpath(QStringLiteral(ZELK_TEST_OUTPUT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/BathBottomQualityLegend.png")));

    const std::vector<QRgb> expected = {0xFF800000, 0xFFFFFF00, 0xFFFF8C00, 0xFF00FF00, 0xFF55FFFF};
    const std::vector<QRgb> rows = RowColours(image);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[i] | 0xFF000000u, expected[i]) << "row " << i;

    EXPECT_TRUE(HasWhite(image, QRect(0, 0, 60, 11)));   // "Bottom", baseline 10
    EXPECT_TRUE(HasWhite(image, QRect(0, 12, 60, 9)));   // "Quality", baseline 20
    // The area starts at column 25, right of the swatch, and covers the 10 rows ending on the
    // baseline: 36 to 45 for the first label.
    for (int y = 45; y <= 125; y += 20)
        EXPECT_TRUE(HasWhite(image, QRect(25, y - 9, 80, 10))) << "label of the row at " << y;
    // Nothing below the last row.
    EXPECT_FALSE(HasWhite(image, QRect(0, 131, 120, 9)));
}

TEST_F(QualityLegendTest, SetColorsTakesGoodLowSnrFlyerBadMultidetect)
{
    // Five distinct colours, so a swapped pair of arguments cannot go unnoticed.
    const QRgb good = 0xFF102030, lowSnr = 0xFF405060, flyer = 0xFF708090, bad = 0xFFA0B0C0, multi = 0xFFD0E0F0;
    m_legend.SetColors(good, lowSnr, flyer, bad, multi);
    ASSERT_EQ(m_legend.GetPens().size(), 5);
    EXPECT_EQ(m_legend.GetPens()[0].width(), 2);
    const std::vector<QRgb> rows = RowColours(Grab(m_legend));
    // The arguments run from good to bad but the rows from bad to good, so the first four are
    // reversed and multidetect stays last.
    const std::vector<QRgb> expected = {bad, flyer, lowSnr, good, multi};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[i] | 0xFF000000u, expected[i]) << "row " << i;
}

}  // namespace
