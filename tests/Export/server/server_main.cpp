// GoogleTest main of the 7k server tests: a QCoreApplication for sockets and queued calls, inside
// a private network namespace whose loopback also carries a second address, 10.9.9.9, so that
// binding to one address and refusing the other can be shown.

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
