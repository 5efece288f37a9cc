// GoogleTest main of the on-screen program tests: inside a private network namespace (loopback,
// broadcast routed to it) the program runs itself again under xvfb-run, so it has an X display of
// its own, and uses the xcb platform.
#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"
#include "support/VirtualDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv,
                        "ip link set lo up && ip route add broadcast 255.255.255.255 dev lo table local");
    EnterVirtualDisplay(argc, argv, "1600x1000x24");
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
