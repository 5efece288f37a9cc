#include "Dialogs/ConnectionDialog/SonarDetector.h"

#include "services/SettingRange.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {

log4cpp::Category& SonarDetectorLog() { return log4cpp::Category::getInstance("SonarDetector"); }

// The IPv4 form of an address reported as IPv4-mapped IPv6 (a socket bound to Any).
QHostAddress Plain(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

}  // namespace

SonarDetector::SonarDetector(int broadcastPeriodMs, int rebindPeriodMs)
    : m_broadcastTimer(new QTimer(this)), m_rebindTimer(new QTimer(this)), m_socket(new QUdpSocket(this)),
      m_flushTimer(new QTimer(this)),
      m_datagramsPerRead(int(ReadBoundedGuiInteger(QStringLiteral("sonar_detector"), QStringLiteral("datagrams_per_read"),
                                                   64, 1, 100000))),
      m_maxPendingSonars(int(ReadBoundedGuiInteger(QStringLiteral("sonar_detector"), QStringLiteral("max_pending_sonars"),
                                                   256, 1, 100000)))
{
    m_flushTimer->setInterval(kFlushPeriodMs);
    m_flushTimer->setSingleShot(true);
    connect(m_flushTimer, &QTimer::timeout, this, &SonarDetector::_FlushFound);
    m_broadcastTimer->setInterval(broadcastPeriodMs);
    m_rebindTimer->setInterval(rebindPeriodMs);
    connect(m_broadcastTimer, &QTimer::timeout, this, &SonarDetector::_BroadcastUdpMessage);
    connect(m_rebindTimer, &QTimer::timeout, this, &SonarDetector::_BindToNextAddress);
    connect(m_socket, &QUdpSocket::readyRead, this, &SonarDetector::_ReadPendingDatagrams);
}

SonarDetector::~SonarDetector()
{
    m_broadcastTimer->stop();
    m_rebindTimer->stop();
    m_flushTimer->stop();
}

QList<BindableAddress> SonarDetector::_ListBindableAddresses()
{
    QList<BindableAddress> result;
    const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::CanBroadcast | QNetworkInterface::IsRunning;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!iface.isValid() || (iface.flags() & wanted) != wanted || (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6))
                continue;
            result.append({address, iface});
        }
    }
    std::stable_sort(result.begin(), result.end(), [](const BindableAddress& a, const BindableAddress& b) {
        return _AddressRank(a.address.toString()) < _AddressRank(b.address.toString());
    });
    return result;
}

int SonarDetector::_AddressRank(const QString& address)
{
    if (address.startsWith(QLatin1String("169."))) return 1;
    if (address.startsWith(QLatin1String("172."))) return 2;
    if (address.startsWith(QLatin1String("192."))) return 3;
    if (address.startsWith(QLatin1String("10."))) return 4;
    return address.contains(QLatin1Char(':')) ? 200 : 100;
}

QHostAddress SonarDetector::BoundAddress() const { return m_socket ? m_socket->localAddress() : QHostAddress(); }

void SonarDetector::Detect()
{
    SonarDetectorLog().debug("Starting broadcast");
    _BindToNextAddress();
    m_rebindTimer->start();
    _BroadcastUdpMessage();
    m_broadcastTimer->start();
}

