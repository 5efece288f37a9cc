// 1,000 forced system statuses called on another thread and broadcast by the status service to 200
// loopback clients (one asyncio python process), beside a bare QWebSocketServer that sends the
// same bytes to the same number of clients with sendBinaryMessage in a loop on its own thread (no
// posting, no JSON). Prints the messages delivered per second, the p50 and p99 latency from the
// call to the last client's receipt, and the ratios.
#include "remote/ZELKStatusService.h"
#include "services/SettingsStore.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include "bench/support/MedianReporter.h"
#include "bench/support/PrivateHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kClients = 200;
constexpr int kMessages = 1000;
constexpr int kBarePort = 40900;

// Nanoseconds on the steady clock. The receipt times from the client process are subtracted from
// these values, so they must be read from the same clock.
int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The zeros matter: main prints the comparison only when both rates are above zero.
struct Result {
    double perSecond = 0;
    double p50Us = 0;
    double p99Us = 0;
};
Result g_results[2];  // [status service, bare server]

// Starts the clients against the port, runs send (which records the call times) once they are
// connected, and measures.
bool Measure(int port, const std::function<void(std::vector<int64_t>&)>& send, Result& result)
{
    const std::string command = std::string("/usr/bin/python3 ") + ZELK_BENCH_DIR + "/ws_clients.py " +
                                std::to_string(port) + " " + std::to_string(kClients) + " " + std::to_string(kMessages);
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    std::string line(64, '\0');
    // This read blocks until the client process prints its first line, so no message is sent
    // before it says "ready". End of file or other text ends the run as failed.
    if (!std::fgets(&line[0], int(line.size()), p) || line.rfind("ready", 0) != 0) {
        pclose(p);
        return false;
    }
    std::vector<int64_t> calls(kMessages);
    // send must fill every entry of calls. It may return before the messages arrive, because the
    // loop below reads until the client process closes its output.
    send(calls);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
    // One entry per message, the time its last client received it. Unparsable output becomes an
    // empty array and fails the size check.
    const QJsonArray last = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    if (last.size() != kMessages) return false;
    std::vector<double> latency(kMessages);
    // Nanoseconds to microseconds: a call at 5,000,000 and a last receipt at 8,500,000 give 3,500
    // us.
    for (int k = 0; k < kMessages; ++k) latency[k] = double(int64_t(last[k].toDouble()) - calls[k]) / 1000.0;
    // Runs from the first call to the last receipt of the final message. 200 clients x 1,000
    // messages in 2 s is 100,000 messages/s.
    const double seconds = double(int64_t(last[kMessages - 1].toDouble()) - calls[0]) / 1e9;
    std::sort(latency.begin(), latency.end());
    result.perSecond = double(kClients) * kMessages / seconds;
    result.p50Us = latency[kMessages / 2];
    // Index 990 of 1,000 sorted values, so ten values lie at or after it; the median above is
    // index 500.
    result.p99Us = latency[kMessages * 99 / 100];
    return true;
}

// main looks these counters up by the same names, so rename them in both places.
void Report(benchmark::State& state, const Result& r)
{
    state.counters["messages/s"] = r.perSecond;
    state.counters["p50_us"] = r.p50Us;
    state.counters["p99_us"] = r.p99Us;
}

void BM_StatusService(benchmark::State& state)
{
    QThread web;
    // Set before start(), since Qt names the system thread when it begins.
    web.setObjectName(QStringLiteral("WebServiceThread"));
    web.start();
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    auto* service = new ZELKStatusService(nullptr);
    service->moveToThread(&web);
    // Blocks until Start() has returned on the web thread, so the clients are not launched
    // earlier.
    QMetaObject::invokeMethod(service, [service] { service->Start(); }, Qt::BlockingQueuedConnection);
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        // The port is not passed to the service here, so it must equal the one Start() listens on.
        const bool ok = Measure(40803, [service](std::vector<int64_t>& calls) {
            SystemStatusReport report;
            report.force = true;
            report.connected = true;
            for (int k = 0; k < kMessages; ++k) {
                // Taken before the call, so the latency includes the hand-off to the service's
                // thread.
                calls[k] = Now();
                service->SendSystemStatus(report);
            }
        }, g_results[0]);
        // The reported iteration time also covers launching and connecting the clients; the
        // messages/s counter does not.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        if (!ok) state.SkipWithError("the clients did not finish");
    }
    Report(state, g_results[0]);
    // The service is deleted on the thread it lives on, and before quit(), while that event loop
    // can still run the call.
    QMetaObject::invokeMethod(service, [service] { delete service; }, Qt::BlockingQueuedConnection);
    web.quit();
    // A QThread must have finished before it is destroyed at the end of this function.
    web.wait();
}

