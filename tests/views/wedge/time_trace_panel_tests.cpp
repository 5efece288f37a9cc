// The time trace panel and plot: records drawn and scaled, the beam slider and label, the facade
// part it follows and drops, units, zoom and pan.

#include "facade/api/TimeTraceVeduru.h"
#include "CustomControls/EditableDoubleSlider.h"
#include "views/TimeTracePanel.h"
#include "views/TimeTracePlot.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

// A time-trace part that records what the panel asks of it.
class FakeTimeTrace : public TimeTraceVeduru {
public:
    // The base gets the address of a member that is constructed after it, so while the base
    // constructor runs the pointer may be kept but not used.
    FakeTimeTrace() : TimeTraceVeduru(&emitterObject) {}
    void EnableTimeTrace(bool enable) override { enables.push_back(enable); }
    // As the facades do: a beam set is a beam chosen.
    void SetSelectedChannel(int channel) override
    {
        // The call is recorded and the state marked, but no signal goes out; a test that wants the
        // panel to see a change has to call Announce itself.
        channels.push_back(channel);
        m_timeTrace.channelChosen = true;
    }
    // Silent as well: the panel learns of the new state when Announce follows. One test depends on
    // this gap to show that a signal with other hint bits is ignored.
    void Set(bool enabled, int channel, bool metric) { m_timeTrace = {enabled, channel, metric}; }
    void Announce() { emit emitterObject.TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged)); }
    // The tests read the panel as soon as Send returns, so they rely on the connected slots
    // running inside the emit and not through the event queue.
    void Send(std::shared_ptr<TimeTraceData> d) { emit emitterObject.TimeTraceReady(std::move(d)); }

    IVeduruSignals emitterObject;
    std::vector<bool> enables;
    std::vector<int> channels;
};

// Makes two inherited members callable from the tests: one to bind a fake part, the other to hand
// the panel a record with no part bound at all.
class TestPanel : public TimeTracePanel {
public:
    using TimeTracePanel::_Bind;
    using TimeTracePanel::_OnTimeTraceReady;
};

// The samples form a ramp that starts again at 0 after 255, so they fit 8 bits and sample 255 is
// the one to check: it is full scale at 8 bits, and 255 of 65535 counts at 16.
std::shared_ptr<TimeTraceData> Record(int samples, int bits, double start, double stop, int beams, int channel = 5)
{
    auto d = std::make_shared<TimeTraceData>();
    for (int i = 0; i < samples; ++i)
        d->samples.append(i % 256);
    d->bitsPerSample = bits;
    d->startRange = start;
    d->stopRange = stop;
    d->beamCount = beams;
    d->channel = channel;
    return d;
}

// Returns the limits the axis shows at this moment, after zooming and scaling, and not those that
// were asked for.
QwtInterval Axis(const TimeTracePlot* plot, int axis) { return plot->axisScaleDiv(axis).interval(); }

TEST(TimeTracePanel, StartsDisabledWithBeamOneAndSixteenBitScale)
{
    TimeTracePanel panel;
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_EQ(panel.GetBeamLabel()->text(), "Beam: 001");
    EXPECT_FALSE(panel.GetSlider()->IsSpinBoxShown());
    TimeTracePlot* plot = panel.GetPlot();
    // Before any record the scale is that of 16 bits: the highest count, 65535, lies at 100 %.
    EXPECT_DOUBLE_EQ(plot->GetPercentPerCount(), 100.0 / 65535.0);
    EXPECT_EQ(plot->GetCurve()->title().text(), "Time trace data");
    // The curve of a new panel also has 1024 points. The rebinding test uses that number as the
    // sign that no record has reached the plot.
    EXPECT_EQ(plot->GetRangeValues().size(), 1024);
    Qt::MouseButton panButton = Qt::NoButton;
    Qt::KeyboardModifiers panModifiers;
    plot->GetPanner()->getMouseButton(panButton, panModifiers);
    EXPECT_EQ(panButton, Qt::MiddleButton);
    // 0 .. 100 % shown; the zoom base reaches 0.1 % beyond it.
    const QwtInterval amplitude = Axis(plot, QwtPlot::xBottom);
    EXPECT_EQ(amplitude.minValue(), 0.0);
    EXPECT_EQ(amplitude.maxValue(), 100.0);
    EXPECT_NEAR(plot->GetZoomer()->zoomBase().right(), 100.1, 1e-9);
}

