#pragma once
// A polar plot of one receiver's satellites: north up, east right, the horizon on the rim and the
// zenith at the centre, each satellite a dot in its system's colour with its number.

#include <QWidget>

#include <memory>

class QLabel;
class QPainter;
class SkyPlotViewModel;

class SkyPlot : public QWidget {
public:
    explicit SkyPlot(QWidget* parent = nullptr);
    ~SkyPlot() override;

    void SetModel(std::shared_ptr<SkyPlotViewModel> m);

    QLabel* GpsCountLabel() const { return gpsCountLabel; }
    QLabel* GlonassCountLabel() const { return glonassCountLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The square plot rectangle of scale s, centred on the contents or on the origin.
    QRect _PlotRect(double scale, bool onOrigin) const;
    void _DrawGrid(QPainter& painter);
    void _DrawSatellites(QPainter& painter);
    void _UpdateCountLabels();

    std::shared_ptr<SkyPlotViewModel> model;
    double degreesPerPixel = -1.0;
    QLabel* gpsCountLabel = nullptr;
    QLabel* glonassCountLabel = nullptr;
    QLabel* filler = nullptr;
};
