#pragma once
// The program's own log appender that hands log text to a callback (after reading back the
// log files written so far). The text-view appender is in services/logview.

#include <log4cpp/LayoutAppender.hh>

#include <functional>
#include <string>

// "%d %6p [%t] %c - %m%n"
extern const char* const kAppenderPattern;
// A new pattern layout with kAppenderPattern.
log4cpp::Layout* MakeAppenderLayout();

class LogfileReadupAppender : public log4cpp::LayoutAppender {
public:
    using Callback = std::function<void(const std::string&)>;

    // Reads back LOG_FULL_FILENAME + ".1" and LOG_FULL_FILENAME, one callback per line,
    // then passes every INFO or more severe event. Rethrows a failure of the read-back.
    explicit LogfileReadupAppender(Callback callback);
    void close() override {}

protected:
    void _append(const log4cpp::LoggingEvent& event) override;

private:
    void _ReadUp();
    Callback m_callback;
};
