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
    log4cpp::Category::getInstance("UserNotice")
        .warnStream() << notice.title.toStdString() << ": " << notice.text.toStdString();
}

}  // namespace zelk_gui_facade
