// GoogleTest main of the web service tests: a QCoreApplication (the GUI thread of the facade
// calls) inside a private network namespace, so the services' fixed ports never collide. The
// factory stores (bucket port, firmware) live in an application folder of this run's own.

#include "services/FilePath.h"
#include "support/PrivateNetwork.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    OverrideApplicationFolder(folder.path() + "/app");
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    OverrideApplicationFolder(QString());
    return result;
}
