// Installs the crash logger and faults as asked: crash_probe <mode> <report file>.
// Prints the load address of the program first, so a test can check the reported frames.
#include "model/SignalStack.h"
#include "services/CrashLogger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dlfcn.h>
#include <thread>

// Volatile keeps the compiler from knowing the divisor, so the division really happens at run
// time.
volatile int g_zero = 0;
volatile int g_sink = 0;

// Without inlining the function keeps a frame of its own that a report can show.
__attribute__((noinline)) int CrashProbeDivide(int a)
{
    return a / g_zero;
}

__attribute__((noinline)) void CrashProbeNullWrite()
{
    volatile int* p = nullptr;
    *p = 42;
}

volatile int g_forever = 1;

__attribute__((noinline)) int CrashProbeRecurse(int depth)
{
    // Each call takes at least 4096 bytes of stack, so the overflow comes after few calls.
    volatile char pad[4096];
    pad[0] = char(depth);
    if (!g_forever)
        return pad[0];
    // The addition after the call keeps it from being a plain tail call that could become a loop.
    return CrashProbeRecurse(depth + 1) + pad[0];
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    CrashLogger::SetReportFile(argv[2]);
    CrashLogger::Init();
    Dl_info info {};
    dladdr(reinterpret_cast<void*>(&CrashProbeDivide), &info);
    std::printf("base 0x%lx\n", reinterpret_cast<unsigned long>(info.dli_fbase));
    // A fatal signal skips the flush at exit, and the line would be lost when stdout is a pipe.
    std::fflush(stdout);

    const std::string mode = argv[1];
    if (mode == "divide-in-thread") {
        std::thread t([] {
            EnsureAltSignalStack();
            g_sink = CrashProbeDivide(7);
        });
        t.join();
    } else if (mode == "null-write") {
        CrashProbeNullWrite();
    } else if (mode == "overflow-in-thread") {
        std::thread t([] {
            // An alternate signal stack belongs to one thread, and a handler cannot run on the
            // stack that has just overflowed.
            EnsureAltSignalStack();
            g_sink = CrashProbeRecurse(0);
        });
        t.join();
    } else if (mode == "abort") {
        std::abort();
    }
    return 0;
}
