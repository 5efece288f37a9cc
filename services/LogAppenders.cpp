/*
 * Feeds log text to a callback in two phases: first the lines of log files already on disk, then
 * live events formatted by the layout. The first phase runs inside the constructor, so the
 * callback must be usable before construction returns. An exception during it leaves the
 * constructor.
 */
#include "services/LogAppenders.h"

#include <log4cpp/Category.hh>
#include <log4cpp/PatternLayout.hh>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

const char* const kAppenderPattern = "%d %6p [%t] %c - %m%n";

namespace {

log4cpp::Category& readupLog = log4cpp::Category::getInstance("LogfileReadupAppender");

}  // namespace

log4cpp::Layout* MakeAppenderLayout()
{
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern(kAppenderPattern);
    return layout;
}

LogfileReadupAppender::LogfileReadupAppender(Callback callback)
    : log4cpp::LayoutAppender("LogfileReadupAppender"), m_callback(std::move(callback))
{
    setThreshold(log4cpp::Priority::INFO);
    setLayout(MakeAppenderLayout());
    _ReadUp();
}

void LogfileReadupAppender::_ReadUp()
{
    try {
        const char* name = std::getenv("LOG_FULL_FILENAME");
        if (!name || !*name)
            return;
        const std::string base = name;
        // The ".1" file goes first because log4cpp's rolling files keep older text there; a file
        // that cannot be opened is skipped.
        for (const std::string& path : {base + ".1", base}) {
            std::ifstream in(path);
            if (!in)
                continue;
            std::string line;
            while (std::getline(in, line))
                m_callback(line + "\n");
        }
    } catch (const std::exception& e) {
        if (readupLog.isErrorEnabled())
            readupLog.error(std::string("Reading up the log from zelkgui_*.log failed. ") + e.what());
        throw;
    }
}

void LogfileReadupAppender::_append(const log4cpp::LoggingEvent& event)
{
    m_callback(_getLayout().format(event));
}
