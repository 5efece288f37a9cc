// A test program or benchmark run by hand with a temporary HOME (not one of tests/run_isolated.sh):
// the copy of the program folder it works on is removed at its end, beside that HOME nothing stays.
#include "services/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ProgramFolderCopy, ARunByHandRemovesItsCopyBesideATemporaryHome)
{
    // The test starts its own executable again, and this variable selects the child's part.
    // Without it the child would start further children.
    if (qEnvironmentVariableIsSet("ZELK_PROGRAM_FOLDER_CHILD")) {
        std::printf("APP=%s\n", qgetenv("ZELK_APPLICATION_FOLDER").constData());
        SettingsPtr factory = OpenSonarKindFactorySettings(0, false);
        // The write must land in the child's copy; the parent later compares the original file
        // byte for byte.
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->sync();
        return;
    }
    // The link names the running executable whatever the working directory or argv[0] is.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString root = temp.path();
    const QByteArray factoryText = "[SettingsPanel]\nbasic_settings_widgets=view_field\n";
    ASSERT_TRUE(QDir().mkpath(root + "/bin/config") && QDir().mkpath(root + "/home") && QDir().mkpath(root + "/config"));
    {
        QFile ini(root + "/bin/config/bathy_sonar_factorysettings.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(factoryText);
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("ZELK_APPLICATION_FOLDER", root + "/bin");
    env.insert("ZELK_PROGRAM_FOLDER_CHILD", "1");
    // The child inherits the parent's whole environment, so values set by an outer test run have
    // to be taken out by name.
    for (const char* inherited : {"ZELK_TEST_APP_OWNER", "ZELK_TEST_HOME_OWNER", "ZELK_TEST_HOME_FOLDER"})
        env.remove(inherited);
    child.setProcessEnvironment(env);
    child.start(self, {"--gtest_filter=ProgramFolderCopy.ARunByHandRemovesItsCopyBesideATemporaryHome"});
    // This is false when the child does not start or needs more than 60 seconds, and then its
    // output and exit code mean nothing.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    // Takes the text between the marker and the end of its line, because the test framework prints
    // around it. Without the marker the result is empty, which the next check catches.
    const QString used = out.section("APP=", 1).section('\n', 0, 0);
    EXPECT_FALSE(used.isEmpty()) << out.toStdString();
    // A path equal to the given folder would mean that the child worked on the original.
    EXPECT_NE(used, root + "/bin");
    EXPECT_FALSE(QFileInfo::exists(used)) << "the copy stays: " << used.toStdString();
    // Hidden entries are listed too, so a leftover whose name starts with a dot would also fail
    // the comparison.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"bin", "config", "home"}));
    QFile ini(root + "/bin/config/bathy_sonar_factorysettings.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), factoryText);
}

}  // namespace
