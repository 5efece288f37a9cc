// GoogleTest main of the export dialogs' screen test: the program runs itself again under
// xvfb-run so it gets an X display of its own, and uses the xcb platform.
#include "facade/api/VeduruHints.h"
#include "services/MetaTypes.h"
#include "support/VirtualDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    EnterVirtualDisplay(argc, argv, "1024x768x24");
    // Without a display (xvfb-run missing) the test skips.
    qputenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    RegisterMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
