#pragma once
// Finds sonar heads on the local network: broadcasts the probe from UDP port 45454 to port 7000
// and turns every reply that parses into a SonarInfo. Lives on its own thread; the owner stops
// that thread before deleting the detector. Log category "SonarDetector".
//
// A reply flood cannot swamp the receiver: one read takes at most a budget of datagrams
// ("sonar_detector"/"datagrams_per_read", 64), replies are kept per sonar id (the latest wins,
// at most "sonar_detector"/"max_pending_sonars" ids, 256) and SonarFound is emitted for each
// kept id once per flush period.

#include "Engine/SonarInfo.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>

#include <map>
#include <memory>

class QTimer;
class QUdpSocket;

struct BindableAddress {
    QHostAddress address;
    QNetworkInterface networkInterface;
};

class SonarDetector : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProbe = "[zelkgui] detect sonar";
    static constexpr quint16 kProbePort = 7000;
    static constexpr quint16 kLocalPort = 45454;
    // Bounds on what one reply may hold; more is logged and dropped.
    static constexpr int kMaxPairs = 32;
    static constexpr int kMaxValueLength = 1024;
    static constexpr int kFlushPeriodMs = 100;

    // The periods are parameters so that tests can run the rebinding quickly.
    explicit SonarDetector(int broadcastPeriodMs = 1000, int rebindPeriodMs = 5500);
    ~SonarDetector() override;

    static QList<BindableAddress> _ListBindableAddresses();
    static int _AddressRank(const QString& address);
    // The record of a reply, or null when the reply is invalid. The sender's address stays the
    // record's address: an "ip_address" element that differs from it is logged and dropped.
    static std::shared_ptr<SonarInfo> _ParseReply(const QByteArray& datagram, const QString& sender);
    // Probes one address from the caller's thread; timeoutMs 0 waits without limit.
    static std::shared_ptr<SonarInfo> ProbeAddress(const QHostAddress& wanted, quint16 timeoutMs);

    // The address the socket was last bound to (empty before the first bind).
    QHostAddress BoundAddress() const;

signals:
    void SonarFound(std::shared_ptr<SonarInfo> sonar);

public slots:
    void Detect();

private slots:
    bool _BindToNextAddress();
    void _BroadcastUdpMessage();
    void _ReadPendingDatagrams();
    void _FlushFound();

private:
    QTimer* m_broadcastTimer;
    QTimer* m_rebindTimer;
    QUdpSocket* m_socket;
    QTimer* m_flushTimer;
    QList<BindableAddress> m_addresses;
    int m_currentIndex = -1;
    int m_datagramsPerRead;
    int m_maxPendingSonars;
    std::map<QString, std::shared_ptr<SonarInfo>> m_found;  // by sonar id, until the next flush
    bool m_budgetLogged = false;
    bool m_pendingCapLogged = false;
    bool m_anyLogged = false;
};
