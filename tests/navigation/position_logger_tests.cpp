// The logging-port recorder: file series, roll-over, silence, status bits, the null device, the
// socket error table, and the POS information log.
#include "navigation/ApplanixInfoLog.h"
#include "navigation/ApplanixLogger.h"
#include "navigation/INSSetup.h"
#include "navigation/NavigationMetaTypes.h"
#include "navigation/PortsSim.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace {

// Replaces the restart by a count and a partial stop, so a test sees that one was requested
// without a new run beginning.
class CountingLogger : public PositionLogger {
public:
    using PositionLogger::PositionLogger;
    void RestartLogging() override {
        ++restarts;
        StopLogging(false);
    }
    int restarts = 0;
};

// Records only what is emitted after it is built, so create it before StartLogging.
struct StatusLog {
    explicit StatusLog(PositionLogger& logger) {
        QObject::connect(&logger, &PositionLogger::StatusChanged, [this](LoggingStatus s) { statuses.push_back(s); });
    }
    std::vector<LoggingStatus> statuses;
};

// Sorted by name, which puts .000 before .001 and an earlier time stamp before a later one.
QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

TEST(PositionLogger, RollsOverPastTheLimitAndNumbersTheFiles) {
    QTemporaryDir dir;
    // The arguments are the folder, the size limit in bytes and the silence limit in milliseconds;
    // a minute keeps the silence check out of this test.
    CountingLogger logger(dir.path(), 1000, 60000);
    StatusLog log(logger);
    logger.StartLogging();
    // LogFileOpen is already set at the start, although no file is on disk yet.
    EXPECT_EQ(logger.GetStatusBits(), PositionLogger::LogEnabled | PositionLogger::LogFileOpen);
    EXPECT_TRUE(logger.IsLogging());
    EXPECT_TRUE(Files(dir.path()).isEmpty()) << "the first write opens the file";

    const QByteArray chunk(600, 'a');
    // The limit is tested between chunks and a chunk is never split: after two the file holds 1200
    // bytes, past 1000, so the third opens .001 and leaves 600 there.
    for (int i = 0; i < 3; ++i) logger.LogData(chunk);
    const QStringList files = Files(dir.path());
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(".000"));
    EXPECT_TRUE(files[1].endsWith(".001"));
    // Without the four-character suffix both names are equal: the series keeps the time stamp of
    // its start.
    EXPECT_EQ(files[0].left(files[0].size() - 4), files[1].left(files[1].size() - 4));
    EXPECT_TRUE(QRegExp("\\d{8}-\\d{6}").exactMatch(files[0].left(files[0].size() - 4))) << files[0].toStdString();
    EXPECT_EQ(QFileInfo(dir.filePath(files[0])).size(), 1200);
    EXPECT_EQ(QString::fromStdString(log.statuses.back().fileName), dir.filePath(files[1]));

    logger.StopLogging(false);
    // The stop has closed the file, so the size on disk is final.
    EXPECT_EQ(QFileInfo(dir.filePath(files[1])).size(), 600);
    EXPECT_EQ(logger.GetStatusBits(), PositionLogger::LogEnabled) << "a partial stop keeps LogEnabled";
    EXPECT_FALSE(logger.IsLogging());
    logger.LogData(chunk);
    EXPECT_EQ(Files(dir.path()).size(), 2) << "nothing is written while stopped";
    logger.StopLogging(true);
    EXPECT_EQ(logger.GetStatusBits(), 0);
    EXPECT_EQ(log.statuses.back().status, 0);
}

// File names resolve only whole seconds, so runs this close together can get the same stem. A
// start must then pick a free number instead of overwriting.
TEST(PositionLogger, EveryStartWithinOneSecondKeepsTheEarlierFiles) {
    QTemporaryDir dir;
    CountingLogger logger(dir.path(), 100, 60000);
    for (int run = 0; run < 3; ++run) {
        logger.StartLogging();
        logger.LogData(QByteArray(150, char('a' + run)));
        logger.StopLogging(false);
    }
    // Whether or not the runs shared a second, all three chunks are still there.
    QByteArray all;
    // Name order is also writing order here, so the joined contents must read a, b, c.
    for (const QString& f : Files(dir.path())) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += file.readAll();
    }
    EXPECT_EQ(all, QByteArray(150, 'a') + QByteArray(150, 'b') + QByteArray(150, 'c'));
}

