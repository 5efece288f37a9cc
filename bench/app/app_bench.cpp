// zelkgui as a user meets it, beside a bare empty QMainWindow program (this binary with
// --bare-window): the time from start until the window is mapped, and
// the CPU seconds per minute while the live wedge runs on kestro at 20 pings per second, beside the
// bare window and beside kestro producing the pings (an idle window stays below the clock tick).
// Then the whole program at the head's top rate: kestro at 60 pings per second, every chain on
// (water column and sidescan display, motion and leakage detection, the 7k server with one client
// reading every record it offers), recording started with the "X" key; CPU per ping over all of
// zelkgui's threads and per thread, the GUI thread's share of a core, beside kestro's CPU for the
// same pings and the bare window. Runs itself inside a private network namespace and under
// xvfb-run; the programs get a settings home and temporary folder of their own.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"
#include "bench/support/ThreadTimes.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString Beside(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// CPU seconds (user + system) the process has used so far.
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0.0;
    return (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Program {
    QString path;
    QStringList arguments;
    QString windowName;
};

class Home {
public:
    Home()
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("TMPDIR", dir.filePath("tmp"));
        env.remove("QT_QPA_PLATFORM");
        for (const char* sub : {"home", "config", "tmp"})
            QDir().mkpath(dir.filePath(sub));
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

// A logger.conf in this program's own application folder (the test isolation's copy, which the
// zelkgui it starts inherits) that also writes the wedge's paint log (one line per ping when first
// painted) to paint.log.
QString PaintLoggingFolder(Home& home)
{
    const QString folder = qEnvironmentVariable("ZELK_APPLICATION_FOLDER");
    QFile shipped(QDir(QCoreApplication::applicationDirPath()).filePath("config/logger.conf"));
    QFile conf(folder + "/config/logger.conf");
    if (folder.isEmpty() || !shipped.open(QIODevice::ReadOnly) || !conf.open(QIODevice::WriteOnly))
        return QString();
    conf.write(shipped.readAll());
    conf.write(QString("\nlog4cpp.category.WedgeWidget.Paint=DEBUG, PaintLog\n"
                       "log4cpp.additivity.WedgeWidget.Paint=false\n"
                       "log4cpp.appender.PaintLog=FileAppender\n"
                       "log4cpp.appender.PaintLog.fileName=%1\n"
                       "log4cpp.appender.PaintLog.layout=PatternLayout\n"
                       "log4cpp.appender.PaintLog.layout.ConversionPattern=%m%n\n")
                   .arg(home.dir.filePath("paint.log"))
                   .toUtf8());
    return home.dir.filePath("paint.log");
}

// Ping-to-paint latencies (s) of the pings whose paint ended within [from, to] (s since 1970):
// from the paint log's "ping N received T painted U" lines.
std::vector<double> PaintLatencies(const QString& log, double from, double to)
{
    std::vector<double> out;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        int ping = 0;
        double received = 0.0, painted = 0.0;
        const QByteArray line = f.readLine();
        if (std::sscanf(line.constData(), "ping %d received %lf painted %lf", &ping, &received, &painted) == 3 &&
            painted >= from && painted <= to && received > 0.0)
            out.push_back(painted - received);
    }
    return out;
}

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

double WallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

void Stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
}

// Finds mapped windows by name over one X connection kept open: a new connection for each look
// (an xdotool run every few milliseconds) can fill the server's queue of connections, and the
// program being started then fails to connect to the display.
class WindowFinder {
public:
    ~WindowFinder()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    // The id of a viewable window whose name contains the text, "" when there is none.
    QString Find(const QString& name)
    {
        if (!Connect())
            return {};
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_window_t found = Search(root, name.toUtf8());
        return found ? QString::number(found) : QString();
    }

private:
    bool Connect()
    {
        if (m_connection && !xcb_connection_has_error(m_connection))
            return true;
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return false;
        }
        const char* names[2] = {"_NET_WM_NAME", "UTF8_STRING"};
        xcb_atom_t* atoms[2] = {&m_netWmName, &m_utf8};
        for (int i = 0; i < 2; ++i) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(names[i])), names[i]), nullptr);
            *atoms[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(r);
        }
        return true;
    }
    QByteArray Property(xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
    {
        QByteArray value;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, w, property, type, 0, 1024), nullptr);
        if (r) {
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            std::free(r);
        }
        return value;
    }
    xcb_window_t Search(xcb_window_t parent, const QByteArray& name)
    {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr);
        if (!tree)
            return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        xcb_window_t found = 0;
        for (int i = 0; i < count && !found; ++i) {
            const xcb_window_t w = children[i];
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (!viewable)
                continue;
            QByteArray title = m_netWmName != XCB_ATOM_NONE ? Property(w, m_netWmName, m_utf8) : QByteArray();
            if (title.isEmpty())
                title = Property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            found = title.contains(name) ? w : Search(w, name);
        }
        std::free(tree);
        return found;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE, m_utf8 = XCB_ATOM_NONE;
};

