#pragma once
// The window that shows the 7k server's message lines as they arrive. It keeps the newest
// lines only (a bounded number of text blocks), so it can stay open for as long as the server
// runs.

#include <QWidget>

#include <memory>

namespace Ui {
class S7kServerMessageWindow;
}
class QCloseEvent;

class S7kServerMessageWindow : public QWidget {
    Q_OBJECT
public:
    // Lines kept in the text edit; older ones are dropped from the top.
    static constexpr int maximumLines = 10000;

    // Builds the form and shows itself.
    explicit S7kServerMessageWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~S7kServerMessageWindow() override;

signals:
    void IsClosing();

public slots:
    // Appends the text (a line with its own line end) as plain text at the end, leaving the
    // user's cursor, selection and scroll position where they are.
    void WriteToMessageWindow(QString text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::S7kServerMessageWindow> m_ui;
};
