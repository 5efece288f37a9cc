#include "services/logview/QTextEditAppender.h"

#include "services/LogAppenders.h"

#include <QTextCursor>
#include <QTextEdit>
#include <log4cpp/Category.hh>

QTextEditAppender::QTextEditAppender(const std::string& name, QTextEdit* view)
    : QObject(nullptr), log4cpp::LayoutAppender(name), m_view(view)
{
    connect(this, &QTextEditAppender::NewEvent, this, &QTextEditAppender::_OnNewEvent, Qt::AutoConnection);
}

QTextEditAppender* QTextEditAppender::AttachSystemLogView(QTextEdit* view)
{
    auto* appender = new QTextEditAppender("SystemLogAppender", view);
    appender->setThreshold(log4cpp::Priority::NOTICE);
    appender->setLayout(MakeAppenderLayout());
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
