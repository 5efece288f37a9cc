#pragma once
// The log appender that shows events in a text view (the system log view). Its own library,
// so that console programs link no widget code.

#include <QObject>
#include <QString>
#include <QStringList>
#include <log4cpp/LayoutAppender.hh>

#include <mutex>
#include <string>

class QTextEdit;

class QTextEditAppender : public QObject, public log4cpp::LayoutAppender {
    Q_OBJECT
public:
    // The view must outlive the appender. Create on the GUI thread.
    QTextEditAppender(const std::string& name, QTextEdit* view);
    void close() override {}

    // The system log view's set-up: "SystemLogAppender", threshold NOTICE, the program's
    // pattern, attached to the root category without handing it ownership: the caller
    // owns the result and removes it from the root category before deleting it.
    static QTextEditAppender* AttachSystemLogView(QTextEdit* view);

signals:
    void NewEvent(const QString& text);

private slots:
    // Inserts every text waiting, in one edit.
    void _Flush();

protected:
    void _append(const log4cpp::LoggingEvent& event) override;

private:
    QTextEdit* m_view;
    // Texts formatted on any thread, waiting for the GUI thread; a burst becomes one insertion.
    std::mutex m_mutex;
    QStringList m_pending;
};
