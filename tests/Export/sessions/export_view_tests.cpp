// The off-screen export view fed directly: rendered frames of the export size in 32 bits with the
// wedge image and the overlay in them, the first frame after a size change painted twice, the
// crop of a zoom region with its text entries, and the overlay records filled from the products.
#include "Export/sessions/ExportImageAndInfoView.h"

#include "facade/api/DisplaySettings.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/ProcessedData.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "views/DragableLineItem.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"

#include <QGraphicsScene>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace zelk_gui_facade;

namespace {

// Builds a water column product with known values. Red is 200 in every pixel, so no pixel of the
// image is black and a test can look for exactly 200 after scaling; green rises with x and blue
// with y, so a wrong crop gives different pixels.
std::shared_ptr<ProcessedWaterColData> WaterColumn(int width, int height, int ping)
{
    auto d = std::make_shared<ProcessedWaterColData>();
    d->image = QImage(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            d->image.setPixel(x, y, qRgb(200, (x * 255) / width, (y * 255) / height));
    // The outer beams lie 1 rad, about 57.3°, to either side of the axis. The fan test at the end
    // of the file picks its angles by this.
    d->beam_angles = std::make_shared<std::vector<float>>(std::vector<float>{-1.0f, 0.0f, 1.0f});
    d->ping_number = ping;
    d->time = 1700000000.0;
    // Roll and yaw have more than two decimals on purpose: the crop test expects them rounded to
    // "1.23" and "360.00" in the image's text entries.
    d->header_values[0] = 1.234f;
    d->header_values[1] = -2.5f;
    d->header_values[2] = 359.996f;
    d->ping_rate = 12.5;
    d->sound_velocity = 1490.0;
    d->frequency = 400000.0f;
    // Negative on purpose: the overlay record must still put the start frequency below the stop
    // frequency.
    d->bandwidth = -20000.0f;
    // Seconds here, while a bathymetry product in these tests carries microseconds (150.0). Only
    // the water column's value is multiplied by 1000000 on its way into the overlay record.
    d->pulse_length = 0.0002f;
    d->range_resolution = 2.5;
    return d;
}

// A setup with a range of 1 m to 40 m and a sector of 60° to -60°. The focus and the sonar's name
// come only from here, not from a ping, so an overlay line showing them proves that the setup
// reached the view.
std::shared_ptr<ISonarSetup> MakeSetup()
{
    auto s = std::make_shared<SonarSetup>();
    s->SetStartRange(1.0);
    s->SetStopRange(40.0);
    s->GetSetupData().start_angle = 60.0f;
    s->GetSetupData().end_angle = -60.0f;
    s->GetSetupData().focus = 12.5f;
    std::strcpy(s->GetSetupData().sonar_id, "Head #1");
    return s;
}

// Keeps the latest product the view sent and how many it sent, so a test can tell one frame for a
// ping from none or two.
struct Output {
    std::shared_ptr<ProcessedWaterColData> last;
    int count = 0;
};

void Capture(ExportImageAndInfoView& view, Output& out)
{
    // The lambda runs inside the emit, so the counters are up to date as soon as the call that
    // rendered the frame returns. It holds out by reference: out must exist for as long as the
    // view can still send frames.
    QObject::connect(&view, &ExportImageAndInfoView::ExportDataReady, [&out](std::shared_ptr<ProcessedWaterColData> d) {
        out.last = d;
        ++out.count;
    });
}

// Pixels that are not black, in the centre half of the frame.
int LitPixels(const QImage& image)
{
    // The mask drops the alpha byte, otherwise opaque black (0xFF000000) would count as lit. For a
    // frame of 320 x 240 the loops cover x from 80 to 239 and y from 60 to 179.
    int lit = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return lit;
}

}  // namespace

TEST(ExportImageAndInfoView, RenderedFramesHaveTheExportSizeAndShowWedgeAndOverlay)
{
    // Each size gets a view of its own, so the paint count starts at zero and the first frame is
    // one after a size change.
    for (const QSize size : {QSize(1920, 1080), QSize(320, 240)}) {
        SCOPED_TRACE(size.width());
        ExportImageAndInfoView view(true);
        Output out;
        Capture(view, out);
        view.OnDisplaySetupChanged(MakeSetup(), ~uint64_t(0));
        view.SetExportSize(size);
        EXPECT_EQ(view.GetExportSize(), size);
        // The constructor's argument decides about the legend: true gives one, false none, as the
        // end of this test checks.
        EXPECT_NE(view.GetQualityLegend(), nullptr);

        view.OnWaterColumnDataReady(WaterColumn(200, 100, 417));
        // An ASSERT, because the lines below read through out.last, which stays null when no frame
        // was sent.
        ASSERT_EQ(out.count, 1);
        EXPECT_EQ(view.GetPaintCount(), 2);  // the first frame after the size change is painted twice
        const QImage& image = out.last->image;
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.depth(), 32);
        EXPECT_GT(LitPixels(image), 0);
        // The outgoing product is not the incoming one with another image: ping number, attitude,
        // ping rate and sound velocity are taken over, while the two fields checked last come out
        // at 0 and NaN although the input had 2.5 and 400000.
        EXPECT_EQ(out.last->ping_number, 417);
        EXPECT_FLOAT_EQ(out.last->header_values[2], 359.996f);
        EXPECT_DOUBLE_EQ(out.last->ping_rate, 12.5);
        EXPECT_DOUBLE_EQ(out.last->sound_velocity, 1490.0);
        EXPECT_EQ(out.last->range_resolution, 0.0);  // not carried over
        EXPECT_TRUE(std::isnan(out.last->frequency));

        QLabel* ping = view.GetExportTextOverlay()->GetLine(TextOverlay::PingNumber);
        ASSERT_NE(ping, nullptr);
        EXPECT_TRUE(ping->text().contains("417")) << ping->text().toStdString();
        EXPECT_TRUE(view.GetExportTextOverlay()->GetLine(TextOverlay::SonarName)->text().contains("Head #1"));
        // 12.5 is the focus of the setup; that the ping rate is 12.5 too does not matter, since
        // this line shows the focus distance.
        EXPECT_TRUE(view.GetExportTextOverlay()->GetLine(TextOverlay::FocusDistance)->text().contains("12.5"));
        // The frame shows it: a ping's record carries no focus and hides it no more.
        EXPECT_FALSE(view.GetExportTextOverlay()->GetLine(TextOverlay::FocusDistance)->isHidden());

        // A second ping at the same size costs one paint: two for the first frame and one for this
        // give 3, while the frames sent are 2.
        view.OnWaterColumnDataReady(WaterColumn(200, 100, 418));
        EXPECT_EQ(out.count, 2);
        EXPECT_EQ(view.GetPaintCount(), 3);
        EXPECT_EQ(out.last->image.size(), size);
    }
    ExportImageAndInfoView scanFrames(false);
    EXPECT_EQ(scanFrames.GetQualityLegend(), nullptr);
}

