#include "facade/api/UserNotice.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
UserNoticeHandler& Handler()
{
    static UserNoticeHandler handler;
    return handler;
}
}  // namespace

void SetUserNoticeHandler(UserNoticeHandler handler)
{
    Handler() = std::move(handler);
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
    UserNotice notice;
    notice.title = QStringLiteral("Recording error");
    notice.text = text;
    notice.error = true;
    PostUserNotice(notice);
}

void PostChangeNotTaken(const QString& text)
{
    UserNotice notice;
    notice.title = QStringLiteral("Setting not taken");
    notice.text = text;
    PostUserNotice(notice);
}

}  // namespace zelk_gui_facade
