#include "SettingsPanelControls/S7kServer/S7kServerMessageWindow.h"

#include "ui_S7kServerMessageWindow.h"

#include "CustomControls/ToolWindow.h"

#include <QCloseEvent>
#include <QTextCursor>
#include <QTextDocument>

S7kServerMessageWindow::S7kServerMessageWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_ui(std::make_unique<Ui::S7kServerMessageWindow>())
{
    m_ui->setupUi(this);
    tool_window::AddCloseButton(this, m_ui->verticalLayout);
    tool_window::Manage(this);
    m_ui->S7kLogTextEdit->setReadOnly(true);
    m_ui->S7kLogTextEdit->document()->setMaximumBlockCount(maximumLines);
    show();
    setWindowTitle(QStringLiteral("Data Server Message Window"));
}

S7kServerMessageWindow::~S7kServerMessageWindow() = default;

void S7kServerMessageWindow::WriteToMessageWindow(QString text)
{
    // A cursor of its own at the end: the edit's cursor, selection and view stay as they are.
    QTextCursor end(m_ui->S7kLogTextEdit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

void S7kServerMessageWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit IsClosing();
}

#include "moc_S7kServerMessageWindow.cpp"
