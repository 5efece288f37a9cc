// GoogleTest main of the rotator tests: a QCoreApplication inside a private network namespace,
// so the rotator's built-in address is unreachable and the stand-ins see only these tests.

#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
