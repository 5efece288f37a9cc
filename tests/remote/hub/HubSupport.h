/*
 * Lets one test process play the parties around the web service. The test body runs on the GUI
 * thread, and WaitFor keeps that thread's event loop turning so that calls the service posts there
 * can land on the doubles. FakeVeduru builds one sub-facade's doubles around a shared signal
 * emitter, and CallLog notes the text and thread of the calls that matter. HubRotator stores a
 * state before it fires callbacks on its own thread, and its caller waits for them. HubClient
 * exchanges one JSON line at a time with the python process, and it waits through WaitFor, since a
 * reply may depend on work done on the GUI thread.
 */
#pragma once
// What the web service tests share: test doubles of a live sub-facade's entry parts (each call
// recorded with whether it ran on the GUI thread), a rotator double that keeps its state
// callbacks and telegram listeners, an interactive python WebSocket client, and notices.

#include "../websocket/WsTestSupport.h"

#include "facade/api/IBathy.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/LiveVeduruEntries.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/UserNotice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <list>
#include <memory>
#include <optional>

using namespace zelk_gui_facade;

// Needs a living QCoreApplication, because the GUI thread is taken to be the one the application
// object belongs to.
inline bool OnGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Runs the GUI thread's events until cond holds (false after limitMs).
inline bool WaitFor(const std::function<bool()>& cond, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before any event runs, so one that already holds returns at once.
    // The time limit is looked at only after a failed test, so even a limit of 0 gives the
    // condition one chance.
    while (!cond()) {
        if (clock.elapsed() > limitMs) return false;
        QEventLoop loop;
        // The timer ends the inner loop after about 2 ms, so the condition is polled again even
        // when no event arrives to wake the loop.
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A thread with an event loop standing in for a data machine's.
class MachineThread {
public:
    MachineThread()
    {
        // Qt passes the object name to the operating system when the thread starts, so it has to
        // be set before start().
        m_thread.setObjectName(QStringLiteral("SonarDataMachine"));
        // Calls invoked on the anchor run in the thread it belongs to, which is what carries Post
        // and Run over to the machine's thread.
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
    }
    ~MachineThread()
    {
        // The loop must have ended before the members go, because Qt aborts the program when a
        // running QThread is destroyed.
        m_thread.quit();
        m_thread.wait();
    }
    // Returns before f has run. f is copied, but what it captures by reference has to live until
    // the machine thread gets to it.
    template <typename F>
    void Post(F f)
    {
        QMetaObject::invokeMethod(&m_anchor, f, Qt::QueuedConnection);
    }
    // Returns once f has run, so f may use the caller's locals by reference. A call from the
    // machine thread itself would wait for itself forever.
    template <typename F>
    void Run(F f)
    {
        QMetaObject::invokeMethod(&m_anchor, f, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_anchor;
};

// One call on a double: its text and whether it ran on the GUI thread.
struct Call {
    std::string text;
    bool onGui = false;
};

// The mutex lets a double be called on one thread while the test reads the log on another.
class CallLog {
public:
    // The thread is judged here, inside the call being logged, so Add must run directly in the
    // double's method and not be posted.
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({text, OnGuiThread()});
    }
    // Hands out a copy, so Texts and Count can walk the calls without holding the lock.
    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const Call& c : Calls()) t.push_back(c.text);
        return t;
    }
    // Matches the start of the text: "SetRecording 1" counts starts, while "SetRecording" would
    // count starts and stops together.
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const Call& c : Calls())
            if (c.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Writes the switches as type:flag pairs in the container's order. The pairs (1, false) and (3,
// true) grow from "{" to "{1:0", then "{1:0,3:1", and end as "{1:0,3:1}". The size test leaves out
// the comma before the first pair, and no pairs give "{}".
inline std::string SwitchText(const SonarDataPacketsToProcess& s)
{
    std::string t = "{";
    for (const auto& e : s) t += (t.size() > 1 ? "," : "") + std::to_string(e.first) + (e.second ? ":1" : ":0");
    return t + "}";
}

// Only recording, grid generation and the packet switches leave a trace; the other setters do
// nothing, so a test cannot see that they were called. The double does not change its own state
// either: after a start, state.recording stays as the test set it.
class FakeBathy : public IBathy {
public:
    BathyState GetBathyState() override { return state; }
    DisplaySettings GetDisplaySettings() override { return {}; }
    SonarStatusInfo GetSonarStatusInfo() override { return {}; }
    S7kInfo GetS7kInfo() override { return {}; }
    double GetRecordingTimeRemaining() override { return 0.0; }
    void SetBathyAmpPhase(int32_t) override {}
    void SetAutoGateMode(int32_t) override {}
    void SetDisplayWaterColumn(bool) override {}
    void SetDisplaySideScan(bool) override {}
    void SetStreamingMode(StreamingMode) override {}
    void ChangeBeamDistribution(BeamDistribution) override {}
    void SetMsbDisplayedData(MsbDisplayedFrequency) override {}
    void RollCompensate(bool) override {}
    void SetFollowBDA(bool) override {}
    void ChangeOperation(int32_t) override {}
    void SetMultiDetectSensitivity(double) override {}
    void SetResolution(Resolution) override {}
    void SetGateTilt(double) override {}
    void SetMatchFilter(bool) override {}
    void ChangeSoundVelocity(double) override {}
    void ChangeAutoSoundVelocity(bool) override {}
    void ChangeGateMode(int32_t) override {}
    void ChangeUpperFilter(double) override {}
    void ChangeLowerFilter(double) override {}
    void ChangeOpeningAngle(double) override {}
    void ChangeDirection(double) override {}
    void ChangeFollowingBottom(bool) override {}
    void ChangeStatThreshold(int32_t, int32_t, int32_t) override {}
    void S7kServerOn(bool) override {}
    void S7kServerSetPort(uint16_t) override {}
    void S7kServerSetAutoStart(bool) override {}
    void S7kServerSetForcePush(bool) override {}
    void S7kServerSetMultiDetectPoints(bool, bool) override {}
    void SetS7kRealTimeExport(bool) override {}
    void SetPositionProviderAddress(uint32_t) override {}
    void ReservedOperationA(bool) override {}
    void SetDisplayOption(bool) override {}
    void SetStateFlag683(bool) override {}
    void SetProtegeFlag(bool) override {}
    void ReservedOperationB(bool) override {}
    void EnableGraphicalZoom(bool) override {}
    // The call is logged before its result is chosen, so a refused start counts in the log like an
    // accepted one. A stop succeeds without using up an entry of starts.
    bool SetRecording(bool on, RecordingInfo info) override
    {
        log.Add(std::string("SetRecording ") + (on ? "1" : "0"));
        lastInfo = std::make_shared<RecordingInfo>(info);
        if (!on) return true;
        std::lock_guard<std::mutex> lock(mutex);
        if (starts.empty()) return true;
        const bool result = starts.front();
        starts.pop_front();
        return result;
    }
    void SetPlaying(bool) override {}
    void ReservedOperationC(bool) override {}
    void SetSideScanLength(double) override {}
    void SetBrightnessContrast(double, double) override {}
    void SetSonarTiming(int, QString) override {}
    void SetTriggerEdge(TriggerEdge) override {}
    void ChangeBottomPointSize(int32_t) override {}
    void ChangeDisplayTextSize(int32_t) override {}
    void ChangeWedgeDisplayPreference(WedgeDisplayPreference) override {}
    void SetImageQuality(int) override {}
    void ChangeUnitSystem(UnitSystem) override {}
    void ChangeBathyPointColor(BathyPresetColors, BathyPointsColor) override {}
    void StartGridGeneration(GridGeneratorParams params) override
    {
        // QString::number writes the shortest form at six digits, so 0.5 is logged as "0.5" and
        // 1.0 as "1".
        log.Add("StartGridGeneration " + QString::number(params.bin_size).toStdString());
        lastParams = std::make_shared<GridGeneratorParams>(params);
        // Runs inside the call, on the caller's thread. A test that wants to act as the data
        // machine has to post from here to a MachineThread.
        if (onGrid) onGrid(params);
    }
    void SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches) override
    {
        log.Add("SetSonarDataPacketsToProcess " + SwitchText(switches));
    }
    void SetPosConnected(bool) override {}

    // Not locked: tests change it from the GUI thread, and GetBathyState returns a copy of what it
    // holds at that moment.
    BathyState state;
    CallLog log;
    // Guards starts alone; the log has a lock of its own.
    std::mutex mutex;
    std::deque<bool> starts;  // results of the next starts (true when empty)
    std::function<void(GridGeneratorParams)> onGrid;
    std::shared_ptr<RecordingInfo> lastInfo;
    std::shared_ptr<GridGeneratorParams> lastParams;
};

class FakeTx : public TXVeduru {
public:
    explicit FakeTx(IVeduruSignals* emitter) : TXVeduru(emitter) {}
    void SetPingMode(PingMode) override {}
    void SetPingRate(double) override {}
    void EnableAutomaticBandwidth(bool) override {}
    void SetMsbMode(int) override {}
    void SetFrequency(double) override {}
    void SetMatchFilter(bool) override {}
    void SetSweepTime(double) override {}
    void SetBandwidth(double) override {}
    void SetBandMode(BandMode) override {}
    void SetPulseAmplitude(int) override {}
    void StopVexaScanning() override {}
    void SetVexaBeamNumber(int) override {}
    void SetVexaDirection(double) override {}
    void SetVexaOpeningAngle(double) override {}
    void SetVexaDisplayAllAngles(bool) override {}
    void SetVexaDisplayAngle(double) override {}
    void SetTxAperture(ApertureWidth) override {}
    // A reference into the base's m_tx, so a test edits the state in place. No signal follows from
    // that; the test emits TXChanged itself when the service should notice.
    TXState& State() { return m_tx; }
};

// One live sub-facade as its entry shows it.
struct FakeVeduru {
    explicit FakeVeduru(int id) : protegeId(id)
    {
        emitter = std::make_shared<IVeduruSignals>();
        bathy = std::make_shared<FakeBathy>();
        // The transmitter double takes the emitter as a raw pointer, so the emitter is made first.
        // It is also declared before tx and so is released after it.
        tx = std::make_shared<FakeTx>(emitter.get());
    }
    // The entry refers to the same doubles, so what a test changes after inserting the entry is
    // what the service sees.
    LiveVeduruEntry Entry() const
    {
        LiveVeduruEntry e;
        e.protegeId = protegeId;
        e.signalObject = emitter;
        e.bathy = bathy;
        e.tx = tx;
        return e;
    }
    int protegeId;
    std::shared_ptr<IVeduruSignals> emitter;
    std::shared_ptr<FakeBathy> bathy;
    std::shared_ptr<FakeTx> tx;
};

// The services' rotator double, with state callbacks kept (fired on its own thread) and telegram
// listeners held weakly, as the rotator holds them.
class HubRotator : public FakeRotator {
public:
    std::function<void()> AddStateCallback(StateFunction callback) override
    {
        // A std::function cannot be compared with another, so the shared pointer gives the
        // callback an identity by which it can be removed.
        auto entry = std::make_shared<StateFunction>(std::move(callback));
        std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
        m_callbacks.push_back(entry);
        // The remover holds the entry weakly and does not keep the callback alive. Once the entry
        // is gone, lock() gives null, which matches nothing in the list, so a second call removes
        // nothing.
        std::weak_ptr<StateFunction> weak = entry;
        return [this, weak] {
            // SetState holds this mutex while callbacks run, so a remover called on another thread
            // returns only after they have finished. The remover also uses the rotator itself,
            // which must still exist.
            std::lock_guard<std::recursive_mutex> l(m_callbackMutex);
            m_callbacks.remove_if([&](const std::shared_ptr<StateFunction>& f) { return f == weak.lock(); });
        };
    }
    Rotator::State GetState() const override
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_hubState;
    }
    void AddTelegramListener(const std::shared_ptr<TelegramListener>& listener) override
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_listeners.push_back(listener);
    }
    // Sets the state and calls every state callback on the rotator's thread; waits for them.
    void SetState(const Rotator::State& state)
    {
        {
            // The state lock is released before the callbacks start. m_stateMutex is not
            // recursive, so a callback that calls GetState would otherwise block for good.
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_hubState = state;
        }
        // When SetState returns, the callbacks have run. It must not be called on the rotator's
        // own thread, and a callback must not wait for the calling thread, since either would
        // hang.
        QMetaObject::invokeMethod(
            Anchor(),
            [this, state] {
                std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
                for (const auto& f : m_callbacks) (*f)(state);
            },
            Qt::BlockingQueuedConnection);
    }
    size_t CallbackCount()
    {
        std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
        return m_callbacks.size();
    }
    // Passes the telegram to every listener still alive; the number reached.
    int Deliver(const TelegramStruct& telegram)
    {
        // Listeners run from a copy on the caller's thread, without the lock, so one of them may
        // call back into the rotator.
        std::vector<std::weak_ptr<TelegramListener>> listeners;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            listeners = m_listeners;
        }
        int reached = 0;
        for (const auto& weak : listeners)
            if (auto l = weak.lock()) {
                (*l)(telegram);
                ++reached;
            }
        return reached;
    }
    // Counts registrations, expired ones included. After a listener dies this still says 1 while
    // Deliver reaches 0.
    size_t ListenerCount()
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_listeners.size();
    }

