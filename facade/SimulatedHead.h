// The simulated head the connection dialog starts.
#pragma once

#include <QString>

namespace zelk_gui_facade {

// Stores the first settings of the simulated head of this part number and serial (the factory's,
// its time following the host clock) unless settings are stored for it. True when the head has
// stored settings afterwards.
bool SeedSimulatedHead(const QString& partNumber, const QString& serial);

}  // namespace zelk_gui_facade
