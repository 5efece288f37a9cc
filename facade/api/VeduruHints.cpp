/*
 * Registers the facade's hint types with Qt's meta-type system by name, so that queued connections
 * can copy them from one thread to another. The work hangs on one function-local static, whose
 * initialiser runs on the first call and is skipped on later ones.
 */
#include "facade/api/VeduruHints.h"

namespace zelk_gui_facade {

void RegisterVeduruHintMetaTypes()
{
    // Initialisation of a local static is thread-safe: a second caller waits until the names are
    // in place. A new hint type needs its line here as well as its Q_DECLARE_METATYPE.
    static const bool registered = [] {
        qRegisterMetaType<VeduruHint>("zelk_gui_facade::VeduruHint");
        qRegisterMetaType<BathyHint>("zelk_gui_facade::BathyHint");
        qRegisterMetaType<FWDHint>("zelk_gui_facade::FWDHint");
        qRegisterMetaType<PlaybackHint>("zelk_gui_facade::PlaybackHint");
        qRegisterMetaType<TVGHint>("zelk_gui_facade::TVGHint");
        qRegisterMetaType<TXHint>("zelk_gui_facade::TXHint");
        qRegisterMetaType<SideLobeHint>("zelk_gui_facade::SideLobeHint");
        qRegisterMetaType<DetectionHint>("zelk_gui_facade::DetectionHint");
        qRegisterMetaType<DeveloperHint>("zelk_gui_facade::DeveloperHint");
        qRegisterMetaType<PredefinedHint>("zelk_gui_facade::PredefinedHint");
        qRegisterMetaType<INSHint>("zelk_gui_facade::INSHint");
        qRegisterMetaType<ApplanixHint>("zelk_gui_facade::ApplanixHint");
        qRegisterMetaType<TimeTraceHint>("zelk_gui_facade::TimeTraceHint");
        qRegisterMetaType<WedgeHint>("zelk_gui_facade::WedgeHint");
        qRegisterMetaType<DisplayHint>("zelk_gui_facade::DisplayHint");
        qRegisterMetaType<OptionsHint>("zelk_gui_facade::OptionsHint");
        qRegisterMetaType<NTRIPHint>("zelk_gui_facade::NTRIPHint");
        return true;
    }();
    (void)registered;
}

}  // namespace zelk_gui_facade
