// GoogleTest main of the image-and-info screen tests: inside a private network namespace, the program runs
// itself again under xvfb-run so it gets an X display of its own, and uses the xcb platform.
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
    EnterPrivateNetwork(argc, argv);
    EnterVirtualDisplay(argc, argv);
    // Without a display (xvfb-run missing) the tests skip.
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
