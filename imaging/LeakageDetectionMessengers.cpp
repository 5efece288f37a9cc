/*
 * Turns batches of leak points into text alarms and writes them to a serial port or to TCP
 * sockets. Points arrive through AddDetections, wait in a shared list, and are taken by a timer
 * tick that ranks and formats them and passes the text to the subclass's _Send. m_mutex guards the
 * list, the skip count, the detector pointer and the last alarm text, while the Ethernet side
 * guards its client list with a second mutex. That side also runs a small state machine, driven by
 * socket signals and a single-shot timer, that sends modem strings one after another.
 */
#include "imaging/LeakageDetectionMessengers.h"

#include "imaging/MotionDetectProcessor.h"
#include "imaging/Serial2.h"
#include "services/SettingsKeys.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>

namespace {
log4cpp::Category& SerialLog() { return log4cpp::Category::getInstance("LeakageDetectionSerialMessenger"); }
log4cpp::Category& EthernetLog() { return log4cpp::Category::getInstance("LeakageDetectionEithernetMessenger"); }

// Fixed point, one decimal, C locale, no padding.
std::string Fixed1(double v) { return QString::number(v, 'f', 1).toStdString(); }

// Queued in this order each time the link connects. Each string waits for a reply or a timeout
// before the next one goes out.
const char* const kModemSetup[] = {"+++AT@ZU0\n", "+++ATZ4\n", "+++AT!RC5\n", "+++AT!RT500\n"};
const char kModemReset[] = "+++ATZ4\n";
}  // namespace

// ---------------------------------------------------------------- base

LeakageDetectionMessengerBase::LeakageDetectionMessengerBase() : m_timer(new QTimer(this)) {
    connect(m_timer, &QTimer::timeout, this, [this] { _Tick(); });
}

LeakageDetectionMessengerBase::~LeakageDetectionMessengerBase() = default;

// Each call counts as one batch, even when it carries no points, so m_skip counts calls and not
// timer ticks. A null pointer adds nothing.
void LeakageDetectionMessengerBase::AddDetections(const LeakageDetectionPoints& points) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (points) m_pending.insert(m_pending.end(), points->begin(), points->end());
}

// The pointer is not owned. _Tick uses it under the same mutex, so once this returns no tick is
// still calling the former detector.
void LeakageDetectionMessengerBase::SetMotionDetector(MotionDetectProcessor* detector) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_motionDetector = detector;
}

QString LeakageDetectionMessengerBase::GetLastAlarmText() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastAlarmText;
}

bool LeakageDetectionMessengerBase::IsTimerRunning() const { return m_timer->isActive(); }

// The interval is read from the settings at each start, so a changed value applies from the next
// start. Starting a running QTimer begins its interval again.
void LeakageDetectionMessengerBase::_StartTimer() { m_timer->start(ReadLeakageInterval()); }
void LeakageDetectionMessengerBase::_StopTimer() { m_timer->stop(); }

std::string LeakageDetectionMessengerBase::FormatSentence(const LeakageDetectionPoint& point) {
    const double re = point.position.real(), im = point.position.imag();
    // atan2 gives -180 to 180 degrees. Negative angles are moved up by a full turn, then 90 is
    // taken off, so the sentence holds -90 up to 270. A point at (0, 10) with value 0.25 gives
    // "$FLLDT,10.0,0.0,25.0", one at (10, 0) has angle -90.0, and one at (0, -10) goes from -90 to
    // 270 and is written as 180.0.
    double angle = std::atan2(im, re) * 180.0 / 3.141592653589793;
    if (angle < 0.0) angle += 360.0;
    return "$FLLDT," + Fixed1(std::sqrt(re * re + im * im)) + "," + Fixed1(angle - 90.0) + "," +
           Fixed1(point.value * 100.0) + "\r\n";
}

std::string LeakageDetectionMessengerBase::FormatAlarm(const std::vector<LeakageDetectionPoint>& points) {
    std::string message;
    for (size_t i = 0; i < points.size(); ++i) {
        std::string s = FormatSentence(points[i]);
        // Cuts the two characters "\r\n" off each sentence but the last, so the next "$" follows
        // the last digit directly. An empty list gives an empty string.
        if (i + 1 < points.size()) s.resize(s.size() - 2);
        message += s;
    }
    return message;
}