TEST(ExportImageAndInfoView, ZoomRegionCropsTheProductWithItsTextEntries)
{
    // The region is given as fractions of the product's image in the order x, y, width, height.
    // For the image of 1000 x 400 used below, {0.25, 0.5, 0.5, 0.25} gives x 250, y 200, width 500
    // and height 100. A region without area counts as no region, and the frame is rendered as with
    // the zoom off.
    struct Case {
        const char* what;
        bool zoom;
        ZoomRecord region;
        QRect crop;  // empty: rendered
    } cases[] = {
        {"quarter", true, {0.25, 0.5, 0.5, 0.25}, QRect(250, 200, 500, 100)},
        {"whole", true, {0.0, 0.0, 1.0, 1.0}, QRect(0, 0, 1000, 400)},
        {"zero area", true, {0.25, 0.5, 0.0, 0.25}, QRect()},
        {"zoom off", false, {0.25, 0.5, 0.5, 0.25}, QRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportImageAndInfoView view(true);
        Output out;
        Capture(view, out);
        view.SetExportSize(QSize(320, 200));
        auto state = std::make_shared<SystemState>();
        state->SetGraphicalZoom(c.zoom);
        state->SetPitchSubWedge(c.region);
        view.SetSystemState(state);
        // The view decides between crop and rendering as soon as it has the state, before any ping
        // arrives; a null region means rendering.
        EXPECT_EQ(view.GetZoomRegion() != nullptr, !c.crop.isEmpty());
        const auto input = WaterColumn(1000, 400, 7);
        view.OnWaterColumnDataReady(input);
        ASSERT_EQ(out.count, 1);
        const QImage& image = out.last->image;
        // Rendered cases end here: they have the export size and 32 bits, and the checks below
        // hold for crops only.
        if (c.crop.isEmpty()) {
            EXPECT_EQ(image.size(), QSize(320, 200));
            EXPECT_EQ(image.depth(), 32);
            continue;
        }
        // A crop bypasses the widgets altogether: nothing is painted, and the image keeps the size
        // of the region instead of the export size of 320 x 200.
        EXPECT_EQ(view.GetPaintCount(), 0);
        EXPECT_EQ(image.size(), c.crop.size());
        EXPECT_EQ(image.format(), QImage::Format_Indexed8);
        // Cut first, then reduced to 8 bits: the reduction depends on the pixels it is given, so
        // reducing the whole image and cutting afterwards could give other colours.
        EXPECT_EQ(image, input->image.copy(c.crop).convertToFormat(QImage::Format_Indexed8));
        EXPECT_EQ(image.text("Roll"), "1.23");
        EXPECT_EQ(image.text("Pitch"), "-2.50");
        // 359.996 is rounded as text and gives "360.00"; it is not wrapped round to 0.
        EXPECT_EQ(image.text("Yaw"), "360.00");
        EXPECT_EQ(image.text("SonarFlipped"), "false");
        EXPECT_FALSE(image.text("Rotation").isEmpty());
        EXPECT_FALSE(image.text("PixPerMeter").isEmpty());
        EXPECT_EQ(out.last->ping_number, 7);
    }
}

TEST(ExportImageAndInfoView, OverlayRecordsFromTheProducts)
{
    const auto wc = WaterColumn(10, 10, 5);
    WedgeImageInfo w = ExportImageAndInfoView::InfoFromWaterColumn(*wc);
    // Computed from the float rather than written as 200.0: 0.0002f is not exactly 0.0002, and the
    // difference is larger than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(w.sweepTime, double(0.0002f) * 1000000.0);
    // In kHz, centre frequency plus and minus half the bandwidth's magnitude: 400 - 10 and 400 +
    // 10. With the sign of -20000 kept, start and stop would be exchanged.
    EXPECT_DOUBLE_EQ(w.startFrequency.at(0), 390.0);
    EXPECT_DOUBLE_EQ(w.stopFrequency.at(0), 410.0);
    EXPECT_EQ(w.pingNumber.at(0), 5);
    // A water column's ping rate goes into frameRate and leaves pingRate at -1, whereas a
    // bathymetry record fills pingRate. Its time is left out too, although the product has one.
    EXPECT_DOUBLE_EQ(w.frameRate, 12.5);
    EXPECT_DOUBLE_EQ(w.pingRate, -1.0);
    EXPECT_DOUBLE_EQ(w.roll, double(1.234f));
    EXPECT_DOUBLE_EQ(w.resolution, 2.5);
    EXPECT_TRUE(w.time.empty());

    // An unknown frequency must stay unknown on both edges instead of turning into a number.
    wc->frequency = NAN;
    w = ExportImageAndInfoView::InfoFromWaterColumn(*wc);
    EXPECT_TRUE(std::isnan(w.startFrequency.at(0)));
    EXPECT_TRUE(std::isnan(w.stopFrequency.at(0)));

    ProcessedBathyData b;
    b.ping_number = 9;
    b.time = 1700000001.0;
    b.ping_rate = 8.0;
    b.record_value = 3;
    b.constant = 10;
    b.nadir_depth = 21.5;
    b.frequency = 200000.0f;
    b.bandwidth = 10000.0f;
    b.pulse_length = 150.0f;
    w = ExportImageAndInfoView::InfoFromBathy(b);
    // Taken as it is, since this product's pulse length is already in microseconds.
    EXPECT_DOUBLE_EQ(w.sweepTime, 150.0);
    // 200 kHz with a bandwidth of 10 kHz: 200 - 5 and 200 + 5.
    EXPECT_DOUBLE_EQ(w.startFrequency.at(0), 195.0);
    EXPECT_DOUBLE_EQ(w.stopFrequency.at(0), 205.0);
    EXPECT_EQ(w.pingNumber.at(0), 9);
    EXPECT_DOUBLE_EQ(w.time.at(0), 1700000001.0);
    EXPECT_DOUBLE_EQ(w.pingRate, 8.0);
    // record_value holds the lost packets and constant the period they were counted over: 3 lost
    // in 10 seconds.
    EXPECT_EQ(w.lostPacketTotal, 3);
    EXPECT_EQ(w.lostPacketPeriod, 10);
    EXPECT_DOUBLE_EQ(w.nadirDepth.at(0), 21.5);
    EXPECT_TRUE(std::isnan(w.resolution));

    // A bathymetry record without detections still reaches the overlay, with its ping's water column.
    ExportImageAndInfoView view(true);
    view.SetExportSize(QSize(320, 240));
    // The record is held until the water column with the same ping number, 9, arrives. The two are
    // matched by number, so the depth of 21.5 may appear only in that ping's frame.
    view.OnBathyDataReady(std::make_shared<ProcessedBathyData>(b));
    view.OnWaterColumnDataReady(WaterColumn(10, 10, 9));
    EXPECT_TRUE(view.GetExportTextOverlay()->GetLine(TextOverlay::PingNumber)->text().contains("9"));
    EXPECT_TRUE(view.GetExportTextOverlay()->GetLine(TextOverlay::NadirDepth)->text().contains("21.5"));
    // The water column of another ping takes none of it: no depth of a ping before.
    view.OnWaterColumnDataReady(WaterColumn(10, 10, 10));
    EXPECT_TRUE(view.GetExportTextOverlay()->GetLine(TextOverlay::PingNumber)->text().contains("10"));
    EXPECT_TRUE(view.GetExportTextOverlay()->GetLine(TextOverlay::NadirDepth)->text().contains("N/A"))
        << view.GetExportTextOverlay()->GetLine(TextOverlay::NadirDepth)->text().toStdString();
}

// A head turned to look down, as kestro's bathymetric head is (orientation 180 degrees), at 1080p:
// the depth grid's lines run level across the sector and each label is a depth below the head,
// inside the view; the gate lines take the setup's gate mode: level lines for depth gates, arcs
// for range gates.
TEST(ExportImageAndInfoView, DepthGridAndGatesOfAHeadLookingDown)
{
    // 0 stands for range gates and 1 for depth gates, as the checks on the gate lines below show.
    for (const int gateMode : {0, 1}) {
        SCOPED_TRACE(gateMode);
        ExportImageAndInfoView view(true);
        auto setup = std::make_shared<SonarSetup>();
        setup->SetStartRange(1.0);
        setup->SetStopRange(300.0);
        setup->GetSetupData().end_angle = 170.0f;
        setup->GetSetupData().start_angle = 10.0f;
        setup->SetOrientationAngle(180.0f);
        setup->SetGuiGateMode(gateMode);
        setup->SetStopDepth(50.0);
        view.OnDisplaySetupChanged(setup, ~uint64_t(0));
        view.SetExportSize(QSize(1920, 1080));
        view.OnWaterColumnDataReady(WaterColumn(256, 400, 1));

        ExportWedgeWidget* wedge = view.GetExportWedge();
        int depthLines = 0, gateLines = 0;
        // The wedge gives no direct access to its grid and gates here, so they are picked out of
        // all the scene's items by type.
        for (QGraphicsItem* item : wedge->GetScene()->items()) {
            if (dynamic_cast<BathyGridItem*>(item)) {
                for (const QPolygonF& line : static_cast<BathyGridItem*>(item)->GetSceneLines()) {
                    // Comparing the two ends is enough to show that a line is level only if it has
                    // no points in between, hence the exact size.
                    ASSERT_EQ(line.size(), 2);
                    if (line[0] == line[1])
                        continue;  // the line at the apex
                    ++depthLines;
                    EXPECT_NEAR(line[0].y(), line[1].y(), 1e-6) << "a depth line not level";
                    // Rules out stubs: a line that is level but very short would pass the check
                    // before.
                    EXPECT_GT(std::fabs(line[1].x() - line[0].x()), 100.0);
                }
            } else if (auto* gate = dynamic_cast<DragableGateLineItem*>(item)) {
                for (const QPolygonF& line : gate->GetSceneLines()) {
                    ++gateLines;
                    if (gateMode == 1) {
                        ASSERT_EQ(line.size(), 2) << "a depth gate is a line";
                        EXPECT_NEAR(line[0].y(), line[1].y(), 1e-6);
                    } else {
                        EXPECT_GT(line.size(), 2) << "a range gate is an arc";
                    }
                }
            }
        }
        // These counts keep the test from passing on an empty scene, where the loop above would
        // check nothing. There is one gate line for each of the two gates.
        EXPECT_GE(depthLines, 5);
        EXPECT_EQ(gateLines, 2);
        // Keyed by the label's text, so two labels with the same text count once.
        const QHash<QString, QRect> labels = wedge->GetDrawnRangeLabels();
        EXPECT_GE(labels.size(), 4);
        const QRect viewport = wedge->GetView()->viewport()->rect();
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            // A label with a minus sign would be a depth above the head, which is what a grid
            // drawn for the wrong orientation gives.
            EXPECT_FALSE(it.key().startsWith('-')) << it.key().toStdString();
            EXPECT_TRUE(viewport.contains(it.value())) << it.key().toStdString() << " outside the view";
        }
    }
}

