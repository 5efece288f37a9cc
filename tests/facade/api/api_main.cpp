// GoogleTest main of the facade interface tests: a QCoreApplication for the queued deliveries and
// the hint types registered as the program registers them.

#include "facade/api/VeduruHints.h"
#include "services/MetaTypes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
