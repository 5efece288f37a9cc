// GoogleTest main of the image-and-info view tests: one QApplication offscreen, the pictures of
// the GUI's resource file loaded, inside a private network namespace.
#include "CustomControls/CustomControls.h"
#include "facade/api/VeduruHints.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitCustomControls();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
