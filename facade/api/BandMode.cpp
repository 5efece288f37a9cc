/*
 * Converts a transmit pulse into a band mode with a range resolution and back again. FromPulse
 * goes one way, Bandwidth and SweepTime the other, rounding to whole kHz and microseconds so that
 * floating-point residue does not show.
 */
#include "facade/api/BandMode.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>

namespace zelk_gui_facade {

namespace {

constexpr double kSoundSpeed = 1500.0;  // m/s

log4cpp::Category& BandModeLog() { return log4cpp::Category::getInstance("BandMode"); }

// Sweep time of the FM modes, microseconds; 0 for the others.
double FMSweepTime(int type)
{
    switch (type) {
    case BandMode::FMShortRange: return 200.0;
    case BandMode::FMLongRange: return 500.0;
    case BandMode::FMExtendedRange: return 1600.0;
    default: return 0.0;
    }
}

}  // namespace

BandMode::BandMode(int type_, double resolution_) : type(type_)
{
    // MaxResolution reads type, which the initializer list has already set. FMShortRange with 20
    // cm requested becomes 15 cm.
    resolution = std::min(resolution_, MaxResolution());
}

BandMode BandMode::FromPulse(double bandwidth, double sweepTime)
{
    BandMode mode;
    if (bandwidth == 0.0) {
        mode.type = CW;
        // Half the pulse length, since sound travels out and back: 100 microseconds give 7.5 cm.
        // The constructor's limit does not apply here, so 600 microseconds give 45 cm.
        mode.resolution = sweepTime / 1000000.0 * kSoundSpeed * 0.5 * 100.0;
    } else if (sweepTime == 200.0 || sweepTime == 500.0 || sweepTime == 1600.0) {
        mode.type = sweepTime == 200.0 ? FMShortRange : sweepTime == 500.0 ? FMLongRange : FMExtendedRange;
        mode.resolution = kSoundSpeed / (bandwidth * 1000.0 * 2.0) * 100.0;
    } else {
        mode.type = Custom;
        // The larger of the given bandwidth and the inverse of the sweep time counts: 5 kHz over
        // 100 microseconds uses 10 kHz and gives 7.5 cm.
        mode.resolution = kSoundSpeed / (std::max(bandwidth * 1000.0, 1.0 / (sweepTime / 1000000.0)) * 2.0) * 100.0;
    }
    return mode;
}

double BandMode::MaxResolution() const
{
    const double sweep = FMSweepTime(type);
    if (sweep == 0.0)
        return 37.5;
    return sweep / 1000000.0 * kSoundSpeed * 0.5 * 100.0;
}

double BandMode::Bandwidth() const
{
    // Inverts the FM formula of FromPulse: 1.25 cm gives 60 kHz. The range test relies on the FM
    // types being numbered consecutively.
    if (type >= FMShortRange && type <= FMExtendedRange)
        return std::round(kSoundSpeed / (resolution / 100.0 * 2.0) / 1000.0);
    if (type == CW)
        return 0.0;
    BandModeLog().error("Unknown band mode, don't know the bandWidth");
    return 0.0;
}

double BandMode::SweepTime() const
{
    if (type >= FMShortRange && type <= FMExtendedRange)
        return FMSweepTime(type);
    if (type == CW)
        return std::round(resolution / 100.0 * 2.0 / kSoundSpeed * 1000000.0);
    BandModeLog().error("Unknown band mode, don't know the sweep time");
    return 0.0;
}

QString BandModeName(int type)
{
    switch (type) {
    case BandMode::FMShortRange: return QStringLiteral("FM Short range");
    case BandMode::FMLongRange: return QStringLiteral("FM Long range");
    case BandMode::FMExtendedRange: return QStringLiteral("FM Extended range");
    case BandMode::CW: return QStringLiteral("CW");
    default: return QStringLiteral("Unknown");
    }
}

}  // namespace zelk_gui_facade
