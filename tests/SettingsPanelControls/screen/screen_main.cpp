// GoogleTest main of the side panel's screen test: the program runs itself again under
// xvfb-run so it has an X display of its own, and uses the xcb platform.
#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "support/VirtualDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterVirtualDisplay(argc, argv, "1280x1024x24");
    // Without a display (xvfb-run missing) the test skips.
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
