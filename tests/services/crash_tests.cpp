// Crash reports: a probe program faults in several ways; its report and exit status are checked,
// and the reported frame of the faulting function is checked against gdb.
#include "services/CrashLogger.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The status is the raw value from waitpid, so it has to be decoded with WIFSIGNALED and WTERMSIG
// before it is compared with a signal number.
struct ProbeRun {
    int status = 0;
    QStringList report;  // messages of the report lines (after "CrashLogger - ")
    // Load address the probe printed on stdout; stays 0 when nothing could be parsed.
    unsigned long base = 0;
};

// Runs the probe as a process of its own, because each mode ends in a fatal signal. The report
// path goes in as the second argument and stdout into a file; both files are read back before the
// temporary folder is removed on return.
ProbeRun RunProbe(const char* mode)
{
    ProbeRun run;
    QTemporaryDir dir;
    const QString report = dir.filePath("SystemLog.log");
    const QString out = dir.filePath("stdout.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The path is copied into the actions by this call, so the temporary byte array may die at the
    // end of the statement.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.toLocal8Bit().constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Needs a name: argv keeps only a bare pointer into this buffer, which must live until the
    // spawn.
    const QByteArray reportPath = report.toLocal8Bit();
    char* argv[] = {const_cast<char*>(CRASH_PROBE_PATH), const_cast<char*>(mode),
                    const_cast<char*>(reportPath.constData()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, CRASH_PROBE_PATH, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Blocks until the probe has ended, so both files are complete when they are read below.
    waitpid(pid, &run.status, 0);

    QFile o(out);
    if (o.open(QIODevice::ReadOnly))
        run.base = QString(o.readAll()).section(' ', 1, 1).trimmed().toULong(nullptr, 16);
    QFile r(report);
    if (r.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString(r.readAll()).split('\n', Qt::SkipEmptyParts)) {
            EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}  ERROR \\[\\d+\\] "
                                           "CrashLogger - ")
                            .match(line)
                            .hasMatch())
                << line.toStdString();
            // Keeps everything after the first separator, so "... ERROR [7] CrashLogger - Error:
            // X" becomes "Error: X".
            run.report << line.section(" CrashLogger - ", 1);
        }
    }
    return run;
}

// Captures module, source file, function, decimal line and hex address without its 0x. For "prog:
// /src/a.cpp: Run(int) (12, 0x4f0)" they are "prog", "/src/a.cpp", "Run(int)", "12" and "4f0". The
// file may be empty, the other parts may not.
const QRegularExpression kFrame("^(.+): (.*): (.+) \\((\\d+), 0x([0-9a-f]+)\\)$");

// Keeps the frame lines in report order, so the first entry is the innermost reported frame. Lines
// that start with CrashLogger::addr2Line are dropped even if they have the shape of a frame.
QStringList Frames(const QStringList& report)
{
    QStringList frames;
    for (const QString& l : report)
        if (kFrame.match(l).hasMatch() && !l.startsWith("CrashLogger::addr2Line"))
            frames << l;
    return frames;
}

}  // namespace

TEST(CrashLogger, DivisionByZeroInWorkerThread)
{
    const ProbeRun run = RunProbe("divide-in-thread");
    // The probe must die of the signal itself; a normal exit fails here even if the report was
    // written.
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGFPE);
    ASSERT_GE(run.report.size(), 3);
    EXPECT_EQ(run.report[0], "CrashLogger::windowsExceptionHandler");
    EXPECT_EQ(run.report[1], "Error: EXCEPTION_INT_DIVIDE_BY_ZERO");
    const QStringList frames = Frames(run.report);
    ASSERT_FALSE(frames.isEmpty());
    // The first frame is the faulting function, resolved to file and line.
    const auto m = kFrame.match(frames.first());
    EXPECT_EQ(m.captured(1), "crash_probe");
    EXPECT_TRUE(m.captured(2).endsWith("crash_probe.cpp")) << frames.first().toStdString();
    EXPECT_TRUE(m.captured(3).startsWith("CrashProbeDivide")) << frames.first().toStdString();
    const int line = m.captured(4).toInt();
    EXPECT_GT(line, 0);

    // gdb, given the address relative to the program's load address, names the same line.
    const unsigned long address = m.captured(5).toULong(nullptr, 16);
    // With a base of 0 the subtraction below would hand gdb the absolute run-time address, which
    // means nothing in the file on disk.
    ASSERT_GT(run.base, 0u);
    QProcess gdb;
    // gdb only reads the executable and doesn't run it, hence the relative address: 0x555555555199
    // with base 0x555555554000 is asked for as 0x1199. The -nx option keeps personal start-up
    // files out, and -batch makes gdb quit after the command.
    gdb.start("/usr/bin/gdb", {"-nx", "-batch", "-ex",
                               QString("info line *0x%1").arg(address - run.base, 0, 16), CRASH_PROBE_PATH});
    ASSERT_TRUE(gdb.waitForFinished(120000));
    const QString said = gdb.readAllStandardOutput();
    EXPECT_TRUE(said.contains(QString("Line %1 of").arg(line))) << said.toStdString();
    EXPECT_TRUE(said.contains("CrashProbeDivide")) << said.toStdString();
    // The thread's entry and the C library follow.
    EXPECT_GE(frames.size(), 2);
}

