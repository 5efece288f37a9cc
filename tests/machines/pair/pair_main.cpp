// GoogleTest main of the head-pair tests: a QCoreApplication inside a private network namespace
// so the fixed head ports, the command service and the alarm
// port never collide; the whole loopback net is there for two kestros side by side.

#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
