/*
 * Turns a fatal signal into a text report of the fault and its stack frames, then lets the signal
 * end the process. Init does the work that would be unsuitable in signal context and installs
 * signalHandler; the handler names the fault, walks the stack and passes addresses to Addr2Line,
 * which has Resolve run an external symbol tool and hands finished lines to Emit. The file-level
 * globals link the two phases: Init and SetReportFile fill in the descriptor, the UTC offset and
 * the tool's path, and the handler reads them. Before SetReportFile has opened a file, report
 * lines reach just the standard error stream.
 */
#include "services/CrashLogger.h"

#include <log4cpp/Category.hh>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include "model/SignalStack.h"

namespace {

log4cpp::Category& crashLog = log4cpp::Category::getInstance("CrashLogger");

// Everything the handler needs is prepared here, outside signal context.
int g_reportFd = -1;
// Added to the UTC clock in Emit, because localtime_r may take locks and so has no place in a
// signal handler. The offset stays as it was when Init last ran.
long g_gmtOffset = 0;  // seconds east of UTC at Init
// An empty path means that no symbol tool was found: Resolve then returns false and Addr2Line
// falls back on the name dladdr gives.
char g_resolver[64] = {};
// Set by the first thread that enters signalHandler and never cleared, so a process writes at most
// one report. An atomic_flag is lock-free by definition, which a signal handler needs.
std::atomic_flag g_reporting = ATOMIC_FLAG_INIT;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// ---- signal-safe text building -------------------------------------------------------

class Line {
public:
    // The append methods stop at 1535 characters and drop the rest silently, so a long symbol name
    // shortens a line but cannot overrun the buffer. A null pointer adds nothing.
    Line& Text(const char* s)
    {
        while (s && *s && m_len < sizeof m_buf - 1)
            m_buf[m_len++] = *s++;
        return *this;
    }
    Line& Text(const char* s, size_t n)
    {
        for (size_t i = 0; i < n && m_len < sizeof m_buf - 1; ++i)
            m_buf[m_len++] = s[i];
        return *this;
    }
    // Digits come out lowest first, so they are collected in tmp and written backwards. The
    // do-while gives "0" for zero, and 24 places hold the 20 digits of the largest 64-bit value.
    // width is a minimum: 7 with width 3 gives "007", while 1234 with width 3 stays "1234".
    Line& Unsigned(unsigned long long v, int width = 0, char pad = '0')
    {
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        for (int i = n; i < width; ++i)
            Char(pad);
        while (n)
            Char(tmp[--n]);
        return *this;
    }
    Line& Hex(unsigned long long v)
    {
        static const char digits[] = "0123456789abcdef";
        char tmp[17];
        int n = 0;
        do {
            tmp[n++] = digits[v & 15];
            v >>= 4;
        } while (v);
        while (n)
            Char(tmp[--n]);
        return *this;
    }
    Line& Char(char c)
    {
        if (m_len < sizeof m_buf - 1)
            m_buf[m_len++] = c;
        return *this;
    }
    // The text has no terminating zero; use it together with Size(), or copy it and add one, as
    // Resolve does.
    const char* Data() const { return m_buf; }
    size_t Size() const { return m_len; }

private:
    // A fixed array inside the object keeps the heap out of the handler, where malloc's lock may
    // already be held by the interrupted code.
    char m_buf[1536];
    size_t m_len = 0;
};

// Continues after a partial write and after an interruption; any other error drops the rest, since
// a crash report has nowhere to report its own failure. A negative descriptor writes nothing, so
// Emit need not check whether a report file is open.
void WriteAll(int fd, const char* data, size_t n)
{
    while (fd >= 0 && n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        data += w;
        n -= size_t(w);
    }
}

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
    // lengths follow one formula. Day 0 of 1970 becomes 719468: era 4, day 135080 of the era, year
    // 369 of the era, day 306 of the year, month index 10, which yields January 1 and 369 + 1600 +
    // 1 = 1970.
    z += 719468;
    // An era is 400 years or 146097 days. Integer division truncates toward zero, so negative
    // values are shifted first to round down instead.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = int(yoe + era * 400 + (m <= 2));
}