WindowFinder& Windows()
{
    static WindowFinder finder;
    return finder;
}

// Seconds from start until a window of the name is mapped; -1 when the program ends first or
// no window comes.
double TimeToWindow(const Program& program, Home& home)
{
    QProcess p;
    p.setProcessEnvironment(home.env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    p.start(program.path, program.arguments);
    bool mapped = false;
    // Looked for every 5 ms, for at most a minute.
    const auto until = start + std::chrono::seconds(60);
    while (!mapped && std::chrono::steady_clock::now() < until) {
        if (p.waitForFinished(0)) {
            std::fprintf(stderr, "app_bench: %s ended (exit code %d) before its window was mapped\n",
                         qPrintable(program.path), p.exitCode());
            break;
        }
        mapped = !Windows().Find(program.windowName).isEmpty();
        if (!mapped)
            QThread::msleep(5);
    }
    const auto at = std::chrono::steady_clock::now();
    Stop(p);
    return mapped ? Seconds(start, at) : -1.0;
}

// CPU seconds per minute of the program over the given time once it runs.
double CpuPerMinute(QProcess& p, double measureSeconds)
{
    const double before = CpuSeconds(p.processId());
    const auto start = std::chrono::steady_clock::now();
    QThread::msleep(static_cast<unsigned long>(measureSeconds * 1000));
    const double used = CpuSeconds(p.processId()) - before;
    return used / Seconds(start, std::chrono::steady_clock::now()) * 60.0;
}

constexpr int kPaintIntervalMs = 16;  // the painting window's clock, about 60 Hz

double g_bareStart = 0.0;
double g_bareCpu = 0.0;
bool g_failed = false;  // a program that should have shown a window did not

void BM_BareWindowMapped(benchmark::State& state)
{
    Home home;
    const Program bare{QCoreApplication::applicationFilePath(), {"--bare-window"}, "Bare Window"};
    double total = 0.0;
    for (auto _ : state) {
        const double s = TimeToWindow(bare, home);
        if (s < 0) {
            g_failed = true;
            state.SkipWithError("no bare window mapped");
            return;
        }
        total += s;
        state.SetIterationTime(s);
    }
    g_bareStart = total / double(state.iterations());
    state.counters["start_s"] = g_bareStart;
}

void BM_ZelkguiWindowMapped(benchmark::State& state)
{
    Home home;
    const Program zelkgui{Beside("zelkgui"), {}, "Kavden ZELK GUI"};
    double total = 0.0;
    for (auto _ : state) {
        const double s = TimeToWindow(zelkgui, home);
        if (s < 0) {
            g_failed = true;
            state.SkipWithError("no zelkgui window mapped");
            return;
        }
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = total / double(state.iterations());
    state.counters["start_s"] = mean;
    if (g_bareStart > 0.0)
        state.counters["ratio_to_bare"] = mean / g_bareStart;
}

// The bare windows' measurement window; the short run's is one second.
const double kWindowCpuSeconds = SmokeOr(10.0, 1.0);

// CPU seconds per minute of this binary run with the mode given, over kWindowCpuSeconds once it
// runs; per thread from the scheduler's nanosecond counts (an idle window stays below the clock tick).
double WindowCpuPerMinute(const QString& mode)
{
    Home home;
    QProcess p;
    p.setProcessEnvironment(home.env);
    p.start(QCoreApplication::applicationFilePath(), {mode});
    p.waitForStarted();
    QThread::msleep(SmokeOr(1000UL, 300UL));
    const std::map<long, ThreadTime> before = ThreadTimes(long(p.processId()));
    const auto from = std::chrono::steady_clock::now();
    QThread::msleep(static_cast<unsigned long>(kWindowCpuSeconds * 1000));
    const std::map<long, ThreadTime> after = ThreadTimes(long(p.processId()));
    double used = 0.0;
    for (const auto& [tid, t] : after) {
        const auto b = before.find(tid);
        used += t.seconds - (b != before.end() ? b->second.seconds : 0.0);
    }
    const double perMinute = used / Seconds(from, std::chrono::steady_clock::now()) * 60.0;
    Stop(p);
    return perMinute;
}

void BM_BareWindowCpu(benchmark::State& state)
{
    for (auto _ : state) {
        g_bareCpu = WindowCpuPerMinute("--bare-window");
        state.SetIterationTime(kWindowCpuSeconds);
    }
    state.counters["cpu_s_per_min"] = g_bareCpu;
}

// The bare image draw: a whole-window image drawn 60 times a second.
void BM_PaintingWindowCpu(benchmark::State& state)
{
    double cpu = 0.0;
    for (auto _ : state) {
        cpu = WindowCpuPerMinute("--painting-window");
        state.SetIterationTime(kWindowCpuSeconds);
    }
    state.counters["cpu_s_per_min"] = cpu;
    state.counters["cpu_ms_per_frame"] = cpu / 60.0 * kPaintIntervalMs;
}

// kestro at 20 pings per second, its connection data stored, zelkgui connecting by itself.
void BM_LiveWedgeCpu(benchmark::State& state)
{
    const double measureSeconds = SmokeOr(20.0, 2.0);
    Home home;
    QTemporaryDir headDir;
    QDir(headDir.path()).mkpath("sim");
    QProcess kestro;
    kestro.setProcessChannelMode(QProcess::MergedChannels);
    kestro.start(Beside("kestro"), {"-B", "127.0.0.1", "-F", "20", "-D", headDir.filePath("sim"), "-L",
                                    headDir.filePath("kestro.log")});
    QByteArray out;
    while (!out.contains("Starting periodic household process") && kestro.waitForReadyRead(10000))
        out += kestro.readAll();
    QProcess setup;
    setup.setProcessEnvironment(home.env);
    setup.start(Beside("simhead_setup"), {"127.0.0.1", "62810-x", "Simulator", "5.5.93", "7141-master-1187-3f2c9e1"});
    setup.waitForFinished();
    double cpu = 0.0;
    double kestroCpu = 0.0;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(home.env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(Beside("zelkgui"), QStringList());
        p.waitForStarted();
        // Connected and pinging well before the measurement starts.
        QThread::msleep(SmokeOr(8000UL, 3000UL));
        const double kestroBefore = CpuSeconds(kestro.processId());
        const auto from = std::chrono::steady_clock::now();
        cpu = CpuPerMinute(p, measureSeconds);
        kestroCpu = (CpuSeconds(kestro.processId()) - kestroBefore) /
                    Seconds(from, std::chrono::steady_clock::now()) * 60.0;
        Stop(p);
        state.SetIterationTime(measureSeconds);
    }
    kestro.kill();
    kestro.waitForFinished();
    state.counters["cpu_s_per_min"] = cpu;
    state.counters["kestro_cpu_s_per_min"] = kestroCpu;
    if (kestroCpu > 0.0)
        state.counters["ratio_to_kestro"] = cpu / kestroCpu;
}


// ---- the whole program at 60 pings per second

// A plain 7k client of the program's server: subscribes to every record the server offers and
// reads the stream until stopped, counting bytes and records and keeping the latest ping number
// of the 7000 records (the head's own ping counter, so pings the server dropped still count).
class S7kReader {
public:
    ~S7kReader() { Stop(); }

    bool Start(uint16_t port, int waitMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < until) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                break;
            ::close(m_fd);
            m_fd = -1;
            QThread::msleep(200);
        }
        if (m_fd < 0)
            return false;
        timeval tv{0, 200000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const std::vector<uint32_t> all{7000, 7004, 7006, 7027, 7028, 7058, 7007, 7042, 7503, 7030};
        std::string data;
        Put32(data, uint32_t(all.size()));
        for (uint32_t t : all)
            Put32(data, t);
        const std::string request = Request(1051, data, 100);
        if (::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
            return false;
        m_thread = std::thread([this] { _Read(); });
        return true;
    }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    long LastPing() const { return m_lastPing; }
    long long Bytes() const { return m_bytes; }
    long Records() const { return m_records; }
    long PingRecords() const { return m_pingRecords; }

private:
    static void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
    static void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

    // A remote-control request (record 7500) in one network frame.
    static std::string Request(uint32_t remoteId, const std::string& data, uint32_t ticket)
    {
        std::string body;
        Put32(body, remoteId);
        Put32(body, ticket);
        for (char i = 1; i <= 16; ++i)
            body += i;
        body += data;
        std::string record(64, '\0');
        const uint16_t version = 5, offset = 60;
        const uint32_t sync = 0xFFFF, size = uint32_t(64 + body.size() + 4), type = 7500;
        std::memcpy(&record[0], &version, 2);
        std::memcpy(&record[2], &offset, 2);
        std::memcpy(&record[4], &sync, 4);
        std::memcpy(&record[8], &size, 4);
        std::memcpy(&record[32], &type, 4);
        record += body;
        record.append(4, '\0');
        std::string frame;
        Put16(frame, 5);
        Put16(frame, 36);
        Put32(frame, 1);
        Put16(frame, 1);
        Put16(frame, 0);
        Put32(frame, uint32_t(36 + record.size()));
        Put32(frame, uint32_t(record.size()));
        Put32(frame, 0);
        Put32(frame, 0);
        Put16(frame, 0);
        Put16(frame, 0);
        Put32(frame, 0);
        return frame + record;
    }

    void _Read()
    {
        std::vector<char> buf;
        size_t used = 0;
        char chunk[1 << 16];
        while (!m_stop) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n == 0)
                break;
            if (n < 0)
                continue;  // the receive timeout: look at the stop flag
            m_bytes += n;
            buf.insert(buf.end(), chunk, chunk + n);
            while (buf.size() - used >= 36) {
                const char* f = buf.data() + used;
                uint32_t psize = 0, seq = 0;
                std::memcpy(&psize, f + 12, 4);
                std::memcpy(&seq, f + 20, 4);
                if (psize < 36 || psize > 36 + 59964) {
                    std::fprintf(stderr, "app_bench: 7k stream broken (packet size %u)\n", psize);
                    return;
                }
                if (buf.size() - used < psize)
                    break;
                if (seq == 0 && psize >= 36 + 76) {  // a record's first frame: its header is here
                    uint32_t type = 0, ping = 0;
                    std::memcpy(&type, f + 36 + 32, 4);
                    std::memcpy(&ping, f + 36 + 72, 4);
                    ++m_records;
                    if (type == 7000) {
                        m_lastPing = long(ping);
                        ++m_pingRecords;
                    }
                }
                used += psize;
            }
            if (used > (1u << 20)) {
                buf.erase(buf.begin(), buf.begin() + long(used));
                used = 0;
            }
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_lastPing{-1};
    std::atomic<long long> m_bytes{0};
    std::atomic<long> m_records{0};
    std::atomic<long> m_pingRecords{0};
};

// Sends text commands to the program's remote command service and returns what it answered.
QByteArray CommandService(uint16_t port, const QByteArray& lines)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        timeval tv{0, 500000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::send(fd, lines.constData(), size_t(lines.size()), MSG_NOSIGNAL);
        char chunk[4096];
        for (int i = 0; i < 10 && reply.count('#') < lines.count('\n') + 1; ++i) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0)
                reply.append(chunk, int(n));
            else if (n == 0)
                break;
        }
    }
    ::close(fd);
    return reply;
}

