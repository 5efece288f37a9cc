#pragma once
// Crash reports: a fatal signal (bad memory access, division by zero, stack overflow,
// abort, ...) on any thread writes the fault's name and one line per stack frame into
// the system log, then the process ends with that signal.
//
// The report is written from inside the signal handler, so it does not go through
// log4cpp (whose locks and allocations could deadlock there): it is formatted like the
// program's log lines, category "CrashLogger", priority ERROR, and appended with plain
// write() calls to the system log file (SetReportFile) and to the standard error stream.

#include <csignal>
#include <string>

class CrashLogger {
public:
    // Logs "Init crash logger" and installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL,
    // SIGTRAP and SIGABRT, replacing earlier ones; gives the calling thread an alternate
    // signal stack. May be called again (the handler stays one).
    static void Init();

    // The file the report is appended to (normally the system log). Opened at once.
    static void SetReportFile(const std::string& path);

    // The report's name of a fault: "Error: EXCEPTION_ACCESS_VIOLATION" and so on.
    static const char* ExceptionMessage(int signal, int code, bool stackOverflow);

    // The part of a path after the last "/" or "\\"; the whole text when it has neither.
    static std::string FileNamePart(const std::string& path);

private:
    static void signalHandler(int signal, siginfo_t* info, void* context);
};
