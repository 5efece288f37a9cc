#pragma once

#include <string>

// Names the calling thread so debuggers, top and crash reports show it.
// The kernel keeps at most 15 bytes; longer names are cut at a UTF-8
// character boundary. Never fails.
void SetCurrentThreadName(const std::string& name);

// The name the kernel holds for the calling thread (empty when unavailable).
std::string CurrentThreadName();

// The part of a name that fits the kernel's limit (15 bytes), cut so that
// no UTF-8 sequence is split.
std::string ThreadNameForKernel(const std::string& name);
