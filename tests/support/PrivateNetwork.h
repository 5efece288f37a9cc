// Re-runs the test program inside a private network namespace (unshare -rn) so fixed ports never
// collide with other tests and no packet leaves the machine. ZELK_TEST_NETNS tells the child it is
// inside ("1"), or that no namespace could be had ("0": the namespace tests skip).
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The program runs inside its private namespace (EnterPrivateNetwork succeeded).
inline bool InPrivateNetwork() {
    const char* v = std::getenv("ZELK_TEST_NETNS");
    return v && v[0] == '1';
}

// setup: shell commands run inside the namespace before the program (loopback up by default).
// flags: unshare's namespaces; "-rnm" adds a mount namespace of the program's own, where setup may
// mount a small tmpfs (a full disk for a test).
inline void EnterPrivateNetwork(int argc, char** argv, const char* setup = "ip link set lo up",
                                const char* flags = "-rn") {
    if (std::getenv("ZELK_TEST_NETNS")) return;  // already inside (or known to be unavailable)
    if (std::system((std::string("unshare ") + flags + " true >/dev/null 2>&1").c_str()) != 0) {
        setenv("ZELK_TEST_NETNS", "0", 1);
        return;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        setenv("ZELK_TEST_NETNS", "0", 1);
        return;
    }
    self[n] = 0;
    setenv("ZELK_TEST_NETNS", "1", 1);
    const std::string script = std::string(setup) + " && exec \"$0\" \"$@\"";
    std::vector<char*> args = {const_cast<char*>("unshare"), const_cast<char*>(flags), const_cast<char*>("sh"),
                               const_cast<char*>("-c"), const_cast<char*>(script.c_str()), self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    setenv("ZELK_TEST_NETNS", "0", 1);  // exec failed: run here, the namespace tests skip
}
