// Four display facades bound to the protege of a kestro head pair at 60 pings a second, through
// the facade's top object, in a private network namespace: the GUI thread's time per ping spent
// in their refreshes of BathyChanged(0x40). In the same run, the baseline: copying the same
// WedgeImageInfo four times. Prints both and the ratio.

#include "Engine/SonarInfo.h"
#include "bench/support/BenchKestro.h"
#include "bench/support/BenchTiming.h"
#include "bench/support/MedianReporter.h"
#include "facade/BathyVeduru.h"
#include "facade/DisplayVeduru.h"
#include "facade/Veduru.h"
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
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace zelk_gui_facade;

namespace {

const QString kPart = QStringLiteral("62810-1-b");
// At 60 pings a second this takes about 5 s of measuring.
constexpr int kPings = 300;
constexpr int kDisplays = 4;
// Path of the kestro program. main fills it in before the benchmark runs, since finding the
// application's folder needs the QCoreApplication.
QString g_kestro;

double NowNs()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes its argument by value, so sorting leaves the caller's samples in order of arrival. With an
// even count it returns the upper of the two middle values: {1, 2, 3, 4} gives 3. Empty input
// gives 0.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FourDisplays(benchmark::State& state)
{
    for (auto _ : state) {
        // Declared first in the iteration, so both are destroyed last, after the facade that
        // connects to them.
        BenchKestro primary, secondary;
        if (!primary.Start(g_kestro, "127.0.0.1", "1234", kPart) || !secondary.Start(g_kestro, "127.0.0.2", "1235", kPart)) {
            state.SkipWithError("kestro did not start");
            return;
        }
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(BenchHead("127.0.0.1", "1234", kPart, 0));
        request->SetSecondary(BenchHead("127.0.0.2", "1235", kPart, 1));
        auto veduru = std::make_unique<Veduru>();
        veduru->Connect(request);
        const std::shared_ptr<BathyVeduru> pair = veduru->GetBathyVeduru(veduru->GetCurrentProtege().id);
        // The null test must come first, because the predicate dereferences pair. The wait ends
        // when the controls become enabled or after 30 s.
        if (!pair || !WaitFor([&] { return pair->GetBathyState().controlsEnabled; }, 30000)) {
            state.SkipWithError("the pair did not connect");
            return;
        }
        // Slots run in the order they were connected: the first stamp, the four refreshes, the
        // last stamp, then the baseline's copies.
        std::vector<double> refresh;
        // Entries are added in step with refresh, one to each vector per measured ping, so both
        // medians cover the same pings.
        std::vector<double> copies;
        double start = 0.0;
        bool measuring = false;
        QEventLoop measured;
        // Context object for the two lambdas: they run in the thread it lives in, and its
        // destruction disconnects them. It is declared after the vectors and the loop they
        // capture, so it goes first.
        QObject gui;
        QObject::connect(pair.get(), &IVeduruSignals::BathyChanged, &gui, [&](BathyHint hint) {
            if (hint.Has(BathyHint::ImageInfoChanged))
                start = NowNs();
        });
        std::vector<std::shared_ptr<DisplayVeduru>> displays;
        for (int i = 0; i < kDisplays; ++i) {
            displays.push_back(std::make_shared<DisplayVeduru>());
            displays.back()->BindBathy(pair);
        }
        QObject::connect(pair.get(), &IVeduruSignals::BathyChanged, &gui, [&](BathyHint hint) {
            if (!hint.Has(BathyHint::ImageInfoChanged))
                return;
            // The clock is read before anything else is done, so the bookkeeping below is not
            // charged to the refreshes. The matching start was set by the first lambda for the
            // same signal.
            const double end = NowNs();
            if (!measuring)
                return;
            refresh.push_back(end - start);
            // The same record copied four times, as the refreshes do.
            const double c0 = NowNs();
            for (int i = 0; i < kDisplays; ++i) {
                // A copy by value, since a reference would cost next to nothing and make the ratio
                // meaningless. The call that reaches the settings is timed with it.
                WedgeImageInfo copy = pair->CurrentDisplaySettings().imageInfo;
                benchmark::DoNotOptimize(copy);
            }
            copies.push_back(NowNs() - c0);
            // The test is for equality, so quit() is called once, at sample 300.
            if (refresh.size() == size_t(kPings))
                measured.quit();
        });
        pair->SetPlaying(true);
        // Measuring starts after pingNumber has gained an entry for key 1 or 20 s have passed,
        // which keeps the first pings after start-up out of the samples.
        WaitFor([&] { return pair->GetDisplaySettings().imageInfo.pingNumber.count(1) > 0; }, 20000);
        measuring = true;
        const double wall0 = NowNs();
        // Upper limit for a slow or stalled stream. If it fires first, the medians come from the
        // samples gathered so far and the pings counter shows how many there were.
        QTimer::singleShot(60000, &measured, &QEventLoop::quit);
        measured.exec();
        measuring = false;
        // The benchmark uses manual time, so the iteration must report its own duration, here the
        // measuring window in seconds. The figures of interest travel in the counters.
        state.SetIterationTime((NowNs() - wall0) / 1e9);
        state.counters["refresh_ns_per_ping"] = Median(refresh);
        state.counters["copy_ns_per_ping"] = Median(copies);
        state.counters["pings"] = double(refresh.size());
        // The displays bound to the pair are released before CloseAll() closes the connections.
        displays.clear();
        veduru->CloseAll();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    QTemporaryDir home;
    // Set before the application object and the settings are created, so that what is written
    // below lands in the temporary folder, which QTemporaryDir removes at exit.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    // Qt has to know a type before it can carry it in a queued signal between threads, so
    // registration precedes any connection.
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    RegisterVeduruHintMetaTypes();
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    g_kestro = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
    // The pointer is tested before its first character is read. A skipped run returns 0, so a
    // machine without these conditions does not count as a failure.
    if (!netns || netns[0] != '1' || !QFile::exists(g_kestro)) {
        std::printf("display benchmark skipped: needs a private network namespace and kestro\n");
        return 0;
    }
    // The expected versions are stored and synced before the benchmark runs, so they are in place
    // by the time the heads are connected.
    SettingsPtr factory = OpenSonarKindFactorySettings(BenchHead("127.0.0.1", "1234", kPart, 0)->GetModelKind(), false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();

    benchmark::RegisterBenchmark("DisplayVeduru/four_on_kestro_pair60", BM_FourDisplays)->Iterations(1)->UseManualTime();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library appends its options, such as the iteration count and manual time, to the
    // registered name, so the full name is looked up from its beginning.
    const std::string name = reporter.Find("DisplayVeduru");
    const double refresh = reporter.Counter(name, "refresh_ns_per_ping");
    const double copies = reporter.Counter(name, "copy_ns_per_ping");
    std::printf("pings measured: %.0f\n", reporter.Counter(name, "pings"));
    std::printf("four display refreshes of BathyChanged(0x40) %.0f ns per ping, four copies of the same WedgeImageInfo "
                "%.0f ns per ping (medians), ratio %.2f\n",
                refresh, copies, copies > 0.0 ? refresh / copies : 0.0);
    return 0;
}
