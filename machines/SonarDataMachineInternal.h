#pragma once
// Shared by the live machine's source files: its log category and the guard that moves a call
// onto the machine's thread (only the newest of a burst runs; the caller returns) and keeps it
// when it meets a head that owes a reply.

#include <log4cpp/Category.hh>

namespace live_machine {
inline log4cpp::Category& Log() { return log4cpp::Category::getInstance("SonarDataMachine"); }
}  // namespace live_machine

#define QUEUED(name, ...)                                                       \
    if (!_QueueToMachineThread(name, Qt::QueuedConnection, ##__VA_ARGS__)) \
        return;                                                             \
    const ChangeScope changeScope_(this, name, {__VA_ARGS__})
