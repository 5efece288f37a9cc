#pragma once
// Base of the GUI classes that show lengths, speeds and per-distance values in metric or
// imperial units. Below the GUI everything stays metric (metres, metres per second, values per
// kilometre): shown values pass through a To operation, entered values through the matching
// From operation. Every object starts metric; only SetUnitSystem changes the flag.

#include <QString>

#include <vector>

namespace zelk_gui_facade {

class UnitSystemView
{
public:
    bool IsMetric() const { return metric; }
    void SetUnitSystem(bool metric_) { metric = metric_; }

    // "m" or "ft".
    QString LengthUnit() const;
    // The length unit followed by "/s".
    QString SpeedUnit() const;

    double ToDisplayLength(double meters) const;
    double FromDisplayLength(double value) const;
    void ToDisplayVector(double x, double y, double z, double& outX, double& outY, double& outZ) const;
    void FromDisplayVector(double x, double y, double z, double& outX, double& outY, double& outZ) const;
    std::vector<double> ToDisplayLengths(const std::vector<double>& meters) const;
    // A value per kilometre as the value per mile, and back.
    double ToDisplayPerDistance(double perKilometre) const;
    double FromDisplayPerDistance(double value) const;

private:
    bool metric = true;
};

}  // namespace zelk_gui_facade
