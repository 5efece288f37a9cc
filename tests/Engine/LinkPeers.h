#pragma once
// Peers for the head link tests: a scripted head on the fixed head ports, run on a thread of its
// own (the link blocks its thread while it waits for a reply), and event-loop waiting helpers.

#include "support/PrivateNetwork.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <functional>

#define REQUIRE_PRIVATE_NETWORK()                                                              \
    do {                                                                                       \
        if (!InPrivateNetwork()) GTEST_SKIP() << "needs a private network namespace (unshare -rn)"; \
    } while (0)

// Runs the event loop of this thread until cond holds or limitMs passes.
inline bool WaitUntil(const std::function<bool()>& cond, int limitMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > limitMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A head on ports 2209 (control) and 2210-2212 (data). Each read on a control connection is one
// command; the script returns the bytes to answer (nothing: no answer).
class ScriptedHead {
public:
    using Script = std::function<QByteArray(const QByteArray& command)>;

    // The welcome ends with a blank line, as a head's does; a byte 1 in it splits it as in replies.
    explicit ScriptedHead(QByteArray welcome = "Welcome to the scripted head\r\n\r\n") : m_welcome(std::move(welcome)) {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_script = [](const QByteArray& c) { return Echo(c); };
    }
    ~ScriptedHead() {
        Run([this] {
            qDeleteAll(m_context->children());
            m_servers.clear();
        });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // The default script: setters are echoed as sent, queries get "word 0".
    static QByteArray Echo(const QByteArray& command) {
        if (command.contains(' ')) return command + "\r\n";
        return command + " 0\r\n";
    }

    // Listens on the given ports (all four by default); false when one is taken.
    bool Listen(QList<quint16> ports = {2209, 2210, 2211, 2212}) {
        bool ok = true;
        Run([&] {
            for (quint16 port : ports) {
                if (m_servers.contains(port)) continue;
                auto* server = new QTcpServer(m_context);
                if (!server->listen(QHostAddress::Any, port)) {
                    ok = false;
                    delete server;
                    continue;
                }
                m_servers.insert(port, server);
                QObject::connect(server, &QTcpServer::newConnection, m_context, [this, server, port] {
                    while (QTcpSocket* s = server->nextPendingConnection()) _Accept(port, s);
                });
            }
        });
        return ok;
    }

    // The head goes away: servers closed, every client connection aborted.
    void Close() {
        Run([this] {
            for (QTcpServer* s : qAsConst(m_servers)) delete s;
            m_servers.clear();
            for (auto& list : m_clients)
                for (QTcpSocket* c : qAsConst(list))
                    if (c) c->abort();
            m_clients.clear();
        });
    }
    // Aborts the clients of one port, keeps listening.
    void DropClients(quint16 port) {
        Run([this, port] {
            for (QTcpSocket* c : m_clients.value(port))
                if (c) c->abort();
            m_clients.remove(port);
        });
    }

    void SetScript(Script script) {
        QMutexLocker lock(&m_mutex);
        m_script = std::move(script);
    }
    QList<QByteArray> Commands() {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    void ClearCommands() {
        QMutexLocker lock(&m_mutex);
        m_commands.clear();
        m_events.clear();
    }
    // Accepted connections and received commands, in order.
    QList<QByteArray> Events() {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    int Accepted(quint16 port) {
        QMutexLocker lock(&m_mutex);
        return m_accepted.value(port);
    }
    int OpenClients(quint16 port) {
        int n = 0;
        Run([&] {
            for (QTcpSocket* c : m_clients.value(port))
                if (c && c->state() == QAbstractSocket::ConnectedState) ++n;
        });
        return n;
    }
    // Writes bytes to every open client of a port and waits until they are handed to the system.
    void Send(quint16 port, const QByteArray& bytes) {
        Run([&] {
            for (QTcpSocket* c : m_clients.value(port)) {
                if (!c || c->state() != QAbstractSocket::ConnectedState) continue;
                c->write(bytes);
                while (c->bytesToWrite() > 0 && c->waitForBytesWritten(1000)) {
                }
            }
        });
    }

    template <typename F>
    void Run(F f) {
        QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection);
    }

private:
    void _Accept(quint16 port, QTcpSocket* socket) {
        socket->setParent(m_context);
        {
            QMutexLocker lock(&m_mutex);
            m_accepted[port] += 1;
            m_events.append("accept " + QByteArray::number(port));
        }
        m_clients[port].append(socket);
        if (port != 2209) return;
        if (!m_welcome.isEmpty()) _WriteParts(socket, m_welcome);
        QObject::connect(socket, &QTcpSocket::readyRead, m_context, [this, socket] {
            const QByteArray command = socket->readAll();
            Script script;
            {
                QMutexLocker lock(&m_mutex);
                m_commands.append(command);
                m_events.append("command " + command);
                script = m_script;
            }
            _WriteParts(socket, script(command));
        });
    }
    // A byte 1 splits the bytes: the parts leave in separate writes, 20 ms apart.
    void _WriteParts(QTcpSocket* socket, const QByteArray& bytes) {
        const QList<QByteArray> parts = bytes.split('\x01');
        QPointer<QTcpSocket> guard(socket);
        for (int i = 0; i < parts.size(); ++i) {
            if (parts[i].isEmpty()) continue;
            const QByteArray part = parts[i];
            if (i == 0) {
                socket->write(part);
                socket->flush();
                continue;
            }
            QTimer::singleShot(20 * i, m_context, [guard, part] {
                if (!guard) return;
                guard->write(part);
                guard->flush();
            });
        }
    }

    QThread m_thread;
    QObject* m_context = nullptr;
    QByteArray m_welcome;
    QMap<quint16, QTcpServer*> m_servers;
    QMap<quint16, QList<QPointer<QTcpSocket>>> m_clients;
    QMutex m_mutex;
    Script m_script;
    QList<QByteArray> m_commands;
    QList<QByteArray> m_events;
    QMap<quint16, int> m_accepted;
};
