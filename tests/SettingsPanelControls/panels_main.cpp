// GoogleTest main of the panel tests: one offscreen QApplication with the custom controls'
// resources and the types the panels' signals carry.

#include "CustomControls/CustomControls.h"
#include "model/StateEnums.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InitCustomControls();
    qRegisterMetaType<PingMode>("PingMode");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
