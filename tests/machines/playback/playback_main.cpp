// GoogleTest main of the playback tests: a QCoreApplication inside a private network namespace,
// because every leakage node of a playback graph listens on the alarm port, and a mount namespace
// of its own, where a test may mount a folder read-only.

#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv, "ip link set lo up", "-rnm");
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
