// A burst of 1000 same-named commands (ChangeGains) issued from another thread to a live machine
// connected to a scripted head: the time until the machine's queue has drained and the number
// of "set_gain" lines the head received (one: the target thread is held while the burst is
// issued), beside 1000 plain queued calls of an empty slot on a held thread of its own in the
// same run. Runs in a private network namespace with a settings folder of its own.

#include "Engine/LinkPeers.h"

#include "Engine/SonarInfo.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "services/SettingsStore.h"
#include "support/PrivateNetwork.h"

#include "bench/support/CounterReporter.h"
#include "bench/support/PrivateHome.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <QSemaphore>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <map>
#include <memory>

namespace {

constexpr int kBurst = 1000;
std::map<std::string, double> g_values;

class EmptySlot : public QObject {
    Q_OBJECT
public slots:
    void Nothing() {}
};

// Runs fn on a thread of its own and waits for it.
template <class F>
void FromAnotherThread(F fn) {
    QThread caller;
    QObject worker;
    worker.moveToThread(&caller);
    caller.start();
    QMetaObject::invokeMethod(&worker, fn, Qt::BlockingQueuedConnection);
    caller.quit();
    caller.wait();
}

void BM_QueuedEmptySlot(benchmark::State& state) {
    QThread target;
    EmptySlot receiver;
    receiver.moveToThread(&target);
    target.start();
    double seconds = 0;
    for (auto _ : state) {
        QSemaphore held;
        QMetaObject::invokeMethod(&receiver, [&held] { held.acquire(); }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        FromAnotherThread([&receiver] {
            for (int i = 0; i < kBurst; ++i) QMetaObject::invokeMethod(&receiver, "Nothing", Qt::QueuedConnection);
        });
        held.release();
        QMetaObject::invokeMethod(&receiver, [] {}, Qt::BlockingQueuedConnection);
        seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
    }
    state.counters["us_per_burst"] = seconds * 1e6;
    target.quit();
    target.wait();
}

void BM_ChangeGainsBurst(benchmark::State& state) {
    ScriptedHead head("Welcome to the scripted head 5.5.93\r\n");
    if (!head.Listen()) {
        state.SkipWithError("the head ports are taken");
        return;
    }
    auto info = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    info->SetValue(SonarInfo::PartNumber, QStringLiteral("62810-1-b"));
    info->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    info->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    info->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    SettingsPtr factory = OpenSonarKindFactorySettings(info->GetModelKind(), false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    SonarDataMachine::Parameters p;
    p.link.link.initialReplyWaitSecs = 2.0;
    p.link.link.minReplyWaitSecs = 0.3;
    auto machine = std::make_shared<SonarDataMachine>(info, nullptr, p);
    int connected = 0;
    QObject context;
    QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                     [&](std::shared_ptr<SonarDataMachine>) { ++connected; });
    machine->ConnectToHost();
    if (!WaitUntil([&] { return connected > 0; }, 20000)) {
        state.SkipWithError("the machine did not connect");
        machine->Cleanup();
        return;
    }
    QMetaObject::invokeMethod(machine.get(), [] {}, Qt::BlockingQueuedConnection);
    double seconds = 0;
    int written = 0;
    for (auto _ : state) {
        head.ClearCommands();
        SonarDataMachine* m = machine.get();
        QSemaphore held;
        QMetaObject::invokeMethod(m, [&held] { held.acquire(); }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        FromAnotherThread([m] {
            for (int i = 1; i <= kBurst; ++i) m->ChangeGains(double(i % 40), i % 7, i % 5, i % 3);
        });
        held.release();
        QMetaObject::invokeMethod(m, [] {}, Qt::BlockingQueuedConnection);
        seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        written = 0;
        for (const QByteArray& c : head.Commands())
            if (c.startsWith("set_gain")) ++written;
    }
    state.counters["us_per_burst"] = seconds * 1e6;
    state.counters["set_gain_written"] = written;
    machine->Cleanup();
}

}  // namespace

int main(int argc, char** argv) {
    // The machine saves the head's settings when it ends: run with a settings folder of its own
    // (settings paths are fixed before main, hence the exec).
    if (!EnterPrivateHome("command_burst_bench", argv))
        return 1;
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("QueuedEmptySlot/1000", BM_QueuedEmptySlot)->Iterations(5)->UseManualTime();
    benchmark::RegisterBenchmark("ChangeGainsBurst/1000", BM_ChangeGainsBurst)->Iterations(5)->UseManualTime();
    CounterReporter reporter("us_per_burst", g_values);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = g_values["QueuedEmptySlot/1000/iterations:5/manual_time"];
    const double burst = g_values["ChangeGainsBurst/1000/iterations:5/manual_time"];
    if (base > 0 && burst > 0)
        std::printf("ChangeGains burst %.1f us, queued empty slot %.1f us: burst / queued empty slot %.2f\n", burst, base,
                    burst / base);
    return 0;
}

#include "command_burst_bench.moc"
