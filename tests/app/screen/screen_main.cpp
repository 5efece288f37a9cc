// GoogleTest main of the on-screen program tests: inside a private network namespace (loopback,
// broadcast routed to it) the program runs itself again under xvfb-run, so it has an X display of
// its own, and uses the xcb platform.
#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

void EnterVirtualDisplay(int argc, char** argv)
{
    if (std::getenv("ZELK_TEST_XVFB"))
        return;
    setenv("ZELK_TEST_XVFB", "1", 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return;
    self[n] = 0;
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1600x1000x24"), self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
}

}  // namespace

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv,
                        "ip link set lo up && ip route add broadcast 255.255.255.255 dev lo table local");
    EnterVirtualDisplay(argc, argv);
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
