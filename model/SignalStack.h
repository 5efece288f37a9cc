#pragma once

// Gives the calling thread an alternate signal stack (once per thread), so a fault
// handler can still run after the thread's own stack overflowed. The stack is
// released when the thread ends. Returns false when none could be installed.
bool EnsureAltSignalStack();