void LeakageDetectionMessengerBase::_Tick() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping keeps the lock short and lets both vectors keep their capacity. m_work is
        // touched by the tick alone, so sorting and formatting need no lock.
        std::swap(m_pending, m_work);
        m_pending.clear();
    }
    // With 12 points the five largest values move to the front in descending order and the rest
    // are dropped, not kept for the next tick. With no points n is 0, the sort does nothing and
    // _Send gets an empty list.
    const size_t n = std::min<size_t>(5, m_work.size());
    std::partial_sort(m_work.begin(), m_work.begin() + std::ptrdiff_t(n), m_work.end(),
                      [](const LeakageDetectionPoint& a, const LeakageDetectionPoint& b) { return a.value > b.value; });
    m_work.resize(n);
    const std::string alarm = FormatAlarm(m_work);
    m_work.clear();
    std::vector<std::string> messages;
    if (n >= 1) {
        messages.push_back(alarm);
        std::lock_guard<std::mutex> lock(m_mutex);
        // An interval below 1 turns the pause off: the detector keeps running and no batch is
        // skipped. Otherwise the next two AddDetections calls that reach the base class are
        // discarded.
        const int sleep = ReadMdSleepInterval();
        if (sleep >= 1) {
            if (m_motionDetector) m_motionDetector->PauseDetection(sleep);
            m_skip = 2;
        }
        QString text = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + "\n" +
                       QString::fromStdString(alarm) + "\n";
        // Puts each sentence on a line of its own for display, since the alarm itself has no
        // breaks between them. The text sent out is not changed.
        text.replace(QLatin1Char('$'), QStringLiteral("\n$"));
        m_lastAlarmText = text;
    }
    // Called with m_mutex released. The Ethernet messenger takes its client mutex here, and its
    // AddDetections takes that one before m_mutex, so holding m_mutex now could deadlock.
    _Send(std::move(messages));
}

// ---------------------------------------------------------------- serial

LeakageDetectionSerialMessenger::LeakageDetectionSerialMessenger() : m_serial(std::make_unique<Serial2>()) {}

// Defined here, where Serial2 is a complete type, as the unique_ptr needs to delete it.
LeakageDetectionSerialMessenger::~LeakageDetectionSerialMessenger() = default;

void LeakageDetectionSerialMessenger::SetPortName(const std::string& name) { m_serial->SetPortName(name); }
void LeakageDetectionSerialMessenger::SetBaudRate(int baud) { m_serial->SetBaudRate(baud); }

void LeakageDetectionSerialMessenger::Connect() {
    m_serial->Connect();
    _StartTimer();
}

void LeakageDetectionSerialMessenger::Disconnect() {
    // The timer stops first, so no tick writes to the port once it is being closed.
    _StopTimer();
    m_serial->Disconnect();
}

bool LeakageDetectionSerialMessenger::IsConnected() { return m_serial->IsConnected(); }

void LeakageDetectionSerialMessenger::AddDetections(LeakageDetectionPoints points) {
    // Points offered while the port is closed are dropped, so a later connection does not begin
    // with old detections.
    if (m_serial->IsConnected()) LeakageDetectionMessengerBase::AddDetections(points);
}

// Goes straight to the worker, past the budget that _Send applies to alarms.
void LeakageDetectionSerialMessenger::SendMessage(QString text) { _SendMessage(text.toStdString()); }

void LeakageDetectionSerialMessenger::_SendMessage(const std::string& message) {
    SerialLog().debug("_SendMessage(): " + message);
    m_serial->Send(message);
}

void LeakageDetectionSerialMessenger::_Send(std::vector<std::string> messages) {
    // What the line carries in 30 ms at ten bits a byte, in 22-byte sentences.
    const int capacity = int(m_serial->GetBaudRate() / 10.0 * 0.03);
    // Bytes still queued reduce the budget, and messages beyond it are dropped, not kept. At 9600
    // baud the capacity is 28 bytes, so an empty queue allows one message and 10 queued bytes
    // allow none. At 115200 it is 345 bytes, which allows 15.
    int budget = (capacity - m_serial->GetQueuedBytes()) / 22;
    for (const std::string& m : messages) {
        if (budget < 1) break;
        --budget;
        _SendMessage(m);
    }
}

