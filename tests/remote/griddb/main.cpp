// GoogleTest main with a QCoreApplication for the writer's thread and queued calls. The database
// server is reached on its Unix socket, so no network namespace is needed.

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
