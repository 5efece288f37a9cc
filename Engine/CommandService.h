#pragma once
// Text-command service of a live sonar: a command server (banner, one reply per command line),
// an image server whose clients receive every whole image, an outgoing listener link to a
// command modem and per-request image links to an image modem. Lives on the data machine's
// thread and never blocks it: every wait is an event.

#include "model/SystemStateRecords.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ICommandService;
class QTcpServer;
class QImage;
class QTcpSocket;
class QTimer;

class CommandService : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int modemReplyWaitMs = 3000;   // wait for the modem's answer to each line
        int purgeConnectWaitMs = 2000; // connection wait of a purge's image link
        int imageIdleMs = 100;         // a whole image ends when the source is quiet this long
        int listenerIdleMs = 300;      // an unterminated chunk on the listener link runs after this
        quint16 imageSourcePort = 9199;
    };

    explicit CommandService(ICommandService* executor);
    CommandService(ICommandService* executor, const Timing& timing);
    ~CommandService() override;

    // The wedge image of the latest processed water-column product, usually a pointer into the
    // product that keeps it alive (WedgeImageOf). Called on the processing thread that made it.
    void SetWedgeData(std::shared_ptr<const QImage> wedgeImage);
    void SetParams(const CommandServiceParams& params);
    // The address both servers listen on; loopback unless configured.
    void SetListenAddress(const QHostAddress& address) { m_listenAddress = address; }
    bool Start(bool on);
    void PurgeModemBuffers();

    quint16 CommandPort() const;
    quint16 ImagePort() const;
    static QString Banner();

private slots:
    void _OnListenerCommand();
    void _OnAcceptConnection();
    void _OnIncomingCommand();
    void _OnDisconnected();
    void _OnSendImageConnection();
    void _OnAcceptImageConnection();

private:
    void _ConnectListener();
    void _CreateServers();
    // false when the socket left ("exit")
    bool _ProcessCommand(QTcpSocket* socket, const QByteArray& bytes);
    bool _ProcessLines(QTcpSocket* socket, QByteArray& buffer);
    void _SendWedgeImage();
    void _SendWholeImage();
    void _ForwardWholeImage(const QByteArray& image);
    QTcpSocket* _NewImageLink();
    void _ForgetImageLink(QTcpSocket* link);
    // Writes each line, then waits for the modem's answer (or the wait) before the next; done follows.
    void _RunModemLines(QTcpSocket* socket, QStringList lines, std::function<void()> done);

    std::shared_ptr<const QImage> m_wedgeData;
    QTcpServer* m_commandServer = nullptr;
    QTcpServer* m_imageServer = nullptr;
    QTcpSocket* m_listenerLink = nullptr;
    QPointer<QTcpSocket> m_imageLink;
    ICommandService* m_executor;
    CommandServiceParams m_params;
    QHostAddress m_listenAddress{QHostAddress::LocalHost};
    QMutex m_mutex;
    std::vector<QTcpSocket*> m_imageClients;
    QMap<QTcpSocket*, QByteArray> m_lineBuffers;
    QByteArray m_listenerBuffer;
    QTimer* m_listenerIdle = nullptr;
    bool m_listenerPurging = false;
    const Timing m_timing;
};
