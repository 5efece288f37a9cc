// Log set-up and rotation, and the log read-up appender.
#include "services/LogAppenders.h"
#include "services/LogSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <log4cpp/Category.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

// QCoreApplication keeps references to argc and argv for its whole life, so they are static here.
// The object is left alive for later tests, and a second call finds the instance and does nothing.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "services_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A failed ASSERT returns from this helper only; the calling test carries on with the file
// missing.
void WriteFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A file that can't be opened gives an empty string, the same as an empty file.
QString ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// FILLOCATION is joined directly to the file name, so its value must end in a slash. Messages()
// relies on the " - " that the pattern puts before the text.
const char* kGoodConf =
    "log4cpp.rootCategory=DEBUG, A1\n"
    "log4cpp.appender.A1=FileAppender\n"
    "log4cpp.appender.A1.fileName=${FILLOCATION}SystemLog.log\n"
    "log4cpp.appender.A1.layout=PatternLayout\n"
    "log4cpp.appender.A1.layout.ConversionPattern=%d %6p [%t] %c - %m%n\n";

// Gives each test its own folder tree, removed at the end of the test. The trailing slashes
// matter, since paths are built by plain concatenation. Only the configuration folder is created,
// which leaves the settings and log folders to ConfigureLogging or to the test.
struct Folders {
    QTemporaryDir tmp;
    LogLocations where;
    Folders()
    {
        where.settingsFolder = tmp.path() + "/settings/Kavden/";
        where.logsFolder = where.settingsFolder + "Logs/";
        where.configFolder = tmp.path() + "/config/";
        QDir().mkpath(where.configFolder);
    }
};

// Restores a quiet log4cpp after a test that configured it from a file.
struct Log4cppReset {
    // Categories are global to the process, so appenders left behind would carry over into the
    // next test. Doing this in a destructor covers tests that an ASSERT ends early.
    ~Log4cppReset()
    {
        log4cpp::Category::getRoot().removeAllAppenders();
        log4cpp::Category::getInstance("main").removeAllAppenders();
    }
};

// Cuts each line at its first " - " and keeps the rest, so "... main - a - b" gives "a - b". The
// hyphens in the date have no spaces around them and don't split. A blank message still has its
// prefix, so it yields an empty entry and is not skipped.
QStringList Messages(const QString& log)
{
    QStringList out;
    for (const QString& line : log.split('\n', Qt::SkipEmptyParts))
        out << line.section(" - ", 1);
    return out;
}

}  // namespace

TEST(LogSetup, FirstStartCreatesFoldersAndWritesTheBanner)
{
    Log4cppReset reset;
    Folders f;
    WriteFile(f.where.configFolder + "logger.conf", kGoodConf);
    ConfigureLogging(f.where, QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9)));
    EXPECT_TRUE(QDir(f.where.settingsFolder).exists());
    EXPECT_TRUE(QDir(f.where.logsFolder).exists());
    EXPECT_EQ(qgetenv("FILLOCATION"), f.where.logsFolder.toLocal8Bit());
    // There was no earlier log, so nothing may have been backed up.
    EXPECT_TRUE(QDir(f.where.logsFolder).entryList({"SystemLog Backup *"}).isEmpty());
    const QString log = ReadFile(f.where.logsFolder + "SystemLog.log");
    const QStringList m = Messages(log);
    ASSERT_EQ(m.size(), 4) << log.toStdString();
    EXPECT_EQ(m[0], "Logging started.");
    EXPECT_EQ(m[1], "");
    EXPECT_EQ(m[2], QString::fromStdString("---------------------------------------- " + GetVersionString() +
                                            "  -------------------------------------------------"));
    EXPECT_EQ(m[3], "");
    // The %6p field pads to six characters: DEBUG gets one extra space in front, while NOTICE
    // fills the field.
    EXPECT_TRUE(log.contains("  DEBUG [") && log.contains(" NOTICE [")) << log.toStdString();
}

TEST(LogSetup, VersionAndBackupNames)
{
    const std::string v = GetVersionString();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(v.rfind("v11.3.0 (", 0), 0u) << v;
    EXPECT_EQ(v.back(), ')');
    // Allows at most seven characters between the brackets.
    EXPECT_LE(v.size(), std::string("v11.3.0 (abcdefg)").size());
    EXPECT_EQ(LogBackupName(QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9))),
              "SystemLog Backup 2021-03-02T14.05.09.log");
}

