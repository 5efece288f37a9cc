#pragma once
// Notices the facade has for the user (unsupported firmware, an NTRIP client that cannot start).
// The facade shows no widget: the main window installs a handler that shows them as dialogs;
// without a handler (headless) a notice is logged at WARN, an error notice at ERROR.

#include <QString>

#include <functional>

namespace zelk_gui_facade {

struct UserNotice {
    QString key;     // the never-show-again key; empty for a plain modal message
    QString title;
    QString text;
    bool neverShowAgain = false;  // the dialog offers "do not show again" under key
    bool error = false;           // a failure (shown as a warning; logged at ERROR without a handler)
};

using UserNoticeHandler = std::function<void(const UserNotice&)>;

// Installs the handler (an empty one restores the logging); GUI thread only.
void SetUserNoticeHandler(UserNoticeHandler handler);
// Hands the notice to the handler, or logs it (WARN, or ERROR for an error notice).
void PostUserNotice(const UserNotice& notice);
// The error notice of a recording that failed (text: the file and the cause).
void PostRecordingFailure(const QString& text);
// A change the head did not take, named with the value it kept.
void PostChangeNotTaken(const QString& text);

}  // namespace zelk_gui_facade
