#pragma once
// Turns a flood of repeated messages into one summary line per message and period.

#include <QObject>
#include <QString>

#include <map>
#include <mutex>

class QTimer;

class RequrringMessageFilter : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 5000;

    explicit RequrringMessageFilter(QObject* parent = nullptr, int intervalMs = kDefaultIntervalMs);
    ~RequrringMessageFilter() override;

    // Counts one occurrence; callable from any thread.
    void AddMessage(const QString& text);

signals:
    // "<text>(<count> times)" for each message of the period, in ascending order of the text.
    void MessageReady(const QString& text);

public slots:
    // Emits the summaries of the period and starts a new one (the timer's slot).
    void Flush();

private:
    std::mutex m_lock;
    std::map<QString, int> m_counts;
    QTimer* m_timer;  // not a child: deleted later by the destructor
};
