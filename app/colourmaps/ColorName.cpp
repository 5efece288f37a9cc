/*
 * Picks the colour text by switch instead of from Qt's own RGB values, so Qt::red yields #FF3232
 * and not #FF0000.
 */
#include "app/colourmaps/ColorName.h"

namespace StyleSheets {

QString ColorName(Qt::GlobalColor color)
{
    switch (color) {
    case Qt::gray: return QStringLiteral("gray");
    case Qt::red: return QStringLiteral("#FF3232");
    case Qt::green: return QStringLiteral("#00FF77");
    case Qt::yellow: return QStringLiteral("#FFFF77");
    case Qt::darkYellow: return QStringLiteral("#FF8C00");
    default: return QStringLiteral("#777777");
    }
}

}  // namespace StyleSheets
