#pragma once
// The colour texts of the INS status bar and pages, beside the style sheets' palette (no widgets).

#include <QString>
#include <Qt>

namespace StyleSheets {

// gray "gray", red "#FF3232", green "#00FF77", yellow "#FFFF77", darkYellow "#FF8C00";
// any other colour "#777777".
QString ColorName(Qt::GlobalColor color);

}  // namespace StyleSheets
