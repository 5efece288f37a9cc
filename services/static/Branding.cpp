/*
 * Returns fixed display texts and icon paths by value. A path starting with ":/" is looked up in
 * Qt's compiled-in resources, so it has to match an entry there exactly.
 */
#include "services/static/Branding.h"

namespace Branding {

QString GetCompanyName() { return QStringLiteral("Kavden"); }
QString GetApplicationName() { return QStringLiteral("ZELK GUI"); }
QString GetFullApplicationName() { return QStringLiteral("Kavden ZELK GUI"); }
QString GetBathymetricModeTitle() { return QStringLiteral("- Bathymetric Mode"); }
QString GetLargeIcon() { return QStringLiteral(":/app_icon_gray_48"); }
QString GetWindowIcon() { return QStringLiteral(":/app_icon_gray_32"); }
QString GetLogoResource() { return QStringLiteral(":/kavden-logo.png"); }
QString GetSupportEmail() { return QStringLiteral("support@zelk.invalid"); }

}  // namespace Branding
