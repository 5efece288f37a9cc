#pragma once
// What the WebSocket service tests share: the services on a "WebServiceThread" of their own, a
// rotator double that completes its callbacks on its own thread, and the python client.

#include "support/PrivateNetwork.h"
#include "remote/ZELKControlService.h"
#include "remote/ZELKStatusService.h"

#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "services/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define REQUIRE_PRIVATE_NETWORK()                                                                   \
    do {                                                                                            \
        if (!InPrivateNetwork()) GTEST_SKIP() << "needs a private network namespace (unshare -rn)"; \
    } while (0)

// Runs f on obj's thread and waits for it.
template <typename F>
void RunOn(QObject* obj, F f)
{
    if (obj->thread() == QThread::currentThread())
        f();
    else
        QMetaObject::invokeMethod(obj, f, Qt::BlockingQueuedConnection);
}

// Records each call; completes callbacks on its own thread with scripted failures (the next
// entry of the operation's queue; a null entry or an empty queue is success).
class FakeRotator : public IRotator {
public:
    FakeRotator()
    {
        m_thread.setObjectName(QStringLiteral("FakeRotatorThread"));
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
    }
    ~FakeRotator() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    void Connect(const QString& ipAddress, int port, Rotator::Callback callback) override
    {
        _Connect("Connect " + ipAddress.toStdString() + ":" + std::to_string(port), callback);
    }
    void Connect(const QString& ipAddress, Rotator::Callback callback) override
    {
        _Connect("Connect " + ipAddress.toStdString(), callback);
    }
    void Connect(Rotator::Callback callback) override { _Connect("Connect", callback); }
    void Disconnect() override
    {
        _Record("Disconnect");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.connected = false;
    }
    void SetSpeed(double speed) override { _Record("SetSpeed " + Number(speed)); }
    void Move(double degrees, Rotator::Callback callback) override
    {
        _Record("Move " + Number(degrees));
        _Complete("Move", callback, degrees + 0.25);
    }
    void ReadAngle(Rotator::Callback callback) override
    {
        _Record("ReadAngle");
        std::lock_guard<std::mutex> lock(m_mutex);
        if (holdReads) {
            m_held.push_back(callback);
            return;
        }
        _CompleteLocked("ReadAngle", callback, readPan);
    }
    void Scan(const Rotator::ScanningParams& p, Rotator::Callback started, Rotator::Callback finished) override
    {
        _Record("Scan " + std::string(p.continuous ? "continuous " : "sweep ") + Number(p.startAngle) + " " +
                Number(p.stopAngle) + " " + Number(p.sectorSize) + " " + std::to_string(p.speed));
        std::lock_guard<std::mutex> lock(m_mutex);
        std::exception_ptr error = _Next("Scan");
        Post([started, finished, error] {
            if (error) {
                started(Rotator::CallbackParams::Error(error));  // a refused scan never finishes
                return;
            }
            started(Rotator::CallbackParams());
            finished(Rotator::CallbackParams());
        });
    }
    void FactoryDefaults() override { _Record("FactoryDefaults"); }
    void StopAction() override { _Record("StopAction"); }
    std::function<void()> AddStateCallback(StateFunction) override { return [] {}; }
    Rotator::State GetState() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }
    void AddTelegramListener(const std::shared_ptr<TelegramListener>&) override {}

    void Script(const std::string& operation, std::exception_ptr result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script[operation].push_back(result);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    // Completes the held reads now.
    void ReleaseReads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        holdReads = false;
        for (const Rotator::Callback& c : m_held) _CompleteLocked("ReadAngle", c, readPan);
        m_held.clear();
    }
    void SetConnected(bool connected)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.connected = connected;
    }
    template <typename F>
    void Post(F f)
    {
        QMetaObject::invokeMethod(&m_anchor, f, Qt::QueuedConnection);
    }
    // Waits until everything posted so far has run.
    void Drain() { QMetaObject::invokeMethod(&m_anchor, [] {}, Qt::BlockingQueuedConnection); }
    QObject* Anchor() { return &m_anchor; }

    double readPan = 12.5;
    bool holdReads = false;  // guarded by the mutex once the services run

