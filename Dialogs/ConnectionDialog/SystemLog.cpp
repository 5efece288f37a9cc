/*
 * Shows the log file's text in a text view and then adds live log events below it. The constructor
 * builds the widgets, loads the file through _LoadLogFile and only then attaches the appender to
 * log4cpp's root category; the destructor detaches it again. Clearing truncates the file and runs
 * the same loading path, so the view is refilled from what is on disk. The file is open only while
 * _LoadLogFile runs.
 */
#include "Dialogs/ConnectionDialog/SystemLog.h"

#include "CustomControls/ToolWindow.h"
#include "services/FilePath.h"
#include "services/LogAppenders.h"
#include "services/logview/QTextEditAppender.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>
#include <log4cpp/Priority.hh>

namespace {
QString Tr(const char* text) { return QApplication::translate("SystemLog", text); }
}  // namespace

SystemLog::SystemLog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SystemLog"));
    // Within a 1280 x 720 screen with a window manager's frame; the log scrolls.
    resize(800, 600);
    setWindowTitle(Tr("System Log"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_systemLogTextEdit = new QTextEdit(this);
    m_systemLogTextEdit->setObjectName(QStringLiteral("systemLogTextEdit"));
    m_systemLogTextEdit->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    m_systemLogTextEdit->setStyleSheet(QString());
    m_systemLogTextEdit->setAcceptRichText(false);
    m_verticalLayout->addWidget(m_systemLogTextEdit);
    m_horizontalGroupBox = new QGroupBox(this);
    m_horizontalGroupBox->setObjectName(QStringLiteral("horizontalGroupBox"));
    m_buttonLayout = new QHBoxLayout(m_horizontalGroupBox);
    m_buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    m_clearLogButton = new QPushButton(Tr("Clear Log"), m_horizontalGroupBox);
    m_clearLogButton->setObjectName(QStringLiteral("clearLogButton"));
    m_copyLogButton = new QPushButton(Tr("Copy Log"), m_horizontalGroupBox);
    m_copyLogButton->setObjectName(QStringLiteral("copyLogButton"));
    m_buttonLayout->addWidget(m_clearLogButton);
    m_buttonLayout->addWidget(m_copyLogButton);
    m_verticalLayout->addWidget(m_horizontalGroupBox);
    tool_window::AddCloseButton(this, m_verticalLayout);
    tool_window::Manage(this);

    m_logFile.setFileName(GetLogsFolder() + QStringLiteral("SystemLog.log"));
    m_appender = new QTextEditAppender("SystemLogAppender", m_systemLogTextEdit);
    connect(m_clearLogButton, &QPushButton::clicked, this, [this] { _ClearLog(); });
    connect(m_copyLogButton, &QPushButton::clicked, this, [this] { _CopyLog(); });
    m_appender->setThreshold(log4cpp::Priority::NOTICE);
    m_appender->setLayout(MakeAppenderLayout());
    _LoadLogFile();
    // Attached after the file is loaded, so live events come below the stored text. Passing a
    // reference leaves the appender owned by this dialog, which is why the destructor deletes it.
    log4cpp::Category::getRoot().addAppender(*m_appender);
}

SystemLog::~SystemLog()
{
    // Detached before the delete, or the root category would keep a dangling pointer. The text
    // view still exists here, because Qt deletes child widgets later, in the base class
    // destructor.
    log4cpp::Category::getRoot().removeAppender(m_appender);
    // Events queued before the removal must not reach the view once it is gone.
    delete m_appender;
}

void SystemLog::_LoadLogFile()
{
    // A file that can't be opened is no error: the isOpen() test below skips the reading and the
    // view gets no lines.
    m_logFile.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextCursor cursor(m_systemLogTextEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // Tracks whether a paragraph break is needed. Inserting a block into an empty document would
    // leave a blank first line.
    bool empty = m_systemLogTextEdit->document()->isEmpty();
    const auto appendParagraph = [&](const QString& text) {
        if (!empty) cursor.insertBlock();
        cursor.insertText(text);
        empty = false;
    };
    // A file of exactly kMaxLogSize bytes is still read.
    if (m_logFile.size() <= kMaxLogSize) {
        if (m_logFile.isOpen()) {
            QTextStream stream(&m_logFile);
            QStringList lines;
            while (!stream.atEnd()) lines << stream.readLine();
            // One insertion for all lines: each line is a paragraph of its own.
            if (!lines.isEmpty()) appendParagraph(lines.join(QLatin1Char('\n')));
        }
    } else {
        QMessageBox box(QMessageBox::NoIcon, Tr("System Log"), Tr("SystemLog is to big, can't read it."),
                        QMessageBox::Ok, this);
        box.exec();
    }
    // Ends loaded text with an empty paragraph: a file with lines "a" and "b" gives three
    // paragraphs, the last one empty. An empty document stays empty.
    appendParagraph(QString());
    cursor.endEditBlock();
    m_logFile.close();
}

void SystemLog::_ClearLog()
{
    // Truncation comes before the reload, which would otherwise bring the old text back. QFile
    // resizes a closed file by its name. If the truncation fails, the reload shows the content
    // that is still there.
    m_logFile.resize(0);
    m_systemLogTextEdit->clear();
    _LoadLogFile();
}

void SystemLog::_CopyLog()
{
    // copy() takes the selection, so everything is selected first, and it stays selected
    // afterwards.
    m_systemLogTextEdit->selectAll();
    m_systemLogTextEdit->copy();
}
