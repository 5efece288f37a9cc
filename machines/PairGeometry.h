#pragma once
// The geometry and transmit split of a head pair: how the pair's total opening, direction and
// dual tilt become each head's direction and opening, and how one transmit pulse becomes one
// band per head. Heads are numbered by index: the primary -1, the secondaries 0 .. n-2 (the
// last head is n-2).

#include "model/TxPulseSettings.h"

#include <vector>

class SonarTypeInfo;

namespace PairGeometry {

// The tilt of a head against the pair axis: the dual tilt for the primary, minus it for the
// last head, 0 for the heads between.
double HeadTilt(int index, int heads, double dualTilt);

// The steering direction of a head (degrees).
double HeadDirection(int index, int heads, double totalOpening, double pairDirection, double dualTilt,
                     double overlap);

// The opening a head is sent for the pair's total opening: the outer heads D/n + ov/2, the
// heads between D/n + ov.
double HeadOpening(int index, int heads, double totalOpening, double overlap);

// The total opening clamped to the sector limits of a pair.
double ClampTotalOpening(double opening, double pairDirection, bool rollCompensation, const SonarTypeInfo& type,
                         double minAngle, double overlap);

// One record per head, the primary's first: the bandwidth limited to the distance from the
// nearest multiple of 156.25 kHz, the primary below, each secondary above the requested
// frequency with its sweep reversed. Empty when a record is not valid.
std::vector<TxPulseSettings> SplitTransmit(TxPulseSettings tx, int secondaries);

}  // namespace PairGeometry