// The previous log becomes one more backup before the limit of ten applies: 9 + 1 = 10 deletes
// none, 11 + 1 = 12 deletes 2, and 14 + 1 = 15 deletes 5.
TEST(LogSetup, RotationKeepsTheTenNewestBackups)
{
    struct Case {
        int before;  // backups present before the start (the previous log adds one)
        int deleted;
    };
    for (const Case c : {Case {9, 0}, Case {11, 2}, Case {14, 5}}) {
        SCOPED_TRACE(c.before);
        Log4cppReset reset;
        Folders f;
        WriteFile(f.where.configFolder + "logger.conf", kGoodConf);
        QDir().mkpath(f.where.logsFolder);
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0, 0));
        for (int i = 0; i < c.before; ++i) {
            // Names sort against their age, so the rule is seen to follow modification times.
            const QString path = f.where.logsFolder + QString("SystemLog Backup %1.log").arg(99 - i);
            WriteFile(path, "x");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Setting the time needs an open file. Backup i is dated i minutes into 2020, so
            // number 99 is the oldest and 98 the next; the previous log, written just now, is
            // newer than all of them.
            ASSERT_TRUE(file.setFileTime(old.addSecs(i * 60), QFileDevice::FileModificationTime));
        }
        WriteFile(f.where.logsFolder + "SystemLog.log", "previous run\n");
        WriteFile(f.where.logsFolder + "other.txt", "not a backup");
        ConfigureLogging(f.where, QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9)));
        const QStringList left = QDir(f.where.logsFolder).entryList({"SystemLog Backup *"});
        EXPECT_EQ(left.size(), c.before + 1 - c.deleted);
        EXPECT_TRUE(left.contains("SystemLog Backup 2021-03-02T14.05.09.log"));
        EXPECT_EQ(ReadFile(f.where.logsFolder + "SystemLog Backup 2021-03-02T14.05.09.log"), "previous run\n");
        // With 11 backups and 2 deletions this looks for numbers 99 and 98, the two with the
        // earliest times.
        for (int i = 0; i < c.deleted; ++i)  // the oldest went
            EXPECT_FALSE(left.contains(QString("SystemLog Backup %1.log").arg(99 - i)));
        EXPECT_TRUE(QFile::exists(f.where.logsFolder + "other.txt"));
    }
}

// The backup name has a resolution of one second, so here it is already taken. The existing backup
// must not be overwritten, and the running log stays in place and is continued after its old
// content.
TEST(LogSetup, SecondStartInTheSameSecondKeepsTheLog)
{
    Log4cppReset reset;
    Folders f;
    WriteFile(f.where.configFolder + "logger.conf", kGoodConf);
    QDir().mkpath(f.where.logsFolder);
    const QDateTime t(QDate(2021, 3, 2), QTime(14, 5, 9));
    WriteFile(f.where.logsFolder + LogBackupName(t), "first\n");
    WriteFile(f.where.logsFolder + "SystemLog.log", "second\n");
    ConfigureLogging(f.where, t);
    EXPECT_EQ(ReadFile(f.where.logsFolder + LogBackupName(t)), "first\n");
    EXPECT_TRUE(ReadFile(f.where.logsFolder + "SystemLog.log").startsWith("second\n"));
}