// ---------------------------------------------------------------- Ethernet

LeakageDetectionEithernetMessenger::LeakageDetectionEithernetMessenger(int replyWaitMs, int writeWaitMs)
    : m_link(new QTcpSocket(this)),
      m_modemTimer(new QTimer(this)),
      m_replyWaitMs(replyWaitMs),
      m_writeWaitMs(writeWaitMs) {
    // Single shot, because one timer serves both the write wait and the reply wait, and each phase
    // starts it with its own time.
    m_modemTimer->setSingleShot(true);
    connect(m_modemTimer, &QTimer::timeout, this, &LeakageDetectionEithernetMessenger::_OnModemWait);
    connect(m_link, &QTcpSocket::connected, this, &LeakageDetectionEithernetMessenger::_OnLinkConnected);
    connect(m_link, &QTcpSocket::stateChanged, this, &LeakageDetectionEithernetMessenger::_OnLinkStateChanged);
    connect(m_link, &QTcpSocket::errorOccurred, this, &LeakageDetectionEithernetMessenger::_OnLinkError);
    connect(m_link, &QTcpSocket::readyRead, this, &LeakageDetectionEithernetMessenger::_OnLinkData);
    connect(m_link, &QTcpSocket::bytesWritten, this, &LeakageDetectionEithernetMessenger::_OnLinkBytesWritten);
    _StartServer();
}

LeakageDetectionEithernetMessenger::~LeakageDetectionEithernetMessenger() {
    // The server (with its accepted clients) and the link go with their parent; no slot runs then.
    m_link->disconnect(this);
    if (m_server) m_server->disconnect(this);
    std::lock_guard<std::mutex> lock(m_clientMutex);
    for (QTcpSocket* c : m_clients) c->disconnect(this);
    m_clients.clear();
}

void LeakageDetectionEithernetMessenger::_StartServer() {
    delete m_server;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &LeakageDetectionEithernetMessenger::_OnAcceptImageConnection);
    const QString address = ReadLeakageListenAddress();
    QHostAddress host;
    // setAddress parses a literal IP address and looks up no host names. On failure the server
    // object stays but does not listen, so IsListening is false and the outgoing link can still be
    // used.
    if (!host.setAddress(address)) {
        EthernetLog().warn("Cannot listen for alarm clients: \"" + address.toStdString() + "\" port " +
                           std::to_string(kListenPort) + " is not an IP address");
        return;
    }
    if (!m_server->listen(host, kListenPort))
        EthernetLog().warn("Cannot listen for alarm clients on " + address.toStdString() + " port " +
                           std::to_string(kListenPort) + ": " + m_server->errorString().toStdString());
    else
        EthernetLog().info("Listening for alarm clients on " + address.toStdString() + " port " +
                           std::to_string(kListenPort));
}

bool LeakageDetectionEithernetMessenger::IsListening() const { return m_server && m_server->isListening(); }

int LeakageDetectionEithernetMessenger::ClientCount() {
    std::lock_guard<std::mutex> lock(m_clientMutex);
    return int(m_clients.size());
}

void LeakageDetectionEithernetMessenger::ApplySettings(const LeakageEthernetMessengerParameters& p) {
    if (p.enabled) {
        if (p.port <= 0 || p.port > 65535) {
            EthernetLog().warn("Alarm link not started: port " + std::to_string(p.port) + " is out of range");
        } else if (m_link->state() == QAbstractSocket::UnconnectedState) {
            // The number is an IPv4 address in host byte order, with the first octet in the
            // highest byte.
            m_peerAddress = QHostAddress(quint32(p.address));
            m_peerPort = quint16(p.port);
            m_link->connectToHost(m_peerAddress, m_peerPort, QIODevice::ReadWrite);
        }
        std::lock_guard<std::mutex> lock(m_clientMutex);
        // With clients present the timer already runs for them, and starting it again would
        // restart the interval.
        if (m_clients.empty()) _StartTimer();
    } else {
        {
            std::lock_guard<std::mutex> lock(m_clientMutex);
            // Connected clients still need alarms, so turning the outgoing link off leaves their
            // timer running.
            if (m_clients.empty()) _StopTimer();
        }
        m_modemSteps.clear();
        m_modemPhase = ModemPhase::Idle;
        m_modemTimer->stop();
        m_link->abort();
    }
}

