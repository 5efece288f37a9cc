// GoogleTest main of the terminal's tests: an offscreen QApplication with the kit's pictures.
#include "CustomControls/CustomControls.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitCustomControls();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
