#pragma once
// Asks the user for one recorded session of the playback area ("playback_area" of the GUI store,
// the recording area when absent) in the open-recording dialog, run modally. GUI thread only.

#include <QString>

namespace zelk_gui_facade {

// The chosen session folder in native separators; empty when the user cancelled.
QString ChooseRecordedSession();

}  // namespace zelk_gui_facade
