// The shipped log configuration bounds the running system log: past its size SystemLog.log is
// rolled over once, and it stays the file that is written after the system log view emptied it.
#include "services/LogSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <string>

namespace {

TEST(ShippedLogConfiguration, TheRunningLogIsBoundedAndStaysTheFileTheViewEmpties)
{
    QTemporaryDir tmp;
    LogLocations where;
    where.settingsFolder = tmp.path() + "/settings/Kavden/";
    where.logsFolder = where.settingsFolder + "Logs/";
    where.configFolder = tmp.path() + "/config/";
    QDir().mkpath(where.configFolder);
    ASSERT_TRUE(QFile::copy(ZELK_SHIPPED_LOGGER_CONF, where.configFolder + "logger.conf"));
    ConfigureLogging(where, QDateTime(QDate(2021, 3, 2), QTime(14, 5, 9)));

    constexpr qint64 kBound = 10000000;  // what the system log view reads
    const QString log = where.logsFolder + "SystemLog.log";
    log4cpp::Category& peer = log4cpp::Category::getInstance("LogBoundTest");
    const std::string line(1000, 'x');
    for (int i = 0; i < 15000; ++i)  // 15 MB
        peer.info(line);
    EXPECT_LE(QFileInfo(log).size(), kBound + 2048);
    EXPECT_GT(QFileInfo(log + ".1").size(), kBound - 2048);
    EXPECT_LE(QFileInfo(log + ".1").size(), kBound + 2048);
    EXPECT_EQ(QDir(where.logsFolder).entryList(QDir::Files).size(), 2);

    // Emptied as the view does it: the next line stands at the start of the same file.
    QFile view(log);
    ASSERT_TRUE(view.open(QIODevice::ReadWrite));
    ASSERT_TRUE(view.resize(0));
    view.close();
    peer.info("after the view emptied the log");
    QFile again(log);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray text = again.readAll();
    EXPECT_TRUE(text.endsWith("after the view emptied the log\n")) << text.left(200).toStdString();
    EXPECT_FALSE(text.contains('\0'));
    EXPECT_LT(text.size(), 200);
    log4cpp::Category::getRoot().removeAllAppenders();
    log4cpp::Category::getInstance("main").removeAllAppenders();
}

}  // namespace
