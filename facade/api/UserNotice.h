#pragma once
// Notices the facade has for the user (unsupported firmware, an NTRIP client that cannot start, a
// change the head did not take): PostUserNotice is the one road for every one of them. The facade
// shows no widget: the GUI installs a handler that shows them in the window's one notice area,
// where they stack beside the view (app/NoticeArea.h); the headless mode's handler prints and
// logs them; without a handler a notice is logged at WARN, an error notice at ERROR.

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
// The error notice of a recording that failed (text: the file and the cause), and the one road
// by which such a failure is told: the notice, then each failure listener (the control service
// answers the client that asked for the recording). GUI thread only.
void PostRecordingFailure(const QString& text);
// The error notice of a change to a recording that was not saved (a tag edit): file and cause.
void PostRecordingChangeFailure(const QString& text);

using RecordingFailureListener = std::function<void(const QString& text)>;
// Returns the listener's id for RemoveRecordingFailureListener; from any thread. A listener is
// called on the GUI thread.
int AddRecordingFailureListener(RecordingFailureListener listener);
void RemoveRecordingFailureListener(int id);
// The saves of an earlier run that failed and were never written since (SettingsStore's marker):
// one error notice each, "The settings of the last run could not be saved to <file>: <cause>",
// also on stderr and in the log. Called once at start, after the notice handler is installed.
void PostLastRunSettingsSaveFailures();
// A change the head did not take, named with the value it kept.
void PostChangeNotTaken(const QString& text);
// The control link to a head was renewed; the text names the changes the renewal carried over.
void PostLinkRenewed(const QString& text);

}  // namespace zelk_gui_facade
