#include "services/LogAppenders.h"

#include <QTextCursor>
#include <QTextEdit>
#include <log4cpp/Category.hh>
#include <log4cpp/PatternLayout.hh>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

const char* const kAppenderPattern = "%d %6p [%t] %c - %m%n";

namespace {

log4cpp::Category& readupLog = log4cpp::Category::getInstance("LogfileReadupAppender");

log4cpp::PatternLayout* MakeLayout()
{
    auto* layout = new log4cpp::PatternLayout();
    layout->setConversionPattern(kAppenderPattern);
    return layout;
}

}  // namespace

QTextEditAppender::QTextEditAppender(const std::string& name, QTextEdit* view)
    : QObject(nullptr), log4cpp::LayoutAppender(name), m_view(view)
{
    connect(this, &QTextEditAppender::NewEvent, this, &QTextEditAppender::_OnNewEvent, Qt::AutoConnection);
}

QTextEditAppender* QTextEditAppender::AttachSystemLogView(QTextEdit* view)
{
    auto* appender = new QTextEditAppender("SystemLogAppender", view);
    appender->setThreshold(log4cpp::Priority::NOTICE);
    appender->setLayout(MakeLayout());
    log4cpp::Category::getRoot().addAppender(*appender);  // not owned by log4cpp
    return appender;
}

void QTextEditAppender::_append(const log4cpp::LoggingEvent& event)
{
    emit NewEvent(QString::fromStdString(_getLayout().format(event)));
}

void QTextEditAppender::_OnNewEvent(const QString& text)
{
    const QTextCursor kept = m_view->textCursor();
    m_view->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    m_view->insertPlainText(text);
    m_view->setTextCursor(kept);
}

LogfileReadupAppender::LogfileReadupAppender(Callback callback)
    : log4cpp::LayoutAppender("LogfileReadupAppender"), m_callback(std::move(callback))
{
    setThreshold(log4cpp::Priority::INFO);
    setLayout(MakeLayout());
    _ReadUp();
}

void LogfileReadupAppender::_ReadUp()
{
    try {
        const char* name = std::getenv("LOG_FULL_FILENAME");
        if (!name || !*name)
            return;
        const std::string base = name;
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