TEST(TimeTracePanel, RecordsDrawTheTraceScaleTheAmplitudeAndSizeTheSliderOnce)
{
    TestPanel panel;
    auto part = std::make_shared<FakeTimeTrace>();
    panel._Bind(part);
    TimeTracePlot* plot = panel.GetPlot();

    // 500 samples over 2 .. 52 m make cells of 0.1 m, and a sample sits at the near edge of its
    // cell: sample 250 at 2 + 250 * 0.1 = 27 m.
    part->Send(Record(500, 16, 2.0, 52.0, 256));
    EXPECT_EQ(panel.GetSlider()->GetMinimum(), 0.0);
    EXPECT_EQ(panel.GetSlider()->GetMaximum(), 255.0);
    EXPECT_EQ(panel.GetSlider()->findChild<QSlider*>()->tickInterval(), 31);
    // No beam chosen yet: the first record turns the trace to the centre beam, once.
    EXPECT_EQ(part->channels, std::vector<int>{128});
    // The curve owns this data object and may replace it with the next record, so the checks after
    // later records ask for data() again instead of using this pointer.
    const QwtSeriesData<QPointF>* points = plot->GetCurve()->data();
    ASSERT_EQ(points->size(), 500u);
    EXPECT_DOUBLE_EQ(points->sample(0).y(), 2.0);  // the near edge of the first cell
    EXPECT_DOUBLE_EQ(points->sample(250).y(), 27.0);
    // Amplitude runs along x and range along y, so the trace is drawn upright.
    EXPECT_DOUBLE_EQ(points->sample(255).x(), 255 * 100.0 / 65535.0);
    EXPECT_EQ(Axis(plot, QwtPlot::yLeft).minValue(), 2.0);
    EXPECT_EQ(Axis(plot, QwtPlot::yLeft).maxValue(), 52.0);

    // Later records of as many beams, or of none, leave the slider alone; a new length rebuilds.
    panel.GetSlider()->SetRange(0, 99);
    part->Send(Record(300, 16, 0.0, 30.0, 100));
    part->Send(Record(300, 16, 0.0, 30.0, 0));
    EXPECT_EQ(panel.GetSlider()->GetMaximum(), 99.0);
    ASSERT_EQ(plot->GetCurve()->data()->size(), 300u);
    // 30 m over 300 samples is again 0.1 m a cell. The last point lies at 29.9 and not at 30,
    // since near edges are plotted.
    EXPECT_DOUBLE_EQ(plot->GetCurve()->data()->sample(299).y(), 29.9);

    // 8-bit samples: 255 counts are 100 %, and the zoom is reset.
    part->Send(Record(256, 8, 0.0, 30.0, 100));
    EXPECT_DOUBLE_EQ(plot->GetPercentPerCount(), 100.0 / 255.0);
    EXPECT_EQ(panel.GetBitDepth(), 8);
    EXPECT_DOUBLE_EQ(plot->GetCurve()->data()->sample(255).x(), 100.0);
    EXPECT_EQ(Axis(plot, QwtPlot::xBottom).maxValue(), 100.0);
}

TEST(TimeTracePanel, OpensAtTheCentreBeamUnlessABeamWasChosen)
{
    TestPanel panel;
    auto fresh = std::make_shared<FakeTimeTrace>();
    panel._Bind(fresh);
    fresh->Send(Record(100, 16, 0.0, 10.0, 128, 0));
    EXPECT_EQ(fresh->channels, std::vector<int>{64});
    // Beams count from 0 inside and from 1 in the label: 128 beams give the centre beam 64, shown
    // as 065.
    EXPECT_EQ(panel.GetSlider()->GetIntValue(), 64);
    EXPECT_EQ(panel.GetBeamLabel()->text(), "Beam: 065");
    // This record already carries beam 64, as after an obeyed request. The list must not grow, or
    // the panel would keep pulling the user back to the centre.
    fresh->Send(Record(100, 16, 0.0, 10.0, 128, 64));
    EXPECT_EQ(fresh->channels.size(), 1u);

    // A beam the user chose stays, on this part and on one bound later.
    auto chosen = std::make_shared<FakeTimeTrace>();
    // This call puts the 3 into the list itself, so a list of just {3} at the end means that the
    // panel asked for no beam.
    chosen->SetSelectedChannel(3);
    panel._Bind(chosen);
    chosen->Send(Record(100, 16, 0.0, 10.0, 128, 3));
    EXPECT_EQ(chosen->channels, std::vector<int>{3});
}

