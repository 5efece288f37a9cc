#pragma once
// The change bits of the state managers' announcements that the facade's masks test, named after
// the setter that announces them (Engine/StateManager and Engine/SonarStateManager).

#include <cstdint>

namespace zelk_gui_facade {

// Bits of StateManager::SonarSetupChanged.
namespace setup_bits {
constexpr uint64_t kTx = 0x8F000;  // SetTx: frequency, bandwidth, amplitude, sweep time, match filter
constexpr uint64_t kBandwidth = 0x2000;
constexpr uint64_t kSweepTime = 0x4000;
constexpr uint64_t kAutomaticBandwidth = 0x10000;
constexpr uint64_t kTriggerMode = 0x40000000000;
constexpr uint64_t kTimingSource = 0x400000000000;
constexpr uint64_t kTxBeamSettings = 0x2000000000000;  // transmitter module beams, direction, opening
constexpr uint64_t kTxAperture = 0x80000000000000;
constexpr uint64_t kMsbSettings = 0x1000000000000000;
}  // namespace setup_bits

// Bits of StateManager::SystemStateChanged.
namespace state_bits {
constexpr uint64_t kColorMap = 0x2;
constexpr uint64_t kImageQuality = 0x40;
constexpr uint64_t kBottomPointSize = 0x200;
constexpr uint64_t kWedgeDisplayPreference = 0x10000;
constexpr uint64_t kDisplayTextSize = 0x20000;
constexpr uint64_t kGamma = 0x200000;
constexpr uint64_t kTvg = 0x800000;
constexpr uint64_t kUnitSystem = 0x400000000;
constexpr uint64_t kBathyPointColors = 0x800000000;
constexpr uint64_t kBathyPresetColors = 0x1000000000;
constexpr uint64_t kMaxPingRate = 0x4000000000;
constexpr uint64_t kTriggerEdge = 0x200000000000;
constexpr uint64_t kRequestedFrequency = 0x400000000000;
constexpr uint64_t kTxDisplayBeam = 0x4000000000000;
constexpr uint64_t kPitchStabilization = 0x40000000000000;
constexpr uint64_t kPingMode = 0x100000000000000;
}  // namespace state_bits

}  // namespace zelk_gui_facade
