// GoogleTest main of the scripted-head machine tests: a QCoreApplication inside a private network
// namespace, so the head's fixed ports never collide.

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