TEST(TimeTracePanel, EmptyAndWideRecordsKeepTheScaleAndThePlotFinite)
{
    TestPanel panel;
    TimeTracePlot* plot = panel.GetPlot();
    panel._OnTimeTraceReady(Record(400, 8, 0.0, 40.0, 64));
    const double scale = plot->GetPercentPerCount();
    // With 0 bits the record is empty throughout: no range, no beams, channel -1. With 32 and 64
    // it has a range, beams and a channel, but still no samples.
    for (int bits : {0, 32, 64}) {
        auto empty = Record(0, bits, bits ? 10.0 : 0.0, bits ? 20.0 : 0.0, bits ? 64 : 0, bits ? 3 : -1);
        panel._OnTimeTraceReady(empty);
        // The scale stays at the 100 / 255 of the record before. A full scale worked out from 0
        // bits would be 2^0 - 1 = 0, and dividing by it would make the axis infinite.
        EXPECT_EQ(plot->GetPercentPerCount(), scale) << bits;
        EXPECT_EQ(panel.GetBitDepth(), 8) << bits;
        EXPECT_TRUE(std::isfinite(plot->GetZoomer()->GetPercentPerCount())) << bits;
        EXPECT_EQ(plot->GetCurve()->data()->size(), 0u) << bits;
        const QwtInterval range = Axis(plot, QwtPlot::yLeft);
        EXPECT_TRUE(std::isfinite(range.minValue()) && std::isfinite(range.maxValue())) << bits;
        EXPECT_EQ(range.minValue(), 0.0) << bits;  // no samples, no new range axis
        // The range falls to 0 .. 0: neither the 0 .. 40 of the earlier record nor the 10 .. 20 of
        // this one is shown.
        EXPECT_EQ(range.maxValue(), 0.0) << bits;
        // No expectation follows; drawing an empty curve on a range axis of no width just has to
        // return.
        plot->replot();
    }
    // The trace comes back on the kept scale.
    panel._OnTimeTraceReady(Record(256, 8, 0.0, 40.0, 64));
    EXPECT_DOUBLE_EQ(plot->GetCurve()->data()->sample(255).x(), 100.0);
}

TEST(TimeTracePanel, TheSliderSelectsTheBeamAndTheFacadeStateRefreshesThePanel)
{
    TestPanel panel;
    EditableDoubleSlider* slider = panel.GetSlider();
    // No part: only the label follows.
    emit slider->AlwaysValueChanged(7.6);
    // The slider value is cut to a whole beam, not rounded: 7.6 gives beam 7, which the label
    // counts from 1 as 008. Rounding would show 009.
    EXPECT_EQ(panel.GetBeamLabel()->text(), "Beam: 008");

    auto part = std::make_shared<FakeTimeTrace>();
    panel._Bind(part);
    EXPECT_FALSE(panel.isEnabled());  // binding alone does not refresh
    emit slider->AlwaysValueChanged(40.0);
    EXPECT_EQ(part->channels, std::vector<int>{40});
    EXPECT_EQ(panel.GetBeamLabel()->text(), "Beam: 041");

    // No record has sized the slider in this test, so it gets a range here that holds beam 120.
    panel.GetSlider()->SetRange(0, 255);
    part->Set(true, 120, false);
    part->Announce();
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(slider->GetValue(), 120.0);
    EXPECT_EQ(panel.GetBeamLabel()->text(), "Beam: 121");
    // The one entry is still the 40 from above. If the refresh moved the slider and that selected
    // a beam, facade and panel would answer each other in a circle.
    EXPECT_EQ(part->channels.size(), 1u);  // the refresh sends nothing back
    EXPECT_FALSE(panel.GetPlot()->IsMetric());

    // Other hint bits do not refresh.
    part->Set(false, 3, false);
    // The part already says disabled, so a panel that stays enabled shows that the signal was not
    // acted on.
    emit part->emitterObject.TimeTraceChanged(TimeTraceHint(0x2));
    EXPECT_TRUE(panel.isEnabled());

    // The dock's visibility switches the time trace.
    panel.SetTimeTraceEnabled(false);
    // The fake emits nothing when switched, so the panel has to change its own state along with
    // the call to the part.
    EXPECT_FALSE(panel.isEnabled());
    panel.SetTimeTraceEnabled(true);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(part->enables, (std::vector<bool>{false, true}));
    // This ends the part only as long as the panel does not share ownership of it; the next call
    // then has to notice that it is gone.
    part.reset();
    panel.SetTimeTraceEnabled(false);  // the part is gone: nothing happens
    EXPECT_TRUE(panel.isEnabled());
}

