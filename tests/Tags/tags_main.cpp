// GoogleTest main of the tag GUI tests: one QApplication (offscreen) inside a private network
// namespace, because the playback graph of a recorded machine listens on the alarm port.

#include "CustomControls/CustomControls.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
