#pragma once
// The dark look of the named-configuration dialogs.

#include <QString>

namespace zelk_gui_facade {

QString ConfigDialogStyle();

}  // namespace zelk_gui_facade
