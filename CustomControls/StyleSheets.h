#pragma once
// The program's dark look: the main style sheet read from the configuration folder, and the
// widget style sheets built from one fixed palette. Each builder returns a fresh text; nothing
// is cached. The colour texts of the status displays live with the colour maps (app/colourmaps/),
// which need no widgets. GUI thread only.

#include <QString>

namespace StyleSheets {

// "main.css" of the configuration folder decoded as UTF-8; empty (logged at ERROR under
// "Stylist") when it cannot be read.
QString LoadMainStyleSheet();

// Composites.
QString DialogStyle();
QString TabDialogStyle();
QString WizardStyle();
QString TableViewStyle();
QString NotificationStyle();
QString ControlsViewStyle();

// Components.
QString PushButtonStyle();
QString ToolButtonStyle();
// Push-button rules, then tool-button rules.
QString ButtonStyle();
QString LineEditStyle();
QString TextEditStyle();
QString PlainTextEditStyle();
QString ComboBoxStyle();
QString SpinBoxStyle();
QString GroupBoxStyle();
QString FrameLineStyle();
QString ScrollAreaStyle();

}  // namespace StyleSheets