TEST(PositionLogger, SilenceSetsNoDataAndRestarts) {
    QTemporaryDir dir;
    LogCapture capture("PositionLogger");
    CountingLogger logger(dir.path(), 1000, 50);
    StatusLog log(logger);
    logger.StartLogging();
    // With a silence limit of 50 ms the restart comes without any data being sent; 5000 ms is only
    // the upper bound of the wait.
    ASSERT_TRUE(SpinUntil([&] { return logger.restarts == 1; }, 5000));
    EXPECT_TRUE(capture.Has("No data received for "));
    bool sawNoData = false;
    for (const auto& s : log.statuses) sawNoData |= (s.status & PositionLogger::LogNoData) != 0;
    EXPECT_TRUE(sawNoData);
    // The partial stop inside RestartLogging clears LogFileOpen but leaves LogNoData, so the cause
    // stays visible.
    EXPECT_TRUE(logger.GetStatusBits() & PositionLogger::LogNoData);
    EXPECT_FALSE(logger.GetStatusBits() & PositionLogger::LogFileOpen);
}

TEST(PositionLogger, DisabledFormatWritesToTheNullDevice) {
    QTemporaryDir dir;
    WriteSetting("recording_settings", "disabled_fileformats", QStringList{"s7k", "000"});
    CountingLogger logger(dir.path(), 1000, 60000);
    StatusLog log(logger);
    logger.StartLogging();
    // 1800 bytes pass the 1000 byte limit as well, so a roll-over must not create a file either.
    for (int i = 0; i < 3; ++i) logger.LogData(QByteArray(600, 'x'));
    // The setting lives outside this test, so it is emptied again before the checks.
    WriteSetting("recording_settings", "disabled_fileformats", QStringList{});
    EXPECT_TRUE(Files(dir.path()).isEmpty());
    EXPECT_EQ(log.statuses.back().fileName, "NUL");
    EXPECT_TRUE(logger.GetStatusBits() & PositionLogger::LogFileOpen);
}

TEST(PositionLogger, UnwritableFolderClearsFileOpen) {
    QTemporaryDir dir;
    // A regular file stands where the parent folder should be. That makes creating the folder fail
    // even for a privileged user, which removing permissions would not.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture capture("PositionLogger");
    CountingLogger logger(dir.filePath("file/logs"), 1000, 60000);
    // The folder is tried in the constructor, so the capture has to exist before the logger.
    EXPECT_TRUE(capture.Has("Failed to create logging folder "));
    logger.StartLogging();
    logger.LogData(QByteArray(10, 'x'));
    // The failed open takes back the LogFileOpen set by StartLogging; logging itself stays
    // enabled.
    EXPECT_EQ(logger.GetStatusBits(), PositionLogger::LogEnabled);
}

// A write that fails (the file-size limit bites) closes that file; the next chunk goes to the next
// numbered file.
TEST(PositionLogger, AFailedWriteOpensTheNextFileAtTheNextChunk) {
    QTemporaryDir dir;
    LogCapture capture("PositionLogger");
    // The 1 MiB limit is far above what is written, so only the failed write can cause a second
    // file.
    CountingLogger logger(dir.path(), 1 << 20, 60000);
    logger.StartLogging();
    logger.LogData(QByteArray(100, 'a'));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error that the
    // logger can handle.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process may raise it again up to the
    // hard limit.
    small.rlim_cur = 50;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    logger.LogData(QByteArray(100000, 'b'));  // more than the stream buffers: written now, and refused
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(logger.GetStatusBits() & PositionLogger::LogFileOpen);
    logger.LogData(QByteArray(600, 'c'));
    logger.LogData(QByteArray(600, 'c'));
    EXPECT_TRUE(logger.GetStatusBits() & PositionLogger::LogFileOpen);
    logger.StopLogging(false);
    const QStringList files = Files(dir.path());
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[1].endsWith(".001"));
    // Both chunks are in the same file: the number advances once per failure, not with every chunk
    // that follows.
    EXPECT_EQ(QFileInfo(dir.filePath(files[1])).size(), 1200);
    EXPECT_EQ(capture.Count("Failed to write the POS logging file"), 1u);
}