// One report line in the layout of the program's log: "%d %6p [%t] %c - %m%n".
void Emit(const Line& message)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = now.tv_sec + g_gmtOffset;
    long long days = local / 86400;
    long long secs = local % 86400;
    // The remainder takes the sign of the dividend, so a local time before 1970 needs a borrow
    // from the day: -1 becomes day -1, second 86399, or 1969-12-31 23:59:59.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int y;
    unsigned mo, d;
    CivilFromDays(days, y, mo, d);
    Line out;
    out.Unsigned(unsigned(y), 4).Char('-').Unsigned(mo, 2).Char('-').Unsigned(d, 2).Char(' ');
    out.Unsigned(unsigned(secs / 3600), 2).Char(':').Unsigned(unsigned(secs / 60 % 60), 2).Char(':');
    out.Unsigned(unsigned(secs % 60), 2).Char(',').Unsigned(unsigned(now.tv_nsec / 1000000), 3);
    // One space separates the fields and the other pads "ERROR" to the six characters of %6p.
    out.Text("  ERROR [").Unsigned(static_cast<unsigned long long>(pthread_self())).Text("] CrashLogger - ");
    out.Text(message.Data(), message.Size()).Char('\n');
    WriteAll(g_reportFd, out.Data(), out.Size());
    WriteAll(STDERR_FILENO, out.Data(), out.Size());
}

void Emit(const char* text)
{
    Line l;
    l.Text(text);
    Emit(l);
}

// Runs the symbol resolver for one module-relative address and parses "function\nfile:line\n".
bool Resolve(const char* module, uintptr_t address, char* function, size_t functionSize, char* file,
             size_t fileSize, unsigned long& line, int& status)
{
    // The outputs are reset before any early return, so the caller can read them after a failure
    // too. A status of -1 means the tool gave no exit status.
    function[0] = '\0';
    file[0] = '\0';
    line = 0;
    status = -1;
    if (!g_resolver[0] || !module || !module[0])
        return false;
    int fds[2];
    // The close-on-exec flag does not pass to the copy dup2 makes, so the tool keeps its standard
    // output while both original pipe ends close at execve.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    Line addr;
    addr.Text("0x").Hex(address);
    char addrText[32];
    std::memcpy(addrText, addr.Data(), addr.Size());
    addrText[addr.Size()] = '\0';

    // _Fork skips the atfork handlers that fork would run and is async-signal-safe. For the same
    // reason the child makes nothing but plain system calls, and leaves through _exit if execve
    // fails, with no exit handlers or stream flushing.
    const pid_t child = _Fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, STDERR_FILENO);
        char dashF[] = "-f", dashC[] = "-C", dashE[] = "-e";
        char* argv[] = {g_resolver, dashF, dashC, dashE, const_cast<char*>(module), addrText, nullptr};
        char* envp[] = {nullptr};
        execve(g_resolver, argv, envp);
        _exit(127);
    }
    // The parent must drop its own write end, or the read loop below would never see end of file
    // once the tool has exited.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return false;
    }
    char out[2048];
    size_t got = 0;
    for (;;) {
        const ssize_t r = read(fds[0], out + got, sizeof out - 1 - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
        if (got == sizeof out - 1)
            break;
    }
    out[got] = '\0';
    // Closed before waiting: if the loop stopped on a full buffer, a tool that is still writing
    // gets a broken pipe instead of blocking forever while waitpid waits for it.
    close(fds[0]);
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128;

    // Without a complete first line there is no function name to use. A failed execve ends here,
    // with empty output and status 127.
    char* nl = std::strchr(out, '\n');
    if (!nl)
        return false;
    *nl = '\0';
    const char* second = nl + 1;
    size_t fn = std::strlen(out);
    if (fn >= functionSize)
        fn = functionSize - 1;
    std::memcpy(function, out, fn);
    function[fn] = '\0';
    // "file:line" possibly followed by " (discriminator n)"
    const char* end = std::strchr(second, '\n');
    size_t len = end ? size_t(end - second) : std::strlen(second);
    const char* space = static_cast<const char*>(std::memchr(second, ' ', len));
    if (space)
        len = size_t(space - second);
    // "file:line", or "file:line:column" from elfutils
    auto digitsOnly = [](const char* b, const char* e) {
        if (b >= e)
            return false;
        for (const char* p = b; p < e; ++p)
            if (*p < '0' || *p > '9')
                return false;
        return true;
    };
    const char* stop = second + len;
    const char* c2 = nullptr;
    const char* c1 = nullptr;
    // Remembers the last two colons. For "/src/a.cpp:42:7" both tails are digits, so the file ends
    // at c1 and the line is 42. For "/src/a:b.cpp:42" the part after c1 is "b.cpp", so the last
    // colon alone splits it and the line is again 42.
    for (const char* p = second; p < stop; ++p)
        if (*p == ':') {
            c1 = c2;
            c2 = p;
        }
    const char* fileEnd = nullptr;
    const char* lineBegin = nullptr;
    const char* lineEnd = nullptr;
    if (c2 && c1 && digitsOnly(c1 + 1, c2) && digitsOnly(c2 + 1, stop)) {
        fileEnd = c1;
        lineBegin = c1 + 1;
        lineEnd = c2;
    } else if (c2) {
        fileEnd = c2;
        lineBegin = c2 + 1;
        lineEnd = stop;
    }
    if (fileEnd) {
        size_t fl = size_t(fileEnd - second);
        if (fl >= fileSize)
            fl = fileSize - 1;
        std::memcpy(file, second, fl);
        file[fl] = '\0';
        for (const char* p = lineBegin; p < lineEnd && *p >= '0' && *p <= '9'; ++p)
            line = line * 10 + unsigned(*p - '0');
    }
    if (std::strcmp(file, "??") == 0)
        file[0] = '\0';
    return true;
}

