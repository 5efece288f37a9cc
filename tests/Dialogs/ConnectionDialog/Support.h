#pragma once
// Shared pieces of the connection GUI tests: the namespace check, a watcher that answers the
// message boxes the code under test opens, and child processes that end with the test.

#include "support/PrivateNetwork.h"
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#define REQUIRE_NAMESPACE()                                                                   \
    do {                                                                                      \
        if (!InPrivateNetwork()) GTEST_SKIP() << "no private network namespace (unshare -rn)"; \
    } while (0)

// Answers every message box that becomes the active modal widget: records its title and text
// and presses the button the policy picks (by standard button, or by text when given).
class BoxWatcher {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    explicit BoxWatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    void Answer(QMessageBox::StandardButton answer) { m_answer = answer; m_answerText.clear(); }
    // Boxes stay open until ready() holds (each box is still seen when it opens).
    void AnswerWhen(std::function<bool()> ready) { m_ready = std::move(ready); }
    void AnswerText(const QString& text) { m_answerText = text; }
    std::vector<Seen> seen;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != m_last) {
            m_last = box;
            seen.push_back({box->windowTitle(), box->text(), box->icon()});
            m_held.push_back(box);
        }
        if (m_ready && !m_ready()) return;
        // The innermost box first.
        while (!m_held.empty()) {
            QPointer<QMessageBox> held = m_held.back();
            m_held.pop_back();
            if (held) Click(held);
        }
    }
    void Click(QMessageBox* box)
    {
        QAbstractButton* button = nullptr;
        if (!m_answerText.isEmpty()) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == m_answerText) button = b;
        }
        if (!button) button = box->button(m_answer);
        if (!button) button = box->defaultButton();
        QPointer<QMessageBox> guard(box);
        QTimer::singleShot(0, box, [guard, button] {
            if (guard) button->click();
        });
    }
    QTimer m_timer;
    std::function<bool()> m_ready;
    std::vector<QPointer<QMessageBox>> m_held;
    QMessageBox::StandardButton m_answer;
    QString m_answerText;
    QPointer<QMessageBox> m_last;
};

// A child process killed and reaped when the test ends.
class Peer {
public:
    ~Peer() { Stop(); }
    bool Start(const QString& program, const QStringList& args, const QString& dir = QString())
    {
        if (!dir.isEmpty()) process.setWorkingDirectory(dir);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
        return process.waitForStarted(5000);
    }
    void Stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

// Runs the event loop until the condition holds or the limit passes.
inline bool WaitFor(const std::function<bool()>& condition, int limitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The process ids whose parent is this process (from /proc).
std::vector<int> ChildProcesses();
