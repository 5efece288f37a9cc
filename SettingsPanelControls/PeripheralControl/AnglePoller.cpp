/*
 * A timer on the chosen thread drives the polling: each tick issues one angle read, whose callback
 * counts misses, runs the handlers and passes the telegram to the listeners. The link, handlers
 * and miss count have no lock, because SetCommunicator changes them on the timer's thread; the
 * read callback must therefore run there too. The listener list has its own mutex, so listeners
 * can be added from other threads.
 */
#include "SettingsPanelControls/PeripheralControl/AnglePoller.h"

#include "SettingsPanelControls/PeripheralControl/IRotatorCommunicator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorTypes.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <vector>

AnglePoller::AnglePoller(QThread* thread, int intervalMs)
{
    // Created without a parent, since Qt does not move an object that has one to another thread.
    m_timer = new QTimer;
    m_timer->setInterval(intervalMs);
    if (thread) m_timer->moveToThread(thread);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { _Tick(); });
}

AnglePoller::~AnglePoller()
{
    // A blocking queued call to the current thread would deadlock, hence the direct delete. From
    // elsewhere the destructor waits, which needs a running event loop on the timer's thread.
    if (QThread::currentThread() == m_timer->thread())
        delete m_timer;
    else
        QMetaObject::invokeMethod(m_timer, [this] { delete m_timer; }, Qt::BlockingQueuedConnection);
}

void AnglePoller::SetCommunicator(IRotatorCommunicator* communicator, std::function<void()> onAnswer,
                                  std::function<void()> onSilence, int missedLimit)
{
    auto set = [this, communicator, onAnswer, onSilence, missedLimit] {
        m_timer->stop();
        m_communicator = communicator;
        // Without a link the handlers are emptied, which also releases whatever they captured.
        m_onAnswer = communicator ? onAnswer : std::function<void()>();
        m_onSilence = communicator ? onSilence : std::function<void()>();
        m_missedLimit = missedLimit;
        m_missed = 0;
        if (m_communicator) m_timer->start();
    };
    if (QThread::currentThread() == m_timer->thread())
        set();
    else
        QMetaObject::invokeMethod(m_timer, set, Qt::BlockingQueuedConnection);
}

void AnglePoller::AddListener(const std::shared_ptr<Listener>& listener)
{
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    m_listeners.push_front(listener);
}

void AnglePoller::_Tick()
{
    if (!m_communicator) return;
    // Errors of polled reads are dropped; unanswered ones are counted. The command is dropped with
    // the link, before the poller.
    m_communicator->ReadAngle(Rotator::Callback([this](const Rotator::CallbackParams& p) {
        if (IsUnanswered(p.error)) {
            // The equality makes this fire once per silence: with a limit of 3 the third miss
            // calls it and the fourth does not. With a limit of 0 it does not fire, as the count
            // is already 1 at the first test.
            if (++m_missed == m_missedLimit && m_onSilence) {
                const std::function<void()> onSilence = m_onSilence;  // it may replace the handlers
                onSilence();
            }
            return;
        }
        m_missed = 0;
        if (m_onAnswer) {
            const std::function<void()> onAnswer = m_onAnswer;
            onAnswer();
        }
        if (!p.error && p.telegram) _Deliver(*p.telegram);
    }));
}

bool AnglePoller::IsUnanswered(const std::exception_ptr& error)
{
    if (!error) return false;
    try {
        // An exception_ptr reveals its type only when rethrown, so the catch clauses do the
        // sorting.
        std::rethrow_exception(error);
    } catch (const Rotator::TimeoutError&) {
        return true;
    } catch (const Rotator::CommandQueueFullError&) {
        return true;
    } catch (...) {
        return false;  // a reply that does not parse is still an answer
    }
}

void AnglePoller::_Deliver(const TelegramStruct& telegram)
{
    // Strong references are collected under the lock and called after it is released, so a
    // listener may call AddListener without deadlock and cannot be destroyed during the pass.
    std::vector<std::shared_ptr<Listener>> alive;
    {
        std::lock_guard<std::mutex> lock(m_listenersMutex);
        for (auto it = m_listeners.begin(); it != m_listeners.end();) {
            if (auto l = it->lock()) {
                alive.push_back(std::move(l));
                ++it;
            } else {
                it = m_listeners.erase(it);
            }
        }
    }
    for (const auto& l : alive)
        if (*l) (*l)(telegram);
}
