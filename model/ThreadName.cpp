/*
 * Cuts a thread name to what the kernel accepts, sets it on the calling thread and reads it back.
 */
#include "model/ThreadName.h"

#include <pthread.h>

namespace
{
constexpr std::size_t kKernelNameBytes = 15;
}

std::string ThreadNameForKernel(const std::string& name)
{
    // With no NUL, find gives npos and substr keeps the whole string.
    std::string cut = name.substr(0, name.find('\0'));
    if (cut.size() <= kKernelNameBytes)
        return cut;
    // If byte 14 starts a two-byte character, byte 15 is a continuation and end drops to 14.
    std::size_t end = kKernelNameBytes;
    // Step back over continuation bytes so a multi-byte character is not split.
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
        --end;
    return cut.substr(0, end);
}

void SetCurrentThreadName(const std::string& name)
{
    const std::string kernelName = ThreadNameForKernel(name);
    pthread_setname_np(pthread_self(), kernelName.c_str());
}

std::string CurrentThreadName()
{
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0)
        return std::string();
    return std::string(buffer);
}
