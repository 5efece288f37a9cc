#pragma once
// NTRIP client on "NTRIP Thread": downloads a caster's source table, opens a correction stream
// (NTRIP 1 or 2, Basic authentication, plain or chunked, GGA upload), and relays every correction
// byte through the local RTK server to the POS MV. Reports a status snapshot after every change.

#include "navigation/NmeaGGA.h"
#include "navigation/NtripTypes.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

class QTcpServer;
class QTcpSocket;
class QTimer;
class ThreadedObject;

class NtripClient : public QObject {
    Q_OBJECT
public:
    // Timer intervals in milliseconds.
    struct Intervals {
        int noData5sMs = 5000;
        int noData10sMs = 10000;
        int ggaMs = 5000;
    };
    // Largest chunk of a chunked stream that waits for its remainder.
    static constexpr int kMaxChunkSize = 1 << 20;
    // Largest source-table reply kept.
    static constexpr int kMaxSourceTableSize = 4 << 20;
    // Largest reply header (up to its empty line) kept before it is checked.
    static constexpr int kMaxReplyHeaderSize = 16 << 10;
    // Most bytes a chunked stream may hold unparsed: the largest chunk, its size line and end.
    static constexpr int kMaxChunkBuffer = kMaxChunkSize + 1024;

    NtripClient();
    explicit NtripClient(const Intervals& intervals);
    ~NtripClient() override;

    // The RTK server accepts only the POS MV as a peer. It listens on listenAddress when that is
    // given, otherwise on the local address of the route to the POS (loopback without a POS
    // address). Called before Start; returns the address the server will listen on.
    QHostAddress SetRtkServerPeer(const QString& posAddress, const QString& listenAddress = QString());
    QHostAddress RtkServerListenAddress() const { return m_rtkListenAddress; }

    // The most bytes the POS may leave unread on the relay before corrections to it are skipped
    // ("rtk_server"/"max_queued_bytes" of the GUI store, 1 MiB by default).
    qint64 RtkMaxQueuedBytes() const { return m_rtkMaxQueuedBytes; }

    // True while connected to the caster and data arrived within the last 5 s (any thread).
    bool IsReceivingCorrections() const;

public slots:
    void Start();
    void FetchSources(QString server, uint16_t port, bool manualLatLon, double lat, double lon);
    void Connect(NtripSource source, QString user, QString pwd, bool manualLatLon, double lat, double lon);
    void QuickConnect(QString server, uint16_t port, NtripSource source, QString user, QString pwd, bool manualLatLon,
                      double lat, double lon);
    void Disconnect();
    void UpdateNmeaGGA(std::shared_ptr<NmeaGGA> gga);

signals:
    void SourceTableReceived(NtripSourceList sources);
    void _GNSSData(QByteArray data);
    void NtripStatusChanged(std::shared_ptr<NtripStatus> status, NtripStatusHint::Hint hint);
    void NtripClientLostConnection();

private slots:
    void _Cleanup();
    void _OnNewConnection();
    void _OnConnected();
    void _OnDisconnected();
    void _OnSocketError(QAbstractSocket::SocketError err);
    void _SendSourceRequest();
    void _ReadSourceTable();
    void _SendDataRequest();
    void _ReadData();
    void _SendNmeaGGA();

private:
    void SetUpOnThread();
    void StartRtkServer();
    void OnRtkClientError(QTcpSocket* socket, QAbstractSocket::SocketError err);
    void OnRtkClientGone(QTcpSocket* socket);
    void ConnectForSources();
    void CloseConnection();
    void BreakExchangeLinks();
    bool CheckResponse(const QByteArray& bytes, bool dataStream);
    void DetectVersion(const QByteArray& bytes);
    void ParseSourceTable();
    QByteArray ParseChunkedData(const QByteArray& bytes);
    void ProcessData(const QByteArray& bytes);
    void RelayToPos(QTcpSocket* socket, const QByteArray& data);
    void EndStreamAsLost(const std::string& why);
    void RearmWatchdogs();
    void StopWatchdogs();
    void StartGgaUpload();
    std::string GgaText();
    void SetErrorText(const std::string& text);
    void SetConnectionState(uint8_t state);
    void SetNoData(bool five, bool ten);
    void Emit(uint32_t hint);
    void StatusLine(int priority, const std::string& text);
    static std::string SocketErrorSuffix(QAbstractSocket* socket);

    Intervals m_intervals;
    NtripStatus m_status;
    std::atomic<uint8_t> m_connectionStateAtomic{0};
    std::atomic<bool> m_noData5sAtomic{false};
    std::shared_ptr<NmeaGGA> m_gga;
    QString m_server;
    uint16_t m_port = 2101;
    QString m_user;
    QString m_password;
    bool m_manualLatLon = false;
    double m_lat = 0.0;
    double m_lon = 0.0;
    NtripSourceList m_sources;
    QString m_mountpoint;
    QString m_description;
    uint16_t m_inputType = 0;
    bool m_lostConnection = false;
    bool m_reconnectWanted = false;
    int32_t m_ntripVersion = 0;
    QMetaObject::Connection m_errorLink;
    QMetaObject::Connection m_sourceRequestLink;
    QMetaObject::Connection m_sourceTableLink;
    QMetaObject::Connection m_dataRequestLink;
    QMetaObject::Connection m_dataLink;
    std::map<QTcpSocket*, QMetaObject::Connection> m_rtkClients;
    QByteArray m_sourceTableBuffer;
    bool m_firstData = true;
    bool m_chunked = false;
    bool m_streamEnded = false;
    std::string m_streamEndReason;
    QByteArray m_headerBuffer;
    QByteArray m_chunkBuffer;
    qint64 m_rtkMaxQueuedBytes;
    std::set<QTcpSocket*> m_stalledRtkClients;
    ThreadedObject* m_thread = nullptr;
    QTcpSocket* m_socket = nullptr;
    QTcpServer* m_rtkServer = nullptr;
    QTimer* m_noData5sTimer = nullptr;
    QTimer* m_noData10sTimer = nullptr;
    QTimer* m_ggaTimer = nullptr;
    QHostAddress m_posAddress;
    QHostAddress m_rtkListenAddress{QHostAddress::LocalHost};
};
