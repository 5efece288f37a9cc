#pragma once
// Reads the rotator's pan angle at a fixed interval (200 ms by default) and hands every reply to
// the telegram listeners that are still alive (newest first); expired listeners are dropped.

#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>

class IRotatorCommunicator;
class QThread;
class QTimer;

class AnglePoller {
public:
    using Listener = std::function<void(const TelegramStruct&)>;
    static constexpr int kDefaultIntervalMs = 200;

    // The timer lives on the given thread (the calling thread when null) and is deleted there.
    AnglePoller(QThread* thread, int intervalMs = kDefaultIntervalMs);
    ~AnglePoller();
    AnglePoller(const AnglePoller&) = delete;
    AnglePoller& operator=(const AnglePoller&) = delete;

    // Stops the timer, stores the link and restarts the timer when it is not null (on the
    // timer's thread; blocks when called from another one).
    void SetCommunicator(IRotatorCommunicator* communicator);
    void AddListener(const std::shared_ptr<Listener>& listener);

private:
    void _Tick();
    void _Deliver(const TelegramStruct& telegram);

    QTimer* m_timer = nullptr;
    IRotatorCommunicator* m_communicator = nullptr;  // used on the timer's thread only
    std::mutex m_listenersMutex;
    std::list<std::weak_ptr<Listener>> m_listeners;  // newest first
};
