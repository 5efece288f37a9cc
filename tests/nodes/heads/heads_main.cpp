// GoogleTest main of the head and network node tests: a QCoreApplication inside a private network
// namespace with a local broadcast route, for kestro's fixed ports and the rotator sentence.

#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv, "ip link set lo up && ip route add broadcast 255.255.255.255 dev lo table local");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
