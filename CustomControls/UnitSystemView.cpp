#include "CustomControls/UnitSystemView.h"

#include "model/Units.h"

namespace zelk_gui_facade {

namespace {

// The statute mile. The model's mile conversions keep a factor of their own, so the display
// of per-distance values does not go through them.
constexpr double kKilometresPerMile = 1.609344;

}  // namespace

QString UnitSystemView::LengthUnit() const { return metric ? QStringLiteral("m") : QStringLiteral("ft"); }

QString UnitSystemView::SpeedUnit() const { return LengthUnit() + QStringLiteral("/s"); }

double UnitSystemView::ToDisplayLength(double meters) const { return metric ? meters : MetersToFeet(meters); }

double UnitSystemView::FromDisplayLength(double value) const { return metric ? value : FeetToMeters(value); }

void UnitSystemView::ToDisplayVector(double x, double y, double z, double& outX, double& outY, double& outZ) const
{
    outX = ToDisplayLength(x);
    outY = ToDisplayLength(y);
    outZ = ToDisplayLength(z);
}

void UnitSystemView::FromDisplayVector(double x, double y, double z, double& outX, double& outY, double& outZ) const
{
    outX = FromDisplayLength(x);
    outY = FromDisplayLength(y);
    outZ = FromDisplayLength(z);
}

std::vector<double> UnitSystemView::ToDisplayLengths(const std::vector<double>& meters) const
{
    std::vector<double> shown;
    shown.reserve(meters.size());
    for (double m : meters)
        shown.push_back(ToDisplayLength(m));
    return shown;
}

double UnitSystemView::ToDisplayPerDistance(double perKilometre) const
{
    return metric ? perKilometre : perKilometre * kKilometresPerMile;
}

double UnitSystemView::FromDisplayPerDistance(double value) const
{
    return metric ? value : value / kKilometresPerMile;
}

}  // namespace zelk_gui_facade
