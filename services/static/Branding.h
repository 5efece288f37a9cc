#pragma once
// The product's names, titles, icons and support address: one constant per function, the same
// text on every call. Resource names refer to pictures of the GUI's resource file; the GUI shows
// the texts as plain text.

#include <QString>

namespace Branding {

QString GetCompanyName();
QString GetApplicationName();
QString GetFullApplicationName();
QString GetBathymetricModeTitle();
// The main window's icon.
QString GetLargeIcon();
// The window icon of the dialogs.
QString GetWindowIcon();
QString GetLogoResource();
QString GetSupportEmail();

}  // namespace Branding
