// GoogleTest main of the engine tests: a QCoreApplication for sockets, timers and queued calls,
// run inside a private network namespace with loopback up, so that the fixed head ports
// (2209-2212, 23) never collide with other tests and no packet leaves the machine.
// Tests that need the namespace ask InPrivateNetwork() (LinkPeers.h).

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
void EnterPrivateNetwork(int argc, char** argv) {
    const char* state = std::getenv("ZELK_TEST_NETNS");
    if (state) return;  // already inside (or known to be unavailable)
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0) {
        setenv("ZELK_TEST_NETNS", "0", 1);
        return;
    }
    setenv("ZELK_TEST_NETNS", "1", 1);
    std::vector<char*> args;
    args.push_back(const_cast<char*>("unshare"));
    args.push_back(const_cast<char*>("-rn"));
    args.push_back(const_cast<char*>("sh"));
    args.push_back(const_cast<char*>("-c"));
    args.push_back(const_cast<char*>("ip link set lo up && exec \"$0\" \"$@\""));
    args.push_back(const_cast<char*>("/proc/self/exe"));
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0) {
        self[n] = 0;
        args.back() = self;
    }
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    setenv("ZELK_TEST_NETNS", "0", 1);  // exec failed: run here, the namespace tests skip
}
}  // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
