// GoogleTest main of the app tests: an offscreen QApplication inside a private network namespace
// (loopback up, broadcast routed to it), so kestro's and the remote services' fixed ports never
// collide.
#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv,
                        "ip link set lo up && ip addr add 127.0.0.2/8 dev lo 2>/dev/null; "
                        "ip route add broadcast 255.255.255.255 dev lo table local 2>/dev/null; true");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
