#pragma once
// The TCP link to the pan rotator: one telegram per command, a bounded FIFO of commands, one
// command in flight at a time, its echo reply matched against it. The socket lives on the
// thread given at construction, where replies, time-outs and callbacks are handled.

#include "SettingsPanelControls/PeripheralControl/Command.h"
#include "SettingsPanelControls/PeripheralControl/IRotatorCommunicator.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QTcpSocket;
class QThread;

class RotatorCommunicator : public IRotatorCommunicator {
public:
    // Steady-clock time in nanoseconds; injectable for tests.
    using Clock = std::function<std::int64_t()>;
    static Clock SteadyClock();
    static constexpr int kMaxQueued = 10;  // a command finding more than this many is refused

    struct Options {
        double replyTimeoutMs = 200.0;
        Clock clock = SteadyClock();
    };

    // socketThread: the thread the socket lives on (the calling thread when null).
    explicit RotatorCommunicator(QThread* socketThread = nullptr);
    RotatorCommunicator(QThread* socketThread, Options options);
    // Drops queued commands without calling their callbacks and closes the socket (on the
    // socket's thread; blocks when called from another one). Never from one of its callbacks.
    ~RotatorCommunicator() override;
    RotatorCommunicator(const RotatorCommunicator&) = delete;
    RotatorCommunicator& operator=(const RotatorCommunicator&) = delete;

    void Connect(const QString& ipAddress, int port, Rotator::Callback callback) override;
    void SetSpeed(double speed) override;
    CallbackRef MoveTo(double degrees, Rotator::Callback callback) override;
    CallbackRef ReadAngle(Rotator::Callback callback) override;
    void SetBrake(bool on) override;
    void SetBrakePower(std::uint16_t power) override;
    void FactoryDefaults() override;
    void Stop() override;

    std::size_t QueuedCount() const;

private:
    CallbackRef _SendCommand(std::shared_ptr<Command> command, Rotator::Callback callback = {});
    // Writes the head; the caller holds the queue lock and runs on the socket's thread.
    void _WriteCommand();
    void _CheckTimeout();
    void _OnReadyRead();
    bool _OnSocketThread() const;
    // Runs f on the socket's thread: directly when already there, else queued.
    template <typename F>
    void _Post(F&& f);
    void _Cleanup();

    std::deque<std::shared_ptr<Command>> m_queue;
    mutable std::mutex m_queueMutex;
    QTcpSocket* m_socket = nullptr;
    bool m_resynchronise = false;
    Options m_options;
};