// The id of the mapped window of the name, "" when none shows within the time.
QString WaitForWindow(const QString& name, int waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < until) {
        const QString id = Windows().Find(name);
        if (!id.isEmpty())
            return id;
        QThread::msleep(100);
    }
    return {};
}

// A key pressed on the window, as a user would with the window focused.
void PressKey(const QString& window, const QString& key)
{
    QProcess::execute("xdotool", {"windowfocus", window});
    QProcess::execute("xdotool", {"key", "--window", window, key});
}

// Bytes of every file under the folder.
qint64 FolderBytes(const QString& folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Every chain on, through the files the program reads: the head's store (water column and
// sidescan display, motion detection, the head's ping rate free-running at its top) and the
// 7k server's port in the program's own store.
void SwitchEveryChainOn(Home& home, const QString& sonarId)
{
    const QString folder = home.dir.filePath("config/Kavden");
    {
        QSettings head(folder + "/settings_sonarid_" + sonarId + ".ini", QSettings::IniFormat);
        head.setValue("Gui/display_watercol", true);
        head.setValue("Gui/display_sidescan", true);
        head.setValue("Gui/enable_md", true);
        head.setValue("Config/trigger_mode", 0);
        head.setValue("Config/ping_rate", 60);
    }
    QSettings gui(folder + "/zelkgui.ini", QSettings::IniFormat);
    gui.setValue("s7k_server/port", 7000);
}

constexpr uint16_t kS7kPort = 7000;
constexpr uint16_t kCommandPort = 9201;

// zelkgui on kestro at 60 pings per second with every chain on, recording, one 7k client.
void BM_WholeProgram60(benchmark::State& state)
{
    const double measureSeconds = SmokeOr(20.0, 2.0);
    Home home;
    QTemporaryDir headDir;
    QDir(headDir.path()).mkpath("sim");
    QProcess kestro;
    kestro.setProcessChannelMode(QProcess::MergedChannels);
    kestro.start(Beside("kestro"), {"-B", "127.0.0.1", "-F", "60", "-D", headDir.filePath("sim"), "-L",
                                    headDir.filePath("kestro.log")});
    QByteArray out;
    while (!out.contains("Starting periodic household process") && kestro.waitForReadyRead(10000))
        out += kestro.readAll();
    QProcess setup;
    setup.setProcessEnvironment(home.env);
    setup.start(Beside("simhead_setup"), {"127.0.0.1", "62810-x", "Simulator", "5.5.93", "7141-master-1187-3f2c9e1"});
    setup.waitForFinished();
    const QString sonarId = QString::fromLatin1(setup.readAllStandardOutput()).trimmed();
    SwitchEveryChainOn(home, sonarId);
    const QString paintLog = PaintLoggingFolder(home);
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(home.env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(Beside("zelkgui"), QStringList());
        p.waitForStarted();
        const long pid = long(p.processId());
        const QString window = WaitForWindow("Kavden ZELK GUI", 60000);
        S7kReader reader;
        if (window.isEmpty() || !reader.Start(kS7kPort, 30000)) {
            g_failed = true;
            state.SkipWithError(window.isEmpty() ? "no zelkgui window" : "no 7k server");
            Stop(p);
            break;
        }
        const QByteArray replies = CommandService(kCommandPort, "md_enable 1\r\nmdl_enable 1\r\n");
        if (!replies.contains("mdl_enable 1"))
            std::fprintf(stderr, "app_bench: the command service answered \"%s\"\n", replies.simplified().constData());
        PressKey(window, "x");
        // Every chain connected, recording and pinging well before the measurement starts.
        QThread::msleep(SmokeOr(6000UL, 3000UL));
        const qint64 recorded0 = FolderBytes(home.dir.filePath("home"));
        const long ping0 = reader.LastPing();
        const long pingRecords0 = reader.PingRecords();
        const long long bytes0 = reader.Bytes();
        const std::map<long, ThreadTime> threads0 = ThreadTimes(pid);
        const double kestro0 = CpuSeconds(kestro.processId());
        const auto from = std::chrono::steady_clock::now();
        const double wallFrom = WallNow();
        QThread::msleep(static_cast<unsigned long>(measureSeconds * 1000));
        const double wallTo = WallNow();
        const std::map<long, ThreadTime> threads1 = ThreadTimes(pid);
        const double wall = Seconds(from, std::chrono::steady_clock::now());
        const double kestroUsed = CpuSeconds(kestro.processId()) - kestro0;
        const long pings = reader.LastPing() - ping0;
        const long pingRecords = reader.PingRecords() - pingRecords0;
        const double s7kBytes = double(reader.Bytes() - bytes0);
        const qint64 recorded = FolderBytes(home.dir.filePath("home")) - recorded0;
        PressKey(window, "c");
        QThread::msleep(1000);
        reader.Stop();
        Stop(p);

        double all = 0.0;
        for (const auto& [tid, t] : threads1) {
            const auto b = threads0.find(tid);
            all += t.seconds - (b != threads0.end() ? b->second.seconds : 0.0);
        }
        const auto gui0 = threads0.find(pid), gui1 = threads1.find(pid);
        const double gui = gui0 != threads0.end() && gui1 != threads1.end() ? gui1->second.seconds - gui0->second.seconds
                                                                            : 0.0;
        std::fputs(FormatThreadTimes("zelkgui, every chain on, recording, one 7k client", threads0, threads1, pings)
                       .c_str(),
                   stdout);
        std::printf("  (%.1f s: %ld pings by the head's counter, %ld ping records read by the 7k client, %.1f MB/s "
                    "of 7k stream, %.1f MB/s recorded)\n",
                    wall, pings, pingRecords, s7kBytes / wall / 1e6, double(recorded) / wall / 1e6);
        state.SetIterationTime(wall);
        state.counters["pings"] = double(pings);
        state.counters["pings_per_s"] = double(pings) / wall;
        state.counters["s7k_ping_records"] = double(pingRecords);
        state.counters["recorded_MB_per_s"] = double(recorded) / wall / 1e6;
        state.counters["cpu_ms_per_ping"] = pings > 0 ? all / double(pings) * 1e3 : 0.0;
        state.counters["cores"] = all / wall;
        state.counters["gui_thread_core_share"] = gui / wall;
        state.counters["kestro_cpu_ms_per_ping"] = pings > 0 ? kestroUsed / double(pings) * 1e3 : 0.0;
        const std::vector<double> latencies = PaintLatencies(paintLog, wallFrom, wallTo);
        state.counters["painted_pings"] = double(latencies.size());
        state.counters["paint_p50_ms"] = Percentile(latencies, 0.50) * 1e3;
        state.counters["paint_p99_ms"] = Percentile(latencies, 0.99) * 1e3;
    }
    kestro.kill();
    kestro.waitForFinished();
}

BENCHMARK(BM_BareWindowMapped)->UseManualTime()->Iterations(SmokeOr(3, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZelkguiWindowMapped)->UseManualTime()->Iterations(SmokeOr(3, 1))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PaintingWindowCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LiveWedgeCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WholeProgram60)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void ReRunUnder(const std::vector<std::string>& prefix, const char* marker, int argc, char** argv)
{
    if (std::getenv(marker))
        return;
    setenv(marker, "1", 1);
    std::vector<char*> args;
    for (const std::string& p : prefix)
        args.push_back(const_cast<char*>(p.c_str()));
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return;
    self[n] = 0;
    args.push_back(self);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
}

}  // namespace

