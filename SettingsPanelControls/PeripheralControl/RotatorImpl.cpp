/*
 * Runs the rotator's connect, move, read and scan operations on one dedicated thread. They are
 * queued to an anchor object on that thread, where the _Do methods check the link and then use the
 * communicator or replace the current action. Angles reach the shared state from polled telegrams
 * and from single reads. A connection counts as made only when the rotator has answered, and a
 * generation number keeps late results of an old link from touching a newer one. Teardown detaches
 * the poller and drops the action before the link they use.
 */
#include "SettingsPanelControls/PeripheralControl/RotatorImpl.h"

#include "SettingsPanelControls/PeripheralControl/AnglePoller.h"
#include "SettingsPanelControls/PeripheralControl/RotatorActions.h"
#include "SettingsPanelControls/PeripheralControl/RotatorCommunicator.h"
#include "model/ThreadName.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

log4cpp::Category& RotatorImplLog() { return log4cpp::Category::getInstance("Rotator"); }

std::string Fixed(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

}  // namespace

std::unique_ptr<IRotator> CreateRotator(const RotatorConfig& config) { return std::make_unique<RotatorImpl>(config); }

std::unique_ptr<IRotator> CreateRotator(const RotatorConfig& config, const Rotator::Timing& timing)
{
    return std::make_unique<RotatorImpl>(config, timing);
}

RotatorImpl::RotatorImpl(const RotatorConfig& config, const Rotator::Timing& timing)
    : m_config(config), m_timing(timing), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("RotatorThread"));
    m_anchor = new QObject;
    m_anchor->moveToThread(m_thread.get());
    m_poller = std::make_unique<AnglePoller>(m_thread.get(), m_timing.pollIntervalMs);
    // The bare pointer holds because the state outlives the poller in both ways of teardown.
    Rotator::ObservedState* state = m_state.get();
    m_stateListener = std::make_shared<TelegramListener>([state](const TelegramStruct& t) {
        state->ApplyPan(Rotator::CountsToDegrees(Rotator::TelegramCounts(t)));
    });
    m_poller->AddListener(m_stateListener);
    QObject::connect(m_thread.get(), &QThread::started, [] { SetCurrentThreadName("RotatorThread"); });
    m_thread->start(QThread::InheritPriority);
}

