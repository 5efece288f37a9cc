/*
 * Maps 256 KiB of anonymous memory per thread and registers it with sigaltstack; a thread_local
 * object owns the mapping, so its destructor undoes both at thread exit.
 */
#include "model/SignalStack.h"

#include <csignal>
#include <cstddef>
#include <sys/mman.h>

namespace {

constexpr std::size_t kAltStackBytes = 256 * 1024;

struct AltStack {
    void* memory = nullptr;

    bool Install()
    {
        if (memory)
            return true;
        stack_t current {};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_sp)
            return true;  // someone else gave this thread one already
        void* m = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return false;
        stack_t st {};
        st.ss_sp = m;
        st.ss_size = kAltStackBytes;
        st.ss_flags = 0;
        if (sigaltstack(&st, nullptr) != 0) {
            munmap(m, kAltStackBytes);
            return false;
        }
        // Stored only once registration succeeded, so non-null means this object owns a live
        // mapping; a stack found already installed leaves it null, and the destructor then leaves
        // that stack alone.
        memory = m;
        return true;
    }

    ~AltStack()
    {
        if (!memory)
            return;
        // Disabled before the unmap, or the thread would stay registered on memory that is gone.
        stack_t st {};
        st.ss_flags = SS_DISABLE;
        sigaltstack(&st, nullptr);
        munmap(memory, kAltStackBytes);
    }
};

}  // namespace

bool EnsureAltSignalStack()
{
    thread_local AltStack stack;
    return stack.Install();
}