bool SonarDetector::_BindToNextAddress()
{
    m_addresses = _ListBindableAddresses();
    if (m_socket) {
        m_socket->close();
        disconnect(m_socket, &QUdpSocket::readyRead, this, &SonarDetector::_ReadPendingDatagrams);
        m_socket->deleteLater();
    }
    m_socket = new QUdpSocket(this);
    // Read within the readyRead emission: Qt re-arms a UDP socket's read notifier only when the
    // datagrams are taken there, so a queued read would see one reply per rebind period.
    connect(m_socket, &QUdpSocket::readyRead, this, &SonarDetector::_ReadPendingDatagrams, Qt::DirectConnection);

    if (m_addresses.isEmpty()) {
        // A host with loopback alone (or before its network is up): said once until an address appears.
        if (!m_anyLogged) SonarDetectorLog().info("No bindable addresses! Using 'Any'");
        m_anyLogged = true;
        if (m_socket->bind(QHostAddress::Any, kLocalPort, QUdpSocket::ShareAddress)) return true;
        SonarDetectorLog().error("UDP bind failed: %s", m_socket->errorString().toUtf8().constData());
        return false;
    }
    m_anyLogged = false;
    int next = m_currentIndex + 1;
    if (next >= m_addresses.size()) next = 0;
    const BindableAddress& target = m_addresses.at(next);
    if (SonarDetectorLog().isDebugEnabled()) {
        SonarDetectorLog().debug("Binding to %s on %s", target.address.toString().toUtf8().constData(),
                    target.networkInterface.humanReadableName().toUtf8().constData());
    }
    const bool bound =
        m_socket->bind(target.address, kLocalPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    if (!bound) SonarDetectorLog().error("UDP bind failed: %s", m_socket->errorString().toUtf8().constData());
    m_currentIndex = next;
    return bound;
}

void SonarDetector::_BroadcastUdpMessage()
{
    m_socket->writeDatagram(kProbe, qstrlen(kProbe), QHostAddress::Broadcast, kProbePort);
}

void SonarDetector::_ReadPendingDatagrams()
{
    // What is left after the budget is read at the next readyRead: receiving re-arms the notifier.
    for (int taken = 0; m_socket && m_socket->hasPendingDatagrams(); ++taken) {
        if (taken == m_datagramsPerRead) {
            if (!m_budgetLogged)
                SonarDetectorLog().warn("More than %d replies at once: the rest are read later", m_datagramsPerRead);
            m_budgetLogged = true;
            break;
        }
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid()) break;
        auto info = _ParseReply(datagram.data(), Plain(datagram.senderAddress()).toString());
        if (!info) continue;
        const QString id = info->GetSonarId();
        const auto it = m_found.find(id);
        if (it != m_found.end()) {
            it->second = info;
        } else if (int(m_found.size()) < m_maxPendingSonars) {
            m_found.emplace(id, info);
        } else {
            if (!m_pendingCapLogged)
                SonarDetectorLog().warn("Replies of more than %d sonars at once: the others are dropped", m_maxPendingSonars);
            m_pendingCapLogged = true;
            continue;
        }
        if (!m_flushTimer->isActive()) m_flushTimer->start();
    }
}

void SonarDetector::_FlushFound()
{
    std::map<QString, std::shared_ptr<SonarInfo>> found;
    found.swap(m_found);
    for (const auto& entry : found) emit SonarFound(entry.second);
}

std::shared_ptr<SonarInfo> SonarDetector::ProbeAddress(const QHostAddress& wanted, quint16 timeoutMs)
{
    QUdpSocket socket;
    socket.bind(QHostAddress::Any, kLocalPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    socket.writeDatagram(kProbe, qstrlen(kProbe), QHostAddress::Broadcast, kProbePort);
    QElapsedTimer clock;
    clock.start();
    const quint32 wantedNumber = Plain(wanted).toIPv4Address();
    for (;;) {
        for (;;) {
            if (timeoutMs != 0 && clock.elapsed() >= timeoutMs) return nullptr;
            if (socket.hasPendingDatagrams()) break;
            socket.waitForReadyRead(100);
        }
        const QNetworkDatagram datagram = socket.receiveDatagram();
        const QHostAddress sender = Plain(datagram.senderAddress());
        const quint32 senderNumber = sender.toIPv4Address();
        if (senderNumber == wantedNumber && datagram.senderPort() == kProbePort)
            return _ParseReply(datagram.data(), Plain(wanted).toString());
        SonarDetectorLog().info("Sender Addrs: Int%u Str: %s", senderNumber, sender.toString().toUtf8().constData());
        SonarDetectorLog().info("Want Addrs: Int%u Str: %s", wantedNumber, Plain(wanted).toString().toUtf8().constData());
    }
}

#include "moc_SonarDetector.cpp"
