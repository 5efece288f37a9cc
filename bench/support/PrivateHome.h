// Runs a benchmark with a settings folder of its own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Settings paths are fixed before main, so the first call re-executes the program with HOME and
// XDG_CONFIG_HOME in a fresh folder under /tmp named after `name`. Returns only in the re-executed
// program; false when the folder or the exec fails (the cause is printed).
inline bool EnterPrivateHome(const char* name, char** argv)
{
    if (std::getenv("ZELK_BENCH_PRIVATE_HOME"))
        return true;
    std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return false;
    }
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("HOME", pattern.c_str(), 1);
    setenv("ZELK_BENCH_PRIVATE_HOME", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return false;
}
