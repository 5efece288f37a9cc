#pragma once
// Writes the connected POS MV's version banner and usage statistics to "ApplanixInfo.log" in the
// log folder, through the category "ApplanixLog" (not the system log).

#include <memory>

class INSSetup;
namespace log4cpp {
class Appender;
class Category;
}  // namespace log4cpp

class ApplanixInfoLog {
public:
    explicit ApplanixInfoLog(std::shared_ptr<INSSetup> setup);
    ~ApplanixInfoLog();
    ApplanixInfoLog(const ApplanixInfoLog&) = delete;
    ApplanixInfoLog& operator=(const ApplanixInfoLog&) = delete;

    // Both throw std::runtime_error without a set-up.
    void LogConnected();
    void LogStatistics();

private:
    log4cpp::Category& m_log;
    log4cpp::Appender* m_appender = nullptr;
    std::shared_ptr<INSSetup> m_setup;
};
