// GoogleTest main of the facade's live tests: a QCoreApplication inside a private network
// namespace, so kestro's fixed ports never collide.

#include "facade/api/VeduruHints.h"
#include "machines/SonarDataMachine.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // 10.77.0.2: the POS stand-in, an address the RTK relay may announce. ZELK_TEST_SMALL_DISK: a
    // 3 MiB tmpfs of the program's own mount namespace, a disk that fills while recording.
    EnterPrivateNetwork(argc, argv,
                        "ip link set lo up && ip addr add 10.77.0.2/32 dev lo && "
                        "ZELK_TEST_SMALL_DISK=$(mktemp -d) && mount -t tmpfs -o size=3m zelk_small "
                        "\"$ZELK_TEST_SMALL_DISK\" && export ZELK_TEST_SMALL_DISK",
                        "-rnm");
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
