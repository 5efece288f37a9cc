#pragma once
// One QCoreApplication for the Qt-based tests of this executable, made on first use.

#include <QCoreApplication>

inline QCoreApplication* EnsureQtApp() {
    static int argc = 1;
    static char name[] = "engine_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // lives until exit
    return QCoreApplication::instance();
}
