// GoogleTest main of the navigation tests: a QCoreApplication inside a private network namespace,
// so the POS MV data and display ports (UDP 5602, 5600) of the sender tests never collide with other tests.

#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
