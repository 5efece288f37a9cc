#pragma once
// Notices the facade has for the user (unsupported firmware, an NTRIP client that cannot start).
// The facade shows no widget: the main window installs a handler that shows them as dialogs;
// without a handler (headless) a notice is logged at WARN.

#include <QString>

#include <functional>

namespace zelk_gui_facade {

struct UserNotice {
    QString key;     // the never-show-again key; empty for a plain modal message
    QString title;
    QString text;
    bool neverShowAgain = false;  // the dialog offers "do not show again" under key
};

using UserNoticeHandler = std::function<void(const UserNotice&)>;

// Installs the handler (an empty one restores the logging); GUI thread only.
void SetUserNoticeHandler(UserNoticeHandler handler);
// Hands the notice to the handler, or logs it at WARN.
void PostUserNotice(const UserNotice& notice);

}  // namespace zelk_gui_facade
