// The forward-looking sub-facade over one kestro head of a forward-looking model at 60 scans a
// second in a private network namespace: the GUI thread's CPU time per water-column handler (the
// sub-facade's WCReady handler alone) and the latency from the machine's WCReady to the end of
// the handler that announces it (FWDChanged 0x10), p50/p99. In the same run, the baseline: a bare
// queued call from the thread that emits WCReady to the GUI thread. Prints both and the ratio.

#include "Engine/SonarInfo.h"
#include "bench/support/BenchKestro.h"
#include "bench/support/BenchSmoke.h"
#include "bench/support/BenchTiming.h"
#include "bench/support/MedianReporter.h"
#include "facade/FWDVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "services/SettingsStore.h"
#include "support/PrivateNetwork.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace zelk_gui_facade;

namespace {

const QString kPart = QStringLiteral("62801-1-b");
const int kPings = SmokeOr(300, 20);
QString g_kestro;
std::map<std::string, double> g_values;
QThread* g_emitter = nullptr;  // the thread that emits WCReady

// The head's stored settings: gated by range, the water column displayed (it streams only then).
void PrepareHead()
{
    SettingsPtr factory = OpenSonarKindFactorySettings(1, false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    SettingsPtr sonar = OpenSonarSettings(kPart + "_1234", true);
    sonar->setValue("Config/trigger_mode", 0);
    sonar->setValue("Config/gui_gate_mode", 0);
    sonar->setValue("Gui/display_watercol", true);
    sonar->setValue("Gui/use_passive_connection", false);
    sonar->sync();
}

// The sub-facade whose handler is timed on the GUI thread.
class TimedFWD : public FWDVeduru {
public:
    using FWDVeduru::FWDVeduru;
    std::vector<double> handlerCpu;
    bool measuring = false;
    void Hook()
    {
        // Replaces the plain handler connection with a timed one.
        QObject::disconnect(GetMachine().get(), &DataMachine::WCReady, this, nullptr);
        QObject::connect(GetMachine().get(), &DataMachine::WCReady, this, [this] {
            const double c0 = ThreadCpuUs();
            _OnWCReady();
            if (measuring)
                handlerCpu.push_back(ThreadCpuUs() - c0);
        });
    }
};

void BM_HeadThroughFacade(benchmark::State& state)
{
    for (auto _ : state) {
        BenchKestro head;
        if (!head.Start(g_kestro, "127.0.0.1", "1234", kPart)) {
            state.SkipWithError("kestro did not start");
            return;
        }
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(BenchHead("127.0.0.1", "1234", kPart, 0));
        auto veduru = std::make_shared<TimedFWD>(std::make_shared<GUIProtege>());
        veduru->_CreateMachine(request);
        if (!veduru->GetMachine() ||
            !WaitFor([&] { return veduru->GetFWDState().controlsEnabled && veduru->GetMachine()->IsConnected(); },
                     30000)) {
            state.SkipWithError("the head did not connect");
            veduru->Disconnect();
            return;
        }
        veduru->Hook();
        SonarDataMachine* m = veduru->GetMachine().get();
        // kestro advances its scan numbers only while a bathymetry client is connected (the
        // machine of a forward-looking head opens none): one that discards what it gets.
        QTcpSocket bath;
        bath.connectToHost("127.0.0.1", 2210);
        QObject::connect(&bath, &QTcpSocket::readyRead, &bath, [&] { bath.readAll(); });
        // The head keeps off until an "on" comes while its data link is open.
        bool on = false;
        QObject gui;
        QObject::connect(m, &SonarDataMachine::ReceivingCommandReply, &gui,
                         [&](QString r) { on = on || r.startsWith("on #Turning"); });
        int tries = 0;
        WaitFor([&] {
            if (!on && tries++ % 50 == 0)
                m->SendCommand(QStringLiteral("on"));
            return on;
        }, 20000);

        std::mutex lock;
        std::deque<double> ready;
        std::vector<double> latencies;
        bool measuring = false;
        QEventLoop measured;
        // On the emitting thread: when the water column is announced.
        QObject::connect(m, &DataMachine::WCReady, m, [&] {
            std::lock_guard<std::mutex> g(lock);
            g_emitter = QThread::currentThread();
            ready.push_back(NowUs());
        }, Qt::DirectConnection);
        // Queued after the sub-facade's own handler of the same signal: it runs right after it.
        QObject::connect(m, &DataMachine::WCReady, &gui, [&] {
            double t = 0.0;
            {
                std::lock_guard<std::mutex> g(lock);
                if (ready.empty())
                    return;
                t = ready.front();
                ready.pop_front();
            }
            if (!measuring)
                return;
            latencies.push_back(NowUs() - t);
            if (latencies.size() == size_t(kPings))
                measured.quit();
        }, Qt::QueuedConnection);
        if (!WaitFor([&] { return veduru->GetDisplaySettings().imageInfo.pingNumber.count(0) > 0; }, 20000)) {
            state.SkipWithError("no water column came");
            veduru->Disconnect();
            return;
        }
        measuring = true;
        veduru->measuring = true;
        const double wall0 = NowUs();
        QTimer::singleShot(60000, &measured, &QEventLoop::quit);
        measured.exec();
        const double wall = NowUs() - wall0;
        measuring = false;
        veduru->measuring = false;
        double cpu = 0.0;
        for (double c : veduru->handlerCpu)
            cpu += c;
        g_values["facade_cpu_us_per_scan"] = cpu / double(std::max<size_t>(1, veduru->handlerCpu.size()));
        g_values["facade_p50_us"] = Percentile(latencies, 0.5);
        g_values["facade_p99_us"] = Percentile(latencies, 0.99);
        g_values["scans"] = double(latencies.size());

        // The baseline in the same run, between the same threads.
        std::vector<double> bare;
        QThread* from = (g_emitter && g_emitter->eventDispatcher()) ? g_emitter : m->thread();
        g_values["bare_from_emitter"] = from == g_emitter ? 1.0 : 0.0;
        {
            QObject sender;
            sender.moveToThread(from);
            for (int i = 0; i < kPings; ++i) {
                bool done = false;
                QMetaObject::invokeMethod(&sender, [&] {
                    const double t = NowUs();
                    QMetaObject::invokeMethod(&gui, [&, t] {
                        bare.push_back(NowUs() - t);
                        done = true;
                    }, Qt::QueuedConnection);
                }, Qt::QueuedConnection);
                WaitFor([&] { return done; }, 5000);
            }
            QMetaObject::invokeMethod(
                &sender, [&] { sender.moveToThread(gui.thread()); }, Qt::BlockingQueuedConnection);
        }
        g_values["bare_p50_us"] = Percentile(bare, 0.5);
        g_values["bare_p99_us"] = Percentile(bare, 0.99);
        veduru->Disconnect();
        QObject::disconnect(m, nullptr, &gui, nullptr);
        state.SetIterationTime(wall / 1e6);
        for (const auto& v : g_values)
            state.counters[v.first] = v.second;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    RegisterVeduruHintMetaTypes();
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    g_kestro = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
    if (!netns || netns[0] != '1' || !QFile::exists(g_kestro)) {
        std::printf("forward-looking facade benchmark skipped: needs a private network namespace and kestro\n");
        return 0;
    }
    PrepareHead();

    benchmark::RegisterBenchmark("FWDVeduru/kestro_head60", BM_HeadThroughFacade)->Iterations(1)->UseManualTime();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each figure is the median over the repetitions.
    const std::string name = reporter.Names().empty() ? std::string() : reporter.Names().front();
    for (auto& v : g_values)
        v.second = reporter.Counter(name, v.first);
    const double bare = g_values["bare_p50_us"];
    std::printf("scans measured: %.0f\n", g_values["scans"]);
    std::printf("GUI thread CPU per WCReady handler: %.1f us\n", g_values["facade_cpu_us_per_scan"]);
    std::printf("WCReady -> FWDChanged(0x10): p50 %.1f us, p99 %.1f us\n", g_values["facade_p50_us"],
                g_values["facade_p99_us"]);
    std::printf("bare queued call from the %s to the GUI thread: p50 %.1f us, p99 %.1f us\n",
                g_values["bare_from_emitter"] > 0.0 ? "emitting thread" : "machine thread", bare,
                g_values["bare_p99_us"]);
    if (bare > 0.0)
        std::printf("WCReady -> FWDChanged(0x10) p99 %.1f us, bare queued call p99 %.1f us: ratio p99 %.2f (p50 %.2f)\n",
                    g_values["facade_p99_us"], g_values["bare_p99_us"],
                    g_values["facade_p99_us"] / std::max(1e-9, g_values["bare_p99_us"]), g_values["facade_p50_us"] / bare);
    return 0;
}