namespace {

// The state playback hands the exporter: the operator's units, text size and grid mode.
std::shared_ptr<SystemState> OperatorState(int units, int textSize, int gridMode)
{
    // Units 1 gives feet in the tests below, and grid mode 0 draws no depth labels.
    auto state = std::make_shared<SystemState>();
    state->SetUnitSystem(units);
    state->SetDisplayTextSize(textSize);
    state->SetShowGridMode(gridMode);
    return state;
}

}  // namespace

TEST(ExportImageAndInfoView, FramesReadAsThePlayedPingWithTheOperatorsUnitsAndTextSize)
{
    // Imperial at size 14: the frame's overlay and depth labels in feet at that size, the sound
    // speed shown, and the packets counted over the ping's own period.
    ExportImageAndInfoView view(true);
    Output out;
    Capture(view, out);
    view.OnDisplaySetupChanged(MakeSetup(), ~uint64_t(0));
    view.SetExportSize(QSize(1280, 720));
    view.SetSystemState(OperatorState(1, 14, 1));
    ProcessedBathyData b;
    b.ping_number = 21;
    b.ping_rate = 8.0;
    b.record_value = 0;
    b.constant = 10;
    // 12.5 m / 0.3048 gives 41.01 ft, and the sound velocity below, 1490 m/s, gives 4888.5 ft/s;
    // both are checked as text further down.
    b.nadir_depth = 12.5;
    b.sound_velocity = 1490.0;
    b.pulse_length = 150.0f;
    b.points = {Vector2D(-5.0, 12.0), Vector2D(0.0, 12.5), Vector2D(5.0, 12.0)};
    // One class for each of the three points; the two lists run in parallel.
    b.classes = {3, 3, 3};
    // The bathymetry goes first and has the same ping number as the water column, because the
    // frame is sent when the water column arrives and shows what the view has by then.
    view.OnBathyDataReady(std::make_shared<ProcessedBathyData>(b));
    view.OnWaterColumnDataReady(WaterColumn(256, 400, 21));
    ASSERT_EQ(out.count, 1);
    const auto line = [&](TextOverlay::Line l) { return view.GetExportTextOverlay()->GetLine(l)->text().toStdString(); };
    EXPECT_EQ(line(TextOverlay::PacketsLost), "Packets Lost:    0 in 10 sec");
    EXPECT_EQ(line(TextOverlay::SoundSpeed), "Sound Speed:     4888.5 ft/s");
    EXPECT_EQ(line(TextOverlay::NadirDepth), "Nadir Depth:     41.01 ft");
    // The rate of the bathymetry record, 8.0, wins over the 12.5 that the water column product
    // carries.
    EXPECT_EQ(line(TextOverlay::Rate), "Ping Rate:       8.0 Hz");
    // The text size of 14 reaches the two places differently: the overlay's lines are set in 12
    // points, the grid's labels in 14.
    EXPECT_EQ(view.GetExportTextOverlay()->GetLine(TextOverlay::PingNumber)->font().pointSizeF(), 12.0);
    const QHash<QString, QRect> labels = view.GetExportWedge()->GetDrawnRangeLabels();
    ASSERT_GE(labels.size(), 3);
    for (auto it = labels.begin(); it != labels.end(); ++it)
        EXPECT_TRUE(it.key().endsWith(" ft")) << it.key().toStdString();
    for (QGraphicsItem* item : view.GetExportWedge()->GetScene()->items()) {
        if (auto* grid = dynamic_cast<BathyGridItem*>(item)) {
            EXPECT_EQ(grid->GetFont().pointSizeF(), 14.0);
        }
    }
}

