#pragma once
// The bits of the setup and state packet hints that the 7k nodes act on.

#include <cstdint>

namespace s7k_hints {
constexpr uint32_t kWholeSetupAnnounced = 0x1000000;     // low setup hint word
constexpr uint32_t kMultiFrequencyChanged = 0x10000000;  // high setup hint word
constexpr uint32_t kS7kSettingsChanged = 0x20000000;     // low state hint words
constexpr uint32_t kSideScanStreamingChanged = 0x2000000;
constexpr uint32_t kSnippetStreamingChanged = 0x10000000;
constexpr uint32_t kWaterColumnStreamingChanged = 0x8000;
constexpr uint32_t kTvgChanged = 0x800000;
}  // namespace s7k_hints
