#include "services/RepeatedLog.h"

#include <log4cpp/Category.hh>

std::uint64_t RepeatedLog::Count(const char* kind) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_counts.find(kind);
    return it == m_counts.end() ? 0 : it->second;
}

std::uint64_t RepeatedLog::_Count(const char* kind)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return ++m_counts[kind];
}

bool RepeatedLog::_IsPowerOfTen(std::uint64_t n)
{
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}

void RepeatedLog::_Write(log4cpp::Category& category, Level level, const std::string& text)
{
    if (level == Level::Error)
        category.error("%s", text.c_str());
    else
        category.warn("%s", text.c_str());
}
