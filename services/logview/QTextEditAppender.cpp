/*
 * Collects formatted log events from any thread and inserts them into a text view on the
 * appender's own thread. _append fills the pending list under the mutex and queues _Flush, which
 * empties the list and is the one place that touches the view.
 */
#include "services/logview/QTextEditAppender.h"

#include "services/LogAppenders.h"

#include <QTextCursor>
#include <QTextEdit>
#include <log4cpp/Category.hh>

QTextEditAppender::QTextEditAppender(const std::string& name, QTextEdit* view)
    : QObject(nullptr), log4cpp::LayoutAppender(name), m_view(view)
{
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
    const QString text = QString::fromStdString(_getLayout().format(event));
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // An empty list means no flush is waiting; otherwise the queued one will take this text
        // too.
        first = m_pending.isEmpty();
        m_pending << text;
    }
    // One queued flush per burst: the GUI thread is not flooded with an event per line.
    if (first) QMetaObject::invokeMethod(this, &QTextEditAppender::_Flush, Qt::QueuedConnection);
    emit NewEvent(text);
}

void QTextEditAppender::_Flush()
{
    QStringList texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping keeps the lock short, so logging threads do not wait for the widget.
        texts.swap(m_pending);
    }
    if (texts.isEmpty()) return;
    // Restored afterwards, so the user's selection survives the insertion at the end.
    const QTextCursor kept = m_view->textCursor();
    m_view->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    m_view->insertPlainText(texts.join(QString()));
    m_view->setTextCursor(kept);
}

#include "moc_QTextEditAppender.cpp"
