#pragma once
// The program's own log appenders: one that shows events in a text view, one that
// hands log text to a callback (after reading back the log files written so far).

#include <QObject>
#include <QString>
#include <log4cpp/LayoutAppender.hh>

#include <functional>
#include <string>

class QTextEdit;

// "%d %6p [%t] %c - %m%n"
extern const char* const kAppenderPattern;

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
    void _OnNewEvent(const QString& text);

protected:
    void _append(const log4cpp::LoggingEvent& event) override;

private:
    QTextEdit* m_view;
};

class LogfileReadupAppender : public log4cpp::LayoutAppender {
public:
    using Callback = std::function<void(const std::string&)>;

    // Reads back LOG_FULL_FILENAME + ".1" and LOG_FULL_FILENAME, one callback per line,
    // then passes every INFO or more severe event. Rethrows a failure of the read-back.
    explicit LogfileReadupAppender(Callback callback);
    void close() override {}

protected:
    void _append(const log4cpp::LoggingEvent& event) override;

private:
    void _ReadUp();
    Callback m_callback;
};
