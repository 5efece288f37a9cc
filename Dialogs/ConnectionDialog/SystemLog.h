#pragma once
// The system log dialog: the content of "SystemLog.log" of the logs folder, then live every
// event of priority NOTICE or more severe, as long as the dialog exists. "Clear Log" empties
// the file (safe with the program's appending file appender), "Copy Log" copies the whole view.

#include <QDialog>
#include <QFile>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QTextEdit;
class QTextEditAppender;
class QVBoxLayout;

class SystemLog : public QDialog {
public:
    // Files larger than this are not read.
    static constexpr qint64 kMaxLogSize = 10000000;

    SystemLog(QWidget* parent, Qt::WindowFlags flags);
    ~SystemLog() override;

    QTextEdit* View() const { return m_systemLogTextEdit; }

private:
    void _LoadLogFile();
    void _ClearLog();
    void _CopyLog();

    QVBoxLayout* m_verticalLayout;
    QTextEdit* m_systemLogTextEdit;
    QGroupBox* m_horizontalGroupBox;
    QHBoxLayout* m_buttonLayout;
    QPushButton* m_clearLogButton;
    QPushButton* m_copyLogButton;
    QFile m_logFile;
    QTextEditAppender* m_appender;
};
