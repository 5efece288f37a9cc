// GoogleTest main of the web service tests: a QCoreApplication (the GUI thread of the facade
// calls) inside a private network namespace, so the services' fixed ports never collide.

#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
