/*
 * Draws a trace as a curve of amplitude in percent against range, turning sample counts into
 * percent by m_percentPerCount and sample positions into ranges by the stored limits.
 * SetValueRange and setDistanceRange prepare the two scales, and drawTrace brings the samples.
 * They share m_axesChanged: _SetAxisScale raises it, replot clears it, and drawTrace reads it to
 * choose between a full layout and a redraw of the canvas alone. The limits stay in metres;
 * _Display converts them on the way to the axis.
 */
#include "views/TimeTracePlot.h"

#include "model/Units.h"

#include <qwt_picker_machine.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_panner.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <QFontMetrics>
#include <QPalette>

QwtText TTScaleDraw::label(double value) const { return QwtText(QString("%1%2").arg(value).arg(m_suffix)); }

TimeTraceZoomer::TimeTraceZoomer(QWidget* canvas, bool doReplot)
    : QwtPlotZoomer(canvas, doReplot), m_trackerColor(Qt::yellow)
{
    m_trackerColor.setAlpha(200);
    setTrackerMode(QwtPicker::AlwaysOn);
}

QwtText TimeTraceZoomer::trackerTextF(const QPointF& pos) const
{
    // The axis is in percent, so the count is recovered by division: at 8 bits one count is 100 /
    // 255 percent, and 50 % reads as 127.5. The range needs no conversion, since the axis already
    // holds the displayed unit.
    const double counts = m_percentPerCount != 0.0 ? pos.x() / m_percentPerCount : 0.0;
    QwtText text(QString("Range: %1%3 Ampl: %2")
                     .arg(pos.y(), 3, 'f', 2)
                     .arg(counts, 3, 'f', 1)
                     .arg(m_metric ? QStringLiteral("m") : QStringLiteral("ft")));
    text.setBackgroundBrush(QBrush(m_trackerColor));
    return text;
}

TimeTracePlot::TimeTracePlot(QWidget* parent) : QwtPlot(parent)
{
    m_curve = new QwtPlotCurve(QStringLiteral("Time trace data"));
    m_rangeValues = QVector<double>(1024, 0.0);

    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(this->canvas())) {
        canvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
        canvas->setFrameStyle(QFrame::Box | QFrame::Plain);
        canvas->setLineWidth(1);
    }
    for (int axis = 0; axis < QwtPlot::axisCnt; ++axis) {
        axisWidget(axis)->setMargin(0);
        axisScaleDraw(axis)->enableComponent(QwtAbstractScaleDraw::Backbone, false);
    }
    setCanvasBackground(QColor(89, 89, 89));

    m_zoomer = new TimeTraceZoomer(canvas(), true);
    m_zoomer->initMousePattern(3);
    m_panner = new QwtPlotPanner(canvas());
    m_panner->setMouseButton(Qt::MiddleButton);
    // A zoom also narrows the range axis; setting that back to its full span leaves the amplitude
    // as the one direction that stays zoomed.
    connect(m_zoomer, &QwtPlotZoomer::zoomed, this, [this](const QRectF&) {
        _ResetRangeAxis();
        replot();
    });
    m_zoomer->setRubberBandPen(QPen(Qt::darkBlue));
    m_zoomer->setTrackerPen(QPen(Qt::darkBlue));

    auto* grid = new QwtPlotGrid;
    grid->setMajorPen(QPen(QBrush(Qt::yellow), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    grid->attach(this);

    m_curve->setPen(QPen(QColor(144, 238, 144)));
    m_curve->setStyle(QwtPlotCurve::Lines);
    m_curve->setRenderHint(QwtPlotItem::RenderAntialiased, true);
    m_curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    m_curve->attach(this);
    setAxisTitle(QwtPlot::xBottom, QStringLiteral(" "));

    for (int axis : {int(QwtPlot::xBottom), int(QwtPlot::yLeft)}) {
        QwtScaleWidget* w = axisWidget(axis);
        QPalette palette = w->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(g, QPalette::WindowText, Qt::white);
            palette.setColor(g, QPalette::Text, Qt::white);
        }
        w->setPalette(palette);
    }

    // Gives the curve 1024 points before any record arrives, at an amplitude outside the visible
    // scale, so the plot starts empty.
    _RebuildRangeAxis(1024);
    setAxisScale(QwtPlot::xBottom, 0.0, 100.0);
    m_rangeScaleDraw = new TTScaleDraw(QStringLiteral("m"));
    m_rangeScaleDraw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
    // Room for the widest usual label is reserved, so that the canvas does not change its width as
    // the range labels get longer or shorter.
    m_rangeScaleDraw->setMinimumExtent(QFontMetrics(axisWidget(QwtPlot::yLeft)->font()).horizontalAdvance("100.00"));
    setAxisScaleDraw(QwtPlot::yLeft, m_rangeScaleDraw);
    auto* amplitudeDraw = new TTScaleDraw(QStringLiteral("%"));
    amplitudeDraw->enableComponent(QwtAbstractScaleDraw::Backbone, false);
    setAxisScaleDraw(QwtPlot::xBottom, amplitudeDraw);
    replot();
    m_zoomer->setZoomBase(false);
}

