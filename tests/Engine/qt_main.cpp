// GoogleTest main of the engine tests (and of other programs that need fixed ports): a
// QCoreApplication for sockets, timers and queued calls, inside a private network namespace.
// Tests that need the namespace ask InPrivateNetwork() (LinkPeers.h).

#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