TEST(TimeTracePanel, RebindingDropsBothConnectionsOfThePreviousPart)
{
    TestPanel panel;
    auto first = std::make_shared<FakeTimeTrace>();
    auto second = std::make_shared<FakeTimeTrace>();
    panel._Bind(first);
    panel._Bind(second);
    first->Set(true, 9, true);
    first->Announce();
    first->Send(Record(10, 16, 0.0, 1.0, 16));
    // Had the first part still been connected, its announcement would have enabled the panel and
    // its record would have left 10 points instead of the initial 1024.
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_EQ(panel.GetPlot()->GetCurve()->data()->size(), 1024u);
    emit panel.GetSlider()->AlwaysValueChanged(2.0);
    EXPECT_TRUE(first->channels.empty());
    EXPECT_EQ(second->channels, std::vector<int>{2});
    second->Send(Record(10, 16, 0.0, 1.0, 16));
    EXPECT_EQ(panel.GetPlot()->GetCurve()->data()->size(), 10u);
    // Binding null is the way to unbind: the 3 that follows must not reach the second part.
    panel._Bind(nullptr);
    emit panel.GetSlider()->AlwaysValueChanged(3.0);
    EXPECT_EQ(second->channels.size(), 1u);
}

TEST(TimeTracePlot, ImperialUnitsShowFeetOnTheAxisAndInTheTracker)
{
    TimeTracePlot plot;
    // 30.48 m are 100 ft, so 100 samples make cells of exactly one foot and range value 50 must
    // read 50 ft.
    plot.setDistanceRange(0.0, 30.48);
    plot.drawTrace(QVector<int>(100, 1000));
    // The pointer is used again after the unit change, so the plot has to keep this scale draw and
    // change its unit, not install a new one.
    const TTScaleDraw* rangeDraw = static_cast<const TTScaleDraw*>(plot.axisScaleDraw(QwtPlot::yLeft));
    EXPECT_EQ(rangeDraw->label(10).text(), "10m");
    EXPECT_EQ(static_cast<const TTScaleDraw*>(plot.axisScaleDraw(QwtPlot::xBottom))->label(50).text(), "50%");
    // The tracker turns percent back into counts: 50 % of 65535 is 32767.5.
    EXPECT_EQ(plot.GetZoomer()->trackerTextF(QPointF(50.0, 12.5)).text(), "Range: 12.50m Ampl: 32767.5");

    plot.SetUnitSystem(false);
    EXPECT_EQ(rangeDraw->label(10).text(), "10ft");
    EXPECT_NEAR(Axis(&plot, QwtPlot::yLeft).maxValue(), 100.0, 1e-9);
    EXPECT_NEAR(plot.GetRangeValues().at(50), 50.0, 1e-9);
    // The position is given in axis units: x is 7 counts written as percent, and y is already in
    // feet, so 3.0 appears unconverted.
    const QwtText tracker = plot.GetZoomer()->trackerTextF(QPointF(100.0 / 65535.0 * 7, 3.0));
    EXPECT_EQ(tracker.text(), "Range: 3.00ft Ampl: 7.0");
    EXPECT_EQ(tracker.backgroundBrush().color(), QColor(255, 255, 0, 200));
    plot.SetUnitSystem(true);
    EXPECT_NEAR(Axis(&plot, QwtPlot::yLeft).maxValue(), 30.48, 1e-9);
}

TEST(TimeTracePlot, ARubberBandZoomNarrowsTheAmplitudeButKeepsTheWholeRange)
{
    TimeTracePlot plot;
    plot.resize(400, 600);
    plot.show();
    plot.setDistanceRange(5.0, 45.0);
    plot.drawTrace(QVector<int>(200, 30000));
    QWidget* canvas = plot.canvas();
    const unsigned before = plot.GetZoomer()->zoomRectIndex();
    const auto mouse = [canvas](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        // As Qt reports it, a move names no button of its own; the one held down appears in the
        // buttons argument alone.
        QMouseEvent e(type, p, canvas->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    mouse(QEvent::MouseButtonPress, {50, 100}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {100, 200}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {150, 300}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {150, 300}, Qt::NoButton);
    EXPECT_EQ(plot.GetZoomer()->zoomRectIndex(), before + 1);
    const QwtInterval amplitude = Axis(&plot, QwtPlot::xBottom);
    // The band is 100 pixels wide on a canvas of at most 400, and has to cover less than half of
    // the amplitude axis. Its 200 pixels of height must have no effect on the range.
    EXPECT_LT(amplitude.width(), 50.0);
    EXPECT_EQ(Axis(&plot, QwtPlot::yLeft).minValue(), 5.0);
    EXPECT_EQ(Axis(&plot, QwtPlot::yLeft).maxValue(), 45.0);
    // A new bit depth resets the zoom.
    plot.SetValueRange(256);
    // Index 1 and not 0: entry 0 is the zoom base, which reaches to 100.1 %, and the view of 0 ..
    // 100 % lies one step above it.
    EXPECT_EQ(plot.GetZoomer()->zoomRectIndex(), 1u);
    EXPECT_EQ(Axis(&plot, QwtPlot::xBottom).minValue(), 0.0);
    EXPECT_EQ(Axis(&plot, QwtPlot::xBottom).maxValue(), 100.0);
}

}  // namespace
