// The wedge tools and the time trace panel against kestro: the beam chosen on the panel reaches
// the bathymetric head's time trace and the wedge's channel indicator; on a forward-looking head
// the acoustic zoom narrows and restores the head's range, the sub-wedge reaches the machine's
// motion parameters, and closing the zoom window switches the graphical zoom off.

#include "facade/live/FWDFixture.h"
#include "facade/live/HeadQuery.h"

#include "LiveWedge.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/DisplayVeduru.h"
#include "facade/Veduru.h"
#include "facade/WedgeVeduru.h"
#include "imaging/CoordinateConverter.h"
#include "views/AcousticZoomTool.h"
#include "views/GraphicalZoomTool.h"
#include "views/ScalingGraphicsView.h"
#include "views/SubWedgeSelector.h"
#include "views/TimeTracePanel.h"
#include "views/TimeTracePlot.h"
#include "views/ZoomViewWidget.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

// A move is sent with no button held, so a tool sees hovering and not a drag. The release names
// the left button as its cause but reports none as still down. sendEvent delivers before it
// returns, so callers can check the tool on the next line.
void Mouse(QWidget* w, QEvent::Type type, const QPoint& p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Prepares settings and a running head, but leaves connecting to the test body. The objects are
// members rather than locals so that TearDown can release them in a fixed order even when an
// ASSERT ends the body early.
class TimeTraceOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        SettingsPtr factory = OpenSonarKindFactorySettings(KestroHeadInfo()->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        // The values are written out before the head starts, so they are in place by the time a
        // test connects.
        factory->sync();
        SettingsPtr sonar = OpenSonarSettings(QStringLiteral("62810-1-b_1234"), true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
        ASSERT_TRUE(head.Start("127.0.0.1", "1234"));
    }
    // Also runs after a skip or a failed SetUp, when these pointers are still null. The views go
    // first because they use the relay and the display, and the connections are closed last, with
    // no view left to notify.
    void TearDown() override
    {
        wedge.reset();
        panel.reset();
        display.reset();
        relay.reset();
        bathy.reset();
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
    }

    // Declared first and so destroyed last: the head outlives everything that may still be
    // connected to it.
    KestroAt head;
    std::shared_ptr<Veduru> veduru;
    std::shared_ptr<BathyVeduru> bathy;
    std::shared_ptr<DisplayVeduru> display;
    std::shared_ptr<WedgeVeduru> relay;
    std::unique_ptr<TimeTracePanel> panel;
    std::unique_ptr<LiveWedge> wedge;
};

TEST_F(TimeTraceOnKestro, TheChosenBeamReachesTheHeadsTraceThePlotAndTheChannelIndicator)
{
    veduru = std::make_shared<Veduru>();
    panel = std::make_unique<TimeTracePanel>();
    // The panel is bound before a connection exists, so it has to pick up the head that appears
    // later.
    panel->SetVeduru(veduru);
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(RequestHead("127.0.0.1", "1234", 0));
    veduru->Connect(request);
    bathy = veduru->GetBathyVeduru(veduru->GetCurrentProtege().id);
    ASSERT_TRUE(bathy);
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000));

    display = std::make_shared<DisplayVeduru>();
    display->BindBathy(bathy);
    relay = display->GetWedgeVeduruForSonar("62810-1-b_1234");
    ASSERT_TRUE(relay);
    wedge = std::make_unique<LiveWedge>();
    wedge->SetWedgeVeduru(relay);
    // Called by hand so that the wedge takes in what the relay already holds instead of waiting
    // for its next signal.
    wedge->_OnWedgeChanged(WedgeHint(3));

    std::shared_ptr<TimeTraceData> last;
    // Declared after last and so destroyed before it, which cuts the connection while the variable
    // its lambda writes to still exists.
    QObject context;
    QObject::connect(veduru->GetTimeTrace()->signalEmitter, &IVeduruSignals::TimeTraceReady, &context,
                     [&](std::shared_ptr<TimeTraceData> d) { last = d; });
    bathy->SetDisplayWaterColumn(true);
    bathy->SetPlaying(true);
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().waterColumnStreaming; }, 20000));

    // The dock shows the panel: the panel and the head's time trace go on.
    panel->SetTimeTraceEnabled(true);
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(bathy->GetTimeTraceSettings().enabled);
    ASSERT_TRUE(WaitUntil([&] { return last && !last->samples.isEmpty(); }, 20000));
    const int beams = last->beamCount;
    // Beam 40 is chosen below; more than 41 beams means that it exists and is not the last one.
    ASSERT_GT(beams, 41);
    // Slider positions count from 0, so 256 beams give a maximum of 255.
    ASSERT_TRUE(WaitUntil([&] { return panel->GetSlider()->GetMaximum() == beams - 1; }, 5000));

    // A slider movement chooses the beam the head's trace follows.
    emit panel->GetSlider()->AlwaysValueChanged(40.0);
    // Checked without a wait: the choice has to reach the settings within the emit itself.
    EXPECT_EQ(bathy->GetTimeTraceSettings().selectedChannel, 40);
    // Dropping the old trace makes the wait depend on a new one. The channel is compared too,
    // since a trace already under way may still carry the earlier beam.
    last.reset();
    ASSERT_TRUE(WaitUntil([&] { return last && last->channel == 40 && !last->samples.isEmpty(); }, 20000));
    // Keeps this one trace for the comparisons below, because last is replaced whenever a wait
    // lets another arrive.
    const std::shared_ptr<TimeTraceData> trace = last;
    QCoreApplication::processEvents();
    const TimeTracePlot* plot = panel->GetPlot();
    ASSERT_TRUE(WaitUntil([&] { return plot->GetCurve()->data()->size() == size_t(trace->samples.size()); }, 5000));
    const QwtInterval range = plot->axisScaleDiv(QwtPlot::yLeft).interval();
    EXPECT_NEAR(range.minValue(), trace->startRange, 1e-9);
    EXPECT_NEAR(range.maxValue(), trace->stopRange, 1e-9);
    EXPECT_GT(trace->stopRange, trace->startRange);
    // The label counts beams from 1 and pads to three digits, so channel 40 reads 041.
    EXPECT_EQ(panel->GetBeamLabel()->text(), "Beam: 041");

    // The wedge's channel indicator stands on that beam of the displayed window.
    int expectedBeam = trace->channel;
    int expectedCount = trace->beamCount;
    // With both bounds set, the indicator counts within the window. For a window from 10 to 60,
    // channel 40 gives beam 30 of 50, and channel 80 is held at 50. Otherwise the trace's own
    // channel and count apply.
    if (trace->windowFirstBeam > -1 && trace->windowEndBeam > -1) {
        expectedCount = trace->windowEndBeam - trace->windowFirstBeam;
        expectedBeam = std::min(trace->channel - trace->windowFirstBeam, expectedCount);
    }
    EXPECT_TRUE(WaitUntil([&] { return wedge->ChannelBeam() == expectedBeam; }, 5000)) << wedge->ChannelBeam();
    EXPECT_EQ(wedge->ChannelBeamCount(), expectedCount);
    EXPECT_TRUE(WaitUntil([&] { return wedge->ChannelShown(); }, 5000));

    // Switching off has to reach both the panel and the head's settings before the call returns.
    panel->SetTimeTraceEnabled(false);
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_FALSE(bathy->GetTimeTraceSettings().enabled);
}

