// The bars' arithmetic and texts: brightness in dB against the factor, the playback speed
// against its slider, the value labels and the pointer read-outs, called through the bars'
// private slots as their signals call them.

#include "BarsFixture.h"

#include "BottomPanelControls/BarConversions.h"

#include <QSlider>

#include <cmath>
#include <limits>

using namespace zelk_gui_facade;

namespace {

// En space, the character the value labels are padded with; an ordinary space in the expected
// texts would not compare equal.
const QChar kEn(0x2002);

TEST(BarConversions, DecibelsAndFactors)
{
    struct Row {
        double decibel;
        double factor;
    };
    // Factor = 10^(dB / 20): -30 dB gives 10^-1.5 = 0.0316228 and 100 dB gives 10^5. The factors
    // span over six decades, so their tolerance is relative, while the one in decibels is
    // absolute.
    for (const Row& r : std::vector<Row>{{0.0, 1.0}, {-30.0, 0.0316228}, {100.0, 100000.0}, {-6.0206, 0.5}, {12.0, 3.98107}}) {
        EXPECT_NEAR(bars::DecibelToFactor(r.decibel), r.factor, r.factor * 1e-5) << r.decibel;
        EXPECT_NEAR(bars::FactorToDecibel(r.factor), r.decibel, 1e-4) << r.factor;
    }
}

TEST(BarConversions, PlaybackSpeedPositionsAndLabels)
{
    const double speeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    const char* labels[] = {"x0.25", "x0.50", "x1.00", "x2.00", "x4.00"};
    for (int position = 0; position <= 4; ++position) {
        // Each position doubles the speed, 2^(position - 2), so 0 gives 0.25 and 4 gives 4. Powers
        // of two are exact in a double, which is why plain equality holds here.
        EXPECT_EQ(bars::SpeedForPosition(position), speeds[position]);
        EXPECT_EQ(bars::PositionForSpeed(speeds[position]), position);
        EXPECT_EQ(bars::SpeedLabel(speeds[position]), QString::fromLatin1(labels[position]));
    }
    // No speed (nothing selected) or a speed beyond the scale: held to the slider's range.
    for (double s : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 0.1})
        EXPECT_EQ(bars::PositionForSpeed(s), 0) << s;
    // On the doubling scale 64 = 2^6 would be position 8; the slider ends at 4.
    EXPECT_EQ(bars::PositionForSpeed(64.0), 4);
}

TEST(BarPointerTexts, Bathymetric)
{
    BathySonarControlsView bar;
    auto* label = bartest::Child<QLabel>(&bar, "mousePositionLabel");
    struct Row {
        double x, y;
        bool metric;
        const char* text;
    };
    // Depth is y, offset is -x, range is the hypotenuse and the angle is measured from straight
    // down: (-5, 5) gives sqrt(50) = 7.07 and 45 degrees. At x = 0 the negated offset must still
    // print without a minus sign. 3.048 m are exactly 10 ft.
    const std::vector<Row> rows = {
        {-5, 5, true, "Depth:  5.00m,   Offset:  5.00m \nRange:  7.07m,   Angle:  45.0deg \n"},
        {0, 5, true, "Depth:  5.00m,   Offset:  0.00m \nRange:  5.00m,   Angle:   0.0deg \n"},
        {5, 0, true, "Depth:  0.00m,   Offset: -5.00m \nRange:  5.00m,   Angle: -90.0deg \n"},
        {0, 3.048, false, "Depth: 10.00ft,   Offset:  0.00ft \nRange: 10.00ft,   Angle:   0.0deg \n"},
    };
    for (const Row& r : rows) {
        // One bar serves all rows, so the units are set on every pass, before the slot writes the
        // text.
        bar.SetUnitSystem(r.metric);
        // The 99.0 and the 3 appear in none of the expected texts: this bar works out its angle
        // from x and y alone.
        ASSERT_TRUE(QMetaObject::invokeMethod(&bar, "_NewMouseHoverOverSonarImageCoords", Q_ARG(double, r.x),
                                              Q_ARG(double, r.y), Q_ARG(double, 99.0), Q_ARG(int, 3)));
        EXPECT_EQ(label->text().toStdString(), r.text) << r.x << ", " << r.y;
    }
}

TEST(BarPointerTexts, ForwardLooking)
{
    FwdSonarControlsView fwd;
    auto* fwdLabel = bartest::Child<QLabel>(&fwd, "mousePositionLabel");
    struct Row {
        double x, y, angle;
        int beam;
        const char* text;
    };
    // The order matters, as the last row expects the text left by the row before it. The angle is
    // the one passed in: (3, 4) alone would give 36.9, yet the first row shows 12.3. Beam -1
    // leaves a single space in place of the beam line.
    const std::vector<Row> rows = {
        {3, 4, 12.34, 17, "Range:  5.00m,   Angle:  12.3deg \nBeam: 17"},
        {3, 4, 36.9, 12, "Range:  5.00m,   Angle:  36.9deg \nBeam: 12"},
        {3, 4, 12.34, -1, "Range:  5.00m,   Angle:  12.3deg \n "},
        // Behind the sonar: the label keeps the text before.
        {3, -1, 5.0, 2, "Range:  5.00m,   Angle:  12.3deg \n "},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&fwd, "_UpdateMousePosition", Q_ARG(double, r.x), Q_ARG(double, r.y),
                                              Q_ARG(double, r.angle), Q_ARG(int, r.beam)));
        EXPECT_EQ(fwdLabel->text().toStdString(), r.text);
    }
    fwd.SetUnitSystem(false);
    // Beam 0 is a real beam and is named, unlike -1.
    ASSERT_TRUE(QMetaObject::invokeMethod(&fwd, "_UpdateMousePosition", Q_ARG(double, 0.0), Q_ARG(double, 3.048),
                                          Q_ARG(double, 0.0), Q_ARG(int, 0)));
    EXPECT_EQ(fwdLabel->text().toStdString(), "Range: 10.00ft,   Angle:   0.0deg \nBeam: 0");
}

// The playback bar's value labels, written by its slots as the refresh calls them.
TEST(BarValueLabels, PlaybackGroups)
{
    PlaybackControlsView bar;
    struct Row {
        const char* slot;
        int value;
        QString text;  // of the label beside the slider the slot sets
        int sliderMinimum;
    };
    // Noise is padded to three characters and the median to two; gamma is the slider value over
    // 100, so 150 reads 1.50.
    const std::vector<Row> rows = {
        {"_NoiseThresholdChanged", 5, QString(2, kEn) + "5", 0},
        {"_NoiseThresholdChanged", 100, "100", 0},
        {"_MedianFilterChanged", 3, QString(1, kEn) + "3", 0},
        {"_GammaCorrectionChanged", 150, "1.50", 25},
        {"_GammaCorrectionChanged", 25, "0.25", 25},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&bar, r.slot, Q_ARG(int, r.value))) << r.slot;
        bool found = false;
        for (QLabel* label : bar.findChildren<QLabel*>())
            found = found || label->text() == r.text;
        EXPECT_TRUE(found) << r.slot << " " << r.value;
    }
    // Brightness and contrast: the shortest number in three characters.
    for (QSlider* slider : bar.findChildren<QSlider*>())
        if (slider->minimum() == -30)
            slider->setValue(5);
    bool brightness = false;
    bool contrast = false;
    // Only the brightness slider was moved, so the contrast label still shows its starting value.
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        brightness = brightness || label->text() == QString(2, kEn) + "5 dB";
        contrast = contrast || label->text() == "100 %";
    }
    EXPECT_TRUE(brightness);
    EXPECT_TRUE(contrast);
}

}  // namespace
