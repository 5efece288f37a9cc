// GoogleTest main of the INS dialogs' tests: an offscreen QApplication inside a private network
// namespace (the head's and the POS's fixed ports).

#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv, "ip link set lo up && ip addr add 127.0.0.2/8 dev lo");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