// Unlike the time trace fixture, SetUp here also connects the head and shows the wedge, so each
// test starts with a known range. The query asks the head directly, which lets a test compare the
// head's own range with what the view chose.
class WedgeToolsOnFWD : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        PrepareFWDSettings({"1234"});
        ASSERT_TRUE(head.Start("127.0.0.1", "1234", kFWDPartNumber));
        fwd = std::make_shared<FWDVeduru>(NewProtege(3));
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
        fwd->_CreateMachine(request);
        ASSERT_TRUE(fwd->GetMachine());
        // Both conditions are needed before a test may send the head a change.
        ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled && fwd->GetMachine()->IsConnected(); },
                              30000));
        display = std::make_shared<DisplayVeduru>();
        display->BindFWD(fwd);
        relay = display->GetWedgeVeduruForSonar(kFWDPartNumber + "_1234");
        ASSERT_TRUE(relay);
        wedge = std::make_unique<LiveWedge>();
        wedge->SetWedgeVeduru(relay);
        wedge->_OnWedgeChanged(WedgeHint(3));
        wedge->resize(800, 600);
        wedge->show();
        // Without a range the converter has nothing to place metric points by, and the tests turn
        // such points into mouse positions.
        ASSERT_TRUE(WaitUntil([&] { return wedge->GetConverter()->HasRange(); }, 10000));
        wedge->GetView()->scaleSceneToCurrentDimensions();
        ASSERT_TRUE(query.Open("127.0.0.1"));
    }
    void TearDown() override
    {
        // The wedge goes before the relay and display it uses. fwd is null when SetUp stopped
        // before creating it.
        wedge.reset();
        relay.reset();
        display.reset();
        if (fwd)
            fwd->Disconnect();
        fwd.reset();
    }

    KestroAt head;
    HeadQuery query;
    std::shared_ptr<FWDVeduru> fwd;
    std::shared_ptr<DisplayVeduru> display;
    std::shared_ptr<WedgeVeduru> relay;
    std::unique_ptr<LiveWedge> wedge;
};

