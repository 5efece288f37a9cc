#pragma once
// The hint words of the facade's change signals: 64 flag bits passed by value, one type per
// signal. Bit value 1 (AllChanged) asks the listener to re-read everything of that part; test
// the other bits one by one (a word may carry several).

#include <QMetaType>

#include <cstdint>

namespace zelk_gui_facade {

struct HintWord {
    static constexpr uint64_t AllChanged = 0x1;

    constexpr HintWord() = default;
    constexpr HintWord(uint64_t value) : bits(value) {}
    constexpr operator uint64_t() const { return bits; }
    // Any of the given bits set.
    constexpr bool Has(uint64_t mask) const { return (bits & mask) != 0; }

    uint64_t bits = 0;
};

struct VeduruHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t ProtegesChanged = 0x1;
    static constexpr uint64_t ConnectionDialogRequested = 0x2;
    static constexpr uint64_t OpenRecordingRequested = 0x4;
};
struct BathyHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t ConnectionChanged = 0x2;    // only together with AllChanged
    static constexpr uint64_t DisplaySetupChanged = 0x4;  // set-up part of the display settings
    static constexpr uint64_t StatusChanged = 0x8;        // sonar status, time notification flags
    static constexpr uint64_t CursorChanged = 0x20;
    static constexpr uint64_t ImageInfoChanged = 0x40;    // the newest ping's values
    static constexpr uint64_t S7kChanged = 0x80;
};
struct FWDHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t ConnectionChanged = 0x2;
    static constexpr uint64_t DisplaySetupChanged = 0x4;
    static constexpr uint64_t CursorChanged = 0x8;
    static constexpr uint64_t ImageInfoChanged = 0x10;
    static constexpr uint64_t StatusChanged = 0x20;  // time notification flags
};
// The playback sub-facade uses the low byte.
struct PlaybackHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t CursorChanged = 0x2;
    static constexpr uint64_t DisplaySetupChanged = 0x4;  // or the frame counters
    static constexpr uint64_t ImageInfoChanged = 0x8;
    static constexpr uint64_t S7kExportChanged = 0x10;
    static constexpr uint64_t ImageExportChanged = 0x20;
    static constexpr uint64_t VideoExportChanged = 0x40;
    static constexpr uint64_t TagsChanged = 0x80;
};
struct TVGHint : HintWord {
    using HintWord::HintWord;
};
struct TXHint : HintWord {
    using HintWord::HintWord;
};
struct SideLobeHint : HintWord {
    using HintWord::HintWord;
};
struct DetectionHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t HeatMapChanged = 0x2;
    static constexpr uint64_t Closed = 0x4;
};
struct DeveloperHint : HintWord {
    using HintWord::HintWord;
};
struct PredefinedHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t DialogRequested = 0x2;
    static constexpr uint64_t SaveFinished = 0x4;  // GetLastSave holds the outcome
};
struct INSHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t ConnectionChanged = 0x1;
    static constexpr uint64_t StatusInfoChanged = 0x2;
};
struct ApplanixHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t GuiChanged = 0x1;
    static constexpr uint64_t StatusChanged = 0x2;
};
struct TimeTraceHint : HintWord {
    using HintWord::HintWord;
};
struct WedgeHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t DisplayChanged = 0x2;
};
struct DisplayHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t DisplaySettingsChanged = 0x2;
    static constexpr uint64_t ImageInfoChanged = 0x4;
    static constexpr uint64_t StatusChanged = 0x8;
};
struct OptionsHint : HintWord {
    using HintWord::HintWord;
};
struct NTRIPHint : HintWord {
    using HintWord::HintWord;
    static constexpr uint64_t SettingsStored = 0x1FF;  // the nine low bits together
};

// Registers every hint type under its qualified name, e.g. "zelk_gui_facade::BathyHint" (once per
// process; later calls change nothing). Listeners on other threads need it.
void RegisterVeduruHintMetaTypes();

}  // namespace zelk_gui_facade

Q_DECLARE_METATYPE(zelk_gui_facade::VeduruHint)
Q_DECLARE_METATYPE(zelk_gui_facade::BathyHint)
Q_DECLARE_METATYPE(zelk_gui_facade::FWDHint)
Q_DECLARE_METATYPE(zelk_gui_facade::PlaybackHint)
Q_DECLARE_METATYPE(zelk_gui_facade::TVGHint)
Q_DECLARE_METATYPE(zelk_gui_facade::TXHint)
Q_DECLARE_METATYPE(zelk_gui_facade::SideLobeHint)
Q_DECLARE_METATYPE(zelk_gui_facade::DetectionHint)
Q_DECLARE_METATYPE(zelk_gui_facade::DeveloperHint)
Q_DECLARE_METATYPE(zelk_gui_facade::PredefinedHint)
Q_DECLARE_METATYPE(zelk_gui_facade::INSHint)
Q_DECLARE_METATYPE(zelk_gui_facade::ApplanixHint)
Q_DECLARE_METATYPE(zelk_gui_facade::TimeTraceHint)
Q_DECLARE_METATYPE(zelk_gui_facade::WedgeHint)
Q_DECLARE_METATYPE(zelk_gui_facade::DisplayHint)
Q_DECLARE_METATYPE(zelk_gui_facade::OptionsHint)
Q_DECLARE_METATYPE(zelk_gui_facade::NTRIPHint)
