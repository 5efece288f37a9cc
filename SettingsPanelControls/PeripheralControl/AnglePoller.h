#pragma once
// Reads the rotator's pan angle at a fixed interval (200 ms by default) and hands every reply to
// the telegram listeners that are still alive (newest first); expired listeners are dropped.

#include "SettingsPanelControls/PeripheralControl/TelegramStruct.h"

#include <exception>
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
    // timer's thread; blocks when called from another one). On the timer's thread, onAnswer
    // runs after every answered read and onSilence once when missedLimit reads in a row got no
    // reply (timed out or refused for a full queue), until a read is answered again.
    void SetCommunicator(IRotatorCommunicator* communicator, std::function<void()> onAnswer = {},
                         std::function<void()> onSilence = {}, int missedLimit = 0);
    void AddListener(const std::shared_ptr<Listener>& listener);
    // Whether a read's error means the rotator did not answer (timed out, queue full).
    static bool IsUnanswered(const std::exception_ptr& error);

private:
    void _Tick();
    void _Deliver(const TelegramStruct& telegram);

    QTimer* m_timer = nullptr;
    IRotatorCommunicator* m_communicator = nullptr;  // used on the timer's thread only
    std::function<void()> m_onAnswer;
    std::function<void()> m_onSilence;
    int m_missedLimit = 0;
    int m_missed = 0;
    std::mutex m_listenersMutex;
    std::list<std::weak_ptr<Listener>> m_listeners;  // newest first
};
