/*
 * Sends every user notice through one installed handler, or to log4cpp while none is installed.
 * Installing a handler also hooks the settings store, so a failed save arrives as an error notice;
 * clearing the handler unhooks it. Recording failures go further: after the notice, each
 * registered listener gets the text. The listener map has its own lock, but the handler has none,
 * so it is set and called on the GUI thread.
 */
#include "facade/api/UserNotice.h"

#include "services/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <log4cpp/Category.hh>

#include <cstdio>
#include <map>
#include <mutex>

namespace zelk_gui_facade {

namespace {
UserNoticeHandler& Handler()
{
    static UserNoticeHandler handler;
    return handler;
}

// Listeners come and go with services that live on threads of their own.
std::mutex& ListenersLock()
{
    static std::mutex lock;
    return lock;
}

// Hold ListenersLock while using the returned map; the function itself takes no lock.
std::map<int, RecordingFailureListener>& FailureListeners()
{
    static std::map<int, RecordingFailureListener> listeners;
    return listeners;
}

void PostErrorNotice(const QString& title, const QString& text)
{
    UserNotice notice;
    notice.title = title;
    notice.text = text;
    notice.error = true;
    PostUserNotice(notice);
}
}  // namespace

void SetUserNoticeHandler(UserNoticeHandler handler)
{
    // Read before the move: a moved-from std::function is left in an unspecified state, so testing
    // it afterwards would prove nothing.
    const bool installed = bool(handler);
    Handler() = std::move(handler);
    // A failed settings save becomes an error notice; saves run on the machines' threads too.
    if (!installed) {
        SetSettingsSaveFailureHandler(nullptr);
        return;
    }
    SetSettingsSaveFailureHandler([](const QString& file, const QString& cause) {
        UserNotice notice;
        notice.title = QStringLiteral("Settings not saved");
        notice.text = QStringLiteral("Settings not saved to %1: %2").arg(QDir::toNativeSeparators(file), cause);
        notice.error = true;
        // A save on another thread is queued to the application's thread, and the lambda copies
        // the notice because this call has returned by the time it runs. Without an application
        // object there is no thread to queue to, so the notice is posted directly.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            PostUserNotice(notice);
        else
            QMetaObject::invokeMethod(app, [notice] { PostUserNotice(notice); }, Qt::QueuedConnection);
    });
}

void PostUserNotice(const UserNotice& notice)
{
    if (Handler()) {
        Handler()(notice);
        return;
    }
    log4cpp::Category& log = log4cpp::Category::getInstance("UserNotice");
    (notice.error ? log.errorStream() : log.warnStream()) << notice.title.toStdString() << ": "
                                                          << notice.text.toStdString();
}

void PostRecordingFailure(const QString& text)
{
    PostErrorNotice(QStringLiteral("Recording error"), text);
    // A copy: a listener may remove itself.
    std::map<int, RecordingFailureListener> listeners;
    {
        // Held for the copy only. A listener that adds or removes one takes this same
        // non-recursive mutex and would deadlock if it were called under the lock.
        const std::lock_guard<std::mutex> lock(ListenersLock());
        listeners = FailureListeners();
    }
    for (const auto& entry : listeners)
        if (entry.second)
            entry.second(text);
}

void PostRecordingChangeFailure(const QString& text) { PostErrorNotice(QStringLiteral("Recording not changed"), text); }

int AddRecordingFailureListener(RecordingFailureListener listener)
{
    const std::lock_guard<std::mutex> lock(ListenersLock());
    // Guarded by the lock above. Ids start at 1 and are not reused after a removal, so 0 is no
    // listener's id.
    static int next = 0;
    FailureListeners()[++next] = std::move(listener);
    return next;
}

void RemoveRecordingFailureListener(int id)
{
    const std::lock_guard<std::mutex> lock(ListenersLock());
    FailureListeners().erase(id);
}

void PostLastRunSettingsSaveFailures()
{
    for (const auto& failure : TakeLastRunSettingsSaveFailures()) {
        UserNotice notice;
        notice.title = QStringLiteral("Settings not saved");
        notice.text = QStringLiteral("The settings of the last run could not be saved to %1: %2")
                          .arg(QDir::toNativeSeparators(failure.first), failure.second);
        notice.error = true;
        const QByteArray line = notice.text.toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
        // The text goes in as an argument, not as the format, so a percent sign in a file name is
        // printed as it stands.
        log4cpp::Category::getInstance("UserNotice").error("%s", line.constData());
        PostUserNotice(notice);
    }
}

// Leaves error false, so without a handler this is logged as a warning.
void PostChangeNotTaken(const QString& text)
{
    UserNotice notice;
    notice.title = QStringLiteral("Setting not taken");
    notice.text = text;
    PostUserNotice(notice);
}

void PostLinkRenewed(const QString& text)
{
    UserNotice notice;
    notice.title = QStringLiteral("Link renewed");
    notice.text = text;
    PostUserNotice(notice);
}

}  // namespace zelk_gui_facade