private:
    mutable std::mutex m_stateMutex;
    Rotator::State m_hubState;
    std::vector<std::weak_ptr<TelegramListener>> m_listeners;
    std::recursive_mutex m_callbackMutex;
    std::list<std::shared_ptr<StateFunction>> m_callbacks;
};

// Notices shown through the facade's handler, with whether each came on the GUI thread.
class NoticeLog {
public:
    NoticeLog()
    {
        // The handler captures this object, which is why the destructor takes it out again.
        SetUserNoticeHandler([this](const UserNotice& n) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_notices.push_back({n.title.toStdString(), n.text.toStdString(), OnGuiThread()});
        });
    }
    ~NoticeLog() { SetUserNoticeHandler(nullptr); }
    struct Notice {
        std::string title;
        std::string text;
        bool onGui;
    };
    std::vector<Notice> Notices()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notices;
    }
    // Compares the whole title, unlike the prefix match of CallLog.
    size_t Count(const std::string& title)
    {
        size_t n = 0;
        for (const Notice& x : Notices())
            if (x.title == title) ++n;
        return n;
    }

private:
    std::mutex m_mutex;
    std::vector<Notice> m_notices;
};

// The python client, driven one command at a time while the GUI thread keeps running its events.
class HubClient {
public:
    HubClient()
    {
        // The client's error output goes straight to the test's own, which leaves standard output
        // for the answers that Command reads.
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZELK_HUB_TEST_DIR "/hub_client.py")});
        m_started = m_proc.waitForStarted();
    }
    ~HubClient()
    {
        // Closing the pipe gives the client end of file on its input, its cue to finish; after ten
        // seconds it is killed.
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(10000)) m_proc.kill();
    }
    QJsonObject Command(const QJsonObject& command)
    {
        if (!m_started) return QJsonObject{{"error", "python3 did not start"}};
        // Compact JSON contains no line break, so the added one marks the end of the command.
        m_proc.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
        QByteArray line;
        const bool got = WaitFor([&] {
            m_proc.waitForReadyRead(1);
            // A client that has exited ends the wait with an empty line, which becomes the error
            // object below and saves waiting the full minute.
            if (!m_proc.canReadLine()) return m_proc.state() == QProcess::NotRunning;
            line = m_proc.readLine();
            return true;
        }, 60000);
        if (!got || line.isEmpty()) return QJsonObject{{"error", "no answer from the client"}};
        return QJsonDocument::fromJson(line).object();
    }
    bool Connect(const QString& name, int port)
    {
        const QJsonObject r = Command({{"cmd", "connect"}, {"name", name}, {"port", port}});
        // Marks the test as failed when the connection is refused. Where the port may not be
        // listening yet, tests retry through Command.
        EXPECT_TRUE(r.value("ok").toBool()) << QJsonDocument(r).toJson().toStdString();
        return r.value("ok").toBool();
    }
    void Send(const QString& name, const QString& text) { Command({{"cmd", "send"}, {"name", name}, {"text", text}}); }
    // The next message as a JSON object (empty on a time-out or close).
    QJsonObject Receive(const QString& name, double timeoutSeconds = 20)
    {
        const QJsonObject r = Command({{"cmd", "recv"}, {"name", name}, {"timeout", timeoutSeconds}});
        // Without data the text is empty and parses to an empty object, which is how callers
        // notice a time-out.
        return QJsonDocument::fromJson(r.value("data").toString().toUtf8()).object();
    }
    // Messages until one with the title arrives (that one included); empty when none came.
    std::vector<QJsonObject> ReceiveUntil(const QString& name, const QString& title, int limit = 200)
    {
        std::vector<QJsonObject> got;
        for (int i = 0; i < limit; ++i) {
            const QJsonObject m = Receive(name);
            // One time-out discards what was collected, so a non-empty result is sure to end with
            // the wanted title.
            if (m.isEmpty()) return {};
            got.push_back(m);
            if (m.value("title").toString() == title) return got;
        }
        return {};
    }

private:
    QProcess m_proc;
    bool m_started = false;
};

inline QString Title(const QJsonObject& m) { return m.value("title").toString(); }
// Gives 0 for a message without an error object, so a comparison with a real code fails cleanly.
inline int ErrorCode(const QJsonObject& m) { return m.value("error").toObject().value("code").toInt(); }
inline QString ErrorMessage(const QJsonObject& m) { return m.value("error").toObject().value("message").toString(); }
