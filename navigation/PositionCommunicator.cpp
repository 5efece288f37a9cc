/*
 * Runs the parser side of one navigation link on a thread of its own. StartThread starts that
 * thread, its start signal creates the parser, and _OnThreadStarted then relays the parser's INS
 * and GGA signals as the communicator's own. A single-shot watchdog marks the data link as timed
 * out. Parser and watchdog belong to the running thread, so teardown announces the parser's end,
 * stops the timer there, and only then stops the thread.
 */
#include "navigation/PositionCommunicator.h"

#include "model/ThreadedObject.h"

#include <log4cpp/Category.hh>

#include <QHostAddress>
#include <QThread>
#include <QTimer>

namespace {

log4cpp::Category& s_positionCommunicatorLog = log4cpp::Category::getInstance("PositionCommunicator");

}  // namespace

PositionCommunicator::PositionCommunicator(std::uint32_t posAddress, int watchdogIntervalMs)
    : QObject(nullptr), m_posAddress(posAddress), m_watchdogIntervalMs(watchdogIntervalMs) {
    // Queued signals between threads need registered argument types, so this comes before anything
    // can be emitted.
    RegisterNavigationMetaTypes();
    s_positionCommunicatorLog.info("Setting server as " + QHostAddress(posAddress).toString().toStdString() + " (" +
               std::to_string(posAddress) + ")");
}

// The order matters: listeners get ParserReady(nullptr) while the parser still exists, and the
// timer is stopped on its own thread while that thread can still run the call. The parser goes
// last.
PositionCommunicator::~PositionCommunicator() {
    ReleaseParser();
    RunBlockingOnOwnThread([this] { _StopINSDataConnectionTimer(); });
    if (m_thread) m_thread->StopThread();
    delete m_watchdog;
    m_watchdog = nullptr;
    delete m_thread;
    m_thread = nullptr;
    m_parser.reset();
}

void PositionCommunicator::StartThread() {
    if (m_thread) return;
    m_thread = new ThreadedObject(this, QStringLiteral("PositionCommunicator Thread"));
    connect(m_thread, &ThreadedObject::ThreadStarted, this, &PositionCommunicator::_OnThreadStart);
    m_thread->StartThread();
}

QThread* PositionCommunicator::GetThread() const { return m_thread ? m_thread->Thread() : nullptr; }

bool PositionCommunicator::IsOnOwnThread() const {
    return !m_thread || !m_thread->IsRunning() || QThread::currentThread() == m_thread->Thread();
}

void PositionCommunicator::RunBlockingOnOwnThread(const std::function<void()>& f) {
    // A blocking queued call to the current thread would deadlock, hence the direct call.
    if (IsOnOwnThread())
        f();
    else
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

void PositionCommunicator::ReleaseParser() {
    if (m_parserReleased) return;
    m_parserReleased = true;
    if (m_parser) emit ParserReady(nullptr);
}

void PositionCommunicator::DeleteParser() { m_parser.reset(); }

void PositionCommunicator::_ReportConfigStatus(std::uint8_t status) {
    if (m_parser) m_parser->SendConfigStatus(status);
    emit ConfigStatus(status);
}

void PositionCommunicator::_OnThreadStart() {
    m_parser = std::make_unique<PositionDataParser>(CreateDataParserUtil(), CreateStatusParserUtil());
    m_parserReleased = false;
    _OnThreadStarted();
}

void PositionCommunicator::_OnThreadStarted() {
    connect(m_parser.get(), &PositionDataParser::INSStatusChanged, this, &PositionCommunicator::INSStatusChanged);
    connect(m_parser.get(), &PositionDataParser::INSSetupChanged, this, &PositionCommunicator::INSSetupChanged);
    connect(m_parser.get(), &PositionDataParser::NmeaGGAReceived, this, &PositionCommunicator::NmeaGGAReceived);
}

void PositionCommunicator::_StartINSDataConnectionTimer() {
    // Starting again replaces the old timer, so each call begins a full new silence interval.
    _StopINSDataConnectionTimer();
    m_watchdog = new QTimer();
    connect(m_watchdog, &QTimer::timeout, m_watchdog,
            [this] {
                // The two flags combine to 0x1 | 0x8 = 0x9; Receiving is dropped.
                m_status = INSDataConnection::Active | INSDataConnection::TimedOut;
                emit INSDataConnectionStatusChanged(m_status);
            },
            Qt::DirectConnection);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(m_watchdogIntervalMs);
    m_watchdog->start();
}

void PositionCommunicator::_StopINSDataConnectionTimer() {
    if (!m_watchdog) return;
    m_watchdog->stop();
    delete m_watchdog;
    m_watchdog = nullptr;
}

#include "moc_PositionCommunicator.cpp"
