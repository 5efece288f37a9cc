// GoogleTest main of the 7k server panel's tests: an offscreen QApplication inside a private
// network namespace, so the head's and the 7k server's fixed ports never collide.

#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A second address on loopback shows that the 7k server does not listen on every address.
    EnterPrivateNetwork(argc, argv, "ip link set lo up && ip addr add 10.77.0.2/32 dev lo");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