TEST(ExportImageAndInfoView, GridModesGiveDifferentFramesAndNoneNoGrid)
{
    std::vector<QImage> frames;
    // A new view for each mode and the same ping in all of them, so the grid mode is the only
    // thing that can make the frames differ.
    for (const int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        ExportImageAndInfoView view(true);
        Output out;
        Capture(view, out);
        view.OnDisplaySetupChanged(MakeSetup(), ~uint64_t(0));
        view.SetExportSize(QSize(1280, 720));
        view.SetSystemState(OperatorState(0, 10, mode));
        view.OnWaterColumnDataReady(WaterColumn(256, 400, 3));
        ASSERT_TRUE(out.last);
        frames.push_back(out.last->image);
        EXPECT_EQ(view.GetExportWedge()->GetDrawnRangeLabels().isEmpty(), mode == 0) << "depth labels";
    }
    // Compares each pair once, six for four frames, so two modes that fall back to the same
    // drawing are found.
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_NE(frames[i], frames[j]) << "modes " << i << " and " << j;
}

TEST(ExportImageAndInfoView, FramesShowTheBackgroundOutsideTheFanOfTheBeams)
{
    // An image bright all over, as a colour map whose zero is bright colours the zeros the image
    // processor leaves outside the fan: the frame shows the image inside the fan of the beams
    // (±1 rad about the axis) and black beside it, though the setup's sector (30° to 150°, 90°
    // the axis) reaches a little further.
    ExportImageAndInfoView view(true);
    Output out;
    Capture(view, out);
    const std::shared_ptr<ISonarSetup> setup = MakeSetup();
    setup->GetSetupData().start_angle = 30.0f;
    setup->GetSetupData().end_angle = 150.0f;
    view.OnDisplaySetupChanged(setup, ~uint64_t(0));
    view.SetExportSize(QSize(1280, 720));
    const std::shared_ptr<CoordinateConverter> c = view.GetExportWedge()->GetConverter();
    // The image's width follows from the sector and this height, so it has to be set before
    // GetImageWidth is read for the ping below; otherwise image and converter would not fit each
    // other.
    c->SetImageSize(400);
    view.OnWaterColumnDataReady(WaterColumn(c->GetImageWidth(), 400, 5));
    ASSERT_EQ(out.count, 1);
    // In RGB32 pixel() reports full alpha, so a black pixel compares equal to qRgb(0, 0, 0)
    // whatever alpha the frame had.
    const QImage frame = out.last->image.convertToFormat(QImage::Format_RGB32);
    // Optional: with the variable set, the frame is also saved in that folder to look at. The
    // checks do not depend on it.
    const char* keep = std::getenv("ZELK_EXPORT_SHOT_DIR");
    if (keep)
        frame.save(QString::fromLocal8Bit(keep) + "/export_fan.png");
    ScalingGraphicsView* wedgeView = view.GetExportWedge()->GetView();
    // Turns a range in metres and an angle, 90° being the axis, into a pixel of the frame: metres
    // to scene by the converter, scene to the wedge's viewport, viewport to the export view, whose
    // coordinates are those of the frame.
    const auto at = [&](double range, double degrees) {
        const double a = degrees * 3.141592653589793 / 180.0;
        const Vector2D p = c->MetricToPixel(range * std::cos(a), range * std::sin(a));
        return wedgeView->viewport()->mapTo(&view, wedgeView->mapFromScene(QPointF(p.x, p.y)));
    };
    const double far = c->GetStartRange() + 0.6 * c->GetRangeSpan();
    const Vector2D corner = c->GetOriginPixel();
    // The image's rectangle in the frame, from two opposite corners mapped the same way.
    const QRect image(wedgeView->viewport()->mapTo(&view, wedgeView->mapFromScene(QPointF(corner.x, corner.y))),
                      wedgeView->viewport()->mapTo(&view, wedgeView->mapFromScene(QPointF(
                                                              corner.x + c->GetImageWidth(), corner.y + 400))));
    // The beams at ±1 rad about 90° span about 32.7° to 147.3°, so these four angles lie well
    // inside the fan.
    for (const double degrees : {50.0, 75.0, 105.0, 130.0}) {
        const QPoint p = at(far, degrees);
        ASSERT_TRUE(frame.rect().contains(p));
        // Only red is compared: it is 200 in every source pixel and survives scaling unchanged,
        // while green and blue depend on the place.
        EXPECT_EQ(qRed(frame.pixel(p)), 200) << degrees << std::hex << " " << frame.pixel(p);
    }
    // Beside the beams, inside the sector; and beside the sector, inside the image's rectangle.
    for (const double degrees : {31.5, 148.5, 20.0, 160.0}) {
        // 31.5° and 148.5° lie in the narrow strip between the sector's edge and the outer beam.
        // 20° and 160° lie outside the sector and are taken at a shorter range, so that the point
        // stays within the image's rectangle.
        const QPoint p = at(degrees < 30.0 || degrees > 150.0 ? 0.3 * far : far, degrees);
        // Without this check a black pixel would prove little, since everything beside the image
        // is background anyway. normalized() is needed because the second corner may be mapped
        // above or to the left of the first.
        ASSERT_TRUE(image.normalized().contains(p)) << degrees;
        EXPECT_EQ(frame.pixel(p), qRgb(0, 0, 0)) << degrees << std::hex << " " << frame.pixel(p);
    }
}
