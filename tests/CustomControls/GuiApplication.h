#pragma once
// The one QApplication of the test program, with the custom controls' resources registered.

#include "CustomControls/CustomControls.h"

#include <QApplication>

inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "customcontrols_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QApplication(argc, argv);
        InitCustomControls();
    }
}
