#pragma once
// A peer's fault that may repeat without end (bad datagrams, broken frames): the first time a kind
// occurs its line is logged in full, later ones are only counted, and the count is logged at 10,
// 100, 1000, … occurrences ("… (100 times so far; the others were not logged)"). The log then
// grows with the logarithm of the count, not with the peer's rate. The counts are thread-safe;
// TakeLastLogged belongs to the one thread that reports.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace log4cpp {
class Category;
}

class RepeatedLog {
public:
    enum class Level { Warn, Error };

    // One occurrence of the kind (a fixed text naming the fault), logged to the category when it
    // is the first or the count is a power of ten; makeText gives the full line, made only then.
    template <class MakeText>
    void Report(log4cpp::Category& category, Level level, const char* kind, MakeText makeText)
    {
        const std::uint64_t count = _Count(kind);
        m_lastLogged = count == 1 || _IsPowerOfTen(count);
        m_reported = true;
        if (count == 1)
            _Write(category, level, makeText());
        else if (_IsPowerOfTen(count))
            _Write(category, level,
                   makeText() + " (" + std::to_string(count) + " times so far; the others were not logged)");
    }
    // How often the kind occurred.
    std::uint64_t Count(const char* kind) const;
    // Whether the last report since the previous call was logged (true without a report): a line
    // that follows a fault (what was dropped for it) is logged with it or not at all.
    bool TakeLastLogged()
    {
        const bool logged = !m_reported || m_lastLogged;
        m_reported = false;
        return logged;
    }

private:
    std::uint64_t _Count(const char* kind);
    static bool _IsPowerOfTen(std::uint64_t n);
    static void _Write(log4cpp::Category& category, Level level, const std::string& text);

    mutable std::mutex m_mutex;
    std::map<std::string, std::uint64_t> m_counts;
    bool m_reported = false;  // of the thread that parses
    bool m_lastLogged = false;
};
