#pragma once
// Text-command service of a live sonar: a command server (banner, one reply per command line),
// an image server whose clients receive every whole image, an outgoing listener link to a
// command modem and per-request image links to an image modem. Lives on the data machine's
// thread and never blocks it: every wait is an event.

#include "model/SystemStateRecords.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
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
        int maxLineBytes = 64 * 1024;  // a command line longer than this is dropped
        // An image client with more unsent bytes than this gets no new image until it took the old.
        qint64 maxImageClientBacklog = qint64(8) << 20;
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
    // Bytes of a line still without its end; dropping: the rest of an overlong line is skipped.
    struct LineBuffer {
        QByteArray bytes;
        bool dropping = false;
    };

    void _ConnectListener();
    // Splits incoming bytes into whole lines, dropping (with one warning) a line over the cap.
    QList<QByteArray> _TakeLines(LineBuffer& buffer, const QByteArray& incoming, const QTcpSocket* peer) const;
    void _CreateServers();
    // false when the socket left ("exit")
    bool _ProcessCommand(QTcpSocket* socket, const QByteArray& bytes);
    bool _ProcessLines(QTcpSocket* socket, const QList<QByteArray>& lines);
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
    QSet<QTcpSocket*> m_stalledImageClients;  // skipped for their backlog, logged once each
    QMap<QTcpSocket*, LineBuffer> m_lineBuffers;
    LineBuffer m_listenerBuffer;
    QTimer* m_listenerIdle = nullptr;
    bool m_listenerPurging = false;
    const Timing m_timing;
};