TimeTracePlot::~TimeTracePlot() = default;

double TimeTracePlot::_Display(double metres) const { return m_metric ? metres : MetersToFeet(metres); }

void TimeTracePlot::_RebuildRanges(int n)
{
    const double a = _Display(m_minRange);
    const double b = _Display(m_maxRange);
    m_rangeValues.resize(n);
    // Samples sit at the start of their step and the last one stays short of b: 1024 samples over
    // 0 to 100 m are 0.098 m apart and end at 99.9 m.
    for (int i = 0; i < n; ++i)
        m_rangeValues[i] = a + i * (b - a) / n;
    // Each ping hands its range: the axis is laid out again only when the range shown differs.
    const QwtScaleDiv& shown = axisScaleDiv(QwtPlot::yLeft);
    if (m_axesChanged || axisAutoScale(QwtPlot::yLeft) || shown.lowerBound() != a || shown.upperBound() != b)
        _SetAxisScale(QwtPlot::yLeft, a, b);
}

void TimeTracePlot::_ResetRangeAxis() { _SetAxisScale(QwtPlot::yLeft, _Display(m_minRange), _Display(m_maxRange)); }

void TimeTracePlot::_SetAxisScale(int axis, double min, double max)
{
    setAxisScale(axis, min, max);
    m_axesChanged = true;
}

void TimeTracePlot::replot()
{
    // Cleared before the base class draws, which lays out the axes as well as the canvas; the next
    // drawTrace can then take the short way.
    m_axesChanged = false;
    QwtPlot::replot();
}

void TimeTracePlot::_RebuildRangeAxis(int n)
{
    _RebuildRanges(n);
    // Entries that exist keep their values and just the added ones are filled. drawTrace relies on
    // this: it has already resized and filled the amplitudes when it calls here.
    const int old = m_amplitudeValues.size();
    m_amplitudeValues.resize(n);
    for (int i = old; i < n; ++i)
        m_amplitudeValues[i] = -10.0;  // outside the visible 0..100 %
    m_curve->setSamples(m_amplitudeValues, m_rangeValues);
}

void TimeTracePlot::drawTrace(QVector<int> trace)
{
    const int n = trace.size();
    m_amplitudeValues.resize(n);
    for (int i = 0; i < n; ++i)
        m_amplitudeValues[i] = trace[i] * m_percentPerCount;
    if (n != m_rangeValues.size())
        _RebuildRangeAxis(n);
    m_curve->setSamples(m_amplitudeValues, m_rangeValues);
    // New samples on unchanged axes: the canvas alone is drawn again.
    auto* plotCanvas = qobject_cast<QwtPlotCanvas*>(canvas());
    // An axis that scales itself may change with the new samples, so it needs the full replot even
    // when no scale was set.
    if (m_axesChanged || !plotCanvas || axisAutoScale(QwtPlot::xBottom) || axisAutoScale(QwtPlot::yLeft))
        replot();
    else
        plotCanvas->replot();
}

void TimeTracePlot::setDistanceRange(double min, double max)
{
    m_minRange = min;
    m_maxRange = max;
    if (!m_rangeValues.isEmpty())
        _RebuildRanges(m_rangeValues.size());
}

void TimeTracePlot::SetUnitSystem(bool metric)
{
    if (metric == m_metric)
        return;
    m_metric = metric;
    m_rangeScaleDraw->SetSuffix(metric ? QStringLiteral("m") : QStringLiteral("ft"));
    // Called with unchanged limits, after m_metric has switched, to recompute the range values and
    // the axis in the new unit: 10 m becomes about 32.8 ft.
    setDistanceRange(m_minRange, m_maxRange);
    // The curve does not follow later changes to m_rangeValues, so it is handed the converted
    // ranges again.
    m_curve->setSamples(m_amplitudeValues, m_rangeValues);
    replot();
    m_zoomer->SetMetric(metric);
}

void TimeTracePlot::SetValueRange(int range)
{
    // One level or none has no scale: the empty record keeps the current one.
    if (range < 2)
        return;
    // The highest count maps to 100 %: 256 levels give 100 / 255 percent per count, so 255 reads
    // 100 and 0 reads 0. Amplitudes already computed keep the old factor until the next drawTrace.
    m_percentPerCount = 100.0 / (range - 1);
    m_zoomer->SetPercentPerCount(m_percentPerCount);
    _ResetZoom();
}

void TimeTracePlot::_ResetZoom()
{
    // Qwt keeps the current scales as the shown zoom level below a wider base: the amplitude
    // shows 0 .. 100 % again whatever the base held before.
    m_zoomer->zoom(0);
    _SetAxisScale(QwtPlot::xBottom, 0.0, 100.0);
    replot();
    m_zoomer->setZoomBase(false);
    QRectF base = m_zoomer->zoomBase();
    // The base 0 to 100 becomes 0.1 to 100.1. Qwt unites it with the scales shown, giving a base
    // of 0 to 100.1 with 0 to 100 as the level above it.
    base.setLeft(0.1);
    base.setWidth(100.0);
    m_zoomer->setZoomBase(base);
    replot();
}

#include "moc_TimeTracePlot.cpp"