void LeakageDetectionEithernetMessenger::AddDetections(LeakageDetectionPoints points) {
    // The client mutex stays held through the base call, which fixes the lock order: client mutex
    // first, then m_mutex. With neither a link nor a client the points are dropped instead of
    // piling up.
    std::lock_guard<std::mutex> lock(m_clientMutex);
    if (m_linkConnected || !m_clients.empty()) LeakageDetectionMessengerBase::AddDetections(points);
}

void LeakageDetectionEithernetMessenger::_Send(std::vector<std::string> messages) {
    // Checked once for the whole batch. Without a link the messages still go to the clients.
    const bool linkUp = m_link->state() == QAbstractSocket::ConnectedState;
    for (const std::string& m : messages) {
        EthernetLog().debug("_Send(): Write string to tcp socket: " + m);
        if (linkUp) m_link->write(m.data(), qint64(m.size()));
        std::lock_guard<std::mutex> lock(m_clientMutex);
        for (QTcpSocket* c : m_clients) {
            try {
                c->write(m.data(), qint64(m.size()));
                // Pushes the bytes out now instead of waiting for the event loop to do it.
                c->flush();
            } catch (...) {
                // One client's failure never stops the others.
            }
        }
    }
    if (linkUp) m_link->flush();
}

void LeakageDetectionEithernetMessenger::_OnAcceptImageConnection() {
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied
    // until it returns null.
    while (QTcpSocket* c = m_server->nextPendingConnection()) {
        EthernetLog().info("Alarm client connected from " + c->peerAddress().toString().toStdString() + " port " +
                           std::to_string(c->peerPort()));
        connect(c, &QTcpSocket::disconnected, this, &LeakageDetectionEithernetMessenger::_OnDisconnected);
        // Clients only listen; whatever they send is dropped so it never piles up.
        connect(c, &QTcpSocket::readyRead, c, [c] { c->readAll(); });
        std::lock_guard<std::mutex> lock(m_clientMutex);
        m_clients.push_back(c);
        // Only the first client may need to start the timer. Later ones find it running, and a
        // restart would delay the next alarm.
        if (m_clients.size() == 1 && m_link->state() != QAbstractSocket::ConnectedState) _StartTimer();
    }
}

void LeakageDetectionEithernetMessenger::_OnDisconnected() {
    // sender() is valid only inside a slot called by a signal, so this must not be called
    // directly.
    auto* c = qobject_cast<QTcpSocket*>(sender());
    if (c) {
        std::lock_guard<std::mutex> lock(m_clientMutex);
        auto it = std::find(m_clients.begin(), m_clients.end(), c);
        if (it != m_clients.end()) m_clients.erase(it);
        c->close();
        // The socket is still emitting its signal here, so it is deleted later from the event loop
        // and not at once.
        c->deleteLater();
    }
    // The first lock ended with its block. std::mutex is not recursive, so locking it again inside
    // that block would hang.
    std::lock_guard<std::mutex> lock(m_clientMutex);
    if (m_clients.empty() && m_link->state() != QAbstractSocket::ConnectedState) _StopTimer();
}

void LeakageDetectionEithernetMessenger::_OnLinkStateChanged() {
    // An atomic copy of the state, because AddDetections may run on another thread, where the
    // socket itself must not be used.
    m_linkConnected = m_link->state() == QAbstractSocket::ConnectedState;
    if (m_link->state() == QAbstractSocket::UnconnectedState) {
        // A modem sequence ends with its link; the next connection starts it afresh.
        m_modemSteps.clear();
        m_modemPhase = ModemPhase::Idle;
        m_modemTimer->stop();
    }
}

