// GoogleTest main of the terminal's screen test: the program runs itself again under xvfb-run so
// it gets an X display of its own, and uses the xcb platform.
#include "CustomControls/CustomControls.h"
#include "support/VirtualDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterVirtualDisplay(argc, argv, "1700x1100x24");
    // Without a display (xvfb-run missing) the test skips.
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
