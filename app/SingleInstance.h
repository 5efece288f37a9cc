#pragma once
// Makes sure one instance of the program runs per user: the first instance listens on a local
// socket named by the application identifier; a later start connects to it and learns that
// an instance runs. The connection itself is the message; no data is exchanged. A lock file
// beside the socket name ("<name>.lock") is taken before listening, so of two starts at the same
// time only one listens. GUI (main) thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;
class QLocalServer;
class QLocalSocket;

// The application identifier: a reverse-domain name without "/" (the socket lies in
// QDir::tempPath()).
extern const char* const kApplicationIdentifier;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Creates the server; nothing listens yet. waitMs: how long a later start waits for the
    // running instance to answer.
    explicit SingleInstance(const QString& name, int waitMs = kDefaultWaitMs);
    // Frees the name, closes the server and drops a held connection.
    ~SingleInstance() override;

    static constexpr int kDefaultWaitMs = 30000;

    // False when another instance answered; true when this process now listens.
    bool Start(const QStringList& arguments);
    bool IsListening() const;

private:
    bool _IsRunning(const QStringList& arguments);
    void _Listen();
    void _OnNewConnection();
    void _OnReadyRead();

    QString m_serverName;
    int m_waitMs;
    QLocalServer* m_server;
    QLocalSocket* m_client = nullptr;
    std::unique_ptr<QLockFile> m_lock;  // held while this process is the instance
};