// Socket errors on an unconnected logger: their texts and whether a reconnection follows.
TEST(ApplanixLogger, SocketErrorTable) {
    // `restart` is checked twice below, in the log and in the LogRestarting bit, which must agree.
    // Code 5 takes the general text, which also gives the number in parentheses.
    struct Case {
        int code;
        const char* text;
        bool restart;
    };
    const Case cases[] = {
        {0, "ERROR: The Applanix PosMV logging refused connection!", false},
        {1, "ERROR: The Applanix PosMV host closed the connection! Restart will be attempted.", true},
        {2, "ERROR: The Applanix PosMV host could not be found. Please check the host name!", false},
        {7, "ERROR: Connection attempt to the Applanix PosMV logging timed out! Restart will be attempted.", true},
        {5, "ERROR in connection to the Applanix PosMV logging: ", false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        LogCapture capture("ApplanixLogger");
        ApplanixLogger logger(QHostAddress("127.0.0.9").toIPv4Address(), 1, dir.path(), 1000, 60000);
        // The slot is looked up by name at run time, so renaming it still compiles and shows only
        // here. The logger lives in this thread, so the call is direct and its effects can be
        // checked at once.
        QMetaObject::invokeMethod(&logger, "_OnError", Q_ARG(int, c.code));
        EXPECT_TRUE(capture.Has(c.text));
        EXPECT_TRUE(logger.GetStatusBits() & PositionLogger::LogConnectionError);
        EXPECT_EQ(capture.Has("Restarting logging"), c.restart);
        EXPECT_EQ(bool(logger.GetStatusBits() & PositionLogger::LogRestarting), c.restart);
        if (c.code == 5) {
            EXPECT_TRUE(capture.Has(" (5)"));
        } else {
            bool indented = false;
            // rfind with position 0 is a prefix test: the line must begin with seven spaces.
            for (const auto& l : capture.Lines()) indented |= l.message.rfind("       ", 0) == 0;
            EXPECT_TRUE(indented) << "the socket's text follows, indented";
        }
    }
}

TEST(ApplanixInfoLog, WritesBannersToItsOwnFile) {
    auto setup = std::make_shared<INSSetup>();
    // The record is 20 bytes: total hours at 0, the run count as an integer at 4, then average,
    // longest and current run at 8, 12 and 16. The floats chosen are exact in binary, so they
    // print without rounding digits.
    std::uint8_t stats[20];
    const float total = 100.5f, average = 8.25f, longest = 20.0f, current = 0.5f;
    const std::uint32_t runs = 12;
    std::memcpy(stats, &total, 4);
    std::memcpy(stats + 4, &runs, 4);
    std::memcpy(stats + 8, &average, 4);
    std::memcpy(stats + 12, &longest, 4);
    std::memcpy(stats + 16, &current, 4);
    setup->SetPosStatistics(stats);
    const QString path = GetLogsFolder() + "ApplanixInfo.log";
    // A file left by an earlier run could satisfy the text checks and would keep its old mode.
    QFile::remove(path);
    // With an empty mask the process takes no permission bits away, so the 0644 checked below must
    // come from the logger itself.
    const mode_t old = umask(0);
    {
        ApplanixInfoLog info(setup);
        info.LogConnected();
        info.LogStatistics();
    }
    // The inner scope has ended, so `info` is destroyed before the file is read.
    umask(old);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(" Connected to POS "));
    EXPECT_TRUE(text.contains("Total hours:            100.5\n"));
    EXPECT_TRUE(text.contains("Total runs:             12\n"));
    EXPECT_TRUE(text.contains("Average run (hours):    8.25\n"));
    EXPECT_TRUE(text.contains("Longest run (hours):    20\n"));
    EXPECT_TRUE(text.contains("Current run (hours):    0.5\n"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A null setup is accepted at construction; the error comes only when something is logged.
    ApplanixInfoLog empty(nullptr);
    EXPECT_THROW(
        {
            try {
                empty.LogStatistics();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "_setup must be set before logging statistics");
                // Rethrown so that EXPECT_THROW still sees the exception after its text was
                // checked.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(empty.LogConnected(), std::runtime_error);
}

}  // namespace