// A window that draws a whole-window image at every tick of its clock: the bare image draw the
// program's window is compared with.
class PaintingWindow : public QWidget {
public:
    PaintingWindow() : m_image(1600, 1000, QImage::Format_RGB32)
    {
        m_image.fill(Qt::darkBlue);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // A new row each time, as a new ping changes the picture.
            auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(m_row++ % m_image.height()));
            std::fill(row, row + m_image.width(), qRgb(m_row & 255, 128, 64));
            update();
        });
        m_timer.start(kPaintIntervalMs);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), m_image);
    }

private:
    QImage m_image;
    QTimer m_timer;
    int m_row = 0;
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--painting-window") {
        QApplication app(argc, argv);
        PaintingWindow window;
        window.setWindowTitle("Painting Window");
        window.setGeometry(0, 0, 1600, 1000);
        window.show();
        std::signal(SIGTERM, [](int) { std::_Exit(0); });
        return app.exec();
    }
    if (argc > 1 && std::string(argv[1]) == "--bare-window") {
        QApplication app(argc, argv);
        QMainWindow window;
        window.setWindowTitle("Bare Window");
        window.resize(800, 600);
        window.show();
        std::signal(SIGTERM, [](int) { std::_Exit(0); });
        return app.exec();
    }
    ReRunUnder({"unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\""}, "ZELK_BENCH_NETNS", argc,
               argv);
    ReRunUnder({"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24"}, "ZELK_BENCH_XVFB", argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The X server answers before any window is timed (a loaded machine may start it late).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QProcess::execute("xdotool", {"getdisplaygeometry"}) != 0) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "app_bench: the X server on %s does not answer\n", qgetenv("DISPLAY").constData());
            return 1;
        }
        QThread::msleep(100);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bareStart = reporter.RealSeconds("BM_BareWindowMapped");
    const double start = reporter.RealSeconds("BM_ZelkguiWindowMapped");
    if (bareStart > 0 && start > 0)
        std::printf("window mapped: zelkgui %.2f s, bare window %.2f s, ratio %.1f\n", start, bareStart,
                    start / bareStart);
    // The bare window beside it: its CPU per minute from the scheduler's counts.
    const double cpu = reporter.Counter("BM_LiveWedgeCpu", "cpu_s_per_min");
    const double kestroCpu = reporter.Counter("BM_LiveWedgeCpu", "kestro_cpu_s_per_min");
    if (reporter.Has("BM_LiveWedgeCpu"))
        std::printf("live wedge at 20 pings/s: zelkgui %.2f CPU s per minute, the head (kestro) producing it %.2f, "
                    "ratio %.1f; bare window %.3f\n",
                    cpu, kestroCpu, kestroCpu > 0.0 ? cpu / kestroCpu : 0.0,
                    reporter.Counter("BM_BareWindowCpu", "cpu_s_per_min"));
    if (reporter.Has("BM_WholeProgram60")) {
        const double perPing = reporter.Counter("BM_WholeProgram60", "cpu_ms_per_ping");
        const double kestroPerPing = reporter.Counter("BM_WholeProgram60", "kestro_cpu_ms_per_ping");
        const double rate = reporter.Counter("BM_WholeProgram60", "pings_per_s");
        const double gui = reporter.Counter("BM_WholeProgram60", "gui_thread_core_share");
        // The bare windows' CPU over one ping period at the rate measured.
        const double idle = rate > 0 ? reporter.Counter("BM_BareWindowCpu", "cpu_s_per_min") / 60.0 / rate * 1e3 : 0;
        const double painting = reporter.Counter("BM_PaintingWindowCpu", "cpu_ms_per_frame");
        const double guiPerPing = rate > 0 ? gui / rate * 1e3 : 0.0;
        char bare[160] = "the bare windows not run";
        if (painting > 0)
            std::snprintf(bare, sizeof bare,
                          "a bare window drawing a whole-window image %.2f ms per frame, ratio %.1f (goal 1.3); idle bare "
                          "window %.1f us per ping period",
                          painting, guiPerPing / painting, idle * 1e3);
        // Goal: one ping period and one frame interval of a 60 Hz display.
        const double period = rate > 0 ? 1e3 / rate : 0.0, frame = 1e3 / 60.0;
        const double painted = reporter.Counter("BM_WholeProgram60", "painted_pings");
        const double p99 = reporter.Counter("BM_WholeProgram60", "paint_p99_ms");
        char paint[200] = "no ping painted";
        if (painted > 0)
            std::snprintf(paint, sizeof paint,
                          "ping-to-paint p50 %.1f ms, p99 %.1f ms (goal %.1f ms: a ping period and a 60 Hz frame; "
                          "ratio %.2f), %.0f pings painted",
                          reporter.Counter("BM_WholeProgram60", "paint_p50_ms"), p99, period + frame,
                          p99 / (period + frame), painted);
        std::printf("whole program at %.1f pings/s, every chain on, recording, one 7k client: zelkgui %.2f ms CPU per "
                    "ping over all threads (%.2f cores), the head (kestro) producing the pings %.3f ms, "
                    "ratio %.1f (goal 8); GUI thread %.1f %% of a core, %.2f ms per ping, %s; %s\n",
                    rate, perPing, reporter.Counter("BM_WholeProgram60", "cores"), kestroPerPing,
                    kestroPerPing > 0 ? perPing / kestroPerPing : 0.0, gui * 100.0, guiPerPing, bare, paint);
    }
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