const char* FileNamePartC(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    return last;
}

// Resolves and logs one frame. lookupBias is 1 for return addresses (the call lies before).
void Addr2Line(uintptr_t address, uintptr_t lookupBias)
{
    const char* modulePath = nullptr;
    const char* module = "Unknown Module";
    // A return address points past its call, possibly at the next source line or even the next
    // function. One byte less falls inside the call. The bias serves the lookup; the log shows the
    // address unchanged.
    uintptr_t relative = address - lookupBias;
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(address - lookupBias), &info) != 0 && info.dli_fname) {
        modulePath = info.dli_fname;
        if (!modulePath[0]) {
            // The main program reports an empty name; the kernel knows its path.
            static char self[260];
            const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            if (n > 0) {
                self[n] = '\0';
                modulePath = self;
            }
        }
        if (modulePath[0])
            module = FileNamePartC(modulePath);
        const auto* header = static_cast<const Elf64_Ehdr*>(info.dli_fbase);
        // Shared libraries and position-independent programs are looked up by their offset from
        // the load base: base 0x7f0000000000 and return address 0x7f0000001235 give 0x1234. A
        // fixed-address executable keeps its absolute address.
        if (header && header->e_type == ET_DYN)
            relative -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    }

    char function[255];
    char file[512];
    unsigned long line = 0;
    int status = -1;
    const bool ran = modulePath && Resolve(modulePath, relative, function, sizeof function, file, sizeof file,
                                            line, status);
    if (!ran || !function[0] || std::strcmp(function, "??") == 0) {
        Line fail;
        fail.Text("CrashLogger::addr2Line: Failed to resolve address ").Hex(address);
        if (status < 0)
            fail.Char('-').Unsigned(unsigned(-status));
        else
            fail.Unsigned(unsigned(status));
        Emit(fail);
        // The nearest exported symbol stands in when the tool gives no name. It must fit with its
        // terminating zero, otherwise the frame reads "Unknown Function".
        const char* dynamicName = (modulePath && info.dli_sname) ? info.dli_sname : nullptr;
        const size_t n = dynamicName ? std::strlen(dynamicName) : 0;
        if (n && n < sizeof function) {
            std::memcpy(function, dynamicName, n + 1);
        } else {
            std::strcpy(function, "Unknown Function");
        }
    }
    if (!ran || line == 0) {
        Line fail;
        fail.Text("CrashLogger::addr2Line: Failed to resolve line for ").Hex(address);
        if (status < 0)
            fail.Char('-').Unsigned(unsigned(-status));
        else
            fail.Unsigned(unsigned(status));
        Emit(fail);
        line = 0;
        file[0] = '\0';
    }
    Line frame;
    frame.Text(module).Text(": ").Text(file).Text(": ").Text(function).Text(" (").Unsigned(line);
    frame.Text(", 0x").Hex(address).Char(')');
    Emit(frame);
}

// Takes the registers saved at the moment of the fault, not the handler's own. On other processors
// both values are 0, which turns off the stack overflow test and the stack walk in signalHandler.
uintptr_t ContextPc(void* context, uintptr_t* sp)
{
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    *sp = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    *sp = uintptr_t(uc->uc_mcontext.sp);
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    *sp = 0;
    return 0;
#endif
}

}  // namespace

