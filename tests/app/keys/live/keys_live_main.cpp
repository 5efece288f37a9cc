// GoogleTest main of the live key tests: an offscreen QApplication inside a private network
// namespace, so kestro's fixed ports never collide.

#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