RotatorImpl::~RotatorImpl()
{
    if (_OnRotatorThread()) {
        _DeferCleanup();
        return;
    }
    // Operations queued earlier run first, as they share the anchor's queue. The members are
    // destroyed only after the thread has stopped.
    QMetaObject::invokeMethod(m_anchor, [this] { _Cleanup(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

void RotatorImpl::_Cleanup()
{
    _DoDisconnect();
    m_poller.reset();
    delete m_anchor;  // drops the operations still queued
    m_anchor = nullptr;
}

namespace {

// What a rotator deleted from one of its own callbacks leaves to the end of its thread: the
// callback's caller (the link, the action, the poller, the state) is still on the stack.
class Remains : public QObject {
public:
    std::unique_ptr<Rotator::IAction> action;
    std::unique_ptr<RotatorCommunicator> communicator;
    std::unique_ptr<AnglePoller> poller;
    std::shared_ptr<Rotator::ObservedState> state;
    std::shared_ptr<IRotator::TelegramListener> stateListener;
    // The action holds a plain pointer to the link, so it goes first. The state and its listener
    // are destroyed after this body, when no link or poller is left to use them.
    ~Remains() override {
        action.reset();
        communicator.reset();  // its queued commands go without callbacks
        poller.reset();
    }
};

}  // namespace

void RotatorImpl::_DeferCleanup()
{
    // The thread cannot wait for itself: it stops when this call has returned to its loop, its
    // deferred deletions run as it finishes, and the thread object goes on its owner's thread.
    m_state->SetConnected(false);
    m_poller->SetCommunicator(nullptr);
    auto* remains = new Remains;
    remains->action = std::move(m_action);
    remains->communicator = std::move(m_communicator);
    remains->poller = std::move(m_poller);
    remains->state = m_state;
    remains->stateListener = m_stateListener;
    remains->deleteLater();
    delete m_anchor;  // drops the operations still queued
    m_anchor = nullptr;
    // Destroying a QThread that still runs is fatal, so ownership is given up here and the object
    // is deleted after it has finished.
    QThread* thread = m_thread.release();
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->quit();
}

bool RotatorImpl::_OnRotatorThread() const { return QThread::currentThread() == m_thread.get(); }

template <typename F>
void RotatorImpl::_Post(F&& f)
{
    // Queued even on the rotator thread, so an operation called from a callback starts after the
    // current handler and after those already waiting.
    QMetaObject::invokeMethod(m_anchor, std::forward<F>(f), Qt::QueuedConnection);
}

void RotatorImpl::Connect(const QString& ipAddress, int port, Rotator::Callback callback)
{
    _Post([this, ipAddress, port, callback] { _DoConnect(ipAddress, port, callback); });
}

void RotatorImpl::Connect(const QString& ipAddress, Rotator::Callback callback)
{
    Connect(ipAddress, m_config.defaultPort, std::move(callback));
}

void RotatorImpl::Connect(Rotator::Callback callback) { Connect(m_config.defaultAddress, std::move(callback)); }

void RotatorImpl::_DoConnect(const QString& ipAddress, int port, const Rotator::Callback& callback)
{
    if (m_communicator) _DoDisconnect();
    RotatorCommunicator::Options options;
    options.replyTimeoutMs = m_timing.replyTimeoutMs;
    m_communicator = std::make_unique<RotatorCommunicator>(m_thread.get(), options);
    RotatorCommunicator* link = m_communicator.get();
    const unsigned generation = ++m_linkGeneration;
    Rotator::Callback result([this, link, generation, callback](const Rotator::CallbackParams& p) {
        if (p.error) {
            // The link is deleted after its socket handler has returned, unless a newer
            // connection has replaced it meanwhile.
            _Post([this, generation, callback, p] {
                // If link 1 fails and link 2 has been made meanwhile, 1 no longer equals 2: link 2
                // stays, and the caller of link 1 still gets its error.
                if (m_communicator && m_linkGeneration == generation) _DoDisconnect();
                callback(p);
            });
            return;
        }
        // Connected once the rotator answers a telegram; a rotator that stops answering (or never
        // does) is disconnected after the time-outs of a few polled reads.
        const auto answered = [this, generation, callback] {
            // Both the poller and the first read below can report an answer; the first to do so
            // records the generation and the other returns here. Generations start at 1, so the
            // initial 0 of m_answeredGeneration matches no link.
            if (!m_communicator || m_linkGeneration != generation || m_answeredGeneration == generation) return;
            m_answeredGeneration = generation;
            // The state change comes last before the callback: a state callback may delete the rotator.
            m_state->SetConnected(true);
            callback();
        };
        const auto silent = [this, generation, callback] {
            // Posted so that the link is not deleted while one of its own handlers may be on the
            // stack.
            _Post([this, generation, callback] {
                if (!m_communicator || m_linkGeneration != generation) return;
                RotatorImplLog().warn("The rotator answers no telegram: disconnected");
                _DoDisconnect();
                callback(Rotator::CallbackParams::Error(Rotator::RotatorError("Rotator not responding")));
            });
        };
        m_poller->SetCommunicator(link, answered, silent, m_timing.missedRepliesLimit);
        // Both calls are queued, so they run after this handler, the speed before the first read.
        SetSpeed(m_config.defaultMotorSpeed);
        ReadAngle(Rotator::Callback([answered](const Rotator::CallbackParams& p) {
            // An error that is not classed as unanswered also counts as an answer. If the link is
            // already gone, the check in answered ignores the result.
            if (!AnglePoller::IsUnanswered(p.error)) answered();
        }));
    });
    link->Connect(ipAddress, port, result);
}

void RotatorImpl::Disconnect()
{
    if (_OnRotatorThread())
        _Post([this] { _DoDisconnect(); });
    else
        QMetaObject::invokeMethod(m_anchor, [this] { _DoDisconnect(); }, Qt::BlockingQueuedConnection);
}

void RotatorImpl::_DoDisconnect()
{
    m_state->SetConnected(false);
    // The poller and the action were given plain pointers to the link, so both must let go before
    // it is deleted.
    m_poller->SetCommunicator(nullptr);
    m_action.reset();
    m_communicator.reset();  // its queued commands go without callbacks
}

void RotatorImpl::SetSpeed(double speed)
{
    _Post([this, speed] {
        // Tested when the operation runs, not when it was called; without a link the request is
        // dropped silently.
        if (m_communicator) m_communicator->SetSpeed(speed);
    });
}

void RotatorImpl::Move(double degrees, Rotator::Callback callback)
{
    _Post([this, degrees, callback] { _DoMove(degrees, callback); });
}

void RotatorImpl::_DoMove(double degrees, const Rotator::Callback& callback)
{
    if (!m_communicator) {
        callback(Rotator::CallbackParams::Error(Rotator::NotConnected()));
        return;
    }
    // The six data digits hold 0..999999 counts; anything else would turn the rotator elsewhere.
    const double counts = degrees / Rotator::kDegreesPerCount + double(Rotator::kZeroCounts);
    // The half-count margins admit what rounds to a count in range: -0.4 and 999999.4 pass,
    // 999999.5 does not. NaN fails the comparisons and is refused too. The test precedes the reset
    // below, so a refused move leaves the running action alone.
    if (!(counts > -0.5 && counts < 999999.5)) {
        callback(Rotator::CallbackParams::Error(
            Rotator::RotatorError("Pan angle out of the rotator's range: " + Fixed(degrees))));
        return;
    }
    // Reset first because the new action would otherwise be built while the old one still exists.
    m_action.reset();
    m_action = std::make_unique<Rotator::MoveAction>(m_communicator.get(), m_state.get(), degrees, Rotator::Callback(),
                                                     callback);
    m_action->Start();
}

void RotatorImpl::ReadAngle(Rotator::Callback callback)
{
    _Post([this, callback] { _DoReadAngle(callback); });
}

void RotatorImpl::_DoReadAngle(const Rotator::Callback& callback)
{
    if (!m_communicator) {
        callback(Rotator::CallbackParams::Error(Rotator::NotConnected()));
        return;
    }
    Rotator::ObservedState* state = m_state.get();  // outlives the link's commands
    m_communicator->ReadAngle(Rotator::Callback([state, callback](const Rotator::CallbackParams& p) {
        if (p.error) {
            callback(Rotator::CallbackParams::Error(p.error));
            return;
        }
        const double degrees = Rotator::CountsToDegrees(Rotator::TelegramCounts(*p.telegram));
        state->ApplyPan(degrees);
        Rotator::CallbackParams result;
        result.pan = degrees;
        callback(result);
    }));
}

void RotatorImpl::Scan(const Rotator::ScanningParams& params, Rotator::Callback started, Rotator::Callback finished)
{
    _Post([this, params, started, finished] { _DoScan(params, started, finished); });
}

void RotatorImpl::_DoScan(const Rotator::ScanningParams& params, const Rotator::Callback& started,
                          const Rotator::Callback& finished)
{
    // Each refusal here is reported through started, and finished is not called. The running
    // action is replaced only when all checks have passed.
    if (!m_communicator) {
        started(Rotator::CallbackParams::Error(Rotator::NotConnected()));
        return;
    }
    auto fail = [&started](const std::string& text) {
        started(Rotator::CallbackParams::Error(Rotator::ScanningError(text)));
    };
    const double s = params.sectorSize;
    const double lo = std::min(params.startAngle, params.stopAngle);
    const double hi = std::max(params.startAngle, params.stopAngle);
    const std::string startStop = "Start: " + Fixed(params.startAngle) + " Stop: " + Fixed(params.stopAngle);
    if (!(s > 0 && s <= 180)) return fail("Invalid sectorSize: " + Fixed(s));
    if (!(lo >= -178 && hi <= 178)) return fail("Invalid start/stop angle: " + startStop);
    // Start 10 and stop -20 span 30 degrees: a sector of 30 fits exactly and 31 is refused. Only
    // the limits are sorted; params keeps the order, which gives the scan its direction.
    if (!(s <= hi - lo))
        return fail("Scanning section doesn't fit between Start/Stop angles: " + startStop + " Sector Size: " + Fixed(s));
    if (params.speed < 0 || params.speed > 2 || !m_config.speedMap.count(params.speed))
        return fail("Unknown Speed: " + std::to_string(params.speed));
    // An overlap of a whole sector or more would never leave the first sector.
    const double overlap = m_config.scanningSectionOverlap;
    // With sectors of 30 degrees, an overlap of 0.2 gives steps of 0.8 x 30 = 24 degrees; an
    // overlap of 1 would give 0.
    if (!(overlap >= 0 && overlap < 1)) return fail("Invalid scanning_section_overlap: " + Fixed(overlap));
    m_action.reset();
    m_action = std::make_unique<Rotator::ScanningAction>(m_communicator.get(), m_state.get(), &m_config.speedMap, overlap,
                                                         params, started, finished);
    m_action->Start();
}

void RotatorImpl::FactoryDefaults()
{
    _Post([this] {
        if (m_communicator) m_communicator->FactoryDefaults();
    });
}

void RotatorImpl::StopAction()
{
    _Post([this] {
        // The action goes first so that it can send no further move. The stop command then waits
        // its turn in the link's queue, behind a command still in flight.
        m_action.reset();
        if (m_communicator) m_communicator->Stop();
    });
}

std::function<void()> RotatorImpl::AddStateCallback(StateFunction callback)
{
    return m_state->AddCallback(std::move(callback));
}

Rotator::State RotatorImpl::GetState() const { return m_state->Get(); }

void RotatorImpl::AddTelegramListener(const std::shared_ptr<TelegramListener>& listener)
{
    // The poller exists from construction, so a listener can be added before there is a link.
    m_poller->AddListener(listener);
}