TEST_F(WedgeToolsOnFWD, AnAcousticZoomClickNarrowsTheHeadsRangeAndSwitchingOffRestoresIt)
{
    // The head's start and stop range (its depths follow).
    const QList<double> before = query.Ask("range").mid(0, 2);
    // mid() returns fewer than two values for a short reply, so the size is settled before this
    // list serves as the reference for the restored range.
    ASSERT_EQ(before.size(), 2);
    fwd->EnableAcousticZoom(true);
    ASSERT_TRUE(WaitUntil([&] { return wedge->GetAcousticZoomTool() != nullptr; }, 10000));
    AcousticZoomTool* tool = wedge->GetAcousticZoomTool();
    const double span = wedge->GetConverter()->GetRangeSpan();
    const double start = wedge->GetConverter()->GetStartRange();
    QWidget* vp = wedge->GetView()->viewport();
    // A point inside the sector: with a start of 1 m and a span of 10 m it lies at a range of 7 m.
    const QPoint at = wedge->ViewportPixel(start + span * 0.6, 90.25);
    Mouse(vp, QEvent::MouseMove, at);
    ASSERT_TRUE(tool->HasSector());
    // Copied before the click, because the press and release end the tool's activity and the
    // head's range is compared with this choice afterwards.
    const AcousticZoomTool::Sector chosen = tool->GetChosenSector();
    Mouse(vp, QEvent::MouseButtonPress, at);
    Mouse(vp, QEvent::MouseButtonRelease, at);
    EXPECT_FALSE(tool->IsActive());
    QList<double> now;
    // Each turn asks the head again, as the change takes time to arrive. The 0.06 tolerance
    // absorbs rounding: 12.34 chosen against 12.3 reported passes. The failure text uses value(),
    // which gives 0 for a missing entry where an index would be out of bounds.
    EXPECT_TRUE(WaitUntil([&] {
        now = query.Ask("range").mid(0, 2);
        return now.size() == 2 && std::abs(now[0] - chosen.startRange) < 0.06 &&
               std::abs(now[1] - chosen.stopRange) < 0.06;
    }, 10000)) << "head range " << now.value(0) << ".." << now.value(1) << ", chosen " << chosen.startRange << ".."
               << chosen.stopRange;

    fwd->EnableAcousticZoom(false);
    ASSERT_TRUE(WaitUntil([&] { return wedge->GetAcousticZoomTool() == nullptr; }, 10000));
    EXPECT_TRUE(WaitUntil([&] {
        now = query.Ask("range").mid(0, 2);
        // Exact equality is fair here, since both lists are replies to the same query.
        return now == before;
    }, 10000)) << "head range " << now.value(0) << ".." << now.value(1) << ", before " << before.value(0) << ".."
               << before.value(1);
}

