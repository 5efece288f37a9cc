#include "SettingsPanelControls/PeripheralControl/AnglePoller.h"

#include "SettingsPanelControls/PeripheralControl/IRotatorCommunicator.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <vector>

AnglePoller::AnglePoller(QThread* thread, int intervalMs)
{
    m_timer = new QTimer;
    m_timer->setInterval(intervalMs);
    if (thread) m_timer->moveToThread(thread);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { _Tick(); });
}

AnglePoller::~AnglePoller()
{
    if (QThread::currentThread() == m_timer->thread())
        delete m_timer;
    else
        QMetaObject::invokeMethod(m_timer, [this] { delete m_timer; }, Qt::BlockingQueuedConnection);
}

void AnglePoller::SetCommunicator(IRotatorCommunicator* communicator)
{
    auto set = [this, communicator] {
        m_timer->stop();
        m_communicator = communicator;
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
    // Errors of polled reads are dropped. The command is dropped with the link, before the poller.
    m_communicator->ReadAngle(Rotator::Callback([this](const Rotator::CallbackParams& p) {
        if (!p.error && p.telegram) _Deliver(*p.telegram);
    }));
}

void AnglePoller::_Deliver(const TelegramStruct& telegram)
{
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
