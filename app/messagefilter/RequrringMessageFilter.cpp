/*
 * Counts equal texts in a map shared under a mutex, while a repeating timer calls Flush() to empty
 * it and emit the summaries.
 */
#include "app/messagefilter/RequrringMessageFilter.h"

#include <QTimer>

RequrringMessageFilter::RequrringMessageFilter(QObject* parent, int intervalMs)
    : QObject(parent), m_timer(new QTimer()) {
    m_timer->setSingleShot(false);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &RequrringMessageFilter::Flush);
    m_timer->start();
}

RequrringMessageFilter::~RequrringMessageFilter() {
    m_timer->disconnect(this);
    m_timer->stop();
    m_timer->deleteLater();
}

void RequrringMessageFilter::AddMessage(const QString& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_counts[text];
}

void RequrringMessageFilter::Flush() {
    std::map<QString, int> counts;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapping keeps the lock short and the signals outside it; a directly connected slot may
        // call AddMessage() without deadlocking on the non-recursive mutex.
        counts.swap(m_counts);
    }
    for (const auto& e : counts) emit MessageReady(QString("%1(%2 times)").arg(e.first, QString::number(e.second)));
}

#include "moc_RequrringMessageFilter.cpp"
