// Notices for the user: the installed handler gets them whole; without one they are logged.

#include "facade/api/UserNotice.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

TEST(UserNotice, HandlerGetsTheNoticeElseItIsLoggedAtWarn)
{
    const UserNotice notice{"UnsupportedINSFirmware", "Firmware", "not supported", true};
    {
        LogCapture log("UserNotice");
        // With no handler installed, the notice ends up as one log line: the second and third
        // texts joined by a colon and a space, without the key or the flag.
        PostUserNotice(notice);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::WARN);
        EXPECT_EQ(log.Lines()[0].message, "Firmware: not supported");
    }
    std::vector<UserNotice> got;
    SetUserNoticeHandler([&](const UserNotice& n) { got.push_back(n); });
    LogCapture log("UserNotice");
    PostUserNotice(notice);
    // The handler writes into the local vector by reference, so it is removed before the first
    // ASSERT can leave the test.
    SetUserNoticeHandler({});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, "UnsupportedINSFirmware");
    EXPECT_TRUE(got[0].neverShowAgain);
    EXPECT_TRUE(log.Lines().empty());
}