// Returns string literals, so the handler can call it without allocating. The overflow flag wins
// over the signal code, and SIGABRT has no case of its own, so it reads "Unrecognized Exception".
const char* CrashLogger::ExceptionMessage(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        if (stackOverflow)
            return "Error: EXCEPTION_STACK_OVERFLOW";
#ifdef SEGV_BNDERR
        if (code == SEGV_BNDERR)
            return "Error: EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
#endif
        return "Error: EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
        if (code == BUS_ADRALN)
            return "Error: EXCEPTION_DATATYPE_MISALIGNMENT";
        return "Error: EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "Error: EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "Error: EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV: return "Error: EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "Error: EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND: return "Error: EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES: return "Error: EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "Error: EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB: return "Error: EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default: return "Error: Unrecognized Exception";
        }
    case SIGILL:
        if (code == ILL_PRVOPC || code == ILL_PRVREG)
            return "Error: EXCEPTION_PRIV_INSTRUCTION";
        return "Error: EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
        if (code == TRAP_TRACE)
            return "Error: EXCEPTION_SINGLE_STEP";
        return "Error: EXCEPTION_BREAKPOINT";
    default:
        return "Error: Unrecognized Exception";
    }
}

std::string CrashLogger::FileNamePart(const std::string& path)
{
    return FileNamePartC(path.c_str());
}

void CrashLogger::SetReportFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const int old = g_reportFd;
    // The new descriptor is in place before the old one is closed, so a crash in between does not
    // write to a closed file. If opening fails, the value is -1 and the previous file is given up
    // as well.
    g_reportFd = fd;
    if (old >= 0)
        close(old);
}

void CrashLogger::Init()
{
    if (crashLog.isInfoEnabled())
        crashLog.info("Init crash logger");

    // Load what the handler touches now: the unwinder (backtrace loads libgcc_s on first
    // use), the loader's symbol tables and the local time offset.
    void* warm[4];
    backtrace(warm, 4);
    Dl_info info;
    dladdr(reinterpret_cast<void*>(&CrashLogger::Init), &info);
    const time_t now = time(nullptr);
    tm local {};
    localtime_r(&now, &local);
    g_gmtOffset = local.tm_gmtoff;
    // The first executable candidate wins; Resolve understands the output of either tool.
    for (const char* candidate : {"/usr/bin/eu-addr2line", "/usr/bin/addr2line"}) {
        if (access(candidate, X_OK) == 0) {
            std::strncpy(g_resolver, candidate, sizeof g_resolver - 1);
            break;
        }
    }

    EnsureAltSignalStack();
    struct sigaction action {};
    action.sa_sigaction = &CrashLogger::signalHandler;
    // SA_ONSTACK moves the handler to the alternate stack, without which a stack overflow would
    // leave it no room to run. Alternate stacks belong to a thread, so the call above covers the
    // calling thread.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

void CrashLogger::signalHandler(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (g_reporting.test_and_set()) {
        // Another thread is writing its report and will end the process.
        for (;;)
            pause();
    }
    uintptr_t sp = 0;
    const uintptr_t pc = ContextPc(context, &sp);
    const uintptr_t faultAddress = reinterpret_cast<uintptr_t>(info->si_addr);
    // A fault within 64 KiB of the stack pointer, on either side, is taken as stack overflow: a
    // fault 8 bytes below it counts, while a null pointer access lies far away.
    const bool overflow = signal == SIGSEGV && sp != 0 &&
                          (faultAddress > sp ? faultAddress - sp : sp - faultAddress) < 64 * 1024;

    Emit("CrashLogger::windowsExceptionHandler");
    Emit(ExceptionMessage(signal, info->si_code, overflow));

    if (overflow || pc == 0) {
        Addr2Line(pc, 0);
    } else {
        void* frames[128];
        const int n = backtrace(frames, 128);
        int first = -1;
        // The walk starts inside the handler, so the frames before the faulting instruction belong
        // to signal delivery and are skipped. If it is found at index 2, it is logged with bias 0,
        // being the instruction itself, and index 3 onward with bias 1 as return addresses.
        for (int i = 0; i < n; ++i)
            if (reinterpret_cast<uintptr_t>(frames[i]) == pc) {
                first = i;
                break;
            }
        if (first < 0) {
            // The unwinder did not pass through the signal frame: report the faulting
            // instruction, then what it found.
            Addr2Line(pc, 0);
            first = n;
        } else {
            Addr2Line(pc, 0);
            ++first;
        }
        for (int i = first; i < n; ++i)
            Addr2Line(reinterpret_cast<uintptr_t>(frames[i]), 1);
    }

    // End with the signal's own default action and status.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    errno = savedErrno;
    // The signal is blocked while its handler runs, so this one stays pending until the handler
    // returns and then meets the default action set above. The parent process thus sees the real
    // signal as the cause of death.
    raise(signal);
}
