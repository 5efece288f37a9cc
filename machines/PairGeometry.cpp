/*
 * Splits a pair's opening and direction into a sector per head, and its transmit pulse into a band
 * per head. HeadDirection and HeadOpening use the same overlap terms, so a change in one has to be
 * matched in the other or the sectors no longer join.
 */
#include "machines/PairGeometry.h"

#include "model/SonarTypeInfo.h"

#include <algorithm>
#include <cmath>

namespace PairGeometry {

namespace {
const double kBandStep = 156.25;  // kHz
}

double HeadTilt(int index, int heads, double dualTilt) {
    if (index < 0)
        return dualTilt;
    if (index == heads - 2)
        return -dualTilt;
    return 0.0;
}

double HeadDirection(int index, int heads, double totalOpening, double pairDirection, double dualTilt,
                     double overlap) {
    const double n = heads;
    const double D = totalOpening;
    // Half the opening of an outer head. With D 120, two heads, overlap 10 and no tilt, f is 32.5:
    // the heads point 27.5 to either side of the pair direction and share 10 degrees.
    const double f = (D / n + overlap / 2.0) / 2.0;
    const double b = pairDirection - HeadTilt(index, heads, dualTilt);
    if (index < 0)
        return b - D / 2.0 + f;
    if (index == heads - 2)
        return b + D / 2.0 - f;
    return b - ((2.0 * (index + 1) + 1.0 - n) / (2.0 * n)) * D;
}

double HeadOpening(int index, int heads, double totalOpening, double overlap) {
    const double share = totalOpening / heads;
    if (index < 0 || index == heads - 2)
        return share + overlap / 2.0;
    return share + overlap;
}

double ClampTotalOpening(double opening, double pairDirection, bool rollCompensation, const SonarTypeInfo& type,
                         double minAngle, double overlap) {
    const SectorLimits limits(true, rollCompensation, type, minAngle, overlap);
    return limits.ClampViewingSector(opening, pairDirection);
}

std::vector<TxPulseSettings> SplitTransmit(TxPulseSettings tx, int secondaries) {
    // At 400 kHz r is 87.5, so the bandwidth is capped at 68.75; on an exact multiple of the step
    // the cap is 0.
    const double r = std::fmod(tx.requested_frequency, kBandStep);
    tx.bandwidth = std::min(tx.bandwidth, std::min(r, kBandStep - r));
    std::vector<TxPulseSettings> records;
    records.push_back(tx.LowerHeadSettings());
    TxPulseSettings previous = tx;
    for (int i = 0; i < secondaries; ++i) {
        // Each further secondary builds on the one before it; the first builds on the capped
        // pulse, not on the primary's record.
        previous = previous.UpperHeadSettings();
        records.push_back(previous);
    }
    for (const TxPulseSettings& record : records)
        if (!record.IsValid())
            return {};
    return records;
}

}  // namespace PairGeometry