// The bare operation: a Qt WebSocket server that writes the bytes to every socket itself.
class BareServer : public QObject {
public:
    // Must run on the object's own thread, after moveToThread, so that the server and its sockets
    // belong to that thread.
    void Start()
    {
        m_server = new QWebSocketServer(QStringLiteral("bare"), QWebSocketServer::NonSecureMode, this);
        connect(m_server, &QWebSocketServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so take them until the queue
            // is empty.
            while (QWebSocket* s = m_server->nextPendingConnection()) {
                // Sockets start as children of the QWebSocketServer; from here BareServer owns
                // them and m_sockets only refers to them.
                s->setParent(this);
                m_sockets.push_back(s);
            }
        });
        m_server->listen(QHostAddress::LocalHost, kBarePort);
    }
    void Send(const QByteArray& bytes, std::vector<int64_t>& calls)
    {
        // The loop does not return to the event loop between messages, so whatever Qt still has
        // buffered at the end goes out afterwards.
        for (int k = 0; k < kMessages; ++k) {
            calls[k] = Now();
            for (QWebSocket* s : m_sockets) s->sendBinaryMessage(bytes);
        }
    }

private:
    QWebSocketServer* m_server = nullptr;
    std::vector<QWebSocket*> m_sockets;
};

void BM_BareServer(benchmark::State& state)
{
    QThread thread;
    thread.start();
    auto* bare = new BareServer;
    bare->moveToThread(&thread);
    QMetaObject::invokeMethod(bare, [bare] { bare->Start(); }, Qt::BlockingQueuedConnection);
    // Built once, outside the measurement, so this side pays no JSON cost per message. Its fields
    // and indentation have to match what the service sends for the byte counts to be comparable.
    const QByteArray bytes = QJsonDocument(QJsonObject{{"title", "system_status"},
                                                       {"connected", true},
                                                       {"streaming_status", false},
                                                       {"recording_status", false},
                                                       {"start_time", ""}})
                                 .toJson(QJsonDocument::Indented);
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        const bool ok = Measure(kBarePort, [bare, &bytes](std::vector<int64_t>& calls) {
            // Capturing calls and bytes by reference relies on the blocking call: both outlive
            // Send.
            QMetaObject::invokeMethod(bare, [bare, &bytes, &calls] { bare->Send(bytes, calls); },
                                      Qt::BlockingQueuedConnection);
        }, g_results[1]);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        if (!ok) state.SkipWithError("the clients did not finish");
    }
    Report(state, g_results[1]);
    QMetaObject::invokeMethod(bare, [bare] { delete bare; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

}  // namespace

int main(int argc, char** argv)
{
    // The service's client cap is a setting: run with a settings folder of our own.
    if (!EnterPrivateHome("websocket_bench", argv))
        return 1;
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    // Leaves room above the 200 clients (216 in all) and must be written before the service
    // starts.
    WriteSetting(QStringLiteral("remote_services"), QStringLiteral("max_clients"), kClients + 16);
    benchmark::Initialize(&argc, argv);
    // One iteration is a whole Measure run of 1,000 messages, timed by SetIterationTime.
    benchmark::RegisterBenchmark("StatusService/200clients/1000", BM_StatusService)->Iterations(1)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BareServer/200clients/1000", BM_BareServer)->Iterations(1)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians over the repetitions.
    const auto figure = [&reporter](const char* name) {
        Result r;
        r.perSecond = reporter.Counter(name, "messages/s");
        r.p50Us = reporter.Counter(name, "p50_us");
        r.p99Us = reporter.Counter(name, "p99_us");
        return r;
    };
    const Result s = figure("StatusService"), b = figure("BareServer");
    // Also guards the divisions. The rate ratio is bare over service but the p50 ratio is service
    // over bare, so in both a value above 1 means the bare server did better: 100,000 against
    // 50,000 messages/s prints 2.00, and 300 us against 900 us prints 3.00.
    if (s.perSecond > 0 && b.perSecond > 0)
        std::printf("status service %.0f messages/s (p50 %.0f us, p99 %.0f us) | bare QWebSocketServer %.0f messages/s "
                    "(p50 %.0f us, p99 %.0f us) | bare/service rate ratio %.2f | p50 ratio %.2f\n",
                    s.perSecond, s.p50Us, s.p99Us, b.perSecond, b.p50Us, b.p99Us, b.perSecond / s.perSecond,
                    s.p50Us / b.p50Us);
    return 0;
}
