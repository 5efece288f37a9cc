// A stand-in head in front of kestro: it listens on the head ports of one loopback address and
// passes every connection on to kestro at another, byte for byte both ways, except that a reply
// line of the control port whose first word is a rewritten one is replaced by the given line.
// Runs on a thread of its own (the machine's link and the test's query client block theirs).
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class ReplyRewriter {
public:
    ReplyRewriter()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }
    ~ReplyRewriter()
    {
        Run([this] { qDeleteAll(m_context->children()); });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // Listens on the head ports at address and passes connections on to the head at target.
    bool Listen(const QString& address, const QString& target, QList<quint16> ports = {2209, 2210, 2211, 2212, 2213})
    {
        bool ok = true;
        Run([&] {
            for (quint16 port : ports) {
                auto* server = new QTcpServer(m_context);
                if (!server->listen(QHostAddress(address), port)) {
                    ok = false;
                    delete server;
                    continue;
                }
                QObject::connect(server, &QTcpServer::newConnection, m_context, [this, server, port, target] {
                    while (QTcpSocket* s = server->nextPendingConnection())
                        _Pass(s, target, port);
                });
            }
        });
        return ok;
    }

    // Every reply of the control port whose first word is word becomes line (with its line end);
    // an empty line passes the replies as they are again.
    void Rewrite(const QByteArray& word, const QByteArray& line)
    {
        QMutexLocker lock(&m_mutex);
        if (line.isEmpty())
            m_rewrites.remove(word);
        else
            m_rewrites.insert(word, line);
    }

    // The bytes passed from the head on its data ports (the pings) so far.
    qint64 DataBytes() const { return m_dataBytes.load(); }

private:
    template <class F>
    void Run(F f)
    {
        QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection);
    }

    void _Pass(QTcpSocket* client, const QString& target, quint16 port)
    {
        client->setParent(m_context);
        auto* head = new QTcpSocket(client);
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::readyRead, head, [client, head] { head->write(client->readAll()); });
        QObject::connect(head, &QTcpSocket::readyRead, client, [this, client, head, port, pending] {
            if (port != 2209) {
                const QByteArray data = head->readAll();
                m_dataBytes += data.size();
                client->write(data);
                return;
            }
            *pending += head->readAll();
            client->write(_Rewritten(*pending));
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QObject::connect(head, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        QObject::connect(head, &QAbstractSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
        head->connectToHost(QHostAddress(target), port);
    }

    // The whole lines of pending, rewritten, and what follows them unless it may begin a
    // rewritten line (then it waits for its line end).
    QByteArray _Rewritten(QByteArray& pending)
    {
        QMutexLocker lock(&m_mutex);
        QByteArray out;
        int end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            QByteArray line = pending.left(end + 1);
            pending.remove(0, end + 1);
            const QByteArray word = line.trimmed().split(' ').value(0);
            const auto it = m_rewrites.constFind(word);
            out += it != m_rewrites.constEnd() ? it.value() + "\r\n" : line;
        }
        bool mayBegin = false;
        for (auto it = m_rewrites.constBegin(); it != m_rewrites.constEnd(); ++it)
            mayBegin = mayBegin || it.key().startsWith(pending) || pending.startsWith(it.key());
        if (!mayBegin) {
            out += pending;
            pending.clear();
        }
        return out;
    }

    QThread m_thread;
    QObject* m_context = nullptr;
    QMutex m_mutex;
    QMap<QByteArray, QByteArray> m_rewrites;
    std::atomic<qint64> m_dataBytes{0};
};