TEST(CrashLogger, FaultKindsAndTheirReports)
{
    struct Case {
        const char* mode;
        int signal;
        const char* message;
    };
    const Case cases[] = {
        {"null-write", SIGSEGV, "Error: EXCEPTION_ACCESS_VIOLATION"},
        {"abort", SIGABRT, "Error: Unrecognized Exception"},
    };
    // A failing ASSERT leaves the whole test, so later cases are then not run; the trace names the
    // mode that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ProbeRun run = RunProbe(c.mode);
        ASSERT_TRUE(WIFSIGNALED(run.status));
        EXPECT_EQ(WTERMSIG(run.status), c.signal);
        ASSERT_GE(run.report.size(), 3);
        EXPECT_EQ(run.report[0], "CrashLogger::windowsExceptionHandler");
        EXPECT_EQ(run.report[1], c.message);
        EXPECT_FALSE(Frames(run.report).isEmpty());
    }
}

// The signal is the same SIGSEGV as for a null write, so only the message tells the two apart. The
// report is held to exactly one frame, that of the recursing function, where the other faults may
// list more.
TEST(CrashLogger, StackOverflowReportsOneFrame)
{
    const ProbeRun run = RunProbe("overflow-in-thread");
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    ASSERT_GE(run.report.size(), 3);
    EXPECT_EQ(run.report[1], "Error: EXCEPTION_STACK_OVERFLOW");
    const QStringList frames = Frames(run.report);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(kFrame.match(frames[0]).captured(3).startsWith("CrashProbeRecurse")) << frames[0].toStdString();
}

// Checks the mapping directly, without a crash. The last argument turns a SIGSEGV into a stack
// overflow, and a signal without a text of its own gets the general message. File names are cut
// after the last slash or backslash, and a name with neither comes back whole.
TEST(CrashLogger, MessagesAndFileNames)
{
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGFPE, FPE_INTOVF, false), "Error: EXCEPTION_INT_OVERFLOW");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGFPE, FPE_FLTINV, false),
                 "Error: EXCEPTION_FLT_INVALID_OPERATION");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGBUS, BUS_ADRALN, false),
                 "Error: EXCEPTION_DATATYPE_MISALIGNMENT");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGILL, ILL_PRVOPC, false), "Error: EXCEPTION_PRIV_INSTRUCTION");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGILL, ILL_ILLOPC, false),
                 "Error: EXCEPTION_ILLEGAL_INSTRUCTION");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGTRAP, TRAP_TRACE, false), "Error: EXCEPTION_SINGLE_STEP");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGSEGV, SEGV_MAPERR, true), "Error: EXCEPTION_STACK_OVERFLOW");
    EXPECT_STREQ(CrashLogger::ExceptionMessage(SIGSYS, 0, false), "Error: Unrecognized Exception");
    EXPECT_EQ(CrashLogger::FileNamePart("/usr/lib/libfoo.so"), "libfoo.so");
    EXPECT_EQ(CrashLogger::FileNamePart("C:\\zelk\\zelkgui.exe"), "zelkgui.exe");
    EXPECT_EQ(CrashLogger::FileNamePart("plain"), "plain");
}