TEST_F(WedgeToolsOnFWD, TheSubWedgeReachesTheMotionParametersAndClosingTheZoomWindowEndsTheZoom)
{
    fwd->EnableSubWedge(true);
    ASSERT_TRUE(WaitUntil([&] { return wedge->GetSubWedgeSelector() != nullptr; }, 10000));
    // A copy, so it stays the reference while the selector's own parameters change later.
    const SubWedgeParams published = wedge->GetSubWedgeSelector()->GetParameters();
    EXPECT_GT(published.range_end, published.range_start);
    EXPECT_TRUE(WaitUntil([&] {
        // Compared exactly, without a tolerance: the selector's values must reach the relay
        // unaltered.
        const SubWedgeParams p = relay->GetWedgeSettings().motionDisplay;
        return p.range_start == published.range_start && p.range_end == published.range_end &&
               p.start_angle == published.start_angle && p.end_angle == published.end_angle;
    }, 10000));

    // The operator's sub-wedge stays with the facade: a frame opened later (popped out) starts
    // from it and sends it, not its defaults.
    SubWedgeParams operators = published;
    // Moves two of the values away from what the first selector published, so a frame that started
    // from its defaults would be noticed.
    operators.range_start += 2.0f;
    operators.SetEndDeg(operators.GetEndDeg() + 3.0f);
    display->SetSubWedgeParams(operators);
    ASSERT_TRUE(WaitUntil([&] { return relay->GetWedgeSettings().motionDisplay == operators; }, 10000));
    {
        const auto second = display->GetWedgeVeduruForSonar(kFWDPartNumber + "_1234");
        ASSERT_TRUE(second);
        LiveWedge popped;
        popped.SetWedgeVeduru(second);
        popped._OnWedgeChanged(WedgeHint(3));
        // No wait here: the call above must create the selector itself, already holding the
        // operator's values.
        ASSERT_TRUE(popped.GetSubWedgeSelector());
        EXPECT_EQ(popped.GetSubWedgeSelector()->GetParameters(), operators);
        // Gives anything the new frame has queued time to arrive, so the check that follows would
        // catch defaults sent late over the operator's values.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(relay->GetWedgeSettings().motionDisplay, operators);
    }

    fwd->EnableGraphicalZoom(true);
    ASSERT_TRUE(WaitUntil([&] { return wedge->GetGraphicalZoomTool() != nullptr; }, 10000));
    EXPECT_TRUE(relay->GetWedgeSettings().graphicalZoom);
    // A QPointer becomes null when its window is deleted, so it can still be tested at the end,
    // where a plain pointer would dangle.
    QPointer<ZoomViewWidget> window = wedge->GetGraphicalZoomTool()->GetWindow();
    ASSERT_TRUE(window);
    window->close();
    EXPECT_TRUE(WaitUntil([&] { return !relay->GetWedgeSettings().graphicalZoom; }, 10000));
    EXPECT_TRUE(WaitUntil([&] {
        // Objects released with deleteLater() wait for a DeferredDelete event, which
        // processEvents() alone need not deliver when no event loop is running. Sending it here
        // lets the tool and its window really go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return wedge->GetGraphicalZoomTool() == nullptr && window.isNull();
    }, 10000));
}

}  // namespace