TEST(LogSetup, BadOrMissingConfigurationIsReportedAndStartContinues)
{
    // The first text names an appender type that doesn't exist; the empty one means that no file
    // is written at all.
    for (const char* conf : {"log4cpp.rootCategory=DEBUG, A1\nlog4cpp.appender.A1=NoSuchAppender\n", ""}) {
        Log4cppReset reset;
        Folders f;
        if (*conf)
            WriteFile(f.where.configFolder + "logger.conf", conf);
        std::ostringstream captured;
        std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
        ConfigureLogging(f.where, QDateTime::currentDateTime());
        // The old buffer goes back before the first ASSERT, since an early return would otherwise
        // leave cerr pointing at a destroyed stream.
        std::cerr.rdbuf(old);
        const QStringList lines = QString::fromStdString(captured.str()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << captured.str();
        EXPECT_TRUE(lines[0].startsWith("Log4cpp Error: ")) << captured.str();
        EXPECT_TRUE(QDir(f.where.logsFolder).exists());
    }
}

// Field widths that would abort the start or grow without bound: the pattern falls back to the
// default, said on stderr, and the log is written.
TEST(LogSetup, PatternWidthsBeyondTheBoundFallBackToTheDefault)
{
    // The limits of a 32-bit int in both directions, a number too large even for 64 bits, and
    // 1025, the first value above the bound.
    for (const char* width : {"%-2147483648m", "%2147483647m", "%.99999999999999999999c", "%1025m"}) {
        SCOPED_TRACE(width);
        Log4cppReset reset;
        Folders f;
        QString conf = kGoodConf;
        // The width replaces the message field, so the pattern ends in, say, "%c - %1025m%n". In
        // the %c case no message field is left, so finding the message below shows that the
        // default pattern was used.
        conf.replace("%m%n", QString::fromLatin1(width) + "%n");
        WriteFile(f.where.configFolder + "logger.conf", conf);
        std::ostringstream captured;
        std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
        ConfigureLogging(f.where, QDateTime::currentDateTime());
        std::cerr.rdbuf(old);
        EXPECT_NE(captured.str().find("log4cpp.appender.A1.layout.ConversionPattern has a field width above 1024"),
                  std::string::npos)
            << captured.str();
        const QString log = ReadFile(f.where.logsFolder + "SystemLog.log");
        EXPECT_TRUE(Messages(log).contains("Logging started.")) << log.toStdString();
        EXPECT_LT(log.size(), 100000);
    }
    bool changed = false;
    // Text that must come back unchanged: a width of exactly 1024, digits after an escaped percent
    // sign, a small precision, a date format in braces, and an oversized width in a commented
    // line.
    const QByteArray ok = "a.layout.ConversionPattern=%-1024m %%99999 %.5c %d{%H:%M}\n# b.ConversionPattern=%99999m\n";
    EXPECT_EQ(CheckedPatterns(ok, &changed), ok);
    EXPECT_FALSE(changed);
}

class Appenders : public ::testing::Test {
protected:
    // The variable is cleared before and after each test, so a path from one test, or from the
    // environment, can't reach the next. Root priority DEBUG lets messages of every level up to
    // the appenders.
    void SetUp() override
    {
        EnsureApp();
        log4cpp::Category::getRoot().setPriority(log4cpp::Priority::DEBUG);
        unsetenv("LOG_FULL_FILENAME");
    }
    void TearDown() override { unsetenv("LOG_FULL_FILENAME"); }
};

TEST_F(Appenders, ReadupReadsTheRotatedFileFirst)
{
    QTemporaryDir tmp;
    const QString log = tmp.filePath("zelkgui_1.log");
    WriteFile(log + ".1", "old 1\nold 2\n");
    WriteFile(log, "new 1\nnew 2\nnew 3");
    setenv("LOG_FULL_FILENAME", log.toLocal8Bit().constData(), 1);
    std::vector<std::string> got;
    LogfileReadupAppender readup([&](const std::string& t) { got.push_back(t); });
    // The lines are there as soon as the constructor returns. Each arrives with a newline,
    // including "new 3", which has none in the file.
    EXPECT_EQ(got, (std::vector<std::string> {"old 1\n", "old 2\n", "new 1\n", "new 2\n", "new 3\n"}));

    // Only one of the files there: no error.
    QFile::remove(log + ".1");
    got.clear();
    LogfileReadupAppender again([&](const std::string& t) { got.push_back(t); });
    EXPECT_EQ(got.size(), 3u);
}

// The callback throws on the first line, while the appender is still being constructed. The
// exception must reach the caller, and its text must also appear in a logged error.
TEST_F(Appenders, ReadupFailureIsLoggedAndRethrown)
{
    QTemporaryDir tmp;
    const QString log = tmp.filePath("zelkgui_1.log");
    WriteFile(log, "line\n");
    setenv("LOG_FULL_FILENAME", log.toLocal8Bit().constData(), 1);
    auto* queue = new log4cpp::StringQueueAppender("capture");
    // Passing a pointer hands the appender to the category, which deletes it in removeAppender;
    // the queue must not be touched after that.
    log4cpp::Category::getRoot().addAppender(queue);
    EXPECT_THROW(LogfileReadupAppender([](const std::string&) { throw std::runtime_error("disk gone"); }),
                 std::runtime_error);
    bool seen = false;
    // Empties the queue and looks for one entry that holds the message, the level and the class
    // name together; other entries are ignored.
    while (!queue->getQueue().empty()) {
        const std::string s = queue->getQueue().front();
        queue->getQueue().pop();
        if (s.find("Reading up the log from zelkgui_*.log failed. disk gone") != std::string::npos &&
            s.find("ERROR") != std::string::npos && s.find("LogfileReadupAppender") != std::string::npos)
            seen = true;
    }
    EXPECT_TRUE(seen);
    log4cpp::Category::getRoot().removeAppender(queue);
}
