// Settings files that are no regular file (FIFO, device, folder, links to them), and the preset
// file "FACTORY.ini" an earlier version saved.
#include "AppFolderTest.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "protocol/SonarModels.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds a FIFO's writing end open in the background: a reader that opens the FIFO (the fault)
// meets the writer and reads an end at once instead of blocking for ever, and is seen.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : m_path(path.toLocal8Bit())
    {
        m_thread = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = !m_released;
                ::close(fd);
            }
        });
    }
    ~FifoWatch() { OpenedByReader(); }
    // Whether someone opened the FIFO for reading before this call; ends the watch.
    bool OpenedByReader()
    {
        if (m_thread.joinable()) {
            m_released = true;
            const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_thread.join();
            if (fd >= 0)
                ::close(fd);
        }
        return m_opened;
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

bool IsFifo(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

class UnusableFiles : public AppFolderTest {};

// Each row: a store at a name that is no regular file is refused with one message naming it, is
// read as empty, and a save leaves the name (and what a link names) as it was.
TEST_F(UnusableFiles, ASettingsFileThatIsNoRegularFileIsRefusedAndNeverReplaced)
{
    ASSERT_EQ(::mkfifo(Path("pipe.ini").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path("linked-pipe").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(Path("linked-pipe"), Path("link-to-pipe.ini")));
    ASSERT_TRUE(QDir().mkpath(Path("folder.ini")));
    // A device is only read here: a save that went wrong would replace the device node.
    ASSERT_TRUE(QFile::link("/dev/null", Path("device.ini")));
    const struct {
        const char* name;
        const char* fifo;  // the FIFO the name leads to, watched for a reader
        bool saved;
    } cases[] = {
        {"pipe.ini", "pipe.ini", true},
        {"link-to-pipe.ini", "linked-pipe", true},
        {"folder.ini", nullptr, true},
        {"device.ini", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("Settings");
        const QString path = Path(c.name);
        std::unique_ptr<FifoWatch> watch;
        if (c.fifo) {
            watch = std::make_unique<FifoWatch>(Path(c.fifo));
        }
        {
            SettingsPtr store = OpenIniFile(path);
            EXPECT_TRUE(store->allKeys().isEmpty());
            if (c.saved)
                store->setValue("Group/key", 5);
        }
        {
            SettingsPtr again = OpenIniFile(path);  // told once per file
        }
        if (watch) {
            EXPECT_FALSE(watch->OpenedByReader()) << "the FIFO was opened";
        }
        EXPECT_EQ(log.Count("Settings file " + path.toStdString() + " is not a regular file"), 1u);
        if (c.fifo) {
            EXPECT_TRUE(IsFifo(Path(c.fifo)));
        }
    }
    EXPECT_EQ(QFileInfo(Path("link-to-pipe.ini")).symLinkTarget(), Path("linked-pipe"));
    EXPECT_TRUE(QFileInfo(Path("folder.ini")).isDir());
    EXPECT_EQ(QDir(Path("folder.ini")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The user store (zelkgui.ini) as a FIFO: the program's settings take their defaults and the
// FIFO stays; the other stores are used as ever.
TEST_F(UnusableFiles, AUserStoreThatIsAFifoGivesDefaultsAndOtherStoresStillWork)
{
    const QString gui = OpenGuiSettings()->fileName();
    QFile::remove(gui);
    ASSERT_EQ(::mkfifo(gui.toLocal8Bit().constData(), 0600), 0);
    FifoWatch watch(gui);
    EXPECT_EQ(ReadSetting("Gui", "key", 7).toInt(), 7);
    WriteSetting("Gui", "key", 8);
    EXPECT_EQ(ReadSetting("Gui", "key", 7).toInt(), 7);
    OpenSettings("other")->setValue("key", 9);
    EXPECT_EQ(OpenSettings("other")->value("key").toInt(), 9);
    EXPECT_FALSE(watch.OpenedByReader());
    EXPECT_TRUE(IsFifo(gui));
    QFile::remove(gui);
    QFile::remove(OpenSettings("other")->fileName());
}

// A "FACTORY.ini" of an earlier version is listed as "FACTORY (saved)", which loads that file
// and removes it; "FACTORY" stays the factory settings; the file is never renamed.
TEST_F(UnusableFiles, AnOldFactoryPresetFileIsListedAndLoadedAsFactorySaved)
{
    WriteFile(dir.path() + "/app/config/bathy_sonar_factorysettings.ini", "[Config]\nstop_scan=80\n");
    QDir(GetPredefinedSettingsFolder(0)).removeRecursively();
    const QString folder = GetPredefinedSettingsFolder(0);
    WriteFile(folder + "FACTORY.ini", "[Config]\nstop_scan=33\n");
    WriteFile(folder + "Harbour.ini", "[Config]\nstop_scan=42\n");
    EXPECT_EQ(ListPredefinedSettings(0), (QStringList{"FACTORY (saved)", "Harbour"}));

    HeadSettingsKey head{"62810-1_#7",
                         QString::fromLatin1(sonar_models::PartNumberText(sonar_models::Cedar)) + "-1", 0, false,
                         false};
    const struct {
        const char* name;
        double stopScan;
    } loads[] = {{"FACTORY (saved)", 33}, {"FACTORY", 80}, {"Harbour", 42}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        SonarSetup setup;
        SystemState state;
        LoadPredefinedSettings(l.name, head, &setup, &state);
        EXPECT_EQ(setup.GetSetupData().stop_scan, l.stopScan);
    }
    EXPECT_TRUE(QFileInfo(folder + "FACTORY.ini").isFile());
    EXPECT_FALSE(QFileInfo::exists(folder + "FACTORY (saved).ini"));

    EXPECT_TRUE(RemovePredefinedSettingsFile(0, "FACTORY (saved)"));
    EXPECT_FALSE(QFileInfo::exists(folder + "FACTORY.ini"));
    EXPECT_EQ(ListPredefinedSettings(0), QStringList{"Harbour"});
}

}  // namespace
