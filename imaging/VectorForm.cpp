/*
 * Detects the processor's widest vector form once and returns the lower of that and a shared
 * limit, which may change at run time.
 */
#include "imaging/VectorForm.h"

#include <atomic>

namespace imaging {
namespace {

std::atomic<int> s_limit{int(VectorForm::Avx512)};

VectorForm ProcessorForm() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return VectorForm::Avx512;
    if (__builtin_cpu_supports("avx2")) return VectorForm::Avx2;
#endif
    return VectorForm::Plain;
}

}  // namespace

VectorForm WidestVectorForm() {
    static const int processor = int(ProcessorForm());
    const int limit = s_limit.load(std::memory_order_relaxed);
    // The enumerators ascend from Plain to Avx512, so the smaller number is the narrower form.
    return VectorForm(processor < limit ? processor : limit);
}

void LimitVectorForm(VectorForm widest) { s_limit.store(int(widest), std::memory_order_relaxed); }

}  // namespace imaging
