// The bathymetric sub-facade of a head pair, two kestro heads at 60 pings a second in a private
// network namespace: the GUI thread's CPU time per primary ping (every facade handler of the
// pair: new bathymetry of both heads, status changes, state changes) and the latency from the
// primary machine's BathyReady to the end of the sub-facade's handler that announces it
// (BathyChanged 0x40), p50/p99. In the same run, the baseline: a bare queued call from the thread
// that emits BathyReady to the GUI thread. Prints both and the ratio.

#include "Engine/SonarInfo.h"
#include "bench/support/BenchKestro.h"
#include "bench/support/BenchSmoke.h"
#include "bench/support/BenchTiming.h"
#include "bench/support/MedianReporter.h"
#include "facade/BathyVeduru.h"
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

const QString kPart = QStringLiteral("62810-1-b");
const int kPings = SmokeOr(300, 20);
QString g_kestro;
std::map<std::string, double> g_values;
QThread* g_emitter = nullptr;  // the thread that emits the primary's BathyReady

void BM_PairThroughFacade(benchmark::State& state)
{
    for (auto _ : state) {
        BenchKestro primary, secondary;
        if (!primary.Start(g_kestro, "127.0.0.1", "1234", kPart) || !secondary.Start(g_kestro, "127.0.0.2", "1235", kPart)) {
            state.SkipWithError("kestro did not start");
            return;
        }
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(BenchHead("127.0.0.1", "1234", kPart, 0));
        request->SetSecondary(BenchHead("127.0.0.2", "1235", kPart, 1));
        auto veduru = std::make_shared<BathyVeduru>(std::make_shared<GUIProtege>(), nullptr);
        veduru->Connect(request);
        if (!WaitFor([&] { return veduru->GetBathyState().controlsEnabled; }, 30000)) {
            state.SkipWithError("the pair did not connect");
            veduru->Disconnect();
            return;
        }
        SonarDataMachine* m = veduru->GetHeads().front().machine.get();
        std::mutex lock;
        std::deque<double> ready;
        std::vector<double> latencies;
        bool measuring = false;
        QEventLoop measured;
        QObject gui;
        // On the emitting thread: when the bathymetry is announced.
        QObject::connect(m, &DataMachine::BathyReady, m, [&] {
            std::lock_guard<std::mutex> g(lock);
            g_emitter = QThread::currentThread();
            ready.push_back(NowUs());
        }, Qt::DirectConnection);
        // Queued after the sub-facade's own handler of the same signal: it runs right after it.
        QObject::connect(m, &DataMachine::BathyReady, &gui, [&] {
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
        veduru->SetPlaying(true);
        WaitFor([&] { return veduru->GetDisplaySettings().imageInfo.pingNumber.count(1) > 0; }, 20000);
        measuring = true;
        const double cpu0 = ThreadCpuUs();
        const double wall0 = NowUs();
        // A plain event loop while measuring: no polling on the GUI thread.
        QTimer::singleShot(60000, &measured, &QEventLoop::quit);
        measured.exec();
        const double cpu = ThreadCpuUs() - cpu0;
        const double wall = NowUs() - wall0;
        measuring = false;
        const size_t pings = std::max<size_t>(1, latencies.size());
        g_values["facade_cpu_us_per_ping"] = cpu / double(pings);
        g_values["facade_p50_us"] = Percentile(latencies, 0.5);
        g_values["facade_p99_us"] = Percentile(latencies, 0.99);

        // The baseline in the same run, between the same threads.
        // A thread without an event loop cannot take queued calls: then the machine's thread.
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
            // Back to this thread before the object goes.
            QMetaObject::invokeMethod(&sender, [&] { sender.moveToThread(gui.thread()); }, Qt::BlockingQueuedConnection);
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
        std::printf("facade benchmark skipped: needs a private network namespace and kestro\n");
        return 0;
    }
    SettingsPtr factory = OpenSonarKindFactorySettings(BenchHead("127.0.0.1", "1234", kPart, 0)->GetModelKind(), false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();

    benchmark::RegisterBenchmark("BathyVeduru/kestro_pair60", BM_PairThroughFacade)->Iterations(1)->UseManualTime();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each figure is the median over the repetitions.
    const std::string name = reporter.Names().empty() ? std::string() : reporter.Names().front();
    for (auto& v : g_values)
        v.second = reporter.Counter(name, v.first);
    const double bare = g_values["bare_p50_us"];
    std::printf("GUI thread CPU per ping: %.1f us\n", g_values["facade_cpu_us_per_ping"]);
    std::printf("BathyReady -> BathyChanged(0x40): p50 %.1f us, p99 %.1f us\n", g_values["facade_p50_us"],
                g_values["facade_p99_us"]);
    std::printf("bare queued call from the %s to the GUI thread: p50 %.1f us, p99 %.1f us\n",
                g_values["bare_from_emitter"] > 0.0 ? "emitting thread" : "machine thread", bare,
                g_values["bare_p99_us"]);
    if (bare > 0.0)
        std::printf("BathyReady -> BathyChanged(0x40) p99 %.1f us, bare queued call p99 %.1f us: ratio p99 %.2f (p50 %.2f)\n",
                    g_values["facade_p99_us"], g_values["bare_p99_us"],
                    g_values["facade_p99_us"] / std::max(1e-9, g_values["bare_p99_us"]), g_values["facade_p50_us"] / bare);
    return 0;
}
