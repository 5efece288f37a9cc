// GoogleTest main of the head and network node tests: a QCoreApplication run inside a private
// network namespace with loopback up and a local broadcast route, so that kestro's fixed ports
// never collide with other tests and no datagram leaves the machine.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
void EnterPrivateNetwork(int argc, char** argv) {
    if (std::getenv("ZELK_TEST_NETNS")) return;
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0) {
        setenv("ZELK_TEST_NETNS", "0", 1);
        return;
    }
    setenv("ZELK_TEST_NETNS", "1", 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        setenv("ZELK_TEST_NETNS", "0", 1);
        return;
    }
    self[n] = 0;
    std::vector<char*> args = {const_cast<char*>("unshare"), const_cast<char*>("-rn"), const_cast<char*>("sh"),
                               const_cast<char*>("-c"),
                               const_cast<char*>("ip link set lo up && ip route add broadcast 255.255.255.255 dev lo "
                                                 "table local && exec \"$0\" \"$@\""),
                               self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    setenv("ZELK_TEST_NETNS", "0", 1);
}
}  // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
