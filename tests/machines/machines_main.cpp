// GoogleTest main of the machines tests: a QCoreApplication inside a private network namespace,
// so the alarm port every leakage node listens on never collides with other tests.

#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
