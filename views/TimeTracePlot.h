#pragma once
// The time trace plot: the amplitude of one beam (percent, horizontal) against range (vertical),
// with a rubber-band zoom whose tracker reads the range and the amplitude in sample counts, a
// middle-button panner and range labels in metres or feet. GUI thread only.

#include <qwt_plot.h>
#include <qwt_plot_zoomer.h>
#include <qwt_scale_draw.h>

#include <QColor>
#include <QString>
#include <QVector>

class QwtPlotCurve;
class QwtPlotPanner;

// Axis labels with a unit suffix: 50% or 10m.
class TTScaleDraw : public QwtScaleDraw {
public:
    explicit TTScaleDraw(const QString& suffix) : m_suffix(suffix) {}
    void SetSuffix(const QString& suffix)
    {
        m_suffix = suffix;
        invalidateCache();
    }
    QString GetSuffix() const { return m_suffix; }
    QwtText label(double value) const override;

private:
    QString m_suffix;
};

class TimeTraceZoomer : public QwtPlotZoomer {
    Q_OBJECT
public:
    explicit TimeTraceZoomer(QWidget* canvas, bool doReplot = true);

    void SetPercentPerCount(double percentPerCount) { m_percentPerCount = percentPerCount; }
    double GetPercentPerCount() const { return m_percentPerCount; }
    void SetMetric(bool metric) { m_metric = metric; }
    // "Range: 12.50m Ampl: 100.0" for a position in plot coordinates.
    QwtText trackerTextF(const QPointF& pos) const override;

private:
    QColor m_trackerColor;
    double m_percentPerCount = 100.0 / 65535.0;
    bool m_metric = true;
};

class TimeTracePlot : public QwtPlot {
    Q_OBJECT
public:
    explicit TimeTracePlot(QWidget* parent = nullptr);
    ~TimeTracePlot() override;

    QwtPlotCurve* GetCurve() const { return m_curve; }
    TimeTraceZoomer* GetZoomer() const { return m_zoomer; }
    QwtPlotPanner* GetPanner() const { return m_panner; }
    const QVector<double>& GetRangeValues() const { return m_rangeValues; }
    const QVector<double>& GetAmplitudeValues() const { return m_amplitudeValues; }
    double GetPercentPerCount() const { return m_percentPerCount; }
    bool IsMetric() const { return m_metric; }
    double GetMinimumRange() const { return m_minRange; }
    double GetMaximumRange() const { return m_maxRange; }

public slots:
    void drawTrace(QVector<int> trace);
    void SetUnitSystem(bool metric);
    // Levels of the samples (256 for 8 bits); below 2 levels the scale stays.
    void SetValueRange(int range);
    void setDistanceRange(double min, double max);
    void replot() override;

private:
    void _SetAxisScale(int axis, double min, double max);
    void _RebuildRanges(int n);
    void _RebuildRangeAxis(int n);
    void _ResetZoom();
    void _ResetRangeAxis();
    double _Display(double metres) const;

    QwtPlotCurve* m_curve = nullptr;
    TimeTraceZoomer* m_zoomer = nullptr;
    QwtPlotPanner* m_panner = nullptr;
    QVector<double> m_rangeValues;
    QVector<double> m_amplitudeValues;
    double m_minRange = 0.0;
    double m_maxRange = 100.0;
    double m_percentPerCount = 100.0 / 65535.0;
    bool m_metric = true;
    TTScaleDraw* m_rangeScaleDraw = nullptr;
    // An axis scale set since the last replot: the next drawing lays the axes out again.
    bool m_axesChanged = true;
};
