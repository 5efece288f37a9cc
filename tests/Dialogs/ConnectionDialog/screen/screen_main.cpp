// GoogleTest main of the connection dialog's screen tests: inside a private network namespace, the
// program runs itself again under xvfb-run so it gets an X display of its own (xcb platform).
#include "CustomControls/CustomControls.h"
#include "Dialogs/ConnectionDialog/ConnectionId.h"
#include "Engine/SonarInfo.h"
#include "support/PrivateNetwork.h"
#include "support/VirtualDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv, "ip link set lo up");
    EnterVirtualDisplay(argc, argv);
    // Without a display (xvfb-run missing) the tests skip.
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterSonarInfoMetaTypes();
    zelk_gui_facade::CD::RegisterIdMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
