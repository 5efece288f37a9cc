#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <log4cpp/Category.hh>

const char* const kApplicationIdentifier = "com.kavden.zelkgui";

namespace {

log4cpp::Category& SingleInstanceLog() { return log4cpp::Category::getInstance("SingleInstance"); }

}  // namespace

SingleInstance::SingleInstance(const QString& name, int waitMs)
    : m_serverName(name), m_waitMs(waitMs), m_server(new QLocalServer(nullptr))
{
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::_OnNewConnection);
}

SingleInstance::~SingleInstance()
{
    // Only the listening instance owns the name; a second start must not take it from the first.
    if (m_server->isListening()) {
        m_server->close();
        QLocalServer::removeServer(m_serverName);
    }
    delete m_client;
    m_client = nullptr;
    delete m_server;
    m_lock.reset();  // unlocks
}

bool SingleInstance::Start(const QStringList& arguments)
{
    // The lock of an instance that ended without cleaning up is stale (its process is gone).
    const QString lockPath = QDir(QDir::tempPath()).filePath(m_serverName + QStringLiteral(".lock"));
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError) {
            // Another instance runs or is starting: it is told of this start once it listens.
            _IsRunning(arguments);
            m_lock.reset();
            return false;
        }
        SingleInstanceLog().warn("Cannot take the instance lock %s (error %d); checking the running instance only",
                   lockPath.toStdString().c_str(), int(m_lock->error()));
        m_lock.reset();
        if (_IsRunning(arguments))
            return false;
        _Listen();
        return true;
    }
    if (_IsRunning(arguments)) {
        // An instance of a build without the lock file.
        m_lock.reset();
        return false;
    }
    _Listen();
    return true;
}

bool SingleInstance::IsListening() const { return m_server->isListening(); }

bool SingleInstance::_IsRunning(const QStringList&)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    return socket.waitForConnected(m_waitMs);
}

void SingleInstance::_Listen()
{
    // A name left behind by an instance that ended without cleaning up.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        SingleInstanceLog().warn("Cannot listen on %s: %s", m_serverName.toStdString().c_str(),
                   m_server->errorString().toStdString().c_str());
}

void SingleInstance::_OnNewConnection()
{
    QLocalSocket* next = m_server->nextPendingConnection();
    if (!next)
        return;
    delete m_client;
    m_client = next;
    connect(m_client, &QLocalSocket::readyRead, this, &SingleInstance::_OnReadyRead);
}

void SingleInstance::_OnReadyRead()
{
    if (!m_client)
        return;
    m_client->readAll();
    m_client->close();
    m_client->deleteLater();
    m_client = nullptr;
}

#include "moc_SingleInstance.cpp"
