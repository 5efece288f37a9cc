// GoogleTest main of the WebSocket service tests: a QCoreApplication inside a private network
// namespace with loopback up and one further local address (10.9.9.9) for the listen tests.

#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv, "ip link set lo up && ip addr add 10.9.9.9/32 dev lo");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
