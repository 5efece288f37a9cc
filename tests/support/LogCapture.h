/*
 * Puts an appender on the named category for the life of the object and copies each event's
 * priority and text into a list. The logging threads and the readers share that list under one
 * mutex, and Lines() hands out a copy, so later events do not disturb a caller. The destructor
 * takes the appender off first, while the list still exists.
 */
#pragma once
// Collects the messages logged to one log4cpp category while it lives.

#include <log4cpp/AppenderSkeleton.hh>
#include <log4cpp/Category.hh>
#include <log4cpp/LoggingEvent.hh>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    struct Line {
        int priority;
        std::string message;
    };

    explicit LogCapture(const std::string& category) : m_category(log4cpp::Category::getInstance(category)) {
        m_appender = new Appender(this);
        // getPriority gives the category's own setting, not the inherited one, so a category that
        // followed its parent follows it again after the restore.
        m_oldPriority = m_category.getPriority();
        m_category.setPriority(log4cpp::Priority::DEBUG);
        m_category.addAppender(m_appender);  // the category owns it
    }
    ~LogCapture() {
        m_category.removeAppender(m_appender);
        m_category.setPriority(m_oldPriority);
    }

    std::vector<Line> Lines() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }
    size_t Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counts messages, not occurrences: "ab ab" adds one for "ab". An empty text matches each
        // line.
        return size_t(std::count_if(m_lines.begin(), m_lines.end(),
                                    [&](const Line& l) { return l.message.find(text) != std::string::npos; }));
    }
    bool Has(const std::string& text) { return Count(text) > 0; }

private:
    class Appender : public log4cpp::AppenderSkeleton {
    public:
        explicit Appender(LogCapture* owner) : AppenderSkeleton("capture"), m_owner(owner) {}
        void close() override {}
        bool requiresLayout() const override { return false; }
        void setLayout(log4cpp::Layout* layout) override { delete layout; }

    protected:
        void _append(const log4cpp::LoggingEvent& e) override {
            std::lock_guard<std::mutex> lock(m_owner->m_mutex);
            m_owner->m_lines.push_back({e.priority, e.message});
        }

    private:
        LogCapture* m_owner;
    };

    log4cpp::Category& m_category;
    Appender* m_appender;
    log4cpp::Priority::Value m_oldPriority;
    std::mutex m_mutex;
    std::vector<Line> m_lines;
};