private:
    static std::string Number(double v) { return QString::number(v).toStdString(); }
    void _Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    void _Connect(const std::string& call, const Rotator::Callback& callback)
    {
        _Record(call);
        std::lock_guard<std::mutex> lock(m_mutex);
        std::exception_ptr error = _Next("Connect");
        Post([this, callback, error] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_state.connected = !error;
            }
            callback(error ? Rotator::CallbackParams::Error(error) : Rotator::CallbackParams());
        });
    }
    void _Complete(const std::string& operation, const Rotator::Callback& callback, double pan)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        _CompleteLocked(operation, callback, pan);
    }
    void _CompleteLocked(const std::string& operation, const Rotator::Callback& callback, double pan)
    {
        std::exception_ptr error = _Next(operation);
        Post([callback, error, pan] {
            if (error) {
                callback(Rotator::CallbackParams::Error(error));
                return;
            }
            Rotator::CallbackParams p;
            p.pan = pan;
            p.tilt = 0.0;
            callback(p);
        });
    }
    std::exception_ptr _Next(const std::string& operation)
    {
        auto& queue = m_script[operation];
        if (queue.empty()) return nullptr;
        std::exception_ptr e = queue.front();
        queue.pop_front();
        return e;
    }

    mutable std::mutex m_mutex;
    Rotator::State m_state;
    std::map<std::string, std::deque<std::exception_ptr>> m_script;
    std::vector<std::string> m_calls;
    std::vector<Rotator::Callback> m_held;
    QThread m_thread;
    QObject m_anchor;
};

// One event the python client printed.
struct ClientEvent {
    int client = 0;
    bool binary = false;
    QByteArray data;
    int closed = 0;  // close code, 0 when the event is a message
    bool timeout = false;
    bool connectFailed = false;
};

// Runs the client with the plan (a JSON object: "clients", "steps") against the port.
inline std::vector<ClientEvent> RunClient(int port, const std::string& plan)
{
    static int counter = 0;
    const std::string path = ::testing::TempDir() + "plan" + std::to_string(++counter) + ".json";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(plan.c_str(), f);
    std::fclose(f);
    const std::string command =
        std::string("/usr/bin/python3 ") + ZELK_WS_TEST_DIR + "/ws_client.py " + std::to_string(port) + " " + path;
    FILE* p = popen(command.c_str(), "r");
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << text.substr(0, 2000);
    std::vector<ClientEvent> events;
    for (const QByteArray& line : QByteArray::fromStdString(text).split('\n')) {
        if (line.isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty()) {
            ADD_FAILURE() << "client printed: " << line.left(2000).toStdString();
            continue;
        }
        ClientEvent e;
        e.client = o.value("client").toInt();
        e.binary = o.value("binary").toBool();
        e.data = o.value("data").toString().toUtf8();
        e.closed = o.contains("closed") ? o.value("closed").toInt(-1) : 0;
        e.timeout = o.value("timeout").toBool();
        e.connectFailed = o.contains("connect_failed");
        events.push_back(e);
    }
    return events;
}

inline QJsonObject Json(const char* text) { return QJsonDocument::fromJson(text).object(); }
inline QByteArray Indented(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Indented); }

// The control and status services on "WebServiceThread", as the web service runs them.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings a test wrote are gone before the next one.
        OpenGuiSettings()->remove(QStringLiteral("remote_services"));
        OpenRotatorSettings()->remove(QStringLiteral("rotator_config"));
        m_web.setObjectName(QStringLiteral("WebServiceThread"));
        m_web.start();
    }
    void TearDown() override
    {
        StopServices();
        m_web.quit();
        m_web.wait();
    }

    // Creates (and, with start, starts) the services; settings written before take effect.
    void StartServices(bool start = true)
    {
        status = new ZELKStatusService(nullptr);
        control = new ZELKControlService(&rotator, nullptr);
        status->moveToThread(&m_web);
        control->moveToThread(&m_web);
        if (!start) return;
        RunOn(status, [this] { status->Start(); });
        RunOn(control, [this] { control->Start(); });
    }
    void StopServices()
    {
        if (control) RunOn(control, [this] { delete control; });
        if (status) RunOn(status, [this] { delete status; });
        control = nullptr;
        status = nullptr;
    }
    // Waits (on the service thread's queue) until the service holds count clients.
    bool WaitForClients(ZELKWebSocketServer* service, size_t count)
    {
        for (int i = 0; i < 200000; ++i) {
            size_t n = 0;
            RunOn(service, [&] { n = service->ClientCount(); });
            if (n == count) return true;
            QThread::yieldCurrentThread();
        }
        return false;
    }

    FakeRotator rotator;
    ZELKStatusService* status = nullptr;
    ZELKControlService* control = nullptr;

private:
    QThread m_web;
};
