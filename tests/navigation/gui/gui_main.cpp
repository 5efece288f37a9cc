// GoogleTest main of the INS dialogs' tests: an offscreen QApplication inside a private network
// namespace (kestro's and the POS's fixed ports).

#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // 10.77.0.2: the POS stand-in of navigation/PosRig.h.
    EnterPrivateNetwork(argc, argv, "ip link set lo up && ip addr add 10.77.0.2/32 dev lo");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
