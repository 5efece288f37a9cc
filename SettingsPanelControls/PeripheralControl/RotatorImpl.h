#pragma once
// The rotator on a thread of its own ("RotatorThread") over a RotatorCommunicator. The link, the
// current action and every command callback live on that thread: the operations are queued to
// it in the order they are called, so nothing replaces the link or the action while the thread
// uses them, and no callback runs on a deleted action. The state and the listener list carry
// their own locks.

#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorState.h"
#include "services/SettingsKeys.h"

#include <memory>

class AnglePoller;
class QObject;
class QThread;
class RotatorCommunicator;

namespace Rotator {
class IAction;
}

class RotatorImpl : public IRotator {
public:
    explicit RotatorImpl(const RotatorConfig& config, const Rotator::Timing& timing = {});
    ~RotatorImpl() override;
    RotatorImpl(const RotatorImpl&) = delete;
    RotatorImpl& operator=(const RotatorImpl&) = delete;

    void Connect(const QString& ipAddress, int port, Rotator::Callback callback) override;
    void Connect(const QString& ipAddress, Rotator::Callback callback) override;
    void Connect(Rotator::Callback callback) override;
    // From another thread it returns once the link is gone; from the rotator thread (inside a
    // callback) it runs right after the current handler.
    void Disconnect() override;
    void SetSpeed(double speed) override;
    void Move(double degrees, Rotator::Callback callback) override;
    void ReadAngle(Rotator::Callback callback) override;
    void Scan(const Rotator::ScanningParams& params, Rotator::Callback started, Rotator::Callback finished) override;
    void FactoryDefaults() override;
    void StopAction() override;
    std::function<void()> AddStateCallback(StateFunction callback) override;
    Rotator::State GetState() const override;
    void AddTelegramListener(const std::shared_ptr<TelegramListener>& listener) override;

private:
    template <typename F>
    void _Post(F&& f);
    bool _OnRotatorThread() const;
    void _DoConnect(const QString& ipAddress, int port, const Rotator::Callback& callback);
    void _DoDisconnect();
    void _DoMove(double degrees, const Rotator::Callback& callback);
    void _DoReadAngle(const Rotator::Callback& callback);
    void _DoScan(const Rotator::ScanningParams& params, const Rotator::Callback& started,
                 const Rotator::Callback& finished);
    void _Cleanup();
    void _DeferCleanup();

    RotatorConfig m_config;
    Rotator::Timing m_timing;
    std::shared_ptr<Rotator::ObservedState> m_state = std::make_shared<Rotator::ObservedState>();
    std::unique_ptr<QThread> m_thread;
    QObject* m_anchor = nullptr;  // on the rotator thread: target of the queued operations
    std::unique_ptr<RotatorCommunicator> m_communicator;
    unsigned m_linkGeneration = 0;  // counts the links made (rotator thread only)
    unsigned m_answeredGeneration = 0;  // the last link whose rotator answered
    std::unique_ptr<AnglePoller> m_poller;
    std::unique_ptr<Rotator::IAction> m_action;
    std::shared_ptr<TelegramListener> m_stateListener;
};
