#pragma once
// Overlay geometry over the wedge: range rings, depth lines, radial lines, the sector outline
// and the gate lines, as polylines in metric sonar coordinates of a CoordinateConverter.
// Runs on the GUI thread with its view.

#include "model/Geometry.h"

#include <QObject>

#include <memory>
#include <vector>

class CoordinateConverter;

using Polyline = std::vector<Vector2D>;
using Grid = std::vector<Polyline>;

class GridFactory : public QObject {
    Q_OBJECT
public:
    // Without a converter the factory makes one of its own.
    explicit GridFactory(std::shared_ptr<CoordinateConverter> converter = nullptr, QObject* parent = nullptr);

    void SetConverter(std::shared_ptr<CoordinateConverter> converter) { m_converter = std::move(converter); }
    const std::shared_ptr<CoordinateConverter>& GetConverter() const { return m_converter; }
    void SetMetric(bool metric) { m_metric = metric; }
    bool IsMetric() const { return m_metric; }

    // 50 points from angle a to angle b (degrees) at the range; empty when a equals b.
    Polyline MakeArc(double a, double b, double range) const;
    Polyline MakeAngleLine(double angle, double range1, double range2) const;
    Grid MakeSectorArc(double range) const;
    Grid MakeDepthLine(double depth) const;
    Grid MakeScanStartArc() const;
    Grid MakeScanStopRangeArc() const;
    Grid MakeScanStartDepthLine() const;
    Grid MakeScanStopDepthLine() const;
    Grid MakeSectorOutline() const;
    Grid MakeRangeGrid(bool rangeArcs, bool angleLines) const;
    Grid MakeDepthGrid() const;

    // First tick, last tick and step from start to stop (metres) in the factory's unit; false
    // when no ticks fit.
    bool ChooseTicks(double start, double stop, double& first, double& last, double& step) const;

private:
    bool _Usable() const;
    Polyline _DepthLine(double depth) const;

    std::shared_ptr<CoordinateConverter> m_converter;
    bool m_metric = true;
};