void LeakageDetectionEithernetMessenger::_OnLinkError() {
    // While the link is still connected, only a close by the remote side is logged. In any other
    // state every error is.
    if (m_link->state() == QAbstractSocket::ConnectedState && m_link->error() != QAbstractSocket::RemoteHostClosedError)
        return;
    EthernetLog().warn("Alarm link to " + m_peerAddress.toString().toStdString() + " port " + std::to_string(m_peerPort) +
                       ": " + m_link->errorString().toStdString());
}

void LeakageDetectionEithernetMessenger::_OnLinkConnected() {
    m_linkConnected = true;
    EthernetLog().info("Alarm link connected to " + m_peerAddress.toString().toStdString() + " port " +
                       std::to_string(m_peerPort));
    // Taken before the steps are queued. If a sequence is already running it reaches the new steps
    // by itself, and starting another here would send a string before the current one is answered.
    const bool idle = m_modemSteps.empty() && m_modemPhase == ModemPhase::Idle;
    for (const char* s : kModemSetup) m_modemSteps.push_back({QByteArray(s), false});
    if (idle) _NextModemStep();
}

void LeakageDetectionEithernetMessenger::ResetModem() {
    if (m_link->state() != QAbstractSocket::ConnectedState) {
        EthernetLog().info("ResetModem(): the alarm link is not connected");
        return;
    }
    const bool idle = m_modemSteps.empty() && m_modemPhase == ModemPhase::Idle;
    // Marked to wait until its bytes are written, so the reply time starts only after they have
    // left the socket's buffer. The setup strings start it at once.
    m_modemSteps.push_back({QByteArray(kModemReset), true});
    if (idle) _NextModemStep();
}

void LeakageDetectionEithernetMessenger::_NextModemStep() {
    if (m_modemSteps.empty()) {
        m_modemPhase = ModemPhase::Idle;
        return;
    }
    // A copy, since pop_front destroys the queued element.
    const ModemStep step = m_modemSteps.front();
    m_modemSteps.pop_front();
    m_link->write(step.text);
    // If nothing is left to write, bytesWritten may not come again, so the step goes straight to
    // waiting for the reply.
    if (step.waitForWritten && m_link->bytesToWrite() > 0) {
        m_modemPhase = ModemPhase::Writing;
        m_modemTimer->start(m_writeWaitMs);
    } else {
        m_modemPhase = ModemPhase::Reply;
        m_modemTimer->start(m_replyWaitMs);
    }
}

void LeakageDetectionEithernetMessenger::_OnLinkBytesWritten() {
    // bytesWritten can report part of the data, so the phase changes only when the buffer is
    // empty.
    if (m_modemPhase == ModemPhase::Writing && m_link->bytesToWrite() == 0) {
        m_modemPhase = ModemPhase::Reply;
        m_modemTimer->start(m_replyWaitMs);
    }
}

void LeakageDetectionEithernetMessenger::_EndModemStep() {
    // Stopped before the next step, which may start the timer anew. Otherwise an old timeout could
    // cut the following wait short.
    m_modemTimer->stop();
    m_link->readAll();
    _NextModemStep();
}

void LeakageDetectionEithernetMessenger::_OnModemWait() {
    // The write took too long. The step is not given up but goes on to its reply wait, so with the
    // default times a reset lasts at most about 1000 + 3000 ms.
    if (m_modemPhase == ModemPhase::Writing) {
        m_modemPhase = ModemPhase::Reply;
        m_modemTimer->start(m_replyWaitMs);
        return;
    }
    // No reply counts as the end of the step, not as an error. Four unanswered setup strings at
    // 3000 ms each take about 12 seconds.
    if (m_modemPhase == ModemPhase::Reply) _EndModemStep();
}

void LeakageDetectionEithernetMessenger::_OnLinkData() {
    // The first data to arrive ends the step whatever it says; the reply is read and thrown away.
    if (m_modemPhase == ModemPhase::Reply) {
        _EndModemStep();
        return;
    }
    // Outside a modem step the modem's data is not needed.
    m_link->readAll();
}

#include "moc_LeakageDetectionMessengers.cpp"
