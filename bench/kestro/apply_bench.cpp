// Latency of the configuration apply of the head for an unchanged record and for a range, a
// focus (beamformer) and a transmit change, beside the bare 512 x 128 time-of-flight loop with
// square roots that a beamformer evaluation needs. Prints each apply's time over the loop's.
// The Vexa variant's transmit change computes a pulse of 32768 samples, the focus and the
// apodisation and sends them through the simulated board window with their checks.
#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "kestro/convenience.h"
#include "kestro/kestro.h"
#include "kestro/sonar_config.h"
#include "kestro/vexa.h"
#include "kestro/zelk_io.h"

namespace {

void BootHead() {
    ad_filter_settle_us = 0;
    kestro_init_state();
    parse_partno("62810-1");
    lowercase_partno_letters();
    normalise_partno();
    sonar_config_fpga.system_on = 0;
    init_default_setting();
    kestro_finish_boot();
    vexa_sim_control().record = false;
}

// A transmit change on a head with two Vexa boards (the option letter is switched for the apply).
void VexaTransmitChange() {
    static bool flag = false;
    flag = !flag;
    const char letter = partno_opt4;
    partno_opt4 = 'd';
    sonar_config_fpga.tx_len = flag ? 6.5536e-3f : 6.4e-3f;
    sonar_config_fpga.tx_focus = flag ? 30.0f : 20.0f;
    sonar_config_fpga.tx_amp = flag ? 12 : 15;
    recalc_config(1);
    vexa_on();
    partno_opt4 = letter;
}

float tof_sink = 0;

void TimeOfFlightLoop() {
    float acc = 0;
    for (int b = 0; b < 512; ++b) {
        const float th = sonar_config_teta[b];
        const float px = std::sin(th) * 10.0f, pz = std::cos(th) * 10.0f;
        for (int e = 0; e < 128; ++e) {
            const float dx = px - sonar_config_x_el[e], dz = pz - sonar_config_z_el[e];
            acc += std::sqrt(dx * dx + dz * dz) / 1500.0f;
        }
    }
    tof_sink += acc;
}

// One apply after toggling a field between two values.
std::function<void()> Toggle(std::function<void(bool)> set) {
    return [set]() {
        static bool flag = false;
        flag = !flag;
        set(flag);
        recalc_config(1);
    };
}

struct Case {
    const char* name;
    std::function<void()> run;
};

Case* Cases(int* n) {
    static Case cases[] = {
        {"baseline_tof_512x128", TimeOfFlightLoop},
        {"apply_unchanged", [] { recalc_config(1); }},
        {"apply_range", Toggle([](bool f) { sonar_config_fpga.stop_depth = sonar_config_fpga.stop_range = f ? 60 : 50; })},
        {"apply_focus", Toggle([](bool f) { sonar_config_fpga.focus = f ? 20 : 10; })},
        {"apply_transmit", Toggle([](bool f) { sonar_config_fpga.tx_amp = f ? 12 : 15; })},
        {"apply_transmit_vexa", VexaTransmitChange},
    };
    *n = int(sizeof(cases) / sizeof(cases[0]));
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    BootHead();
    int n = 0;
    Case* cases = Cases(&n);
    for (int i = 0; i < n; ++i)
        benchmark::RegisterBenchmark(cases[i].name, [i, cases](benchmark::State& st) {
            for (auto _ : st) cases[i].run();
        })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.RealSeconds(cases[0].name);
    std::printf("\nbaseline (time-of-flight loop): %.3f ms\n", base * 1e3);
    int slowest = 0;
    for (int i = 1; i < n; ++i) {
        const double t = reporter.RealSeconds(cases[i].name);
        std::printf("%-16s %8.3f ms  ratio to baseline %.2f\n", cases[i].name, t * 1e3, base > 0 ? t / base : 0.0);
        if (slowest == 0 || t > reporter.RealSeconds(cases[slowest].name))
            slowest = i;
    }
    std::printf("Vexa sends: %d pulses, %d focus tables, %d apodisations\n", vexa_pulse_sets, vexa_focus_sets,
                vexa_apz_sets);
    if (slowest > 0 && base > 0) {
        const double t = reporter.RealSeconds(cases[slowest].name);
        std::printf("slowest apply %s %.3f ms, baseline (time-of-flight loop) %.3f ms, ratio %.2f\n",
                    cases[slowest].name, t * 1e3, base * 1e3, t / base);
    }
    return tof_sink == 12345.0f ? 1 : 0;
}
