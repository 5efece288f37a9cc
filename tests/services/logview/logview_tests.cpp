// The system log view's appender, beside the read-up appender on the same events.
#include "services/LogAppenders.h"
#include "services/logview/QTextEditAppender.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

class Appenders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv for as long as it exists, so they are
        // static and not locals of SetUp.
        static int argc = 1;
        static char name[] = "logview_tests";
        static char* argv[] = {name, nullptr};
        // A process can hold one application object, so the first test creates it and later tests
        // find it.
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        // A category without a priority of its own uses the root's. With DEBUG here, a line absent
        // from an output was held back by its appender, not by the category.
        log4cpp::Category::getRoot().setPriority(log4cpp::Priority::DEBUG);
        unsetenv("LOG_FULL_FILENAME");
    }
};

TEST_F(Appenders, TextViewShowsNoticeAndKeepsTheSelection)
{
    QTextEdit view;
    view.setPlainText("hello world\n");
    QTextCursor sel = view.textCursor();
    // The anchor at 0 and the position at 5 select "hello", which must still be selected after
    // lines are appended at the end.
    sel.setPosition(0);
    sel.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(sel);

    QTextEditAppender* appender = QTextEditAppender::AttachSystemLogView(&view);
    std::vector<std::string> recorded;
    auto* readup = new LogfileReadupAppender([&](const std::string& t) { recorded.push_back(t); });
    EXPECT_TRUE(recorded.empty());  // LOG_FULL_FILENAME unset: nothing read back
    log4cpp::Category& root = log4cpp::Category::getRoot();
    root.addAppender(readup);

    log4cpp::Category& cat = log4cpp::Category::getInstance("AppenderTest");
    cat.debug("debug line");
    cat.info("info line");
    cat.notice("notice line");
    // The worker has ended before events are processed, so whatever it queued for the view's
    // thread is already waiting there.
    std::thread([&] { cat.error("from a worker"); }).join();
    QCoreApplication::processEvents();

    const QString text = view.toPlainText();
    EXPECT_FALSE(text.contains("debug line"));
    EXPECT_FALSE(text.contains("info line"));
    EXPECT_TRUE(text.contains(QRegularExpression(" NOTICE \\[\\d+\\] AppenderTest - notice line\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("  ERROR [")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("AppenderTest - from a worker\n")) << text.toStdString();
    EXPECT_EQ(view.textCursor().selectedText(), "hello");

    // The checks below index into the vector, so a wrong count has to stop the test here.
    ASSERT_EQ(recorded.size(), 3u);  // INFO, NOTICE, ERROR; no DEBUG
    EXPECT_NE(recorded[0].find("   INFO ["), std::string::npos) << recorded[0];
    EXPECT_NE(recorded[0].find("AppenderTest - info line\n"), std::string::npos) << recorded[0];
    EXPECT_NE(recorded[1].find("notice line\n"), std::string::npos);

    // addAppender with a pointer gave readup to the category, which deletes it on removal. It must
    // go before the test ends, because its callback refers to the local vector.
    root.removeAppender(readup);
    root.removeAppender(appender);
    delete appender;
}

}  // namespace
