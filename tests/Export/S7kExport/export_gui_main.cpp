// GoogleTest main of the export dialogs: a QApplication on the offscreen platform.

#include "facade/api/VeduruHints.h"
#include "services/MetaTypes.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
