#pragma once
// Registration of the program's queued-connection argument types with Qt's meta-type
// system, under the names the signal and slot signatures use.

#include <QByteArray>
#include <vector>

// Registers the table once per process (further calls change nothing). Call on the GUI
// thread right after the application object exists, before any worker thread starts.
void RegisterMetaTypes();

// The names RegisterMetaTypes registers, in order.
std::vector<QByteArray> RegisteredMetaTypeNames();
